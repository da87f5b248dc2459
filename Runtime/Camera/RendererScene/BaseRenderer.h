#pragma once

#include <cstdint>

class GameObject;
class Transform;

// A node's index in the renderer scene's arrays, kept by the renderer (-1
// while it is not in the scene). Named apart from the loaded scenes'
// SceneHandle, which is a 64-bit scene id.
using RendererSceneHandle = int32_t;
constexpr RendererSceneHandle kInvalidRendererSceneHandle = -1;

// Renderer type numbers, the low 6 bits of a renderer's flags.
enum RendererType : uint32_t
{
    kRendererUnknown = 0,
    kRendererMesh = 1,
    kRendererSkinnedMesh = 2,
    kRendererSprite = 3,
    kRendererTilemap = 4,
    kRendererTrail = 5,
    kRendererLine = 6,
    kRendererParticleSystem = 7,
    kRendererBillboard = 8,
    kRendererVFX = 9,
    kRendererSpriteMask = 10,
    kRendererSpriteShape = 11,
    kRendererIntermediate = 12,
    kRendererQuadTreeBatchedNode = 13,
    kRendererTypeCount = 14,
};
constexpr uint32_t kRendererTypeMask = 63;

// What every drawable shares and what the renderer scene and the renderer
// type updates ask of it. Scene nodes, culling lists and render nodes point
// at this part. The Renderer component answers the scene side (its game
// object and transform, its scene handle, re-evaluating its membership, the
// visibility messages); a transient renderer keeps the defaults, which answer
// "not a scene renderer" and do nothing.
//
// The renderer record and the node filling join this class with the renderer
// module; the class stays the one base of every renderer kind.
class BaseRenderer
{
public:
    // Flags start as the type with the defaults of a new renderer: casts
    // shadows, receives shadows, per-object motion, dynamic occludee.
    static constexpr uint32_t kInitialFlags = 0x40540;

    explicit BaseRenderer(uint32_t rendererType) : m_Flags((rendererType & kRendererTypeMask) | kInitialFlags) {}
    virtual ~BaseRenderer() = default;
    BaseRenderer(const BaseRenderer&) = delete;
    BaseRenderer& operator=(const BaseRenderer&) = delete;

    uint32_t GetRendererType() const { return m_Flags & kRendererTypeMask; }
    uint32_t GetFlags() const { return m_Flags; }
    // Bits 6-7: the shadow casting mode.
    uint32_t GetShadowCastingMode() const { return (m_Flags >> 6) & 3; }

    virtual int32_t GetLayer() const = 0;

    // The scene side.
    virtual GameObject* GetRendererGameObject() const { return nullptr; }
    // The transform whose changes the type updates follow; null for none.
    virtual Transform* GetRendererTransform() const { return nullptr; }
    virtual RendererSceneHandle GetRendererSceneHandle() const { return kInvalidRendererSceneHandle; }
    virtual void SetRendererSceneHandle(RendererSceneHandle handle) { (void)handle; }
    // Adds the renderer to the scene or removes it, by its enabled and active
    // state (replays a deferred addition).
    virtual void UpdateSceneMembership() {}
    // "OnBecameVisible" and "OnBecameInvisible" to its scripts.
    virtual void BecameVisible() {}
    virtual void BecameInvisible() {}

protected:
    uint32_t m_Flags;
};
