/*
 * Runs three posing demo scripts through simulated frames and checks what each changed in the
 * scene or the clock. A test builds its objects, sets the script's fields, calls Frame and reads
 * the result. Input and object state carry over between frames, so the later expectations in a
 * test depend on its earlier steps.
 */
#include "App/Manipulation/Controllers/Tests/PartDragTestSupport.h"
#include "App/Posing/Components/AimIkComponent.h"
#include "App/Posing/Limits/AngleRotationLimit.h"
#include "App/Posing/Solvers/AimSolver.h"
#include "App/Posing/Tools/DemoToolBehaviours.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "ScriptingApi/Core/Application.h"

namespace partdragtest
{
namespace
{
using managed::Ref;
using Posing::SlowMotionKey;

using DemoToolTest = PartDragTest;

TEST_F(DemoToolTest, SlowMotionKeySlowsTimeOnlyWhileAListedKeyOrAFlaggedButtonIsHeld)
{
    Ref<SlowMotionKey> slow = AddScriptOf<SlowMotionKey>(MakeGameObject("Slow Motion"));
    EXPECT_FLOAT_EQ(slow->slowTimeScale, 0.3f);
    // No keys and both flags off: every key and button held changes nothing.
    SetKey(323, true, true);
    SetKey(324, true, true);
    SetKey(32, true, true);
    Frame();
    EXPECT_FLOAT_EQ(m_Time->GetTimeScale(), 1.0f);

    // 323 and 324 are still held, but only the listed 32 can slow time here.
    slow->keyCodes = managed::NewArray<VeltoEngine::KeyCode>(1);
    slow->keyCodes->Data()[0] = static_cast<VeltoEngine::KeyCode>(32);
    Frame();
    EXPECT_FLOAT_EQ(m_Time->GetTimeScale(), 0.3f);
    SetKey(32, false, false);
    Frame();
    EXPECT_FLOAT_EQ(m_Time->GetTimeScale(), 1.0f) << "the mouse buttons' flags are off";
    // 324 has been held since the start, so setting the flag is enough to slow time.
    slow->rightMouseButton = true;
    Frame();
    EXPECT_FLOAT_EQ(m_Time->GetTimeScale(), 0.3f);
    // 323 is still down, yet time runs normally because the left button's flag is off until the
    // next step.
    SetKey(324, false, false);
    Frame();
    EXPECT_FLOAT_EQ(m_Time->GetTimeScale(), 1.0f);
    slow->leftMouseButton = true;
    Frame();
    EXPECT_FLOAT_EQ(m_Time->GetTimeScale(), 0.3f);
    // The left button still counts as held, so the script goes off before the scale is restored;
    // another frame with it on would set 0.3 again.
    slow->set_enabled(false);
    VeltoEngine::Time::set_timeScale(1.0f);
}
// A bone whose swing is limited to 30 degrees about its forward axis looks
// at a target 90 degrees to its side: it turns only as far as its limit.
TEST_F(DemoToolTest, LimitedLookAtSwitchesEachLimitToManualOnceAndKeepsTheBoneWithinIt)
{
    GameObject& boneObject = MakeGameObject("Bone");
    Ref<Posing::AngleRotationLimit> limit = AddScriptOf<Posing::AngleRotationLimit>(boneObject);
    limit->maxSwingAngle = 30.0f;
    Ref<Posing::LimitedLookAt> look = AddScriptOf<Posing::LimitedLookAt>(MakeGameObject("Looker"));
    look->target = TransformShell(MakeGameObject("Target", nullptr, Vector3f(10, 0, 0)));
    look->bones = managed::NewArray<Ref<Posing::LimitedLookAtBone>>(1);
    // The entry's rotationLimit is left unset: the script has to find the limit on the bone's own
    // object, as checked below.
    look->bones->Data()[0] = managed::New<Posing::LimitedLookAtBone>();
    look->bones->Data()[0]->bone = TransformShell(boneObject);
    Frame();
    EXPECT_EQ(look->bones->Data()[0]->rotationLimit.Get(), limit.Get());
    EXPECT_FALSE(limit->get_enabled()) << "switched to manual application";
    const VeltoEngine::Vector3 forward = TransformShell(boneObject)->get_forward();
    EXPECT_NEAR(VeltoEngine::Vector3::Angle(VeltoEngine::Vector3(0, 0, 1), forward), 30.0f, 0.1f);
    // The angle above has no sign, so a turn of 30 degrees away from the target would pass it; a
    // positive x rules that out.
    EXPECT_GT(forward.x, 0.0f) << "turned toward the target";
    // Once: a limit switched on again stays on.
    limit->set_enabled(true);
    Frame();
    EXPECT_TRUE(limit->get_enabled());
    // Still 30 after a second frame, so the turn does not add up from frame to frame.
    EXPECT_NEAR(VeltoEngine::Vector3::Angle(VeltoEngine::Vector3(0, 0, 1), TransformShell(boneObject)->get_forward()), 30.0f, 0.1f);
}
TEST_F(DemoToolTest, AimPointerTurnsTheAimTransformToThePointerAndAimsAtItsOwnPosition)
{
    GameObject& figure = MakeGameObject("Aiming Figure");
    Ref<Posing::AimIkComponent> aim = AddScriptOf<Posing::AimIkComponent>(figure);
    // Disabled, the component takes no update of its own, so what the frame changes comes through
    // AimPointer.
    aim->set_enabled(false);
    aim->solver->aimTransform = TransformShell(MakeGameObject("Aim", &figure));
    // The holder and the pointer stand at different places, so the two results cannot be mixed up:
    // the direction to (5, 0, 0) is (1, 0, 0), while the solver's target is the holder's (0, 3,
    // 0).
    Ref<Posing::AimPointer> pointer = AddScriptOf<Posing::AimPointer>(MakeGameObject("Pointer Holder", nullptr, Vector3f(0, 3, 0)));
    pointer->aimIk = aim;
    pointer->pointer = TransformShell(MakeGameObject("Pointer", nullptr, Vector3f(5, 0, 0)));
    Frame();
    ExpectPointNear(aim->solver->aimTransform->get_forward(), 1.0f, 0.0f, 0.0f, 1e-5f);
    ExpectPointNear(aim->solver->targetPosition, 0.0f, 3.0f, 0.0f);
}
} // namespace
} // namespace partdragtest
