// The text operations against what a user would pick instead, measured in one process: glibc
// iconv(3) for the code tables, UTF-8 and transliteration, OpenSSL's EVP_DecodeBlock for Base64,
// and the plain loops that bound each operation: memcpy, a scalar 256-entry table loop and a
// pair-sum loop. Sizes 4 KiB, 1 MiB, 32 MiB, and 256 MiB for the operations whose cost per byte
// must stay flat (into the caller's or a reused buffer: a fresh result of hundreds of megabytes
// costs a page fault per page, whatever fills it); tools/run-benchmarks.sh prints the ratios.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/StatAnalyzer.h"
#include "codec/Base64.h"
#include "codec/Encodings.h"
#include "codec/QuotedPrintable.h"
#include "codec/Translit.h"
#include "codec/UTF8.h"
#include "tests/bench/CyrillicText.h"

namespace vorn {
namespace {

constexpr std::int64_t kKiB = 1024;
constexpr std::int64_t kMiB = 1024 * kKiB;

enum class TKind { Win1251, KOI8, UTF8, Base64, QuotedPrintable };

// Inputs of this size and more are kept one at a time (the run of them goes benchmark after
// benchmark); the smaller ones all, so that their repetitions can be interleaved.
constexpr std::size_t kLargeInput = 64 * kMiB;

// Each input made from the same Russian running text, so many bytes long.
const std::string& Input(TKind kind, std::size_t size) {
    static std::map<std::pair<TKind, std::size_t>, std::string> cache;
    const auto key = std::make_pair(kind, size);
    if (auto found = cache.find(key); found != cache.end())
        return found->second;
    if (size >= kLargeInput)
        std::erase_if(cache, [](const auto& entry) { return entry.first.second >= kLargeInput; });
    std::string text;
    switch (kind) {
    case TKind::Win1251:
        text = bench::CyrillicText(size);
        break;
    case TKind::KOI8:
        text = Win2KOI(bench::CyrillicText(size));
        break;
    case TKind::UTF8: {
        // Cyrillic takes two bytes in UTF-8: start from enough Windows-1251 text.
        const std::string win = bench::CyrillicText(size);
        iconv_t cd = iconv_open("UTF-8", "CP1251");
        std::string utf8(win.size() * 2, '\0');
        char* in = const_cast<char*>(win.data());
        std::size_t inLeft = win.size();
        char* out = utf8.data();
        std::size_t outLeft = utf8.size();
        iconv(cd, &in, &inLeft, &out, &outLeft);
        iconv_close(cd);
        utf8.resize(utf8.size() - outLeft);
        // Cut at a character's start so that nothing is malformed.
        std::size_t end = size;
        while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
            --end;
        utf8.resize(end);
        text = std::move(utf8);
        break;
    }
    case TKind::Base64: {
        const std::string win = bench::CyrillicText(size / 4 * 3);
        text.resize(win.size() / 3 * 4 + 4);
        const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                      reinterpret_cast<const unsigned char*>(win.data()),
                                      static_cast<int>(win.size()));
        text.resize(static_cast<std::size_t>(n));
        break;
    }
    case TKind::QuotedPrintable:
        text = bench::QuotedPrintable(bench::CyrillicText(size / 2), size);
        break;
    }
    return cache.emplace(key, std::move(text)).first->second;
}

// A reused output buffer, so that the loops and the buffer conversions are measured without the
// cost of touching fresh memory for the first time.
std::vector<char>& Output(std::size_t size) {
    static std::vector<char> buffer;
    if (buffer.size() < size) {
        buffer.clear();
        buffer.shrink_to_fit();
        buffer.resize(size);
    }
    return buffer;
}

void SetBytes(benchmark::State& state, std::size_t inputBytes) {
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(inputBytes));
    state.counters["input_bytes"] = static_cast<double>(inputBytes);
}

// ---- the bounds ----

