/*
 * Runs the real forward render loop over hand-made nodes and swaps the services around it for
 * recorders. SetUp installs a light classifier, an extra-light recorder and a loop observer. The
 * draw callbacks stored in each node and these hooks write into the inline variables of the
 * namespace, which the tests then read. A test adds materials and nodes first and makes the
 * context last, because the context takes a raw pointer into the node array. TearDown undoes the
 * set-up in an order that keeps every pointer valid until its user is gone.
 */
#pragma once

#include <string>
#include <vector>

#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Camera/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/SharedRendererScene.h"
#include "Runtime/Camera/Culling/VisibleLight.h"
#include "Runtime/Camera/Light/LightRenderData.h"
#include "Runtime/Camera/RenderLoops/Forward/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoops/Forward/RenderLoopContext.h"
#include "Runtime/Camera/RenderLoops/Forward/RenderLoopServices.h"
#include "Runtime/Camera/RenderLoops/RenderLoopBatcher.h"
#include "Runtime/Camera/RenderSettings/RenderSettings.h"
#include "Runtime/Graphics/QualitySettings/QualitySettings.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/Tests/GpuProgramStateSnapshot.h"
#include "Runtime/Shaders/Tests/RuntimeShaderTestSupport.h"

// A camera, a shared scene with nodes made in the test, shaders built on the
// recording device and a light classification with one directional light for
// every object and one point light for the objects whose layer is 1.
namespace ForwardLoopTesting
{
// Draws, projectors and extra lights share this one log, so their order relative to each other can
// be checked. It lives at namespace scope because the callbacks are plain functions with no
// fixture to write to.
inline std::vector<std::string> s_Steps;
inline std::vector<RenderPassData> s_Passes;
inline std::vector<uint32_t> s_Draws;
inline VisibleLight s_Directional;
inline VisibleLight s_Point;
inline VisibleLight s_SecondPoint;
inline bool s_TwoPointLights = false;
inline std::vector<const VisibleLight*> s_OtherShadows;

inline void RecordNodeDraw(const RenderNodeQueue&, uint32_t nodeIndex, uint32_t, int32_t)
{
    s_Draws.push_back(nodeIndex);
    s_Steps.push_back("draw " + std::to_string(nodeIndex));
}

// Flattens a batch into single draws: a batch of three nodes leaves three entries in s_Draws, so a
// test reads the same list whether or not the loop batched.
inline void RecordNodeMultiDraw(const RenderNodeQueue& queue, const RenderNodeBatch& batch, uint32_t channelMask)
{
    for (uint32_t i = 0; i < batch.drawCount; ++i)
        RecordNodeDraw(queue, batch.draws[i].nodeIndex, channelMask, static_cast<int32_t>(batch.draws[i].subMeshIndex));
}

inline void RecordProjector(const RenderNodeQueue& queue, uint32_t nodeIndex, uint32_t, int32_t)
{
    s_Steps.push_back("projector " + std::to_string(queue.GetNode(nodeIndex).layer));
}

// Appends one lights block to the shared buffer and returns its byte offset. The object's layer
// picks the lights: layer 1 with a pixel light limit of 2 gets one extra light, or two when
// s_TwoPointLights is set, and with a limit of 0 it gets none.
inline uint32_t BuildTestLightsBlock(dynamic_array<uint8_t>& buffer, const PerObjectLightEntry*, int, const VisibleLight*,
                                     const ObjectLightsInput& object, const ShaderPropertySheet*, uint32_t, const ObjectLightsLoopSettings& settings,
                                     float)
{
    const bool point = object.layer == 1 && settings.pixelLightLimit > 0;
    const int32_t adds = point ? (s_TwoPointLights ? 2 : 1) : 0;
    // Taken before the buffer grows, so it marks the start of the new block. The block pointer is
    // formed only after the resize, which may move the storage, and an offset still holds when a
    // later object grows the buffer again.
    const size_t offset = buffer.size();
    buffer.resize_initialized(offset + ObjectLightsBlock::GetSize(adds, 0), 0);
    ObjectLightsBlock* block = new (buffer.data() + offset) ObjectLightsBlock();
    for (Vector4f& v : block->sh)
        v = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    block->lightingMode = static_cast<int32_t>((settings.flags & kObjectLightsModeMask) >> kObjectLightsModeShift);
    // Layer 2: the point light is the object's main light.
    block->mainLight = object.layer == 2 ? &s_Point : &s_Directional;
    block->mainLightOcclusion = 1.0f;
    block->addLightFade = 1.0f;
    block->vertexLightFade = 1.0f;
    block->addLightCount = adds;
    block->vertexLightCount = 0;
    // The light and occlusion arrays are part of the bytes reserved above, sized for adds entries.
    // The casts allow filling them through accessors that return pointers to const.
    const VisibleLight** lights = const_cast<const VisibleLight**>(block->GetLights());
    float* occlusions = const_cast<float*>(block->GetOcclusions());
    for (int32_t i = 0; i < adds; ++i)
    {
        lights[i] = i == 0 ? &s_Point : &s_SecondPoint;
        occlusions[i] = 1.0f;
    }
    return static_cast<uint32_t>(offset);
}

inline void RecordAddLight(const VisibleLight& light, BuiltinShaderValues&, ShaderKeywordSet&, ShaderPropertySheet&, const ShaderTextureBinding&,
                           const ShaderTextureBinding&, float)
{
    // Compares addresses, not contents: s_SecondPoint starts as a copy of s_Point, so only its
    // identity tells the two apart.
    s_Steps.push_back(&light == &s_Point ? "add light point" : "add light second");
}

// Gives the same rectangle for any input and also sets it on the device, so the returned value and
// the device state agree.
inline RectInt TestScissorRect(const Rectf[2], bool, const RectInt&, bool, const int[2], GfxDevice& device)
{
    const RectInt rect(10, 20, 30, 40);
    device.SetScissorRect(rect);
    return rect;
}

inline void EnsureForwardLoopClassesForTests()
{
    EnsureCameraClassesForTests();
    // The static initialiser runs once per process, however many tests call this. Each lookup by
    // name skips a class that is already registered, and the registry is initialised only after
    // the last registration.
    static const bool registered = []
    {
        if (FindTypeByName("Shader") == nullptr)
            VELTO_ENSURE_CLASS_FOR_TESTS(Shader, "Core");
        if (FindTypeByName("ScriptMapper") == nullptr)
            VELTO_ENSURE_CLASS_FOR_TESTS(ScriptMapper, "Core");
        if (FindTypeByName("RenderSettings") == nullptr)
            VELTO_ENSURE_CLASS_FOR_TESTS(RenderSettings, "Core");
        if (FindTypeByName("QualitySettings") == nullptr)
            VELTO_ENSURE_CLASS_FOR_TESTS(QualitySettings, "Core");
        InitializeTypeRegistry();
        return true;
    }();
    (void)registered;
}

// Shaders built by the runtime shader on the camera tests' recording device
// (the null renderer's programs).
class ForwardLoopTest : public CameraTest
{
    Seam<ShaderAssetServices>::ScopedOverride m_ShaderAssetServicesSeam;
    Seam<ForwardLightServices>::ScopedOverride m_ForwardLightServicesSeam;
    Seam<RenderLoopCameraSteps>::ScopedOverride m_RenderLoopCameraStepsSeam;
    Seam<RenderLoopPassServices>::ScopedOverride m_RenderLoopPassServicesSeam;

protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        EnsureForwardLoopClassesForTests();
        ShaderRegistriesTest::ResetShaderRegistries();
        m_ShaderAssetServicesSeam.Install(nullptr);
        m_BuiltinShaderServicesSeam->load = nullptr;
        // Taken before the device services are installed below, so that TearDown can put the
        // earlier program state back.
        m_SavedPrograms.Take();
        m_Device.SetRenderer(kGfxRendererNull);
        SetBackendGfxDevice(&m_Device);
        InstallGpuProgramDeviceServices();
        s_Steps.clear();
        s_Passes.clear();
        s_Draws.clear();
        s_TwoPointLights = false;
        // The lights outlive a test, so they are rebuilt here. Otherwise a position or shadow flag
        // set by one test would leak into the next.
        s_Directional = VisibleLight();
        s_Directional.lightType = kLightDirectional;
        s_Point = VisibleLight();
        s_Point.lightType = kLightPoint;
        s_Point.range = 5.0f;
        // Copied once type and range are set; the light data pointer is assigned separately below,
        // so each light has its own record.
        s_SecondPoint = s_Point;
        // The records the light set-up reads of the three lights.
        for (int i = 0; i < 3; ++i)
            m_LightData[i] = LightRenderData::Create(kMemTempAlloc);
        m_LightData[0]->type = kLightDirectional;
        m_LightData[0]->shaderData.type = kLightDirectional;
        s_Directional.lightData = m_LightData[0];
        s_Point.lightData = m_LightData[1];
        s_SecondPoint.lightData = m_LightData[2];
        m_ForwardLightServicesSeam->classifyObjectLights = &BuildTestLightsBlock;
        m_ForwardLightServicesSeam->setupForwardAddLight = &RecordAddLight;
        s_OtherShadows.clear();
        // Copies the passes and shadowed lights out of the loop so that tests can read them after
        // the run. Each call replaces the previous result, whereas s_Draws and s_Steps keep
        // growing until they are cleared.
        m_ForwardLoopObserverServicesSeam->observe = [](const ForwardShaderRenderLoop& loop)
        {
            s_Passes.assign(loop.passes.begin(), loop.passes.end());
            s_OtherShadows.clear();
            for (const ShadowedLight& entry : loop.otherShadows)
                s_OtherShadows.push_back(entry.light);
        };
        quality = CreateObjectFromCode<QualitySettings>();
        created.push_back(quality);
        // A single quality level with two pixel lights and shadows off; a test that needs shadows
        // edits this level before it runs the loop.
        QualitySetting level;
        level.pixelLightCount = 2;
        level.shadows = 0;
        quality->GetLevels().push_back(level);
        quality->SetCurrentIndexNoApply(0);
        SetManagerInSlot(kQualitySettingsSlot, quality);
        camera = &MakeCamera();
        // Built by placement new in memory from the job allocator, so it is given up through
        // Release and must not be deleted.
        scene = new (VELTO_MALLOC(kMemTempJobAlloc, sizeof(SharedRendererScene))) SharedRendererScene(kMemTempJobAlloc);
        results = new CullResults();
        results->parameters.renderingPath = kRenderingPathForward;
    }
    void TearDown() override
    {
        // The context goes first because it points into the scene's node array.
        if (loop.context != nullptr)
            ReleaseRenderLoopContext(loop);
        delete results;
        // Emptied before the slot arrays are deleted, so no node is left pointing at freed
        // materials.
        scene->nodeQueue.GetNodes().clear();
        scene->Release();
        for (SharedMaterialData* material : materials)
            material->Release();
        for (RenderNodeMaterial* slots : m_Slots)
            delete[] slots;
        // The quality settings object is also in the created list, so its manager slot is emptied
        // before that list is deleted.
        SetManagerInSlot(kQualitySettingsSlot, nullptr);
        SetManagerInSlot(kRenderSettingsSlot, nullptr);
        for (LightRenderData*& data : m_LightData)
        {
            data->Release();
            data = nullptr;
        }
        RegisterDeferredRenderLoop(kRenderingPathDeferredLighting, nullptr);
        RegisterDeferredRenderLoop(kRenderingPathDeferredShading, nullptr);
        for (Object* object : created)
            Object::DeleteInstance(object);
        created.clear();
        Shader::ProcessPendingUnsupported();
        Shader::CleanupClass();
        SetBackendGfxDevice(nullptr);
        m_SavedPrograms.Restore();
        CameraTest::TearDown();
    }

