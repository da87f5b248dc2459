/*
 * Copies, converts and scales images between pixel formats. BlitImage picks the route: a plain row
 * copy, conversion in RemapImage, fixed-point scaling in BlitImageScaled, or BlitFloatImage when
 * formats differ or sizes are scaled and one side is floating point. The flipped and positioned
 * variants adjust the views, by a negative row pitch or a clipped rectangle, and then take the
 * same routes. Scaling walks the source in 16.16 fixed point, with the pixel index in the high
 * half and the blend weight in the low half. An unscaled blit is also published as a callback for
 * the graphics format conversions.
 */
#include "Runtime/Graphics/Image/ImageBlit.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "Runtime/Graphics/Image/ImageSamplers.h"
#include "Runtime/Graphics/Image/PixelFormatDescription.h"
#include "Runtime/Graphics/TextureFormat/GraphicsFormatConversion.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/InitCleanup.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// Working formats of bilinear scaling between two formats, in order of
// preference.
constexpr int kBilinearWorkingFormats[12] = {5, 1000, 14, 4, 3, 8, 7, 2, 13, 1, 62, 1001};

int BlitBytesPerPixel(TextureFormat format)
{
    return GetPixelFormatDescription(format).bytesPerPixel;
}

// Source and destination rows of equal format and size copied row by row.
void CopyImageRows(const ImageView& source, const ImageView& destination)
{
    // The smaller width and height bound the copy, so differing sizes are cropped and padding at
    // the row ends is left alone.
    const size_t rowBytes = static_cast<size_t>(std::min(source.width, destination.width)) * BlitBytesPerPixel(source.format);
    const int rows = std::min(source.height, destination.height);
    for (int y = 0; y < rows; ++y)
        std::memmove(destination.GetRow(y), source.GetRow(y), rowBytes);
}

// Shares the pixels of the view and reverses only the walk over them: it starts at the last row
// and steps backwards. With 4 rows of 16 bytes, row 0 is at offset 48 and row 3 at offset 0. Code
// that reaches rows through GetRow needs no special case for flipping.
ImageView UpsideDownView(const ImageView& view)
{
    ImageView flipped;
    flipped.format = view.format;
    flipped.width = view.width;
    flipped.height = view.height;
    flipped.rowBytes = -view.rowBytes;
    flipped.pixels = view.HasPixels() ? view.GetRow(view.height - 1) : nullptr;
    return flipped;
}

TextureFormat ChooseScalingWorkingFormat(const ImageView& source, const ImageView& destination, int filter)
{
    if (source.format == destination.format)
        return source.format;
    // Conversion happens on the narrower side. When shrinking, the source format is sampled and
    // the fewer output pixels are converted; otherwise the source rows are converted first.
    if (filter == kImageBlitPoint)
        return source.width > destination.width ? source.format : destination.format;
    // The list order decides, not which side the format belongs to. If neither format is listed,
    // -1 is returned, and BlitImageScaled turns to ARGB32 when it gets no sampler.
    for (int format : kBilinearWorkingFormats)
    {
        if (format == source.format || format == destination.format)
            return static_cast<TextureFormat>(format);
    }
    return static_cast<TextureFormat>(-1);
}

// Converted source rows, tagged with their row numbers, so that consecutive
// destination rows convert each source row once.
struct ScaledRowCache
{
    // Both point into the buffer of BlitImageScaled, which has to outlive the cache. A row tag of
    // -1 marks a slot as empty, since real rows start at 0.
    uint8_t* slots[2];
    int rows[2] = {-1, -1};

