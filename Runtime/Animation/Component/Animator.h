#pragma once

#include <cstdint>

#include "Runtime/Animation/Component/AnimatorBindings.h"
#include "Runtime/Animation/Data/AvatarPose.h"
#include "Runtime/Animation/Director/AnimationEvaluation.h"
#include "Runtime/Animation/Director/AnimationPlayableOutput.h"
#include "Runtime/Animation/Evaluation/AnimatorBoundHandles.h"
#include "Runtime/Animation/Evaluation/AnimatorIKGoals.h"
#include "Runtime/Animation/Evaluation/AnimatorRootMotion.h"
#include "Runtime/Animation/Humanoid/BlobAllocators.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/ObjectLinkList.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Serialize/SafeReader.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Utilities/dynamic_array.h"

class AnimationPlayable;
class AnimatorControllerPlayable;
class Avatar;
class MonoScriptCache;
class RuntimeAnimatorController;
struct AnimatorJobRecord;
struct ClipSetBindings;
namespace gestalo
{
struct AvatarConstant;
struct AvatarEvalInput;
struct AvatarEvalMemory;
struct AvatarEvalOutput;
struct AvatarEvalWorkspace;
struct SkeletonPose;
struct ValueArray;
} // namespace gestalo

enum AnimatorCullingMode : int32_t
{
    kAnimatorCullNone = 0,
    // Invisible: state machines, root motion and events go on, the pose is
    // neither evaluated nor written.
    kAnimatorCullPoseWrite = 1,
    // Invisible: nothing is updated and the source playables are paused.
    kAnimatorCullAll = 2,
};

enum AnimatorUpdateMode : int32_t
{
    kAnimatorUpdateScaled = 0,
    kAnimatorUpdatePhysics = 1,
    kAnimatorUpdateUnscaled = 2,
};

// What runs inside the Animator now; binding is refused while the pose is
// being written.
enum AnimatorBusyFlags : uint32_t
{
    kAnimatorBusyRootMotion = 0x2,
    kAnimatorBusyIKPass = 0x4,
    kAnimatorBusyEvents = 0x8,
    kAnimatorBusyWrite = 0x10,
    kAnimatorBusyRebindAll = 0x40,
};

// The component that animates its game object and the transforms below it
// from a controller and an optional avatar: it owns one playable graph with
// one animation output over its own controller playable, keeps the list of
// every animation output (of any graph) that targets it, binds what they play
// to its hierarchy and decides from its renderers whether it counts as
// visible.
//
// Threads: main thread only; evaluation jobs read the bound records, which
// are rebuilt only after the job fence has been waited on.
class Animator : public Behaviour
{
    VELTO_DECLARE_OBJECT_CLASS(Animator, Behaviour)
    VELTO_DECLARE_OBJECT_TRANSFER()
    VELTO_DECLARE_OBJECT_JSON_READ()

public:
    static constexpr int32_t kPersistentTypeID = 95;

    // One registered output: the output and its source as weak handles, and
    // the source port (never negative).
    struct OutputRecord
    {
        HPlayableOutput output;
        HPlayable source;
        int32_t sourcePort = 0;
    };

    Animator(MemLabelId label, ObjectCreationMode mode);
    ~Animator() override;

    // The message handlers and the rebind-all callback; the clean-up removes
    // the callback.
    static void InitializeClass();
    static void CleanupClass();

    void PrepareForDestruction() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void Deactivate(DeactivateOperation operation) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // The own graph's phase follows the update mode (a playing graph keeps
    // its phase).
    void ApplyUpdateModeToGraph();
    // The own controller playable's behaviour ids while the game object is
    // active; null otherwise.
    const dynamic_array<int32_t>* GetBehaviourList() const;

