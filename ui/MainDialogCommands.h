// The interactive window's commands as its menu and its toolbar show them: one table, and one
// hint per command for the status bar and the tooltip.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace vorn {

// How a toolbar button behaves: pushed, toggled, or one of a group of which one is down.
enum class TButtonKind { None, Push, Toggle, Group };

struct TCommandDef {
    int Id;           // the menu item's command (ui/MainDialogRes.h), also the button's
    TButtonKind Kind; // None: a menu item only
    int Picture;      // the button's picture in the toolbar strip; buttons run in this order
    bool Enabled;     // the button's state before the window first updates it
    bool Down;
    bool GapAfter; // a separator follows the button
    // The hint, "tooltip|status bar text" (a menu item only: the status bar text), is the
    // string resource with the command's ID, in the user's language. A help page's item
    // with no status bar text shows the page's address, which the build chooses.
};

std::span<const TCommandDef> MainDialogCommands();

// The command's entry, if the table has one.
std::optional<TCommandDef> FindCommand(int id);

} // namespace vorn
