/*
 * Registers the geometry and colour value types with the managed runtime and implements their
 * longer members. Each Describe binds managed names to C++ fields and functions, so managed and
 * native callers run the same code. Nearly all the arithmetic is done here on plain values; just
 * the Bounds containment test and the layer name lookup go to the engine, through the two call
 * slots below. Boxed comparison and text output share one helper each, and the typed Equals
 * overloads do the real comparing.
 */
#include "ScriptingApi/Core/Geometry.h"

#include "Host/ManagedRuntime/Box.h"
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "ScriptingApi/Core/Mathf.h"

namespace VeltoEngine
{
namespace
{
using managed::InternalCallSlot;
using managed::Ref;

InternalCallSlot<bool(Bounds*, Vector3*)> s_BoundsContains("VeltoEngine.Bounds::Contains_Injected(VeltoEngine.Bounds&,VeltoEngine.Vector3&)");
InternalCallSlot<int32_t(managed::String*)> s_LayerMaskNameToLayer("VeltoEngine.LayerMask::NameToLayer(System.String)");

// True for a box of exactly T: the class pointers are compared, and null gives false. The
// Equals(Object*) members test this before Unbox, and their && keeps Unbox from running on null or
// on another type.
template <class T> bool IsBoxOf(managed::Object* other)
{
    return other != nullptr && other->GetClass() == T::StaticClass();
}

Ref<managed::String> FormatGeometryText(const char* format, const auto&... args)
{
    // The format is made into a managed string on every call. Its temporary Ref lives until the
    // full expression ends, so the raw pointer from Get() stays valid while Format runs.
    return managed::Strings::Format(managed::String::Create(format).Get(), args...);
}
} // namespace

// ---- Rect ----

void Rect::Describe(managed::ClassBuilder<Rect>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    d.Name("VeltoEngine", "Rect", "VeltoEngine.CoreModule.dll").Serializable();
    d.Field("m_XMin", &Rect::m_XMin, kFieldPrivate);
    d.Field("m_YMin", &Rect::m_YMin, kFieldPrivate);
    d.Field("m_Width", &Rect::m_Width, kFieldPrivate);
    d.Field("m_Height", &Rect::m_Height, kFieldPrivate);
    d.Property<&Rect::get_zero>("zero", kStatic);
    d.Method<&Rect::MinMaxRect>("MinMaxRect", kStatic).Params({"xmin", "ymin", "xmax", "ymax"});
    d.Method<&Rect::Set>("Set").Params({"x", "y", "width", "height"});
    d.Property<&Rect::get_x, &Rect::set_x>("x");
    d.Property<&Rect::get_y, &Rect::set_y>("y");
    d.Property<&Rect::get_width, &Rect::set_width>("width");
    d.Property<&Rect::get_height, &Rect::set_height>("height");
    // Given a getter alone, these properties are read-only to managed code.
    d.Property<&Rect::get_position>("position");
    d.Property<&Rect::get_min>("min");
    d.Property<&Rect::get_max>("max");
    d.Property<&Rect::get_size>("size");
    d.Property<&Rect::get_center>("center");
    // Setting x moves the rectangle, while setting xMin resizes it. From x 2 and width 6, x = 5
    // keeps the width and puts the right edge at 11; xMin = 5 keeps the right edge at 8 and leaves
    // width 3.
    d.Property<&Rect::get_xMin, &Rect::set_xMin>("xMin");
    d.Property<&Rect::get_yMin, &Rect::set_yMin>("yMin");
    d.Property<&Rect::get_xMax, &Rect::set_xMax>("xMax");
    d.Property<&Rect::get_yMax, &Rect::set_yMax>("yMax");
    d.Property<&Rect::get_left>("left");
    d.Property<&Rect::get_top>("top");
    d.Property<&Rect::get_right>("right");
    d.Property<&Rect::get_bottom>("bottom");
    // The explicit signature selects the overload, since the name alone would be ambiguous as a
    // template argument.
    d.Method<bool(Vector2) const, &Rect::Contains>("Contains").Params({"point"});
    d.Method<bool(Vector3) const, &Rect::Contains>("Contains").Params({"point"});
    d.Method<bool(Rect) const, &Rect::Overlaps>("Overlaps").Params({"other"});
    d.Method<bool(Rect, bool) const, &Rect::Overlaps>("Overlaps").Params({"other", "allowInverse"});
    d.Method<&Rect::OrderMinMax>("OrderMinMax", kMethodPrivate | kMethodStatic).Params({"rect"});
    d.Method<&Rect::op_Equality>("op_Equality", kStatic | kMethodSpecialName).Params({"lhs", "rhs"});
    d.Method<&Rect::op_Inequality>("op_Inequality", kStatic | kMethodSpecialName).Params({"lhs", "rhs"});
    d.Method<&Rect::GetHashCode>("GetHashCode", kMethodPublic | kMethodVirtual);
    d.Method<bool(managed::Object*) const, &Rect::Equals>("Equals", kMethodPublic | kMethodVirtual).Params({"other"});
    d.Method<bool(Rect) const, &Rect::Equals>("Equals").Params({"other"});
    d.Method<&Rect::ToString>("ToString", kMethodPublic | kMethodVirtual);
}
MANAGED_CLASS_DEFINE(Rect)

void Rect::set_xMin(float value)
{
    // The right edge is derived from m_XMin and m_Width, so it has to be read before either is
    // written. A value beyond that edge is accepted and gives a negative width: with xMax 8, xMin
    // = 10 stores width -2.
    const float xMax = get_xMax();
    m_Width = xMax - value;
    m_XMin = value;
}

void Rect::set_yMin(float value)
{
    const float yMax = get_yMax();
    m_Height = yMax - value;
    m_YMin = value;
}

bool Rect::Contains(Vector2 point) const
{
    // Half-open on both axes, so where two rectangles share an edge a point on it belongs to just
    // one of them. Rect(0, 0, 10, 10) holds (0, 0) but not (10, 5). A NaN coordinate fails the
    // comparisons and gives false.
    return point.x >= m_XMin && point.x < get_xMax() && point.y >= m_YMin && point.y < get_yMax();
}

bool Rect::Overlaps(Rect other) const
{
    // The intervals must cross on both axes. A zero-size rectangle lying strictly inside the other
    // still counts: x 5, width 0 against 0 to 10 passes, as 5 > 0 and 5 < 10.
    return other.get_xMax() > m_XMin && other.m_XMin < get_xMax() && other.get_yMax() > m_YMin && other.m_YMin < get_yMax();
}

bool Rect::Overlaps(Rect other, bool allowInverse) const
{
    if (!allowInverse)
        return Overlaps(other);
    // Both sides are put in order first, because the plain test expects min edges below max edges.
    // The copies are changed, not the caller's rectangles.
    return OrderMinMax(*this).Overlaps(OrderMinMax(other));
}

Rect Rect::OrderMinMax(Rect rect)
{
    // Turns a negative size into the same area with a positive one. The edge moves before the size
    // changes sign, because get_xMax still needs the old width: x 10, width -4 becomes x 6, width
    // 4, whereas negating first would put x at 14. Each axis is handled on its own.
    if (rect.m_XMin > rect.get_xMax())
    {
        rect.m_XMin = rect.get_xMax();
        rect.m_Width = -rect.m_Width;
    }
    if (rect.m_YMin > rect.get_yMax())
    {
        rect.m_YMin = rect.get_yMax();
        rect.m_Height = -rect.m_Height;
    }
    return rect;
}

bool Rect::op_Equality(Rect lhs, Rect rhs)
{
    // Plain float comparison with no tolerance: 0 equals -0, and a rectangle holding a NaN is
    // unequal even to itself. Equals goes through SameFloat instead, so keep the two apart when
    // changing either.
    return lhs.m_XMin == rhs.m_XMin && lhs.m_YMin == rhs.m_YMin && lhs.m_Width == rhs.m_Width && lhs.m_Height == rhs.m_Height;
}

int32_t Rect::GetHashCode() const
{
    using math_detail::HashFloat;
    // Hashes the same four fields that Equals compares; a field added to one belongs in the other.
    // The differing shifts make the result depend on which field holds a value, so equal fields do
    // not simply cancel out under XOR.
    return HashFloat(m_XMin) ^ (HashFloat(m_Width) << 2) ^ (HashFloat(m_YMin) >> 2) ^ (HashFloat(m_Height) >> 1);
}

bool Rect::Equals(managed::Object* other) const
{
    return IsBoxOf<Rect>(other) && Equals(managed::Unbox<Rect>(other));
}

bool Rect::Equals(Rect other) const
{
    using math_detail::SameFloat;
    return SameFloat(m_XMin, other.m_XMin) && SameFloat(m_YMin, other.m_YMin) && SameFloat(m_Width, other.m_Width) &&
           SameFloat(m_Height, other.m_Height);
}

Ref<managed::String> Rect::ToString() const
{
    return FormatGeometryText("(x:{0:F2}, y:{1:F2}, width:{2:F2}, height:{3:F2})", m_XMin, m_YMin, m_Width, m_Height);
}

// ---- Bounds ----

void Bounds::Describe(managed::ClassBuilder<Bounds>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    d.Name("VeltoEngine", "Bounds", "VeltoEngine.CoreModule.dll").Serializable();
    d.Field("m_Center", &Bounds::m_Center, kFieldPrivate);
    d.Field("m_Extents", &Bounds::m_Extents, kFieldPrivate);
    d.Property<&Bounds::get_center, &Bounds::set_center>("center");
    d.Property<&Bounds::get_extents, &Bounds::set_extents>("extents");
    d.Property<&Bounds::get_size, &Bounds::set_size>("size");
    d.Property<&Bounds::get_min>("min");
    d.Property<&Bounds::get_max>("max");
    d.Method<&Bounds::SetMinMax>("SetMinMax").Params({"min", "max"});
    d.Method<&Bounds::Encapsulate>("Encapsulate").Params({"point"});
    d.Method<&Bounds::Contains>("Contains").Params({"point"});
    d.Method<&Bounds::op_Equality>("op_Equality", kStatic | kMethodSpecialName).Params({"lhs", "rhs"});
    d.Method<&Bounds::op_Inequality>("op_Inequality", kStatic | kMethodSpecialName).Params({"lhs", "rhs"});
    d.Method<&Bounds::GetHashCode>("GetHashCode", kMethodPublic | kMethodVirtual);
    d.Method<bool(managed::Object*) const, &Bounds::Equals>("Equals", kMethodPublic | kMethodVirtual).Params({"other"});
    d.Method<bool(Bounds) const, &Bounds::Equals>("Equals").Params({"other"});
    d.Method<&Bounds::ToString>("ToString", kMethodPublic | kMethodVirtual);
}
MANAGED_CLASS_DEFINE(Bounds)

Bounds::Bounds(Vector3 center, Vector3 size) : m_Center(center), m_Extents(Vector3::op_Multiply(size, 0.5f)) {}

void Bounds::SetMinMax(Vector3 min, Vector3 max)
{
    // Extents are half the size, and the centre is built from them, so they are computed first.
    // Min (2, 0, 0) and max (6, 2, 6) give extents (2, 1, 3) and centre (4, 1, 3). The corners are
    // not sorted: a min above its max yields a negative extent.
    m_Extents = Vector3::op_Multiply(Vector3::op_Subtraction(max, min), 0.5f);
    m_Center = Vector3::op_Addition(min, m_Extents);
}

void Bounds::Encapsulate(Vector3 point)
{
    // Both corners are worked out from the old box before SetMinMax overwrites it. A box centred
    // on the origin with size 2 that takes in (3, 0, 0) spans -1 to 3 on x, so its centre moves to
    // x 1 and its x extent becomes 2. A zero-size box still counts as a point: starting from one
    // at the origin keeps the origin inside the result.
    SetMinMax(Vector3::Min(get_min(), point), Vector3::Max(get_max(), point));
}

bool Bounds::Contains(Vector3 point) const
{
    // The engine call takes non-const pointers, so it gets local copies and this const method
    // leaves the box itself untouched.
    Bounds box = *this;
    Vector3 pointCopy = point;
    return s_BoundsContains(&box, &pointCopy);
}

bool Bounds::op_Equality(Bounds lhs, Bounds rhs)
{
    // Compares centre and extents with Vector3's operator, while Equals uses Vector3::Equals; each
    // follows the rule Vector3 sets for it.
    return Vector3::op_Equality(lhs.m_Center, rhs.m_Center) && Vector3::op_Equality(lhs.m_Extents, rhs.m_Extents);
}

int32_t Bounds::GetHashCode() const
{
    // Without the shift, a box whose centre equals its extents would always hash to 0.
    return m_Center.GetHashCode() ^ (m_Extents.GetHashCode() << 2);
}

bool Bounds::Equals(managed::Object* other) const
{
    return IsBoxOf<Bounds>(other) && Equals(managed::Unbox<Bounds>(other));
}

bool Bounds::Equals(Bounds other) const
{
    return m_Center.Equals(other.m_Center) && m_Extents.Equals(other.m_Extents);
}

Ref<managed::String> Bounds::ToString() const
{
    return FormatGeometryText("Center: {0}, Extents: {1}", m_Center, m_Extents);
}

// ---- Ray ----

void Ray::Describe(managed::ClassBuilder<Ray>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "Ray", "VeltoEngine.CoreModule.dll");
    d.Field("m_Origin", &Ray::m_Origin, kFieldPrivate);
    d.Field("m_Direction", &Ray::m_Direction, kFieldPrivate);
    d.Property<&Ray::get_origin>("origin");
    d.Property<&Ray::get_direction>("direction");
    d.Method<&Ray::GetPoint>("GetPoint").Params({"distance"});
    d.Method<&Ray::ToString>("ToString", kMethodPublic | kMethodVirtual);
}
MANAGED_CLASS_DEFINE(Ray)

