#include "ui/Properties.h"

namespace vorn {

TPropertiesChoice ChoiceFromProperties(const char* text, std::int32_t flag, bool koi8Default) {
    TPropertiesChoice choice;
    if (flag == 0) {
        // The group keeps its initial "Vorn-R" while it is disabled.
        choice.Disabled = true;
        return choice;
    }
    const char first = text ? text[0] : '\0';
    if (first == 'W')
        choice.Vorn = false;
    else if (first == 'K')
        choice.Vorn = true;
    else
        choice.Vorn = koi8Default;
    return choice;
}

void StoreChoice(const TPropertiesChoice& choice, char*& text, std::int32_t& flag,
                 THostBlocks& blocks) {
    if (choice.Disabled) {
        // The text stays as it was, so an earlier charset survives while the corrector is off.
        flag = 0;
        return;
    }
    // The block comes first: a failed allocation leaves the host's text and flag as they were.
    if (!text || text[0] == '\0') {
        char* block = blocks.Alloc(2);
        if (text)
            blocks.FreeIfOwn(text);
        text = block;
    }
    flag = 1;
    text[0] = choice.Vorn ? 'K' : 'W';
    text[1] = '\0';
}

} // namespace vorn
