/*
 * Gives managed code the scene transform, its child enumerator and the rectangle transform used
 * for layout. Basic state such as position, rotation, scale, parent, anchors and size stays in the
 * engine and is read or written through internal calls on each use, with nothing cached here.
 * Euler angles, axis directions, offsets, corners and most moves and turns are worked out here
 * from those basic calls, so one such method may make several engine calls. The one piece of state
 * held on this side is the static listener field for reapplying driven properties.
 */
#include "ScriptingApi/Core/Transform.h"

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ClassLibrary/Interlocked.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/Core/ApiLog.h"

namespace VeltoEngine
{
namespace
{
using managed::InternalCallSlot;
using managed::Ref;
using TransformObjectPtr = managed::Object*;

// Structs cross to the engine by pointer in both directions, which is why getters return void and
// take an address to fill. The first parameter is the object the call is made on; it does not
// appear in the managed signature string, whereas the parameters after it do.
InternalCallSlot<void(TransformObjectPtr, Vector3*)> s_TransformGetPosition("VeltoEngine.Transform::get_position_Injected(VeltoEngine.Vector3&)");
InternalCallSlot<void(TransformObjectPtr, Vector3*)> s_TransformSetPosition("VeltoEngine.Transform::set_position_Injected(VeltoEngine.Vector3&)");
InternalCallSlot<void(TransformObjectPtr, Vector3*)>
    s_TransformGetLocalPosition("VeltoEngine.Transform::get_localPosition_Injected(VeltoEngine.Vector3&)");
InternalCallSlot<void(TransformObjectPtr, Vector3*)>
    s_TransformSetLocalPosition("VeltoEngine.Transform::set_localPosition_Injected(VeltoEngine.Vector3&)");
InternalCallSlot<void(TransformObjectPtr, Quaternion*)>
    s_TransformGetRotation("VeltoEngine.Transform::get_rotation_Injected(VeltoEngine.Quaternion&)");
InternalCallSlot<void(TransformObjectPtr, Quaternion*)>
    s_TransformSetRotation("VeltoEngine.Transform::set_rotation_Injected(VeltoEngine.Quaternion&)");
InternalCallSlot<void(TransformObjectPtr, Quaternion*)>
    s_TransformGetLocalRotation("VeltoEngine.Transform::get_localRotation_Injected(VeltoEngine.Quaternion&)");
InternalCallSlot<void(TransformObjectPtr, Quaternion*)>
    s_TransformSetLocalRotation("VeltoEngine.Transform::set_localRotation_Injected(VeltoEngine.Quaternion&)");
InternalCallSlot<void(TransformObjectPtr, Vector3*)>
    s_TransformGetLocalScale("VeltoEngine.Transform::get_localScale_Injected(VeltoEngine.Vector3&)");
InternalCallSlot<void(TransformObjectPtr, Vector3*)>
    s_TransformSetLocalScale("VeltoEngine.Transform::set_localScale_Injected(VeltoEngine.Vector3&)");
InternalCallSlot<void(TransformObjectPtr, Matrix4x4*)>
    s_TransformGetWorldToLocalMatrix("VeltoEngine.Transform::get_worldToLocalMatrix_Injected(VeltoEngine.Matrix4x4&)");
InternalCallSlot<void(TransformObjectPtr, Matrix4x4*)>
    s_TransformGetLocalToWorldMatrix("VeltoEngine.Transform::get_localToWorldMatrix_Injected(VeltoEngine.Matrix4x4&)");
InternalCallSlot<void(TransformObjectPtr, Vector3*, Vector3*)>
    s_TransformTransformDirection("VeltoEngine.Transform::TransformDirection_Injected(VeltoEngine.Vector3&,VeltoEngine.Vector3&)");
InternalCallSlot<void(TransformObjectPtr, Vector3*, Vector3*)> s_TransformInverseTransformDirection(
    "VeltoEngine.Transform::InverseTransformDirection_Injected(VeltoEngine.Vector3&,VeltoEngine.Vector3&)");
InternalCallSlot<void(TransformObjectPtr, Vector3*, Vector3*)>
    s_TransformTransformPoint("VeltoEngine.Transform::TransformPoint_Injected(VeltoEngine.Vector3&,VeltoEngine.Vector3&)");
InternalCallSlot<void(TransformObjectPtr, Vector3*, Vector3*)>
    s_TransformInverseTransformPoint("VeltoEngine.Transform::InverseTransformPoint_Injected(VeltoEngine.Vector3&,VeltoEngine.Vector3&)");
// Slots that return an object give the base type, and the wrappers below cast the result to
// Transform.
InternalCallSlot<Ref<managed::Object>(TransformObjectPtr)> s_TransformGetParent("VeltoEngine.Transform::GetParent()");
InternalCallSlot<void(TransformObjectPtr, TransformObjectPtr, bool)>
    s_TransformSetParent("VeltoEngine.Transform::SetParent(VeltoEngine.Transform,System.Boolean)");
InternalCallSlot<void(TransformObjectPtr, Vector3*, float)>
    s_TransformRotateAroundInternal("VeltoEngine.Transform::RotateAroundInternal_Injected(VeltoEngine.Vector3&,System.Single)");
InternalCallSlot<void(TransformObjectPtr, Vector3*, Vector3*)>
    s_TransformInternalLookAt("VeltoEngine.Transform::Internal_LookAt_Injected(VeltoEngine.Vector3&,VeltoEngine.Vector3&)");
InternalCallSlot<Ref<managed::Object>(TransformObjectPtr)> s_TransformGetRoot("VeltoEngine.Transform::GetRoot()");
InternalCallSlot<int32_t(TransformObjectPtr)> s_TransformGetChildCount("VeltoEngine.Transform::get_childCount()");
InternalCallSlot<void(TransformObjectPtr)> s_TransformSetAsFirstSibling("VeltoEngine.Transform::SetAsFirstSibling()");
// This one is a static method on the managed side, so the transform to search from is an ordinary
// first argument and does appear in the signature string.
InternalCallSlot<Ref<managed::Object>(TransformObjectPtr, managed::String*, bool)> s_TransformFindRelativeTransformWithPath(
    "VeltoEngine.Transform::FindRelativeTransformWithPath(VeltoEngine.Transform,System.String,System.Boolean)");
InternalCallSlot<bool(TransformObjectPtr, TransformObjectPtr)> s_TransformIsChildOf("VeltoEngine.Transform::IsChildOf(VeltoEngine.Transform)");
InternalCallSlot<Ref<managed::Object>(TransformObjectPtr, int32_t)> s_TransformGetChild("VeltoEngine.Transform::GetChild(System.Int32)");

// The rectangle calls use the same untyped object pointer as the transform calls, so the compiler
// will not catch a plain Transform passed here. The typed wrappers of RectTransform keep that
// right.
InternalCallSlot<void(TransformObjectPtr, Rect*)> s_RectTransformGetRect("VeltoEngine.RectTransform::get_rect_Injected(VeltoEngine.Rect&)");
InternalCallSlot<void(TransformObjectPtr, Vector2*)>
    s_RectTransformGetAnchorMin("VeltoEngine.RectTransform::get_anchorMin_Injected(VeltoEngine.Vector2&)");
InternalCallSlot<void(TransformObjectPtr, Vector2*)>
    s_RectTransformSetAnchorMin("VeltoEngine.RectTransform::set_anchorMin_Injected(VeltoEngine.Vector2&)");
InternalCallSlot<void(TransformObjectPtr, Vector2*)>
    s_RectTransformGetAnchorMax("VeltoEngine.RectTransform::get_anchorMax_Injected(VeltoEngine.Vector2&)");
InternalCallSlot<void(TransformObjectPtr, Vector2*)>
    s_RectTransformSetAnchorMax("VeltoEngine.RectTransform::set_anchorMax_Injected(VeltoEngine.Vector2&)");
InternalCallSlot<void(TransformObjectPtr, Vector2*)>
    s_RectTransformGetAnchoredPosition("VeltoEngine.RectTransform::get_anchoredPosition_Injected(VeltoEngine.Vector2&)");
InternalCallSlot<void(TransformObjectPtr, Vector2*)>
    s_RectTransformSetAnchoredPosition("VeltoEngine.RectTransform::set_anchoredPosition_Injected(VeltoEngine.Vector2&)");
InternalCallSlot<void(TransformObjectPtr, Vector2*)>
    s_RectTransformGetSizeDelta("VeltoEngine.RectTransform::get_sizeDelta_Injected(VeltoEngine.Vector2&)");
InternalCallSlot<void(TransformObjectPtr, Vector2*)>
    s_RectTransformSetSizeDelta("VeltoEngine.RectTransform::set_sizeDelta_Injected(VeltoEngine.Vector2&)");
InternalCallSlot<void(TransformObjectPtr, Vector2*)> s_RectTransformGetPivot("VeltoEngine.RectTransform::get_pivot_Injected(VeltoEngine.Vector2&)");
InternalCallSlot<void(TransformObjectPtr, Vector2*)> s_RectTransformSetPivot("VeltoEngine.RectTransform::set_pivot_Injected(VeltoEngine.Vector2&)");

// The degrees-to-radians factor the rotation helpers hand the engine.
constexpr float kTransformRadiansPerDegree = 0.017453292f;

constexpr const char* kRectTransformParentWarning =
    "The parent of a RectTransform set through the parent property keeps its world position, rotation and scale; "
    "call SetParent with worldPositionStays false to keep its local values instead.";
// Each corner method has its own text, so the log names the method that was actually called.
constexpr const char* kLocalCornersError = "GetCornersInLocalSpace needs an array of at least 4 elements.";
constexpr const char* kWorldCornersError = "GetCornersInWorldSpace needs an array of at least 4 elements.";

// Works on its own copy and returns it, leaving the caller's vector alone: (3, 4) with index 1 and
// component 9 gives (3, 9). The layout methods use it to change one axis and write the other back
// as it was read.
Vector2 WithComponent(Vector2 value, int32_t index, float component)
{
    value.set_Item(index, component);
    return value;
}
} // namespace

// ---- Transform ----

void Transform::Describe(managed::ClassBuilder<Transform>& d)
{
    using namespace managed;
    // Implementing IEnumerable is what lets managed code loop over a transform to visit its
    // children. GetEnumerator supplies the cursor.
    d.Name("VeltoEngine", "Transform", "VeltoEngine.CoreModule.dll").Implements<IEnumerable>();
    d.Method<&Transform::get_position>("get_position");
    d.Method<&Transform::set_position>("set_position").Params({"value"});
    d.Method<&Transform::get_localPosition>("get_localPosition");
    d.Method<&Transform::set_localPosition>("set_localPosition").Params({"value"});
    d.Method<&Transform::get_rotation>("get_rotation");
    d.Method<&Transform::set_rotation>("set_rotation").Params({"value"});
    d.Method<&Transform::get_localRotation>("get_localRotation");
    d.Method<&Transform::set_localRotation>("set_localRotation").Params({"value"});
    d.Method<&Transform::get_localScale>("get_localScale");
    d.Method<&Transform::set_localScale>("set_localScale").Params({"value"});
    d.Method<&Transform::get_worldToLocalMatrix>("get_worldToLocalMatrix");
    d.Method<&Transform::get_localToWorldMatrix>("get_localToWorldMatrix");
    d.Method<&Transform::get_eulerAngles>("get_eulerAngles");
    d.Method<&Transform::set_eulerAngles>("set_eulerAngles").Params({"value"});
    d.Method<&Transform::get_localEulerAngles>("get_localEulerAngles");
    d.Method<&Transform::set_localEulerAngles>("set_localEulerAngles").Params({"value"});
    d.Method<&Transform::get_right>("get_right");
    d.Method<&Transform::get_up>("get_up");
    d.Method<&Transform::get_forward>("get_forward");
    d.Method<&Transform::set_forward>("set_forward").Params({"value"});
    d.Method<&Transform::TransformDirection>("TransformDirection").Params({"direction"});
    d.Method<&Transform::InverseTransformDirection>("InverseTransformDirection").Params({"direction"});
    d.Method<&Transform::TransformPoint>("TransformPoint").Params({"position"});
    d.Method<&Transform::InverseTransformPoint>("InverseTransformPoint").Params({"position"});
    d.Method<&Transform::GetParent>("GetParent", kMethodAssembly);
    // Managed overloads that share a name have distinct C++ names here, such as SetParent and
    // SetParentKeepWorld, so each address is unambiguous. The parameter lists keep them apart on
    // the managed side.
    d.Method<&Transform::SetParent>("SetParent").Params({"parent", "worldPositionStays"});
    d.Method<&Transform::SetParentKeepWorld>("SetParent").Params({"p"});
    d.Method<&Transform::get_parent>("get_parent");
    d.Method<&Transform::set_parent>("set_parent").Params({"value"});
    d.Method<&Transform::get_parentInternal>("get_parentInternal", kMethodAssembly);
    d.Method<&Transform::set_parentInternal>("set_parentInternal", kMethodAssembly).Params({"value"});
    d.Method<&Transform::GetRoot>("GetRoot", kMethodPrivate);
    d.Method<&Transform::get_root>("get_root");
    d.Method<&Transform::get_childCount>("get_childCount");
    d.Method<&Transform::SetAsFirstSibling>("SetAsFirstSibling");
    d.Method<&Transform::Find>("Find").Params({"path"});
    d.Method<&Transform::FindRelativeTransformWithPath>("FindRelativeTransformWithPath", kMethodAssembly | kMethodStatic)
        .Params({"transform", "path", "isActiveOnly"});
    d.Method<&Transform::IsChildOf>("IsChildOf").Params({"parent"});
    d.Method<&Transform::GetChild>("GetChild").Params({"index"});
    d.Method<&Transform::GetEnumerator>("GetEnumerator", kMethodPublic | kMethodVirtual);
    d.Method<&Transform::Translate>("Translate").Params({"translation", "relativeTo"});
    d.Method<&Transform::TranslateSelf>("Translate").Params({"translation"});
    d.Method<&Transform::TranslateInSpace>("Translate").Params({"x", "y", "z", "relativeTo"});
    // Seven C++ methods from here on become overloads...
    d.Method<&Transform::RotateEulerInSpace>("Rotate").Params({"eulers", "relativeTo"});
    d.Method<&Transform::RotateEuler>("Rotate").Params({"eulers"});
    d.Method<&Transform::Rotate>("Rotate").Params({"xAngle", "yAngle", "zAngle", "relativeTo"});
    d.Method<&Transform::RotateSelf>("Rotate").Params({"xAngle", "yAngle", "zAngle"});
    d.Method<&Transform::RotateAxis>("Rotate").Params({"axis", "angle", "relativeTo"});
    d.Method<&Transform::RotateAxisSelf>("Rotate").Params({"axis", "angle"});
    d.Method<&Transform::RotateAround>("RotateAround").Params({"point", "axis", "angle"});
    d.Method<&Transform::RotateAroundInternal>("RotateAroundInternal", kMethodAssembly).Params({"axis", "angle"});
    d.Method<&Transform::LookAt>("LookAt").Params({"worldPosition", "worldUp"});
    d.Method<&Transform::LookAtUp>("LookAt").Params({"worldPosition"});
    d.Method<&Transform::LookAtTransform>("LookAt").Params({"target", "worldUp"});
    d.Method<&Transform::LookAtTransformUp>("LookAt").Params({"target"});
    d.Method<&Transform::Internal_LookAt>("Internal_LookAt", kMethodPrivate).Params({"worldPosition", "worldUp"});
}
MANAGED_CLASS_DEFINE(Transform)

Vector3 Transform::get_position()
{
    // The pattern of the getters: a zeroed local is filled by the engine through its address and
    // returned by value. The caller gets a snapshot, and changing it does not move the object.
    Vector3 result{};
    s_TransformGetPosition(this, &result);
    return result;
}

void Transform::set_position(Vector3 value)
{
    // The address is that of this method's own copy of the argument, so it is valid just for the
    // call, and the caller's vector is out of reach.
    s_TransformSetPosition(this, &value);
}

Vector3 Transform::get_localPosition()
{
    Vector3 result{};
    s_TransformGetLocalPosition(this, &result);
    return result;
}

void Transform::set_localPosition(Vector3 value)
{
    s_TransformSetLocalPosition(this, &value);
}

Quaternion Transform::get_rotation()
{
    Quaternion result{};
    s_TransformGetRotation(this, &result);
    return result;
}

void Transform::set_rotation(Quaternion value)
{
    s_TransformSetRotation(this, &value);
}

Quaternion Transform::get_localRotation()
{
    Quaternion result{};
    s_TransformGetLocalRotation(this, &result);
    return result;
}

void Transform::set_localRotation(Quaternion value)
{
    s_TransformSetLocalRotation(this, &value);
}

Vector3 Transform::get_localScale()
{
    Vector3 result{};
    s_TransformGetLocalScale(this, &result);
    return result;
}

void Transform::set_localScale(Vector3 value)
{
    s_TransformSetLocalScale(this, &value);
}

Matrix4x4 Transform::get_worldToLocalMatrix()
{
    Matrix4x4 result{};
    s_TransformGetWorldToLocalMatrix(this, &result);
    return result;
}

Matrix4x4 Transform::get_localToWorldMatrix()
{
    Matrix4x4 result{};
    s_TransformGetLocalToWorldMatrix(this, &result);
    return result;
}

// Angles are not stored on this side. They are derived from the quaternion on each read, so what
// comes back after set_eulerAngles need not be the numbers that were set, even though it describes
// the same orientation.
Vector3 Transform::get_eulerAngles()
{
    return get_rotation().get_eulerAngles();
}

void Transform::set_eulerAngles(Vector3 value)
{
    set_rotation(Quaternion::Euler(value));
}

Vector3 Transform::get_localEulerAngles()
{
    return get_localRotation().get_eulerAngles();
}

// Replaces the local rotation as a whole. To change one angle, a caller reads all three, edits one
// and writes all three back.
void Transform::set_localEulerAngles(Vector3 value)
{
    set_localRotation(Quaternion::Euler(value));
}

// Turns the unit x axis by the world rotation. Position and scale play no part, so the result
// keeps unit length up to rounding; get_up and get_forward do the same for y and z.
Vector3 Transform::get_right()
{
    return Quaternion::op_MultiplyVector3(get_rotation(), Vector3(1.0f, 0.0f, 0.0f));
}

Vector3 Transform::get_up()
{
    return Quaternion::op_MultiplyVector3(get_rotation(), Vector3(0.0f, 1.0f, 0.0f));
}

Vector3 Transform::get_forward()
{
    return Quaternion::op_MultiplyVector3(get_rotation(), Vector3(0.0f, 0.0f, 1.0f));
}

// Only the wanted direction goes into the new rotation, so the current roll about the forward axis
// is not carried over.
void Transform::set_forward(Vector3 value)
{
    set_rotation(Quaternion::LookRotationUp(value));
}

// Takes a direction from the object's own axes to world axes. Translate and RotateAxis rely on it
// for their self-relative cases.
Vector3 Transform::TransformDirection(Vector3 direction)
{
    Vector3 result{};
    s_TransformTransformDirection(this, &direction, &result);
    return result;
}

Vector3 Transform::InverseTransformDirection(Vector3 direction)
{
    Vector3 result{};
    s_TransformInverseTransformDirection(this, &direction, &result);
    return result;
}

Vector3 Transform::TransformPoint(Vector3 position)
{
    Vector3 result{};
    s_TransformTransformPoint(this, &position, &result);
    return result;
}

Vector3 Transform::InverseTransformPoint(Vector3 position)
{
    Vector3 result{};
    s_TransformInverseTransformPoint(this, &position, &result);
    return result;
}

// The engine hands back a plain object, and the cast turns it into a Transform reference, or null
// when it is of another class. Callers must allow for an empty result, as GetParentSize does.
Ref<Transform> Transform::GetParent()
{
    return managed::As<Transform>(s_TransformGetParent(this).Get());
}

void Transform::SetParent(Transform* parent, bool worldPositionStays)
{
    s_TransformSetParent(this, parent, worldPositionStays);
}

// The property form of SetParent, with worldPositionStays fixed to true. Callers who want the
// local values kept must call SetParent themselves with false.
void Transform::set_parent(Transform* value)
{
    // The cast finds out at run time whether this transform is a rectangle one. The warning does
    // not stop the assignment, which goes ahead below in either case.
    if (managed::As<RectTransform>(this))
        LogFromApi(ApiLogKind::Warning, kRectTransformParentWarning, this);
    SetParent(value, true);
}

Ref<Transform> Transform::GetRoot()
{
    return managed::As<Transform>(s_TransformGetRoot(this).Get());
}

int32_t Transform::get_childCount()
{
    return s_TransformGetChildCount(this);
}

void Transform::SetAsFirstSibling()
{
    s_TransformSetAsFirstSibling(this);
}

// A null path raises here, before the engine is called. The search starts from this transform and
// passes false for isActiveOnly; the static method below takes the flag from its caller.
Ref<Transform> Transform::Find(managed::String* path)
{
    if (path == nullptr)
        managed::RaiseArgumentNullException("path");
    return FindRelativeTransformWithPath(this, path, false);
}

Ref<Transform> Transform::FindRelativeTransformWithPath(Transform* transform, managed::String* path, bool isActiveOnly)
{
    return managed::As<Transform>(s_TransformFindRelativeTransformWithPath(transform, path, isActiveOnly).Get());
}

bool Transform::IsChildOf(Transform* parent)
{
    return s_TransformIsChildOf(this, parent);
}

// The index is handed on without a check here, so whatever happens for one out of range is decided
// by the engine call.
Ref<Transform> Transform::GetChild(int32_t index)
{
    return managed::As<Transform>(s_TransformGetChild(this, index).Get());
}

// Each call makes a new enumerator with its own index, so nested loops over the same transform do
// not disturb one another.
Ref<managed::IEnumerator> Transform::GetEnumerator()
{
    return managed::New<Enumerator>(this);
}

// Moves the object through its world position in both cases. For an object at (5, 0, 0) turned 90
// degrees about y, a translation of (0, 0, 1) ends at (5, 0, 1) in world space, but at (6, 0, 0)
// relative to itself, because its own z axis then points along world x.
void Transform::Translate(Vector3 translation, Space relativeTo)
{
    Vector3 position = get_position();
    // World is the one value tested for, so any other value of relativeTo counts as relative to
    // the object itself.
    if (relativeTo == Space::World)
        position = Vector3::op_Addition(position, translation);
    else
        position = Vector3::op_Addition(position, TransformDirection(translation));
    set_position(position);
}

void Transform::RotateEulerInSpace(Vector3 eulers, Space relativeTo)
{
    const Quaternion turn = Quaternion::Euler(eulers);
    if (relativeTo == Space::Self)
    {
        // Multiplying on the right applies the turn in the object's own axes, before its existing
        // local rotation. Swapping the operands would turn it about the parent's axes.
        set_localRotation(Quaternion::op_Multiply(get_localRotation(), turn));
        return;
    }
    // The same turn as turn * rotation (about the world axes), evaluated in
    // this order, the rotation read afresh for each use, so that results agree
    // to the last bit with callers that compose it the same way.
    const Quaternion inverse = Quaternion::Inverse(get_rotation());
    // These two products compute inverse * turn * rotation, which is the world turn expressed in
    // the object's own frame.
    Quaternion inFrame = Quaternion::op_Multiply(inverse, turn);
    inFrame = Quaternion::op_Multiply(inFrame, get_rotation());
    // With R as the rotation, the product is R * (inverse R * turn * R). The leading R and its
    // inverse cancel and turn * R remains.
    set_rotation(Quaternion::op_Multiply(get_rotation(), inFrame));
}

void Transform::RotateAxis(Vector3 axis, float angle, Space relativeTo)
{
    // The internal rotation takes its axis in world space, so an axis given relative to the object
    // is converted first. For any other value of relativeTo the axis is used as it is.
    if (relativeTo == Space::Self)
        axis = TransformDirection(axis);
    // Callers give degrees and the engine call takes radians: 90 becomes about 1.5708.
    RotateAroundInternal(axis, angle * kTransformRadiansPerDegree);
}

// Swings the object around a world point and turns it by the same angle, so it keeps the same side
// towards the point. From (2, 0, 0), 180 degrees about the y axis through (1, 0, 0) turns the
// offset (1, 0, 0) into (-1, 0, 0), and the object lands at (0, 0, 0).
void Transform::RotateAround(Vector3 point, Vector3 axis, float angle)
{
    const Vector3 position = get_position();
    // AngleAxis gets the angle in degrees, unlike RotateAroundInternal at the end, which needs the
    // converted value. Converting in both places, or in neither, would make the orbit and the spin
    // disagree.
    const Quaternion turn = Quaternion::AngleAxis(angle, axis);
    const Vector3 offset = Quaternion::op_MultiplyVector3(turn, Vector3::op_Subtraction(position, point));
    set_position(Vector3::op_Addition(point, offset));
    RotateAroundInternal(axis, angle * kTransformRadiansPerDegree);
}

// Expects a world axis and an angle in radians; RotateAxis and RotateAround convert before calling
// it.
void Transform::RotateAroundInternal(Vector3 axis, float angle)
{
    s_TransformRotateAroundInternal(this, &axis, angle);
}

void Transform::LookAt(Vector3 worldPosition, Vector3 worldUp)
{
    Internal_LookAt(worldPosition, worldUp);
}

void Transform::LookAtTransform(Transform* target, Vector3 worldUp)
{
    // A target that fails the object test, null included, leaves the rotation unchanged and raises
    // nothing. The position is read once, so the object does not go on following the target.
    if (Object::op_Implicit(target))
        Internal_LookAt(target->get_position(), worldUp);
}

void Transform::Internal_LookAt(Vector3 worldPosition, Vector3 worldUp)
{
    s_TransformInternalLookAt(this, &worldPosition, &worldUp);
}

// ---- Transform/Enumerator ----

void Transform::Enumerator::Describe(managed::ClassBuilder<Enumerator>& d)
{
    using namespace managed;
    // Registered as a nested type of Transform under its short name. The two fields appear in
    // managed code as outer and currentIndex, without the C++ prefix.
    d.Name("VeltoEngine", "Enumerator", "VeltoEngine.CoreModule.dll").NestedIn<Transform>().Flags(kTypeSealed).Implements<IEnumerator>();
    d.Field("outer", &Enumerator::m_Outer, kFieldPrivate);
    d.Field("currentIndex", &Enumerator::m_CurrentIndex, kFieldPrivate);
    d.Method<&Enumerator::MoveNext>("MoveNext", kMethodPublic | kMethodVirtual);
    d.Method<&Enumerator::GetCurrent>("get_Current", kMethodPublic | kMethodVirtual);
    d.Method<&Enumerator::Reset>("Reset", kMethodPublic | kMethodVirtual);
}
MANAGED_CLASS_DEFINE(Transform::Enumerator)

bool Transform::Enumerator::MoveNext()
{
    // The child count is read again on each step, so children added or removed during a loop
    // change where it ends. Removing the current child also shifts later ones down, and the next
    // step then passes over one.
    const int32_t count = m_Outer->get_childCount();
    // The index moves first and is then compared. With 3 children, a step from index 1 gives 2 and
    // returns true; the next gives 3 and returns false. The index goes on rising if MoveNext is
    // called after the end.
    return ++m_CurrentIndex < count;
}

// Looks the child up afresh by index instead of keeping a reference, so two reads in one step can
// differ if the children were reordered. It is meaningful after MoveNext has returned true.
Ref<managed::Object> Transform::Enumerator::GetCurrent()
{
    return m_Outer->GetChild(m_CurrentIndex);
}

// ---- RectTransform ----

void RectTransform::Describe(managed::ClassBuilder<RectTransform>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "RectTransform", "VeltoEngine.CoreModule.dll").Flags(kTypeSealed);
    // The managed static field belongs to RectTransform, but its storage is the member of
    // RectTransformStatics, which the event methods below reach through GetStatics.
    d.StaticField("reapplyDrivenProperties", &RectTransformStatics::reapplyDrivenProperties, kFieldPrivate);
    d.Method<&RectTransform::get_rect>("get_rect");
    d.Method<&RectTransform::get_anchorMin>("get_anchorMin");
    d.Method<&RectTransform::set_anchorMin>("set_anchorMin").Params({"value"});
    d.Method<&RectTransform::get_anchorMax>("get_anchorMax");
    d.Method<&RectTransform::set_anchorMax>("set_anchorMax").Params({"value"});
    d.Method<&RectTransform::get_anchoredPosition>("get_anchoredPosition");
    d.Method<&RectTransform::set_anchoredPosition>("set_anchoredPosition").Params({"value"});
    d.Method<&RectTransform::get_sizeDelta>("get_sizeDelta");
    d.Method<&RectTransform::set_sizeDelta>("set_sizeDelta").Params({"value"});
    d.Method<&RectTransform::get_pivot>("get_pivot");
    d.Method<&RectTransform::set_pivot>("set_pivot").Params({"value"});
    d.Method<&RectTransform::get_offsetMin>("get_offsetMin");
    d.Method<&RectTransform::set_offsetMin>("set_offsetMin").Params({"value"});
    d.Method<&RectTransform::get_offsetMax>("get_offsetMax");
    d.Method<&RectTransform::set_offsetMax>("set_offsetMax").Params({"value"});
    d.Method<&RectTransform::GetCornersInLocalSpace>("GetCornersInLocalSpace").Params({"corners"});
    d.Method<&RectTransform::GetCornersInWorldSpace>("GetCornersInWorldSpace").Params({"corners"});
    d.Method<&RectTransform::SetInsetAndSizeFromParentEdge>("SetInsetAndSizeFromParentEdge").Params({"edge", "inset", "size"});
    d.Method<&RectTransform::SetSizeWithCurrentAnchors>("SetSizeWithCurrentAnchors").Params({"axis", "size"});
    d.Method<&RectTransform::GetParentSize>("GetParentSize", kMethodPrivate);
    // The add and remove pair follows the managed event pattern, while the field itself stays
    // private. Raising the event is limited to the assembly.
    d.Method<&RectTransform::add_reapplyDrivenProperties>("add_reapplyDrivenProperties", kMethodPublic | kMethodStatic).Params({"value"});
    d.Method<&RectTransform::remove_reapplyDrivenProperties>("remove_reapplyDrivenProperties", kMethodPublic | kMethodStatic)
        .Params({"value"});
    d.Method<&RectTransform::SendReapplyDrivenProperties>("SendReapplyDrivenProperties", kMethodAssembly | kMethodStatic)
        .Params({"driven"});
}
MANAGED_CLASS_DEFINE(RectTransform)

