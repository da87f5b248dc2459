/*
 * Tests the Animator component from its stored bytes to its run-time bindings. Most tests put the
 * controller reference and settings on an inactive game object, activate it so that the Animator
 * builds its graph and binds, then change one thing (a flag, a message, an output, a renderer's
 * visibility) and check what stays bound. Tests that read the graph's playing flag flush the
 * director's commands first. The fixture destroys the objects handed to its lists, game objects
 * before assets, and puts back the global playing flag. A derived fixture adds the renderer
 * bindings, and the last tests replace the evaluation services with their own callbacks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Animation/AnimationBindingCache.h"
#include "Runtime/Animation/Component/Animator.h"
#include "Runtime/Animation/Evaluation/AnimatorEvaluation.h"
#include "Runtime/Animation/Evaluation/AnimatorEvaluationServices.h"
#include "Runtime/Animation/Component/AnimatorOperations.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Director/Tests/ControllerPlayableTestSupport.h"
#include "Runtime/Animation/Humanoid/MuscleCurveNames.h"
#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Graphics/Renderer/RendererAnimationBindings.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/Persistent/CloneObject.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Utilities/Crc32.h"

namespace animator_tests
{
using namespace controllertest;

// An Animator of an older file: the fields up to the update mode, then the
// physics flag that stood for it.
struct StoredVersion2Animator
{
    // Carries the real component's type name, since the stored data stands for an Animator and is
    // read into one.
    static const char* GetTypeString() { return "Animator"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // One below the version 3 that the layout test finds on the current class, which is what
        // sends the reader down the older path.
        transfer.SetVersion(2);
        transfer.TransferWithTypeString(gameObject, "m_GameObject", "PPtr<GameObject>");
        TRANSFER(m_Enabled);
        // Pads after the one-byte flag so that the four-byte integers start aligned. The real
        // layout does the same after its flags.
        transfer.Align();
        TRANSFER(m_CullingMode);
        TRANSFER(m_UpdateMode);
        TRANSFER(m_AnimatePhysics);
        transfer.Align();
    }
    PPtr<GameObject> gameObject;
    uint8_t m_Enabled = 1;
    // Expected back as kAnimatorCullPoseWrite, whatever the physics flag holds.
    int32_t m_CullingMode = 1;
    // Stays the same in both rounds of the test while the physics flag changes, so a result that
    // follows the flag cannot have come from here.
    int32_t m_UpdateMode = 2;
    bool m_AnimatePhysics = false;
};

// Shared base of the tests: it makes controllers and Animators and owns what it is told about. A
// test must not destroy a listed object itself, or TearDown would destroy it a second time;
// destroying a component of a listed game object is fine.
class AnimatorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAnimationClassesForTests();
        // Made only when there is none, and not destroyed in TearDown, so later tests share it.
        if (GetDirectorManagerPtr() == nullptr)
            CreateDirectorManager();
        m_WasPlaying = IsWorldPlaying();
    }
    void TearDown() override
    {
        LogCapture quiet;
        // Game objects go first because their Animators still use the controllers and clips in
        // m_Objects. The flush then carries out the director work their destruction queued, before
        // those assets are deleted.
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectChecked(gameObject);
        GetDirectorManagerPtr()->FlushCommands();
        // Deleted in list order, which matters when one asset uses another: the user has to stand
        // in front, as MakeClipController arranges.
        for (Object* object : m_Objects)
            Object::DeleteInstance(object);
        SetIsWorldPlaying(m_WasPlaying);
    }

    AnimatorController& MakeController()
    {
        AnimatorController* controller = CreateObjectFromCode<AnimatorController>();
        controller->SetName("Walk");
        // The kSpeed parameter of this controller starts at 0.5, which the deactivation test
        // relies on.
        FillController(*controller, {{1.0f}});
        m_Objects.push_back(controller);
        return *controller;
    }
    GameObject& MakeGameObject(const char* name, bool active)
    {
        GameObject& gameObject = MakeTestGameObject(name, active);
        m_GameObjects.push_back(&gameObject);
        return gameObject;
    }
    // An Animator on a new game object, activated after the controller and
    // settings are in place.
    Animator& MakeAnimator(const char* name, RuntimeAnimatorController* controller, bool activate = true,
                           AnimatorCullingMode culling = kAnimatorCullNone)
    {
        // Made inactive so that adding the Animator does not start it yet. With activate false the
        // caller can change more settings or add children, and then activates the object itself.
        GameObject& gameObject = MakeGameObject(name, false);
        Animator* animator = CreateObjectFromCode<Animator>();
        animator->SetControllerReference(PPtr<RuntimeAnimatorController>(controller));
        animator->SetCullingModeField(culling);
        gameObject.AddComponentInternal(animator);
        if (activate)
            gameObject.Activate();
        return *animator;
    }
    static float Speed(const Animator& animator)
    {
        float value = -1.0f;
        // Goes through the controller playable without a null check, so call it only while there
        // is one. The -1 it starts from would show a read that wrote nothing.
        EXPECT_EQ(animator.GetControllerPlayable()->GetFloat(kSpeed, value), uint32_t(kParameterDone));
        return value;
    }

    std::vector<GameObject*> m_GameObjects;
    std::vector<Object*> m_Objects;
    bool m_WasPlaying = false;
};

// Pins the stored layout twice: first the type tree, for names, types, sizes and flags, then a
// round trip through binary data for the values and the padding.
TEST_F(AnimatorTest, StoresItsFieldsInOrderWithTheFlagsMarkedNotAnimatable)
{
    Animator& animator = MakeAnimator("Stored", nullptr, false);
    TypeTree tree;
    GenerateTypeTree(animator, tree, kNoTransferFlags);
    const TypeTreeIterator root = tree.Root();
    EXPECT_EQ(root.Version(), 3);
    struct Field
    {
        const char* name;
        const char* type;
        // In bytes, or -1 where the size is not compared, as for the pointers.
        int32_t size;
        bool notAnimatable;
    };
    const Field fields[] = {
        {"m_GameObject", "PPtr<GameObject>", -1, false},
        {"m_Enabled", "UInt8", 1, false},
        {"m_Avatar", "PPtr<Avatar>", -1, false},
        {"m_Controller", "PPtr<RuntimeAnimatorController>", -1, false},
        {"m_CullingMode", "int", 4, false},
        {"m_UpdateMode", "int", 4, false},
        {"m_ApplyRootMotion", "bool", 1, true},
        {"m_LinearVelocityBlending", "bool", 1, true},
        {"m_HasTransformHierarchy", "bool", 1, true},
        {"m_AllowConstantClipSamplingOptimization", "bool", 1, true},
        {"m_KeepAnimatorControllerStateOnDisable", "bool", 1, true},
    };
    // Steps through the stored fields and the table side by side, so a moved, renamed or missing
    // field fails at its own name. The null check after the loop catches an extra field at the
    // end.
    TypeTreeIterator field = root.FirstChild();
    for (const Field& expected : fields)
    {
        ASSERT_FALSE(field.IsNull()) << expected.name;
        EXPECT_STREQ(field.Name(), expected.name);
        EXPECT_STREQ(field.Type(), expected.type) << expected.name;
        if (expected.size > 0)
        {
            EXPECT_EQ(field.ByteSize(), expected.size) << expected.name;
        }
        // Looks at this one bit alone; other meta flags may be set without failing the test.
        EXPECT_EQ((field.MetaFlags() & 0x800000u) != 0, expected.notAnimatable) << expected.name;
        field = field.Next();
    }
    EXPECT_TRUE(field.IsNull());

    // The bytes: both pointers, two ints, two flags, alignment, three
    // flags, alignment.
    animator.SetCullingModeField(kAnimatorCullAll);
    animator.SetUpdateModeField(kAnimatorUpdateUnscaled);
    // With these calls the five flags read true, false, true, false, true in stored order.
    // Neighbours always differ, so a flag read one place off would show.
    animator.SetApplyRootMotion(true);
    animator.SetKeepAnimatorControllerStateOnDisable(true);
    animator.SetAllowConstantClipSamplingOptimization(false);
    const std::vector<uint8_t> bytes = WriteBinaryWith([&animator](StreamBinaryWriter& writer) { animator.DispatchTransferWrite(writer); });
    Animator* copy = CreateObjectFromCode<Animator>();
    BytesCache cache(bytes);
    StreamBinaryReader reader;
    reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
    copy->DispatchTransferRead(reader);
    // The reader has to stop exactly at the end. A field or a padding step done on one side only
    // would leave bytes over or run past them.
    EXPECT_EQ(reader.GetCachedReader().End(), bytes.size());
    EXPECT_EQ(copy->GetCullingMode(), kAnimatorCullAll);
    EXPECT_EQ(copy->GetUpdateMode(), kAnimatorUpdateUnscaled);
    EXPECT_TRUE(copy->GetApplyRootMotion());
    EXPECT_FALSE(copy->GetLinearVelocityBlending());
    EXPECT_TRUE(copy->GetHasTransformHierarchy());
    EXPECT_FALSE(copy->GetAllowConstantClipSamplingOptimization());
    EXPECT_TRUE(copy->GetKeepAnimatorControllerStateOnDisable());
    // The copy names the same game object without being on its list.
    Object::DeleteInstance(copy);
}

TEST_F(AnimatorTest, AVersion2FileTakesTheUpdateModeFromThePhysicsFlag)
{
    for (const bool physics : {true, false})
    {
        Animator* animator = CreateObjectFromCode<Animator>();
        // This Animator belongs to no game object, so it goes on the asset list to be deleted.
        m_Objects.push_back(animator);
        StoredVersion2Animator stored;
        stored.m_AnimatePhysics = physics;
        // The current layout has no m_AnimatePhysics field, so the flag takes effect only if the
        // reader turns it into an update mode.
        SafeReadInto(stored, *animator);
        EXPECT_EQ(animator->GetUpdateMode(), physics ? kAnimatorUpdatePhysics : kAnimatorUpdateScaled) << "whatever m_UpdateMode said";
        EXPECT_EQ(animator->GetCullingMode(), kAnimatorCullPoseWrite);
    }
}

TEST_F(AnimatorTest, ResetLeavesTheVelocityBlendingAndTheConstantSamplingFlag)
{
    Animator& animator = MakeAnimator("Reset", nullptr, false);
    animator.SetCullingModeField(kAnimatorCullAll);
    animator.SetUpdateModeField(kAnimatorUpdatePhysics);
    animator.SetApplyRootMotion(true);
    animator.SetHasTransformHierarchy(false);
    animator.SetKeepAnimatorControllerStateOnDisable(true);
    animator.SetLinearVelocityBlending(true);
    animator.SetAllowConstantClipSamplingOptimization(false);
    // All seven settings were moved to a known value first. Five come back to their defaults and
    // the last two keep what they were given, so a reset Animator is not the same as a newly made
    // one.
    animator.Reset();
    EXPECT_EQ(animator.GetCullingMode(), kAnimatorCullNone);
    EXPECT_EQ(animator.GetUpdateMode(), kAnimatorUpdateScaled);
    EXPECT_FALSE(animator.GetApplyRootMotion());
    EXPECT_TRUE(animator.GetHasTransformHierarchy());
    EXPECT_FALSE(animator.GetKeepAnimatorControllerStateOnDisable());
    EXPECT_TRUE(animator.GetLinearVelocityBlending());
    EXPECT_FALSE(animator.GetAllowConstantClipSamplingOptimization());
}

TEST_F(AnimatorTest, ActivationMakesTheNamedGraphWithItsOutputOverTheControllerPlayable)
{
    AnimatorController& controller = MakeController();
    Animator& animator = MakeAnimator("Walker", &controller);
    PlayableGraph* graph = animator.GetGraph();
    ASSERT_NE(graph, nullptr);
    // The graph is named after the game object, with ".Animator" added.
    EXPECT_STREQ(graph->GetName().c_str(), "Walker.Animator");
    EXPECT_EQ(graph->GetTimeMode(), kGraphTimeGameTime);
    EXPECT_EQ(graph->GetUpdatePhase(), kDirectorUpdateAnimationBegin);
    AnimationPlayableOutput* output = animator.GetOwnOutput();
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->GetNameHash(), ComputeCrc32("AnimatorOuput", std::strlen("AnimatorOuput")));
    EXPECT_EQ(output->GetTarget(), &animator);
    ASSERT_NE(animator.GetControllerPlayable(), nullptr);
    EXPECT_EQ(output->GetSourcePlayable(), animator.GetControllerPlayable());
    // Here the output's source is itself an animation playable, so both getters give the same one.
    // They differ when a playable of another kind stands between, as the phases test shows.
    EXPECT_EQ(output->GetSourceAnimationPlayable(), animator.GetControllerPlayable());
    ASSERT_EQ(animator.GetOutputs().size(), 1u);
    ASSERT_EQ(animator.GetControllerPlayables().size(), 1u);
    EXPECT_EQ(animator.GetMaxLayerCount(), 1);
    EXPECT_TRUE(animator.IsAvatarBound());
    // With no avatar to bind, the Animator builds a default constant from its hierarchy and owns
    // it.
    EXPECT_TRUE(animator.OwnsDefaultAvatarConstant()) << "no avatar, with a hierarchy";
    EXPECT_TRUE(animator.IsBound());
    // A lower bound only, since the exact number of version steps that one activation takes is not
    // promised.
    EXPECT_GE(animator.GetBindingsVersion(), 2);
}

TEST_F(AnimatorTest, TheAvatarBindingKeepsTheWorldPoseOfTheAnimator)
{
    Animator& animator = MakeAnimator("Placed", nullptr, false);
    // Moved and scaled while still inactive, so the pose is in place when activation binds the
    // avatar and reads it.
    animator.GetGameObject().GetTransform().SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
    animator.GetGameObject().GetTransform().SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    animator.GetGameObject().Activate();
    ASSERT_TRUE(animator.IsAvatarBound());
    EXPECT_EQ(animator.GetAvatarRootPose().t.z, 3.0f);
    EXPECT_EQ(animator.GetAvatarRootPose().s.x, 2.0f);
    // The object was never rotated, and a w of 1 is the identity rotation.
    EXPECT_EQ(animator.GetAvatarRootPose().q.w, 1.0f);
}

TEST_F(AnimatorTest, WithoutAvatarOrHierarchyNothingIsBound)
{
    AnimatorController& controller = MakeController();
    Animator& animator = MakeAnimator("Flat", &controller, false);
    // With no avatar given, the hierarchy is the one thing left to build a constant from. Turning
    // it off makes the Animator stay unbound even though it has a controller.
    animator.SetHasTransformHierarchy(false);
    animator.GetGameObject().Activate();
    EXPECT_FALSE(animator.IsAvatarBound());
    EXPECT_FALSE(animator.IsBound());
    EXPECT_EQ(animator.GetAvatarConstant(), nullptr);
}

TEST_F(AnimatorTest, TheOwnControllerPlayableOutputGoesFirst)
{
    AnimatorController& controller = MakeController();
    Animator& animator = MakeAnimator("Mixed", &controller, false);
    DirectorManager& manager = *GetDirectorManagerPtr();
    PlayableGraph* other = manager.CreateGraph("Other");
    // A plain animation playable and not a controller, so the list of controller playables counts
    // only the Animator's own.
    AnimationPlayable* source = NewGraphPlayable<AnimationPlayable>(*other, manager);
    AnimationPlayableOutput* external = CreateAnimationPlayableOutput(*other, "External");
    external->SetSourcePlayable(source);
    // Registered while the Animator is still inactive, which puts this output at index 0.
    // Activation then has to place the Animator's own output in front of it.
    external->SetTarget(&animator);
    ASSERT_EQ(animator.GetOutputs().size(), 1u);

    animator.GetGameObject().Activate();
    ASSERT_EQ(animator.GetOutputs().size(), 2u);
    EXPECT_TRUE(animator.GetOutputs()[0].output == animator.GetOwnOutput()->GetOutputHandle());
    EXPECT_TRUE(animator.GetOutputs()[1].output == external->GetOutputHandle());

    // Changing the port registers the output again, at the end.
    external->SetSourceOutputPort(-3);
    // Still two entries: registering again replaced the old entry instead of adding a third.
    ASSERT_EQ(animator.GetOutputs().size(), 2u);
    EXPECT_EQ(animator.GetOutputs()[1].sourcePort, 0) << "a negative port is stored as 0";

    // An output without a source is listed and nothing else happens.
    external->SetSourcePlayable(nullptr);
    EXPECT_EQ(animator.GetOutputs().size(), 2u);
    EXPECT_EQ(animator.GetControllerPlayables().size(), 1u);

    // Destroying the Animator lets the other graph's output go.
    DestroyObjectChecked(&animator);
    // The other graph outlives the Animator, so a target left in its output would point at a
    // destroyed object.
    EXPECT_EQ(external->GetTarget(), nullptr);
    // The fixture does not know about graphs that a test makes, so the test destroys this one
    // itself.
    manager.DestroyGraph(other->GetGraphHandle());
}

TEST_F(AnimatorTest, ParametersReachTheControllersOfTheOutputsOnly)
{
    // Outputs whose sources are not controllers: nothing happens, status 0.
    Animator& plain = MakeAnimator("Plain", nullptr);
    DirectorManager& manager = *GetDirectorManagerPtr();
    PlayableGraph* other = manager.CreateGraph("Other");
    AnimationPlayable* source = NewGraphPlayable<AnimationPlayable>(*other, manager);
    AnimationPlayableOutput* external = CreateAnimationPlayableOutput(*other, "External");
    external->SetSourcePlayable(source);
    external->SetTarget(&plain);
    ASSERT_FALSE(plain.GetOutputs().empty());
    ASSERT_TRUE(plain.GetControllerPlayables().empty());
    // Set calls combine the statuses of the controllers they reach. There is none here, so nothing
    // is combined and the result is 0.
    EXPECT_EQ(AnimatorOperations::SetBoolID(plain, static_cast<int32_t>(kSpeed), true), 0u);
    // Starts at 3 so that the 0 expected below must have been written by the read: without a
    // controller it reports 64 and still clears the value.
    float value = 3.0f;
    EXPECT_EQ(AnimatorOperations::GetFloatID(plain, static_cast<int32_t>(kSpeed), value), 64u);
    EXPECT_EQ(value, 0.0f);
    DestroyObjectChecked(&plain);
    manager.DestroyGraph(other->GetGraphHandle());

    // The Animator's own controller takes and answers the parameter.
    AnimatorController& controller = MakeController();
    Animator& animator = MakeAnimator("Walker", &controller);
    ASSERT_NE(animator.GetControllerPlayable(), nullptr);
    EXPECT_EQ(AnimatorOperations::SetFloatID(animator, static_cast<int32_t>(kSpeed), 0.25f), uint32_t(kParameterDone));
    EXPECT_EQ(Speed(animator), 0.25f);
    EXPECT_EQ(AnimatorOperations::GetFloatID(animator, static_cast<int32_t>(kSpeed), value), uint32_t(kParameterDone));
    EXPECT_EQ(value, 0.25f);
    // Tells the two failures apart: a known parameter of another type reports a mismatch, an
    // unknown hash reports that it was not found.
    EXPECT_EQ(AnimatorOperations::SetBoolID(animator, static_cast<int32_t>(kSpeed), true), uint32_t(kParameterTypeMismatch));
    EXPECT_EQ(AnimatorOperations::SetFloatID(animator, AnimatorOperations::StringToHash("Missing"), 1.0f), uint32_t(kParameterNotFound));
}

TEST_F(AnimatorTest, DeactivationKeepsTheParametersOnlyWithTheKeepFlag)
{
    SetIsWorldPlaying(true);
    AnimatorController& controller = MakeController();
    for (const bool keep : {false, true})
    {
        Animator& animator = MakeAnimator(keep ? "Keeping" : "Forgetting", &controller, false);
        animator.SetKeepAnimatorControllerStateOnDisable(keep);
        GameObject& gameObject = animator.GetGameObject();
        gameObject.Activate();
        ASSERT_NE(animator.GetControllerPlayable(), nullptr);
        // The controller's default. The 0.75 set next differs from it, so the value after
        // reactivation shows whether the state survived.
        EXPECT_EQ(Speed(animator), 0.5f);
        animator.GetControllerPlayable()->SetFloat(kSpeed, 0.75f);

        gameObject.Deactivate();
        EXPECT_FALSE(animator.IsBound());
        // Both rounds lose their bindings on deactivation, but only the keeping Animator holds on
        // to its controller playable.
        EXPECT_EQ(animator.GetControllerPlayable() != nullptr, keep);
        gameObject.Activate();
        ASSERT_NE(animator.GetControllerPlayable(), nullptr);
        EXPECT_TRUE(animator.IsBound());
        // The forgetting Animator builds a new playable and is back at 0.5; the keeping one still
        // has 0.75.
        EXPECT_EQ(Speed(animator), keep ? 0.75f : 0.5f) << keep;
        EXPECT_EQ(animator.HasSavedControllerValues(), keep);
    }
}

// Unlike deactivation, clearing the enabled flag leaves the bindings, the playable and its
// parameters in place, even without the keep flag.
TEST_F(AnimatorTest, ClearingTheEnabledFlagStopsTheGraphAndKeepsTheControllerPlayable)
{
    SetIsWorldPlaying(true);
    AnimatorController& controller = MakeController();
    Animator& animator = MakeAnimator("Paused", &controller);
    DirectorManager& manager = *GetDirectorManagerPtr();
    // Activation leaves the play request with the director, so it is flushed before the graph's
    // flag is read. The same goes after each SetEnabled.
    manager.FlushCommands();
    PlayableGraph* graph = animator.GetGraph();
    ASSERT_NE(graph, nullptr);
    EXPECT_TRUE(graph->HasFlag(kGraphPlaying));
    AnimatorControllerPlayable* playable = animator.GetControllerPlayable();
    playable->SetFloat(kSpeed, 0.25f);

    animator.SetEnabled(false);
    manager.FlushCommands();
    EXPECT_FALSE(graph->HasFlag(kGraphPlaying));
    // Compares pointers, so a playable that was dropped and built again would not pass.
    EXPECT_EQ(animator.GetControllerPlayable(), playable);
    EXPECT_TRUE(animator.IsBound());

    animator.SetEnabled(true);
    manager.FlushCommands();
    EXPECT_TRUE(graph->HasFlag(kGraphPlaying));
    EXPECT_EQ(Speed(animator), 0.25f);
}

TEST_F(AnimatorTest, AControllerChangeUnbindsExceptDuringTheWriteStep)
{
    AnimatorController& controller = MakeController();
    Animator& animator = MakeAnimator("Changing", &controller);
    ASSERT_TRUE(animator.IsBound());
    AnimatorControllerPlayable* playable = animator.GetControllerPlayable();

    // Marks the Animator as being in its write step. The controller's message is then passed over,
    // and both the bindings and the playable stay.
    animator.SetBusyFlags(kAnimatorBusyWrite);
    controller.NotifyObjectUsers(kOnDidModifyAnimatorController);
    EXPECT_TRUE(animator.IsBound());
    EXPECT_EQ(animator.GetControllerPlayable(), playable);
    animator.SetBusyFlags(0);

    // The same message with no busy flag set takes effect at once. It drops the playable too,
    // unlike an avatar change, which keeps it.
    controller.NotifyObjectUsers(kOnDidModifyAnimatorController);
    EXPECT_FALSE(animator.IsBound());
    EXPECT_EQ(animator.GetControllerPlayable(), nullptr);
    EXPECT_TRUE(animator.EnsureBound()) << "the next evaluation binds again";
    EXPECT_NE(animator.GetControllerPlayable(), nullptr);
}

TEST_F(AnimatorTest, AvatarMotionAndOverrideMessagesUnbindOrRebind)
{
    AnimatorController& controller = MakeController();
    Animator& animator = MakeAnimator("Told", &controller);
    AnimatorControllerPlayable* playable = animator.GetControllerPlayable();
    ASSERT_TRUE(animator.IsBound());
    AnimationTestUser* user = CreateObjectFromCode<AnimationTestUser>();
    user->SetName("Listener");
    m_Objects.push_back(user);
    // Makes the listener a user of the Animator, so messages that the Animator passes on end up in
    // the test journal.
    animator.GetUserList().AddSlot(user->slot);
    // The journal is shared between tests. Clearing it before the first message means the final
    // comparison covers everything sent below.
    AnimationTestJournal().clear();
    MessageData none;

    const int32_t version = animator.GetBindingsVersion();
    SendObjectMessage(animator, kOnDidModifyOverrideClip, none);
    EXPECT_TRUE(animator.IsBound()) << "the controller is bound again at once";
    // IsBound alone cannot tell a new binding from an untouched one; the higher version shows that
    // the Animator really bound again.
    EXPECT_GT(animator.GetBindingsVersion(), version);
    EXPECT_EQ(animator.GetControllerPlayable(), playable);

    SendObjectMessage(animator, kOnDidModifyAvatar, none);
    EXPECT_FALSE(animator.IsBound());
    EXPECT_FALSE(animator.IsAvatarBound());
    EXPECT_EQ(animator.GetControllerPlayable(), playable) << "an enabled Animator keeps its controller playable";
    // Binds again so that the motion message has a binding to undo.
    EXPECT_TRUE(animator.EnsureBound());

    SendObjectMessage(animator, kOnDidModifyMotion, none);
    EXPECT_FALSE(animator.IsBound());
    SendObjectMessage(animator, kOnDidDeleteMotion, none);
    // The exact list also proves what was not passed on: the override clip and avatar messages
    // were sent after the journal was cleared and left no entry.
    EXPECT_EQ(AnimationTestJournal(), (std::vector<std::string>{"OnDidModifyMotion@Listener", "OnDidDeleteMotion@Listener"}))
        << "motion messages go on to the Animator's own users";
    // Unlinked while both ends still exist, since TearDown destroys the Animator before the
    // listener.
    user->slot.Unlink();
}

TEST_F(AnimatorTest, TheRebindAllCallbackBindsEveryAnimator)
{
    AnimatorController& controller = MakeController();
    Animator& first = MakeAnimator("First", &controller);
    Animator& second = MakeAnimator("Second", &controller);
    first.UnbindAll();
    second.SetBusyFlags(kAnimatorBusyWrite);
    // The second Animator is busy and ignores this message, so it is still bound and needs its own
    // UnbindAll below.
    controller.NotifyObjectUsers(kOnDidModifyAnimatorController);
    second.SetBusyFlags(0);
    second.UnbindAll();
    ASSERT_FALSE(first.IsBound());
    ASSERT_FALSE(second.IsBound());
    // Invoked directly in place of the engine. This single call has to reach both Animators,
    // though neither is named.
    GetGlobalCallbacks().newScriptCache.Invoke(nullptr);
    EXPECT_TRUE(first.IsBound());
    EXPECT_TRUE(second.IsBound());
    EXPECT_EQ(first.GetBusyFlags(), 0u);
}

TEST_F(AnimatorTest, TheSpeedReachesTheControllerPlayableAtOnceOrWhenBound)
{
    AnimatorController& controller = MakeController();
    Animator& animator = MakeAnimator("Speed", &controller);
    ASSERT_NE(animator.GetControllerPlayable(), nullptr);
    struct Case
    {
        float value, stored;
    };
    // A negative speed and NaN are both stored as 0, and the playable receives that stored value,
    // not the one given. The last case leaves 0.5 behind for the check after the loop.
    for (const Case& c : {Case{2.0f, 2.0f}, Case{-1.0f, 0.0f}, Case{std::nanf(""), 0.0f}, Case{0.5f, 0.5f}})
    {
        animator.SetSpeed(c.value);
        EXPECT_EQ(animator.GetSpeed(), c.stored) << c.value;
        EXPECT_EQ(animator.GetControllerPlayable()->GetSpeed(), double(c.stored)) << c.value;
    }

    // A speed the playable lost comes back with the next binding check.
    animator.GetControllerPlayable()->SetSpeed(3.0);
    EXPECT_TRUE(animator.EnsureBound());
    // The Animator's own 0.5 wins over the 3 written straight to the playable, so a speed set
    // there does not last.
    EXPECT_EQ(animator.GetControllerPlayable()->GetSpeed(), 0.5);
}

TEST_F(AnimatorTest, WithoutRenderersOnlyCullingModeZeroIsVisible)
{
    const AnimatorCullingMode modes[] = {kAnimatorCullNone, kAnimatorCullPoseWrite, kAnimatorCullAll};
    for (const AnimatorCullingMode mode : modes)
    {
        Animator& animator = MakeAnimator("Bare", nullptr, true, mode);
        // With no renderer to report itself visible, both culling modes count the Animator as
        // invisible for good. Only the mode without culling needs no renderer.
        EXPECT_EQ(animator.IsVisible(), mode == kAnimatorCullNone) << mode;
        EXPECT_TRUE(animator.GetWatchedRenderers().empty());
    }
}

TEST_F(AnimatorTest, TheRenderersOfTheHierarchyDecideVisibility)
{
    SetIsWorldPlaying(true);
    AnimatorController& controller = MakeController();
    // Activated only after the child and its renderer exist, so that activation finds the renderer
    // in the hierarchy.
    Animator& animator = MakeAnimator("Figure", &controller, false, kAnimatorCullAll);
    GameObject& body = MakeTestChild(animator.GetGameObject(), "Body", true);
    AnimatorTestRenderer& bodyRenderer = AddTestComponent<AnimatorTestRenderer>(body);
    animator.GetGameObject().Activate();
    ASSERT_EQ(animator.GetWatchedRenderers().size(), 1u);
    // Nothing is drawn in a test, so visibility changes are made by calling the renderer's own
    // notifications.
    bodyRenderer.BecameInvisible();
    EXPECT_FALSE(animator.IsVisible());
    Playable* source = animator.GetControllerPlayable();
    // The pause is carried out by the director, so its commands are flushed before the stored
    // state is read.
    GetDirectorManagerPtr()->FlushCommands();
    EXPECT_EQ(source->GetStoredPlayState(), kPlayablePaused) << "mode 2 pauses its sources while invisible";

    // A renderer added beside the Animator joins the watched list.
    AnimatorTestRenderer& hatRenderer =
        *static_cast<AnimatorTestRenderer*>(AddComponentInternal(animator.GetGameObject(), TypeOf<AnimatorTestRenderer>(), nullptr));
    ASSERT_EQ(animator.GetWatchedRenderers().size(), 2u);
    // Both renderers are invisible now. One of them becoming visible is enough to make the
    // Animator visible again and resume its source.
    hatRenderer.BecameInvisible();

    hatRenderer.BecameVisible();
    EXPECT_TRUE(animator.IsVisible());
    EXPECT_EQ(source->GetStoredPlayState(), kPlayablePlaying);
    hatRenderer.BecameInvisible();
    EXPECT_FALSE(animator.IsVisible());

    // Destroying a watched renderer removes it and looks again.
    bodyRenderer.BecameVisible();
    EXPECT_TRUE(animator.IsVisible());
    DestroyObjectChecked(&bodyRenderer);
    ASSERT_EQ(animator.GetWatchedRenderers().size(), 1u);
    EXPECT_EQ(animator.GetWatchedRenderers()[0], hatRenderer.GetInstanceID());
    // The renderer destroyed was the visible one. The hat alone is left to decide, and it is
    // invisible.
    EXPECT_FALSE(animator.IsVisible());
}
// The renderer's bindings registered with a binding cache of the test's own
// (or the one there is), and taken out again.
class AnimatorRendererBindingTest : public AnimatorTest
{
protected:
    void SetUp() override
    {
        AnimatorTest::SetUp();
        InitializeMuscleCurveTable();
        // Remembers whether the cache was made here, so that TearDown destroys it only in that
        // case.
        m_OwnsCache = GetAnimationBindingCache() == nullptr;
        if (m_OwnsCache)
            CreateAnimationBindingCache();
        // Takes out bindings that may already be registered, so that Initialize starts from none.
        RendererAnimationBindings::Cleanup();
        RendererAnimationBindings::Initialize();
    }
    void TearDown() override
    {
        // The base goes first: it destroys the Animators and renderers while the bindings and the
        // cache they use still exist.
        AnimatorTest::TearDown();
        RendererAnimationBindings::Cleanup();
        // A cache that was there before stays, with only the entries of the three renderer kinds
        // cleared.
        if (m_OwnsCache)
            DestroyAnimationBindingCache();
        else
            for (int32_t kind : {kRendererMaterialSlotBindingKind, kRendererMaterialPropertyBindingKind, kRendererGenericBindingKind})
                GetAnimationBindingCache()->customBindings[kind] = nullptr;
    }
    // A looping clip of one second animating the material properties given
    // as (path, attribute) pairs on the renderers there.
    AnimationClip& MakeMaterialClip(const std::vector<std::pair<const char*, const char*>>& curves)
    {
        AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
        for (const auto& [path, attribute] : curves)
        {
            // Each curve rises from 0.25 at the start to 0.75 at one second. The one key object is
            // reused, which works because AddKey is called before it is changed.
            AnimationCurve curve;
            Keyframe key;
            key.value = 0.25f;
            curve.AddKey(key);
            key.time = 1.0f;
            key.value = 0.75f;
            curve.AddKey(key);
            clip->AddFloatCurve(curve, path, TypeOf<Renderer>(), attribute, 0);
        }
        AnimationClipSettings settings;
        settings.m_LoopTime = true;
        clip->SetAnimationClipSettings(settings);
        // Done last, when the curves and the loop setting are in place for it to work from.
        clip->GenerateMuscleClip();
        m_Objects.push_back(clip);
        return *clip;
    }
    AnimatorController& MakeClipController(AnimationClip& first, AnimationClip& second)
    {
        AnimatorController* controller = CreateObjectFromCode<AnimatorController>();
        controller->SetName("Tint");
        FillController(*controller, {{1.0f}}, true);
        controller->GetAnimationClipList().push_back(PPtr<AnimationClip>(&first));
        controller->GetAnimationClipList().push_back(PPtr<AnimationClip>(&second));
        // Called by hand once the clip list is filled, since a controller made in code does not go
        // through loading.
        controller->AwakeAfterLoad(kAwakeLoadedFromDisk);
        // Destroyed before the clips it plays.
        m_Objects.insert(m_Objects.begin(), controller);
        return *controller;
    }

    bool m_OwnsCache = false;
};

TEST_F(AnimatorRendererBindingTest, DeactivationDropsTheAnimatedPropertyBlocksOfTheBoundRenderersOnly)
{
    AnimationClip& tint = MakeMaterialClip({{"", "material._Color.r"}, {"", "material._Color.g"}, {"Body", "material._Glossiness"}});
    AnimatorController& controller = MakeClipController(tint, tint);
    Animator& animator = MakeAnimator("Figure", &controller, false);
    AnimatorTestRenderer& own = AddTestComponent<AnimatorTestRenderer>(animator.GetGameObject());
    GameObject& body = MakeTestChild(animator.GetGameObject(), "Body", true);
    AnimatorTestRenderer& bodyRenderer = AddTestComponent<AnimatorTestRenderer>(body);
    GameObject& hat = MakeTestChild(animator.GetGameObject(), "Hat", true);
    AnimatorTestRenderer& hatRenderer = AddTestComponent<AnimatorTestRenderer>(hat);
    // Gives the hat a property block although no curve names it. The block must outlive
    // deactivation, which is how the test tells animated blocks from others.
    hatRenderer.GetWritablePropertySheet();
    animator.GetGameObject().Activate();
    ASSERT_TRUE(animator.IsBound());

    // One entry per run of bindings on a renderer.
    const dynamic_array<int32_t>& bound = animator.GetBoundObjects();
    // Three curves give two entries: the red and green curves lie next to each other on the
    // figure's own renderer and share one, and the body's glossiness makes the other.
    ASSERT_EQ(bound.size(), 2u);
    EXPECT_EQ(bound[0], own.GetInstanceID());
    EXPECT_EQ(bound[1], bodyRenderer.GetInstanceID());
    // Writes through the bindings as an evaluation would. This is what gives the two renderers
    // their property blocks.
    for (const BoundProperty& property : animator.GetGenericBindings().floats)
    {
        ASSERT_EQ(property.kind, BoundValueKind(kRendererMaterialPropertyBindingKind));
        WriteBoundFloat(property, 0.5f);
    }
    // Both blocks must exist now, or finding none after deactivation would prove nothing.
    ASSERT_NE(own.GetCustomProperties(), nullptr);
    ASSERT_NE(bodyRenderer.GetCustomProperties(), nullptr);

    animator.GetGameObject().Deactivate();
    EXPECT_TRUE(animator.GetBoundObjects().empty());
    EXPECT_EQ(own.GetCustomProperties(), nullptr);
    EXPECT_EQ(bodyRenderer.GetCustomProperties(), nullptr);
    EXPECT_NE(hatRenderer.GetCustomProperties(), nullptr) << "its block is not animated";

    // Bound again on activation, and a destroyed renderer is passed over.
    animator.GetGameObject().Activate();
    ASSERT_EQ(animator.GetBoundObjects().size(), 2u);
    // Destroyed while its instance ID is still on the bound list, so deactivation has to cope with
    // an ID that no longer leads to an object.
    DestroyObjectChecked(&bodyRenderer);
    animator.GetGameObject().Deactivate();
    EXPECT_TRUE(animator.GetBoundObjects().empty());
}

TEST_F(AnimatorTest, RenderersAddedOrAttachedBeforeActivationAreWatched)
{
    // Activated with no renderers at all, so the watched list starts empty and what appears in it
    // later was added while running.
    Animator& animator = MakeAnimator("Figure", nullptr, true, kAnimatorCullPoseWrite);
    GameObject& body = MakeTestChild(animator.GetGameObject(), "Body", true);
    ASSERT_TRUE(animator.GetWatchedRenderers().empty());

    // Adding a renderer tells the Animator of its game object at once.
    Component* added = AddComponent(animator.GetGameObject(), TypeOf<AnimatorTestRenderer>(), nullptr, nullptr);
    ASSERT_NE(added, nullptr);
    ASSERT_EQ(animator.GetWatchedRenderers().size(), 1u);
    EXPECT_EQ(animator.GetWatchedRenderers()[0], added->GetInstanceID());

    // Loading and cloning attach components without the message; the
    // Animator finds them when its game object becomes active.
    animator.GetGameObject().Deactivate();
    Renderer& attached = AddTestComponent<AnimatorTestRenderer>(body);
    animator.GetGameObject().Activate();
    // The game object's own renderer comes first and the child's second, although the Animator was
    // unaware of the child's until activation.
    ASSERT_EQ(animator.GetWatchedRenderers().size(), 2u);
    EXPECT_EQ(animator.GetWatchedRenderers()[1], attached.GetInstanceID());

    // Cloned while active, so the copy builds its watched list without an Activate call here.
    GameObject* copy = static_cast<GameObject*>(CloneObject(animator.GetGameObject()));
    ASSERT_NE(copy, nullptr);
    m_GameObjects.push_back(copy);
    Animator* copyAnimator = copy->QueryComponent<Animator>();
    ASSERT_NE(copyAnimator, nullptr);
    ASSERT_EQ(copyAnimator->GetWatchedRenderers().size(), 2u);
    // The IDs must be those of the copy's own renderers. IDs taken over from the original would
    // tie the copy's visibility to another figure.
    EXPECT_EQ(copyAnimator->GetWatchedRenderers()[0], copy->QueryComponent<Renderer>()->GetInstanceID());
    EXPECT_EQ(copyAnimator->GetWatchedRenderers()[1],
              copy->GetTransform().GetChild(0).GetGameObject().QueryComponent<Renderer>()->GetInstanceID());
}

// Two empty functions instead of one, so that the begin and end requests can be told apart by
// address.
void NoPhase(const dynamic_array<PlayableOutput*>&, int32_t) {}
void OtherPhase(const dynamic_array<PlayableOutput*>&, int32_t) {}

TEST_F(AnimatorTest, TheOutputAsksForThePhasesOfItsTargetsUpdateMode)
{
    Animator& animator = MakeAnimator("Phases", nullptr, false);
    DirectorManager& manager = *GetDirectorManagerPtr();
    PlayableGraph* graph = manager.CreateGraph("Phases");
    AnimationPlayableOutput* output = CreateAnimationPlayableOutput(*graph, "Phases");
    dynamic_array<DirectorPhaseCallbackRequest> requests(kMemTempAlloc);
    output->CollectPhaseCallbacks(requests);
    ASSERT_EQ(requests.size(), 2u) << "the evaluation's own callbacks by default";
    EXPECT_EQ(requests[0].callback, &AnimatorEvaluation::BeginPhase);
    EXPECT_EQ(requests[1].callback, &AnimatorEvaluation::EndPhase);
    {
        // Services without any callbacks. The override lasts only for this block, after which the
        // test installs its own pair.
        Seam<AnimatorEvaluationServices>::ScopedOverride none(AnimatorEvaluationServices{});
        requests.clear();
        output->CollectPhaseCallbacks(requests);
        EXPECT_TRUE(requests.empty()) << "no callback without an evaluation";
    }

    // Stays in force to the end of the test, so the requests below carry these two callbacks in
    // place of the evaluation's own.
    Seam<AnimatorEvaluationServices>::ScopedOverride evaluation(AnimatorEvaluationServices{&NoPhase, &OtherPhase, nullptr});
    struct Case
    {
        Animator* target;
        AnimatorUpdateMode mode;
        int32_t begin, end;
    };
    // Only the physics mode moves the pair, to phases 0 and 1. Scaled and unscaled share 3 and 4,
    // and an output without a target is treated like a scaled one.
    const Case cases[] = {{nullptr, kAnimatorUpdateScaled, 3, 4},
                          {&animator, kAnimatorUpdateScaled, 3, 4},
                          {&animator, kAnimatorUpdatePhysics, 0, 1},
                          {&animator, kAnimatorUpdateUnscaled, 3, 4}};
    for (const Case& c : cases)
    {
        animator.SetUpdateModeField(c.mode);
        output->SetTarget(c.target);
        requests.clear();
        output->CollectPhaseCallbacks(requests);
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].callback, &NoPhase);
        EXPECT_EQ(requests[0].phase, c.begin) << c.mode;
        EXPECT_EQ(requests[1].callback, &OtherPhase);
        EXPECT_EQ(requests[1].phase, c.end) << c.mode;
    }

    // A source of another kind passes its input on; an empty input gives none.
    Playable* passThrough = NewGraphPlayable<Playable>(*graph, manager, 3);
    AnimationPlayable* leaf = NewGraphPlayable<AnimationPlayable>(*graph, manager);
    passThrough->SetInputCount(1);
    output->SetSourcePlayable(passThrough);
    // The pass-through has one input slot with nothing connected yet, so there is no animation
    // playable to find behind it.
    EXPECT_EQ(output->GetSourceAnimationPlayable(), nullptr);
    ConnectPlayables(leaf, passThrough, 0, 0);
    // Connecting the leaf changes the graph behind the output's source. After the rebind the
    // output finds the leaf through the pass-through.
    output->Rebind();
    EXPECT_EQ(output->GetSourceAnimationPlayable(), leaf);
    // Lets go of the Animator first, since the graph and its output are destroyed here while the
    // Animator lives on until TearDown.
    output->SetTarget(nullptr);
    manager.DestroyGraph(graph->GetGraphHandle());
}

// Kept outside the test because the time manager is handed a plain function as its clock, and such
// a function cannot carry state of its own.
double s_Clock = 0.0;
double TestClock()
{
    return s_Clock;
}
// One entry for each evaluation asked for, holding whether the first phase was wanted. At file
// level so that the lambda below can reach it without a capture.
std::vector<bool> s_Evaluations;

// Checks that a culled Animator coming into view is evaluated on the spot, but only if the current
// frame has moved time forward, and only on the change from invisible to visible.
TEST_F(AnimatorTest, ARendererBecomingVisibleWhileCulledEvaluatesOnceWhenTimeMoves)
{
    InitializeManagerContext();
    TimeManager* time = CreateObjectFromCode<TimeManager>();
    m_Objects.push_back(time);
    time->Reset();
    s_Clock = 10.0;
    time->SetRealtimeClock(&TestClock);
    // Called after the clock is installed, so that time is measured from the test's 10 and not
    // from the real clock.
    time->ResetTime();
    s_Evaluations.clear();
    // Only the direct evaluation is supplied. It records the call and does nothing else, so the
    // flags the Animator sets around it can still be read afterwards.
    Seam<AnimatorEvaluationServices>::ScopedOverride evaluation(
        AnimatorEvaluationServices{nullptr, nullptr, [](Animator&, bool withFirstPhase) { s_Evaluations.push_back(withFirstPhase); }});

    AnimatorController& controller = MakeController();
    for (const AnimatorCullingMode mode : {kAnimatorCullPoseWrite, kAnimatorCullAll})
    {
        s_Evaluations.clear();
        Animator& animator = MakeAnimator("Culled", &controller, false, mode);
        AnimatorTestRenderer& renderer = AddTestComponent<AnimatorTestRenderer>(MakeTestChild(animator.GetGameObject(), "Body", true));
        animator.GetGameObject().Activate();
        // Puts the Animator out of view first, because only a change to visible can trigger an
        // evaluation.
        renderer.BecameInvisible();
        ASSERT_FALSE(animator.IsVisible());
        // The new avatar output's request, as a frame with time would have
        // cleared it.
        EXPECT_TRUE(animator.IsFullEvaluationRequested());
        animator.SetFullEvaluationRequested(false);

        // A frame of no time: nothing is evaluated.
        time->Update();
        // The clock has not moved since the time manager last read it, in the second round too, so
        // the step is exactly 0.
        ASSERT_EQ(time->GetDeltaTime(), 0.0f);
        renderer.BecameVisible();
        EXPECT_TRUE(s_Evaluations.empty());
        // Back to invisible, so that the next BecameVisible is a change again.
        renderer.BecameInvisible();

        // Moves the clock on by a tenth of a second, so the following update yields a step above
        // 0.
        s_Clock += 0.1;
        time->Update();
        ASSERT_GT(time->GetDeltaTime(), 0.0f);
        renderer.BecameVisible();
        ASSERT_EQ(s_Evaluations.size(), 1u) << mode;
        EXPECT_EQ(s_Evaluations[0], mode == kAnimatorCullAll) << "the first phase too only for mode 2";
        // The request cleared earlier is set again by becoming visible, and the recording callback
        // leaves it standing.
        EXPECT_TRUE(animator.IsFullEvaluationRequested());
        EXPECT_FALSE(animator.IsPoseWritten());
        // The renderer was already visible, so the count stays at 1 although time has moved.
        renderer.BecameVisible();
        EXPECT_EQ(s_Evaluations.size(), 1u) << "only on becoming visible";
    }
}
} // namespace animator_tests
