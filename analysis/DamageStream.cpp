// The undoing of a damage chain as a pipeline of byte stages, each decoding with one charset and
// encoding with another; neighbouring single-byte stages are composed into one table.
#include <algorithm>
#include <cstring>
#include <vector>

#include "analysis/Damage.h"

namespace vorn {

struct TUndoStream::TStage {
    enum class TKind { Table, ToUtf8, FromUtf8, CheckUtf8 };
    TKind Kind = TKind::Table;
    TCharsetId Encode = TCharsetId::UTF8;
    bool Final = false; // encodes into the target: a missing character is the target's lack
    // Table: the byte each byte becomes, -1 where some composed stage fails; then the failing
    // character and whether the failing stage was the final one.
    std::array<std::int16_t, 256> Bytes{};
    std::array<char32_t, 256> FailChar{};
    std::array<bool, 256> FailFinal{};
    // ToUtf8: the UTF-8 form of each byte's character.
    std::array<std::array<char, 4>, 256> Utf8{};
    std::array<std::uint8_t, 256> Utf8Length{};
    // FromUtf8: the byte of every character of the BMP, -1 for none.
    std::vector<std::int16_t> EncodeBmp;
    // FromUtf8, CheckUtf8: a sequence cut off at the end of the last block.
    char Carry[4] = {};
    std::size_t Carried = 0;

