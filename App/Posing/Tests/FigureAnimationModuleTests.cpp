/*
 * Drives the kit's figure animation against a real native Animator and reads the results back from
 * the engine side. The fixture builds one controller shared by the Animators a test adds, and each
 * test reaches them through FindAnimator, which hands back the managed shell. Values set through
 * the kit are checked on the native Animator or its controller playable, so a break anywhere
 * between the two shows up. The last tests cover an Animator that is destroyed and one on an
 * inactive child.
 */
#include <vector>

#include "App/Posing/Components/FigureAnimation.h"
#include "App/Posing/Tests/PosingTestSupport.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/String.h"
#include "Runtime/Animation/AnimationBindingCache.h"
#include "Runtime/Animation/Component/Animator.h"
#include "Runtime/Animation/Controller/AnimatorController.h"
#include "Runtime/Animation/Data/ControllerMemory.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Director/Tests/ControllerPlayableTestSupport.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "ScriptingApi/Animation/Animation.h"

// The kit's default figure animation over the animation module: the managed
// Animator it finds is the native Animator's shell, and every answer and
// setting goes through the engine's calls to that Animator.
namespace posingtest
{
namespace
{
using managed::Ref;
using managed::String;

class FigureAnimationModuleTest : public PosingTest
{
protected:
    void SetUp() override
    {
        PosingTest::SetUp();
        if (GetDirectorManagerPtr() == nullptr)
            CreateDirectorManager();
        // The cache is created only when none exists, and m_OwnsCache remembers that, so TearDown
        // destroys just what this fixture made. The director manager is left in place for later
        // tests.
        if (GetAnimationBindingCache() == nullptr)
        {
            CreateAnimationBindingCache();
            m_OwnsCache = true;
        }
        m_Controller = CreateObjectFromCode<AnimatorController>();
        m_Controller->SetName("Figure");
        controllertest::FillController(*m_Controller, {{1.0f}});
    }
    void TearDown() override
    {
        // The order matters: Animators from AddAnimator refer to m_Controller, so the base
        // teardown and the flush of the director's commands come before the controller is deleted,
        // and the binding cache goes last.
        PosingTest::TearDown();
        GetDirectorManagerPtr()->FlushCommands();
        Object::DeleteInstance(m_Controller);
        if (m_OwnsCache)
            DestroyAnimationBindingCache();
    }
    Animator& AddAnimator(GameObject& gameObject)
    {
        Animator* animator = CreateObjectFromCode<Animator>();
        // The controller is set before the component joins the object, so a test can ask for the
        // controller playable straight after AddAnimator.
        animator->SetControllerReference(PPtr<RuntimeAnimatorController>(m_Controller));
        gameObject.AddComponentInternal(animator);
        return *animator;
    }

