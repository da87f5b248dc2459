/*
 * Declares float vectors of two, three and four components as plain value types, with the short
 * arithmetic inline and the longer or runtime-bound methods defined out of line. The op_ members
 * are the form published to managed code, and the C++ operators forward to them, so both sides
 * share one implementation. The vectors hold only their floats; shared constants such as zero and
 * one live in separate statics classes, which the static getters read. Those classes hold zeros
 * until their Initialize has run.
 */
#pragma once

#include <cmath>
#include <cstdint>

#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"

// The vector value types of the managed API. Their layouts are the engine's
// float records (Vector3 is the native Vector3f), so internal calls read and
// write them in place. Equality by operator is within 1e-10 on the squared
// distance; Equals is exact (NaN equal to NaN).
namespace VeltoEngine
{
// The conversions in Vector2 name Vector3 before it is defined, so they can only be declared
// there; their bodies need both types complete.
struct Vector3;

struct Vector2
{
    MANAGED_STRUCT(Vector2)

    float x, y;

    // Leaves the components unset: a plain local Vector2 v; holds indeterminate values, while
    // Vector2 v{}; holds zeros. The trivial constructor also keeps the type a plain record.
    Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    // System.IndexOutOfRangeException outside 0..1.
    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);

    // These read the statics object at run time, so unlike the constructor they cannot be used in
    // constant expressions.
    static Vector2 get_zero();
    static Vector2 get_one();
    static Vector2 get_up();
    static Vector2 get_right();

    static Vector2 Scale(Vector2 a, Vector2 b) { return Vector2(a.x * b.x, a.y * b.y); }
    // Positive for vectors less than 90 degrees apart, zero at a right angle and negative beyond
    // it: (1, 2) and (3, 4) give 3 + 8 = 11.
    static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    float get_magnitude() const;
    float SquaredLength() const { return x * x + y * y; }
    // Degrees in [0, 180]; 0 when either vector is zero.
    static float Angle(Vector2 from, Vector2 to);
    static float Distance(Vector2 a, Vector2 b);

    static Vector2 op_Addition(Vector2 a, Vector2 b) { return Vector2(a.x + b.x, a.y + b.y); }
    static Vector2 op_Subtraction(Vector2 a, Vector2 b) { return Vector2(a.x - b.x, a.y - b.y); }
    static Vector2 op_MultiplyVectors(Vector2 a, Vector2 b) { return Vector2(a.x * b.x, a.y * b.y); }
    // Float division raises nothing on a zero component: 1 / 0 gives infinity and 0 / 0 gives NaN.
    static Vector2 op_DivisionVectors(Vector2 a, Vector2 b) { return Vector2(a.x / b.x, a.y / b.y); }
    static Vector2 op_Multiply(Vector2 a, float d) { return Vector2(a.x * d, a.y * d); }
    static Vector2 op_MultiplyScalarFirst(float d, Vector2 a) { return Vector2(a.x * d, a.y * d); }
    static Vector2 op_Division(Vector2 a, float d) { return Vector2(a.x / d, a.y / d); }
    static bool op_Equality(Vector2 lhs, Vector2 rhs);
    // Being the negation of equality, it is true for a vector with a NaN component even when
    // compared with itself.
    static bool op_Inequality(Vector2 lhs, Vector2 rhs) { return !op_Equality(lhs, rhs); }
    static Vector2 op_ImplicitFromVector3(Vector3 v);
    static Vector3 op_ImplicitToVector3(Vector2 v);

    // The operators are the op_ members, so they give the same bits.
    friend Vector2 operator+(Vector2 a, Vector2 b) { return op_Addition(a, b); }
    friend Vector2 operator-(Vector2 a, Vector2 b) { return op_Subtraction(a, b); }
    friend Vector2 operator*(Vector2 a, Vector2 b) { return op_MultiplyVectors(a, b); }
    friend Vector2 operator/(Vector2 a, Vector2 b) { return op_DivisionVectors(a, b); }
    friend Vector2 operator*(Vector2 a, float d) { return op_Multiply(a, d); }
    friend Vector2 operator*(float d, Vector2 a) { return op_MultiplyScalarFirst(d, a); }
    friend Vector2 operator/(Vector2 a, float d) { return op_Division(a, d); }
    friend bool operator==(Vector2 lhs, Vector2 rhs) { return op_Equality(lhs, rhs); }
    friend bool operator!=(Vector2 lhs, Vector2 rhs) { return op_Inequality(lhs, rhs); }

    int32_t GetHashCode() const;
    // False for null and for an object of another class; otherwise the same answer as the typed
    // overload.
    bool Equals(managed::Object* other) const;
    bool Equals(Vector2 other) const;
    managed::Ref<managed::String> ToString() const;
};
// Two floats and no padding. A new member or a virtual method would change the layout shared with
// the engine, and the build stops here.
static_assert(sizeof(Vector2) == 8);

struct Vector3
{
    MANAGED_STRUCT(Vector3)

    float x, y, z;

    Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    // Puts the point in the plane z = 0, the same result as converting a Vector2.
    constexpr Vector3(float x_, float y_) : x(x_), y(y_), z(0.0f) {}

