#pragma once

#include <cstdint>
#include <type_traits>

#include "Runtime/Animation/Controller/RuntimeAnimatorController.h"
#include "Runtime/Animation/Humanoid/BlobAllocators.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"

// A controller that plays another controller (its base, possibly an override
// controller itself) with some of the base's clips replaced. It owns no state
// machine: the constant, the names and the behaviours are the base's. Its
// effective clips (the base's list with the table applied: the first entry of
// an original clip wins, and an override clip that does not resolve falls back
// to the original), the base's clips sorted once, and the binding set of the
// effective clips are caches, built on demand and dropped whenever the base or
// one of the clips reports a change, which the users then hear as
// "OnDidModifyAnimatorController".
class AnimatorOverrideController : public RuntimeAnimatorController
{
    VELTO_DECLARE_OBJECT_CLASS(AnimatorOverrideController, RuntimeAnimatorController)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    static constexpr int32_t kPersistentTypeID = 221;

    AnimatorOverrideController(MemLabelId label, ObjectCreationMode mode);
    ~AnimatorOverrideController() override;

    // It hears its base's "OnDidModifyAnimatorController" and its clips'
    // "OnDidModifyMotion" and "OnDidDeleteMotion".
    static void InitializeClass();

    void PrepareForDestruction() override;
    // Links the base and the clips, drops the caches and tells the users.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;

    const gestalo::ControllerConstant* GetControllerConstant(bool flag) override;
    const ClipSetBindings* GetClipSetBindings() override;
    const dynamic_array<PPtr<AnimationClip>>& GetAnimationClips() override;
    core::string StringFromID(int32_t id) const override;
    const dynamic_array<PPtr<MonoBehaviour>>& GetStateMachineBehaviours() const override;
    const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() const override;
    bool GetMultiThreadedStateMachine() const override;
    const dynamic_array<AnimationClipOverride>* GetOverrideClips() const override { return &m_Clips; }
    // The base's clips (once each) and every override clip of the table.
    dynamic_array<PPtr<AnimationClip>> GetDependencyClips() override;
    // Links the override clips that are not the base's: changes of the base's
    // clips reach this controller through the base, once.
    void UpdateClipDependencies() override;

    // The binding set of the effective clips, through the clip bindings'
    // services (none while they are not built). Without a base the table is
    // emptied and there is no set.
    virtual void BuildClipSetBindings();
    virtual void ClearCache();

    RuntimeAnimatorController* GetBaseController() const;
    void SetBaseController(RuntimeAnimatorController* controller);
    dynamic_array<AnimationClipOverride>& GetClips() { return m_Clips; }

private:
    void BuildCaches();
    // The base or a clip changed: the caches go and the users hear of it.
    static void HandleChangeMessage(void*, Object& receiver, int32_t, MessageData&);

    PPtr<RuntimeAnimatorController> m_Controller;
    dynamic_array<AnimationClipOverride> m_Clips{kMemDynamicArray};
    ClipSetBindings* m_Bindings = nullptr;
    gestalo::memory::HeapAllocator m_Allocator;
    ObjectLinkSlot m_BaseLink;
    dynamic_array<PPtr<AnimationClip>> m_OriginalClips;
    dynamic_array<PPtr<AnimationClip>> m_EffectiveClips;
    bool m_CachesBuilt = false;
};

template <class TransferFunction> void AnimatorOverrideController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Controller);
    TRANSFER(m_Clips);
}

void RegisterClass_AnimatorOverrideController(const char* moduleName);
