/*
 * Converts engine vertex channels and shader input types to Metal vertex formats, and wraps Metal
 * textures as render surfaces that native plug-ins can query. The conversions are table lookups;
 * for shader types, DescribeShaderType first reduces the type to a scalar kind, rows and columns,
 * and both shader conversions work from that shape. The surface functions go through the device
 * behind GetPlatformMetalDevice. Wrapping fills a MetalSurfaceBackend record, and the plug-in
 * functions later read it through BackendOf. A drawable stored at wrap time becomes a texture only
 * when a plug-in asks for the colour or resolve texture, so those queries modify the record.
 */
#include "PlatformDependent/rUderaVazuda/MetalGlue.h"

#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"

namespace
{
using mtl::DataType;
using mtl::VertexFormat;
// Marks combinations without a Metal format, so that a table lookup and a rejected argument give
// callers the same answer.
constexpr VertexFormat kNone = VertexFormat::Invalid;

// Per engine vertex format, dimensions 1 to 4.
constexpr VertexFormat kChannelFormats[kVertexFormatCount][4] = {
    {VertexFormat::Float, VertexFormat::Float2, VertexFormat::Float3, VertexFormat::Float4},
    {kNone, VertexFormat::Half2, VertexFormat::Half3, VertexFormat::Half4},
    {kNone, VertexFormat::UChar2Normalized, VertexFormat::UChar3Normalized, VertexFormat::UChar4Normalized},
    {kNone, VertexFormat::UChar2Normalized, VertexFormat::UChar3Normalized, VertexFormat::UChar4Normalized},
    {kNone, VertexFormat::Char2Normalized, VertexFormat::Char3Normalized, VertexFormat::Char4Normalized},
    {kNone, VertexFormat::UShort2Normalized, VertexFormat::UShort3Normalized, VertexFormat::UShort4Normalized},
    {kNone, VertexFormat::Short2Normalized, VertexFormat::Short3Normalized, VertexFormat::Short4Normalized},
    {kNone, VertexFormat::UChar2, VertexFormat::UChar3, VertexFormat::UChar4},
    {kNone, VertexFormat::Char2, VertexFormat::Char3, VertexFormat::Char4},
    {kNone, VertexFormat::UShort2, VertexFormat::UShort3, VertexFormat::UShort4},
    {kNone, VertexFormat::Short2, VertexFormat::Short3, VertexFormat::Short4},
    {VertexFormat::UInt, VertexFormat::UInt2, VertexFormat::UInt3, VertexFormat::UInt4},
    {VertexFormat::Int, VertexFormat::Int2, VertexFormat::Int3, VertexFormat::Int4},
};

// These values index kScalarBytes and kScalarFormats, so a new kind needs an entry at the same
// position in both and must stand before kScalarCount.
enum MetalScalar
{
    kScalarFloat,
    kScalarHalf,
    kScalarInt,
    kScalarUInt,
    kScalarShort,
    kScalarUShort,
    kScalarChar,
    kScalarUChar,
    kScalarBool,
    kScalarCount,
};

constexpr int kScalarBytes[kScalarCount] = {4, 2, 4, 4, 2, 2, 1, 1, 1};

// The vertex format of a scalar kind and component count 1 to 4.
constexpr VertexFormat kScalarFormats[kScalarCount][4] = {
    {VertexFormat::Float, VertexFormat::Float2, VertexFormat::Float3, VertexFormat::Float4},
    {VertexFormat::Half, VertexFormat::Half2, VertexFormat::Half3, VertexFormat::Half4},
    {VertexFormat::Int, VertexFormat::Int2, VertexFormat::Int3, VertexFormat::Int4},
    {VertexFormat::UInt, VertexFormat::UInt2, VertexFormat::UInt3, VertexFormat::UInt4},
    {VertexFormat::Short, VertexFormat::Short2, VertexFormat::Short3, VertexFormat::Short4},
    {VertexFormat::UShort, VertexFormat::UShort2, VertexFormat::UShort3, VertexFormat::UShort4},
    {VertexFormat::Char, VertexFormat::Char2, VertexFormat::Char3, VertexFormat::Char4},
    {VertexFormat::UChar, VertexFormat::UChar2, VertexFormat::UChar3, VertexFormat::UChar4},
    {kNone, kNone, kNone, kNone},
};

// A vector is one column of 1 to 4 rows, so Float3 is rows 3, columns 1. The other fields carry no
// meaning unless known is true.
struct ShaderTypeShape
{
    bool known;
    MetalScalar scalar;
    int rows;
    int columns;
};

// Classifies by ranges of enumerator values, so it relies on the members of each DataType family
// being numbered consecutively: one to four components for vectors, 2x2 to 4x4 for matrices.
ShaderTypeShape DescribeShaderType(DataType type)
{
    const uint32_t value = static_cast<uint32_t>(type);
    auto in = [value](DataType first, DataType last)
    { return value >= static_cast<uint32_t>(first) && value <= static_cast<uint32_t>(last); };
    // Use this only after a range test has matched: the subtraction is unsigned and would wrap for
    // a value below first.
    auto offset = [value](DataType first) { return static_cast<int>(value - static_cast<uint32_t>(first)); };
    // Matrices in the order 2x2, 2x3, 2x4, 3x2, ... (columns x rows).
    auto matrix = [](MetalScalar scalar, int index) { return ShaderTypeShape{true, scalar, 2 + index % 3, 2 + index / 3}; };
    if (in(DataType::Float, DataType::Float4))
        return {true, kScalarFloat, 1 + offset(DataType::Float), 1};
    // Float2x3 has index 1 and becomes 3 rows by 2 columns; Float3x2 has index 3 and becomes 2
    // rows by 3 columns.
    if (in(DataType::Float2x2, DataType::Float4x4))
        return matrix(kScalarFloat, offset(DataType::Float2x2));
    if (in(DataType::Half, DataType::Half4))
        return {true, kScalarHalf, 1 + offset(DataType::Half), 1};
    if (in(DataType::Half2x2, DataType::Half4x4))
        return matrix(kScalarHalf, offset(DataType::Half2x2));
    const struct
    {
        DataType first;
        MetalScalar scalar;
    } vectors[] = {{DataType::Int, kScalarInt},     {DataType::UInt, kScalarUInt}, {DataType::Short, kScalarShort},
                   {DataType::UShort, kScalarUShort}, {DataType::Char, kScalarChar}, {DataType::UChar, kScalarUChar},
                   {DataType::Bool, kScalarBool}};
    // Each family covers four consecutive values; UInt3 lies 2 above UInt and so gets 3 rows.
    for (const auto& family : vectors)
        if (value >= static_cast<uint32_t>(family.first) && value < static_cast<uint32_t>(family.first) + 4)
            return {true, family.scalar, 1 + offset(family.first), 1};
    // With rows at 0, the callers' rows - 1 index would be -1, which is why they test known first.
    return {false, kScalarFloat, 0, 0};
}

// Gives the smallest power of two that is not below value: 12 becomes 16, 16 stays 16, and 1 or
// less becomes 1. The largest size passed here is 64, for a 4x4 float matrix, so the doubling
// cannot overflow.
int RoundUpToPowerOfTwo(int value)
{
    int power = 1;
    while (power < value)
        power *= 2;
    return power;
}
} // namespace

