#include "ui/Dpi.h"

#include <initializer_list>

namespace vorn {

int ScaledPixels(int pixels, unsigned dpi) {
    const long long scaled = static_cast<long long>(pixels) * dpi;
    return static_cast<int>((scaled + (scaled >= 0 ? 48 : -48)) / 96);
}

int ToolbarPictureSize(unsigned dpi) {
    for (const int size : {16, 24})
        if (static_cast<unsigned>(size) * 96 >= 16 * dpi)
            return size;
    return 32;
}

} // namespace vorn
