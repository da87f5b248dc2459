/*
 * Registers the rect transform utility and the UI profiler hooks with the managed runtime and
 * implements them. Pixel snapping, the point test and the profiler hooks are thin wrappers over
 * internal call slots. The screen-point conversions are computed here and build on one another: a
 * screen point becomes a ray, the ray a world point on the rectangle's plane, and that point a
 * local one. The layout flips read a rectangle's layout values through its shell, rewrite them and
 * recurse into the children on request. No state is kept between calls apart from the slots.
 */
#include "ScriptingApi/UIModule/RectTransformUtility.h"

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/UIModule/UIModule.h"

namespace VeltoEngine
{
namespace
{
using managed::InternalCallSlot;
using managed::Ref;
using ShellPtr = managed::Object*;

// The text in a slot is the lookup key of the registered call, so it must agree with the
// registration to the letter, and the C++ signature must agree with the text. Structs travel by
// address, and a struct result comes back through a last pointer parameter.
InternalCallSlot<void(Vector2*, ShellPtr, ShellPtr, Vector2*)> s_UtilityPixelAdjustPoint(
    "VeltoEngine.RectTransformUtility::PixelAdjustPoint_Injected(VeltoEngine.Vector2&,VeltoEngine.Transform,VeltoEngine.Canvas,"
    "VeltoEngine.Vector2&)");
InternalCallSlot<void(ShellPtr, ShellPtr, Rect*)> s_UtilityPixelAdjustRect(
    "VeltoEngine.RectTransformUtility::PixelAdjustRect_Injected(VeltoEngine.RectTransform,VeltoEngine.Canvas,VeltoEngine.Rect&)");
InternalCallSlot<bool(Vector2*, ShellPtr, ShellPtr)> s_UtilityPointInRectangle(
    "VeltoEngine.RectTransformUtility::PointInRectangle_Injected(VeltoEngine.Vector2&,VeltoEngine.RectTransform,VeltoEngine.Camera)");

// The slash marks SampleType as nested in UISystemProfilerApi, as its description at the end
// declares it.
InternalCallSlot<void(UISystemProfilerApi::SampleType)> s_ProfilerBeginSample(
    "VeltoEngine.UISystemProfilerApi::BeginSample(VeltoEngine.UISystemProfilerApi/SampleType)");
InternalCallSlot<void(UISystemProfilerApi::SampleType)> s_ProfilerEndSample(
    "VeltoEngine.UISystemProfilerApi::EndSample(VeltoEngine.UISystemProfilerApi/SampleType)");
InternalCallSlot<void(managed::String*, ShellPtr)> s_ProfilerAddMarker("VeltoEngine.UISystemProfilerApi::AddMarker(System.String,VeltoEngine.Object)");

// The rect transform children of a transform, in sibling order.
template <class Visit> void ForEachRectTransformChild(RectTransform* rect, Visit visit)
{
    // The count is read once, so a visitor must not add, remove or reorder children.
    const int32_t count = rect->get_childCount();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<Transform> child = rect->GetChild(i);
        // A child with a plain transform is skipped together with everything below it, even if
        // rect transforms sit deeper down.
        if (Ref<RectTransform> childRect = managed::As<RectTransform>(child.Get()))
            visit(childRect.Get());
    }
}
} // namespace

