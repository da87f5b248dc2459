#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "App/Media/Movies/MovieViews.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/IMGUI/Tests/GUIApiTestSupport.h"

// The movie views' GUI pass goes through the managed immediate-mode GUI: the
// current event tells a repaint from the other events, and the app player's
// image button answers a press released over it in the skin's style of that
// name.
namespace
{
namespace ve = VeltoEngine;
using MovieGUITest = guitest::GUIApiTest;

TEST_F(MovieGUITest, TheCurrentEventTellsARepaintFromTheOtherEvents)
{
    struct Case
    {
        int32_t type;
        bool nonRepaint;
    };
    for (const Case& c : {Case{7, false}, Case{0, true}, Case{1, true}})
    {
        SCOPED_TRACE(c.type);
        bool answer = !c.nonRepaint;
        RunGUI(c.type, 5.0f, 5.0f, [&] { answer = MovieKit::GetMovieGUIServices().IsNonRepaintEvent(); });
        EXPECT_EQ(answer, c.nonRepaint);
    }
}

TEST_F(MovieGUITest, TheImageButtonAnswersAPressReleasedOverItInTheNamedStyle)
{
    const ve::Rect rect(10, 10, 100, 40);
    struct Case
    {
        float x;
        std::vector<bool> answers;
    };
    for (const Case& c : {Case{50.0f, {false, true}}, Case{300.0f, {false, false}}})
    {
        SCOPED_TRACE(c.x);
        std::vector<bool> answers;
        for (int32_t type : {0, 1})
            RunGUI(type, c.x, 20.0f,
                   [&]
                   {
                       guitest::UseSkin(skin.Get());
                       answers.push_back(MovieKit::GetMovieGUIServices().ImageButton(rect, nullptr, managed::String::Create("button").Get()));
                   });
        EXPECT_EQ(answers, c.answers);
    }
}
} // namespace
