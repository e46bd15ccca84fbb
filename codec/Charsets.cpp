/*
 * Charsets known by TCharsetId are read through 128-entry tables for bytes 80 to FF, checked at
 * compile time, and written through reverse indexes that EncoderOf builds on first use. DecodeText
 * and EncodeText loop over the one-character functions and give up on the whole text at the first
 * failure. RecodeCharset works on TTextCharset instead and replaces what it cannot carry with "?":
 * TCharReader yields one code point at a time and AppendChar writes it in the target. Its Koi8R
 * branches go through KOI2WinTable and Win2KOITable, so BuildCodeTables must have run before them.
 */
#include "codec/Charsets.h"

#include <algorithm>
#include <memory>

#include "codec/CyrillicTables.h"
#include "codec/Encodings.h"
#include "codec/Ibm855Table.h"
#include "codec/UTF8.h"
#include "platform/Windows1251.h"

namespace vorn {

namespace {

// Leaves bytes outside A to Z alone and ignores the locale, so 8-bit bytes in a charset name
// compare unchanged.
char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

static_assert(kCharsetUpperHalves.size() == kCharsetCount - 2,
              "one table for every single-byte charset but IBM855, which has its own");

// Every table is one to one (no two bytes read as one character), so that encoding after
// decoding gives the bytes back, and holds no ASCII, so that ASCII is never mistaken for a
// byte of the upper half.
constexpr bool IsOneToOneAboveAscii(const std::array<char16_t, 128>& table) {
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i] < 0x80)
            return false;
        // Starting at i + 1 compares each pair of entries once.
        for (std::size_t j = i + 1; j < table.size(); ++j)
            if (table[i] == table[j])
                return false;
    }
    return true;
}
static_assert(std::all_of(kCharsetUpperHalves.begin(), kCharsetUpperHalves.end(),
                          [](const auto& t) { return IsOneToOneAboveAscii(t); }));
static_assert(IsOneToOneAboveAscii(kIbm855UpperHalf));
static_assert(kIbm855UpperHalf[0xA0 - 0x80] == u'а' && kIbm855UpperHalf[0xE0 - 0x80] == u'Я');
// Readings that keep the letters in place: the Russian letters of Windows-1251 at C0 to FF,
// of koi8-r at C0 to FF in its own order.
static_assert(kCharsetUpperHalves[0][0xC0 - 0x80] == u'А' && kCharsetUpperHalves[0][0x7F] == u'я');
// The index into kCharsetUpperHalves is the TCharsetId value less one, as UTF8 is 0 and has no
// table: 0 is Windows1251, 1 KOI8R, 2 CP866, 3 ISO88595. These spot checks catch tables put in
// another order.
static_assert(kCharsetUpperHalves[1][0xC1 - 0x80] == u'а' && kCharsetUpperHalves[1][0x7F] == u'Ъ');
static_assert(kCharsetUpperHalves[2][0] == u'А' && kCharsetUpperHalves[3][0xB0 - 0x80] == u'А');

// The platform keeps its own Windows-1251 table (it sits below the codec); the two must be one
// code page, apart from the byte it leaves unassigned, which reads here as its C1 control.
constexpr bool AgreesWithPlatformWindows1251() {
    for (std::size_t i = 0; i < 128; ++i) {
        const char16_t platformChar = platform::kWindows1251UpperHalf[i];
        const char16_t expected = platformChar == platform::kWindows1251Unassigned
                                      ? static_cast<char16_t>(0x80 + i)
                                      : platformChar;
        // For the unassigned byte 98, i is 0x18 and the expected character is 0x80 + 0x18 =
        // U+0098.
        if (kCharsetUpperHalves[0][i] != expected)
            return false;
    }
    return true;
}
static_assert(AgreesWithPlatformWindows1251());

// Needs a single-byte charset: UTF8 is 0, and subtracting one would wrap to a huge index. IBM855
// is picked out first because its value, 7, would give index 6, past the six tables of the array.
const std::array<char16_t, 128>& UpperHalf(TCharsetId charset) {
    if (charset == TCharsetId::IBM855)
        return kIbm855UpperHalf;
    return kCharsetUpperHalves[static_cast<std::size_t>(charset) - 1];
}