    // Converts into out; on failure stops there and returns false with the failing character.
    bool Convert(const char* in, std::size_t n, bool atEnd, std::string& out, char32_t& failChar,
                 bool& failFinal);
    bool ConvertUtf8(const unsigned char* p, std::size_t n, bool atEnd, std::string& out,
                     char32_t& failChar, bool& failFinal, std::size_t& used);
    bool CheckUtf8(const unsigned char* p, std::size_t n, bool atEnd, std::string& out,
                   std::size_t& used);
};

namespace {

using TStage = TUndoStream::TStage;

// table: a translator's table undone by the other one (ReadingTable), in place of decoding and
// encoding.
TStage TableStage(TCharsetId decode, TCharsetId encode, bool final, const TCodeTable* table) {
    TStage stage;
    stage.Kind = TStage::TKind::Table;
    if (table) {
        for (std::size_t b = 0; b < 256; ++b)
            stage.Bytes[b] = (*table)[b];
        return stage;
    }
    for (int b = 0; b < 256; ++b) {
        const char16_t c = DecodeByte(decode, static_cast<std::uint8_t>(b));
        const int to = EncodeChar(encode, c);
        stage.Bytes[static_cast<std::size_t>(b)] = static_cast<std::int16_t>(to);
        stage.FailChar[static_cast<std::size_t>(b)] = c;
        stage.FailFinal[static_cast<std::size_t>(b)] = final;
    }
    return stage;
}

// first, then second, as one table.
TStage Compose(const TStage& first, const TStage& second) {
    TStage stage = first;
    for (std::size_t b = 0; b < 256; ++b) {
        if (first.Bytes[b] < 0)
            continue;
        const auto mid = static_cast<std::size_t>(first.Bytes[b]);
        stage.Bytes[b] = second.Bytes[mid];
        stage.FailChar[b] = second.FailChar[mid];
        stage.FailFinal[b] = second.FailFinal[mid];
    }
    return stage;
}

} // namespace

namespace {

// Eight bytes at p, all ASCII.
bool AsciiWord(const unsigned char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return (word & 0x8080808080808080ull) == 0;
}

} // namespace

// CheckUtf8: the bytes are checked and then copied at once.
bool TStage::CheckUtf8(const unsigned char* p, std::size_t n, bool atEnd, std::string& out,
                       std::size_t& used) {
    std::size_t i = 0;
    bool ok = true;
    while (i < n) {
        while (i + 8 <= n && AsciiWord(p + i))
            i += 8;
        if (i == n)
            break;
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        if (b >= 0xC2 && b <= 0xDF && i + 1 < n && (p[i + 1] & 0xC0) == 0x80) {
            i += 2;
            continue;
        }
        TDecodedChar c;
        const TUtf8Status status = DecodeUtf8Char(p + i, n - i, c);
        if (status == TUtf8Status::CutOff && !atEnd)
            break;
        if (status != TUtf8Status::Ok) {
            ok = false;
            break;
        }
        i += c.Length;
    }
    out.append(reinterpret_cast<const char*>(p), i);
    used = i;
    return ok;
}

bool TStage::ConvertUtf8(const unsigned char* p, std::size_t n, bool atEnd, std::string& out,
                         char32_t& failChar, bool& failFinal, std::size_t& used) {
    if (Kind == TKind::CheckUtf8) {
        failChar = 0;
        failFinal = false;
        return CheckUtf8(p, n, atEnd, out, used);
    }
    // Either kind writes at most one byte for each byte read.
    const std::size_t start = out.size();
    out.resize(start + n);
    auto* o = reinterpret_cast<unsigned char*>(out.data() + start);
    std::size_t i = 0;
    std::size_t w = 0;
    const auto fail = [&](char32_t c, bool final) {
        out.resize(start + w);
        used = i;
        failChar = c;
        failFinal = final;
        return false;
    };
    while (i < n) {
        while (i + 8 <= n && AsciiWord(p + i)) {
            std::memcpy(o + w, p + i, 8);
            i += 8;
            w += 8;
        }
        if (i == n)
            break;
        const unsigned char b = p[i];
        if (b < 0x80) {
            o[w++] = b;
            ++i;
            continue;
        }
        TDecodedChar c;
        if (b >= 0xC2 && b <= 0xDF && i + 1 < n && (p[i + 1] & 0xC0) == 0x80) {
            // Two bytes, the most common form here, decoded and encoded in place.
            const std::int16_t to = EncodeBmp[(b & 0x1Fu) << 6 | (p[i + 1] & 0x3Fu)];
            if (to < 0)
                return fail(static_cast<char32_t>((b & 0x1Fu) << 6 | (p[i + 1] & 0x3Fu)), Final);
            o[w++] = static_cast<unsigned char>(to);
            i += 2;
            continue;
        }
        {
            const TUtf8Status status = DecodeUtf8Char(p + i, n - i, c);
            if (status == TUtf8Status::CutOff && !atEnd)
                break;
            if (status != TUtf8Status::Ok)
                return fail(0, false);
        }
        const std::int16_t to = c.Char < 0x10000 ? EncodeBmp[c.Char] : std::int16_t{-1};
        if (to < 0)
            return fail(c.Char, Final);
        o[w++] = static_cast<unsigned char>(to);
        i += c.Length;
    }
    out.resize(start + w);
    used = i;
    return true;
}

bool TStage::Convert(const char* in, std::size_t n, bool atEnd, std::string& out,
                     char32_t& failChar, bool& failFinal) {
    const auto* p = reinterpret_cast<const unsigned char*>(in);
    switch (Kind) {
    case TKind::Table: {
        const std::size_t start = out.size();
        out.resize(start + n);
        char* to = out.data() + start;
        for (std::size_t i = 0; i < n; ++i) {
            const std::int16_t v = Bytes[p[i]];
            if (v < 0) {
                out.resize(start + i);
                failChar = FailChar[p[i]];
                failFinal = FailFinal[p[i]];
                return false;
            }
            to[i] = static_cast<char>(v);
        }
        return true;
    }
    case TKind::ToUtf8: {
        // At most three bytes for each: every character of a single-byte charset is in the BMP.
        const std::size_t start = out.size();
        out.resize(start + 3 * n + 1); // each writes four bytes, the last one too
        char* o = out.data() + start;
        std::size_t w = 0;
        for (std::size_t i = 0; i < n;) {
            if (i + 8 <= n && AsciiWord(p + i)) {
                std::memcpy(o + w, p + i, 8);
                i += 8;
                w += 8;
                continue;
            }
            std::memcpy(o + w, Utf8[p[i]].data(), 4);
            w += Utf8Length[p[i]];
            ++i;
        }
        out.resize(start + w);
        return true;
    }
    case TKind::FromUtf8:
    case TKind::CheckUtf8:
        break;
    }
    std::size_t used = 0;
    if (Carried) {
        // Complete the sequence cut off at the end of the last block.
        unsigned char joined[4];
        const std::size_t had = Carried;
        const std::size_t more = std::min<std::size_t>(n, 4 - had);
        std::memcpy(joined, Carry, had);
        if (more)
            std::memcpy(joined + had, p, more);
        Carried = 0;
        TDecodedChar c{};
        const TUtf8Status status = DecodeUtf8Char(joined, had + more, c);
        if (status == TUtf8Status::CutOff && !atEnd) {
            std::memcpy(Carry, joined, had + more);
            Carried = had + more;
            return true;
        }
        std::size_t usedJoined = 0;
        if (status != TUtf8Status::Ok ||
            !ConvertUtf8(joined, c.Length, true, out, failChar, failFinal, usedJoined)) {
            failChar = status == TUtf8Status::Ok ? failChar : 0;
            failFinal = status == TUtf8Status::Ok && failFinal;
            return false;
        }
        used = c.Length - had;
    }
    std::size_t usedRest = 0;
    if (!ConvertUtf8(p + used, n - used, atEnd, out, failChar, failFinal, usedRest))
        return false;
    used += usedRest;
    Carried = n - used;
    if (Carried)
        std::memcpy(Carry, p + used, Carried);
    return true;
}

TUndoStream::TUndoStream(const TDamageChain& chain, TCharsetId target) : FTarget(target) {
    // Undo the last reading first: decode with what it wrote, encode with what it read.
    struct TStep {
        TCharsetId Decode;
        TCharsetId Encode;
        const TCodeTable* Table = nullptr; // a translator's table undone by the other one
    };
    std::vector<TStep> steps;
    const auto tables = ChainTables(chain);
    for (int r = chain.Count - 1; r >= 0; --r) {
        const TReading& reading = chain.Readings[static_cast<std::size_t>(r)];
        steps.push_back({reading.Written, reading.Read,
                         tables[static_cast<std::size_t>(r)]
                             ? TranslatorTable(reading.Written, reading.Read)
                             : nullptr});
    }
    steps.push_back({chain.Original, target});
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const TStep& step = steps[k];
        const bool final = k + 1 == steps.size();
        TStage stage;
        if (IsSingleByte(step.Decode) && IsSingleByte(step.Encode)) {
            if (step.Decode == step.Encode)
                continue; // every byte stays
            stage = TableStage(step.Decode, step.Encode, final, step.Table);
            if (!FStages.empty() && FStages.back().Kind == TStage::TKind::Table) {
                FStages.back() = Compose(FStages.back(), stage);
                continue;
            }
        } else if (IsSingleByte(step.Decode)) {
            stage.Kind = TStage::TKind::ToUtf8;
            for (int b = 0; b < 256; ++b) {
                const auto at = static_cast<std::size_t>(b);
                stage.Utf8Length[at] = static_cast<std::uint8_t>(EncodeUtf8Char(
                    DecodeByte(step.Decode, static_cast<std::uint8_t>(b)), stage.Utf8[at].data()));
            }
        } else {
            stage.Kind =
                IsSingleByte(step.Encode) ? TStage::TKind::FromUtf8 : TStage::TKind::CheckUtf8;
            stage.Encode = step.Encode;
            if (stage.Kind == TStage::TKind::FromUtf8) {
                stage.EncodeBmp.assign(0x10000, -1);
                for (int b = 0; b < 256; ++b)
                    stage.EncodeBmp[DecodeByte(step.Encode, static_cast<std::uint8_t>(b))] =
                        static_cast<std::int16_t>(b);
            }
            stage.Final = final;
        }
        FStages.push_back(stage);
    }
    FBuffers.resize(FStages.size());
}

