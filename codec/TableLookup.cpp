#include "codec/TableLookup.h"

#include <array>
#include <cstring>
#include <stdexcept>

#include "codec/VectorTarget.h"

namespace vorn {

namespace {

void LookupScalar(const std::uint8_t* in, std::uint8_t* out, std::size_t n,
                  const std::uint8_t* table) {
    for (std::size_t i = 0; i < n; ++i)
        out[i] = table[in[i]];
}

// Below this many bytes setting up the shuffle tables costs more than it saves.
constexpr std::size_t kVectorMinimum = 32;

constexpr std::array<std::uint8_t, 128> MakeIdentity() {
    std::array<std::uint8_t, 128> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i);
    return bytes;
}
constexpr std::array<std::uint8_t, 128> kIdentity = MakeIdentity();

// Asked on every call, so compared in one go rather than byte by byte.
bool IsIdentityBelow128(const std::uint8_t* table) {
    return std::memcmp(table, kIdentity.data(), kIdentity.size()) == 0;
}

#if VORN_HAVE_X86_PATHS

// A shuffle looks up 16 bytes by the low four bits of each index byte and gives 0 where the
// index byte has its top bit set. The table is cut into sixteen rows of 16 bytes; row g answers
// for the bytes 16g to 16g + 15. Shuffling row g by (x - 16g) answers for x's own row and, since
// x - 16g then stays below 0x80, for every row g above x's too; rows below x's give 0. So each
// half is looked up with the XOR of neighbouring rows, D[g] = row[g] ^ row[g - 1], and the XOR
// of the eight shuffles telescopes to x's own row. The half a byte does not belong to gives
// garbage, which the final blend on the byte's top bit throws away.

// ---- 16 bytes at a time ----

struct TRows128 {
    __m128i Lower[8]; // telescoped rows for the bytes 00 to 7F
    __m128i Upper[8]; // the same for 80 to FF
};

VORN_TARGET_INLINE("ssse3") void LoadRows128(const std::uint8_t* table, TRows128& rows) {
    __m128i previousLower = _mm_setzero_si128();
    __m128i previousUpper = _mm_setzero_si128();
    for (int g = 0; g < 8; ++g) {
        const __m128i lower = _mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16 * g));
        const __m128i upper =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 128 + 16 * g));
        rows.Lower[g] = _mm_xor_si128(lower, previousLower);
        rows.Upper[g] = _mm_xor_si128(upper, previousUpper);
        previousLower = lower;
        previousUpper = upper;
    }
}

// The half of the table that starts at base (0 or 0x80), looked up for every byte of x.
VORN_TARGET_INLINE("ssse3") __m128i LookupHalf128(__m128i x, const __m128i (&rows)[8], int base) {
    __m128i result = _mm_setzero_si128();
    for (int g = 0; g < 8; ++g) {
        const __m128i index = _mm_sub_epi8(x, _mm_set1_epi8(static_cast<char>(base + 16 * g)));
        result = _mm_xor_si128(result, _mm_shuffle_epi8(rows[g], index));
    }
    return result;
}

// Where x has its top bit set, upper; elsewhere lower.
VORN_TARGET_INLINE("ssse3") __m128i BlendOnTopBit128(__m128i x, __m128i lower, __m128i upper) {
    const __m128i high = _mm_cmplt_epi8(x, _mm_setzero_si128());
    return _mm_or_si128(_mm_and_si128(high, upper), _mm_andnot_si128(high, lower));
}

VORN_TARGET("ssse3")
std::size_t LookupSSSE3(const std::uint8_t* in, std::uint8_t* out, std::size_t n,
                        const std::uint8_t* table) {
    TRows128 rows;
    LoadRows128(table, rows);
    std::size_t i = 0;
    if (IsIdentityBelow128(table)) {
        // Both code tables: ASCII stays, so runs of it are copied as they are.
        for (; i + 16 <= n; i += 16) {
            __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            if (_mm_movemask_epi8(x) != 0)
                x = BlendOnTopBit128(x, x, LookupHalf128(x, rows.Upper, 0x80));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), x);
        }
    } else {
        for (; i + 16 <= n; i += 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            const __m128i y = BlendOnTopBit128(x, LookupHalf128(x, rows.Lower, 0),
                                               LookupHalf128(x, rows.Upper, 0x80));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), y);
        }
    }
    return i;
}

