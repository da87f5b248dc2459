/*
 * Creates and destroys the vertex declarations that the cache holds, and translates channel
 * layouts and shader data types into Metal vertex formats. Engine channels go through a table
 * indexed by format and dimension. Data types go through FindDataTypeRun, which serves both the
 * format lookup and the size lookup, so the two agree on which types are supported.
 */
#include "Runtime/GfxDevice/Metal/VertexDeclarationMetal.h"

#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Allocator/MemoryLabels.h"

VertexDeclaration* VertexDeclarationCacheMetal::CreateVertexDecl(const VertexChannelsInfo& channels)
{
    // Built in place in labelled memory, so it must be released through DestroyVertexDecl and not
    // with delete.
    void* memory = VELTO_MALLOC_ALIGNED(kMemGfxDevice, sizeof(VertexDeclarationMetal), 8);
    return new (memory) VertexDeclarationMetal(channels);
}

void VertexDeclarationCacheMetal::DestroyVertexDecl(VertexDeclaration* declaration)
{
    if (!declaration)
        return;
    // Mirrors the creation: the destructor is called by hand, then the memory is freed under the
    // same label. Null is ignored.
    declaration->~VertexDeclaration();
    VELTO_FREE(kMemGfxDevice, declaration);
}

namespace
{
// Data types come in runs of one to four components from the scalar's value.
struct DataTypeRun
{
    // The run's first value; the two- to four-component types follow it directly.
    mtl::DataType scalar;
    mtl::VertexFormat formats[4];
    uint32_t componentSize;
};
// Finds the run holding the type and writes its component count, 1 to 4. When no run matches it
// returns null and leaves components untouched.
const DataTypeRun* FindDataTypeRun(mtl::DataType type, uint32_t* components)
{
    using F = mtl::VertexFormat;
    using T = mtl::DataType;
    static const DataTypeRun kRuns[] = {
        {T::Float, {F::Float, F::Float2, F::Float3, F::Float4}, 4},     {T::Half, {F::Half, F::Half2, F::Half3, F::Half4}, 2},
        {T::Int, {F::Int, F::Int2, F::Int3, F::Int4}, 4},               {T::UInt, {F::UInt, F::UInt2, F::UInt3, F::UInt4}, 4},
        {T::Short, {F::Short, F::Short2, F::Short3, F::Short4}, 2},     {T::UShort, {F::UShort, F::UShort2, F::UShort3, F::UShort4}, 2},
        {T::Char, {F::Char, F::Char2, F::Char3, F::Char4}, 1},          {T::UChar, {F::UChar, F::UChar2, F::UChar3, F::UChar4}, 1},
    };
    const uint32_t value = static_cast<uint32_t>(type);
    for (const DataTypeRun& run : kRuns)
    {
        const uint32_t first = static_cast<uint32_t>(run.scalar);
        // A value of first + 2 lies in the run and means 3 components; first + 4 is already
        // outside it.
        if (value >= first && value < first + 4)
        {
            *components = value - first + 1;
            return &run;
        }
    }
    return nullptr;
}
} // namespace

mtl::VertexFormat GetMetalVertexFormatForDataType(mtl::DataType type)
{
    uint32_t components = 0;
    const DataTypeRun* run = FindDataTypeRun(type, &components);
    return run != nullptr ? run->formats[components - 1] : mtl::VertexFormat::Invalid;
}

uint32_t GetMetalDataTypeSize(mtl::DataType type)
{
    uint32_t components = 0;
    const DataTypeRun* run = FindDataTypeRun(type, &components);
    if (run == nullptr)
        return 0;
    // Doubles from 1 until the type fits: Float3 needs 12 bytes and gives 16, Half3 needs 6 and
    // gives 8, Char3 needs 3 and gives 4.
    uint32_t size = 1;
    while (size < run->componentSize * components)
        size <<= 1;
    return size;
}

mtl::VertexFormat GetMetalVertexFormat(const ChannelInfo& channel)
{
    using F = mtl::VertexFormat;
    // Per engine format: the formats of dimensions 1 to 4.
    static const F kFormats[13][4] = {
        {F::Float, F::Float2, F::Float3, F::Float4},
        {F::Half, F::Half2, F::Half3, F::Half4},
        {F::Invalid, F::Invalid, F::Invalid, F::UChar4Normalized},
        {F::Invalid, F::UChar2Normalized, F::UChar3Normalized, F::UChar4Normalized},
        {F::Invalid, F::Char2Normalized, F::Char3Normalized, F::Char4Normalized},
        {F::Invalid, F::UShort2Normalized, F::UShort3Normalized, F::UShort4Normalized},
        {F::Invalid, F::Short2Normalized, F::Short3Normalized, F::Short4Normalized},
        {F::UChar, F::UChar2, F::UChar3, F::UChar4},
        {F::Char, F::Char2, F::Char3, F::Char4},
        {F::UShort, F::UShort2, F::UShort3, F::UShort4},
        {F::Short, F::Short2, F::Short3, F::Short4},
        {F::UInt, F::UInt2, F::UInt3, F::UInt4},
        {F::Int, F::Int2, F::Int3, F::Int4},
    };
    // Keeps both indices inside the 13 by 4 table. Pairs within it can still be Invalid, such as
    // format 2 with any dimension but 4, or a normalised format with dimension 1.
    if (channel.format >= 13 || channel.dimension < 1 || channel.dimension > 4)
        return F::Invalid;
    // Dimensions count from 1 and columns from 0: format 5 with dimension 2 reads row 5, column 1,
    // UShort2Normalized.
    return kFormats[channel.format][channel.dimension - 1];
}
