/*
 * Carries the options between TSystemSettings and the plain TOptionsFields that a dialog can edit
 * freely, and works out the texts and button states shown for them. OptionsFromSettings fills the
 * copy and ApplyOptions writes it back and saves. RestartNeeded compares the two, so it has to be
 * asked before ApplyOptions makes them equal.
 */
#include "ui/Options.h"

namespace vorn {

std::string FontStyleText(bool bold, bool italic, const TFontWords& words) {
    if (bold && italic)
        return words.BoldItalic;
    if (bold)
        return words.Bold;
    if (italic)
        return words.Italic;
    return {};
}

std::string FontButtonCaption(const TFontDesc& font, const TFontWords& words) {
    // The style words bring their own comma: "Arial", "Cyrillic", 10 and ", Bold" give "Arial
    // Cyrillic, 10, Bold", and a plain font ends after the size.
    return font.Name + " " + words.Charset + ", " + std::to_string(font.Size) +
           FontStyleText(font.Bold, font.Italic, words);
}

std::string FaceInUse(const TFontDesc& font,
                      const std::function<bool(const std::string& face, int charset)>& exists) {
    // A missing face would be stood in for by any face of the charset, a proportional one too.
    for (const std::string& face : {font.Name, std::string("Courier New")})
        if (!face.empty() && exists(face, font.Charset))
            return face;
    return {};
}

THeaderButtons HeaderButtonStates(bool customHeadersDisabled, bool rowSelected) {
    const bool enabled = !customHeadersDisabled;
    return {enabled, enabled && rowSelected, enabled && rowSelected};
}

TOptionsFields OptionsFromSettings(const TSystemSettings& settings) {
    TOptionsFields fields;
    fields.Font = *settings.Font;
    fields.Toolbar = settings.Toolbar;
    fields.Statusbar = settings.Statusbar;
    fields.Maximized = settings.Maximized;
    fields.WordWrap = settings.WordWrap;
    fields.BackgroundColor = settings.BackgroundColor;
    fields.CustomHeadersDisabled = settings.CustomHeadersDisabled;
    // The setting is stored the other way round. With the page off Headers stays empty, which
    // means "not loaded", not "no headers": ApplyOptions then leaves the stored list alone.
    fields.HeadersPage = !settings.NoCustomHeaders;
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
    settings.CustomHeadersDisabled = fields.CustomHeadersDisabled;
    if (fields.HeadersPage) {
        // The list is rebuilt in the order of the fields, so deleted rows go and edited ones need
        // no matching.
        settings.CustomHeaders->Clear();
        for (const TCustomHeaderDef& header : fields.Headers)
            settings.CustomHeaders->Add(header.Header, header.Value);
    }
    settings.AutoDecodeRFC1522 = fields.AutoDecodeRFC1522;
    settings.AnalyzeOnOpen = fields.AnalyzeOnOpen;
    settings.AnalyzeOnSend = fields.AnalyzeOnSend;
    settings.KOI8Default = fields.VornDefault;
    settings.EnableHeaderCorrector = fields.EnableHeaderCorrector;
    // Last, so that what is saved holds all the new values.
    settings.Save();
}

} // namespace vorn
