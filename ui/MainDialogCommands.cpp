/*
 * Holds one constant table of commands and answers lookups by ID. A row follows the field order of
 * TCommandDef. Kind decides whether there is a button, not Picture, which is 0 both for menu-only
 * rows and for the first button. Rows are in menu order, which differs from picture order: Cut has
 * picture 3 and stands before Copy with 2, so a toolbar has to be laid out by Picture.
 */
#include "ui/MainDialogCommands.h"

#include "ui/MainDialogRes.h"

#include <algorithm>
#include <iterator>

namespace vorn {

namespace {

using enum TButtonKind;

// In menu order. Each command's hint is the string of its ID (resources/Strings.rc).
constexpr TCommandDef kCommands[] = {
    {IDM_FILE_SAVEEXIT, Push, 0, true, false, false},
    {IDM_FILE_DISCARD, Push, 1, true, false, true},
    {IDM_FILE_LOAD, None, 0, false, false, false},
    {IDM_FILE_SAVETO, None, 0, false, false, false},
    {IDM_EDIT_UNDO, None, 0, false, false, false},
    {IDM_EDIT_CUT, Push, 3, false, false, false},
    {IDM_EDIT_COPY, Push, 2, false, false, false},
    {IDM_EDIT_PASTE, Push, 4, false, false, true},
    {IDM_EDIT_SELECTALL, None, 0, false, false, false},
    {IDM_EDIT_VORN, None, 0, false, false, false},
    {IDM_EDIT_1251, None, 0, false, false, false},
    {IDM_EDIT_TRANSLIT, None, 0, false, false, false},
    {IDM_VIEW_TOOLBAR, None, 0, false, false, false},
    {IDM_VIEW_STATUSBAR, None, 0, false, false, false},
    {IDM_VIEW_WORDWRAP, Toggle, 5, true, true, true},
    {IDM_VIEW_VORN, Group, 6, true, true, false},
    {IDM_VIEW_1251, Group, 7, true, false, true},
    {IDM_TOOLS_DECODE1522, None, 0, false, false, false},
    {IDM_TOOLS_QPDECODE, None, 0, false, false, false},
    {IDM_TOOLS_DECODEUTF8, Group, 8, true, false, true},
    {IDM_TOOLS_RECOVER, None, 0, false, false, false},
    {IDM_TOOLS_OPTIONS, Push, 9, true, false, true},
    {IDM_HELP_HOMEPAGE, Push, 10, true, false, false},
    {IDM_HELP_WEBHELP, None, 0, false, false, false},
    {IDM_HELP_FAQ, None, 0, false, false, false},
    {IDM_HELP_ABOUT, Push, 11, true, false, false},
};

} // namespace

// The span points into a constant that lasts as long as the program, so a caller may keep it.
std::span<const TCommandDef> MainDialogCommands() {
    return kCommands;
}

// Searches from the top, so the first row with the ID would win if one were repeated. The result
// is a copy of the row.
std::optional<TCommandDef> FindCommand(int id) {
    const auto found = std::find_if(std::begin(kCommands), std::end(kCommands),
                                    [id](const TCommandDef& c) { return c.Id == id; });
    if (found == std::end(kCommands))
        return std::nullopt;
    return *found;
}

} // namespace vorn