void RectTransformStatics::Describe(managed::ClassBuilder<RectTransformStatics>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "RectTransform/Statics", "VeltoEngine.CoreModule.dll");
    d.Field("reapplyDrivenProperties", &RectTransformStatics::reapplyDrivenProperties, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(RectTransformStatics)

Rect RectTransform::get_rect()
{
    // The rectangle is in the object's own space, which is why GetCornersInLocalSpace can use it
    // directly and the world version has to apply a matrix.
    Rect result{};
    s_RectTransformGetRect(this, &result);
    return result;
}

Vector2 RectTransform::get_anchorMin()
{
    Vector2 result{};
    s_RectTransformGetAnchorMin(this, &result);
    return result;
}

void RectTransform::set_anchorMin(Vector2 value)
{
    s_RectTransformSetAnchorMin(this, &value);
}

Vector2 RectTransform::get_anchorMax()
{
    Vector2 result{};
    s_RectTransformGetAnchorMax(this, &result);
    return result;
}

void RectTransform::set_anchorMax(Vector2 value)
{
    s_RectTransformSetAnchorMax(this, &value);
}

Vector2 RectTransform::get_anchoredPosition()
{
    Vector2 result{};
    s_RectTransformGetAnchoredPosition(this, &result);
    return result;
}

void RectTransform::set_anchoredPosition(Vector2 value)
{
    s_RectTransformSetAnchoredPosition(this, &value);
}

Vector2 RectTransform::get_sizeDelta()
{
    Vector2 result{};
    s_RectTransformGetSizeDelta(this, &result);
    return result;
}

void RectTransform::set_sizeDelta(Vector2 value)
{
    s_RectTransformSetSizeDelta(this, &value);
}

Vector2 RectTransform::get_pivot()
{
    Vector2 result{};
    s_RectTransformGetPivot(this, &result);
    return result;
}

void RectTransform::set_pivot(Vector2 value)
{
    s_RectTransformSetPivot(this, &value);
}

// The lower left corner relative to the anchors: the pivot's position less the part of the size
// that lies below and left of it. With anchored position (10, 20), size delta (100, 50) and pivot
// (0.5, 0.5) it is (10 - 50, 20 - 25) = (-40, -5).
Vector2 RectTransform::get_offsetMin()
{
    return Vector2::op_Subtraction(get_anchoredPosition(), Vector2::Scale(get_sizeDelta(), get_pivot()));
}

// Moves the lower left corner and leaves the upper right one where it is, so size and position
// have to change together.
void RectTransform::set_offsetMin(Vector2 value)
{
    // How far the corner moves. It has to be worked out before the writes below, because
    // get_offsetMin depends on both values they change.
    const Vector2 offset = Vector2::op_Subtraction(value, get_offsetMin());
    // Moving the lower corner outwards, a negative offset, makes the rectangle larger, hence the
    // subtraction.
    set_sizeDelta(Vector2::op_Subtraction(get_sizeDelta(), offset));
    // The pivot follows by the share of the move that keeps the far corner fixed. With x position
    // 10, width 100 and pivot 0.5, changing offsetMin.x from -40 to -50 gives an offset of -10, a
    // width of 110 and a position of 5; the far side is still 5 + 55 = 60.
    set_anchoredPosition(Vector2::op_Addition(get_anchoredPosition(), Vector2::Scale(offset, Vector2::op_Subtraction(Vector2::get_one(), get_pivot()))));
}

// The upper right counterpart of get_offsetMin: the part of the size beyond the pivot is added.
// The same numbers, (10, 20), (100, 50) and (0.5, 0.5), give (60, 45).
Vector2 RectTransform::get_offsetMax()
{
    return Vector2::op_Addition(get_anchoredPosition(), Vector2::Scale(get_sizeDelta(), Vector2::op_Subtraction(Vector2::get_one(), get_pivot())));
}

// Mirrors set_offsetMin, holding the lower left corner still. With x position 10, width 100 and
// pivot 0.5, raising offsetMax.x from 60 to 80 gives a width of 120 and a position of 20, and the
// near side stays at 20 - 60 = -40.
void RectTransform::set_offsetMax(Vector2 value)
{
    const Vector2 offset = Vector2::op_Subtraction(value, get_offsetMax());
    set_sizeDelta(Vector2::op_Addition(get_sizeDelta(), offset));
    set_anchoredPosition(Vector2::op_Addition(get_anchoredPosition(), Vector2::Scale(offset, get_pivot())));
}

void RectTransform::GetCornersInLocalSpace(managed::Array<Vector3>* corners)
{
    // A null or short array is logged as an error and left untouched; no exception is raised, so
    // callers get no other sign of the failure.
    if (corners == nullptr || corners->GetLength() < 4)
    {
        LogFromApi(ApiLogKind::Error, kLocalCornersError, this);
        return;
    }
    // The corners go clockwise from the lower left. For x from -50 to 50 and y from -25 to 25 they
    // are (-50, -25), (-50, 25), (50, 25) and (50, -25), with z at 0. Callers index by this order,
    // so it must not change.
    const Rect r = get_rect();
    (*corners)[0] = Vector3(r.get_x(), r.get_y(), 0.0f);
    (*corners)[1] = Vector3(r.get_x(), r.get_yMax(), 0.0f);
    (*corners)[2] = Vector3(r.get_xMax(), r.get_yMax(), 0.0f);
    (*corners)[3] = Vector3(r.get_xMax(), r.get_y(), 0.0f);
}

void RectTransform::GetCornersInWorldSpace(managed::Array<Vector3>* corners)
{
    // The local method makes the same test, but without this one the code would go on to index the
    // array after that method had merely logged and returned.
    if (corners == nullptr || corners->GetLength() < 4)
    {
        LogFromApi(ApiLogKind::Error, kWorldCornersError, this);
        return;
    }
    // The caller's array doubles as working space: it is filled with local corners, then each is
    // replaced by its world position in place.
    GetCornersInLocalSpace(corners);
    const Matrix4x4 localToWorld = get_localToWorldMatrix();
    // Just the first four elements are converted, so further elements of a longer array keep their
    // values.
    for (int32_t i = 0; i < 4; ++i)
        (*corners)[i] = localToWorld.MultiplyPoint((*corners)[i]);
}

// Pins the rectangle to one edge of its parent at a given distance and size. Only the axis across
// that edge changes; the other keeps its anchors, size and position.
void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size)
{
    // Axis 1 is y, for top and bottom; anything else uses axis 0, which is x. The end flag marks
    // the edges at the high end of their axis.
    const int32_t axis = edge == Edge::Top || edge == Edge::Bottom ? 1 : 0;
    const bool end = edge == Edge::Top || edge == Edge::Right;
    const float anchor = end ? 1.0f : 0.0f;
    // Both anchors get the same value on this axis, so the span between them is 0 and the size
    // delta written below is the size itself, whatever the size of the parent.
    set_anchorMin(WithComponent(get_anchorMin(), axis, anchor));
    set_anchorMax(WithComponent(get_anchorMax(), axis, anchor));
    set_sizeDelta(WithComponent(get_sizeDelta(), axis, size));
    const float pivot = get_pivot().get_Item(axis);
    // The anchored position is where the pivot sits, so the inset is extended by the part of the
    // size between pivot and edge. With inset 10, size 100 and pivot 0.25, the left edge gives 10
    // + 25 = 35 and the right edge gives -10 - 75 = -85, negative because it is measured back from
    // the far side.
    const float position = end ? -inset - (1.0f - pivot) * size : inset + size * pivot;
    set_anchoredPosition(WithComponent(get_anchoredPosition(), axis, position));
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size)
{
    // An axis code outside 0..1 raises System.IndexOutOfRangeException from
    // the vector's indexer.
    const int32_t index = static_cast<int32_t>(axis);
    const Vector2 parentSize = GetParentSize();
    // The fraction of the parent that the anchors cover on this axis, 0 when they coincide.
    const float span = get_anchorMax().get_Item(index) - get_anchorMin().get_Item(index);
    // The size delta is what is added to the stretch given by the anchors, so that part is taken
    // off. With a parent 400 wide, anchors at 0.25 and 0.75 and a wanted size of 300, it is 300 -
    // 400 * 0.5 = 100.
    set_sizeDelta(WithComponent(get_sizeDelta(), index, size - parentSize.get_Item(index) * span));
}

