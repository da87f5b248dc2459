/*
 * Turns a list of points into immediate-mode vertices for a thick line, with one pass for the
 * segments and one for the round joins. Construct fixes the colour, the width and the detail of
 * the discs and chooses the routines Draw will run; AddPoint and Clear then change only the point
 * list. Both passes walk the list from index 1, so fewer than two points give no vertices.
 * GlLineUtil supplies the angle and rotation for the segment corners and, separately from drawing,
 * makes the line material.
 */
#include "App/Screens/Lines/GlPolyline.h"

#include <cmath>

#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/Graphics.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/Object.h"

namespace Screens
{
namespace
{
using managed::Ref;
using VeltoEngine::GL;
using VeltoEngine::Vector2;

constexpr int32_t kQuads = 7;
constexpr int32_t kTriangleStrip = 5;
constexpr auto kLineHideFlags = static_cast<VeltoEngine::HideFlags>(13);
constexpr const char* kNoLineShader = "GlLineUtil: the line shader is missing: strokes are not drawn.";
constexpr float kPi = 3.14159265358979f;
} // namespace

// The registered names are plain strings, so renaming a C++ member leaves its managed name as it
// was. Construct is registered as the constructor, and the fields, public in C++, are described as
// private.
void GlPolyline::Describe(managed::ClassBuilder<GlPolyline>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "GlPolyline", kAppAssembly).Flags(kTypeSealed);
    d.Field("drawAction", &GlPolyline::drawAction, kFieldPrivate);
    d.Field("points", &GlPolyline::points, kFieldPrivate);
    d.Field("red", &GlPolyline::red, kFieldPrivate);
    d.Field("green", &GlPolyline::green, kFieldPrivate);
    d.Field("blue", &GlPolyline::blue, kFieldPrivate);
    d.Field("alpha", &GlPolyline::alpha, kFieldPrivate);
    d.Field("width", &GlPolyline::width, kFieldPrivate);
    d.Field("joinSlices", &GlPolyline::joinSlices, kFieldPrivate);
    d.Field("joinStep", &GlPolyline::joinStep, kFieldPrivate);
    d.Method<&GlPolyline::Construct>(".ctor", kMethodPublic).Params({"width", "r", "g", "b", "a", "x", "y"});
    d.Method<&GlPolyline::AddPoint>("AddPoint").Params({"x", "y"});
    d.Method<&GlPolyline::Clear>("Clear");
    d.Method<&GlPolyline::Draw>("Draw");
    d.Method<&GlPolyline::DrawJoinDiscs>("DrawJoinDiscs");
    d.Method<&GlPolyline::DrawSegmentQuads>("DrawSegmentQuads");
    d.Method<&GlPolyline::DrawNothing>("DrawNothing", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(GlPolyline)

Ref<GlPolyline> GlPolyline::Create(int32_t lineWidth, float r, float g, float b, float a, float x, float y)
{
    Ref<GlPolyline> polyline = managed::New<GlPolyline>();
    polyline->Construct(lineWidth, r, g, b, a, x, y);
    return polyline;
}

void GlPolyline::Construct(int32_t lineWidth, float r, float g, float b, float a, float x, float y)
{
    points = managed::New<managed::Collections::Generic::List<Vector2>>();
    red = r;
    green = g;
    blue = b;
    alpha = a;
    width = lineWidth;
    // The detail grows with the base-2 logarithm of the width. Width 5 gives k = 2, so 3 slices
    // and a step of 1/4; width 1 gives k = 0, so 1 slice and a step of 1/2.
    const int32_t k = VeltoEngine::Mathf::FloorToInt(VeltoEngine::Mathf::Log(static_cast<float>(lineWidth), 2.0f));
    joinSlices = k + 1;
    joinStep = 1.0f / static_cast<float>(k + 2);
    // The point goes in twice because DrawJoinDiscs skips index 0: the second copy is what gives
    // the start of the line its round end. Clear does not restore this pair.
    points->Add(Vector2(x, y));
    points->Add(Vector2(x, y));
    // The choice is made once, here. Writing the width field later changes the size that is drawn,
    // but neither the chosen routines nor joinSlices and joinStep. Combine keeps the order, so the
    // quads go out before the discs.
    if (lineWidth > 0)
        drawAction = GlPolylineDrawAction::Combine(GlPolylineDrawAction::Create(this, &GlPolyline::DrawSegmentQuads).Get(),
                                                   GlPolylineDrawAction::Create(this, &GlPolyline::DrawJoinDiscs).Get());
    else
        drawAction = GlPolylineDrawAction::Create(this, &GlPolyline::DrawNothing);
}

void GlPolyline::AddPoint(float x, float y)
{
    points->Add(Vector2(x, y));
}

void GlPolyline::Clear()
{
    points->Clear();
}

void GlPolyline::Draw()
{
    drawAction->Invoke();
}

void GlPolyline::DrawSegmentQuads()
{
    GL::Begin(kQuads);
    GL::Color(VeltoEngine::Color(red, green, blue, alpha));
    const float w = static_cast<float>(width);
    for (int32_t i = 1; i < points->GetCount(); ++i)
    {
        // Corners are laid out as if the segment were horizontal, then turned about their own end
        // point. For (0, 0) to (0, 10) with width 2 the angle is a quarter turn, and (0, 2) lands
        // on (-2, 0). Two equal points give angle 0 and a quad of no area.
        const Vector2 a = points->GetItem(i - 1);
        const Vector2 b = points->GetItem(i);
        const float angle = GlLineUtil::SegmentAngle(a.x, a.y, b.x, b.y);
        // The corners run round the outline: along one side from a to b, then back along the
        // other. Swapping two neighbours would make the quad cross itself.
        const Vector2 corners[] = {GlLineUtil::RotatePoint(a.x, a.y + w, a.x, a.y, angle), GlLineUtil::RotatePoint(b.x, b.y + w, b.x, b.y, angle),
                                   GlLineUtil::RotatePoint(b.x, b.y - w, b.x, b.y, angle), GlLineUtil::RotatePoint(a.x, a.y - w, a.x, a.y, angle)};
        for (const Vector2& corner : corners)
            GL::Vertex3(corner.x, corner.y, 0.0f);
    }
    GL::End();
}

void GlPolyline::DrawJoinDiscs()
{
    GL::Begin(kTriangleStrip);
    GL::Color(VeltoEngine::Color(red, green, blue, alpha));
    const float w = static_cast<float>(width);
    for (int32_t i = 1; i < points->GetCount(); ++i)
    {
        const Vector2 p = points->GetItem(i);
        // Each disc starts at its leftmost vertex and ends at its rightmost; between them each
        // slice adds an upper and a lower vertex, which the strip joins into a zigzag.
        GL::Vertex3(p.x - w, p.y, 0.0f);
        for (int32_t j = 1; j <= joinSlices; ++j)
        {
            // Theta stays strictly between -90 and 90 degrees, since the end vertices are sent
            // separately. With width 2 the step is 1/3, so j = 1 gives -30 degrees, dx = -1 and dy
            // = 1.732, and j = 2 gives the mirror image at dx = 1.
            const float theta = (joinStep * static_cast<float>(j) - 0.5f) * kPi;
            const float dx = w * std::sin(theta);
            const float dy = w * std::cos(theta);
            GL::Vertex3(p.x + dx, p.y + dy, 0.0f);
            GL::Vertex3(p.x + dx, p.y - dy, 0.0f);
        }
        GL::Vertex3(p.x + w, p.y, 0.0f);
    }
    GL::End();
}

void GlLineUtil::Describe(managed::ClassBuilder<GlLineUtil>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    d.Name(kScreensNamespace, "GlLineUtil", kAppAssembly).Flags(kTypeSealed | kTypeAbstract);
    d.Method<&GlLineUtil::SegmentAngle>("SegmentAngle", kStatic).Params({"ax", "ay", "bx", "by"});
    d.Method<&GlLineUtil::RotatePoint>("RotatePoint", kStatic).Params({"px", "py", "cx", "cy", "angle"});
}
MANAGED_CLASS_DEFINE(GlLineUtil)

float GlLineUtil::SegmentAngle(float ax, float ay, float bx, float by)
{
    // The signs of both differences count, so reversing a segment turns its angle by half a
    // circle. The result is in radians, as RotatePoint expects.
    return std::atan2(by - ay, bx - ax);
}

Vector2 GlLineUtil::RotatePoint(float px, float py, float cx, float cy, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return Vector2(cx + c * (px - cx) - s * (py - cy), cy + s * (px - cx) + c * (py - cy));
}

void GlLineUtil::EnsureLineMaterial(Ref<VeltoEngine::Material>& material)
{
    // Tests whether the material is alive, not merely whether the reference is set, so a dead one
    // is replaced.
    if (VeltoEngine::Object::op_Implicit(material.Get()))
        return;
    Ref<VeltoEngine::Shader> shader = VeltoEngine::Shader::Find(managed::String::Create(ContentNames::kSketchLineShader).Get());
    if (!shader)
    {
        // Drops a dead material too, so the caller can test for null. As nothing is remembered,
        // the next call searches for the shader again and, if it is still missing, logs again.
        material = nullptr;
        VeltoEngine::Debug::LogError(managed::String::Create(kNoLineShader).Get());
        return;
    }
    material = managed::New<VeltoEngine::Material>();
    material->Construct(shader.Get());
    material->set_hideFlags(kLineHideFlags);
    material->get_shader()->set_hideFlags(kLineHideFlags);
}

void RegisterGlLineClasses(managed::Image& image)
{
    image.Register<GlPolylineDrawAction>();
    image.Register<GlPolyline>();
    image.Register<GlLineUtil>();
}
} // namespace Screens
