/*
 * Gives the animation tests their shared object classes, message callbacks, one-time registration
 * and a ready-made controller. EnsureAnimationClassesForTests must run before objects of these
 * classes are created: it registers the types, then sets up the type registry and the message
 * handler, then attaches the callbacks. A message sent afterwards lands in one of the callbacks,
 * which casts the receiver to its test class and records the call in it or in the process-wide
 * journal. FillTestController writes controller data straight into the controller's own allocator
 * and hands it over once it is complete.
 */
#pragma once

#include <string>
#include <vector>

#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Clip/AnimationClip.h"
#include "Runtime/Animation/Clip/Motion.h"
#include "Runtime/Animation/Component/Animator.h"
#include "Runtime/Animation/Controller/AnimatorController.h"
#include "Runtime/Animation/Controller/AnimatorOverrideController.h"
#include "Runtime/Animation/Legacy/Animation.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/RootMotionData.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/BaseClasses/TypeRegistryFunctions.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Serialize/SafeReader.h"

// The animation assets' tests share one process: the object model, the
// module's classes, placeholders for the script and behaviour classes their
// references name, and the test classes below, registered once.

// A user of avatars and controllers that writes down what it hears.
class AnimationTestUser : public NamedObject
{
    VELTO_DECLARE_OBJECT_CLASS(AnimationTestUser, NamedObject)

public:
    AnimationTestUser(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode), slot(this) {}

    // Built around this object, so whoever holds the link can reach the user;
    // RecordAnimationTestMessage unlinks it when leaveOnMessage is set.
    ObjectLinkSlot slot;
    bool leaveOnMessage = false; // unlinks itself while it handles a message
};

// A motion that stands for a clip.
class AnimationTestClip : public Motion
{
    VELTO_DECLARE_OBJECT_CLASS(AnimationTestClip, Motion)

public:
    AnimationTestClip(MemLabelId label, ObjectCreationMode mode) : Motion(label, mode) {}
    // These answers are constants, so results that depend on them do not vary between tests.
    float GetAverageDuration() const override { return 1.0f; }
    float GetAverageAngularSpeed() const override { return 0.0f; }
    Vector3f GetAverageSpeed() const override { return Vector3f::zero; }
    float GetApparentSpeed() const override { return 0.0f; }
    bool IsHumanMotion() const override { return false; }
    bool IsLooping() const override { return false; }
    // Reports this object's own instance ID and nothing else, so code that gathers clips from
    // motions counts it as exactly one clip.
    dynamic_array<int32_t> CollectAnimationClips() const override
    {
        dynamic_array<int32_t> clips(kMemDynamicArray);
        clips.push_back(GetInstanceID());
        return clips;
    }
    bool IsLegacy() const override { return false; }
};

// The smallest renderer the culling walk of the Animator finds.
class AnimatorTestRenderer final : public Renderer
{
    VELTO_DECLARE_OBJECT_CLASS(AnimatorTestRenderer, Renderer)

public:
    AnimatorTestRenderer(MemLabelId label, ObjectCreationMode mode) : Renderer(kRendererMesh, label, mode) {}
};

// A component with one field of each animatable kind, a nested record, a
// field animation must leave alone and an object reference.
class AnimationBindingTestComponent : public Component
{
    VELTO_DECLARE_OBJECT_CLASS(AnimationBindingTestComponent, Component)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    AnimationBindingTestComponent(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}

    // Transferred as a nested record, which gives its values the two-part names "m_Tint.r" and
    // "m_Tint.g".
    struct Tint
    {
        float r = 0.0f;
        float g = 0.0f;
        static const char* GetTypeString() { return "Tint"; }
        // The member names passed here become the last part of the binding path; renaming r or g
        // changes what a curve has to ask for.
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            TRANSFER(r);
            TRANSFER(g);
        }
    };

    float m_Speed = 0.0f;
    bool m_Visible = false;
    // A byte in memory but a boolean to animation, by the flag its Transfer passes.
    uint8_t m_Flag = 0;
    int32_t m_Count = 0;
    // Has the same type as m_Speed; only the extra argument in Transfer tells the two apart, so a
    // bind that succeeds here has ignored it.
    float m_Locked = 0.0f;
    Tint m_Tint;
    // An object reference, which the binding tests expect to stay unbound for float curves and
    // reference curves alike.
    PPtr<Object> m_Target;
};