    Shader* BuildShader(const SerializedShader& parsed)
    {
        Shader* shader = CreateObjectFromCode<Shader>();
        // Listed before the build, so TearDown deletes the shader whatever the build returns.
        created.push_back(shader);
        return BuildShaderFromParsedForm(shader, parsed);
    }

    // A shader of one subshader with a pass per light mode (null: no tag).
    Shader* MakeShader(const char* name, std::vector<const char*> lightModes)
    {
        std::vector<SerializedPass> passes;
        // The word GRAB selects a grab pass instead of a light mode. The null test must come
        // first, since a std::string cannot be made from a null pointer.
        for (const char* mode : lightModes)
            passes.push_back(mode != nullptr && std::string(mode) == "GRAB" ? MakeGrabPass("G") : MakePass(mode, mode));
        SerializedSubShader subShader = MakeSubShader(passes);
        return BuildShader(MakeParsedShader(name, {subShader}));
    }

    SharedMaterialData* MakeMaterial(Shader* shader)
    {
        SharedMaterialData* material = SharedMaterialData::Create(kMemShader);
        material->shader = shader;
        materials.push_back(material);
        return material;
    }

    // Returns a reference into the node array so that a test can adjust the node. The next AddNode
    // or AddProjector may move the array, so use the reference before adding anything else.
    RenderNode& AddNode(SharedMaterialData* material, int32_t queue, float z = 5.0f, int32_t layer = 0)
    {
        RenderNode node = RenderNode();
        node.worldMatrix = Matrix4x4f::identity;
        node.worldBounds = AABB(Vector3f(0.0f, 0.0f, z), Vector3f(1.0f, 1.0f, 1.0f));
        node.sortingGroup = 0xFFFFFu << 12;
        // This value leaves the node without a lightmap; the vertex lit test sets 0 instead to get
        // the lightmapped pass.
        node.lightmapIndex = 0xFFFF;
        node.dynamicLightmapIndex = 0xFFFF;
        node.lightProbeProxyVolumeIndex = -1;
        node.layer = layer;
        node.materialCount = 1;
        // Allocated apart from the node, so the pointer stays valid when the node array grows.
        // m_Slots owns it until TearDown.
        RenderNodeMaterial* slots = new RenderNodeMaterial[1];
        slots[0] = RenderNodeMaterial{material, queue};
        m_Slots.push_back(slots);
        node.materials = slots;
        node.drawCallback = &RecordNodeDraw;
        node.multiDrawCallback = &RecordNodeMultiDraw;
        node.drawFlags = kRenderNodeDrawMayBatch;
        scene->nodeQueue.GetNodes().push_back(node);
        // Counts everything in the array, so add nodes before projectors. Ten nodes give 10, but a
        // node added after ten nodes and a projector would give 12 and count the projector as
        // prepared too.
        scene->nodeQueue.preparedCount = static_cast<int32_t>(scene->nodeQueue.GetNodeCount());
        return scene->nodeQueue.GetNodes().back();
    }

