// What the message charset dialog reads from and writes back to a queued message's properties.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorn {

// The dialog's controls: "Disable header corrector" and the selected charset.
struct TPropertiesChoice {
    bool Disabled = false;
    bool Vorn = true; // "Vorn-R" selected; false selects "Windows-1251"

    bool operator==(const TPropertiesChoice&) const = default;
};

// Blocks that the host frees through ems_free.
class THostBlocks {
public:
    virtual ~THostBlocks() = default;
    // A zeroed block; raises std::bad_alloc.
    virtual char* Alloc(std::size_t size) = 0;
    // Frees the block when it is one of ours; leaves anything else to its owner.
    virtual void FreeIfOwn(char* block) = 0;
};

// The controls for a message's property text ("K", "W", anything else or null) and on/off flag;
// without a charset of its own the message shows the default charset.
TPropertiesChoice ChoiceFromProperties(const char* text, std::int32_t flag, bool koi8Default);

// Writes the choice back: flag 0 and the text untouched while the corrector is off, else flag 1
// and "K" or "W". A missing or empty text (which has no room for a letter and its NUL) gets a
// new 2-byte block; an empty one of ours is freed, the host's stays the host's.
void StoreChoice(const TPropertiesChoice& choice, char*& text, std::int32_t& flag,
                 THostBlocks& blocks);

} // namespace vorn
