#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

#include "Runtime/Animation/Clip/AnimationClip.h"
#include "Runtime/Animation/Legacy/AnimationState.h"
#include "Runtime/Animation/Legacy/LegacyCurveBinding.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SafeReader.h"
#include "Runtime/Utilities/dynamic_array.h"

// The legacy Animation component (class 111): plays its clips directly
// through animation states of its own. Play and cross-fade by layer, queue a
// clip behind the states now playing; queued plays run on clones of the
// state that delete themselves when they stop.
//
// Threads: main thread only.
class Renderer;

class Animation : public Behaviour
{
    VELTO_DECLARE_OBJECT_CLASS(Animation, Behaviour)
    VELTO_DECLARE_OBJECT_TRANSFER()
    VELTO_DECLARE_OBJECT_JSON_READ()

public:
    static constexpr int32_t kPersistentTypeID = 111;

    // Play modes: 0 stops the others of the layer, 4 of every layer; 1
    // (given to Play) queues behind the states now playing.
    enum PlayMode : int32_t
    {
        kStopSameLayer = 0,
        kQueued = 1,
        kStopAll = 4,
    };
    enum DirtyFlags : int32_t
    {
        kDirtyRebind = AnimationState::kDirtyRebind,
        kDirtySort = AnimationState::kDirtySort,
    };

    struct QueuedAnimation
    {
        int32_t mode = 0;
        float fadeLength = 0.0f;
        AnimationState* state = nullptr;
    };

    Animation(MemLabelId label, ObjectCreationMode mode);
    ~Animation() override;

    // The older names of two stored fields.
    static void InitializeClass();

    // Creates the states from the clip list when there are none.
    void BuildStates();
    AnimationState* GetState(const core::string& name);
    AnimationState* GetStateByClip(const AnimationClip* clip);
    // Null for an index outside the list.
    AnimationState* GetStateAtIndex(int32_t index);
    int32_t GetStateCount();

    bool Play(const core::string& name, int32_t mode);
    void CrossFade(const core::string& name, float fadeLength, int32_t mode);
    AnimationState* QueueCrossFade(const core::string& name, bool playNow, int32_t mode, float fadeLength);
    void PlayState(AnimationState& state, int32_t mode);
    AnimationState* QueueCrossFadeState(AnimationState& state, bool playNow, int32_t mode, float fadeLength);
    void CrossFadeState(AnimationState& state, int32_t mode, bool stopQueued, float fadeLength);
    bool PlayDefaultAnimation(int32_t mode);
    void StopAll();
    // Starts the queue entries whose layer (or every layer, mode 4) is within
    // their fade length of its end; whether one started.
    bool UpdateQueue();
    // Frees the states flagged for deletion.
    void DestroyDeletedStates();

    // The per-frame update: the states' times and events, the queue, then
    // the sampling pass; a state that stopped by itself this frame is sampled
    // once more at its stop time.
    void UpdateAnimation(double now);
    // Stops every state and empties the queue; the bindings go.
    void Deactivate(DeactivateOperation operation) override;
    // Links the component into the manager's regular or animate-physics list
    // while it is enabled, visible or not culled, active and has states (any
    // active component while the world is not playing).
    void AddToManager() override;
    void RemoveFromManager() override;
    bool IsInManagerList() const { return m_ManagerNode.IsInList(); }
    void SetVisibleFlag(bool visible) { m_Visible = visible; }
    // Culling type 1: the renderers of the hierarchy the component watches;
    // it is visible while one of them is in the scene and visible.
    void RegisterRenderers();
    void RecomputeVisibility();
    // A component that joins the list by becoming visible catches up at once.
    void SetVisible(bool visible);
    bool IsVisible() const { return m_Visible; }
    void Reset() override;
    // Plays the default clip over every layer when the component comes into
    // a playing world with "m_PlayAutomatically".
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    // Frees every state; the bindings go.
    void PrepareForDestruction() override;

    // Samples the enabled states' clips at their times, blends the samples
    // by layer and weight and writes them to the hierarchy.
    void SampleAndBlend();
    void ValidateBoundTargets();
    void Rebind();
    // By layer, highest first, then by name, descending.
    void SortStates();
    // False when more than 32 states are active.
    bool UpdateActiveStates();
    void BlendActive();
    void BlendAllStates();

    const dynamic_array<LegacyBoundProperty>& GetBoundProperties() const { return m_Bound; }
    const dynamic_array<Transform*>& GetAnimatedTransforms() const { return m_AnimatedTransforms; }
    void SetAnimatePhysics(bool animatePhysics) { m_AnimatePhysics = animatePhysics; }
    bool GetAnimatePhysics() const { return m_AnimatePhysics; }
    void SetDirty(int32_t flags) { m_DirtyFlags |= flags; }

    static constexpr int kMaxActiveStates = 32;