Ref<managed::String> Ray::ToString() const
{
    return FormatGeometryText("Origin: {0}, Dir: {1}", m_Origin, m_Direction);
}

// ---- Plane ----

void Plane::Describe(managed::ClassBuilder<Plane>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "Plane", "VeltoEngine.CoreModule.dll");
    // The constructor computes m_Distance from the already normalised m_Normal, so m_Normal must
    // stay declared first in the class. Normal (0, 2, 0) through point (0, 3, 0) is stored as (0,
    // 1, 0) and distance -3.
    d.Field("m_Normal", &Plane::m_Normal, kFieldPrivate);
    d.Field("m_Distance", &Plane::m_Distance, kFieldPrivate);
    d.Property<&Plane::get_normal>("normal");
    d.Property<&Plane::get_distance>("distance");
    d.Method<&Plane::Raycast>("Raycast").Params({"ray", "enter"});
    d.Method<&Plane::ToString>("ToString", kMethodPublic | kMethodVirtual);
}
MANAGED_CLASS_DEFINE(Plane)

Plane::Plane(Vector3 inNormal, Vector3 inPoint) : m_Normal(Vector3::Normalize(inNormal)), m_Distance(-Vector3::Dot(m_Normal, inPoint)) {}

bool Plane::Raycast(Ray ray, float& enter) const
{
    // Putting origin + t * direction into the plane equation gives t = (-Dot(origin, normal) -
    // distance) / Dot(direction, normal); these are the divisor and the dividend. For normal (0,
    // 1, 0), distance -3 and a ray from (0, 5, 0) pointing down, they are -1 and -2, so enter is
    // 2.
    const float along = Vector3::Dot(ray.get_direction(), m_Normal);
    const float fromOrigin = -Vector3::Dot(ray.get_origin(), m_Normal) - m_Distance;
    // Guards the division against a divisor near zero. A ray lying within the plane also ends here
    // and reports no hit, as does one whose direction is zero.
    if (Mathf::Approximately(along, 0.0f))
    {
        enter = 0.0f;
        return false;
    }
    enter = fromOrigin / along;
    // Strictly greater, so a ray starting on the plane gives enter 0 and false. Callers can tell a
    // hit behind the origin by the negative enter.
    return enter > 0.0f;
}

