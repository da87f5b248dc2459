/*
 * Reorders, widens, narrows and rescales pixels with SSE2, between packed 8-bit layouts and
 * between ARGB32 and four-float pixels. The Convert routines take a RowConversionJob, walk its
 * source and destination forward together and stop once job.count pixels are done, so a count of
 * zero touches nothing. They pick a permutation or an opaque fill and leave the byte work to the
 * small helpers at the top. Channel names give the byte order in memory; as x86 is little-endian,
 * a pixel's first byte is the lowest byte of its 32-bit lane. No state outlives a call.
 */
#include <emmintrin.h>

#include "Runtime/Graphics/Image/ImageFormatConversionInternal.h"

// SSE2 routines of the conversion table, four pixels a step. Each gives
// exactly the pixels of its pair's per-pixel routine; the runner hands them
// whole groups only, and keeps the margins their full-width loads and stores
// need.

namespace
{
// Moves byte `from` of every 32-bit lane to byte `to`.
template <int From, int To>
__m128i MoveLaneByte(__m128i v)
{
    // The shift is logical, so zeros come in from above, and the mask then drops the bytes higher
    // than `From`. The result is zero outside byte `To`, which lets callers OR several moved bytes
    // together: lane 0x44332211 with From 1 and To 3 gives 0x22000000.
    __m128i byte = From > 0 ? _mm_srli_epi32(v, From * 8) : v;
    byte = _mm_and_si128(byte, _mm_set1_epi32(0xFF));
    return To > 0 ? _mm_slli_epi32(byte, To * 8) : byte;
}

// Output byte j of every pixel is input byte Pj. The permutations of the
// table take a rotation, a byte reversal or a swap of two bytes; any other
// one moves each byte on its own.
template <int P0, int P1, int P2, int P3>
__m128i SwizzleLaneBytes(__m128i v)
{
    // Rotates the lane right by one byte: 0x44332211 becomes 0x11443322, so memory bytes 11 22 33
    // 44 turn into 22 33 44 11. The next branch is the inverse rotation.
    if constexpr (P0 == 1 && P1 == 2 && P2 == 3 && P3 == 0)
        return _mm_or_si128(_mm_srli_epi32(v, 8), _mm_slli_epi32(v, 24));
    else if constexpr (P0 == 3 && P1 == 0 && P2 == 1 && P3 == 2)
        return _mm_or_si128(_mm_slli_epi32(v, 8), _mm_srli_epi32(v, 24));
    else if constexpr (P0 == 3 && P1 == 2 && P2 == 1 && P3 == 0)
    {
        // Swaps the 16-bit halves of each lane; the next line swaps the bytes inside each half,
        // and together they reverse the lane: 0x44332211 becomes 0x22114433, then 0x11223344.
        const __m128i halves = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 3, 0, 1)), _MM_SHUFFLE(2, 3, 0, 1));
        return _mm_or_si128(_mm_slli_epi16(halves, 8), _mm_srli_epi16(halves, 8));
    }
    else if constexpr ((P0 == 2 && P1 == 1 && P2 == 0 && P3 == 3) || (P0 == 0 && P1 == 3 && P2 == 2 && P3 == 1))
    {
        // Two bytes trade places across the 16-bit halves: the lane rotated
        // by 16 bits gives them, the mask keeps the other two.
        const __m128i rotated = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 3, 0, 1)), _MM_SHUFFLE(2, 3, 0, 1));
        // With P0 == 0, bytes 0 and 2 stay and 1 and 3 trade places, so 0x44332211 gives
        // 0x22334411. Otherwise bytes 1 and 3 stay and 0 and 2 trade.
        const __m128i kept = _mm_set1_epi32(static_cast<int32_t>(P0 == 0 ? 0x00FF00FFu : 0xFF00FF00u));
        // _mm_andnot_si128 inverts its first operand, so the mask has to come first there.
        return _mm_or_si128(_mm_and_si128(v, kept), _mm_andnot_si128(kept, rotated));
    }
    else
    {
        return _mm_or_si128(_mm_or_si128(MoveLaneByte<P0, 0>(v), MoveLaneByte<P1, 1>(v)),
                            _mm_or_si128(MoveLaneByte<P2, 2>(v), MoveLaneByte<P3, 3>(v)));
    }
}