    // Binding and its undoing; the outcome is IsBound and IsAvatarBound.
    void BindAll();
    void UnbindAll();
    void BindAvatar();
    void BindController();
    void ApplyEvaluationConstant();
    void CreateGraph();
    void CreateControllerPlayable();
    void DestroyControllerPlayable();
    void DestroyGraph();
    // Clears the controller binding set and what was bound through it.
    void ClearControllerBindings();
    // The avatar root transform (found once, then cached by instance id).
    Transform* FindAvatarRoot();

    // The bindings to the hierarchy. The walk lists every transform from the
    // root down, each before its children, children in order, with its path
    // hash and the skeleton node (forSkeleton) or name-table index of the
    // avatar with that hash.
    void WalkHierarchy(Transform& root, bool forSkeleton, dynamic_array<AnimatorWalkEntry>& out) const;
    void BindSkeleton(Transform& root, const gestalo::AvatarConstant& avatar, bool hasTransformHierarchy);
    void UnbindSkeleton();
    void CreateGenericBindings(const ClipSetBindings* set, Transform& root, const gestalo::AvatarConstant& avatar,
                               bool allowConstantOptimisation, bool hasTransformHierarchy);
    void DestroyGenericBindings();
    void ReadDefaultValues();
    const AnimatorSkeletonBindings& GetSkeletonBindings() const { return m_Skeleton; }
    const AnimatorGenericBindings& GetGenericBindings() const { return m_Generic; }
    // Write-back of evaluated values; each answers whether a transform
    // changed (unchanged ones are not marked).
    bool WriteGenericTransforms(const gestalo::ValueArray& values);
    // Properties from the floats, the integers and the object references
    // (instance ids, after the integers) of the value memory.
    void WriteFloatProperties(const gestalo::ValueArray& values);
    void WriteIntProperties(const gestalo::ValueArray& values);
    void WriteObjectProperties(const gestalo::ValueArray& values);
    bool WriteSkeletonTransforms(const gestalo::SkeletonPose& localPose);
    // The exposed transforms from the skeleton's global pose (in the
    // Animator's space), as local values under their parent.
    bool WriteExposedTransforms(const gestalo::SkeletonPose& globalPose);
    bool WriteRootChannels(const gestalo::ValueArray& values, bool rootMotionUsed);
    // The same three writes for the write jobs: straight into the
    // hierarchies with the change bits and the extra ones of changeMask set;
    // the main thread queues the hierarchy afterwards. own is the Animator's
    // transform.
    bool WriteGenericTransformsInJob(const gestalo::ValueArray& values, uint64_t changeMask);
    bool WriteSkeletonTransformsInJob(const gestalo::SkeletonPose& localPose, uint64_t changeMask);
    bool WriteExposedTransformsInJob(const gestalo::SkeletonPose& globalPose, const TransformAccess& own, uint64_t changeMask);
    // Puts the scene's values read at bind time back (before the bindings
    // are rebuilt).
    void WriteDefaultValues();

    // The output registry (called by the animation outputs).
    void AddOutput(AnimationPlayableOutput* output);
    void RemoveOutput(AnimationPlayableOutput* output);
    void OnOutputBindingsChanged(AnimationPlayableOutput* output);
    void CollectControllerPlayables();

    // Culling: the renderers watched for visibility and the result.
    void SetupCulling();
    void SetVisible(bool visible);
    void UpdatePlayableCulling();
    // Unregisters from every watched renderer and empties the list.
    void ClearWatchedRenderers();

    // The rebind-all callback: every Animator binds again and sets up its
    // culling.
    static void RebindAllAnimators(MonoScriptCache* cache);

