/*
 * Runs the event system by whole frames of the behaviour manager and reads the notes its scripted
 * modules leave, such as "m1:update". A frame first updates the modules and then either switches
 * the current module or lets it process, so a chosen module starts its work one frame later. The
 * tests step through module choice, the change of the current system and the pointer queries that
 * go to the current module. The class layouts and the raycast comparer are checked directly,
 * without frames.
 */
#include <cmath>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/LayoutAudit.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "ScriptingApi/Core/Camera.h"
#include "ScriptingApi/UI/Events/EventSystem.h"
#include "ScriptingApi/UI/Events/PointerInputModule.h"
#include "ScriptingApi/UI/Events/StandaloneInputModule.h"
#include "ScriptingApi/UI/Events/TouchInputModule.h"
#include "ScriptingApi/UI/Tests/UIToolkitTestSupport.h"

namespace
{
using managed::Ref;
using uitest::FixedRaycaster;
using uitest::RecordingHandler;
using uitest::ScriptedModule;
using namespace VeltoEngine::UIEvents;
using ManagedGameObject = VeltoEngine::GameObject;

class EventSystemFrameTest : public uitest::UIToolkitTest
{
protected:
    void SetUp() override
    {
        UIToolkitTest::SetUp();
        RecordingHandler::Events().clear();
    }
    Ref<EventSystem> System(GameObject& host) { return Shell<EventSystem>(&AddScript(host, EventSystem::StaticClass())); }
    // The label becomes the "m1" or "m2" at the start of the module's notes, so modules in one
    // test need different labels.
    Ref<ScriptedModule> Module(GameObject& host, int32_t label)
    {
        Ref<ScriptedModule> module = Shell<ScriptedModule>(&AddScript(host, ScriptedModule::StaticClass()));
        module->label = label;
        return module;
    }
    static void Frame() { GetBehaviourManager().Update(); }
    // One frame's notes.
    static std::vector<std::string> FrameEvents()
    {
        // Clearing first drops whatever was noted between frames, for example by a change a test
        // has just made. The list is returned by value, so the next frame does not alter a result
        // already taken.
        RecordingHandler::Events().clear();
        Frame();
        return RecordingHandler::Events();
    }
};

TEST_F(EventSystemFrameTest, TheModuleClassesDescribeEveryField)
{
    // The list is kept by hand: a new module or record class is not audited until it is added
    // here.
    const managed::Class* classes[] = {EventSystem::StaticClass(),          BaseInputModule::StaticClass(),
                                       BaseInput::StaticClass(),            PointerInputModule::StaticClass(),
                                       MouseState::StaticClass(),           ButtonState::StaticClass(),
                                       MouseButtonEventData::StaticClass(), StandaloneInputModule::StaticClass(),
                                       TouchInputModule::StaticClass()};
    for (const managed::Class* klass : classes)
    {
        // Declared inside the loop so that a failure message holds the problems of its own class
        // alone.
        core::string problems;
        EXPECT_TRUE(managed::AuditClassLayout(klass, &problems)) << klass->GetFullName().c_str() << ": " << problems.c_str();
    }
}

TEST_F(EventSystemFrameTest, AModuleThatBecomesTheOneToActivateIsSwitchedToAndProcessesFromTheNextFrame)
{
    GameObject& host = MakeUIObject("system");
    Ref<EventSystem> system = System(host);
    Ref<ScriptedModule> first = Module(host, 1);
    Ref<ScriptedModule> second = Module(host, 2);
    second->supported = false;
    // Both are listed although the second is unsupported: support matters when a module is chosen,
    // not when it is listed.
    ASSERT_EQ(system->m_SystemInputModules->GetCount(), 2);
    // The rows are successive frames of one system, so they depend on their order and on what
    // earlier rows changed. `wantsActive`, set in the third row, still holds in the fourth, where
    // turning on `supported` is then enough to cause the switch. In a frame with a switch nobody
    // processes: the old module is deactivated first, then the new one is activated.
    const struct
    {
        const char* step;
        void (*change)(ScriptedModule* first, ScriptedModule* second);
        std::vector<std::string> events;
        int current;
    } frames[] = {
        // No module asks to be active: the first supported one is taken.
        {"fallback", nullptr, {"m1:update", "m2:update", "m1:activate"}, 1},
        {"processes next frame", nullptr, {"m1:update", "m2:update", "m1:process"}, 1},
        // An unsupported module is never chosen, even when it asks.
        {"unsupported asks", [](ScriptedModule*, ScriptedModule* b) { b->wantsActive = true; }, {"m1:update", "m2:update", "m1:process"}, 1},
        {"second supported", [](ScriptedModule*, ScriptedModule* b) { b->supported = true; },
         {"m1:update", "m2:update", "m1:deactivate", "m2:activate"}, 2},
        {"second processes", nullptr, {"m1:update", "m2:update", "m2:process"}, 2},
        // The first to ask wins, in component order.
        {"first asks too", [](ScriptedModule* a, ScriptedModule*) { a->wantsActive = true; },
         {"m1:update", "m2:update", "m2:deactivate", "m1:activate"}, 1},
        // A disabled module leaves the list; the current one stays current.
        {"second disabled", [](ScriptedModule*, ScriptedModule* b) { b->set_enabled(false); }, {"m1:update", "m1:process"}, 1},
    };
    for (const auto& f : frames)
    {
        SCOPED_TRACE(f.step);
        // The change is made before the frame it is listed with, and a null entry leaves
        // everything as it was.
        if (f.change)
            f.change(first.Get(), second.Get());
        EXPECT_EQ(FrameEvents(), f.events);
        EXPECT_EQ(system->get_currentInputModule().Get(), f.current == 1 ? first.Get() : second.Get());
    }
    EXPECT_EQ(system->m_SystemInputModules->GetCount(), 1);

    // Disabling the system deactivates and forgets its module.
    RecordingHandler::Events().clear();
    // The deactivation comes during this call and does not wait for a frame.
    system->set_enabled(false);
    EXPECT_EQ(RecordingHandler::Events(), (std::vector<std::string>{"m1:deactivate"}));
    EXPECT_FALSE(system->get_currentInputModule());
    EXPECT_TRUE(FrameEvents().empty());
}

// Each system has its own host and module, so the label in a note tells which system did the work.
// The system made first is the current one until another is set.
TEST_F(EventSystemFrameTest, OnlyTheCurrentSystemUpdatesAndMakingAnotherCurrentMovesTheWorkFromTheNextFrame)
{
    GameObject& hostA = MakeUIObject("a");
    GameObject& hostB = MakeUIObject("b");
    Ref<EventSystem> a = System(hostA);
    Module(hostA, 1)->wantsActive = true;
    Ref<EventSystem> b = System(hostB);
    Module(hostB, 2)->wantsActive = true;
    EXPECT_EQ(FrameEvents(), (std::vector<std::string>{"m1:update", "m1:activate"}));
    EXPECT_EQ(FrameEvents(), (std::vector<std::string>{"m1:update", "m1:process"}));
    EventSystem::set_current(b.Get());
    // The new system goes through its own choice of module first, so its module is activated in
    // this frame and processes in the next. The first module gets no notes in either frame.
    EXPECT_EQ(FrameEvents(), (std::vector<std::string>{"m2:update", "m2:activate"}));
    EXPECT_EQ(FrameEvents(), (std::vector<std::string>{"m2:update", "m2:process"}));
    // The first keeps its module, unprocessed.
    EXPECT_TRUE(a->get_currentInputModule());
}

TEST_F(EventSystemFrameTest, PointerQueriesAndTheTextGoToTheCurrentModule)
{
    GameObject& host = MakeUIObject("system");
    Ref<EventSystem> system = System(host);
    EXPECT_FALSE(system->IsPointerOverGameObject());
    EXPECT_FALSE(system->IsPointerOverGameObject(3));
    // With nothing selected and no module, the text uses fixed words in both places.
    EXPECT_EQ(managed::String::ToUTF8(system->ToString().Get()), "Selected: Null\n\n\nNo module");

    Ref<ScriptedModule> module = Module(host, 1);
    // Before the module is chosen nothing is over anything.
    module->overPointer = -1;
    // The module would answer yes for this pointer, but the system asks its current module and has
    // none until a frame has run.
    EXPECT_FALSE(system->IsPointerOverGameObject());
    // The module does not ask to be active; this frame takes it as the first supported one.
    Frame();
    ASSERT_EQ(system->get_currentInputModule().Get(), module.Get());
    // The form without an argument asks about pointer -1 and not about any pointer at all: with 4
    // over an object it still answers false.
    const struct
    {
        int32_t over;
        int32_t asked;
        bool expected;
    } cases[] = {{-1, -1, true}, {-1, 0, false}, {4, 4, true}, {4, -1, false}};
    for (const auto& c : cases)
    {
        module->overPointer = c.over;
        EXPECT_EQ(c.asked == -1 ? system->IsPointerOverGameObject() : system->IsPointerOverGameObject(c.asked), c.expected)
            << c.over << " asked " << c.asked;
    }
    GameObject& selected = MakeUIObject("picked");
    system->SetSelectedGameObject(Shell<ManagedGameObject>(&selected).Get());
    // The object's part is built from its own ToString, so this check fixes the text around it and
    // not the object's format.
    EXPECT_EQ(managed::String::ToUTF8(system->ToString().Get()),
              "Selected: " + std::string(managed::String::ToUTF8(Shell<ManagedGameObject>(&selected)->ToString().Get()).c_str()) +
                  "\n\n\nscripted module");
}

TEST_F(EventSystemFrameTest, TheRaycastComparerOrdersAcrossRaycastersByCameraThenPriorities)
{
    // Two raycasters, each with a camera or none, and one result from each.
    struct Side
    {
        float cameraDepth; // NaN: no camera
        int32_t sortOrder, renderOrder;
        float distance;
    };
    // NaN stands for no camera because 0 and negative numbers can be real depths. NaN is not equal
    // to itself, so it has to be tested with isnan.
    const float none = std::nanf("");
    // An expected -1 puts the left result first. The keys are tried in order: camera depth, sort
    // order, render order, distance. In the first row depth 1 beats depth 0 although the left side
    // loses on each later key. In the fourth row one side has no camera, so the right side's depth
    // of 3 is ignored and sort order 2 against 1 decides.
    const struct
    {
        const char* name;
        Side lhs, rhs;
        int32_t expected;
    } cases[] = {
        {"deeper camera first, however far", {1, 0, 0, 50}, {0, 5, 5, 1}, -1},
        {"shallower camera after", {0, 0, 0, 1}, {1, 0, 0, 50}, 1},
        {"equal cameras: higher sort order first", {0, 2, 0, 9}, {0, 1, 7, 1}, -1},
        {"without a camera the depth is skipped", {none, 2, 0, 9}, {3, 1, 0, 1}, -1},
        {"equal sort order: higher render order first", {0, 1, 3, 9}, {0, 1, 2, 1}, -1},
        {"equal priorities: nearer first", {0, 1, 1, 9}, {0, 1, 1, 1}, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        RaycastResult results[2];
        const Side* sides[2] = {&c.lhs, &c.rhs};
        for (int i = 0; i < 2; ++i)
        {
            GameObject& host = MakeUIObject(i == 0 ? "lhs" : "rhs");
            Ref<FixedRaycaster> raycaster = Shell<FixedRaycaster>(&AddScript(host, FixedRaycaster::StaticClass()));
            raycaster->sortOrder = sides[i]->sortOrder;
            raycaster->renderOrder = sides[i]->renderOrder;
            // For NaN the raycaster's camera is left unset, which is the case the comparer has to
            // skip.
            if (!std::isnan(sides[i]->cameraDepth))
            {
                ::Camera& camera = MakeCamera(i == 0 ? "lhs camera" : "rhs camera");
                camera.SetDepth(sides[i]->cameraDepth);
                raycaster->camera = Shell<VeltoEngine::Camera>(&camera);
            }
            results[i].module = raycaster;
            results[i].m_GameObject = Shell<ManagedGameObject>(&host);
            results[i].distance = sides[i]->distance;
            // The indices differ as well, yet the last row expects the right side first, so
            // distance is compared before index.
            results[i].index = static_cast<float>(i);
        }
        EXPECT_EQ(EventSystem::RaycastComparer(results[0], results[1]), c.expected);
        // Swapping the arguments must flip the sign, because sorting with a comparer that breaks
        // this rule gives no dependable order.
        EXPECT_EQ(EventSystem::RaycastComparer(results[1], results[0]), -c.expected);
    }
}
} // namespace