    const dynamic_array<AnimationState*>& GetStates() const { return m_States; }
    const std::vector<QueuedAnimation>& GetQueue() const { return m_Queue; }
    int32_t GetDirtyFlags() const { return m_DirtyFlags; }

    void SetClip(AnimationClip* clip) { m_Animation = clip; }
    // The default clip ("m_Animation"), null when none resolves.
    AnimationClip* GetClip() const { return m_Animation.Get(); }
    void AddClipToList(AnimationClip* clip) { m_Animations.push_back(PPtr<AnimationClip>(clip)); }
    void SetWrapMode(int32_t mode) { m_WrapMode = mode; }
    int32_t GetWrapMode() const { return m_WrapMode; }
    int32_t GetCullingType() const { return m_CullingType; }
    void SetCullingType(int32_t type) { m_CullingType = type; }
    bool GetPlayAutomatically() const { return m_PlayAutomatically; }
    void SetPlayAutomatically(bool play) { m_PlayAutomatically = play; }

private:
    bool OwnsState(const AnimationState& state) const;
    AnimationState* CloneQueuedState(AnimationState& source);
    void ReportUnknownName(const core::string& name) const;
    void ReportForeignState(const AnimationState& state) const;
    void FreeStates();
    void UnwatchRenderers();
    static void OnRendererEvent(void* userData, Object* renderer, int32_t eventCode);

    dynamic_array<AnimationState*> m_States;
    std::vector<QueuedAnimation> m_Queue;
    int32_t m_DirtyFlags = 0;
    PPtr<AnimationClip> m_Animation;
    std::vector<PPtr<AnimationClip>> m_Animations;
    int32_t m_WrapMode = 0;
    bool m_PlayAutomatically = true;
    bool m_AnimatePhysics = false;
    int32_t m_CullingType = 0;
    bool m_Visible = false;
    ListNode<Animation> m_ManagerNode;
    std::vector<Renderer*> m_WatchedRenderers;
    dynamic_array<LegacyBoundProperty> m_Bound;
    // The registry generation at which every bound target was last found.
    bool m_BoundTargetsChecked = false;
    uint64_t m_BoundTargetsGeneration = 0;
    dynamic_array<Transform*> m_AnimatedTransforms;
    AnimationState* m_Active[kMaxActiveStates] = {};
    int32_t m_ActiveCount = 0;
};

// The weights of the states taking part (by layer, highest first, in list
// order): each layer takes what the layers above left, shared in proportion
// to its states' weights; the results sum to 1 (all 0 when their sum is
// 1e-4 or less). States not taking part get 0.
void LegacyLayerWeights(AnimationState* const* states, int32_t count, const bool* takesPart, float* outWeights);

// The components to update: a regular list run in
// "PreLateUpdate/LegacyAnimationUpdate" and an animate-physics list run in
// "FixedUpdate/LegacyFixedAnimationUpdate". One per process, from the
// module's start-up to its shut-down.
class LegacyAnimationManager
{
public:
    using AnimationList = List<ListNode<Animation>>;
    AnimationList& GetList(bool animatePhysics) { return animatePhysics ? m_PhysicsList : m_RegularList; }
    // Updates one list with the current time: the animate-physics list
    // inside a fixed step, else the regular list. Components may leave or
    // join during their update.
    void UpdateAll();

private:
    AnimationList m_RegularList;
    AnimationList m_PhysicsList;
};

// Null before the module's start-up and after its shut-down.
LegacyAnimationManager* GetLegacyAnimationManager();
void CreateLegacyAnimationManager();
void DestroyLegacyAnimationManager();
// The two player-loop systems (only while the world is playing).
void LegacyAnimationUpdateSystem();

// Stored (version 3): the default clip, the clip list, the wrap mode, play
// automatically, animate physics, the culling type. Reads take a culling type
// of 2 or 3 as 1, and version 2 data's "m_AnimateOnlyIfVisible" as it.
template <class TransferFunction> void Animation::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.TransferWithTypeString(m_Animation, "m_Animation", "PPtr<AnimationClip>");
    transfer.Transfer(m_Animations, "m_Animations");
    transfer.Align();
    TRANSFER(m_WrapMode);
    TRANSFER(m_PlayAutomatically);
    TRANSFER(m_AnimatePhysics);
    transfer.Align();
    TRANSFER(m_CullingType);
    if constexpr (std::is_same_v<TransferFunction, SafeReader>)
    {
        if (transfer.IsStoredVersionAtMost(2))
        {
            bool onlyIfVisible = false;
            transfer.Transfer(onlyIfVisible, "m_AnimateOnlyIfVisible");
            m_CullingType = onlyIfVisible ? 1 : 0;
        }
    }
    if constexpr (TransferFunction::kIsReading)
    {
        if (m_CullingType == 2 || m_CullingType == 3)
            m_CullingType = 1;
    }
}

void RegisterClass_Animation(const char* moduleName);
