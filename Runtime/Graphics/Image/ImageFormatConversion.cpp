/*
 * Finds and runs the routine that converts a row of pixels from one format to another. A table
 * indexed by source and destination format is built once, on first use, and holds a per-pixel
 * routine and sometimes a vector one for each direct pair. GetFormatConversion wraps an entry as a
 * RowRoutine, and BuildConversionPath chains two of them through an intermediate format when a
 * pair has no direct entry. Running a path then leads through the Call functions into the table
 * entry, with RunVectorizedRowConversion splitting the row between the two kinds of routine.
 */
#include "Runtime/Graphics/Image/ImageFormatConversion.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

#include "Runtime/Graphics/Image/ImageFormatConversionInternal.h"
#include "Runtime/Graphics/Image/PixelFormatDescription.h"
#include "Runtime/Math/Half.h"
#include "Runtime/Math/RGB9E5.h"

// All zeros until BuildFormatConversions fills it, so encoding to format 1001 gives right values
// only after the table has been built.
LuminanceTables g_ImageLuminanceTables;

namespace
{
// The 24 formats in the order of their table indices 1..24.
constexpr int kConvertibleFormats[kFormatConversionCount] = {5,  1001, 1,  7,  3,  1002, 2,  8,  1000, 13, 14, 4,
                                                             63, 62,   9,  18, 19, 23,   20, 6,  15,   16, 17, 22};

// Rows are sources and columns destinations, both by table index minus one. Only 0..23 are filled;
// the last row and column stay empty.
FormatConversionEntry g_FormatConversionTable[kFormatConversionTableSize][kFormatConversionTableSize];
// Table index (1..24, 0 for none) of formats 0..65 and 1000..1002.
uint8_t g_FormatIndexLow[66];
uint8_t g_FormatIndexHigh[3];
// Lets later callers skip the once_flag. It is set only after the whole build has finished.
std::atomic<bool> g_FormatConversionsBuilt{false};
std::once_flag g_FormatConversionsOnce;

// Format 6 to format 9 takes the alpha; values outside 0..1 are clamped to the
// 16-bit range and NaN gives 0, since an out-of-range float to integer
// conversion is undefined.
uint16_t ARGBFloatAlphaToR16(float alpha)
{
    const float scaled = alpha * 65535.0f;
    // Written as a negated comparison so that NaN, which fails every comparison, also ends here.
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= 65535.0f)
        return 65535;
    // Truncates: 0.5 becomes 32767.5 and is stored as 32767.
    return static_cast<uint16_t>(scaled);
}

// One instantiation per registered pair, with the branch chosen at compile time. The two pairs
// between 9 and 6 must be tested first, because the general branches would take them through 8
// bits.
template <int S, int D>
void ConvertPixelRow(const RowConversionJob& job)
{
    const uint8_t* src = static_cast<const uint8_t*>(job.source);
    uint8_t* dst = static_cast<uint8_t*>(job.destination);
    const size_t sourceStep = job.sourceBytesPerPixel;
    const size_t destinationStep = job.destinationBytesPerPixel;
    // The steps come from the job and not from S and D, so the caller must fill in both
    // bytes-per-pixel fields; a step of 0 would stay on the same pixel.
    for (uint64_t i = 0; i < job.count; ++i, src += sourceStep, dst += destinationStep)
    {
        if constexpr (S == 9 && D == 6)
        {
            // Keeps all 16 bits and spreads the value over all four channels, whereas DecodeColor8
            // would keep the top byte and put 255 in the missing channels.
            const float v = static_cast<float>(LoadImageU16(src)) / 65535.0f;
            for (int c = 0; c < 4; ++c)
                StoreImageFloat(dst + 4 * c, v);
        }
        else if constexpr (S == 6 && D == 9)
            StoreImageU16(dst, ARGBFloatAlphaToR16(LoadImageFloat(src)));
        else if constexpr (!IsFloatImageFormatNumber(S) && !IsFloatImageFormatNumber(D))
            EncodeColor8<D>(DecodeColor8<S>(src), dst);
        else if constexpr (!IsFloatImageFormatNumber(S))
        {
            const ConversionColor8 c = DecodeColor8<S>(src);
            float rgba[4];
            if constexpr (D == 22)
            {
                // Format 22 divides, while the others multiply by a rounded constant. The two can
                // differ in the last bit, so they are not interchangeable where results must match
                // exactly.
                rgba[0] = c.r / 255.0f;
                rgba[1] = c.g / 255.0f;
                rgba[2] = c.b / 255.0f;
            }
            else
            {
                rgba[0] = c.r * kByteToFloat;
                rgba[1] = c.g * kByteToFloat;
                rgba[2] = c.b * kByteToFloat;
            }
            rgba[3] = c.a * kByteToFloat;
            EncodeColorFloat<D>(rgba, dst);
        }
        else if constexpr (!IsFloatImageFormatNumber(D))
        {
            float rgba[4];
            DecodeColorFloat<S>(src, rgba);
            // ConversionColor8 starts with alpha but the float array ends with it, hence index 3
            // first.
            const ConversionColor8 c{ImageFloatToByte(rgba[3]), ImageFloatToByte(rgba[0]), ImageFloatToByte(rgba[1]),
                                     ImageFloatToByte(rgba[2])};
            EncodeColor8<D>(c, dst);
        }
        else
        {
            float rgba[4];
            DecodeColorFloat<S>(src, rgba);
            // Nothing is clamped in this branch, so values above 1 or below 0 reach the
            // destination's encoder.
            EncodeColorFloat<D>(rgba, dst);
        }
    }
}

