/*
 * Converts the settings into the dialog's editable copy and back, and builds the texts and button
 * states the dialog shows, without touching a window. OptionsFromSettings fills a TOptionsFields
 * before the dialog opens, and ApplyOptions writes it back and saves it. RestartNeeded compares
 * the copy with the settings, so it has to run before ApplyOptions makes the two equal.
 */
#include "ui/Options.h"

namespace vorn {

namespace {

struct TCharsetName {
    int Charset;
    const char* Name;
};

constexpr TCharsetName kCharsetNames[] = {
    {0, "Western"},
    {1, "Default"},
    {2, "Symbol"},
    {77, "Macintosh"},
    {128, "Japanese"},
    {129, "Wansung"},
    {130, "Johab"},
    {134, "Simplified chinese"},
    {136, "Traditional chinese"},
    {161, "Greek"},
    {162, "Turkish"},
    {163, "Vietnamese"},
    {177, "Hebrew"},
    {178, "Arabic"},
    {186, "Baltic"},
    {204, "Cyrillic"},
    {222, "Thai"},
    {238, "Central European"},
    {255, "OEM"},
};

} // namespace

std::string CharsetName(int charset) {
    for (const TCharsetName& entry : kCharsetNames) {
        if (entry.Charset == charset)
            return entry.Name;
    }
    // A number outside the table still gives a usable caption: 200 becomes "200 charset".
    return std::to_string(charset) + " charset";
}

std::string FontStyleText(bool bold, bool italic) {
    if (bold && italic)
        return ", Bold Italic";
    if (bold)
        return ", Bold";
    if (italic)
        return ", Italic";
    return {};
}

std::string FontButtonCaption(const TFontDesc& font) {
    return font.Name + " " + CharsetName(font.Charset) + ", " + std::to_string(font.Size) +
           FontStyleText(font.Bold, font.Italic);
}

THeaderButtons HeaderButtonStates(bool customHeadersDisabled, bool rowSelected) {
    const bool enabled = !customHeadersDisabled;
    return {enabled, enabled && rowSelected, enabled && rowSelected};
}

TOptionsFields OptionsFromSettings(const TSystemSettings& settings) {
    TOptionsFields fields;
    // The font is copied by value through the pointer, so changes in the dialog do not reach the
    // settings' own font.
    fields.Font = *settings.Font;
    fields.Toolbar = settings.Toolbar;
    fields.Statusbar = settings.Statusbar;
    fields.Maximized = settings.Maximized;
    fields.WordWrap = settings.WordWrap;
    fields.BackgroundColor = settings.BackgroundColor;
    fields.CustomHeadersDisabled = settings.CustomHeadersDisabled;
    fields.HeadersPage = !settings.NoCustomHeaders;
    // Without the page Headers stays empty. ApplyOptions tests the same flag, so this empty list
    // does not replace the stored headers.
    if (fields.HeadersPage) {
        for (int n = 0; n < settings.CustomHeaders->Count(); ++n)
            fields.Headers.push_back(settings.CustomHeaders->Items(n));
    }
    fields.AutoDecodeRFC1522 = settings.AutoDecodeRFC1522;
    fields.AnalyzeOnOpen = settings.AnalyzeOnOpen;
    fields.AnalyzeOnSend = settings.AnalyzeOnSend;
    fields.VornDefault = settings.KOI8Default;
    fields.EnableHeaderCorrector = settings.EnableHeaderCorrector;
    return fields;
}

bool RestartNeeded(const TOptionsFields& fields, const TSystemSettings& settings) {
    return fields.EnableHeaderCorrector != settings.EnableHeaderCorrector;
}

void ApplyOptions(const TOptionsFields& fields, TSystemSettings& settings) {
    settings.SetFont(fields.Font);
    settings.Toolbar = fields.Toolbar;
    settings.Statusbar = fields.Statusbar;
    settings.Maximized = fields.Maximized;
    settings.WordWrap = fields.WordWrap;
    settings.BackgroundColor = fields.BackgroundColor;
    // Written even without the headers page: the field then still holds the value
    // OptionsFromSettings copied, because the dialog reads its check box only when the page
    // exists.
    settings.CustomHeadersDisabled = fields.CustomHeadersDisabled;
    if (fields.HeadersPage) {
        // The list is rebuilt from nothing, so deleted and edited rows need no tracking.
        settings.CustomHeaders->Clear();
        for (const TCustomHeaderDef& header : fields.Headers)
            settings.CustomHeaders->Add(header.Header, header.Value);
    }
    settings.AutoDecodeRFC1522 = fields.AutoDecodeRFC1522;
    settings.AnalyzeOnOpen = fields.AnalyzeOnOpen;
    settings.AnalyzeOnSend = fields.AnalyzeOnSend;
    settings.KOI8Default = fields.VornDefault;
    settings.EnableHeaderCorrector = fields.EnableHeaderCorrector;
    // Comes last, so that it sees every field assigned above.
    settings.Save();
}

} // namespace vorn
