// Not a test: tools/bench-win32.sh runs it under Wine to show what each vector path of the text
// operations gains in 32-bit code, the DLL's own build, on 1 MiB of Russian text. Prints MB/s
// (10^6 bytes of input per second) for every path this processor has.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "analysis/StatAnalyzer.h"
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

// Builds 1 MiB-scale samples of Russian text in several encodings, then times each codec or
// analysis operation on its sample once per available vector path and prints a table of
// throughput. Main prepares the inputs first, so none of that work is timed, and lists the
// operations as rows of size, function and input. For every row and path it forces the path, and
// Speed repeats the call until enough time has passed. The samples, the output buffer and the
// output string are shared by the rows and must outlive the table that points at them.
constexpr std::size_t kSize = 1 << 20;
// Minimum timed span per cell. With 13 rows, each path costs at least 13 * 0.3 = 3.9 seconds,
// warm-up calls aside.
constexpr double kLeastSeconds = 0.3;

// Goes through UTF-16, since Windows converts code pages only to and from it. Empty input gives an
// empty string: both calls return 0 and the result is resized to that.
std::string Utf8Of(const std::string& win1251) {
    const int n = static_cast<int>(win1251.size());
    // Each windows-1251 byte becomes one UTF-16 unit, so the byte count is also the wide length.
    std::wstring wide(win1251.size(), L'\0');
    MultiByteToWideChar(1251, 0, win1251.data(), n, wide.data(), n);
    // One such unit takes at most 3 bytes in UTF-8, so this is the worst case; the real length is
    // trimmed below.
    std::string utf8(win1251.size() * 3, '\0');
    const int written = WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, utf8.data(),
                                            static_cast<int>(utf8.size()), nullptr, nullptr);
    utf8.resize(static_cast<std::size_t>(written));
    return utf8;
}

// Encodes whole groups of 3 bytes without padding or line breaks; 1 or 2 leftover bytes are
// dropped, so callers should pass a multiple of 3.
std::string Base64Of(const std::string& bytes) {
    static const char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i + 3 <= bytes.size(); i += 3) {
        // The casts keep bytes from 0x80 up from sign-extending over their neighbours. For example
        // 4D 61 6E gives 0x4D616E, whose 6-bit parts 19, 22, 5, 46 become "TWFu".
        const unsigned bits = static_cast<unsigned char>(bytes[i]) << 16 |
                              static_cast<unsigned char>(bytes[i + 1]) << 8 |
                              static_cast<unsigned char>(bytes[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6)
            text += kDigits[bits >> shift & 63];
    }
    return text;
}

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) /
           static_cast<double>(frequency.QuadPart);
}

// Calls run until at least kLeastSeconds have passed; MB/s of input.
template <class TRun> double Speed(std::size_t bytes, TRun run) {
    // Untimed first call, so that first-touch costs such as growing the output string stay out of
    // the measurement.
    run();
    LARGE_INTEGER start;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&start);
    long calls = 0;
    do {
        run();
        ++calls;
        QueryPerformanceCounter(&now);
    } while (Seconds(start, now) < kLeastSeconds);
    // Uses the same last reading that ended the loop, so calls and time match. 1048576 bytes times
    // 300 calls in 0.3 s gives about 1049 MB/s.
    return static_cast<double>(bytes) * static_cast<double>(calls) / Seconds(start, now) / 1e6;
}

