/*
 * Builds the inputs of a shadow caster cull by hand, so a test needs no scene. One camera's
 * matrices and planes go into a shadow cull block, and PrepareOrthoShadowCull takes the culling
 * parameters from that same block, so the two agree on the view. Renderers, nodes and bounds live
 * in the test's sets, and the results only point into them. Fill the sets first, prepare the
 * results next, and keep the sets alive and unchanged while the results are in use.
 */
#pragma once

#include <memory>
#include <new>
#include <vector>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/CullingParameters.h"
#include "Runtime/Camera/Culling/ShadowCullData.h"
#include "Runtime/Camera/RendererScene/BaseRenderer.h"
#include "Runtime/Camera/RendererScene/SceneNode.h"
#include "Runtime/Graphics/GraphicsHelper/DeviceMatrixHelpers.h"
#include "Runtime/Math/AABB.h"

// A camera at the origin looking down -z (field of view 60, aspect 1, near
// 1, far 100), or an orthographic one looking along +z (x and y in
// -10..10, near 1, far 100).
struct PlaneTestCamera
{
    Matrix4x4f worldToClip;
    Matrix4x4f clipToWorld;
    Plane planes[6];
    bool orthographic;
};

// Both kinds share the steps after the projection: the inverse and the planes are derived from
// worldToClip, so a change to the projection carries through to them. The perspective camera has
// no view matrix, so its world space is its view space.
inline PlaneTestCamera MakePlaneTestCamera(bool orthographic)
{
    PlaneTestCamera camera;
    camera.orthographic = orthographic;
    if (orthographic)
    {
        Matrix4x4f projection;
        projection.SetOrtho(-10.0f, 10.0f, -10.0f, 10.0f, 1.0f, 100.0f);
        Matrix4x4f view = Matrix4x4f::identity;
        // The projection looks along -z, so the view mirrors z: a point at world z = 10 gets view
        // z = -10 and falls between near 1 and far 100.
        view.Get(2, 2) = -1.0f;
        camera.worldToClip = projection * view;
    }
    else
        camera.worldToClip.SetPerspective(60.0f, 1.0f, 1.0f, 100.0f);
    Matrix4x4f::InvertFull(camera.worldToClip, camera.clipToWorld);
    FrustumPlane frustum[kFrustumPlaneCount];
    ExtractProjectionPlanes(camera.worldToClip, frustum);
    for (int i = 0; i < 6; ++i)
        camera.planes[i] = Plane{frustum[i].normal, frustum[i].distance};
    return camera;
}

// The orthographic camera's shadow cull block: shadow distance 50.
inline ShadowCullData MakeOrthoShadowBlock()
{
    const PlaneTestCamera camera = MakePlaneTestCamera(true);
    ShadowCullData block;
    block.orthographic = 1;
    block.worldToClipMatrix = camera.worldToClip;
    block.shadowClipToWorld = camera.clipToWorld;
    for (int i = 0; i < 6; ++i)
    {
        // Both plane sets reach to the far plane at 100 and are not cut at the shadow distance. A
        // small box at z = 70 is inside them yet beyond 50, so only shadowDistance tells it apart.
        block.shadowCullingPlanes[i] = camera.planes[i];
        block.cameraCullingPlanes[i] = camera.planes[i];
    }
    block.viewDirection = Vector3f(0.0f, 0.0f, 1.0f);
    block.nearClip = 1.0f;
    block.farClip = 100.0f;
    block.shadowDistance = 50.0f;
    block.projectionShadowDistance = 100.0f;
    return block;
}

class ShadowCasterTestRenderer : public BaseRenderer
{
public:
    explicit ShadowCasterTestRenderer(uint32_t type = kRendererMesh) : BaseRenderer(type) {}
    uint32_t FillRenderNode(RenderNodeQueue&, const RenderNodeFillContext&) override { return 0xFFFFFFFFu; }
    int32_t GetLayer() const override { return 0; }
    int32_t GetMaterialCount() const override { return 0; }
    InstanceID GetMaterialInstanceID(int32_t) const override { return kInstanceIDNone; }
    void Place(const AABB& box)
    {
        TransformInfo& info = GetTransformInfo();
        // The matrix is a pure translation, so the local box sits at the origin with the same
        // extent and maps exactly onto the world box. A box centred at (5, 0, 20) gives that
        // translation and a local centre of 0.
        info.worldMatrix.SetTranslate(box.m_Center);
        info.localAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), box.m_Extent);
        info.worldAABB = box;
    }
};

// A node set built in the test: renderers placed at their boxes.
struct ShadowCasterTestSet
{
    // Held by pointer because the nodes keep raw renderer addresses, which must survive growth of
    // this vector.
    std::vector<std::unique_ptr<ShadowCasterTestRenderer>> renderers;
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;

    // Appends to all three arrays together, so one index names the same object in each. The layer
    // reaches only the node; the renderer's own GetLayer stays 0.
    void Add(const AABB& box, int32_t layer = 0, uint32_t shadowMode = 1)
    {
        renderers.push_back(std::make_unique<ShadowCasterTestRenderer>());
        renderers.back()->Place(box);
        SceneNode node;
        node.renderer = renderers.back().get();
        node.layer = layer;
        node.flags = shadowMode << kSceneNodeCastShadowsShift;
        nodes.push_back(node);
        bounds.push_back(box);
    }
    // The pointers hold until the next Add, which may move the arrays.
    RendererCullData Data() const { return RendererCullData{bounds.data(), nodes.data(), nodes.size()}; }
};

// Fresh cull results for the orthographic camera with its shadow cull block,
// lights culled on the forward path, over the sets; ready for CullScene.
inline void PrepareOrthoShadowCull(CullResults& results, const ShadowCasterTestSet* sets, int setCount, uint8_t casterBounds)
{
    CullingParameters& parameters = results.parameters;
    parameters.cullLights = 1;
    parameters.renderingPath = 1;
    parameters.casterBounds = casterBounds;
    const ShadowCullData block = MakeOrthoShadowBlock();
    for (int i = 0; i < 6; ++i)
        parameters.cullingPlanes[i] = block.cameraCullingPlanes[i];
    parameters.cullingPlaneCount = 6;
    parameters.worldToClipMatrix = block.worldToClipMatrix;
    for (int set = 0; set < setCount; ++set)
        parameters.renderers[set] = sets[set].Data();
    // The local block ends with this function, so the results get a copy constructed in job
    // memory.
    void* memory = VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ShadowCullData), alignof(ShadowCullData));
    results.shadowCullData = new (memory) ShadowCullData(block);
    // Lists past setCount keep size 0. setCount must not exceed kRendererCullListCount.
    size_t sizes[kRendererCullListCount] = {};
    for (int set = 0; set < setCount; ++set)
        sizes[set] = sets[set].nodes.size();
    results.AllocateVisibilityLists(sizes);
}