    // Serialized state.
    PPtr<Avatar> GetAvatarReference() const { return m_Avatar; }
    void SetAvatarReference(PPtr<Avatar> avatar) { m_Avatar = avatar; }
    Avatar* GetAvatarAsset() const;
    // Binds the avatar when it is not bound; its constant (null when none).
    const gestalo::AvatarConstant* GetAvatarBindings();
    PPtr<RuntimeAnimatorController> GetControllerReference() const { return m_Controller; }
    void SetControllerReference(PPtr<RuntimeAnimatorController> controller) { m_Controller = controller; }
    AnimatorCullingMode GetCullingMode() const { return static_cast<AnimatorCullingMode>(m_CullingMode); }
    void SetCullingModeField(AnimatorCullingMode mode) { m_CullingMode = mode; }
    AnimatorUpdateMode GetUpdateMode() const { return static_cast<AnimatorUpdateMode>(m_UpdateMode); }
    void SetUpdateModeField(AnimatorUpdateMode mode) { m_UpdateMode = mode; }
    bool GetApplyRootMotion() const { return m_ApplyRootMotion; }
    void SetApplyRootMotion(bool on) { m_ApplyRootMotion = on; }
    bool GetLinearVelocityBlending() const { return m_LinearVelocityBlending; }
    void SetLinearVelocityBlending(bool on) { m_LinearVelocityBlending = on; }
    bool GetHasTransformHierarchy() const { return m_HasTransformHierarchy; }
    void SetHasTransformHierarchy(bool on) { m_HasTransformHierarchy = on; }
    bool GetAllowConstantClipSamplingOptimization() const { return m_AllowConstantClipSamplingOptimization; }
    void SetAllowConstantClipSamplingOptimization(bool on) { m_AllowConstantClipSamplingOptimization = on; }
    bool GetKeepAnimatorControllerStateOnDisable() const { return m_KeepAnimatorControllerStateOnDisable; }
    void SetKeepAnimatorControllerStateOnDisable(bool on) { m_KeepAnimatorControllerStateOnDisable = on; }

    // Run-time state.
    bool IsBound() const { return m_Bound; }
    bool IsAvatarBound() const { return m_AvatarBound; }
    bool IsVisible() const { return m_Visible; }
    uint32_t GetBusyFlags() const { return m_BusyFlags; }
    void SetBusyFlags(uint32_t flags) { m_BusyFlags = flags; }
    int32_t GetBindingsVersion() const { return m_BindingsVersion; }
    // The bindings version the evaluation constant snapshot was made for (1:
    // none since the last unbind).
    int32_t GetEvaluationConstantVersion() const { return m_EvaluationConstantVersion; }
    float GetSpeed() const { return m_Speed; }
    // Stores a positive speed, else 0 (NaN too); the controller playable
    // takes it at once, or at the next EnsureBound.
    void SetSpeed(float speed);
    bool GetLogWarnings() const { return m_LogWarnings; }
    bool GetFireEvents() const { return m_FireEvents; }
    bool HasAnimationEvents() const { return m_HasAnimationEvents; }
    bool HasStateMachineBehaviours() const { return m_HasStateMachineBehaviours; }
    int32_t GetMaxLayerCount() const { return m_MaxLayerCount; }
    const dynamic_array<OutputRecord>& GetOutputs() const { return m_Outputs; }
    const dynamic_array<AnimationPlayable*>& GetControllerPlayables() const { return m_ControllerPlayables; }
    const dynamic_array<int32_t>& GetWatchedRenderers() const { return m_Renderers; }
    const dynamic_array<int32_t>& GetBoundObjects() const { return m_BoundObjects; }
    const dynamic_array<int32_t>& GetMotions() const { return m_Motions; }
    PlayableGraph* GetGraph() const { return m_Graph.Get(); }
    AnimationPlayableOutput* GetOwnOutput() const
    {
        return m_Output.Get() != nullptr ? static_cast<AnimationPlayableOutput*>(m_Output.Get()) : nullptr;
    }
    AnimatorControllerPlayable* GetControllerPlayable() const { return m_ControllerPlayable; }
    const gestalo::AvatarConstant* GetAvatarConstant() const { return m_AvatarConstant; }
    bool OwnsDefaultAvatarConstant() const { return m_OwnsAvatarConstant; }
    const ClipSetBindings* GetClipSetBindings() const { return m_ClipSetBindings; }
    bool HasSavedControllerValues() const { return m_SavedValues != nullptr; }
    // The evaluation fence: waited on before the records are rebuilt; other
    // systems may store theirs here so that the wait covers them too.
    JobFence& GetEvaluationFence() { return m_Fence; }
    // The avatar output's requests (set when a culled Animator became
    // visible and is evaluated at once).
    bool IsFullEvaluationRequested() const;
    bool IsPoseWritten() const { return m_PoseWritten; }
    // The world pose of the Animator's transform when the avatar was bound.
    const gestalo::xform& GetAvatarRootPose() const { return m_AvatarRootX; }
    // Binds an unbound Animator and hands its speed to the controller
    // playable; whether it is bound.
    bool EnsureBound();

