/*
 * Supplies the shadow tests with hand-made culling input and a fixture that replaces global
 * graphics state around each test. SetUp installs the test device, capabilities and services;
 * MakeHeader then combines camera and light data into a job header, AddCaster fills its node
 * queue, and a test culls it with Cull or schedules it as a job. Headers, shaders and the material
 * data that AddCaster creates belong to the fixture and live until TearDown.
 */
#pragma once

#include <deque>
#include <new>
#include <string>
#include <vector>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/Camera/Culling/VisibleLight.h"
#include "Runtime/Camera/Light/LightRenderData.h"
#include "Runtime/Camera/RenderLoops/Tests/RenderLoopTestSupport.h"
#include "Runtime/Camera/Shadows/ShadowMapJob.h"
#include "Runtime/Camera/Shadows/ShadowMapRender.h"
#include "Runtime/Graphics/GraphicsHelper/DeviceMatrixHelpers.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/Tests/RenderTextureTestSupport.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Camera/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Graphics/QualitySettings/QualitySettings.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Shaders/Tests/GpuProgramStateSnapshot.h"
#include "Runtime/Shaders/Tests/RuntimeShaderTestSupport.h"

// Shadow headers made in the test: a perspective camera at the origin looking
// down -z (field of view 60, aspect 4:3, near 0.3, far 100, 320 x 240
// pixels), a light straight down, caster nodes with a shadow-caster shader,
// on the render loops' recording-device fixture with a render-buffer pool.
namespace ShadowTesting
{
// The camera has a position but no rotation, so the view stays along -z. The matrices and planes
// are derived from that position, so a different one must be passed in, not written to the result
// afterwards.
inline ShadowCullData MakeCameraData(const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f), float shadowDistance = 20.0f)
{
    ShadowCullData camera;
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 4.0f / 3.0f, 0.3f, 100.0f);
    Matrix4x4f cameraToWorld;
    cameraToWorld.SetTranslate(position);
    Matrix4x4f worldToCamera;
    Matrix4x4f::InvertFull(cameraToWorld, worldToCamera);
    camera.projectionMatrix = projection;
    camera.cameraMatrix = cameraToWorld;
    camera.worldToCameraMatrix = worldToCamera;
    camera.worldToClipMatrix = projection * worldToCamera;
    Matrix4x4f::InvertFull(camera.worldToClipMatrix, camera.shadowClipToWorld);
    camera.nearClip = 0.3f;
    camera.farClip = 100.0f;
    camera.fieldOfView = 60.0f;
    camera.aspect = 4.0f / 3.0f;
    camera.pixelWidth = 320;
    camera.pixelHeight = 240;
    camera.cameraPosition = position;
    camera.viewDirection = Vector3f(0.0f, 0.0f, -1.0f);
    camera.shadowDistance = shadowDistance;
    camera.projectionShadowDistance = 100.0f;
    FrustumPlane frustum[kFrustumPlaneCount];
    ExtractProjectionPlanes(camera.worldToClipMatrix, frustum);
    // The shadow planes are the camera's own, cut at its far plane of 100 and not at
    // shadowDistance.
    for (int i = 0; i < 6; ++i)
    {
        camera.cameraCullingPlanes[i] = Plane{frustum[i].normal, frustum[i].distance};
        camera.shadowCullingPlanes[i] = camera.cameraCullingPlanes[i];
    }
    return camera;
}

