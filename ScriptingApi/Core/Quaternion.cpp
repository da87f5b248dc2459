/*
 * Implements rotation and 4x4 matrix arithmetic for managed code, partly in place and partly
 * through internal calls. Engine calls take pointers to local copies and write their answers
 * through the trailing pointers, which the wrappers return by value. Public angles are in degrees
 * while the Euler and axis-angle helpers named Rad work in radians, so the wrappers convert on the
 * way in or out. Matrices are handled as sixteen floats in column order, an assumption shared by
 * the product, column access and text output. The identity and zero constants live in separate
 * statics classes filled by their Initialize functions.
 */
#include "ScriptingApi/Core/Quaternion.h"

#include <cstring>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/Core/Mathf.h"

namespace VeltoEngine
{
namespace
{
using managed::InternalCallSlot;
using managed::Ref;

// In these slots a pointer stands for a managed by-reference parameter. Inputs come first and the
// result is written through the last pointer, so the order must follow the signature text exactly.
InternalCallSlot<void(Vector3*, Vector3*, Quaternion*)> s_QuaternionFromToRotation(
    "VeltoEngine.Quaternion::FromToRotation_Injected(VeltoEngine.Vector3&,VeltoEngine.Vector3&,VeltoEngine.Quaternion&)");
InternalCallSlot<void(Quaternion*, Quaternion*)> s_QuaternionInverse(
    "VeltoEngine.Quaternion::Inverse_Injected(VeltoEngine.Quaternion&,VeltoEngine.Quaternion&)");
InternalCallSlot<void(Quaternion*, Quaternion*, float, Quaternion*)> s_QuaternionSlerp(
    "VeltoEngine.Quaternion::Slerp_Injected(VeltoEngine.Quaternion&,VeltoEngine.Quaternion&,System.Single,VeltoEngine.Quaternion&)");
InternalCallSlot<void(Quaternion*, Quaternion*, float, Quaternion*)> s_QuaternionSlerpUnclamped(
    "VeltoEngine.Quaternion::SlerpUnclamped_Injected(VeltoEngine.Quaternion&,VeltoEngine.Quaternion&,System.Single,"
    "VeltoEngine.Quaternion&)");
InternalCallSlot<void(Quaternion*, Quaternion*, float, Quaternion*)> s_QuaternionLerp(
    "VeltoEngine.Quaternion::Lerp_Injected(VeltoEngine.Quaternion&,VeltoEngine.Quaternion&,System.Single,VeltoEngine.Quaternion&)");
InternalCallSlot<void(Vector3*, Quaternion*)> s_QuaternionFromEulerRad(
    "VeltoEngine.Quaternion::Internal_FromEulerRad_Injected(VeltoEngine.Vector3&,VeltoEngine.Quaternion&)");
InternalCallSlot<void(Quaternion*, Vector3*)> s_QuaternionToEulerRad(
    "VeltoEngine.Quaternion::Internal_ToEulerRad_Injected(VeltoEngine.Quaternion&,VeltoEngine.Vector3&)");
// The one slot here with two outputs: the axis, then the angle in radians.
InternalCallSlot<void(Quaternion*, Vector3*, float*)> s_QuaternionToAxisAngleRad(
    "VeltoEngine.Quaternion::Internal_ToAxisAngleRad_Injected(VeltoEngine.Quaternion&,VeltoEngine.Vector3&,System.Single&)");
InternalCallSlot<void(float, Vector3*, Quaternion*)> s_QuaternionAngleAxis(
    "VeltoEngine.Quaternion::AngleAxis_Injected(System.Single,VeltoEngine.Vector3&,VeltoEngine.Quaternion&)");
InternalCallSlot<void(Vector3*, Vector3*, Quaternion*)> s_QuaternionLookRotation(
    "VeltoEngine.Quaternion::LookRotation_Injected(VeltoEngine.Vector3&,VeltoEngine.Vector3&,VeltoEngine.Quaternion&)");
InternalCallSlot<void(Matrix4x4*, Matrix4x4*)> s_Matrix4x4Inverse(
    "VeltoEngine.Matrix4x4::Inverse_Injected(VeltoEngine.Matrix4x4&,VeltoEngine.Matrix4x4&)");
InternalCallSlot<void(Matrix4x4*, Matrix4x4*)> s_Matrix4x4Transpose(
    "VeltoEngine.Matrix4x4::Transpose_Injected(VeltoEngine.Matrix4x4&,VeltoEngine.Matrix4x4&)");

// The two factors are reciprocals: 90 degrees * 0.017453292 is about 1.5708 radians, and 1.5708 *
// 57.29578 is about 90 again.
constexpr float kRotationDegreesPerRadian = 57.29578f;
constexpr float kRotationRadiansPerDegree = 0.017453292f;

// Serves both directions of conversion; the caller picks the factor, so the unit of the result
// depends on the call.
Vector3 ScaleEuler(Vector3 euler, float factor)
{
    return Vector3(euler.x * factor, euler.y * factor, euler.z * factor);
}

// Brings one angle in degrees into the range of about 0 to 360 by adding or taking off a single
// turn: -90 becomes 270 and 360 becomes 0. It does not loop, so -400 would give only -40.
float MakeAnglePositive(float degrees)
{
    // The small margin leaves rounding noise near zero alone: -0.001 stays -0.001 instead of
    // jumping to 359.999.
    if (degrees < -0.005729578f)
        return degrees + 360.0f;
    if (degrees > 359.99426f)
        return degrees - 360.0f;
    return degrees;
}

// Common path for the three interpolation slots, which share one signature. The slot is taken by
// reference, so the file-level slot itself is used, not a copy of it.
Quaternion SlerpThrough(InternalCallSlot<void(Quaternion*, Quaternion*, float, Quaternion*)>& slot, Quaternion a, Quaternion b, float t)
{
    Quaternion from = a;
    Quaternion to = b;
    Quaternion result{};
    slot(&from, &to, t, &result);
    return result;
}

// Gives the matrix as a flat run of floats in which row r, column c is at r + c * 4; m12 is at 1 +
// 2 * 4 = 9. This holds only while the sixteen fields stay adjacent and in column order, starting
// at m00.
const float* MatrixElements(const Matrix4x4& m)
{
    return &m.m00;
}
float* MatrixElements(Matrix4x4& m)
{
    return &m.m00;
}
} // namespace

// ---- Quaternion ----

void Quaternion::Describe(managed::ClassBuilder<Quaternion>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    constexpr uint32_t kOperator = kStatic | kMethodSpecialName;
    d.Name("VeltoEngine", "Quaternion", "VeltoEngine.CoreModule.dll").Serializable();
    d.Field("x", &Quaternion::x, kFieldPublic);
    d.Field("y", &Quaternion::y, kFieldPublic);
    d.Field("z", &Quaternion::z, kFieldPublic);
    d.Field("w", &Quaternion::w, kFieldPublic);
    // Declared as a static of Quaternion on the managed side, but its storage is the field of
    // QuaternionStatics.
    d.StaticField("identityQuaternion", &QuaternionStatics::identityQuaternion, kFieldPrivate | kFieldInitOnly);
    d.Property<&Quaternion::get_identity>("identity", kStatic);
    d.Property<&Quaternion::get_eulerAngles, &Quaternion::set_eulerAngles>("eulerAngles");
    d.Method<&Quaternion::op_Multiply>("op_Multiply", kOperator).Params({"lhs", "rhs"});
    // Shares the managed name op_Multiply with the quaternion product above; the operand types
    // decide between rotating a point and combining rotations.
    d.Method<&Quaternion::op_MultiplyVector3>("op_Multiply", kOperator).Params({"rotation", "point"});
    d.Method<&Quaternion::op_Equality>("op_Equality", kOperator).Params({"lhs", "rhs"});
    d.Method<&Quaternion::op_Inequality>("op_Inequality", kOperator).Params({"lhs", "rhs"});
    d.Method<&Quaternion::Dot>("Dot", kStatic).Params({"a", "b"});
    d.Method<&Quaternion::IsEqualUsingDot>("IsEqualUsingDot", kMethodPrivate | kMethodStatic).Params({"dot"});
    d.Method<&Quaternion::Angle>("Angle", kStatic).Params({"a", "b"});
    // Euler has two C++ overloads, so the function type must be given to select one. The same
    // applies to Equals and ToString below.
    d.Method<Quaternion(float, float, float), &Quaternion::Euler>("Euler", kStatic).Params({"x", "y", "z"});
    d.Method<Quaternion(Vector3), &Quaternion::Euler>("Euler", kStatic).Params({"euler"});
    d.Method<&Quaternion::Internal_MakePositive>("Internal_MakePositive", kMethodPrivate | kMethodStatic).Params({"euler"});
    d.Method<&Quaternion::ToAngleAxis>("ToAngleAxis").Params({"angle", "axis"});
    d.Method<&Quaternion::AngleAxis>("AngleAxis", kStatic).Params({"angle", "axis"});
    d.Method<&Quaternion::LookRotation>("LookRotation", kStatic).Params({"forward", "upwards"});
    d.Method<&Quaternion::LookRotationUp>("LookRotation", kStatic).Params({"forward"});
    d.Method<&Quaternion::FromToRotation>("FromToRotation", kStatic).Params({"fromDirection", "toDirection"});
    d.Method<&Quaternion::Inverse>("Inverse", kStatic).Params({"rotation"});
    d.Method<&Quaternion::Slerp>("Slerp", kStatic).Params({"a", "b", "t"});
    d.Method<&Quaternion::SlerpUnclamped>("SlerpUnclamped", kStatic).Params({"a", "b", "t"});
    d.Method<&Quaternion::Lerp>("Lerp", kStatic).Params({"a", "b", "t"});
    d.Method<&Quaternion::RotateTowards>("RotateTowards", kStatic).Params({"from", "to", "maxDegreesDelta"});
    d.Method<&Quaternion::Internal_FromEulerRad>("Internal_FromEulerRad", kMethodPrivate | kMethodStatic).Params({"euler"});
    d.Method<&Quaternion::Internal_ToEulerRad>("Internal_ToEulerRad", kMethodPrivate | kMethodStatic).Params({"rotation"});
    d.Method<&Quaternion::Internal_ToAxisAngleRad>("Internal_ToAxisAngleRad", kMethodPrivate | kMethodStatic).Params({"q", "axis", "angle"});
    d.Method<&Quaternion::GetHashCode>("GetHashCode", kMethodPublic | kMethodVirtual);
    d.Method<bool(managed::Object*) const, &Quaternion::Equals>("Equals", kMethodPublic | kMethodVirtual).Params({"other"});
    d.Method<bool(Quaternion) const, &Quaternion::Equals>("Equals").Params({"other"});
    d.Method<Ref<managed::String>() const, &Quaternion::ToString>("ToString", kMethodPublic | kMethodVirtual);
    d.Method<Ref<managed::String>(managed::String*) const, &Quaternion::ToString>("ToString").Params({"format"});
}
MANAGED_CLASS_DEFINE(Quaternion)

void QuaternionStatics::Describe(managed::ClassBuilder<QuaternionStatics>& d)
{
    // The slash is the runtime's notation for a nested type: Statics inside Quaternion.
    d.Name("VeltoEngine", "Quaternion/Statics", "VeltoEngine.CoreModule.dll");
    d.Field("identityQuaternion", &QuaternionStatics::identityQuaternion, managed::kFieldPrivate | managed::kFieldStatic);
}
MANAGED_CLASS_DEFINE(QuaternionStatics)

void QuaternionStatics::Initialize()
{
    // The identity has w = 1, not four zeros; a zero-initialised Quaternion is not a rotation.
    identityQuaternion = Quaternion(0.0f, 0.0f, 0.0f, 1.0f);
}

Quaternion Quaternion::get_identity()
{
    // Returned by value, so a caller that changes its copy leaves the shared constant intact.
    return managed::GetStatics<QuaternionStatics>()->identityQuaternion;
}

// Smallest turn between two rotations, in degrees. For unit quaternions the dot product is the
// cosine of half the angle, hence the factor 2. Two rotations 90 degrees apart have a dot of about
// 0.7071; its arc cosine is 0.7854, doubled 1.5708, which is 90 degrees.
float Quaternion::Angle(Quaternion a, Quaternion b)
{
    const float dot = Dot(a, b);
    // Nearly equal rotations give exactly 0, which RotateTowards tests for before it divides.
    if (IsEqualUsingDot(dot))
        return 0.0f;
    // Abs is needed because q and -q are the same rotation, and without it they would seem 360
    // degrees apart. Min guards Acos against a dot that rounding has pushed just above 1, where
    // the result would be NaN.
    return Mathf::Acos(Mathf::Min(Mathf::Abs(dot), 1.0f)) * 2.0f * kRotationDegreesPerRadian;
}

Quaternion Quaternion::Euler(float x, float y, float z)
{
    return Internal_FromEulerRad(ScaleEuler(Vector3(x, y, z), kRotationRadiansPerDegree));
}

Quaternion Quaternion::Euler(Vector3 euler)
{
    return Internal_FromEulerRad(ScaleEuler(euler, kRotationRadiansPerDegree));
}

Vector3 Quaternion::get_eulerAngles() const
{
    // The order matters: the limits in MakeAnglePositive are in degrees, so scaling has to come
    // before wrapping. An angle of -1.5708 radians becomes -90 and then 270.
    return Internal_MakePositive(ScaleEuler(Internal_ToEulerRad(*this), kRotationDegreesPerRadian));
}

// Replaces all four components from the three angles in degrees; nothing of the former rotation is
// kept.
void Quaternion::set_eulerAngles(Vector3 value)
{
    *this = Internal_FromEulerRad(ScaleEuler(value, kRotationRadiansPerDegree));
}

Vector3 Quaternion::Internal_MakePositive(Vector3 euler)
{
    return Vector3(MakeAnglePositive(euler.x), MakeAnglePositive(euler.y), MakeAnglePositive(euler.z));
}

void Quaternion::ToAngleAxis(float& angle, Vector3& axis) const
{
    // The internal helper takes the axis before the angle, the reverse of this method's own order.
    Internal_ToAxisAngleRad(*this, axis, angle);
    // Converted in place, since the helper has just written radians into the caller's variable.
    // The axis has no angular unit and is left as it is.
    angle *= kRotationDegreesPerRadian;
}

Quaternion Quaternion::AngleAxis(float angle, Vector3 axis)
{
    Vector3 axisCopy = axis;
    Quaternion result{};
    // The angle is passed on as given, without the radian scaling that Euler applies to its input.
    s_QuaternionAngleAxis(angle, &axisCopy, &result);
    return result;
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 upwards)
{
    Vector3 forwardCopy = forward;
    Vector3 upwardsCopy = upwards;
    Quaternion result{};
    s_QuaternionLookRotation(&forwardCopy, &upwardsCopy, &result);
    return result;
}

Quaternion Quaternion::LookRotationUp(Vector3 forward)
{
    // The overload without an up direction uses the world up vector.
    return LookRotation(forward, Vector3::get_up());
}

Quaternion Quaternion::FromToRotation(Vector3 fromDirection, Vector3 toDirection)
{
    Vector3 from = fromDirection;
    Vector3 to = toDirection;
    Quaternion result{};
    s_QuaternionFromToRotation(&from, &to, &result);
    return result;
}

Quaternion Quaternion::Inverse(Quaternion rotation)
{
    Quaternion copy = rotation;
    Quaternion result{};
    s_QuaternionInverse(&copy, &result);
    return result;
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t)
{
    // The factor t is not limited here; the three interpolation methods differ only in the slot
    // they choose.
    return SlerpThrough(s_QuaternionSlerp, a, b, t);
}

Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t)
{
    return SlerpThrough(s_QuaternionSlerpUnclamped, a, b, t);
}

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t)
{
    return SlerpThrough(s_QuaternionLerp, a, b, t);
}