    ObjectLinkList& GetUserList() { return m_UserList; }
    AnimatorBoundHandles& GetBoundHandles() { return m_BoundHandles; }
    // The root-motion results of the last update.
    const AnimatorRootMotion& GetRootMotion() const { return m_RootMotion; }
    // The IK goals and look-at target scripts set (AnimatorOperations.h),
    // read by the IK pass.
    AnimatorIKGoals& GetIKGoals() { return m_IKGoals; }
    const AnimatorIKGoals& GetIKGoals() const { return m_IKGoals; }

    // The pose skinned meshes read (AnimatorSkinning.cpp): the avatar
    // skeleton's global pose, one affine matrix per node in the Animator's
    // space, and the global rotation of rootIndex in it. Null when the
    // Animator has no pose to give (no bound avatar skeleton); otherwise
    // the pose lives in `temporary`, which the caller destroys with
    // DestroySkinningPose. animatorTransform is where the Animator is.
    struct SkinningPose
    {
        const Matrix4x4f* matrices = nullptr;
        uint32_t count = 0;
        Quaternionf rootRotation = Quaternionf::identity();
        void* temporary = nullptr;
    };
    bool GetSkinningPose(int32_t rootIndex, const TransformAccess& animatorTransform, SkinningPose& out);
    static void DestroySkinningPose(SkinningPose& pose);

    // The per-frame evaluation (AnimatorEvaluation.cpp). The snapshot of the
    // bindings the playables evaluate against, remade when the bindings
    // version changed; its records are freed with the controller bindings.
    void RefreshEvaluationConstant();
    const AnimationEvalConstant& GetEvaluationConstant() const { return m_EvalConstant; }
    // "m_ApplyRootMotion" is set or the game object listens to
    // "OnAnimatorMove".
    bool IsRootMotionRequested() const;
    // The steps of one frame: jobs (worker threads) and main-thread steps.
    void ProcessRootDeltaJob(AnimatorJobRecord& record);
    void ProcessPoseJob(AnimatorJobRecord& record);
    void RetargetJob(AnimatorJobRecord& record);
    void SolveIKJob(AnimatorJobRecord& record);
    void WriteJob(AnimatorJobRecord& record);
    void EvaluateWeightedPlayables(AnimatorJobRecord& record, bool rootPass);
    void FireAnimationEvents(AnimatorJobRecord& record);
    // The due state machine messages of mask (layer -1: all layers); whether
    // a behaviour method was called.
    bool FireStateMachineMessages(uint32_t mask, int32_t layer);
    void ApplyRootDeltaStep(AnimatorJobRecord& record);
    void IKPass(int32_t layer);
    void WriteStep(float dt, float unscaledDt);
    // The avatar output the IK pass and the skinning read (goals in its
    // goal pose); null while the avatar is not bound.
    gestalo::AvatarEvalOutput* GetAvatarOutput() const { return m_AvatarOutput; }
    gestalo::AvatarEvalInput* GetAvatarInput() const { return m_AvatarInput; }
    const AnimationEvalState* GetEvaluationState() const { return m_EvalState; }
    // The evaluation flags of the second phase.
    struct EvaluationFlags
    {
        bool needsWrite = false;
        bool ikInitial = false;
        bool ikSolve = false;
        bool ikPassFlag = false;
        // Set by the pose pass: an IK pass on layer 0 and the feet goals.
        bool ikPassRequested = false;
        bool footIK = false;
    };
    EvaluationFlags& GetEvaluationFlags() { return m_EvalFlags; }
    void SetFullEvaluationRequested(bool on) { m_FullEvaluationRequested = on; }
    void SetPoseWritten(bool on) { m_PoseWritten = on; }

