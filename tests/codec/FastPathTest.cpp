// Every vectorised variant of the table lookup against the table itself, for each variant this
// processor offers: all 256 byte values, every length 0 to 64 at every alignment of input and
// output, in place, and with bytes around the output that must stay untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "codec/ByteScan.h"
#include "codec/Encodings.h"
#include "codec/FastPath.h"
#include "codec/Translit.h"
#include "codec/UTF8.h"
#include "platform/Windows1251.h"
#include "tests/support/VectorPaths.h"

namespace vorn {
namespace {

struct TNamedTable {
    const char* Name;
    TCodeTable Table;
};

// The two code tables, whose lower half is the identity (the paths copy runs of ASCII), and a
// shuffled table that changes every byte (the paths must look up both halves).
std::vector<TNamedTable> Tables() {
    TCodeTable shuffled{};
    std::iota(shuffled.begin(), shuffled.end(), 0);
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(866));
    return {{"Win2KOI", Win2KOITable}, {"KOI2Win", KOI2WinTable}, {"Shuffled", shuffled}};
}

constexpr unsigned char kGuard = 0xA5;
constexpr std::size_t kAlignments = 32; // the widest vector

class FastPaths : public ::testing::TestWithParam<TFastPath> {
protected:
    TForcedFastPath force_{GetParam()};
};

TEST_P(FastPaths, EveryLengthAndAlignmentGivesTheTablesBytes) {
    std::vector<unsigned char> source(kAlignments + 256 + 64);
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<unsigned char>(i * 167 + 41); // 167 is odd: every value occurs
    std::vector<unsigned char> target(kAlignments + 64 + kAlignments);
    for (const TNamedTable& t : Tables()) {
        for (std::size_t length = 0; length <= 64; ++length) {
            for (std::size_t inAt = 0; inAt < kAlignments; ++inAt) {
                // The text's start moves through the source so that over the alignments every
                // byte value passes through every length.
                const unsigned char* in = source.data() + inAt + inAt * 8 % 256;
                for (std::size_t outAt : {inAt, (inAt + 13) % kAlignments}) {
                    std::fill(target.begin(), target.end(), kGuard);
                    RecodeBuffer(reinterpret_cast<const char*>(in),
                                 reinterpret_cast<char*>(target.data() + outAt), length, t.Table);
                    for (std::size_t i = 0; i < target.size(); ++i) {
                        const bool inside = i >= outAt && i < outAt + length;
                        const unsigned char expected = inside ? t.Table[in[i - outAt]] : kGuard;
                        ASSERT_EQ(target[i], expected)
                            << t.Name << " length " << length << " input at " << inAt
                            << " output at " << outAt << " byte " << i;
                    }
                }
            }
        }
    }
}

// The first CR or LF of every stretch of a text in which they are rare, at every start and length
// (so that each path's blocks, tails and masked ends meet a line end at every place).
TEST_P(FastPaths, FindsTheFirstLineEndAsTheScalarScanDoes) {
    std::mt19937 random(13);
    std::string text(300, '\0');
    for (char& c : text) {
        const unsigned r = random() % 64;
        c = r == 0 ? '\r' : r == 1 ? '\n' : static_cast<char>(random() % 256);
        if (c == '\r' || c == '\n')
            continue;
        if (c == 13 || c == 10) // only the draws above make line ends
            c = 'x';
    }
    for (std::size_t start = 0; start < 70; ++start)
        for (std::size_t length = 0; start + length <= text.size(); ++length) {
            const char* from = text.data() + start;
            const char* end = from + length;
            ASSERT_EQ(FindLineEndWith(GetParam(), from, end),
                      FindLineEndWith(TFastPath::Scalar, from, end))
                << "start " << start << " length " << length;
        }
}

TEST_P(FastPaths, ConvertsInPlace) {
    for (const TNamedTable& t : Tables()) {
        for (std::size_t length : {0u, 31u, 32u, 33u, 64u, 100u, 256u, 1000u}) {
            std::string text(length, '\0');
            for (std::size_t i = 0; i < length; ++i)
                text[i] = static_cast<char>(i * 7 + length);
            const std::string original = text;
            RecodeBuffer(text.data(), text.data(), text.size(), t.Table);
            for (std::size_t i = 0; i < length; ++i)
                ASSERT_EQ(static_cast<unsigned char>(text[i]),
                          t.Table[static_cast<unsigned char>(original[i])])
                    << t.Name << " length " << length << " byte " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Codec, FastPaths, ::testing::ValuesIn(AvailableFastPaths()),
                         [](const auto& row) { return std::string(FastPathName(row.param)); });

class AgainstScalar : public ::testing::TestWithParam<TFastPath> {
protected:
    TForcedFastPath force_{GetParam()};
};

// Long texts mixing runs of ASCII with Cyrillic, as mail has them, through the whole-text
// conversions: the result equals the scalar path's and converts back.
TEST_P(AgainstScalar, LongMixedTextsMatchTheScalarPath) {
    std::mt19937 random(1251);
    for (int round = 0; round < 20; ++round) {
        std::string text(static_cast<std::size_t>(random() % 5000), '\0');
        for (char& c : text) {
            const auto r = static_cast<unsigned>(random());
            c = static_cast<char>(r % 4 == 0 ? 0x20 + r / 4 % 0x5F : 0x80 + r / 4 % 0x80);
        }
        std::string expected;
        {
            TForcedFastPath scalar(TFastPath::Scalar);
            expected = Win2KOI(text);
        }
        const std::string got = Win2KOI(text);
        ASSERT_EQ(got, expected) << "round " << round;
        ASSERT_EQ(KOI2Win(got), text) << "round " << round;
    }
}

// UTF-8 made of the pieces that take each branch of a decoder: ASCII, two-byte sequences
// (Cyrillic and others), the overlong leads C0 and C1, three- and four-byte sequences, the halves
// of a surrogate pair, stray continuations, FE and FF, cut-off sequences and any byte at all.
std::string MixedUTF8(std::mt19937& random, std::size_t size) {
    static const char* const kPieces[] = {
        "a",
        " ",
        "\r\n",
        "\xD0\x9F",
        "\xD1\x8F",
        "\xC2\xA9",
        "\xDF\xBF",
        "\xC0\x80",
        "\xC1\xBF",
        "\xE2\x82\xAC",
        "\xED\xA0\x80",
        "\xED\xB0\x80",
        "\xF0\x9F\x98\x80",
        "\x80",
        "\xBF",
        "\xFE",
        "\xFF",
        "\xD0",
        "\xE2\x82",
    };
    std::string text;
    while (text.size() < size) {
        const auto r = static_cast<std::size_t>(random());
        // Mostly Russian letters and blanks, as in mail; the rest evenly.
        if (r % 3 != 0)
            text += r % 7 == 0 ? " " : "\xD0\xB0";
        else if (r % 5 == 0)
            text += static_cast<char>(r >> 8);
        else
            text += kPieces[(r >> 4) % (sizeof kPieces / sizeof kPieces[0])];
    }
    text.resize(size);
    return text;
}

std::string DecodeUTF8Scalar(std::string_view text) {
    TForcedFastPath scalar(TFastPath::Scalar);
    return DecodeUTF8(text);
}

TEST_P(AgainstScalar, UTF8OfEveryLengthAndStartMatchesTheScalarPath) {
    std::mt19937 random(8);
    for (int round = 0; round < 30; ++round) {
        const std::string buffer = MixedUTF8(random, 64 + kAlignments);
        for (std::size_t at = 0; at < kAlignments; ++at)
            for (std::size_t length = 0; length <= 64; ++length) {
                const std::string_view text(buffer.data() + at, length);
                ASSERT_EQ(DecodeUTF8(text), DecodeUTF8Scalar(text))
                    << "round " << round << ", at " << at << ", length " << length;
            }
    }
}

// Longer than the pieces the decoder converts at a time, with sequences of every kind across
// their edges, and every byte value.
TEST_P(AgainstScalar, LongUTF8MatchesTheScalarPath) {
    std::mt19937 random(16);
    for (std::size_t size : {4095u, 4096u, 4097u, 8191u, 8192u, 8193u, 12289u, 40000u}) {
        const std::string text = MixedUTF8(random, size);
        ASSERT_EQ(DecodeUTF8(text), DecodeUTF8Scalar(text)) << "size " << size;
    }
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(DecodeUTF8(all), DecodeUTF8Scalar(all));
    // A surrogate pair at every position around the end of the first pieces.
    for (std::size_t ascii = 4070; ascii < 4100; ++ascii) {
        const std::string text = std::string(ascii, 'x') + "\xED\xA0\x80\xED\xB0\x80" + "end";
        ASSERT_EQ(DecodeUTF8(text), DecodeUTF8Scalar(text)) << ascii << " ASCII bytes first";
    }
}

// Long runs of Russian letters (all of U+0410 to U+044F) and ASCII, which the widest path takes
// straight to bytes, broken now and then by what it must leave to the others: Ё and ё (D0 81,
// D1 91), a letter of another alphabet, a stray continuation, a cut-off lead; decoded from every
// start so that a letter's two bytes meet every block boundary.
TEST_P(AgainstScalar, RussianRunsMatchTheScalarPath) {
    static const char* const kBreaks[] = {"\xD0\x81", "\xD1\x91", "\xD0\x84", "\xC2\xA9",
                                          "\x80",     "\xD0",     "\xD1 ",    "\xD0\xC0"};
    std::mt19937 random(21);
    std::string text;
    while (text.size() < 20000) {
        for (std::size_t run = 40 + random() % 400; run > 0; --run) {
            const auto r = static_cast<unsigned>(random() % 80);
            if (r < 64) {
                const unsigned letter = 0x410 + r;
                text += static_cast<char>(0xC0 | letter >> 6);
                text += static_cast<char>(0x80 | (letter & 0x3F));
            } else {
                text += static_cast<char>(' ' + r - 64);
            }
        }
        text += kBreaks[random() % std::size(kBreaks)];
    }
    for (std::size_t start = 0; start < 130; ++start) {
        const std::string_view part = std::string_view(text).substr(start, 3000 + start * 7);
        ASSERT_EQ(DecodeUTF8(part), DecodeUTF8Scalar(part)) << "from " << start;
    }
    EXPECT_EQ(DecodeUTF8(text), DecodeUTF8Scalar(text));
}

// The UTF-8 of c, a code point of two or three bytes.
void AppendUTF8(std::string& text, unsigned c) {
    if (c < 0x800) {
        text += static_cast<char>(0xC0 | c >> 6);
    } else {
        text += static_cast<char>(0xE0 | c >> 12);
        text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    }
    text += static_cast<char>(0x80 | (c & 0x3F));
}

// UTF-8 of code points, each after a run of Russian letters and blanks of up to 40 bytes.
std::string AmongRussian(std::vector<unsigned> chars, std::mt19937& random) {
    std::shuffle(chars.begin(), chars.end(), random);
    std::string text;
    for (const unsigned c : chars) {
        for (std::size_t run = random() % 20; run > 0; --run)
            text += run % 5 == 0 ? std::string(" ") : std::string("\xD0\xB6");
        AppendUTF8(text, c);
    }
    return text;
}

// Every character Windows-1251 holds, and every other of the ranges where it has its letters
// and punctuation (U+0080 to U+04BF, U+2000 to U+213F), among Russian letters; decoded from every
// start, so that each sequence meets every block boundary.
TEST_P(AgainstScalar, EveryNearbyCharacterMatchesTheScalarPath) {
    std::mt19937 random(34);
    std::vector<unsigned> held;
    for (const char16_t c : platform::kWindows1251UpperHalf)
        if (c != platform::kWindows1251Unassigned)
            held.push_back(c);
    std::vector<unsigned> nearby;
    for (unsigned c = 0x80; c < 0x4C0; ++c)
        nearby.push_back(c);
    for (unsigned c = 0x2000; c < 0x2140; ++c)
        nearby.push_back(c);
    std::string heldText;
    for (int round = 0; round < 8; ++round)
        heldText += AmongRussian(held, random);
    for (const std::string& text : {heldText, AmongRussian(nearby, random)}) {
        for (std::size_t start = 0; start < 70; ++start) {
            const std::string_view part = std::string_view(text).substr(start);
            ASSERT_EQ(DecodeUTF8(part), DecodeUTF8Scalar(part)) << "from " << start;
        }
    }
}

// Each character of two and three bytes up to U+213F alone among Russian letters, at every
// place of a block: the kernels take or leave the blocks around it whole, so a character they
// get wrong shows here, where nothing else in the block can send it the other way.
TEST_P(AgainstScalar, EachCharacterAmongRussianLettersMatchesTheScalarPath) {
    const std::string letters = [] {
        std::string run;
        for (int k = 0; k < 70; ++k)
            run += k % 9 == 8 ? " " : "\xD0\xB6";
        return run;
    }();
    for (unsigned c = 0x80; c < 0x2140; c += c < 0x500 ? 1 : c < 0x2000 ? 0x101 : 1) {
        std::string text = letters;
        AppendUTF8(text, c);
        text += letters;
        for (std::size_t start = 0; start < 66; start += 1) {
            const std::string_view part = std::string_view(text).substr(start);
            ASSERT_EQ(DecodeUTF8(part), DecodeUTF8Scalar(part))
                << "U+" << std::hex << c << " from " << std::dec << start;
        }
    }
}

// A sequence after every number of ASCII bytes up to two blocks and more, followed by what the
// kernels leave to the other way: whichever way takes the rest must decode a sequence that a
// block's end cut (after its lead or after its middle byte) whole, once.
TEST_P(AgainstScalar, SequencesCutByABlockEndBeforeWhatTheKernelsLeave) {
    // Held two- and three-byte characters of every kind, and some that Windows-1251 lacks.
    const unsigned chars[] = {0xBB,   0xA0,   0x401,  0x451,  0x42F,  0x490, 0x2014, 0x2116,
                              0x20AC, 0x2122, 0x203A, 0x2015, 0x20AD, 0x460, 0x2117};
    const char* const after[] = {"\xFF", "\x80", "\xD0\x80", "\xF0\x9F\x98\x80", "\xE2\x80"};
    for (const unsigned c : chars)
        for (const char* next : after)
            for (std::size_t ascii = 0; ascii < 140; ++ascii) {
                std::string text(ascii, 'a');
                AppendUTF8(text, c);
                text += next;
                text += "tail";
                ASSERT_EQ(DecodeUTF8(text), DecodeUTF8Scalar(text))
                    << "U+" << std::hex << c << " after " << std::dec << ascii << " bytes";
            }
}

// Buffers larger than the last-level cache are written past it, from an aligned point on: the
// bytes before that point, the bulk and the tail come out as the scalar loop makes them, and
// nothing beyond is touched.
TEST_P(AgainstScalar, ConvertsBuffersLargerThanTheCaches) {
    constexpr std::size_t kLength = (16 << 20) + 77;
    constexpr std::size_t kOutAt = 5; // no vector boundary
    std::string in(kLength, '\0');
    for (std::size_t i = 0; i < 4096; ++i)
        in[i] = static_cast<char>(i * 131 + i / 256);
    for (std::size_t done = 4096; done < kLength; done *= 2)
        in.replace(done, std::min(done, kLength - done), in, 0, std::min(done, kLength - done));
    std::string expected(kLength + 64, static_cast<char>(kGuard));
    {
        TForcedFastPath scalar(TFastPath::Scalar);
        RecodeBuffer(in.data(), expected.data() + kOutAt, kLength, KOI2WinTable);
    }
    std::string out(kLength + 64, static_cast<char>(kGuard));
    RecodeBuffer(in.data(), out.data() + kOutAt, kLength, KOI2WinTable);
    const auto wrong = std::mismatch(out.begin(), out.end(), expected.begin());
    EXPECT_TRUE(wrong.first == out.end()) << "first wrong byte " << (wrong.first - out.begin());
    // In place from the same address: a byte converted once must not be converted again.
    std::string inPlace(kLength + 64, static_cast<char>(kGuard));
    inPlace.replace(kOutAt, kLength, in);
    RecodeBuffer(inPlace.data() + kOutAt, inPlace.data() + kOutAt, kLength, KOI2WinTable);
    const auto wrongInPlace = std::mismatch(inPlace.begin(), inPlace.end(), expected.begin());
    EXPECT_TRUE(wrongInPlace.first == inPlace.end())
        << "in place, first wrong byte " << (wrongInPlace.first - inPlace.begin());
}

// A processor without vectors has nothing to compare.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(AgainstScalar);
INSTANTIATE_TEST_SUITE_P(Codec, AgainstScalar, ::testing::ValuesIn(test::VectorPaths()),
                         [](const auto& row) { return std::string(FastPathName(row.param)); });

// The conversions into a caller's text reuse it: whatever it held before, longer or shorter, the
// result is what the returning form gives.
TEST(FastPath, ConversionsIntoAReusedTextGiveTheSameBytes) {
    struct TOperation {
        const char* Name;
        std::string (*Returning)(std::string_view);
        void (*Into)(std::string_view, std::string&);
    };
    const TOperation operations[] = {{"Transliterate", Transliterate, Transliterate},
                                     {"DecodeUTF8", DecodeUTF8, DecodeUTF8}};
    std::mt19937 random(4);
    for (const TOperation& operation : operations) {
        std::string out = "left over from before";
        for (std::size_t size : {100u, 5000u, 10u, 0u, 70000u, 3u}) {
            const std::string text = MixedUTF8(random, size);
            operation.Into(text, out);
            ASSERT_EQ(out, operation.Returning(text)) << operation.Name << ", size " << size;
        }
    }
}

// The process starts on the path VORN_FAST_PATH names (in any case) when the processor has it,
// else on the widest; ctest runs this once per path name.
TEST(FastPath, ScalarIsAlwaysThereAndTheProcessStartsOnTheNamedPathOrTheWidest) {
    const std::vector<TFastPath> paths = AvailableFastPaths();
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(paths.front(), TFastPath::Scalar);
    const auto lower = [](std::string text) {
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    const char* variable = std::getenv(kFastPathVariable);
    const std::string named = lower(variable ? variable : "");
    TFastPath expected = paths.back();
    for (const TFastPath path : paths)
        if (lower(FastPathName(path)) == named)
            expected = path;
    EXPECT_EQ(ActiveFastPath(), expected) << kFastPathVariable << "=" << named;
}

} // namespace
} // namespace vorn
