#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/ClassLibrary/Enumerable.h"
#include "Host/ManagedRuntime/Enumerator.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Vector.h"

// The shells of the engine's Transform and RectTransform. They keep no state:
// every value is read and written through an internal call; what they compute
// themselves (Euler angles, directions, translation, the rotation and look-at
// helpers, child enumeration, the rect transform's offsets, corners and edge
// helpers) is built on those calls, each made afresh.
namespace VeltoEngine
{
// The space an offset or a turn is given in.
enum class Space : int32_t
{
    World = 0,
    Self = 1,
};

class Transform : public Component, public managed::IEnumerable
{
    MANAGED_CLASS(Transform, Component)

public:
    // Visits the children by index, reading the child count at every step:
    // children added or removed meanwhile change what later steps see.
    class Enumerator final : public managed::Object, public managed::IEnumerator
    {
        MANAGED_CLASS(Enumerator, managed::Object)

    public:
        Enumerator() = default;
        explicit Enumerator(Transform* outer) : m_Outer(outer) {}

        bool MoveNext() override;
        // Outside the children: VeltoEngine.VeltoException.
        managed::Ref<managed::Object> GetCurrent() override;
        void Reset() override { m_CurrentIndex = -1; }

    private:
        managed::Ref<Transform> m_Outer;
        int32_t m_CurrentIndex = -1;
    };

    Vector3 get_position();
    void set_position(Vector3 value);
    Vector3 get_localPosition();
    void set_localPosition(Vector3 value);
    Quaternion get_rotation();
    void set_rotation(Quaternion value);
    Quaternion get_localRotation();
    void set_localRotation(Quaternion value);
    Vector3 get_localScale();
    void set_localScale(Vector3 value);
    Matrix4x4 get_worldToLocalMatrix();
    Matrix4x4 get_localToWorldMatrix();

    // Degrees, each in [0, 360).
    Vector3 get_eulerAngles();
    void set_eulerAngles(Vector3 value);
    Vector3 get_localEulerAngles();
    void set_localEulerAngles(Vector3 value);
    Vector3 get_right();
    Vector3 get_up();
    Vector3 get_forward();
    // Looks along the value with the world up.
    void set_forward(Vector3 value);

    Vector3 TransformDirection(Vector3 direction);
    Vector3 InverseTransformDirection(Vector3 direction);
    Vector3 TransformPoint(Vector3 position);
    Vector3 InverseTransformPoint(Vector3 position);

    managed::Ref<Transform> GetParent();
    // A null parent makes the transform a root. A refusal is logged by the
    // engine and raises nothing.
    void SetParent(Transform* parent, bool worldPositionStays);
    void SetParentKeepWorld(Transform* parent) { SetParent(parent, true); }
    managed::Ref<Transform> get_parent() { return GetParent(); }
    // A rect transform first warns that its world values are kept.
    void set_parent(Transform* value);
    managed::Ref<Transform> get_parentInternal() { return GetParent(); }
    void set_parentInternal(Transform* value) { SetParent(value, true); }
    managed::Ref<Transform> GetRoot();
    managed::Ref<Transform> get_root() { return GetRoot(); }
    int32_t get_childCount();
    void SetAsFirstSibling();
    // A null path raises System.ArgumentNullException; "" is the receiver.
    managed::Ref<Transform> Find(managed::String* path);
    static managed::Ref<Transform> FindRelativeTransformWithPath(Transform* transform, managed::String* path, bool isActiveOnly);
    // A null parent raises System.ArgumentNullException; true for itself.
    bool IsChildOf(Transform* parent);
    // Outside the children: VeltoEngine.VeltoException.
    managed::Ref<Transform> GetChild(int32_t index);
    managed::Ref<managed::IEnumerator> GetEnumerator() override;

