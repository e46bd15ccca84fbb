#include "ui/MainDialogCommands.h"

#include "ui/MainDialogRes.h"

#include <algorithm>
#include <iterator>

namespace vorn {

namespace {

using enum TButtonKind;

// In menu order.
constexpr TCommandDef kCommands[] = {
    {IDM_FILE_SAVEEXIT, Push, 0, true, false, false, "save & exit|Save and exit to Tessel"},
    {IDM_FILE_DISCARD, Push, 1, true, false, true, "discard & exit|Discard and exit to Tessel"},
    {IDM_FILE_LOAD, None, 0, false, false, false, "Load from file"},
    {IDM_FILE_SAVETO, None, 0, false, false, false, "Save to file"},
    {IDM_EDIT_UNDO, None, 0, false, false, false,
     "Undo typing, or restore the text and the view before the last text tool"},
    {IDM_EDIT_CUT, Push, 3, false, false, false, "cut|Cut selection to clipboard"},
    {IDM_EDIT_COPY, Push, 2, false, false, false, "copy|Copy selection to clipboard"},
    {IDM_EDIT_PASTE, Push, 4, false, false, true, "paste|Paste from clipboard"},
    {IDM_EDIT_SELECTALL, None, 0, false, false, false, "Select all text"},
    {IDM_EDIT_VORN, None, 0, false, false, false, "Convert text to Vorn-R"},
    {IDM_EDIT_1251, None, 0, false, false, false, "Convert text to Windows-1251"},
    {IDM_EDIT_TRANSLIT, None, 0, false, false, false, "Convert text to Transliteration (Volapyuk)"},
    {IDM_VIEW_TOOLBAR, None, 0, false, false, false, "Show / hide toolbar"},
    {IDM_VIEW_STATUSBAR, None, 0, false, false, false, "Show / hide status bar"},
    {IDM_VIEW_WORDWRAP, Toggle, 5, true, true, true, "word wrap|Toggle word wrap"},
    {IDM_VIEW_VORN, Group, 6, true, true, false, "as koi8-r|View text as Vorn-R"},
    {IDM_VIEW_1251, Group, 7, true, false, true,
     "as win-1251|View text as Windows-1251 (raw message - no translation)"},
    {IDM_TOOLS_DECODE1522, None, 0, false, false, false,
     "Decode RFC1522 headers (header extensions for non-ASCII text) "},
    {IDM_TOOLS_QPDECODE, None, 0, false, false, false, "Decode quoted-printable coded message"},
    {IDM_TOOLS_DECODEUTF8, Group, 8, true, false, true, "UTF-8|Decode UTF-8 encoded text"},
    {IDM_TOOLS_RECOVER, None, 0, false, false, false,
     "Perform statistical analyzing of text encoding"},
    {IDM_TOOLS_OPTIONS, Push, 9, true, false, true, "options|Plug-in configuration"},
    {IDM_HELP_HOMEPAGE, Push, 10, true, false, false, "home|"},
    {IDM_HELP_WEBHELP, None, 0, false, false, false, ""},
    {IDM_HELP_FAQ, None, 0, false, false, false, ""},
    {IDM_HELP_ABOUT, Push, 11, true, false, false, "about|About Vorn plug-in"},
};

} // namespace

std::span<const TCommandDef> MainDialogCommands() {
    return kCommands;
}

std::optional<TCommandDef> FindCommand(int id) {
    const auto found = std::find_if(std::begin(kCommands), std::end(kCommands),
                                    [id](const TCommandDef& c) { return c.Id == id; });
    if (found == std::end(kCommands))
        return std::nullopt;
    return *found;
}

} // namespace vorn