// ---- 32 bytes at a time: the same with both 16-byte lanes holding the same rows ----

struct TRows256 {
    __m256i Lower[8];
    __m256i Upper[8];
};

VORN_TARGET_INLINE("avx2") void LoadRows256(const std::uint8_t* table, TRows256& rows) {
    TRows128 narrow;
    LoadRows128(table, narrow);
    for (int g = 0; g < 8; ++g) {
        rows.Lower[g] = _mm256_broadcastsi128_si256(narrow.Lower[g]);
        rows.Upper[g] = _mm256_broadcastsi128_si256(narrow.Upper[g]);
    }
}

VORN_TARGET_INLINE("avx2") __m256i LookupHalf256(__m256i x, const __m256i (&rows)[8], int base) {
    __m256i result = _mm256_setzero_si256();
    for (int g = 0; g < 8; ++g) {
        const __m256i index =
            _mm256_sub_epi8(x, _mm256_set1_epi8(static_cast<char>(base + 16 * g)));
        result = _mm256_xor_si256(result, _mm256_shuffle_epi8(rows[g], index));
    }
    return result;
}

// 64 bytes of a table whose lower half is the identity; Stream stores past the caches, to an
// out + i that is 32-byte aligned.
template <bool Stream>
VORN_TARGET_INLINE("avx2")
void LookupUpper64(const std::uint8_t* in, std::uint8_t* out, const TRows256& rows) {
    __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    __m256i x1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 32));
    if (_mm256_movemask_epi8(_mm256_or_si256(x0, x1)) != 0) {
        x0 = _mm256_blendv_epi8(x0, LookupHalf256(x0, rows.Upper, 0x80), x0);
        x1 = _mm256_blendv_epi8(x1, LookupHalf256(x1, rows.Upper, 0x80), x1);
    }
    if constexpr (Stream) {
        _mm256_stream_si256(reinterpret_cast<__m256i*>(out), x0);
        _mm256_stream_si256(reinterpret_cast<__m256i*>(out + 32), x1);
    } else {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), x0);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), x1);
    }
}

// From this size on the output no longer fits the last-level cache: writing it past the caches
// saves reading every line of it in first (memcpy does the same), which keeps the cost per byte
// of a buffer of hundreds of megabytes near that of one of a few.
constexpr std::size_t kStreamMinimum = 16 * 1024 * 1024;
constexpr std::size_t kPrefetchAhead = 1024;

VORN_TARGET("avx2")
std::size_t LookupAVX2(const std::uint8_t* in, std::uint8_t* out, std::size_t n,
                       const std::uint8_t* table) {
    TRows256 rows;
    LoadRows256(table, rows);
    std::size_t i = 0;
    if (IsIdentityBelow128(table)) {
        if (n >= kStreamMinimum) {
            const auto misaligned = reinterpret_cast<std::uintptr_t>(out) % 32;
            i = misaligned == 0 ? 0 : 32 - misaligned;
            LookupScalar(in, out, i, table);
            for (; i + 64 <= n; i += 64) {
                _mm_prefetch(reinterpret_cast<const char*>(in + i + kPrefetchAhead), _MM_HINT_T0);
                LookupUpper64<true>(in + i, out + i, rows);
            }
            _mm_sfence();
        }
        for (; i + 64 <= n; i += 64)
            LookupUpper64<false>(in + i, out + i, rows);
        for (; i + 32 <= n; i += 32) {
            const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
            const __m256i y = _mm256_blendv_epi8(x, LookupHalf256(x, rows.Upper, 0x80), x);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), y);
        }
    } else {
        for (; i + 32 <= n; i += 32) {
            const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
            const __m256i y = _mm256_blendv_epi8(LookupHalf256(x, rows.Lower, 0),
                                                 LookupHalf256(x, rows.Upper, 0x80), x);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), y);
        }
    }
    return i;
}

// ---- 64 bytes at a time: vpermi2b looks a byte up in 128 bytes of table in one instruction ----

#define VORN_AVX512 "avx512f,avx512bw,avx512vbmi"

// The table's four quarters; each half is two of them, indexed by the low seven bits.
struct TQuarters512 {
    __m512i Q[4];
};

