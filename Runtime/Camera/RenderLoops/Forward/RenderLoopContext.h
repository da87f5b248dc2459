#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Camera/Camera/CameraRenderLoop.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class Camera;
class RenderNodeQueue;
class Shader;
class ShaderPassContext;
class SharedMaterialData;
struct CullResults;
struct RenderNode;
struct ShadowCache;
struct SharedRendererScene;

namespace Prismal
{
class Pass;
}

constexpr int32_t kRenderingPathVertexLit = 0;
constexpr int32_t kRenderingPathForward = 1;
constexpr int32_t kRenderingPathDeferredLighting = 2;
constexpr int32_t kRenderingPathDeferredShading = 3;

// Queues up to this value are drawn with the opaque objects.
constexpr int32_t kLastOpaqueQueue = 2500;
constexpr int32_t kTransparentQueueEnd = 5000;

// The camera values the loops read, copied once per render.
struct RenderLoopCameraData
{
    Matrix4x4f worldToCamera = Matrix4x4f::identity;
    Matrix4x4f projection = Matrix4x4f::identity;
    // The projection without jitter; equal to projection when none is kept.
    Matrix4x4f nonJitteredProjection = Matrix4x4f::identity;
    Matrix4x4f stereoView[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
    Matrix4x4f stereoProjection[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
    Matrix4x4f stereoNonJitteredProjection[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
    uint8_t hasNonJitteredProjection = 0;
    float nearClip = 0.0f;
    float farClip = 0.0f;
    float shadowDistance = 0.0f;
    uint8_t orthographic = 0;
};

// The camera's data as the loops read it.
void CopyCullingCameraData(Camera& camera, RenderLoopCameraData& data);

// One (render node, material slot) a camera draws.
struct RenderObjectData
{
    Shader* shader;
    // Bits 20-31 the node's sort group, bits 0-19 the low 20 bits of its
    // property sheet's full hash.
    uint32_t sortWord;
    uint32_t nodeIndex;
    int16_t queue;
    uint16_t subMeshIndex;
    // -1 until a loop picks one (and stores it back).
    int16_t subShaderIndex;
    int32_t rendererPriority;
    // Bit 0 a mark of the loops, bits 1-15 the material slot.
    uint16_t slotAndFlag;
    // Larger is nearer.
    float distance;
    // Positive in front of the camera.
    float depth;
    uint32_t batchWord;
    uint32_t sortingKey;
    // Group index in bits 12-31, 0xFFFFF none.
    uint32_t sortingGroupWord;
};

// What a per-object loop last applied.
struct PassStateKey
{
    const SharedMaterialData* materialData = nullptr;
    // Carried, never compared.
    Shader* shader = nullptr;
    const Prismal::Pass* pass = nullptr;
    // Bits 0-14 subshader, 15 odd negative scale, 16 LOD fade, 17 receives
    // shadows.
    uint32_t flags = 0;
    uint32_t lightmapPair = 0;
    uint32_t stencilRef = 0;
};

enum PassStateKeyBits : uint32_t
{
    kPassStateSubShaderMask = 0x7FFFu,
    kPassStateOddNegativeScale = 1u << 15,
    kPassStateLODFade = 1u << 16,
    kPassStateReceiveShadows = 1u << 17,
};

// 0 equal, else why not: 3 material data, 4 pass, 5 odd-negative-scale bit,
// 6 shadow-receive bit, 1 other flag bits, 14 only the lightmap pair.
int32_t ComparePassStateKeys(const PassStateKey& key, const PassStateKey& last);
// Then 8 when the stencil references differ in bits 0-3, 1 elsewhere.
int32_t ComparePassStateKeysWithStencil(const PassStateKey& key, const PassStateKey& last);

// One camera render's loop state, shared by reference count with the
// device commands that draw it ("TempJobAlloc", made with one reference).
//
// Threads: made and filled on the main thread; references dropped on any.
struct RenderLoopContext
{
    RenderLoopContext(MemLabelId label, Camera& camera, SharedRendererScene& scene);
    // Drops the scene-data reference.
    ~RenderLoopContext();
    RenderLoopContext(const RenderLoopContext&) = delete;
    RenderLoopContext& operator=(const RenderLoopContext&) = delete;

    void AddRef() { refCount.fetch_add(1, std::memory_order_acq_rel); }
    // The last release destroys and frees the context.
    void Release();

    MemLabelId memoryLabel;
    std::atomic<int32_t> refCount{1};
    Camera* camera;
    RenderLoopCameraData cameraData;
    ShadowCache* shadowCache = nullptr;
    Matrix4x4f worldToCamera = Matrix4x4f::identity;
    Rectf cameraPixelRect{0.0f, 0.0f, 0.0f, 0.0f};
    Vector3f cameraPosition{0.0f, 0.0f, 0.0f};
    Vector3f sortAxis{0.0f, 0.0f, 1.0f};
    int32_t sortMode = 1;
    uint32_t rendererTypeUpdates = 0;
    uint8_t replacement = 0;
    int32_t targetMode = 0;
    SharedRendererScene* sceneData;
    RenderNodeQueue* nodeQueue;
    RenderNode* nodes;
    dynamic_array<RenderObjectData> opaqueObjects{kMemTempJobAlloc};
    dynamic_array<RenderObjectData> transparentObjects{kMemTempJobAlloc};
    void* lateDepthParameters = nullptr;
    CameraRenderLoop* owner;
};

// Makes the frame's context (one reference) in the camera's slot and takes a
// reference on the scene data.
RenderLoopContext* CreateRenderLoopContext(Camera& camera, SharedRendererScene& scene, CameraRenderLoop& owner);
// Drops the slot's reference and clears the slot.
void ReleaseRenderLoopContext(CameraRenderLoop& loop);

void SetupRenderLoopCameraData(RenderLoopContext& context, bool replacementShader);
// viewZ is camera-space z (negative in front); larger distances are nearer.
void CalculateObjectSortDistance(const RenderLoopContext& context, const Vector3f& center, float sortingOffset, float& distance, float& viewZ);

// The context's two object lists from its nodes; a null replacement draws
// with the materials' own shaders.
void BuildRenderObjectLists(RenderLoopContext& context, Shader* replacement, int32_t replacementTag);

// One camera render: lists, the path's loop, sky, motion vectors, halos,
// opaque image effects, transparent objects, late depth textures.
void DoRenderLoop(CameraRenderLoop& loop, int32_t renderingPath, CullResults& results, ShadowCache* shadowCache);

void RenderLeftoversForward(int32_t renderingPath, RenderLoopContext& context, CullResults& results, bool separateDepthHolder, void* depthHolder,
                            void* depthNormals, dynamic_array<RenderObjectData>& leftovers);
void RenderLateDepthTextures(RenderLoopContext& context, void* depthHolder, void* depthNormals, dynamic_array<RenderObjectData>& objects,
                             bool separateDepthHolder, bool skipDepth, bool forLeftovers, const void* properties);
void RenderOpaqueImageEffectsWithEvents(CameraRenderLoop& loop, bool opaque);
void RenderCameraHalos(CullResults& results, Camera& camera, const RenderLoopContext& context);
void LoadCameraMatricesToDevice(const RenderLoopContext& context, bool jittered);

// The keyword state and global properties every pass of a camera render is
// applied with.
ShaderPassContext& GetSharedShaderPassContext();
