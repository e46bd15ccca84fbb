/*
 * Looks for the first CR or LF by comparing a whole register of bytes with both characters at
 * once. Each vector loop runs while a full register of bytes remains, then passes the rest to the
 * next narrower one, down to the byte loop, so no load reaches past end. FindLineEnd takes the
 * width from the active fast path, FindLineEndWith from its caller.
 */
#include "codec/ByteScan.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "codec/VectorTarget.h"

namespace vorn {

namespace {

const char* FindScalar(const char* from, const char* end) {
    for (; from < end; ++from)
        if (*from == '\r' || *from == '\n')
            return from;
    return end;
}

#if VORN_HAVE_X86_PATHS

VORN_TARGET("sse2") const char* FindSSE2(const char* from, const char* end) {
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    // Comparing the distance left avoids forming a pointer past the block. With 37 bytes and no
    // line end, two rounds take 32 and FindScalar the last 5.
    for (; end - from >= 16; from += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const int hits =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, cr), _mm_cmpeq_epi8(x, lf)));
        // Bit k of the mask is byte k, so the lowest set bit is the first line end: bits 5 and 9
        // give from + 5. Counting zeros is undefined for an empty mask, hence the test.
        if (hits != 0)
            return from + __builtin_ctz(static_cast<unsigned>(hits));
    }
    return FindScalar(from, end);
}

VORN_TARGET("avx2") const char* FindAVX2(const char* from, const char* end) {
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    for (; end - from >= 32; from += 32) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
        const int hits = _mm256_movemask_epi8(
            _mm256_or_si256(_mm256_cmpeq_epi8(x, cr), _mm256_cmpeq_epi8(x, lf)));
        if (hits != 0)
            return from + __builtin_ctz(static_cast<unsigned>(hits));
    }
    return FindSSE2(from, end);
}

VORN_TARGET("avx512f,avx512bw") const char* FindAVX512(const char* from, const char* end) {
    const __m512i cr = _mm512_set1_epi8('\r');
    const __m512i lf = _mm512_set1_epi8('\n');
    for (; end - from >= 64; from += 64) {
        const __m512i x = _mm512_loadu_si512(from);
        const std::uint64_t hits = _mm512_cmpeq_epi8_mask(x, cr) | _mm512_cmpeq_epi8_mask(x, lf);
        if (hits != 0)
            return from + __builtin_ctzll(hits);
    }
    return FindAVX2(from, end);
}

#endif

} // namespace

const char* FindLineEndWith(TFastPath path, const char* from, const char* end) {
    switch (path) {
    case TFastPath::Scalar:
        return FindScalar(from, end);
#if VORN_HAVE_X86_PATHS
    // The scan needs only SSE2 comparisons, which a processor with SSSE3 also has.
    case TFastPath::SSSE3:
        return FindSSE2(from, end);
    case TFastPath::AVX2:
        return FindAVX2(from, end);
    case TFastPath::AVX512:
        return FindAVX512(from, end);
#else
    default:
        throw std::invalid_argument("no vector path on this processor");
#endif
    }
    return FindScalar(from, end);
}

const char* FindLineEnd(const char* from, const char* end) {
    return FindLineEndWith(ActiveFastPath(), from, end);
}

} // namespace vorn