Vector2 RectTransform::GetParentSize()
{
    // The cast drops a parent that is not a RectTransform, so it is treated like having no parent.
    // The size is then (0, 0), and SetSizeWithCurrentAnchors writes the wanted size unchanged.
    Ref<RectTransform> parent = managed::As<RectTransform>(GetParent().Get());
    if (!Object::op_Implicit(parent.Get()))
        return Vector2(0.0f, 0.0f);
    return parent->get_rect().get_size();
}

void RectTransform::add_reapplyDrivenProperties(ReapplyDrivenProperties* value)
{
    // Combining adds the new listener to those already in the field, where a plain assignment
    // would drop them.
    managed::CombineIntoField(managed::GetStatics<RectTransformStatics>()->reapplyDrivenProperties, value);
}

void RectTransform::remove_reapplyDrivenProperties(ReapplyDrivenProperties* value)
{
    managed::RemoveFromField(managed::GetStatics<RectTransformStatics>()->reapplyDrivenProperties, value);
}

void RectTransform::SendReapplyDrivenProperties(RectTransform* driven)
{
    // The field is read once into a Ref, so the null test and the call use the same delegate even
    // if a listener changes the field meanwhile. With no listeners nothing happens.
    if (Ref<ReapplyDrivenProperties> listeners = managed::ReadField(managed::GetStatics<RectTransformStatics>()->reapplyDrivenProperties))
        listeners->Invoke(driven);
}
} // namespace VeltoEngine

// The enums used by these classes are described outside the namespace, since ClassOf belongs to
// the managed one. Edge and Axis below are also marked as nested in RectTransform.
void managed::ClassOf<VeltoEngine::Space>::Describe(ClassBuilder<VeltoEngine::Space>& d)
{
    d.Name("VeltoEngine", "Space", "VeltoEngine.CoreModule.dll");
}
MANAGED_ENUM_DEFINE(VeltoEngine::Space)

void managed::ClassOf<VeltoEngine::RectTransform::Edge>::Describe(ClassBuilder<VeltoEngine::RectTransform::Edge>& d)
{
    d.Name("VeltoEngine", "Edge", "VeltoEngine.CoreModule.dll").NestedIn<VeltoEngine::RectTransform>();
}
MANAGED_ENUM_DEFINE(VeltoEngine::RectTransform::Edge)

void managed::ClassOf<VeltoEngine::RectTransform::Axis>::Describe(ClassBuilder<VeltoEngine::RectTransform::Axis>& d)
{
    d.Name("VeltoEngine", "Axis", "VeltoEngine.CoreModule.dll").NestedIn<VeltoEngine::RectTransform>();
}
MANAGED_ENUM_DEFINE(VeltoEngine::RectTransform::Axis)