mtl::VertexFormat MetalVertexFormatForChannel(int vertexFormat, int dimension)
{
    // Both indices are checked before the lookup. The dimension counts from 1, so dimension 3
    // reads column 2.
    if (vertexFormat < 0 || vertexFormat >= kVertexFormatCount || dimension < 1 || dimension > 4)
        return kNone;
    return kChannelFormats[vertexFormat][dimension - 1];
}

mtl::VertexFormat MetalVertexFormatForShaderType(mtl::DataType type)
{
    const ShaderTypeShape shape = DescribeShaderType(type);
    if (!shape.known || shape.columns != 1)
        return kNone;
    switch (shape.scalar)
    {
    case kScalarFloat:
    case kScalarInt:
    case kScalarUInt: return kScalarFormats[shape.scalar][shape.rows - 1];
    // A single component is refused although kScalarFormats has an entry for it: UShort gives
    // Invalid, UShort2 gives its own format.
    case kScalarHalf:
    case kScalarUShort:
    case kScalarUChar: return shape.rows >= 2 ? kScalarFormats[shape.scalar][shape.rows - 1] : kNone;
    // Signed short, char and bool inputs end here, whatever their component count.
    default: return kNone;
    }
}

// The size is written on every path, so the pointer must not be null. Float3 takes 4 x 3 = 12
// bytes and reports 16; Float3x3 takes 36 and reports 64. Matrices and booleans still report a
// size although their format is Invalid.
mtl::VertexFormat MetalVertexFormatAndSizeForShaderType(mtl::DataType type, int* size)
{
    const ShaderTypeShape shape = DescribeShaderType(type);
    if (!shape.known)
    {
        *size = 0;
        return kNone;
    }
    *size = RoundUpToPowerOfTwo(kScalarBytes[shape.scalar] * shape.rows * shape.columns);
    return shape.columns == 1 ? kScalarFormats[shape.scalar][shape.rows - 1] : kNone;
}