// Turns from one rotation towards another by at most the given number of degrees, by converting
// that step into a fraction of the whole angle.
Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta)
{
    const float angle = Angle(from, to);
    // Avoids a division by zero below. The exact comparison works because Angle returns a literal
    // 0 for rotations it takes as equal.
    if (angle == 0.0f)
        return to;
    // With 90 degrees to go and a step of 30 the fraction is 0.333; with a step of 120 it is
    // 1.333, cut to 1 so that the turn stops at the target. Only the upper end is limited: a
    // negative step gives a negative fraction, which goes on to the unclamped slot.
    return SlerpUnclamped(from, to, Mathf::Min(1.0f, maxDegreesDelta / angle));
}

Quaternion Quaternion::Internal_FromEulerRad(Vector3 euler)
{
    Vector3 copy = euler;
    Quaternion result{};
    s_QuaternionFromEulerRad(&copy, &result);
    return result;
}

Vector3 Quaternion::Internal_ToEulerRad(Quaternion rotation)
{
    Quaternion copy = rotation;
    Vector3 result{};
    s_QuaternionToEulerRad(&copy, &result);
    return result;
}

void Quaternion::Internal_ToAxisAngleRad(Quaternion q, Vector3& axis, float& angle)
{
    Quaternion copy = q;
    // Both outputs are written straight into the caller's variables, with the angle still in
    // radians.
    s_QuaternionToAxisAngleRad(&copy, &axis, &angle);
}