    // Returns the converted row, converting it only on a miss. The row named by keep is the other
    // half of the pair in use and must not be overwritten. For rows 3 and 4 the slots end up as
    // {3, 4}; moving on to 4 and 5 finds row 4 in slot 1 and puts row 5 into slot 0.
    const uint8_t* Get(int row, int keep, ConversionPath& path, const ImageView& source, uint8_t bytesPerPixel)
    {
        for (int i = 0; i < 2; ++i)
        {
            if (rows[i] == row)
                return slots[i];
        }
        const int slot = rows[0] == keep ? 1 : 0;
        RowConversionJob job;
        job.source = source.GetRow(row);
        job.destination = slots[slot];
        job.sourceBytesPerPixel = static_cast<uint8_t>(BlitBytesPerPixel(source.format));
        job.destinationBytesPerPixel = bytesPerPixel;
        job.count = static_cast<uint64_t>(source.width);
        path.ConvertRow(job);
        rows[slot] = row;
        return slots[slot];
    }
};

void ReportRemapNotSupported(TextureFormat source, TextureFormat destination)
{
    ErrorString(Format("Remapping between formats %d -> %d is not supported", static_cast<int>(source), static_cast<int>(destination)).c_str());
}
} // namespace

// The edges are summed in 64 bits so that a position near the int limit plus a size cannot
// overflow. {0, 0, 10, 10} and {-3, 8, 5, 5} give {0, 8, 2, 2}. Rectangles that do not meet get a
// width or height of 0, which callers must test before using the position.
ImageRect IntersectRects(const ImageRect& a, const ImageRect& b)
{
    ImageRect r;
    r.x = std::max(a.x, b.x);
    r.y = std::max(a.y, b.y);
    const int64_t right = std::min(static_cast<int64_t>(a.x) + a.width, static_cast<int64_t>(b.x) + b.width);
    const int64_t bottom = std::min(static_cast<int64_t>(a.y) + a.height, static_cast<int64_t>(b.y) + b.height);
    r.width = static_cast<int>(std::max<int64_t>(0, right - r.x));
    r.height = static_cast<int>(std::max<int64_t>(0, bottom - r.y));
    return r;
}

// Returns start and step in 16.16 fixed point; both sizes must be positive. Shrinking aligns pixel
// centers: 8 to 4 gives step 2.0 and start 0.5, so the samples lie at 0.5, 2.5, 4.5 and 6.5.
// Otherwise the first and last pixels of both sides coincide: 4 to 7 gives step 0.5 from 0 to 3. A
// destination of one pixel would divide by 0 there, hence the lower bound of 1.
ImageScaleAxis CalculateBilinearScaleAxis(int sourceSize, int destinationSize)
{
    const int64_t scaled = static_cast<int64_t>(sourceSize) * 65536;
    if (destinationSize < sourceSize)
    {
        const uint32_t step = static_cast<uint32_t>(scaled / destinationSize);
        return {(step >> 1) - 0x8000u, step};
    }
    const uint64_t span = static_cast<uint64_t>(scaled - 65536);
    return {0, static_cast<uint32_t>(span / static_cast<uint64_t>(std::max(destinationSize - 1, 1)))};
}

// Starts half a step in, so each destination pixel takes the source pixel under its center. 4 to 8
// gives step 0.5 and start 0.25, which picks 0, 0, 1, 1, 2, 2, 3, 3. The destination size must not
// be 0.
ImageScaleAxis CalculatePointScaleAxis(int sourceSize, int destinationSize)
{
    const uint32_t step = static_cast<uint32_t>(static_cast<int64_t>(sourceSize) * 65536 / destinationSize);
    return {step >> 1, step};
}

void BlitImage(const ImageView& source, const ImageView& destination, int filter)
{
    EnsureFormatConversions();
    if (!source.HasPixels() || !destination.HasPixels())
        return;
    // Differing sizes alone do not mean scaling. With kImageBlitNone the images keep their scale
    // and just the common area is copied or converted.
    const bool scaling =
        (source.width != destination.width || source.height != destination.height) && (filter == kImageBlitPoint || filter == kImageBlitBilinear);
    // The order of the tests matters. Equal formats without scaling need no conversion, even for
    // floats, and float formats have to be caught before the scaling branch, whose samplers work
    // with integer weights.
    if (!scaling && source.format == destination.format)
        CopyImageRows(source, destination);
    else if (IsFloatImageFormat(source.format) || IsFloatImageFormat(destination.format))
        BlitFloatImage(source, destination, filter);
    else if (scaling)
        BlitImageScaled(source, destination, filter);
    else
        RemapImage(source, destination);
}