    // System.IndexOutOfRangeException outside 0..2.
    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);

    static Vector3 get_zero();
    static Vector3 get_one();
    static Vector3 get_up();
    static Vector3 get_down();
    static Vector3 get_left();
    static Vector3 get_right();
    static Vector3 get_forward();
    static Vector3 get_back();

    static Vector3 op_Addition(Vector3 a, Vector3 b) { return Vector3(a.x + b.x, a.y + b.y, a.z + b.z); }
    static Vector3 op_Subtraction(Vector3 a, Vector3 b) { return Vector3(a.x - b.x, a.y - b.y, a.z - b.z); }
    static Vector3 op_UnaryNegation(Vector3 a) { return Vector3(-a.x, -a.y, -a.z); }
    static Vector3 op_Multiply(Vector3 a, float d) { return Vector3(a.x * d, a.y * d, a.z * d); }
    static Vector3 op_MultiplyScalarFirst(float d, Vector3 a) { return Vector3(a.x * d, a.y * d, a.z * d); }
    // Divides each component directly instead of multiplying by 1 / d, which would round twice. A
    // d of 0 gives infinities or NaN, not an exception.
    static Vector3 op_Division(Vector3 a, float d) { return Vector3(a.x / d, a.y / d, a.z / d); }
    static bool op_Equality(Vector3 lhs, Vector3 rhs);
    static bool op_Inequality(Vector3 lhs, Vector3 rhs) { return !op_Equality(lhs, rhs); }

    // The operators are the op_ members, so they give the same bits.
    friend Vector3 operator+(Vector3 a, Vector3 b) { return op_Addition(a, b); }
    friend Vector3 operator-(Vector3 a, Vector3 b) { return op_Subtraction(a, b); }
    friend Vector3 operator-(Vector3 a) { return op_UnaryNegation(a); }
    friend Vector3 operator*(Vector3 a, float d) { return op_Multiply(a, d); }
    friend Vector3 operator*(float d, Vector3 a) { return op_MultiplyScalarFirst(d, a); }
    friend Vector3 operator/(Vector3 a, float d) { return op_Division(a, d); }
    friend bool operator==(Vector3 lhs, Vector3 rhs) { return op_Equality(lhs, rhs); }
    friend bool operator!=(Vector3 lhs, Vector3 rhs) { return op_Inequality(lhs, rhs); }

    static Vector3 Scale(Vector3 a, Vector3 b) { return Vector3(a.x * b.x, a.y * b.y, a.z * b.z); }
    static float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // At right angles to both inputs, and zero when they are parallel. The order sets the sign:
    // (1, 0, 0) and (0, 1, 0) give (0, 0, 1), and swapped they give (0, 0, -1).
    static Vector3 Cross(Vector3 a, Vector3 b) { return Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x); }
    float get_magnitude() const { return Magnitude(*this); }
    static float Magnitude(Vector3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
    float SquaredLength() const { return x * x + y * y + z * z; }
    // Does the same sum as SquaredLength, in a static form that can take the result of another
    // call directly.
    static float SqrMagnitude(Vector3 v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
    // Zero when the length is 1e-5 or less.
    static Vector3 Normalize(Vector3 v)
    {
        const float length = Magnitude(v);
        // Avoids dividing by zero or by a length lost in rounding. (0, 3, 4) has length 5 and
        // gives (0, 0.6, 0.8). A NaN length fails the test too and gives zero, so callers that
        // need a direction must be ready for a zero vector.
        if (length > 1e-5f)
            return op_Division(v, length);
        return Vector3(0.0f, 0.0f, 0.0f);
    }
    // Returns a new vector and leaves this one as it is.
    Vector3 get_normalized() const { return Normalize(*this); }
    static float Distance(Vector3 a, Vector3 b);
    // Returns the vector unchanged while its length is within maxLength; a longer one keeps its
    // direction.
    static Vector3 ClampMagnitude(Vector3 vector, float maxLength);
    // Zero when onNormal is (nearly) zero.
    static Vector3 Project(Vector3 vector, Vector3 onNormal);
    // Degrees in [0, 180]; 0 when either vector is zero.
    static float Angle(Vector3 from, Vector3 to);
    // Compares axis by axis: (1, 5, 0) and (3, 2, 0) give (1, 2, 0) for Min and (3, 5, 0) for Max.
    static Vector3 Min(Vector3 a, Vector3 b);
    static Vector3 Max(Vector3 a, Vector3 b);
    // t clamped to [0, 1].
    static Vector3 Lerp(Vector3 a, Vector3 b, float t);
    // Exactly target once it is within maxDistanceDelta.
    static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta);
    // Exactly target (and a zero velocity) where a step would pass it.
    static Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& currentVelocity, float smoothTime, float maxSpeed, float deltaTime);
    // The frame's delta time (Time.deltaTime); the first without a speed
    // limit.
    static Vector3 SmoothDampWithFrameTime(Vector3 current, Vector3 target, Vector3& currentVelocity, float smoothTime);
    static Vector3 SmoothDampWithFrameTimeAndMaxSpeed(Vector3 current, Vector3 target, Vector3& currentVelocity, float smoothTime,
                                                      float maxSpeed);
    // Through the engine: t clamped to [0, 1] there.
    static Vector3 Slerp(Vector3 a, Vector3 b, float t);
    // Limits the turn and the change of length separately, the first in radians although Angle
    // reports degrees.
    static Vector3 RotateTowards(Vector3 current, Vector3 target, float maxRadiansDelta, float maxMagnitudeDelta);
    // Both arguments are input and output, so pass copies if the original vectors are still
    // needed.
    static void OrthoNormalize(Vector3& normal, Vector3& tangent);

    int32_t GetHashCode() const;
    bool Equals(managed::Object* other) const;
    bool Equals(Vector3 other) const;
    managed::Ref<managed::String> ToString() const;
    // Each component with the numeric format.
    managed::Ref<managed::String> ToString(managed::String* format) const;
};
// Internal calls receive pointers to these records, so the size must stay at three packed floats.
static_assert(sizeof(Vector3) == 12);

