/*
 * Runs the main menu's start, frame step, mode opening, button flash, movie screen and links
 * against engine doubles, and the hot control answer against real GUI state. The fixture builds a
 * small menu scene with one texture per styled button, and the doubles keep the prefs, unload,
 * scene and link calls in a single list. Because that list is shared, a test compares it whole and
 * so checks the order across services as well as the calls themselves. The menu's start-up comes
 * first in tests that need the indicators hidden or the buttons laid out.
 */
#include <string>
#include <utility>
#include <vector>

#include "App/Frames/FramesTexts.h"
#include "App/Screens/ImmediateGUIAnswers.h"
#include "App/Screens/MainMenu.h"
#include "App/Screens/OpenUrlBridge.h"
#include "App/Screens/ScreensTexts.h"
#include "App/Screens/Tests/ScreensTestSupport.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/Enumerator.h"
#include "Modules/IMGUI/GUIManager.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/GUIStyle.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "ScriptingApi/Core/ScriptBehaviours.h"
#include "ScriptingApi/IMGUI/GUIStyle.h"

namespace
{
using managed::Ref;
using Screens::MainMenu;
using screenstest::EngineDoubles;
using screenstest::RaisedClass;
using VeltoEngine::Rect;
namespace texts = Screens::ScreensTexts;

// Every style whose background the menu set, with the texture, in order.
// The native texture a style's normal state shows (none: 0).
InstanceID NormalBackground(VeltoEngine::GUIStyle* style)
{
    // Reads the native state behind the managed wrapper, so the tests see what the engine's style
    // holds and not what the managed property reports. The style must not be null.
    return reinterpret_cast<const ::GUIStyleState*>(style->get_normal()->m_NativeRef)->m_Background.GetInstanceID();
}

// Points at the doubles' call list. A plain function pointer can capture nothing, so the recorder
// below reaches the list through this, and SetUp fills it before installing the recorder.
std::vector<std::string>* s_NativeCalls = nullptr;

// The "native " prefix tells an address opened through the bridge from one the engine opened,
// which the doubles log as "url ".
void RecordNativeOpen(const char* url)
{
    s_NativeCalls->push_back(std::string("native ") + url);
}

// The menu scene: the two loading indicators and the movie screen, active,
// and the menu with a style in entries 1 to 5, each over a texture of its
// own.
class MainMenuTest : public screenstest::ScreensTest
{
protected:
    void SetUp() override
    {
        ScreensTest::SetUp();
        m_IndicatorA = &MakeGameObject(texts::kLoadingIndicatorA);
        m_IndicatorB = &MakeGameObject(texts::kLoadingIndicatorB);
        m_Screen = &MakeGameObject("MovieScreen");
        m_Menu = AddComponent<MainMenu>(MakeGameObject("Menu"));
        // Entry 0 is left without a style or texture, so the loop runs from 1 to 5 with a button
        // count of 6.
        for (int32_t k = 1; k < MainMenu::get_ButtonCount(); ++k)
        {
            (*m_Menu->buttonStyles)[k] = VeltoEngine::GUIStyle::Create();
            ::Texture2D* texture = CreateObjectFromCode<::Texture2D>();
            m_Made.push_back(texture->GetInstanceID());
            // Button 0 has no texture, so the id for button k sits at index k - 1.
            m_Textures.push_back(texture->GetInstanceID());
            (*m_Menu->buttonTextures)[k] = managed::Cast<VeltoEngine::Texture2D>(GetOrCreateScriptingWrapper(texture).Get());
        }
        // The movie screen test relies on this assignment: with an empty reference HideScreen
        // raises.
        m_Menu->movieScreen = Shell(*m_Screen);
        s_NativeCalls = &EngineDoubles().calls;
        m_OpenUrlServicesSeam->openUrl = &RecordNativeOpen;
        // OpenMode reaches the real scene manager, whose refusal of an unknown scene is the one
        // log message the OpenMode tests count.
        InitSceneManager();
        GetSceneManager().CreateScene(0);
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the scene manager goes before the base fixture.
        CleanupSceneManager();
        ScreensTest::TearDown();
    }
    static Ref<VeltoEngine::GameObject> Shell(GameObject& gameObject)
    {
        return managed::Cast<VeltoEngine::GameObject>(GetOrCreateScriptingWrapper(&gameObject).Get());
    }
    // Copies the managed array, so one comparison covers the length and every flag.
    std::vector<bool> Flags() const
    {
        return std::vector<bool>(m_Menu->pressedFlags->begin(), m_Menu->pressedFlags->end());
    }

