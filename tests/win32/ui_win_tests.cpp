// The analysis results dialog, the About box and the dialog layer, built from the plug-in's own
// code and dialog resources into this program, driven from a second thread.
#include "DialogDriver.h"
#include "platform/CursorUtils.h"
#include "plugin/ModuleStartup.h"
#include "plugin/Vcsstub.h"
#include "ui/About.h"
#include "ui/About_win.h"
#include "ui/AnalyzeInfo_win.h"
#include "ui/Controls_win.h"
#include "ui/DialogIds.h"
#include "ui/Dialog_win.h"
#include "ui/WindowProc_win.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <richedit.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace vorn::test;

// The modules' start-up, as in the DLL, and the revision texts handed to the windows, as the
// plug-in's shell hands them: the About box shows them.
class TModules : public testing::Environment {
public:
    // Runs once the program's flags are parsed and before the first test. The modules are started
    // before the shell values are handed over, and the tests below use both.
    void SetUp() override {
        vorn::StartModules();
        vorn::ui::SetShellValues({nullptr, nullptr, vorn::VcsIds()});
    }
    void TearDown() override { vorn::StopModules(); }
};

// The registration happens while globals are initialised, before main runs the tests. GoogleTest
// takes ownership of the object and deletes it, so the pointer exists only to give the call a
// place to stand.
[[maybe_unused]] testing::Environment* const gModules =
    testing::AddGlobalTestEnvironment(new TModules);

// ---- Charset analyzing results ----

const wchar_t kAnalyzeCaption[] = L"Charset analyzing results";
// This array, kGauges and kCaptions are parallel: one index picks the label, the gauge and the
// caption of one row. The shares in a case's Result, its Bars and its verdict number follow the
// same order, so a new row has to go into all of them at the same place.
const int kLabels[] = {IDC_LBL_VORN, IDC_LBL_WIN1251, IDC_LBL_WIN2KOI_KOI, IDC_LBL_KOI2WIN_WIN};
const int kGauges[] = {IDC_G_VORN, IDC_G_WIN1251, IDC_Q_WIN2KOI_KOI, IDC_Q_KOI2WIN_WIN};
const wchar_t* const kCaptions[] = {L"Vorn-R", L"Windows-1251", L"Win1251->Vorn (Vorn)",
                                    L"Vorn -> Win1251 (Win1251)"};

// How the driver leaves the dialog. Apply and Cancel click a button, while Enter and Escape go
// through the keyboard, so the dialog's default and cancel handling is exercised as well.
enum class TWayOut { Apply, Enter, Cancel, Escape, CloseBox, TabToCancelEnter };

// One opening of the dialog: the input, what the rows must show, how it is left and what the call
// must return. Result holds the four shares and then the verdict, which is a row index from 0 to
// 3, or 4 for no verdict.
struct TAnalyzeCase {
    const char* Name;
    vorn::TAnalysisResult Result;
    const wchar_t* Bars[4];
    // Stated apart from the verdict in Result, because verdict 4 has no row and must mark nothing.
    int Marked; // -1: none
    TWayOut Way;
    // True only where Apply was pressed, by click or by Enter. With no verdict even Enter gives
    // false, since the default button is then Close.
    bool Answer;
};

// The shares need not add up to 100. Those of the first case come to 126, as they are chosen for
// rounding alone: 12.5 shows as 12, 13.5 as 14, 99.6 as 100 and 0.4 as 0.
const TAnalyzeCase kAnalyzeCases[] = {
    // A half goes to the even neighbour.
    {"rounding, Apply",
     {{12.5, 13.5, 99.6, 0.4}, 2},
     {L"12%", L"14%", L"100%", L"0%"},
     2,
     TWayOut::Apply,
     true},
    {"Enter presses Apply",
     {{80, 10, 6, 4}, 0},
     {L"80%", L"10%", L"6%", L"4%"},
     0,
     TWayOut::Enter,
     true},
    {"Cancel", {{5, 5, 5, 85}, 3}, {L"5%", L"5%", L"5%", L"85%"}, 3, TWayOut::Cancel, false},
    // Enter presses the button that has the focus.
    {"Tab to Cancel, Enter",
     {{80, 10, 6, 4}, 0},
     {L"80%", L"10%", L"6%", L"4%"},
     0,
     TWayOut::TabToCancelEnter,
     false},
    {"Escape", {{2.5, 97.5, 0, 0}, 1}, {L"2%", L"98%", L"0%", L"0%"}, 1, TWayOut::Escape, false},
    {"close box", {{60, 30, 5, 5}, 0}, {L"60%", L"30%", L"5%", L"5%"}, 0, TWayOut::CloseBox, false},
    // No letter pairs: nothing marked, and only Close (Enter too), Esc or the close box lead out.
    {"no verdict", {{0, 0, 0, 0}, 4}, {L"0%", L"0%", L"0%", L"0%"}, -1, TWayOut::Cancel, false},
    {"no verdict, Enter closes",
     {{0, 0, 0, 0}, 4},
     {L"0%", L"0%", L"0%", L"0%"},
     -1,
     TWayOut::Enter,
     false},
    // The largest bar is not marked: the marking follows the verdict alone.
    {"largest share without verdict",
     {{55, 45, 0, 0}, 4},
     {L"55%", L"45%", L"0%", L"0%"},
     -1,
     TWayOut::CloseBox,
     false},
};

