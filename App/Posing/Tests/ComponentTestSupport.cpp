/*
 * Supplies the doubles and the hand-driven player loop on which the component tests run. SetUp
 * registers the test classes, creates a time manager and installs the animation double; Frame()
 * then advances time and runs the behaviour managers. The recording component logs its hooks to a
 * shared list that tests read back through HookEvents() or HookNames().
 */
#include "App/Posing/Tests/ComponentTestSupport.h"

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "ScriptingApi/Core/Application.h"

namespace posingtest
{
namespace
{
// Shared by the Describe methods and LoadAssembly, so the classes and the assembly they are
// registered in carry the same name.
constexpr const char* kComponentTestAssembly = "PosingComponentTests.dll";
std::vector<HookEvent> s_HookEvents;
// Copy of the fixture's frame counter, as RecordHook is a free function and cannot reach m_Frame.
int s_CurrentFrame = 0;

void RegisterComponentTestClasses(managed::Image& image)
{
    image.Register<TestAnimator>();
    image.Register<TestLegacyAnimation>();
    image.Register<RecordingIkComponent>();
}

void RecordHook(const char* hook)
{
    s_HookEvents.push_back({hook, VeltoEngine::Time::get_time(), s_CurrentFrame});
}

// Searches the object alone, or its children too when the flag is set, so tests can tell the two
// kinds of lookup apart.
template <class T> managed::Ref<VeltoEngine::Behaviour> FindTestComponent(VeltoEngine::Component* where, bool includeActiveChildren)
{
    if (includeActiveChildren)
        return where->GetComponentInChildren<T>();
    return where->GetComponent<T>();
}
} // namespace

void TestAnimator::Describe(managed::ClassBuilder<TestAnimator>& d)
{
    d.Name("PosingTests", "TestAnimator", kComponentTestAssembly);
    d.Field("updateMode", &TestAnimator::updateMode, managed::kFieldPublic);
}
MANAGED_CLASS_DEFINE(TestAnimator)

void TestLegacyAnimation::Describe(managed::ClassBuilder<TestLegacyAnimation>& d)
{
    d.Name("PosingTests", "TestLegacyAnimation", kComponentTestAssembly);
    d.Field("animatePhysics", &TestLegacyAnimation::animatePhysics, managed::kFieldPublic);
}
MANAGED_CLASS_DEFINE(TestLegacyAnimation)

void RecordingIkComponent::Describe(managed::ClassBuilder<RecordingIkComponent>& d)
{
    d.Name("PosingTests", "RecordingIkComponent", kComponentTestAssembly);
}
MANAGED_CLASS_DEFINE(RecordingIkComponent)

void RecordingIkComponent::OnSetUpSolver()
{
    RecordHook("setup");
}

void RecordingIkComponent::OnSolve()
{
    RecordHook("solve");
}

void RecordingIkComponent::OnRestoreBones()
{
    RecordHook("restore");
}

managed::Ref<VeltoEngine::Behaviour> TestFigureAnimation::FindAnimator(VeltoEngine::Component* where, bool includeActiveChildren)
{
    return FindTestComponent<TestAnimator>(where, includeActiveChildren);
}

managed::Ref<VeltoEngine::Behaviour> TestFigureAnimation::FindLegacyAnimation(VeltoEngine::Component* where, bool includeActiveChildren)
{
    return FindTestComponent<TestLegacyAnimation>(where, includeActiveChildren);
}

int32_t TestFigureAnimation::GetUpdateMode(VeltoEngine::Behaviour* animator)
{
    return managed::Cast<TestAnimator>(animator)->updateMode;
}

bool TestFigureAnimation::AnimatesPhysics(VeltoEngine::Behaviour* legacyAnimation)
{
    return managed::Cast<TestLegacyAnimation>(legacyAnimation)->animatePhysics;
}

// Returns the list itself and not a copy, so a caller can also clear it midway through a test.
std::vector<HookEvent>& HookEvents()
{
    return s_HookEvents;
}

std::vector<std::string> HookNames()
{
    std::vector<std::string> names;
    for (const HookEvent& event : s_HookEvents)
        names.push_back(event.hook);
    return names;
}

void ComponentTest::SetUp()
{
    PosingTest::SetUp();
    // A function-local static, so the assembly is loaded once per process and later tests reuse
    // the result.
    static const bool loaded = managed::LoadAssembly({kComponentTestAssembly, &RegisterComponentTestClasses});
    ASSERT_TRUE(loaded);
    m_Time = CreateObjectFromCode<TimeManager>();
    m_Time->Reset();
    m_Time->ResetTime();
    // A capture rate makes game time advance by 1/60 s per frame whatever the real time, so
    // recorded hook times are repeatable.
    m_Time->SetCaptureFrameRate(60);
    // These outlive a test, so events of the previous one would otherwise show up here.
    s_HookEvents.clear();
    s_CurrentFrame = 0;
    m_Frame = 0;
    m_FigureAnimationSeam.Install(&m_Animation);
}

void ComponentTest::TearDown()
{
    // The base goes first, so the time manager still exists while it tears down.
    PosingTest::TearDown();
    Object::DeleteInstance(m_Time);
    m_Time = nullptr;
}

void ComponentTest::Frame()
{
    // Raised before anything runs, so hooks of the first frame carry number 1.
    s_CurrentFrame = ++m_Frame;
    m_Time->Update();
    m_Calls->Update(DelayedCallManager::kRunStartupFrame);
    // Runs as many fixed steps as the elapsed time calls for, which can be none, and all of them
    // before the normal update.
    while (m_Time->StepFixedTime() == 1)
    {
        m_Calls->Update(DelayedCallManager::kRunFixedFrameRate);
        GetFixedBehaviourManager().Update();
    }
    // Late behaviours must come after this and the delayed calls, since work in LateUpdate builds
    // on what Update left.
    GetBehaviourManager().Update();
    m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    GetLateBehaviourManager().Update();
    m_Calls->Update(DelayedCallManager::kAfterFrameComplete);
}

void ComponentTest::Frames(int count)
{
    for (int i = 0; i < count; ++i)
        Frame();
}
} // namespace posingtest