// Parameter names are matched to the C++ parameters by position, so reordering a signature means
// reordering its names as well.
void RectTransformUtility::Describe(managed::ClassBuilder<RectTransformUtility>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    // Abstract and sealed together are how metadata expresses a static class.
    d.Name("VeltoEngine", "RectTransformUtility", kUIModuleAssembly).Flags(kTypeAbstract | kTypeSealed);
    d.Method<&RectTransformUtility::PixelAdjustPoint>("PixelAdjustPoint", kStatic).Params({"point", "elementTransform", "canvas"});
    d.Method<&RectTransformUtility::PixelAdjustRect>("PixelAdjustRect", kStatic).Params({"rectTransform", "canvas"});
    // Private to managed code although public in C++; managed callers go through
    // RectangleContainsScreenPoint.
    d.Method<&RectTransformUtility::PointInRectangle>("PointInRectangle", kMethodPrivate | kMethodStatic).Params({"screenPoint", "rect", "cam"});
    d.Method<&RectTransformUtility::RectangleContainsScreenPoint>("RectangleContainsScreenPoint", kStatic).Params({"rect", "screenPoint", "cam"});
    d.Method<&RectTransformUtility::ScreenPointToRay>("ScreenPointToRay", kStatic).Params({"cam", "screenPos"});
    d.Method<&RectTransformUtility::ScreenPointToWorldPointInRectangle>("ScreenPointToWorldPointInRectangle", kStatic)
        .Params({"rect", "screenPoint", "cam", "worldPoint"});
    d.Method<&RectTransformUtility::ScreenPointToLocalPointInRectangle>("ScreenPointToLocalPointInRectangle", kStatic)
        .Params({"rect", "screenPoint", "cam", "localPoint"});
    d.Method<&RectTransformUtility::FlipLayoutOnAxis>("FlipLayoutOnAxis", kStatic).Params({"rect", "axis", "keepPositioning", "recursive"});
    d.Method<&RectTransformUtility::FlipLayoutAxes>("FlipLayoutAxes", kStatic).Params({"rect", "keepPositioning", "recursive"});
    d.Method<&RectTransformUtility::GetTransposed>("GetTransposed", kMethodPrivate | kMethodStatic).Params({"input"});
}
MANAGED_CLASS_DEFINE(RectTransformUtility)

Vector2 RectTransformUtility::PixelAdjustPoint(Vector2 point, Transform* elementTransform, Canvas* canvas)
{
    // Zeroed first, so the result is defined even if the engine leaves it unwritten.
    Vector2 result{};
    s_UtilityPixelAdjustPoint(&point, elementTransform, canvas, &result);
    return result;
}

Rect RectTransformUtility::PixelAdjustRect(RectTransform* rectTransform, Canvas* canvas)
{
    Rect result{};
    s_UtilityPixelAdjustRect(rectTransform, canvas, &result);
    return result;
}

bool RectTransformUtility::PointInRectangle(Vector2 screenPoint, RectTransform* rect, Camera* cam)
{
    return s_UtilityPointInRectangle(&screenPoint, rect, cam);
}

bool RectTransformUtility::RectangleContainsScreenPoint(RectTransform* rect, Vector2 screenPoint, Camera* cam)
{
    // Only the argument order differs between the two.
    return PointInRectangle(screenPoint, rect, cam);
}

Ray RectTransformUtility::ScreenPointToRay(Camera* cam, Vector2 screenPos)
{
    // The qualified name matters: in a class derived from managed::Object, a bare Object would
    // find that base. The operator also turns down a shell whose camera is gone, which a plain
    // pointer test would let through.
    if (VeltoEngine::Object::op_Implicit(cam))
        return cam->ScreenPointToRay(Vector3(screenPos.x, screenPos.y, 0.0f));
    return Ray(Vector3(screenPos.x, screenPos.y, -100.0f), Vector3(0.0f, 0.0f, 1.0f));
}

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(RectTransform* rect, Vector2 screenPoint, Camera* cam, Vector3& worldPoint)
{
    // Written before the ray is cast, so a miss leaves the origin and not the caller's old value.
    worldPoint = Vector3(0.0f, 0.0f, 0.0f);
    const Ray ray = ScreenPointToRay(cam, screenPoint);
    // The plane passes through the rectangle's position and faces its local -z, towards the
    // default ray. Without a camera, screen point (10, 20) and an unrotated rectangle at z = 5
    // give a distance of 105 and the world point (10, 20, 5). The rectangle's size plays no part,
    // so points outside its edges convert too.
    const Plane plane(Quaternion::op_MultiplyVector3(rect->get_rotation(), Vector3(0.0f, 0.0f, -1.0f)), rect->get_position());
    float distance = 0.0f;
    if (!plane.Raycast(ray, distance))
        return false;
    worldPoint = ray.GetPoint(distance);
    return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(RectTransform* rect, Vector2 screenPoint, Camera* cam, Vector2& localPoint)
{
    localPoint = Vector2(0.0f, 0.0f);
    Vector3 worldPoint;
    if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, cam, worldPoint))
        return false;
    // The world point lies on the rectangle's plane, so the dropped z carries no information
    // beyond rounding.
    const Vector3 local = rect->InverseTransformPoint(worldPoint);
    localPoint = Vector2(local.x, local.y);
    return true;
}