void BM_Memcpy(benchmark::State& state) {
    const std::string& in = Input(TKind::KOI8, static_cast<std::size_t>(state.range(0)));
    char* out = Output(in.size()).data();
    for (auto _ : state) {
        std::memcpy(out, in.data(), in.size());
        benchmark::ClobberMemory();
    }
    SetBytes(state, in.size());
}

void BM_ScalarTableLoop(benchmark::State& state) {
    const std::string& in = Input(TKind::KOI8, static_cast<std::size_t>(state.range(0)));
    char* out = Output(in.size()).data();
    const TCodeTable& table = KOI2WinTable;
    for (auto _ : state) {
        for (std::size_t i = 0; i < in.size(); ++i)
            out[i] = static_cast<char>(table[static_cast<unsigned char>(in[i])]);
        benchmark::ClobberMemory();
    }
    SetBytes(state, in.size());
}

void BM_PairSumLoop(benchmark::State& state) {
    const std::string& in = Input(TKind::Win1251, static_cast<std::size_t>(state.range(0)));
    static std::array<std::int32_t, 65536> weights{};
    for (const TDigramRow& row : ReadingTables[1])
        weights[static_cast<std::size_t>(row.First) << 8 | row.Second] = row.Weight;
    const auto* bytes = reinterpret_cast<const unsigned char*>(in.data());
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (std::size_t i = 0; i + 1 < in.size(); i += 2)
            sum += weights[static_cast<std::size_t>(bytes[i]) << 8 | bytes[i + 1]];
        benchmark::DoNotOptimize(sum);
    }
    SetBytes(state, in.size());
}

// ---- iconv(3) and OpenSSL ----

void RunIconv(benchmark::State& state, const char* to, const char* from, TKind kind,
              std::size_t growth) {
    const std::string& in = Input(kind, static_cast<std::size_t>(state.range(0)));
    std::vector<char>& out = Output(in.size() * growth + 16);
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        state.SkipWithError("iconv_open failed");
        return;
    }
    for (auto _ : state) {
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        char* dst = out.data();
        std::size_t dstLeft = out.size();
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1) ||
            srcLeft != 0) {
            state.SkipWithError("iconv stopped early");
            break;
        }
        benchmark::ClobberMemory();
    }
    iconv_close(cd);
    SetBytes(state, in.size());
}

void BM_IconvKOI8ToCP1251(benchmark::State& state) {
    RunIconv(state, "CP1251", "KOI8-R", TKind::KOI8, 1);
}
void BM_IconvUTF8ToCP1251(benchmark::State& state) {
    RunIconv(state, "CP1251", "UTF-8", TKind::UTF8, 1);
}
void BM_IconvCP1251ToTranslit(benchmark::State& state) {
    RunIconv(state, "ASCII//TRANSLIT", "CP1251", TKind::Win1251, 4);
}

