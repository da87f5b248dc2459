/*
 * Tests what a UIBehaviour reports about itself and which engine messages reach its overrides, up
 * to a script class that is added at run time and becomes a live component. The tests build native
 * objects with the fixture's helpers, then question them through managed references. The logging
 * behaviours write to static lists that outlive a single test, so a test that reads such a list
 * clears it at its start and again at its end.
 */
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/UI/Events/EventSystem.h"
#include "ScriptingApi/UI/Tests/UIToolkitTestSupport.h"

namespace
{
using managed::Ref;
using VeltoEngine::UIEvents::UIBehaviour;

class UIBehaviourTest : public uitest::UIToolkitTest
{
protected:
    // Typed as the base class on purpose, so that calls in the tests go through its virtual slots
    // to the script's own class.
    Ref<UIBehaviour> Behaviour(::MonoBehaviour& behaviour) { return Shell<UIBehaviour>(&behaviour); }
};

TEST_F(UIBehaviourTest, ActiveMeansAnActiveObjectAndAnEnabledComponent)
{
    const struct
    {
        bool objectActive;
        bool enabled;
        // True in the first row alone: either switch being off is enough to make the behaviour
        // inactive.
        bool active;
    } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}, {false, false, false}};
    for (const auto& c : cases)
    {
        // Names the failing row. The Message class writes bools as words, so the second row shows
        // as "falsetrue".
        SCOPED_TRACE(testing::Message() << c.objectActive << c.enabled);
        GameObject& gameObject = MakeUIObject("Element");
        ::MonoBehaviour& native = AddScript(gameObject, uitest::PlainBehaviour::StaticClass());
        native.SetEnabled(c.enabled);
        if (!c.objectActive)
            gameObject.Deactivate();
        Ref<UIBehaviour> behaviour = Behaviour(native);
        ASSERT_TRUE(behaviour);
        EXPECT_EQ(behaviour->IsActive(), c.active);
        // Being switched off, by either switch, must not be mistaken for being destroyed.
        EXPECT_FALSE(behaviour->IsDestroyed());
    }
}

TEST_F(UIBehaviourTest, ADestroyedComponentReportsItWhileStillReferenced)
{
    GameObject& gameObject = MakeUIObject("Element");
    ::MonoBehaviour& native = AddScript(gameObject, uitest::PlainBehaviour::StaticClass());
    // Taken before the destroy, because native may not be touched after it; the managed object
    // stays alive through this reference and can still answer.
    Ref<UIBehaviour> behaviour = Behaviour(native);
    DestroyObjectImmediate(&native);
    EXPECT_TRUE(behaviour->IsDestroyed());
}

TEST_F(UIBehaviourTest, MessagesReachTheMostDerivedOverrideAndPassUnheardOtherwise)
{
    uitest::CountingBehaviour::Events().clear();
    GameObject& gameObject = MakeUIObject("Element");
    ::CanvasGroup& group = AddGroup(gameObject, 1.0f);
    ::MonoBehaviour& counting = AddScript(gameObject, uitest::CountingBehaviour::StaticClass());
    ::MonoBehaviour& plain = AddScript(gameObject, uitest::PlainBehaviour::StaticClass());
    ASSERT_TRUE(Behaviour(counting) && Behaviour(plain));
    // Adding the script has already sent its enable message. Two scripts were added but one entry
    // is expected, as the plain one logs nothing.
    EXPECT_EQ(uitest::CountingBehaviour::Events(), (std::vector<std::string>{"enable"}));

    // The group tells its hierarchy of every change.
    group.SetAlpha(0.5f);
    counting.SetEnabled(false);
    EXPECT_EQ(uitest::CountingBehaviour::Events(), (std::vector<std::string>{"enable", "group", "disable"}));
    // Called through the base's slot, the override still runs.
    Behaviour(counting)->OnCanvasGroupChanged();
    // The last entry was "disable", so finding "group" here shows that the direct call ran
    // although the component is off.
    EXPECT_EQ(uitest::CountingBehaviour::Events().back(), "group");
    uitest::CountingBehaviour::Events().clear();
}

// Notes "awake" and "enable" in Seen() from its overrides.
class WakingBehaviour final : public UIBehaviour
{
    MANAGED_CLASS(WakingBehaviour, UIBehaviour)

public:
    static std::vector<std::string>& Seen()
    {
        static std::vector<std::string> s_Seen;
        return s_Seen;
    }
    void Awake() override { Seen().push_back("awake"); }
    void OnEnable() override
    {
        // The base runs first, so "enable" is noted only once its own enabling is done.
        UIBehaviour::OnEnable();
        Seen().push_back("enable");
    }
};

void WakingBehaviour::Describe(managed::ClassBuilder<WakingBehaviour>& d)
{
    using namespace managed;
    d.Name("VeltoEngine.UITests", "WakingBehaviour", "VeltoEngine.UITests.dll");
    d.Method<&WakingBehaviour::Awake>("Awake", kMethodFamily | kMethodVirtual);
    d.Method<&WakingBehaviour::OnEnable>("OnEnable", kMethodFamily | kMethodVirtual);
}
MANAGED_CLASS_DEFINE(WakingBehaviour)

TEST_F(UIBehaviourTest, ABehaviourClassAddedByScriptIsALiveComponentThatWokeAndWasEnabled)
{
    WakingBehaviour::Seen().clear();
    GameObject& gameObject = MakeUIObject("Element");
    Ref<VeltoEngine::GameObject> managedObject = Shell<VeltoEngine::GameObject>(&gameObject);
    // The object may already have components, so places are counted from here: the first one added
    // is expected at index before, the second at before + 1.
    const size_t before = gameObject.GetComponentCount();

    Ref<WakingBehaviour> waking = managedObject->AddComponent<WakingBehaviour>();
    ASSERT_TRUE(waking);
    // Both messages have run, in this order, by the time AddComponent returns; no frame is needed.
    EXPECT_EQ(WakingBehaviour::Seen(), (std::vector<std::string>{"awake", "enable"}));
    ASSERT_EQ(gameObject.GetComponentCount(), before + 1);
    // Going from the native component back to managed code must give the very same object, not a
    // second wrapper.
    EXPECT_EQ(Shell<WakingBehaviour>(&gameObject.GetComponentAtIndex(before)).Get(), waking.Get());
    EXPECT_TRUE(waking->IsActive());
    EXPECT_EQ(waking->get_gameObject().Get(), managedObject.Get());

    // A class of the toolkit's own assembly: the event system's enable makes
    // it the current one.
    Ref<VeltoEngine::UIEvents::EventSystem> system = managedObject->AddComponent<VeltoEngine::UIEvents::EventSystem>();
    ASSERT_TRUE(system);
    ASSERT_EQ(gameObject.GetComponentCount(), before + 2);
    EXPECT_EQ(Shell<VeltoEngine::UIEvents::EventSystem>(&gameObject.GetComponentAtIndex(before + 1)).Get(), system.Get());
    EXPECT_EQ(VeltoEngine::UIEvents::EventSystem::get_current().Get(), system.Get());
    WakingBehaviour::Seen().clear();
}
} // namespace