// A window that uses the system font answers WM_GETFONT with null. GetObjectW then fills nothing
// in and the weight stays 0, which the caller takes for not bold.
LONG FontWeight(HWND window) {
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)), sizeof font, &font);
    return font.lfWeight;
}

// The dialog call blocks until the dialog closes, so one lambda opens it and the other looks at it
// and closes it. A case whose way out did not work would show up at WaitGone.
TEST(AnalyzeInfo, ShowsTheSharesAndTheVerdict) {
    for (const TAnalyzeCase& c : kAnalyzeCases) {
        SCOPED_TRACE(c.Name);
        // Starts as the opposite of the expected answer, so a call that never stored its result
        // fails the comparison at the end.
        bool answer = !c.Answer;
        AsUser([&] { answer = vorn::ExecuteAnalyzeInfo(c.Result); },
               [&](DWORD thread) {
                   HWND dialog = WaitForWindow(thread, kAnalyzeCaption);
                   if (!dialog)
                       return;
                   for (int row = 0; row < 4; ++row) {
                       SCOPED_TRACE(row);
                       const HWND label = Control(dialog, kLabels[row]);
                       EXPECT_EQ(Text(label), kCaptions[row]);
                       EXPECT_EQ(ItemText(dialog, kGauges[row]), c.Bars[row]);
                       const bool marked = row == c.Marked;
                       // The wrapper is built afresh on the label's handle, so the style read here
                       // has to come from the window and not from the object the dialog used to
                       // set it.
                       EXPECT_EQ(vorn::ui::TEnhLabel(label).TextStyle(),
                                 marked ? vorn::ui::tsShadow : vorn::ui::tsNone);
                       // Compares two truth values, so an unmarked row that is bold fails just as
                       // a marked row that is not.
                       EXPECT_EQ(FontWeight(label) >= FW_BOLD, marked);
                   }
                   // Every caption fits its label, bold and shadowed too, before its gauge.
                   for (int row = 0; row < 4; ++row) {
                       SCOPED_TRACE(row);
                       const HWND label = Control(dialog, kLabels[row]);
                       RECT box, gauge;
                       GetWindowRect(label, &box);
                       GetWindowRect(Control(dialog, kGauges[row]), &gauge);
                       // GetWindowRect gives screen coordinates for both windows, so the edges can
                       // be compared without converting them.
                       EXPECT_LE(box.right, gauge.left);
                       const HDC dc = GetDC(label);
                       // The device context does not come with the label's font selected. Measured
                       // without this step, the width would be that of another font, and the bold
                       // face of the marked row would be missed.
                       const HGDIOBJ old = SelectObject(
                           dc, reinterpret_cast<HGDIOBJ>(SendMessageW(label, WM_GETFONT, 0, 0)));
                       SIZE text{};
                       const std::wstring caption = Text(label);
                       GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()),
                                             &text);
                       // The font belongs to the label, so the context gets its old one back
                       // before it is released.
                       SelectObject(dc, old);
                       ReleaseDC(label, dc);
                       // The measured extent covers the glyphs alone. The marked row also draws a
                       // shadow, for which two more pixels are required: a caption 100 wide needs
                       // a label of at least 102.
                       const int shadow = row == c.Marked ? 2 : 0;
                       EXPECT_GE(box.right - box.left, text.cx + shadow);
                   }
                   const bool verdict = c.Marked >= 0;
                   // Without a verdict there is nothing to apply: OK is disabled and the other
                   // button reads Close instead of Cancel.
                   EXPECT_EQ(Enabled(dialog, IDOK), verdict);
                   EXPECT_EQ(ItemText(dialog, IDCANCEL), verdict ? L"Cancel" : L"Close");
                   // The focus is on the default button, the one Enter presses.
                   const int defaultButton = verdict ? IDOK : IDCANCEL;
                   EXPECT_EQ(FocusOf(dialog), Control(dialog, defaultButton));
                   // DM_GETDEFID returns the identifier in the low word and a flag in the high
                   // word, so the whole result would not equal the identifier.
                   EXPECT_EQ(LOWORD(SendMessageW(dialog, DM_GETDEFID, 0, 0)), defaultButton);
                   // The dialog's default identifier and the button's own default style are kept
                   // separately and can disagree. This asks the button itself, which is what the
                   // user sees drawn.
                   EXPECT_EQ(SendMessageW(Control(dialog, defaultButton), WM_GETDLGCODE, 0, 0) &
                                 DLGC_DEFPUSHBUTTON,
                             DLGC_DEFPUSHBUTTON);
                   // Each way out must both close the dialog and lead to the case's Answer, which
                   // is compared after the dialog has gone.
                   switch (c.Way) {
                   case TWayOut::Apply:
                       Click(dialog, IDOK);
                       break;
                   case TWayOut::Enter:
                       PressKey(dialog, VK_RETURN);
                       break;
                   case TWayOut::Cancel:
                       Click(dialog, IDCANCEL);
                       break;
                   case TWayOut::Escape:
                       PressKey(dialog, VK_ESCAPE);
                       break;
                   case TWayOut::CloseBox:
                       CloseBox(dialog);
                       break;
                   case TWayOut::TabToCancelEnter:
                       TypeKey(dialog, VK_TAB);
                       // Enter must not be sent until the focus has moved. Sent too early it would
                       // press Apply, and the case would return true instead of false.
                       ASSERT_TRUE(
                           WaitUntil([&] { return FocusOf(dialog) == Control(dialog, IDCANCEL); }));
                       TypeKey(dialog, VK_RETURN);
                       break;
                   }
                   EXPECT_TRUE(WaitGone(dialog));
               });
        EXPECT_EQ(answer, c.Answer);
    }
}

