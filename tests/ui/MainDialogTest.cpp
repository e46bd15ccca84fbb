// The interactive window's text: its two views of a message, opening and saving, the text tools
// and the rules that enable the commands, as the user sees them and the host receives them.
#include "ui/MainDialog.h"

#include "codec/Charsets.h"
#include "codec/Encodings.h"
#include "codec/QuotedPrintable.h"
#include "codec/Translit.h"
#include "codec/UTF8.h"
#include "mime/rfc1522Headers.h"
#include "ui/Dpi.h"
#include "ui/EditorText.h"

#include <gtest/gtest.h>

#include <functional>

#include <random>
#include <string>
#include <vector>

namespace vorn {
namespace {

// "Мы сидели за столом и говорили о новостях." in Windows-1251, of even length so that copies
// keep the analyser's pair grid.
const std::string kSentence = "\xCC\xFB \xF1\xE8\xE4\xE5\xEB\xE8 \xE7\xE0 \xF1\xF2\xEE\xEB\xEE\xEC"
                              " \xE8 \xE3\xEE\xE2\xEE\xF0\xE8\xEB\xE8 \xEE \xED\xEE\xE2\xEE\xF1"
                              "\xF2\xFF\xF5.";
// "Привет" in Vorn-R, as an encoded word in both encodings, and its bytes.
constexpr char kHelloKoi[] = "\xF0\xD2\xC9\xD7\xC5\xD4";
constexpr char kHelloQ[] = "=?koi8-r?Q?=F0=D2=C9=D7=C5=D4?=";
// The same six bytes as kHelloQ, but with the charset name in capitals, so a test that expects
// both words decoded also needs the name matched without regard to case.
constexpr char kHelloB[] = "=?KOI8-R?B?8NLJ18XU?=";

// The empty third line ends the header block, so the eight copies of the text are the body. The
// result has eleven lines, and only the copies carry the encoding under test.
TLines Body(const std::string& text) {
    TLines lines = {"From: a@example.org", "Subject: test", ""};
    for (int i = 0; i < 8; ++i)
        lines.push_back(text);
    return lines;
}

// Records whether and with what the results dialog was shown, and answers as the user would.
struct TDialogProbe {
    // Set this before the dialog can be shown. It is read at the time of the call, so it may still
    // change after Dialog() has returned.
    bool Answer = false;
    int Shown = 0;
    // Stays -1 until the dialog is shown, which no real verdict in these tests equals.
    int Verdict = -1;
    // The returned function keeps a pointer to this probe and writes to it, so the probe must
    // outlive each use of the function and must not be copied in between, or the counts land in
    // the wrong object.
    TAnalysisDialog Dialog() {
        return [this](const TAnalysisResult& r) {
            ++Shown;
            Verdict = r.Verdict;
            return Answer;
        };
    }
};

// For steps where asking the user would itself be the error. ADD_FAILURE records the failure and
// goes on, so the lambda can still return a value and the test still reports its other checks.
const TAnalysisDialog kNeverShown = [](const TAnalysisResult&) -> bool {
    ADD_FAILURE() << "the results dialog was shown";
    return true;
};

// States the rule the window keeps after every operation: the message bytes are the one truth and
// the screen text follows from them, unchanged in the raw view and through KOI2Win in the other.
// The four command states depend on the view alone. The view is taken from the window itself, so a
// caller that expects a certain view must check that separately.
void ExpectInvariant(const TMainDialogText& w, const std::string& m, const char* where) {
    EXPECT_EQ(w.Message(), m) << where;
    EXPECT_EQ(w.Text(), w.RawView() ? m : KOI2Win(m)) << where;
    const TViewStates s = w.ViewStates();
    EXPECT_EQ(s, (TViewStates{!w.RawView(), w.RawView(), w.RawView(), !w.RawView()})) << where;
}

// Runs random tools on the window and repeats each on a small model made of the message bytes m
// and the view flag raw, then compares the two. The model uses the codec functions directly, so
// what is tested is which text a tool works on, in which charset and in which view it ends.
TEST(MainDialogText, ViewsAndToolsKeepTheMessageBytesUnderAnySequence) {
    // Header words to decode, a quoted-printable line, UTF-8 ("Да"), Vorn-R and Windows-1251.
    const TLines received = {
        std::string("Subject: ") + kHelloQ + " " + kHelloB,
        "X-Note: =?windows-1251?Q?=C4=E0?= and =?iso-2022-jp?B?GyRC?=",
        "",
        std::string("Body ") + kHelloQ,
        "=F0=D2=C9=D7=C5=D4 soft=",
        "break \xD0\x94\xD0\xB0 " + Win2KOI(kSentence),
        kSentence + std::string("\x98\x01\x7F", 3),
    };
    // Indexed by op, so the order must match the cases of the switch below; a new tool needs a
    // name here, a case there and a larger modulus.
    const char* const kNames[] = {"SetView(true)", "SetView(false)", "ConvertToVorn",
                                  "ConvertTo1251", "Transliterate",  "DecodeHeaders",
                                  "DecodeQP",      "DecodeUTF8",     "typing"};
    for (unsigned seed = 1; seed <= 40; ++seed) {
        // The standard fixes the output of mt19937 for a given seed, so the seed and step named in
        // a failure replay the same sequence everywhere.
        std::mt19937 random(seed);
        TMainDialogText w;
        w.LoadMessage(received, {false, false}, kNeverShown);
        std::string m = JoinLines(received);
        bool raw = false;
        ExpectInvariant(w, m, "after opening");
        for (int step = 0; step < 12; ++step) {
            const int op = static_cast<int>(random() % 9);
            SCOPED_TRACE(testing::Message()
                         << "seed " << seed << " step " << step << " " << kNames[op]);
            switch (op) {
            case 0:
            case 1:
                w.SetView(op == 0);
                raw = op == 1;
                break;
            case 2:
                w.ConvertToVorn();
                // The conversion keeps what is on the screen. In the raw view the screen shows m
                // itself, so to look the same in the Vorn-R view the message must become
                // Win2KOI(m). In the Vorn-R view the command does nothing.
                if (raw)
                    m = Win2KOI(m);
                raw = false;
                break;
            case 3:
                w.ConvertTo1251();
                // The mirror of the case above: the Vorn-R view shows KOI2Win(m), and that shown
                // text becomes the message itself once the view is raw.
                if (!raw)
                    m = KOI2Win(m);
                raw = true;
                break;
            case 4:
                w.Transliterate();
                // Transliteration works on Windows-1251 letters, that is, on the screen text. In
                // the Vorn-R view the message is therefore converted to it, transliterated and
                // converted back.
                m = raw ? Transliterate(m) : Win2KOI(Transliterate(KOI2Win(m)));
                break;
            case 5: {
                w.DecodeHeaders();
                // Each line's first word into M in the charset of M's view.
                TLines lines = SplitLines(m);
                bool changed = false;
                for (auto& line : lines) {
                    // The first empty line ends the header block; an encoded word in the body must
                    // stay as it is.
                    if (line.empty())
                        break;
                    T1522DecodedHeader h;
                    // The word is decoded into the charset of the current view, since the result
                    // is written into the message bytes and has to show as the same letters as the
                    // word held. One call handles one word, so a second word on the line waits for
                    // the next run.
                    if (DecodeEncodedWordInto(
                            line, raw ? TTextCharset::Windows1251 : TTextCharset::Koi8R, h)) {
                        // Position counts from 1 and std::string from 0, hence the minus one.
                        line.replace(static_cast<std::size_t>(h.Position - 1),
                                     static_cast<std::size_t>(h.Length), h.Text);
                        changed = true;
                    }
                }
                // Rejoining puts CRLF after every line. After the typing step the text has no
                // final line end, so joining without a decoded word would add one and alter a
                // message the tool must leave alone.
                if (changed)
                    m = JoinLines(lines);
                break;
            }
            case 6: {
                w.DecodeQuotedPrintable();
                // Everything before this offset is copied unchanged, so an encoded word such as
                // =?koi8-r?Q?=F0...?= in the header keeps its =F0 sequences for the header
                // decoder.
                const std::size_t body = BodyStart(m);
                m = m.substr(0, body) + DecodeQuotedPrintable(m.substr(body));
                break;
            }
            case 7:
                // The return value decides whether the model follows. Earlier steps may have
                // recoded the bytes so that they no longer read as UTF-8, and then neither the
                // text nor the view may change.
                if (w.DecodeUTF8()) {
                    m = DecodeUTF8(m);
                    raw = true;
                }
                break;
            default: {
                // The byte C0 is a letter outside ASCII, so it tells the views apart: the raw view
                // stores it as typed, while the other stores its Win2KOI form. The text also ends
                // without a line end from here on.
                const std::string typed = w.Text() + "\xC0x";
                w.SetText(typed);
                m = raw ? typed : Win2KOI(typed);
                break;
            }
            }
            // Compared with the model first, because ExpectInvariant asks the window for its view
            // and would accept a wrong one as long as the text agreed with it.
            ASSERT_EQ(w.RawView(), raw);
            ExpectInvariant(w, m, kNames[op]);
        }
        // Starts with a line of its own to show that storing replaces the list and does not append
        // to it.
        TLines stored = {"old"};
        w.StoreMessage(stored);
        EXPECT_EQ(stored, SplitLines(m)) << "seed " << seed;
    }
}

// Holds only if Win2KOI undoes KOI2Win for each byte value used here, unassigned ones included,
// and if the editor's wide text does the same. One pair of bytes mapped to the same character
// would lose data at the first switch.
TEST(MainDialogText, SwitchingViewsAndSavingGivesBackEveryByteReceived) {
    // Every byte value but the line ends, across lines; 98 and NUL included.
    std::string bytes;
    // CR and LF are left out because they would split the line; the other 254 values form one
    // line.
    for (int b = 0; b < 256; ++b)
        if (b != '\r' && b != '\n')
            bytes += static_cast<char>(b);
    const TLines received = {bytes, "", bytes.substr(100), bytes.substr(0, 7)};
    for (const bool endRaw : {false, true}) {
        TMainDialogText w;
        w.LoadMessage(received, {false, false}, kNeverShown);
        for (int i = 0; i < 5; ++i) {
            w.SetView(i % 2 == 1);
            // The text goes through the editor and back at every switch, as in the window.
            w.SetText(BytesFromEditorText(EditorTextFromBytes(w.Text())));
        }
        // The loop ends on i = 4, which is the raw view, so this line picks the final view for
        // either case and storing is tried from both.
        w.SetView(!endRaw);
        w.SetText(BytesFromEditorText(EditorTextFromBytes(w.Text())));
        TLines stored;
        w.StoreMessage(stored);
        EXPECT_EQ(stored, received) << (endRaw ? "Windows-1251 view" : "Vorn-R view");
    }
}

TEST(MainDialogText, SavingTheSameTextInEachViewWritesItsOwnEncoding) {
    const std::string shown = kSentence + "\r\n";
    for (const bool koiView : {true, false}) {
        TMainDialogText w;
        // Both opening steps are on, yet an empty text gives the analysis nothing to judge, so
        // neither the dialog nor a change of view may follow.
        w.LoadMessage({}, {true, true}, kNeverShown);
        EXPECT_FALSE(w.RawView()) << "an empty text opens in the Vorn-R view";
        w.SetView(koiView);
        w.SetText(shown); // a text file loaded or typed: no conversion in either view
        TLines stored;
        w.StoreMessage(stored);
        // The same screen text gives different bytes: in the Vorn-R view it is stored through
        // Win2KOI, in the raw view just as shown.
        EXPECT_EQ(stored, SplitLines(koiView ? Win2KOI(shown) : shown));
    }
}

TEST(MainDialogText, DisabledConversionsChangeNothing) {
    TMainDialogText w;
    w.LoadMessage(Body(Win2KOI(kSentence)), {false, false}, kNeverShown);
    const std::string m = w.Message();
    w.ConvertToVorn(); // disabled in the Vorn-R view
    EXPECT_FALSE(w.RawView());
    EXPECT_EQ(w.Message(), m);
    w.SetView(false);
    w.ConvertTo1251(); // disabled in the Windows-1251 view
    EXPECT_TRUE(w.RawView());
    EXPECT_EQ(w.Message(), m);
    // Enabled, it keeps the screen and hands the message back in the other encoding.
    w.ConvertToVorn();
    EXPECT_FALSE(w.RawView());
    // In the raw view the screen showed m itself, and it still does. As the view is now Vorn-R,
    // where the screen is KOI2Win of the message, the message has to be Win2KOI(m), although m was
    // in Vorn-R already.
    EXPECT_EQ(w.Text(), m);
    EXPECT_EQ(w.Message(), Win2KOI(m));
}

struct TOpenCase {
    const char* Name;
    std::string (*Make)(const std::string& win1251);
    TOpenSteps Steps;
    bool Apply;        // the user's answer, when the dialog is shown
    // Kept apart from MessageRepair because a verdict is only an offer: a cancelled dialog has
    // verdict 2 or 3 here, with a repair of 0.
    int DialogVerdict; // -1: no dialog
    bool RawView;      // the view it opens in
    int MessageRepair; // 0 as received, 2 KOI2Win of it, 3 Win2KOI of it
};

// These makers turn the Windows-1251 sentence into the bytes of a received message. They are plain
// functions so that the case tables can hold them as pointers.
std::string AsKoi(const std::string& t) {
    return Win2KOI(t);
}
std::string AsWin(const std::string& t) {
    return t;
}
// One conversion too many. A single KOI2Win takes it off and leaves proper Vorn-R, which is why
// the repaired message opens in the Vorn-R view.
std::string TwiceKoi(const std::string& t) {
    return Win2KOI(Win2KOI(t));
}
// Windows-1251 text that was taken for Vorn-R and converted once. Win2KOI brings back the
// Windows-1251 bytes, so the repaired message belongs in the raw view.
std::string WinReadAsKoi(const std::string& t) {
    return KOI2Win(t);
}
// Ignores its argument: pure ASCII reads the same in both charsets, so there is nothing to decide
// between them.
std::string Latin(const std::string&) {
    return "plain ASCII text, nothing Cyrillic";
}

// A message that needs no repair opens in its view without a question; only a verdict that would
// change bytes brings up the dialog. Each case fixes the number of dialogs, the verdict passed,
// the view and the resulting bytes.
TEST(MainDialogText, OpeningChoosesTheViewAndAsksBeforeRepairing) {
    const TOpenCase cases[] = {
        {"Vorn-R", AsKoi, {true, true}, true, -1, false, 0},
        {"Windows-1251 opens raw without a dialog", AsWin, {true, true}, true, -1, true, 0},
        {"converted twice, applied", TwiceKoi, {true, true}, true, 2, false, 2},
        {"converted twice, cancelled", TwiceKoi, {true, true}, false, 2, false, 0},
        {"read as Vorn-R, applied", WinReadAsKoi, {true, true}, true, 3, true, 3},
        // Cancel keeps the message untouched in the Vorn-R view, whatever the verdict.
        {"read as Vorn-R, cancelled", WinReadAsKoi, {true, false}, false, 3, false, 0},
        {"no Cyrillic: no verdict, no dialog", Latin, {true, true}, true, -1, false, 0},
        {"analysis off", AsWin, {false, true}, true, -1, false, 0},
    };
    for (const TOpenCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TLines received = Body(c.Make(kSentence));
        TDialogProbe probe;
        probe.Answer = c.Apply;
        TMainDialogText w;
        w.LoadMessage(received, c.Steps, probe.Dialog());
        EXPECT_EQ(probe.Shown, c.DialogVerdict < 0 ? 0 : 1);
        // The probe keeps its -1 when no dialog was shown, so the verdict is compared only where
        // one is expected.
        if (c.DialogVerdict >= 0) {
            EXPECT_EQ(probe.Verdict, c.DialogVerdict);
        }
        EXPECT_EQ(w.RawView(), c.RawView);
        const std::string m = JoinLines(received);
        // The expected bytes come from what was received, not from the window. For the text
        // converted twice, KOI2Win of the whole message gives Win2KOI(kSentence) in each body line
        // and leaves the ASCII header as it was.
        const std::string expected = c.MessageRepair == 2   ? KOI2Win(m)
                                     : c.MessageRepair == 3 ? Win2KOI(m)
                                                            : m;
        ExpectInvariant(w, expected, c.Name);
    }
}

// Unlike opening, the command shows the dialog even when the text is fine or has no verdict, since
// the user asked for the result. The answer then decides whether view and bytes may change.
TEST(MainDialogText, AnalyzeEncodingAppliesTheVerdictOnlyOnTheUsersWord) {
    struct TCase {
        const char* Name;
        std::string (*Make)(const std::string&);
        bool StartRaw;
        bool Apply;
        bool RawView;
        int MessageRepair;
    };
    // In the first four cases the starting view is the opposite of the expected one, so a view
    // that was never switched would fail. In the last two they are equal, because nothing may
    // move.
    const TCase cases[] = {
        {"Vorn-R", AsKoi, true, true, false, 0},
        {"Windows-1251", AsWin, false, true, true, 0},
        {"converted twice", TwiceKoi, true, true, false, 2},
        {"read as Vorn-R", WinReadAsKoi, false, true, true, 3},
        {"cancelled keeps everything", TwiceKoi, true, false, true, 0},
        // The dialog offers only "Close" without a verdict; even a true answer changes nothing.
        {"no verdict", Latin, true, true, true, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TMainDialogText w;
        w.LoadMessage(Body(c.Make(kSentence)), {false, false}, kNeverShown);
        // Loading without the analysis leaves the message in the Vorn-R view with its bytes as
        // received; the case then picks the view to start from.
        w.SetView(!c.StartRaw);
        const std::string m = w.Message();
        TDialogProbe probe;
        probe.Answer = c.Apply;
        w.AnalyzeEncoding(probe.Dialog());
        EXPECT_EQ(probe.Shown, 1) << "the dialog is shown for every verdict";
        EXPECT_EQ(w.RawView(), c.RawView);
        const std::string expected = c.MessageRepair == 2   ? KOI2Win(m)
                                     : c.MessageRepair == 3 ? Win2KOI(m)
                                                            : m;
        ExpectInvariant(w, expected, c.Name);
    }
}

TEST(MainDialogText, DecodeHeadersTakesOneWordPerLineAndStopsAtTheBody) {
    const TLines received = {
        std::string("Subject: ") + kHelloQ + " " + kHelloB,
        "X-Unknown: =?iso-2022-jp?B?GyRC?= stays",
        std::string("To: ") + kHelloB,
        "",
        std::string("Body: ") + kHelloQ,
    };
    TMainDialogText w;
    // The second opening step decodes headers, and it works with the analysis switched off.
    w.LoadMessage(received, {false, true}, kNeverShown); // decoded at opening too
    const std::string hello = kHelloKoi;
    TLines expected = received;
    // The first line held two words and loses only the first of them; the line with a charset that
    // cannot be recoded and the body word stay as received.
    expected[0] = "Subject: " + hello + " " + kHelloB;
    expected[2] = "To: " + hello;
    ExpectInvariant(w, JoinLines(expected), "at opening");
    // "Subject: " is nine characters long, so the six letters of the decoded word start at offset
    // 9.
    EXPECT_EQ(w.Text().substr(9, 6), "\xCF\xF0\xE8\xE2\xE5\xF2") << "shown as Cyrillic";

    EXPECT_TRUE(w.DecodeHeaders()); // in the Vorn-R view: the next word of the line
    expected[0] = "Subject: " + hello + " " + hello;
    ExpectInvariant(w, JoinLines(expected), "second run");

    // What is left is a word in iso-2022-jp, which cannot be recoded, and one below the empty
    // line, so the call reports that it changed nothing.
    EXPECT_FALSE(w.DecodeHeaders());
    ExpectInvariant(w, JoinLines(expected), "nothing left above the body");
}

TEST(MainDialogText, DecodeHeadersWithNothingToDecodeLeavesTheTextAsItWas) {
    // Lone line ends and no final one: a text that was rejoined would show the change.
    const std::string text = "Subject: plain\nX: =?koi8-r?Q?=ZZ?=\r\rbody =?koi8-r?Q?=F0?=";
    TMainDialogText w;
    // SetText takes the text as it is, while LoadMessage would join lines with CRLF and lose the
    // lone line ends. The header word has the bad escape =ZZ, and the good word stands below the
    // empty line that the two CRs make, so neither may be decoded.
    w.SetText(text);
    EXPECT_FALSE(w.DecodeHeaders());
    EXPECT_EQ(w.Text(), text);
}

TEST(MainDialogText, DecodersWorkOnTheMessageBytesInEitherView) {
    const std::string qp = "=F0=D2=C9=D7=C5=D4 soft=\r\nbreak\r\n";
    for (const bool koiView : {true, false}) {
        SCOPED_TRACE(koiView ? "Vorn-R view" : "Windows-1251 view");
        TMainDialogText w;
        w.LoadMessage(SplitLines(qp), {false, false}, kNeverShown);
        w.SetView(koiView);
        // The escapes give message bytes, not screen letters, so the result is the same in both
        // views, and the view stays. "soft=" at a line end joins with the next line to
        // "softbreak".
        w.DecodeQuotedPrintable();
        EXPECT_EQ(w.RawView(), !koiView);
        ExpectInvariant(w, std::string(kHelloKoi) + " softbreak\r\n", "quoted-printable");

        // "Да" in UTF-8 ends in the Windows-1251 view showing the decoded text.
        w.SetView(koiView);
        // SetText takes screen text. In the Vorn-R view it is converted on its way into the
        // message, so the UTF-8 bytes are passed through KOI2Win first; either way the message
        // then holds the same UTF-8.
        w.SetText(koiView ? KOI2Win("\xD0\x94\xD0\xB0!") : "\xD0\x94\xD0\xB0!");
        w.DecodeUTF8();
        EXPECT_TRUE(w.RawView());
        EXPECT_EQ(w.Text(), "\xC4\xE0!");
        ExpectInvariant(w, "\xC4\xE0!", "UTF-8");
    }
}

TEST(MainDialogText, DecodeHeadersShowsEachWordFromItsOwnCharsetInEitherView) {
    const std::string hello1251 = "\xCF\xF0\xE8\xE2\xE5\xF2"; // "Привет" as the editor shows it
    struct TCase {
        const char* Word;
        std::string Shown; // the decoded header as E shows it, in either view
    };
    // Each word is shown as the letters its own charset gives. In Q encoding the underscore stands
    // for a space, and the *ru after a charset name is a language tag that does not affect
    // decoding. The last word has 15 base64 characters, not a multiple of four, and so counts as
    // damaged.
    const TCase cases[] = {
        {kHelloQ, hello1251},
        {"=?windows-1251?B?z/Do4uXy?=", hello1251},
        {"=?UTF-8?B?0J/RgNC40LLQtdGC?=", hello1251},
        {"=?utf-8*ru?Q?=D0=9F=D1=80=D0=B8=D0=B2=D0=B5=D1=82?=", hello1251},
        {"=?us-ascii?Q?plain_text?=", "plain text"},
        // What Windows-1251 lacks becomes "?", as Decode UTF-8 does.
        {"=?utf-8?B?5pel5pys?=", "??"},
        {"=?iso-8859-1?Q?caf=E9?=", "caf?"},
        // A charset we cannot recode stays encoded, as does a damaged word.
        {"=?iso-2022-jp?B?GyRC?=", "=?iso-2022-jp?B?GyRC?="},
        {"=?utf-8?B?0J/RgNC40LLQtdG?=", "=?utf-8?B?0J/RgNC40LLQtdG?="},
    };
    for (const TCase& c : cases) {
        for (const bool koiView : {true, false}) {
            SCOPED_TRACE(std::string(c.Word) + (koiView ? " in the Vorn-R view" : " raw"));
            const TLines received = {std::string("Subject: ") + c.Word, "", "body"};
            TMainDialogText w;
            w.LoadMessage(received, {false, false}, kNeverShown);
            w.SetView(koiView);
            w.DecodeHeaders();
            const std::string shown = "Subject: " + c.Shown + "\r\n\r\nbody\r\n";
            EXPECT_EQ(w.Text(), shown);
            // The screen is the same in both views, so the bytes must differ: the decoded header
            // is held in Vorn-R in one view and in Windows-1251 in the other.
            ExpectInvariant(w, koiView ? Win2KOI(shown) : shown, "decoded");

            // At opening the words go into the view the message opens in.
            TMainDialogText opened;
            opened.LoadMessage(received, {false, true}, kNeverShown);
            EXPECT_EQ(opened.Text(), shown) << "at opening, in the Vorn-R view";
        }
    }
}

TEST(MainDialogText, DecodeQuotedPrintableLeavesTheHeaderBlockAsItWas) {
    // The folded line holds x=3D1, which decoding would turn into x=1, so a decoder that ran over
    // the header would show up here.
    const std::string header = "Content-Type: text/plain; charset=koi8-r\r\n"
                               "Subject: a long subject\r\n"
                               "\twith x=3D1 folded\r\n"
                               "\r\n";
    const std::string body = "=F0=D2=C9=D7=C5=D4 x=3D1 soft=\r\nbreak\r\n";
    const std::string decodedBody = std::string(kHelloKoi) + " x=1 softbreak\r\n";
    struct TCase {
        const char* Name;
        std::string Text, Expected;
    };
    // Only a block that starts with a header field and ends in an empty line counts as a header.
    // In the other cases even the first lines are decoded, as "Hello there: x=3D1" becomes "Hello
    // there: x=1".
    const TCase cases[] = {
        {"header block kept", header + body, header + decodedBody},
        {"no header block: all of it", body, decodedBody},
        // Without the empty line the text is no message: all of it is decoded.
        {"header lines without an empty line", "Subject: x=3D1\r\n" + body,
         "Subject: x=1\r\n" + decodedBody},
        {"a first line that is no header field", "Hello there: x=3D1\r\n\r\n" + body,
         "Hello there: x=1\r\n\r\n" + decodedBody},
        {"text starting with an empty line", "\r\n" + body, "\r\n" + decodedBody},
    };
    for (const TCase& c : cases) {
        for (const bool koiView : {true, false}) {
            SCOPED_TRACE(std::string(c.Name) + (koiView ? ", Vorn-R view" : ", raw view"));
            TMainDialogText w;
            w.LoadMessage(SplitLines(c.Text), {false, false}, kNeverShown);
            w.SetView(koiView);
            w.DecodeQuotedPrintable();
            // Splitting and joining gives the expected text the same line ends as loading gave the
            // message.
            ExpectInvariant(w, JoinLines(SplitLines(c.Expected)), "decoded");
        }
    }
}

TEST(MainDialogText, DecodeUTF8DecodesOnlyTextThatReadsAsUTF8) {
    // "всё лёд отчёт": in Vorn-R three of its letter pairs are well-formed UTF-8 by chance.
    const std::string koi = "\xD7\xD3\xA3 \xCC\xA3\xC4 \xCF\xD4\xDE\xA3\xD4";
    const std::string win = "\xE2\xF1\xB8 \xEB\xB8\xE4 \xEE\xF2\xF7\xB8\xF2";
    const std::string utf8 = "\xD0\xB2\xD1\x81\xD1\x91 \xD0\xBB\xD1\x91\xD0\xB4 "
                             "\xD0\xBE\xD1\x82\xD1\x87\xD1\x91\xD1\x82";
    // Two bytes damaged in transit: a lead and a continuation.
    std::string damaged = utf8;
    damaged[9] = '\xFF';
    damaged[20] = 'x';
    struct TCase {
        const char* Name;
        std::string Message;
        bool Decoded;
        std::string Expected; // M afterwards when decoded
    };
    // Well-formed sequences alone do not make a text UTF-8: the Vorn-R cases contain some and must
    // be refused, while the damaged text is still mostly UTF-8 and must be accepted.
    const TCase cases[] = {
        {"Vorn-R", "Subject: x\r\n\r\n" + koi + "\r\n", false, ""},
        {"Windows-1251", "Subject: x\r\n\r\n" + win + "\r\n", false, ""},
        {"Vorn-R with a euro sign in UTF-8", koi + " \xE2\x82\xAC\r\n", false, ""},
        {"UTF-8", "Subject: x\r\n\r\n" + utf8 + "\r\n", true, "Subject: x\r\n\r\n" + win + "\r\n"},
        {"UTF-8 with two bytes damaged", damaged + "\r\n", true,
         "\xE2\xF1\xB8 \xEB??\xE4 \xEE\xF2\xF7x?\xF2\r\n"},
    };
    for (const TCase& c : cases) {
        for (const bool koiView : {true, false}) {
            SCOPED_TRACE(std::string(c.Name) + (koiView ? ", Vorn-R view" : ", raw view"));
            TMainDialogText w;
            w.LoadMessage(SplitLines(c.Message), {false, false}, kNeverShown);
            w.SetView(koiView);
            // Taken before the call, so that a refused decoding can be compared with the screen as
            // it was.
            const std::string shown = w.Text();
            EXPECT_EQ(w.DecodeUTF8(), c.Decoded);
            if (c.Decoded) {
                ExpectInvariant(w, c.Expected, "decoded");
                EXPECT_TRUE(w.RawView()) << "ends in the Windows-1251 view";
            } else {
                EXPECT_EQ(w.Text(), shown) << "not a byte changed";
                EXPECT_EQ(w.RawView(), !koiView) << "the view stays";
            }
        }
    }
}

// "Привет, мир" in UTF-8 and in Windows-1251.
const std::string kHelloUtf8 = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, "
                               "\xD0\xBC\xD0\xB8\xD1\x80";
const std::string kHelloWorldWin = "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0";

// The question comes from the fourth argument of LoadMessage and belongs to the analysis step, so
// it is not asked when that step is off. Yes decodes and opens the raw view; no leaves the bytes
// in the Vorn-R view.
TEST(MainDialogText, AMessageInUTF8IsOfferedForDecodingAtOpening) {
    const TLines utf8 = {"Subject: x", "", kHelloUtf8};
    struct TCase {
        const char* Name;
        TLines Message;
        TOpenSteps Steps;
        bool Answer;
        int Asked;
        std::string Shown;
        bool Raw;
    };
    const TCase cases[] = {
        {"decoded on yes",
         utf8,
         {true, false},
         true,
         1,
         "Subject: x\r\n\r\n" + kHelloWorldWin + "\r\n",
         true},
        {"left on no", utf8, {true, false}, false, 1, KOI2Win(JoinLines(utf8)), false},
        {"not asked without the analysis",
         utf8,
         {false, false},
         true,
         0,
         KOI2Win(JoinLines(utf8)),
         false},
        // UTF-8 without Russian letters is left to the analysis
        {"an em dash only",
         {"a \xE2\x80\x94 b"},
         {true, false},
         true,
         0,
         KOI2Win("a \xE2\x80\x94 b\r\n"),
         false},
        {"Vorn-R with yo",
         {Win2KOI("\xE2\xF1\xB8 \xEB\xB8\xE4")},
         {true, false},
         true,
         0,
         "\xE2\xF1\xB8 \xEB\xB8\xE4\r\n",
         false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        int asked = 0;
        std::size_t russian = 0;
        TMainDialogText w;
        // kNeverShown adds a check of its own: after a "no" to the UTF-8 question, the analysis
        // dialog must not come up as a second question.
        w.LoadMessage(c.Message, c.Steps, kNeverShown, [&](const TUTF8Count& found) {
            ++asked;
            russian = found.Russian;
            return c.Answer;
        });
        EXPECT_EQ(asked, c.Asked);
        if (asked) {
            // Six letters in the first word and three in the second; the comma, the space and the
            // ASCII subject are not counted.
            EXPECT_EQ(russian, 9u) << "the question names the letters found";
        }
        EXPECT_EQ(w.Text(), c.Shown);
        EXPECT_EQ(w.RawView(), c.Raw);
        // True just where the message still holds the undecoded UTF-8, which the Vorn-R view shows
        // through KOI2Win. That includes the case opened without the analysis, so the answer does
        // not depend on having asked.
        EXPECT_EQ(w.ReadsAsRussianUTF8(), c.Shown == KOI2Win(JoinLines(utf8)))
            << "the status bar's UTF-8";
    }
}

// The charset and transfer encoding in the header are rewritten only when a decoder has changed
// the body, and only when the message is stored. The charset written is that of the view at that
// time, and the rest of the header keeps its bytes.
TEST(MainDialogText, SavingADecodedBodyLabelsItInTheMessagesHeader) {
    const std::string utf8Head =
        "Subject: x\r\nContent-Type: text/plain;\r\n\tcharset=\"UTF-8\"\r\n"
        "Content-Transfer-Encoding: 8bit\r\n\r\n";
    const std::string qpHead = "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n"
                               "Content-Transfer-Encoding: Quoted-Printable\r\n\r\n";
    const std::string qpBody = "=D0=9F=D1=80=D0=B8=D0=B2=D0=B5=D1=82, =D0=BC=D0=B8=D1=80\r\n";
    const std::string sevenBit = "Content-Type: text/plain; charset=us-ascii\r\n"
                                 "Content-Transfer-Encoding: 7bit\r\n\r\n";
    struct TCase {
        const char* Name;
        std::string Message;
        // The user's actions between opening and saving. Both opening steps are off, so a change
        // in the saved header can only come from these.
        std::function<void(TMainDialogText&)> User;
        std::string Saved;
    };
    const TCase cases[] = {
        {"Decode UTF-8: the charset of the view, folds kept", utf8Head + kHelloUtf8 + "\r\n",
         [](TMainDialogText& w) { w.DecodeUTF8(); },
         "Subject: x\r\nContent-Type: text/plain;\r\n\tcharset=windows-1251\r\n"
         "Content-Transfer-Encoding: 8bit\r\n\r\n" +
             kHelloWorldWin + "\r\n"},
        {"Decode UTF-8, then converted to Vorn-R", utf8Head + kHelloUtf8 + "\r\n",
         [](TMainDialogText& w) {
             w.DecodeUTF8();
             // The label follows the last state: decoding alone would give windows-1251, and this
             // conversion moves the body to Vorn-R, so koi8-r is written.
             w.ConvertToVorn();
         },
         "Subject: x\r\nContent-Type: text/plain;\r\n\tcharset=koi8-r\r\n"
         "Content-Transfer-Encoding: 8bit\r\n\r\n" +
             Win2KOI(kHelloWorldWin) + "\r\n"},
        {"both decoders", qpHead + qpBody,
         [](TMainDialogText& w) {
             // The order matters: the body is plain ASCII until the quoted-printable is decoded,
             // and only then are there UTF-8 bytes for the second decoder to find.
             w.DecodeQuotedPrintable();
             w.DecodeUTF8();
         },
         "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=windows-1251\r\n"
         "Content-Transfer-Encoding: 8bit\r\n\r\n" +
             kHelloWorldWin + "\r\n"},
        // still UTF-8 after the quoted-printable: its label stays, the encoding does not
        {"quoted-printable only", qpHead + qpBody,
         [](TMainDialogText& w) { w.DecodeQuotedPrintable(); },
         "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n"
         "Content-Transfer-Encoding: 8bit\r\n\r\n" +
             kHelloUtf8 + "\r\n"},
        {"a 7bit label over what is now 8-bit", sevenBit + "=CF=F0\r\n",
         [](TMainDialogText& w) {
             // In the raw view the decoded bytes CF F0 are Windows-1251 letters. Neither us-ascii
             // nor 7bit fits them any more, so both labels change.
             w.SetView(false);
             w.DecodeQuotedPrintable();
         },
         "Content-Type: text/plain; charset=windows-1251\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
         "\xCF\xF0\r\n"},
        {"no tool: the header as it came", utf8Head + kHelloUtf8 + "\r\n",
         [](TMainDialogText& w) { w.ConvertTo1251(); }, KOI2Win(utf8Head + kHelloUtf8 + "\r\n")},
        {"a decoding undone", qpHead + qpBody,
         [](TMainDialogText& w) {
             // Undoing must also take back the note that the body was decoded; otherwise the
             // header would be relabelled over a body that is still quoted-printable.
             w.RunTool({}, [&] { w.DecodeQuotedPrintable(); });
             w.UndoTool();
         },
         qpHead + qpBody},
        {"no header block", kHelloUtf8 + "\r\n", [](TMainDialogText& w) { w.DecodeUTF8(); },
         kHelloWorldWin + "\r\n"},
        {"a multipart message's own type has no charset",
         "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n\r\n" + kHelloUtf8 +
             "\r\n--b--\r\n",
         [](TMainDialogText& w) { w.DecodeUTF8(); },
         "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n\r\n" + kHelloWorldWin +
             "\r\n--b--\r\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TMainDialogText w;
        w.LoadMessage(SplitLines(c.Message), {false, false}, kNeverShown);
        c.User(w);
        TLines saved;
        w.StoreMessage(saved);
        EXPECT_EQ(JoinLines(saved), c.Saved);
    }
}

// Records text, view and place before each tool, then undoes them all and compares in reverse
// order. Every tool in the list must change something, if only the view, or it would leave no step
// and the two lists would no longer match.
TEST(MainDialogText, EveryToolCanBeUndoneStepByStep) {
    // A body that reads as UTF-8 once its quoted-printable is decoded.
    const TLines received = {std::string("Subject: ") + kHelloQ, "", "=F0=D2 \xD0\x94\xD0\xB0",
                             "\xD0\x9C\xD1\x8B \xD0\xB7\xD0\xB0 \xD1\x81\xD1\x82\xD0\xBE"
                             "\xD0\xBB\xD0\xBE\xD0\xBC"};
    TMainDialogText w;
    w.LoadMessage(received, {false, false}, kNeverShown);
    EXPECT_FALSE(w.CanUndo());
    struct TStep {
        const char* Name;
        std::function<void()> Tool;
    };
    const TStep steps[] = {
        {"DecodeHeaders", [&] { w.DecodeHeaders(); }},
        {"DecodeQP", [&] { w.DecodeQuotedPrintable(); }},
        {"DecodeUTF8", [&] { w.DecodeUTF8(); }},    // from the Vorn-R view to the raw one
        {"ConvertToVorn", [&] { w.ConvertToVorn(); }}, // the screen stays, the view goes
        {"ConvertTo1251", [&] { w.ConvertTo1251(); }},
        {"Transliterate", [&] { w.Transliterate(); }},
    };
    struct TState {
        std::string Text;
        bool Raw;
        TTextPlace Place;
    };
    std::vector<TState> states;
    TTextPlace place{3, 5, 1};
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.Name);
        states.push_back({w.Text(), w.RawView(), place});
        // The place returned is fitted to the new text and goes into the next tool, just as the
        // editor would hand it over.
        const TToolOutcome outcome = w.RunTool(place, step.Tool);
        EXPECT_TRUE(outcome.Undoable);
        place = outcome.Place;
    }
    // A tool that changes nothing leaves no step.
    EXPECT_FALSE(w.RunTool(place, [&] { w.DecodeHeaders(); }).Undoable);
    while (!states.empty()) {
        ASSERT_TRUE(w.CanUndo());
        const TTextPlace back = w.UndoTool();
        EXPECT_EQ(w.Text(), states.back().Text) << states.size();
        EXPECT_EQ(w.RawView(), states.back().Raw) << states.size();
        // Undo gives back the place recorded before the tool, not one worked out again from the
        // text, so a selection that the tool had turned into a caret returns as well.
        EXPECT_EQ(back, states.back().Place) << states.size();
        states.pop_back();
    }
    EXPECT_FALSE(w.CanUndo());
    ExpectInvariant(w, JoinLines(received), "all undone");
}

// Two typings and two tools make four steps. Text typed since the last tool becomes a single step,
// however many letters it has, and undoing it is separate from undoing the tool that followed.
TEST(MainDialogText, TypingBetweenToolsIsOneStepOfUndo) {
    TMainDialogText w;
    w.LoadMessage({}, {false, false}, kNeverShown);
    const std::string hello = "\xCF\xF0\xE8\xE2\xE5\xF2 "; // "Привет " as typed in the editor
    // Typed a letter at a time; the window hands over what the editor holds before a tool.
    w.Typed(hello, {7, 7, 0});
    w.RunTool({7, 7, 0}, [&] { w.Transliterate(); });
    EXPECT_EQ(w.Text(), "Privet ");
    // Ten letters, CRLF and four more put the caret at 16, which is column 4 of the second line.
    w.Typed("Privet mir\r\nline", {16, 16, 0});
    w.Typed("Privet mir\r\nline", {16, 16, 0}); // nothing new typed: no step
    w.RunTool({16, 16, 0}, [&] { w.ConvertTo1251(); });
    struct TBack {
        std::string Text;
        bool Raw;
        TTextPlace Place;
    };
    // The steps come back newest first. Undoing the typing leaves "Privet " with its single line,
    // so the caret from the second line, column 4, lands at offset 4 and not at the end of the
    // text.
    const TBack back[] = {
        {"Privet mir\r\nline", false, {16, 16, 0}}, // before the conversion: the view only
        // The typing, all of it; the caret keeps its column on the last line there is.
        {"Privet ", false, {4, 4, 0}},
        {hello, false, {7, 7, 0}}, // before the transliteration
        {"", false, {0, 0, 0}},    // before any typing
    };
    for (const TBack& b : back) {
        SCOPED_TRACE(b.Text);
        ASSERT_TRUE(w.CanUndo());
        EXPECT_EQ(w.UndoTool(), b.Place);
        EXPECT_EQ(w.Text(), b.Text);
        EXPECT_EQ(w.RawView(), b.Raw);
    }
    EXPECT_FALSE(w.CanUndo());
}

TEST(MainDialogText, UndoKeepsTheLatestSteps) {
    TMainDialogText w;
    w.SetText("a");
    // Three runs more than are kept, so the three oldest steps must drop out.
    const std::size_t runs = TMainDialogText::kUndoSteps + 3;
    for (std::size_t i = 0; i < runs; ++i)
        w.RunTool({}, [&] { w.SetText(w.Text() + "b"); });
    std::size_t undone = 0;
    while (w.CanUndo()) {
        w.UndoTool();
        ++undone;
    }
    EXPECT_EQ(undone, TMainDialogText::kUndoSteps);
    // The text goes back only as far as the oldest step kept: the three letters added by the
    // dropped steps stay, giving "abbb".
    EXPECT_EQ(w.Text(), "a" + std::string(runs - TMainDialogText::kUndoSteps, 'b'));
    // A new message starts without steps.
    w.RunTool({}, [&] { w.SetText("c"); });
    w.LoadMessage({"new"}, {false, false}, kNeverShown);
    EXPECT_FALSE(w.CanUndo());
}

// A place is the start and end of the selection and the offset of the first line shown. If the
// text changed, the end and the first line are carried over by line number, the end also by
// column.
TEST(MainDialogText, ToolsKeepTheCaretAndTheFirstLineShownAtTheirLine) {
    struct TCase {
        const char* Name;
        std::string Before, After;
        TTextPlace Place, Expected;
    };
    const TCase cases[] = {
        {"same text: all of the place, the selection too",
         "ab\r\ncd",
         "ab\r\ncd",
         {1, 4, 4},
         {1, 4, 4}},
        {"same line and column; the selection becomes the caret at its end",
         "=41=42\r\nxyz\r\nline3",
         "AB\r\nxyz\r\nline3",
         {2, 10, 8},
         {6, 6, 4}},
        {"the column clamped to a shorter line",
         "=41=42=43\r\nx",
         "ABC\r\nx",
         {7, 7, 0},
         {3, 3, 0}},
        {"a line that is gone: the last one", "a\r\nb\r\nc\r\nd", "a b\r\nc", {9, 9, 6}, {5, 5, 5}},
        // Lone line ends count as the list of lines counts them.
        {"lone CR and LF", "a\rb\nc", "aa\rbb\ncc", {5, 5, 2}, {7, 7, 3}},
        {"the caret between CR and LF stays on its line",
         "ab\r\ncd",
         "abc\r\ncd",
         {3, 3, 0},
         {3, 3, 0}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(PlaceAfterTool(c.Before, c.After, c.Place), c.Expected) << c.Name;
}

TEST(MainDialogText, CommandRules) {
    struct TEditCase {
        std::size_t Selection, Clipboard, Text;
        TEditMenuStates Expected;
    };
    // The first two states follow the selection, the third the clipboard and the fourth whether
    // there is any text.
    const TEditCase edit[] = {
        {0, 0, 0, {false, false, false, false}},
        {0, 0, 5, {false, false, false, true}},
        {1, 0, 5, {true, true, false, true}},
        {0, 1, 0, {false, false, true, false}},
    };
    for (const TEditCase& c : edit)
        EXPECT_EQ(EditMenuStates(c.Selection, c.Clipboard, c.Text), c.Expected)
            << c.Selection << " " << c.Clipboard << " " << c.Text;

    EXPECT_EQ(ShortHint(std::string_view("save & exit|Save and exit to Tessel")), "save & exit");
    EXPECT_EQ(LongHint(std::string_view("save & exit|Save and exit to Tessel")),
              "Save and exit to Tessel");
    EXPECT_EQ(LongHint(std::string_view("Load from file")), "Load from file");
    // The tooltip text is the short half of the hint with each ampersand doubled, since a single
    // one would be taken as a prefix and not shown. Two in a row therefore become four.
    EXPECT_EQ(TooltipText("save & exit|Save and exit to Tessel"), "save && exit");
    EXPECT_EQ(TooltipText("a&&b & c|x & y"), "a&&&&b && c");
    EXPECT_EQ(TooltipText("as koi8-r|View text as Vorn-R"), "as koi8-r");
    // Only the first bar separates the halves, so a long hint may contain bars of its own.
    EXPECT_EQ(LongHint(std::string_view("home|http://a/b|c")), "http://a/b|c");
    EXPECT_EQ(LongHint(std::string_view("home|")), "");

    // Sizes at the usual dpi; the pictures drawn at 16, 24 and 32 pixels.
    struct TDpiCase {
        unsigned Dpi;
        int Width, Picture;
    };
    // Sizes scale from 96 dpi and halves round up: 706 * 120 / 96 is 882.5 and gives 883. The
    // picture is the next drawn size that is large enough, so 20 pixels at 120 dpi takes 24, and
    // beyond 32 the largest is used.
    const TDpiCase dpis[] = {{96, 706, 16},   {120, 883, 24},  {144, 1059, 24},
                             {168, 1236, 32}, {192, 1412, 32}, {288, 2118, 32}};
    for (const TDpiCase& c : dpis) {
        EXPECT_EQ(ScaledPixels(706, c.Dpi), c.Width) << c.Dpi;
        EXPECT_EQ(ToolbarPictureSize(c.Dpi), c.Picture) << c.Dpi;
    }

    // The last panel keeps its width and the first takes what remains, 500 - 60 = 440, whatever
    // its own 50 says. In a window narrower than the last panel the remainder stops at 0 and does
    // not go negative.
    EXPECT_EQ(StatusPanelWidths(500, {50, 60}), (std::vector<int>{440, 60}));
    EXPECT_EQ(StatusPanelWidths(60, {50, 60}), (std::vector<int>{0, 60}));
    EXPECT_EQ(StatusPanelWidths(30, {50, 60}), (std::vector<int>{0, 60}));
}

} // namespace
} // namespace vorn