template <bool Identity, bool Stream>
VORN_TARGET_INLINE(VORN_AVX512)
void Lookup64(const std::uint8_t* in, std::uint8_t* out, const TQuarters512& t) {
    const __m512i x = _mm512_loadu_si512(in);
    const __mmask64 high = _mm512_movepi8_mask(x);
    const __m512i upper = _mm512_permutex2var_epi8(t.Q[2], x, t.Q[3]);
    const __m512i lower = Identity ? x : _mm512_permutex2var_epi8(t.Q[0], x, t.Q[1]);
    const __m512i y = _mm512_mask_mov_epi8(lower, high, upper);
    if constexpr (Stream)
        _mm512_stream_si512(reinterpret_cast<__m512i*>(out), y);
    else
        _mm512_storeu_si512(out, y);
}

// Fewer than 64 bytes through masked loads and stores, which touch nothing beyond them.
template <bool Identity>
VORN_TARGET_INLINE(VORN_AVX512)
void LookupFew(const std::uint8_t* in, std::uint8_t* out, std::size_t count,
               const TQuarters512& t) {
    const __mmask64 bytes = _cvtu64_mask64(~std::uint64_t{0} >> (64 - count));
    const __m512i x = _mm512_maskz_loadu_epi8(bytes, in);
    const __mmask64 high = _mm512_movepi8_mask(x);
    const __m512i upper = _mm512_permutex2var_epi8(t.Q[2], x, t.Q[3]);
    const __m512i lower = Identity ? x : _mm512_permutex2var_epi8(t.Q[0], x, t.Q[1]);
    _mm512_mask_storeu_epi8(out, bytes, _mm512_mask_mov_epi8(lower, high, upper));
}

template <bool Identity>
VORN_TARGET_INLINE(VORN_AVX512)
std::size_t LookupAllAVX512(const std::uint8_t* in, std::uint8_t* out, std::size_t n,
                            const TQuarters512& t) {
    std::size_t i = 0;
    if (n >= kStreamMinimum) {
        const auto misaligned = reinterpret_cast<std::uintptr_t>(out) % 64;
        if (misaligned != 0) {
            i = 64 - misaligned;
            LookupFew<Identity>(in, out, i, t);
        }
        for (; i + 64 <= n; i += 64) {
            _mm_prefetch(reinterpret_cast<const char*>(in + i + kPrefetchAhead), _MM_HINT_T0);
            Lookup64<Identity, true>(in + i, out + i, t);
        }
        _mm_sfence();
    }
    for (; i + 128 <= n; i += 128) {
        Lookup64<Identity, false>(in + i, out + i, t);
        Lookup64<Identity, false>(in + i + 64, out + i + 64, t);
    }
    for (; i + 64 <= n; i += 64)
        Lookup64<Identity, false>(in + i, out + i, t);
    if (i < n)
        LookupFew<Identity>(in + i, out + i, n - i, t);
    return n;
}

VORN_TARGET(VORN_AVX512)
std::size_t LookupAVX512(const std::uint8_t* in, std::uint8_t* out, std::size_t n,
                         const std::uint8_t* table) {
    TQuarters512 t;
    for (int q = 0; q < 4; ++q)
        t.Q[q] = _mm512_loadu_si512(table + 64 * q);
    return IsIdentityBelow128(table) ? LookupAllAVX512<true>(in, out, n, t)
                                     : LookupAllAVX512<false>(in, out, n, t);
}

#endif

} // namespace

void LookupBytesWith(TFastPath path, const std::uint8_t* in, std::uint8_t* out, std::size_t n,
                     const std::uint8_t* table) {
    std::size_t done = 0;
    if (n >= kVectorMinimum) {
        switch (path) {
        case TFastPath::Scalar:
            break;
#if VORN_HAVE_X86_PATHS
        case TFastPath::SSSE3:
            done = LookupSSSE3(in, out, n, table);
            break;
        case TFastPath::AVX2:
            done = LookupAVX2(in, out, n, table);
            break;
        case TFastPath::AVX512:
            done = LookupAVX512(in, out, n, table);
            break;
#else
        default:
            throw std::invalid_argument("no vector path on this processor");
#endif
        }
    }
    LookupScalar(in + done, out + done, n - done, table);
}

void LookupBytes(const std::uint8_t* in, std::uint8_t* out, std::size_t n,
                 const std::uint8_t* table) {
    LookupBytesWith(ActiveFastPath(), in, out, n, table);
}

} // namespace vorn