int32_t Quaternion::GetHashCode() const
{
    // Hash and equality both go through Vector4, so they follow the same rule for the components;
    // change them together.
    return Vector4(x, y, z, w).GetHashCode();
}

bool Quaternion::Equals(managed::Object* other) const
{
    // The exact class has to match before Unbox reads the object as a Quaternion.
    if (other == nullptr || other->GetClass() != StaticClass())
        return false;
    return Equals(managed::Unbox<Quaternion>(other));
}

bool Quaternion::Equals(Quaternion other) const
{
    // Compares the stored components, not the rotations they stand for, unlike Angle, which
    // disregards the overall sign.
    return Vector4(x, y, z, w).Equals(Vector4(other.x, other.y, other.z, other.w));
}

Ref<managed::String> Quaternion::ToString() const
{
    // F5 prints five decimals, so the identity reads (0.00000, 0.00000, 0.00000, 1.00000).
    return managed::Strings::Format(managed::String::Create("({0:F5}, {1:F5}, {2:F5}, {3:F5})").Get(), x, y, z, w);
}

Ref<managed::String> Quaternion::ToString(managed::String* format) const
{
    // Each component is formatted on its own first and then placed into a plain pattern, so the
    // caller's format text never becomes part of the composite pattern.
    return managed::Strings::Format(managed::String::Create("({0}, {1}, {2}, {3})").Get(), managed::Strings::ToString(x, format),
                                    managed::Strings::ToString(y, format), managed::Strings::ToString(z, format),
                                    managed::Strings::ToString(w, format));
}

