/*
 * Produces rows for scaling blits by stepping a 16.16 position through the source. GetRowSampler
 * picks a routine from the pixel format and filter, GetFloatRowSampler does so for formats blended
 * in floating point, and both return a default RowRoutine for what they do not support. The
 * routines take their input from the RowConversionJob and keep no state between calls, so rows can
 * be made in any order. The bilinear ones find two columns through SampleColumnsAt, blend
 * horizontally within both rows, then blend those two results by the job's row weight.
 */
#include <algorithm>
#include <cstring>

#include "Runtime/Graphics/Image/ImageBlit.h"
#include "Runtime/Graphics/Image/ImageFormatConversionInternal.h"
#include "Runtime/Graphics/Image/ImageSamplers.h"
#include "Runtime/Graphics/Image/PixelFormatDescription.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Math/Half.h"
#include "Runtime/Math/RGB9E5.h"

// The samplers of the scaling blits. Each fills one destination row from the
// upper (and, bilinear, lower) source row at positions start + i x step
// (16.16); the right neighbour of the last source column is that column
// itself.

namespace
{
// Column numbers, not byte offsets; each sampler multiplies them by its own pixel size.
struct SampleColumns
{
    uint32_t left;
    uint32_t right;
};

// Position 0x18000 is column 1.5 and gives left 1 and right 2; the caller extracts the fraction
// itself. From the last column onwards both are equal, so the fraction has no effect there.
SampleColumns SampleColumnsAt(uint32_t x, const RowConversionJob& job)
{
    // Guards the unsigned subtraction: a count of 0 would otherwise wrap to a huge last column.
    const uint32_t last = job.sourceCount > 0 ? job.sourceCount - 1 : 0;
    const uint32_t left = std::min(x >> 16, last);
    return {left, left < last ? left + 1 : left};
}

template <int Bytes>
void PointSampleRow(const void*, const RowConversionJob& job)
{
    // Only the upper row is read; source2 and the weights play no part.
    const uint8_t* src = static_cast<const uint8_t*>(job.source);
    uint8_t* dst = static_cast<uint8_t*>(job.destination);
    const uint32_t last = job.sourceCount > 0 ? job.sourceCount - 1 : 0;
    // The fraction is dropped, not rounded, so position 1.99 still reads column 1 and start
    // decides where within a pixel the samples fall.
    uint32_t x = job.start;
    for (uint64_t i = 0; i < job.count; ++i, x += job.step, dst += Bytes)
        std::memcpy(dst, src + std::min(x >> 16, last) * Bytes, Bytes);
}

// Blend of two values with a weight of Bits bits: (a x (2^Bits - f) + b x f) >> Bits.
template <int Bits>
uint32_t BlendFixed(uint32_t a, uint32_t b, uint32_t f)
{
    // f must lie within 0 to 2^Bits, or the share of a wraps below zero. The result stays between
    // a and b, so callers can narrow it without loss. It is rounded down: with 8 bits, 0 and 255
    // at f = 255 give 65025 >> 8 = 254, while equal inputs come back unchanged.
    return static_cast<uint32_t>((static_cast<uint64_t>(a) * ((1u << Bits) - f) + static_cast<uint64_t>(b) * f) >> Bits);
}

// Both stages round down, so errors can add up: 0 and 1 above 1 and 1, at half weights, give 0 and
// 1 and then 0, where the exact mean is 0.75.
template <int Bits>
uint32_t BlendFour(uint32_t tl, uint32_t tr, uint32_t bl, uint32_t br, uint32_t fx, uint32_t fy)
{
    return BlendFixed<Bits>(BlendFixed<Bits>(tl, tr, fx), BlendFixed<Bits>(bl, br, fx), fy);
}

// Channels of 8 bits with 8-bit weights.
template <int Channels>
void BilinearSampleBytes(const void*, const RowConversionJob& job)
{
    const uint8_t* upper = static_cast<const uint8_t*>(job.source);
    const uint8_t* lower = static_cast<const uint8_t*>(job.source2);
    uint8_t* dst = static_cast<uint8_t*>(job.destination);
    // The 16-bit row weight is cut to its upper 8 bits. Unlike fx it is not masked, so it must not
    // exceed 65536.
    const uint32_t fy = job.weight >> 8;
    uint32_t x = job.start;
    for (uint64_t i = 0; i < job.count; ++i, x += job.step, dst += Channels)
    {
        const SampleColumns c = SampleColumnsAt(x, job);
        // The upper 8 bits of the fraction: 0x18000 gives 128 of 256.
        const uint32_t fx = (x >> 8) & 0xFF;
        const uint8_t* tl = upper + c.left * Channels;
        const uint8_t* tr = upper + c.right * Channels;
        const uint8_t* bl = lower + c.left * Channels;
        const uint8_t* br = lower + c.right * Channels;
        for (int ch = 0; ch < Channels; ++ch)
            dst[ch] = static_cast<uint8_t>(BlendFour<8>(tl[ch], tr[ch], bl[ch], br[ch], fx, fy));
    }
}

// Format 62: two bytes with 16-bit weights.
void BilinearSampleRG16(const void*, const RowConversionJob& job)
{
    const uint8_t* upper = static_cast<const uint8_t*>(job.source);
    const uint8_t* lower = static_cast<const uint8_t*>(job.source2);
    uint8_t* dst = static_cast<uint8_t*>(job.destination);
    uint32_t x = job.start;
    for (uint64_t i = 0; i < job.count; ++i, x += job.step, dst += 2)
    {
        const SampleColumns c = SampleColumnsAt(x, job);
        // The whole fraction is used: 0x00FF, which BilinearSampleBytes would cut to 0, still
        // counts as 255 of 65536. The row weight is masked to 16 bits below, so 65536 would act as
        // 0 and not as the full lower row.
        const uint32_t fx = x & 0xFFFF;
        for (int ch = 0; ch < 2; ++ch)
            dst[ch] = static_cast<uint8_t>(BlendFour<16>(upper[c.left * 2 + ch], upper[c.right * 2 + ch], lower[c.left * 2 + ch],
                                                         lower[c.right * 2 + ch], fx, job.weight & 0xFFFF));
    }
}

// Format 9: one 16-bit channel with 16-bit weights.
void BilinearSampleR16(const void*, const RowConversionJob& job)
{
    const uint8_t* upper = static_cast<const uint8_t*>(job.source);
    const uint8_t* lower = static_cast<const uint8_t*>(job.source2);
    uint8_t* dst = static_cast<uint8_t*>(job.destination);
    uint32_t x = job.start;
    for (uint64_t i = 0; i < job.count; ++i, x += job.step, dst += 2)
    {
        const SampleColumns c = SampleColumnsAt(x, job);
        // The blend lies between its inputs, so the cast to 16 bits when storing loses nothing.
        const uint32_t value = BlendFour<16>(LoadImageU16(upper + c.left * 2), LoadImageU16(upper + c.right * 2), LoadImageU16(lower + c.left * 2),
                                             LoadImageU16(lower + c.right * 2), x & 0xFFFF, job.weight & 0xFFFF);
        StoreImageU16(dst, static_cast<uint16_t>(value));
    }
}

// Packed 16-bit pixels, each field blended inside its own bits with weights of
// WeightBits bits. Fields are given as (shift, width) pairs.
template <int WeightBits, int FieldCount>
void BilinearSamplePacked(const RowConversionJob& job, const int (&shifts)[FieldCount], const int (&widths)[FieldCount])
{
    const uint8_t* upper = static_cast<const uint8_t*>(job.source);
    const uint8_t* lower = static_cast<const uint8_t*>(job.source2);
    uint8_t* dst = static_cast<uint8_t*>(job.destination);
    // Scaled to the same WeightBits as fx, because BlendFour divides by 2^WeightBits in both
    // directions. Half weight with 5 bits is 16 of 32.
    const uint32_t fy = job.weight >> (16 - WeightBits);
    uint32_t x = job.start;
    for (uint64_t i = 0; i < job.count; ++i, x += job.step, dst += 2)
    {
        const SampleColumns c = SampleColumnsAt(x, job);
        // The mask removes the column number: at position 1.5 with 5 weight bits, 0x18000 >> 11 is
        // 48, which leaves 16 of 32.
        const uint32_t fx = (x >> (16 - WeightBits)) & ((1u << WeightBits) - 1);
        const uint32_t tl = LoadImageU16(upper + c.left * 2);
        const uint32_t tr = LoadImageU16(upper + c.right * 2);
        const uint32_t bl = LoadImageU16(lower + c.left * 2);
        const uint32_t br = LoadImageU16(lower + c.right * 2);
        // Starts at zero, so bits not covered by the listed fields are written as 0.
        uint32_t out = 0;
        for (int f = 0; f < FieldCount; ++f)
        {
            const uint32_t mask = (1u << widths[f]) - 1;
            const int s = shifts[f];
            // Each field is moved down and blended alone, so that the low bits of a product cannot
            // spill into the neighbouring field.
            const uint32_t v = BlendFour<WeightBits>((tl >> s) & mask, (tr >> s) & mask, (bl >> s) & mask, (br >> s) & mask, fx, fy);
            out |= (v & mask) << s;
        }
        StoreImageU16(dst, static_cast<uint16_t>(out));
    }
}

// Five weight bits mean 32 blend steps, for the six-bit field as well.
void BilinearSampleRGB565(const void*, const RowConversionJob& job)
{
    static const int kShifts[3] = {11, 5, 0};
    static const int kWidths[3] = {5, 6, 5};
    BilinearSamplePacked<5, 3>(job, kShifts, kWidths);
}

// The four fields are treated alike, so the order of the channels does not matter here. Four
// weight bits give 16 blend steps.
void BilinearSampleFourBitFields(const void*, const RowConversionJob& job)
{
    static const int kShifts[4] = {12, 8, 4, 0};
    static const int kWidths[4] = {4, 4, 4, 4};
    BilinearSamplePacked<4, 4>(job, kShifts, kWidths);
}

// Horizontal blends come first, as in BlendFour, but without rounding to whole steps in between.
float BlendFloat(float tl, float tr, float bl, float br, float fx, float fy)
{
    return (1.0f - fy) * ((1.0f - fx) * tl + fx * tr) + fy * ((1.0f - fx) * bl + fx * br);
}

// Floating-point channels: Channels floats or halves per pixel.
template <typename Channel, int Channels>
void BilinearSampleFloats(const void*, const RowConversionJob& job)
{
    const uint8_t* upper = static_cast<const uint8_t*>(job.source);
    const uint8_t* lower = static_cast<const uint8_t*>(job.source2);
    uint8_t* dst = static_cast<uint8_t*>(job.destination);
    constexpr size_t kPixelBytes = sizeof(Channel) * Channels;
    // The row weight is taken ready-made as a float, so jobs for this sampler must fill
    // weightFloat; the integer weight is not read.
    const float fy = job.weightFloat;
    uint32_t x = job.start;
    for (uint64_t i = 0; i < job.count; ++i, x += job.step, dst += kPixelBytes)
    {
        const SampleColumns c = SampleColumnsAt(x, job);
        // The largest fraction is 65535 / 65536, so the right column never takes over completely.
        // Sixteen bits fit a float exactly.
        const float fx = static_cast<float>(x & 0xFFFF) * (1.0f / 65536.0f);
        for (int ch = 0; ch < Channels; ++ch)
        {
            const size_t l = c.left * kPixelBytes + ch * sizeof(Channel);
            const size_t r = c.right * kPixelBytes + ch * sizeof(Channel);
            // The size of Channel decides how it is read: two bytes are a half, so uint16_t here
            // stands for half values and not for integers.
            if constexpr (sizeof(Channel) == 2)
            {
                const float v = BlendFloat(HalfToFloat(LoadImageU16(upper + l)), HalfToFloat(LoadImageU16(upper + r)),
                                           HalfToFloat(LoadImageU16(lower + l)), HalfToFloat(LoadImageU16(lower + r)), fx, fy);
                StoreImageU16(dst + ch * 2, FloatToHalf(v));
            }
            else
            {
                const float v = BlendFloat(LoadImageFloat(upper + l), LoadImageFloat(upper + r), LoadImageFloat(lower + l), LoadImageFloat(lower + r),
                                           fx, fy);
                StoreImageFloat(dst + ch * 4, v);
            }
        }
    }
}

// The colours share one exponent in this format, so the words cannot be blended field by field as
// in BilinearSamplePacked. Each pixel is decoded to floats, blended and encoded again.
void BilinearSampleRGB9E5(const void*, const RowConversionJob& job)
{
    const uint8_t* upper = static_cast<const uint8_t*>(job.source);
    const uint8_t* lower = static_cast<const uint8_t*>(job.source2);
    uint8_t* dst = static_cast<uint8_t*>(job.destination);
    const float fy = job.weightFloat;
    uint32_t x = job.start;
    for (uint64_t i = 0; i < job.count; ++i, x += job.step, dst += 4)
    {
        const SampleColumns c = SampleColumnsAt(x, job);
        const float fx = static_cast<float>(x & 0xFFFF) * (1.0f / 65536.0f);
        float tl[4], tr[4], bl[4], br[4], out[4];
        DecodeRGB9E5(LoadImageU32(upper + c.left * 4), tl);
        DecodeRGB9E5(LoadImageU32(upper + c.right * 4), tr);
        DecodeRGB9E5(LoadImageU32(lower + c.left * 4), bl);
        DecodeRGB9E5(LoadImageU32(lower + c.right * 4), br);
        // Four values are blended, but only the first three go into the encoded word.
        for (int ch = 0; ch < 4; ++ch)
            out[ch] = BlendFloat(tl[ch], tr[ch], bl[ch], br[ch], fx, fy);
        uint32_t word;
        EncodeRGB9E5(out[0], out[1], out[2], &word);
        StoreImageU32(dst, word);
    }
}

// Sets only the function; the samplers ignore their first argument and so need nothing else from
// the routine.
RowRoutine MakeSampler(void (*function)(const void*, const RowConversionJob&))
{
    RowRoutine routine;
    routine.function = function;
    return routine;
}
} // namespace

