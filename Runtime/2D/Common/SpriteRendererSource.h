#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/Seam.h"

class BaseRenderer;
class GfxBuffer;
class ShaderPropertySheet;
class Sprite;
class SpriteRenderData;
class SpriteUser;
struct JobFence;

// What sprite drawing and the sliced meshes read of a renderer of type 3. The
// sprite renderer component implements it beside its Renderer base; the
// drawing finds it through the lookup below and keeps no record of its own.
//
// Threads: the job form of the node preparation calls the const reads from
// preparation jobs while the main thread leaves the renderer unchanged.
class SpriteRendererSource
{
public:
    virtual ~SpriteRendererSource() = default;

    // Null: nothing to draw.
    virtual Sprite* GetSprite() const = 0;
    virtual ColorRGBAf GetColor() const = 0;
    virtual bool GetFlipX() const = 0;
    virtual bool GetFlipY() const = 0;
    // "m_MaskInteraction" as stored (0 none, 1 inside the mask, 2 outside).
    virtual int32_t GetMaskInteraction() const = 0;
    // A SpriteDrawMode.
    virtual int32_t GetDrawMode() const = 0;
    // Size, adaptive tiling and its threshold of a sliced or tiled renderer.
    virtual Vector2f GetSize() const = 0;
    virtual bool GetAdaptiveTiling() const = 0;
    virtual float GetAdaptiveThreshold() const = 0;
    // The render data a sliced or tiled renderer generates for itself, and the
    // fence of its generation job.
    virtual SpriteRenderData& GetOwnRenderData() const = 0;
    virtual JobFence& GetMeshJobFence() const = 0;
    // "m_SpriteSortPoint": 1 sorts about the pivot.
    virtual int32_t GetSpriteSortPoint() const = 0;
    // The renderer's local box (centre and extent) at its own size.
    virtual AABB GetLocalBox() const = 0;
    // A vertex buffer drawn instead of the mesh's first stream, or null.
    virtual GfxBuffer* GetExternalVertexBuffer() const = 0;
    // The renderer's link into its sprite's user list.
    virtual SpriteUser& GetSpriteUser() const = 0;

    // The Renderer parts of the node fill.
    virtual InstanceID GetRendererInstanceID() const = 0;
    virtual InstanceID GetProbeAnchorInstanceID() const = 0;
    virtual int32_t& GetLightProbeSearchHint() const = 0;
    // One sheet per material slot, or none (count 0).
    virtual ShaderPropertySheet* const* GetPerMaterialPropertySheets(int32_t& count) const = 0;
};

// Finds the source of a renderer of type 3; the sprite renderer component
// installs it. Null (the start value) finds none: no renderer has a sprite.
using SpriteRendererSourceLookup = SpriteRendererSource* (*)(const BaseRenderer& renderer);

struct SpriteRendererSourceServices
{
    SpriteRendererSourceLookup lookup = nullptr;
};
VELTO_SEAM(SpriteRendererSourceServices, GetSpriteRendererSourceServices, "VeltoSpriteRenderer")

SpriteRendererSource* GetSpriteRendererSource(const BaseRenderer& renderer);
