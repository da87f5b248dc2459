/*
 * Forwards canvas, canvas group and canvas renderer calls to the engine through typed
 * internal-call slots, and describes these types to the managed runtime. Instance methods pass
 * themselves as the first argument, and objects that come back are untyped references cast to
 * their class here. The state held on this side is the willRenderCanvases delegate in
 * CanvasStatics, which subscribers change and SendWillRenderCanvases invokes. The static stream
 * functions of CanvasRenderer convert between a list of whole vertices and one list per channel,
 * and VertexHelper builds on them.
 */
#include "ScriptingApi/UIModule/Canvas.h"

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ClassLibrary/Interlocked.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/UIModule/UIModule.h"

namespace VeltoEngine
{
namespace
{
using managed::InternalCallSlot;
using managed::Ref;
using ShellPtr = managed::Object*;
using ListPtr = managed::Object*;

// The template argument gives the C++ signature and the text names the managed method, with its
// parameter types in managed spelling: float is System.Single, int32_t is System.Int32. The
// receiver appears only in the signature, as the leading ShellPtr. Change both halves of a slot
// together.
InternalCallSlot<RenderMode(ShellPtr)> s_CanvasGetRenderMode("VeltoEngine.Canvas::get_renderMode()");
InternalCallSlot<bool(ShellPtr)> s_CanvasGetIsRootCanvas("VeltoEngine.Canvas::get_isRootCanvas()");
InternalCallSlot<float(ShellPtr)> s_CanvasGetScaleFactor("VeltoEngine.Canvas::get_scaleFactor()");
InternalCallSlot<void(ShellPtr, float)> s_CanvasSetScaleFactor("VeltoEngine.Canvas::set_scaleFactor(System.Single)");
InternalCallSlot<float(ShellPtr)> s_CanvasGetReferencePixelsPerUnit("VeltoEngine.Canvas::get_referencePixelsPerUnit()");
InternalCallSlot<void(ShellPtr, float)> s_CanvasSetReferencePixelsPerUnit("VeltoEngine.Canvas::set_referencePixelsPerUnit(System.Single)");
InternalCallSlot<bool(ShellPtr)> s_CanvasGetPixelPerfect("VeltoEngine.Canvas::get_pixelPerfect()");
InternalCallSlot<int32_t(ShellPtr)> s_CanvasGetRenderOrder("VeltoEngine.Canvas::get_renderOrder()");
InternalCallSlot<bool(ShellPtr)> s_CanvasGetOverrideSorting("VeltoEngine.Canvas::get_overrideSorting()");
InternalCallSlot<void(ShellPtr, bool)> s_CanvasSetOverrideSorting("VeltoEngine.Canvas::set_overrideSorting(System.Boolean)");
InternalCallSlot<int32_t(ShellPtr)> s_CanvasGetSortingOrder("VeltoEngine.Canvas::get_sortingOrder()");
InternalCallSlot<void(ShellPtr, int32_t)> s_CanvasSetSortingOrder("VeltoEngine.Canvas::set_sortingOrder(System.Int32)");
InternalCallSlot<int32_t(ShellPtr)> s_CanvasGetTargetDisplay("VeltoEngine.Canvas::get_targetDisplay()");
InternalCallSlot<int32_t(ShellPtr)> s_CanvasGetSortingLayerID("VeltoEngine.Canvas::get_sortingLayerID()");
InternalCallSlot<void(ShellPtr, int32_t)> s_CanvasSetSortingLayerID("VeltoEngine.Canvas::set_sortingLayerID(System.Int32)");
// Objects come back as plain managed::Object references; the getters further down narrow them to
// Canvas, Camera or Material.
InternalCallSlot<Ref<managed::Object>(ShellPtr)> s_CanvasGetRootCanvas("VeltoEngine.Canvas::get_rootCanvas()");
InternalCallSlot<Ref<managed::Object>(ShellPtr)> s_CanvasGetWorldCamera("VeltoEngine.Canvas::get_worldCamera()");
// Static calls have no receiver, so the parameter list is empty.
InternalCallSlot<Ref<managed::Object>()> s_CanvasGetDefaultCanvasMaterial("VeltoEngine.Canvas::GetDefaultCanvasMaterial()");
InternalCallSlot<Ref<managed::Object>()> s_CanvasGetETC1SupportedCanvasMaterial("VeltoEngine.Canvas::GetETC1SupportedCanvasMaterial()");

InternalCallSlot<float(ShellPtr)> s_CanvasGroupGetAlpha("VeltoEngine.CanvasGroup::get_alpha()");
InternalCallSlot<void(ShellPtr, float)> s_CanvasGroupSetAlpha("VeltoEngine.CanvasGroup::set_alpha(System.Single)");
InternalCallSlot<bool(ShellPtr)> s_CanvasGroupGetInteractable("VeltoEngine.CanvasGroup::get_interactable()");
InternalCallSlot<bool(ShellPtr)> s_CanvasGroupGetBlocksRaycasts("VeltoEngine.CanvasGroup::get_blocksRaycasts()");
InternalCallSlot<bool(ShellPtr)> s_CanvasGroupGetIgnoreParentGroups("VeltoEngine.CanvasGroup::get_ignoreParentGroups()");

InternalCallSlot<void(ShellPtr, bool)> s_RendererSetHasPopInstruction("VeltoEngine.CanvasRenderer::set_hasPopInstruction(System.Boolean)");
InternalCallSlot<int32_t(ShellPtr)> s_RendererGetMaterialCount("VeltoEngine.CanvasRenderer::get_materialCount()");
InternalCallSlot<void(ShellPtr, int32_t)> s_RendererSetMaterialCount("VeltoEngine.CanvasRenderer::set_materialCount(System.Int32)");
InternalCallSlot<void(ShellPtr, int32_t)> s_RendererSetPopMaterialCount("VeltoEngine.CanvasRenderer::set_popMaterialCount(System.Int32)");
InternalCallSlot<int32_t(ShellPtr)> s_RendererGetAbsoluteDepth("VeltoEngine.CanvasRenderer::get_absoluteDepth()");
InternalCallSlot<bool(ShellPtr)> s_RendererGetHasMoved("VeltoEngine.CanvasRenderer::get_hasMoved()");
InternalCallSlot<bool(ShellPtr)> s_RendererGetCull("VeltoEngine.CanvasRenderer::get_cull()");
InternalCallSlot<void(ShellPtr, bool)> s_RendererSetCull("VeltoEngine.CanvasRenderer::set_cull(System.Boolean)");
// Structs such as Color and Rect cross by pointer, under names ending in _Injected. The same shape
// serves both directions: the setter's struct is read and the getter's is filled in.
InternalCallSlot<void(ShellPtr, Color*)> s_RendererSetColor("VeltoEngine.CanvasRenderer::SetColor_Injected(VeltoEngine.Color&)");
InternalCallSlot<void(ShellPtr, Color*)> s_RendererGetColor("VeltoEngine.CanvasRenderer::GetColor_Injected(VeltoEngine.Color&)");
InternalCallSlot<void(ShellPtr, Rect*)> s_RendererEnableRectClipping("VeltoEngine.CanvasRenderer::EnableRectClipping_Injected(VeltoEngine.Rect&)");
InternalCallSlot<void(ShellPtr)> s_RendererDisableRectClipping("VeltoEngine.CanvasRenderer::DisableRectClipping()");
// The first pointer is the renderer and the second the material. Both have the same C++ type, so
// swapping them would still compile.
InternalCallSlot<void(ShellPtr, ShellPtr, int32_t)> s_RendererSetMaterial("VeltoEngine.CanvasRenderer::SetMaterial(VeltoEngine.Material,System.Int32)");
InternalCallSlot<void(ShellPtr, ShellPtr, int32_t)> s_RendererSetPopMaterial(
    "VeltoEngine.CanvasRenderer::SetPopMaterial(VeltoEngine.Material,System.Int32)");
InternalCallSlot<void(ShellPtr, ShellPtr)> s_RendererSetTexture("VeltoEngine.CanvasRenderer::SetTexture(VeltoEngine.Texture)");
InternalCallSlot<void(ShellPtr, ShellPtr)> s_RendererSetAlphaTexture("VeltoEngine.CanvasRenderer::SetAlphaTexture(VeltoEngine.Texture)");
InternalCallSlot<void(ShellPtr, ShellPtr)> s_RendererSetMesh("VeltoEngine.CanvasRenderer::SetMesh(VeltoEngine.Mesh)");
InternalCallSlot<void(ShellPtr)> s_RendererClear("VeltoEngine.CanvasRenderer::Clear()");
// All nine lists are System.Object here, so neither the text nor the signature tells one channel
// from another; only their order does. The vertex list comes first, then positions, colors, the
// four uv sets, normals and tangents.
InternalCallSlot<void(ListPtr, ListPtr, ListPtr, ListPtr, ListPtr, ListPtr, ListPtr, ListPtr, ListPtr)> s_RendererSplitUIVertexStreams(
    "VeltoEngine.CanvasRenderer::SplitUIVertexStreamsInternal(System.Object,System.Object,System.Object,System.Object,System.Object,"
    "System.Object,System.Object,System.Object,System.Object)");
// Indices have a slot of their own, which lets AddUIVertexStream split vertices without touching
// an index list.
InternalCallSlot<void(ListPtr, ListPtr)> s_RendererSplitIndicesStreams(
    "VeltoEngine.CanvasRenderer::SplitIndicesStreamsInternal(System.Object,System.Object)");
// One list more than the split slot: the index list goes last, because rebuilding triangles needs
// vertices and indices in the same call.
InternalCallSlot<void(ListPtr, ListPtr, ListPtr, ListPtr, ListPtr, ListPtr, ListPtr, ListPtr, ListPtr, ListPtr)> s_RendererCreateUIVertexStream(
    "VeltoEngine.CanvasRenderer::CreateUIVertexStreamInternal(System.Object,System.Object,System.Object,System.Object,System.Object,"
    "System.Object,System.Object,System.Object,System.Object,System.Object)");

// One delegate serves all canvases, so it sits in a statics object and not in a Canvas.
CanvasStatics& CanvasClassStatics()
{
    return *managed::GetStatics<CanvasStatics>();
}
} // namespace

void Canvas::Describe(managed::ClassBuilder<Canvas>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    d.Name("VeltoEngine", "Canvas", kUIModuleAssembly).Flags(kTypeSealed);
    // Declared on Canvas for the runtime, with its storage in CanvasStatics; the description of
    // CanvasStatics below names the same field again, so the two must agree.
    d.StaticField("willRenderCanvases", &CanvasStatics::willRenderCanvases, kFieldPrivate);
    d.Method<&Canvas::add_willRenderCanvases>("add_willRenderCanvases", kStatic).Params({"value"});
    d.Method<&Canvas::remove_willRenderCanvases>("remove_willRenderCanvases", kStatic).Params({"value"});
    // Described as private, while ForceUpdateCanvases is the public way to the same notification.
    d.Method<&Canvas::SendWillRenderCanvases>("SendWillRenderCanvases", kMethodPrivate | kMethodStatic);
    d.Method<&Canvas::ForceUpdateCanvases>("ForceUpdateCanvases", kStatic);
    // A property with one accessor is read-only to managed code; the pairs below name the getter
    // first and the setter second.
    d.Property<&Canvas::get_renderMode>("renderMode");
    d.Property<&Canvas::get_isRootCanvas>("isRootCanvas");
    d.Property<&Canvas::get_scaleFactor, &Canvas::set_scaleFactor>("scaleFactor");
    d.Property<&Canvas::get_referencePixelsPerUnit, &Canvas::set_referencePixelsPerUnit>("referencePixelsPerUnit");
    d.Property<&Canvas::get_pixelPerfect>("pixelPerfect");
    d.Property<&Canvas::get_renderOrder>("renderOrder");
    d.Property<&Canvas::get_overrideSorting, &Canvas::set_overrideSorting>("overrideSorting");
    d.Property<&Canvas::get_sortingOrder, &Canvas::set_sortingOrder>("sortingOrder");
    d.Property<&Canvas::get_targetDisplay>("targetDisplay");
    d.Property<&Canvas::get_sortingLayerID, &Canvas::set_sortingLayerID>("sortingLayerID");
    d.Property<&Canvas::get_rootCanvas>("rootCanvas");
    d.Property<&Canvas::get_worldCamera>("worldCamera");
    d.Method<&Canvas::GetDefaultCanvasMaterial>("GetDefaultCanvasMaterial", kStatic);
    d.Method<&Canvas::GetETC1SupportedCanvasMaterial>("GetETC1SupportedCanvasMaterial", kStatic);
}
MANAGED_CLASS_DEFINE(Canvas)

void CanvasStatics::Describe(managed::ClassBuilder<CanvasStatics>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "Canvas/Statics", kUIModuleAssembly);
    d.Field("willRenderCanvases", &CanvasStatics::willRenderCanvases, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(CanvasStatics)

void Canvas::add_willRenderCanvases(WillRenderCanvases* value)
{
    // The field itself is passed, not a copy of its value, so the helper can store the combined
    // delegate back into it.
    managed::CombineIntoField(CanvasClassStatics().willRenderCanvases, value);
}

void Canvas::remove_willRenderCanvases(WillRenderCanvases* value)
{
    managed::RemoveFromField(CanvasClassStatics().willRenderCanvases, value);
}

void Canvas::SendWillRenderCanvases()
{
    // The delegate is read once into a local reference. A handler that subscribes or unsubscribes
    // during the call changes the field, while this reference keeps the delegate being invoked
    // alive. Null means there are no subscribers, and nothing happens.
    if (Ref<WillRenderCanvases> handler = managed::ReadField(CanvasClassStatics().willRenderCanvases))
        handler->Invoke();
}

// Runs the subscribers synchronously: by the time it returns they have finished. It makes no
// engine call of its own.
void Canvas::ForceUpdateCanvases()
{
    SendWillRenderCanvases();
}

// The property accessors from here to set_sortingLayerID keep no copy on this side, so each read
// asks the engine again. In a loop, read the value once into a local.
RenderMode Canvas::get_renderMode()
{
    return s_CanvasGetRenderMode(this);
}

bool Canvas::get_isRootCanvas()
{
    return s_CanvasGetIsRootCanvas(this);
}

float Canvas::get_scaleFactor()
{
    return s_CanvasGetScaleFactor(this);
}

// The value goes through unchanged; no range is applied here, and the same holds for
// set_referencePixelsPerUnit.
void Canvas::set_scaleFactor(float value)
{
    s_CanvasSetScaleFactor(this, value);
}

float Canvas::get_referencePixelsPerUnit()
{
    return s_CanvasGetReferencePixelsPerUnit(this);
}

void Canvas::set_referencePixelsPerUnit(float value)
{
    s_CanvasSetReferencePixelsPerUnit(this, value);
}

bool Canvas::get_pixelPerfect()
{
    return s_CanvasGetPixelPerfect(this);
}

// Can be read but not set from here; the order a caller can choose is sortingOrder.
int32_t Canvas::get_renderOrder()
{
    return s_CanvasGetRenderOrder(this);
}

bool Canvas::get_overrideSorting()
{
    return s_CanvasGetOverrideSorting(this);
}

// Changes the flag alone. set_sortingOrder and set_sortingLayerID do not turn it on, so a caller
// that wants the override has to set it as well.
void Canvas::set_overrideSorting(bool value)
{
    s_CanvasSetOverrideSorting(this, value);
}

int32_t Canvas::get_sortingOrder()
{
    return s_CanvasGetSortingOrder(this);
}

void Canvas::set_sortingOrder(int32_t value)
{
    s_CanvasSetSortingOrder(this, value);
}

int32_t Canvas::get_targetDisplay()
{
    return s_CanvasGetTargetDisplay(this);
}

int32_t Canvas::get_sortingLayerID()
{
    return s_CanvasGetSortingLayerID(this);
}

// Takes the layer's numeric ID as it is; no lookup by name happens here.
void Canvas::set_sortingLayerID(int32_t value)
{
    s_CanvasSetSortingLayerID(this, value);
}

Ref<Canvas> Canvas::get_rootCanvas()
{
    // The returned temporary owns the object until the end of the statement, so the raw pointer
    // stays valid while As makes the typed reference. The same pattern serves the camera and the
    // two materials below.
    return managed::As<Canvas>(s_CanvasGetRootCanvas(this).Get());
}

Ref<Camera> Canvas::get_worldCamera()
{
    return managed::As<Camera>(s_CanvasGetWorldCamera(this).Get());
}

// Static, like the ETC1 variant below, so it can be called without a canvas.
Ref<Material> Canvas::GetDefaultCanvasMaterial()
{
    return managed::As<Material>(s_CanvasGetDefaultCanvasMaterial().Get());
}

Ref<Material> Canvas::GetETC1SupportedCanvasMaterial()
{
    return managed::As<Material>(s_CanvasGetETC1SupportedCanvasMaterial().Get());
}

void IRaycastFilter::Describe(managed::ClassBuilder<IRaycastFilter>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "IRaycastFilter", kUIModuleAssembly);
    // Abstract, so each implementing class supplies its own test; CanvasGroup below is one.
    d.Method<&IRaycastFilter::IsRaycastPointValid>("IsRaycastPointValid", kMethodPublic | kMethodVirtual | kMethodAbstract)
        .Params({"sp", "eventCamera"});
}
MANAGED_CLASS_DEFINE(IRaycastFilter)

void CanvasGroup::Describe(managed::ClassBuilder<CanvasGroup>& d)
{
    using namespace managed;
    // Naming the interface here is what lets the runtime treat a group as a raycast filter;
    // IsRaycastPointValid is described as virtual below to fill the interface's abstract slot.
    d.Name("VeltoEngine", "CanvasGroup", kUIModuleAssembly).Flags(kTypeSealed).Implements<IRaycastFilter>();
    d.Property<&CanvasGroup::get_alpha, &CanvasGroup::set_alpha>("alpha");
    d.Property<&CanvasGroup::get_interactable>("interactable");
    d.Property<&CanvasGroup::get_blocksRaycasts>("blocksRaycasts");
    d.Property<&CanvasGroup::get_ignoreParentGroups>("ignoreParentGroups");
    d.Method<&CanvasGroup::IsRaycastPointValid>("IsRaycastPointValid", kMethodPublic | kMethodVirtual).Params({"sp", "eventCamera"});
}
MANAGED_CLASS_DEFINE(CanvasGroup)

float CanvasGroup::get_alpha()
{
    return s_CanvasGroupGetAlpha(this);
}

// Passes the value on without clamping it to the range 0 to 1.
void CanvasGroup::set_alpha(float value)
{
    s_CanvasGroupSetAlpha(this, value);
}

bool CanvasGroup::get_interactable()
{
    return s_CanvasGroupGetInteractable(this);
}

bool CanvasGroup::get_blocksRaycasts()
{
    return s_CanvasGroupGetBlocksRaycasts(this);
}

bool CanvasGroup::get_ignoreParentGroups()
{
    return s_CanvasGroupGetIgnoreParentGroups(this);
}

// Neither the point nor the camera matters, so both stay unnamed: a group accepts every point or
// none, depending on its blocksRaycasts setting at the time of the call.
bool CanvasGroup::IsRaycastPointValid(Vector2, Camera*)
{
    return get_blocksRaycasts();
}

void CanvasRenderer::Describe(managed::ClassBuilder<CanvasRenderer>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    constexpr uint32_t kPrivateStatic = kMethodPrivate | kMethodStatic;
    d.Name("VeltoEngine", "CanvasRenderer", kUIModuleAssembly).Flags(kTypeSealed);
    // The two pop setters have no getter beside them, so they are described as plain methods under
    // their accessor names and not as properties.
    d.Method<&CanvasRenderer::set_hasPopInstruction>("set_hasPopInstruction").Params({"value"});
    d.Property<&CanvasRenderer::get_materialCount, &CanvasRenderer::set_materialCount>("materialCount");
    d.Method<&CanvasRenderer::set_popMaterialCount>("set_popMaterialCount").Params({"value"});
    d.Property<&CanvasRenderer::get_absoluteDepth>("absoluteDepth");
    d.Property<&CanvasRenderer::get_hasMoved>("hasMoved");
    d.Property<&CanvasRenderer::get_cull, &CanvasRenderer::set_cull>("cull");
    d.Method<&CanvasRenderer::SetColor>("SetColor").Params({"color"});
    d.Method<&CanvasRenderer::GetColor>("GetColor");
    d.Method<&CanvasRenderer::EnableRectClipping>("EnableRectClipping").Params({"rect"});
    d.Method<&CanvasRenderer::DisableRectClipping>("DisableRectClipping");
    // SetMaterial has two overloads that differ in the second parameter, so each is selected by
    // its full signature.
    d.Method<void(Material*, int32_t), &CanvasRenderer::SetMaterial>("SetMaterial").Params({"material", "index"});
    d.Method<void(Material*, Texture*), &CanvasRenderer::SetMaterial>("SetMaterial").Params({"material", "texture"});
    d.Method<&CanvasRenderer::SetPopMaterial>("SetPopMaterial").Params({"material", "index"});
    d.Method<&CanvasRenderer::SetTexture>("SetTexture").Params({"texture"});
    d.Method<&CanvasRenderer::SetAlphaTexture>("SetAlphaTexture").Params({"texture"});
    d.Method<&CanvasRenderer::SetMesh>("SetMesh").Params({"mesh"});
    d.Method<&CanvasRenderer::Clear>("Clear");
    d.Method<&CanvasRenderer::SplitUIVertexStreams>("SplitUIVertexStreams", kStatic)
        .Params({"verts", "positions", "colors", "uv0S", "uv1S", "uv2S", "uv3S", "normals", "tangents", "indices"});
    d.Method<&CanvasRenderer::AddUIVertexStream>("AddUIVertexStream", kStatic)
        .Params({"verts", "positions", "colors", "uv0S", "uv1S", "uv2S", "uv3S", "normals", "tangents"});
    d.Method<&CanvasRenderer::CreateUIVertexStream>("CreateUIVertexStream", kStatic)
        .Params({"verts", "positions", "colors", "uv0S", "uv1S", "uv2S", "uv3S", "normals", "tangents", "indices"});
    // The internal stream functions are described as private and static; managed callers use the
    // three public ones above.
    d.Method<&CanvasRenderer::SplitIndicesStreamsInternal>("SplitIndicesStreamsInternal", kPrivateStatic).Params({"verts", "indices"});
    d.Method<&CanvasRenderer::SplitUIVertexStreamsInternal>("SplitUIVertexStreamsInternal", kPrivateStatic)
        .Params({"verts", "positions", "colors", "uv0S", "uv1S", "uv2S", "uv3S", "normals", "tangents"});
    d.Method<&CanvasRenderer::CreateUIVertexStreamInternal>("CreateUIVertexStreamInternal", kPrivateStatic)
        .Params({"verts", "positions", "colors", "uv0S", "uv1S", "uv2S", "uv3S", "normals", "tangents", "indices"});
}
MANAGED_CLASS_DEFINE(CanvasRenderer)

void CanvasRenderer::set_hasPopInstruction(bool value)
{
    s_RendererSetHasPopInstruction(this, value);
}

int32_t CanvasRenderer::get_materialCount()
{
    return s_RendererGetMaterialCount(this);
}

// Sets the count as given. The minimum of one is applied by the SetMaterial overload that takes a
// texture, not here.
void CanvasRenderer::set_materialCount(int32_t value)
{
    s_RendererSetMaterialCount(this, value);
}

// Pop materials have their own count, separate from materialCount.
void CanvasRenderer::set_popMaterialCount(int32_t value)
{
    s_RendererSetPopMaterialCount(this, value);
}

int32_t CanvasRenderer::get_absoluteDepth()
{
    return s_RendererGetAbsoluteDepth(this);
}

bool CanvasRenderer::get_hasMoved()
{
    return s_RendererGetHasMoved(this);
}

bool CanvasRenderer::get_cull()
{
    return s_RendererGetCull(this);
}

void CanvasRenderer::set_cull(bool value)
{
    s_RendererSetCull(this, value);
}

// The color is taken by value, so the address passed on belongs to this call's own copy and the
// caller's color cannot be changed through it.
void CanvasRenderer::SetColor(Color color)
{
    s_RendererSetColor(this, &color);
}

Color CanvasRenderer::GetColor()
{
    // Starts at zero so that it holds defined values before the engine writes through the pointer.
    Color result{};
    s_RendererGetColor(this, &result);
    return result;
}

// As with SetColor, the pointer refers to the parameter and is valid only until this method
// returns.
void CanvasRenderer::EnableRectClipping(Rect rect)
{
    s_RendererEnableRectClipping(this, &rect);
}

void CanvasRenderer::DisableRectClipping()
{
    s_RendererDisableRectClipping(this);
}

// Does not raise the material count, so the slot has to be made first through set_materialCount;
// the overload below does that for slot 0.
void CanvasRenderer::SetMaterial(Material* material, int32_t index)
{
    s_RendererSetMaterial(this, material, index);
}

void CanvasRenderer::SetMaterial(Material* material, Texture* texture)
{
    // Makes sure slot 0 exists before it is filled, without shrinking a renderer that has more: a
    // count of 0 becomes 1, and a count of 3 stays 3 with slots 1 and 2 not reassigned.
    const int32_t count = get_materialCount();
    set_materialCount(count > 1 ? count : 1);
    SetMaterial(material, 0);
    // The texture has no slot index: it is set on the renderer and not for material 0 alone.
    SetTexture(texture);
}

// Unlike the texture overload of SetMaterial, this leaves the count to the caller, who sets it
// with set_popMaterialCount.
void CanvasRenderer::SetPopMaterial(Material* material, int32_t index)
{
    s_RendererSetPopMaterial(this, material, index);
}

void CanvasRenderer::SetTexture(Texture* texture)
{
    s_RendererSetTexture(this, texture);
}

// A separate setting from SetTexture; the SetMaterial overload with a texture does not touch it.
void CanvasRenderer::SetAlphaTexture(Texture* texture)
{
    s_RendererSetAlphaTexture(this, texture);
}

void CanvasRenderer::SetMesh(Mesh* mesh)
{
    s_RendererSetMesh(this, mesh);
}

void CanvasRenderer::Clear()
{
    s_RendererClear(this);
}

// Two engine calls, first the channels and then the indices, both from the same vertex list. For 6
// vertices the indices come out as 0 to 5, so each run of three vertices is one triangle.
void CanvasRenderer::SplitUIVertexStreams(VertexList* verts, Vector3List* positions, Color32List* colors, Vector2List* uv0S, Vector2List* uv1S,
                                          Vector2List* uv2S, Vector2List* uv3S, Vector3List* normals, Vector4List* tangents, IndexList* indices)
{
    SplitUIVertexStreamsInternal(verts, positions, colors, uv0S, uv1S, uv2S, uv3S, normals, tangents);
    SplitIndicesStreamsInternal(verts, indices);
}

// Makes the same engine call as SplitUIVertexStreams and leaves out the index step.
// VertexHelper::AddVertexStream uses it because its indices come from the caller.
void CanvasRenderer::AddUIVertexStream(VertexList* verts, Vector3List* positions, Color32List* colors, Vector2List* uv0S, Vector2List* uv1S,
                                       Vector2List* uv2S, Vector2List* uv3S, Vector3List* normals, Vector4List* tangents)
{
    SplitUIVertexStreamsInternal(verts, positions, colors, uv0S, uv1S, uv2S, uv3S, normals, tangents);
}

// Data flows the other way here: verts is the list to be filled, and the channel and index lists
// are the source, although the parameters stand in the same order as in SplitUIVertexStreams.
void CanvasRenderer::CreateUIVertexStream(VertexList* verts, Vector3List* positions, Color32List* colors, Vector2List* uv0S, Vector2List* uv1S,
                                          Vector2List* uv2S, Vector2List* uv3S, Vector3List* normals, Vector4List* tangents, IndexList* indices)
{
    CreateUIVertexStreamInternal(verts, positions, colors, uv0S, uv1S, uv2S, uv3S, normals, tangents, indices);
}

void CanvasRenderer::SplitIndicesStreamsInternal(managed::Object* verts, managed::Object* indices)
{
    s_RendererSplitIndicesStreams(verts, indices);
}

// The parameters are plain objects, so the compiler no longer checks element types; the typed
// lists in the public functions do that. Even there the four uv lists share one type, so their
// order has to be kept by hand.
void CanvasRenderer::SplitUIVertexStreamsInternal(managed::Object* verts, managed::Object* positions, managed::Object* colors, managed::Object* uv0S,
                                                  managed::Object* uv1S, managed::Object* uv2S, managed::Object* uv3S, managed::Object* normals,
                                                  managed::Object* tangents)
{
    s_RendererSplitUIVertexStreams(verts, positions, colors, uv0S, uv1S, uv2S, uv3S, normals, tangents);
}

void CanvasRenderer::CreateUIVertexStreamInternal(managed::Object* verts, managed::Object* positions, managed::Object* colors, managed::Object* uv0S,
                                                  managed::Object* uv1S, managed::Object* uv2S, managed::Object* uv3S, managed::Object* normals,
                                                  managed::Object* tangents, managed::Object* indices)
{
    s_RendererCreateUIVertexStream(verts, positions, colors, uv0S, uv1S, uv2S, uv3S, normals, tangents, indices);
}
} // namespace VeltoEngine

// An enum cannot have a Describe member of its own, so its description belongs to the ClassOf
// specialization. That is a member of the managed namespace, which is why it stands after
// VeltoEngine is closed and spells out its names.
void managed::ClassOf<VeltoEngine::RenderMode>::Describe(ClassBuilder<VeltoEngine::RenderMode>& d)
{
    d.Name("VeltoEngine", "RenderMode", VeltoEngine::kUIModuleAssembly).Defines(0, 2);
}
MANAGED_ENUM_DEFINE(VeltoEngine::RenderMode)
