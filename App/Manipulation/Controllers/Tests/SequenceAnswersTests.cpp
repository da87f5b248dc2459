#include <string>

#include "App/Manipulation/Camera/OrbitCameraRig.h"
#include "App/Manipulation/Controllers/Tests/PartDragTestSupport.h"
#include "App/Screens/Sequences/SequenceServices.h"

namespace partdragtest
{
namespace
{
using managed::Ref;

// The guided sequences' targets as the part controllers' registration
// answers them: the scene's own components, or the null-reference failure.
class SequenceAnswersTest : public PartDragTest
{
};

// A behaviour that is not the rig is no rig: the answer raises rather than
// moving nothing.
TEST_F(SequenceAnswersTest, TheRigAnswerTakesOnlyTheOrbitCameraRig)
{
    GameObject& rigObject = MakeGameObject("Orbit Rig");
    Ref<Manipulation::OrbitCameraRig> rig = AddScriptOf<Manipulation::OrbitCameraRig>(rigObject);
    Screens::SequenceTargets& targets = Screens::GetSequenceTargets();
    EXPECT_EQ(RaisedClass([&] { targets.CameraRig(rig.Get()); }), "");
    EXPECT_EQ(RaisedClass([&] { targets.CameraRig(nullptr); }), "System.NullReferenceException");
}

TEST_F(SequenceAnswersTest, AHolderWithoutItsComponentRaisesTheNullReferenceFailure)
{
    GameObject& holder = MakeGameObject("Empty");
    Ref<VeltoEngine::GameObject> shell = GameObjectShell(holder);
    Screens::SequenceTargets& targets = Screens::GetSequenceTargets();
    for (Screens::SlotController controller :
         {Screens::SlotController::Part01, Screens::SlotController::Part05, Screens::SlotController::Part06,
          Screens::SlotController::Part07, Screens::SlotController::Part08, Screens::SlotController::Part09,
          Screens::SlotController::Part10, Screens::SlotController::Part11})
        EXPECT_EQ(RaisedClass([&] { targets.DragSlot(shell.Get(), controller); }), "System.NullReferenceException")
            << Screens::SlotControllerName(controller);
    EXPECT_EQ(RaisedClass([&] { targets.DragSlot(nullptr, Screens::SlotController::Part10); }), "System.NullReferenceException");
    EXPECT_EQ(RaisedClass([&] { targets.Selection(shell.Get()); }), "System.NullReferenceException");
    EXPECT_EQ(RaisedClass([&] { targets.Selection(nullptr); }), "System.NullReferenceException");
}
} // namespace
} // namespace partdragtest