// ---- Matrix4x4 ----

void Matrix4x4::Describe(managed::ClassBuilder<Matrix4x4>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    d.Name("VeltoEngine", "Matrix4x4", "VeltoEngine.CoreModule.dll").Serializable();
    // The fields are listed down each column in turn, the same order in which MatrixElements walks
    // them.
    d.Field("m00", &Matrix4x4::m00, kFieldPublic);
    d.Field("m10", &Matrix4x4::m10, kFieldPublic);
    d.Field("m20", &Matrix4x4::m20, kFieldPublic);
    d.Field("m30", &Matrix4x4::m30, kFieldPublic);
    d.Field("m01", &Matrix4x4::m01, kFieldPublic);
    d.Field("m11", &Matrix4x4::m11, kFieldPublic);
    d.Field("m21", &Matrix4x4::m21, kFieldPublic);
    d.Field("m31", &Matrix4x4::m31, kFieldPublic);
    d.Field("m02", &Matrix4x4::m02, kFieldPublic);
    d.Field("m12", &Matrix4x4::m12, kFieldPublic);
    d.Field("m22", &Matrix4x4::m22, kFieldPublic);
    d.Field("m32", &Matrix4x4::m32, kFieldPublic);
    d.Field("m03", &Matrix4x4::m03, kFieldPublic);
    d.Field("m13", &Matrix4x4::m13, kFieldPublic);
    d.Field("m23", &Matrix4x4::m23, kFieldPublic);
    d.Field("m33", &Matrix4x4::m33, kFieldPublic);
    // As with the quaternion identity, the storage behind both constants is in the separate
    // statics class.
    d.StaticField("zeroMatrix", &Matrix4x4Statics::zeroMatrix, kFieldPrivate | kFieldInitOnly);
    d.StaticField("identityMatrix", &Matrix4x4Statics::identityMatrix, kFieldPrivate | kFieldInitOnly);
    d.Property<&Matrix4x4::get_zero>("zero", kStatic);
    d.Property<&Matrix4x4::get_identity>("identity", kStatic);
    d.Property<&Matrix4x4::get_inverse>("inverse");
    d.Property<&Matrix4x4::get_transpose>("transpose");
    d.Method<&Matrix4x4::GetColumn>("GetColumn").Params({"index"});
    d.Method<&Matrix4x4::op_Multiply>("op_Multiply", kStatic | kMethodSpecialName).Params({"lhs", "rhs"});
    d.Method<&Matrix4x4::MultiplyPoint>("MultiplyPoint").Params({"point"});
    d.Method<&Matrix4x4::MultiplyPoint3x4>("MultiplyPoint3x4").Params({"point"});
    d.Method<&Matrix4x4::MultiplyVector>("MultiplyVector").Params({"vector"});
    d.Method<&Matrix4x4::Inverse>("Inverse", kStatic).Params({"m"});
    d.Method<&Matrix4x4::Transpose>("Transpose", kStatic).Params({"m"});
    d.Method<&Matrix4x4::GetHashCode>("GetHashCode", kMethodPublic | kMethodVirtual);
    d.Method<bool(managed::Object*) const, &Matrix4x4::Equals>("Equals", kMethodPublic | kMethodVirtual).Params({"other"});
    d.Method<bool(Matrix4x4) const, &Matrix4x4::Equals>("Equals").Params({"other"});
    d.Method<&Matrix4x4::ToString>("ToString", kMethodPublic | kMethodVirtual);
}
MANAGED_CLASS_DEFINE(Matrix4x4)