Ref<managed::String> Plane::ToString() const
{
    return FormatGeometryText("(normal:({0:F1}, {1:F1}, {2:F1}), distance:{3:F1})", m_Normal.x, m_Normal.y, m_Normal.z, m_Distance);
}

// ---- Color and Color32 ----

void Color::Describe(managed::ClassBuilder<Color>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    d.Name("VeltoEngine", "Color", "VeltoEngine.CoreModule.dll").Serializable();
    d.Field("r", &Color::r, kFieldPublic);
    d.Field("g", &Color::g, kFieldPublic);
    d.Field("b", &Color::b, kFieldPublic);
    d.Field("a", &Color::a, kFieldPublic);
    d.Property<&Color::get_red>("red", kStatic);
    d.Property<&Color::get_green>("green", kStatic);
    d.Property<&Color::get_white>("white", kStatic);
    d.Property<&Color::get_black>("black", kStatic);
    d.Property<&Color::get_clear>("clear", kStatic);
    d.Method<&Color::op_Multiply>("op_Multiply", kStatic | kMethodSpecialName).Params({"a", "b"});
    d.Method<&Color::op_Division>("op_Division", kStatic | kMethodSpecialName).Params({"a", "b"});
    d.Method<&Color::Lerp>("Lerp", kStatic).Params({"a", "b", "t"});
    d.Method<&Color::op_Equality>("op_Equality", kStatic | kMethodSpecialName).Params({"lhs", "rhs"});
    // Both conversions share the managed name op_Implicit and are told apart by their parameter
    // and return types; the C++ names differ because C++ cannot overload on return type alone.
    d.Method<&Color::op_ImplicitToVector4>("op_Implicit", kStatic | kMethodSpecialName).Params({"c"});
    d.Method<&Color::op_ImplicitFromVector4>("op_Implicit", kStatic | kMethodSpecialName).Params({"v"});
    d.Method<&Color::GetHashCode>("GetHashCode", kMethodPublic | kMethodVirtual);
    d.Method<bool(managed::Object*) const, &Color::Equals>("Equals", kMethodPublic | kMethodVirtual).Params({"other"});
    d.Method<bool(Color) const, &Color::Equals>("Equals").Params({"other"});
    d.Method<&Color::ToString>("ToString", kMethodPublic | kMethodVirtual);
}
MANAGED_CLASS_DEFINE(Color)