    // Message reactions (the registered handlers call these).
    void OnControllerModified();
    void OnOverrideClipModified();
    void OnMotionModified(bool deleted);
    void OnMotionEventsChanged(Object* motion);
    void OnAvatarModified();
    void OnComponentAdded(Object* component);

private:
    void FreeSavedControllerValues();
    // The own controller playable's value memory, null when there is none.
    gestalo::ValueArray* ControllerValues() const;
    void SaveControllerValues();
    void FreeAvatarBindings();
    void CollectMotions();
    void ResetEvaluationConstant();
    bool SomeWatchedRendererVisible() const;
    void OnRendererEvent(Object* renderer, int32_t eventCode);
    static void RendererEventCallback(void* userData, Object* object, int32_t eventCode);
    static void SkeletonTransformDestroyed(void* userData, Object* object, int32_t eventCode);
    static void GenericTargetDestroyed(void* userData, Object* object, int32_t eventCode);
    // Frees the clip-set bindings when they were built for this Animator.
    void ReleaseClipSetBindings();
    void ReleaseEvaluationRecords();

    // Serialized.
    PPtr<Avatar> m_Avatar;
    PPtr<RuntimeAnimatorController> m_Controller;
    int32_t m_CullingMode = kAnimatorCullNone;
    int32_t m_UpdateMode = kAnimatorUpdateScaled;
    bool m_ApplyRootMotion = false;
    bool m_LinearVelocityBlending = false;
    bool m_HasTransformHierarchy = true;
    bool m_AllowConstantClipSamplingOptimization = true;
    bool m_KeepAnimatorControllerStateOnDisable = false;

    bool m_Bound = false;
    bool m_Visible = false;
    uint32_t m_BusyFlags = 0;
    float m_Speed = 1.0f;
    bool m_LogWarnings = true;
    bool m_FireEvents = true;
    bool m_HasAnimationEvents = false;
    bool m_HasStateMachineBehaviours = false;

    dynamic_array<OutputRecord> m_Outputs{kMemAnimation};
    dynamic_array<AnimationPlayable*> m_ControllerPlayables{kMemAnimation};
    int32_t m_MaxLayerCount = 0;
    HPlayableGraph m_Graph;
    HPlayableOutput m_Output;
    AnimatorControllerPlayable* m_ControllerPlayable = nullptr;
    dynamic_array<int32_t> m_Renderers{kMemAnimation};
    dynamic_array<int32_t> m_BoundObjects{kMemAnimation};

    // The avatar binding set.
    gestalo::AvatarConstant* m_AvatarConstant = nullptr;
    gestalo::AvatarEvalInput* m_AvatarInput = nullptr;
    gestalo::AvatarEvalMemory* m_AvatarMemory = nullptr;
    gestalo::AvatarEvalWorkspace* m_AvatarWorkspace = nullptr;
    gestalo::AvatarEvalOutput* m_AvatarOutput = nullptr;
    gestalo::xform m_AvatarRootX;
    bool m_FullEvaluationRequested = false;
    bool m_PoseWritten = false;
    bool m_OwnsAvatarConstant = false;
    bool m_AvatarBound = false;

    AnimatorSkeletonBindings m_Skeleton;
    AnimatorGenericBindings m_Generic;
    AnimatorBoundHandles m_BoundHandles;
    AnimatorRootMotion m_RootMotion;
    AnimatorIKGoals m_IKGoals;