// Source and destination pixels are both four bytes and each step loads before it stores, so the
// two pointers may also be equal. The 16-pixel loop does the same work as the 4-pixel loop with
// less loop overhead.
template <int P0, int P1, int P2, int P3>
void SwizzleFourBytePixels(const RowConversionJob& job)
{
    const uint8_t* src = static_cast<const uint8_t*>(job.source);
    uint8_t* dst = static_cast<uint8_t*>(job.destination);
    uint64_t i = 0;
    for (; i + 16 <= job.count; i += 16, src += 64, dst += 64)
    {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 48));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), SwizzleLaneBytes<P0, P1, P2, P3>(a));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16), SwizzleLaneBytes<P0, P1, P2, P3>(b));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 32), SwizzleLaneBytes<P0, P1, P2, P3>(c));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 48), SwizzleLaneBytes<P0, P1, P2, P3>(d));
    }
    // Takes the groups of four left over: a count of 24 makes one pass above and two here. The
    // test looks only at the group's first pixel, so the count must be a multiple of four, or the
    // last pass runs beyond it.
    for (; i < job.count; i += 4, src += 16, dst += 16)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), SwizzleLaneBytes<P0, P1, P2, P3>(v));
    }
}

// The 32-bit words at byte offsets 0, 3, 6 and 9: four 3-byte pixels and one
// byte of the next (the runner's margin of 4 source bytes).
__m128i GatherThreeBytePixels(const uint8_t* src)
{
    // Reads 16 bytes although only bytes 0 to 12 are used, hence the margin after the 12 bytes of
    // the four pixels.
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    // Only the lower two words of each unpack matter: offsets 0 and 3 here, 6 and 9 in the next
    // line. The top byte of every resulting lane belongs to the following pixel, so callers have
    // to shift it out or leave it unselected.
    const __m128i low = _mm_unpacklo_epi32(v, _mm_srli_si128(v, 3));
    const __m128i high = _mm_unpacklo_epi32(_mm_srli_si128(v, 6), _mm_srli_si128(v, 9));
    return _mm_unpacklo_epi64(low, high);
}

// Four pixels' bytes, zero-extended into the four 32-bit lanes.
__m128i LoadFourBytesWidened(const uint8_t* src)
{
    // Copying through an integer reads exactly four bytes, with no alignment demand and no margin
    // needed.
    int32_t word;
    std::memcpy(&word, src, 4);
    const __m128i zero = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero), zero);
}

// Narrows 32 to 16 to 8 bits with saturating packs, which leave lanes of 0 to 255 unchanged. The
// repeated operands only fill the upper bytes; the low four bytes hold the four lanes in order and
// are all that is stored.
void StoreFourLaneBytes(uint8_t* dst, __m128i lanes)
{
    const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(lanes, lanes), lanes);
    const int32_t word = _mm_cvtsi128_si32(packed);
    std::memcpy(dst, &word, 4);
}

// Reads 16 bytes and writes 4 for each group. MoveLaneByte leaves lanes of 0 to 255, as
// StoreFourLaneBytes needs.
template <int Byte>
void ExtractARGB32Byte(const RowConversionJob& job)
{
    const uint8_t* src = static_cast<const uint8_t*>(job.source);
    uint8_t* dst = static_cast<uint8_t*>(job.destination);
    for (uint64_t i = 0; i < job.count; i += 4, src += 16, dst += 4)
        StoreFourLaneBytes(dst, MoveLaneByte<Byte, 0>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src))));
}

// Four ARGB32 pixels as float channel vectors of R, G, B and A, each value
// times the byte-to-float constant.
void ARGB32ToFloatChannels(const uint8_t* src, __m128& r, __m128& g, __m128& b, __m128& a)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    const __m128 scale = _mm_set1_ps(kByteToFloat);
    // The isolated bytes are 0 to 255, so the signed integer conversion is exact. Byte 0 is alpha
    // because the source is ARGB in memory.
    a = _mm_mul_ps(_mm_cvtepi32_ps(MoveLaneByte<0, 0>(v)), scale);
    r = _mm_mul_ps(_mm_cvtepi32_ps(MoveLaneByte<1, 0>(v)), scale);
    g = _mm_mul_ps(_mm_cvtepi32_ps(MoveLaneByte<2, 0>(v)), scale);
    b = _mm_mul_ps(_mm_cvtepi32_ps(MoveLaneByte<3, 0>(v)), scale);
}