// Returns the index counted from 1, with 0 for none: format 5 gives 1 and 1000 gives 9. It does
// not start the build, which lets registration use it while the build is still inside
// std::call_once.
int LookUpFormatIndex(int format)
{
    if (format >= 0 && format <= 65)
        return g_FormatIndexLow[format];
    if (format >= 1000 && format <= 1002)
        return g_FormatIndexHigh[format - 1000];
    return 0;
}

// Both formats must already have their index, since a 0 here would become -1 and miss the table.
// The per-pixel routine is stored even beside a vector one: it marks the pair as convertible and
// handles the pixels left over.
template <int S, int D>
void RegisterConversion(RowConversionFunction vector = nullptr, uint8_t groupSize = 0, uint8_t margin = 0)
{
    FormatConversionEntry& entry = g_FormatConversionTable[LookUpFormatIndex(S) - 1][LookUpFormatIndex(D) - 1];
    entry.perPixel = &ConvertPixelRow<S, D>;
    entry.vector = vector;
    entry.groupSize = groupSize;
    entry.margin = margin;
}

// The fold expression registers one per-pixel pair for each D, from left to right.
template <int S, int... D>
void RegisterConversionsFrom()
{
    (RegisterConversion<S, D>(), ...);
}

// Format 5 reaches each of the other 23 formats, and the two functions below give each of those a
// way back to 5. Two-step paths through ARGB32 depend on both halves, so removing a pair here
// breaks conversions that never name it.
void RegisterHubConversions()
{
    RegisterConversion<5, 1001>();
    RegisterConversion<5, 1>(&ConvertARGB32ToAlpha8Vector, 4, 0);
    RegisterConversion<5, 7>();
    RegisterConversion<5, 3>();
    RegisterConversion<5, 1002>();
    RegisterConversion<5, 2>();
    RegisterConversion<5, 8>();
    RegisterConversion<5, 1000>(&ConvertARGB32ToABGR32Vector, 4, 0);
    RegisterConversion<5, 13>();
    RegisterConversion<5, 14>(&ConvertARGB32ToBGRA32Vector, 4, 0);
    RegisterConversion<5, 4>(&ConvertARGB32ToRGBA32Vector, 4, 0);
    RegisterConversion<5, 63>(&ConvertARGB32ToR8Vector, 4, 0);
    RegisterConversionsFrom<5, 62, 9, 18, 19, 23>();
    RegisterConversion<5, 20>(&ConvertARGB32ToRGBAFloatVector, 4, 0);
    RegisterConversion<5, 6>(&ConvertARGB32ToARGBFloatVector, 4, 0);
    RegisterConversionsFrom<5, 15, 16, 17, 22>();
}

