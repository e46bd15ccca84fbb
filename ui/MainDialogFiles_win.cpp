#include "mime/MessageFile.h"
#include "platform/FileStream.h"
#include "platform/ModuleInfo_win.h"
#include "platform/OwnedHandles_win.h"
#include "ui/Dialog_win.h"
#include "ui/MainDialogForm_win.h"
#include "ui/MainDialogRes.h"
#include "ui/StringIds.h"

#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace vorn {

namespace {

// The help pages' addresses come from the build (ui/CMakeLists.txt).
constexpr char kHomePage[] = VORN_HOME_PAGE;
constexpr char kHelpPage[] = VORN_HELP_PAGE;
constexpr char kFaqPage[] = VORN_FAQ_PAGE;

std::wstring Widen(const char* utf8) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(n, 1)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide.data(), n);
    wide.resize(wcslen(wide.c_str()));
    return wide;
}

// The file dialogs' filter: the string's parts, each ended by a NUL instead of "|".
std::wstring TextFilesFilter() {
    std::wstring filter = ui::LoadText(IDS_TEXT_FILES_FILTER);
    std::replace(filter.begin(), filter.end(), L'|', L'\0');
    return filter;
}

bool FileExists(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A page given relative to the module lives beside it (the build installs docs/help there),
// in the subfolder of the user's language when that has the page (Vorn-help\ru\faq.html).
std::wstring PageAddress(const char* configured) {
    std::wstring address = Widen(configured);
    const bool absolute = address.find(L"://") != std::wstring::npos ||
                          (address.size() > 1 && address[1] == L':') ||
                          address.rfind(L"\\\\", 0) == 0;
    if (absolute)
        return address;
    std::wstring module = platform::ModuleFileName(platform::OwnModule());
    module.erase(module.find_last_of(L"\\/") + 1);
    std::replace(address.begin(), address.end(), L'/', L'\\');
    const std::wstring language = ui::LoadText(IDS_HELP_FOLDER);
    if (!language.empty()) {
        std::wstring localized = address;
        localized.insert(localized.find_last_of(L'\\') + 1, language + L"\\");
        if (FileExists(module + localized))
            return module + localized;
    }
    return module + address;
}

std::string ReadFileBytes(const std::wstring& path) {
    const TOwnedHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        throw EFileError(ui::LoadText(IDS_CANNOT_OPEN_FILE), path, GetLastError());
    std::string bytes;
    char buffer[1 << 16];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr))
            throw EFileError(ui::LoadText(IDS_CANNOT_READ_FILE), path, GetLastError());
        if (got == 0)
            break;
        bytes.append(buffer, got);
    }
    return bytes;
}

} // namespace

// The system's dialog for a text file to load or to save: the name chosen, or empty.
std::wstring TfrmMainDialog::AskFileName(bool save) {
    wchar_t path[MAX_PATH * 4] = L"";
    OPENFILENAMEW ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = FHandle;
    const std::wstring filter = TextFilesFilter();
    ofn.lpstrFilter = filter.c_str();
    ofn.lpstrFile = path;
    ofn.nMaxFile = static_cast<DWORD>(std::size(path));
    ofn.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER | OFN_ENABLESIZING |
                (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
    if (save)
        ofn.lpstrDefExt = L"txt";
    ui::TActivationScope scope;
    const BOOL chosen = save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
    return chosen ? std::wstring(path) : std::wstring();
}

void TfrmMainDialog::LoadFromFile() {
    const std::wstring path = AskFileName(false);
    if (path.empty())
        return;
    // The file's bytes as they are, in either view: no conversion.
    std::string bytes = ReadFileBytes(path);
    // Undone as a tool is: the text before it comes back.
    PullText();
    FText.RunTool(EditorPlace(), [&] { FText.SetText(std::move(bytes)); });
    PushText();
    UpdateEditMenu();
}

void TfrmMainDialog::SaveToFile() {
    const std::wstring path = AskFileName(true);
    if (path.empty())
        return;
    PullText();
    // The text on the screen, line by line with CR LF, in either view.
    const std::string text = JoinLines(SplitLines(FText.Text()));
    try {
        platform::TAtomicFileWriter file(path);
        file.Write(text.data(), text.size());
        file.Commit();
    } catch (const platform::EFileError& e) {
        throw EFileError(ui::LoadText(IDS_CANNOT_SAVE_FILE), path,
                         static_cast<DWORD>(e.SystemError));
    }
}

std::wstring TfrmMainDialog::PageOf(int command) {
    switch (command) {
    case IDM_HELP_HOMEPAGE:
        return PageAddress(kHomePage);
    case IDM_HELP_WEBHELP:
        return PageAddress(kHelpPage);
    case IDM_HELP_FAQ:
        return PageAddress(kFaqPage);
    default:
        return {};
    }
}

void TfrmMainDialog::OpenWebPage(int command) {
    ShellExecuteW(FHandle, L"open", PageOf(command).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

} // namespace vorn