void BlitImageFlipped(const ImageView& source, const ImageView& destination, int filter)
{
    BlitImage(UpsideDownView(source), destination, filter);
}

void BlitImageAt(const ImageView& source, const ImageView& destination, int x, int y)
{
    // Clipping in destination space also handles negative positions. A source 10 wide placed at x
    // = -3 on a destination 8 wide gives r.x = 0 and r.width = 7, and reading starts at source
    // column 0 - (-3) = 3.
    const ImageRect r = IntersectRects({0, 0, destination.width, destination.height}, {x, y, source.width, source.height});
    if (r.width == 0 || r.height == 0 || !source.pixels || !destination.pixels)
        return;
    ImageView to = destination;
    to.width = r.width;
    to.height = r.height;
    to.pixels = destination.GetRow(r.y) + static_cast<int64_t>(r.x) * BlitBytesPerPixel(destination.format);
    ImageView from = source;
    from.width = r.width;
    from.height = r.height;
    from.pixels = source.GetRow(r.y - y) + static_cast<int64_t>(r.x - x) * BlitBytesPerPixel(source.format);
    // Both views now have the same size, so no scaling can occur.
    BlitImage(from, to, kImageBlitNone);
}

void BlitImageAtFlipped(const ImageView& source, const ImageView& destination, int x, int y)
{
    // The source is flipped before it is clipped, so the part cut off at the destination's edge
    // belongs to the flipped picture, and x and y keep their meaning.
    BlitImageAt(UpsideDownView(source), destination, x, y);
}

// Converts the common top left area row by row along a single path. An unsupported pair of formats
// is logged and leaves the destination untouched.
void RemapImage(const ImageView& source, const ImageView& destination)
{
    EnsureFormatConversions();
    ConversionPath path = BuildConversionPath(source.format, destination.format);
    if (!path.IsUsable())
    {
        ReportRemapNotSupported(source.format, destination.format);
        return;
    }
    RowConversionJob job;
    job.sourceBytesPerPixel = static_cast<uint8_t>(GetTextureFormatBytesPerPixel(source.format));
    job.destinationBytesPerPixel = static_cast<uint8_t>(GetTextureFormatBytesPerPixel(destination.format));
    job.count = static_cast<uint64_t>(std::min(source.width, destination.width));
    const int rows = std::min(source.height, destination.height);
    for (int y = 0; y < rows; ++y)
    {
        job.source = source.GetRow(y);
        job.destination = destination.GetRow(y);
        path.ConvertRow(job);
    }
}

