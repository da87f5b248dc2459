/*
 * Times a frame of 50 lit spheres at two levels, the forward loop fed with hand-built nodes and a
 * camera culling and rendering scene objects, with a plain GL baseline beside each. Both scenes
 * are built on first use and kept; the camera scene borrows the forward scene's shader, colours,
 * matrices and node positions, so it builds that one first. A baseline runs one engine frame,
 * takes the GL names it left bound and its pixels, then repeats the draws with GL alone and has
 * the pictures compared. Those GL calls go round the device, which is therefore told to forget its
 * state after the timed loop.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Benchmarks/BenchmarkForwardFrame.h"
#include "Benchmarks/BenchmarkJobQueues.h"
#include "Benchmarks/BenchmarkObjectModel.h"
#include "Benchmarks/BenchmarkSceneObjects.h"
#include "Benchmarks/BenchmarkSphere.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Camera/CameraRenderServices.h"
#include "Runtime/Camera/Camera/RenderManager.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/SharedRendererScene.h"
#include "Runtime/Camera/Light/Light.h"
#include "Runtime/Camera/LightManager/LightManager.h"
#include "Runtime/Camera/RenderLoops/Forward/RenderLoopContext.h"
#include "Runtime/Camera/RenderLoops/Forward/RenderLoopServices.h"
#include "Runtime/Camera/RenderLoops/RenderLoopBatcher.h"
#include "Runtime/Camera/RenderLoops/RenderNodeBatch.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshGpu.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Shaders/GpuProgram.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Transform/Transform.h"

// One forward frame on Mesa's software driver at 750x1334: 50 lit spheres of
// 2,048 triangles in five materials of a one-pass forward-base shader, under
// one directional light, drawn by the render loop's dispatch (lists, sort,
// chunk, pass application, light set-up, per-object built-ins, each node's
// draw), beside the same frame issued with plain GL calls on the same program
// and buffers with the same uniform values (view-projection and light once,
// the colour per material, the world matrix per mesh). Both clear first and
// end with glFinish.
namespace
{
// With five materials this gives ten spheres to each. The count is also the number of items
// reported per frame, so changing it changes the items-per-second figures but keeps both sides
// comparable.
constexpr int kForwardMeshCount = 50;
constexpr int kForwardMaterialCount = 5;
// The loop's baseline draws with 16-bit indices, so the sphere this makes must stay within 65,536
// vertices.
constexpr int kForwardSphereSegments = 32;

struct ForwardFrameScene;
// The draw callbacks are static and get no scene pointer, so they find the scene here. It is still
// null while the constructor runs, so nothing in there may draw a node.
ForwardFrameScene* s_ForwardScene = nullptr;

// The scene for the loop's benchmarks: render nodes made by hand, with no game objects or culling
// behind them. The device, the shader and the camera matrices come from the base.
struct ForwardFrameScene : BenchmarkForwardFrame
{
    SharedMaterialData* materials[kForwardMaterialCount] = {};
    // Kept beside the materials so that both baselines can upload the very values the materials
    // were given.
    Vector4f colors[kForwardMaterialCount];
    // Nodes hold pointers into this array, so the scene must not be copied or moved once
    // BuildScene has run.
    RenderNodeMaterial slots[kForwardMaterialCount];
    SharedRendererScene* scene = nullptr;
    GfxBuffer* vertices = nullptr;
    GfxBuffer* indices = nullptr;
    int indexCount = 0;
    int vertexCount = 0;
    VertexDeclaration* declaration = nullptr;
    // The way the light travels, not the way to the light. Its length is about 0.99 (0.09 + 0.64 +
    // 0.25 = 0.98): the loop's baseline negates it as it stands, while the camera's baseline
    // normalises it first, because there the light is turned by a rotation and its direction has
    // unit length.
    Vector4f lightDirection{0.3f, 0.8f, -0.5f, 0.0f};
    Vector4f lightColor{0.9f, 0.85f, 0.8f, 1.0f};

    static ForwardFrameScene& Get()
    {
        // A scene whose set-up stopped early is kept as well: later calls return it, Ready() stays
        // false and the set-up is not tried again. The check is not guarded against two threads
        // arriving at once.
        if (s_ForwardScene == nullptr)
            s_ForwardScene = new ForwardFrameScene();
        return *s_ForwardScene;
    }

    // The node's sphere with the device, as a mesh renderer's node draws.
    static void DrawNode(const RenderNodeQueue& queue, uint32_t nodeIndex, uint32_t, int32_t)
    {
        // Reads the scene through the global, which Get() has set by the time a frame can be
        // drawn.
        const ForwardFrameScene& self = *s_ForwardScene;
        GfxDevice& device = GetGfxDevice();
        device.SetWorldMatrixAndType(queue.GetNode(nodeIndex).worldMatrix, 0);
        const VertexStreamSource stream{self.vertices, sizeof(BenchmarkSphereVertex)};
        // Starts zeroed, so what is not set below is 0 and the draw covers the whole sphere from
        // the start of its buffers.
        DrawBuffersRange range{};
        range.indexCount = self.indexCount;
        range.vertexCount = self.vertexCount;
        device.DrawBuffers(self.indices, 2, &stream, 1, &range, 1, self.declaration);
    }
    // Draws a batch one node at a time, without instancing or merging, so a batch of ten costs ten
    // draws. That keeps the draw count equal to the baseline's one glDrawElements per sphere.
    static void DrawNodes(const RenderNodeQueue& queue, const RenderNodeBatch& batch, uint32_t channelMask)
    {
        for (uint32_t i = 0; i < batch.drawCount; ++i)
            DrawNode(queue, batch.draws[i].nodeIndex, channelMask, static_cast<int32_t>(batch.draws[i].subMeshIndex));
    }

    ForwardFrameScene()
    {
        // The early returns leave the later pointers null, which is how Ready() learns that the
        // set-up failed.
        if (!StartDevice())
            return;
        shader = CreateForwardLitBenchmarkShader("Bench/ForwardLit");
        if (shader == nullptr)
            return;
        BuildGeometry();
        BuildScene();
        // The spheres lie at z 0 to 2, so their centres are 12 to 14 units in front of this camera
        // along z. CameraFrameScene puts its own camera at the same position and must be changed
        // along with this.
        CreateCamera(Vector3f(0.0f, 0.0f, -12.0f), 57.3f, 1.0f, 40.0f);
    }

    void BuildGeometry()
    {
        const BenchmarkSphereBuffers sphere = UploadBenchmarkSphere(*device, kForwardSphereSegments);
        vertices = sphere.vertices;
        indices = sphere.indices;
        indexCount = sphere.indexCount;
        vertexCount = sphere.vertexCount;
        declaration = sphere.declaration;
    }

    // The nodes (a 5 x 10 grid, the materials taking turns), the light and
    // every node's light list, as the cull leaves them.
    void BuildScene()
    {
        for (int i = 0; i < kForwardMaterialCount; ++i)
        {
            // Red climbs from 0.3 to 0.9 while green falls from 0.9 to 0.3, so the five colours
            // differ and a sphere drawn with the wrong one changes the picture that is compared.
            colors[i] = Vector4f(0.3f + 0.15f * i, 0.9f - 0.15f * i, 0.5f, 1.0f);
            materials[i] = SharedMaterialData::Create(kMemShader);
            materials[i]->shader = shader;
            materials[i]->properties.SetVector(FastPropertyName("_Color"), colors[i], 0);
            slots[i] = RenderNodeMaterial{materials[i], -1};
        }
        scene = new (VELTO_MALLOC(kMemTempJobAlloc, sizeof(SharedRendererScene))) SharedRendererScene(kMemTempJobAlloc);
        RenderNodeQueue& queue = scene->nodeQueue;
        for (int i = 0; i < kForwardMeshCount; ++i)
        {
            RenderNode node = RenderNode();
            // The column is i % 5, the row i / 5 and the depth i % 3. Node 7 is in column 2, row
            // 1, depth 1, so its centre is (0, -4.2, 1). The scale of 0.55 is less than half the
            // 1.2 spacing, which keeps neighbours' bounds apart.
            const Vector3f centre(-2.4f + 1.2f * (i % 5), -5.4f + 1.2f * (i / 5), static_cast<float>(i % 3));
            node.worldMatrix.SetTRS(centre, Quaternionf::identity(), Vector3f(0.55f, 0.55f, 0.55f));
            node.worldBounds = AABB(centre, Vector3f(0.55f, 0.55f, 0.55f));
            // The same for all nodes, so it gives the sort no reason to put one node before
            // another.
            node.sortingGroup = 0xFFFFFu << 12;
            node.lightmapIndex = 0xFFFF;
            node.dynamicLightmapIndex = 0xFFFF;
            node.lightProbeProxyVolumeIndex = -1;
            node.materialCount = 1;
            // The column is also i % 5, so a column of the grid has one material. The baselines
            // count on this mapping when they step through the nodes by five.
            node.materials = &slots[i % kForwardMaterialCount];
            // The batch callback ends in the single one, so a node is drawn with the same device
            // calls whichever of the two the loop picks.
            node.drawCallback = &DrawNode;
            node.multiDrawCallback = &DrawNodes;
            node.drawFlags = kRenderNodeDrawMayBatch;
            queue.GetNodes().push_back(node);
        }
        // Taken after the last push, so that it covers all 50 nodes; a node added later would need
        // it set again.
        queue.preparedCount = static_cast<int32_t>(queue.GetNodeCount());

        AddDirectionalLight(*scene, lightDirection, lightColor);
        for (int i = 0; i < kForwardMeshCount; ++i)
        {
            // Node i's lights run from offsets[i] up to offsets[i + 1]. With one entry per node,
            // node 7 has the range 7 to 8.
            scene->objectLights.offsets.push_back(static_cast<uint32_t>(i));
            scene->objectLights.entries.push_back({0, 100.0f});
        }
        // The closing offset, 50: without it the last node, 49, would have a start but no end to
        // its range.
        scene->objectLights.offsets.push_back(kForwardMeshCount);
    }

    // Says nothing of the GL program, which the baseline looks up and checks after a frame has
    // been drawn.
    bool Ready() const { return device != nullptr && shader != nullptr && color != nullptr && declaration != nullptr; }

    void RenderLoopFrame()
    {
        BeginFrame();
        RenderForwardLoop(*scene);
        // Waits until the driver has drawn the frame. Without it the timing could stop at handing
        // the work over, and one frame's drawing could run into the next one's time.
        device->GetApi().glFinish();
    }
};

void BM_ForwardRenderLoopFrame(benchmark::State& state)
{
    // Declared first, so it is in place when Get() builds the scene and is the last of these
    // locals to be destroyed.
    const BenchmarkFrameDeviceScope frameDevice;
    ForwardFrameScene& scene = ForwardFrameScene::Get();
    if (!BenchmarkForwardFrame::SceneReady(state, scene.Ready()))
        return;
    // Comes after Get(), so it covers the timed frames but not the building of the scene.
    const BenchmarkHeapTrimmingOff trimming;
    for (auto _ : state)
        scene.RenderLoopFrame();
    // An item is one sphere: 100 iterations report 5,000 items.
    state.SetItemsProcessed(state.iterations() * kForwardMeshCount);
}
BENCHMARK(BM_ForwardRenderLoopFrame)->Unit(benchmark::kMillisecond);

// Takes the names and the picture from one loop frame, then times the same draws made directly.
// The set-up has to keep its order: draw, read the names, read the pixels, and only then start
// making GL calls.
void BM_ForwardRenderLoopFrameBaselineRawGL(benchmark::State& state)
{
    const BenchmarkFrameDeviceScope frameDevice;
    ForwardFrameScene& scene = ForwardFrameScene::Get();
    if (!BenchmarkForwardFrame::SceneReady(state, scene.Ready()))
        return;
    const BenchmarkHeapTrimmingOff trimming;
    GfxDeviceGLES& device = *scene.device;
    GLApi& api = device.GetApi();
    // The framebuffer, program and buffers of one loop frame; the raw frame
    // then repeats the GL work alone.
    scene.RenderLoopFrame();
    const GLuint framebuffer = device.GetCurrentFramebufferCache()->GetBoundFramebuffer().name;
    const GLuint program = api.GetCurrentProgram();
    // One name serves both attributes, as positions and normals are interleaved in the sphere's
    // buffer.
    const GLuint vertexName = api.GetVertexAttribute(0).buffer;
    const GLuint indexName = api.GetBoundBuffer(kGLBufferSlotElementArray);
    const BenchmarkForwardFrame::LitUniforms uniforms = BenchmarkForwardFrame::FindLitUniforms(api, program);
    // A negative location is GL's answer for a uniform the program does not have. Without the
    // matrices or the colour the loop's picture could not be repeated.
    if (program == 0 || uniforms.objectToWorld < 0 || uniforms.viewProjection < 0 || uniforms.color < 0)
    {
        state.SkipWithError("the loop's program was not found");
        return;
    }
    Matrix4x4f vp;
    // The projection stands on the left, so a point goes from world to camera space and then to
    // clip space. It is worked out once, outside the timed loop.
    MultiplyMatrices4x4(&scene.projection, &scene.worldToCamera, &vp);
    // The uniform holds the direction towards the light, hence the sign change: (-0.3, -0.8, 0.5),
    // with w at 0 as for a direction.
    const float towardsLight[4] = {-scene.lightDirection.x, -scene.lightDirection.y, -scene.lightDirection.z, 0.0f};
    const dynamic_array<RenderNode>& nodes = scene.scene->nodeQueue.GetNodes();
    // Has to be read before the timed loop, which draws into the same framebuffer and replaces the
    // picture.
    const std::vector<uint8_t> loopFrame = scene.ReadFrame(framebuffer);
    // Declared outside the loop so that its value carries over from one iteration to the next.
    bool checked = false;
    for (auto _ : state)
    {
        // Target, program, uniforms and attributes are set again in each iteration, so that each
        // is a whole frame and relies on nothing left by the one before.
        BenchmarkForwardFrame::BeginRawFrame(api, framebuffer);
        api.glUseProgram(program);
        api.glUniformMatrix4fv(uniforms.viewProjection, 1, GL_FALSE, vp.m_Data);
        api.glUniform4fv(uniforms.lightPosition, 1, towardsLight);
        api.glUniform4fv(uniforms.lightColor, 1, &scene.lightColor.x);
        api.glBindBuffer(GL_ARRAY_BUFFER, vertexName);
        api.glEnableVertexAttribArray(0);
        // The attribute keeps the buffer bound to GL_ARRAY_BUFFER at the time of this call, so the
        // bind has to come first.
        api.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(BenchmarkSphereVertex), nullptr);
        api.glEnableVertexAttribArray(1);
        // The normal follows three 4-byte floats of position, hence byte 12.
        api.glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(BenchmarkSphereVertex), reinterpret_cast<const void*>(12));
        api.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexName);
        // Material by material, as the loop's order groups them.
        for (int m = 0; m < kForwardMaterialCount; ++m)
        {
            // Set once for ten spheres, so a frame uploads five colours against 50 world matrices.
            api.glUniform4fv(uniforms.color, 1, &scene.colors[m].x);
            for (int i = m; i < kForwardMeshCount; i += kForwardMaterialCount)
            {
                // Material m owns nodes m, m + 5, m + 10 and so on; for m = 2 these are 2, 7, up
                // to 47, as i % 5 dealt them out in BuildScene.
                api.glUniformMatrix4fv(uniforms.objectToWorld, 1, GL_FALSE, nodes[static_cast<size_t>(i)].worldMatrix.m_Data);
                api.glDrawElements(GL_TRIANGLES, scene.indexCount, GL_UNSIGNED_SHORT, nullptr);
            }
        }
        api.glFinish();
        // Both frames drew the same spheres.
        if (!scene.CheckRawFrameOnce(state, checked, loopFrame, framebuffer, "the loop's frame and the raw frame differ"))
            break;
    }
    // The raw calls changed bindings without the device knowing. If it kept its old record, it
    // could leave out binds that the next benchmark needs. A break out of the loop gets here too.
    device.InvalidateState();
    state.SetItemsProcessed(state.iterations() * kForwardMeshCount);
}
BENCHMARK(BM_ForwardRenderLoopFrameBaselineRawGL)->Unit(benchmark::kMillisecond);
} // namespace

// One camera render of the same lit frame from the scene's own objects: 50
// mesh renderers on game objects sharing one sphere mesh, the five materials
// of the same shader and colours, a directional light component lighting
// from the same direction, and a camera with the same matrices clearing to
// the same colour, culled (Camera::Cull) and drawn (Camera::Render through
// the forward loop's installed hooks) into the back buffer; beside it the
// same meshes drawn with plain GL calls on the programs and buffers the
// camera's frame used, with the uniform values that frame left in them.
namespace
{
// The layer the camera frame's renderers are on, so that the camera sees no
// renderer another benchmark of the program put in the renderer scene.
constexpr int kCameraFrameLayer = 9;

// The camera's counterpart of ForwardFrameScene: the same picture, but reached through components,
// culling and the camera's own render path.
struct CameraFrameScene
{
    Camera* camera = nullptr;
    // What the camera draws into. The baseline reads the picture back through the framebuffer left
    // bound after a frame.
    RenderTexture* target = nullptr;
    Mesh* mesh = nullptr;
    Material* materials[kForwardMaterialCount] = {};
    // In grid order, so that renderer i has material i % 5; the baseline's stepping by five needs
    // this.
    std::vector<MeshRenderer*> renderers;
    // The renderers, the light and the camera: active only while the
    // camera frame's benchmarks run.
    BenchmarkSceneObjects objects;
    int indexCount = 0;
    // Set on the constructor's last line, so an early return leaves it false and the benchmarks do
    // not run.
    bool ready = false;

    static CameraFrameScene& Get()
    {
        // A local static is built once even if threads race for it. Being on the heap and never
        // deleted, the scene is still there when the callback registered with its address runs.
        static CameraFrameScene* s_Scene = new CameraFrameScene();
        return *s_Scene;
    }

    CameraFrameScene()
    {
        // Built first because the shader, colours, matrices, light and positions below are read
        // from it. If it is not ready, nothing is created here.
        ForwardFrameScene& forward = ForwardFrameScene::Get();
        if (!forward.Ready())
            return;
        // Done before any game object is made, and skipped if the table has already been built in
        // this program.
        if (!GetMessageHandler().IsSupportTableBuilt())
            GetMessageHandler().BuildSupportTable();
        // These steps come before the mesh, the components and the camera, which need them: the
        // upload below relies on InstallMeshGpuUpload, and the camera's drawing on the loop hooks.
        LightManager::Initialize();
        InstallMeshGpuUpload();
        InstallRenderManagerHooks();
        InstallForwardRenderLoopHooks();
        if (GetRenderManagerPtr() == nullptr)
            CreateRenderManager();

        // The mesh takes positions and normals through separate calls, so the interleaved vertices
        // are split into two arrays here.
        std::vector<BenchmarkSphereVertex> sphere;
        std::vector<uint16_t> triangles;
        BuildBenchmarkSphere(kForwardSphereSegments, sphere, triangles);
        std::vector<Vector3f> positions, normals;
        for (const BenchmarkSphereVertex& vertex : sphere)
        {
            positions.emplace_back(vertex.position[0], vertex.position[1], vertex.position[2]);
            normals.emplace_back(vertex.normal[0], vertex.normal[1], vertex.normal[2]);
        }
        // Widened to 32 bits for SetIndices. The baseline asks the mesh for its index format
        // rather than assuming either size.
        const std::vector<uint32_t> indices(triangles.begin(), triangles.end());
        indexCount = static_cast<int>(indices.size());
        mesh = CreateObjectFromCode<Mesh>();
        mesh->SetVertices(positions.data(), static_cast<uint32_t>(positions.size()));
        mesh->SetNormals(normals.data(), static_cast<uint32_t>(normals.size()));
        mesh->SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0, kPrimitiveTriangles, true, 0);
        mesh->UploadMeshData();

        for (int i = 0; i < kForwardMaterialCount; ++i)
        {
            materials[i] = Material::CreateMaterial(forward.shader, 0);
            materials[i]->SetVector(FastPropertyName("_Color"), forward.colors[i]);
        }
        // The forward frame's grid, as game objects.
        const dynamic_array<RenderNode>& nodes = forward.scene->nodeQueue.GetNodes();
        for (int i = 0; i < kForwardMeshCount; ++i)
        {
            GameObject* gameObject = CreateObjectFromCode<GameObject>();
            // Added before anything else, as the GetTransform() calls below need it.
            gameObject->AddComponentInternal(CreateObjectFromCode<Transform>());
            gameObject->SetLayer(kCameraFrameLayer);
            gameObject->Activate();
            const Matrix4x4f& world = nodes[static_cast<size_t>(i)].worldMatrix;
            gameObject->GetTransform().SetLocalPosition(world.GetPosition());
            // Written out by hand, unlike the position, which is read from the node. It must match
            // the scale in BuildScene, or the camera frame would no longer show the same spheres.
            gameObject->GetTransform().SetLocalScale(Vector3f(0.55f, 0.55f, 0.55f));
            static_cast<MeshFilter*>(AddComponentInternal(*gameObject, TypeOf<MeshFilter>(), nullptr))->SetMesh(mesh);
            MeshRenderer* renderer = static_cast<MeshRenderer*>(AddComponentInternal(*gameObject, TypeOf<MeshRenderer>(), nullptr));
            renderer->SetMaterialCount(1);
            // The material is given by instance ID, in slot 0, the one slot set up by the line
            // above.
            renderer->SetMaterial(materials[i % kForwardMaterialCount]->GetInstanceID(), 0);
            renderers.push_back(renderer);
            objects.Add(gameObject);
        }

        // The light shines along its forward axis: the forward frame's
        // direction.
        GameObject* lightObject = CreateObjectFromCode<GameObject>();
        lightObject->AddComponentInternal(CreateObjectFromCode<Transform>());
        // Turns the z axis onto the light's direction. The vector is normalised first because its
        // own length is a little under 1.
        lightObject->GetTransform().SetRotation(
            FromToQuaternionSafe(Vector3f(0.0f, 0.0f, 1.0f), Normalize(Vector3f(forward.lightDirection.x, forward.lightDirection.y, forward.lightDirection.z))));
        Light* light = static_cast<Light*>(AddComponentInternal(*lightObject, TypeOf<Light>(), nullptr));
        light->SetType(kLightDirectional);
        light->SetColor(ColorRGBAf(forward.lightColor.x, forward.lightColor.y, forward.lightColor.z, forward.lightColor.w));
        light->SetIntensity(1.0f);
        lightObject->Activate();
        objects.Add(lightObject);

        // The frame's colour and depth target, of the screen's size.
        target = CreateObjectFromCode<RenderTexture>();
        target->SetWidth(BenchmarkForwardFrame::kWidth);
        target->SetHeight(BenchmarkForwardFrame::kHeight);
        target->SetDepthFormat(2);
        if (!target->Create())
        {
            // The renderers and the light already exist, so they are made inactive before giving
            // up; otherwise they would stay in the scene while other benchmarks run. The
            // end-of-program callback is not yet registered, so it never sees a target that
            // failed.
            objects.Park();
            return;
        }
        // The scene lives as long as the program; the target's surfaces go
        // while the device still does.
        AtBenchmarkProgramEnd(
            [](void* scene)
            {
                // The callback runs outside any benchmark, so it sets up the device scope itself.
                // It is registered before the camera is made, hence the null check below.
                const BenchmarkFrameDeviceScope frameDevice;
                CameraFrameScene& self = *static_cast<CameraFrameScene*>(scene);
                // The camera lets go of its target first, as a released
                // target it still renders into is an error.
                if (self.camera != nullptr)
                    self.camera->SetTargetTexture(nullptr);
                self.target->Release();
            },
            this);
        // A camera of its own with the forward frame's matrices and clear.
        GameObject* cameraObject = CreateObjectFromCode<GameObject>();
        cameraObject->AddComponentInternal(CreateObjectFromCode<Transform>());
        cameraObject->GetTransform().SetPosition(Vector3f(0.0f, 0.0f, -12.0f));
        camera = static_cast<Camera*>(AddComponentInternal(*cameraObject, TypeOf<Camera>(), nullptr));
        // The matrices are given outright instead of being left to the transform and lens
        // settings, so that they equal the ones the baseline multiplies.
        camera->SetWorldToCameraMatrix(forward.worldToCamera);
        camera->SetProjectionMatrix(forward.projection);
        camera->SetClearFlags(kCameraClearSolidColor);
        camera->SetTargetTexture(target);
        // Bit 9, a mask of 512: the layer given to each sphere above.
        camera->SetCullingMask(1u << kCameraFrameLayer);
        camera->SetRenderingPath(kRenderingPathForward);
        // Has to equal the colour BeginRawFrame clears to, as the background is part of the
        // compared picture.
        camera->SetBackgroundColor(ColorRGBAf(0.1f, 0.1f, 0.15f, 1.0f));
        cameraObject->Activate();
        objects.Add(cameraObject);
        // Leaves the objects inactive until a benchmark holds an Active scope, so they cost other
        // benchmarks nothing in culling or lighting.
        objects.Park();
        ready = true;
    }

    void Frame()
    {
        // New for each frame, so making and destroying the results is part of the measured time,
        // as are the cull and the render.
        CullResults results;
        camera->Cull(results, kCullFlagNeedsLighting | kCullFlagNeedsReflectionProbes);
        camera->Render(results, kRenderFlagSetRenderTarget, &DefaultPerformRenderFunction::Instance());
        ForwardFrameScene::Get().device->GetApi().glFinish();
    }
};

void BM_CameraRenderLitFrame(benchmark::State& state)
{
    const BenchmarkFrameDeviceScope frameDevice;
    const BenchmarkJobQueuesScope jobs;
    CameraFrameScene& scene = CameraFrameScene::Get();
    if (!BenchmarkForwardFrame::SceneReady(state, scene.ready))
        return;
    // Declared after the device and job scopes and so destroyed before them: the objects are made
    // inactive again while both still hold, on the early returns below as well.
    const BenchmarkSceneObjects::Active active(scene.objects);
    const BenchmarkHeapTrimmingOff trimming;
    for (auto _ : state)
        scene.Frame();
    state.SetItemsProcessed(state.iterations() * kForwardMeshCount);
}
BENCHMARK(BM_CameraRenderLitFrame)->Unit(benchmark::kMillisecond);

// Like the loop's baseline, but it takes the vertex layout from GL state too, as the mesh and not
// this code decides how positions and normals are stored.
void BM_CameraRenderLitFrameBaselineRawGL(benchmark::State& state)
{
    const BenchmarkFrameDeviceScope frameDevice;
    const BenchmarkJobQueuesScope jobs;
    CameraFrameScene& scene = CameraFrameScene::Get();
    if (!BenchmarkForwardFrame::SceneReady(state, scene.ready))
        return;
    const BenchmarkSceneObjects::Active active(scene.objects);
    const BenchmarkHeapTrimmingOff trimming;
    ForwardFrameScene& forward = ForwardFrameScene::Get();
    GfxDeviceGLES& device = *forward.device;
    GLApi& api = device.GetApi();
    // The camera frame's framebuffer, program, buffers and uniform values.
    scene.Frame();
    const GLuint framebuffer = device.GetCurrentFramebufferCache()->GetBoundFramebuffer().name;
    const GLuint program = api.GetCurrentProgram();
    const GLuint vertexName = api.GetVertexAttribute(0).buffer;
    // Read separately from the position's buffer, so the replay works whether the mesh keeps the
    // two together or apart.
    const GLuint normalName = api.GetVertexAttribute(1).buffer;
    const GLuint indexName = api.GetBoundBuffer(kGLBufferSlotElementArray);
    const BenchmarkForwardFrame::LitUniforms uniforms = BenchmarkForwardFrame::FindLitUniforms(api, program);
    if (program == 0 || uniforms.objectToWorld < 0 || uniforms.viewProjection < 0 || uniforms.color < 0 || uniforms.lightPosition < 0 ||
        uniforms.lightColor < 0)
    {
        state.SkipWithError("the camera frame's program was not found");
        return;
    }
    // The values the camera's frame sets: the device projection of GL is
    // the camera's own, the light's direction towards it and its colour
    // times an intensity of 1.
    Matrix4x4f vpMatrix;
    MultiplyMatrices4x4(&forward.projection, &forward.worldToCamera, &vpMatrix);
    const float* vp = vpMatrix.m_Data;
    // Gives about (-0.303, -0.808, 0.505), the unit vector matching the light component's
    // rotation.
    const Vector3f towards = -Normalize(Vector3f(forward.lightDirection.x, forward.lightDirection.y, forward.lightDirection.z));
    const float towardsLight[4] = {towards.x, towards.y, towards.z, 0.0f};
    const float* lightValue = &forward.lightColor.x;
    // With a buffer bound, GL takes this pointer argument as a byte offset. Offsets and strides
    // are read now because the raw calls below overwrite the attribute state they come from.
    const GLvoid* normalOffset = reinterpret_cast<const GLvoid*>(static_cast<uintptr_t>(api.GetVertexAttribute(1).offset));
    const GLsizei positionStride = static_cast<GLsizei>(api.GetVertexAttribute(0).stride);
    const GLsizei normalStride = static_cast<GLsizei>(api.GetVertexAttribute(1).stride);
    const GLvoid* positionOffset = reinterpret_cast<const GLvoid*>(static_cast<uintptr_t>(api.GetVertexAttribute(0).offset));
    // Collected before the timed loop, so that looking up transforms does not count as part of the
    // GL work.
    std::vector<Matrix4x4f> worlds;
    for (MeshRenderer* renderer : scene.renderers)
        worlds.push_back(renderer->GetTransform().GetLocalToWorldMatrix());
    const GLsizei indexCount = scene.indexCount;
    // Must match the size of the stored indices; with the wrong type GL would read two 16-bit
    // indices as one, or split a 32-bit one.
    const GLenum indexType = scene.mesh->GetIndexFormat() == 0 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    const std::vector<uint8_t> cameraFrame = forward.ReadFrame(framebuffer);
    bool checked = false;
    for (auto _ : state)
    {
        BenchmarkForwardFrame::BeginRawFrame(api, framebuffer);
        api.glUseProgram(program);
        api.glUniformMatrix4fv(uniforms.viewProjection, 1, GL_FALSE, vp);
        api.glUniform4fv(uniforms.lightPosition, 1, towardsLight);
        api.glUniform4fv(uniforms.lightColor, 1, lightValue);
        api.glBindBuffer(GL_ARRAY_BUFFER, vertexName);
        api.glEnableVertexAttribArray(0);
        api.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, positionStride, positionOffset);
        // Bound again before the normal's pointer is set; otherwise attribute 1 would take its
        // data from the position buffer.
        api.glBindBuffer(GL_ARRAY_BUFFER, normalName);
        api.glEnableVertexAttribArray(1);
        api.glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, normalStride, normalOffset);
        api.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexName);
        for (int m = 0; m < kForwardMaterialCount; ++m)
        {
            api.glUniform4fv(uniforms.color, 1, &forward.colors[m].x);
            for (int i = m; i < kForwardMeshCount; i += kForwardMaterialCount)
            {
                api.glUniformMatrix4fv(uniforms.objectToWorld, 1, GL_FALSE, worlds[static_cast<size_t>(i)].m_Data);
                // The null offset starts at the head of the index buffer, so the mesh's indices
                // must begin there.
                api.glDrawElements(GL_TRIANGLES, indexCount, indexType, nullptr);
            }
        }
        api.glFinish();
        if (!forward.CheckRawFrameOnce(state, checked, cameraFrame, framebuffer, "the camera's frame and the raw frame differ"))
            break;
    }
    // Needed after a failed comparison as well as after a full run, since the raw frame has
    // changed bindings in either case.
    device.InvalidateState();
    state.SetItemsProcessed(state.iterations() * kForwardMeshCount);
}
BENCHMARK(BM_CameraRenderLitFrameBaselineRawGL)->Unit(benchmark::kMillisecond);
} // namespace
