#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Events.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Material.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/UI/Events/Collections.h"
#include "ScriptingApi/UI/Events/UIBehaviour.h"
#include "ScriptingApi/UI/Graphic.h"
#include "ScriptingApi/UIModule/Canvas.h"

// Masking by shape through the stencil buffer: a mask's graphic writes its
// level's bit, every maskable graphic below draws only where all its masks'
// bits are set, and the shared, counted stencil copies of the materials that
// do it. Maskable graphics are also the targets of the rect masks'
// rectangular clipping (RectMask2D.h). Main thread only.
namespace VeltoEngine::UI
{
class RectMask2D;

// Clipped by a rect mask; in slot order.
class IRectClippable : public managed::Interface
{
    MANAGED_INTERFACE(IRectClippable)

public:
    virtual managed::Ref<GameObject> get_gameObject() = 0;
    // Told that the rect masks above it changed.
    virtual void RecalculateClipping() = 0;
    virtual managed::Ref<RectTransform> get_rectTransform() = 0;
    // Culled when the rectangle is not valid or misses this element.
    virtual void Cull(Rect clipRect, bool validRect) = 0;
    // Rectangle clipping on with a valid rectangle, else off.
    virtual void SetClipRect(Rect clipRect, bool validRect) = 0;
};

// Told that the masks above it changed.
class IStencilMaskable : public managed::Interface
{
    MANAGED_INTERFACE(IStencilMaskable)

public:
    virtual void RecalculateMasking() = 0;
};

class StencilMaterialEntry final : public managed::Object
{
    MANAGED_CLASS(StencilMaterialEntry, managed::Object)

public:
    managed::Ref<Material> baseMaterial;
    managed::Ref<Material> customMaterial;
    int32_t refCount = 0;
    int32_t stencilId = 0;
    int32_t operation = 0;
    int32_t compareFunction = 8;
    int32_t readMask = 0;
    int32_t writeMask = 0;
    bool useAlphaClip = false;
    int32_t colorMask = 0;
};

// The stencil copies of materials, shared by every holder of equal settings
// and destroyed when the last one gives its copy back.
class StencilMaterial final : public managed::Object
{
    MANAGED_CLASS(StencilMaterial, managed::Object)

public:
    using EntryList = ListOf<StencilMaterialEntry>;

    // The older form: answers null and keeps nothing.
    static managed::Ref<Material> Add(Material* baseMat, int32_t stencilID);
    static managed::Ref<Material> Add(Material* baseMat, int32_t stencilID, int32_t operation, int32_t compareFunction,
                                      int32_t colorWriteMask);
    // The base material itself when there is nothing to test or write, or
    // when its shader lacks a stencil property (after a warning).
    static managed::Ref<Material> Add(Material* baseMat, int32_t stencilID, int32_t operation, int32_t compareFunction,
                                      int32_t colorWriteMask, int32_t readMask, int32_t writeMask);
    // A material the cache does not know is ignored.
    static void Remove(Material* customMat);
    static void ClearAll();

    // Test reads: the entries, in creation order.
    static EntryList& Entries();
};

class StencilMaterialStatics final : public managed::Object
{
    MANAGED_CLASS(StencilMaterialStatics, managed::Object)

public:
    void Initialize();

    managed::Ref<StencilMaterial::EntryList> m_Entries;
};

class Mask : public UIEvents::UIBehaviour, public IRaycastFilter, public IMaterialModifier
{
    MANAGED_CLASS(Mask, UIEvents::UIBehaviour)

public:
    managed::Ref<RectTransform> get_rectTransform();
    bool get_showMaskGraphic() { return m_ShowMaskGraphic; }
    void set_showMaskGraphic(bool value);
    managed::Ref<Graphic> get_graphic();
    // In slot order.
    virtual bool MaskEnabled();
    virtual void OnSiblingGraphicEnabledDisabled() {}
    bool IsRaycastPointValid(Vector2 sp, Camera* eventCamera) override;
    virtual managed::Ref<Material> GetModifiedMaterial(Material* baseMaterial);
    managed::Ref<Material> ModifyMaterial(Material* baseMaterial) override { return GetModifiedMaterial(baseMaterial); }

    void OnEnable() override;
    void OnDisable() override;

