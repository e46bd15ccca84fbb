/*
 * Holds the plug-in's settings in memory and moves them to and from the current user's registry
 * key. The constructor builds the storage, the font and the header list and then runs Load, so a
 * new object is already filled; Save writes the values back under the same section and value
 * names. Between the two, callers change the public fields directly or through SetFont, and
 * nothing reaches the registry until Save runs. The header-name check at the end stands alone and
 * touches no settings.
 */
#include "settings/PluginDef.h"

#include <algorithm>

namespace vorn {

TSystemSettings* SystemSettings = nullptr;

namespace {

// Load and Save share these section names; a change to one makes Load miss what earlier runs
// stored and fall back to defaults.
const std::string kMainWindow = "Main window";
const std::string kCustomHeaders = "Custom headers";
const std::string kAdvanced = "Advanced";

// Load never creates anything: settings reach the registry only through Save.
constexpr bool kNoCreate = false;

const std::string kDefaultFontName = "Courier";
constexpr std::int32_t kDefaultFontSize = 10;
// Serves both as the default for a missing charset and as the replacement for one outside 0 to
// 255.
constexpr std::int32_t kCyrillicCharset = 204;
// A damaged "Count" must not stall the host at start-up reading values that are not there:
// past this many entries only those that are there are read, up to the first one missing.
constexpr std::int32_t kMaxCustomHeaders = 1000;

} // namespace

void TCustomHeaderDef::Assign(const TCustomHeaderDef& source) {
    Header = source.Header;
    Value = source.Value;
}

// The returned reference lasts only until the next Add or Clear, since growing the vector may move
// its entries.
TCustomHeaderDef& TCustomHeaders::Add(std::string header, std::string value) {
    FItems.push_back({std::move(header), std::move(value)});
    return FItems.back();
}

TCustomHeaderDef& TCustomHeaders::Items(int index) {
    // A negative index becomes a huge unsigned number in the cast, so at() throws
    // std::out_of_range for it just as for an index past the end.
    return FItems.at(static_cast<std::size_t>(index));
}

const TCustomHeaderDef& TCustomHeaders::Items(int index) const {
    return FItems.at(static_cast<std::size_t>(index));
}

int TCustomHeaders::Count() const {
    return static_cast<int>(FItems.size());
}

void TCustomHeaders::Clear() {
    FItems.clear();
}

TSystemSettings::TSystemSettings(const std::string& company, const std::string& product,
                                 const std::string& version)
    : Storage(std::make_unique<TRegistryStorage>(company, product, version)),
      Font(std::make_unique<TFontDesc>()), CustomHeaders(std::make_unique<TCustomHeaders>()) {
    // Load dereferences all three owned objects, so it can run only after the initializers have
    // created them.
    Load();
}

// Does not call Save: changes made since the last Save are lost.
TSystemSettings::~TSystemSettings() {
    CustomHeaders.reset();
    Storage.reset();
    Font.reset();
}

// Overwrites unsaved changes in memory. Each value falls back to its own default, so one
// unreadable value does not disturb the others.
void TSystemSettings::Load() {
    TRegistryStorage& s = *Storage;
    const std::uint8_t root = kRootCurrentUser;

    Toolbar = s.ReadBool(kMainWindow, "Toolbar", true, kNoCreate, root);
    Statusbar = s.ReadBool(kMainWindow, "Statusbar", true, kNoCreate, root);
    Maximized = s.ReadBool(kMainWindow, "Maximized", false, kNoCreate, root);
    BackgroundColor = s.ReadInteger(kMainWindow, "Background color", kClWindow, kNoCreate, root);
    WordWrap = s.ReadBool(kMainWindow, "Word wrap", true, kNoCreate, root);

    Font->Name = s.ReadString(kMainWindow, "Font name", kDefaultFontName, kNoCreate, root);
    Font->Size = s.ReadInteger(kMainWindow, "Font size", kDefaultFontSize, kNoCreate, root);
    Font->Color = s.ReadInteger(kMainWindow, "Font color", kClWindowText, kNoCreate, root);
    // Read at full width so that the range check sees the real number: 300 cast straight to a byte
    // would pass as 44, whereas here it becomes 204.
    const std::int32_t charset =
        s.ReadInteger(kMainWindow, "Font charset", kCyrillicCharset, kNoCreate, root);
    // A character set is one byte; anything else is as unreadable as a value of the wrong type.
    Font->Charset =
        static_cast<std::uint8_t>(charset >= 0 && charset <= 255 ? charset : kCyrillicCharset);
    // Each style is set from its value, not only added, so that a second Load cannot keep a
    // style that the registry no longer holds.
    Font->Bold = s.ReadBool(kMainWindow, "Font bold", false, kNoCreate, root);
    Font->Italic = s.ReadBool(kMainWindow, "Font italic", false, kNoCreate, root);
    Font->Underline = s.ReadBool(kMainWindow, "Font underline", false, kNoCreate, root);
    Font->Strikeout = s.ReadBool(kMainWindow, "Font strikeout", false, kNoCreate, root);

    // Add only appends, so without this a second Load would double the list. It also leaves the
    // list empty when custom headers are off.
    CustomHeaders->Clear();
    NoCustomHeaders = s.ReadBool(kCustomHeaders, "No", true, kNoCreate, root);
    if (!NoCustomHeaders) {
        const std::int32_t count = s.ReadInteger(kCustomHeaders, "Count", 0, kNoCreate, root);
        for (std::int32_t n = 0; n < count; ++n) {
            const std::string index = std::to_string(n);
            // With "Count" at 5000 and 1200 entries stored, 0 to 999 are read unchecked, 1000 to
            // 1199 after a check, and the loop stops at 1200. Below the limit a missing entry is
            // added as two empty strings, so later entries keep their positions. A zero or
            // negative count reads nothing.
            if (n >= kMaxCustomHeaders && !s.ValueExists(kCustomHeaders, "Header" + index, root) &&
                !s.ValueExists(kCustomHeaders, "Value" + index, root))
                break;
            std::string header =
                s.ReadString(kCustomHeaders, "Header" + index, "", kNoCreate, root);
            std::string value = s.ReadString(kCustomHeaders, "Value" + index, "", kNoCreate, root);
            CustomHeaders->Add(std::move(header), std::move(value));
        }
        // Read only when custom headers are in use; otherwise the field keeps the value it had.
        CustomHeadersDisabled = s.ReadBool(kCustomHeaders, "Disabled", true, kNoCreate, root);
    }

    AutoDecodeRFC1522 = s.ReadBool(kAdvanced, "Auto decode RFC1522 headers", true, kNoCreate, root);
    AnalyzeOnOpen = s.ReadBool(kAdvanced, "Analyze on open", true, kNoCreate, root);
    AnalyzeOnSend = s.ReadBool(kAdvanced, "Analyze on send", true, kNoCreate, root);
    KOI8Default = s.ReadBool(kAdvanced, "Vorn default", true, kNoCreate, root);
    EnableHeaderCorrector =
        s.ReadBool(kAdvanced, "Enable header corrector by default", true, kNoCreate, root);
}

// Nothing is ever deleted: entries beyond a shorter list stay and Load ignores them by "Count".
void TSystemSettings::Save() {
    TRegistryStorage& s = *Storage;
    const std::uint8_t root = kRootCurrentUser;

    s.WriteBool(kMainWindow, "Toolbar", Toolbar, root);
    s.WriteBool(kMainWindow, "Statusbar", Statusbar, root);
    s.WriteBool(kMainWindow, "Maximized", Maximized, root);
    s.WriteInteger(kMainWindow, "Background color", BackgroundColor, root);
    s.WriteBool(kMainWindow, "Word wrap", WordWrap, root);
    s.WriteString(kMainWindow, "Font name", Font->Name, root);
    s.WriteInteger(kMainWindow, "Font size", Font->Size, root);
    s.WriteInteger(kMainWindow, "Font color", Font->Color, root);
    s.WriteInteger(kMainWindow, "Font charset", Font->Charset, root);
    s.WriteBool(kMainWindow, "Font bold", Font->Bold, root);
    s.WriteBool(kMainWindow, "Font italic", Font->Italic, root);
    s.WriteBool(kMainWindow, "Font underline", Font->Underline, root);
    s.WriteBool(kMainWindow, "Font strikeout", Font->Strikeout, root);

    // When custom headers are off, the stored list, its count and its "Disabled" value stay
    // untouched.
    if (!NoCustomHeaders) {
        s.WriteBool(kCustomHeaders, "Disabled", CustomHeadersDisabled, root);
        s.WriteInteger(kCustomHeaders, "Count", CustomHeaders->Count(), root);
        // Numbering starts at 0, as in Load: two entries give Header0, Value0, Header1 and Value1
        // with a "Count" of 2.
        for (int n = 0; n < CustomHeaders->Count(); ++n) {
            const std::string index = std::to_string(n);
            const TCustomHeaderDef& entry = CustomHeaders->Items(n);
            s.WriteString(kCustomHeaders, "Header" + index, entry.Header, root);
            s.WriteString(kCustomHeaders, "Value" + index, entry.Value, root);
        }
    }

    s.WriteBool(kAdvanced, "Auto decode RFC1522 headers", AutoDecodeRFC1522, root);
    s.WriteBool(kAdvanced, "Analyze on open", AnalyzeOnOpen, root);
    s.WriteBool(kAdvanced, "Analyze on send", AnalyzeOnSend, root);
    s.WriteBool(kAdvanced, "Vorn default", KOI8Default, root);
    s.WriteBool(kAdvanced, "Enable header corrector by default", EnableHeaderCorrector, root);
}

// Copies into the existing font object, so pointers to it stay valid. Only memory changes until
// Save.
void TSystemSettings::SetFont(const TFontDesc& font) {
    *Font = font;
}

bool IsWellFormedHeaderName(std::string_view name) {
    if (name.empty())
        return false;
    for (const char c : name) {
        // Where char is signed, a byte such as 0xD0 would be -48 and fail the test below as a
        // control character; as unsigned it is 208 and passes.
        const auto b = static_cast<unsigned char>(c);
        // Up to 32 covers the control characters and the space, 127 is DEL, and a colon would end
        // the name early in a mail header.
        if (b <= 32 || b == 127 || b == ':')
            return false;
    }
    return true;
}

} // namespace vorn
