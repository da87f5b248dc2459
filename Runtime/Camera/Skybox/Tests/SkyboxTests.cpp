/*
 * Checks the sky drawing against a recording graphics device: first the cube, the sphere and the
 * projection as plain functions, then whole draws through a fixture with a camera and shaders
 * built in code. Hooks on the device copy buffer creations, uploads and draws into the fixture's
 * vectors, and the tests compare these, the call log and the built-in shader values with expected
 * numbers. The sky's buffers and the sun switch outlive a single draw, so the teardown resets both
 * before it takes the device away. The last tests reach the same drawing through the camera's own
 * sky step and clear, with the material coming from a Skybox component.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/Camera/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Camera/Light/Light.h"
#include "Runtime/Camera/Light/LightRenderData.h"
#include "Runtime/Camera/Light/LightShaderSetup.h"
#include "Runtime/Camera/RenderLoops/RenderLoopBuiltins.h"
#include "Runtime/Camera/RenderSettings/RenderSettings.h"
#include "Runtime/Camera/Skybox/Skybox.h"
#include "Runtime/GfxDevice/BuiltinShaderValues.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/ShaderAssetServices.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/Tests/GpuProgramStateSnapshot.h"
#include "Runtime/Shaders/Tests/RuntimeShaderTestSupport.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// One recorded draw. The range is copied, so it stays valid after the hook returns and the call's
// own arguments are gone.
struct SkyDraw
{
    DrawBuffersRange range;
    GfxBuffer* buffer;
    uint32_t stride;
};

// The static local runs its lambda once per process, so every test's SetUp can call this without
// registering a class twice. The registry is initialised after the last of the six registrations.
void EnsureSkyboxClassesForTests()
{
    EnsureCameraClassesForTests();
    static const bool registered = []
    {
        VELTO_ENSURE_CLASS_FOR_TESTS(Shader, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(ScriptMapper, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Material, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(RenderSettings, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Light, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Skybox, "Core");
        InitializeTypeRegistry();
        return true;
    }();
    (void)registered;
}

// Fake buffer handles the recording device hands out; never dereferenced.
alignas(16) uint8_t s_FakeBuffers[2][16];

// A camera, sky shaders built on the recording device of the camera tests,
// and the device's buffer creation, uploads and draws kept for the test.
class SkyboxTest : public CameraTest
{
    Seam<ShaderAssetServices>::ScopedOverride m_ShaderAssetServicesSeam;
    Seam<RenderSettingsServices>::ScopedOverride m_RenderSettingsServicesSeam;

protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        EnsureSkyboxClassesForTests();
        ShaderRegistriesTest::ResetShaderRegistries();
        m_ShaderAssetServicesSeam.Install(nullptr);
        m_BuiltinShaderServicesSeam->load = nullptr;
        // Taken before the device and its program services are installed, so that Restore in
        // TearDown goes back to the state from before this fixture.
        m_SavedPrograms.Take();
        m_Device.SetRenderer(kGfxRendererNull);
        SetBackendGfxDevice(&m_Device);
        InstallGpuProgramDeviceServices();
        CreateGlobalShaderPassContext();
        // Without a finder for the main directional light, the only sun is the one a test sets on
        // its render settings.
        m_RenderSettingsServicesSeam->findMainDirectionalLight = nullptr;
        // The hooks are static functions, so they get the running test as their user pointer and
        // reach its vectors through it.
        m_Device.SetHook(kGfxOpCreateBuffer, &OnCreateBuffer, this);
        m_Device.SetHook(kGfxOpUpdateBuffer, &OnUpdateBuffer, this);
        m_Device.SetHook(kGfxOpDrawBuffers, &OnDrawBuffers, this);
        camera = &MakeCamera();
        // The matrix tests count on these numbers: the position becomes the sky's translation, the
        // far plane of 200 gives a scale of 2000, and the near plane of 0.5 gives a sky near plane
        // of 0.005.
        camera->GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
        camera->SetNear(0.5f);
        camera->SetFar(200.0f);
    }
    void TearDown() override
    {
        // Comes first, while the device is still installed: without a device the buffers would be
        // forgotten but not deleted. Buffers left alive would also spare the next test its upload,
        // and its upload counts would be off.
        ReleaseSkyboxBuffers();
        // The sun test leaves the switch on, and it is not part of the fixture, so it would carry
        // over into the next test.
        SetSkyboxSunSuppressed(false);
        // The slot is emptied before the settings object in the created list is deleted, so it
        // never points at a dead object.
        SetManagerInSlot(kRenderSettingsSlot, nullptr);
        // Backwards, so that a material goes before the shader it was made from; MakeSkyMaterial
        // adds the shader first.
        for (auto it = created.rbegin(); it != created.rend(); ++it)
            Object::DeleteInstance(*it);
        created.clear();
        Material::CleanupClass();
        Shader::ProcessPendingUnsupported();
        Shader::CleanupClass();
        DestroyGlobalShaderPassContext();
        SetBackendGfxDevice(nullptr);
        m_SavedPrograms.Restore();
        CameraTest::TearDown();
    }

    // Answers a buffer creation with one of two fake handles in turn. The third creation gets the
    // first handle again, so a test that wants to know whether a buffer was made anew must look at
    // the count of entries and not at the pointer.
    static void OnCreateBuffer(void* user, RecordingGfxDevice&, const GfxRecordedCall& call, void* result)
    {
        SkyboxTest& test = *static_cast<SkyboxTest*>(user);
        GfxBuffer* buffer = reinterpret_cast<GfxBuffer*>(s_FakeBuffers[test.bufferSizes.size() % 2]);
        test.bufferSizes.push_back(call.Get<const GfxBufferDesc&>(0).size);
        test.buffers.push_back(buffer);
        // The result is untyped storage for the call's return value, so the handle itself is
        // copied into it, not what it points to.
        std::memcpy(result, &buffer, sizeof(buffer));
    }
    // Copies the uploaded bytes. The length is that of the buffer created last, so this holds only
    // while a buffer is filled completely before another one is made.
    static void OnUpdateBuffer(void* user, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
    {
        SkyboxTest& test = *static_cast<SkyboxTest*>(user);
        const uint8_t* data = static_cast<const uint8_t*>(call.Get<const void*>(1));
        test.uploads.emplace_back(data, data + test.bufferSizes.back());
    }
    static void OnDrawBuffers(void* user, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
    {
        SkyboxTest& test = *static_cast<SkyboxTest*>(user);
        const VertexStreamSource* streams = call.Get<const VertexStreamSource*>(2);
        const DrawBuffersRange* ranges = call.Get<const DrawBuffersRange*>(4);
        // A failed assertion returns from this hook only: the test is marked as failed and goes
        // on, and the draw is not added to the list.
        ASSERT_EQ(call.Get<int>(5), 1);
        test.draws.push_back(SkyDraw{ranges[0], streams[0].buffer, streams[0].stride});
    }

    // Builds a one-subshader sky shader with the given number of normal passes and a material for
    // it. The grab pass comes after the normal ones, so 4 with a grab pass makes five passes in
    // all. Both objects go on the created list and are deleted by TearDown.
    Material* MakeSkyMaterial(int normalPasses, bool withGrabPass = false)
    {
        std::vector<SerializedPass> passes;
        for (int i = 0; i < normalPasses; ++i)
            passes.push_back(MakePass(std::string("P").append(std::to_string(i)).c_str(), nullptr));
        if (withGrabPass)
            passes.push_back(MakeGrabPass("G"));
        Shader* shader = CreateObjectFromCode<Shader>();
        created.push_back(shader);
        *shader->GetParsedForm() = MakeParsedShader("Test/Sky", {MakeSubShader(passes)});
        shader->SetName("Test/Sky");
        shader->SetBaked(true);
        shader->EnsureBuilt();
        Material* material = Material::CreateMaterial(shader, 0);
        created.push_back(material);
        return material;
    }

    // Held by value, so a set taken before a draw can be compared with one taken after it.
    struct Matrices
    {
        Matrix4x4f world, view, projection;
    };
    Matrices DeviceMatrices() { return Matrices{m_Device.GetWorldMatrix(), m_Device.GetViewMatrix(), m_Device.GetProjectionMatrix()}; }

    Camera* camera = nullptr;
    std::vector<Object*> created;
    // One entry per creation, in step with the buffers list; its length also picks the next fake
    // handle.
    std::vector<uint64_t> bufferSizes;
    std::vector<GfxBuffer*> buffers;
    std::vector<std::vector<uint8_t>> uploads;
    std::vector<SkyDraw> draws;

private:
    GpuProgramStateSnapshot m_SavedPrograms;
    Seam<BuiltinShaderServices>::ScopedOverride m_BuiltinShaderServicesSeam;
};

// Compares without a tolerance: the matrices are either put back as they were or come from the
// same arithmetic as the expected ones.
void ExpectSameMatrix(const Matrix4x4f& expected, const Matrix4x4f& actual, const char* what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(expected[i], actual[i]) << what << " element " << i;
}

TEST(SkyboxCube, TheBufferHoldsEachFaceInPassOrderAsTwoTrianglesOfOpaqueWhite)
{
    // Face k: corners c0-c3, texture coordinates (0, 1), (1, 1), (1, 0), (0, 0).
    const float corners[6][4][3] = {
        {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}}, {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
        {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}}, {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
        {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}}, {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
    };
    const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    // Splits a quad into two triangles that share the diagonal from corner 0 to corner 2. Vertex
    // 10, for example, is face 1 with i = 4, so corner 2: position (-1, -1, -1) with texture
    // coordinate (1, 0).
    const int order[6] = {0, 1, 2, 0, 2, 3};
    const SkyboxCubeVertex* vertices = GetSkyboxCubeVertices();
    for (int face = 0; face < 6; ++face)
        for (int i = 0; i < 6; ++i)
        {
            const SkyboxCubeVertex& v = vertices[face * 6 + i];
            const float* c = corners[face][order[i]];
            EXPECT_EQ(v.x, c[0]) << face << " " << i;
            EXPECT_EQ(v.y, c[1]) << face << " " << i;
            EXPECT_EQ(v.z, c[2]) << face << " " << i;
            EXPECT_EQ(v.u, uv[order[i]][0]) << face << " " << i;
            EXPECT_EQ(v.v, uv[order[i]][1]) << face << " " << i;
            EXPECT_EQ(v.color, 0xFFFFFFFFu);
        }
}

TEST(SkyboxSphere, EveryVertexIsAUnitDirectionAndEveryTriangleKeepsTheOctahedronsWinding)
{
    dynamic_array<Vector3f> vertices(kMemTempAlloc);
    BuildSkyboxSphere(vertices);
    // 512 triangles after three subdivisions, the horizon refinements split
    // the low ones.
    ASSERT_EQ(vertices.size() % 3, 0u);
    // Eight octahedron faces quartered three times give 8 * 64 = 512 triangles, and the two
    // refinements bring them to 1680. Triangles share no vertices in the list, so it holds 3 *
    // 1680 = 5040.
    EXPECT_EQ(vertices.size(), 3u * 1680u);
    int aboveHalf = 0;
    for (size_t i = 0; i < vertices.size(); i += 3)
    {
        const Vector3f& a = vertices[i];
        const Vector3f& b = vertices[i + 1];
        const Vector3f& c = vertices[i + 2];
        for (const Vector3f* v : {&a, &b, &c})
            EXPECT_NEAR(Magnitude(*v), 1.0f, 1e-6f) << i;
        // The octahedron's faces wind inwards (seen from the camera inside).
        const Vector3f centroid = (a + b + c) / 3.0f;
        // The centroid points away from the centre, so a negative dot product means that the
        // triangle's normal points back at it. One flipped triangle would give a positive value.
        EXPECT_LT(Dot(Cross(b - a, c - a), centroid), 0.0f) << i;
        // Counts the triangles that reach higher or lower than 0.5, to show that the list covers
        // more than the band around the horizon.
        aboveHalf += std::max({std::fabs(a.y), std::fabs(b.y), std::fabs(c.y)}) > 0.5f ? 1 : 0;
    }
    EXPECT_GT(aboveHalf, 0);
}

TEST(SkyboxProjection, TheFarPlaneGoesToInfinityLessThePrecisionMargin)
{
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.5f, 0.25f, 100.0f);
    const float epsilon = 4e-6f;
    const Matrix4x4f infinite = MakeInfiniteSkyboxProjection(projection, 0.25f, epsilon);
    // With a near plane n, the usual terms (f + n) / (n - f) and 2fn / (n - f) tend to -1 and -2n
    // as f grows. Adding the margin gives -0.999996 here and about -0.499999 for the element
    // below, so the depth of a far point after the divide stays just under 1 and is not clipped.
    EXPECT_EQ(infinite.Get(2, 2), epsilon - 1.0f);
    EXPECT_EQ(infinite.Get(2, 3), 0.25f * (epsilon - 2.0f));
    EXPECT_EQ(infinite.Get(3, 2), -1.0f);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            // The three replaced elements have been checked above and are compared with themselves
            // here; the loop is there for the other thirteen, which must come through unchanged.
            const bool replaced = (row == 2 && column == 2) || (row == 2 && column == 3) || (row == 3 && column == 2);
            EXPECT_EQ(infinite.Get(row, column), replaced ? infinite.Get(row, column) : projection.Get(row, column))
                << row << "," << column;
        }
}

// Six normal passes select the cube. The upload must match the cube's vertices byte for byte, and
// the draws must cover them without a gap or an overlap.
TEST_F(SkyboxTest, ASixPassShaderDrawsTheCubeOneFacePerPass)
{
    Material* material = MakeSkyMaterial(6);
    RenderSkybox(material, *camera);

    ASSERT_EQ(uploads.size(), 1u);
    ASSERT_EQ(uploads[0].size(), 36u * sizeof(SkyboxCubeVertex));
    EXPECT_EQ(std::memcmp(uploads[0].data(), GetSkyboxCubeVertices(), uploads[0].size()), 0);
    ASSERT_EQ(draws.size(), 6u);
    int drawn = 0;
    for (int face = 0; face < 6; ++face)
    {
        EXPECT_EQ(draws[face].range.topology, 0) << face;
        // Pass and face share a number: face 4 starts at vertex 24 and ends at 29.
        EXPECT_EQ(draws[face].range.firstVertex, 6 * face) << face;
        EXPECT_EQ(draws[face].range.vertexCount, 6) << face;
        EXPECT_EQ(draws[face].buffer, buffers[0]);
        EXPECT_EQ(draws[face].stride, 24u);
        drawn += draws[face].range.vertexCount;
    }
    EXPECT_EQ(drawn, 36);

    // The buffer is made once and kept.
    draws.clear();
    // The second draw repeats the six faces but adds no upload, which shows that the first buffer
    // was used again.
    RenderSkybox(material, *camera);
    EXPECT_EQ(draws.size(), 6u);
    EXPECT_EQ(uploads.size(), 1u);
}

// Pass counts on both sides of six end up with the sphere, which is drawn whole once for each
// normal pass.
TEST_F(SkyboxTest, OtherShadersDrawTheSphereWithEachNormalPassOfUnitDirections)
{
    struct Case
    {
        int normalPasses;
        bool grab;
        size_t draws;
    };
    // Five passes of which one grabs: the grab pass is not a sky pass.
    const Case cases[] = {{5, false, 5}, {1, false, 1}, {7, false, 7}, {4, true, 4}};
    for (const Case& c : cases)
    {
        draws.clear();
        // Each case has a new shader and material, so the single upload checked after the loop
        // shows that the buffer does not belong to a material.
        RenderSkybox(MakeSkyMaterial(c.normalPasses, c.grab), *camera);
        ASSERT_EQ(draws.size(), c.draws) << c.normalPasses;
        for (const SkyDraw& draw : draws)
        {
            EXPECT_EQ(draw.range.firstVertex, 0);
            EXPECT_EQ(draw.range.vertexCount, 3 * 1680);
            EXPECT_EQ(draw.stride, 28u);
        }
    }
    // One sphere buffer for all of them.
    ASSERT_EQ(uploads.size(), 1u);
    ASSERT_EQ(uploads[0].size(), 3u * 1680u * sizeof(SkyboxSphereVertex));
    const SkyboxSphereVertex* vertices = reinterpret_cast<const SkyboxSphereVertex*>(uploads[0].data());
    for (size_t i = 0; i < 3u * 1680u; ++i)
    {
        const SkyboxSphereVertex& v = vertices[i];
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 1.0f, 1e-6f) << i;
        // Equality is exact here, unlike the length above: the coordinate has to be the position's
        // own value, not one worked out again.
        EXPECT_EQ(v.u, v.x);
        EXPECT_EQ(v.v, v.y);
        EXPECT_EQ(v.w, v.z);
        EXPECT_EQ(v.color, 0xFFFFFFFFu);
    }
}

TEST_F(SkyboxTest, AMissingMaterialDrawsNothingAndLeavesTheMatricesAlone)
{
    Matrix4x4f world;
    // The world and projection matrices are set to something other than the identity, so that a
    // draw that left defaults behind instead of putting them back would be noticed.
    world.SetTranslate(Vector3f(4.0f, 5.0f, 6.0f));
    m_Device.SetWorldMatrix(world);
    Matrix4x4f projection;
    projection.SetOrtho(-1.0f, 1.0f, -1.0f, 1.0f, 0.0f, 10.0f);
    m_Device.SetProjectionMatrix(projection);
    const Matrices before = DeviceMatrices();
    // Drops the calls made by the set-up above, so the count below is that of the sky draw alone.
    m_Device.ClearLog();

    RenderSkybox(nullptr, *camera);
    EXPECT_EQ(m_Device.GetCallCount(), 0u);
    const Matrices after = DeviceMatrices();
    ExpectSameMatrix(before.world, after.world, "world");
    ExpectSameMatrix(before.view, after.view, "view");
    ExpectSameMatrix(before.projection, after.projection, "projection");

    // With a material the matrices are changed for the draw and put back.
    RenderSkybox(MakeSkyMaterial(6), *camera);
    EXPECT_EQ(draws.size(), 6u);
    const Matrices restored = DeviceMatrices();
    ExpectSameMatrix(before.world, restored.world, "world");
    ExpectSameMatrix(before.view, restored.view, "view");
    ExpectSameMatrix(before.projection, restored.projection, "projection");
}

TEST_F(SkyboxTest, TheSkyIsCentredOnTheCameraWithAnInfiniteProjection)
{
    // The margin is 1e-6 times this scale, so 4e-6 in this test.
    GetGraphicsCaps().skyboxEpsilonScale = 4.0f;
    Matrix4x4f worldSet = Matrix4x4f::zero;
    Matrix4x4f projectionSet = Matrix4x4f::zero;
    bool worldSeen = false;
    RenderSkybox(MakeSkyMaterial(6), *camera);
    for (const GfxRecordedCall& call : m_Device.GetLog())
    {
        if (call.GetDepth() != 0)
            continue;
        // Only the first world matrix counts, since a later one puts the old matrix back. The loop
        // ends at the first projection, so the world matrix has to be set before it; otherwise the
        // expected one would be compared with zeros.
        if (call.GetOperation() == kGfxOpSetWorldMatrix && !worldSeen)
        {
            worldSet = call.Get<const Matrix4x4f&>(0);
            worldSeen = true;
        }
        if (call.GetOperation() == kGfxOpSetProjectionMatrix)
        {
            projectionSet = call.Get<const Matrix4x4f&>(0);
            break;
        }
    }
    // Scale far x 10 about the camera position.
    Matrix4x4f expectedWorld;
    expectedWorld.SetTRS(Vector3f(1.0f, 2.0f, 3.0f), Quaternionf::identity(), Vector3f(2000.0f, 2000.0f, 2000.0f));
    ExpectSameMatrix(expectedWorld, worldSet, "world");

    // A hundredth of the camera's near plane, 0.005. The element at (2, 3) is then 0.005 *
    // (0.000004 - 2), about -0.01.
    const float nearPlane = 0.5f * 0.01f;
    const float epsilon = 1e-6f * 4.0f;
    EXPECT_EQ(projectionSet.Get(2, 2), epsilon - 1.0f);
    EXPECT_EQ(projectionSet.Get(2, 3), nearPlane * (epsilon - 2.0f));
    EXPECT_EQ(projectionSet.Get(3, 2), -1.0f);
    const Matrix4x4f skybox = camera->GetSkyboxProjectionMatrix(nearPlane);
    // The horizontal and vertical scales are not touched by the move to infinity, so they equal
    // those of the camera's projection for the same near plane.
    EXPECT_EQ(projectionSet.Get(0, 0), skybox.Get(0, 0));
    EXPECT_EQ(projectionSet.Get(1, 1), skybox.Get(1, 1));

    // An orthographic camera starts from the identity.
    camera->SetOrthographic(true);
    m_Device.ClearLog();
    RenderSkybox(MakeSkyMaterial(6), *camera);
    for (const GfxRecordedCall& call : m_Device.GetLog())
        if (call.GetDepth() == 0 && call.GetOperation() == kGfxOpSetProjectionMatrix)
        {
            const Matrix4x4f& ortho = call.Get<const Matrix4x4f&>(0);
            EXPECT_EQ(ortho.Get(0, 0), 1.0f);
            EXPECT_EQ(ortho.Get(2, 2), epsilon - 1.0f);
            // This 1 is left over from the identity: only the elements at (2, 2), (2, 3) and (3,
            // 2) are replaced.
            EXPECT_EQ(ortho.Get(3, 3), 1.0f);
            break;
        }
}

TEST_F(SkyboxTest, SinglePassStereoGetsTheInfiniteProjectionPerEyeAndItsMatricesBack)
{
    // Stereo is on for this one draw only and is switched off before the log is read.
    m_Device.SetSinglePassStereo(1);
    m_Device.ClearLog();
    RenderSkybox(MakeSkyMaterial(6), *camera);
    m_Device.SetSinglePassStereo(0);
    EXPECT_EQ(draws.size(), 6u);

    const float nearPlane = 0.5f * 0.01f;
    const float epsilon = 1e-6f * GetGraphicsCaps().skyboxEpsilonScale;
    std::vector<std::string> order;
    int projections = 0;
    int views = 0;
    for (const GfxRecordedCall& call : m_Device.GetLog())
    {
        if (call.GetDepth() != 0)
            continue;
        if (call.GetOperation() == kGfxOpSaveStereoMatrices)
            order.push_back("save");
        if (call.GetOperation() == kGfxOpRestoreStereoMatrices)
            order.push_back("restore");
        // Draws that follow each other are folded into one entry, so the six faces show up as a
        // single "draw" and the list gives just the order of saving, drawing and restoring.
        if (call.GetOperation() == kGfxOpDrawBuffers && (order.empty() || order.back() != "draw"))
            order.push_back("draw");
        if (call.GetOperation() != kGfxOpSetStereoMatrix)
            continue;
        const int eye = call.Get<int>(0);
        const Matrix4x4f& matrix = call.Get<const Matrix4x4f&>(2);
        // The second argument tells the matrices apart: 0 is the projection of the eye and 1 its
        // view.
        if (call.Get<int>(1) == 0)
        {
            ++projections;
            const Matrix4x4f expected =
                MakeInfiniteSkyboxProjection(camera->GetStereoSkyboxProjectionMatrix(eye, nearPlane), nearPlane, epsilon);
            ExpectSameMatrix(expected, matrix, "eye projection");
        }
        else if (call.Get<int>(1) == 1)
        {
            ++views;
            ExpectSameMatrix(camera->GetStereoViewMatrix(eye), matrix, "eye view");
        }
    }
    // One projection and one view for each of two eyes, set once for the whole sky; setting them
    // again for each face would give twelve. The old matrices come back through the restore call,
    // which adds nothing to these counts.
    EXPECT_EQ(projections, 2);
    EXPECT_EQ(views, 2);
    EXPECT_EQ(order, (std::vector<std::string>{"save", "draw", "restore"}));
}

TEST_F(SkyboxTest, TheSunLightsTheSkyUnlessSuppressed)
{
    RenderSettings* settings = CreateObjectFromCode<RenderSettings>();
    created.push_back(settings);
    SetManagerInSlot(kRenderSettingsSlot, settings);
    // A reference, so each check below reads what the latest SetSkyboxLight wrote.
    BuiltinShaderValues& builtins = m_Device.GetBuiltinShaderValues();

    // No sun: no colour, the sky lit from straight ahead.
    SetSkyboxLight(*camera, m_Device);
    EXPECT_EQ(builtins.vectors[RenderLoopBuiltins::kVectorLightColor0], Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(builtins.vectors[LightBuiltins::kVectorWorldSpaceLightPos0], Vector4f(0.0f, 0.0f, -1.0f, 0.0f));
    EXPECT_EQ(builtins.vectors[LightBuiltins::kVectorVertexLightParams], Vector4f(0.0f, 0.0f, 1.0f, 0.0f));

    GameObject& sunObject = MakeGameObject("Sun");
    Light& sun = AddTestComponent<Light>(sunObject);
    // Written straight into the light's render data, so the expected colour does not depend on how
    // a light works out its final colour.
    sun.GetSharedRenderData()->finalColor = ColorRGBAf(0.5f, 0.25f, 0.125f, 1.0f);
    // A quarter turn about y takes (0, 0, -1) to (-1, 0, 0).
    sunObject.QueryComponent<Transform>()->SetRotation(Quaternionf(0.0f, std::sin(0.7853982f), 0.0f, std::cos(0.7853982f)));
    settings->SetSun(sun.GetInstanceID());
    SetSkyboxLight(*camera, m_Device);
    EXPECT_EQ(builtins.vectors[RenderLoopBuiltins::kVectorLightColor0], Vector4f(0.5f, 0.25f, 0.125f, 1.0f));
    const Vector4f direction = builtins.vectors[LightBuiltins::kVectorWorldSpaceLightPos0];
    EXPECT_NEAR(direction.x, -1.0f, 1e-6f);
    EXPECT_NEAR(direction.y, 0.0f, 1e-6f);
    EXPECT_NEAR(direction.z, 0.0f, 1e-6f);
    // A w of zero marks the vector as a direction and not a position.
    EXPECT_EQ(direction.w, 0.0f);

    // Suppressing takes away the colour alone; the sun set above still gives the direction.
    SetSkyboxSunSuppressed(true);
    SetSkyboxLight(*camera, m_Device);
    EXPECT_EQ(builtins.vectors[RenderLoopBuiltins::kVectorLightColor0], Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_NEAR(builtins.vectors[LightBuiltins::kVectorWorldSpaceLightPos0].x, -1.0f, 1e-6f);
}

TEST_F(SkyboxTest, TheComponentsMaterialResolvesOnlyWhileItExists)
{
    Skybox& skybox = AddTestComponent<Skybox>(camera->GetGameObject());
    EXPECT_EQ(skybox.GetMaterial(), nullptr);
    Material* material = MakeSkyMaterial(6);
    skybox.SetMaterial(material->GetInstanceID());
    EXPECT_EQ(skybox.GetMaterial(), material);
    EXPECT_EQ(camera->GetGameObject().QueryComponent<Skybox>(), &skybox);
    // The material is deleted by hand below, so it leaves the list first, or TearDown would delete
    // it a second time. MakeSkyMaterial adds it last, so this removes the material and keeps the
    // shader.
    created.pop_back();
    Object::DeleteInstance(material);
    // The component keeps a reference that is looked up by instance id, so after the deletion it
    // finds null and not a dangling pointer.
    EXPECT_EQ(skybox.GetMaterial(), nullptr);
}

TEST_F(SkyboxTest, TheComponentStoresItsMaterialAfterTheBehaviourFields)
{
    Skybox& skybox = AddTestComponent<Skybox>(camera->GetGameObject());
    Material* material = MakeSkyMaterial(6);
    skybox.SetMaterial(material->GetInstanceID());
    TypeTree tree;
    GenerateTypeTree(skybox, tree, kNoTransferFlags);
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Type(), "Skybox");
    std::vector<std::string> names;
    std::vector<std::string> types;
    // Walks the root's direct children only. Their order is the order of the transfer: the base
    // class writes its fields first, then the component adds its material.
    for (TypeTreeIterator child = root.FirstChild(); child; child = child.Next())
    {
        names.push_back(child.Name());
        types.push_back(child.Type());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"m_GameObject", "m_Enabled", "m_Material"}));
    EXPECT_EQ(types.back(), "PPtr<Material>");

    // Outside a file the reference is written as the instance id ("m_FileID",
    // 32-bit) and a zero "m_PathID" (64-bit), last.
    const std::vector<uint8_t> bytes = WriteBinaryWith([&skybox](StreamBinaryWriter& writer) { skybox.DispatchTransferWrite(writer); });
    // The reference takes the last 4 + 8 = 12 bytes. With fewer bytes the unsigned subtractions
    // below would wrap around and read outside the buffer.
    ASSERT_GE(bytes.size(), 12u);
    int32_t writtenID = 0;
    // Starts at -1, so that the zero expected below can only come from the written bytes.
    int64_t writtenPath = -1;
    std::memcpy(&writtenID, bytes.data() + bytes.size() - 12, sizeof(writtenID));
    std::memcpy(&writtenPath, bytes.data() + bytes.size() - 8, sizeof(writtenPath));
    EXPECT_EQ(writtenID, material->GetInstanceID());
    EXPECT_EQ(writtenPath, 0);
}

TEST_F(SkyboxTest, ReleasingTheBuffersDeletesEachOnceAndTheNextDrawMakesThemAgain)
{
    RenderSkybox(MakeSkyMaterial(6), *camera);
    // Two passes draw the sphere, so now both the cube's and the sphere's buffer exist.
    RenderSkybox(MakeSkyMaterial(2), *camera);
    ASSERT_EQ(buffers.size(), 2u);
    m_Device.ClearLog();
    ReleaseSkyboxBuffers();
    EXPECT_EQ(m_Device.CountCalls(kGfxOpDeleteBuffer), 2);
    // The second release finds nothing to delete, so the total in the log stays at two.
    ReleaseSkyboxBuffers();
    EXPECT_EQ(m_Device.CountCalls(kGfxOpDeleteBuffer), 2);
    RenderSkybox(MakeSkyMaterial(6), *camera);
    // Only the cube was drawn again, so only one buffer is added to the two before.
    EXPECT_EQ(buffers.size(), 3u);

    // Released while no device exists: nothing is deleted, and the next
    // device does not draw with the old device's buffer.
    SetGfxDevice(nullptr);
    ReleaseSkyboxBuffers();
    SetGfxDevice(&m_Device);
    // The cube's buffer from the last draw was still held at that release, yet the total is
    // unchanged. The fourth creation below shows that it was forgotten all the same.
    EXPECT_EQ(m_Device.CountCalls(kGfxOpDeleteBuffer), 2);
    RenderSkybox(MakeSkyMaterial(6), *camera);
    EXPECT_EQ(buffers.size(), 4u);
}

// The camera's own sky step: the enabled Skybox component's material between
// the two sky events, only while the camera clears to its sky.
TEST_F(SkyboxTest, TheCamerasSkyStepDrawsBetweenItsEventsOnlyWhenClearingToTheSky)
{
    Seam<CameraCommandBufferServices>::ScopedOverride cameraCommandBufferServicesSeam;
    // Static, because the handler below captures nothing and can reach the list only this way. It
    // outlives the test, so each case clears it.
    static std::vector<int32_t> s_Events;
    cameraCommandBufferServicesSeam->executeEvent = [](Camera&, int32_t event, ShaderPassContext&, RenderNodeQueue&)
    { s_Events.push_back(event); };
    struct Case
    {
        const char* what;
        uint32_t clearFlags;
        bool componentEnabled;
        size_t draws;
        std::vector<int32_t> events;
    };
    const Case cases[] = {
        {"the component's sky", kCameraClearSkybox, true, 6, {14, 15}},
        {"a solid colour camera", kCameraClearSolidColor, true, 0, {}},
        {"a disabled component and no scene sky", kCameraClearSkybox, false, 0, {}},
    };
    Skybox& skybox = AddTestComponent<Skybox>(camera->GetGameObject());
    Material* material = MakeSkyMaterial(6);
    skybox.SetMaterial(material->GetInstanceID());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        skybox.SetEnabled(c.componentEnabled);
        camera->SetClearFlags(c.clearFlags);
        // The clear flags play no part in this lookup: the solid colour case still finds the
        // component's material, though it draws nothing.
        EXPECT_EQ(c.componentEnabled ? material : nullptr, camera->GetSkyboxMaterial());
        draws.clear();
        s_Events.clear();
        camera->RenderSkybox();
        EXPECT_EQ(c.draws, draws.size());
        EXPECT_EQ(c.events, s_Events);
    }
}

// With a sky material the clear leaves the colour to the sky, unless the
// device asks for a colour clear under it.
TEST_F(SkyboxTest, AClearUnderASkyClearsDepthAndStencilAndColourOnlyWhenTheDeviceAsks)
{
    Skybox& skybox = AddTestComponent<Skybox>(camera->GetGameObject());
    skybox.SetMaterial(MakeSkyMaterial(6)->GetInstanceID());
    camera->SetClearFlags(kCameraClearSkybox);
    camera->SetBackgroundColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    for (const bool colourUnderSky : {false, true})
    {
        SCOPED_TRACE(colourUnderSky ? "colour asked for" : "sky only");
        GetGraphicsCaps().clearColorUnderSkybox = colourUnderSky;
        m_Device.ClearLog();
        camera->Clear();
        ASSERT_EQ(1, m_Device.CountCalls(kGfxOpClear));
        for (const GfxRecordedCall& call : m_Device.GetLog())
        {
            if (call.GetOperation() != kGfxOpClear)
                continue;
            // The masks differ in the lowest bit, the colour: 6 clears depth and stencil, and 7
            // adds the colour to them.
            EXPECT_EQ(colourUnderSky ? 7u : 6u, call.Get<uint32_t>(0));
            const ColorRGBAf color = call.Get<const ColorRGBAf&>(1);
            // The colour passed is zero in both cases, although the camera's background is (0.25,
            // 0.5, 0.75, 1): under a sky the background colour is not used.
            EXPECT_EQ(0.0f, color.r);
            EXPECT_EQ(0.0f, color.g);
            EXPECT_EQ(0.0f, color.b);
            EXPECT_EQ(0.0f, color.a);
        }
    }
}
} // namespace

// Runs the camera's sky step for four clear flags with the component enabled throughout, so the
// flags alone decide whether the six faces are drawn.
TEST_F(SkyboxTest, TheCameraDrawsItsSkyOnlyWhenItClearsToTheSkybox)
{
    Skybox& skybox = AddTestComponent<Skybox>(camera->GetGameObject());
    skybox.SetMaterial(MakeSkyMaterial(6)->GetInstanceID());
    const struct
    {
        uint32_t clearFlags;
        size_t draws;
    } cases[] = {{kCameraClearSkybox, 6}, {kCameraClearSolidColor, 0}, {kCameraClearDepthOnly, 0}, {kCameraClearNothing, 0}};
    for (const auto& c : cases)
    {
        draws.clear();
        camera->SetClearFlags(c.clearFlags);
        camera->RenderSkybox();
        EXPECT_EQ(draws.size(), c.draws) << c.clearFlags;
    }
}