// ---- About ----

const wchar_t kAboutCaption[] = L"About";

// Height of the whole window with its frame. The tests only compare such heights with one another,
// so the frame does not matter.
int WindowHeight(HWND window) {
    RECT box{};
    GetWindowRect(window, &box);
    return box.bottom - box.top;
}

// The box is opened twice to show that an opened credits panel is not remembered: the second box
// must start collapsed again. The first is closed with Escape and the second with Enter, which
// covers both keys.
TEST(About, StartsCollapsedAndOpensTheCreditsOnce) {
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening == 0 ? "first box" : "second box");
        AsUser([] { vorn::ShowAboutBox(); },
               [&](DWORD thread) {
                   HWND box = WaitForWindow(thread, kAboutCaption);
                   if (!box)
                       return;
                   // This program has no version resource: the version text's fallback.
                   EXPECT_EQ(ItemText(box, IDC_ABOUT_VERSION), L"Version 2.0.xx");
                   EXPECT_EQ(ItemText(box, IDC_ABOUT_COPYRIGHT), L"Copyright \x00A9 2026\x2013"
                                                                 L"2027 the Vorn authors");
                   EXPECT_EQ(ItemText(box, IDC_ABOUT_TITLE), L"Vorn Plug-in for Tessel");
                   // The title's shadow is read back from the window, in the same way as the
                   // marked label of the analysis dialog.
                   EXPECT_EQ(vorn::ui::TEnhLabel(Control(box, IDC_ABOUT_TITLE)).TextStyle(),
                             vorn::ui::tsShadow);
                   const HWND credits = Control(box, IDC_ABOUT_CREDITS);
                   EXPECT_FALSE(IsWindowVisible(credits));
                   EXPECT_TRUE(Enabled(box, IDC_ABOUT_CREDITS_BUTTON));
                   // Taken before the click, as the later check needs the collapsed height to
                   // compare with.
                   const int collapsed = WindowHeight(box);
                   // The checks that follow do not wait, so they rely on the box having handled
                   // the press by the time Click returns.
                   Click(box, IDC_ABOUT_CREDITS_BUTTON);
                   EXPECT_TRUE(IsWindowVisible(credits));
                   EXPECT_FALSE(Enabled(box, IDC_ABOUT_CREDITS_BUTTON));
                   EXPECT_GT(WindowHeight(box), collapsed);
                   const std::wstring text = Text(credits);
                   EXPECT_NE(text.find(L"fortunes-ru"), std::wstring::npos);
                   EXPECT_NE(text.find(L"https://www.winehq.org/"), std::wstring::npos);
                   // The credits are rich text: names in bold, addresses underlined.
                   FINDTEXTEXW find{};
                   // A range from 0 to -1 searches the whole text. The structure is passed by
                   // pointer to a window of another thread, which works because both threads share
                   // one process.
                   find.chrg = {0, -1};
                   find.lpstrText = L"fortunes-ru";
                   const LRESULT at = SendMessageW(credits, EM_FINDTEXTEXW, FR_DOWN,
                                                   reinterpret_cast<LPARAM>(&find));
                   // EM_FINDTEXTEXW gives the position of the match, or -1 when there is none.
                   // Position 0 is a valid match, hence the comparison with 0.
                   ASSERT_GE(at, 0);
                   // Selects the first four characters of the match, since the format is asked for
                   // the selection. For a match at 120 that is the range from 120 to 124.
                   SendMessageW(credits, EM_SETSEL, static_cast<WPARAM>(at), at + 4);
                   CHARFORMAT2W format{};
                   // The rich edit control tells the versions of this structure apart by its size,
                   // so the field has to be set before the message is sent.
                   format.cbSize = sizeof format;
                   SendMessageW(credits, EM_GETCHARFORMAT, SCF_SELECTION,
                                reinterpret_cast<LPARAM>(&format));
                   EXPECT_TRUE(format.dwEffects & CFE_BOLD);
                   // OK is also the cancel button.
                   PressKey(box, opening == 0 ? VK_ESCAPE : VK_RETURN);
                   EXPECT_TRUE(WaitGone(box));
               });
    }
}