    Seam<Posing::FigureAnimation>::ScopedOverride m_DefaultAnimation{nullptr};
    AnimatorController* m_Controller = nullptr;
    bool m_OwnsCache = false;
};

TEST_F(FigureAnimationModuleTest, TheKitFindsTheFiguresAnimatorAndDrivesItThroughTheEnginesCalls)
{
    GameObject& figure = MakeGameObject("Figure");
    GameObject& body = MakeGameObject("Body", &figure);
    Animator& animator = AddAnimator(body);
    animator.SetUpdateModeField(kAnimatorUpdatePhysics);
    // Later lines dereference the playable, so a missing one must end the test here.
    ASSERT_NE(animator.GetControllerPlayable(), nullptr);
    Posing::FigureAnimation& kit = Posing::GetFigureAnimation();

    Ref<VeltoEngine::Transform> root = TransformShell(figure);
    EXPECT_FALSE(kit.FindAnimator(root.Get(), false)) << "not on the figure's own object";
    Ref<VeltoEngine::Behaviour> found = kit.FindAnimator(root.Get(), true);
    ASSERT_TRUE(found) << "on an active child";
    // Compares identity: the kit returns the engine's one wrapper for this Animator, not a second
    // shell.
    EXPECT_EQ(found.Get(), GetOrCreateScriptingWrapper(&animator).Get());
    EXPECT_TRUE(managed::As<VeltoEngine::Animator>(found.Get()));

    EXPECT_EQ(kit.GetUpdateMode(found.Get()), Posing::FigureAnimation::kUpdateModePhysics);
    EXPECT_FALSE(kit.IsHuman(found.Get())) << "no avatar";
    EXPECT_FALSE(kit.GetBoneTransform(found.Get(), 0));
    kit.SetApplyRootMotion(found.Get(), true);
    EXPECT_TRUE(animator.GetApplyRootMotion());

    Ref<String> speed = String::Create("Speed");
    kit.SetFloat(found.Get(), speed.Get(), 0.25f);
    float value = 0.0f;
    // The kit sets the parameter by name and the playable reads it by ID, so this also proves that
    // "Speed" resolves to kSpeed.
    EXPECT_EQ(animator.GetControllerPlayable()->GetFloat(controllertest::kSpeed, value), uint32_t(kParameterDone));
    EXPECT_EQ(value, 0.25f);
    EXPECT_EQ(kit.GetFloat(found.Get(), speed.Get()), 0.25f);
    kit.SetSpeed(found.Get(), -1.0f);
    // A negative speed does not get through: -1 reads back as 0.
    EXPECT_EQ(animator.GetSpeed(), 0.0f);

    // A cross-fade that keeps the state's time reaches the controller's layer.
    Ref<String> wave = String::Create("Base.Wave");
    kit.CrossFadeState(found.Get(), wave.Get(), 0.4f, 0, Posing::FigureAnimation::kKeepStateTime);
    // No frame runs after the cross-fade, so the request is read as it was filed, on layer 0.
    const gestalo::StateRequest& request = animator.GetControllerPlayable()->GetPlayState()->m_Requests[0];
    EXPECT_EQ(request.m_StateID, controllertest::kWave);
    EXPECT_EQ(request.m_TransitionDuration, 0.4f);
}

TEST_F(FigureAnimationModuleTest, ADestroyedAnimatorRaisesNullReferenceThroughTheEnginesCalls)
{
    GameObject& figure = MakeGameObject("Figure");
    Animator& animator = AddAnimator(figure);
    Ref<VeltoEngine::Behaviour> found = Posing::GetFigureAnimation().FindAnimator(TransformShell(figure).Get(), false);
    ASSERT_TRUE(found);
    // The typed shell is taken while the Animator lives. It outlasts the native object, and its
    // calls must then raise a managed exception.
    Ref<VeltoEngine::Animator> shell = managed::As<VeltoEngine::Animator>(found.Get());
    ASSERT_TRUE(shell);
    DestroyObjectImmediate(&animator);
    Ref<String> speed = String::Create("Speed");
    EXPECT_EQ(RaisedClass([&] { shell->SetFloat(speed.Get(), 1.0f); }), "System.NullReferenceException");
    EXPECT_EQ(RaisedClass([&] { shell->get_isHuman(); }), "System.NullReferenceException");
    EXPECT_EQ(RaisedClass([&] { Posing::GetFigureAnimation().SetApplyRootMotion(found.Get(), true); }), "System.NullReferenceException");
}

TEST_F(FigureAnimationModuleTest, AnInactiveChildsAnimatorIsNotTheFigures)
{
    GameObject& figure = MakeGameObject("Figure");
    GameObject& body = MakeGameObject("Body", &figure);
    AddAnimator(body);
    // The same search with children included succeeds for an active child in the first test, so
    // the child's inactive state alone decides the result here.
    body.Deactivate();
    Ref<VeltoEngine::Transform> root = TransformShell(figure);
    EXPECT_FALSE(Posing::GetFigureAnimation().FindAnimator(root.Get(), true));
}
} // namespace
} // namespace posingtest