Color Color::Lerp(Color a, Color b, float t)
{
    // Clamping keeps the blend between the two colours: t = 1.5 acts as 1. Channels themselves are
    // not limited, so inputs above 1 stay above 1. Red 0.2 and 0.6 at t = 0.5 give 0.4.
    t = Mathf::Clamp01(t);
    return Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t);
}

bool Color::Equals(managed::Object* other) const
{
    // A boxed Color32 is never equal here, even for the same visible colour, because the class
    // must match exactly.
    return IsBoxOf<Color>(other) && Equals(managed::Unbox<Color>(other));
}

Ref<managed::String> Color::ToString() const
{
    return FormatGeometryText("RGBA({0:F3}, {1:F3}, {2:F3}, {3:F3})", r, g, b, a);
}

void Color32::Describe(managed::ClassBuilder<Color32>& d)
{
    using namespace managed;
    constexpr uint32_t kOperator = kMethodPublic | kMethodStatic | kMethodSpecialName;
    d.Name("VeltoEngine", "Color32", "VeltoEngine.CoreModule.dll").Serializable();
    d.Field("r", &Color32::r, kFieldPublic);
    d.Field("g", &Color32::g, kFieldPublic);
    d.Field("b", &Color32::b, kFieldPublic);
    d.Field("a", &Color32::a, kFieldPublic);
    d.Method<&Color32::op_ImplicitFromColor>("op_Implicit", kOperator).Params({"c"});
    d.Method<&Color32::op_ImplicitToColor>("op_Implicit", kOperator).Params({"c"});
    d.Method<&Color32::ToString>("ToString", kMethodPublic | kMethodVirtual);
}
MANAGED_CLASS_DEFINE(Color32)

