// The part of DecodeUTF8's SSSE3 and AVX2 kernels that does not depend on the vector width.
// Included once per instruction set, inside that set's target region and namespace (so it has no
// include guard); V is the vector's operations there (TBytes16, TBytes32).

#include <cstddef>
#include <cstdint>

// Slot at (0 to 63) of rows, given as at, at - 16, at - 32 and at - 48: each shuffle after the
// first looks 16 slots further on, and gives 0 once at has gone below its row (a byte from 80 up).
template <class V>
typename V::T Lookup64(const std::uint8_t (&rows)[4][16], const typename V::T (&at)[4]) {
    typename V::T found = V::Shuffle(V::Table(rows[0]), at[0]);
    for (int row = 1; row < 4; ++row)
        found = V::Xor(found, V::Shuffle(V::Table(rows[row]), at[row]));
    return found;
}

// Blocks of V::kBytes from in[i] straight into Windows-1251 bytes at out, while every sequence is
// one whose character Windows-1251 holds: ASCII, two bytes, or three after E2. The letters
// U+0410 to U+044F are computed; a block with another character also looks it up in rare
// (the other characters' slots, TRareSequences). A
// sequence cut by a block's end is carried to the next as mask bits. Returns where it stopped, at
// a block (or the text's end) that it cannot take whole, backed up to the start of the sequence
// it was in; out is moved past what it wrote, which has at most as many bytes.
template <class V, class TRare>
std::size_t DecodeBlocks(const unsigned char* in, std::size_t n, std::size_t i, char*& out,
                         const TRare& rare) {
    using T = typename V::T;
    constexpr std::size_t kWidth = V::kBytes;
    // Masks of a block's lanes, bit k for lane k (as wide as the widest block, 32).
    constexpr std::uint32_t kAll = static_cast<std::uint32_t>((std::uint64_t{1} << kWidth) - 1);
    const T kC0 = V::Kept(V::Set1(0xC0));
    const T kE2 = V::Kept(V::Set1(0xE2));
    const T kFE = V::Kept(V::Set1(0xFE));
    const T kD0 = V::Kept(V::Set1(0xD0));
    const T k3F = V::Kept(V::Set1(0x3F));
    const T k40 = V::Kept(V::Set1(0x40));
    const T k30 = V::Kept(V::Set1(0x30));
    const T k80 = V::Kept(V::Set1(0x80));
    const T k31 = V::Kept(V::Set1(0x31));
    const T k81 = V::Kept(V::Set1(0x81));
    const T k27 = V::Kept(V::Set1(0x27));
    const T kC2 = V::Kept(V::Set1(0xC2));
    const T k10 = V::Kept(V::Set1(0x10));
    const T kBB = V::Kept(V::Set1(0xBB));
    T last = V::Set1(0);
    // Bits of this block that continue (cont), are the middle of (mid) or end three bytes (end3)
    // of a sequence begun before it.
    std::uint32_t cont = 0;
    std::uint32_t mid = 0;
    std::uint32_t end3 = 0;
    char* o = out;
    for (; i + kWidth <= n; i += kWidth) {
        const T x = V::Load(in + i);
        const std::uint32_t high = V::Mask(x);
        if ((high | cont) == 0) {
            V::Store(o, x);
            o += kWidth;
            last = x;
            continue;
        }
        // 80 to BF are continuations: below C0 as signed bytes.
        const T isContinuation = V::Greater(kC0, x);
        const std::uint32_t continuation = V::Mask(isContinuation);
        const std::uint32_t lead3 = V::Mask(V::Eq(x, kE2));
        const std::uint32_t leads = high & ~continuation;
        // The continuations are exactly the bytes the leads want; which lead a sequence has, and
        // what it holds, is told below.
        if (((leads << 1 | lead3 << 2 | cont) & kAll) != continuation)
            break;
        const std::uint32_t middles = (lead3 << 1 | mid) & kAll;
        const T p1 = V::Previous(last, x);
        // After D0 or D1, the last byte's low six bits and bit 0 of the lead give U+0410 to
        // U+044F as 10 to 4F; plus 30 that is 40 to 7F, and from 80 up (signed, below 40) for
        // anything else; their bytes are C0 to FF.
        const T low = V::Add(V::Or(V::And(x, k3F), V::And(V::ShiftWordsLeft6(p1), k40)), k30);
        const T afterD = V::Eq(V::And(p1, kFE), kD0);
        const T letter = V::And(afterD, V::Greater(low, k3F));
        T bytes = V::Select(letter, V::Xor(low, k80), x);
        T computed = letter;
        if constexpr (V::kComputesYoAndQuotes) {
            // Ё (D0 81) and ё (D1 91), 31 and 81 in low, whose bytes are the last byte plus 27;
            // « and » (C2 AB, C2 BB), whose bytes are the last byte: with them computed too, a
            // block of Russian text seldom takes the branch to the lookups.
            const T yo = V::And(afterD, V::Or(V::Eq(low, k31), V::Eq(low, k81)));
            const T quote = V::And(V::Eq(p1, kC2), V::Eq(V::Or(x, k10), kBB));
            bytes = V::Select(yo, V::Add(x, k27), bytes);
            computed = V::Or(V::Or(computed, yo), quote);
        }
        if (const std::uint32_t others = continuation & ~middles & ~V::Mask(computed)) {
            const T k0F = V::Set1(0x0F);
            const T offset = V::Add(
                V::Shuffle(V::Table(rare.OffsetByLow), V::And(p1, k0F)),
                V::Shuffle(V::Table(rare.OffsetByHigh), V::And(V::ShiftWordsRight4(p1), k0F)));
            const T sixteen = V::Set1(16);
            T at[4];
            at[0] = V::And(V::Add(x, offset), k3F);
            for (int row = 1; row < 4; ++row)
                at[row] = V::Sub(at[row - 1], sixteen);
            // A continuation lane in a slot of its p ends a sequence; which set of slots it
            // takes (two bytes or three) its p tells, since the owners of the first are leads
            // and those of the second continuations.
            T taken = V::Set1(0);
            const std::uint32_t ends3 = (lead3 << 2 | end3) & kAll;
            if ((others & ~ends3) != 0) {
                const T two = V::And(V::Eq(Lookup64<V>(rare.TwoOwners, at), p1), isContinuation);
                bytes = V::Select(two, Lookup64<V>(rare.TwoBytes, at), bytes);
                taken = two;
            }
            if ((others & ends3) != 0) {
                const T three =
                    V::And(V::Eq(Lookup64<V>(rare.ThreeOwners, at), p1), isContinuation);
                bytes = V::Select(three, Lookup64<V>(rare.ThreeBytes, at), bytes);
                taken = V::Or(taken, three);
            }
            if ((others & ~V::Mask(taken)) != 0)
                break;
        }
        o = V::StoreKept(o, bytes, ~(leads | middles) & kAll);
        // What the leads at the block's end want of the next.
        cont = leads >> (kWidth - 1) | lead3 >> (kWidth - 2);
        mid = lead3 >> (kWidth - 1);
        end3 = lead3 >> (kWidth - 2);
        last = x;
    }
    out = o;
    // Back to the lead of a sequence begun in the block before (E2 two bytes back when only the
    // end is left).
    return i - (end3 == 1 ? 2 : cont != 0 ? 1 : 0);
}
