/*
 * Checks which script events a render-object pass of the render manager produces, and in what
 * order, by comparing a shared event log with literal strings. The fixture creates the manager and
 * installs its hooks before a test makes objects. The log is emptied just before a pass, so what
 * is compared comes from that pass alone.
 */
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Camera/Camera/RenderManager.h"
#include "Runtime/Mono/ScriptComponent/ScriptComponentModules.h"
#include "Runtime/Mono/ScriptComponent/Tests/ScriptComponentTestSupport.h"

namespace
{
using Strings = std::vector<std::string>;

// Script behaviours with "OnRenderObject" join the render manager's list
// through the script component's slot.
class RenderObjectCallbackTest : public sctest::ScriptComponentTest
{
protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        CreateRenderManager();
        InstallRenderManagerHooks();
    }
    void TearDown() override
    {
        ScriptComponentTest::TearDown();
        DestroyRenderManager();
    }
};

TEST_F(RenderObjectCallbackTest, ActiveBehavioursStartFirstAndInactiveOnesAreSkipped)
{
    GameObject* first = MakeGameObject("First");
    GameObject* hidden = MakeGameObject("Hidden");
    GameObject* last = MakeGameObject("Last");
    AddScript(*first, sctest::HookScript::StaticClass());
    AddScript(*hidden, sctest::HookScript::StaticClass());
    AddScript(*last, sctest::HookScript::StaticClass());
    hidden->SetActive(false);
    // Emptied after the deactivation, so events logged while the objects were set up cannot reach
    // the comparison.
    sctest::Events().clear();

    GetRenderManager().InvokeOnRenderObjectCallbacks();
    EXPECT_EQ(sctest::Events(), (Strings{"First.Start", "First.OnRenderObject", "Last.Start", "Last.OnRenderObject"}));
    // The second pass expects no Start entries: a behaviour starts once, ahead of its first
    // callback.
    sctest::Events().clear();
    GetRenderManager().InvokeOnRenderObjectCallbacks();
    EXPECT_EQ(sctest::Events(), (Strings{"First.OnRenderObject", "Last.OnRenderObject"})) << "the list keeps its order";
}

TEST_F(RenderObjectCallbackTest, ADestroyedBehaviourLeavesTheList)
{
    GameObject* kept = MakeGameObject("Kept");
    GameObject* gone = MakeGameObject("Gone");
    AddScript(*kept, sctest::HookScript::StaticClass());
    AddScript(*gone, sctest::HookScript::StaticClass());
    // Gone is destroyed before any pass ran, so neither its Start nor its OnRenderObject may
    // appear.
    DestroyObjectImmediate(gone);
    sctest::Events().clear();
    GetRenderManager().InvokeOnRenderObjectCallbacks();
    EXPECT_EQ(sctest::Events(), (Strings{"Kept.Start", "Kept.OnRenderObject"}));
}
} // namespace
