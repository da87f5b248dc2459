/*
 * Implements the base of drawable UI components: it tracks what is out of date, rebuilds mesh and
 * material, and hands them to the canvas renderer. Setters and engine messages call the Mark
 * methods, which set flags and register with CanvasUpdateRegistry; the registry's later Rebuild
 * call does the work at the PreRender stage. While enabled, a graphic is also listed in
 * GraphicRegistry under its canvas, so each change of canvas must unregister the old one and
 * register the new. Graphics share one vertex helper, one mesh, a default material and a white
 * texture, held in GraphicStatics. Fades and raycast filtering are here too.
 */
#include "ScriptingApi/UI/Graphic.h"

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/Core/Generics.h"
#include "ScriptingApi/UI/Events/Collections.h"
#include "ScriptingApi/UI/GraphicRegistry.h"
#include "ScriptingApi/UI/Layout.h"
#include "ScriptingApi/UI/SetPropertyUtility.h"
#include "ScriptingApi/UI/UI.h"
#include "ScriptingApi/UIModule/RectTransformUtility.h"

namespace VeltoEngine::UI
{
namespace
{
using managed::Ref;

GraphicStatics& StaticsOfGraphic()
{
    return *managed::GetStatics<GraphicStatics>();
}

constexpr const char* kSharedMeshName = "Shared UI Mesh";

// A reference can be non-null while its engine object is already destroyed. This asks the engine's
// own conversion, so both null and destroyed objects give false.
bool IsLive(VeltoEngine::Object* object)
{
    return VeltoEngine::Object::op_Implicit(object);
}
} // namespace

// Every component of this object implementing I, in component order, through
// a pooled component list.
template <class I, class Each> void Graphic::ForEachComponentOf(Each each)
{
    WithPooledList<Component>(
        [&](ListOf<Component>& components)
        {
            GetComponents(TypeObjectOf<I>().Get(), &components);
            // The cast result is dereferenced without a null check because GetComponents was asked
            // for components of type I. The count is read again on each pass.
            for (int32_t i = 0; i < components.GetCount(); ++i)
                each(*managed::As<I>(components.GetItem(i).Get()));
        });
}

void IMaterialModifier::Describe(managed::ClassBuilder<IMaterialModifier>& d)
{
    using namespace managed;
    d.Name(kUINamespace, "IMaterialModifier", kUIAssembly);
    d.Method<&IMaterialModifier::ModifyMaterial>("ModifyMaterial", kMethodPublic | kMethodVirtual | kMethodAbstract).Params({"baseMaterial"});
}
MANAGED_CLASS_DEFINE(IMaterialModifier)

void IMeshModifier::Describe(managed::ClassBuilder<IMeshModifier>& d)
{
    using namespace managed;
    constexpr uint32_t kAbstract = kMethodPublic | kMethodVirtual | kMethodAbstract;
    d.Name(kUINamespace, "IMeshModifier", kUIAssembly);
    // The two overloads share one managed name, so the signature in the template argument picks
    // which one is registered.
    d.Method<void(Mesh*), &IMeshModifier::ModifyMesh>("ModifyMesh", kAbstract).Params({"mesh"});
    d.Method<void(VertexHelper*), &IMeshModifier::ModifyMesh>("ModifyMesh", kAbstract).Params({"verts"});
}
MANAGED_CLASS_DEFINE(IMeshModifier)

void Graphic::Describe(managed::ClassBuilder<Graphic>& d)
{
    using namespace managed;
    constexpr uint32_t kVirtual = kMethodPublic | kMethodVirtual;
    constexpr uint32_t kHook = kMethodFamily | kMethodVirtual;
    d.Name(kUINamespace, "Graphic", kUIAssembly).Flags(kTypeAbstract).Implements<ICanvasElement>();
    // Declared as statics of Graphic for managed code, while the storage is the GraphicStatics
    // object; the names here and in its own Describe must agree.
    d.StaticField("s_DefaultMaterial", &GraphicStatics::s_DefaultMaterial, kFieldFamily);
    d.StaticField("s_WhiteTexture", &GraphicStatics::s_WhiteTexture, kFieldFamily);
    d.StaticField("s_SharedMesh", &GraphicStatics::s_SharedMesh, kFieldPrivate);
    d.StaticField("s_SharedVertexHelper", &GraphicStatics::s_SharedVertexHelper, kFieldPrivate | kFieldInitOnly);
    // The former name lets data saved with the field as "m_Mat" still load into m_Material.
    // Renaming a serialized field again needs another such entry.
    d.Field("m_Material", &Graphic::m_Material, kFieldFamily).SerializeField().FormerlySerializedAs("m_Mat");
    d.Field("m_Color", &Graphic::m_Color, kFieldPrivate).SerializeField();
    d.Field("m_RaycastTarget", &Graphic::m_RaycastTarget, kFieldPrivate).SerializeField();
    // From here on the fields are not marked for serialization: caches, dirty flags, listeners and
    // the tween runner are built up at run time.
    d.Field("m_CachedRectTransform", &Graphic::m_CachedRectTransform, kFieldPrivate);
    d.Field("m_CachedCanvasRenderer", &Graphic::m_CachedCanvasRenderer, kFieldPrivate);
    d.Field("m_CachedCanvas", &Graphic::m_CachedCanvas, kFieldPrivate);
    d.Field("m_VerticesDirty", &Graphic::m_VerticesDirty, kFieldPrivate);
    d.Field("m_MaterialDirty", &Graphic::m_MaterialDirty, kFieldPrivate);
    d.Field("m_LayoutDirtyCallbacks", &Graphic::m_LayoutDirtyCallbacks, kFieldFamily);
    d.Field("m_VerticesDirtyCallbacks", &Graphic::m_VerticesDirtyCallbacks, kFieldFamily);
    d.Field("m_MaterialDirtyCallbacks", &Graphic::m_MaterialDirtyCallbacks, kFieldFamily);
    d.Field("m_ColorTweenRunner", &Graphic::m_ColorTweenRunner, kFieldPrivate);
    d.Field("m_UseLegacyMeshPath", &Graphic::m_UseLegacyMeshPath, kFieldPrivate);
    d.Property<&Graphic::get_color, &Graphic::set_color>("color", kVirtual);
    d.Property<&Graphic::get_raycastTarget, &Graphic::set_raycastTarget>("raycastTarget", kVirtual);
    d.Method<&Graphic::MarkAllDirty>("MarkAllDirty", kVirtual);
    d.Method<&Graphic::MarkLayoutDirty>("MarkLayoutDirty", kVirtual);
    d.Method<&Graphic::MarkVerticesDirty>("MarkVerticesDirty", kVirtual);
    d.Method<&Graphic::MarkMaterialDirty>("MarkMaterialDirty", kVirtual);
    d.Property<&Graphic::get_defaultMaterial>("defaultMaterial", kVirtual);
    d.Property<&Graphic::get_material, &Graphic::set_material>("material", kVirtual);
    d.Property<&Graphic::get_materialForRendering>("materialForRendering", kVirtual);
    d.Property<&Graphic::get_mainTexture>("mainTexture", kVirtual);
    d.Method<&Graphic::OnCullingChanged>("OnCullingChanged", kVirtual);
    d.Method<&Graphic::Rebuild>("Rebuild", kVirtual).Params({"update"});
    d.Method<&Graphic::LayoutComplete>("LayoutComplete", kVirtual);
    d.Method<&Graphic::GraphicUpdateComplete>("GraphicUpdateComplete", kVirtual);
    d.Method<&Graphic::UpdateMaterial>("UpdateMaterial", kHook);
    d.Method<&Graphic::UpdateGeometry>("UpdateGeometry", kHook);
    // Subclasses may override either overload. The mesh one serves the legacy path and by default
    // forwards to the vertex helper one.
    d.Method<void(Mesh*), &Graphic::OnPopulateMesh>("OnPopulateMesh", kHook).Params({"m"});
    d.Method<void(VertexHelper*), &Graphic::OnPopulateMesh>("OnPopulateMesh", kHook).Params({"vh"});
    d.Method<&Graphic::SetNativeSize>("SetNativeSize", kVirtual);
    d.Method<&Graphic::Raycast>("Raycast", kVirtual).Params({"sp", "eventCamera"});
    d.Method<void(Color, float, bool, bool), &Graphic::CrossFadeColor>("CrossFadeColor", kVirtual)
        .Params({"targetColor", "duration", "ignoreTimeScale", "useAlpha"});
    d.Method<void(Color, float, bool, bool, bool), &Graphic::CrossFadeColor>("CrossFadeColor", kVirtual)
        .Params({"targetColor", "duration", "ignoreTimeScale", "useAlpha", "useRGB"});
    d.Method<&Graphic::CrossFadeAlpha>("CrossFadeAlpha", kVirtual).Params({"alpha", "duration", "ignoreTimeScale"});
    d.Property<&Graphic::get_transform>("transform");
    d.Method<&Graphic::IsDestroyed>("IsDestroyed");
    d.Property<&Graphic::get_useLegacyMeshPath, &Graphic::set_useLegacyMeshPath>("useLegacyMeshPath", kMethodFamily);
    d.Property<&Graphic::get_depth>("depth");
    d.Property<&Graphic::get_rectTransform>("rectTransform");
    d.Property<&Graphic::get_canvasRenderer>("canvasRenderer");
    d.Property<&Graphic::get_canvas>("canvas");
    d.Property<&Graphic::get_defaultGraphicMaterial>("defaultGraphicMaterial", kMethodPublic | kMethodStatic);
    d.Property<&Graphic::get_sharedMesh>("sharedMesh", kMethodFamily | kMethodStatic);
    d.Method<&Graphic::GetPixelAdjustedRect>("GetPixelAdjustedRect");
    d.Method<&Graphic::PixelAdjustPoint>("PixelAdjustPoint").Params({"point"});
    d.Method<&Graphic::ColorFromAlpha>("ColorFromAlpha", kMethodPrivate | kMethodStatic).Params({"alpha"});
    d.Method<&Graphic::AddLayoutDirtyListener>("AddLayoutDirtyListener").Params({"action"});
    d.Method<&Graphic::RemoveLayoutDirtyListener>("RemoveLayoutDirtyListener").Params({"action"});
    d.Method<&Graphic::AddVerticesDirtyListener>("AddVerticesDirtyListener").Params({"action"});
    d.Method<&Graphic::RemoveVerticesDirtyListener>("RemoveVerticesDirtyListener").Params({"action"});
    d.Method<&Graphic::AddMaterialDirtyListener>("AddMaterialDirtyListener").Params({"action"});
    d.Method<&Graphic::RemoveMaterialDirtyListener>("RemoveMaterialDirtyListener").Params({"action"});
    d.Method<&Graphic::FindCanvas>("FindCanvas", kMethodPrivate);
    d.Method<&Graphic::OnEnable>("OnEnable", kHook);
    d.Method<&Graphic::OnDisable>("OnDisable", kHook);
    d.Method<&Graphic::OnRectTransformDimensionsChange>("OnRectTransformDimensionsChange", kHook);
    d.Method<&Graphic::OnBeforeTransformParentChanged>("OnBeforeTransformParentChanged", kHook);
    d.Method<&Graphic::OnTransformParentChanged>("OnTransformParentChanged", kHook);
    d.Method<&Graphic::OnDidApplyAnimationProperties>("OnDidApplyAnimationProperties", kHook);
    d.Method<&Graphic::OnCanvasHierarchyChanged>("OnCanvasHierarchyChanged", kHook);
}
MANAGED_CLASS_DEFINE(Graphic)

void GraphicStatics::Describe(managed::ClassBuilder<GraphicStatics>& d)
{
    using namespace managed;
    d.Name(kUINamespace, "Graphic/Statics", kUIAssembly);
    d.Field("s_DefaultMaterial", &GraphicStatics::s_DefaultMaterial, kFieldFamily | kFieldStatic);
    d.Field("s_WhiteTexture", &GraphicStatics::s_WhiteTexture, kFieldFamily | kFieldStatic);
    d.Field("s_SharedMesh", &GraphicStatics::s_SharedMesh, kFieldPrivate | kFieldStatic);
    d.Field("s_SharedVertexHelper", &GraphicStatics::s_SharedVertexHelper, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(GraphicStatics)

void GraphicStatics::Initialize()
{
    // Created with the statics, so get_sharedVertexHelper can return it unchecked, unlike the
    // shared mesh and material, which are made on demand.
    s_SharedVertexHelper = managed::New<VertexHelper>();
}

Graphic::Graphic()
{
    // CrossFadeColor uses the runner without a null check, so it must exist and be bound to this
    // graphic once construction ends.
    if (!m_ColorTweenRunner)
        m_ColorTweenRunner = managed::New<TweenRunner<ColorTween>>();
    m_ColorTweenRunner->Init(this);
}

void Graphic::set_color(Color value)
{
    // The color is baked into the vertices by OnPopulateMesh, so a change makes the geometry stale
    // and leaves the material alone.
    if (SetPropertyUtility::SetColor(m_Color, value))
        MarkVerticesDirty();
}

void Graphic::MarkAllDirty()
{
    // Each of the three tests IsActive for itself, so on an inactive graphic this does nothing;
    // OnEnable calls it again to catch up.
    MarkLayoutDirty();
    MarkVerticesDirty();
    MarkMaterialDirty();
}

void Graphic::MarkLayoutDirty()
{
    if (!IsActive())
        return;
    // Layout has no flag here: the request goes to LayoutRebuilder by rect transform, and Rebuild
    // below plays no part in it.
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform().Get());
    if (m_LayoutDirtyCallbacks)
        m_LayoutDirtyCallbacks->Invoke();
}

void Graphic::MarkVerticesDirty()
{
    if (!IsActive())
        return;
    // The flag tells Rebuild what to redo, and the registration makes that call happen; one
    // without the other would leave the old mesh on screen. Listeners run last, when both are in
    // place.
    m_VerticesDirty = true;
    CanvasUpdateRegistry::RegisterForGraphicRebuild(this);
    if (m_VerticesDirtyCallbacks)
        m_VerticesDirtyCallbacks->Invoke();
}

void Graphic::MarkMaterialDirty()
{
    if (!IsActive())
        return;
    // Kept apart from the vertex flag so that a new material or texture doesn't force the mesh to
    // be generated again.
    m_MaterialDirty = true;
    CanvasUpdateRegistry::RegisterForGraphicRebuild(this);
    if (m_MaterialDirtyCallbacks)
        m_MaterialDirtyCallbacks->Invoke();
}

Ref<Material> Graphic::get_material()
{
    // An unset or destroyed material falls back to the default, so setting null is the way to
    // return to it.
    return IsLive(m_Material.Get()) ? m_Material : get_defaultMaterial();
}

void Graphic::set_material(Material* value)
{
    // Compares with the stored field, not with get_material. Explicitly setting the default
    // material on a graphic that has none stored therefore counts as a change.
    if (VeltoEngine::Object::op_Equality(m_Material.Get(), value))
        return;
    m_Material = Ref<Material>(value);
    MarkMaterialDirty();
}

Ref<Material> Graphic::get_materialForRendering()
{
    Ref<Material> current = get_material();
    // Modifiers form a chain in component order: each receives the result of the one before. With
    // two modifiers A and B, the result is B(A(material)), so reordering components can change it.
    ForEachComponentOf<IMaterialModifier>([&](IMaterialModifier& modifier) { current = modifier.ModifyMaterial(current.Get()); });
    return current;
}

Ref<Texture> Graphic::get_mainTexture()
{
    // OnEnable fills this in. A plain white texture lets the vertex color show unchanged;
    // subclasses with a picture override this.
    return StaticsOfGraphic().s_WhiteTexture;
}

void Graphic::OnCullingChanged()
{
    // Rebuild returns early while the renderer is culled and leaves the flags set. Registering
    // again when culling ends is what gets that postponed work done.
    if (!get_canvasRenderer()->get_cull() && (m_VerticesDirty || m_MaterialDirty))
        CanvasUpdateRegistry::RegisterForGraphicRebuild(this);
}

void Graphic::Rebuild(CanvasUpdate update)
{
    // Must come before the flags are touched: a culled graphic keeps them set for OnCullingChanged
    // to find.
    if (get_canvasRenderer()->get_cull())
        return;
    // The registry calls this for several stages, and mesh and material are handled in PreRender,
    // after layout has settled the rect.
    if (update != CanvasUpdate::PreRender)
        return;
    if (m_VerticesDirty)
    {
        UpdateGeometry();
        m_VerticesDirty = false;
    }
    if (m_MaterialDirty)
    {
        UpdateMaterial();
        m_MaterialDirty = false;
    }
}

void Graphic::UpdateMaterial()
{
    // Rebuild clears the material flag even when this returns early; nothing is lost, since
    // OnEnable marks everything dirty.
    if (!IsActive())
        return;
    Ref<CanvasRenderer> renderer = get_canvasRenderer();
    renderer->set_materialCount(1);
    // Slot 0 is the one material slot used, with the modifiers already applied; the texture is
    // passed separately, so subclasses can change it without a new material.
    renderer->SetMaterial(get_materialForRendering().Get(), 0);
    renderer->SetTexture(get_mainTexture().Get());
}

void Graphic::UpdateGeometry()
{
    if (m_UseLegacyMeshPath)
        DoLegacyMeshGeneration();
    else
        DoMeshGeneration();
}

// Zero sizes count as drawable and negative ones don't. A rect stretched with margins of 60 on
// both sides in a parent 100 wide has width 100 - 120 = -20, so its mesh is left empty instead of
// being turned inside out.
bool Graphic::HasDrawableRect()
{
    Ref<RectTransform> rect = get_rectTransform();
    if (!rect)
        return false;
    const Rect r = rect->get_rect();
    return r.get_width() >= 0.0f && r.get_height() >= 0.0f;
}

void Graphic::DoMeshGeneration()
{
    Ref<VertexHelper> helper = get_sharedVertexHelper();
    // The helper still holds the vertices of whichever graphic used it last. This path doesn't
    // clear it before OnPopulateMesh, so an override has to clear it itself, as the base does.
    if (HasDrawableRect())
        OnPopulateMesh(helper.Get());
    else
        helper->Clear();
    // Modifiers run even on an empty helper, so they must cope with zero vertices. They run before
    // FillMesh because later changes to the helper wouldn't reach the mesh.
    ForEachComponentOf<IMeshModifier>([&](IMeshModifier& modifier) { modifier.ModifyMesh(helper.Get()); });
    Ref<Mesh> mesh = get_sharedMesh();
    helper->FillMesh(mesh.Get());
    get_canvasRenderer()->SetMesh(mesh.Get());
}

void Graphic::DoLegacyMeshGeneration()
{
    Ref<Mesh> mesh = get_sharedMesh();
    if (HasDrawableRect())
        OnPopulateMesh(mesh.Get());
    else
        mesh->Clear();
    // This path calls the Mesh overload of ModifyMesh, so modifiers see the finished mesh and not
    // the vertex helper.
    ForEachComponentOf<IMeshModifier>([&](IMeshModifier& modifier) { modifier.ModifyMesh(mesh.Get()); });
    get_canvasRenderer()->SetMesh(mesh.Get());
}

void Graphic::OnPopulateMesh(Mesh* m)
{
    Ref<VertexHelper> helper = get_sharedVertexHelper();
    // Lets a graphic that overrides just the vertex helper overload work on the legacy path too.
    OnPopulateMesh(helper.Get());
    helper->FillMesh(m);
}

void Graphic::OnPopulateMesh(VertexHelper* vh)
{
    // A rect with x -50, y -10, width 100 and height 20 gives left -50, bottom -10, right 50 and
    // top 10.
    const Rect r = GetPixelAdjustedRect();
    const float left = r.get_x();
    const float bottom = r.get_y();
    const float right = r.get_x() + r.get_width();
    const float top = r.get_y() + r.get_height();
    const Color32 color32 = Color32::op_ImplicitFromColor(get_color());
    // Needed because the helper is shared: leftover vertices would shift the indices 0 to 3 used
    // below.
    vh->Clear();
    vh->AddVertex(Vector3(left, bottom, 0.0f), color32, Vector2(0.0f, 0.0f));
    vh->AddVertex(Vector3(left, top, 0.0f), color32, Vector2(0.0f, 1.0f));
    vh->AddVertex(Vector3(right, top, 0.0f), color32, Vector2(1.0f, 1.0f));
    vh->AddVertex(Vector3(right, bottom, 0.0f), color32, Vector2(1.0f, 0.0f));
    // Vertices run bottom left, top left, top right, bottom right. Both triangles share the
    // diagonal from 0 to 2 and wind the same way, so they face the same side.
    vh->AddTriangle(0, 1, 2);
    vh->AddTriangle(2, 3, 0);
}

// Walks from this object up through its parents and asks each raycast filter on the way; a single
// refusal makes the point miss. It doesn't test the rect itself, so the caller has to know that
// the point is inside.
bool Graphic::Raycast(Vector2 sp, Camera* eventCamera)
{
    if (!get_isActiveAndEnabled())
        return false;
    Ref<Transform> t = get_transform();
    bool valid = true;
    WithPooledList<Component>(
        [&](ListOf<Component>& components)
        {
            bool ignoreParentGroups = false;
            bool continueTraversal = true;
            while (t)
            {
                t->get_gameObject()->GetComponents<Component>(&components);
                for (int32_t i = 0; i < components.GetCount(); ++i)
                {
                    Component* component = components.GetItem(i).Get();
                    Ref<Canvas> canvas = managed::As<Canvas>(component);
                    // A canvas with its own sorting ends the climb. The remaining components of
                    // the same object are still asked, but its parents no longer have a say.
                    if (canvas && canvas->get_overrideSorting())
                        continueTraversal = false;
                    Ref<IRaycastFilter> filter = managed::As<IRaycastFilter>(component);
                    if (!filter)
                        continue;
                    // Once a group has said to ignore parent groups, later groups are skipped,
                    // though other filters are still asked. With groups A (ignoring parents) on
                    // the child and B on the parent, A is asked and B is not.
                    bool ask = true;
                    if (Ref<CanvasGroup> group = managed::As<CanvasGroup>(component))
                    {
                        if (ignoreParentGroups)
                            ask = false;
                        else
                            ignoreParentGroups = group->get_ignoreParentGroups();
                    }
                    if (ask && !filter->IsRaycastPointValid(sp, eventCamera))
                    {
                        valid = false;
                        // Leaves just the lambda; the answer travels out in valid.
                        return;
                    }
                }
                t = continueTraversal ? t->get_parent() : Ref<Transform>();
            }
        });
    return valid;
}

void Graphic::CrossFadeColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha)
{
    CrossFadeColor(targetColor, duration, ignoreTimeScale, useAlpha, true);
}

void Graphic::CrossFadeColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB)
{
    Ref<CanvasRenderer> renderer = get_canvasRenderer();
    // With neither RGB nor alpha selected there is nothing to fade. Past this test at least one is
    // set, which the mode choice below relies on.
    if (!IsLive(renderer.Get()) || (!useRGB && !useAlpha))
        return;
    // The fade starts from the renderer's color, not from m_Color. It tints what is already drawn,
    // so get_color keeps its value and no rebuild is needed.
    const Color current = renderer->GetColor();
    if (current.r == targetColor.r && current.g == targetColor.g && current.b == targetColor.b && current.a == targetColor.a)
    {
        // Already at the target, but an earlier fade may still be running and would carry the
        // color away again, so it is stopped.
        m_ColorTweenRunner->StopTween();
        return;
    }
    // Both flags give All, useRGB alone gives RGB, and useAlpha alone gives Alpha. CrossFadeAlpha
    // takes the last route.
    const ColorTweenMode mode = useRGB && useAlpha ? ColorTweenMode::All : (useRGB ? ColorTweenMode::RGB : ColorTweenMode::Alpha);
    ColorTween colorTween;
    colorTween.set_duration(duration);
    colorTween.set_startColor(current);
    colorTween.set_targetColor(targetColor);
    // Every step of the tween goes straight to the renderer's SetColor.
    colorTween.AddOnChangedCallback(Events::EventCallback<Color>::Create(renderer.Get(), &CanvasRenderer::SetColor).Get());
    colorTween.set_ignoreTimeScale(ignoreTimeScale);
    colorTween.set_tweenMode(mode);
    m_ColorTweenRunner->StartTween(colorTween);
}