    void Translate(Vector3 translation, Space relativeTo);
    void TranslateSelf(Vector3 translation) { Translate(translation, Space::Self); }
    void TranslateInSpace(float x, float y, float z, Space relativeTo) { Translate(Vector3(x, y, z), relativeTo); }
    // Degrees: Self turns in the transform's own frame, World about the world
    // axes.
    void RotateEulerInSpace(Vector3 eulers, Space relativeTo);
    void RotateEuler(Vector3 eulers) { RotateEulerInSpace(eulers, Space::Self); }
    void Rotate(float xAngle, float yAngle, float zAngle, Space relativeTo) { RotateEulerInSpace(Vector3(xAngle, yAngle, zAngle), relativeTo); }
    void RotateSelf(float xAngle, float yAngle, float zAngle) { RotateEulerInSpace(Vector3(xAngle, yAngle, zAngle), Space::Self); }
    void RotateAxis(Vector3 axis, float angle, Space relativeTo);
    void RotateAxisSelf(Vector3 axis, float angle) { RotateAxis(axis, angle, Space::Self); }
    // Moves the position about the point and turns the orientation, by angle
    // degrees about the world axis.
    void RotateAround(Vector3 point, Vector3 axis, float angle);
    void RotateAroundInternal(Vector3 axis, float angle);
    void LookAt(Vector3 worldPosition, Vector3 worldUp);
    void LookAtUp(Vector3 worldPosition) { LookAt(worldPosition, Vector3::get_up()); }
    // Nothing for a null or destroyed target.
    void LookAtTransform(Transform* target, Vector3 worldUp);
    void LookAtTransformUp(Transform* target) { LookAtTransform(target, Vector3(0.0f, 1.0f, 0.0f)); }
    void Internal_LookAt(Vector3 worldPosition, Vector3 worldUp);
};

class RectTransform;

namespace delegate_tags
{
struct ReapplyDrivenPropertiesTag
{
    template <class R, class... A, class Builder> static void Describe(Builder& d);
};
} // namespace delegate_tags

class RectTransform final : public Transform
{
    MANAGED_CLASS(RectTransform, Transform)

public:
    enum class Edge : int32_t
    {
        Left = 0,
        Right = 1,
        Top = 2,
        Bottom = 3,
    };
    // Also the component index into a Vector2.
    enum class Axis : int32_t
    {
        Horizontal = 0,
        Vertical = 1,
    };
    using ReapplyDrivenProperties = managed::DelegateOf<delegate_tags::ReapplyDrivenPropertiesTag, void(RectTransform*)>;

    // In the transform's own space, relative to the pivot; the layout is
    // brought up to date first.
    Rect get_rect();
    // As stored: no layout update.
    Vector2 get_anchorMin();
    void set_anchorMin(Vector2 value);
    Vector2 get_anchorMax();
    void set_anchorMax(Vector2 value);
    Vector2 get_anchoredPosition();
    void set_anchoredPosition(Vector2 value);
    Vector2 get_sizeDelta();
    void set_sizeDelta(Vector2 value);
    Vector2 get_pivot();
    void set_pivot(Vector2 value);
    // The lower-left and upper-right corners relative to the anchors; setting
    // one moves that corner only (the current value changes nothing).
    Vector2 get_offsetMin();
    void set_offsetMin(Vector2 value);
    Vector2 get_offsetMax();
    void set_offsetMax(Vector2 value);

    // Bottom-left, top-left, top-right, bottom-right into the first four
    // elements; a null or shorter array logs an error and is left untouched.
    void GetCornersInLocalSpace(managed::Array<Vector3>* corners);
    void GetCornersInWorldSpace(managed::Array<Vector3>* corners);
    // An edge code outside 0..3 is taken as Left.
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);
    // A parent that is not a rect transform has the size zero.
    void SetSizeWithCurrentAnchors(Axis axis, float size);

    static void add_reapplyDrivenProperties(ReapplyDrivenProperties* value);
    static void remove_reapplyDrivenProperties(ReapplyDrivenProperties* value);
    // Called by the engine when driven values must be restored; nothing
    // without listeners.
    static void SendReapplyDrivenProperties(RectTransform* driven);

private:
    Vector2 GetParentSize();
};

// The statics of VeltoEngine.RectTransform: its event.
class RectTransformStatics final : public managed::Object
{
    MANAGED_CLASS(RectTransformStatics, managed::Object)

public:
    managed::Ref<RectTransform::ReapplyDrivenProperties> reapplyDrivenProperties;
};

template <class R, class... A, class Builder> void delegate_tags::ReapplyDrivenPropertiesTag::Describe(Builder& d)
{
    d.Name("VeltoEngine", "ReapplyDrivenProperties", "VeltoEngine.CoreModule.dll").template NestedIn<RectTransform>();
}
} // namespace VeltoEngine

MANAGED_ENUM(VeltoEngine::Space)
MANAGED_ENUM(VeltoEngine::RectTransform::Edge)
MANAGED_ENUM(VeltoEngine::RectTransform::Axis)