// The names given here are the ones the binding tests hash, so a renamed or dropped line changes
// which attributes bind.
template <class TransferFunction> void AnimationBindingTestComponent::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Speed);
    TRANSFER(m_Visible);
    // Without this argument nothing would tell the byte from a small number.
    transfer.Transfer(m_Flag, "m_Flag", kTreatIntegerValueAsBoolean);
    // Two single-byte values come before the four-byte count, so the stream is aligned again
    // first. Reading and writing share this template, which keeps the step at the same place in
    // both.
    transfer.Align();
    TRANSFER(m_Count);
    transfer.Transfer(m_Locked, "m_Locked", 0x800000);
    TRANSFER(m_Tint);
    TRANSFER(m_Target);
}
VELTO_IMPLEMENT_OBJECT_TRANSFER_INLINE(AnimationBindingTestComponent)

// The binding tests' component, counting the awakes that follow animated
// writes.
class AnimatorWriteTestComponent final : public AnimationBindingTestComponent
{
    VELTO_DECLARE_OBJECT_CLASS(AnimatorWriteTestComponent, AnimationBindingTestComponent)

public:
    AnimatorWriteTestComponent(MemLabelId label, ObjectCreationMode mode) : AnimationBindingTestComponent(label, mode) {}
    // Counts only the awakes in the animation-write mode; every mode still goes on to the base
    // class.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override
    {
        if (mode == kAwakeAnimationWrite)
            ++writeAwakes;
        AnimationBindingTestComponent::AwakeAfterLoad(mode);
    }

    int writeAwakes = 0;
};