void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale)
{
    // The target's RGB channels are just a carrier here: the false for useRGB selects the Alpha
    // mode.
    CrossFadeColor(ColorFromAlpha(alpha), duration, ignoreTimeScale, true, false);
}

Ref<Transform> Graphic::get_transform()
{
    // Hides the base getter, so the base has to be named explicitly or this would call itself.
    return managed::As<Transform>(Component::get_transform().Get());
}

int32_t Graphic::get_depth()
{
    return get_canvasRenderer()->get_absoluteDepth();
}

Ref<RectTransform> Graphic::get_rectTransform()
{
    // An empty cache is looked up again on the next call, so a component added later is still
    // found.
    if (!m_CachedRectTransform)
        m_CachedRectTransform = GetComponent<RectTransform>();
    return m_CachedRectTransform;
}

Ref<CanvasRenderer> Graphic::get_canvasRenderer()
{
    if (!m_CachedCanvasRenderer)
        m_CachedCanvasRenderer = GetComponent<CanvasRenderer>();
    return m_CachedCanvasRenderer;
}

Ref<Canvas> Graphic::get_canvas()
{
    // The canvas lives on this object or a parent and can be destroyed separately, so the cache is
    // tested for a live object. The result can still be null when no canvas is found.
    if (!IsLive(m_CachedCanvas.Get()))
        FindCanvas();
    return m_CachedCanvas;
}

