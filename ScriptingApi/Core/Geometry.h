#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Attributes.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Vector.h"

// Rectangles, boxes, rays, planes, colours, layer masks and integer ranges of
// the managed API. Rect, Bounds, Color and Color32 are laid out as the
// engine's Rectf, AABB (centre, extents), ColorRGBAf and ColorRGBA32.
namespace VeltoEngine
{
struct Rect
{
    MANAGED_STRUCT(Rect)

    Rect() = default;
    constexpr Rect(float x, float y, float width, float height) : m_XMin(x), m_YMin(y), m_Width(width), m_Height(height) {}

    static Rect get_zero() { return Rect(0.0f, 0.0f, 0.0f, 0.0f); }
    static Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax) { return Rect(xmin, ymin, xmax - xmin, ymax - ymin); }
    void Set(float x, float y, float width, float height) { *this = Rect(x, y, width, height); }

    float get_x() const { return m_XMin; }
    void set_x(float value) { m_XMin = value; }
    float get_y() const { return m_YMin; }
    void set_y(float value) { m_YMin = value; }
    float get_width() const { return m_Width; }
    void set_width(float value) { m_Width = value; }
    float get_height() const { return m_Height; }
    void set_height(float value) { m_Height = value; }
    Vector2 get_position() const { return Vector2(m_XMin, m_YMin); }
    Vector2 get_min() const { return Vector2(m_XMin, m_YMin); }
    Vector2 get_max() const { return Vector2(get_xMax(), get_yMax()); }
    Vector2 get_size() const { return Vector2(m_Width, m_Height); }
    Vector2 get_center() const { return Vector2(m_XMin + m_Width * 0.5f, m_YMin + m_Height * 0.5f); }
    float get_xMin() const { return m_XMin; }
    float get_yMin() const { return m_YMin; }
    float get_xMax() const { return m_XMin + m_Width; }
    float get_yMax() const { return m_YMin + m_Height; }
    // Keeps xMax.
    void set_xMin(float value);
    void set_yMin(float value);
    // Keeps x.
    void set_xMax(float value) { m_Width = value - m_XMin; }
    void set_yMax(float value) { m_Height = value - m_YMin; }
    float get_left() const { return m_XMin; }
    float get_top() const { return m_YMin; }
    float get_right() const { return get_xMax(); }
    float get_bottom() const { return get_yMax(); }

    // Min edges inside, max edges outside; a negative size contains nothing.
    bool Contains(Vector2 point) const;
    bool Contains(Vector3 point) const { return Contains(Vector2(point.x, point.y)); }
    // Touching edges do not overlap.
    bool Overlaps(Rect other) const;
    bool Overlaps(Rect other, bool allowInverse) const;
    static Rect OrderMinMax(Rect rect);
    static bool op_Equality(Rect lhs, Rect rhs);
    static bool op_Inequality(Rect lhs, Rect rhs) { return !op_Equality(lhs, rhs); }
    friend bool operator==(Rect lhs, Rect rhs) { return op_Equality(lhs, rhs); }
    friend bool operator!=(Rect lhs, Rect rhs) { return op_Inequality(lhs, rhs); }

    int32_t GetHashCode() const;
    bool Equals(managed::Object* other) const;
    bool Equals(Rect other) const;
    managed::Ref<managed::String> ToString() const;

private:
    float m_XMin, m_YMin, m_Width, m_Height;
};
static_assert(sizeof(Rect) == 16);

struct Bounds
{
    MANAGED_STRUCT(Bounds)

    Bounds() = default;
    Bounds(Vector3 center, Vector3 size);

    Vector3 get_center() const { return m_Center; }
    void set_center(Vector3 value) { m_Center = value; }
    Vector3 get_extents() const { return m_Extents; }
    void set_extents(Vector3 value) { m_Extents = value; }
    Vector3 get_size() const { return Vector3::op_Multiply(m_Extents, 2.0f); }
    void set_size(Vector3 value) { m_Extents = Vector3::op_Multiply(value, 0.5f); }
    Vector3 get_min() const { return Vector3::op_Subtraction(m_Center, m_Extents); }
    Vector3 get_max() const { return Vector3::op_Addition(m_Center, m_Extents); }
    void SetMinMax(Vector3 min, Vector3 max);
    void Encapsulate(Vector3 point);
    // Through the engine: both faces inside.
    bool Contains(Vector3 point) const;
    static bool op_Equality(Bounds lhs, Bounds rhs);
    static bool op_Inequality(Bounds lhs, Bounds rhs) { return !op_Equality(lhs, rhs); }
    friend bool operator==(Bounds lhs, Bounds rhs) { return op_Equality(lhs, rhs); }
    friend bool operator!=(Bounds lhs, Bounds rhs) { return op_Inequality(lhs, rhs); }

    int32_t GetHashCode() const;
    bool Equals(managed::Object* other) const;
    bool Equals(Bounds other) const;
    managed::Ref<managed::String> ToString() const;

private:
    Vector3 m_Center;
    Vector3 m_Extents;
};
static_assert(sizeof(Bounds) == 24);

struct Ray
{
    MANAGED_STRUCT(Ray)

    Ray() = default;
    // The direction is stored normalised (zero when 1e-5 long or less).
    Ray(Vector3 origin, Vector3 direction) : m_Origin(origin), m_Direction(direction.get_normalized()) {}

