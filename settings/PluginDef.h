// Every setting of the plug-in, held in memory and kept in the registry.
#pragma once

#include "settings/RegSupp.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

// Colour values: 0x00BBGGRR, or 0x80000000 plus a system-colour index.
using TColor = std::int32_t;
constexpr TColor kClWindow = static_cast<TColor>(0x80000005u);
constexpr TColor kClWindowText = static_cast<TColor>(0x80000008u);

struct TFontDesc {
    std::string Name;
    std::int32_t Size = 0; // points
    TColor Color = 0;
    std::uint8_t Charset = 1; // DEFAULT_CHARSET until loaded
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool Strikeout = false;

    bool operator==(const TFontDesc&) const = default;
};

// A header name that mail can carry: not empty, no control character, blank or colon. Outgoing
// mail leaves out a custom header with another name, and Options marks it.
bool IsWellFormedHeaderName(std::string_view name);

struct TCustomHeaderDef {
    std::string Header;
    std::string Value;

    // Only another header definition can be assigned from; the type system refuses the rest.
    void Assign(const TCustomHeaderDef& source);

    bool operator==(const TCustomHeaderDef&) const = default;
};

class TCustomHeaders {
public:
    TCustomHeaderDef& Add(std::string header, std::string value);
    TCustomHeaderDef& Items(int index);
    const TCustomHeaderDef& Items(int index) const;
    int Count() const;
    void Clear();

private:
    std::vector<TCustomHeaderDef> FItems;
};

class TSystemSettings {
public:
    TSystemSettings(const std::string& company, const std::string& product,
                    const std::string& version);
    ~TSystemSettings();
    TSystemSettings(const TSystemSettings&) = delete;
    TSystemSettings& operator=(const TSystemSettings&) = delete;

    void Load();
    void Save();
    void SetFont(const TFontDesc& font);

    std::unique_ptr<TRegistryStorage> Storage;
    bool Toolbar = false;
    bool Statusbar = false;
    bool Maximized = false;
    TColor BackgroundColor = 0;
    bool WordWrap = false;
    std::unique_ptr<TFontDesc> Font;
    std::unique_ptr<TCustomHeaders> CustomHeaders;
    bool CustomHeadersDisabled = false;
    bool NoCustomHeaders = false;
    bool AutoDecodeRFC1522 = false;
    bool AnalyzeOnOpen = false;
    bool AnalyzeOnSend = false;
    bool KOI8Default = false;
    bool EnableHeaderCorrector = false;
};

// The one settings object: exists from ems_plugin_init to ems_plugin_finish.
extern TSystemSettings* SystemSettings;

} // namespace vorn