void RegisterIntegerConversions()
{
    RegisterConversion<1001, 5>(&ConvertL8ToARGB32Vector, 4, 0);
    RegisterConversionsFrom<1001, 7, 3, 2>();
    RegisterConversion<1, 5>();
    RegisterConversionsFrom<7, 5, 1001, 3, 2, 8>();
    // The 3-byte sources have a margin of 4 bytes, which holds the vector routine back from the
    // end of the row.
    RegisterConversion<3, 5>(&ConvertRGB24ToARGB32Vector, 4, 4);
    RegisterConversionsFrom<3, 1001, 7, 2>();
    RegisterConversionsFrom<1002, 5, 4>();
    RegisterConversionsFrom<2, 5, 1001, 7, 3, 1000>();
    RegisterConversion<8, 5>(&ConvertBGR24ToARGB32Vector, 4, 4);
    RegisterConversion<1000, 5>(&ConvertABGR32ToARGB32Vector, 4, 0);
    RegisterConversionsFrom<13, 5, 1000>();
    RegisterConversion<14, 5>(&ConvertBGRA32ToARGB32Vector, 4, 0);
    RegisterConversion<14, 1000>(&ConvertBGRA32ToABGR32Vector, 4, 0);
    RegisterConversion<14, 4>(&ConvertBGRA32ToRGBA32Vector, 4, 0);
    RegisterConversion<4, 5>(&ConvertRGBA32ToARGB32Vector, 4, 0);
    RegisterConversion<4, 1002>();
    RegisterConversion<4, 1000>(&ConvertRGBA32ToABGR32Vector, 4, 0);
    RegisterConversion<63, 5>(&ConvertR8ToARGB32Vector, 4, 0);
    RegisterConversion<63, 18>();
    RegisterConversionsFrom<62, 5, 19>();
    RegisterConversionsFrom<9, 5, 6>();
}

void RegisterFloatConversions()
{
    RegisterConversionsFrom<18, 5, 63, 19, 23, 20, 6, 15, 16, 17>();
    RegisterConversionsFrom<19, 5, 18, 23, 20, 6, 15, 16, 17>();
    RegisterConversionsFrom<23, 5, 18, 19, 20, 6, 15, 16, 17>();
    RegisterConversion<20, 5>(&ConvertRGBAFloatToARGB32Vector, 4, 0);
    // Format 20 is the intermediate between floating-point formats, so it needs a pair to and from
    // each of the others. Format 22, for example, is reached from 18 only through it.
    RegisterConversionsFrom<20, 18, 19, 23, 6, 15, 16, 17, 22>();
    RegisterConversionsFrom<6, 5, 9, 18, 19, 23, 20, 15, 16, 17>();
    RegisterConversionsFrom<15, 5, 18, 19, 23, 20, 6, 16, 17>();
    RegisterConversionsFrom<16, 5, 18, 19, 23, 20, 6, 15, 17>();
    RegisterConversionsFrom<17, 5, 18, 19, 23, 20, 6, 15, 16>();
    RegisterConversionsFrom<22, 5, 20>();
}

// The index arrays come first because registration looks formats up in them. Storing i + 1 leaves
// 0, the value of untouched elements, to mean no conversion.
void BuildFormatConversions()
{
    for (int i = 0; i < kFormatConversionCount; ++i)
    {
        const int format = kConvertibleFormats[i];
        if (format >= 1000)
            g_FormatIndexHigh[format - 1000] = static_cast<uint8_t>(i + 1);
        else
            g_FormatIndexLow[format] = static_cast<uint8_t>(i + 1);
    }
    for (int i = 0; i < 256; ++i)
    {
        const float value = static_cast<float>(i);
        // Each product is truncated on its own, so the three entries for white are 76, 149 and 29.
        // Their sum of 254 is the largest possible and fits a byte.
        g_ImageLuminanceTables.red[i] = static_cast<uint8_t>(value * 0.299f);
        g_ImageLuminanceTables.green[i] = static_cast<uint8_t>(value * 0.587f);
        g_ImageLuminanceTables.blue[i] = static_cast<uint8_t>(value * 0.114f);
    }
    RegisterHubConversions();
    RegisterIntegerConversions();
    RegisterFloatConversions();
}