void Matrix4x4Statics::Describe(managed::ClassBuilder<Matrix4x4Statics>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "Matrix4x4/Statics", "VeltoEngine.CoreModule.dll");
    d.Field("zeroMatrix", &Matrix4x4Statics::zeroMatrix, kFieldPrivate | kFieldStatic);
    d.Field("identityMatrix", &Matrix4x4Statics::identityMatrix, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(Matrix4x4Statics)

void Matrix4x4Statics::Initialize()
{
    zeroMatrix = Matrix4x4(Vector4(0, 0, 0, 0), Vector4(0, 0, 0, 0), Vector4(0, 0, 0, 0), Vector4(0, 0, 0, 0));
    // Each Vector4 is a column, not a row. For this symmetric matrix the two readings agree, but
    // for other matrices they do not.
    identityMatrix = Matrix4x4(Vector4(1, 0, 0, 0), Vector4(0, 1, 0, 0), Vector4(0, 0, 1, 0), Vector4(0, 0, 0, 1));
}

// Spreads each column over the fields whose second digit is its index: column1.x goes to m01 and
// column3.x to m03. A translation therefore belongs in column3.
Matrix4x4::Matrix4x4(Vector4 column0, Vector4 column1, Vector4 column2, Vector4 column3)
    : m00(column0.x), m10(column0.y), m20(column0.z), m30(column0.w), m01(column1.x), m11(column1.y), m21(column1.z), m31(column1.w),
      m02(column2.x), m12(column2.y), m22(column2.z), m32(column2.w), m03(column3.x), m13(column3.y), m23(column3.z), m33(column3.w)
{
}

Matrix4x4 Matrix4x4::get_zero()
{
    return managed::GetStatics<Matrix4x4Statics>()->zeroMatrix;
}

Matrix4x4 Matrix4x4::get_identity()
{
    return managed::GetStatics<Matrix4x4Statics>()->identityMatrix;
}

Vector4 Matrix4x4::GetColumn(int32_t index) const
{
    // Checked before any pointer arithmetic, because an index outside 0 to 3 would read beyond the
    // sixteen elements.
    if (index < 0 || index > 3)
        managed::Raise<managed::IndexOutOfRangeException>("Invalid Matrix4x4 column index: use 0 to 3.");
    // Columns are contiguous, so index 2 starts at offset 8 and yields m02, m12, m22 and m32.
    const float* column = MatrixElements(*this) + index * 4;
    return Vector4(column[0], column[1], column[2], column[3]);
}

// Rows of lhs times columns of rhs, so transforming a column vector by the product applies rhs
// first and lhs second; swapping the operands generally changes the result.
Matrix4x4 Matrix4x4::op_Multiply(Matrix4x4 lhs, Matrix4x4 rhs)
{
    Matrix4x4 result;
    const float* l = MatrixElements(lhs);
    const float* r = MatrixElements(rhs);
    float* out = MatrixElements(result);
    // The loops fill all sixteen elements. For row 2, column 1 the target is out[6], the sum of
    // l[2] * r[4], l[6] * r[5], l[10] * r[6] and l[14] * r[7].
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            out[row + column * 4] = l[row] * r[column * 4] + l[row + 4] * r[1 + column * 4] + l[row + 8] * r[2 + column * 4] +
                                    l[row + 12] * r[3 + column * 4];
    return result;
}

// Treats the point as having a fourth component of 1 and divides by the resulting w, as projection
// matrices need.
Vector3 Matrix4x4::MultiplyPoint(Vector3 point) const
{
    const float x = m00 * point.x + m01 * point.y + m02 * point.z + m03;
    const float y = m10 * point.x + m11 * point.y + m12 * point.z + m13;
    const float z = m20 * point.x + m21 * point.y + m22 * point.z + m23;
    // This w is already the reciprocal, so the return line multiplies by it. With a bottom row of
    // (0, 0, 1, 0) and z = 4 it is 0.25; with (0, 0, 0, 1) it is 1 and changes nothing.
    const float w = 1.0f / (m30 * point.x + m31 * point.y + m32 * point.z + m33);
    return Vector3(x * w, y * w, z * w);
}

// Leaves out the bottom row and the division, so it agrees with MultiplyPoint only where that row
// is (0, 0, 0, 1), as in plain moves, turns and scalings.
Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 point) const
{
    return Vector3(m00 * point.x + m01 * point.y + m02 * point.z + m03, m10 * point.x + m11 * point.y + m12 * point.z + m13,
                   m20 * point.x + m21 * point.y + m22 * point.z + m23);
}