// A light record of the type, pointing straight down from (0, 10, -5).
inline LightRenderData* MakeLightData(int32_t type)
{
    LightRenderData* light = LightRenderData::Create(kMemTempAlloc);
    light->type = type;
    light->range = 20.0f;
    light->shadows.type = 1;
    Matrix4x4f& m = light->localToWorldNoScale;
    m = Matrix4x4f::identity;
    // Local +z is the light's direction: column 2 sends (0, 0, 1) to (0, -1, 0). Column 1 sends
    // local y to world +z, which keeps the axes a pure rotation without mirroring.
    m.SetColumn(0, Vector4f(1.0f, 0.0f, 0.0f, 0.0f));
    m.SetColumn(1, Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
    m.SetColumn(2, Vector4f(0.0f, -1.0f, 0.0f, 0.0f));
    m.SetColumn(3, Vector4f(0.0f, 10.0f, -5.0f, 1.0f));
    Matrix4x4f::InvertFull(m, light->worldToLocalNoScale);
    return light;
}

// The device's answers of a large-memory device with every shadow feature.
inline ShadowDeviceCaps MakeCaps()
{
    ShadowDeviceCaps caps;
    caps.pointLightShadows = true;
    caps.cubeComparison = true;
    caps.videoMemoryMB = 1024.0f;
    caps.maxRenderTextureSize = 16384;
    caps.maxCubeMapSize = 16384;
    return caps;
}

// Each class is registered only if its name is not yet known, so this works beside code that has
// registered some of them. The static's initialiser runs once per process, and
// InitializeTypeRegistry comes after the registrations so that it covers them.
inline void EnsureShadowClassesForTests()
{
    EnsureRenderTextureClassForTests();
    static const bool registered = []
    {
        if (FindTypeByName("Shader") == nullptr)
            VELTO_ENSURE_CLASS_FOR_TESTS(Shader, "Core");
        if (FindTypeByName("ScriptMapper") == nullptr)
            VELTO_ENSURE_CLASS_FOR_TESTS(ScriptMapper, "Core");
        if (FindTypeByName("QualitySettings") == nullptr)
            VELTO_ENSURE_CLASS_FOR_TESTS(QualitySettings, "Core");
        if (FindTypeByName("GraphicsSettings") == nullptr)
            VELTO_ENSURE_CLASS_FOR_TESTS(GraphicsSettings, "Core");
        InitializeTypeRegistry();
        return true;
    }();
    (void)registered;
}

// One instance is current at a time, through s_Test. A derived fixture must finish its cull jobs
// before calling this TearDown, which releases the headers they write to.
class ShadowTest : public TextureTest
{
    Seam<ShaderAssetServices>::ScopedOverride m_ShaderAssetServicesSeam;
    Seam<MaterialServices>::ScopedOverride m_MaterialServicesSeam;

protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        EnsureShadowClassesForTests();
        ShaderRegistriesTest::ResetShaderRegistries();
        m_ShaderAssetServicesSeam.Install(nullptr);
        m_BuiltinShaderServicesSeam->load = nullptr;
        // Taken before InstallGpuProgramDeviceServices changes the program state, so that Restore
        // brings back the state from before it.
        m_SavedPrograms.Take();
        m_Device.SetRenderer(kGfxRendererNull);
        SetBackendGfxDevice(&m_Device);
        InstallGpuProgramDeviceServices();
        // These records are static and outlive a test; without clearing, Calls would list an
        // earlier test's draws.
        RenderLoopTesting::s_BatcherCalls.clear();
        RenderLoopTesting::s_Batches.clear();
        RenderLoopTesting::s_Layout = RenderLoopTesting::TestInstancingLayout();
        m_SavedMaterialServices = GetMaterialServices();
        GraphicsCaps& caps = GetGraphicsCaps();
        m_SavedMaxRT = caps.maxRenderTextureSize;
        m_SavedCube = caps.maxCubeMapSize;
        for (uint32_t& bits : caps.formatCaps)
            bits = 0xFFFFFFFFu;
        caps.maxRenderTextureSize = 16384;
        caps.maxCubeMapSize = 16384;
        caps.npotRTSupport = 2;
        m_SavedCubeShadows = caps.hasNativeShadowCubemap;
        caps.hasNativeShadowCubemap = true;
        CreateRenderBufferManager();
        // On the heap because the override must begin here and end in TearDown, not with the
        // fixture object.
        m_Caps = new ScopedShadowDeviceCapsOverride(MakeCaps());
        m_Events.clear();
        s_Test = this;
        ShadowRenderServices services;
        // The lambda captures nothing and reaches the fixture through s_Test, set just before.
        // Event 2 with mask 5 is recorded as "event 2 mask 5".
        services.invokeLightEvent = [](const LightRenderData&, int32_t event, int32_t mask, ShaderPassContext&)
        { s_Test->m_Events.push_back("event " + std::to_string(event) + " mask " + std::to_string(mask)); };
        m_Services = new ScopedShadowRenderServicesOverride(services);
    }
    void TearDown() override
    {
        // Headers go before material data: the nodes in their queues hold references of their own,
        // and the loop after this one drops the fixture's.
        for (ShadowMapJobHeader* header : m_Headers)
            ReleaseShadowMapJob(header);
        m_Headers.clear();
        for (SharedMaterialData* data : m_Materials)
            data->Release();
        m_Materials.clear();
        delete m_Services;
        delete m_Caps;
        DestroyRenderBufferManager();
        RenderTexture::ResetActiveToBackBuffer();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.maxRenderTextureSize = m_SavedMaxRT;
        caps.maxCubeMapSize = m_SavedCube;
        caps.hasNativeShadowCubemap = m_SavedCubeShadows;
        s_Test = nullptr;
        // Shaders are deleted after the fixture's references to the material data that points to
        // them are gone.
        for (Object* object : m_Created)
            Object::DeleteInstance(object);
        m_Created.clear();
        Shader::ProcessPendingUnsupported();
        Shader::CleanupClass();
        SetBackendGfxDevice(nullptr);
        m_SavedPrograms.Restore();
        TextureTest::TearDown();
    }

    Shader* BuildShader(const SerializedShader& parsed)
    {
        Shader* shader = CreateObjectFromCode<Shader>();
        m_Created.push_back(shader);
        return BuildShaderFromParsedForm(shader, parsed);
    }

    // Instancing supported by the materials and the device, with the test's
    // instancing layout.
    void UseInstancing()
    {
        // A full copy of the services with one answer replaced. It is a member because the seam is
        // given its address, which must stay valid after this call.
        m_MaterialServices = m_SavedMaterialServices;
        m_MaterialServices.isInstancingSupported = [] { return true; };
        m_MaterialServicesSeam.Install(&m_MaterialServices);
        m_InstancingStateServicesSeam->make = []() -> InstancingState* { return new RenderLoopTesting::TestInstancingState(); };
        // AddCaster reads this flag when it creates material data, so casters added before
        // UseInstancing stay without instancing variants.
        m_Instancing = true;
    }

    // Joins the recorded draws into one string for comparing. A call of kind M at node 3 with
    // count 2 becomes "M3x2 "; other kinds leave out the count, and each entry ends in a space.
    static std::string Calls()
    {
        std::string text;
        for (const RenderLoopTesting::BatcherCall& call : RenderLoopTesting::s_BatcherCalls)
        {
            text += call.kind;
            text += std::to_string(call.nodeIndex);
            if (call.kind == 'M')
                text.append("x").append(std::to_string(call.count));
            text += ' ';
        }
        return text;
    }

    // Pass 0 is FORWARDBASE and pass 1 SHADOWCASTER, so shadow code has to find the caster pass
    // and cannot just take the first. instancingVariant marks the caster pass alone.
    Shader* CasterShader(bool instancingVariant = false)
    {
        SerializedSubProgram variant = MakeVariant(9);
        variant.m_Channels.m_SourceMap = 1;
        SerializedPass base = MakePass("Base", "FORWARDBASE", true, true, {variant});
        SerializedPass caster = MakePass("Caster", "SHADOWCASTER", true, true, {variant});
        caster.m_HasInstancingVariant = instancingVariant;
        return BuildShader(MakeParsedShader(instancingVariant ? "Instanced caster" : "Caster", {MakeSubShader({base, caster})}));
    }
    Shader* NoCasterShader()
    {
        return BuildShader(MakeParsedShader("No caster", {MakeSubShader({MakePass("Base", "FORWARDBASE")})}));
    }

    // A header as PrepareShadowMapJob leaves it (count 1, the job not yet
    // scheduled): a 1024 map, the camera above.
    ShadowMapJobHeader* MakeHeader(int32_t lightType, int32_t cascades = 1, int32_t projection = 1, const ShadowCullData& camera = MakeCameraData())
    {
        LightRenderData* light = MakeLightData(lightType);
        void* memory = VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ShadowMapJobHeader), alignof(ShadowMapJobHeader));
        MinMaxAABB bounds(Vector3f(-10.0f, -1.0f, -20.0f), Vector3f(10.0f, 5.0f, 0.0f));
        ShadowMapJobHeader* header = new (memory) ShadowMapJobHeader(kMemTempJobAlloc, light, bounds);
        // Drops the creation reference; from here the light lives through the header.
        light->Release();
        header->camera = camera;
        header->shadowProjection = projection;
        header->stableProjection = camera.projectionMatrix;
        header->stableCameraToWorld = camera.cameraMatrix;
        header->width = header->height = 1024;
        header->cube = lightType == kLightPoint;
        // 1024 x 512 leaves room for two square tiles of 512 side by side.
        if (cascades == 2)
            header->height = 512;
        header->format = kShadowMapFormatShadowmap;
        // End points of the first three of four cascades: 1/15, 3/15 and 7/15, so the lengths are
        // 1, 2, 4 and 8 fifteenths, each twice the one before. The 1/3 passed below splits two
        // cascades in the same ratio.
        const Vector3f split4(1.0f / 15.0f, 0.2f, 7.0f / 15.0f);
        CalculateShadowSplits(lightType, false, cascades, 1.0f / 3.0f, split4, camera.nearClip, camera.shadowDistance, header->cascadeCount,
                              header->splitDistances, header->splitFractions);
        m_Headers.push_back(header);
        return header;
    }

    // A caster node at the box with one slot of the shader (or of the given
    // material data).
    uint32_t AddCaster(ShadowMapJobHeader& header, const AABB& box, Shader* shader, uint32_t drawFlags = kRenderNodeDrawMayBatch,
                       uint32_t castShadows = 1, SharedMaterialData* shared = nullptr)
    {
        // Shared data is used as it is: shader is ignored, the instancing flag is not set here and
        // the caller keeps its own reference. Otherwise the fixture owns the new data through
        // m_Materials.
        SharedMaterialData* data = shared;
        if (data == nullptr)
        {
            data = SharedMaterialData::Create(kMemShader);
            data->shader = shader;
            if (m_Instancing)
                data->SetFlag(SharedMaterialData::kInstancingVariantsEnabled, true);
            m_Materials.push_back(data);
        }
        // The node holds a reference of its own (its queue releases it).
        data->AddRef();
        RenderNode node = {};
        node.worldMatrix = Matrix4x4f::identity;
        node.worldBounds = box;
        node.drawCallback = &RenderLoopTesting::RecordDraw;
        node.secondDrawCallback = &RenderLoopTesting::RecordSecondDraw;
        node.multiDrawCallback = &RenderLoopTesting::RecordMultiDraw;
        node.drawFlags = drawFlags;
        // The cast-shadows value starts at bit 6: 1 gives 0x40 and 0 leaves the flags empty.
        node.rendererFlags = castShadows << 6;
        node.materialCount = 1;
        m_Slots.push_back(RenderNodeMaterial{data, -1});
        // A pointer into the deque, so m_Slots may grow by push_back but must not be cleared while
        // nodes still use their slots.
        node.materials = &m_Slots.back();
        header.nodeQueue.GetNodes().push_back(node);
        header.nodeCount = static_cast<int32_t>(header.nodeQueue.GetNodeCount());
        return static_cast<uint32_t>(header.nodeCount - 1);
    }

    // Runs the culling job on this thread.
    static void Cull(ShadowMapJobHeader& header) { ShadowMapCullJob(&header); }

    std::vector<ShadowMapJobHeader*> m_Headers;
    std::vector<Object*> m_Created;
    GpuProgramStateSnapshot m_SavedPrograms;
    MaterialServices m_SavedMaterialServices;
    MaterialServices m_MaterialServices;
    bool m_Instancing = false;
    std::vector<SharedMaterialData*> m_Materials;
    // Stable addresses for the nodes' slots.
    std::deque<RenderNodeMaterial> m_Slots;
    std::vector<std::string> m_Events;
    ScopedShadowDeviceCapsOverride* m_Caps = nullptr;
    ScopedShadowRenderServicesOverride* m_Services = nullptr;
    int32_t m_SavedMaxRT = 0;
    int32_t m_SavedCube = 0;
    bool m_SavedCubeShadows = false;
    static inline ShadowTest* s_Test = nullptr;
    Seam<BuiltinShaderServices>::ScopedOverride m_BuiltinShaderServicesSeam;
    Seam<InstancingStateServices>::ScopedOverride m_InstancingStateServicesSeam;
};
} // namespace ShadowTesting
