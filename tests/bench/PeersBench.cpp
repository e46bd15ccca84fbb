// Vorn's codec beside what a user would pick instead, in one process, as ratios: simdutf (UTF-8 and
// Base64, when the build found it), GMime (quoted-printable), OpenSSL (Base64), glibc iconv
// (transliteration) and memcpy. Each row times the operation and its peer in alternating batches,
// round after round, so that a busy spell on a shared machine weighs on both alike; the ratio of
// every round is kept and the median printed with the lowest and highest beside it.
// Usage: peers_bench [rounds]; prints a Markdown table.
#include <gmime/gmime.h>
#include <iconv.h>
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#if defined(VORN_HAVE_SIMDUTF)
#include "simdutf.h"
#endif

#include "codec/Base64.h"
#include "codec/Encodings.h"
#include "codec/FastPath.h"
#include "codec/QuotedPrintable.h"
#include "codec/Translit.h"
#include "codec/UTF8.h"
#include "plugin/ModuleStartup.h"
#include "tests/bench/CyrillicText.h"

namespace vorn {
namespace {

constexpr std::size_t kKiB = 1024;
constexpr std::size_t kMiB = 1024 * kKiB;

using TClock = std::chrono::steady_clock;

// Seconds per call of run, timed over a batch of calls.
double Time(const std::function<void()>& run, int calls) {
    // Each batch starts with the upper halves of the vector registers clear, whoever ran last:
    // 16-byte code after 32- or 64-byte code that left them dirty pays for it on every
    // instruction (the AVX2 path's loops are 16-byte code; simdutf's haswell ones are not).
    if (__builtin_cpu_supports("avx"))
        asm volatile("vzeroupper");
    // The clock starts after the register reset, so only the calls and the loop around them are
    // timed.
    const auto start = TClock::now();
    for (int k = 0; k < calls; ++k)
        run();
    return std::chrono::duration<double>(TClock::now() - start).count() / calls;
}

// Calls enough for a batch of about 4 ms.
int Calls(const std::function<void()>& run) {
    // The first run goes untimed: it brings the input into the cache and lets the static result
    // strings grow, so the run measured next is closer to a steady one.
    run();
    // The floor keeps a run too short for the clock from causing a division by zero, and holds the
    // count to about 40000.
    const double once = std::max(Time(run, 1), 1e-7);
    // A run of 20 us gives 0.004 / 0.00002 = 200 calls; one of 10 ms gives 0.4, which the clamp
    // raises to a single call.
    return static_cast<int>(std::clamp(0.004 / once, 1.0, 100000.0));
}

// One line of the table. The callables capture their inputs by value as shared pointers, so
// copying a row does not copy megabytes of text and the inputs live as long as the callables do.
struct TRow {
    std::string Operation; // what Vorn does
    std::string Peer;      // what it is compared with
    std::size_t Bytes;     // the input size both are given credit for
    std::function<void()> Vorn;
    std::function<void()> Other;
    double Target; // the least ratio wanted (0: reported only)
    // Measure holds this path in force while both sides run, and prints its name.
    TFastPath Path;
};

// Takes a copy, so sorting leaves the caller's rounds in order. The list must not be empty, hence
// Measure needs at least one round. The values 3, 1, 2, 10 give (2 + 3) / 2 = 2.5.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The size an input was made for (a UTF-8 text is cut a few bytes short, at a character's start).
std::string SizeName(std::size_t bytes) {
    // Rounds to the nearest unit. The threshold sits 1 KiB below a MiB so that a text cut short
    // keeps its name: 1048574 bytes print as 1 MiB, not 1024 KiB.
    return bytes >= kMiB - kKiB ? std::to_string((bytes + kMiB / 2) / kMiB) + " MiB"
                                : std::to_string((bytes + kKiB / 2) / kKiB) + " KiB";
}

// Filled by Measure and printed by main after the last row, so the list does not break up the
// Markdown table.
std::vector<std::string> missed;

// Sizes one batch for each side, times the two batches once per round, then prints the medians as
// a table row and notes a missed target.
void Measure(const TRow& row, int rounds) {
    // A named object, so that it lives until Measure returns and covers the batch sizing as well
    // as every round.
    TForcedFastPath path(row.Path);
    // Each side gets its own count, fixed for all rounds: the batches then last about equally long
    // even where one side is many times faster.
    const int vornCalls = Calls(row.Vorn);
    const int otherCalls = Calls(row.Other);
    std::vector<double> vorn, other, ratio;
    for (int r = 0; r < rounds; ++r) {
        double tv, to;
        // The side that goes first changes every round, so neither always inherits the caches and
        // clock speed the other left behind.
        if (r % 2 == 0) {
            tv = Time(row.Vorn, vornCalls);
            to = Time(row.Other, otherCalls);
        } else {
            to = Time(row.Other, otherCalls);
            tv = Time(row.Vorn, vornCalls);
        }
        // Throughput in units of 10^9 bytes: 1048576 bytes in 100 us come to 10.49 GB/s.
        vorn.push_back(static_cast<double>(row.Bytes) / tv / 1e9);
        other.push_back(static_cast<double>(row.Bytes) / to / 1e9);
        // Both sides are credited with the same Bytes, so the ratio of speeds is the inverse ratio
        // of times. With 20 us for the peer and 10 us for Vorn it is 2; above 1 Vorn is faster.
        ratio.push_back(to / tv);
    }
    // The median of the per-round ratios, which may differ a little from the quotient of the two
    // median speeds printed beside it.
    const double median = Median(ratio);
    // A target of 0 counts as met, so a row that is only reported never reaches the missed list.
    // The unrounded median is compared: 0.798 against 0.8 prints as 0.80 and still misses.
    const bool met = row.Target == 0 || median >= row.Target;
    if (!met)
        missed.push_back(row.Operation + " (" + FastPathName(row.Path) + ", " +
                         SizeName(row.Bytes) + ") beside " + row.Peer);
    char target[32] = "-";
    if (row.Target > 0)
        std::snprintf(target, sizeof target, ">= %g", row.Target);
    std::printf("| %s | %s | %s | %s | %.2f | %.2f | **%.2f** (%.2f-%.2f) | %s | %s |\n",
                row.Operation.c_str(), FastPathName(row.Path), row.Peer.c_str(),
                SizeName(row.Bytes).c_str(), Median(vorn), Median(other), median,
                *std::min_element(ratio.begin(), ratio.end()),
                *std::max_element(ratio.begin(), ratio.end()), target,
                row.Target == 0 ? "" : (met ? "yes" : "NO"));
    // Shows each row as soon as it is measured, even when the output goes to a pipe or a file and
    // would otherwise wait in the buffer.
    std::fflush(stdout);
}

// ---- inputs, all from the same Russian running text ----

// Windows-1251 text with Ё, ё and « » and, with dashes, — – № … beside them.
std::string RussianText(std::size_t size, bool dashes) {
    return bench::PunctuatedText(size, dashes);
}

#if defined(VORN_HAVE_SIMDUTF)
std::string Iconv(const std::string& in, const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    // Four bytes per input byte cover the longest UTF-8 sequence, so text from a single-byte
    // charset fits in one call.
    std::string out(in.size() * 4 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char* dst = out.data();
    std::size_t dstLeft = out.size();
    iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    // iconv lowers dstLeft by what it writes, so the difference is the length of the output.
    out.resize(out.size() - dstLeft);
    return out;
}

// UTF-8 cut at most size bytes long, at a character's start.
std::string CutUTF8(std::string text, std::size_t size) {
    std::size_t end = std::min(size, text.size());
    // Steps back while the first byte dropped is a continuation byte (10xxxxxx). Cutting 61 D0 81
    // to 2 bytes finds 81 at the cut, moves to D0 and leaves just 61. Half a character at the end
    // would make the text invalid for the peers that check it. A text no longer than size is left
    // whole.
    while (end > 0 && end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return text;
}
#endif

std::string Base64Lines(const std::string& data, TLineEnd lineEnd) {
    return EncodeBase64Body(data, lineEnd);
}

// Empty assembly that claims to read the value and touch memory. The compiler must then really
// produce the result, including the bytes behind a pointer, instead of dropping the work as
// unused.
template <class T> void Keep(const T& value) {
    asm volatile("" : : "r,m"(value) : "memory");
}

#if defined(VORN_HAVE_SIMDUTF)
// Picks the simdutf kernel to set beside a path of Vorn's; any path other than the two widest gets
// westmere. Null means there is nothing to compare with, and the callers leave those rows out.
const simdutf::implementation* Simdutf(TFastPath path) {
    const char* name = path == TFastPath::AVX512 ? "icelake"
                       : path == TFastPath::AVX2 ? "haswell"
                                                 : "westmere";
    const simdutf::implementation* impl = simdutf::get_available_implementations()[name];
    // A kernel can be built in and still need instructions this processor lacks, so it is asked
    // before it is used.
    return impl != nullptr && impl->supported_by_runtime_system() ? impl : nullptr;
}
#endif

} // namespace
} // namespace vorn

// Setup comes first, because making the inputs already calls the codec. The rows then follow in
// groups: UTF-8 on every vector path, and Base64, quoted-printable and transliteration on the
// widest one alone.
int main(int argc, char** argv) {
    using namespace vorn;
    // The result of //TRANSLIT depends on the locale, so it is pinned to the one the table names.
    std::setlocale(LC_ALL, "C");
    BuildTables();
    g_mime_init();
    // An odd number of rounds makes the median a ratio that was really measured: with 15 it is the
    // eighth in order.
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
    std::vector<TFastPath> paths;
    for (const TFastPath p : AvailableFastPaths())
        if (p != TFastPath::Scalar)
            paths.push_back(p);
    // The widest path is later taken from the front, so this relies on AvailableFastPaths listing
    // the narrowest first.
    std::reverse(paths.begin(), paths.end()); // the widest first

    std::printf("Vorn's paths (VORN_FAST_PATH), widest first:");
    for (const TFastPath p : paths)
        std::printf(" %s", FastPathName(p));
    std::printf(" (AVX512: AVX-512 F, BW, VBMI, VBMI2); simdutf beside each: icelake, haswell, "
                "westmere; %d interleaved rounds, the ratio's median (lowest-highest)\n\n",
                rounds);
    std::printf("| operation | path | compared with | size | Vorn GB/s | peer GB/s | ratio "
                "(lowest-highest) | target | met |\n");
    // Nine columns, as in the heading above and in the row Measure prints; the three must change
    // together.
    std::printf("|---|---|---|---:|---:|---:|---:|---|---|\n");
    // One output buffer for the peers, filled here so that its pages are already mapped when
    // timing starts. The callables keep a plain pointer into it, so it must not be resized.
    std::string out(64 * kMiB, '\0');
    char* const o = out.data();

#if defined(VORN_HAVE_SIMDUTF)
    for (const TFastPath path : paths) {
        const simdutf::implementation* impl = Simdutf(path);
        if (impl == nullptr)
            continue;
        for (const std::size_t size : {64 * kKiB, kMiB, 16 * kMiB}) {
            // Without dashes, each character above 7F takes two bytes in UTF-8. The text therefore
            // grows in conversion and can be cut back to size.
            const std::string russian = RussianText(size, false);
            // The same bytes read as Latin-1: the same layout of one- and two-byte sequences.
            const auto utf8 =
                std::make_shared<std::string>(CutUTF8(Iconv(russian, "UTF-8", "CP1251"), size));
            // The peer can only produce Latin-1, which has no Cyrillic, so it gets the same
            // Windows-1251 bytes relabelled. Bytes from 80 to FF become two-byte sequences under
            // that reading too.
            const auto latin =
                std::make_shared<std::string>(CutUTF8(Iconv(russian, "UTF-8", "ISO-8859-1"), size));
            TRow row{"DecodeUTF8 (Ё ё « »)",
                     "simdutf " + std::string(impl->name()) +
                         " convert_utf8_to_latin1, Latin-1 of the same layout",
                     utf8->size(),
                     [=] {
                         // Static, so the string keeps its capacity from one call to the next and
                         // need not be allocated afresh inside the timing.
                         static std::string result;
                         DecodeUTF8(*utf8, result);
                         Keep(result.data());
                     },
                     [=] { Keep(impl->convert_utf8_to_latin1(latin->data(), latin->size(), o)); },
                     0.8,
                     path};
            Measure(row, rounds);
            // The relabelling does not work here: — is byte 97, three bytes in UTF-8 when read as
            // Windows-1251 but two when read as Latin-1. The peer therefore validates the very
            // same bytes, which is less work than decoding since it writes no text.
            const auto dashes = std::make_shared<std::string>(
                CutUTF8(Iconv(RussianText(size, true), "UTF-8", "CP1251"), size));
            Measure({"DecodeUTF8 (and — – № …)", "simdutf validate_utf8, the same bytes",
                     dashes->size(),
                     [=] {
                         static std::string result;
                         DecodeUTF8(*dashes, result);
                         Keep(result.data());
                     },
                     [=] { Keep(impl->validate_utf8(dashes->data(), dashes->size())); }, 0.5, path},
                    rounds);
        }
    }
#else
    std::printf("| (simdutf rows skipped: not found) | | | | | | | | |\n");
#endif

    // With no vector path the UTF-8 loop has nothing to do, and the rows below run on the scalar
    // code.
    const TFastPath widest = paths.empty() ? TFastPath::Scalar : paths.front();
    {
        // 786432 bytes, a multiple of 3, encode to exactly 1048576 Base64 characters without
        // padding.
        const std::string data = RussianText(kMiB / 4 * 3, false);
        const auto plain = std::make_shared<std::string>(Base64Lines(data, TLineEnd::LF));
        // Leaves one unbroken run whose length is a multiple of 4, as EVP_DecodeBlock requires.
        std::erase(*plain, '\n');
        const auto lines = std::make_shared<std::string>(Base64Lines(data, TLineEnd::CRLF));
#if defined(VORN_HAVE_SIMDUTF)
        const simdutf::implementation* impl = Simdutf(widest);
        // Only the simdutf rows depend on this; the OpenSSL row below is measured either way.
        if (impl != nullptr) {
            Measure({"DecodeBase64", "simdutf base64_to_binary", plain->size(),
                     [=] {
                         static std::string result;
                         DecodeBase64(*plain, result);
                         Keep(result.data());
                     },
                     [=] { Keep(impl->base64_to_binary(plain->data(), plain->size(), o).count); },
                     1.0, widest},
                    rounds);
            // simdutf skips white space in Base64, so both sides can read the same bytes, line
            // ends included.
            Measure({"DecodeBase64Body, 76-column CR LF lines", "simdutf base64_to_binary",
                     lines->size(),
                     [=] {
                         static std::string result;
                         Keep(DecodeBase64Body(*lines, result));
                     },
                     [=] { Keep(impl->base64_to_binary(lines->data(), lines->size(), o).count); },
                     1.0, widest},
                    rounds);
            const auto raw = std::make_shared<std::string>(data);
            Measure({"EncodeBase64Body, CR LF",
                     "simdutf binary_to_base64 and a copy into 76-column lines", raw->size(),
                     [=] {
                         static std::string result;
                         EncodeBase64Body(*raw, result);
                         Keep(result.data());
                     },
                     [=] {
                         // Made once, in the untimed first run; later calls reuse it.
                         static std::string flat(raw->size() / 3 * 4 + 8, '\0');
                         const std::size_t n =
                             impl->binary_to_base64(raw->data(), raw->size(), flat.data());
                         char* p = o;
                         // simdutf's output here has no line breaks, so the peer has to add them
                         // to do the same job. 1048576 characters make 13797 full lines and a last
                         // one of 4, each closed by CR LF.
                         for (std::size_t at = 0; at < n; at += 76) {
                             const std::size_t len = std::min<std::size_t>(76, n - at);
                             std::memcpy(p, flat.data() + at, len);
                             p[len] = '\r';
                             p[len + 1] = '\n';
                             p += len + 2;
                         }
                         Keep(p);
                     },
                     1.0, widest},
                    rounds);
        }
#endif
        Measure({"DecodeBase64", "OpenSSL EVP_DecodeBlock", plain->size(),
                 [=] {
                     static std::string result;
                     DecodeBase64(*plain, result);
                     Keep(result.data());
                 },
                 [=] {
                     Keep(EVP_DecodeBlock(reinterpret_cast<unsigned char*>(o),
                                          reinterpret_cast<const unsigned char*>(plain->data()),
                                          static_cast<int>(plain->size())));
                 },
                 0, widest},
                rounds);
    }
    {
        // Half a MiB is enough: each Cyrillic letter becomes three characters, so the text grows
        // about two and a half times and reaches the limit.
        const auto qp = std::make_shared<std::string>(
            bench::QuotedPrintable(Win2KOI(bench::CyrillicText(kMiB / 2)), kMiB));
        // Copies the encoded input whole, a yardstick for merely moving that many bytes. Two rows
        // share it.
        const auto memcpyQP = [=] {
            std::memcpy(o, qp->data(), qp->size());
            Keep(o);
        };
        Measure({"DecodeQuotedPrintable (the window's)", "memcpy", qp->size(),
                 [=] {
                     static std::string result;
                     DecodeQuotedPrintable(*qp, result);
                     Keep(result.data());
                 },
                 memcpyQP, 0.3, widest},
                rounds);
        Measure({"DecodeQuotedPrintableBody", "memcpy", qp->size(),
                 [=] {
                     static std::string result;
                     Keep(DecodeQuotedPrintableBody(*qp, result));
                 },
                 memcpyQP, 0.3, widest},
                rounds);
        Measure({"DecodeQuotedPrintableBody", "GMime g_mime_encoding_quoted_decode_step",
                 qp->size(),
                 [=] {
                     static std::string result;
                     Keep(DecodeQuotedPrintableBody(*qp, result));
                 },
                 [=] {
                     // The decoder carries an unfinished sequence over in these two, so every call
                     // starts them afresh.
                     int state = 0;
                     guint32 save = 0;
                     Keep(g_mime_encoding_quoted_decode_step(
                         reinterpret_cast<const unsigned char*>(qp->data()), qp->size(),
                         reinterpret_cast<unsigned char*>(o), &state, &save));
                 },
                 0, widest},
                rounds);
        const auto koi = std::make_shared<std::string>(Win2KOI(bench::CyrillicText(kMiB)));
        Measure({"EncodeQuotedPrintableBody", "GMime g_mime_encoding_quoted_encode_step",
                 koi->size(),
                 [=] {
                     static std::string result;
                     EncodeQuotedPrintableBody(*koi, result);
                     Keep(result.data());
                 },
                 [=] {
                     // GMime's encoder starts from -1, where its decoder starts from 0.
                     int state = -1;
                     guint32 save = 0;
                     Keep(g_mime_encoding_quoted_encode_step(
                         reinterpret_cast<const unsigned char*>(koi->data()), koi->size(),
                         reinterpret_cast<unsigned char*>(o), &state, &save));
                 },
                 5.0, widest},
                rounds);
    }
    {
        const auto win = std::make_shared<std::string>(RussianText(kMiB, true));
        // Opened once outside the callable, so the cost of loading the conversion is not timed.
        iconv_t cd = iconv_open("ASCII//TRANSLIT", "CP1251");
        Measure({"Transliterate", "iconv CP1251 to ASCII//TRANSLIT (C locale)", win->size(),
                 [=] {
                     static std::string result;
                     Transliterate(*win, result);
                     Keep(result.data());
                 },
                 [=] {
                     // iconv moves the pointers and counts it is given, so each call needs fresh
                     // ones.
                     char* src = const_cast<char*>(win->data());
                     std::size_t srcLeft = win->size();
                     char* dst = o;
                     std::size_t dstLeft = 8 * win->size();
                     // A call without input puts the shared descriptor back in its initial state,
                     // so no call depends on the one before.
                     iconv(cd, nullptr, nullptr, nullptr, nullptr);
                     iconv(cd, &src, &srcLeft, &dst, &dstLeft);
                     Keep(dst);
                 },
                 80.0, widest},
                rounds);
    }
    // Missed targets are only listed; the exit status stays 0.
    if (!missed.empty()) {
        std::printf("\nTargets missed on this machine:\n");
        for (const std::string& m : missed)
            std::printf("  %s\n", m.c_str());
    }
    return 0;
}
