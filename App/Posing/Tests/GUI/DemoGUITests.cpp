#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "App/Posing/Demos/DemoGUI.h"
#include "Host/ManagedRuntime/Tests/ManagedTestSupport.h"
#include "Modules/IMGUI/GUIStyle.h"
#include "ScriptingApi/IMGUI/GUI.h"
#include "ScriptingApi/IMGUI/GUISkin.h"
#include "ScriptingApi/IMGUI/GUIStyle.h"
#include "ScriptingApi/IMGUI/Tests/GUIApiTestSupport.h"

// The demo controls' GUI is the managed immediate-mode GUI's layout: a
// laid-out button answers a press released over it, a toggle flips, and
// outside a GUI call the controls raise as a script's would.
namespace
{
using managed::Ref;
namespace ve = VeltoEngine;

class DemoGUITest : public guitest::GUIApiTest
{
protected:
    void SetUp() override
    {
        GUIApiTest::SetUp();
        // The first laid-out control fills (0, 0) to (100, 40).
        for (const Ref<ve::GUIStyle>& style : {skin->get_button(), skin->get_toggle()})
        {
            ::GUIStyle& native = *reinterpret_cast<::GUIStyle*>(style->m_NativeRef);
            native.m_FixedWidth = 100;
            native.m_FixedHeight = 40;
            native.m_Margin = {0, 0, 0, 0};
        }
    }
    // The answers of each event's GUI call, the layout event's aside.
    std::vector<bool> Run(const std::vector<std::pair<int32_t, float>>& steps, const std::function<bool()>& control)
    {
        std::vector<bool> answers;
        for (const auto& [type, x] : steps)
        {
            InputEventData event = guitest::MakeEvent(type, x, 20.0f);
            bool answer = false;
            RunGUI(event,
                   [&]
                   {
                       guitest::UseSkin(skin.Get());
                       answer = control();
                   },
                   1);
            answers.push_back(answer);
        }
        return answers;
    }
};

TEST_F(DemoGUITest, ALaidOutButtonAnswersAPressReleasedOverIt)
{
    const std::vector<std::pair<int32_t, float>> over = {{0, 50.0f}, {1, 50.0f}};
    const std::vector<std::pair<int32_t, float>> beside = {{0, 300.0f}, {1, 300.0f}};
    auto button = [] { return Posing::GetDemoGUI().Button("Go"); };
    EXPECT_EQ(Run(over, button), (std::vector<bool>{false, true}));
    EXPECT_EQ(Run(beside, button), (std::vector<bool>{false, false}));
    auto toggle = [] { return Posing::GetDemoGUI().Toggle(false, "On"); };
    EXPECT_EQ(Run(over, toggle), (std::vector<bool>{false, true}));
    EXPECT_EQ(Run(beside, toggle), (std::vector<bool>{false, false}));
}

// As a script's GUI call outside OnGUI.
TEST_F(DemoGUITest, OutsideAGUICallTheControlsRaiseTheGUIsArgumentError)
{
    const std::function<void()> calls[] = {
        [] { Posing::GetDemoGUI().Button("Go"); },
        [] { Posing::GetDemoGUI().Toggle(true, "On"); },
        [] { Posing::GetDemoGUI().Label("Text"); },
        [] { Posing::GetDemoGUI().LabelInRect(0, 0, 10, 10, "Text"); },
    };
    for (const std::function<void()>& call : calls)
        EXPECT_EQ(managedtest::CatchManagedClass(call), "System.ArgumentException");
}
} // namespace
