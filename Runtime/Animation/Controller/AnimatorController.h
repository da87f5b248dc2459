#pragma once

#include <cstdint>
#include <map>
#include <type_traits>

#include "Runtime/Animation/Clip/ClipSetBindingServices.h"
#include "Runtime/Animation/Controller/RuntimeAnimatorController.h"
#include "Runtime/Animation/Data/ControllerConstant.h"
#include "Runtime/Animation/Humanoid/BlobAllocators.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Utilities/Seam.h"

// The animator controller asset (class 91): one controller constant in its own
// chained allocator (freed as a whole), the names behind the constant's
// identifiers ("m_TOS"), its clips and its state machine behaviours.
//
// Every read checks the constant it read (CheckControllerConstant, against the
// clip count): a refused constant logs one error naming the controller and is
// dropped, so GetControllerConstant answers null and the controller plays
// nothing.
class AnimatorController : public RuntimeAnimatorController
{
    VELTO_DECLARE_OBJECT_CLASS(AnimatorController, RuntimeAnimatorController)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    static constexpr int32_t kPersistentTypeID = 91;
    static constexpr size_t kBlobBlockSize = 4096;

    AnimatorController(MemLabelId label, ObjectCreationMode mode);
    ~AnimatorController() override;

    // Its users hear "OnDidModifyAnimatorController" when one of its clips
    // sends "OnDidModifyMotion" or "OnDidDeleteMotion".
    static void InitializeClass();

    void PrepareForDestruction() override;
    // Links the controller to its clips and builds their binding set, once:
    // nothing without a constant or with a set already built.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;

    const gestalo::ControllerConstant* GetControllerConstant(bool flag) override;
    const ClipSetBindings* GetClipSetBindings() override { return m_ClipSetBindings; }
    const dynamic_array<PPtr<AnimationClip>>& GetAnimationClips() override;
    // The text of the identifier, or an empty string (nothing is inserted).
    core::string StringFromID(int32_t id) const override { return LookupTOS(static_cast<uint32_t>(id)); }
    core::string LookupTOS(uint32_t id) const;
    const dynamic_array<PPtr<MonoBehaviour>>& GetStateMachineBehaviours() const override { return m_StateMachineBehaviours; }
    const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() const override
    {
        return m_StateMachineBehaviourVectorDescription;
    }
    bool GetMultiThreadedStateMachine() const override { return m_MultiThreadedStateMachine; }
    // Whether its state machines may run off the main thread (then no
    // sub-state machine message reaches a behaviour).
    void SetMultiThreadedStateMachine(bool multithreaded) { m_MultiThreadedStateMachine = multithreaded; }
    // A copy of the clip list.
    dynamic_array<PPtr<AnimationClip>> GetDependencyClips() override;

    // Makes constant (built in GetAllocator(), or null) the controller's, with
    // the size it is stored with.
    void SetControllerConstant(gestalo::ControllerConstant* constant, uint32_t size);
    gestalo::memory::ChainedAllocator& GetAllocator() { return m_Allocator; }
    uint32_t GetControllerSize() const { return m_ControllerSize; }
    std::map<uint32_t, core::string>& GetTOS() { return m_TOS; }
    dynamic_array<PPtr<AnimationClip>>& GetAnimationClipList() { return m_AnimationClips; }
    dynamic_array<PPtr<MonoBehaviour>>& GetStateMachineBehaviourList() { return m_StateMachineBehaviours; }
    StateMachineBehaviourVectorDescription& GetDescription() { return m_StateMachineBehaviourVectorDescription; }

private:
    // Empties the controller (the change callbacks hear 0 first).
    void ClearController();
    void DestroyClipSetBindings();
    // After a read: the whole-constant check; a refused constant is dropped.
    void CheckReadConstant();

    dynamic_array<PPtr<AnimationClip>> m_AnimationClips{kMemDynamicArray};
    gestalo::memory::ChainedAllocator m_Allocator;
    gestalo::ControllerConstant* m_Controller = nullptr;
    uint32_t m_ControllerSize = 0;
    ClipSetBindings* m_ClipSetBindings = nullptr;
    std::map<uint32_t, core::string> m_TOS;
    bool m_MultiThreadedStateMachine = true;
    StateMachineBehaviourVectorDescription m_StateMachineBehaviourVectorDescription;
    dynamic_array<PPtr<MonoBehaviour>> m_StateMachineBehaviours{kMemDynamicArray};
};

template <class TransferFunction> void AnimatorController::Transfer(TransferFunction& transfer)
{
    using namespace gestalo::blob_detail;
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    transfer.Align();
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapTransfer>)
    {
        TRANSFER(m_AnimationClips);
        TRANSFER(m_StateMachineBehaviours);
        return;
    }
    else
    {
        if constexpr (kIsTypeTree<TransferFunction>)
        {
            // Described from a fresh constant: describing changes nothing.
            gestalo::ControllerConstant local;
            TRANSFER(m_ControllerSize);
            void* previous = transfer.GetUserData();
            transfer.SetUserData(&m_Allocator);
            transfer.Transfer(local, "m_Controller");
            transfer.SetUserData(previous);
        }
        else
            gestalo::TransferBlobRoot(transfer, m_ControllerSize, m_Controller, m_Allocator, "m_ControllerSize", "m_Controller");
        TRANSFER(m_TOS);
        TRANSFER(m_AnimationClips);
        TRANSFER(m_StateMachineBehaviourVectorDescription);
        TRANSFER(m_StateMachineBehaviours);
        transfer.Transfer(m_MultiThreadedStateMachine, "m_MultiThreadedStateMachine", kHideInEditor);
        transfer.Align();
        if constexpr (kIsSafeRead<TransferFunction> || kIsBinaryRead<TransferFunction>)
            CheckReadConstant();
    }
}

void RegisterClass_AnimatorController(const char* moduleName);