void RectTransformUtility::FlipLayoutOnAxis(RectTransform* rect, int32_t axis, bool keepPositioning, bool recursive)
{
    if (!VeltoEngine::Object::op_Implicit(rect))
        return;
    if (recursive)
        ForEachRectTransformChild(rect, [axis](RectTransform* child) { FlipLayoutOnAxis(child, axis, false, true); });

    Vector2 pivot = rect->get_pivot();
    // The first use of the axis, before anything is written to this rectangle. In a recursive call
    // a bad index already raises in the first childless descendant, so no layout is left half
    // flipped.
    pivot.set_Item(axis, 1.0f - pivot.get_Item(axis));
    rect->set_pivot(pivot);
    if (keepPositioning)
        return;

    Vector2 anchoredPosition = rect->get_anchoredPosition();
    anchoredPosition.set_Item(axis, -anchoredPosition.get_Item(axis));
    rect->set_anchoredPosition(anchoredPosition);

    Vector2 anchorMin = rect->get_anchorMin();
    Vector2 anchorMax = rect->get_anchorMax();
    // Mirroring reverses the order of the anchors, so each new one comes from the opposite old
    // one, and the old minimum must be saved before it is overwritten. Anchors 0.1 and 0.3 become
    // 0.7 and 0.9.
    const float oldMin = anchorMin.get_Item(axis);
    anchorMin.set_Item(axis, 1.0f - anchorMax.get_Item(axis));
    anchorMax.set_Item(axis, 1.0f - oldMin);
    rect->set_anchorMin(anchorMin);
    rect->set_anchorMax(anchorMax);
}

void RectTransformUtility::FlipLayoutAxes(RectTransform* rect, bool keepPositioning, bool recursive)
{
    if (!VeltoEngine::Object::op_Implicit(rect))
        return;
    if (recursive)
        ForEachRectTransformChild(rect, [](RectTransform* child) { FlipLayoutAxes(child, false, true); });

    rect->set_pivot(GetTransposed(rect->get_pivot()));
    // The size is swapped even when positioning is kept, unlike in FlipLayoutOnAxis, which never
    // touches it.
    rect->set_sizeDelta(GetTransposed(rect->get_sizeDelta()));
    if (keepPositioning)
        return;
    rect->set_anchoredPosition(GetTransposed(rect->get_anchoredPosition()));
    // Swapping x and y keeps minimum and maximum in order on both axes, so the anchors need no
    // exchange here.
    rect->set_anchorMin(GetTransposed(rect->get_anchorMin()));
    rect->set_anchorMax(GetTransposed(rect->get_anchorMax()));
}

void UISystemProfilerApi::Describe(managed::ClassBuilder<UISystemProfilerApi>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    d.Name("VeltoEngine", "UISystemProfilerApi", kUIModuleAssembly).Flags(kTypeAbstract | kTypeSealed);
    d.Method<&UISystemProfilerApi::BeginSample>("BeginSample", kStatic).Params({"type"});
    d.Method<&UISystemProfilerApi::EndSample>("EndSample", kStatic).Params({"type"});
    d.Method<&UISystemProfilerApi::AddMarker>("AddMarker", kStatic).Params({"name", "obj"});
}
MANAGED_CLASS_DEFINE(UISystemProfilerApi)

void UISystemProfilerApi::BeginSample(SampleType type)
{
    // Passed straight on; begin and end calls are not checked for pairing here.
    s_ProfilerBeginSample(type);
}

void UISystemProfilerApi::EndSample(SampleType type)
{
    s_ProfilerEndSample(type);
}

void UISystemProfilerApi::AddMarker(managed::String* name, Object* obj)
{
    s_ProfilerAddMarker(name, obj);
}
} // namespace VeltoEngine

void managed::ClassOf<VeltoEngine::UISystemProfilerApi::SampleType>::Describe(ClassBuilder<VeltoEngine::UISystemProfilerApi::SampleType>& d)
{
    // The values listed are those of Layout and Render, so a new enumerator has to be added here
    // too.
    d.Name("VeltoEngine", "SampleType", VeltoEngine::kUIModuleAssembly).NestedIn<VeltoEngine::UISystemProfilerApi>().Defines(0, 1);
}
MANAGED_ENUM_DEFINE(VeltoEngine::UISystemProfilerApi::SampleType)