// koi8-u (RFC 2319) is koi8-r with four box-drawing pieces in each case given to є, і, ї, ґ.
constexpr std::array<char16_t, 128> MakeKoi8U() {
    std::array<char16_t, 128> table =
        kCharsetUpperHalves[static_cast<std::size_t>(TCharsetId::KOI8R) - 1];
    constexpr struct {
        std::uint8_t Byte;
        char16_t Char;
    } kUkrainian[] = {{0xA4, u'є'}, {0xA6, u'і'}, {0xA7, u'ї'}, {0xAD, u'ґ'},
                      {0xB4, u'Є'}, {0xB6, u'І'}, {0xB7, u'Ї'}, {0xBD, u'Ґ'}};
    // Entries count from byte 80, so є for byte A4 goes to index 0x24. Bytes not listed keep their
    // koi8-r reading.
    for (const auto& u : kUkrainian)
        table[u.Byte - 0x80] = u.Char;
    return table;
}
constexpr std::array<char16_t, 128> kKoi8U = MakeKoi8U();
static_assert(IsOneToOneAboveAscii(kKoi8U));
// ё and а must survive the replacement, and A5, which lies between two replaced bytes, must still
// be a box-drawing piece.
static_assert(kKoi8U[0xA3 - 0x80] == u'ё' && kKoi8U[0xC1 - 0x80] == u'а' &&
              kKoi8U[0xA5 - 0x80] == 0x2554);

// The reverse of a table: for each 256-character page of the BMP that the table reaches, the
// byte of every character (0 for none: no upper-half byte encodes as 0).
struct TEncoder {
    std::array<std::uint8_t, 256> PageIndex{}; // 0: the page holds none of the charset's
    // Slot 0 stands for "no page", which leaves slots 1 to 7. A charset's table may therefore
    // touch at most seven different high bytes, a limit to check when adding one, since
    // BuildEncoders does not test it.
    std::array<std::array<std::uint8_t, 256>, 8> Pages{};
};

std::unique_ptr<TEncoder[]> BuildEncoders() {
    // One encoder for each charset but UTF8, at index id - 1. make_unique zeroes them, and both
    // kinds of lookup rely on zero meaning "absent".
    auto encoders = std::make_unique<TEncoder[]>(kCharsetCount - 1);
    for (int k = 1; k < kCharsetCount; ++k) {
        TEncoder& e = encoders[static_cast<std::size_t>(k - 1)];
        std::uint8_t pages = 1; // page slot 0 stays empty
        const auto& table = UpperHalf(static_cast<TCharsetId>(k));
        for (std::size_t i = 0; i < table.size(); ++i) {
            const std::size_t page = table[i] >> 8;
            // The first character met on a page claims the next free slot, and later ones share
            // it. In Windows-1251, byte C0 is U+0410: page 04, low byte 10, so entry 0x10 of that
            // page's slot receives C0.
            if (e.PageIndex[page] == 0)
                e.PageIndex[page] = pages++;
            e.Pages[e.PageIndex[page]][table[i] & 0xFF] = static_cast<std::uint8_t>(0x80 + i);
        }
    }
    return encoders;
}

const TEncoder& EncoderOf(TCharsetId charset) {
    // The first call builds the encoders of all single-byte charsets together. C++ runs the
    // initialisation of a local static once even when threads race here, and the result is
    // read-only afterwards.
    static const std::unique_ptr<TEncoder[]> encoders = BuildEncoders();
    return encoders[static_cast<std::size_t>(charset) - 1];
}

// In the order of TCharsetId: CharsetName indexes by the value, and CharsetByName casts the index
// found back to it.
constexpr std::array<std::string_view, kCharsetCount> kNames = {
    "utf-8",      "windows-1251",   "koi8-r",       "cp866",
    "iso-8859-5", "x-mac-cyrillic", "windows-1252", "ibm855"};

