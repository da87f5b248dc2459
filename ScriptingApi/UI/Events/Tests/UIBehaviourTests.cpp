#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "ScriptingApi/UI/Tests/UIToolkitTestSupport.h"

namespace
{
using managed::Ref;
using VeltoEngine::UIEvents::UIBehaviour;

class UIBehaviourTest : public uitest::UIToolkitTest
{
protected:
    Ref<UIBehaviour> Behaviour(::MonoBehaviour& behaviour) { return Shell<UIBehaviour>(&behaviour); }
};

TEST_F(UIBehaviourTest, ActiveMeansAnActiveObjectAndAnEnabledComponent)
{
    const struct
    {
        bool objectActive;
        bool enabled;
        bool active;
    } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}, {false, false, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.objectActive << c.enabled);
        GameObject& gameObject = MakeUIObject("Element");
        ::MonoBehaviour& native = AddScript(gameObject, uitest::PlainBehaviour::StaticClass());
        native.SetEnabled(c.enabled);
        if (!c.objectActive)
            gameObject.Deactivate();
        Ref<UIBehaviour> behaviour = Behaviour(native);
        ASSERT_TRUE(behaviour);
        EXPECT_EQ(behaviour->IsActive(), c.active);
        EXPECT_FALSE(behaviour->IsDestroyed());
    }
}

TEST_F(UIBehaviourTest, ADestroyedComponentReportsItWhileStillReferenced)
{
    GameObject& gameObject = MakeUIObject("Element");
    ::MonoBehaviour& native = AddScript(gameObject, uitest::PlainBehaviour::StaticClass());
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
    EXPECT_EQ(uitest::CountingBehaviour::Events(), (std::vector<std::string>{"enable"}));

    // The group tells its hierarchy of every change.
    group.SetAlpha(0.5f);
    counting.SetEnabled(false);
    EXPECT_EQ(uitest::CountingBehaviour::Events(), (std::vector<std::string>{"enable", "group", "disable"}));
    // Called through the base's slot, the override still runs.
    Behaviour(counting)->OnCanvasGroupChanged();
    EXPECT_EQ(uitest::CountingBehaviour::Events().back(), "group");
    uitest::CountingBehaviour::Events().clear();
}
} // namespace