// Leaves out the fourth column too, so translation has no effect. Under a move by (5, 0, 0) the
// point (1, 0, 0) becomes (6, 0, 0), but the same value as a vector stays (1, 0, 0).
Vector3 Matrix4x4::MultiplyVector(Vector3 vector) const
{
    return Vector3(m00 * vector.x + m01 * vector.y + m02 * vector.z, m10 * vector.x + m11 * vector.y + m12 * vector.z,
                   m20 * vector.x + m21 * vector.y + m22 * vector.z);
}

Matrix4x4 Matrix4x4::Inverse(Matrix4x4 m)
{
    Matrix4x4 copy = m;
    // Local storage for the engine to write into; the argument's copy is passed separately, so
    // input and output do not overlap.
    Matrix4x4 result{};
    s_Matrix4x4Inverse(&copy, &result);
    return result;
}

Matrix4x4 Matrix4x4::Transpose(Matrix4x4 m)
{
    Matrix4x4 copy = m;
    Matrix4x4 result{};
    s_Matrix4x4Transpose(&copy, &result);
    return result;
}

int32_t Matrix4x4::GetHashCode() const
{
    // The different shifts make the place of a column count; with a bare XOR, matrices holding the
    // same columns in another order would all share one hash.
    return GetColumn(0).GetHashCode() ^ (GetColumn(1).GetHashCode() << 2) ^ (GetColumn(2).GetHashCode() >> 2) ^ (GetColumn(3).GetHashCode() >> 1);
}

