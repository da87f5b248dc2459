/*
 * Tests the Metal glue in two parts: vertex-format conversions checked against tables, and surface
 * handling checked against a fake device. The fixture installs the fake in the platform device
 * seam, and the glue's wrap, destroy and plug-in table functions then call into it. The fake logs
 * most calls in one list, whose order the tests compare, so they clear it between steps. It also
 * keeps what each surface it made was filled with. Textures and other Metal objects are just
 * addresses of its int members, since identity is all that the glue passes on.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PlatformDependent/rUderaVazuda/DisplayGlue.h"
#include "PlatformDependent/rUderaVazuda/MetalGlue.h"
#include "PlatformDependent/rUderaVazuda/Tests/TextureMesaTestSupport.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/PlayerSettings/MemorylessDepth.h"
#include "Runtime/Misc/PlayerSettings/Tests/PlayerSettingsTestSupport.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"

// The Metal device's vertex-format conversions, as whole tables.
namespace
{
using mtl::DataType;
using mtl::VertexFormat;
// The expected answer both for a combination with no vertex format and for arguments out of range.
constexpr VertexFormat kNone = VertexFormat::Invalid;

TEST(MetalGlueFormats, EveryEngineChannelFormatAndDimension)
{
    // Rows are engine formats in numeric order and columns are 1 to 4 components. The
    // one-component column is filled in the first row and the last two alone, so a single Float16
    // channel has no format. Rows 2 and 3 are equal because two engine formats share the
    // normalized byte formats.
    const std::vector<std::vector<VertexFormat>> expected = {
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
    // An engine format added without a row stops the test here, before the loop could index past
    // the table.
    ASSERT_EQ(expected.size(), static_cast<size_t>(kVertexFormatCount));
    for (int format = 0; format < kVertexFormatCount; ++format)
        for (int dimension = 1; dimension <= 4; ++dimension)
            EXPECT_EQ(MetalVertexFormatForChannel(format, dimension), expected[format][dimension - 1]) << format << " x" << dimension;
    // The loop takes formats by number. These named ones check that the numbers still stand for
    // the rows they are meant to.
    EXPECT_EQ(MetalVertexFormatForChannel(kVertexFormatFloat16, 1), kNone);
    EXPECT_EQ(MetalVertexFormatForChannel(kVertexFormatColor, 3), VertexFormat::UChar3Normalized);
    EXPECT_EQ(MetalVertexFormatForChannel(kVertexFormatSInt32, 1), VertexFormat::Int);
    // Each pair steps just outside one range: formats -1 and 13 around the 13 rows, then
    // dimensions 0 and 5 around 1 to 4.
    for (const auto& outside : {std::vector<int>{-1, 1}, {13, 1}, {0, 0}, {0, 5}})
        EXPECT_EQ(MetalVertexFormatForChannel(outside[0], outside[1]), kNone);
}

TEST(MetalGlueFormats, EveryShaderTypeAsAVertexFormatAndWithItsSize)
{
    const struct
    {
        DataType type;
        // The answer of MetalVertexFormatForShaderType, which has no format for some types that
        // the sized lookup does know: Half, Short2 and Char3 are Invalid here.
        VertexFormat input;
        // The answer of MetalVertexFormatAndSizeForShaderType. Despite the name it also holds
        // vectors, such as Short3.
        VertexFormat scalar;
        // Size in bytes, with three-component vectors taking the room of four: Float3 is 16 and
        // not 12, Half3 is 8 and not 6, Char3 is 4 and not 3. Types without a vertex format still
        // have a size.
        int size;
    } cases[] = {
        {DataType::None, kNone, kNone, 0},
        {DataType::Float, VertexFormat::Float, VertexFormat::Float, 4},
        {DataType::Float2, VertexFormat::Float2, VertexFormat::Float2, 8},
        {DataType::Float3, VertexFormat::Float3, VertexFormat::Float3, 16},
        {DataType::Float4, VertexFormat::Float4, VertexFormat::Float4, 16},
        {DataType::Float2x2, kNone, kNone, 16},
        {DataType::Float2x3, kNone, kNone, 32},
        {DataType::Float3x3, kNone, kNone, 64},
        {DataType::Float4x4, kNone, kNone, 64},
        {DataType::Half, kNone, VertexFormat::Half, 2},
        {DataType::Half2, VertexFormat::Half2, VertexFormat::Half2, 4},
        {DataType::Half3, VertexFormat::Half3, VertexFormat::Half3, 8},
        {DataType::Half4, VertexFormat::Half4, VertexFormat::Half4, 8},
        {DataType::Half3x3, kNone, kNone, 32},
        {DataType::Int, VertexFormat::Int, VertexFormat::Int, 4},
        {DataType::Int3, VertexFormat::Int3, VertexFormat::Int3, 16},
        {DataType::UInt, VertexFormat::UInt, VertexFormat::UInt, 4},
        {DataType::UInt4, VertexFormat::UInt4, VertexFormat::UInt4, 16},
        {DataType::Short, kNone, VertexFormat::Short, 2},
        {DataType::Short2, kNone, VertexFormat::Short2, 4},
        {DataType::Short3, kNone, VertexFormat::Short3, 8},
        {DataType::UShort, kNone, VertexFormat::UShort, 2},
        {DataType::UShort2, VertexFormat::UShort2, VertexFormat::UShort2, 4},
        {DataType::UShort4, VertexFormat::UShort4, VertexFormat::UShort4, 8},
        {DataType::Char, kNone, VertexFormat::Char, 1},
        {DataType::Char3, kNone, VertexFormat::Char3, 4},
        {DataType::UChar, kNone, VertexFormat::UChar, 1},
        {DataType::UChar2, VertexFormat::UChar2, VertexFormat::UChar2, 2},
        {DataType::UChar3, VertexFormat::UChar3, VertexFormat::UChar3, 4},
        {DataType::Bool, kNone, kNone, 1},
        {DataType::Bool3, kNone, kNone, 4},
    };
    for (const auto& c : cases)
    {
        const int type = static_cast<int>(c.type);
        EXPECT_EQ(MetalVertexFormatForShaderType(c.type), c.input) << type;
        // Starts at a value that no case expects, so a lookup that leaves the size unwritten
        // fails, even for None, whose size is 0.
        int size = -1;
        EXPECT_EQ(MetalVertexFormatAndSizeForShaderType(c.type, &size), c.scalar) << type;
        EXPECT_EQ(size, c.size) << type;
    }
}
} // namespace

namespace
{
// A Metal device that writes down its calls and knows two surfaces.
class RecordingMetalDevice final : public IPlatformMetalDevice
{
public:
    void* FrameworkBundle() override { return Note("bundle", &bundle); }
    void* Device() override { return Note("device", &device); }
    void* CurrentCommandBuffer() override { return Note("command buffer", &commandBuffer); }
    void* CurrentCommandEncoder() override { return Note("encoder", &encoder); }
    void EndCurrentCommandEncoder() override { calls.push_back("end encoder"); }
    void* CopyCurrentRenderPassDescriptor() override { return Note("pass", &pass); }
    // Hands out a pointer to the live record, because the glue writes to it when it acquires a
    // drawable. For a surface made here it points into the vector, so it holds until the next
    // surface is made or destroyed. Null means an unknown surface. The call is not logged.
    MetalSurfaceBackend* SurfaceBackend(RenderSurfaceBase* surface) override
    {
        if (surface == backBufferSurface)
            return &backBuffer;
        if (surface == depthSurface)
            return &depth;
        for (Made& made : surfaces)
            if (made.surface.get() == surface)
                return &made.fill.backend;
        return nullptr;
    }
    // Logged on each call, so the number of "acquire" entries is the number of times a drawable
    // was fetched.
    void* DrawableTexture(void* drawable) override
    {
        calls.push_back("acquire");
        return drawable == &drawableObject ? &drawableTexture : nullptr;
    }
    bool SupportsMemorylessTextures() override { return memoryless; }

    // The device owns the surface and the caller gets a plain pointer. The surface is allocated on
    // its own, so that pointer stays good when the vector grows, until DestroyRenderSurface.
    RenderSurfaceBase* CreateRenderSurface(bool color) override
    {
        calls.push_back(color ? "create colour" : "create depth");
        surfaces.push_back(Made{std::make_unique<RenderSurfaceBase>(), {}});
        surfaces.back().surface->isColor = color;
        return surfaces.back().surface.get();
    }
    // Clears the backend and leaves textureID alone, which is how a re-wrapped surface can keep
    // its id.
    void ResetRenderSurface(RenderSurfaceBase* surface) override
    {
        calls.push_back("reset");
        Find(surface).fill.backend = MetalSurfaceBackend();
    }
    // A surface that has an id keeps it. Otherwise the next number is taken, so the first three
    // new surfaces get 40, 41 and 42.
    TextureID TextureResourceId(RenderSurfaceBase* surface, void*) override
    {
        calls.push_back("resource id");
        return surface->textureID.m_ID != 0 ? surface->textureID : TextureID(nextID++);
    }
    void RegisterResource(TextureID id, void* object) override
    {
        calls.push_back("register " + std::to_string(id.m_ID));
        registered[id.m_ID] = object;
    }
    // Two different numbers are enough to show that a fill carries the format of the texture it
    // was given.
    uint32_t TexturePixelFormat(void* texture) override { return texture == &depthTexture ? 260u : 80u; }
    bool IsTextureMemoryless(void* texture) override { return texture == &memorylessTexture; }
    // Keeps the whole fill for the tests and copies id, colour flag and flags to the surface, so a
    // test can check either side.
    RenderSurfaceBase* CreateRenderSurfaceFromTexture(RenderSurfaceBase* surface, const MetalSurfaceFromTexture& fill) override
    {
        calls.push_back("fill");
        Find(surface).fill = fill;
        surface->textureID = fill.resourceID;
        surface->isColor = fill.color;
        surface->flags = fill.flags;
        return surface;
    }
    // Dropping the entry lets a test see that nothing stays registered under the id.
    void DeleteTexture(TextureID id) override
    {
        calls.push_back("delete " + std::to_string(id.m_ID));
        registered.erase(id.m_ID);
    }
    // Returns right after the erase, since the iterator is invalid from then on. A surface not
    // made here is logged and otherwise ignored.
    void DestroyRenderSurface(RenderSurfaceBase* surface) override
    {
        calls.push_back("destroy");
        for (auto it = surfaces.begin(); it != surfaces.end(); ++it)
            if (it->surface.get() == surface)
            {
                surfaces.erase(it);
                return;
            }
    }

    void* Note(const char* call, void* answer)
    {
        calls.push_back(call);
        return answer;
    }

    // These ints are never read for their values; each gives a distinct address to serve as a
    // handle.
    int bundle = 0, device = 0, commandBuffer = 0, encoder = 0, pass = 0;
    int drawableObject = 0, drawableTexture = 0, resolveTexture = 0, depthTexture = 0, stencilTexture = 0;
    RenderSurfaceBase* backBufferSurface = nullptr;
    RenderSurfaceBase* depthSurface = nullptr;
    MetalSurfaceBackend backBuffer;
    MetalSurfaceBackend depth;
    bool memoryless = false;
    std::vector<std::string> calls;

    // The surfaces this device made, with what each was filled with.
    struct Made
    {
        std::unique_ptr<RenderSurfaceBase> surface;
        MetalSurfaceFromTexture fill;
    };
    // Returns a reference, so an unknown surface is reported as a test failure and answered with a
    // shared dummy record. The reference is good until the vector changes.
    Made& Find(RenderSurfaceBase* surface)
    {
        for (Made& made : surfaces)
            if (made.surface.get() == surface)
                return made;
        ADD_FAILURE() << "a surface this device did not make";
        static Made none;
        return none;
    }
    std::vector<Made> surfaces;
    std::map<uint32_t, void*> registered;
    // Starts above 0 because an id of 0 means that the surface has none.
    uint32_t nextID = 40;
    int colorTexture = 0, proxyTexture = 0, memorylessTexture = 0;
};

// Prepares two surfaces that the fake knows without having made them, a back buffer and a depth
// surface. Tests of the table can use these directly, and tests of wrapping make their own.
class MetalGlueTableTest : public testing::Test
{
protected:
    Seam<IPlatformMetalDevice>::ScopedOverride m_IPlatformMetalDeviceSeam;
    void SetUp() override
    {
        m_Device.backBufferSurface = &m_BackBufferSurface;
        m_Device.depthSurface = &m_DepthSurface;
        m_Device.backBuffer.isBackBuffer = true;
        m_Device.depth.texture = &m_Device.depthTexture;
        // One field serves two roles: the resolve texture on a back buffer, the stencil texture on
        // a depth surface. The table's entries tell them apart by isBackBuffer.
        m_Device.depth.resolveOrStencilTexture = &m_Device.stencilTexture;
        m_IPlatformMetalDeviceSeam.Install(&m_Device);
    }

    RecordingMetalDevice m_Device;
    RenderSurfaceBase m_BackBufferSurface{};
    RenderSurfaceBase m_DepthSurface{};
};

TEST_F(MetalGlueTableTest, OneTableUnderBothIdentifiersWithItsEntriesInOrder)
{
    RegisterMetalPluginInterfaces();
    IVeltoInterfaces* registry = GetPluginInterfaceRegistry();
    const MetalPluginInterface* table = &GetMetalPluginInterface();
    // Both identifiers must lead to the very same table, not to equal copies.
    EXPECT_EQ(registry->FindInterfaceByHalves(0x992C8EAEA95811E5ULL, 0x9A62C4B5B9876117ULL), table);
    EXPECT_EQ(registry->FindInterfaceByHalves(0x29F8F3D03833465EULL, 0x92138551C15D823DULL), table);
    EXPECT_EQ(table->MetalBundle(), &m_Device.bundle);
    EXPECT_EQ(table->MetalDevice(), &m_Device.device);
    EXPECT_EQ(table->CurrentCommandBuffer(), &m_Device.commandBuffer);
    EXPECT_EQ(table->CurrentCommandEncoder(), &m_Device.encoder);
    table->EndCurrentCommandEncoder();
    EXPECT_EQ(table->CurrentRenderPassDescriptor(), &m_Device.pass);
    EXPECT_EQ(table->RenderSurfaceBackend(&m_DepthSurface), &m_Device.depth);
    // The backend lookup is missing from the list because the fake does not log it.
    EXPECT_EQ(m_Device.calls, std::vector<std::string>({"bundle", "device", "command buffer", "encoder", "end encoder", "pass"}));
}

TEST_F(MetalGlueTableTest, SurfaceTexturesAcquireAPendingDrawableFirst)
{
    const MetalPluginInterface& table = GetMetalPluginInterface();
    // Without a resolve texture the drawable's texture is the colour texture.
    m_Device.backBuffer.pendingDrawable = &m_Device.drawableObject;
    // The backend has no texture yet, so this request acquires the drawable and stores its texture
    // as the colour texture. Clearing pendingDrawable is what keeps the next request from
    // acquiring again.
    EXPECT_EQ(table.TextureFromRenderSurface(&m_BackBufferSurface), &m_Device.drawableTexture);
    EXPECT_EQ(m_Device.backBuffer.pendingDrawable, nullptr);
    EXPECT_EQ(table.TextureFromRenderSurface(&m_BackBufferSurface), &m_Device.drawableTexture);
    EXPECT_EQ(m_Device.calls, std::vector<std::string>({"acquire"}));

    // With one, the drawable's texture becomes the resolve texture.
    int colorTexture = 0;
    // With a colour texture of its own, the surface is now like a multisampled back buffer that
    // resolves into the drawable.
    m_Device.backBuffer.texture = &colorTexture;
    m_Device.backBuffer.resolveOrStencilTexture = &m_Device.resolveTexture;
    m_Device.backBuffer.pendingDrawable = &m_Device.drawableObject;
    // The acquisition has replaced resolveTexture with the drawable's texture, and the colour
    // texture is left as it was.
    EXPECT_EQ(table.AAResolvedTextureFromRenderSurface(&m_BackBufferSurface), &m_Device.drawableTexture);
    EXPECT_EQ(table.TextureFromRenderSurface(&m_BackBufferSurface), &colorTexture);
    EXPECT_EQ(m_Device.calls, std::vector<std::string>({"acquire", "acquire"}));

    // Entry 9 answers none for a surface that is not the back buffer, entry
    // 10 none for the back buffer.
    EXPECT_EQ(table.AAResolvedTextureFromRenderSurface(&m_DepthSurface), nullptr);
    EXPECT_EQ(table.StencilTextureFromRenderSurface(&m_BackBufferSurface), nullptr);
    EXPECT_EQ(table.StencilTextureFromRenderSurface(&m_DepthSurface), &m_Device.stencilTexture);
    EXPECT_EQ(table.TextureFromRenderSurface(&m_DepthSurface), &m_Device.depthTexture);
    RenderSurfaceBase unknown{};
    // The device has no backend for this surface, and the table turns that into a null texture.
    EXPECT_EQ(table.TextureFromRenderSurface(&unknown), nullptr);
}

TEST_F(MetalGlueTableTest, MemorylessTexturesAreFlaggedOnlyWhenTheDeviceSupportsThem)
{
    // The argument says whether the texture is memoryless. The flag needs that and a device with
    // support: of the calls here, just true on a supporting device gives 0x2000.
    EXPECT_EQ(MetalWrappedSurfaceFlags(true), 0u);
    EXPECT_FALSE(DisplayDeviceSupportsMemoryless());
    m_Device.memoryless = true;
    EXPECT_EQ(MetalWrappedSurfaceFlags(true), 0x2000u);
    EXPECT_EQ(MetalWrappedSurfaceFlags(false), 0u);
    EXPECT_TRUE(DisplayDeviceSupportsMemoryless());
    // With no device installed the flags fall back to 0 and the table's entries still answer, with
    // null.
    m_IPlatformMetalDeviceSeam.Install(nullptr);
    EXPECT_EQ(MetalWrappedSurfaceFlags(true), 0u);
    const MetalPluginInterface& table = GetMetalPluginInterface();
    EXPECT_EQ(table.MetalDevice(), nullptr);
    EXPECT_EQ(table.TextureFromRenderSurface(&m_BackBufferSurface), nullptr);
}

TEST_F(MetalGlueTableTest, WrapsMakeASurfaceUnderTheTexturesResourceIdAndResetOneGiven)
{
    using Calls = std::vector<std::string>;
    RecordingMetalDevice& device = m_Device;
    const struct
    {
        const char* name;
        bool color;
        void* texture;
        void* resolveOrStencil;
        void* pendingDrawable;
        uint32_t pixelFormat;
    } cases[] = {
        {"back buffer with resolve texture", true, &device.proxyTexture, &device.resolveTexture, &device.drawableObject, 80},
        {"plain colour texture", true, &device.colorTexture, nullptr, nullptr, 80},
        {"depth with stencil", false, &device.depthTexture, &device.stencilTexture, nullptr, 260},
    };
    // Follows the fake's own counter: each wrap of a new surface takes one id, so the three cases
    // get 40, 41 and 42.
    uint32_t id = 40;
    for (const auto& c : cases)
    {
        device.calls.clear();
        RenderSurfaceBase* surface = c.color ? WrapMetalColorSurface(nullptr, c.texture, c.resolveOrStencil, c.pendingDrawable)
                                             : WrapMetalDepthSurface(nullptr, c.texture, c.resolveOrStencil);
        ASSERT_NE(surface, nullptr) << c.name;
        // The order matters: the id has to exist before the texture is registered under it, and
        // the fill carries that id.
        EXPECT_EQ(device.calls, Calls({c.color ? "create colour" : "create depth", "resource id", "register " + std::to_string(id), "fill"}))
            << c.name;
        // Valid for this round alone, as the next wrap adds to the vector that holds it.
        const MetalSurfaceFromTexture& fill = device.Find(surface).fill;
        EXPECT_EQ(fill.color, c.color) << c.name;
        EXPECT_EQ(fill.dimension, kTexDim2D) << c.name;
        EXPECT_EQ(fill.resourceID.m_ID, id) << c.name;
        EXPECT_EQ(fill.pixelFormat, c.pixelFormat) << c.name;
        EXPECT_EQ(fill.flags, kMetalFillGivenSurface) << c.name;
        EXPECT_EQ(fill.backend.texture, c.texture) << c.name;
        EXPECT_EQ(fill.backend.resolveOrStencilTexture, c.resolveOrStencil) << c.name;
        EXPECT_EQ(fill.backend.pendingDrawable, c.pendingDrawable) << c.name;
        // Nothing tells the wrap directly that a surface is the back buffer; being given a
        // drawable is what makes it one.
        EXPECT_EQ(fill.backend.isBackBuffer, c.pendingDrawable != nullptr) << c.name;
        EXPECT_EQ(device.registered[id], c.texture) << c.name;
        EXPECT_EQ(surface->textureID.m_ID, id) << c.name;
        ++id;
    }

    // A display made again: the surface given is reset and filled in place,
    // keeping its id, and its new texture is registered under it.
    RenderSurfaceBase* back = device.surfaces[0].surface.get();
    device.calls.clear();
    // The second wrap passes no resolve texture, and the reset sees to it that the one from the
    // first wrap does not linger.
    EXPECT_EQ(WrapMetalColorSurface(back, &device.colorTexture, nullptr, &device.drawableObject), back);
    EXPECT_EQ(device.calls, Calls({"reset", "resource id", "register 40", "fill"}));
    EXPECT_EQ(back->textureID.m_ID, 40u);
    EXPECT_EQ(device.registered[40], &device.colorTexture);
    EXPECT_EQ(device.Find(back).fill.backend.resolveOrStencilTexture, nullptr);
    // Still the three surfaces from the loop, so the re-wrap made no new one.
    EXPECT_EQ(device.surfaces.size(), 3u);

    // Without the device nothing is made.
    m_IPlatformMetalDeviceSeam.Install(nullptr);
    // Null comes back both for a new surface and for one that already exists.
    EXPECT_EQ(WrapMetalColorSurface(nullptr, &device.colorTexture, nullptr, nullptr), nullptr);
    EXPECT_EQ(WrapMetalDepthSurface(back, &device.depthTexture, nullptr), nullptr);
    // Without a device the call does nothing, so the fake still holds its three surfaces.
    DestroyMetalDisplaySurface(back);
    EXPECT_EQ(device.surfaces.size(), 3u);
}

TEST_F(MetalGlueTableTest, AWrappedBackBufferFetchesItsDrawableWhenItsTextureIsFirstAskedFor)
{
    const MetalPluginInterface& table = GetMetalPluginInterface();
    // Given a colour texture, a resolve texture and a drawable, the surface is a multisampled back
    // buffer whose drawable is still pending.
    RenderSurfaceBase* back = WrapMetalColorSurface(nullptr, &m_Device.proxyTexture, &m_Device.resolveTexture, &m_Device.drawableObject);
    RenderSurfaceBase* depth = WrapMetalDepthSurface(nullptr, &m_Device.depthTexture, &m_Device.stencilTexture);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(depth, nullptr);
    // Drops the entries logged by the two wraps, so that the list below holds acquisitions alone.
    m_Device.calls.clear();
    // Entry 8 acquires first: the drawable's texture replaces the resolve
    // texture, the multisampled texture stays the colour texture.
    EXPECT_EQ(table.TextureFromRenderSurface(back), &m_Device.proxyTexture);
    EXPECT_EQ(table.AAResolvedTextureFromRenderSurface(back), &m_Device.drawableTexture);
    EXPECT_EQ(m_Device.calls, std::vector<std::string>({"acquire"}));
    EXPECT_EQ(table.StencilTextureFromRenderSurface(back), nullptr);
    EXPECT_EQ(table.StencilTextureFromRenderSurface(depth), &m_Device.stencilTexture);
    EXPECT_EQ(table.AAResolvedTextureFromRenderSurface(depth), nullptr);
    EXPECT_EQ(table.TextureFromRenderSurface(depth), &m_Device.depthTexture);
    // Four more requests, on both surfaces, have not fetched the drawable again.
    EXPECT_EQ(m_Device.calls, std::vector<std::string>({"acquire"}));
}

TEST_F(MetalGlueTableTest, AWrappedMemorylessTextureIsFlaggedOnlyOnADeviceWithMemorylessStorage)
{
    const struct
    {
        bool deviceSupports;
        bool memorylessTexture;
        // kMetalFillGivenSurface is expected in every case, and 0x2000 joins it when both
        // conditions hold.
        uint32_t flags;
    } cases[] = {
        {true, true, kMetalFillGivenSurface | 0x2000u},
        {true, false, kMetalFillGivenSurface},
        {false, true, kMetalFillGivenSurface},
    };
    for (const auto& c : cases)
    {
        m_Device.memoryless = c.deviceSupports;
        // Each round wraps a new surface, so no flags can carry over from the round before.
        RenderSurfaceBase* surface =
            WrapMetalDepthSurface(nullptr, c.memorylessTexture ? &m_Device.memorylessTexture : &m_Device.depthTexture, nullptr);
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(m_Device.Find(surface).fill.flags, c.flags) << c.deviceSupports << c.memorylessTexture;
        // The flags are checked in the fill and again on the surface, which took them from it.
        EXPECT_EQ(surface->flags, c.flags) << c.deviceSupports << c.memorylessTexture;
    }
}

TEST_F(MetalGlueTableTest, DestroyingASurfaceReleasesItsTextureFirst)
{
    RenderSurfaceBase* surface = WrapMetalColorSurface(nullptr, &m_Device.colorTexture, nullptr, nullptr);
    ASSERT_NE(surface, nullptr);
    // Made straight from the device and not through a wrap, so it was given no resource id.
    RenderSurfaceBase* empty = m_Device.CreateRenderSurface(false);
    m_Device.calls.clear();
    DestroyMetalDisplaySurface(surface);
    // The texture has to go first, because its id is read from the surface, which is gone after
    // "destroy".
    EXPECT_EQ(m_Device.calls, std::vector<std::string>({"delete 40", "destroy"}));
    EXPECT_EQ(m_Device.registered.count(40), 0u);
    // A surface without a resource id has no texture to let go of.
    m_Device.calls.clear();
    DestroyMetalDisplaySurface(empty);
    DestroyMetalDisplaySurface(nullptr);
    // One entry for two calls: the surface without an id skips the delete, and null is ignored
    // altogether.
    EXPECT_EQ(m_Device.calls, std::vector<std::string>({"destroy"}));
    EXPECT_TRUE(m_Device.surfaces.empty());
}

TEST_F(MetalGlueTableTest, MemorylessDepthFollowsTheModeOnlyOnADeviceWithMemorylessTextures)
{
    EnsurePlayerSettingsClassForPlatformTests();
    PlayerSettings* settings = CreateObjectFromCode<PlayerSettings>();
    // The glue looks the mode up in the player settings, so an instance has to sit in its manager
    // slot.
    SetManagerInSlot(kPlayerSettingsSlot, settings);
    // Mode 2 asks for the engine's grab flag as well, set until a grab is
    // refused.
    const struct
    {
        int mode;
        bool deviceSupports;
        bool memorylessDepth;
    } cases[] = {{0, true, false}, {1, true, true}, {2, true, true}, {0, false, false}, {1, false, false}, {2, false, false}};
    for (const auto& c : cases)
    {
        // Sets the mode by reading one stored field by name, the way that saved settings arrive.
        StoredSettings<OneField<int>> stored;
        stored.fields.name = "framebufferDepthMemorylessMode";
        stored.fields.value = c.mode;
        SafeReadStoredInto(stored, *settings);
        // Stops at once if the field name no longer matches; otherwise the checks below would run
        // on a stale mode.
        ASSERT_EQ(settings->GetFramebufferDepthMemorylessMode(), c.mode);
        m_Device.memoryless = c.deviceSupports;
        // With device support, modes 0, 1 and 2 give false, true and true. Without it all three
        // give false.
        EXPECT_EQ(GetDisplayMemorylessDepth(), c.memorylessDepth) << c.mode << " " << c.deviceSupports;
    }
    // A refused grab turns automatic mode off until the flag is set again.
    m_Device.memoryless = true;
    // The last case left mode 2 stored, so from here the grab flag alone decides the answer.
    SetMemorylessGrabFlag(GetMemorylessGrabFlag(), 0);
    EXPECT_FALSE(GetDisplayMemorylessDepth());
    SetMemorylessGrabFlag(GetMemorylessGrabFlag(), 1);
    EXPECT_TRUE(GetDisplayMemorylessDepth());
    m_IPlatformMetalDeviceSeam.Install(nullptr);
    // Mode 2 and the flag are both still set, so the missing device is what makes this false.
    EXPECT_FALSE(GetDisplayMemorylessDepth());
    // The slot is emptied before the settings are deleted, so that it does not point to a dead
    // object for later tests.
    SetManagerInSlot(kPlayerSettingsSlot, nullptr);
    Object::DeleteInstance(settings);
}
} // namespace
