/*
 * Resizes an image by filtering each axis separately, in linear floats. PrepareJob checks the
 * arguments and turns the region into one scale and offset per axis, ComputeLayout places the
 * working arrays in one block, and BuildAxis fills the taps of both axes. ResizeImage then walks
 * the output rows: rows missing from the ring go through DecodeRow and ResampleRowAny, the ring
 * rows are summed with the vertical weights, and EncodeRow writes the result. DecodeRow and
 * EncodeRow must stay mirror images, since one multiplies colour by alpha in linear space and the
 * other divides it out again.
 */
#include "Runtime/Graphics/Image/ImageResampler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
// Bounds the stack array in ResampleRow; PrepareJob refuses larger counts.
constexpr int kMaxChannels = 64;
constexpr int kMaxFilter = 6;
// Added to alpha of integer images before weighting, so that a colour with
// alpha 0 is not lost; integer encoding discards it again.
const float kSmallAlpha = std::ldexp(1.0f, -80);
// About 2/27. It is larger than the deepest dip of the Mitchell curve, roughly -0.036, so the
// lifted kernel has no negative lobes.
constexpr float kLiftedMitchellOffset = 0.074074075f;

// Bytes per channel value; 0 marks an unknown data type, which PrepareJob turns into a refusal.
int ElementSize(int dataType)
{
    switch (dataType)
    {
        case kResamplerData8Bit:
            return 1;
        case kResamplerData16Bit:
            return 2;
        case kResamplerData32Bit:
        case kResamplerDataFloat:
            return 4;
        default:
            return 0;
    }
}

// Two cubic pieces that meet at distance 1, where both give 1/18, and reach 0 at distance 2.
float Mitchell(float x)
{
    x = std::fabs(x);
    if (x < 1.0f)
        return (x * x * (21.0f * x - 36.0f) + 16.0f) / 18.0f;
    if (x < 2.0f)
        return (x * (x * (36.0f - 7.0f * x) - 60.0f) + 32.0f) / 18.0f;
    return 0.0f;
}