struct TAlias {
    std::string_view Name;
    TCharsetId Charset;
};
// The Latin names and us-ascii give Windows1252 here, whereas TextCharsetOf keeps UsAscii and
// Iso8859_1 as charsets of their own. Names must be in lower case, as the input is lowered before
// comparing.
constexpr TAlias kAliases[] = {
    {"utf8", TCharsetId::UTF8},
    {"cp1251", TCharsetId::Windows1251},
    {"koi8r", TCharsetId::KOI8R},
    {"ibm866", TCharsetId::CP866},
    {"866", TCharsetId::CP866},
    {"iso8859-5", TCharsetId::ISO88595},
    {"iso_8859-5", TCharsetId::ISO88595},
    {"mac-cyrillic", TCharsetId::MacCyrillic},
    {"maccyrillic", TCharsetId::MacCyrillic},
    {"x-mac-ukrainian", TCharsetId::MacCyrillic},
    {"cp1252", TCharsetId::Windows1252},
    {"iso-8859-1", TCharsetId::Windows1252},
    {"latin1", TCharsetId::Windows1252},
    {"us-ascii", TCharsetId::Windows1252},
    {"cp855", TCharsetId::IBM855},
    {"855", TCharsetId::IBM855},
};

} // namespace

// Bound to a constexpr array, so the reference is set before any start-up code runs.
const std::array<char16_t, 128>& Koi8UUpperHalf = kKoi8U;

std::string_view CharsetName(TCharsetId charset) {
    return kNames[static_cast<std::size_t>(charset)];
}

// Tries the common names, then the aliases, then the mail names. The last step gets the name as
// passed, and TextCharsetOf cuts a language suffix, so "windows-1251*ru" misses both loops yet
// still gives Windows1251.
std::optional<TCharsetId> CharsetByName(std::string_view name) {
    std::string lower(name);
    for (char& c : lower)
        c = LowerAscii(c);
    for (std::size_t k = 0; k < kNames.size(); ++k)
        if (lower == kNames[k])
            return static_cast<TCharsetId>(k);
    for (const TAlias& alias : kAliases)
        if (lower == alias.Name)
            return alias.Charset;
    // Every other name mail uses for a Cyrillic charset ("x-cp1251", "cskoi8r", "iso-ir-144"):
    // a label the repair did not know was taken for none, and clean mail was relabelled.
    switch (TextCharsetOf(name).value_or(TTextCharset::UsAscii)) {
    case TTextCharset::Koi8R:
        return TCharsetId::KOI8R;
    case TTextCharset::Windows1251:
        return TCharsetId::Windows1251;
    case TTextCharset::Utf8:
        return TCharsetId::UTF8;
    case TTextCharset::Iso8859_5:
        return TCharsetId::ISO88595;
    case TTextCharset::Cp866:
        return TCharsetId::CP866;
    case TTextCharset::MacCyrillic:
        return TCharsetId::MacCyrillic;
    default:
        return std::nullopt;
    }
}

// ASCII bytes need no table, so they decode under any charset; from 80 up the charset must be a
// single-byte one.
char16_t DecodeByte(TCharsetId charset, std::uint8_t b) {
    return b < 0x80 ? static_cast<char16_t>(b) : UpperHalf(charset)[b - 0x80u];
}

int EncodeChar(TCharsetId charset, char32_t c) {
    if (c < 0x80)
        return static_cast<int>(c);
    // PageIndex has 256 entries, so c >> 8 must not pass FF. The tables hold 16-bit characters, so
    // nothing beyond U+FFFF could be found anyway.
    if (c > 0xFFFF)
        return -1;
    const TEncoder& e = EncoderOf(charset);
    const std::uint8_t page = e.PageIndex[c >> 8];
    const std::uint8_t b = page ? e.Pages[page][c & 0xFF] : 0;
    // Zero can mean only "absent", because BuildEncoders stores values from 80 up. U+0410 in
    // Windows-1251 finds C0 at low byte 10 of page 04.
    return b ? b : -1;
}

