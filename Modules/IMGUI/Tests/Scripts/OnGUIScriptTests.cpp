/*
 * Runs real script behaviours through RepaintGUIOverDisplay and reads the order of their calls
 * from the shared event list. Each test adds scripts, clears the events that adding them left,
 * repaints and compares the whole list, so an extra call fails as well as a missing one. The
 * module must be running before a script is added, since that is when the script joins the
 * manager's list.
 */
#include <string>
#include <vector>

#include "Modules/IMGUI/GUIManager.h"
#include "Modules/IMGUI/Public/IMGUIModule.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Mono/ScriptComponent/Tests/ScriptComponentTestSupport.h"

namespace
{
using Strings = std::vector<std::string>;

// Script behaviours with "OnGUI" under the module: they join the GUI
// manager's list when they are added to their managers and receive each
// display's repaint through their GUI entry.
class OnGUIScriptTest : public sctest::ScriptComponentTest
{
protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        InitializeIMGUIModule();
    }
    void TearDown() override
    {
        CleanupIMGUIModule();
        ScriptComponentTest::TearDown();
    }
    // Valid only between SetUp and TearDown: the pointer is followed without a check.
    GUIManager& Manager() { return *GetGUIManagerIfExists(); }
};

TEST_F(OnGUIScriptTest, ARepaintRunsTheLayoutPassOnlyForBehavioursThatUseLayout)
{
    MonoBehaviour* laidOut = AddScript(*MakeGameObject("LaidOut"), sctest::HookScript::StaticClass());
    MonoBehaviour* direct = AddScript(*MakeGameObject("Direct"), sctest::HookScript::StaticClass());
    direct->SetUseGUILayout(false);
    ASSERT_EQ(Manager().GetBehaviours().size_slow(), 2u);
    EXPECT_EQ(laidOut->GetGUILayoutValue(), 1);
    sctest::Events().clear();

    RepaintGUIOverDisplay(0);
    // A behaviour that uses layout gets OnGUI twice, for the layout pass and then for the repaint;
    // the other gets it once. Start comes before the first OnGUI.
    EXPECT_EQ(sctest::Events(), (Strings{"Direct.Start", "Direct.OnGUI", "LaidOut.Start", "LaidOut.OnGUI", "LaidOut.OnGUI"}));
    // The calls ran with the behaviour's own control-id list and left the
    // GUI state balanced.
    EXPECT_NE(laidOut->GetGUIStateSlot(), nullptr);
    EXPECT_EQ(GetGUIState(0)->m_OnGUIDepth, 0);
    EXPECT_EQ(GetCurrentGUIDisplayDepth(), 0u);

    sctest::Events().clear();
    RepaintGUIOverDisplay(1);
    EXPECT_EQ(sctest::Events(), Strings{}) << "the scripts draw on display 0 only";
}

TEST_F(OnGUIScriptTest, ADestroyedOrDisabledBehaviourLeavesTheList)
{
    GameObject* kept = MakeGameObject("Kept");
    GameObject* gone = MakeGameObject("Gone");
    AddScript(*kept, sctest::HookScript::StaticClass())->SetUseGUILayout(false);
    MonoBehaviour* off = AddScript(*MakeGameObject("Off"), sctest::HookScript::StaticClass());
    AddScript(*gone, sctest::HookScript::StaticClass());
    DestroyObjectImmediate(gone);
    // Disabled before the first repaint, so not even its Start is in the list.
    off->SetEnabled(false);
    sctest::Events().clear();
    RepaintGUIOverDisplay(0);
    EXPECT_EQ(sctest::Events(), (Strings{"Kept.Start", "Kept.OnGUI"}));
}

TEST_F(OnGUIScriptTest, NoOnGUIRunsWhileTheManagedDomainReloads)
{
    AddScript(*MakeGameObject("Hooked"), sctest::HookScript::StaticClass())->SetUseGUILayout(false);
    sctest::Events().clear();
    GetGlobalCallbacks().beforeDomainUnload.Invoke();
    RepaintGUIOverDisplay(0);
    // The block holds back only OnGUI; Start still runs.
    EXPECT_EQ(sctest::Events(), Strings{"Hooked.Start"});
    GetGlobalCallbacks().afterDomainLoaded.Invoke();
    RepaintGUIOverDisplay(0);
    // The events were not cleared in between, so the list covers both repaints: Start is not
    // repeated and OnGUI comes once the domain is back.
    EXPECT_EQ(sctest::Events(), (Strings{"Hooked.Start", "Hooked.OnGUI"}));
}
} // namespace
