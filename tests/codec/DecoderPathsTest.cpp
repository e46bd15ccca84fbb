// The Base64 and quoted-printable decoders through each variant this processor offers, against
// the Scalar path (group by group, byte by byte through the state machine): the same bytes, or
// the same message raised.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "codec/Base64.h"
#include "codec/FastPath.h"
#include "codec/QuotedPrintable.h"
#include "tests/support/VectorPaths.h"

namespace vorn {
namespace {

// The decoded bytes, or the message raised, marked so that neither passes for the other.
std::string Outcome(std::string (*decode)(std::string_view), std::string_view text) {
    try {
        return "decoded:" + decode(text);
    } catch (const std::exception& e) {
        return std::string("raised:") + e.what();
    }
}

std::string Scalar(std::string (*decode)(std::string_view), std::string_view text) {
    TForcedFastPath scalar(TFastPath::Scalar);
    return Outcome(decode, text);
}

std::string Base64(std::string_view text) {
    return DecodeBase64(text);
}

std::string QuotedPrintable(std::string_view text) {
    return DecodeQuotedPrintable(text);
}

// Mostly plain digits, with groups that pad, pad wrongly or hold a byte outside the alphabet.
std::string MixedBase64(std::mt19937& random, std::size_t size, int strayOneIn) {
    static const std::string kDigits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    static const char* const kOddGroups[] = {"QQ==",    "QUI=", "Q===", "=QUI", "QQ=B",
                                             "Q\xC0JD", "QU D", "QU*D", "\0AAA"};
    std::string text;
    while (text.size() < size) {
        const auto r = static_cast<std::size_t>(random());
        if (strayOneIn > 0 && r % static_cast<std::size_t>(strayOneIn) == 0)
            text.append(kOddGroups[(r >> 8) % (sizeof kOddGroups / sizeof kOddGroups[0])], 4);
        else
            for (int k = 0; k < 4; ++k)
                text += kDigits[(r >> (6 * k)) % 64];
    }
    text.resize(size);
    return text;
}

// Escapes in both cases of hex, soft breaks of every form, and every kind of bad escape.
std::string MixedQuotedPrintable(std::mt19937& random, std::size_t size) {
    static const char* const kPieces[] = {
        "=D0", "=e0", "=3D", "=\r\n", "= \t\r\n", "=\n",  "=\r \r\n", "==41",      "=4=41",
        "=Z",  "=4",  "=",   " ",     "\r\n",     "text", "\xF0",     "=\v\f\r\n", "a=\r xb"};
    std::string text;
    while (text.size() < size) {
        const auto r = static_cast<std::size_t>(random());
        // Mostly escaped Russian letters, as a mailer writes them.
        if (r % 3 != 0)
            text += "=E0";
        else
            text += kPieces[(r >> 4) % (sizeof kPieces / sizeof kPieces[0])];
    }
    text.resize(size);
    return text;
}

class DecoderPaths : public ::testing::TestWithParam<TFastPath> {
protected:
    TForcedFastPath force_{GetParam()};
};

// Every text of up to 64 bytes that starts in the first 32 of each buffer make(round) gives.
template <class TMake>
void ExpectEveryShortTextMatches(std::string (*decode)(std::string_view), TMake make) {
    for (int round = 0; round < 24; ++round) {
        const std::string buffer = make(round);
        for (std::size_t at = 0; at < 32; ++at)
            for (std::size_t length = 0; length <= 64; ++length) {
                const std::string_view text(buffer.data() + at, length);
                ASSERT_EQ(Outcome(decode, text), Scalar(decode, text))
                    << "round " << round << ", at " << at << ", length " << length;
            }
    }
}

TEST_P(DecoderPaths, Base64OfEveryLengthAndStartMatchesTheScalarPath) {
    std::mt19937 random(64);
    ExpectEveryShortTextMatches(Base64, [&](int round) {
        return MixedBase64(random, 64 + 32, round % 4 == 0 ? 0 : 3 + round);
    });
}

TEST_P(DecoderPaths, LongBase64MatchesTheScalarPath) {
    std::mt19937 random(65);
    for (const int strayOneIn : {0, 1000, 40, 5}) {
        for (std::size_t size : {4000u, 4096u, 65536u}) {
            const std::string text = MixedBase64(random, size, strayOneIn);
            ASSERT_EQ(Outcome(Base64, text), Scalar(Base64, text)) << size;
        }
    }
    // Every byte value in every place of a block that is otherwise plain.
    for (int b = 0; b < 256; ++b)
        for (std::size_t at = 0; at < 24; ++at) {
            std::string text(48, 'Q');
            text[at] = static_cast<char>(b);
            ASSERT_EQ(Outcome(Base64, text), Scalar(Base64, text)) << "byte " << b << " at " << at;
        }
}

TEST_P(DecoderPaths, QuotedPrintableOfEveryLengthAndStartMatchesTheScalarPath) {
    std::mt19937 random(76);
    ExpectEveryShortTextMatches(QuotedPrintable,
                                [&](int) { return MixedQuotedPrintable(random, 64 + 32); });
}

TEST_P(DecoderPaths, LongQuotedPrintableMatchesTheScalarPath) {
    std::mt19937 random(77);
    for (std::size_t size : {4000u, 65536u}) {
        const std::string text = MixedQuotedPrintable(random, size);
        ASSERT_EQ(Outcome(QuotedPrintable, text), Scalar(QuotedPrintable, text)) << size;
    }
    // Every byte value in every place around an escape that ends a block.
    for (int b = 0; b < 256; ++b)
        for (std::size_t at = 0; at < 24; ++at) {
            std::string text;
            for (int k = 0; k < 8; ++k)
                text += "=C1";
            text[at] = static_cast<char>(b);
            ASSERT_EQ(Outcome(QuotedPrintable, text), Scalar(QuotedPrintable, text))
                << "byte " << b << " at " << at;
        }
}

// A body as mailers wrap Base64: lines of 76 (or other lengths) ending in CR LF or LF, now and
// then with blanks, padding in the middle, a stray byte or a line that was cut.
std::string Base64Body(std::mt19937& random, std::size_t size) {
    static const std::string kDigits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    static const char* const kOdd[] = {"=", "==", " ", "\t", "*", "\xC1", "\r", "\n", "QQ==", "Q"};
    std::string text;
    while (text.size() < size) {
        const auto r = static_cast<std::size_t>(random());
        const std::size_t line = r % 8 == 0 ? r % 90 : 76;
        for (std::size_t k = 0; k < line; ++k)
            text += kDigits[(r >> (k % 20)) * 7 % 64 ^ k % 64];
        if (r % 5 == 0)
            text += kOdd[(r >> 8) % std::size(kOdd)];
        text += r % 3 == 0 ? "\n" : "\r\n";
    }
    text.resize(size);
    return text;
}

std::string DecodeBody(std::string (*decode)(std::string_view, std::size_t&), std::string_view in) {
    std::size_t count = 0;
    std::string out = decode(in, count);
    return out + "|counted " + std::to_string(count);
}

std::string Base64BodyOf(std::string_view in, std::size_t& count) {
    std::string out;
    count = DecodeBase64Body(in, out);
    return out;
}

std::string QuotedPrintableBodyOf(std::string_view in, std::size_t& count) {
    std::string out;
    count = DecodeQuotedPrintableBody(in, out);
    return out;
}

// The decoder fed in pieces cut at random.
template <class TDecoder> std::string InPieces(std::string_view in, std::mt19937& random) {
    TDecoder decoder;
    std::string out;
    while (!in.empty()) {
        const std::size_t piece = std::min<std::size_t>(in.size(), random() % 300);
        decoder.Feed(in.substr(0, piece), out);
        in.remove_prefix(piece);
    }
    const std::size_t count = decoder.Finish(out);
    return out + "|counted " + std::to_string(count);
}

template <class TDecoder>
void ExpectBodiesMatch(std::string (*decode)(std::string_view, std::size_t&),
                       const std::string& text, std::mt19937& random) {
    std::string expected;
    {
        TForcedFastPath scalar(TFastPath::Scalar);
        expected = DecodeBody(decode, text);
    }
    ASSERT_EQ(DecodeBody(decode, text), expected) << text.size();
    ASSERT_EQ(InPieces<TDecoder>(text, random), expected) << text.size();
}

TEST_P(DecoderPaths, Base64BodiesMatchTheScalarPath) {
    std::mt19937 random(78);
    for (std::size_t size : {70u, 200u, 4000u, 65536u}) {
        const std::string text = Base64Body(random, size);
        for (std::size_t start = 0; start<70; start += size> 1000 ? 7 : 1)
            ExpectBodiesMatch<TBase64BodyDecoder>(Base64BodyOf, text.substr(start), random);
    }
    // Every byte value in every place of lines that are otherwise plain.
    for (int b = 0; b < 256; ++b) {
        std::string text;
        for (int k = 0; k < 3; ++k)
            text += std::string(76, 'Q') + "\r\n";
        text[static_cast<std::size_t>(b) % 150] = static_cast<char>(b);
        ExpectBodiesMatch<TBase64BodyDecoder>(Base64BodyOf, text, random);
    }
    // Padding that allows one more "=", digits that end what it allows, then an "=" that is no
    // padding: counted, also where the digits were taken sixteen at a time.
    ExpectBodiesMatch<TBase64BodyDecoder>(
        Base64BodyOf, "QQ=" + std::string(32, 'A') + "=" + std::string(8, 'B'), random);
}

// A body as mailers write quoted-printable, with blanks that end lines and soft breaks after LF.
std::string QuotedPrintableBody(std::mt19937& random, std::size_t size) {
    static const char* const kPieces[] = {" \r\n", "\t\n", "=\n", "= \n", "  ", "=20\r\n", "a "};
    std::string text = MixedQuotedPrintable(random, size);
    for (std::size_t at = 0; at < text.size(); at += 1 + random() % 40)
        text.insert(at, kPieces[random() % std::size(kPieces)]);
    text.resize(size);
    return text;
}

TEST_P(DecoderPaths, QuotedPrintableBodiesMatchTheScalarPath) {
    std::mt19937 random(79);
    for (std::size_t size : {70u, 200u, 4000u, 65536u}) {
        const std::string text = QuotedPrintableBody(random, size);
        for (std::size_t start = 0; start<70; start += size> 1000 ? 7 : 1)
            ExpectBodiesMatch<TQuotedPrintableBodyDecoder>(QuotedPrintableBodyOf,
                                                           text.substr(start), random);
    }
}

// Bodies with nothing a mail reader would count, so that the vectorised loop takes nearly every
// block: escapes, soft breaks after CR LF and after a lone LF side by side, line ends of both
// kinds, blanks inside lines and now and then before a line end.
TEST_P(DecoderPaths, WellFormedQuotedPrintableBodiesMatchTheScalarPath) {
    static const char* const kPieces[] = {"=E0", "=d1", "=3D", "=\r\n", "=\n", "=\n=\r\n", "\r\n",
                                          "\n",  " ",   "\t",  "a",     "(!)", " \r\n",    "\t\n"};
    std::mt19937 random(82);
    for (std::size_t size : {200u, 4000u, 65536u}) {
        std::string text;
        while (text.size() < size) {
            const auto r = static_cast<std::size_t>(random());
            // Mostly escapes and single blanks, as a mailer writes Russian text; blanks before
            // a line end seldom.
            const std::size_t piece = r % 4 != 0 ? r / 4 % 5 : r / 4 % std::size(kPieces);
            text += piece >= 12 && r % 64 != 0 ? "\r\n" : kPieces[piece];
        }
        for (std::size_t start = 0; start<70; start += size> 1000 ? 5 : 1)
            ExpectBodiesMatch<TQuotedPrintableBodyDecoder>(QuotedPrintableBodyOf,
                                                           text.substr(start), random);
    }
}

// Blanks that run past the end of a 64-byte block: whether they end a line (and go) is told by
// what follows them, in the next block or after the text (a fuzzer found them kept).
TEST_P(DecoderPaths, BlanksRunningPastABlockAreJudgedByWhatFollows) {
    std::mt19937 random(81);
    // Blanks alone, and with tabs among them (a tab is also a byte below CR, as line ends are).
    for (const std::string_view pattern : {" ", " \t "}) {
        for (const char* after : {"", "\r\n", "\n", "x", "=41", "\t\r\nend"}) {
            for (std::size_t text = 40; text < 72; ++text) {
                for (std::size_t blanks = 1; blanks < 80; blanks += 1 + blanks / 8) {
                    std::string body(text, 'a');
                    for (std::size_t k = 0; k < blanks; ++k)
                        body += pattern[k % pattern.size()];
                    body += after;
                    body +=
                        std::string(70, 'b').substr(0, std::string_view(after).empty() ? 0 : 70);
                    ExpectBodiesMatch<TQuotedPrintableBodyDecoder>(QuotedPrintableBodyOf, body,
                                                                   random);
                }
            }
        }
    }
}

TEST_P(DecoderPaths, BodyEncodersMatchTheScalarPath) {
    std::mt19937 random(80);
    const std::string alphabet = std::string("ab \t\r\n=\xC1\xFF") + '\0';
    for (std::size_t size = 0; size < 1200; size += 1 + size / 8) {
        std::string bytes(size, '\0');
        for (char& c : bytes)
            c = random() % 2 ? static_cast<char>(random()) : alphabet[random() % alphabet.size()];
        for (const TLineEnd lineEnd : {TLineEnd::CRLF, TLineEnd::LF}) {
            std::string base64;
            std::string quoted;
            {
                TForcedFastPath scalar(TFastPath::Scalar);
                base64 = EncodeBase64Body(bytes, lineEnd);
                quoted = EncodeQuotedPrintableBody(bytes, lineEnd);
            }
            ASSERT_EQ(EncodeBase64Body(bytes, lineEnd), base64) << size;
            ASSERT_EQ(EncodeQuotedPrintableBody(bytes, lineEnd), quoted) << size;
            TBase64BodyEncoder base64Encoder(lineEnd);
            TQuotedPrintableBodyEncoder quotedEncoder(lineEnd);
            std::string base64Out;
            std::string quotedOut;
            for (std::string_view rest = bytes; !rest.empty();) {
                const std::size_t piece = std::min<std::size_t>(rest.size(), random() % 200);
                base64Encoder.Feed(rest.substr(0, piece), base64Out);
                quotedEncoder.Feed(rest.substr(0, piece), quotedOut);
                rest.remove_prefix(piece);
            }
            base64Encoder.Finish(base64Out);
            quotedEncoder.Finish(quotedOut);
            ASSERT_EQ(base64Out, base64) << size;
            ASSERT_EQ(quotedOut, quoted) << size;
        }
    }
}

// A processor without vectors has nothing to compare.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(DecoderPaths);
// Decoding into a caller's text reuses it: whatever it held before, longer or shorter, the result
// is what the returning form gives, and after a text that raised the next one decodes cleanly.
TEST(DecoderInto, AReusedTextGivesTheSameBytes) {
    std::mt19937 random(5);
    std::string out = "left over from before";
    for (std::size_t size : {100u, 5000u, 12u, 0u, 70000u, 4u}) {
        for (const int strayOneIn : {0, 3}) {
            const std::string base64 = MixedBase64(random, size, strayOneIn);
            try {
                DecodeBase64(base64, out);
                ASSERT_EQ(out, DecodeBase64(base64)) << "Base64 of " << size;
            } catch (const std::runtime_error& e) {
                ASSERT_EQ(Outcome(Base64, base64), std::string("raised:") + e.what());
            }
        }
        const std::string qp = MixedQuotedPrintable(random, size);
        DecodeQuotedPrintable(qp, out);
        ASSERT_EQ(out, DecodeQuotedPrintable(qp)) << "quoted-printable of " << size;
    }
}

INSTANTIATE_TEST_SUITE_P(Codec, DecoderPaths, ::testing::ValuesIn(test::VectorPaths()),
                         [](const auto& row) { return std::string(FastPathName(row.param)); });

} // namespace
} // namespace vorn
