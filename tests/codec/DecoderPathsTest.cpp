// The Base64 and quoted-printable decoders through each variant this processor offers, against
// the Scalar path (group by group, byte by byte through the state machine): the same bytes, or
// the same message raised.
#include <gtest/gtest.h>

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