namespace
{
MetalSurfaceBackend* BackendOf(RenderSurfaceBase* surface)
{
    return surface != nullptr ? GetPlatformMetalDevice().SurfaceBackend(surface) : nullptr;
}

// A pending drawable becomes a texture the first time one is asked for: the
// resolve texture when the surface has one, else the colour texture.
void AcquirePendingDrawable(MetalSurfaceBackend& backend)
{
    if (backend.pendingDrawable == nullptr)
        return;
    void* texture = GetPlatformMetalDevice().DrawableTexture(backend.pendingDrawable);
    // Cleared so that later queries return the stored texture instead of asking the device for the
    // drawable's texture again.
    backend.pendingDrawable = nullptr;
    // A resolve texture set at wrap time also tells that the surface is anti-aliased: the
    // drawable's texture then replaces the resolve target, and the multisampled colour texture
    // stays as it is.
    if (backend.resolveOrStencilTexture != nullptr)
        backend.resolveOrStencilTexture = texture;
    else
        backend.texture = texture;
}

void* PluginMetalBundle()
{
    return GetPlatformMetalDevice().FrameworkBundle();
}
void* PluginMetalDevice()
{
    return GetPlatformMetalDevice().Device();
}
void* PluginCurrentCommandBuffer()
{
    return GetPlatformMetalDevice().CurrentCommandBuffer();
}
void* PluginCurrentCommandEncoder()
{
    return GetPlatformMetalDevice().CurrentCommandEncoder();
}
void PluginEndCurrentCommandEncoder()
{
    GetPlatformMetalDevice().EndCurrentCommandEncoder();
}
void* PluginCurrentRenderPassDescriptor()
{
    return GetPlatformMetalDevice().CopyCurrentRenderPassDescriptor();
}
MetalSurfaceBackend* PluginRenderSurfaceBackend(RenderSurfaceBase* surface)
{
    return BackendOf(surface);
}
void* PluginTextureFromRenderSurface(RenderSurfaceBase* surface)
{
    MetalSurfaceBackend* backend = BackendOf(surface);
    if (backend == nullptr)
        return nullptr;
    AcquirePendingDrawable(*backend);
    return backend->texture;
}
void* PluginAAResolvedTextureFromRenderSurface(RenderSurfaceBase* surface)
{
    MetalSurfaceBackend* backend = BackendOf(surface);
    // The slot holds either a resolve or a stencil texture. Depth surfaces are wrapped without a
    // drawable and so are never back buffers, which keeps their stencil texture from being
    // returned here.
    if (backend == nullptr || !backend->isBackBuffer)
        return nullptr;
    AcquirePendingDrawable(*backend);
    return backend->resolveOrStencilTexture;
}
void* PluginStencilTextureFromRenderSurface(RenderSurfaceBase* surface)
{
    MetalSurfaceBackend* backend = BackendOf(surface);
    if (backend == nullptr || backend->isBackBuffer)
        return nullptr;
    return backend->resolveOrStencilTexture;
}

// The entries are positional and must follow the member order of MetalPluginInterface, since
// several have the same signature and a swap would still compile.
const MetalPluginInterface kMetalPluginTable = {
    &PluginMetalBundle,
    &PluginMetalDevice,
    &PluginCurrentCommandBuffer,
    &PluginCurrentCommandEncoder,
    &PluginEndCurrentCommandEncoder,
    &PluginCurrentRenderPassDescriptor,
    &PluginRenderSurfaceBackend,
    &PluginTextureFromRenderSurface,
    &PluginAAResolvedTextureFromRenderSurface,
    &PluginStencilTextureFromRenderSurface,
};
} // namespace

