// What the Options dialog shows and stores, apart from its window.
#pragma once

#include "settings/PluginDef.h"

#include <functional>
#include <string>
#include <vector>

namespace vorn {

// The words a font is named with, in the interface's language.
struct TFontWords {
    std::string Charset; // the name of the font's character set: "Cyrillic", "кириллица"
    std::string Bold;    // ", Bold"
    std::string Italic;  // ", Italic"
    std::string BoldItalic; // ", Bold Italic"
};
// The style words of a font; empty for neither; underline and strikeout are not named.
std::string FontStyleText(bool bold, bool italic, const TFontWords& words);
// "Courier Cyrillic, 10": face, charset name, size in points, the style words.
std::string FontButtonCaption(const TFontDesc& font, const TFontWords& words);

// The face the editor shows a font in: the chosen one when the system has it in the font's
// character set; else Courier New in that set; else empty, for the system's fixed-pitch font.
// The chosen face stays the setting's.
std::string FaceInUse(const TFontDesc& font,
                      const std::function<bool(const std::string& face, int charset)>& exists);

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