// The collapsed box is placed as if it were already open, so that opening the credits moves
// neither its top nor its left edge. On a screen 1080 high, a box of 200 that opens to 500 has its
// top at 290 both times; centring the collapsed height would put it at 440.
TEST(About, IsCentredAtItsFullHeightAndOpensTheCreditsInPlace) {
    AsUser([] { vorn::ShowAboutBox(); },
           [&](DWORD thread) {
               HWND box = WaitForWindow(thread, kAboutCaption);
               if (!box)
                   return;
               RECT collapsed{};
               GetWindowRect(box, &collapsed);
               Click(box, IDC_ABOUT_CREDITS_BUTTON);
               RECT full{};
               GetWindowRect(box, &full);
               EXPECT_EQ(full.top, collapsed.top) << "the box grows downwards";
               EXPECT_EQ(full.left, collapsed.left);
               // Exact equality holds only if the box computes its place from the same full size
               // of the primary screen, not the work area, and with the same integer division.
               EXPECT_EQ(full.left, (GetSystemMetrics(SM_CXSCREEN) - (full.right - full.left)) / 2);
               EXPECT_EQ(full.top, (GetSystemMetrics(SM_CYSCREEN) - (full.bottom - full.top)) / 2)
                   << "centred at the height it has with the credits";
               PressKey(box, VK_ESCAPE);
               EXPECT_TRUE(WaitGone(box));
           });
}

