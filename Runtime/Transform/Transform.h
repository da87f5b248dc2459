#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/dynamic_array.h"

class Scene;

// How SetParent treats the moved transform.
enum SetParentMode : int32_t
{
    kWorldPositionStays = 1, // keep the world position, rotation and scale
    kLocalPositionStays = 2, // keep the local values
};

// An exception for the scripting layer to raise: the managed class and the
// message, both null when there is none.
struct TransformScriptException
{
    const char* exceptionClass = nullptr;
    const char* message = nullptr;
};

// The position, rotation and scale of a game object and its place among its
// parent's children ("m_Father", "m_Children").
//
// The values live in the TransformHierarchy of the root, built on first use
// (a loaded or new transform keeps its own values until then); readers first
// wait for the hierarchy's job fence. Every tree either has no hierarchy yet
// or one that holds all of it.
//
// Threads: main thread; jobs use TransformAccess.
class Transform : public Component
{
    VELTO_DECLARE_OBJECT_CLASS(Transform, Component)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    Transform(MemLabelId label, ObjectCreationMode mode);
    ~Transform() override;

    // Object and component operations.
    void Reset() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void PrepareForDestruction() override;
    // After a Transform-derived component took this one's place.
    virtual void OnReplacedTransform() {}

    // Structure.
    Transform* GetParent() const { return m_Father; }
    size_t GetChildrenCount() const { return m_Children.size(); }
    Transform& GetChild(size_t index) const { return *m_Children[index]; }
    // Null with the exception filled when the index is out of range.
    Transform* GetChild(int index, TransformScriptException* exception) const;
    const dynamic_array<Transform*>& GetChildren() const { return m_Children; }
    Transform& GetRoot();
    int GetDepth() const;
    // True when this is other or lies below it.
    bool IsChildOf(const Transform& other) const;
    bool IsChildOrSame(const Transform& other) const { return IsChildOf(other); }
    int GetSiblingIndex() const;
    // Moves the transform to the index among its siblings (clamped to the
    // last place); with notify the parent hears "OnTransformChildrenChanged"
    // when the order changed. Nothing for a root.
    void SetSiblingIndex(int index, bool notify = true);
    // True when done or when the parent already is newParent. Refusals are
    // logged (being destroyed, parent in activation) or silent (newParent is
    // this transform or below it).
    bool SetParent(Transform* newParent, SetParentMode mode = kWorldPositionStays);

    // Values.
    Vector3f GetPosition();
    Quaternionf GetRotation();
    void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation);
    Vector3f GetLocalPosition();
    Quaternionf GetLocalRotation();
    Vector3f GetLocalScale();
    Vector3f GetWorldScaleLossy();
    Matrix3x3f GetWorldRotationScaleMatrix();
    Matrix4x4f GetLocalToWorldMatrix();
    Matrix4x4f GetWorldToLocalMatrix();
    Matrix4x4f GetLocalToWorldMatrixNoScale();
    Matrix4x4f GetWorldToLocalMatrixNoScale();
    // Bits of TransformType for the world matrix.
    uint8_t GetTransformType();

    void SetPosition(const Vector3f& position);
    void SetLocalPosition(const Vector3f& position);
    // Rotations are normalised; a squared length of 1e-30 or less is the
    // identity.
    void SetRotation(const Quaternionf& rotation);
    void SetLocalRotation(const Quaternionf& rotation);
    void SetLocalScale(const Vector3f& scale);
    void SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    // Sets the world position, rotation and 3x3 scale in one step (one set of
    // change bits). The local scale is the diagonal of the scale brought into
    // the parent's space and under the new local rotation (an ancestor's axis
    // scaled below 1e-9 gives 0). Answers whether anything changed.
    bool SetWorldTRS(const Vector3f& position, const Quaternionf& rotation, const Matrix3x3f& scale);
    // As the plain setters, marking the changed bits of the systems of the
    // mask plus the always-on systems.
    void SetLocalPositionWithMask(const Vector3f& position, uint64_t systemMask);
    void SetLocalRotationWithMask(const Quaternionf& rotation, uint64_t systemMask);
    void SetLocalScaleWithMask(const Vector3f& scale, uint64_t systemMask);
    // Turns the orientation about a world axis (normalised; a zero axis turns
    // nothing); the position stays.
    void RotateAroundInternal(const Vector3f& worldAxis, float radians);

    Vector3f TransformPoint(const Vector3f& point);
    Vector3f InverseTransformPoint(const Vector3f& point);
    Vector3f TransformDirection(const Vector3f& direction);
    Vector3f InverseTransformDirection(const Vector3f& direction);

    // The hierarchy slot, after waiting for the fence (building the hierarchy
    // when there is none yet), or without waiting (inline: per-call checks
    // such as a camera's screen-point memo read it on every call).
    TransformAccess GetTransformAccess();
    TransformAccess GetTransformAccessNoSync() const { return m_TransformData; }
    bool HasHierarchy() const { return m_TransformData.hierarchy != nullptr; }

    // Scenes: the scene recorded on the root, its handle (-1 when none).
    Scene* GetScene();
    SceneHandle GetSceneHandle();
    // Sets the scene of a root (the scene manager does, with its root list).
    void SetSceneOfRoot(Scene* scene) { m_Scene = scene; }
    ListNode<Transform>& GetSceneRootNode() { return m_SceneRootNode; }

    // Loading: the values and the parent and child links as read, set before
    // the tree's hierarchy is built (BuildTransformHierarchy, or the first use).
    void SetLocalValuesForLoading(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    void SetParentLinkForLoading(Transform* parent) { m_Father = parent; }
    dynamic_array<Transform*>& GetChildrenForLoading() { return m_Children; }
    // Builds the hierarchy of this transform's tree when it has none yet.
    void BuildTransformHierarchy() { EnsureHierarchy(); }
    // A transform read from a file holds its parent's and children's ids
    // until this links them (children that are not transforms are left out).
    // Its game object's awakening does it, or its own; later calls do nothing.
    void ResolveLoadedLinks();

private:
    friend class GameObject;
    friend struct TransformInternal;
    friend struct TransformLoading;

    void EnsureHierarchy();
    void SetLocalPositionInternal(const Vector3f& position, uint64_t selfMask, uint64_t descendantMask);
    void SetLocalRotationInternal(const Quaternionf& rotation, uint64_t selfMask, uint64_t descendantMask);
    void SetLocalScaleInternal(const Vector3f& scale, uint64_t selfMask, uint64_t descendantMask);
    void TakeOverFrom(Transform& old);

    Transform* m_Father = nullptr;
    dynamic_array<Transform*> m_Children;
    TransformAccess m_TransformData;
    ListNode<Transform> m_SceneRootNode;
    Scene* m_Scene = nullptr;
    // The values while no hierarchy holds them.
    Quaternionf m_LocalRotation = Quaternionf::identity();
    Vector3f m_LocalPosition = Vector3f::zero;
    Vector3f m_LocalScale = Vector3f::one;
    // The parent and children ids read from a file, until ResolveLoadedLinks.
    InstanceID m_LoadedFather = kInstanceIDNone;
    dynamic_array<InstanceID> m_LoadedChildren;
    bool m_HasLoadedLinks = false;
};

