#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Graphics/TextureFormat/FormatTypes.h"

// Row conversions between the 24 texture formats the CPU can convert: 1-9,
// 13-20, 22, 23, 62, 63 and 1000-1002. One rule set for every pair: channels
// map by name, a missing channel is set to its maximum (except Alpha8 to
// ARGB32, whose colour is black), widening replicates the top bits, narrowing
// truncates, floats go to 8 bits clamped and rounded, half floats go through
// the shared float-to-half table and the shared-exponent format through
// DecodeRGB9E5 / EncodeRGB9E5.

// The one record every row routine receives. The samplers of the scaling
// blits also read the second source row, the 16.16 start and step and the
// vertical weight.
struct RowConversionJob
{
    void* destination = nullptr;
    const void* source = nullptr;
    const void* source2 = nullptr;
    uint8_t destinationBytesPerPixel = 0;
    uint8_t sourceBytesPerPixel = 0;
    uint64_t count = 0;
    uint32_t start = 0;
    uint32_t step = 0;
    // Samplers only: pixels in a source row, so that no sample reads past it.
    uint32_t sourceCount = 0;
    union
    {
        uint32_t weight; // 16-bit fraction
        float weightFloat;
    };

    RowConversionJob() : weight(0) {}
};

typedef void (*RowConversionFunction)(const RowConversionJob& job);

struct FormatConversionEntry
{
    RowConversionFunction perPixel = nullptr; // null: no direct conversion
    RowConversionFunction vector = nullptr;   // whole groups of pixels
    uint8_t groupSize = 0;                    // pixels per vector step
    uint8_t margin = 0;                       // bytes the vector routine may touch past its last group
};

constexpr int kFormatConversionCount = 24;
constexpr int kFormatConversionTableSize = 25;

// A row routine and its context; empty when there is no conversion.
struct RowRoutine
{
    void (*function)(const void* context, const RowConversionJob& job) = nullptr;
    const void* context = nullptr;

    explicit operator bool() const { return function != nullptr; }
    void operator()(const RowConversionJob& job) const { function(context, job); }
};

// Formats 6, 15-20, 22 and 23.
bool IsFloatImageFormat(TextureFormat format);

// Builds the table the first time; any thread may call it, concurrent first
// callers wait for the one build.
void EnsureFormatConversions();
// 0..23, or -1 for a format outside the 24. The lookups below build the
// table first when no one has.
int GetFormatConversionIndex(TextureFormat format);
// The entry of a pair of table indices, for tests that put a double in it
// (and restore it).
FormatConversionEntry& GetFormatConversionEntry(int sourceIndex, int destinationIndex);
// Number of pairs with a direct conversion.
int CountDirectFormatConversions();
RowRoutine GetFormatConversion(TextureFormat source, TextureFormat destination);

// Runs the vector routine on the whole groups it can take safely and the
// per-pixel routine on the rest.
void RunVectorizedRowConversion(const RowConversionJob& job, const FormatConversionEntry& entry);

// A conversion of one or two steps: directly, or through RGBAFloat when both
// formats are floating point and through ARGB32 otherwise. Owns the
// temporary row of intermediate pixels.
class ConversionPath
{
public:
    ConversionPath() = default;
    ~ConversionPath();
    ConversionPath(const ConversionPath&) = delete;
    ConversionPath& operator=(const ConversionPath&) = delete;

    bool IsUsable() const { return m_First && (!m_TwoStep || m_Second); }
    bool IsTwoStep() const { return m_TwoStep; }
    void ConvertRow(const RowConversionJob& job);
    // Grows the temporary row to count pixels and a zeroed spare one.
    void ReserveTemp(int count);
    void ReleaseTemp();

private:
    friend ConversionPath BuildConversionPath(TextureFormat source, TextureFormat destination);

    bool m_TwoStep = false;
    RowRoutine m_First;
    RowRoutine m_Second;
    uint8_t* m_Temp = nullptr;
    int m_TempCapacity = 0;
    uint8_t m_IntermediateBytesPerPixel = 0;

public:
    ConversionPath(ConversionPath&& other) noexcept;
    ConversionPath& operator=(ConversionPath&& other) noexcept;
};

ConversionPath BuildConversionPath(TextureFormat source, TextureFormat destination);
