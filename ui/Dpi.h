// Sizes designed at 96 dots per inch, for the dpi a window is shown at.
#pragma once

namespace vorn {

// Pixels designed at 96 dpi, at this dpi, rounded to the nearest.
int ScaledPixels(int pixels, unsigned dpi);

// The toolbar's pictures are drawn at 16, 24 and 32 pixels: the smallest that is not smaller
// than 16 pixels at 96 dpi would be at this dpi (24 at 120 and 144 dpi), 32 at most.
int ToolbarPictureSize(unsigned dpi);

} // namespace vorn