// Stored: "m_LocalRotation", "m_LocalPosition", "m_LocalScale", then
// "m_Children" in order and "m_Father". The links are read only from files
// (flag 0x1); copies made in memory are linked by their maker.
template <class TransferFunction> void Transform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    Quaternionf rotation = Quaternionf::identity();
    Vector3f position = Vector3f::zero;
    Vector3f scale = Vector3f::one;
    dynamic_array<PPtr<Transform>> children(kMemTempAlloc);
    PPtr<Transform> father;
    if constexpr (!TransferFunction::kIsReading)
    {
        // Writing never builds a hierarchy: without one the values are here.
        if constexpr (TransferFunction::kIsWriting)
        {
            rotation = HasHierarchy() ? GetLocalRotation() : m_LocalRotation;
            position = HasHierarchy() ? GetLocalPosition() : m_LocalPosition;
            scale = HasHierarchy() ? GetLocalScale() : m_LocalScale;
        }
        children.reserve(m_Children.size());
        for (Transform* child : m_Children)
            children.push_back(PPtr<Transform>(child));
        father = PPtr<Transform>(m_Father);
    }
    transfer.Transfer(rotation, "m_LocalRotation");
    transfer.Transfer(position, "m_LocalPosition");
    transfer.Transfer(scale, "m_LocalScale");
    transfer.Transfer(children, "m_Children");
    transfer.Transfer(father, "m_Father");
    if constexpr (TransferFunction::kIsReading)
    {
        SetLocalValuesForLoading(position, rotation, scale);
        if ((transfer.GetFlags() & kReadWriteFromSerializedFile) != 0)
        {
            m_LoadedFather = father.GetInstanceID();
            m_LoadedChildren.clear();
            for (const PPtr<Transform>& child : children)
                m_LoadedChildren.push_back(child.GetInstanceID());
            m_HasLoadedLinks = true;
        }
    }
}

// Turns the transform so that its forward axis (+z) points at the world point
// and its up axis towards worldUp; when that fails the from-to rotation of +z
// is used, and a point within 1e-5 of the position changes nothing.
void Internal_LookAt(Transform& transform, const Vector3f& worldPoint, const Vector3f& worldUp);
bool Internal_IsChildOrSameTransform(const Transform& transform, const Transform& candidateAncestor);

// The names from below `ancestor` down to the transform, joined by "/"; empty
// when they are the same. With a null ancestor (or one that is not an
// ancestor) the names start at the root.
core::string CalculateTransformPath(const Transform& transform, const Transform* ancestor);
// The names from the root down to a game object or a component's game
// object, joined by "/" (a root gives its bare name); empty for any other
// object and for one without a transform.
core::string GetSceneHierarchyPath(const Object* object);
// "Scene hierarchy path " and the quoted GetSceneHierarchyPath, for messages
// about the object; empty when that path is.
core::string GetHierarchyPathDescription(const Object* object);
// "" is the transform itself; "/" separates names; ".." is the parent; a
// leading "/" starts at the scene's roots. Names match exactly; when several
// children match, each is tried until the rest of the path succeeds.
// isActiveOnly (first level only) skips inactive children. Deeper than 2,000
// levels gives null.
Transform* FindRelativeTransformWithPath(Transform& transform, const char* path, bool isActiveOnly);
// The first active game object (tagged list first) whose transform ends the
// path (a leading "/" demands that the path start at a root).
Transform* FindActiveTransformWithPath(const char* path);
