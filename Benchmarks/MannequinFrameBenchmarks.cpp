#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "App/Shared/BipedFigure.h"
#include "Benchmarks/BenchmarkForwardFrame.h"
#include "Benchmarks/BenchmarkObjectModel.h"
#include "Benchmarks/BenchmarkSceneObjects.h"
#include "Benchmarks/BenchmarkSkinnedFigure.h"
#include "Runtime/Allocator/PagedBuffer.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/Culling/SharedRendererScene.h"
#include "Runtime/Graphics/Mesh/MeshGpu.h"
#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinnedMeshRendererManager.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/SkinVertices.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Transform/Transform.h"

// One frame of the posed mannequin on Mesa's software driver at 750x1334:
// the figure built in code from the biped table (a box of 24 vertices with
// normals on every sized bone, each vertex fully on its bone, the bones
// bound in the rest pose), the left elbow and the right knee bent and the
// head turned, lit by one directional light with the forward-lit program.
// Through the engine: the skinning step (skin matrices from the prepared
// bones, the deformation into the skinned GLES buffer), the renderer's node
// fill and the render loop's dispatch with the skinned draw. Beside it the
// same skinned vertices (computed once by the core's skinning loop) uploaded
// into a buffer of the test's own and drawn with plain GL calls on the same
// program and uniform values. Both clear first and end with glFinish.
namespace
{
// A unit box's faces: outward normal, then the two axes spanning the face.
struct MannequinBenchFace
{
    Vector3f normal, u, v;
};
constexpr float kMannequinBenchHalf = 0.5f;

struct MannequinFrameScene : BenchmarkForwardFrame
{
    Material* material = nullptr;
    GameObject* root = nullptr;
    std::vector<Transform*> bones;
    Mesh* mesh = nullptr;
    SkinnedMeshRenderer* renderer = nullptr;
    // The figure: active only while the mannequin frame's benchmarks run.
    BenchmarkSceneObjects objects;
    std::vector<uint32_t> indices;
    SharedRendererScene* scene = nullptr;
    Vector4f figureColor{0.95f, 0.55f, 0.25f, 1.0f};
    Vector4f lightDirection{0.3f, -0.8f, 0.5f, 0.0f};
    Vector4f lightColor{0.9f, 0.85f, 0.8f, 1.0f};

    static MannequinFrameScene& Get()
    {
        static MannequinFrameScene* s_Scene = new MannequinFrameScene();
        return *s_Scene;
    }

    MannequinFrameScene()
    {
        if (!StartDevice())
            return;
        if (!GetMessageHandler().IsSupportTableBuilt())
            GetMessageHandler().BuildSupportTable();
        InstallMeshGpuUpload();
        shader = CreateForwardLitBenchmarkShader("Bench/MannequinLit");
        if (shader == nullptr)
            return;
        material = Material::CreateMaterial(shader, kHideFlagsNone);
        material->SetColor(FastPropertyName("_Color"), ColorRGBAf(figureColor.x, figureColor.y, figureColor.z, figureColor.w));
        BuildFigure();
        Pose();
        BuildScene();
        objects.Park();
        // Looks along +z at the figure's middle from 2.6 m in front of it.
        CreateCamera(Vector3f(0.0f, 0.9f, -2.6f), 50.0f, 0.3f, 20.0f);
    }