// A dialog usually selects the whole text of an edit control reached with Tab, which can also
// scroll it to the end. The test requires that the credits undo or prevent this.
TEST(About, TabbingIntoTheCreditsKeepsThemAtTheTop) {
    AsUser([] { vorn::ShowAboutBox(); },
           [&](DWORD thread) {
               HWND box = WaitForWindow(thread, kAboutCaption);
               if (!box)
                   return;
               Click(box, IDC_ABOUT_CREDITS_BUTTON);
               const HWND credits = Control(box, IDC_ABOUT_CREDITS);
               // Where Tab lands depends on where it starts, so the starting point is settled
               // first.
               ASSERT_EQ(FocusOf(box), Control(box, IDOK));
               TypeKey(box, VK_TAB); // the "Credits" button is disabled: the credits are next
               ASSERT_TRUE(WaitUntil([&] { return FocusOf(box) == credits; }));
               // Nothing selected, the caret and the view at the start.
               EXPECT_TRUE(WaitUntil([&] {
                   CHARRANGE selection{};
                   // An empty selection has equal ends, so 0 and 0 mean a caret at the very start.
                   // The check is repeated until it holds, because the selection may be set
                   // shortly after the focus arrives.
                   SendMessageW(credits, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
                   return selection.cpMin == 0 && selection.cpMax == 0;
               }));
               EXPECT_EQ(SendMessageW(credits, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
               PressKey(box, VK_ESCAPE);
               EXPECT_TRUE(WaitGone(box));
           });
}

// Holds the keys for the box's thread, presses on its logo, and says whether "VCS Info" came.
bool GestureShowsVcsInfo(DWORD thread, HWND box, bool shift, bool ctrl, bool alt, bool twice,
                         std::wstring* shown) {
    const HWND logo = Control(box, IDC_ABOUT_LOGO);
    // Key states belong to a thread's input queue. Attaching makes this thread share the queue of
    // the box's thread, so the state set below is what the box reads; without it only this thread
    // would see the keys as down.
    AttachThreadInput(GetCurrentThreadId(), thread, TRUE);
    BYTE keys[256] = {};
    // Reads the present state first, so that just the three modifier entries are changed.
    GetKeyboardState(keys);
    // The high bit, 0x80, marks a key as down. All three entries are written each time, so nothing
    // held in an earlier call carries over.
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    keys[VK_CONTROL] = ctrl ? 0x80 : 0;
    keys[VK_MENU] = alt ? 0x80 : 0;
    SetKeyboardState(keys);
    // Mouse messages carry flags for Shift and Ctrl but have none for Alt, which reaches the box
    // through the key state alone.
    const WPARAM flags = (shift ? MK_SHIFT : 0) | (ctrl ? MK_CONTROL : 0);
    // The messages are posted in the order Windows uses for a double click: down, up, double
    // click, up. The single press stops after the first pair.
    PostMessageW(logo, WM_LBUTTONDOWN, MK_LBUTTON | flags, MAKELPARAM(4, 4));
    PostMessageW(logo, WM_LBUTTONUP, flags, MAKELPARAM(4, 4));
    if (twice) {
        PostMessageW(logo, WM_LBUTTONDBLCLK, MK_LBUTTON | flags, MAKELPARAM(4, 4));
        PostMessageW(logo, WM_LBUTTONUP, flags, MAKELPARAM(4, 4));
    }
    // The clicks are handled once the box's thread has taken them; "VCS Info" shows then or not
    // at all.
    EXPECT_TRUE(FlushThread(thread));
    // Looks once and does not wait, since in the near misses no window is expected. That is enough
    // only because the thread's queue was flushed just before.
    HWND info = FindVisible(thread, L"VCS Info");
    // The keys are released while the queues are still attached; after detaching, the box's thread
    // would go on seeing them as held.
    keys[VK_SHIFT] = keys[VK_CONTROL] = keys[VK_MENU] = 0;
    SetKeyboardState(keys);
    AttachThreadInput(GetCurrentThreadId(), thread, FALSE);
    if (!info)
        return false;
    // A null pointer means the caller does not want the text. The copy is made before the window
    // is closed, because its controls go with it.
    if (shown) {
        wchar_t text[8192] = {};
        GetDlgItemTextW(info, 0xFFFF, text, 8192);
        *shown = text;
    }
    // Closes the message and waits for it to go, so the About box has its input back for the next
    // gesture.
    Click(info, IDOK);
    WaitGone(info);
    return true;
}

// One box serves all five attempts. The near misses come first and must leave it as it was, so
// that the complete gesture still works afterwards.
TEST(About, VcsInfoGesture) {
    AsUser([] { vorn::ShowAboutBox(); },
           [](DWORD thread) {
               HWND box = WaitForWindow(thread, kAboutCaption);
               if (!box)
                   return;
               // Near misses: two of the three keys, or a single press with all three.
               EXPECT_FALSE(GestureShowsVcsInfo(thread, box, true, true, false, true, nullptr));
               EXPECT_FALSE(GestureShowsVcsInfo(thread, box, false, true, true, true, nullptr));
               EXPECT_FALSE(GestureShowsVcsInfo(thread, box, true, false, true, true, nullptr));
               EXPECT_FALSE(GestureShowsVcsInfo(thread, box, true, true, true, false, nullptr));
               std::wstring shown;
               EXPECT_TRUE(GestureShowsVcsInfo(thread, box, true, true, true, true, &shown));
               // The revision texts in registration order, one per line.
               const std::string expected = vorn::VcsInfoText(vorn::VcsIds());
               // Stops the test before front and back are used, which need a list that is not
               // empty. The exact number has to be changed along with the modules that register a
               // revision text.
               ASSERT_EQ(vorn::VcsIds().size(), 23u);
               const std::string first = vorn::VcsIds().front();
               const std::string last = vorn::VcsIds().back();
               // Widening character by character is right for ASCII text. A find result of 0 means
               // that the message begins with the first revision text.
               EXPECT_EQ(shown.find(std::wstring(first.begin(), first.end())), 0u);
               EXPECT_NE(shown.find(std::wstring(last.begin(), last.end())), std::wstring::npos);
               EXPECT_LT(shown.find(L"Vcsstub"), shown.find(L"MainDialog"));
               Click(box, IDOK);
               EXPECT_TRUE(WaitGone(box));
           });
}

// ---- the small controls, as they paint ----

// A visible popup holding one control of ours, painted before the test looks at its pixels.
class TControlHost {
public:
    // The classes must be registered before the control is created, as CreateWindowExW fails for
    // an unknown class. The popup is 20 pixels larger each way and the control sits at 10, 10,
    // which leaves an even margin around it.
    TControlHost(const char* className, const wchar_t* text, DWORD style, int width, int height)
        : FWidth(width), FHeight(height) {
        vorn::ui::EnsureControlClasses();
        FPopup = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 100, 100, width + 20,
                                 height + 20, nullptr, nullptr, nullptr, nullptr);
        // The class name is a narrow string of ASCII characters, so copying each one into a wide
        // character is a sufficient conversion.
        const std::string name(className);
        FControl = CreateWindowExW(0, std::wstring(name.begin(), name.end()).c_str(), text,
                                   WS_CHILD | WS_VISIBLE | style, 10, 10, width, height, FPopup,
                                   nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    // Destroying the popup destroys the control with it. This has to happen on the thread that
    // created the window, as it does when the host is a local of a test.
    ~TControlHost() { DestroyWindow(FPopup); }
    TControlHost(const TControlHost&) = delete;
    TControlHost& operator=(const TControlHost&) = delete;

    HWND Control() const { return FControl; }

    // Pixels are stored row by row, so x 20, y 8 in a control 200 wide is element 1620. The
    // coordinates are not checked and must lie inside the control. Every call repaints and copies
    // the whole control.
    COLORREF Pixel(int x, int y) const {
        return Snapshot()[static_cast<std::size_t>(y * FWidth + x)];
    }

    // The control's pixels as it paints itself now, row by row.
    std::vector<COLORREF> Snapshot() const {
        // Paints at once, inside this call. No message loop runs in these tests, so an ordinary
        // invalidation would leave the old picture in place.
        RedrawWindow(FControl, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        HDC dc = GetDC(FControl);
        HDC memory = CreateCompatibleDC(dc);
        HBITMAP bitmap = CreateCompatibleBitmap(dc, FWidth, FHeight);
        // A new memory context holds a bitmap of a single pixel; the copy needs one of the
        // control's size, compatible with the screen and not with the memory context.
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, FWidth, FHeight, dc, 0, 0, SRCCOPY);
        // GetDIBits requires that the bitmap is not selected into a context, and a selected bitmap
        // cannot be deleted either.
        SelectObject(memory, old);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = FWidth;
        info.bmiHeader.biHeight = -FHeight; // top-down
        info.bmiHeader.biPlanes = 1;
        // With 32 bits a pixel fills exactly one DWORD and rows need no padding, so width times
        // height elements hold the picture.
        info.bmiHeader.biBitCount = 32;
        std::vector<DWORD> bgr(static_cast<std::size_t>(FWidth * FHeight));
        GetDIBits(memory, bitmap, 0, static_cast<UINT>(FHeight), bgr.data(), &info, DIB_RGB_COLORS);
        DeleteObject(bitmap);
        DeleteDC(memory);
        ReleaseDC(FControl, dc);
        std::vector<COLORREF> pixels;
        // The bitmap keeps red in the third byte and COLORREF keeps it in the lowest, so the
        // channels are swapped: 0x00FF0000 becomes RGB(255, 0, 0), which is 0x000000FF.
        for (const DWORD p : bgr)
            pixels.push_back(RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
        return pixels;
    }

    int Width() const { return FWidth; }

private:
    // Owned by the host, and the parent of FControl, which therefore needs no destruction of its
    // own.
    HWND FPopup = nullptr;
    HWND FControl = nullptr;
    int FWidth;
    int FHeight;
};

// Checks the value kept, the text shown and the painted bar. Values outside 0 to 100 are clamped,
// so 140 is kept as 100 and -5 as 0, and the text follows the kept value.
TEST(Controls, GaugeFillsItsBarToTheValue) {
    TControlHost host(VORN_GAUGE_CLASS, L"", 0, 200, 16);
    vorn::ui::TGauge gauge(host.Control());
    gauge.SetBarColor(RGB(255, 0, 0));
    const struct {
        int Set;
        int Kept;
        const wchar_t* Shown;
    } values[] = {
        {50, 50, L"50%"}, {0, 0, L"0%"}, {100, 100, L"100%"}, {140, 100, L"100%"}, {-5, 0, L"0%"}};
    for (const auto& v : values) {
        gauge.SetPosition(v.Set);
        EXPECT_EQ(gauge.Position(), v.Kept);
        EXPECT_EQ(Text(host.Control()), v.Shown);
    }
    gauge.SetPosition(50);
    // Left of the middle the bar's colour, right of it the empty part; away from the text.
    EXPECT_EQ(host.Pixel(20, 8), RGB(255, 0, 0));
    // At 50 the bar ends near x 100 of 200, so 180 lies in the empty part. The same pixel must
    // turn red at 100, which shows that the position moves the edge.
    EXPECT_EQ(host.Pixel(180, 8), GetSysColor(COLOR_WINDOW));
    gauge.SetPosition(100);
    EXPECT_EQ(host.Pixel(180, 8), RGB(255, 0, 0));
}

// The right and bottom edges of what the label paints in a colour; -1 when it paints none.
POINT FarEdge(const TControlHost& host, COLORREF color) {
    // The two edges are found separately and need not belong to one pixel. Starting at -1 keeps a
    // missing colour apart from one painted in column 0.
    POINT edge{-1, -1};
    const std::vector<COLORREF> pixels = host.Snapshot();
    for (std::size_t n = 0; n < pixels.size(); ++n) {
        if (pixels[n] != color)
            continue;
        // Turns the index back into a column and a row: with a width of 60, element 125 is column
        // 5 of row 2.
        edge.x = std::max<LONG>(edge.x, static_cast<LONG>(n) % host.Width());
        edge.y = std::max<LONG>(edge.y, static_cast<LONG>(n) / host.Width());
    }
    return edge;
}

// Caption and shadow get two plain colours, so each can be found in the picture on its own. The
// label's size has to leave room for the text and four more pixels, or the shadow would be clipped
// and its edge come out short.
TEST(Controls, EnhLabelDrawsItsShadowOffset) {
    constexpr int kWidth = 60, kHeight = 36;
    const COLORREF navy = RGB(0, 0, 128), red = RGB(255, 0, 0);
    TControlHost host(VORN_ENH_LABEL_CLASS, L"MW", SS_LEFTNOWORDWRAP, kWidth, kHeight);
    vorn::ui::TEnhLabel label(host.Control());
    // Smoothed glyph edges would be blends of colours, which the exact comparison in FarEdge would
    // miss. Without antialiasing each pixel of the text has the full colour.
    HFONT font = CreateFontW(-22, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0,
                             NONANTIALIASED_QUALITY, 0, L"Tahoma");
    SendMessageW(host.Control(), WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    label.SetTextColor(navy);
    label.SetShadowColor(red);
    label.SetShadowDepth(4);
    label.SetTextStyle(vorn::ui::tsNone);
    const POINT caption = FarEdge(host, navy);
    // Guards the later sums: with no caption painted, both edges would be -1 and the offsets would
    // mean nothing.
    ASSERT_GT(caption.x, 0);
    EXPECT_EQ(FarEdge(host, red).x, -1);
    label.SetTextStyle(vorn::ui::tsShadow);
    // The caption stays where it was; its shadow's far edges lie 4 pixels right and down.
    EXPECT_EQ(FarEdge(host, navy).x, caption.x);
    // The caption may cover part of the shadow, but not the outermost four columns and rows, so
    // the far edges are still visible to measure.
    const POINT shadow = FarEdge(host, red);
    EXPECT_EQ(shadow.x, caption.x + 4);
    EXPECT_EQ(shadow.y, caption.y + 4);
    // The label does not own the font it was given, so it is told to drop it before the font is
    // deleted.
    SendMessageW(host.Control(), WM_SETFONT, 0, FALSE);
    DeleteObject(font);
}

// ---- the DLL's visual styles ----

bool CommonControlsRedirected() {
    // Asks the activation context that is current on this thread whether it redirects the
    // library's name. No library is loaded, so the answer changes with the context alone.
    ACTCTX_SECTION_KEYED_DATA data{};
    data.cbSize = sizeof data;
    return FindActCtxSectionStringW(0, nullptr, ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION,
                                    L"comctl32.dll", &data) != FALSE;
}

TEST(DialogLayer, ActivationScopeBringsTheCommonControlsOfVersionSix) {
    // This program has no manifest of its own: only the module's, inside the scope, names them.
    EXPECT_FALSE(CommonControlsRedirected());
    {
        // The check after the block matters as much as the one inside: the destructor must put the
        // previous context back.
        vorn::ui::TActivationScope scope;
        EXPECT_TRUE(CommonControlsRedirected());
    }
    EXPECT_FALSE(CommonControlsRedirected());
}

// ---- the owner of a modal window ----

TEST(DialogLayer, TheOwnerGetsItsInputBackOnEveryWayOut) {
    const HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPED, 0, 0, 50, 50, nullptr,
                                       nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(owner);
    {
        // Restore is called first and the destructor runs afterwards, so the pair must leave the
        // owner enabled even though both act on it.
        vorn::ui::TDisabledOwner disabled(owner);
        EXPECT_FALSE(IsWindowEnabled(owner));
        disabled.Restore();
        EXPECT_TRUE(IsWindowEnabled(owner)) << "given back early";
    }
    EXPECT_TRUE(IsWindowEnabled(owner));
    try {
        // The exception leaves the block without a call to Restore, so only the destructor can
        // give the input back.
        vorn::ui::TDisabledOwner disabled(owner);
        EXPECT_FALSE(IsWindowEnabled(owner));
        throw std::runtime_error("the window's text could not be laid out");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(IsWindowEnabled(owner)) << "given back when a failure leaves the window";
    // An owner that was disabled before stays so: it is not ours to give input to.
    EnableWindow(owner, FALSE);
    { vorn::ui::TDisabledOwner disabled(owner); }
    // The window was disabled before the guard was made, so the guard must remember that state
    // instead of simply enabling the window at its end.
    EXPECT_FALSE(IsWindowEnabled(owner));
    DestroyWindow(owner);
}

// ---- the guarded thunk and the modal loop ----

// A window whose procedure fails on WM_USER, or while it is made when asked to.
struct TFailingWindow {
    // Set before the window is made, as WM_CREATE arrives during that call.
    bool FailAtCreate = false;
    // The loop that WM_USER + 1 closes with 7. It is not owned and must be set before that message
    // is posted.
    vorn::ui::TModalLoop* Outer = nullptr;
    // Text of the failure the nested loop passed on. It stays empty when none arrived, which makes
    // the test's comparison fail.
    std::string InnerFailure;

    // Each test message takes its own path: WM_USER throws, WM_USER + 1 runs a nested loop around
    // such a failure, and whatever remains gets the default handling.
    LRESULT Message(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_CREATE && FailAtCreate)
            throw std::runtime_error("no room for the toolbar");
        if (message == WM_USER)
            throw std::runtime_error("the text could not be laid out");
        if (message == WM_USER + 1) {
            // A nested loop gets the failure of a message it runs; the outer one goes on.
            vorn::ui::TModalLoop inner;
            // Posted before Run, because Run does not return until its loop ends. The message
            // waits in the queue and is then taken by the inner loop.
            PostMessageW(window, WM_USER, 0, 0);
            try {
                inner.Run(nullptr, nullptr, nullptr);
            } catch (const std::runtime_error& e) {
                InnerFailure = e.what();
            }
            // Reached only after the inner loop has ended and its failure was caught here, so the
            // outer loop ends normally with 7 and sees no exception.
            Outer->Close(7);
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
};

// The window is handed a pointer to the object as its creation parameter, so the object must
// outlive the window.
HWND MakeFailingWindow(TFailingWindow& object) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = vorn::ui::WindowThunk<TFailingWindow, &TFailingWindow::Message>;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VornFailingWindow";
    // Two tests call this, and a second registration under the same name fails. The result is
    // ignored because the class from the first call has the same procedure.
    RegisterClassW(&wc);
    return CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr,
                           wc.hInstance, &object);
}

TEST(DialogLayer, AFailureInAWindowProcedureEndsTheLoopAndReachesItsCaller) {
    TFailingWindow object;
    const HWND window = MakeFailingWindow(object);
    ASSERT_TRUE(window);
    vorn::ui::TModalLoop loop;
    bool finished = false;
    // Queued before the loop starts, so it is among the messages the loop dispatches.
    PostMessageW(window, WM_USER, 0, 0);
    try {
        // The third argument is the loop's finishing step. It must run on the way out by exception
        // too, which the flag shows afterwards.
        loop.Run(nullptr, nullptr, [&] { finished = true; });
        ADD_FAILURE() << "the loop ended without the failure";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "the text could not be laid out");
    }
    EXPECT_TRUE(finished) << "the window is taken down before the failure goes on";

    // The innermost running loop gets it.
    object.Outer = &loop;
    // The same loop object is run again after it ended with a failure, so it must not keep that
    // failure: this time it has to return the 7 given to Close.
    PostMessageW(window, WM_USER + 1, 0, 0);
    EXPECT_EQ(loop.Run(nullptr, nullptr, nullptr), 7);
    EXPECT_EQ(object.InnerFailure, "the text could not be laid out");
    DestroyWindow(window);
}

// No loop is running while a window is being made, so the failure is held by a scope that has to
// exist before the creation starts. The creation call itself returns null, and the maker gets the
// exception by asking the scope.
TEST(DialogLayer, AFailureWhileAWindowIsMadeReachesTheCodeMakingIt) {
    TFailingWindow object;
    object.FailAtCreate = true;
    vorn::ui::TFailureScope failures;
    EXPECT_EQ(MakeFailingWindow(object), nullptr) << "the window is refused";
    ASSERT_TRUE(failures.Failed());
    EXPECT_THROW(failures.RethrowIfFailed(), std::runtime_error);
}

// ---- the wait cursor over our windows ----

TEST(DialogLayer, KeepsTheWaitCursorWhileALongOperationRuns) {
    // LoadCursor returns the same shared handle for a system cursor on each call, so handles can
    // be compared to tell which cursor is shown.
    const HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
    // The idle pass is the counterpart: without it, a dialog that always showed the hourglass
    // would pass.
    for (const bool busy : {true, false}) {
        SCOPED_TRACE(busy ? "busy" : "idle");
        if (busy)
            vorn::BeginWaitCursor();
        AsUser([] { vorn::ShowAboutBox(); },
               [&](DWORD thread) {
                   HWND box = WaitForWindow(thread, kAboutCaption);
                   if (!box)
                       return;
                   // The mouse over a control: the control asks its dialog first.
                   const HWND button = Control(box, IDOK);
                   // The cursor is kept for each input queue. Attached to the box's thread,
                   // GetCursor here reports what that thread has set, so it is read before
                   // detaching.
                   AttachThreadInput(GetCurrentThreadId(), thread, TRUE);
                   // Sent directly, so the test does not depend on where the real mouse is. The
                   // low word says the pointer is in the client area, the high word which mouse
                   // message led to the request.
                   SendMessageW(button, WM_SETCURSOR, reinterpret_cast<WPARAM>(button),
                                MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
                   const HCURSOR shown = GetCursor();
                   AttachThreadInput(GetCurrentThreadId(), thread, FALSE);
                   EXPECT_EQ(shown == wait, busy);
                   Click(box, IDOK);
               });
        // Balances the begin above in the same pass. An extra level would keep the hourglass on
        // during the idle pass and in later tests.
        if (busy)
            vorn::EndWaitCursor();
    }
}

} // namespace