// Each destination row passes through up to three steps: source rows are converted to the working
// format, sampled there, and the result is converted to the destination format. A step whose
// formats already agree is skipped and its buffer is not allocated. Without a sampler or a usable
// path nothing is written.
void BlitImageScaled(const ImageView& source, const ImageView& destination, int filter)
{
    EnsureFormatConversions();
    TextureFormat working = ChooseScalingWorkingFormat(source, destination, filter);
    RowRoutine sampler = GetRowSampler(working, filter);
    if (!sampler)
    {
        working = kTexFormatARGB32;
        sampler = GetRowSampler(working, filter);
    }
    const bool convertSource = working != source.format;
    const bool convertDestination = working != destination.format;
    ConversionPath sourcePath;
    ConversionPath destinationPath;
    if (convertSource)
        sourcePath = BuildConversionPath(source.format, working);
    if (convertDestination)
        destinationPath = BuildConversionPath(working, destination.format);
    if (!sampler || (convertSource && !sourcePath.IsUsable()) || (convertDestination && !destinationPath.IsUsable()))
        return;

    const uint8_t workingBytes = static_cast<uint8_t>(GetTextureFormatBytesPerPixel(working));
    // One row size serves the converted source rows and the output row, so it follows the wider of
    // them. In ARGB32 with both sides converted, a bilinear blit from 100 to 50 pixels has rows of
    // 101 pixels or 404 bytes, three rows in all, and the output row at byte 808.
    const int rowPixels = std::max(convertSource ? source.width : 0, convertDestination ? destination.width : 0) + 1;
    const size_t rowBytes = static_cast<size_t>(rowPixels) * workingBytes;
    const int sourceRows = convertSource ? (filter == kImageBlitBilinear ? 2 : 1) : 0;
    const int rowCount = sourceRows + (convertDestination ? 1 : 0);
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[rowBytes * rowCount]());
    ScaledRowCache cache;
    cache.slots[0] = buffer.get();
    // Point sampling has one source row, so both slots share its memory. Its keep value of -1
    // matches the empty tag of slot 0, so slot 1 is always the one filled and no stale tag can
    // refer to the shared memory.
    cache.slots[1] = buffer.get() + (sourceRows > 1 ? rowBytes : 0);
    uint8_t* outputRow = buffer.get() + rowBytes * sourceRows;

    const bool bilinear = filter == kImageBlitBilinear;
    const ImageScaleAxis horizontal =
        bilinear ? CalculateBilinearScaleAxis(source.width, destination.width) : CalculatePointScaleAxis(source.width, destination.width);
    const ImageScaleAxis vertical =
        bilinear ? CalculateBilinearScaleAxis(source.height, destination.height) : CalculatePointScaleAxis(source.height, destination.height);

    RowConversionJob job;
    job.count = static_cast<uint64_t>(destination.width);
    job.start = horizontal.start;
    job.step = horizontal.step;
    job.sourceCount = static_cast<uint32_t>(source.width);
    job.sourceBytesPerPixel = workingBytes;
    job.destinationBytesPerPixel = workingBytes;
    RowConversionJob output;
    output.source = outputRow;
    output.sourceBytesPerPixel = workingBytes;
    output.destinationBytesPerPixel = static_cast<uint8_t>(GetTextureFormatBytesPerPixel(destination.format));
    output.count = static_cast<uint64_t>(destination.width);

    uint32_t y = vertical.start;
    for (int i = 0; i < destination.height; ++i, y += vertical.step)
    {
        // A y of 0x28000 means row 2 with weight 0x8000, halfway to row 3. The clamp keeps the
        // position inside the image, and on the last row y1 repeats y0 so that no row past the end
        // is read.
        const int y0 = std::min(static_cast<int>(y >> 16), source.height - 1);
        const int y1 = y0 + 1 < source.height ? y0 + 1 : y0;
        if (convertSource)
        {
            // Each call names the other row as the one to keep. Otherwise the second call could
            // overwrite the memory job.source already points to.
            job.source = cache.Get(y0, bilinear ? y1 : -1, sourcePath, source, workingBytes);
            job.source2 = bilinear ? cache.Get(y1, y0, sourcePath, source, workingBytes) : job.source;
        }
        else
        {
            job.source = source.GetRow(y0);
            job.source2 = source.GetRow(y1);
        }
        job.destination = convertDestination ? outputRow : destination.GetRow(i);
        job.weight = y & 0xFFFF;
        sampler(job);
        if (convertDestination)
        {
            output.destination = destination.GetRow(i);
            destinationPath.ConvertRow(output);
        }
    }
}

// Scales in the floating-point format whenever just one side has one, so precision is lost after
// filtering and not before it. Both scaling filters end in the bilinear sampler here.
void BlitFloatImage(const ImageView& source, const ImageView& destination, int filter)
{
    const bool scaling =
        (source.width != destination.width || source.height != destination.height) && (filter == kImageBlitPoint || filter == kImageBlitBilinear);
    const bool sourceFloat = IsFloatImageFormat(source.format);
    const bool destinationFloat = IsFloatImageFormat(destination.format);
    if (!scaling)
    {
        RemapImage(source, destination);
        return;
    }
    if (sourceFloat && destinationFloat)
    {
        BlitFloatImageBilinear(source, destination);
    }
    else if (destinationFloat)
    {
        // The temporary has the source's size because conversion comes before scaling; in the
        // opposite case below it has the destination's size.
        ImageBuffer temporary(source.width, source.height, destination.format);
        RemapImage(source, temporary);
        BlitFloatImageBilinear(temporary, destination);
    }
    else
    {
        ImageBuffer temporary(destination.width, destination.height, source.format);
        BlitFloatImageBilinear(source, temporary);
        RemapImage(temporary, destination);
    }
}