TUtf8Status DecodeUtf8Char(const unsigned char* bytes, std::size_t size, TDecodedChar& out) {
    // Size must be at least 1, since the lead is read unchecked. The result in out is written only
    // when the status is Ok.
    const unsigned char lead = bytes[0];
    if (lead < 0x80) {
        out = {lead, 1};
        return TUtf8Status::Ok;
    }
    std::size_t length;
    char32_t value;
    char32_t least;
    // C0 and C1 could begin only overlong forms, F5 and above would pass U+10FFFF, and 80 to BF
    // are continuation bytes; all of these fall to Invalid. D0 90 gives 0x10 from the lead, then
    // 0x10 << 6 | 0x10 = U+0410.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1Fu, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0Fu, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07u, least = 0x10000;
    } else {
        return TUtf8Status::Invalid;
    }
    for (std::size_t k = 1; k < length; ++k) {
        // The size is tested before the byte is read. CutOff therefore means that the bytes
        // present had the right form: D0 alone is CutOff, but D0 41 is Invalid. The range of the
        // value is not judged until the sequence is complete, so E0 80 at the end is CutOff too.
        if (k >= size)
            return TUtf8Status::CutOff;
        if ((bytes[k] & 0xC0) != 0x80)
            return TUtf8Status::Invalid;
        value = value << 6 | (bytes[k] & 0x3Fu);
    }
    // Rejects what the lead byte alone cannot: E0 80 80 gives 0, below 0x800; ED A0 80 gives the
    // surrogate D800; F4 90 80 80 gives 0x110000.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return TUtf8Status::Invalid;
    out = {value, length};
    return TUtf8Status::Ok;
}

// Checks nothing about c: a surrogate would be written as three bytes, so callers must pass real
// characters. The shift binds tighter than the |, so U+0416 gives C0 | 0x10 = D0, then 80 | 0x16 =
// 96.
std::size_t EncodeUtf8Char(char32_t c, char* out) {
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | c >> 6);
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | c >> 12);
        out[1] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | c >> 18);
    out[1] = static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out[2] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

std::optional<std::u32string> DecodeText(TCharsetId charset, std::string_view bytes,
                                         bool allowCutOff) {
    std::u32string text;
    // No charset here yields more characters than bytes, so this one allocation is enough.
    text.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    if (IsSingleByte(charset)) {
        for (std::size_t i = 0; i < n; ++i)
            text.push_back(DecodeByte(charset, p[i]));
        return text;
    }
    for (std::size_t i = 0; i < n;) {
        TDecodedChar c;
        const TUtf8Status status = DecodeUtf8Char(p + i, n - i, c);
        // Keeps the characters decoded so far. Without allowCutOff the same status falls through
        // to the next test and the whole text is refused.
        if (status == TUtf8Status::CutOff && allowCutOff)
            break;
        if (status != TUtf8Status::Ok)
            return std::nullopt;
        text.push_back(c.Char);
        // Length is between 1 and n - i after an Ok, so i advances each time, cannot pass n, and
        // the next call has at least one byte.
        i += c.Length;
    }
    return text;
}

std::optional<std::string> EncodeText(TCharsetId charset, std::u32string_view text) {
    std::string bytes;
    if (!IsSingleByte(charset)) {
        // Two bytes per character fits Cyrillic letters; longer sequences just make the string
        // grow.
        bytes.reserve(text.size() * 2);
        char buffer[4];
        for (char32_t c : text)
            bytes.append(buffer, EncodeUtf8Char(c, buffer));
        return bytes;
    }
    bytes.resize(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // One character gives one byte, so position i is the same in both. A single missing
        // character discards the whole result, where RecodeCharset would write "?".
        const int b = EncodeChar(charset, text[i]);
        if (b < 0)
            return std::nullopt;
        bytes[i] = static_cast<char>(b);
    }
    return bytes;
}

// The charsets mail names, recoded one into another.