    // The bones at their rest places under a root, a box on every sized
    // bone from the joint halfway to its first child (or on from its
    // parent's line for a tip), bind poses from the rest pose.
    void BuildFigure()
    {
        root = CreateObjectFromCode<GameObject>();
        root->AddComponentInternal(CreateObjectFromCode<Transform>());
        root->Activate();
        for (size_t b = 0; b < BipedFigure::kBoneCount; ++b)
        {
            const BipedFigure::Bone& entry = BipedFigure::kBones[b];
            GameObject* bone = CreateObjectFromCode<GameObject>();
            bone->AddComponentInternal(CreateObjectFromCode<Transform>());
            bone->Activate();
            Transform& parent = entry.parent == BipedFigure::kNoParent ? root->GetTransform() : *bones[static_cast<size_t>(entry.parent)];
            bone->GetTransform().SetParent(&parent, kLocalPositionStays);
            bone->GetTransform().SetLocalPosition(Vector3f(entry.position[0], entry.position[1], entry.position[2]));
            bone->GetTransform().SetLocalRotation(
                EulerToQuaternion(Vector3f(entry.rotation[0], entry.rotation[1], entry.rotation[2]) * (kPI / 180.0f), kOrderDefault));
            bones.push_back(&bone->GetTransform());
        }
        const MannequinBenchFace faces[6] = {
            {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)}, {Vector3f(-1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, 1, 0)},
            {Vector3f(0, 1, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 0)}, {Vector3f(0, -1, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1)},
            {Vector3f(0, 0, 1), Vector3f(1, 0, 0), Vector3f(0, 1, 0)}, {Vector3f(0, 0, -1), Vector3f(0, 1, 0), Vector3f(1, 0, 0)},
        };
        std::vector<Vector3f> positions, normals;
        std::vector<BoneWeights4> weights;
        std::vector<Matrix4x4f> bindPoses;
        for (size_t b = 0; b < BipedFigure::kBoneCount; ++b)
        {
            const BipedFigure::Bone& entry = BipedFigure::kBones[b];
            const Matrix4x4f world = bones[b]->GetLocalToWorldMatrix();
            Matrix4x4f bind;
            Matrix4x4f::InvertFull(world, bind);
            bindPoses.push_back(bind);
            if (entry.size[0] <= 0.0f)
                continue;
            Vector3f centre = Vector3f::zero;
            for (size_t c = b + 1; c < BipedFigure::kBoneCount; ++c)
                if (BipedFigure::kBones[c].parent == static_cast<int>(b))
                {
                    centre = Vector3f(BipedFigure::kBones[c].position[0], BipedFigure::kBones[c].position[1],
                                      BipedFigure::kBones[c].position[2]) *
                             0.5f;
                    break;
                }
            const Vector3f size(entry.size[0], entry.size[1], entry.size[2]);
            for (const MannequinBenchFace& face : faces)
            {
                const uint32_t first = static_cast<uint32_t>(positions.size());
                for (int corner = 0; corner < 4; ++corner)
                {
                    const float su = (corner == 1 || corner == 2) ? kMannequinBenchHalf : -kMannequinBenchHalf,
                                sv = corner >= 2 ? kMannequinBenchHalf : -kMannequinBenchHalf;
                    const Vector3f local = centre + Scale(face.normal * kMannequinBenchHalf + face.u * su + face.v * sv, size);
                    positions.push_back(world.MultiplyPoint3(local));
                    normals.push_back(world.MultiplyVector3(face.normal));
                    weights.push_back(BoneWeights4{{1, 0, 0, 0}, {static_cast<int>(b), 0, 0, 0}});
                }
                indices.insert(indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
            }
        }
        const uint32_t count = static_cast<uint32_t>(positions.size());
        mesh = CreateObjectFromCode<Mesh>();
        mesh->SetVertices(positions.data(), count);
        mesh->SetNormals(normals.data(), count);
        mesh->SetBoneWeights(weights.data(), count);
        mesh->SetBindPoses(bindPoses.data(), bindPoses.size());
        mesh->SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0, kPrimitiveTriangles, true, 0);

