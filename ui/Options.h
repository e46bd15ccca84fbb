// What the Options dialog shows and stores, apart from its window.
#pragma once

#include "settings/PluginDef.h"

#include <string>
#include <vector>

namespace vorn {

// The name of a font's character set (0 to 255) as the font button shows it.
std::string CharsetName(int charset);
// ", Bold Italic", ", Bold", ", Italic" or empty; underline and strikeout are not named.
std::string FontStyleText(bool bold, bool italic);
// "Courier Cyrillic, 10": face, charset name, size in points, the style words.
std::string FontButtonCaption(const TFontDesc& font);

struct THeaderButtons {
    bool New = false;
    bool Edit = false;
    bool Delete = false;

    bool operator==(const THeaderButtons&) const = default;
};

// "new" while custom headers are not disabled; "edit" and "delete" also need a selected row.
THeaderButtons HeaderButtonStates(bool customHeadersDisabled, bool rowSelected);

// The dialog's copies of every setting: nothing in the settings changes before OK.
struct TOptionsFields {
    TFontDesc Font;
    bool Toolbar = false;
    bool Statusbar = false;
    bool Maximized = false;
    bool WordWrap = false;
    TColor BackgroundColor = 0;
    bool CustomHeadersDisabled = false;
    bool HeadersPage = false; // the page "Custom headers" is shown
    std::vector<TCustomHeaderDef> Headers;
    bool AutoDecodeRFC1522 = false;
    bool AnalyzeOnOpen = false;
    bool AnalyzeOnSend = false;
    bool VornDefault = true; // "Vorn-R" selected in "Default charset"
    bool EnableHeaderCorrector = false;
};

TOptionsFields OptionsFromSettings(const TSystemSettings& settings);

// "Enable header corrector by default" changed: the host must be restarted to see it.
bool RestartNeeded(const TOptionsFields& fields, const TSystemSettings& settings);

// OK: every setting from the fields (the custom headers only while their page is shown), then
// Save.
void ApplyOptions(const TOptionsFields& fields, TSystemSettings& settings);

} // namespace vorn