Ref<Material> Graphic::get_defaultGraphicMaterial()
{
    GraphicStatics& statics = StaticsOfGraphic();
    // The static reference can outlast the engine object, so a destroyed material is fetched
    // again.
    if (!IsLive(statics.s_DefaultMaterial.Get()))
        statics.s_DefaultMaterial = Canvas::GetDefaultCanvasMaterial();
    return statics.s_DefaultMaterial;
}

Ref<Mesh> Graphic::get_sharedMesh()
{
    GraphicStatics& statics = StaticsOfGraphic();
    // Made on first use, and again if the engine mesh has been destroyed. Its contents belong to
    // whichever graphic is rebuilding, so don't rely on them between rebuilds.
    if (!IsLive(statics.s_SharedMesh.Get()))
    {
        Ref<Mesh> mesh = Mesh::Create();
        mesh->set_name(managed::String::Create(kSharedMeshName).Get());
        mesh->set_hideFlags(HideFlags::HideAndDontSave);
        statics.s_SharedMesh = mesh;
    }
    return statics.s_SharedMesh;
}

Ref<VertexHelper> Graphic::get_sharedVertexHelper()
{
    return StaticsOfGraphic().s_SharedVertexHelper;
}

namespace
{
bool SnapsToPixels(Canvas* canvas)
{
    // The liveness test comes first so that the later calls never run on a null canvas. World
    // space canvases and a scale factor of 0 leave coordinates unsnapped even when pixelPerfect is
    // on.
    return IsLive(canvas) && canvas->get_renderMode() != RenderMode::WorldSpace && canvas->get_scaleFactor() != 0.0f && canvas->get_pixelPerfect();
}
} // namespace