        renderer = static_cast<SkinnedMeshRenderer*>(AddComponentInternal(*root, TypeOf<SkinnedMeshRenderer>(), nullptr));
        std::vector<PPtr<Transform>> bonePointers(bones.begin(), bones.end());
        renderer->SetBones(bonePointers.data(), bonePointers.size());
        renderer->SetRootBone(bones[0]);
        renderer->SetMesh(mesh);
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material->GetInstanceID(), 0);
        objects.Add(root);
    }

    // The left elbow and the right knee bent about their hinges, the head
    // turned (the renderer's bones are prepared when a benchmark shows the
    // figure).
    void Pose()
    {
        const struct
        {
            const char* name;
            Vector3f degrees;
        } turns[] = {{"LeftForearm", Vector3f(0, 100, 0)}, {"RightLowerLeg", Vector3f(-80, 0, 0)}, {"Head", Vector3f(0, 45, 0)}};
        for (const auto& turn : turns)
            for (size_t b = 0; b < BipedFigure::kBoneCount; ++b)
                if (std::strcmp(BipedFigure::kBones[b].name, turn.name) == 0)
                    bones[b]->SetLocalRotation(bones[b]->GetLocalRotation() *
                                               EulerToQuaternion(turn.degrees * (kPI / 180.0f), kOrderDefault));
    }

    // The scene the loop draws: the renderer's node (filled every frame)
    // and the light, with the node's light list, as the cull leaves them.
    void BuildScene()
    {
        scene = new (VELTO_MALLOC(kMemTempJobAlloc, sizeof(SharedRendererScene))) SharedRendererScene(kMemTempJobAlloc);
        AddDirectionalLight(*scene, lightDirection, lightColor);
        scene->objectLights.offsets.push_back(0);
        scene->objectLights.entries.push_back({0, 100.0f});
        scene->objectLights.offsets.push_back(1);
    }

    bool Ready() const { return device != nullptr && shader != nullptr && color != nullptr && renderer != nullptr; }

    // False, with the benchmark skipped, when the renderer gave no node.
    bool EngineFrame(benchmark::State& state)
    {
        BeginFrame();
        GetSkinnedMeshRendererManager()->UpdateAllSkinnedMeshes(1, nullptr);
        RenderNodeQueue& queue = scene->nodeQueue;
        queue.GetNodes().resize_uninitialized(1);
        PagedBuffer allocator(queue.GetPageAllocator());
        const bool filled = renderer->FillRenderNode(queue, RenderNodeFillContext{0.0f, 0, &allocator}) == 0;
        queue.preparedCount = filled ? 1 : 0;
        if (filled)
            RenderForwardLoop(*scene);
        device->GetApi().glFinish();
        queue.Clear(false);
        if (!filled)
            state.SkipWithError("the skinned renderer gave no node");
        return filled;
    }

    // The posed vertices (position and normal) through the core's skinning
    // loop, matrices from the bones' current transforms.
    std::vector<uint8_t> SkinnedVertices() const
    {
        const Matrix4x4f base = renderer->GetTransform().GetWorldToLocalMatrixNoScale();
        std::vector<Matrix4x4f> matrices;
        for (size_t i = 0; i < bones.size(); ++i)
            matrices.push_back(base * bones[i]->GetLocalToWorldMatrix() * mesh->GetBindPoses()[i]);
        const VertexData& data = mesh->GetVertexData();
        const uint8_t* source = data.GetData() + data.GetStream(0).offset;
        std::vector<uint8_t> output(size_t{data.GetVertexCount()} * data.GetStream(0).stride);
        GetSkinVerticesKernels().Get(1, kSkinPositionNormal)(matrices.data(), source, source + output.size(), mesh->GetBoneInfluences(1),
                                                             output.data());
        return output;
    }
};

void BM_MannequinFrame(benchmark::State& state)
{
    const BenchmarkFrameDeviceScope frameDevice;
    MannequinFrameScene& scene = MannequinFrameScene::Get();
    if (!BenchmarkForwardFrame::SceneReady(state, scene.Ready()))
        return;
    const BenchmarkSceneObjects::Active active(scene.objects);
    const BenchmarkSkinnedFigureShown shown(*scene.renderer);
    const BenchmarkHeapTrimmingOff trimming;
    for (auto _ : state)
        if (!scene.EngineFrame(state))
            break;
    state.SetItemsProcessed(state.iterations() * scene.mesh->GetVertexCount());
}
BENCHMARK(BM_MannequinFrame)->Unit(benchmark::kMillisecond);

