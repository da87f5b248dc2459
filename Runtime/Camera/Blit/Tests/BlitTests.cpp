/*
 * Checks blits without a GPU: a test builds shaders, lists them by name in a shader map, calls the
 * blit functions and reads the outcome back from a recording device. Three records serve as
 * evidence: the device's call log, the draws kept by the dynamic VBO and the render target set-up
 * followed by the tracker. The fixture's SetUp puts the device, pass context and map in place, and
 * its TearDown takes them down again. A shader has to be listed before a cache slot can give a
 * material. Objects created outside the texture helpers go into m_Objects, which TearDown deletes,
 * because clearing the material cache deletes nothing.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Camera/Blit/Blit.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/Tests/TestDynamicVBO.h"
#include "Runtime/Graphics/GraphicsHelper/RenderTargetClear.h"
#include "Runtime/Graphics/RenderTexture/Tests/ActiveTargetTestSupport.h"
#include "Runtime/Graphics/RenderTexture/Tests/RenderTextureTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/Tests/RuntimeShaderTestSupport.h"

namespace
{
// Registers the classes the fixture creates from code. The static's initializer runs once per
// process, however many tests call this, and the type registry is initialized only after the three
// classes have been added.
void EnsureBlitClassesForTests()
{
    EnsureRenderTextureClassForTests();
    static const bool registered = []
    {
        VELTO_ENSURE_CLASS_FOR_TESTS(Shader, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(ScriptMapper, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Material, "Core");
        InitializeTypeRegistry();
        return true;
    }();
    (void)registered;
}

// One vertex as the full-screen quad writes it: position, then texture coordinate, five floats
// with no padding (20 bytes). LastQuad copies raw vertex bytes over this struct, so its layout has
// to match the format declared in SetUp.
struct QuadVertex
{
    float x, y, z, u, v;
};

// Render textures, shaders built by the runtime shader on the recording
// device of the null renderer, a shader map, the global pass context and a
// dynamic VBO that keeps what it draws.
class BlitTest : public TextureTest
{
    // Being members, these two overrides last until the fixture is destroyed, which is after
    // TearDown, so the deletions there still run with them in place.
    Seam<ShaderAssetServices>::ScopedOverride m_ShaderAssetServicesSeam;
    TestDynamicVBO::ScopedMaker m_GfxDeviceServicesSeam;

protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        EnsureBlitClassesForTests();
        ShaderRegistriesTest::ResetShaderRegistries();
        GraphicsCaps& caps = GetGraphicsCaps();
        // With every capability bit set for each format, no test depends on which formats a device
        // would support.
        for (uint32_t& bits : caps.formatCaps)
            bits = 0xFFFFFFFFu;
        caps.maxRenderTextureSize = 16384;
        caps.npotRTSupport = 2;
        caps.hasRenderTo3DTexture = true;
        caps.has3DTextures = true;
        caps.shaderCaps |= (1u << 10) | (1u << 13);
        TestDynamicVBO::Install(m_GfxDeviceServicesSeam);
        DeclareFullScreenQuadFormat();
        m_ShaderAssetServicesSeam.Install(nullptr);
        m_BuiltinShaderServicesSeam->load = nullptr;
        // Taken before the program services are installed below, so that Restore in TearDown
        // brings back the state from before this test.
        m_SavedPrograms.Take();
        m_Device.SetRenderer(kGfxRendererNull);
        SetBackendGfxDevice(&m_Device);
        InstallGpuProgramDeviceServices();
        CreateGlobalShaderPassContext();
        // The mapper goes into m_Objects first. TearDown deletes from the back, so it outlives the
        // shaders listed in it.
        m_Mapper = CreateObjectFromCode<ScriptMapper>();
        m_Objects.push_back(m_Mapper);
    }
    void TearDown() override
    {
        // Collects the cached materials while the slots and the shader map can still be asked for
        // them. After the clear below nothing would lead to them any more, and they would be left
        // undeleted.
        for (int index = 0; index < kBlitMaterialCount; ++index)
            if (Material* material = CachedOrNull(index))
                m_Objects.push_back(material);
        ClearBlitMaterialCache();
        // A blit that sets its target leaves a test's texture active, so the back buffer takes
        // over before the base fixture's TearDown.
        RenderTexture::ResetActiveToBackBuffer();
        // Newest first: a material is added after the shader it was made from, so it is deleted
        // before that shader.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            Object::DeleteInstance(*it);
        m_Objects.clear();
        Material::CleanupClass();
        Shader::ProcessPendingUnsupported();
        Shader::CleanupClass();
        DestroyGlobalShaderPassContext();
        SetBackendGfxDevice(nullptr);
        m_SavedPrograms.Restore();
        TextureTest::TearDown();
    }

    // The slot's material when its shader is listed, without logging.
    Material* CachedOrNull(int index)
    {
        // The map is asked first because GetBlitMaterial logs an error for a shader it can't find.
        // The null test covers a SetUp that stopped before the mapper was made.
        if (m_Mapper == nullptr || m_Mapper->FindShader(GetBlitShaderName(index)) == nullptr)
            return nullptr;
        // This also fills an empty slot: a listed shader that nothing has drawn with yet gets its
        // material here.
        return GetBlitMaterial(index);
    }

    // A built shader of the passes, listed in the map under its name.
    Shader* ListShader(const char* name, int passCount = 1, bool mainTex = true)
    {
        // Passes are named by index, P0, P1 and so on, in a single subshader, so passCount is also
        // the number of passes a blit finds.
        std::vector<SerializedPass> passes;
        for (int i = 0; i < passCount; ++i)
            passes.push_back(MakePass(std::string("P").append(std::to_string(i)).c_str(), nullptr));
        SerializedShader parsed = MakeParsedShader(name, {MakeSubShader(passes)});
        if (mainTex)
        {
            // Declares "_MainTex" as a texture property, the condition on which a blit with a
            // material passes its source in.
            parsed.m_Props.push_back(SerializedProperty());
            parsed.m_Props.back().m_Name = "_MainTex";
            parsed.m_Props.back().m_Type = kSerializedPropertyTexture;
            parsed.m_Props.back().m_DefTexture.m_DefaultName = "white";
        }
        Shader* shader = CreateObjectFromCode<Shader>();
        // Handed over before the build, so the shader is deleted even if a later step ends the
        // test.
        m_Objects.push_back(shader);
        BuildShaderFromParsedForm(shader, parsed);
        m_Mapper->GetShaders().m_ObjectToName[PPtr<Shader>(shader)] = name;
        // The map is edited directly, so its name index has to be rebuilt before a lookup by name
        // can find the shader.
        m_Mapper->GetShaders().RebuildNameIndex();
        return shader;
    }

    // Sets up the description but does not call Create; tests that compare surfaces do that
    // themselves.
    RenderTexture& NewRenderTexture(int width, int height, int colorFormat = 0)
    {
        RenderTexture& texture = NewTexture<RenderTexture>("RT");
        texture.SetWidth(width);
        texture.SetHeight(height);
        texture.SetColorFormat(colorFormat);
        return texture;
    }

    // Reads the most recent draw, so at least one must have been recorded: back() on an empty list
    // is undefined.
    std::vector<QuadVertex> LastQuad()
    {
        const TestDynamicVBO::Draw& draw = TestDynamicVBO::Of(m_Device).draws.back();
        std::vector<QuadVertex> quad(draw.vertexCount);
        std::memcpy(quad.data(), draw.vertices.data(), quad.size() * sizeof(QuadVertex));
        return quad;
    }
    // Counts the draws recorded so far. Tests that blit more than once compare the count before
    // and after a call.
    size_t DrawCount() { return TestDynamicVBO::Of(m_Device).draws.size(); }

    ShaderPassContext& Context() { return *GetGlobalShaderPassContext(); }

    ScriptMapper* m_Mapper = nullptr;
    // Keeps the target set-up last given to the device. It holds its own copy, so clearing the
    // device's log does not lose the current target.
    ActiveTargetTracker m_Targets{m_Device};

private:
    GpuProgramStateSnapshot m_SavedPrograms;
    Seam<BuiltinShaderServices>::ScopedOverride m_BuiltinShaderServicesSeam;
};

TEST_F(BlitTest, EachSlotIsMadeOnceFromItsShaderAndHidden)
{
    // In the order of the enum, since the loop uses the same index for the name and the slot.
    const char* const expectedNames[kBlitMaterialCount] = {"Hidden/BlitCopy",
                                                           "Hidden/VR/BlitTexArraySlice",
                                                           "Hidden/BlitCopyDepth",
                                                           "Hidden/ConvertTexture",
                                                           "Hidden/BlitToDepth",
                                                           "Hidden/BlitToDepth_MSAA",
                                                           "Hidden/VR/BlitTexArraySliceToDepth",
                                                           "Hidden/VR/BlitTexArraySliceToDepth_MSAA"};
    std::vector<Material*> materials;
    for (int index = 0; index < kBlitMaterialCount; ++index)
    {
        ASSERT_STREQ(GetBlitShaderName(index), expectedNames[index]);
        Shader* shader = ListShader(expectedNames[index]);
        Material* material = GetBlitMaterial(index);
        ASSERT_NE(material, nullptr) << index;
        EXPECT_EQ(material->GetShader(), shader) << index;
        EXPECT_EQ(material->GetHideFlags(), 61u) << index;
        EXPECT_EQ(GetBlitMaterial(index), material) << index;
        // Compares with the slots made so far, so two slots sharing one material would fail here.
        for (Material* other : materials)
            EXPECT_NE(other, material) << index;
        materials.push_back(material);
    }
    EXPECT_EQ(GetConvertTextureMaterial(), materials[kBlitMaterialConvertTexture]);
    // The nearest indices outside the range on both sides: -1 and 8.
    for (int index : {-1, static_cast<int>(kBlitMaterialCount)})
    {
        EXPECT_EQ(GetBlitShaderName(index), nullptr);
        EXPECT_EQ(GetBlitMaterial(index), nullptr);
    }
}

TEST_F(BlitTest, AMissingShaderIsReportedAndTriedAgainNextTime)
{
    {
        // This capture ends with its block, so the error expected here can't appear in the second
        // capture below.
        LogCapture log;
        EXPECT_EQ(GetBlitMaterial(kBlitMaterialCopy), nullptr);
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"Unable to blit. Shader is not yet initialized!"});
    }
    Shader* shader = ListShader("Hidden/BlitCopy");
    // Started after the shader is listed, so it covers just the second request, which has to
    // succeed silently. Had the first failure been cached, this request would still give null.
    LogCapture log;
    Material* material = GetBlitMaterial(kBlitMaterialCopy);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetShader(), shader);
    EXPECT_TRUE(log.Messages().empty());
}

TEST_F(BlitTest, AClearedOrDestroyedSlotIsMadeAgain)
{
    ListShader("Hidden/BlitCopy");
    Material* first = GetBlitMaterial(kBlitMaterialCopy);
    ASSERT_NE(first, nullptr);
    // Materials are told apart by instance ID, because a new object may be given the address of a
    // deleted one.
    const InstanceID firstID = first->GetInstanceID();
    ClearBlitMaterialCache();
    Material* second = GetBlitMaterial(kBlitMaterialCopy);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->GetInstanceID(), firstID);
    // The cache has forgotten this material without deleting it, so the test has to hand it over
    // for deletion.
    m_Objects.push_back(first);

    // Deleted without telling the cache. The slot must notice that its material is gone and make
    // another instead of returning a dangling pointer.
    Object::DeleteInstance(second);
    Material* third = GetBlitMaterial(kBlitMaterialCopy);
    ASSERT_NE(third, nullptr);
    EXPECT_NE(third->GetInstanceID(), firstID);
}

// Which shader a plain copy needs is seen from which one's absence it
// reports.
TEST_F(BlitTest, ADepthSourceIsCopiedWithTheDepthMaterial)
{
    struct Case
    {
        const char* listed;
        bool depthSource;
        bool reportsMissing;
    };
    // Each shader is tried with both kinds of source. For example, with just "Hidden/BlitCopy"
    // listed, a depth source needs the unlisted "Hidden/BlitCopyDepth", which gives one error and
    // no draw.
    const Case cases[] = {
        {"Hidden/BlitCopy", false, false},
        {"Hidden/BlitCopy", true, true},
        {"Hidden/BlitCopyDepth", true, false},
        {"Hidden/BlitCopyDepth", false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.listed) + (c.depthSource ? " depth" : " colour"));
        ListShader(c.listed);
        RenderTexture& source = NewRenderTexture(4, 4, c.depthSource ? 1 : 0);
        RenderTexture& destination = NewRenderTexture(4, 4);
        const size_t drawsBefore = DrawCount();
        LogCapture log;
        BlitTexture(Context(), &source, &destination, 0, Vector2f(1, 1), Vector2f(0, 0), kBlitSetRenderTarget);
        EXPECT_EQ(log.Count(kLogTypeError), c.reportsMissing ? 1u : 0u);
        EXPECT_EQ(DrawCount() - drawsBefore, c.reportsMissing ? 0u : 1u);
        // Empties the cache and then the map, so the next case finds no shader but its own. The
        // materials are collected first, because CachedOrNull needs their shaders still listed.
        for (int index = 0; index < kBlitMaterialCount; ++index)
            if (Material* material = CachedOrNull(index))
                m_Objects.push_back(material);
        ClearBlitMaterialCache();
        m_Mapper->GetShaders().m_ObjectToName.clear();
        m_Mapper->GetShaders().RebuildNameIndex();
    }
}

TEST_F(BlitTest, TheSameTextureAsSourceAndDestinationDrawsNothing)
{
    RenderTexture& texture = NewRenderTexture(4, 4);
    // Cleared after the texture is set up, so that the count below covers nothing but the two
    // blits.
    m_Device.ClearLog();
    LogCapture log;
    BlitTexture(Context(), &texture, &texture, 0, Vector2f(1, 1), Vector2f(0, 0), kBlitSetRenderTarget);
    // Two nulls are equal as well, so this counts as the same texture and does not grab the active
    // target.
    BlitTexture(Context(), nullptr, nullptr, 0, Vector2f(1, 1), Vector2f(0, 0), kBlitSetRenderTarget);
    // No device call at all means the target isn't changed either. No shader is listed, so the
    // empty log also shows that the comparison comes before the material is looked up.
    EXPECT_EQ(m_Device.GetCallCount(), 0u) << m_Device.GetLogText().c_str();
    EXPECT_TRUE(log.Messages().empty());
}

TEST_F(BlitTest, ANullSourceGrabsTheActiveTargetAtTheDestinationsSize)
{
    // Width and height differ so that exchanging them would show.
    RenderTexture& destination = NewRenderTexture(12, 6);
    m_Device.ClearLog();
    BlitTexture(Context(), nullptr, &destination, 0, Vector2f(1, 1), Vector2f(0, 0), kBlitSetRenderTarget);
    std::vector<std::vector<int>> grabs;
    // Arguments 2 to 5 of the recorded grab are x, y, width and height. With no camera rectangle
    // in play, the destination's size gives 0, 0, 12, 6.
    for (const GfxRecordedCall& call : m_Device.GetLog())
        if (call.GetOperation() == kGfxOpGrabIntoRenderTexture)
            grabs.push_back({call.Get<int>(2), call.Get<int>(3), call.Get<int>(4), call.Get<int>(5)});
    EXPECT_EQ(grabs, (std::vector<std::vector<int>>{{0, 0, 12, 6}}));
}

TEST_F(BlitTest, APassOutsideTheShaderIsReportedAndNothingIsTouched)
{
    Shader* shader = ListShader("Test/OnePass");
    Material* material = Material::CreateMaterial(shader, 0);
    m_Objects.push_back(material);
    material->SetName("Inverter");
    RenderTexture& source = NewRenderTexture(4, 4);
    RenderTexture& destination = NewRenderTexture(4, 4);
    // With one pass, -1 and 0 are the valid values. 1 is the first index past the end, and -2
    // shows that not every negative number means all passes.
    for (int pass : {3, 1, -2})
    {
        m_Device.ClearLog();
        LogCapture log;
        BlitTextureWithMaterial(Context(), &source, &destination, 0, *material, pass, kBlitSetRenderTarget, -1, Vector2f(1, 1),
                                Vector2f(0, 0));
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"Invalid pass number (" + std::to_string(pass) +
                                                            ") for Graphics.Blit (Material \"Inverter\" with 1 passes)"});
        // The pass is checked before any state is touched: neither the target nor the projection
        // has been set when the error is logged.
        EXPECT_EQ(m_Device.CountCalls(kGfxOpSetRenderTargets), 0);
        EXPECT_EQ(m_Device.CountCalls(kGfxOpSetProjectionMatrix), 0);
    }
    EXPECT_EQ(DrawCount(), 0u);
}

TEST_F(BlitTest, PassMinusOneDrawsEveryPassAndAChosenPassOnlyThatOne)
{
    Shader* shader = ListShader("Test/ThreePasses", 3);
    Material* material = Material::CreateMaterial(shader, 0);
    m_Objects.push_back(material);
    RenderTexture& source = NewRenderTexture(4, 4);
    RenderTexture& destination = NewRenderTexture(4, 4);
    struct Case
    {
        int pass;
        size_t draws;
    };
    // The shader has passes 0 to 2, so -1 gives three draws, while 0 and 2, the first and last
    // index, give one each.
    for (const Case& c : {Case{-1, 3}, Case{0, 1}, Case{2, 1}})
    {
        const size_t before = DrawCount();
        BlitTextureWithMaterial(Context(), &source, &destination, 0, *material, c.pass, kBlitSetRenderTarget, -1, Vector2f(1, 1),
                                Vector2f(0, 0));
        EXPECT_EQ(DrawCount() - before, c.draws) << c.pass;
    }
}

// The quad covers the target with v running up, or down for a source whose
// rows are stored upside down; matrices and wireframe are as they were.
TEST_F(BlitTest, ASourceStoredUpsideDownIsDrawnWithVExchanged)
{
    ListShader("Hidden/BlitCopy");
    RenderTexture& destination = NewRenderTexture(4, 4);
    for (const bool upsideDown : {false, true})
    {
        RenderTexture& source = NewRenderTexture(4, 4);
        // A sign of false marks the source's rows as stored upside down.
        source.SetTexelSizeYSign(!upsideDown);
        // A projection unlike the blit's own [0, 1] one, so that leaving the blit's matrix behind
        // would be noticed.
        Matrix4x4f projection;
        projection.SetOrtho(-2, 2, -2, 2, 1, 10);
        m_Device.SetProjectionMatrix(projection);
        // Read back from the device, so the comparison is between two values in the device's own
        // form.
        const Matrix4x4f before = m_Device.GetProjectionMatrix();
        BlitTexture(Context(), &source, &destination, 0, Vector2f(1, 1), Vector2f(0, 0), kBlitSetRenderTarget);
        const std::vector<QuadVertex> quad = LastQuad();
        ASSERT_EQ(quad.size(), 4u);
        // a is v along the bottom edge (y = 0) and b is v along the top (y = 1).
        const float a = upsideDown ? 1.0f : 0.0f;
        const float b = upsideDown ? 0.0f : 1.0f;
        // Columns are x, y, z, u, v, and the corners run bottom left, top left, top right, bottom
        // right. For an upside-down source the first vertex is 0, 0, 0.1, 0, 1: just v is
        // exchanged, the positions stay.
        const float expected[4][5] = {{0, 0, 0.1f, 0, a}, {0, 1, 0.1f, 0, b}, {1, 1, 0.1f, 1, b}, {1, 0, 0.1f, 1, a}};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ((std::vector<float>{quad[i].x, quad[i].y, quad[i].z, quad[i].u, quad[i].v}),
                      (std::vector<float>(expected[i], expected[i] + 5)))
                << upsideDown << " vertex " << i;
        for (int element = 0; element < 16; ++element)
            EXPECT_EQ(m_Device.GetProjectionMatrix().m_Data[element], before.m_Data[element]);
    }
}

// Flag 1 binds the destination (the back buffer for none); without it the
// caller's target stays, unless random-write targets are bound.
TEST_F(BlitTest, TheDestinationIsBoundOnlyWhenAsked)
{
    RenderTexture& destination = NewRenderTexture(8, 4);
    // Both textures are created up front, because the cases below compare their colour surfaces.
    ASSERT_TRUE(destination.Create());
    RenderTexture& other = NewRenderTexture(8, 4);
    ASSERT_TRUE(other.Create());
    struct Case
    {
        const char* name;
        RenderTexture* destination;
        int32_t flags;
        bool randomWrite;
        bool bound;
        RenderSurfaceBase* expectedColor;
    };
    RenderSurfaceBase* backBuffer = m_Device.GetBackBufferColorSurface();
    // The third case leaves the caller's target alone, so it expects the other texture's surface.
    // The fourth differs from it only in the random writes, and those alone cause the binding.
    const Case cases[] = {
        {"render texture, set", &destination, kBlitSetRenderTarget, false, true, destination.GetColorSurface()},
        {"back buffer, set", nullptr, kBlitSetRenderTarget, false, true, backBuffer},
        {"render texture, caller's target", &destination, 0, false, false, other.GetColorSurface()},
        {"caller's target with random writes", &destination, 0, true, true, destination.GetColorSurface()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Gives each case the same starting target. The log is cleared afterwards, so this binding
        // isn't counted as the blit's.
        RenderTexture::SetActive(&other);
        // Makes the device report random-write targets without any being bound.
        m_Device.SetAnswer(kGfxOpHasRandomWriteTargets, c.randomWrite);
        m_Device.ClearLog();
        SetBlitDestination(c.destination, 0, c.flags, -1);
        EXPECT_EQ(m_Device.CountCalls(kGfxOpSetRenderTargets), c.bound ? 1 : 0);
        EXPECT_EQ(m_Targets.setup.color[0], c.expectedColor);
    }
    // Removes the prepared answer so that nothing after the loop sees it.
    m_Device.ClearAnswer(kGfxOpHasRandomWriteTargets);
}

TEST_F(BlitTest, TheSliceReachesOnlyArrayAndVolumeDestinations)
{
    struct Case
    {
        int dimension;
        int expectedSlice;
    };
    // Slice 1 is requested each time. Dimension 2 has no slices to choose from and ends up with 0;
    // 5 and 3 keep the 1.
    for (const Case& c : {Case{2, 0}, Case{5, 1}, Case{3, 1}})
    {
        RenderTexture& destination = NewRenderTexture(4, 4);
        destination.SetDimension(c.dimension);
        // Two slices, so that slice 1 exists in the array and volume cases.
        destination.SetVolumeDepth(2);
        destination.SetDepthFormat(0);
        ASSERT_TRUE(destination.Create()) << c.dimension;
        SetBlitDestination(&destination, 1, kBlitSetRenderTarget, -1);
        EXPECT_EQ(m_Targets.setup.depthSlice, c.expectedSlice) << c.dimension;
    }
}
} // namespace

namespace
{
// A device hook that appends the mode of each stereo switch to the vector passed as userData. That
// vector is a local of the test, so the hook has to be removed before the test ends.
void RecordStereoMode(void* userData, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    static_cast<std::vector<int>*>(userData)->push_back(call.Get<int>(0));
}

// A destination holding both eyes is drawn double-wide, once per eye, with
// the mode's keyword; afterwards the device's mode, the context's keywords,
// wireframe and the matrices are as they were.
TEST_F(BlitTest, ABothEyesDestinationIsDrawnPerEyeAndEverythingIsPutBack)
{
    Shader* shader = ListShader("Test/Keyworded");
    Material* material = Material::CreateMaterial(shader, 0);
    m_Objects.push_back(material);
    // A keyword of the material's own gives the context something besides the stereo keyword to
    // put back.
    material->EnableKeyword("_MATERIAL_ONLY");
    RenderTexture& source = NewRenderTexture(4, 4);
    RenderTexture& destination = NewRenderTexture(4, 4);
    // The usage word is set through the descriptor: 2 marks a destination holding both eyes. The
    // assertion that follows makes sure it was taken over, as otherwise the test would exercise
    // the plain path.
    RenderTextureDesc desc = destination.GetDescriptor();
    desc.usageWord = 2;
    destination.SetRenderTextureDescriptor(desc);
    ASSERT_EQ(destination.GetUsageWord(), 2);

    std::vector<int> modes;
    m_Device.SetHook(kGfxOpSetSinglePassStereo, &RecordStereoMode, &modes);
    // The device claims that wireframe is on, so the blit has to turn it off for drawing and on
    // again afterwards.
    m_Device.SetAnswer(kGfxOpGetWireframe, true);
    // A copy, not a reference, so changes to the context during the blit can't alter it.
    const ShaderKeywordSet keywordsBefore = Context().keywords;
    const size_t drawsBefore = DrawCount();
    m_Device.ClearLog();
    BlitTextureWithMaterial(Context(), &source, &destination, 0, *material, -1, kBlitSetRenderTarget, -1, Vector2f(1, 1), Vector2f(0, 0));
    m_Device.SetHook(kGfxOpSetSinglePassStereo, nullptr, nullptr);
    m_Device.ClearAnswer(kGfxOpGetWireframe);

    // One pass drawn for two eyes gives two draws.
    EXPECT_EQ(DrawCount() - drawsBefore, 2u);
    // Mode 1, double-wide, because the destination has one slice; then 0, the mode the device had
    // before.
    EXPECT_EQ(modes, (std::vector<int>{1, 0}));
    EXPECT_EQ(m_Device.GetSinglePassStereo(), 0);
    EXPECT_TRUE(Context().keywords == keywordsBefore);
    std::vector<bool> wireframe;
    for (const GfxRecordedCall& call : m_Device.GetLog())
        if (call.GetOperation() == kGfxOpSetWireframe)
            wireframe.push_back(call.Get<bool>(0));
    // Exactly two switches, off and then on, even though the quad is drawn twice.
    EXPECT_EQ(wireframe, (std::vector<bool>{false, true}));
}

// A device left in a stereo mode blits a plain destination without it and
// gets its mode back.
TEST_F(BlitTest, APlainDestinationTurnsTheDevicesStereoModeOffForTheBlit)
{
    ListShader("Hidden/BlitCopy");
    RenderTexture& source = NewRenderTexture(4, 4);
    RenderTexture& destination = NewRenderTexture(4, 4);
    // Set before the hook is installed, so the recorded modes are those of the blit alone.
    m_Device.SetSinglePassStereo(2);
    std::vector<int> modes;
    m_Device.SetHook(kGfxOpSetSinglePassStereo, &RecordStereoMode, &modes);
    const size_t drawsBefore = DrawCount();
    BlitTexture(Context(), &source, &destination, 0, Vector2f(1, 1), Vector2f(0, 0), kBlitSetRenderTarget);
    m_Device.SetHook(kGfxOpSetSinglePassStereo, nullptr, nullptr);
    // Off for the blit, then back to the 2 the device was left in.
    EXPECT_EQ(modes, (std::vector<int>{0, 2}));
    // A single draw: without a stereo mode the quad isn't repeated per eye.
    EXPECT_EQ(DrawCount() - drawsBefore, 1u);
    // The blit rightly restored mode 2, so the test has to turn it off itself before TearDown.
    m_Device.SetSinglePassStereo(0);
}
} // namespace
