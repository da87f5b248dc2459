#pragma once

#include <cstdint>

// The Metal framework's vertex formats and shader data types as the engine
// names them (namespace mtl). No Metal device runs on this platform: the
// enumerations let the engine's Metal-side tables be built and checked; the
// values are this project's own.
namespace mtl
{
enum class VertexFormat : uint32_t
{
    Invalid = 0,
    UChar2, UChar3, UChar4,
    Char2, Char3, Char4,
    UChar2Normalized, UChar3Normalized, UChar4Normalized,
    Char2Normalized, Char3Normalized, Char4Normalized,
    UShort2, UShort3, UShort4,
    Short2, Short3, Short4,
    UShort2Normalized, UShort3Normalized, UShort4Normalized,
    Short2Normalized, Short3Normalized, Short4Normalized,
    Half2, Half3, Half4,
    Float, Float2, Float3, Float4,
    Int, Int2, Int3, Int4,
    UInt, UInt2, UInt3, UInt4,
    UChar, Char, UShort, Short, Half,
};

// Scalars, vectors of 2 to 4 and the matrices columns x rows (FloatCxR).
enum class DataType : uint32_t
{
    None = 0,
    Float, Float2, Float3, Float4,
    Float2x2, Float2x3, Float2x4, Float3x2, Float3x3, Float3x4, Float4x2, Float4x3, Float4x4,
    Half, Half2, Half3, Half4,
    Half2x2, Half2x3, Half2x4, Half3x2, Half3x3, Half3x4, Half4x2, Half4x3, Half4x4,
    Int, Int2, Int3, Int4,
    UInt, UInt2, UInt3, UInt4,
    Short, Short2, Short3, Short4,
    UShort, UShort2, UShort3, UShort4,
    Char, Char2, Char3, Char4,
    UChar, UChar2, UChar3, UChar4,
    Bool, Bool2, Bool3, Bool4,
};
} // namespace mtl