Rect Graphic::GetPixelAdjustedRect()
{
    Ref<Canvas> canvas = get_canvas();
    if (SnapsToPixels(canvas.Get()))
        return RectTransformUtility::PixelAdjustRect(get_rectTransform().Get(), canvas.Get());
    // Without snapping this is the plain local rect, in the same space as the adjusted one, so
    // OnPopulateMesh needs no second case.
    return get_rectTransform()->get_rect();
}

Vector2 Graphic::PixelAdjustPoint(Vector2 point)
{
    Ref<Canvas> canvas = get_canvas();
    if (SnapsToPixels(canvas.Get()))
        return RectTransformUtility::PixelAdjustPoint(point, get_transform().Get(), canvas.Get());
    return point;
}

void Graphic::AddLayoutDirtyListener(Callback* action)
{
    // Combining yields a new callback, so the result must be stored back; the same holds for the
    // other listener methods.
    m_LayoutDirtyCallbacks = Callback::Combine(m_LayoutDirtyCallbacks.Get(), action);
}

void Graphic::RemoveLayoutDirtyListener(Callback* action)
{
    // Removing the last listener leaves the field null, which is why the Mark methods test it
    // before invoking.
    m_LayoutDirtyCallbacks = Callback::Remove(m_LayoutDirtyCallbacks.Get(), action);
}