    GameObject* m_IndicatorA = nullptr;
    GameObject* m_IndicatorB = nullptr;
    GameObject* m_Screen = nullptr;
    Ref<MainMenu> m_Menu;
    std::vector<InstanceID> m_Textures;
    // How many of the styles show their button's texture.
    size_t StylesWithTheirTextures() const
    {
        // An empty style is skipped, so the count can also be taken after a Start that stopped
        // half-way.
        size_t count = 0;
        for (int32_t k = 1; k < MainMenu::get_ButtonCount(); ++k)
            if ((*m_Menu->buttonStyles)[k] && NormalBackground((*m_Menu->buttonStyles)[k].Get()) == m_Textures[k - 1])
                ++count;
        return count;
    }
    // As a member it is made and destroyed with the fixture object, which GoogleTest creates anew
    // for each test.
    Seam<Screens::OpenUrlServices>::ScopedOverride m_OpenUrlServicesSeam;
};

// Compares floats exactly, so an expected value has to be computed in float the way the menu does
// it, or be a number that the product rounds to.
void ExpectMenuRect(const Rect& actual, const Rect& expected, const std::string& what)
{
    EXPECT_EQ(actual.get_x(), expected.get_x()) << what;
    EXPECT_EQ(actual.get_y(), expected.get_y()) << what;
    EXPECT_EQ(actual.get_width(), expected.get_width()) << what;
    EXPECT_EQ(actual.get_height(), expected.get_height()) << what;
}

TEST_F(MainMenuTest, ANewMenuHasSixButtonEntriesAndFifteenClearFlags)
{
    EXPECT_EQ(MainMenu::get_ButtonCount(), 6);
    EXPECT_EQ(m_Menu->buttonTextures->GetLength(), 6);
    EXPECT_EQ(m_Menu->buttonRects->GetLength(), 6);
    EXPECT_EQ(m_Menu->pressedRects->GetLength(), 6);
    EXPECT_EQ(m_Menu->buttonStyles->GetLength(), 6);
    EXPECT_EQ(Flags(), std::vector<bool>(15, false));
}

TEST_F(MainMenuTest, StartSetsTheRateHidesTheIndicatorsLaysOutFiveButtonsAndClearsTheVisitedFlag)
{
    // The rect and flag written below are stale values. Rect 0 has to come back zeroed though it
    // belongs to no laid out button, and flag 14 is the last one, so clearing only part of the
    // array would show.
    EngineDoubles().screenWidth = 1000;
    EngineDoubles().screenHeight = 500;
    (*m_Menu->buttonRects)[0] = Rect(1.0f, 2.0f, 3.0f, 4.0f);
    (*m_Menu->pressedFlags)[14] = true;
    m_Menu->Start();

    EXPECT_EQ(EngineDoubles().targetFrameRate, 24);
    EXPECT_FALSE(m_IndicatorA->IsActive());
    EXPECT_FALSE(m_IndicatorB->IsActive());
    EXPECT_EQ(m_Menu->screenWidth, 1000.0f);
    EXPECT_EQ(m_Menu->screenHeight, 500.0f);
    ExpectMenuRect((*m_Menu->buttonRects)[0], Rect(0, 0, 0, 0), "button 0");
    EXPECT_FALSE((*m_Menu->buttonStyles)[0]);
    // Each button a fifth of 1,000 wide and 0.4 of 500 tall, 125 down; pressed
    // 1.11 times as wide and 1.1 times as tall from the same corner.
    const Rect buttons[] = {{0, 125, 200, 200}, {200, 125, 200, 200}, {400, 125, 200, 200}, {600, 125, 200, 200}, {800, 125, 200, 200}};
    for (int32_t k = 1; k <= 5; ++k)
    {
        ExpectMenuRect((*m_Menu->buttonRects)[k], buttons[k - 1], "button " + std::to_string(k));
        ExpectMenuRect((*m_Menu->pressedRects)[k], Rect(buttons[k - 1].get_x(), 125, 200 * 1.11f, 200 * 1.1f), "pressed " + std::to_string(k));
    }
    // The same check with plain numbers: 200 x 1.11 = 222 and 200 x 1.1 = 220, while the corner
    // stays at 400, 125.
    ExpectMenuRect((*m_Menu->pressedRects)[3], Rect(400, 125, 222, 220), "pressed 3");
    EXPECT_EQ(Flags(), std::vector<bool>(15, false));
    EXPECT_EQ(StylesWithTheirTextures(), 5u);
    // The whole list is compared, so a second preference write in Start would fail here too.
    EXPECT_EQ(EngineDoubles().prefWrites, (std::vector<std::string>{std::string(ContentNames::kMenuVisitedKey) + "=0"}));
}

// Goes style by style, so a failure names the button; StylesWithTheirTextures gives only a total.
TEST_F(MainMenuTest, TheMenuStylesShowTheirButtonTexturesAsNormalBackgrounds)
{
    m_Menu->Start();
    for (int32_t k = 1; k < MainMenu::get_ButtonCount(); ++k)
        EXPECT_EQ(NormalBackground((*m_Menu->buttonStyles)[k].Get()), m_Textures[k - 1]) << k;
}

TEST_F(MainMenuTest, StartStopsWithANullReferenceAtAMissingStyleOrIndicator)
{
    (*m_Menu->buttonStyles)[3] = Ref<VeltoEngine::GUIStyle>();
    EXPECT_EQ(RaisedClass([&] { m_Menu->Start(); }), "System.NullReferenceException");
    // Styles 1 and 2 got their textures before the empty entry 3 raised, and 4 and 5 were not
    // reached. Skipping the empty entry would give 4.
    EXPECT_EQ(StylesWithTheirTextures(), 2u);
    // The visited flag is written after the styles are filled, so a Start that raises on the way
    // leaves the store untouched.
    EXPECT_TRUE(EngineDoubles().prefWrites.empty());

    m_IndicatorB->Deactivate();
    EXPECT_EQ(RaisedClass([&] { m_Menu->Start(); }), "System.NullReferenceException");
    EXPECT_FALSE(m_IndicatorA->IsActive());
}

TEST_F(MainMenuTest, OpenModeStoresTheValuesThenLoadsTheModesSceneAlone)
{
    const char* const scenes[] = {"PoseModeOne", "PoseModeTwo", "PoseModeThree", "PoseModeFour", "FrameEditor", "PoseModeSix", "PoseModeSeven"};
    m_Menu->Start();
    for (int32_t mode = 1; mode <= 7; ++mode)
    {
        // Each pass begins with the indicators down and the lists empty, so what is checked below
        // comes from this mode alone.
        m_IndicatorA->Deactivate();
        m_IndicatorB->Deactivate();
        EngineDoubles().calls.clear();
        EngineDoubles().sceneLoads.clear();
        // The scene manager knows no such scene here and says so; the
        // double answers that a load runs, as after one the engine took.
        EngineDoubles().loadingLevel = true;
        LogCapture refused;
        m_Menu->OpenMode(mode);
        EXPECT_EQ(refused.Count(), 1u) << mode;
        EXPECT_TRUE(m_IndicatorA->IsActive()) << mode;
        EXPECT_TRUE(m_IndicatorB->IsActive()) << mode;
        // For mode 5 the list reads EditorStart=2, AppMode=5, unload, LoadSampleProject=0, scene
        // FrameEditor. The preferences are all stored before the scene is asked for, so the loaded
        // scene can read them.
        EXPECT_EQ(EngineDoubles().calls, (std::vector<std::string>{"prefs EditorStart=2", "prefs AppMode=" + std::to_string(mode), "unload",
                                                                    "prefs LoadSampleProject=0", std::string("scene ") + scenes[mode - 1]}))
            << mode;
        EXPECT_EQ(EngineDoubles().sceneLoads, (std::vector<std::string>{std::string(scenes[mode - 1]) + "/0"})) << mode;
    }
}

// A scene the build lacks loads nothing: the indicators shown for the load
// go again, so the menu does not stay dimmed under "Loading".
TEST_F(MainMenuTest, ARefusedSceneTakesTheIndicatorsDownAgain)
{
    m_Menu->Start();
    // After asking for the scene, OpenMode looks at whether a load is running. The answer "no" is
    // what marks the scene as refused here, while the test above answers "yes" and the indicators
    // stay up.
    EngineDoubles().loadingLevel = false;
    LogCapture refused;
    m_Menu->OpenMode(2);
    EXPECT_EQ(refused.Count(), 1u) << "the engine names the refused scene";
    EXPECT_EQ(EngineDoubles().sceneLoads, (std::vector<std::string>{"PoseModeTwo/0"}));
    EXPECT_FALSE(m_IndicatorA->IsActive());
    EXPECT_FALSE(m_IndicatorB->IsActive());
}

TEST_F(MainMenuTest, ARefusingStoreStopsOpenModeAtItsFirstPlainWriteButNotStart)
{
    EngineDoubles().refusePrefs = true;
    EXPECT_EQ(RaisedClass([&] { m_Menu->Start(); }), "") << "the visited flag's refusal is swallowed";
    // The exception leaves OpenMode after the indicators were shown, so they stay up. A refused
    // write is not logged either, hence the empty call list.
    EXPECT_EQ(RaisedClass([&] { m_Menu->OpenMode(2); }), "VeltoEngine.PreferenceStoreException");
    EXPECT_TRUE(m_IndicatorA->IsActive());
    EXPECT_TRUE(m_IndicatorB->IsActive());
    EXPECT_TRUE(EngineDoubles().calls.empty()) << "no unload, no scene";
}

TEST_F(MainMenuTest, ModeFivesSceneIsTheFirstFrameEditorsScene)
{
    // The mode table and the frame editor's own scene list both hold this name. Changing one
    // without the other fails here.
    EXPECT_STREQ(ContentNames::ModeSceneName(5), Frames::FramesTexts::kFirstEditorScenes[0]);
    EXPECT_EQ(ContentNames::ModeSceneName(0), nullptr);
    EXPECT_EQ(ContentNames::ModeSceneName(8), nullptr);
}

TEST_F(MainMenuTest, OpenModeOutsideOneToSevenStoresEverythingButLoadsNoScene)
{
    m_Menu->Start();
    // 8 and 0 lie just outside the range on either side, and -3 is negative. The number is stored
    // as given, so the last pass writes AppMode=-3; only the scene lookup depends on the range.
    for (int32_t mode : {8, 0, -3})
    {
        m_IndicatorA->Deactivate();
        m_IndicatorB->Deactivate();
        EngineDoubles().calls.clear();
        m_Menu->OpenMode(mode);
        // Unlike a refused scene, a mode without a scene leaves the indicators up.
        EXPECT_TRUE(m_IndicatorA->IsActive()) << mode;
        EXPECT_TRUE(m_IndicatorB->IsActive()) << mode;
        EXPECT_EQ(EngineDoubles().calls,
                  (std::vector<std::string>{"prefs EditorStart=2", "prefs AppMode=" + std::to_string(mode), "unload", "prefs LoadSampleProject=0"}))
            << mode;
    }
    EXPECT_TRUE(EngineDoubles().sceneLoads.empty());
}

TEST_F(MainMenuTest, UpdateQuitsWhileEscapeIsHeldAndShowsTheIndicatorsWhileLoading)
{
    m_Menu->Start();
    m_Menu->Update();
    EXPECT_EQ(EngineDoubles().quits, 0);
    EXPECT_FALSE(m_IndicatorA->IsActive());

    // Key 27 is Escape. It stays down across EndFrame, so the second update sees a held key and
    // not a new press, and still quits: one quit per update, two in all.
    m_Input->SetKeyPressed(27, true);
    m_Menu->Update();
    EndFrame();
    m_Menu->Update();
    EXPECT_EQ(EngineDoubles().quits, 2);
    EXPECT_FALSE(m_IndicatorB->IsActive());

    m_Input->SetKeyPressed(27, false);
    EngineDoubles().loadingLevel = true;
    m_Menu->Update();
    EXPECT_EQ(EngineDoubles().quits, 2);
    EXPECT_TRUE(m_IndicatorA->IsActive());
    EXPECT_TRUE(m_IndicatorB->IsActive());

    // Quitting does not end the frame's step.
    m_IndicatorA->Deactivate();
    m_IndicatorB->Deactivate();
    m_Input->SetKeyPressed(27, true);
    m_Menu->Update();
    EXPECT_EQ(EngineDoubles().quits, 3);
    EXPECT_TRUE(m_IndicatorA->IsActive());
    EXPECT_TRUE(m_IndicatorB->IsActive());
}

TEST_F(MainMenuTest, FlashButtonFlipsTheFlagAroundAWaitAndTwoFlashesOverlap)
{
    // Making the enumerator runs none of its body; the flag changes at the first MoveNext. The
    // test steps it by hand, so no time has to pass.
    Ref<managed::IEnumerator> first = m_Menu->FlashButton(4);
    EXPECT_FALSE((*m_Menu->pressedFlags)[4]);
    ASSERT_TRUE(first->MoveNext());
    EXPECT_TRUE((*m_Menu->pressedFlags)[4]);
    EXPECT_TRUE(managed::As<VeltoEngine::WaitForSeconds>(first->GetCurrent().Get()));

    // Each flash flips the flag instead of setting it. Overlapped, the steps give true (first
    // starts), false (second starts), true (first ends), false (second ends). The number of flips
    // is even, so the flag ends clear whichever flash finishes first.
    Ref<managed::IEnumerator> second = m_Menu->FlashButton(4);
    ASSERT_TRUE(second->MoveNext());
    EXPECT_FALSE((*m_Menu->pressedFlags)[4]);
    EXPECT_FALSE(first->MoveNext());
    EXPECT_TRUE((*m_Menu->pressedFlags)[4]);
    EXPECT_FALSE(second->MoveNext());
    EXPECT_FALSE((*m_Menu->pressedFlags)[4]);
    std::vector<bool> others = Flags();
    EXPECT_EQ(others, std::vector<bool>(15, false));

    EXPECT_EQ(RaisedClass([&] { first->Reset(); }), "System.NotSupportedException");
    // 15 is one past the last flag. The index is used when the body runs, so the call itself
    // succeeds and MoveNext raises.
    Ref<managed::IEnumerator> outside = m_Menu->FlashButton(15);
    EXPECT_EQ(RaisedClass([&] { outside->MoveNext(); }), "System.IndexOutOfRangeException");
}

TEST_F(MainMenuTest, TheMovieScreenShowsAndHidesAndAMissingOneRaises)
{
    m_Menu->HideScreen();
    EXPECT_FALSE(m_Screen->IsActive());
    m_Menu->ShowScreen();
    EXPECT_TRUE(m_Screen->IsActive());
    m_Menu->movieScreen = Ref<VeltoEngine::GameObject>();
    EXPECT_EQ(RaisedClass([&] { m_Menu->HideScreen(); }), "System.NullReferenceException");
}

TEST_F(MainMenuTest, OpenLinkOpensTheFirstAddressThroughTheEngineThenTheSecondThroughTheBridge)
{
    // Both routes write to the same list, so this one comparison proves the order as well as the
    // two addresses.
    m_Menu->OpenLink();
    EXPECT_EQ(EngineDoubles().calls,
              (std::vector<std::string>{std::string("url ") + texts::kMenuFirstLink, std::string("native ") + texts::kMenuSecondLink}));
}
} // namespace

namespace
{
using ImmediateGUIAnswersTest = screenstest::ScreensTest;

// The orbit cameras read the GUI's hot control through the managed GUI; it
// is what the engine's GUI state holds, and a missing GUI raises instead of
// crashing.
TEST_F(ImmediateGUIAnswersTest, TheHotControlAnswerReadsTheGUIsHotControl)
{
    Screens::GUIHotControl answer;
    // No GUI state exists yet, and the managed call has to turn that into an exception.
    EXPECT_EQ(screenstest::RaisedClass([&] { answer.HotControl(); }), "System.NullReferenceException");
    CreateGUIStates();
    GetGUIGlobalState()->hotControl = 7;
    EXPECT_EQ(answer.HotControl(), 7);
    // A second value shows that each call reads the state afresh and keeps no earlier answer.
    GetGUIGlobalState()->hotControl = 0;
    EXPECT_EQ(answer.HotControl(), 0);
    DestroyGUIStates();
}
} // namespace