// The context is the table entry itself, read at call time, so a routine put into the entry later
// is also used by a RowRoutine handed out earlier.
void CallPerPixelRoutine(const void* context, const RowConversionJob& job)
{
    static_cast<const FormatConversionEntry*>(context)->perPixel(job);
}

void CallVectorizedRoutine(const void* context, const RowConversionJob& job)
{
    RunVectorizedRowConversion(job, *static_cast<const FormatConversionEntry*>(context));
}
} // namespace

bool IsFloatImageFormat(TextureFormat format)
{
    return IsFloatImageFormatNumber(static_cast<int>(format));
}

// The acquire load pairs with the release store below: a thread that sees true also sees the
// finished table and index arrays.
void EnsureFormatConversions()
{
    if (g_FormatConversionsBuilt.load(std::memory_order_acquire))
        return;
    std::call_once(g_FormatConversionsOnce, [] {
        BuildFormatConversions();
        g_FormatConversionsBuilt.store(true, std::memory_order_release);
    });
}

int GetFormatConversionIndex(TextureFormat format)
{
    EnsureFormatConversions();
    return LookUpFormatIndex(static_cast<int>(format)) - 1;
}

// The indices are not checked, so a -1 from GetFormatConversionIndex must be rejected first. The
// reference is to the live shared entry, and no lock guards changes to it.
FormatConversionEntry& GetFormatConversionEntry(int sourceIndex, int destinationIndex)
{
    EnsureFormatConversions();
    return g_FormatConversionTable[sourceIndex][destinationIndex];
}

int CountDirectFormatConversions()
{
    EnsureFormatConversions();
    int count = 0;
    for (const auto& row : g_FormatConversionTable)
        for (const FormatConversionEntry& entry : row)
            count += entry.perPixel != nullptr;
    return count;
}

// Empty for an unknown format, for a pair without an entry and for two equal formats, as no pair
// is registered with itself.
RowRoutine GetFormatConversion(TextureFormat source, TextureFormat destination)
{
    const int s = GetFormatConversionIndex(source);
    const int d = GetFormatConversionIndex(destination);
    RowRoutine routine;
    if (s < 0 || d < 0)
        return routine;
    // The table can be read directly here, since the index lookups above have already built it.
    const FormatConversionEntry& entry = g_FormatConversionTable[s][d];
    if (!entry.perPixel)
        return routine;
    routine.function = entry.vector ? &CallVectorizedRoutine : &CallPerPixelRoutine;
    routine.context = &entry;
    return routine;
}

void RunVectorizedRowConversion(const RowConversionJob& job, const FormatConversionEntry& entry)
{
    const uint64_t group = entry.groupSize;
    uint64_t n = job.count;
    // The vector routine runs only for at least two whole groups: with groups of 4, 7 pixels go
    // per pixel and 8 do not. Testing for 0 first avoids a division by zero.
    if (group == 0 || n / group <= 1)
    {
        entry.perPixel(job);
        return;
    }
    if (entry.margin > 0)
    {
        const uint64_t margin = entry.margin;
        // Turns the margin into pixels, rounded up. For 4 bytes, a 3-byte source needs 2 pixels
        // and a 4-byte destination 1, so 2 are held back.
        const uint64_t sourcePixels = job.sourceBytesPerPixel ? (margin + job.sourceBytesPerPixel - 1) / job.sourceBytesPerPixel : 0;
        const uint64_t destinationPixels =
            job.destinationBytesPerPixel ? (margin + job.destinationBytesPerPixel - 1) / job.destinationBytesPerPixel : 0;
        const uint64_t reserve = std::max(sourcePixels, destinationPixels);
        n = n > reserve ? n - reserve : 0;
        if (n / group <= 1)
        {
            entry.perPixel(job);
            return;
        }
    }
    // With that reserve, 12 pixels leave n = 10: 8 go to the vector routine and the last 4 to the
    // per-pixel one.
    const uint64_t vectorCount = group * (n / group);
    RowConversionJob part = job;
    part.count = vectorCount;
    entry.vector(part);
    if (vectorCount == job.count)
        return;
    // The tail starts where the vector part ended; the other job fields stay as they were.
    part.source = static_cast<const uint8_t*>(job.source) + vectorCount * job.sourceBytesPerPixel;
    part.destination = static_cast<uint8_t*>(job.destination) + vectorCount * job.destinationBytesPerPixel;
    part.count = job.count - vectorCount;
    entry.perPixel(part);
}