// Baseline: the same skinned vertices uploaded into a buffer of its own every
// frame and drawn with plain GL calls on the loop's program.
void BM_MannequinFrameBaselineRawGL(benchmark::State& state)
{
    const BenchmarkFrameDeviceScope frameDevice;
    MannequinFrameScene& scene = MannequinFrameScene::Get();
    if (!BenchmarkForwardFrame::SceneReady(state, scene.Ready()))
        return;
    const BenchmarkSceneObjects::Active active(scene.objects);
    const BenchmarkSkinnedFigureShown shown(*scene.renderer);
    const BenchmarkHeapTrimmingOff trimming;
    GfxDeviceGLES& device = *scene.device;
    GLApi& api = device.GetApi();
    // The framebuffer and program of one engine frame; the raw frame then
    // repeats the GL work alone.
    if (!scene.EngineFrame(state))
        return;
    const GLuint framebuffer = device.GetCurrentFramebufferCache()->GetBoundFramebuffer().name;
    const GLuint program = api.GetCurrentProgram();
    const BenchmarkForwardFrame::LitUniforms uniforms = BenchmarkForwardFrame::FindLitUniforms(api, program);
    if (program == 0 || uniforms.objectToWorld < 0 || uniforms.viewProjection < 0 || uniforms.color < 0)
    {
        state.SkipWithError("the loop's program was not found");
        return;
    }
    const std::vector<uint8_t> loopFrame = scene.ReadFrame(framebuffer);
    const std::vector<uint8_t> vertices = scene.SkinnedVertices();
    const GLsizei stride = static_cast<GLsizei>(scene.mesh->GetVertexData().GetStream(0).stride);
    GLuint buffers[2] = {};
    api.glGenBuffers(2, buffers);
    api.glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    api.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size()), nullptr, GL_DYNAMIC_DRAW);
    api.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    api.glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(scene.indices.size() * sizeof(uint32_t)), scene.indices.data(),
                     GL_STATIC_DRAW);
    Matrix4x4f vp;
    MultiplyMatrices4x4(&scene.projection, &scene.worldToCamera, &vp);
    const Matrix4x4f world = scene.renderer->GetTransform().GetLocalToWorldMatrixNoScale();
    const float towardsLight[4] = {-scene.lightDirection.x, -scene.lightDirection.y, -scene.lightDirection.z, 0.0f};
    bool checked = false;
    for (auto _ : state)
    {
        BenchmarkForwardFrame::BeginRawFrame(api, framebuffer);
        api.glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        api.glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertices.size()), vertices.data());
        api.glUseProgram(program);
        api.glUniformMatrix4fv(uniforms.viewProjection, 1, GL_FALSE, vp.m_Data);
        api.glUniformMatrix4fv(uniforms.objectToWorld, 1, GL_FALSE, world.m_Data);
        api.glUniform4fv(uniforms.color, 1, &scene.figureColor.x);
        api.glUniform4fv(uniforms.lightPosition, 1, towardsLight);
        api.glUniform4fv(uniforms.lightColor, 1, &scene.lightColor.x);
        api.glEnableVertexAttribArray(0);
        api.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        api.glEnableVertexAttribArray(1);
        api.glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(12));
        api.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        api.glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(scene.indices.size()), GL_UNSIGNED_INT, nullptr);
        api.glFinish();
        // Both frames drew the same figure.
        if (!scene.CheckRawFrameOnce(state, checked, loopFrame, framebuffer, "the engine's frame and the raw frame differ"))
            break;
    }
    api.glDeleteBuffers(2, buffers);
    device.InvalidateState();
    state.SetItemsProcessed(state.iterations() * scene.mesh->GetVertexCount());
}
BENCHMARK(BM_MannequinFrameBaselineRawGL)->Unit(benchmark::kMillisecond);
} // namespace
