// For the codec's vectorised loops: functions compiled for one instruction set and entered only
// when TFastPath says the processor has it, and the helpers that several of them share.
#pragma once

#include <cstdint>

#if defined(__i386__) || defined(__x86_64__)
#include <immintrin.h>
#define VORN_HAVE_X86_PATHS 1

// The 32-bit Windows stack is only 4-byte aligned, and spilled vectors need more: the functions
// that the dispatch calls realign it on entry.
#if defined(__i386__)
#define VORN_TARGET(isa) __attribute__((target(isa), force_align_arg_pointer))
#else
#define VORN_TARGET(isa) __attribute__((target(isa)))
#endif
// Every function from VORN_BEGIN_TARGETS_... to VORN_END_TARGETS is compiled for that instruction
// set: for a kernel written once and included in one such region per set.
#if defined(__clang__)
#define VORN_BEGIN_TARGETS_SSSE3                                                                   \
    _Pragma("clang attribute push(__attribute__((target(\"ssse3\"))), apply_to = function)")
#define VORN_BEGIN_TARGETS_AVX2                                                                    \
    _Pragma("clang attribute push(__attribute__((target(\"avx2\"))), apply_to = function)")
#define VORN_END_TARGETS _Pragma("clang attribute pop")
#else
#define VORN_BEGIN_TARGETS_SSSE3 _Pragma("GCC push_options") _Pragma("GCC target(\"ssse3\")")
#define VORN_BEGIN_TARGETS_AVX2 _Pragma("GCC push_options") _Pragma("GCC target(\"avx2\")")
#define VORN_END_TARGETS _Pragma("GCC pop_options")
#endif
// Helpers inlined into such a function.
#define VORN_TARGET_INLINE(isa) __attribute__((target(isa), always_inline)) inline

namespace vorn::vector {

// Where each byte of x lies in first..last (as unsigned bytes).
VORN_TARGET_INLINE("ssse3") __m128i InRange(__m128i x, char first, char last) {
    const __m128i offset = _mm_sub_epi8(x, _mm_set1_epi8(first));
    return _mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8(static_cast<char>(last - first))),
                          offset);
}

// For each set of kept lanes of eight (bit k for lane k), the byte shuffle that moves the kept
// lanes to the front in order, and how many it keeps. A lane is LaneBytes wide (1 or 2); the
// shuffle's unused bytes are 0x80, which gives 0.
template <int LaneBytes> struct TCompactShuffles {
    std::uint8_t Control[256][16];
    std::uint8_t Kept[256];
};

template <int LaneBytes> constexpr TCompactShuffles<LaneBytes> MakeCompactShuffles() {
    TCompactShuffles<LaneBytes> shuffles{};
    for (int keep = 0; keep < 256; ++keep) {
        int to = 0;
        for (int lane = 0; lane < 8; ++lane) {
            if ((keep >> lane & 1) == 0)
                continue;
            for (int b = 0; b < LaneBytes; ++b)
                shuffles.Control[keep][LaneBytes * to + b] =
                    static_cast<std::uint8_t>(LaneBytes * lane + b);
            ++to;
        }
        shuffles.Kept[keep] = static_cast<std::uint8_t>(to);
        for (int at = LaneBytes * to; at < 16; ++at)
            shuffles.Control[keep][at] = 0x80;
    }
    return shuffles;
}

// One copy of each table for every kernel that compacts lanes.
inline constexpr TCompactShuffles<1> kCompactBytes = MakeCompactShuffles<1>();
inline constexpr TCompactShuffles<2> kCompactPairs = MakeCompactShuffles<2>();

} // namespace vorn::vector

#endif