ConversionPath::~ConversionPath()
{
    ReleaseTemp();
}

ConversionPath::ConversionPath(ConversionPath&& other) noexcept
    : m_TwoStep(other.m_TwoStep), m_First(other.m_First), m_Second(other.m_Second), m_Temp(other.m_Temp),
      m_TempCapacity(other.m_TempCapacity), m_IntermediateBytesPerPixel(other.m_IntermediateBytesPerPixel)
{
    // The buffer now has a new owner; without this both destructors would delete it. The routines
    // stay in the moved-from path, which can grow a new buffer.
    other.m_Temp = nullptr;
    other.m_TempCapacity = 0;
}

ConversionPath& ConversionPath::operator=(ConversionPath&& other) noexcept
{
    // Without this test, self-assignment would free the buffer and then lose it.
    if (this != &other)
    {
        ReleaseTemp();
        m_TwoStep = other.m_TwoStep;
        m_First = other.m_First;
        m_Second = other.m_Second;
        m_Temp = other.m_Temp;
        m_TempCapacity = other.m_TempCapacity;
        m_IntermediateBytesPerPixel = other.m_IntermediateBytesPerPixel;
        other.m_Temp = nullptr;
        other.m_TempCapacity = 0;
    }
    return *this;
}

void ConversionPath::ReleaseTemp()
{
    delete[] m_Temp;
    m_Temp = nullptr;
    m_TempCapacity = 0;
}

// Only ever grows, and does not keep the old pixels. For 100 pixels of 4 bytes it allocates 404
// bytes and zeroes those from offset 400. The spare pixel follows the reserved capacity, not the
// end of a later, shorter row.
void ConversionPath::ReserveTemp(int count)
{
    if (m_TempCapacity >= count)
        return;
    delete[] m_Temp;
    const size_t pixelBytes = m_IntermediateBytesPerPixel;
    m_Temp = new uint8_t[(static_cast<size_t>(count) + 1) * pixelBytes];
    std::memset(m_Temp + static_cast<size_t>(count) * pixelBytes, 0, pixelBytes);
    m_TempCapacity = count;
}

// Requires IsUsable(), as an empty routine would call through a null pointer. A two-step path
// writes to its own temporary row, so threads converting at the same time need a path each.
void ConversionPath::ConvertRow(const RowConversionJob& job)
{
    if (!m_TwoStep)
    {
        m_First(job);
        return;
    }
    ReserveTemp(static_cast<int>(job.count));
    RowConversionJob first = job;
    first.destination = m_Temp;
    first.destinationBytesPerPixel = m_IntermediateBytesPerPixel;
    m_First(first);
    RowConversionJob second = job;
    second.source = m_Temp;
    second.sourceBytesPerPixel = m_IntermediateBytesPerPixel;
    m_Second(second);
}

ConversionPath BuildConversionPath(TextureFormat source, TextureFormat destination)
{
    ConversionPath path;
    path.m_First = GetFormatConversion(source, destination);
    if (path.m_First)
        return path;
    // ARGB32 would cut floating-point values to 0..1 in 8 bits, so it is used only when at least
    // one side is not floating point.
    const TextureFormat intermediate = IsFloatImageFormat(source) && IsFloatImageFormat(destination) ? kTexFormatRGBAFloat : kTexFormatARGB32;
    path.m_TwoStep = true;
    // Either step can come back empty, for instance both for format 5 to itself, so the caller
    // must check IsUsable().
    path.m_First = GetFormatConversion(source, intermediate);
    path.m_Second = GetFormatConversion(intermediate, destination);
    path.m_IntermediateBytesPerPixel = GetPixelFormatDescription(intermediate).bytesPerPixel;
    return path;
}