void Graphic::AddVerticesDirtyListener(Callback* action)
{
    m_VerticesDirtyCallbacks = Callback::Combine(m_VerticesDirtyCallbacks.Get(), action);
}

void Graphic::RemoveVerticesDirtyListener(Callback* action)
{
    m_VerticesDirtyCallbacks = Callback::Remove(m_VerticesDirtyCallbacks.Get(), action);
}

void Graphic::AddMaterialDirtyListener(Callback* action)
{
    m_MaterialDirtyCallbacks = Callback::Combine(m_MaterialDirtyCallbacks.Get(), action);
}

void Graphic::RemoveMaterialDirtyListener(Callback* action)
{
    m_MaterialDirtyCallbacks = Callback::Remove(m_MaterialDirtyCallbacks.Get(), action);
}

void Graphic::FindCanvas()
{
    WithPooledList<Canvas>(
        [&](ListOf<Canvas>& canvases)
        {
            // The false leaves out inactive objects. The search starts at this object and goes up,
            // so the nearest enabled canvas wins below.
            get_gameObject()->GetComponentsInParent<Canvas>(false, &canvases);
            if (canvases.GetCount() == 0)
            {
                m_CachedCanvas = nullptr;
                return;
            }
            for (int32_t i = 0; i < canvases.GetCount(); ++i)
            {
                Ref<Canvas> canvas = canvases.GetItem(i);
                if (canvas->get_isActiveAndEnabled())
                {
                    m_CachedCanvas = canvas;
                    return;
                }
            }
        });
}