    // Test reads.
    Material* MaskMaterial() const { return m_MaskMaterial.Get(); }
    Material* UnmaskMaterial() const { return m_UnmaskMaterial.Get(); }

protected:
    managed::Ref<RectTransform> m_RectTransform;
    bool m_ShowMaskGraphic = true;
    managed::Ref<Graphic> m_Graphic;
    managed::Ref<Material> m_MaskMaterial;
    managed::Ref<Material> m_UnmaskMaterial;
};

// The hierarchy queries the masks share.
class MaskUtility final : public managed::Object
{
    MANAGED_CLASS(MaskUtility, managed::Object)

public:
    // Every stencil-maskable component below the mask's object (not on it)
    // recomputes its masking.
    static void NotifyStencilStateChanged(Component* mask);
    // The transform of the nearest override-sorting canvas on or above
    // `start`, else of the outermost canvas; null without a canvas.
    static managed::Ref<Transform> FindRootSortOverrideCanvas(Transform* start);
    // The levels above `transform`, up to and including `stopAfter`, that
    // hold an enabled mask with an active graphic.
    static int32_t GetStencilDepth(Transform* transform, Transform* stopAfter);

    // Every rect-clippable component below the rect mask's object (not on
    // it) looks for its clipping mask again.
    static void Notify2DMaskStateChanged(Component* mask);
    // False when either is null.
    static bool IsDescendantOrSelf(Transform* father, Transform* child);
    // The nearest active rect mask above the element's own object, unless an
    // override-sorting canvas lies between them; else null.
    static managed::Ref<RectMask2D> GetRectMaskForClippable(IRectClippable* clippable);
    // The active rect masks on and above the clipper that are not cut off
    // from it by an override-sorting canvas, outermost first.
    static void GetRectMasksForClip(RectMask2D* clipper, managed::Collections::Generic::List<managed::Ref<RectMask2D>>* masks);
};

class CullChangedEvent final : public Events::VeltoEvent<bool>
{
    MANAGED_CLASS(CullChangedEvent, Events::VeltoEvent<bool>)
};

class MaskableGraphic : public Graphic, public IMaterialModifier, public IStencilMaskable, public IRectClippable
{
    MANAGED_CLASS(MaskableGraphic, Graphic)

public:
    MaskableGraphic();

    managed::Ref<GameObject> get_gameObject() override { return Component::get_gameObject(); }
    managed::Ref<RectTransform> get_rectTransform() override { return Graphic::get_rectTransform(); }

    managed::Ref<Material> ModifyMaterial(Material* baseMaterial) override { return GetModifiedMaterial(baseMaterial); }
    virtual managed::Ref<Material> GetModifiedMaterial(Material* baseMaterial);
    virtual void OnParentMaskStateChanged() {}
    void RecalculateMasking() override;

    bool get_maskable() { return m_Maskable; }
    void set_maskable(bool value);
    managed::Ref<CullChangedEvent> get_onCullStateChanged() { return m_OnCullStateChanged; }
    void set_onCullStateChanged(CullChangedEvent* value) { m_OnCullStateChanged = managed::Ref<CullChangedEvent>(value); }

    // In slot order.
    virtual void Cull(Rect clipRect, bool validRect) override;
    virtual void SetClipRect(Rect clipRect, bool validRect) override;
    virtual void RecalculateClipping() override;

    void OnEnable() override;
    void OnDisable() override;
    void OnTransformParentChanged() override;
    void OnCanvasHierarchyChanged() override;

    // Test reads.
    int32_t StencilValue() const { return m_StencilValue; }
    Material* MaskMaterial() const { return m_MaskMaterial.Get(); }
    RectMask2D* ParentMask() const;

protected:
    bool m_ShouldRecalculateStencil = true;
    managed::Ref<Material> m_MaskMaterial;
    managed::Ref<RectMask2D> m_ParentMask;
    bool m_Maskable = true;
    managed::Ref<CullChangedEvent> m_OnCullStateChanged;
    int32_t m_StencilValue = 0;
    managed::Ref<managed::Array<Vector3>> m_Corners;

private:
    bool HasActiveMask();
    bool HasMask();
    // The rect transform's rectangle in the root canvas's local space.
    Rect RootCanvasRect();
    void UpdateCull(bool cull);
    void UpdateClipParent();
};
} // namespace VeltoEngine::UI