struct Vector4
{
    MANAGED_STRUCT(Vector4)

    float x, y, z, w;

    Vector4() = default;
    constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    // System.IndexOutOfRangeException outside 0..3.
    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);

    static Vector4 get_zero();
    static Vector4 get_one();

    static float Dot(Vector4 a, Vector4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    float SquaredLength() const { return x * x + y * y + z * z + w * w; }
    // Forwards to the instance method, so the two cannot drift apart.
    static float SqrMagnitude(Vector4 v) { return v.SquaredLength(); }
    static Vector4 op_Subtraction(Vector4 a, Vector4 b) { return Vector4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
    static Vector4 op_Multiply(Vector4 a, float d) { return Vector4(a.x * d, a.y * d, a.z * d, a.w * d); }
    static Vector4 op_Division(Vector4 a, float d) { return Vector4(a.x / d, a.y / d, a.z / d, a.w / d); }
    static bool op_Equality(Vector4 lhs, Vector4 rhs);
    static bool op_Inequality(Vector4 lhs, Vector4 rhs) { return !op_Equality(lhs, rhs); }
    // Fills z and w with 0, so (1, 2) becomes (1, 2, 0, 0). Where w should be 1, the caller must
    // set it.
    static Vector4 op_ImplicitFromVector2(Vector2 v) { return Vector4(v.x, v.y, 0.0f, 0.0f); }

    // The operators are the op_ members, so they give the same bits.
    friend Vector4 operator-(Vector4 a, Vector4 b) { return op_Subtraction(a, b); }
    friend Vector4 operator*(Vector4 a, float d) { return op_Multiply(a, d); }
    friend Vector4 operator/(Vector4 a, float d) { return op_Division(a, d); }
    friend bool operator==(Vector4 lhs, Vector4 rhs) { return op_Equality(lhs, rhs); }
    friend bool operator!=(Vector4 lhs, Vector4 rhs) { return op_Inequality(lhs, rhs); }

    int32_t GetHashCode() const;
    bool Equals(managed::Object* other) const;
    bool Equals(Vector4 other) const;
    managed::Ref<managed::String> ToString() const;
};
// Four packed floats. The check covers the size only, so the order x, y, z, w must be kept by
// hand.
static_assert(sizeof(Vector4) == 16);

// The vectors' static read-only instances, in their declaration order.
class Vector2Statics final : public managed::Object
{
    MANAGED_CLASS(Vector2Statics, managed::Object)

public:
    // Assigns every constant below. A member added without a line there would stay zero.
    void Initialize();

    // The empty braces matter: the defaulted vector constructor would otherwise leave the
    // components unset.
    Vector2 zeroVector{};
    Vector2 oneVector{};
    Vector2 upVector{};
    Vector2 downVector{};
    Vector2 leftVector{};
    Vector2 rightVector{};
    Vector2 positiveInfinityVector{};
    Vector2 negativeInfinityVector{};
};

class Vector3Statics final : public managed::Object
{
    MANAGED_CLASS(Vector3Statics, managed::Object)

public:
    // As for Vector2Statics, this must run before the getters of Vector3 return their intended
    // values.
    void Initialize();

    Vector3 zeroVector{};
    Vector3 oneVector{};
    Vector3 upVector{};
    Vector3 downVector{};
    Vector3 leftVector{};
    Vector3 rightVector{};
    // The two z directions exist only for Vector3; the x and y directions have counterparts in
    // Vector2Statics.
    Vector3 forwardVector{};
    Vector3 backVector{};
    Vector3 positiveInfinityVector{};
    Vector3 negativeInfinityVector{};
};

class Vector4Statics final : public managed::Object
{
    MANAGED_CLASS(Vector4Statics, managed::Object)

public:
    void Initialize();

    // Vector4 has no direction constants, so its Initialize sets just these.
    Vector4 zeroVector{};
    Vector4 oneVector{};
    Vector4 positiveInfinityVector{};
    Vector4 negativeInfinityVector{};
};
} // namespace VeltoEngine