TUndoStream::~TUndoStream() = default;

bool TUndoStream::CanFail() const {
    for (const TStage& stage : FStages) {
        if (stage.Kind == TStage::TKind::FromUtf8 || stage.Kind == TStage::TKind::CheckUtf8)
            return true;
        if (stage.Kind == TStage::TKind::Table &&
            std::any_of(stage.Bytes.begin(), stage.Bytes.end(),
                        [](std::int16_t v) { return v < 0; }))
            return true;
    }
    return false;
}

bool TUndoStream::Run(const char* in, std::size_t n, bool atEnd, std::string& out) {
    if (FStages.empty()) {
        out.append(in, n);
        Count(std::string_view(in, n));
        return true;
    }
    bool ok = true;
    const char* data = in;
    std::size_t size = n;
    for (std::size_t k = 0; k < FStages.size(); ++k) {
        std::string& to = FBuffers[k];
        to.clear();
        char32_t failChar = 0;
        bool failFinal = false;
        // After a failure the later stages take what came before it, so that the position
        // counted in the repaired text is the failing character's.
        if (!FStages[k].Convert(data, size, atEnd && ok, to, failChar, failFinal)) {
            ok = false;
            FFailure.TargetLacks = failFinal;
            FFailure.Char = failChar;
        }
        data = to.data();
        size = to.size();
    }
    out.append(data, size);
    Count(std::string_view(data, size));
    if (!ok) {
        FFailure.Line = FLines + 1;
        FFailure.Column = FColumn + 1;
    }
    return ok;
}

void TUndoStream::Count(std::string_view written) {
    const std::size_t lines =
        static_cast<std::size_t>(std::count(written.begin(), written.end(), '\n'));
    std::string_view tail = written;
    if (lines) {
        FLines += lines;
        FColumn = 0;
        tail = written.substr(written.rfind('\n') + 1);
    }
    if (IsSingleByte(FTarget))
        FColumn += tail.size();
    else
        FColumn += static_cast<std::uint64_t>(std::count_if(tail.begin(), tail.end(), [](char c) {
            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        }));
}

bool TUndoStream::Feed(const char* in, std::size_t n, std::string& out) {
    return Run(in, n, false, out);
}

bool TUndoStream::Finish(std::string& out) {
    return Run(nullptr, 0, true, out);
}

} // namespace vorn