// Negative values from float images take the straight segment, which keeps pow away from a
// negative base.
float SRGBToLinear(float v)
{
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

// Inverse of SRGBToLinear: the threshold 0.0031308 is 0.04045 / 12.92, so both switch segments at
// the same point.
float LinearToSRGB(float v)
{
    return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

// Filled on the first call; a static local is initialised once even when several threads arrive
// together.
const float* SRGB8ToLinearTable()
{
    static const struct Table
    {
        float values[256];
        Table()
        {
            for (int i = 0; i < 256; ++i)
                values[i] = SRGBToLinear(static_cast<float>(i) / 255.0f);
        }
    } s_Table;
    return s_Table.values;
}

// One axis: per output pixel the first tap and the tap count; per tap the
// weight and the input index after the edge mode (-1: reads zero).
struct AxisContributor
{
    int first;
    int count;
};

// The output centre is input centre x scale - offset, so scale is output pixels per input pixel
// and offset counts output pixels. maxTaps is the stride of the weight and index arrays and, for
// the vertical axis, also the number of rows in the ring.
struct AxisPlan
{
    int inSize = 0;
    int outSize = 0;
    float scale = 1.0f;
    float offset = 0.0f;
    int filter = 0;
    int edge = 0;
    int maxTaps = 0;
};

// Needs a size above 0, which PlanAxis ensures, since the wrap mode divides by it.
int MapEdge(int index, int size, int edge)
{
    if (index >= 0 && index < size)
        return index;
    switch (edge)
    {
        case kResamplerEdgeClamp:
            return index < 0 ? 0 : size - 1;
        case kResamplerEdgeReflect:
            // Mirrored about the edge: -1 reads 0 and size reads size - 1.
            if (index < 0)
                return -index - 1 < size ? -index - 1 : size - 1;
            // Only one reflection is made: with size 4, index 5 reads 2, and 8 or more reads 0.
            return index < 2 * size ? 2 * size - 1 - index : 0;
        case kResamplerEdgeWrap:
        {
            // The remainder takes the sign of index, so with size 4 index -1 gives -1 and needs
            // the size added to become 3.
            const int wrapped = index % size;
            return wrapped < 0 ? wrapped + size : wrapped;
        }
        default:
            return -1;
    }
}

// The taps' index range of output pixel n (inclusive), unclamped.
void TapRange(const AxisPlan& axis, int n, int& first, int& last)
{
    const float s = axis.scale;
    const float centre = static_cast<float>(n) + 0.5f;
    if (s > 1.0f)
    {
        // When upsampling, the support counts input pixels and is scaled to an output distance.
        // Scale 2 with Catmull-Rom at n = 0 has its centre at input position 0.25 and takes taps
        // -2 to 1.
        const float radius = GetResamplerFilterSupport(axis.filter, 1.0f / s) * s;
        first = static_cast<int>(std::floor((centre - radius + axis.offset) / s + 0.5f));
        last = static_cast<int>(std::floor((centre + radius + axis.offset) / s - 0.5f));
    }
    else
    {
        // Otherwise the support counts output pixels and spans support / s input pixels. The range
        // is rounded outwards and may hold taps of weight 0: scale 0.5 with Mitchell at n = 0
        // gives -4 to 5, of which BuildAxis keeps -3 to 4.
        const float radius = GetResamplerFilterSupport(axis.filter, s) / s;
        const float u = (centre + axis.offset) / s;
        first = static_cast<int>(std::floor(u - radius - 0.5f));
        last = static_cast<int>(std::ceil(u + radius - 0.5f));
    }
    // Leaves each output pixel at least one candidate tap.
    last = std::max(last, first);
}

float TapWeight(const AxisPlan& axis, int n, int i)
{
    const float s = axis.scale;
    const float centre = static_cast<float>(n) + 0.5f;
    const float input = static_cast<float>(i) + 0.5f;
    if (s > 1.0f)
        return EvaluateResamplerKernel(axis.filter, (centre + axis.offset) / s - input, 1.0f / s);
    return EvaluateResamplerKernel(axis.filter, centre - (input * s - axis.offset), s) * s;
}

int CountMaxTaps(const AxisPlan& axis)
{
    // At least 1, because ResizeImage takes row numbers modulo this count.
    int most = 1;
    for (int n = 0; n < axis.outSize; ++n)
    {
        int first = 0;
        int last = 0;
        TapRange(axis, n, first, last);
        most = std::max(most, last - first + 1);
    }
    return most;
}

// Fills the contributors and taps; zero weights at either end are dropped
// and the rest divided by their sum.
void BuildAxis(const AxisPlan& axis, AxisContributor* contributors, float* weights, int* indices)
{
    // The taps of pixel n start at n x maxTaps however many it has; ResampleRow and ResizeImage
    // index the arrays the same way.
    for (int n = 0; n < axis.outSize; ++n)
    {
        int first = 0;
        int last = 0;
        TapRange(axis, n, first, last);
        float* w = weights + static_cast<size_t>(n) * axis.maxTaps;
        int* mapped = indices + static_cast<size_t>(n) * axis.maxTaps;
        int count = 0;
        float sum = 0.0f;
        // CountMaxTaps used the same TapRange, so the limit on count does not cut a range short.
        for (int i = first; i <= last && count < axis.maxTaps; ++i)
        {
            const float weight = TapWeight(axis, n, i);
            // Moving first with each dropped tap keeps tap k at input index first + k, which the
            // ring in ResizeImage relies on. Zeros between other taps are kept for the same
            // reason.
            if (count == 0 && weight == 0.0f)
            {
                ++first;
                continue;
            }
            w[count] = weight;
            mapped[count] = MapEdge(i, axis.inSize, axis.edge);
            // A tap mapped to -1 still adds its weight here, so with the zero edge mode the image
            // fades towards zero at its border instead of being renormalised.
            sum += weight;
            ++count;
        }
        while (count > 0 && w[count - 1] == 0.0f)
            --count;
        // The division makes the weights add up to 1, so a flat area keeps its value at every
        // position. A sum of 0 is left undivided.
        if (sum != 0.0f)
        {
            for (int k = 0; k < count; ++k)
                w[k] /= sum;
        }
        contributors[n] = AxisContributor{first, count};
    }
}

// Settings shared by the row steps. args points at the caller's structure rather than a copy, so a
// job must not outlive it.
struct ResizeJob
{
    const ImageResamplerArguments* args;
    AxisPlan x;
    AxisPlan y;
    int channels;
    // Channel index, or -1 for none.
    int alpha;
    int flags;
    int elementSize;
    size_t inRowBytes;
    size_t outRowBytes;
};

// Turns one source row into linear floats, with colour multiplied by alpha unless the flags call
// it premultiplied. The row number is already mapped by the edge mode.
void DecodeRow(const ResizeJob& job, int row, float* decoded)
{
    const ImageResamplerArguments& a = *job.args;
    const int width = job.x.inSize;
    const int channels = job.channels;
    const size_t count = static_cast<size_t>(width) * channels;
    // A row outside the image counts as zero in every channel, alpha included.
    if (row < 0)
    {
        std::memset(decoded, 0, count * sizeof(float));
        return;
    }
    const uint8_t* source = static_cast<const uint8_t*>(a.sourcePixels) + static_cast<size_t>(row) * job.inRowBytes;
    const bool srgb = a.colorSpace == kResamplerColorSpaceSRGB;
    const bool alphaLinear = (job.flags & kResamplerFlagAlphaUsesColorSpace) == 0;
    switch (a.dataType)
    {
        case kResamplerData8Bit:
        {
            const float* table = SRGB8ToLinearTable();
            for (size_t i = 0; i < count; ++i)
                decoded[i] = srgb ? table[source[i]] : static_cast<float>(source[i]) / 255.0f;
            // The table has converted all channels, so alpha is read again as a plain fraction:
            // byte 128 has to give about 0.502, not the table's 0.216.
            if (srgb && alphaLinear && job.alpha >= 0)
                for (int p = 0; p < width; ++p)
                    decoded[p * channels + job.alpha] = static_cast<float>(source[p * channels + job.alpha]) / 255.0f;
            break;
        }
        case kResamplerData16Bit:
        {
            const uint16_t* values = reinterpret_cast<const uint16_t*>(source);
            for (size_t i = 0; i < count; ++i)
                decoded[i] = static_cast<float>(values[i]) / 65535.0f;
            break;
        }
        case kResamplerData32Bit:
        {
            const uint32_t* values = reinterpret_cast<const uint32_t*>(source);
            // Divided in double because 4294967295 has no exact float form and would become
            // 4294967296.
            for (size_t i = 0; i < count; ++i)
                decoded[i] = static_cast<float>(static_cast<double>(values[i]) / 4294967295.0);
            break;
        }
        default:
            std::memcpy(decoded, source, count * sizeof(float));
            break;
    }
    // 8-bit rows already went through the table, and converting twice would darken them. Without
    // an alpha channel job.alpha is -1 and matches no channel, so none is skipped.
    if (srgb && a.dataType != kResamplerData8Bit)
    {
        for (int p = 0; p < width; ++p)
            for (int c = 0; c < channels; ++c)
                if (c != job.alpha || !alphaLinear)
                    decoded[p * channels + c] = SRGBToLinear(decoded[p * channels + c]);
    }
    // Weighting by alpha keeps the colour of transparent pixels from bleeding into opaque
    // neighbours. It has to follow the conversion, so that the products are formed in linear
    // space.
    if ((job.flags & kResamplerFlagAlphaPremultiplied) == 0 && job.alpha >= 0)
    {
        const bool integer = a.dataType != kResamplerDataFloat;
        for (int p = 0; p < width; ++p)
        {
            float* pixel = decoded + static_cast<size_t>(p) * channels;
            // Adding 2^-80 changes no non-zero integer alpha, not even 1 / 4294967295, as it is
            // far below float precision there. For alpha 0 it leaves colour x 2^-80, which
            // EncodeRow can divide back. Float images skip this, so their pixels with alpha 0 add
            // no colour.
            if (integer)
                pixel[job.alpha] += kSmallAlpha;
            const float alpha = pixel[job.alpha];
            for (int c = 0; c < channels; ++c)
                if (c != job.alpha)
                    pixel[c] *= alpha;
        }
    }
}

template <int FixedChannels>
void ResampleRow(const float* decoded, float* out, const AxisPlan& axis, const AxisContributor* contributors, const float* weights,
                 const int* indices, int dynamicChannels)
{
    // A template argument of 0 stands for a count known only at run time; other values give the
    // loops constant bounds.
    const int channels = FixedChannels > 0 ? FixedChannels : dynamicChannels;
    for (int n = 0; n < axis.outSize; ++n)
    {
        float* target = out + static_cast<size_t>(n) * channels;
        float sum[FixedChannels > 0 ? FixedChannels : kMaxChannels] = {};
        const float* w = weights + static_cast<size_t>(n) * axis.maxTaps;
        const int* mapped = indices + static_cast<size_t>(n) * axis.maxTaps;
        for (int k = 0; k < contributors[n].count; ++k)
        {
            // A tap of -1 has no pixel to read and adds nothing.
            if (mapped[k] < 0)
                continue;
            const float* pixel = decoded + static_cast<size_t>(mapped[k]) * channels;
            for (int c = 0; c < channels; ++c)
                sum[c] += w[k] * pixel[c];
        }
        for (int c = 0; c < channels; ++c)
            target[c] = sum[c];
    }
}

void ResampleRowAny(const ResizeJob& job, const float* decoded, float* out, const AxisContributor* contributors, const float* weights,
                    const int* indices)
{
    // One to four channels have their own instantiation; larger counts share the one whose sum
    // array holds kMaxChannels values.
    switch (job.channels)
    {
        case 1:
            return ResampleRow<1>(decoded, out, job.x, contributors, weights, indices, 1);
        case 2:
            return ResampleRow<2>(decoded, out, job.x, contributors, weights, indices, 2);
        case 3:
            return ResampleRow<3>(decoded, out, job.x, contributors, weights, indices, 3);
        case 4:
            return ResampleRow<4>(decoded, out, job.x, contributors, weights, indices, 4);
        default:
            return ResampleRow<0>(decoded, out, job.x, contributors, weights, indices, job.channels);
    }
}

// In double, v = 1 gives 4294967295.5, which truncates to the maximum; in float the maximum would
// round to 4294967296 and no longer fit. v must already be within 0 to 1.
uint32_t RoundToInteger(float v, double maximum)
{
    return static_cast<uint32_t>(static_cast<double>(v) * maximum + 0.5);
}

// Undoes DecodeRow in reverse order: alpha is divided out, then the colour space is applied and
// the value rounded. It changes row in place, so the caller rebuilds that buffer for each output
// row.
void EncodeRow(const ResizeJob& job, float* row, int outRow)
{
    const ImageResamplerArguments& a = *job.args;
    const int width = job.x.outSize;
    const int channels = job.channels;
    const size_t count = static_cast<size_t>(width) * channels;
    if ((job.flags & kResamplerFlagAlphaPremultiplied) == 0 && job.alpha >= 0)
    {
        for (int p = 0; p < width; ++p)
        {
            float* pixel = row + static_cast<size_t>(p) * channels;
            const float alpha = pixel[job.alpha];
            // Alpha can be 0, for example when all taps read zero; colour then becomes 0 instead
            // of infinite.
            const float reciprocal = alpha != 0.0f ? 1.0f / alpha : 0.0f;
            for (int c = 0; c < channels; ++c)
                if (c != job.alpha)
                    pixel[c] *= reciprocal;
        }
    }
    const bool srgb = a.colorSpace == kResamplerColorSpaceSRGB;
    const bool alphaLinear = (job.flags & kResamplerFlagAlphaUsesColorSpace) == 0;
    uint8_t* target = static_cast<uint8_t*>(a.destinationPixels) + static_cast<size_t>(outRow) * job.outRowBytes;
    for (size_t i = 0; i < count; ++i)
    {
        const int channel = static_cast<int>(i % static_cast<size_t>(channels));
        const bool convert = srgb && (channel != job.alpha || !alphaLinear);
        float v = row[i];
        // Float output is neither clamped nor rounded, so values above 1 and below 0 survive.
        if (a.dataType == kResamplerDataFloat)
        {
            reinterpret_cast<float*>(target)[i] = convert ? LinearToSRGB(v) : v;
            continue;
        }
        // Kernels with negative lobes can overshoot, and the integer casts below need a value
        // within range.
        v = std::clamp(v, 0.0f, 1.0f);
        if (convert)
            v = LinearToSRGB(v);
        switch (a.dataType)
        {
            case kResamplerData8Bit:
                // Rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128.
                target[i] = static_cast<uint8_t>(static_cast<int>(v * 255.0f + 0.5f));
                break;
            case kResamplerData16Bit:
                reinterpret_cast<uint16_t*>(target)[i] = static_cast<uint16_t>(RoundToInteger(v, 65535.0));
                break;
            default:
                reinterpret_cast<uint32_t*>(target)[i] = RoundToInteger(v, 4294967295.0);
                break;
        }
    }
}

// The block's parts, in order, each 16-byte aligned.
struct ResizeLayout
{
    size_t xContributors, xWeights, xIndices, yContributors, yWeights, yIndices, decoded, ring, ringRows, encode, total;
};

// Rounds up to a multiple of 16: 20 becomes 32, and 32 stays.
size_t Align16(size_t value)
{
    return (value + 15) & ~size_t{15};
}

// GetResampleMemorySize and ResizeImage both call this, which keeps the reported size equal to the
// requested one. The offsets are multiples of 16, so the addresses are aligned only as far as the
// allocator's block is.
ResizeLayout ComputeLayout(const ResizeJob& job)
{
    ResizeLayout layout{};
    size_t at = 0;
    auto take = [&at](size_t bytes)
    {
        const size_t start = at;
        at += Align16(bytes);
        return start;
    };
    const size_t xTaps = static_cast<size_t>(job.x.outSize) * job.x.maxTaps;
    const size_t yTaps = static_cast<size_t>(job.y.outSize) * job.y.maxTaps;
    const size_t outRow = static_cast<size_t>(job.x.outSize) * job.channels;
    layout.xContributors = take(sizeof(AxisContributor) * job.x.outSize);
    layout.xWeights = take(sizeof(float) * xTaps);
    layout.xIndices = take(sizeof(int) * xTaps);
    layout.yContributors = take(sizeof(AxisContributor) * job.y.outSize);
    layout.yWeights = take(sizeof(float) * yTaps);
    layout.yIndices = take(sizeof(int) * yTaps);
    layout.decoded = take(sizeof(float) * job.x.inSize * job.channels);
    // One resampled row for each possible vertical tap; halving the height with Mitchell needs 10.
    layout.ring = take(sizeof(float) * outRow * job.y.maxTaps);
    layout.ringRows = take(sizeof(int) * job.y.maxTaps);
    layout.encode = take(sizeof(float) * outRow);
    layout.total = at;
    return layout;
}

bool PlanAxis(AxisPlan& axis, int inSize, int outSize, float scale, float offset, int filter, int edge)
{
    // Written as !(scale > 0) so that NaN is refused too.
    if (inSize <= 0 || outSize <= 0 || !(scale > 0.0f) || !std::isfinite(scale) || !std::isfinite(offset))
        return false;
    axis.inSize = inSize;
    axis.outSize = outSize;
    axis.scale = scale;
    axis.offset = offset;
    // Resolved before the taps are counted, because filter 0 itself has a support of 0.
    axis.filter = ResolveResamplerFilter(filter, scale);
    axis.edge = edge;
    axis.maxTaps = CountMaxTaps(axis);
    return true;
}

// job is complete only when this returns true; callers drop it otherwise. The sizes and indices
// used later rest on these checks.
bool PrepareJob(const ImageResamplerArguments& a, const ImageResamplerRegion& region, ResizeJob& job)
{
    if (a.channelCount < 1 || a.channelCount > kMaxChannels || a.alphaChannel >= a.channelCount || a.alphaChannel < -1)
        return false;
    if (a.filterX < 0 || a.filterX > kMaxFilter || a.filterY < 0 || a.filterY > kMaxFilter)
        return false;
    if (a.edgeModeX < kResamplerEdgeClamp || a.edgeModeX > kResamplerEdgeZero || a.edgeModeY < kResamplerEdgeClamp ||
        a.edgeModeY > kResamplerEdgeZero)
        return false;
    const int element = ElementSize(a.dataType);
    if (element == 0 || a.sourcePixels == nullptr || a.destinationPixels == nullptr)
        return false;
    float xScale = region.xScale, yScale = region.yScale, xOffset = region.xOffset, yOffset = region.yOffset;
    // Reading the right half of a 100-pixel row into 50 output pixels gives ds = 0.5, scale 50 /
    // 100 / 0.5 = 1 and offset 50 x 0.5 / 0.5 = 50, so output pixel 0 lands on input pixel 50.
    if (!region.useTransform)
    {
        const float ds = region.s1 - region.s0;
        const float dt = region.t1 - region.t0;
        // Refuses empty, reversed and NaN ranges, and empty sources, ahead of the divisions.
        if (!(ds > 0.0f) || !(dt > 0.0f) || a.sourceWidth <= 0 || a.sourceHeight <= 0)
            return false;
        xScale = static_cast<float>(a.destinationWidth) / static_cast<float>(a.sourceWidth) / ds;
        yScale = static_cast<float>(a.destinationHeight) / static_cast<float>(a.sourceHeight) / dt;
        xOffset = static_cast<float>(a.destinationWidth) * region.s0 / ds;
        yOffset = static_cast<float>(a.destinationHeight) * region.t0 / dt;
    }
    if (!PlanAxis(job.x, a.sourceWidth, a.destinationWidth, xScale, xOffset, a.filterX, a.edgeModeX) ||
        !PlanAxis(job.y, a.sourceHeight, a.destinationHeight, yScale, yOffset, a.filterY, a.edgeModeY))
        return false;
    job.args = &a;
    job.channels = a.channelCount;
    job.alpha = a.alphaChannel;
    // Without an alpha channel the caller's flags are replaced: there is nothing to weight by, and
    // no channel is exempt from the conversion.
    job.flags = a.alphaChannel < 0 ? (kResamplerFlagAlphaPremultiplied | kResamplerFlagAlphaUsesColorSpace) : a.flags;
    job.elementSize = element;
    const size_t packedIn = static_cast<size_t>(a.sourceWidth) * a.channelCount * element;
    const size_t packedOut = static_cast<size_t>(a.destinationWidth) * a.channelCount * element;
    // 0 means tightly packed. A stride shorter than a packed row is refused below, as its rows
    // would overlap.
    job.inRowBytes = a.sourceRowBytes != 0 ? static_cast<size_t>(a.sourceRowBytes) : packedIn;
    job.outRowBytes = a.destinationRowBytes != 0 ? static_cast<size_t>(a.destinationRowBytes) : packedOut;
    return job.inRowBytes >= packedIn && job.outRowBytes >= packedOut;
}
} // namespace

// A scale of exactly 1 does not count as upsampling, so filter 0 softens even a same-size copy:
// along each axis Mitchell gives 16/18 to the pixel itself and 1/18 to each neighbour.
int ResolveResamplerFilter(int filter, float scale)
{
    if (filter != kResamplerFilterDefault)
        return filter;
    return scale > 1.0f ? static_cast<int>(kResamplerFilterCatmullRom) : static_cast<int>(kResamplerFilterMitchell);
}

// The distance at which the kernel has fallen to 0, in the units of TapWeight. Only the box
// depends on the scale.
float GetResamplerFilterSupport(int filter, float scale)
{
    switch (filter)
    {
        case kResamplerFilterBox:
            return 0.5f + scale / 2.0f;
        case kResamplerFilterTriangle:
            return 1.0f;
        case kResamplerFilterDefault:
            return 0.0f;
        default:
            return 2.0f;
    }
}

float EvaluateResamplerKernel(int filter, float x, float scale)
{
    const float ax = std::fabs(x);
    switch (filter)
    {
        case kResamplerFilterBox:
        {
            // A unit box blurred by a box of width scale: flat up to 0.5 - h, then a ramp down to
            // 0 at 0.5 + h. With scale 0.5, distance 0.5 gives (0.75 - 0.5) / 0.5 = 0.5.
            const float h = scale / 2.0f;
            if (ax >= 0.5f + h)
                return 0.0f;
            if (ax <= 0.5f - h)
                return 1.0f;
            return (0.5f + h - ax) / scale;
        }
        case kResamplerFilterTriangle:
            return ax <= 1.0f ? 1.0f - ax : 0.0f;
        // It has no negative lobes, but gives 4/6 at the centre and 1/6 at distance 1, so it blurs
        // even where pixel centres coincide.
        case kResamplerFilterCubicBSpline:
            if (ax < 1.0f)
                return (x * x * (3.0f * ax - 6.0f) + 4.0f) / 6.0f;
            if (ax < 2.0f)
                return (ax * (ax * (6.0f - ax) - 12.0f) + 8.0f) / 6.0f;
            return 0.0f;
        // Gives 1 at distance 0 and 0 at distances 1 and 2, so an output centre that falls on an
        // input centre returns that pixel unchanged when upsampling.
        case kResamplerFilterCatmullRom:
            if (ax < 1.0f)
                return 1.0f - x * x * (2.5f - 1.5f * ax);
            if (ax < 2.0f)
                return 2.0f - ax * (ax * (0.5f * ax - 2.5f) + 4.0f);
            return 0.0f;
        case kResamplerFilterMitchell:
            return Mitchell(x);
        case kResamplerFilterScaledMitchell:
            // The lift of 2/27 over a width of 4 adds 8/27 to the curve's area of 1, and 27/35
            // brings the 35/27 back to 1. The lift does not fade by itself, hence the cut at
            // distance 2.
            return ax < 2.0f ? (Mitchell(x) + kLiftedMitchellOffset) * 27.0f / 35.0f : 0.0f;
        default:
            return 0.0f;
    }
}

// The allocator is not looked at, so a non-zero size does not mean that ResizeImage has one to
// use.
size_t GetResampleMemorySize(const ImageResamplerArguments& arguments, const ImageResamplerRegion& region)
{
    ResizeJob job{};
    if (!PrepareJob(arguments, region, job))
        return 0;
    return ComputeLayout(job).total;
}

// Refusals come before the first write to the output. Source rows are still being read after
// earlier output rows are written, so the two images must not overlap.
bool ResizeImage(const ImageResamplerArguments& arguments, const ImageResamplerRegion& region)
{
    ResizeJob job{};
    if (!PrepareJob(arguments, region, job) || arguments.allocator.allocate == nullptr)
        return false;
    const ResizeLayout layout = ComputeLayout(job);
    uint8_t* block = static_cast<uint8_t*>(arguments.allocator.allocate(layout.total, arguments.allocator.userData));
    if (block == nullptr)
        return false;
    std::memset(block, 0, layout.total);
    auto* xContributors = reinterpret_cast<AxisContributor*>(block + layout.xContributors);
    auto* xWeights = reinterpret_cast<float*>(block + layout.xWeights);
    auto* xIndices = reinterpret_cast<int*>(block + layout.xIndices);
    auto* yContributors = reinterpret_cast<AxisContributor*>(block + layout.yContributors);
    auto* yWeights = reinterpret_cast<float*>(block + layout.yWeights);
    auto* yIndices = reinterpret_cast<int*>(block + layout.yIndices);
    auto* decoded = reinterpret_cast<float*>(block + layout.decoded);
    auto* ring = reinterpret_cast<float*>(block + layout.ring);
    auto* ringRows = reinterpret_cast<int*>(block + layout.ringRows);
    auto* encode = reinterpret_cast<float*>(block + layout.encode);
    BuildAxis(job.x, xContributors, xWeights, xIndices);
    BuildAxis(job.y, yContributors, yWeights, yIndices);

    // The ring keeps horizontally resampled rows by their position in the
    // (unmapped) row sequence: the rows an output row needs are consecutive
    // and move forward, so each is made once.
    const int ringSize = job.y.maxTaps;
    const size_t outRow = static_cast<size_t>(job.x.outSize) * job.channels;
    // Rows above the image have negative numbers, so -1 could not mark a free slot.
    constexpr int kEmptySlot = INT32_MIN;
    for (int s = 0; s < ringSize; ++s)
        ringRows[s] = kEmptySlot;
    for (int j = 0; j < job.y.outSize; ++j)
    {
        const AxisContributor& contributor = yContributors[j];
        std::fill(encode, encode + outRow, 0.0f);
        for (int k = 0; k < contributor.count; ++k)
        {
            const int logical = contributor.first + k;
            // The second remainder keeps the slot in range for negative rows: with 4 slots, row -2
            // gets slot 2. An output row has at most ringSize consecutive taps, so its own rows
            // cannot evict each other.
            const int slot = ((logical % ringSize) + ringSize) % ringSize;
            float* slotRow = ring + static_cast<size_t>(slot) * outRow;
            // Slots are keyed by the unmapped row, so under clamping rows -1 and 0 occupy two
            // slots with the same pixels. yIndices supplies the mapped row to decode.
            if (ringRows[slot] != logical)
            {
                DecodeRow(job, yIndices[static_cast<size_t>(j) * job.y.maxTaps + k], decoded);
                ResampleRowAny(job, decoded, slotRow, xContributors, xWeights, xIndices);
                ringRows[slot] = logical;
            }
            const float weight = yWeights[static_cast<size_t>(j) * job.y.maxTaps + k];
            for (size_t i = 0; i < outRow; ++i)
                encode[i] += weight * slotRow[i];
        }
        EncodeRow(job, encode, j);
    }
    arguments.allocator.free(block, arguments.allocator.userData);
    return true;
}

// The default region spans 0 to 1 on both axes, so each scale is simply destination size over
// source size.
bool ResizeImageFull(const ImageResamplerArguments& arguments)
{
    return ResizeImage(arguments, ImageResamplerRegion());
}
