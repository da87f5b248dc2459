// Fuzz target of the reads of the Animator component and of the animation
// event record, followed by what loading does with them: the Animator's awake
// (binding and culling set-up, which stop at once without a game object) and
// the settings the evaluation reads; the event's texts and parameters.
//
// Input: a record stored with its tree (TreeAndBytesInput.h's form), whose
// flag byte also says (bit 1) that the record is an AnimationEvent rather
// than an Animator. A tree that is read drives the type-converting reader (an
// Animator tree of version 2 takes the old physics flag); the bytes are also
// read by the binary reader. Seeds: a default Animator and one with every
// setting changed, each at the current version and as a version 2 file, and
// two events. VELTO_FUZZ_WRITE_SEEDS=<folder> writes them there and exits.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Animation/Clip/AnimationClipRecords.h"
#include "Runtime/Animation/Component/Animator.h"
#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Serialize/Fuzz/TreeAndBytesInput.h"
#include "Runtime/Utilities/Fuzz/FuzzSupport.h"

namespace
{
// Bit 1 of the flag byte: the record is an AnimationEvent.
constexpr uint8_t kEventFlag = 2;

volatile int32_t s_Sink;

// The fields of a version 2 file, with the physics flag after the modes.
struct Version2Animator
{
    static const char* GetTypeString() { return "Animator"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.TransferWithTypeString(gameObject, "m_GameObject", "PPtr<GameObject>");
        TRANSFER(m_Enabled);
        transfer.Align();
        transfer.TransferWithTypeString(avatar, "m_Avatar", "PPtr<Avatar>");
        transfer.TransferWithTypeString(controller, "m_Controller", "PPtr<RuntimeAnimatorController>");
        TRANSFER(m_CullingMode);
        TRANSFER(m_UpdateMode);
        TRANSFER(m_ApplyRootMotion);
        TRANSFER(m_AnimatePhysics);
        transfer.Align();
    }
    PPtr<Object> gameObject;
    PPtr<Object> avatar;
    PPtr<Object> controller;
    uint8_t m_Enabled = 1;
    int32_t m_CullingMode = 2;
    int32_t m_UpdateMode = 2;
    bool m_ApplyRootMotion = true;
    bool m_AnimatePhysics = true;
};

void WriteAnimatorReadSeeds(const char* folder)
{
    for (bool changed : {false, true})
    {
        Animator* animator = CreateObjectFromCode<Animator>();
        if (changed)
        {
            animator->SetCullingModeField(kAnimatorCullAll);
            animator->SetUpdateModeField(kAnimatorUpdateUnscaled);
            animator->SetApplyRootMotion(true);
            animator->SetLinearVelocityBlending(true);
            animator->SetHasTransformHierarchy(false);
            animator->SetAllowConstantClipSamplingOptimization(false);
            animator->SetKeepAnimatorControllerStateOnDisable(true);
        }
        TypeTree tree;
        GenerateTypeTree(*animator, tree, kNoTransferFlags);
        const std::vector<uint8_t> bytes =
            WriteBinaryWith([animator](StreamBinaryWriter& writer) { animator->DispatchTransferWrite(writer); });
        const std::string name = changed ? "animator-changed" : "animator";
        WriteFuzzSeed(folder, name, MakeTreeAndBytesSeed(0, tree, bytes));
        WriteFuzzSeed(folder, name + "-swapped", MakeTreeAndBytesSeed(1, tree, bytes));
        Object::DeleteInstance(animator);
    }
    Version2Animator old;
    TypeTree tree;
    {
        TypeTreeBuilder builder(tree, kNoTransferFlags);
        builder.EnterField("Base", "Animator", &old, kNoFieldMetaFlags);
        old.Transfer(builder);
        builder.LeaveField();
    }
    const std::vector<uint8_t> bytes = WriteBinaryWith([&old](StreamBinaryWriter& writer) { old.Transfer(writer); });
    WriteFuzzSeed(folder, "animator-version-2", MakeTreeAndBytesSeed(0, tree, bytes));

    for (bool withTexts : {false, true})
    {
        AnimationEvent event;
        event.time = 0.25f;
        if (withTexts)
        {
            event.functionName = "Step";
            event.data = "left foot";
            event.floatParameter = 1.5f;
            event.intParameter = -3;
            event.messageOptions = 1;
        }
        TypeTree eventTree;
        BuildTypeTree(event, eventTree);
        const std::vector<uint8_t> eventBytes = WriteBinary(event);
        const std::string name = withTexts ? "event-texts" : "event";
        WriteFuzzSeed(folder, name, MakeTreeAndBytesSeed(kEventFlag, eventTree, eventBytes));
        WriteFuzzSeed(folder, name + "-swapped", MakeTreeAndBytesSeed(kEventFlag | 1, eventTree, eventBytes));
    }
}

void UseReadEvent(const AnimationEvent& event)
{
    // Unsigned: the parameters are whatever the input holds.
    s_Sink =
        int32_t(uint32_t(event.functionName.size() + event.data.size()) + uint32_t(event.intParameter) + uint32_t(event.messageOptions) +
                uint32_t(event.objectReferenceParameter.GetInstanceID() != 0) + uint32_t(event.time == event.floatParameter));
}

void UseReadAnimator(Animator& animator)
{
    animator.AwakeAfterLoad(kAwakeLoadedFromDisk);
    // Unsigned: the modes are whatever the input holds.
    s_Sink = int32_t(uint32_t(animator.GetCullingMode()) + uint32_t(animator.GetUpdateMode()) + (animator.IsVisible() ? 1u : 0u) +
                     (animator.IsBound() ? 1u : 0u));
    animator.Reset();
}

// No game object exists here, so whatever a read names the Animator stays
// detached.
Animator* NewDetachedAnimator()
{
    return CreateObjectFromCode<Animator>();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    EnsureAnimationClassesForTests();
    WriteFuzzSeedsAndExitWhenAsked(&WriteAnimatorReadSeeds);
    SetConsoleHook(&SilenceFuzzConsole, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size != 0 && (data[0] & kEventFlag) != 0)
    {
        ReadTreeAndBytesInput<AnimationEvent>(data, size, &UseReadEvent);
        return 0;
    }
    ReadTreeAndBytesWith(
        data, size, false,
        [](SafeReader& reader)
        {
            Animator* animator = NewDetachedAnimator();
            animator->DispatchTransferSafeRead(reader);
            UseReadAnimator(*animator);
            Object::DeleteInstance(animator);
        },
        [](StreamBinaryReader& binary)
        {
            Animator* animator = NewDetachedAnimator();
            animator->DispatchTransferRead(binary);
            UseReadAnimator(*animator);
            Object::DeleteInstance(animator);
        });
    return 0;
}
