/*
 * Keeps three sets of handles in step with the scene: stream handles that become curves of a
 * generated clip, scene transforms cached as hierarchy and index, and scene properties bound
 * through the binding cache. ResolveAll prepares all three; after it the properties can be read,
 * and the ones marked dirty written back. Destruction callbacks on the watched objects reset the
 * handles that name them. The two watch lists record which objects carry a callback, so that each
 * is registered once and the destructor can take it back.
 */
#include "Runtime/Animation/Evaluation/AnimatorBoundHandles.h"

#include <algorithm>

#include "Runtime/Animation/Clip/AnimationClip.h"
#include "Runtime/Animation/Director/AnimationPlayableOutput.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeRegistryFunctions.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

namespace
{
// Membership in the list stands for one registered callback. Two handles on the same object
// therefore give one registration, and a single RemoveEventCallback undoes it; null is ignored.
void Watch(dynamic_array<Object*>& watched, Object* object, ObjectEventCallback callback, void* userData)
{
    if (object == nullptr || std::find(watched.begin(), watched.end(), object) != watched.end())
        return;
    object->AddEventCallback(callback, userData);
    watched.push_back(object);
}

template <class T> AnimationCurveTpl<T> ZeroToOne(const T& zero, const T& one)
{
    AnimationCurveTpl<T> curve;
    curve.AddKey(KeyframeTpl<T>(0.0f, zero));
    curve.AddKey(KeyframeTpl<T>(1.0f, one));
    return curve;
}
} // namespace

// The callbacks carry this object as their user data, so they are taken back before its memory
// goes. Each list is paired with the callback function Watch registered for it. The clip is owned
// here.
AnimatorBoundHandles::~AnimatorBoundHandles()
{
    for (Object* object : m_WatchedTransforms)
        object->RemoveEventCallback(&AnimatorBoundHandles::TransformDestroyed, this);
    for (Object* object : m_WatchedTargets)
        object->RemoveEventCallback(&AnimatorBoundHandles::BoundTargetDestroyed, this);
    if (m_BindingsClip != nullptr)
        Object::DeleteInstance(m_BindingsClip);
}

AnimationClip* AnimatorBoundHandles::GetBindingsClip()
{
    // An empty set returns before the changed flag is cleared, so the flag stays up until a call
    // finds handles to build from.
    if (m_StreamHandles.empty() || m_StreamHandlesChanged == 0)
        return m_BindingsClip;
    if (m_BindingsClip == nullptr)
    {
        // Made once and then reused: later rebuilds replace the curves and the pointer stays the
        // same.
        m_BindingsClip = CreateObjectFromCode<AnimationClip>(kMemBaseObject);
        m_BindingsClip->Reset();
        m_BindingsClip->AwakeAfterLoad(kAwakeCreatedFromCode);
        m_BindingsClip->SetHideFlags(61);
    }
    RebuildBindingsClip();
    m_StreamHandlesChanged = 0;
    return m_BindingsClip;
}

void AnimatorBoundHandles::RebuildBindingsClip()
{
    AnimationClip& clip = *m_BindingsClip;
    // The curves are built anew from the whole set, so a handle taken out of it leaves no curve
    // behind.
    clip.ClearCurves();
    const int32_t transformType = TypeOf<Transform>()->GetPersistentTypeID();
    for (const StreamHandleRecord& handle : m_StreamHandles)
    {
        if (handle.typeID == transformType)
        {
            if (handle.attribute == 1)
                clip.AddPositionCurve(ZeroToOne(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f)), handle.path);
            else if (handle.attribute == 2)
                clip.AddRotationCurve(ZeroToOne(Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), Quaternionf(1.0f, 1.0f, 1.0f, 1.0f)), handle.path);
            else if (handle.attribute == 3)
                clip.AddScaleCurve(ZeroToOne(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f)), handle.path);
            // Transform handles are told apart by attribute alone and must not reach the switch on
            // the binding kind.
            continue;
        }
        const Type* type = FindTypeByPersistentTypeID(handle.typeID);
        switch (handle.bindingKind)
        {
        case kBoundFloat:
        // Integer, boolean and enum kinds share the float curve with plain floats.
        case kBoundBool:
        case kBoundGameObjectActive:
        case kBoundInt:
        case kBoundScriptEnum:
            clip.AddFloatCurve(ZeroToOne(0.0f, 1.0f), handle.path, type, handle.propertyName, handle.script);
            break;
        case kBoundScriptObjectReference:
        {
            dynamic_array<PPtrKeyframe> keys(2, kMemTempAlloc);
            keys[0].time = 0.0f;
            keys[1].time = 1.0f;
            clip.AddPPtrCurve(keys, handle.path, type, handle.propertyName, handle.script);
            break;
        }
        default:
            break;
        }
    }
    // One notification for the whole rebuild, after the last curve is in.
    clip.ClipWasModified(true);
}

