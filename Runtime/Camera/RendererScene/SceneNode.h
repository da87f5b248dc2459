#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/AABB.h"
#include "Runtime/Utilities/dynamic_array.h"

class BaseRenderer;

// The loaded-scene value of a node whose renderer belongs to no scene.
constexpr int64_t kSceneNodeNoLoadedScene = static_cast<int64_t>(0x8000000000000000ull);

enum SceneNodeFlags : uint32_t
{
    // Index of the renderer's LOD group, 0 for none.
    kSceneNodeLODGroupMask = 0x0FFFFFFF,
    // The game object has a script that implements "OnWillRenderObject".
    kSceneNodeHasWillRenderObject = 1u << 28,
    // Removed while the scene was locked; culling still sees it, preparation
    // skips it.
    kSceneNodeRemovalPending = 1u << 29,
    kSceneNodeCastShadowsShift = 30,
    kSceneNodeCastShadowsMask = 3u << kSceneNodeCastShadowsShift,
};

// What culling reads of one renderer. The scene fills renderer, layer and
// loaded scene; the renderer keeps the rest current.
struct SceneNode
{
    int64_t loadedScene = kSceneNodeNoLoadedScene;
    // Null marks an empty static slot, or a renderer that was added as null.
    BaseRenderer* renderer = nullptr;
    int32_t layer = 0;
    // Among the static objects of bound occlusion data; -1 for a dynamic node.
    int32_t staticIndex = -1;
    uint16_t lodDataIndex = 0;
    // Bit n: the renderer belongs to LOD level n of its group.
    uint8_t lodMask = 0;
    uint8_t dynamicOccludee = 1;
    uint32_t flags = 0;
};

// One list of visible node indices as culling hands it over.
struct IndexList
{
    int32_t* indices = nullptr;
    int32_t size = 0;
    int32_t reservedSize = 0;
};

// One set of nodes culling walks: parallel bounds and nodes.
struct RendererCullData
{
    const AABB* bounds = nullptr;
    const SceneNode* nodes = nullptr;
    size_t rendererCount = 0;
};

// The node sets of one culling, in the order of the visible lists culling
// hands to the scene-culled callbacks.
enum RendererCullList
{
    kCullStaticRenderers = 0,
    kCullDynamicRenderers = 1,
    kCullSceneIntermediateRenderers = 2,
    kCullCameraIntermediateRenderers = 3,
    kCullTerrainRenderers0 = 4,
    kCullTerrainRenderers1 = 5,
    kRendererCullListCount = 6,
};

// One-frame renderers with their world boxes, side by side: the renderer
// scene's list, which every camera culls, and one per camera, which only that
// camera culls. The list owns its renderers from a successful Add on and
// destroys them (through their deleting destructor) when Resize cuts them.
// Additions are refused while a camera renders (lock count above 0), since
// culling has already read the arrays.
//
// Threads: main thread; culling jobs read the arrays while the main thread
// waits for them.
class IntermediateRenderers
{
public:
    IntermediateRenderers() = default;
    ~IntermediateRenderers() { Resize(0); }
    IntermediateRenderers(const IntermediateRenderers&) = delete;
    IntermediateRenderers& operator=(const IntermediateRenderers&) = delete;

    // Appends the renderer with its world box: a new node with the scene
    // mask, the renderer's layer and its shadow casting mode in bits 30-31.
    // While locked, logs the refusal and keeps nothing (the caller still owns
    // the renderer). Answers whether the list took it. A null renderer gets a
    // node without renderer and an empty box at the origin.
    bool Add(BaseRenderer* renderer, int64_t sceneMask);
    // Destroys the renderers from the count on (null entries skipped), then
    // sets both arrays to the count; growing adds nodes without renderer and
    // empty boxes.
    void Resize(size_t count);

    const SceneNode* GetNodes() const { return m_Nodes.data(); }
    const AABB* GetBounds() const { return m_Bounds.data(); }
    size_t GetCount() const { return m_Nodes.size(); }
    RendererCullData GetCullData() const { return RendererCullData{m_Bounds.data(), m_Nodes.data(), m_Nodes.size()}; }

    void AddLock(int32_t delta) { m_LockCount += delta; }
    int32_t GetLockCount() const { return m_LockCount; }

private:
    dynamic_array<SceneNode> m_Nodes{kMemDynamicArray};
    dynamic_array<AABB> m_Bounds{kMemDynamicArray};
    int32_t m_LockCount = 0;
};

extern const char* const kIntermediateRendererAddRefusedMessage;