bool Matrix4x4::Equals(managed::Object* other) const
{
    // Null and objects of another class compare as unequal instead of reaching Unbox.
    if (other == nullptr || other->GetClass() != StaticClass())
        return false;
    return Equals(managed::Unbox<Matrix4x4>(other));
}

bool Matrix4x4::Equals(Matrix4x4 other) const
{
    // Compares whole columns through Vector4 and stops at the first that differs, using the same
    // column split as GetHashCode.
    for (int column = 0; column < 4; ++column)
        if (!GetColumn(column).Equals(other.GetColumn(column)))
            return false;
    return true;
}

Ref<managed::String> Matrix4x4::ToString() const
{
    // Row by row: one line per row, the elements tab-separated.
    Ref<managed::Array<Ref<managed::Object>>> elements = managed::NewArray<Ref<managed::Object>>(16);
    const float* data = MatrixElements(*this);
    // Reorders column storage into reading order: row 1, column 2 is taken from data[9] and put at
    // elements[6]. Each float is boxed because the array holds object references.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            (*elements)[row * 4 + column] = managed::Box(data[row + column * 4]);
    // Placeholders 0 to 3 form the first line, 4 to 7 the second and so on, which is why the
    // elements had to be put in row order. The last row ends with a newline as well.
    return managed::Strings::Format(
        managed::String::Create("{0:F5}\t{1:F5}\t{2:F5}\t{3:F5}\n{4:F5}\t{5:F5}\t{6:F5}\t{7:F5}\n"
                                "{8:F5}\t{9:F5}\t{10:F5}\t{11:F5}\n{12:F5}\t{13:F5}\t{14:F5}\t{15:F5}\n")
            .Get(),
        elements.Get());
}
} // namespace VeltoEngine
