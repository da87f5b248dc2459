#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Mesh.h"
#include "ScriptingApi/Core/Vector.h"
#include "ScriptingApi/TextRendering/UIVertex.h"
#include "ScriptingApi/UI/Events/UIBehaviour.h"
#include "ScriptingApi/UI/Graphic.h"
#include "ScriptingApi/UI/VertexHelper.h"

// Components beside a graphic that rewrite its generated mesh before it is
// uploaded. The graphic calls every one of them, enabled or not, in component
// order; each decides for itself whether it acts. Main thread only.
namespace VeltoEngine::UI
{
class BaseMeshEffect : public UIEvents::UIBehaviour, public IMeshModifier
{
    MANAGED_CLASS(BaseMeshEffect, UIEvents::UIBehaviour)

public:
    // The graphic on this object, looked up again while the cached one is
    // missing or destroyed.
    managed::Ref<Graphic> get_graphic();

    // Each marks the graphic's vertices dirty, so it regenerates with or
    // without the effect.
    void OnEnable() override;
    void OnDisable() override;
    void OnDidApplyAnimationProperties() override;

    // In slot order. The mesh form edits the mesh through a helper of its
    // own, given back also when the edit raises.
    void ModifyMesh(Mesh* mesh) override;
    void ModifyMesh(VertexHelper* vh) override = 0;

protected:
    managed::Ref<Graphic> m_CachedGraphic;
};

// An offset, tinted copy of every triangle, drawn beneath it.
class Shadow : public BaseMeshEffect
{
    MANAGED_CLASS(Shadow, BaseMeshEffect)

public:
    using VertexList = managed::Collections::Generic::List<UIVertex>;
    using BaseMeshEffect::ModifyMesh;

    // Furthest a copy may lie from its source on either axis.
    static constexpr float kMaxEffectDistance = 600.0f;

    Color get_effectColor() const { return m_EffectColor; }
    void set_effectColor(Color value);
    Vector2 get_effectDistance() const { return m_EffectDistance; }
    // Each component clamped to -600..600; a value equal to the stored one
    // (vector equality) changes nothing.
    void set_effectDistance(Vector2 value);
    bool get_useGraphicAlpha() const { return m_UseGraphicAlpha; }
    void set_useGraphicAlpha(bool value);

    // Nothing while inactive.
    void ModifyMesh(VertexHelper* vh) override;

protected:
    // The vertices [start, end) become copies moved by (x, y) in `color`
    // (its alpha scaled by the source's when useGraphicAlpha), and the
    // unmoved sources are appended, so they draw above their copies.
    void ApplyShadowZeroAlloc(VertexList* verts, Color32 color, int32_t start, int32_t end, float x, float y);
    void ApplyShadow(VertexList* verts, Color32 color, int32_t start, int32_t end, float x, float y)
    {
        ApplyShadowZeroAlloc(verts, color, start, end, x, y);
    }

    Color m_EffectColor{0.0f, 0.0f, 0.0f, 0.5f};
    Vector2 m_EffectDistance{1.0f, -1.0f};
    bool m_UseGraphicAlpha = true;
};

// Four shadow copies, one per diagonal, beneath the triangles.
class Outline : public Shadow
{
    MANAGED_CLASS(Outline, Shadow)

public:
    using Shadow::ModifyMesh;

    // Nothing while inactive.
    void ModifyMesh(VertexHelper* vh) override;
};

// Each vertex's position in its second texture coordinates, for shaders that
// want it; applies even while disabled.
class PositionAsUV1 : public BaseMeshEffect
{
    MANAGED_CLASS(PositionAsUV1, BaseMeshEffect)

public:
    using BaseMeshEffect::ModifyMesh;

    void ModifyMesh(VertexHelper* vh) override;
};
} // namespace VeltoEngine::UI