    Vector3 get_origin() const { return m_Origin; }
    Vector3 get_direction() const { return m_Direction; }
    Vector3 GetPoint(float distance) const { return Vector3::op_Addition(m_Origin, Vector3::op_Multiply(m_Direction, distance)); }
    managed::Ref<managed::String> ToString() const;

private:
    Vector3 m_Origin;
    Vector3 m_Direction;
};
static_assert(sizeof(Ray) == 24);

// The points p with Dot(normal, p) + distance = 0.
struct Plane
{
    MANAGED_STRUCT(Plane)

    Plane() = default;
    Plane(Vector3 inNormal, Vector3 inPoint);

    Vector3 get_normal() const { return m_Normal; }
    float get_distance() const { return m_Distance; }
    // True for a hit in front of the origin; enter is the distance along the
    // ray (0 for a ray parallel to the plane, negative for a hit behind).
    bool Raycast(Ray ray, float& enter) const;
    managed::Ref<managed::String> ToString() const;

private:
    Vector3 m_Normal;
    float m_Distance;
};
static_assert(sizeof(Plane) == 16);

// Channels nominally 0 to 1, never clamped.
struct Color
{
    MANAGED_STRUCT(Color)

    float r, g, b, a;

    Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr Color(float r_, float g_, float b_) : r(r_), g(g_), b(b_), a(1.0f) {}

    static Color get_red() { return Color(1.0f, 0.0f, 0.0f, 1.0f); }
    static Color get_green() { return Color(0.0f, 1.0f, 0.0f, 1.0f); }
    static Color get_white() { return Color(1.0f, 1.0f, 1.0f, 1.0f); }
    static Color get_black() { return Color(0.0f, 0.0f, 0.0f, 1.0f); }
    static Color get_clear() { return Color(0.0f, 0.0f, 0.0f, 0.0f); }

    static Color op_Multiply(Color c, float d) { return Color(c.r * d, c.g * d, c.b * d, c.a * d); }
    static Color op_Division(Color c, float d) { return Color(c.r / d, c.g / d, c.b / d, c.a / d); }
    // t clamped to [0, 1]; alpha blended too.
    static Color Lerp(Color a, Color b, float t);
    static bool op_Equality(Color lhs, Color rhs) { return Vector4::op_Equality(op_ImplicitToVector4(lhs), op_ImplicitToVector4(rhs)); }
    static Vector4 op_ImplicitToVector4(Color c) { return Vector4(c.r, c.g, c.b, c.a); }
    static Color op_ImplicitFromVector4(Vector4 v) { return Color(v.x, v.y, v.z, v.w); }
    // The operators are the op_ members, so they give the same bits.
    friend Color operator*(Color c, float d) { return op_Multiply(c, d); }
    friend Color operator/(Color c, float d) { return op_Division(c, d); }
    friend bool operator==(Color lhs, Color rhs) { return op_Equality(lhs, rhs); }

    int32_t GetHashCode() const { return op_ImplicitToVector4(*this).GetHashCode(); }
    bool Equals(managed::Object* other) const;
    bool Equals(Color other) const { return op_ImplicitToVector4(*this).Equals(op_ImplicitToVector4(other)); }
    managed::Ref<managed::String> ToString() const;
};
static_assert(sizeof(Color) == 16);

struct Color32
{
    MANAGED_STRUCT(Color32)

    uint8_t r, g, b, a;

    Color32() = default;
    constexpr Color32(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}
    // Field by field, as for any value type (what a List<Color32> compares with).
    bool operator==(const Color32&) const = default;

    // Each channel clamped to [0, 1], times 255, truncated.
    static Color32 op_ImplicitFromColor(Color c);
    static Color op_ImplicitToColor(Color32 c);
    managed::Ref<managed::String> ToString() const;
};
static_assert(sizeof(Color32) == 4);

// Bit n set: layer n included.
struct LayerMask
{
    MANAGED_STRUCT(LayerMask)

    static int32_t op_ImplicitToInt(LayerMask mask) { return mask.m_Mask; }
    static LayerMask op_ImplicitFromInt(int32_t intVal)
    {
        LayerMask mask;
        mask.m_Mask = intVal;
        return mask;
    }
    // The layer registered under exactly that name; -1 when none is.
    static int32_t NameToLayer(managed::String* layerName);

private:
    int32_t m_Mask = 0;
};
static_assert(sizeof(LayerMask) == 4);

struct RangeInt
{
    MANAGED_STRUCT(RangeInt)

    int32_t start, length;

    RangeInt() = default;
    constexpr RangeInt(int32_t start_, int32_t length_) : start(start_), length(length_) {}
    // Wraps like managed integer addition.
    int32_t get_end() const { return static_cast<int32_t>(static_cast<uint32_t>(start) + static_cast<uint32_t>(length)); }
};
static_assert(sizeof(RangeInt) == 8);

// An inspector attribute: the range a float field is shown in.
class ValueLimitsAttribute final : public managed::Attribute
{
    MANAGED_CLASS(ValueLimitsAttribute, managed::Attribute)

public:
    ValueLimitsAttribute(float min, float max) : min(min), max(max) {}

    float min;
    float max;
};
} // namespace VeltoEngine