void Graphic::OnEnable()
{
    UIBehaviour::OnEnable();
    // The parents may have changed while this was disabled, when OnTransformParentChanged stops
    // before searching, so the canvas is looked up afresh before registering.
    FindCanvas();
    GraphicRegistry::RegisterGraphicForCanvas(get_canvas().Get(), this);
    GraphicStatics& statics = StaticsOfGraphic();
    // Has to be in place before a rebuild asks get_mainTexture for it.
    if (!IsLive(statics.s_WhiteTexture.Get()))
        statics.s_WhiteTexture = Texture2D::get_whiteTexture();
    // The Mark methods ignore an inactive graphic, so changes made while disabled were never
    // registered; marking everything picks them up.
    MarkAllDirty();
}

void Graphic::OnDisable()
{
    GraphicRegistry::UnregisterGraphicForCanvas(get_canvas().Get(), this);
    // Drops any pending rebuild, so the registry doesn't call a graphic that is no longer enabled.
    CanvasUpdateRegistry::UnregisterFromRebuild(this);
    // During teardown the renderer may be destroyed before this graphic, hence the liveness test.
    // Clearing it removes the picture that would otherwise stay visible.
    if (Ref<CanvasRenderer> renderer = get_canvasRenderer(); IsLive(renderer.Get()))
        renderer->Clear();
    // Goes to LayoutRebuilder directly because MarkLayoutDirty returns early on an inactive
    // graphic, and the siblings still have to close the gap.
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform().Get());
    UIBehaviour::OnDisable();
}