// Takes one vector per channel and writes one vector per pixel, 64 bytes in all. The argument
// order becomes the channel order in memory: the transpose turns c0 into element 0 of c0, c1, c2
// and c3, which is the first pixel.
void StoreFourFloatPixels(uint8_t* dst, __m128 c0, __m128 c1, __m128 c2, __m128 c3)
{
    _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
    _mm_storeu_ps(reinterpret_cast<float*>(dst), c0);
    _mm_storeu_ps(reinterpret_cast<float*>(dst + 16), c1);
    _mm_storeu_ps(reinterpret_cast<float*>(dst + 32), c2);
    _mm_storeu_ps(reinterpret_cast<float*>(dst + 48), c3);
}

// One RGBA float pixel to four 32-bit lanes of bytes, by the float-to-byte
// rule: max with 0 first, so that NaN and negatives give 0.
__m128i FloatPixelToBytes(const uint8_t* src)
{
    const __m128 v = _mm_loadu_ps(reinterpret_cast<const float*>(src));
    // _mm_max_ps returns its second operand when either one is NaN, so zero must stay second for
    // NaN to become 0.
    const __m128 clamped = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(1.0f));
    // Adding 0.5 before the truncation rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1.0
    // gives 255.5, cut to 255. The clamp before it keeps the result within a byte.
    return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(clamped, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
}
} // namespace

void ConvertARGB32ToRGBA32Vector(const RowConversionJob& job)
{
    SwizzleFourBytePixels<1, 2, 3, 0>(job);
}
// A full reversal is its own inverse, so ConvertBGRA32ToARGB32Vector uses the same permutation.
void ConvertARGB32ToBGRA32Vector(const RowConversionJob& job)
{
    SwizzleFourBytePixels<3, 2, 1, 0>(job);
}
// Alpha and green keep their places while red and blue trade; the way back is the same swap.
void ConvertARGB32ToABGR32Vector(const RowConversionJob& job)
{
    SwizzleFourBytePixels<0, 3, 2, 1>(job);
}
// Alpha sits in byte 3 of the source and goes first, the opposite rotation to
// ConvertARGB32ToRGBA32Vector.
void ConvertRGBA32ToARGB32Vector(const RowConversionJob& job)
{
    SwizzleFourBytePixels<3, 0, 1, 2>(job);
}
void ConvertRGBA32ToABGR32Vector(const RowConversionJob& job)
{
    SwizzleFourBytePixels<3, 2, 1, 0>(job);
}
void ConvertBGRA32ToARGB32Vector(const RowConversionJob& job)
{
    SwizzleFourBytePixels<3, 2, 1, 0>(job);
}
void ConvertBGRA32ToRGBA32Vector(const RowConversionJob& job)
{
    SwizzleFourBytePixels<2, 1, 0, 3>(job);
}
void ConvertBGRA32ToABGR32Vector(const RowConversionJob& job)
{
    SwizzleFourBytePixels<3, 0, 1, 2>(job);
}
void ConvertABGR32ToARGB32Vector(const RowConversionJob& job)
{
    SwizzleFourBytePixels<0, 3, 2, 1>(job);
}

void ConvertRGB24ToARGB32Vector(const RowConversionJob& job)
{
    const uint8_t* src = static_cast<const uint8_t*>(job.source);
    uint8_t* dst = static_cast<uint8_t*>(job.destination);
    const __m128i alpha = _mm_set1_epi32(0xFF);
    uint64_t i = 0;
    // Each gather covers 12 source bytes, so the second starts at src + 12 and its load ends 4
    // bytes after the 24 consumed.
    for (; i + 8 <= job.count; i += 8, src += 24, dst += 32)
    {
        const __m128i low = GatherThreeBytePixels(src);
        const __m128i high = GatherThreeBytePixels(src + 12);
        // The shift pushes out the next pixel's byte and clears byte 0 for alpha: 10 20 30
        // followed by 40 is 0x40302010, becomes 0x30201000, and is stored as FF 10 20 30.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_or_si128(_mm_slli_epi32(low, 8), alpha));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16), _mm_or_si128(_mm_slli_epi32(high, 8), alpha));
    }
    for (; i < job.count; i += 4, src += 12, dst += 16)
    {
        const __m128i words = GatherThreeBytePixels(src);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_or_si128(_mm_slli_epi32(words, 8), alpha));
    }
}

