#pragma once

#include <cstdint>

#include "Runtime/Animation/AnimationBindingCache.h"
#include "Runtime/Animation/Binding/GenericBinding.h"
#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

class AnimationClip;
class Object;
class Transform;
class TransformHierarchy;
struct AnimationEvalConstant;

// A transform channel or a property that takes part in an Animator's
// evaluated values; the output's stream binding resolution fills the two
// results.
struct StreamHandleRecord
{
    // Path hash and attribute (1 position, 2 rotation, 3 scale, 4 Euler
    // rotation for transform handles), compared together.
    uint32_t pathHash = 0;
    uint32_t attribute = 0;
    InstanceID script = kInstanceIDNone;
    int32_t typeID = -1;
    core::string path;
    core::string propertyName;
    int32_t bindingKind = kBoundUnbound;
    int32_t bindingIndex = -1;
    int32_t transformIndex = -1;

    uint64_t Key() const { return uint64_t(pathHash) | (uint64_t(attribute) << 32); }
};

struct SceneTransformHandle
{
    Transform* transform = nullptr;
    TransformHierarchy* hierarchy = nullptr;
    int32_t index = 0;
};

// A property read before the evaluation jobs and written after them.
struct ScenePropertyHandle
{
    GenericBinding binding;
    BoundProperty property;
    // The object the binding was made on (its transform's game object).
    Object* boundOn = nullptr;
    // A float, or an instance id when the binding is an integer one.
    union
    {
        float floatValue;
        int32_t intValue;
    } value{0.0f};
    uint8_t dirty = 0;
};

// The Animator's bound handles: stream handles, scene transform handles and
// scene property handles, kept valid when the objects they name go away.
// Nothing in the engine adds a handle yet, so every step is a no-op on the
// empty sets; the steps are the ones the evaluation calls.
//
// Threads: ReadSceneProperties and RefreshSceneTransforms run in the
// Animator's first evaluation job; the rest on the main thread.
class AnimatorBoundHandles
{
public:
    AnimatorBoundHandles() = default;
    ~AnimatorBoundHandles();
    AnimatorBoundHandles(const AnimatorBoundHandles&) = delete;
    AnimatorBoundHandles& operator=(const AnimatorBoundHandles&) = delete;

    // The hidden clip whose curves make every stream handle part of the
    // controller's binding layout, rebuilt when the stream handles changed;
    // with no stream handle nothing is made and the current clip (null at
    // first) is returned.
    AnimationClip* GetBindingsClip();
    // Resolves the stream handles against the constant, refreshes the scene
    // transforms and binds the scene properties.
    void ResolveAll(const AnimationEvalConstant& constant);
    void RefreshSceneTransforms();
    void ReadSceneProperties();
    void WriteSceneProperties();

    // The operations that fill the sets set the change flags through these.
    dynamic_array<StreamHandleRecord>& GetStreamHandles() { return m_StreamHandles; }
    dynamic_array<SceneTransformHandle>& GetSceneTransforms() { return m_SceneTransforms; }
    dynamic_array<ScenePropertyHandle>& GetSceneProperties() { return m_SceneProperties; }
    void MarkStreamHandlesChanged() { m_StreamHandlesChanged = 1; }
    // Watches a scene transform handle's transform for its destruction.
    void WatchTransform(Transform& transform);

private:
    void RebuildBindingsClip();
    void ForgetObject(Object* object);
    void UnbindTarget(Object* object);
    static void TransformDestroyed(void* userData, Object* object, int32_t eventCode);
    static void BoundTargetDestroyed(void* userData, Object* object, int32_t eventCode);

    dynamic_array<StreamHandleRecord> m_StreamHandles{kMemAnimation};
    dynamic_array<SceneTransformHandle> m_SceneTransforms{kMemAnimation};
    dynamic_array<ScenePropertyHandle> m_SceneProperties{kMemAnimation};
    AnimationClip* m_BindingsClip = nullptr;
    uint8_t m_StreamHandlesChanged = 0;
    // The objects that carry one of the two callbacks.
    dynamic_array<Object*> m_WatchedTransforms{kMemAnimation};
    dynamic_array<Object*> m_WatchedTargets{kMemAnimation};
};
