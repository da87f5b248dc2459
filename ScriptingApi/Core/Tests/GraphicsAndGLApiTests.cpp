/*
 * Checks the managed-facing Graphics and GL calls by watching what they hand to the engine.
 * GraphicsApiTest swaps the drawing services for plain functions that append to s_Draws and
 * s_Blits, so its tests can read the arguments back. GraphicsCopyApiTest and GLApiTest install a
 * RecordingGfxDevice and examine its call log, and the copy tests compare pixels as well. Each
 * fixture runs its base set-up first and undoes its own changes before the base tears down,
 * because the services, the device and the capabilities are state that outlives a single test.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/Cast.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Scripting/Graphics.bindings.h"
#include "Runtime/Graphics/GraphicsHelper/DeviceMatrixHelpers.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/Material/Material.h"
#include "ScriptingApi/Core/Graphics.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"

namespace
{
namespace ve = VeltoEngine;
using managed::Ref;

// These members of the managed and native argument structs must sit at equal offsets. Moving or
// resizing a field ahead of one of them in just one struct stops the build here instead of
// shifting values at run time.
static_assert(offsetof(ve::Internal_DrawTextureArguments, color) == offsetof(ScriptingDrawTextureArguments, color));
static_assert(offsetof(ve::Internal_DrawTextureArguments, pass) == offsetof(ScriptingDrawTextureArguments, pass));
static_assert(offsetof(ve::Internal_DrawTextureArguments, texture) == offsetof(ScriptingDrawTextureArguments, texture));
static_assert(offsetof(ve::Internal_DrawTextureArguments, mat) == offsetof(ScriptingDrawTextureArguments, material));

// One captured texture draw. The colour is held apart from the arguments because the hook receives
// it separately as bytes, while the arguments carry a float colour of their own.
struct RecordedDraw
{
    DrawTextureArguments arguments;
    ColorRGBA32 color;
};
// Lives at namespace scope because the hooks are plain function pointers with no fixture to write
// to.
std::vector<RecordedDraw> s_Draws;

struct RecordedBlit
{
    Texture* source;
    RenderTexture* dest;
    int32_t depthSlice;
    Material* material;
    int32_t pass;
    bool setRT;
    Vector2f scale;
    Vector2f offset;
};
std::vector<RecordedBlit> s_Blits;

void RecordDraw(const DrawTextureArguments& arguments, ColorRGBA32 color)
{
    s_Draws.push_back({arguments, color});
}

// A blit without a material has no material, pass, scale or offset to report, so fixed fillers are
// stored. The zero scale and pass 0 seen in such a record come from here and not from the engine.
void RecordBlit(Texture* source, RenderTexture* dest, int32_t depthSlice, bool setRT)
{
    s_Blits.push_back({source, dest, depthSlice, nullptr, 0, setRT, Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f)});
}

void RecordMaterialBlit(Texture* source, RenderTexture* dest, int32_t depthSlice, Material* material, int32_t pass, bool setRT,
                        Vector2f scale, Vector2f offset)
{
    s_Blits.push_back({source, dest, depthSlice, material, pass, setRT, scale, offset});
}

int s_PluginEvents = 0;
// Adds the event ID instead of one, so a single call with 7 raises the total by 7.
void CountPluginEvent(int eventID)
{
    s_PluginEvents += eventID;
}

// Replaces the main display size so that pixel results do not depend on the machine running the
// test.
bool PixelScreen640x480(int* width, int* height)
{
    *width = 640;
    *height = 480;
    return true;
}

class GraphicsApiTest : public apitest::ScriptingApiTest
{
    Seam<ScriptingDrawingServices>::ScopedOverride m_ScriptingDrawingServicesSeam;

protected:
    // The recordings outlive a fixture instance, so they are emptied here; draws left by an
    // earlier test would otherwise be counted in this one.
    void SetUp() override
    {
        ScriptingApiTest::SetUp();
        s_Draws.clear();
        s_Blits.clear();
        ScriptingDrawingServices services;
        services.drawTexture = &RecordDraw;
        services.blit = &RecordBlit;
        services.blitWithMaterial = &RecordMaterialBlit;
        m_ScriptingDrawingServicesSeam.Install(&services);
        m_Texture = Keep(CreateObjectFromCode<Texture2D>());
        m_Target = Keep(CreateObjectFromCode<RenderTexture>());
        m_Material = Keep(CreateObjectFromCode<Material>());
    }
    // The hooks come out first, then the native objects are deleted while the base fixture is
    // still up.
    void TearDown() override
    {
        m_ScriptingDrawingServicesSeam.Install(nullptr);
        for (Object* object : m_Objects)
            Object::DeleteInstance(object);
        m_Objects.clear();
        ScriptingApiTest::TearDown();
    }

    // Hands the object's deletion to TearDown and returns the same pointer, so creation and
    // registration fit in one expression. An object that a test destroys itself must not pass
    // through here, or it would be deleted twice.
    template <class T> T* Keep(T* object)
    {
        m_Objects.push_back(object);
        return object;
    }
    // Fetches the wrapper of a native object, creating it if there is none yet, and casts it to T.
    // Tests that pass raw pointers on keep the Ref in a local for as long as those pointers are in
    // use.
    template <class T> Ref<T> Shell(Object* native) { return managed::As<T>(GetOrCreateScriptingWrapper(native).Get()); }

    Texture2D* m_Texture = nullptr;
    RenderTexture* m_Target = nullptr;
    Material* m_Material = nullptr;
    std::vector<Object*> m_Objects;
};

TEST_F(GraphicsApiTest, TheInstancingLimitIsReadOnceFromTheEngine)
{
    EXPECT_EQ(ve::Graphics::kMaxDrawMeshInstanceCount(), 1023);
    EXPECT_EQ(ve::Graphics::Internal_GetMaxDrawMeshInstanceCount(), 1023);
}

TEST_F(GraphicsApiTest, EveryDrawTextureFormFillsInItsDefaults)
{
    const Ref<ve::Texture> texture = Shell<ve::Texture>(m_Texture);
    const Ref<ve::Material> material = Shell<ve::Material>(m_Material);
    const ve::Rect screen(10.0f, 20.0f, 30.0f, 40.0f);
    const ve::Rect source(0.25f, 0.5f, 0.5f, 0.25f);
    // The lambdas below capture these raw pointers, which stay usable because the Refs above live
    // until the test ends.
    ve::Texture* t = texture.Get();
    ve::Material* m = material.Get();
    // Each row pairs one overload with the full argument set it must produce. An omitted source
    // rectangle becomes the whole texture (0, 0, 1, 1), omitted borders become 0 and an omitted
    // pass becomes -1.
    struct Case
    {
        const char* form;
        std::function<void()> draw;
        Rectf sourceRect;
        int32_t left, right, top, bottom;
        Material* material;
        int32_t pass;
    } const cases[] = {
        {"all", [&] { ve::Graphics::DrawTexture(screen, t, source, 1, 2, 3, 4, m, 2); }, Rectf(0.25f, 0.5f, 0.5f, 0.25f), 1, 2, 3, 4, m_Material, 2},
        {"no pass", [&] { ve::Graphics::DrawTexture(screen, t, source, 1, 2, 3, 4, m); }, Rectf(0.25f, 0.5f, 0.5f, 0.25f), 1, 2, 3, 4, m_Material, -1},
        {"no source", [&] { ve::Graphics::DrawTexture(screen, t, 1, 2, 3, 4, m, 5); }, Rectf(0.0f, 0.0f, 1.0f, 1.0f), 1, 2, 3, 4, m_Material, 5},
        {"no borders", [&] { ve::Graphics::DrawTexture(screen, t, m, 6); }, Rectf(0.0f, 0.0f, 1.0f, 1.0f), 0, 0, 0, 0, m_Material, 6},
        {"material only", [&] { ve::Graphics::DrawTexture(screen, t, m); }, Rectf(0.0f, 0.0f, 1.0f, 1.0f), 0, 0, 0, 0, m_Material, -1},
        {"no material", [&] { ve::Graphics::DrawTexture(screen, t, nullptr); }, Rectf(0.0f, 0.0f, 1.0f, 1.0f), 0, 0, 0, 0, nullptr, -1},
    };
    for (const Case& c : cases)
    {
        // Cleared for every form, so the size check below proves that this one call drew exactly
        // once.
        s_Draws.clear();
        c.draw();
        // A fatal check, because the lines after it index element 0 and must not run on an empty
        // vector.
        ASSERT_EQ(s_Draws.size(), 1u) << c.form;
        const DrawTextureArguments& drawn = s_Draws[0].arguments;
        const ColorRGBA32 bytes = s_Draws[0].color;
        EXPECT_EQ(drawn.texture, m_Texture) << c.form;
        EXPECT_EQ(drawn.screenRect, Rectf(10.0f, 20.0f, 30.0f, 40.0f)) << c.form;
        EXPECT_EQ(drawn.sourceRect, c.sourceRect) << c.form;
        EXPECT_EQ(drawn.leftBorder, c.left) << c.form;
        EXPECT_EQ(drawn.rightBorder, c.right) << c.form;
        EXPECT_EQ(drawn.topBorder, c.top) << c.form;
        EXPECT_EQ(drawn.bottomBorder, c.bottom) << c.form;
        EXPECT_EQ(drawn.material, c.material) << c.form;
        EXPECT_EQ(drawn.pass, c.pass) << c.form;
        // Half grey: 128 of 255 in every channel.
        EXPECT_EQ(bytes.r, 128) << c.form;
        EXPECT_EQ(bytes.g, 128) << c.form;
        EXPECT_EQ(bytes.b, 128) << c.form;
        EXPECT_EQ(bytes.a, 128) << c.form;
        // The float colour agrees with the rounded byte: 128 / 255 is about 0.502, not the 0.5
        // that a plain half would give.
        EXPECT_EQ(drawn.color.r, 128.0f / 255.0f) << c.form;
        // No overload in the table takes border widths or corner radii, so they must arrive as
        // zero and not as leftover memory.
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(drawn.borderWidths[i], 0.0f) << c.form;
            EXPECT_EQ(drawn.cornerRadiuses[i], 0.0f) << c.form;
        }
    }
}

// Passes a colour with a channel on each side of the 0 to 1 range. 0.5 * 255 is 127.5 and rounds
// up to 128, -0.25 clamps to 0, and 2.0 clamps to 255, the same byte as 1.0.
TEST_F(GraphicsApiTest, TheDrawColourReachesTheEngineInClampedRoundedBytes)
{
    const Ref<ve::Texture> texture = Shell<ve::Texture>(m_Texture);
    ve::Graphics::DrawTextureImpl(ve::Rect(0.0f, 0.0f, 1.0f, 1.0f), texture.Get(), ve::Rect(0.0f, 0.0f, 1.0f, 1.0f), 0, 0, 0, 0,
                                  ve::Color(1.0f, 0.5f, -0.25f, 2.0f), nullptr, 0);
    ASSERT_EQ(s_Draws.size(), 1u);
    EXPECT_EQ(s_Draws[0].color.r, 255);
    EXPECT_EQ(s_Draws[0].color.g, 128);
    EXPECT_EQ(s_Draws[0].color.b, 0);
    EXPECT_EQ(s_Draws[0].color.a, 255);
}

TEST_F(GraphicsApiTest, TheDrawRecordComesBackWithLiveObjectsOnlyAndAMissingTextureDrawsNothing)
{
    Texture2D* doomed = CreateObjectFromCode<Texture2D>();
    // The wrapper has to be taken before the native texture is deleted. What remains is a managed
    // object that still exists but has nothing behind it, which differs from a plain null.
    Ref<ve::Texture> gone = Shell<ve::Texture>(doomed);
    Object::DeleteInstance(doomed);

    // The call takes this struct by reference and writes it back, so the checks after it look at
    // the same variable. A wrapper without its native object returns as null, while the other
    // fields keep their values.
    ve::Internal_DrawTextureArguments args;
    args.screenRect = ve::Rect(1.0f, 2.0f, 3.0f, 4.0f);
    args.color = ve::Color(0.0f, 0.0f, 0.0f, 1.0f);
    args.pass = 3;
    args.texture = gone;
    args.mat = Shell<ve::Material>(m_Material);
    // Starts capturing just before the call, so the exact comparison below sees that call's
    // messages alone.
    apitest::LoggedMessages logged;
    ve::Graphics::Internal_DrawTexture(args);
    EXPECT_TRUE(s_Draws.empty());
    EXPECT_EQ(logged.messages, (std::vector<std::string>{"DrawGUITexture: texture is null"}));
    EXPECT_FALSE(args.texture) << "a shell without its texture comes back as null";
    // Asking for the wrapper again yields the existing one, so comparing pointers shows that the
    // material survived the round trip as the same managed object.
    EXPECT_EQ(args.mat.Get(), Shell<ve::Material>(m_Material).Get());
    EXPECT_EQ(args.pass, 3);
    EXPECT_EQ(args.screenRect.get_height(), 4.0f);
}

TEST_F(GraphicsApiTest, BlitFormsPassSliceMaterialPassAndTarget)
{
    const Ref<ve::Texture> source = Shell<ve::Texture>(m_Texture);
    const Ref<ve::RenderTexture> dest = Shell<ve::RenderTexture>(m_Target);
    const Ref<ve::Material> material = Shell<ve::Material>(m_Material);
    // A material given without a pass must arrive as pass -1. The 0 in the plain row is the filler
    // stored by RecordBlit, because that hook receives no pass.
    struct Case
    {
        const char* form;
        std::function<void()> blit;
        Material* material;
        int32_t pass;
    } const cases[] = {
        {"plain", [&] { ve::Graphics::Blit(source.Get(), dest.Get()); }, nullptr, 0},
        {"material and pass", [&] { ve::Graphics::Blit(source.Get(), dest.Get(), material.Get(), 2); }, m_Material, 2},
        {"material", [&] { ve::Graphics::Blit(source.Get(), dest.Get(), material.Get()); }, m_Material, -1},
    };
    for (const Case& c : cases)
    {
        s_Blits.clear();
        c.blit();
        ASSERT_EQ(s_Blits.size(), 1u) << c.form;
        const RecordedBlit& blit = s_Blits[0];
        EXPECT_EQ(blit.source, m_Texture) << c.form;
        EXPECT_EQ(blit.dest, m_Target) << c.form;
        EXPECT_EQ(blit.depthSlice, 0) << c.form << ": a 2D source has one slice";
        EXPECT_EQ(blit.material, c.material) << c.form;
        EXPECT_EQ(blit.pass, c.pass) << c.form;
        EXPECT_TRUE(blit.setRT) << c.form;
        // Scale and offset are compared only for material blits, where the defaults are 1 and 0.
        // The plain hook is not given them and records zeros.
        if (c.material != nullptr)
        {
            EXPECT_EQ(blit.scale, Vector2f(1.0f, 1.0f)) << c.form;
            EXPECT_EQ(blit.offset, Vector2f(0.0f, 0.0f)) << c.form;
        }
    }
}

TEST_F(GraphicsApiTest, BlittingWithAMissingMaterialRaisesForMatAndBlitsNothing)
{
    const Ref<ve::Texture> source = Shell<ve::Texture>(m_Texture);
    const Ref<ve::RenderTexture> dest = Shell<ve::RenderTexture>(m_Target);
    Material* doomed = CreateObjectFromCode<Material>();
    Ref<ve::Material> gone = Shell<ve::Material>(doomed);
    Object::DeleteInstance(doomed);
    // Covers both ways a material can be missing: a null reference, and a wrapper whose native
    // material has been deleted. Both must raise the same exception.
    for (ve::Material* material : {static_cast<ve::Material*>(nullptr), gone.Get()})
    {
        // Stays empty when nothing is thrown, so a blit that wrongly succeeds fails the comparison
        // below instead of passing unnoticed.
        std::string parameter;
        try
        {
            ve::Graphics::Blit(source.Get(), dest.Get(), material);
        }
        catch (const managed::ManagedException& e)
        {
            managed::Exception* exception = e.GetException().Get();
            parameter = exception->GetClass()->GetFullName().c_str();
            // The cast gives null for an exception that is not an argument exception. The text is
            // then just the class name, and the mismatch shows which type was raised.
            if (auto* argument = managed::As<managed::ArgumentException>(exception).Get())
                if (Ref<managed::String> name = argument->GetParamName())
                    parameter += std::string(" ") + managed::String::ToUTF8(name.Get()).c_str();
        }
        EXPECT_EQ(parameter, "System.ArgumentNullException mat");
    }
    // Checked once after the loop: nothing in it clears the list, so a blit from either round
    // would still be here.
    EXPECT_TRUE(s_Blits.empty());
}

// Graphics.CopyTexture and Graphics.ConvertTexture over the engine's texture
// copies, between readable 4 x 4 RGBA32 textures on the recording device.
class GraphicsCopyApiTest : public apitest::ScriptingApiTest
{
protected:
    // The device goes in before the textures are made, so that they are created on it. Clearing
    // the log afterwards drops the calls their creation caused. The copy capability is saved
    // because a test overwrites it in the shared caps.
    void SetUp() override
    {
        ScriptingApiTest::SetUp();
        SetGfxDevice(&m_Device);
        m_SavedCopySupport = GetGraphicsCaps().copyTextureSupport;
        m_Source = MakeTexture(10);
        m_Destination = MakeTexture(200);
        m_Device.ClearLog();
    }
    // Textures are deleted while the recording device is still installed, since they were created
    // on it. Restoring the saved capability keeps the change from leaking into later tests.
    void TearDown() override
    {
        GetGraphicsCaps().copyTextureSupport = m_SavedCopySupport;
        for (Object* object : m_Objects)
            Object::DeleteInstance(object);
        SetGfxDevice(nullptr);
        ScriptingApiTest::TearDown();
    }

    // Pixel i holds (base + i, 1, 2, 255).
    Texture2D* MakeTexture(uint8_t base)
    {
        Texture2D* texture = CreateObjectFromCode<Texture2D>();
        m_Objects.push_back(texture);
        // The last red is base + 15, so a base above 240 would wrap around in the byte. The bases
        // in use, 10 and 200, give 10 to 25 and 200 to 215; the ranges do not overlap, so a red
        // value tells which texture it came from.
        EXPECT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1, nullptr, 0));
        std::vector<ColorRGBA32> pixels;
        for (int i = 0; i < 16; ++i)
            pixels.push_back(ColorRGBA32(static_cast<uint8_t>(base + i), 1, 2, 255));
        texture->SetPixels32(0, pixels.data(), 16);
        return texture;
    }
    // Reads mip 0 back as 16 red values in index order, y * 4 + x. Red is enough, because it is
    // the one channel that differs between pixels.
    static std::vector<int> Reds(const Texture2D& texture)
    {
        std::vector<ColorRGBA32> pixels(16);
        EXPECT_TRUE(texture.GetPixels32(0, pixels.data(), 16));
        std::vector<int> reds;
        for (const ColorRGBA32& pixel : pixels)
            reds.push_back(pixel.r);
        return reds;
    }
    template <class T> Ref<T> Shell(Object* native) { return managed::As<T>(GetOrCreateScriptingWrapper(native).Get()); }

    RecordingGfxDevice m_Device;
    Texture2D* m_Source = nullptr;
    Texture2D* m_Destination = nullptr;
    std::vector<Object*> m_Objects;
    uint32_t m_SavedCopySupport = 0;
};

TEST_F(GraphicsCopyApiTest, EveryCopyFormBringsTheSourcePixelsAndCopiesOnTheDevice)
{
    const Ref<ve::Texture> src = Shell<ve::Texture>(m_Source);
    ve::Texture* s = src.Get();
    std::vector<int> whole;
    for (int i = 0; i < 16; ++i)
        whole.push_back(10 + i);
    // The region form: the source's 2 x 2 block at (1, 2) lands at (0, 1).
    std::vector<int> region;
    for (int i = 0; i < 16; ++i)
        region.push_back(200 + i);
    // Builds the expected block by index. The pixel for x 0, y 0 goes to index 1 * 4 + 0 = 4 and
    // takes 10 + 2 * 4 + 1 = 19. Its neighbours are 20 at index 5, 23 at index 8 and 24 at index
    // 9; the other twelve keep their 200-based values.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            region[(1 + y) * 4 + x] = 10 + (2 + y) * 4 + (1 + x);
    struct Case
    {
        const char* form;
        std::function<void(ve::Texture*)> copy;
        // The device call expected for the form. The element form and the element-and-mip form
        // share one operation, while the whole and region forms each have their own.
        GfxOperation operation;
        std::vector<int> reds;
    } const cases[] = {
        {"whole", [&](ve::Texture* d) { ve::Graphics::CopyTexture(s, d); }, kGfxOpCopyTexture, whole},
        {"element", [&](ve::Texture* d) { ve::Graphics::CopyTexture(s, 0, d, 0); }, kGfxOpCopyTextureElement, whole},
        {"element and mip", [&](ve::Texture* d) { ve::Graphics::CopyTexture(s, 0, 0, d, 0, 0); }, kGfxOpCopyTextureElement, whole},
        {"region", [&](ve::Texture* d) { ve::Graphics::CopyTexture(s, 0, 0, 1, 2, 2, 2, d, 0, 0, 0, 1); }, kGfxOpCopyTextureRegion, region},
    };
    for (const Case& c : cases)
    {
        // A new destination for each form, so pixels from an earlier copy cannot make a later one
        // pass. The log is cleared after it is made, which leaves only the copy to be counted.
        Texture2D* destination = MakeTexture(200);
        const Ref<ve::Texture> dst = Shell<ve::Texture>(destination);
        m_Device.ClearLog();
        apitest::LoggedMessages logged;
        c.copy(dst.Get());
        EXPECT_EQ(logged.messages, std::vector<std::string>()) << c.form;
        // Pixels and device calls are checked separately: a copy that reached the device but left
        // the readable pixels stale would fail here, and one that moved just the pixels would fail
        // the count.
        EXPECT_EQ(Reds(*destination), c.reds) << c.form;
        EXPECT_EQ(m_Device.CountCalls(c.operation), 1) << c.form;
    }
}

TEST_F(GraphicsCopyApiTest, ARefusedCopyOrConversionLogsTheEnginesTextAndChangesNothing)
{
    const Ref<ve::Texture> src = Shell<ve::Texture>(m_Source);
    const Ref<ve::Texture> dst = Shell<ve::Texture>(m_Destination);
    RenderTexture* target = CreateObjectFromCode<RenderTexture>();
    m_Objects.push_back(target);
    const Ref<ve::Texture> renderTarget = Shell<ve::Texture>(target);
    Texture2D* doomed = CreateObjectFromCode<Texture2D>();
    const Ref<ve::Texture> gone = Shell<ve::Texture>(doomed);
    Object::DeleteInstance(doomed);
    // Set explicitly so that each refusal below comes from its arguments and not from whatever
    // capability the device reported. TearDown puts the old value back.
    GetGraphicsCaps().copyTextureSupport = 31;
    struct Case
    {
        const char* form;
        std::function<void()> call;
        // The exact text, numbers included. The textures have one mip, so mip 1 is already
        // outside; a region starting at x 3 with width 2 would end at 5, past the width of 4.
        const char* message;
    } const cases[] = {
        {"onto itself", [&] { ve::Graphics::CopyTexture(src.Get(), src.Get()); },
         "Graphics.CopyTexture(Texture, Texture) called with identical source and destination texture."},
        {"destroyed source", [&] { ve::Graphics::CopyTexture(gone.Get(), 0, 0, dst.Get(), 0, 0); },
         "Graphics.CopyTexture called with null source texture"},
        {"mip outside", [&] { ve::Graphics::CopyTexture(src.Get(), 0, 1, dst.Get(), 0, 0); },
         "Graphics.CopyTexture called with invalid source mip level (got 1, have 1 mips)"},
        {"region outside", [&] { ve::Graphics::CopyTexture(src.Get(), 0, 0, 3, 0, 2, 2, dst.Get(), 0, 0, 0, 0); },
         "Graphics.CopyTexture called with region not fitting in source element (srcX 3, srcY 0, srcWidth 2, srcHeight 2, srcMip 0)"},
        {"into a render texture", [&] { EXPECT_FALSE(ve::Graphics::ConvertTexture(src.Get(), renderTarget.Get())); },
         "Graphics.ConvertTexture called with a RenderTexture destination.  Please use Graphics.Blit instead."},
    };
    for (const Case& c : cases)
    {
        m_Device.ClearLog();
        apitest::LoggedMessages logged;
        c.call();
        EXPECT_EQ(logged.messages, (std::vector<std::string>{c.message})) << c.form;
        // Counts cannot be negative, so a sum of zero means that none of the three copy operations
        // ran.
        EXPECT_EQ(m_Device.CountCalls(kGfxOpCopyTexture) + m_Device.CountCalls(kGfxOpCopyTextureElement) +
                      m_Device.CountCalls(kGfxOpCopyTextureRegion),
                  0)
            << c.form;
        // The destination is shared by all rows, and its first red must still be the 200 it
        // started with.
        EXPECT_EQ(Reds(*m_Destination)[0], 200) << c.form;
    }
    // Without the device's copy support the conversion refuses first.
    GetGraphicsCaps().copyTextureSupport = 0;
    apitest::LoggedMessages logged;
    EXPECT_FALSE(ve::Graphics::ConvertTexture(src.Get(), 0, dst.Get(), 0));
    EXPECT_EQ(logged.messages, (std::vector<std::string>{"Graphics.ConvertTexture is not supported on the target device."}));
}

class GLApiTest : public apitest::ScriptingApiTest
{
protected:
    void SetUp() override
    {
        ScriptingApiTest::SetUp();
        SetGfxDevice(&m_Device);
        m_Device.ClearLog();
    }
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        ScriptingApiTest::TearDown();
    }
    // Turns the device's log lines into std::string so they can be compared with expected lists
    // and printed when a test fails.
    std::vector<std::string> Calls() const
    {
        std::vector<std::string> lines;
        for (const core::string& line : m_Device.GetOuterCallLines())
            lines.push_back(line.c_str());
        return lines;
    }

    RecordingGfxDevice m_Device;
};

TEST_F(GLApiTest, BeginMapsEachModeToItsPrimitiveAndRefusesTheOthersUntouched)
{
    struct Case
    {
        int32_t mode;
        int primitive; // -1: refused
    } const cases[] = {{1, 3}, {2, 4}, {4, 0}, {5, 1}, {7, 2}, {0, -1}, {3, -1}, {6, -1}, {8, -1}, {-1, -1}};
    for (const Case& c : cases)
    {
        // The log restarts for each mode, so the zero expected after a refusal is not disturbed by
        // an accepted mode before it.
        m_Device.ClearLog();
        const std::string raised = apitest::CallAndCatch([&] { ve::GL::Begin(c.mode); });
        if (c.primitive < 0)
        {
            // The message must carry the rejected number itself, as in "Invalid mode for GL.Begin:
            // -1".
            EXPECT_EQ(raised, "System.ArgumentException: Invalid mode for GL.Begin: " + std::to_string(c.mode));
            EXPECT_EQ(m_Device.GetCallCount(), 0u) << c.mode;
            continue;
        }
        EXPECT_EQ(raised, "") << c.mode;
        ASSERT_EQ(m_Device.CountCalls(kGfxOpImmediateBegin), 1) << c.mode;
        // Searching backwards from position 0 makes this a prefix test. Mode 4 must give a line
        // starting "ImmediateBegin(0,"; the comma ends the number, so primitive 1 cannot match 10,
        // and the arguments after it are left open.
        EXPECT_EQ(Calls().front().rfind("ImmediateBegin(" + std::to_string(c.primitive) + ",", 0), 0u) << Calls().front();
        // Closes the primitive so that the next mode does not begin inside an open one.
        ve::GL::End();
    }
}

TEST_F(GLApiTest, VerticesColoursEndAndPluginEventsReachTheDevice)
{
    ve::GL::Begin(4);
    ve::GL::Color(ve::Color(1.0f, 0.5f, 0.25f, 1.0f));
    ve::GL::Vertex3(1.0f, 2.0f, 3.0f);
    ve::GL::End();
    EXPECT_EQ(m_Device.CountCalls(kGfxOpImmediateColor), 1);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpImmediateVertex), 1);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpImmediateEnd), 1);

    s_PluginEvents = 0;
    m_Device.ClearLog();
    // Only the exception type is fixed, by the same prefix test. With no exception the text is
    // empty, the search finds nothing and the check fails. The null callback must also be refused
    // before the device sees a call.
    EXPECT_EQ(apitest::CallAndCatch([] { ve::GL::IssuePluginEvent(nullptr, 1); }).rfind("System.ArgumentException: ", 0), 0u);
    EXPECT_EQ(m_Device.GetCallCount(), 0u);
    ve::GL::IssuePluginEvent(reinterpret_cast<void*>(&CountPluginEvent), 7);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpIssuePluginEvent), 1);
}

TEST_F(GLApiTest, WithoutAGraphicsDeviceTheCallsDoNothingButModesAreStillChecked)
{
    // Takes out the device that SetUp installed. The whole sequence runs inside one catch, so a
    // single empty string shows that none of the calls raised.
    SetGfxDevice(nullptr);
    EXPECT_EQ(apitest::CallAndCatch(
                  []
                  {
                      ve::GL::Begin(7);
                      ve::GL::Color(ve::Color(1.0f, 1.0f, 1.0f, 1.0f));
                      ve::GL::Vertex3(0.0f, 0.0f, 0.0f);
                      ve::GL::End();
                      ve::GL::Viewport(ve::Rect(0.0f, 0.0f, 8.0f, 8.0f));
                      ve::GL::LoadPixelMatrix();
                      ve::GL::IssuePluginEvent(reinterpret_cast<void*>(&CountPluginEvent), 1);
                  }),
              "");
    // An invalid mode raises even now, so the mode check does not depend on a device being
    // present.
    EXPECT_EQ(apitest::CallAndCatch([] { ve::GL::Begin(3); }), "System.ArgumentException: Invalid mode for GL.Begin: 3");
    // Reinstalls the device; its log must still be empty, which shows that the calls above did not
    // reach it by another route.
    SetGfxDevice(&m_Device);
    EXPECT_EQ(m_Device.GetCallCount(), 0u);
}

// Edges are rounded, and the size is the difference between them. In the first row the left edge
// 10.4 becomes 10 and the right edge 110.6 becomes 111, so the width is 101 although 100.2 alone
// would round to 100. The bottom works out as 71 - 21 = 50. Halves go up: y 0.5 becomes 1.
TEST_F(GLApiTest, TheViewportIsRoundedToWholePixels)
{
    struct Case
    {
        ve::Rect rect;
        const char* call;
    } const cases[] = {
        {ve::Rect(10.4f, 20.6f, 100.2f, 50.5f), "SetViewport(10,21,101,50)"},
        {ve::Rect(0.0f, 0.0f, 640.0f, 480.0f), "SetViewport(0,0,640,480)"},
        {ve::Rect(-0.4f, 0.5f, 0.0f, 0.0f), "SetViewport(0,1,0,0)"},
    };
    for (const Case& c : cases)
    {
        m_Device.ClearLog();
        ve::GL::Viewport(c.rect);
        EXPECT_EQ(Calls(), (std::vector<std::string>{c.call}));
    }
}

TEST_F(GLApiTest, ThePixelMatrixSpansTheCurrentCamerasPixelsAndNothingHappensOutsideCameraRendering)
{
    ve::GL::LoadPixelMatrix();
    EXPECT_EQ(m_Device.GetCallCount(), 0u) << "no render manager";

    // The size hook must be in place before the ScreenManager is created and used. The override is
    // scoped, so it is undone when the test ends.
    Seam<ScreenManagerServices>::ScopedOverride screenManagerServicesSeam;
    screenManagerServicesSeam->mainDisplaySize = &PixelScreen640x480;
    ScreenManager::Create();
    CreateRenderManager();
    ve::GL::LoadPixelMatrix();
    EXPECT_EQ(m_Device.GetCallCount(), 0u) << "no camera being drawn";

    GameObject& gameObject = MakeGameObject("Camera");
    ::Camera* camera = CreateObjectFromCode<::Camera>();
    gameObject.AddComponentInternal(camera);
    // The right half of a 640 x 480 screen: x 0.5 * 640 = 320, width 320 and the full height of
    // 480. This is the rectangle given to the reference device below.
    camera->SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 1.0f));
    GetRenderManager().SetCurrentCameraAndStack(camera, nullptr);
    ve::GL::LoadPixelMatrix();
    // The expected projection comes from the engine's own helper, run on a second device, so no
    // matrix values are written out here. The view matrix must be identity.
    RecordingGfxDevice reference;
    LoadPixelMatrix(Rectf(320.0f, 0.0f, 320.0f, 480.0f), reference, true);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(m_Device.GetProjectionMatrix()[i], reference.GetProjectionMatrix()[i]) << i;
        EXPECT_EQ(m_Device.GetViewMatrix()[i], Matrix4x4f::identity[i]) << i;
    }
    // The manager must let go of the camera before it is destroyed, and the managers go down in
    // the reverse of their creation order. The checks above are non-fatal, so this clean-up still
    // runs when one fails; a fatal check would skip it.
    GetRenderManager().SetCurrentCameraAndStack(nullptr, nullptr);
    DestroyRenderManager();
    ScreenManager::Destroy();
}
} // namespace