// Callers have to handle a default RowRoutine, which is returned for an unknown filter, an
// unlisted format or an unlisted pixel size.
RowRoutine GetRowSampler(TextureFormat format, int filter)
{
    if (filter == kImageBlitPoint)
    {
        // Point sampling copies whole pixels, so only their size matters, and pixels above four
        // bytes are not served.
        switch (GetTextureFormatBytesPerPixel(format))
        {
            case 1:
                return MakeSampler(&PointSampleRow<1>);
            case 2:
                return MakeSampler(&PointSampleRow<2>);
            case 3:
                return MakeSampler(&PointSampleRow<3>);
            case 4:
                return MakeSampler(&PointSampleRow<4>);
            default:
                return RowRoutine();
        }
    }
    if (filter != kImageBlitBilinear)
        return RowRoutine();
    // Blending depends on the channel layout, so here the format itself decides. Where each byte
    // is blended alike the channel order is irrelevant, which lets several formats share a
    // sampler. The formats listed in GetFloatRowSampler get a default routine here.
    switch (static_cast<int>(format))
    {
        case 5:
        case 1000:
        case 14:
        case 4:
            return MakeSampler(&BilinearSampleBytes<4>);
        case 3:
        case 8:
            return MakeSampler(&BilinearSampleBytes<3>);
        case 1:
        case 63:
        case 1001:
            return MakeSampler(&BilinearSampleBytes<1>);
        case 62:
            return MakeSampler(&BilinearSampleRG16);
        case 9:
            return MakeSampler(&BilinearSampleR16);
        case 7:
            return MakeSampler(&BilinearSampleRGB565);
        case 2:
        case 13:
            return MakeSampler(&BilinearSampleFourBitFields);
        default:
            return RowRoutine();
    }
}

// There is no filter argument because the samplers returned here are all bilinear.
RowRoutine GetFloatRowSampler(TextureFormat format)
{
    switch (static_cast<int>(format))
    {
        case 18:
            return MakeSampler(&BilinearSampleFloats<float, 1>);
        case 19:
            return MakeSampler(&BilinearSampleFloats<float, 2>);
        case 23:
            return MakeSampler(&BilinearSampleFloats<float, 3>);
        case 20:
        case 6:
            return MakeSampler(&BilinearSampleFloats<float, 4>);
        // These instantiations take the half branch of BilinearSampleFloats.
        case 15:
            return MakeSampler(&BilinearSampleFloats<uint16_t, 1>);
        case 16:
            return MakeSampler(&BilinearSampleFloats<uint16_t, 2>);
        case 17:
            return MakeSampler(&BilinearSampleFloats<uint16_t, 4>);
        case 22:
            return MakeSampler(&BilinearSampleRGB9E5);
        default:
            return RowRoutine();
    }
}