void AnimatorBoundHandles::ResolveAll(const AnimationEvalConstant& constant)
{
    for (StreamHandleRecord& handle : m_StreamHandles)
    {
        // An index from an earlier constant belongs to another layout and must not survive into
        // this one.
        handle.bindingIndex = -1;
        AnimationPlayableOutput::ResolveStreamBinding(handle, constant);
    }
    RefreshSceneTransforms();
    AnimationBindingCache* cache = GetAnimationBindingCache();
    for (ScenePropertyHandle& handle : m_SceneProperties)
    {
        if (handle.boundOn == nullptr || cache == nullptr)
            continue;
        Transform* transform = nullptr;
        // The handle may name a game object or a component; both lead to the transform of the game
        // object. Anything else leaves it null and is passed over.
        if (GameObject* gameObject = dynamic_cast<GameObject*>(handle.boundOn))
            transform = gameObject->QueryComponent<Transform>();
        else if (Component* component = dynamic_cast<Component*>(handle.boundOn))
            transform = component->GetGameObject().QueryComponent<Transform>();
        if (transform == nullptr)
            continue;
        BindGenericBinding(*cache, handle.binding, *transform, handle.property);
        // The target can be another object than boundOn, so it is watched on its own. Resolving
        // again to the same target adds no second callback.
        Watch(m_WatchedTargets, handle.property.target, &AnimatorBoundHandles::BoundTargetDestroyed, this);
    }
}

void AnimatorBoundHandles::RefreshSceneTransforms()
{
    for (SceneTransformHandle& handle : m_SceneTransforms)
    {
        if (handle.transform == nullptr)
            continue;
        // Hierarchy and index can change when the transform is reparented, so the pair is fetched
        // again and not kept from the bind.
        const TransformAccess access = handle.transform->GetTransformAccess();
        handle.hierarchy = access.hierarchy;
        handle.index = access.index;
    }
}

void AnimatorBoundHandles::ReadSceneProperties()
{
    for (ScenePropertyHandle& handle : m_SceneProperties)
    {
        // The test relies on the order of the kinds: everything up to and including the Euler kind
        // is skipped, here and in WriteSceneProperties alike.
        if (handle.property.kind <= kBoundTransformEuler)
            continue;
        if (handle.binding.isIntCurve != 0)
            handle.value.floatValue = float(ReadBoundObjectReference(handle.property));
        else
            handle.value.floatValue = ReadBoundFloat(handle.property);
    }
}

void AnimatorBoundHandles::WriteSceneProperties()
{
    for (ScenePropertyHandle& handle : m_SceneProperties)
    {
        if (handle.property.kind <= kBoundTransformEuler || handle.dirty == 0)
            continue;
        if (handle.binding.isIntCurve != 0)
            WriteBoundObjectReference(handle.property, InstanceID(handle.value.floatValue));
        else
            WriteBoundFloat(handle.property, handle.value.floatValue);
        // Dropped after the write, so one change is written once.
        handle.dirty = 0;
    }
    // Queued for each transform still named, whether or not a property was dirty.
    for (SceneTransformHandle& handle : m_SceneTransforms)
        if (handle.transform != nullptr)
            GetTransformChangeDispatch().QueueHierarchy(*handle.transform);
}

void AnimatorBoundHandles::WatchTransform(Transform& transform)
{
    Watch(m_WatchedTransforms, &transform, &AnimatorBoundHandles::TransformDestroyed, this);
}

// A scene transform handle is reset as a whole, because its hierarchy and index came from the
// transform. A property handle loses only the object it would be bound from, which makes
// ResolveAll pass it over. The handles stay in their arrays, so the positions of the others do not
// move.
void AnimatorBoundHandles::ForgetObject(Object* object)
{
    for (SceneTransformHandle& handle : m_SceneTransforms)
        if (handle.transform == object)
            handle = SceneTransformHandle();
    for (ScenePropertyHandle& handle : m_SceneProperties)
        if (handle.boundOn == object)
            handle.boundOn = nullptr;
    // The object is going away, so the destructor must not find it in the list and call into it.
    m_WatchedTransforms.erase(std::remove(m_WatchedTransforms.begin(), m_WatchedTransforms.end(), object), m_WatchedTransforms.end());
}

// The binding and boundOn are kept, so a later ResolveAll can bind the property again.
void AnimatorBoundHandles::UnbindTarget(Object* object)
{
    for (ScenePropertyHandle& handle : m_SceneProperties)
        if (handle.property.target == object)
            handle.property = BoundProperty();
    m_WatchedTargets.erase(std::remove(m_WatchedTargets.begin(), m_WatchedTargets.end(), object), m_WatchedTargets.end());
}

void AnimatorBoundHandles::TransformDestroyed(void* userData, Object* object, int32_t eventCode)
{
    if (eventCode == kObjectEventDestroying)
        static_cast<AnimatorBoundHandles*>(userData)->ForgetObject(object);
}

// Separate from TransformDestroyed because one object can be in both lists, and the two roles
// clear different parts of a handle.
void AnimatorBoundHandles::BoundTargetDestroyed(void* userData, Object* object, int32_t eventCode)
{
    if (eventCode == kObjectEventDestroying)
        static_cast<AnimatorBoundHandles*>(userData)->UnbindTarget(object);
}
