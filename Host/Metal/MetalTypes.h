/*
 * Holds the plain enumerations, option bits and small value structs that the memory-backed device
 * and its callers pass to each other; the one function packs resource options. The first namespace
 * block numbers its enumerators by position, counting up from zero, while the second writes the
 * numbers out because they are stored, compared and printed in command logs and validation
 * messages. The enumerations are scoped and 32 bits wide, so turning one into a number or into
 * another enumeration takes an explicit cast. The structs are aggregates with defaults, which lets
 * descriptors be filled with nested braces.
 */
#pragma once

#include <cstdint>

// The Metal framework's vertex formats and shader data types as the engine
// names them (namespace mtl). No Metal device runs on this platform: the
// enumerations let the engine's Metal-side tables be built and checked; the
// values are this project's own.
namespace mtl
{
// Values follow position: UChar2 is 1 and Float is 28. A format inserted in the middle renumbers
// those after it, here and in AttributeFormat, which is the same type.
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
    // Within a scalar type the vectors follow the scalar directly, so Half + 2 is Half3. The float
    // and half matrices come after Float4 and Half4, so the rule stops at four components.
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

// The Metal framework's enumerations as the memory-backed device (Metal.h)
// takes them, with the framework's own numeric values, so that values the
// engine stores or compares (pixel formats in pass keys, load actions in
// render-surface records) mean the same as on the platform.
namespace mtl
{
// The numbers have gaps, so a cast integer may match no enumerator. Code that takes a format needs
// an answer for that case, as LayoutOf gives zero bytes per block for 999.
enum class PixelFormat : uint32_t
{
    Invalid = 0,
    A8Unorm = 1,
    R8Unorm = 10, R8Unorm_sRGB = 11, R8Snorm = 12, R8Uint = 13, R8Sint = 14,
    R16Unorm = 20, R16Snorm = 22, R16Uint = 23, R16Sint = 24, R16Float = 25,
    RG8Unorm = 30, RG8Unorm_sRGB = 31, RG8Snorm = 32, RG8Uint = 33, RG8Sint = 34,
    B5G6R5Unorm = 40, A1BGR5Unorm = 41, ABGR4Unorm = 42, BGR5A1Unorm = 43,
    R32Uint = 53, R32Sint = 54, R32Float = 55,
    RG16Unorm = 60, RG16Snorm = 62, RG16Uint = 63, RG16Sint = 64, RG16Float = 65,
    RGBA8Unorm = 70, RGBA8Unorm_sRGB = 71, RGBA8Snorm = 72, RGBA8Uint = 73, RGBA8Sint = 74,
    BGRA8Unorm = 80, BGRA8Unorm_sRGB = 81,
    RGB10A2Unorm = 90, RGB10A2Uint = 91, RG11B10Float = 92, RGB9E5Float = 93, BGR10A2Unorm = 94,
    RG32Uint = 103, RG32Sint = 104, RG32Float = 105,
    RGBA16Unorm = 110, RGBA16Snorm = 112, RGBA16Uint = 113, RGBA16Sint = 114, RGBA16Float = 115,
    RGBA32Uint = 123, RGBA32Sint = 124, RGBA32Float = 125,
    BC1_RGBA = 130, BC1_RGBA_sRGB = 131, BC2_RGBA = 132, BC2_RGBA_sRGB = 133, BC3_RGBA = 134, BC3_RGBA_sRGB = 135,
    BC4_RUnorm = 140, BC4_RSnorm = 141, BC5_RGUnorm = 142, BC5_RGSnorm = 143,
    BC6H_RGBFloat = 150, BC6H_RGBUfloat = 151, BC7_RGBAUnorm = 152, BC7_RGBAUnorm_sRGB = 153,
    PVRTC_RGB_2BPP = 160, PVRTC_RGB_2BPP_sRGB = 161, PVRTC_RGB_4BPP = 162, PVRTC_RGB_4BPP_sRGB = 163,
    PVRTC_RGBA_2BPP = 164, PVRTC_RGBA_2BPP_sRGB = 165, PVRTC_RGBA_4BPP = 166, PVRTC_RGBA_4BPP_sRGB = 167,
    EAC_R11Unorm = 170, EAC_R11Snorm = 172, EAC_RG11Unorm = 174, EAC_RG11Snorm = 176,
    EAC_RGBA8 = 178, EAC_RGBA8_sRGB = 179,
    ETC2_RGB8 = 180, ETC2_RGB8_sRGB = 181, ETC2_RGB8A1 = 182, ETC2_RGB8A1_sRGB = 183,
    // ASTC is the exception to sRGB being the linear value plus one: each sRGB entry lies 18 below
    // its LDR twin, for example 186 and 204 for 4x4, or 200 and 218 for 12x12.
    ASTC_4x4_sRGB = 186, ASTC_5x4_sRGB = 187, ASTC_5x5_sRGB = 188, ASTC_6x5_sRGB = 189, ASTC_6x6_sRGB = 190,
    ASTC_8x5_sRGB = 192, ASTC_8x6_sRGB = 193, ASTC_8x8_sRGB = 194, ASTC_10x5_sRGB = 195, ASTC_10x6_sRGB = 196,
    ASTC_10x8_sRGB = 197, ASTC_10x10_sRGB = 198, ASTC_12x10_sRGB = 199, ASTC_12x12_sRGB = 200,
    ASTC_4x4_LDR = 204, ASTC_5x4_LDR = 205, ASTC_5x5_LDR = 206, ASTC_6x5_LDR = 207, ASTC_6x6_LDR = 208,
    ASTC_8x5_LDR = 210, ASTC_8x6_LDR = 211, ASTC_8x8_LDR = 212, ASTC_10x5_LDR = 213, ASTC_10x6_LDR = 214,
    ASTC_10x8_LDR = 215, ASTC_10x10_LDR = 216, ASTC_12x10_LDR = 217, ASTC_12x12_LDR = 218,
    GBGR422 = 240, BGRG422 = 241,
    Depth16Unorm = 250, Depth32Float = 252, Stencil8 = 253, Depth24Unorm_Stencil8 = 255,
    Depth32Float_Stencil8 = 260, X32_Stencil8 = 261, X24_Stencil8 = 262,
    // The largest value is 555, so a packed key needs at least 10 bits for a format; 8 bits
    // already fail at Depth32Float_Stencil8, which is 260.
    BGRA10_XR = 552, BGRA10_XR_sRGB = 553, BGR10_XR = 554, BGR10_XR_sRGB = 555,
};

enum class LoadAction : uint32_t { DontCare = 0, Load = 1, Clear = 2 };
enum class StoreAction : uint32_t
{
    // Unknown defers the choice: the pass is opened with it and the encoder is given the real
    // action before endEncoding.
    DontCare = 0, Store = 1, MultisampleResolve = 2, StoreAndMultisampleResolve = 3, Unknown = 4,
    CustomSampleDepthStore = 5,
};
// Shared is zero, so plain resource options of 0 mean shared storage with the default CPU cache,
// and the CPU can reach the contents.
enum class StorageMode : uint32_t { Shared = 0, Managed = 1, Private = 2, Memoryless = 3 };
enum class PurgeableState : uint32_t { KeepCurrent = 1, NonVolatile = 2, Volatile = 3, Empty = 4 };
enum class CPUCacheMode : uint32_t { DefaultCache = 0, WriteCombined = 1 };
// Resource options: the CPU cache mode in bits 0-3, the storage mode in bits 4-7.
using ResourceOptions = uint32_t;
constexpr ResourceOptions kResourceStorageModeShift = 4;
// Private gives 2 << 4 = 0x20, and with WriteCombined 0x21. The cache mode must stay below 16 or
// it would run into the storage bits.
constexpr ResourceOptions ResourceOptionsFor(StorageMode mode, CPUCacheMode cache = CPUCacheMode::DefaultCache)
{
    return (static_cast<uint32_t>(mode) << kResourceStorageModeShift) | static_cast<uint32_t>(cache);
}
enum class TextureType : uint32_t
{
    Type1D = 0, Type1DArray = 1, Type2D = 2, Type2DArray = 3, Type2DMultisample = 4, TypeCube = 5,
    TypeCubeArray = 6, Type3D = 7,
};
using TextureUsage = uint32_t;
// Unknown is the absence of bits, so it has to be compared with ==; testing it with & always gives
// zero. The others combine with |, as ShaderRead and RenderTarget make 5.
constexpr TextureUsage kTextureUsageUnknown = 0;
constexpr TextureUsage kTextureUsageShaderRead = 1;
constexpr TextureUsage kTextureUsageShaderWrite = 2;
constexpr TextureUsage kTextureUsageRenderTarget = 4;
constexpr TextureUsage kTextureUsagePixelFormatView = 0x10;

enum class PrimitiveType : uint32_t { Point = 0, Line = 1, LineStrip = 2, Triangle = 3, TriangleStrip = 4 };
enum class IndexType : uint32_t { UInt16 = 0, UInt32 = 1 };
// The numbers work as a bit set of less 1, equal 2 and greater 4: LessEqual is 1 + 2, NotEqual is
// 1 + 4 and Always is all three.
enum class CompareFunction : uint32_t
{
    Never = 0, Less = 1, Equal = 2, LessEqual = 3, Greater = 4, NotEqual = 5, GreaterEqual = 6, Always = 7,
};
enum class StencilOperation : uint32_t
{
    Keep = 0, Zero = 1, Replace = 2, IncrementClamp = 3, DecrementClamp = 4, Invert = 5, IncrementWrap = 6,
    DecrementWrap = 7,
};
enum class BlendFactor : uint32_t
{
    Zero = 0, One = 1, SourceColor = 2, OneMinusSourceColor = 3, SourceAlpha = 4, OneMinusSourceAlpha = 5,
    DestinationColor = 6, OneMinusDestinationColor = 7, DestinationAlpha = 8, OneMinusDestinationAlpha = 9,
    SourceAlphaSaturated = 10, BlendColor = 11, OneMinusBlendColor = 12, BlendAlpha = 13, OneMinusBlendAlpha = 14,
};
enum class BlendOperation : uint32_t { Add = 0, Subtract = 1, ReverseSubtract = 2, Min = 3, Max = 4 };
using ColorWriteMask = uint32_t;
constexpr ColorWriteMask kColorWriteMaskAll = 0xF; // red 8, green 4, blue 2, alpha 1
enum class CullMode : uint32_t { None = 0, Front = 1, Back = 2 };
enum class Winding : uint32_t { Clockwise = 0, CounterClockwise = 1 };
enum class TessellationPartitionMode : uint32_t { Pow2 = 0, Integer = 1, FractionalOdd = 2, FractionalEven = 3 };
enum class TessellationFactorStepFunction : uint32_t { Constant = 0, PerPatch = 1, PerInstance = 2, PerPatchAndPerInstance = 3 };
enum class TessellationFactorFormat : uint32_t { Half = 0 };
// None takes zero here, so UInt16 is 1 where IndexType has 0. A cast between the two enumerations
// picks the wrong index width.
enum class TessellationControlPointIndexType : uint32_t { None = 0, UInt16 = 1, UInt32 = 2 };
enum class TriangleFillMode : uint32_t { Fill = 0, Lines = 1 };
enum class SamplerMinMagFilter : uint32_t { Nearest = 0, Linear = 1 };
// Nearest is 1 here and 0 in SamplerMinMagFilter, because NotMipmapped comes first; map between
// them by name, not by cast.
enum class SamplerMipFilter : uint32_t { NotMipmapped = 0, Nearest = 1, Linear = 2 };
enum class SamplerAddressMode : uint32_t
{
    ClampToEdge = 0, MirrorClampToEdge = 1, Repeat = 2, MirrorRepeat = 3, ClampToZero = 4,
};
enum class VertexStepFunction : uint32_t { Constant = 0, PerVertex = 1, PerInstance = 2, PerPatch = 3, PerPatchControlPoint = 4 };
// A kernel's stage input: the formats are numbered as the vertex formats.
using AttributeFormat = VertexFormat;
enum class StepFunction : uint32_t
{
    Constant = 0, PerVertex = 1, PerInstance = 2, PerPatch = 3, PerPatchControlPoint = 4,
    ThreadPositionInGridX = 5, ThreadPositionInGridY = 6, ThreadPositionInGridXIndexed = 7, ThreadPositionInGridYIndexed = 8,
};
// Values rise with progress and Error comes last, so a buffer that has finished either way
// compares as Completed or greater.
enum class CommandBufferStatus : uint32_t
{
    NotEnqueued = 0, Enqueued = 1, Committed = 2, Scheduled = 3, Completed = 4, Error = 5,
};
// The feature sets the engine probes with supportsFeatureSet:.
enum class FeatureSet : uint32_t
{
    // Numbers mix families and versions, so a greater value does not mean a more capable GPU:
    // iOS_GPUFamily1_v3 is 5, iOS_GPUFamily3_v1 is 4.
    iOS_GPUFamily1_v1 = 0, iOS_GPUFamily2_v1 = 1, iOS_GPUFamily1_v2 = 2, iOS_GPUFamily2_v2 = 3,
    iOS_GPUFamily3_v1 = 4, iOS_GPUFamily1_v3 = 5, iOS_GPUFamily2_v3 = 6, iOS_GPUFamily3_v2 = 7,
};

struct Origin { uint32_t x = 0, y = 0, z = 0; };
// Depth defaults to 1 so that a two-dimensional size needs only width and height; a default Size
// is still empty because those two are 0.
struct Size { uint32_t width = 0, height = 0, depth = 1; };
struct Region { Origin origin; Size size; };
struct ScissorRect { uint32_t x = 0, y = 0, width = 0, height = 0; };
struct Viewport { double originX = 0, originY = 0, width = 0, height = 0, znear = 0, zfar = 1; };
// Components stay in red, green, blue, alpha order whatever the byte order of the attachment, so a
// BGRA target stores them swapped.
struct ClearColor { double red = 0, green = 0, blue = 0, alpha = 0; };
struct Range { uint32_t location = 0, length = 0; };
} // namespace mtl
