/*
 * Implements the out-of-line parts of the two-, three- and four-component float vectors and
 * publishes all three to the managed runtime. Each vector's Describe lists its fields, properties
 * and methods under managed names, and a companion statics object holds the shared constants that
 * the static getters read once Initialize has filled them. Angles, boxed equality and fixed-format
 * text go through private helpers at the top, so the types that share them behave alike. Spherical
 * interpolation, rotation towards a target and orthonormalizing are handed to the engine through
 * internal call slots; the rest of the math runs here in plain C++.
 */
#include "ScriptingApi/Core/Vector.h"

#include <cmath>
#include <limits>

#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Mathf.h"

namespace VeltoEngine
{
namespace
{
using managed::InternalCallSlot;
using managed::Ref;

// The template lists the C++ parameters and the string the managed ones, in the same order: a
// Vector3& is a pointer and a System.Single a float. If one side changes, the other must follow.
// The last pointer receives the result.
InternalCallSlot<void(Vector3*, Vector3*, float, Vector3*)> s_Vector3Slerp(
    "VeltoEngine.Vector3::Slerp_Injected(VeltoEngine.Vector3&,VeltoEngine.Vector3&,System.Single,VeltoEngine.Vector3&)");
// The two floats are the limits on the turn, in radians, and on the change of length, in the order
// RotateTowards passes them.
InternalCallSlot<void(Vector3*, Vector3*, float, float, Vector3*)> s_Vector3RotateTowards(
    "VeltoEngine.Vector3::RotateTowards_Injected(VeltoEngine.Vector3&,VeltoEngine.Vector3&,System.Single,System.Single,"
    "VeltoEngine.Vector3&)");
// There is no separate result pointer: both vectors go in by address and the results come back
// through them.
InternalCallSlot<void(Vector3*, Vector3*)> s_Vector3OrthoNormalize(
    "VeltoEngine.Vector3::OrthoNormalize2(VeltoEngine.Vector3&,VeltoEngine.Vector3&)");

// Compared with a squared distance, which spares a square root: just under 1e-10 squared is about
// 1e-5 in length. Points 0.000009 apart give 8.1e-11 and count as equal; points 0.00002 apart give
// 4e-10 and do not.
constexpr float kVectorEqualityThreshold = 9.9999994e-11f;
// 180 divided by pi, to turn the radians of an arc cosine into degrees.
constexpr float kVectorDegreesPerRadian = 57.29578f;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Being noreturn, it lets the default cases of the indexers end without a return value or a break.
[[noreturn]] void RaiseVectorIndex(const char* message)
{
    managed::Raise<managed::IndexOutOfRangeException>(message);
}

// The angle between two vectors from their dot product and squared lengths.
float VectorAngleDegrees(float dot, float squaredFrom, float squaredTo)
{
    // The root of the product of the squared lengths is the product of the lengths, so one square
    // root does the work of two.
    const float denominator = std::sqrt(squaredFrom * squaredTo);
    // A zero vector makes the denominator 0, and the division below would give NaN. Very short
    // vectors whose lengths multiply to less than 1e-15 report 0 degrees as well.
    if (denominator < 1e-15f)
        return 0.0f;
    // Rounding can push the ratio for parallel vectors slightly past 1, where an arc cosine is
    // NaN, so it is clamped first. For (1, 0) and (0, 1) the dot is 0, the ratio is 0 and the
    // result is about 90.
    return Mathf::Acos(Mathf::Clamp(dot / denominator, -1.0f, 1.0f)) * kVectorDegreesPerRadian;
}

// Serves the Equals(Object) of all three vectors. It passes the unboxed value to the typed Equals,
// so the two overloads agree; the tolerance of the == operator plays no part.
template <class V> bool EqualsBoxedVector(const V& self, managed::Object* other)
{
    // The class must match exactly, and this is checked before unboxing because the object's data
    // is then read as a V. Null or a boxed vector of another size is simply unequal and raises
    // nothing.
    if (other == nullptr || other->GetClass() != V::StaticClass())
        return false;
    return self.Equals(managed::Unbox<V>(other));
}

// One overload per component count; the format may use the placeholders from {0} up to that count
// less one.
Ref<managed::String> FormatVectorText(const char* format, float x, float y)
{
    // The temporary Ref lives to the end of the full expression, so the raw pointer from Get is
    // used only while its Ref still exists.
    return managed::Strings::Format(managed::String::Create(format).Get(), x, y);
}
Ref<managed::String> FormatVectorText(const char* format, float x, float y, float z)
{
    return managed::Strings::Format(managed::String::Create(format).Get(), x, y, z);
}
Ref<managed::String> FormatVectorText(const char* format, float x, float y, float z, float w)
{
    return managed::Strings::Format(managed::String::Create(format).Get(), x, y, z, w);
}
} // namespace

// ---- Vector2 ----

void Vector2::Describe(managed::ClassBuilder<Vector2>& d)
{
    using namespace managed;
    // Shared flags of the static members. The operators add kMethodSpecialName, which is how .NET
    // marks op_ methods.
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    d.Name("VeltoEngine", "Vector2", "VeltoEngine.CoreModule.dll").Serializable();
    d.Field("x", &Vector2::x, kFieldPublic);
    d.Field("y", &Vector2::y, kFieldPublic);
    // The constants appear as private read-only statics of Vector2, but their storage is in
    // Vector2Statics, hence the pointers to members of that class.
    d.StaticField("zeroVector", &Vector2Statics::zeroVector, kFieldPrivate | kFieldInitOnly);
    d.StaticField("oneVector", &Vector2Statics::oneVector, kFieldPrivate | kFieldInitOnly);
    d.StaticField("upVector", &Vector2Statics::upVector, kFieldPrivate | kFieldInitOnly);
    d.StaticField("downVector", &Vector2Statics::downVector, kFieldPrivate | kFieldInitOnly);
    d.StaticField("leftVector", &Vector2Statics::leftVector, kFieldPrivate | kFieldInitOnly);
    d.StaticField("rightVector", &Vector2Statics::rightVector, kFieldPrivate | kFieldInitOnly);
    d.StaticField("positiveInfinityVector", &Vector2Statics::positiveInfinityVector, kFieldPrivate | kFieldInitOnly);
    d.StaticField("negativeInfinityVector", &Vector2Statics::negativeInfinityVector, kFieldPrivate | kFieldInitOnly);
    // The getter and setter together form the managed indexer, which .NET names Item by
    // convention.
    d.Property<&Vector2::get_Item, &Vector2::set_Item>("Item").Params({"index"});
    d.Property<&Vector2::get_zero>("zero", kStatic);
    d.Property<&Vector2::get_one>("one", kStatic);
    d.Property<&Vector2::get_up>("up", kStatic);
    d.Property<&Vector2::get_right>("right", kStatic);
    d.Property<&Vector2::get_magnitude>("magnitude");
    // The managed name differs from the C++ one. Managed callers bind to the string, so
    // SquaredLength can be renamed in C++ without touching them, but the string cannot.
    d.Method<&Vector2::SquaredLength>("SqrMagnitude");
    d.Method<&Vector2::Scale>("Scale", kStatic).Params({"a", "b"});
    d.Method<&Vector2::Dot>("Dot", kStatic).Params({"lhs", "rhs"});
    d.Method<&Vector2::Angle>("Angle", kStatic).Params({"from", "to"});
    d.Method<&Vector2::Distance>("Distance", kStatic).Params({"a", "b"});
    d.Method<&Vector2::op_Addition>("op_Addition", kStatic | kMethodSpecialName).Params({"a", "b"});
    d.Method<&Vector2::op_Subtraction>("op_Subtraction", kStatic | kMethodSpecialName).Params({"a", "b"});
    // Three C++ functions share the managed name op_Multiply and are told apart by their parameter
    // types: vector by vector, vector by scalar and scalar by vector.
    d.Method<&Vector2::op_MultiplyVectors>("op_Multiply", kStatic | kMethodSpecialName).Params({"a", "b"});
    d.Method<&Vector2::op_DivisionVectors>("op_Division", kStatic | kMethodSpecialName).Params({"a", "b"});
    d.Method<&Vector2::op_Multiply>("op_Multiply", kStatic | kMethodSpecialName).Params({"a", "d"});
    d.Method<&Vector2::op_MultiplyScalarFirst>("op_Multiply", kStatic | kMethodSpecialName).Params({"d", "a"});
    d.Method<&Vector2::op_Division>("op_Division", kStatic | kMethodSpecialName).Params({"a", "d"});
    d.Method<&Vector2::op_Equality>("op_Equality", kStatic | kMethodSpecialName).Params({"lhs", "rhs"});
    d.Method<&Vector2::op_Inequality>("op_Inequality", kStatic | kMethodSpecialName).Params({"lhs", "rhs"});
    // Both conversions are called op_Implicit; one takes a Vector3 and returns a Vector2, the
    // other goes the opposite way.
    d.Method<&Vector2::op_ImplicitFromVector3>("op_Implicit", kStatic | kMethodSpecialName).Params({"v"});
    d.Method<&Vector2::op_ImplicitToVector3>("op_Implicit", kStatic | kMethodSpecialName).Params({"v"});
    d.Method<&Vector2::GetHashCode>("GetHashCode", kMethodPublic | kMethodVirtual);
    // Equals is overloaded, so the signature is spelled out to pick the function meant. Only the
    // Object form is marked virtual, like GetHashCode and ToString.
    d.Method<bool(managed::Object*) const, &Vector2::Equals>("Equals", kMethodPublic | kMethodVirtual).Params({"other"});
    d.Method<bool(Vector2) const, &Vector2::Equals>("Equals").Params({"other"});
    d.Method<&Vector2::ToString>("ToString", kMethodPublic | kMethodVirtual);
}
MANAGED_CLASS_DEFINE(Vector2)

void Vector2Statics::Describe(managed::ClassBuilder<Vector2Statics>& d)
{
    using namespace managed;
    // The slash is the .NET IL notation for a nested type, so this names Statics inside Vector2.
    d.Name("VeltoEngine", "Vector2/Statics", "VeltoEngine.CoreModule.dll");
    // These are ordinary members in C++ but are described as static. Each constant appears in four
    // places: the member, Initialize, this list and Vector2::Describe. Keep them in step when
    // adding one.
    d.Field("zeroVector", &Vector2Statics::zeroVector, kFieldPrivate | kFieldStatic);
    d.Field("oneVector", &Vector2Statics::oneVector, kFieldPrivate | kFieldStatic);
    d.Field("upVector", &Vector2Statics::upVector, kFieldPrivate | kFieldStatic);
    d.Field("downVector", &Vector2Statics::downVector, kFieldPrivate | kFieldStatic);
    d.Field("leftVector", &Vector2Statics::leftVector, kFieldPrivate | kFieldStatic);
    d.Field("rightVector", &Vector2Statics::rightVector, kFieldPrivate | kFieldStatic);
    d.Field("positiveInfinityVector", &Vector2Statics::positiveInfinityVector, kFieldPrivate | kFieldStatic);
    d.Field("negativeInfinityVector", &Vector2Statics::negativeInfinityVector, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(Vector2Statics)

void Vector2Statics::Initialize()
{
    // The members start as zeros from their initializers, so the constants have their real values
    // only after this method has run.
    zeroVector = Vector2(0.0f, 0.0f);
    oneVector = Vector2(1.0f, 1.0f);
    upVector = Vector2(0.0f, 1.0f);
    downVector = Vector2(0.0f, -1.0f);
    leftVector = Vector2(-1.0f, 0.0f);
    rightVector = Vector2(1.0f, 0.0f);
    positiveInfinityVector = Vector2(kInfinity, kInfinity);
    negativeInfinityVector = Vector2(-kInfinity, -kInfinity);
}

// Returns a copy of the component; changing it does not change the vector, which is what set_Item
// is for.
float Vector2::get_Item(int32_t index) const
{
    switch (index)
    {
        case 0: return x;
        case 1: return y;
        default: RaiseVectorIndex("Invalid Vector2 index: use 0 (x) or 1 (y).");
    }
}

// A bad index raises before anything is written, so the vector keeps its old components.
void Vector2::set_Item(int32_t index, float value)
{
    switch (index)
    {
        case 0: x = value; break;
        case 1: y = value; break;
        default: RaiseVectorIndex("Invalid Vector2 index: use 0 (x) or 1 (y).");
    }
}

// Returns a copy, so a caller that changes its vector leaves the shared constant alone. The other
// static getters of the three types work the same way.
Vector2 Vector2::get_zero()
{
    return managed::GetStatics<Vector2Statics>()->zeroVector;
}

Vector2 Vector2::get_one()
{
    return managed::GetStatics<Vector2Statics>()->oneVector;
}

Vector2 Vector2::get_up()
{
    return managed::GetStatics<Vector2Statics>()->upVector;
}

Vector2 Vector2::get_right()
{
    return managed::GetStatics<Vector2Statics>()->rightVector;
}

// For (3, 4) this is the root of 9 + 16, which is 5. SquaredLength is cheaper where lengths are
// only compared.
float Vector2::get_magnitude() const
{
    return std::sqrt(x * x + y * y);
}

// The inputs need not have unit length, since the helper divides by both lengths: (2, 0) and (0,
// 5) give about 90. The angle has no sign, so swapping the arguments gives the same result.
float Vector2::Angle(Vector2 from, Vector2 to)
{
    return VectorAngleDegrees(Dot(from, to), from.SquaredLength(), to.SquaredLength());
}

float Vector2::Distance(Vector2 a, Vector2 b)
{
    return op_Subtraction(a, b).get_magnitude();
}

// Because of the tolerance this is not transitive: a can equal b and b equal c while a and c are
// too far apart. A NaN component, or infinities of the same sign, make the difference NaN and the
// result false.
bool Vector2::op_Equality(Vector2 lhs, Vector2 rhs)
{
    return op_Subtraction(lhs, rhs).SquaredLength() < kVectorEqualityThreshold;
}

// Drops z without a check: (1, 2, 3) becomes (1, 2), and converting back gives (1, 2, 0).
Vector2 Vector2::op_ImplicitFromVector3(Vector3 v)
{
    return Vector2(v.x, v.y);
}

Vector3 Vector2::op_ImplicitToVector3(Vector2 v)
{
    return Vector3(v.x, v.y, 0.0f);
}

// The shift makes the order of the components count. Without it equal components would cancel
// under XOR, and (3, 3) and (5, 5) would both hash to 0. The hash goes with Equals: vectors that
// match only by == can have different hashes.
int32_t Vector2::GetHashCode() const
{
    return math_detail::HashFloat(x) ^ (math_detail::HashFloat(y) << 2);
}

bool Vector2::Equals(managed::Object* other) const
{
    return EqualsBoxedVector(*this, other);
}

// Works without a tolerance: vectors whose x differs by 0.000001 are equal by == but not here.
bool Vector2::Equals(Vector2 other) const
{
    return math_detail::SameFloat(x, other.x) && math_detail::SameFloat(y, other.y);
}

// Shows two decimals, so (1, 2.5) reads as (1.00, 2.50). Small differences vanish in the text,
// which makes it unfit for storing exact values.
Ref<managed::String> Vector2::ToString() const
{
    return FormatVectorText("({0:F2}, {1:F2})", x, y);
}

// ---- Vector3 ----

void Vector3::Describe(managed::ClassBuilder<Vector3>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    d.Name("VeltoEngine", "Vector3", "VeltoEngine.CoreModule.dll").Serializable();
    d.Field("x", &Vector3::x, kFieldPublic);
    d.Field("y", &Vector3::y, kFieldPublic);
    d.Field("z", &Vector3::z, kFieldPublic);
    // Ten constants are listed, and eight of them have a public getter below. The two infinity
    // vectors are described as private fields alone.
    d.StaticField("zeroVector", &Vector3Statics::zeroVector, kFieldPrivate | kFieldInitOnly);
    d.StaticField("oneVector", &Vector3Statics::oneVector, kFieldPrivate | kFieldInitOnly);
    d.StaticField("upVector", &Vector3Statics::upVector, kFieldPrivate | kFieldInitOnly);
    d.StaticField("downVector", &Vector3Statics::downVector, kFieldPrivate | kFieldInitOnly);
    d.StaticField("leftVector", &Vector3Statics::leftVector, kFieldPrivate | kFieldInitOnly);
    d.StaticField("rightVector", &Vector3Statics::rightVector, kFieldPrivate | kFieldInitOnly);
    d.StaticField("forwardVector", &Vector3Statics::forwardVector, kFieldPrivate | kFieldInitOnly);
    d.StaticField("backVector", &Vector3Statics::backVector, kFieldPrivate | kFieldInitOnly);
    d.StaticField("positiveInfinityVector", &Vector3Statics::positiveInfinityVector, kFieldPrivate | kFieldInitOnly);
    d.StaticField("negativeInfinityVector", &Vector3Statics::negativeInfinityVector, kFieldPrivate | kFieldInitOnly);
    d.Property<&Vector3::get_Item, &Vector3::set_Item>("Item").Params({"index"});
    d.Property<&Vector3::get_zero>("zero", kStatic);
    d.Property<&Vector3::get_one>("one", kStatic);
    d.Property<&Vector3::get_up>("up", kStatic);
    d.Property<&Vector3::get_down>("down", kStatic);
    d.Property<&Vector3::get_left>("left", kStatic);
    d.Property<&Vector3::get_right>("right", kStatic);
    d.Property<&Vector3::get_forward>("forward", kStatic);
    d.Property<&Vector3::get_back>("back", kStatic);
    d.Property<&Vector3::get_magnitude>("magnitude");
    d.Property<&Vector3::get_normalized>("normalized");
    // This instance form takes no argument, while the static SqrMagnitude further down takes the
    // vector, so both can share one managed name.
    d.Method<&Vector3::SquaredLength>("SqrMagnitude");
    d.Method<&Vector3::op_Addition>("op_Addition", kStatic | kMethodSpecialName).Params({"a", "b"});
    d.Method<&Vector3::op_Subtraction>("op_Subtraction", kStatic | kMethodSpecialName).Params({"a", "b"});
    d.Method<&Vector3::op_UnaryNegation>("op_UnaryNegation", kStatic | kMethodSpecialName).Params({"a"});
    d.Method<&Vector3::op_Multiply>("op_Multiply", kStatic | kMethodSpecialName).Params({"a", "d"});
    d.Method<&Vector3::op_MultiplyScalarFirst>("op_Multiply", kStatic | kMethodSpecialName).Params({"d", "a"});
    d.Method<&Vector3::op_Division>("op_Division", kStatic | kMethodSpecialName).Params({"a", "d"});
    d.Method<&Vector3::op_Equality>("op_Equality", kStatic | kMethodSpecialName).Params({"lhs", "rhs"});
    d.Method<&Vector3::op_Inequality>("op_Inequality", kStatic | kMethodSpecialName).Params({"lhs", "rhs"});
    d.Method<&Vector3::Scale>("Scale", kStatic).Params({"a", "b"});
    d.Method<&Vector3::Dot>("Dot", kStatic).Params({"lhs", "rhs"});
    // Params gives the names managed code sees, which need not match C++: Cross, Min and Max call
    // theirs a and b in the declarations.
    d.Method<&Vector3::Cross>("Cross", kStatic).Params({"lhs", "rhs"});
    d.Method<&Vector3::Magnitude>("Magnitude", kStatic).Params({"vector"});
    d.Method<&Vector3::SqrMagnitude>("SqrMagnitude", kStatic).Params({"vector"});
    d.Method<&Vector3::Normalize>("Normalize", kStatic).Params({"value"});
    d.Method<&Vector3::Distance>("Distance", kStatic).Params({"a", "b"});
    d.Method<&Vector3::ClampMagnitude>("ClampMagnitude", kStatic).Params({"vector", "maxLength"});
    d.Method<&Vector3::Project>("Project", kStatic).Params({"vector", "onNormal"});
    d.Method<&Vector3::Angle>("Angle", kStatic).Params({"from", "to"});
    d.Method<&Vector3::Min>("Min", kStatic).Params({"lhs", "rhs"});
    d.Method<&Vector3::Max>("Max", kStatic).Params({"lhs", "rhs"});
    d.Method<&Vector3::Lerp>("Lerp", kStatic).Params({"a", "b", "t"});
    d.Method<&Vector3::MoveTowards>("MoveTowards", kStatic).Params({"current", "target", "maxDistanceDelta"});
    // Three C++ functions become overloads of one managed SmoothDamp, with six, five and four
    // parameters. The shorter ones fill in the frame time and, for the shortest, the speed limit.
    d.Method<&Vector3::SmoothDamp>("SmoothDamp", kStatic)
        .Params({"current", "target", "currentVelocity", "smoothTime", "maxSpeed", "deltaTime"});
    d.Method<&Vector3::SmoothDampWithFrameTimeAndMaxSpeed>("SmoothDamp", kStatic)
        .Params({"current", "target", "currentVelocity", "smoothTime", "maxSpeed"});
    d.Method<&Vector3::SmoothDampWithFrameTime>("SmoothDamp", kStatic).Params({"current", "target", "currentVelocity", "smoothTime"});
    d.Method<&Vector3::Slerp>("Slerp", kStatic).Params({"a", "b", "t"});
    d.Method<&Vector3::RotateTowards>("RotateTowards", kStatic).Params({"current", "target", "maxRadiansDelta", "maxMagnitudeDelta"});
    d.Method<&Vector3::OrthoNormalize>("OrthoNormalize", kStatic).Params({"normal", "tangent"});
    d.Method<&Vector3::GetHashCode>("GetHashCode", kMethodPublic | kMethodVirtual);
    d.Method<bool(managed::Object*) const, &Vector3::Equals>("Equals", kMethodPublic | kMethodVirtual).Params({"other"});
    d.Method<bool(Vector3) const, &Vector3::Equals>("Equals").Params({"other"});
    // ToString is overloaded too, so the signature selects the function. The form without a format
    // is the virtual one.
    d.Method<Ref<managed::String>() const, &Vector3::ToString>("ToString", kMethodPublic | kMethodVirtual);
    d.Method<Ref<managed::String>(managed::String*) const, &Vector3::ToString>("ToString").Params({"format"});
}
MANAGED_CLASS_DEFINE(Vector3)

void Vector3Statics::Describe(managed::ClassBuilder<Vector3Statics>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "Vector3/Statics", "VeltoEngine.CoreModule.dll");
    // The names and members must stay in step with the StaticField entries in Vector3::Describe,
    // which refer to the same storage.
    d.Field("zeroVector", &Vector3Statics::zeroVector, kFieldPrivate | kFieldStatic);
    d.Field("oneVector", &Vector3Statics::oneVector, kFieldPrivate | kFieldStatic);
    d.Field("upVector", &Vector3Statics::upVector, kFieldPrivate | kFieldStatic);
    d.Field("downVector", &Vector3Statics::downVector, kFieldPrivate | kFieldStatic);
    d.Field("leftVector", &Vector3Statics::leftVector, kFieldPrivate | kFieldStatic);
    d.Field("rightVector", &Vector3Statics::rightVector, kFieldPrivate | kFieldStatic);
    d.Field("forwardVector", &Vector3Statics::forwardVector, kFieldPrivate | kFieldStatic);
    d.Field("backVector", &Vector3Statics::backVector, kFieldPrivate | kFieldStatic);
    d.Field("positiveInfinityVector", &Vector3Statics::positiveInfinityVector, kFieldPrivate | kFieldStatic);
    d.Field("negativeInfinityVector", &Vector3Statics::negativeInfinityVector, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(Vector3Statics)

void Vector3Statics::Initialize()
{
    zeroVector = Vector3(0.0f, 0.0f, 0.0f);
    oneVector = Vector3(1.0f, 1.0f, 1.0f);
    upVector = Vector3(0.0f, 1.0f, 0.0f);
    downVector = Vector3(0.0f, -1.0f, 0.0f);
    leftVector = Vector3(-1.0f, 0.0f, 0.0f);
    rightVector = Vector3(1.0f, 0.0f, 0.0f);
    // With x to the right and y up, z points forward, so Cross of right and up gives forward. Code
    // that mixes these constants relies on that layout.
    forwardVector = Vector3(0.0f, 0.0f, 1.0f);
    backVector = Vector3(0.0f, 0.0f, -1.0f);
    positiveInfinityVector = Vector3(kInfinity, kInfinity, kInfinity);
    negativeInfinityVector = Vector3(-kInfinity, -kInfinity, -kInfinity);
}

float Vector3::get_Item(int32_t index) const
{
    switch (index)
    {
        case 0: return x;
        case 1: return y;
        case 2: return z;
        default: RaiseVectorIndex("Invalid Vector3 index: use 0 (x), 1 (y) or 2 (z).");
    }
}

// Changes one component in place and leaves the others; as with Vector2, an index out of range
// raises before any write.
void Vector3::set_Item(int32_t index, float value)
{
    switch (index)
    {
        case 0: x = value; break;
        case 1: y = value; break;
        case 2: z = value; break;
        default: RaiseVectorIndex("Invalid Vector3 index: use 0 (x), 1 (y) or 2 (z).");
    }
}

Vector3 Vector3::get_zero()
{
    return managed::GetStatics<Vector3Statics>()->zeroVector;
}

Vector3 Vector3::get_one()
{
    return managed::GetStatics<Vector3Statics>()->oneVector;
}

Vector3 Vector3::get_up()
{
    return managed::GetStatics<Vector3Statics>()->upVector;
}

Vector3 Vector3::get_down()
{
    return managed::GetStatics<Vector3Statics>()->downVector;
}

Vector3 Vector3::get_left()
{
    return managed::GetStatics<Vector3Statics>()->leftVector;
}

Vector3 Vector3::get_right()
{
    return managed::GetStatics<Vector3Statics>()->rightVector;
}

Vector3 Vector3::get_forward()
{
    return managed::GetStatics<Vector3Statics>()->forwardVector;
}

Vector3 Vector3::get_back()
{
    return managed::GetStatics<Vector3Statics>()->backVector;
}

// The squared differences add up over the axes: 0.000008 on x alone gives 6.4e-11 and passes, but
// the same on both x and y gives 1.28e-10 and fails.
bool Vector3::op_Equality(Vector3 lhs, Vector3 rhs)
{
    return SqrMagnitude(op_Subtraction(lhs, rhs)) < kVectorEqualityThreshold;
}

// Uses the formula of Magnitude written out on the difference. For (1, 2, 3) and (1, 5, 7) the
// differences are 0, -3 and -4, so the distance is 5.
float Vector3::Distance(Vector3 a, Vector3 b)
{
    const Vector3 difference(a.x - b.x, a.y - b.y, a.z - b.z);
    return std::sqrt(difference.x * difference.x + difference.y * difference.y + difference.z * difference.z);
}

// Shortens the vector without turning it: (3, 4, 0) with a limit of 2.5 has 25 > 6.25, normalizes
// to (0.6, 0.8, 0) and becomes (1.5, 2, 0). The limit should be zero or more, because squaring
// hides its sign.
Vector3 Vector3::ClampMagnitude(Vector3 vector, float maxLength)
{
    // Comparing squares means a vector within the limit costs no square root. An infinite limit
    // stays infinite when squared, so the vector comes back unchanged; SmoothDampWithFrameTime
    // relies on this.
    if (SqrMagnitude(vector) > maxLength * maxLength)
        return op_Multiply(vector.get_normalized(), maxLength);
    return vector;
}

// Gives the part of vector that lies along onNormal. Dividing by the squared length means onNormal
// need not be normalized: (2, 3, 0) onto (0, 2, 0) has dot 6 and squared 4, so y is 2 * 6 / 4 = 3
// and the result is (0, 3, 0).
Vector3 Vector3::Project(Vector3 vector, Vector3 onNormal)
{
    const float squared = Dot(onNormal, onNormal);
    // Without this test a zero onNormal would lead to 0 / 0 and a vector of NaNs.
    if (squared < Mathf::Epsilon())
        return Vector3(0.0f, 0.0f, 0.0f);
    const float dot = Dot(vector, onNormal);
    return Vector3(onNormal.x * dot / squared, onNormal.y * dot / squared, onNormal.z * dot / squared);
}

// Shares the helper with Vector2, so the cutoff for very short vectors and the clamp before the
// arc cosine are the same.
float Vector3::Angle(Vector3 from, Vector3 to)
{
    return VectorAngleDegrees(Dot(from, to), SqrMagnitude(from), SqrMagnitude(to));
}

// Works on each axis by itself, so the result may be neither input but the low corner of the box
// that spans them.
Vector3 Vector3::Min(Vector3 a, Vector3 b)
{
    return Vector3(Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z));
}

Vector3 Vector3::Max(Vector3 a, Vector3 b)
{
    return Vector3(Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z));
}

// Moves from a by the fraction t of the way to b: 10 to 20 at 0.25 gives 12.5. At t = 1 it
// computes a + (b - a), which rounding can leave slightly off b.
Vector3 Vector3::Lerp(Vector3 a, Vector3 b, float t)
{
    // Keeps the result between the end points: a t of 3 is treated as 1, and a negative t as 0.
    t = Mathf::Clamp01(t);
    return Vector3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}

// Takes a step of fixed length along the line to target: from (0, 0, 0) to (3, 4, 0) with a step
// of 2 the distance is 5, and the result is (1.2, 1.6, 0). A negative step moves away from target.
Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta)
{
    const Vector3 delta = op_Subtraction(target, current);
    const float distance = Magnitude(delta);
    // The first test stops the step from passing target. The second is true only for a distance of
    // zero, which matters when the step is negative, as the division below would then be 0 / 0.
    if (distance <= maxDistanceDelta || distance < 1.4e-45f)
        return target;
    return Vector3(current.x + delta.x / distance * maxDistanceDelta, current.y + delta.y / distance * maxDistanceDelta,
                   current.z + delta.z / distance * maxDistanceDelta);
}

// The infinite speed makes the limit in SmoothDamp infinite too, so ClampMagnitude leaves the
// change as it is.
Vector3 Vector3::SmoothDampWithFrameTime(Vector3 current, Vector3 target, Vector3& currentVelocity, float smoothTime)
{
    return SmoothDamp(current, target, currentVelocity, smoothTime, std::numeric_limits<float>::infinity(), Time::get_deltaTime());
}

// Keeps the caller's speed limit and takes only the time step from the current frame.
Vector3 Vector3::SmoothDampWithFrameTimeAndMaxSpeed(Vector3 current, Vector3 target, Vector3& currentVelocity, float smoothTime, float maxSpeed)
{
    return SmoothDamp(current, target, currentVelocity, smoothTime, maxSpeed, Time::get_deltaTime());
}

// Eases current towards target like a damped spring. The caller must keep currentVelocity between
// calls, since it carries the motion from one step to the next. On one axis from 0 to 10 at rest,
// with smoothTime 1, deltaTime 0.5 and no limit: omega is 2, x is 1, exp about 0.368, change -10
// and temp -10, so the velocity becomes about 7.37 and the output about 2.63.
Vector3 Vector3::SmoothDamp(Vector3 current, Vector3 target, Vector3& currentVelocity, float smoothTime, float maxSpeed, float deltaTime)
{
    // Keeps smoothTime above zero, as the next line divides by it.
    smoothTime = Mathf::Max(1e-4f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    // A cheap approximation of e to the power -x. At x = 1 it is 1 / 2.715, about 0.3683, against
    // a true 0.3679; at x = 0 it is exactly 1.
    const float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    Vector3 change = op_Subtraction(current, target);
    // Saved because target is replaced below, while the overshoot test needs the real one.
    const Vector3 originalTarget = target;
    // Limits how far ahead the spring looks, and so its speed. The working target is then moved to
    // lie exactly this change away from current.
    change = ClampMagnitude(change, maxSpeed * smoothTime);
    target = op_Subtraction(current, change);
    // Must use the incoming velocity, so it comes before the line that overwrites currentVelocity;
    // the output below reuses it.
    const Vector3 temp = op_Multiply(op_Addition(currentVelocity, op_MultiplyScalarFirst(omega, change)), deltaTime);
    currentVelocity = op_Multiply(op_Subtraction(currentVelocity, op_MultiplyScalarFirst(omega, temp)), exp);
    Vector3 output = op_Addition(target, op_Multiply(op_Addition(change, temp), exp));
    // The first vector points from the start to the real target, the second from the target to the
    // output. A positive dot means the output lies beyond the target, so the step is cut short
    // there.
    if (Dot(op_Subtraction(originalTarget, current), op_Subtraction(output, originalTarget)) > 0.0f)
    {
        // Set before the velocity is computed, so the difference in the next line is zero and the
        // motion stops instead of swinging back.
        output = originalTarget;
        currentVelocity = op_Division(op_Subtraction(output, originalTarget), deltaTime);
    }
    return output;
}

// The engine call takes addresses, so the inputs go in as local copies and the result comes back
// through a local that starts as zero.
Vector3 Vector3::Slerp(Vector3 a, Vector3 b, float t)
{
    Vector3 from = a;
    Vector3 to = b;
    Vector3 result{};
    s_Vector3Slerp(&from, &to, t, &result);
    return result;
}

// The order of the two limits matters: both are floats, so swapping radians and length would still
// compile.
Vector3 Vector3::RotateTowards(Vector3 current, Vector3 target, float maxRadiansDelta, float maxMagnitudeDelta)
{
    Vector3 from = current;
    Vector3 to = target;
    Vector3 result{};
    s_Vector3RotateTowards(&from, &to, maxRadiansDelta, maxMagnitudeDelta, &result);
    return result;
}

// Passes the caller's own vectors on without copies, so what the engine writes lands directly in
// normal and tangent.
void Vector3::OrthoNormalize(Vector3& normal, Vector3& tangent)
{
    s_Vector3OrthoNormalize(&normal, &tangent);
}

// The components are shifted differently, y left and z right, so that swapped components usually
// give another hash and equal ones do not simply cancel.
int32_t Vector3::GetHashCode() const
{
    return math_detail::HashFloat(x) ^ (math_detail::HashFloat(y) << 2) ^ (math_detail::HashFloat(z) >> 2);
}

bool Vector3::Equals(managed::Object* other) const
{
    return EqualsBoxedVector(*this, other);
}

// All three components must match; the chain stops at the first that differs.
bool Vector3::Equals(Vector3 other) const
{
    return math_detail::SameFloat(x, other.x) && math_detail::SameFloat(y, other.y) && math_detail::SameFloat(z, other.z);
}

Ref<managed::String> Vector3::ToString() const
{
    return FormatVectorText("({0:F2}, {1:F2}, {2:F2})", x, y, z);
}

// Formats each component by itself and then joins the three texts. With F1, (1, 2, 3) reads as
// (1.0, 2.0, 3.0), where the version without a format would show two decimals.
Ref<managed::String> Vector3::ToString(managed::String* format) const
{
    return managed::Strings::Format(managed::String::Create("({0}, {1}, {2})").Get(), managed::Strings::ToString(x, format),
                                    managed::Strings::ToString(y, format), managed::Strings::ToString(z, format));
}

// ---- Vector4 ----

void Vector4::Describe(managed::ClassBuilder<Vector4>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    d.Name("VeltoEngine", "Vector4", "VeltoEngine.CoreModule.dll").Serializable();
    d.Field("x", &Vector4::x, kFieldPublic);
    d.Field("y", &Vector4::y, kFieldPublic);
    d.Field("z", &Vector4::z, kFieldPublic);
    d.Field("w", &Vector4::w, kFieldPublic);
    // Four constants, stored in Vector4Statics; there are no direction vectors for four
    // components.
    d.StaticField("zeroVector", &Vector4Statics::zeroVector, kFieldPrivate | kFieldInitOnly);
    d.StaticField("oneVector", &Vector4Statics::oneVector, kFieldPrivate | kFieldInitOnly);
    d.StaticField("positiveInfinityVector", &Vector4Statics::positiveInfinityVector, kFieldPrivate | kFieldInitOnly);
    d.StaticField("negativeInfinityVector", &Vector4Statics::negativeInfinityVector, kFieldPrivate | kFieldInitOnly);
    d.Property<&Vector4::get_Item, &Vector4::set_Item>("Item").Params({"index"});
    d.Property<&Vector4::get_zero>("zero", kStatic);
    d.Property<&Vector4::get_one>("one", kStatic);
    // As in Vector3, the instance and static forms share a managed name and differ in whether the
    // vector is passed as an argument.
    d.Method<&Vector4::SquaredLength>("SqrMagnitude");
    d.Method<&Vector4::Dot>("Dot", kStatic).Params({"a", "b"});
    d.Method<&Vector4::SqrMagnitude>("SqrMagnitude", kStatic).Params({"a"});
    d.Method<&Vector4::op_Subtraction>("op_Subtraction", kStatic | kMethodSpecialName).Params({"a", "b"});
    d.Method<&Vector4::op_Multiply>("op_Multiply", kStatic | kMethodSpecialName).Params({"a", "d"});
    d.Method<&Vector4::op_Division>("op_Division", kStatic | kMethodSpecialName).Params({"a", "d"});
    d.Method<&Vector4::op_Equality>("op_Equality", kStatic | kMethodSpecialName).Params({"lhs", "rhs"});
    d.Method<&Vector4::op_Inequality>("op_Inequality", kStatic | kMethodSpecialName).Params({"lhs", "rhs"});
    // The source type here is Vector2; z and w are filled with zeros.
    d.Method<&Vector4::op_ImplicitFromVector2>("op_Implicit", kStatic | kMethodSpecialName).Params({"v"});
    d.Method<&Vector4::GetHashCode>("GetHashCode", kMethodPublic | kMethodVirtual);
    d.Method<bool(managed::Object*) const, &Vector4::Equals>("Equals", kMethodPublic | kMethodVirtual).Params({"other"});
    d.Method<bool(Vector4) const, &Vector4::Equals>("Equals").Params({"other"});
    d.Method<&Vector4::ToString>("ToString", kMethodPublic | kMethodVirtual);
}
MANAGED_CLASS_DEFINE(Vector4)

void Vector4Statics::Describe(managed::ClassBuilder<Vector4Statics>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "Vector4/Statics", "VeltoEngine.CoreModule.dll");
    // Matches the StaticField list of Vector4::Describe, as with the smaller vectors.
    d.Field("zeroVector", &Vector4Statics::zeroVector, kFieldPrivate | kFieldStatic);
    d.Field("oneVector", &Vector4Statics::oneVector, kFieldPrivate | kFieldStatic);
    d.Field("positiveInfinityVector", &Vector4Statics::positiveInfinityVector, kFieldPrivate | kFieldStatic);
    d.Field("negativeInfinityVector", &Vector4Statics::negativeInfinityVector, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(Vector4Statics)

void Vector4Statics::Initialize()
{
    // All four components are set, w included, so one has w = 1 and zero has w = 0.
    zeroVector = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    oneVector = Vector4(1.0f, 1.0f, 1.0f, 1.0f);
    positiveInfinityVector = Vector4(kInfinity, kInfinity, kInfinity, kInfinity);
    negativeInfinityVector = Vector4(-kInfinity, -kInfinity, -kInfinity, -kInfinity);
}

// Valid from 0 to 3, in the order x, y, z, w, which is also the order of the fields in memory.
float Vector4::get_Item(int32_t index) const
{
    switch (index)
    {
        case 0: return x;
        case 1: return y;
        case 2: return z;
        case 3: return w;
        default: RaiseVectorIndex("Invalid Vector4 index: use 0 (x), 1 (y), 2 (z) or 3 (w).");
    }
}

void Vector4::set_Item(int32_t index, float value)
{
    switch (index)
    {
        case 0: x = value; break;
        case 1: y = value; break;
        case 2: z = value; break;
        case 3: w = value; break;
        default: RaiseVectorIndex("Invalid Vector4 index: use 0 (x), 1 (y), 2 (z) or 3 (w).");
    }
}

Vector4 Vector4::get_zero()
{
    return managed::GetStatics<Vector4Statics>()->zeroVector;
}

Vector4 Vector4::get_one()
{
    return managed::GetStatics<Vector4Statics>()->oneVector;
}

// w counts like the other axes: vectors that agree in x, y and z but differ by 0.00002 in w are
// unequal.
bool Vector4::op_Equality(Vector4 lhs, Vector4 rhs)
{
    return SqrMagnitude(op_Subtraction(lhs, rhs)) < kVectorEqualityThreshold;
}

// Extends the Vector3 pattern with w shifted right by 1, a shift that no other component uses.
int32_t Vector4::GetHashCode() const
{
    return math_detail::HashFloat(x) ^ (math_detail::HashFloat(y) << 2) ^ (math_detail::HashFloat(z) >> 2) ^ (math_detail::HashFloat(w) >> 1);
}

bool Vector4::Equals(managed::Object* other) const
{
    return EqualsBoxedVector(*this, other);
}

// Tests w last; like the other typed Equals it applies no tolerance, so it suits exact lookups
// along with GetHashCode.
bool Vector4::Equals(Vector4 other) const
{
    return math_detail::SameFloat(x, other.x) && math_detail::SameFloat(y, other.y) && math_detail::SameFloat(z, other.z) &&
           math_detail::SameFloat(w, other.w);
}

// Shows two decimals for all four components: (1, 0, 0, 0.5) reads as (1.00, 0.00, 0.00, 0.50).
Ref<managed::String> Vector4::ToString() const
{
    return FormatVectorText("({0:F2}, {1:F2}, {2:F2}, {3:F2})", x, y, z, w);
}
} // namespace VeltoEngine