void BM_EVPDecodeBlock(benchmark::State& state) {
    const std::string& in = Input(TKind::Base64, static_cast<std::size_t>(state.range(0)));
    auto* out = reinterpret_cast<unsigned char*>(Output(in.size()).data());
    for (auto _ : state) {
        const int n = EVP_DecodeBlock(out, reinterpret_cast<const unsigned char*>(in.data()),
                                      static_cast<int>(in.size()));
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    SetBytes(state, in.size());
}

// ---- ours ----

void BM_RecodeBuffer(benchmark::State& state) {
    const std::string& in = Input(TKind::KOI8, static_cast<std::size_t>(state.range(0)));
    char* out = Output(in.size()).data();
    for (auto _ : state) {
        RecodeBuffer(in.data(), out, in.size(), KOI2WinTable);
        benchmark::ClobberMemory();
    }
    SetBytes(state, in.size());
}

template <std::string (*Operation)(std::string_view), TKind kind>
void BM_Text(benchmark::State& state) {
    const std::string& in = Input(kind, static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::string out = Operation(in);
        benchmark::DoNotOptimize(out.data());
    }
    SetBytes(state, in.size());
}

// Into one reused text, as a caller that converts many texts or blocks does: after the first call
// no memory is touched for the first time.
template <void (*Operation)(std::string_view, std::string&), TKind kind>
void BM_Into(benchmark::State& state) {
    const std::string& in = Input(kind, static_cast<std::size_t>(state.range(0)));
    std::string out;
    Operation(in, out); // the one call that touches the text's memory first, not timed
    for (auto _ : state) {
        Operation(in, out);
        benchmark::DoNotOptimize(out.data());
    }
    SetBytes(state, in.size());
}

std::string AnalyzeAsText(std::string_view text) {
    const TAnalysisResult result = AnalyzeText(text);
    benchmark::DoNotOptimize(result);
    return {};
}

std::string DecodeBase64Text(std::string_view text) {
    return DecodeBase64(text);
}
void DecodeBase64Into(std::string_view text, std::string& out) {
    DecodeBase64(text, out);
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(4 * kKiB)->Arg(kMiB)->Arg(32 * kMiB);
}
void SizesAndLarge(benchmark::internal::Benchmark* b) {
    Sizes(b);
    b->Arg(256 * kMiB);
}

// Grouped by input so that each input is made once.
BENCHMARK(BM_Memcpy)->Apply(SizesAndLarge);
BENCHMARK(BM_ScalarTableLoop)->Apply(SizesAndLarge);
BENCHMARK(BM_RecodeBuffer)->Apply(SizesAndLarge);
BENCHMARK(BM_Text<KOI2Win, TKind::KOI8>)->Name("BM_KOI2Win")->Apply(SizesAndLarge);
BENCHMARK(BM_IconvKOI8ToCP1251)->Apply(Sizes);
BENCHMARK(BM_Text<Win2KOI, TKind::Win1251>)->Name("BM_Win2KOI")->Apply(SizesAndLarge);
BENCHMARK(BM_Text<Transliterate, TKind::Win1251>)->Name("BM_Transliterate")->Apply(SizesAndLarge);
BENCHMARK(BM_Into<Transliterate, TKind::Win1251>)
    ->Name("BM_TransliterateInto")
    ->Apply(SizesAndLarge);
BENCHMARK(BM_IconvCP1251ToTranslit)->Apply(Sizes);
BENCHMARK(BM_Text<AnalyzeAsText, TKind::Win1251>)->Name("BM_AnalyzeText")->Apply(SizesAndLarge);
BENCHMARK(BM_PairSumLoop)->Apply(SizesAndLarge);
BENCHMARK(BM_Text<DecodeUTF8, TKind::UTF8>)->Name("BM_DecodeUTF8")->Apply(SizesAndLarge);
BENCHMARK(BM_Into<DecodeUTF8, TKind::UTF8>)->Name("BM_DecodeUTF8Into")->Apply(SizesAndLarge);
BENCHMARK(BM_IconvUTF8ToCP1251)->Apply(Sizes);
BENCHMARK(BM_Text<DecodeBase64Text, TKind::Base64>)->Name("BM_DecodeBase64")->Apply(SizesAndLarge);
BENCHMARK(BM_Into<DecodeBase64Into, TKind::Base64>)
    ->Name("BM_DecodeBase64Into")
    ->Apply(SizesAndLarge);
BENCHMARK(BM_EVPDecodeBlock)->Apply(Sizes);
BENCHMARK(BM_Text<DecodeQuotedPrintable, TKind::QuotedPrintable>)
    ->Name("BM_DecodeQuotedPrintable")
    ->Apply(SizesAndLarge);
BENCHMARK(BM_Into<DecodeQuotedPrintable, TKind::QuotedPrintable>)
    ->Name("BM_DecodeQuotedPrintableInto")
    ->Apply(SizesAndLarge);

} // namespace
} // namespace vorn