void Graphic::OnRectTransformDimensionsChange()
{
    if (!get_gameObject()->get_activeInHierarchy())
        return;
    // During a layout pass the layout itself is what changes the size. Asking for another layout
    // then would feed the pass its own result, so just the vertices are marked.
    if (CanvasUpdateRegistry::IsRebuildingLayout())
    {
        MarkVerticesDirty();
        return;
    }
    MarkVerticesDirty();
    MarkLayoutDirty();
}

void Graphic::OnBeforeTransformParentChanged()
{
    // Runs while the old parent is still in place, so get_canvas gives the canvas the graphic is
    // registered with and the old parent's layout is told about the loss.
    GraphicRegistry::UnregisterGraphicForCanvas(get_canvas().Get(), this);
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform().Get());
}

void Graphic::OnTransformParentChanged()
{
    UIBehaviour::OnTransformParentChanged();
    // Cleared before the active test, so an inactive graphic doesn't keep the old parent's canvas;
    // get_canvas then searches again when asked.
    m_CachedCanvas = nullptr;
    if (!IsActive())
        return;
    FindCanvas();
    GraphicRegistry::RegisterGraphicForCanvas(get_canvas().Get(), this);
    MarkAllDirty();
}

void Graphic::OnDidApplyAnimationProperties()
{
    // Animation writes the fields without going through the setters, so there is no telling which
    // one changed and everything is marked.
    MarkAllDirty();
}

void Graphic::OnCanvasHierarchyChanged()
{
    // The old canvas is kept aside because the registration is filed under it and has to be
    // removed from there.
    Ref<Canvas> currentCanvas = m_CachedCanvas;
    m_CachedCanvas = nullptr;
    if (!IsActive())
        return;
    FindCanvas();
    // When the search ends at the same canvas, the registration still holds and is left alone.
    if (!VeltoEngine::Object::op_Equality(currentCanvas.Get(), m_CachedCanvas.Get()))
    {
        GraphicRegistry::UnregisterGraphicForCanvas(currentCanvas.Get(), this);
        if (IsActive())
            GraphicRegistry::RegisterGraphicForCanvas(get_canvas().Get(), this);
    }
}
} // namespace VeltoEngine::UI