void BlitFloatImageBilinear(const ImageView& source, const ImageView& destination)
{
    // The sampler is chosen by one format and reads and writes it directly, so callers have to
    // convert beforehand.
    if (source.format != destination.format)
    {
        ErrorString("Bilinear floating-point blitter is not supported for different pixel formats");
        return;
    }
    const RowRoutine sampler = GetFloatRowSampler(source.format);
    if (!sampler || !source.HasPixels() || !destination.HasPixels())
        return;
    const ImageScaleAxis horizontal = CalculateBilinearScaleAxis(source.width, destination.width);
    const ImageScaleAxis vertical = CalculateBilinearScaleAxis(source.height, destination.height);
    RowConversionJob job;
    job.count = static_cast<uint64_t>(destination.width);
    job.start = horizontal.start;
    job.step = horizontal.step;
    job.sourceCount = static_cast<uint32_t>(source.width);
    uint32_t y = vertical.start;
    for (int i = 0; i < destination.height; ++i, y += vertical.step)
    {
        const int upper = std::min(static_cast<int>(y >> 16), source.height - 1);
        job.source = source.GetRow(upper);
        job.source2 = source.GetRow(upper + 1 < source.height ? upper + 1 : upper);
        job.destination = destination.GetRow(i);
        // The same low 16 bits as in BlitImageScaled, turned into a fraction: 0x8000 becomes 0.5.
        job.weightFloat = static_cast<float>(y & 0xFFFF) * (1.0f / 65536.0f);
        sampler(job);
    }
}

namespace
{
// The image module's blit behind the pixel-format conversions.
bool BlitGraphicsFormatImage(TextureFormat sourceFormat, const void* source, size_t sourceRowBytes, TextureFormat destinationFormat,
                             void* destination, size_t destinationRowBytes, int width, int height)
{
    // The views take the row pitch as an int, so larger values are refused before the casts could
    // change them.
    constexpr size_t kMaxRowBytes = 0x7FFFFFFF;
    if (sourceRowBytes > kMaxRowBytes || destinationRowBytes > kMaxRowBytes)
        return false;
    const ImageView from(width, height, static_cast<int>(sourceRowBytes), sourceFormat, const_cast<void*>(source));
    const ImageView to(width, height, static_cast<int>(destinationRowBytes), destinationFormat, destination);
    if (!from.pixels || !to.pixels)
        return false;
    EnsureFormatConversions();
    // BlitImage returns nothing, so an unsupported conversion has to be found here for the caller
    // to receive false. Equal formats skip the test because they are copied without a path.
    if (sourceFormat != destinationFormat && !BuildConversionPath(sourceFormat, destinationFormat).IsUsable())
    {
        ReportRemapNotSupported(sourceFormat, destinationFormat);
        return false;
    }
    BlitImage(from, to, kImageBlitNone);
    return true;
}

void InstallImageGraphicsFormatServicesCallback(void*)
{
    InstallImageGraphicsFormatServices();
}

void UninstallImageGraphicsFormatServices(void*)
{
    // After cleanup the service holds null, so users of the pointer have to expect that.
    GetGraphicsFormatImageServices().blitImage = nullptr;
}
} // namespace

// Merely assigns the pointer, so calling it again, directly or through the registered callback,
// changes nothing.
void InstallImageGraphicsFormatServices()
{
    GetGraphicsFormatImageServices().blitImage = &BlitGraphicsFormatImage;
}

REGISTER_INIT_CLEANUP(InstallImageGraphicsFormatServicesCallback, UninstallImageGraphicsFormatServices, 0);