    void AddProjector(int32_t queue)
    {
        RenderNode node = RenderNode();
        node.nodeKind = kRenderNodeProjector;
        // The layer field carries the queue so that RecordProjector can log it: queue 4000 appears
        // as "projector 4000".
        node.layer = queue;
        node.drawCallback = &RecordProjector;
        scene->nodeQueue.GetNodes().push_back(node);
        ++scene->nodeQueue.extraCount;
    }

    RenderLoopContext& MakeContext()
    {
        RenderLoopContext* context = CreateRenderLoopContext(*camera, *scene, loop);
        // A raw pointer to the current storage: nodes added after this call could leave it
        // dangling.
        context->nodes = scene->nodeQueue.GetNodes().data();
        SetupRenderLoopCameraData(*context, false);
        return *context;
    }

    // The forward loop over the context's lists as the dispatch builds them.
    void RunForward(bool opaque)
    {
        // Both lists are built, but only the chosen one is drawn. The context stays alive
        // afterwards, so a test that runs the loop again releases it first.
        RenderLoopContext& context = MakeContext();
        BuildRenderObjectLists(context, nullptr, 0);
        DoForwardShaderRenderLoop(context, opaque ? context.opaqueObjects : context.transparentObjects, *results, opaque, false, false, 0);
    }

    static std::string Join(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        return text;
    }

    Camera* camera = nullptr;
    SharedRendererScene* scene = nullptr;
    CullResults* results = nullptr;
    CameraRenderLoop loop;
    QualitySettings* quality = nullptr;
    std::vector<SharedMaterialData*> materials;
    std::vector<Object*> created;

private:
    GpuProgramStateSnapshot m_SavedPrograms;
    std::vector<RenderNodeMaterial*> m_Slots;
    // One reference per light, in the order directional, point, second point. The lights only
    // borrow these pointers.
    LightRenderData* m_LightData[3] = {};
    Seam<BuiltinShaderServices>::ScopedOverride m_BuiltinShaderServicesSeam;
    Seam<ForwardLoopObserverServices>::ScopedOverride m_ForwardLoopObserverServicesSeam;
};
} // namespace ForwardLoopTesting