// Stand-ins for the scripts and the body an Animator's evaluation talks to:
// a receiver of "OnAnimatorMove", one of "OnAnimatorIK" (the layers it was
// called with) and a body that takes "OnAnimatorMoveBuiltin". Each runs its
// hook, when set, during the call.
class AnimatorMoveTestReceiver final : public Component
{
    VELTO_DECLARE_OBJECT_CLASS(AnimatorMoveTestReceiver, Component)

public:
    AnimatorMoveTestReceiver(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    int calls = 0;
    // A plain function pointer: a lambda used as a hook cannot capture, so it works on the
    // receiver passed in or on static data.
    void (*hook)(AnimatorMoveTestReceiver&) = nullptr;
};

class AnimatorIKTestReceiver final : public Component
{
    VELTO_DECLARE_OBJECT_CLASS(AnimatorIKTestReceiver, Component)

public:
    AnimatorIKTestReceiver(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    // Keeps order and repeats, so one comparison shows which layers were called, how often and in
    // what sequence.
    std::vector<int32_t> layers;
    void (*hook)(AnimatorIKTestReceiver&, int32_t layer) = nullptr;
};

class AnimatorBodyTestReceiver final : public Component
{
    VELTO_DECLARE_OBJECT_CLASS(AnimatorBodyTestReceiver, Component)

public:
    AnimatorBodyTestReceiver(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    int calls = 0;
    // The sum over all the deltas taken, not the last one.
    Vector3f moved = Vector3f::zero;
    // When false the body still counts the call but leaves the motion unhandled.
    bool takes = true;
};

// The cast is unchecked and relies on the callback being registered for AnimatorMoveTestReceiver.
inline void AnimatorMoveTestCallback(void*, Object& receiver, int32_t, MessageData&)
{
    AnimatorMoveTestReceiver& self = static_cast<AnimatorMoveTestReceiver&>(receiver);
    // Counted before the hook runs, so a hook sees its own call included.
    ++self.calls;
    if (self.hook != nullptr)
        self.hook(self);
}

inline void AnimatorIKTestCallback(void*, Object& receiver, int32_t, MessageData& data)
{
    AnimatorIKTestReceiver& self = static_cast<AnimatorIKTestReceiver&>(receiver);
    // The message's integer is the layer. It is stored before the hook, which may read the list.
    self.layers.push_back(data.intValue);
    if (self.hook != nullptr)
        self.hook(self, data.intValue);
}

inline void AnimatorBodyTestCallback(void*, Object& receiver, int32_t, MessageData& data)
{
    AnimatorBodyTestReceiver& self = static_cast<AnimatorBodyTestReceiver&>(receiver);
    RootMotionData* motion = data.GetPointer<RootMotionData>();
    // Counts every delivery, also one that the next check turns away.
    ++self.calls;
    // Motion that another receiver has already handled is not added a second time.
    if (motion == nullptr || !self.takes || motion->handled)
        return;
    self.moved += motion->deltaPosition;
    // Tells the sender that the delta is used up; otherwise the Animator would move the transform
    // as well.
    motion->handled = true;
}

// "Message@receiver" for every message the test users heard.
inline std::vector<std::string>& AnimationTestJournal()
{
    // A static in an inline function is one object for the whole program, so all test files write
    // to the same journal. Nothing here empties it; a test that reads it has to clear it first.
    static std::vector<std::string> journal;
    return journal;
}

inline void RecordAnimationTestMessage(void*, Object& receiver, int32_t messageID, MessageData&)
{
    AnimationTestUser& user = static_cast<AnimationTestUser&>(receiver);
    // The entry is written before the user can leave, so a message on which it unlinks itself is
    // still recorded.
    AnimationTestJournal().push_back(std::string(GetMessageHandler().GetMessageRegistry().GetMessage(messageID).name) + "@" +
                                     user.GetName());
    // Removes the link while the sender may still be walking its users, which puts that walk to
    // the test.
    if (user.leaveOnMessage)
        user.slot.Unlink();
}

// Fills in name, base, module and ID for a type record that needs no working class behind it; the
// other fields of the description keep their defaults. The base must already be known.
inline void RegisterAnimationTestPlaceholder(Type* record, const char* name, int32_t id, const Type* base)
{
    TypeRegistrationDesc desc;
    desc.type = record;
    desc.init.base = base;
    desc.init.className = name;
    desc.init.classNamespace = "";
    desc.init.moduleName = "Tests";
    desc.init.persistentTypeID = id;
    EnsureTypeRegisteredForTests(desc);
}

inline void EnsureAnimationClassesForTests()
{
    // The initializer of a function-local static runs once, so later calls cost only a check and
    // cannot register anything twice.
    static const bool registered = []
    {
        // Comes first because the classes below derive from the object model's.
        EnsureObjectModelClassesRegisteredForTests();
        VELTO_ENSURE_CLASS_FOR_TESTS(Avatar, "Animation");
        VELTO_ENSURE_CLASS_FOR_TESTS(Motion, "Animation");
        // Registered ahead of AnimatorController, which derives from it; a base has to stand
        // before its subclasses in this list.
        VELTO_ENSURE_CLASS_FOR_TESTS(RuntimeAnimatorController, "Animation");
        VELTO_ENSURE_CLASS_FOR_TESTS(AnimatorController, "Animation");
        VELTO_ENSURE_CLASS_FOR_TESTS(AnimatorOverrideController, "Animation");
        VELTO_ENSURE_CLASS_FOR_TESTS(AnimationClip, "Animation");
        // Only the type record is filled in, so that references naming MonoScript resolve to a
        // type.
        RegisterAnimationTestPlaceholder(MutableTypeOf<MonoScript>(), "MonoScript", 115, TypeOf<NamedObject>());
        VELTO_ENSURE_CLASS_FOR_TESTS(Animator, "Animation");
        VELTO_ENSURE_CLASS_FOR_TESTS(Animation, "Animation");
        VELTO_ENSURE_CLASS_FOR_TESTS(Renderer, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Mesh, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(SkinnedMeshRenderer, "Core");
        // Placed directly under NamedObject here, so to the type registry this placeholder is not
        // a Component.
        RegisterAnimationTestPlaceholder(MutableTypeOf<MonoBehaviour>(), "MonoBehaviour", 114, TypeOf<NamedObject>());
        EnsureObjectClassRegisteredForTests<AnimationTestUser>(900904, "AnimationTestUser", "", "Tests");
        EnsureObjectClassRegisteredForTests<AnimationTestClip>(900902, "AnimationTestClip", "", "Tests");
        EnsureObjectClassRegisteredForTests<AnimatorTestRenderer>(900950, "AnimatorTestRenderer", "", "Tests");
        // Has to come before AnimatorWriteTestComponent, whose base it is. Each test class needs
        // an ID of its own.
        EnsureObjectClassRegisteredForTests<AnimationBindingTestComponent>(900903, "AnimationBindingTestComponent", "", "Tests");
        EnsureObjectClassRegisteredForTests<AnimatorWriteTestComponent>(900953, "AnimatorWriteTestComponent", "", "Tests");
        EnsureObjectClassRegisteredForTests<AnimatorMoveTestReceiver>(900960, "AnimatorMoveTestReceiver", "", "Tests");
        EnsureObjectClassRegisteredForTests<AnimatorIKTestReceiver>(900963, "AnimatorIKTestReceiver", "", "Tests");
        EnsureObjectClassRegisteredForTests<AnimatorBodyTestReceiver>(900962, "AnimatorBodyTestReceiver", "", "Tests");
        // Follows the last registration, so that the registry covers all the types above. The
        // callbacks below are keyed on those types.
        InitializeTypeRegistry();
        RegisterDefaultSafeReadConverters();
        gestalo::RegisterAnimationFieldRenames();
        MessageHandler& handler = GetMessageHandler();
        // Must come before the class initializers and callback registrations that follow.
        handler.Initialize();
        AnimatorController::InitializeClass();
        AnimationClip::InitializeClass();
        AnimatorOverrideController::InitializeClass();
        Animator::InitializeClass();
        // One recorder serves four messages; the journal entry tells them apart by the message's
        // name.
        handler.RegisterMessageCallback(TypeOf<AnimationTestUser>(), kOnDidModifyAvatar, &RecordAnimationTestMessage);
        handler.RegisterMessageCallback(TypeOf<AnimationTestUser>(), kOnDidModifyMotion, &RecordAnimationTestMessage);
        handler.RegisterMessageCallback(TypeOf<AnimationTestUser>(), kOnDidDeleteMotion, &RecordAnimationTestMessage);
        handler.RegisterMessageCallback(TypeOf<AnimationTestUser>(), kOnDidModifyAnimatorController, &RecordAnimationTestMessage);
        handler.RegisterMessageCallback(TypeOf<AnimatorMoveTestReceiver>(), kOnAnimatorMove, &AnimatorMoveTestCallback);
        // The last argument names the payload type and has to agree with what the callback reads,
        // here intValue.
        handler.RegisterMessageCallback(TypeOf<AnimatorIKTestReceiver>(), kOnAnimatorIK, &AnimatorIKTestCallback, TypeOf<int>());
        // Declares RootMotionData as the payload, the type the callback asks GetPointer for.
        handler.RegisterMessageCallback(TypeOf<AnimatorBodyTestReceiver>(), kOnAnimatorMoveBuiltin, &AnimatorBodyTestCallback,
                                        TypeOf<RootMotionData>());
        // Built last, from the callbacks registered above; one added later would not have been
        // there to enter.
        handler.BuildSupportTable();
        return true;
    }();
    (void)registered;
}

// Makes a table of n offset pointers, gives each its own new record and returns the first, so a
// caller can fill a single record in place. n must be at least 1, because slot 0 is read at the
// end.
template <class R>
R* AddTestRecords(gestalo::OffsetPtr<gestalo::OffsetPtr<R>>& table, uint32_t& count, uint32_t n,
                  gestalo::memory::RuntimeBaseAllocator& allocator)
{
    gestalo::BlobArrayResize8(table, count, allocator, n);
    for (uint32_t i = 0; i < n; ++i)
        table[i].Set(gestalo::NewBlobRecord<R>(allocator));
    return table[0].Get();
}

// A sound constant for the controller, in its allocator: one float parameter
// (id 5), one layer on one state machine of two states; state 0 goes to state
// 1 when the parameter is above 0.5, any state goes to the entry selector,
// which leads to state 0. With blend trees, state 1 plays a one-dimensional
// blend of clips 0 and 1 (the controller then needs two clips).
inline void FillTestController(AnimatorController& controller, bool withBlendTree = false)
{
    using namespace gestalo;
    // All records come from the controller's allocator and so share its lifetime. References to
    // earlier records are held across later allocations, so the allocator must not move what it
    // has handed out.
    memory::ChainedAllocator& allocator = controller.GetAllocator();
    ControllerConstant* constant = NewBlobRecord<ControllerConstant>(allocator);
    ValueArrayConstant* values = NewBlobRecord<ValueArrayConstant>(allocator);
    BlobArrayResize(values->m_ValueArray, values->m_Count, allocator, 1);
    // ID 5 is the link to the rest of the data: the transition's condition and the blend tree's
    // root name the parameter by it.
    values->m_ValueArray[0] = {5, kFloatValue, 0};
    constant->m_Values.Set(values);
    // The defaults are laid out from the value list, so that list must be complete by now.
    constant->m_DefaultValues.Set(CreateValueArray(values, allocator));
    AddTestRecords(constant->m_LayerArray, constant->m_LayerCount, 1, allocator);
    StateMachineConstant& machine = *AddTestRecords(constant->m_StateMachineArray, constant->m_StateMachineCount, 1, allocator);
    machine.m_SynchronizedLayerCount = 1;
    AddTestRecords(machine.m_StateConstantArray, machine.m_StateCount, 2, allocator);
    for (uint32_t s = 0; s < 2; ++s)
    {
        StateConstant& state = *machine.m_StateConstantArray[s];
        BlobArrayResize4(state.m_BlendTreeConstantIndexArray, state.m_BlendTreeConstantIndexCount, allocator, 1);
        // -1 means that the state has no blend tree; state 1 replaces it below when a tree is
        // asked for.
        state.m_BlendTreeConstantIndexArray[0] = -1;
    }
    StateConstant& first = *machine.m_StateConstantArray[0];
    TransitionConstant& toSecond = *AddTestRecords(first.m_TransitionConstantArray, first.m_TransitionCount, 1, allocator);
    toSecond.m_DestinationState = 1;
    ConditionConstant& above = *AddTestRecords(toSecond.m_ConditionConstantArray, toSecond.m_ConditionCount, 1, allocator);
    // Together with the event ID and the threshold this says "parameter 5 above 0.5".
    above.m_ConditionMode = 3;
    above.m_EventID = 5;
    above.m_EventThreshold = 0.5f;
    // Destinations from kSelectorStateBase on name selectors rather than states, so the base
    // itself is selector 0, created next.
    AddTestRecords(machine.m_AnyStateTransitionConstantArray, machine.m_AnyStateTransitionCount, 1, allocator)->m_DestinationState =
        kSelectorStateBase;
    SelectorStateConstant& selector = *AddTestRecords(machine.m_SelectorStateConstantArray, machine.m_SelectorStateCount, 1, allocator);
    selector.m_IsEntry = true;
    AddTestRecords(selector.m_TransitionConstantArray, selector.m_TransitionCount, 1, allocator)->m_Destination = 0;
    if (withBlendTree)
    {
        StateConstant& second = *machine.m_StateConstantArray[1];
        // Index into this state's own tree array, replacing the -1 set above.
        second.m_BlendTreeConstantIndexArray[0] = 0;
        BlendTreeConstant& tree = *AddTestRecords(second.m_BlendTreeConstantArray, second.m_BlendTreeCount, 1, allocator);
        // Node 0 is the root and nodes 1 and 2 are its leaves; the child indices below count
        // within this array.
        BlendTreeNodeConstant& root = *AddTestRecords(tree.m_NodeArray, tree.m_NodeCount, 3, allocator);
        root.m_BlendEventID = 5;
        BlobArrayResize4(root.m_ChildIndices, root.m_ChildCount, allocator, 2);
        // Positions in the node array, not clip numbers: child 0 is node 1, which plays clip 0.
        root.m_ChildIndices[0] = 1;
        root.m_ChildIndices[1] = 2;
        root.m_Blend1dData.Set(NewBlobRecord<Blend1dDataConstant>(allocator));
        BlobArrayResize4(root.m_Blend1dData->m_ChildThresholdArray, root.m_Blend1dData->m_ChildCount, allocator, 2);
        // Only the second threshold is written; the first keeps the value the new array starts
        // with.
        root.m_Blend1dData->m_ChildThresholdArray[1] = 1.0f;
        tree.m_NodeArray[1]->m_ClipID = 0;
        tree.m_NodeArray[2]->m_ClipID = 1;
    }
    // The handover comes last, when every table and count is filled in.
    controller.SetControllerConstant(constant, 0);
}