const MetalPluginInterface& GetMetalPluginInterface()
{
    return kMetalPluginTable;
}

void RegisterMetalPluginInterfaces()
{
    IVeltoInterfaces* registry = GetPluginInterfaceRegistry();
    // The cast only satisfies the registry's void* parameter. The table is a const object, so
    // nobody may write through this pointer.
    void* table = const_cast<MetalPluginInterface*>(&kMetalPluginTable);
    registry->AddInterface(&kMetalPluginInterfaceGUID, table);
    registry->AddInterface(&kMetalPluginInterfaceV2GUID, table);
}

uint32_t MetalWrappedSurfaceFlags(bool textureIsMemoryless)
{
    const bool supported = GetPlatformMetalDevice().SupportsMemorylessTextures();
    return textureIsMemoryless && supported ? kMetalSurfaceMemoryless : 0u;
}

namespace
{
// Shared by colour and depth wrapping. An existing surface is reset before it is filled, so it
// lets go of its old drawable and textures first.
RenderSurfaceBase* WrapMetalSurface(RenderSurfaceBase* existing, bool color, void* texture, void* resolveOrStencil, void* pendingDrawable)
{
    if (!Seam<IPlatformMetalDevice>::IsInstalled())
        return nullptr;
    IPlatformMetalDevice& device = GetPlatformMetalDevice();
    RenderSurfaceBase* surface = existing;
    if (surface != nullptr)
        device.ResetRenderSurface(surface);
    else
        surface = device.CreateRenderSurface(color);
    if (surface == nullptr)
        return nullptr;
    MetalSurfaceFromTexture fill;
    fill.color = color;
    // The id must be obtained before registering, because the texture is stored in the resource
    // table under it.
    fill.resourceID = device.TextureResourceId(surface, texture);
    device.RegisterResource(fill.resourceID, texture);
    fill.pixelFormat = device.TexturePixelFormat(texture);
    fill.flags = kMetalFillGivenSurface | MetalWrappedSurfaceFlags(device.IsTextureMemoryless(texture));
    fill.backend.texture = texture;
    fill.backend.resolveOrStencilTexture = resolveOrStencil;
    fill.backend.pendingDrawable = pendingDrawable;
    // Only a pending drawable marks the back buffer. The flag is kept separately because the
    // drawable pointer is cleared on first use, while the surface remains the back buffer.
    fill.backend.isBackBuffer = pendingDrawable != nullptr;
    return device.CreateRenderSurfaceFromTexture(surface, fill);
}
} // namespace

RenderSurfaceBase* WrapMetalColorSurface(RenderSurfaceBase* existing, void* texture, void* resolveTexture, void* pendingDrawable)
{
    return WrapMetalSurface(existing, true, texture, resolveTexture, pendingDrawable);
}

RenderSurfaceBase* WrapMetalDepthSurface(RenderSurfaceBase* existing, void* depthTexture, void* stencilTexture)
{
    return WrapMetalSurface(existing, false, depthTexture, stencilTexture, nullptr);
}

void DestroyMetalDisplaySurface(RenderSurfaceBase* surface)
{
    if (!Seam<IPlatformMetalDevice>::IsInstalled() || surface == nullptr)
        return;
    IPlatformMetalDevice& device = GetPlatformMetalDevice();
    // The id is read from the surface, so the texture has to go before the surface is destroyed.
    // An id of 0 means there is no texture to delete.
    if (surface->textureID.m_ID != 0)
        device.DeleteTexture(surface->textureID);
    device.DestroyRenderSurface(surface);
}
