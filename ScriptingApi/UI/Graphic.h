#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EventCalls.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Material.h"
#include "ScriptingApi/Core/Mesh.h"
#include "ScriptingApi/Core/Texture.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/UI/CanvasUpdateRegistry.h"
#include "ScriptingApi/UI/Events/UIBehaviour.h"
#include "ScriptingApi/UI/Tweens.h"
#include "ScriptingApi/UI/VertexHelper.h"
#include "ScriptingApi/UIModule/Canvas.h"

// The drawable base of the toolkit: a colour, a material and a raycast flag;
// marks itself dirty when they change and, in the graphic stages of the
// canvas update, builds its mesh through the one shared work mesh and vertex
// helper and hands mesh, material and texture to its canvas renderer.
// Main thread only.
namespace VeltoEngine::UI
{
// Swaps the material a graphic is about to draw with.
class IMaterialModifier : public managed::Interface
{
    MANAGED_INTERFACE(IMaterialModifier)

public:
    virtual managed::Ref<Material> ModifyMaterial(Material* baseMaterial) = 0;
};

// Edits a graphic's generated geometry before it is uploaded; in slot order.
class IMeshModifier : public managed::Interface
{
    MANAGED_INTERFACE(IMeshModifier)

public:
    // The older form, kept for components written against it.
    virtual void ModifyMesh(Mesh* mesh) = 0;
    virtual void ModifyMesh(VertexHelper* verts) = 0;
};

class Graphic : public UIEvents::UIBehaviour, public ICanvasElement
{
    MANAGED_CLASS(Graphic, UIEvents::UIBehaviour)

public:
    using Callback = Events::EventCallback<>;

    Graphic();

    // In slot order.
    virtual Color get_color() { return m_Color; }
    virtual void set_color(Color value);
    virtual bool get_raycastTarget() { return m_RaycastTarget; }
    virtual void set_raycastTarget(bool value) { m_RaycastTarget = value; }
    virtual void MarkAllDirty();
    virtual void MarkLayoutDirty();
    virtual void MarkVerticesDirty();
    virtual void MarkMaterialDirty();
    virtual managed::Ref<Material> get_defaultMaterial() { return get_defaultGraphicMaterial(); }
    virtual managed::Ref<Material> get_material();
    virtual void set_material(Material* value);
    virtual managed::Ref<Material> get_materialForRendering();
    virtual managed::Ref<Texture> get_mainTexture();
    virtual void OnCullingChanged();
    void Rebuild(CanvasUpdate update) override;
    void LayoutComplete() override {}
    void GraphicUpdateComplete() override {}
    virtual void UpdateMaterial();
    virtual void UpdateGeometry();
    virtual void OnPopulateMesh(Mesh* m);
    virtual void OnPopulateMesh(VertexHelper* vh);
    virtual void SetNativeSize() {}
    virtual bool Raycast(Vector2 sp, Camera* eventCamera);
    virtual void CrossFadeColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha);
    virtual void CrossFadeColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB);
    virtual void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale);

    managed::Ref<Transform> get_transform() override;
    bool IsDestroyed() override { return UIBehaviour::IsDestroyed(); }

    bool get_useLegacyMeshPath() { return m_UseLegacyMeshPath; }
    void set_useLegacyMeshPath(bool value) { m_UseLegacyMeshPath = value; }
    // The canvas renderer's absolute depth; -1 when not drawn.
    int32_t get_depth();
    managed::Ref<RectTransform> get_rectTransform();
    managed::Ref<CanvasRenderer> get_canvasRenderer();
    managed::Ref<Canvas> get_canvas();
    static managed::Ref<Material> get_defaultGraphicMaterial();
    static managed::Ref<Mesh> get_sharedMesh();
    static managed::Ref<VertexHelper> get_sharedVertexHelper();

    Rect GetPixelAdjustedRect();
    Vector2 PixelAdjustPoint(Vector2 point);
    static Color ColorFromAlpha(float alpha) { return Color(0.0f, 0.0f, 0.0f, alpha); }

    void AddLayoutDirtyListener(Callback* action);
    void RemoveLayoutDirtyListener(Callback* action);
    void AddVerticesDirtyListener(Callback* action);
    void RemoveVerticesDirtyListener(Callback* action);
    void AddMaterialDirtyListener(Callback* action);
    void RemoveMaterialDirtyListener(Callback* action);

    void OnEnable() override;
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override;
    void OnBeforeTransformParentChanged() override;
    void OnTransformParentChanged() override;
    void OnDidApplyAnimationProperties() override;
    void OnCanvasHierarchyChanged() override;

    // Refreshes the cached canvas: the first active and enabled one on this
    // object or above; none at all clears it, none active keeps it.
    void FindCanvas();

    // Test reads.
    bool VerticesDirty() const { return m_VerticesDirty; }
    bool MaterialDirty() const { return m_MaterialDirty; }
    TweenRunner<ColorTween>* ColorTweenRunner() const { return m_ColorTweenRunner.Get(); }

protected:

    managed::Ref<Material> m_Material;
    Color m_Color{1.0f, 1.0f, 1.0f, 1.0f};
    bool m_RaycastTarget = true;
    managed::Ref<RectTransform> m_CachedRectTransform;
    managed::Ref<CanvasRenderer> m_CachedCanvasRenderer;
    managed::Ref<Canvas> m_CachedCanvas;
    bool m_VerticesDirty = false;
    bool m_MaterialDirty = false;
    managed::Ref<Callback> m_LayoutDirtyCallbacks;
    managed::Ref<Callback> m_VerticesDirtyCallbacks;
    managed::Ref<Callback> m_MaterialDirtyCallbacks;
    managed::Ref<TweenRunner<ColorTween>> m_ColorTweenRunner;
    bool m_UseLegacyMeshPath = true;

private:
    void DoMeshGeneration();
    void DoLegacyMeshGeneration();
    bool HasDrawableRect();
    template <class I, class Each> void ForEachComponentOf(Each each);
};

class GraphicStatics final : public managed::Object
{
    MANAGED_CLASS(GraphicStatics, managed::Object)

public:
    void Initialize();

    managed::Ref<Material> s_DefaultMaterial;
    managed::Ref<Texture> s_WhiteTexture;
    managed::Ref<Mesh> s_SharedMesh;
    managed::Ref<VertexHelper> s_SharedVertexHelper;
};
} // namespace VeltoEngine::UI