    // The controller binding set: the clip-set bindings in use (owned when
    // built for this Animator).
    const ClipSetBindings* m_ClipSetBindings = nullptr;
    bool m_OwnsClipSetBindings = false;
    bool m_HasControllerBindings = false;

    // A copy of the controller's values kept across rebinding.
    gestalo::ValueArray* m_SavedValues = nullptr;

    int32_t m_BindingsVersion = 1;
    int32_t m_EvaluationConstantVersion = 1;
    InstanceID m_AvatarRoot = kInstanceIDNone;
    dynamic_array<int32_t> m_Motions{kMemAnimation};

    // The avatar's user list holds this slot; the motions', controllers' and
    // the own controller's lists are linked with the matching lists.
    ObjectLinkSlot m_AvatarLink;
    ObjectLinkList m_MotionLinks;
    ObjectLinkList m_ControllerLink;
    ObjectLinkList m_UserList;

    gestalo::memory::HeapAllocator m_AvatarAllocator;
    gestalo::memory::HeapAllocator m_ControllerAllocator;
    JobFence m_Fence;

    // The evaluation snapshot and the records of both passes.
    AnimationEvalConstant m_EvalConstant;
    int32_t m_EvalConstantVersion = 1;
    gestalo::ValueArray* m_EvalDefaults = nullptr;
    // Per avatar skeleton node, its channels among the values.
    dynamic_array<AnimationSkeletonChannels> m_EvalSkeletonChannels{kMemAnimation};
    dynamic_array<gestalo::TransformBinding> m_EvalSkeletonBindings{kMemAnimation};
    // The avatar skeleton's pose and global pose of the write step without a
    // transform hierarchy.
    gestalo::SkeletonPose* m_EvalSkeletonPose = nullptr;
    gestalo::SkeletonPose* m_EvalGlobalPose = nullptr;
    AnimationEvalInput m_EvalInput;
    gestalo::ValueArrayMask* m_EvalValueMask = nullptr;
    AnimationEvalState* m_EvalState = nullptr;
    EvaluationFlags m_EvalFlags;
    gestalo::memory::HeapAllocator m_EvalAllocator;
};

// The Animator's fields after the Behaviour part; the five flags carry the
// meta flag that keeps them from being animated.
constexpr FieldMetaFlags kAnimatorNotAnimatableField = 0x800000;

template <class TransferFunction> void Animator::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.TransferWithTypeString(m_Avatar, "m_Avatar", "PPtr<Avatar>");
    transfer.TransferWithTypeString(m_Controller, "m_Controller", "PPtr<RuntimeAnimatorController>");
    TRANSFER(m_CullingMode);
    TRANSFER(m_UpdateMode);
    transfer.Transfer(m_ApplyRootMotion, "m_ApplyRootMotion", kAnimatorNotAnimatableField);
    transfer.Transfer(m_LinearVelocityBlending, "m_LinearVelocityBlending", kAnimatorNotAnimatableField);
    transfer.Align();
    transfer.Transfer(m_HasTransformHierarchy, "m_HasTransformHierarchy", kAnimatorNotAnimatableField);
    transfer.Transfer(m_AllowConstantClipSamplingOptimization, "m_AllowConstantClipSamplingOptimization", kAnimatorNotAnimatableField);
    transfer.Transfer(m_KeepAnimatorControllerStateOnDisable, "m_KeepAnimatorControllerStateOnDisable", kAnimatorNotAnimatableField);
    transfer.Align();
    if constexpr (std::is_same_v<TransferFunction, SafeReader>)
    {
        if (transfer.IsStoredVersionAtMost(2))
        {
            // Older files stored whether the Animator ran with physics.
            bool animatePhysics = false;
            transfer.Transfer(animatePhysics, "m_AnimatePhysics");
            m_UpdateMode = animatePhysics ? kAnimatorUpdatePhysics : kAnimatorUpdateScaled;
        }
    }
}

void RegisterClass_Animator(const char* moduleName);