int Main() {
    BuildTables();
    const std::string win = bench::CyrillicText(kSize);
    const std::string koi = Win2KOI(win);
    // Cyrillic letters take two bytes in UTF-8, so the converted text is cut back to 1 MiB.
    const std::string utf8 = Utf8Of(win).substr(0, kSize);
    // With Ё, ё, « » and with — – № … beside them (the cut may leave a piece of a sequence at the
    // end, which the decoders take as any other).
    const std::string utf8Yo = Utf8Of(bench::PunctuatedText(kSize, false)).substr(0, kSize);
    const std::string utf8Dashes = Utf8Of(bench::PunctuatedText(kSize, true)).substr(0, kSize);
    // 1048576 / 4 * 3 = 786432 bytes, a multiple of 3, encode to exactly 1048576 digits with
    // nothing dropped.
    const std::string base64 = Base64Of(bench::CyrillicText(kSize / 4 * 3));
    const std::string qp = bench::QuotedPrintable(bench::CyrillicText(kSize / 2), kSize);
    // Mail bodies: Base64 in 76-column CR LF lines, and the bytes a body encoder is given.
    const std::string body = bench::CyrillicText(kSize / 4 * 3);
    const std::string base64Lines = EncodeBase64Body(body);
    std::vector<char> buffer(kSize);
    std::string out;

    std::printf("ANSI code page %u; MB/s on 1 MiB\n\n", GetACP());
    std::printf("%-26s", "operation");
    const std::vector<TFastPath> paths = AvailableFastPaths();
    for (const TFastPath path : paths)
        std::printf("%10s", FastPathName(path));
    std::printf("\n");
    struct TRow {
        const char* Name;
        // Length of the input, not of the output: decoders are rated by encoded bytes, encoders by
        // raw ones.
        std::size_t Bytes;
        // A plain function pointer, so the lambdas below cannot capture; input, buffer and output
        // string come in as arguments.
        void (*Run)(const std::string&, std::vector<char>&, std::string&);
        const std::string* In;
    };
    const TRow rows[] = {
        {"RecodeBuffer (KOI2Win)", koi.size(),
         [](const std::string& in, std::vector<char>& buf, std::string&) {
             // Writes in.size() bytes through a raw pointer, so the input must not be longer than
             // the buffer's kSize.
             RecodeBuffer(in.data(), buf.data(), in.size(), KOI2WinTable);
         },
         &koi},
        {"KOI2Win", koi.size(),
         [](const std::string& in, std::vector<char>&, std::string& o) { o = KOI2Win(in); }, &koi},
        {"Transliterate into", win.size(),
         [](const std::string& in, std::vector<char>&, std::string& o) { Transliterate(in, o); },
         &win},
        {"DecodeUTF8 into", utf8.size(),
         [](const std::string& in, std::vector<char>&, std::string& o) { DecodeUTF8(in, o); },
         &utf8},
        {"DecodeUTF8, yo and quotes", utf8Yo.size(),
         [](const std::string& in, std::vector<char>&, std::string& o) { DecodeUTF8(in, o); },
         &utf8Yo},
        {"DecodeUTF8, dashes too", utf8Dashes.size(),
         [](const std::string& in, std::vector<char>&, std::string& o) { DecodeUTF8(in, o); },
         &utf8Dashes},
        {"DecodeBase64 into", base64.size(),
         [](const std::string& in, std::vector<char>&, std::string& o) { DecodeBase64(in, o); },
         &base64},
        {"DecodeQuotedPrintable into", qp.size(),
         [](const std::string& in, std::vector<char>&, std::string& o) {
             DecodeQuotedPrintable(in, o);
         },
         &qp},
        {"DecodeBase64Body into", base64Lines.size(),
         [](const std::string& in, std::vector<char>&, std::string& o) {
             (void)DecodeBase64Body(in, o);
         },
         &base64Lines},
        {"EncodeBase64Body into", body.size(),
         [](const std::string& in, std::vector<char>&, std::string& o) { EncodeBase64Body(in, o); },
         &body},
        {"DecodeQuotedPrintableBody", qp.size(),
         [](const std::string& in, std::vector<char>&, std::string& o) {
             (void)DecodeQuotedPrintableBody(in, o);
         },
         &qp},
        {"EncodeQuotedPrintableBody", koi.size(),
         [](const std::string& in, std::vector<char>&, std::string& o) {
             EncodeQuotedPrintableBody(in, o);
         },
         &koi},
        {"AnalyzeText", win.size(),
         [](const std::string& in, std::vector<char>&, std::string&) { (void)AnalyzeText(in); },
         &win},
    };
    for (const TRow& row : rows) {
        std::printf("%-26s", row.Name);
        for (const TFastPath path : paths) {
            // Must be a named object: it lives through the Speed call, warm-up included, and ends
            // before the next path is forced.
            TForcedFastPath force(path);
            std::printf("%10.0f", Speed(row.Bytes, [&] { row.Run(*row.In, buffer, out); }));
        }
        std::printf("\n");
    }
    return 0;
}

} // namespace
} // namespace vorn

int main() {
    return vorn::Main();
}