void ConvertBGR24ToARGB32Vector(const RowConversionJob& job)
{
    const uint8_t* src = static_cast<const uint8_t*>(job.source);
    uint8_t* dst = static_cast<uint8_t*>(job.destination);
    const __m128i alpha = _mm_set1_epi32(0xFF);
    for (uint64_t i = 0; i < job.count; i += 4, src += 12, dst += 16)
    {
        const __m128i v = GatherThreeBytePixels(src);
        // Source bytes are B, G, R, so red goes from byte 2 to 1, green from 1 to 2 and blue from
        // 0 to 3. Byte 3, which belongs to the next pixel, is never selected.
        const __m128i out = _mm_or_si128(_mm_or_si128(MoveLaneByte<2, 1>(v), MoveLaneByte<1, 2>(v)), MoveLaneByte<0, 3>(v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_or_si128(out, alpha));
    }
}

void ConvertARGB32ToAlpha8Vector(const RowConversionJob& job)
{
    ExtractARGB32Byte<0>(job);
}

void ConvertARGB32ToR8Vector(const RowConversionJob& job)
{
    ExtractARGB32Byte<1>(job);
}

void ConvertR8ToARGB32Vector(const RowConversionJob& job)
{
    const uint8_t* src = static_cast<const uint8_t*>(job.source);
    uint8_t* dst = static_cast<uint8_t*>(job.destination);
    // Alpha, green and blue are filled with 0xFF and byte 1 is left clear for red: a value of 0x40
    // is stored as FF 40 FF FF.
    const __m128i fill = _mm_set1_epi32(static_cast<int32_t>(0xFFFF00FFu));
    for (uint64_t i = 0; i < job.count; i += 4, src += 4, dst += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_or_si128(_mm_slli_epi32(LoadFourBytesWidened(src), 8), fill));
}

void ConvertL8ToARGB32Vector(const RowConversionJob& job)
{
    const uint8_t* src = static_cast<const uint8_t*>(job.source);
    uint8_t* dst = static_cast<uint8_t*>(job.destination);
    const __m128i alpha = _mm_set1_epi32(0xFF);
    for (uint64_t i = 0; i < job.count; i += 4, src += 4, dst += 16)
    {
        const __m128i l = LoadFourBytesWidened(src);
        // Copies the value into red, green and blue: 0x80 becomes 0x80808000, and alpha then makes
        // it 0x808080FF.
        const __m128i out = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(l, 8), _mm_slli_epi32(l, 16)), _mm_slli_epi32(l, 24));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_or_si128(out, alpha));
    }
}

void ConvertARGB32ToRGBAFloatVector(const RowConversionJob& job)
{
    const uint8_t* src = static_cast<const uint8_t*>(job.source);
    uint8_t* dst = static_cast<uint8_t*>(job.destination);
    for (uint64_t i = 0; i < job.count; i += 4, src += 16, dst += 64)
    {
        __m128 r, g, b, a;
        ARGB32ToFloatChannels(src, r, g, b, a);
        StoreFourFloatPixels(dst, r, g, b, a);
    }
}

void ConvertARGB32ToARGBFloatVector(const RowConversionJob& job)
{
    const uint8_t* src = static_cast<const uint8_t*>(job.source);
    uint8_t* dst = static_cast<uint8_t*>(job.destination);
    for (uint64_t i = 0; i < job.count; i += 4, src += 16, dst += 64)
    {
        __m128 r, g, b, a;
        ARGB32ToFloatChannels(src, r, g, b, a);
        // Passing alpha first is the whole difference from the RGBA float routine.
        StoreFourFloatPixels(dst, a, r, g, b);
    }
}

void ConvertRGBAFloatToARGB32Vector(const RowConversionJob& job)
{
    const uint8_t* src = static_cast<const uint8_t*>(job.source);
    uint8_t* dst = static_cast<uint8_t*>(job.destination);
    for (uint64_t i = 0; i < job.count; i += 4, src += 64, dst += 16)
    {
        // Each call yields one pixel's four channels, unlike the per-channel vectors used in the
        // other direction, so no transpose is needed. Both packs keep pixel order, and their
        // saturation changes nothing because the lanes are already 0 to 255.
        const __m128i low = _mm_packs_epi32(FloatPixelToBytes(src), FloatPixelToBytes(src + 16));
        const __m128i high = _mm_packs_epi32(FloatPixelToBytes(src + 32), FloatPixelToBytes(src + 48));
        const __m128i rgba = _mm_packus_epi16(low, high);
        // R, G, B, A bytes to A, R, G, B: rotate every word left by one byte.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_or_si128(_mm_slli_epi32(rgba, 8), _mm_srli_epi32(rgba, 24)));
    }
}
