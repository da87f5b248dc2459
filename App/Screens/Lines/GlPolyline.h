#pragma once

#include <cstdint>

#include "App/Screens/ScreensKit.h"
#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Material.h"
#include "ScriptingApi/Core/Vector.h"

// Thick screen-space polylines drawn in immediate mode: quads along the
// segments and discs round the points, in one vertex colour. The caller
// sets a material pass and the pixel matrix first. Kept apart from the
// screens: it needs the managed GL API alone.
namespace Screens
{
namespace delegate_tags
{
struct GlPolylineDrawActionTag
{
    template <class R, class... A, class Builder> static void Describe(Builder& d)
    {
        d.Name(kScreensNamespace, "GlPolylineDrawAction", kAppAssembly);
    }
};
} // namespace delegate_tags

// Parameterless; invoking it runs each routine it holds in order.
using GlPolylineDrawAction = managed::DelegateOf<delegate_tags::GlPolylineDrawActionTag, void()>;

class GlPolyline final : public managed::Object
{
    MANAGED_CLASS(GlPolyline, managed::Object)

public:
    static managed::Ref<GlPolyline> Create(int32_t width, float r, float g, float b, float a, float x, float y);
    // Starts with (x, y) stored twice.
    void Construct(int32_t width, float r, float g, float b, float a, float x, float y);

    void AddPoint(float x, float y);
    // Removes every point; the polyline stays usable.
    void Clear();
    void Draw();
    // Begin(5): one triangle strip of a disc of radius width round every
    // point but the first.
    void DrawJoinDiscs();
    // Begin(7): one quad per segment, the segment widened by width on
    // both sides.
    void DrawSegmentQuads();
    // Nothing: the draw action of widths of 0 or less.
    void DrawNothing() {}

    int32_t PointCount() const { return points->GetCount(); }

    managed::Ref<GlPolylineDrawAction> drawAction;
    managed::Ref<managed::Collections::Generic::List<VeltoEngine::Vector2>> points;
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 0.0f;
    int32_t width = 0;
    int32_t joinSlices = 0;
    float joinStep = 0.0f;
};

class GlLineUtil final : public managed::Object
{
    MANAGED_CLASS(GlLineUtil, managed::Object)

public:
    // atan2(by - ay, bx - ax).
    static float SegmentAngle(float ax, float ay, float bx, float by);
    // p turned about c by angle radians.
    static VeltoEngine::Vector2 RotatePoint(float px, float py, float cx, float cy, float angle);
    // Makes the referenced material when it is not alive: a material of the
    // hidden line shader (ContentNames::kSketchLineShader) the app's data
    // carries, found by name; the material and its shader get hide flags
    // 13. Without the shader the reference stays empty and an error is
    // logged.
    static void EnsureLineMaterial(managed::Ref<VeltoEngine::Material>& material);
};

void RegisterGlLineClasses(managed::Image& image);
} // namespace Screens