namespace {

// Lies above U+10FFFF, so it cannot be mistaken for a decoded character.
constexpr char32_t kNoChar = 0xFFFFFFFF;
// The one byte Windows-1251 leaves unassigned: no character for mail, though the damage model
// reads it as its C1 control.
constexpr std::uint8_t kWindows1251Unassigned = 0x98;

// The code table of a charset read with one, or null.
const std::array<char16_t, 128>* TableOf(TTextCharset charset) {
    switch (charset) {
    case TTextCharset::Iso8859_5:
        return &UpperHalf(TCharsetId::ISO88595);
    case TTextCharset::Cp866:
        return &UpperHalf(TCharsetId::CP866);
    case TTextCharset::MacCyrillic:
        return &UpperHalf(TCharsetId::MacCyrillic);
    case TTextCharset::Koi8U:
        return &kKoi8U;
    // Null covers UsAscii, Iso8859_1, Koi8R, Windows1251 and Utf8, which TCharReader and
    // AppendChar treat in branches of their own. A new charset without a case here would end in
    // their Windows-1251 fallback.
    default:
        return nullptr;
    }
}

int EncodeByTable(const std::array<char16_t, 128>& table, char32_t c) {
    if (c < 0x80)
        return static_cast<int>(c);
    // A linear search, which also serves Koi8U, for which BuildEncoders makes no index. The tables
    // are one to one, so the first match is the sole one; index 0x24 gives byte A4.
    const auto found = std::find(table.begin(), table.end(), c);
    return found == table.end() ? -1 : static_cast<int>(0x80 + (found - table.begin()));
}

// The characters of the text, one at a time.
class TCharReader {
public:
    // Keeps a view, so the text must outlive the reader.
    TCharReader(std::string_view text, TTextCharset charset) : FText(text), FCharset(charset) {}

    bool AtEnd() const { return FText.empty(); }

    // kNoChar for a byte that is no character of the charset.
    char32_t Next() {
        // Call only while AtEnd is false, as the first byte is read unchecked.
        const auto byte = static_cast<unsigned char>(FText[0]);
        if (FCharset == TTextCharset::Utf8) {
            if (const auto decoded = DecodeUTF8Char(FText)) {
                FText.remove_prefix(decoded->Length);
                return decoded->Char;
            }
            // Skips a single byte, not the whole broken sequence, so that reading resumes at the
            // next possible lead. One damaged character can thus yield several "?".
            FText.remove_prefix(1);
            return kNoChar;
        }
        FText.remove_prefix(1);
        if (const auto* table = TableOf(FCharset))
            return byte < 0x80 ? byte : (*table)[byte - 0x80];
        switch (FCharset) {
        case TTextCharset::UsAscii:
            return byte < 0x80 ? byte : kNoChar;
        case TTextCharset::Iso8859_1:
            return byte;
        case TTextCharset::Koi8R:
            // Goes by way of Windows-1251: C1 becomes E0, which reads as а. Before BuildCodeTables
            // the table is all zeros and every byte would read as U+0000.
            return Windows1251Char(KOI2WinTable[byte]);
        default:
            // Only Windows1251 gets this far, the others having returned above.
            return Windows1251Char(byte);
        }
    }

private:
    static char32_t Windows1251Char(std::uint8_t byte) {
        // DecodeByte would give U+0098 here, so the test has to come first.
        return byte == kWindows1251Unassigned ? kNoChar : DecodeByte(TCharsetId::Windows1251, byte);
    }

    std::string_view FText;
    TTextCharset FCharset;
};

void AppendChar(std::string& out, char32_t c, TTextCharset to) {
    // Must precede the switch: EncodeUtf8Char would otherwise turn the marker into four
    // meaningless bytes.
    if (c == kNoChar) {
        out += '?';
        return;
    }
    switch (to) {
    case TTextCharset::Utf8: {
        char buffer[4];
        out.append(buffer, EncodeUtf8Char(c, buffer));
        return;
    }
    case TTextCharset::UsAscii:
        out += c < 0x80 ? static_cast<char>(c) : '?';
        return;
    case TTextCharset::Iso8859_1:
        out += c < 0x100 ? static_cast<char>(c) : '?';
        return;
    default:
        break;
    }
    if (const auto* table = TableOf(to)) {
        const int byte = EncodeByTable(*table, c);
        out += byte < 0 ? '?' : static_cast<char>(byte);
        return;
    }
    // Left for Windows1251 and Koi8R, both encoded as Windows-1251 first: а becomes E0, and for
    // Koi8R then C1. U+0098 is refused beforehand because EncodeChar would give it byte 98, which
    // TCharReader does not accept as a character.
    const int byte = c == kWindows1251Unassigned ? -1 : EncodeChar(TCharsetId::Windows1251, c);
    if (byte < 0)
        out += '?';
    else if (to == TTextCharset::Koi8R)
        out += static_cast<char>(Win2KOITable[static_cast<unsigned char>(byte)]);
    else
        out += static_cast<char>(byte);
}

bool IsCyrillicEightBit(TTextCharset c) {
    return c == TTextCharset::Koi8R || c == TTextCharset::Windows1251;
}

} // namespace