Color32 Color32::op_ImplicitFromColor(Color c)
{
    // Clamped first, so the truncation stays inside a byte (NaN clamps to
    // nothing and is taken as 0).
    auto channel = [](float value) -> uint8_t
    {
        // Truncation means that only a full 1 reaches 255 after scaling: 0.5 becomes 127.5 and is
        // stored as 127.
        const float scaled = Mathf::Clamp01(value) * 255.0f;
        // NaN fails this comparison; converting it to an integer would be undefined behaviour.
        return scaled >= 0.0f ? static_cast<uint8_t>(scaled) : 0;
    };
    return Color32(channel(c.r), channel(c.g), channel(c.b), channel(c.a));
}

Color Color32::op_ImplicitToColor(Color32 c)
{
    // The float divisor matters: integer division would turn every channel below 255 into 0. A
    // byte of 255 gives exactly 1, and 51 gives about 0.2.
    return Color(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

Ref<managed::String> Color32::ToString() const
{
    return FormatGeometryText("RGBA({0}, {1}, {2}, {3})", r, g, b, a);
}

// ---- LayerMask, RangeInt, ValueLimitsAttribute ----

void LayerMask::Describe(managed::ClassBuilder<LayerMask>& d)
{
    using namespace managed;
    constexpr uint32_t kOperator = kMethodPublic | kMethodStatic | kMethodSpecialName;
    d.Name("VeltoEngine", "LayerMask", "VeltoEngine.CoreModule.dll");
    d.Field("m_Mask", &LayerMask::m_Mask, kFieldPrivate);
    d.Method<&LayerMask::op_ImplicitToInt>("op_Implicit", kOperator).Params({"mask"});
    d.Method<&LayerMask::op_ImplicitFromInt>("op_Implicit", kOperator).Params({"intVal"});
    d.Method<&LayerMask::NameToLayer>("NameToLayer", kMethodPublic | kMethodStatic).Params({"layerName"});
}
MANAGED_CLASS_DEFINE(LayerMask)

int32_t LayerMask::NameToLayer(managed::String* layerName)
{
    // The answer is a layer index, not a mask. To build a mask, shift 1 by it (layer 8 gives 256),
    // after ruling out -1, which is no valid shift count.
    return s_LayerMaskNameToLayer(layerName);
}

void RangeInt::Describe(managed::ClassBuilder<RangeInt>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "RangeInt", "VeltoEngine.CoreModule.dll");
    d.Field("start", &RangeInt::start, kFieldPublic);
    d.Field("length", &RangeInt::length, kFieldPublic);
    // Computed from start and length on each read, so it has no setter: start 5 and length 3 give
    // 8.
    d.Property<&RangeInt::get_end>("end");
}
MANAGED_CLASS_DEFINE(RangeInt)

void ValueLimitsAttribute::Describe(managed::ClassBuilder<ValueLimitsAttribute>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "ValueLimitsAttribute", "VeltoEngine.CoreModule.dll");
    // Init-only for managed code, which sees both limits as read-only after construction; the C++
    // members themselves are not const.
    d.Field("min", &ValueLimitsAttribute::min, kFieldPublic | kFieldInitOnly);
    d.Field("max", &ValueLimitsAttribute::max, kFieldPublic | kFieldInitOnly);
}
MANAGED_CLASS_DEFINE(ValueLimitsAttribute)
} // namespace VeltoEngine