std::optional<TTextCharset> TextCharsetOf(std::string_view name) {
    // Without a "*", find returns npos and substr keeps the whole name; "koi8-r*ru" becomes
    // "koi8-r".
    name = name.substr(0, name.find('*'));
    std::string lower;
    for (const char c : name)
        lower += LowerAscii(c);
    struct TMailName {
        std::string_view Name;
        TTextCharset Charset;
    };
    // The names mail writes (the IANA names and aliases in use) beside the common ones.
    static constexpr TMailName kMailNames[] = {
        {"us-ascii", TTextCharset::UsAscii},
        {"ascii", TTextCharset::UsAscii},
        {"iso-8859-1", TTextCharset::Iso8859_1},
        {"iso8859-1", TTextCharset::Iso8859_1},
        {"latin1", TTextCharset::Iso8859_1},
        {"koi8-r", TTextCharset::Koi8R},
        {"koi8r", TTextCharset::Koi8R},
        {"cskoi8r", TTextCharset::Koi8R},
        {"windows-1251", TTextCharset::Windows1251},
        {"cp1251", TTextCharset::Windows1251},
        {"x-cp1251", TTextCharset::Windows1251},
        {"utf-8", TTextCharset::Utf8},
        {"utf8", TTextCharset::Utf8},
        {"iso-8859-5", TTextCharset::Iso8859_5},
        {"iso8859-5", TTextCharset::Iso8859_5},
        {"iso_8859-5", TTextCharset::Iso8859_5},
        {"iso_8859-5:1988", TTextCharset::Iso8859_5},
        {"iso-ir-144", TTextCharset::Iso8859_5},
        {"cyrillic", TTextCharset::Iso8859_5},
        {"csisolatincyrillic", TTextCharset::Iso8859_5},
        {"cp866", TTextCharset::Cp866},
        {"ibm866", TTextCharset::Cp866},
        {"866", TTextCharset::Cp866},
        {"csibm866", TTextCharset::Cp866},
        {"x-mac-cyrillic", TTextCharset::MacCyrillic},
        {"mac-cyrillic", TTextCharset::MacCyrillic},
        {"maccyrillic", TTextCharset::MacCyrillic},
        {"x-mac-ukrainian", TTextCharset::MacCyrillic},
        {"koi8-u", TTextCharset::Koi8U},
        {"koi8u", TTextCharset::Koi8U},
    };
    // Whole names are compared, so surrounding spaces or quotes prevent a match, and an empty name
    // gives nothing.
    for (const TMailName& m : kMailNames)
        if (lower == m.Name)
            return m.Charset;
    return std::nullopt;
}

std::string RecodeCharset(std::string_view text, TTextCharset from, TTextCharset to) {
    // These two are converted byte by byte, which keeps even byte 98; the character route below
    // would make it "?".
    if (IsCyrillicEightBit(from) && IsCyrillicEightBit(to)) {
        if (from == to)
            return std::string(text);
        return from == TTextCharset::Koi8R ? KOI2Win(text) : Win2KOI(text);
    }
    std::string out;
    // Only a first guess: a Cyrillic letter takes two bytes once written as UTF-8.
    out.reserve(text.size());
    if (from == TTextCharset::Utf8 && to == TTextCharset::Utf8) {
        // Characters beyond 16 bits pass too.
        while (!text.empty()) {
            const auto decoded = DecodeUTF8Char(text);
            // A sequence that decodes is copied as its own bytes; otherwise one byte is dropped
            // for one "?", and decoding is tried again from the next.
            const std::size_t length = decoded ? decoded->Length : 1;
            out += decoded ? text.substr(0, length) : std::string_view("?");
            text.remove_prefix(length);
        }
        return out;
    }
    TCharReader reader(text, from);
    while (!reader.AtEnd())
        AppendChar(out, reader.Next(), to);
    return out;
}

} // namespace vorn
