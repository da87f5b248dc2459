/*
 * Tests the camera options panel by running its GUI pass against a scripted GUI and comparing the
 * written transcript and the camera's fields. ScriptedPanelGUI stands in through the seam: it
 * notes each control as a line of text and returns the answers a test has set. The usual path is
 * to set answers or open groups, call Pass, then look at the lines, the panel and the camera.
 * Answers stay set until a test replaces them, so they apply again in each later pass.
 */
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "App/Screens/CameraOptionsPanel.h"
#include "App/Screens/ConfigurableOrbitCamera.h"
#include "App/Screens/OptionsPanelGUI.h"
#include "App/Screens/ScreensTexts.h"
#include "App/Screens/Tests/ScreensTestSupport.h"
#include "Runtime/SceneManager/SceneManager.h"

namespace
{
using managed::Ref;
using Screens::CameraOptionsPanel;
using Screens::ConfigurableOrbitCamera;
using screenstest::CountOf;
using screenstest::RaisedClass;
namespace texts = Screens::ScreensTexts;

// The %g form drops trailing zeros, which is why expected lines read 0.9 or 25 rather than
// 0.900000.
std::string PanelNumber(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
    return text;
}

// An immediate-mode GUI that writes down what the panel draws, one line a
// control, and answers as a user would: a control takes the answer set for
// its caption (a heading's own text, a row's caption label), a button the
// press set for its text.
class ScriptedPanelGUI final : public Screens::OptionsPanelGUI
{
public:
    bool Button(VeltoEngine::Rect r, const char* text) override
    {
        // Box with one argument is the private formatter below, not the control of the same name
        // that takes a text.
        Note("button " + Box(r) + " " + text);
        return pressed.count(text) != 0;
    }
    void Box(VeltoEngine::Rect r, const char* text) override { Note("box " + Box(r) + " '" + text + "'"); }
    void BeginArea(VeltoEngine::Rect r) override { Note("area " + Box(r)); }
    void EndArea() override { Note("end area"); }
    VeltoEngine::Vector2 BeginScrollView(VeltoEngine::Vector2 position) override
    {
        // Notes the position the panel passed in but returns scrollTo, so the new position shows
        // in the transcript one pass later.
        Note("scroll " + PanelNumber(position.x) + "," + PanelNumber(position.y));
        return scrollTo;
    }
    void EndScrollView() override { Note("end scroll"); }
    bool Toggle(bool value, const char* text, float width) override
    {
        // A heading brings its own text; a toggle in a row has an empty one and takes the caption
        // of the label before it.
        const std::string caption = *text != '\0' ? text : m_Caption;
        Note("toggle " + caption + (value ? " on" : " off") + Width(width));
        auto answer = toggles.find(caption);
        // Without a set answer the value passed in comes back, as from a control the user did not
        // touch.
        return answer != toggles.end() ? answer->second : value;
    }
    void Label(const char* text, float width) override
    {
        // Only the first label in a row becomes the caption, so a value label after the slider
        // does not replace it.
        if (m_InRow && m_Caption.empty())
            m_Caption = text;
        Note("label " + std::string(text) + Width(width));
    }
    float HorizontalSlider(float value, float left, float right, float width) override
    {
        // The line holds the value before the move, because it is written before the answer is
        // looked up.
        Note("slider " + m_Caption + " " + PanelNumber(value) + " in " + PanelNumber(left) + ".." + PanelNumber(right) + Width(width));
        auto answer = sliders.find(m_Caption);
        return answer != sliders.end() ? answer->second : value;
    }
    void Space(float pixels) override { Note("space " + PanelNumber(pixels)); }
    void BeginHorizontal() override
    {
        // The caption is cleared at both ends of a row, so a control never takes one left over
        // from another row.
        m_InRow = true;
        m_Caption.clear();
    }
    void EndHorizontal() override
    {
        m_InRow = false;
        m_Caption.clear();
    }
    // Exactly this grey at full alpha counts as dimmed; another colour, such as white, ends the
    // dimming for the lines that follow.
    void SetColor(VeltoEngine::Color c) override { m_Dimmed = c.r == 0.5f && c.g == 0.5f && c.b == 0.5f && c.a == 1.0f; }

    // The lines of the controls whose caption is the text.
    std::vector<std::string> LinesOf(const std::string& caption) const
    {
        std::vector<std::string> found;
        // The endings keep a caption from matching a longer one that begins with it: the w starts
        // a width, and the o covers both on and off. A row gives two lines, its label first and
        // then its control.
        const std::string forms[] = {"label " + caption, "label " + caption + " w", "slider " + caption + " ", "toggle " + caption + " o"};
        for (const std::string& line : lines)
            if (line == forms[0] || line.starts_with(forms[1]) || line.starts_with(forms[2]) || line.starts_with(forms[3]))
                found.push_back(line);
        return found;
    }

    std::vector<std::string> lines;
    std::map<std::string, float> sliders;
    std::map<std::string, bool> toggles;
    std::set<std::string> pressed;
    VeltoEngine::Vector2 scrollTo{0.0f, 0.0f};

private:
    static std::string Box(VeltoEngine::Rect r)
    {
        return PanelNumber(r.get_x()) + "," + PanelNumber(r.get_y()) + " " + PanelNumber(r.get_width()) + "x" + PanelNumber(r.get_height());
    }
    // A negative width stands for none given and leaves no trace in the line.
    static std::string Width(float width) { return width >= 0.0f ? " w" + PanelNumber(width) : ""; }
    void Note(const std::string& line) { lines.push_back(line + (m_Dimmed ? " (dim)" : "")); }

    std::string m_Caption;
    bool m_InRow = false;
    bool m_Dimmed = false;
};

class CameraOptionsPanelTest : public screenstest::ScreensTest
{
protected:
    // Holds the replacement GUI for the length of one test; SetUp installs m_GUI in it.
    Seam<Screens::OptionsPanelGUI>::ScopedOverride m_OptionsPanelGUISeam;
    void SetUp() override
    {
        ScreensTest::SetUp();
        m_OptionsPanelGUISeam.Install(&m_GUI);
        GameObject& object = MakeGameObject("Orbit");
        AddCamera(object);
        m_Camera = AddComponent<ConfigurableOrbitCamera>(object);
        m_Panel = AddComponent<CameraOptionsPanel>(MakeGameObject("Panel"));
        // The panel finds its camera only through this field, which one test clears to see the
        // failure.
        m_Panel->camera = m_Camera;
    }
    void TearDown() override
    {
        ScreensTest::TearDown();
    }
    // One GUI pass from a clean transcript.
    void Pass()
    {
        m_GUI.lines.clear();
        // OnGUI is called directly, so Update does not run and the signs derived from the flags
        // stay as they were.
        m_Panel->OnGUI();
    }
    void OpenEverything()
    {
        // Sets the fields themselves, without heading answers, so the groups are open from the
        // first pass and the height already counts them.
        m_Panel->mainGroupOpen = m_Panel->inputGroupOpen = m_Panel->thirdGroupOpen = true;
        m_Panel->autoRotationGroupOpen = m_Panel->spinGroupOpen = m_Panel->collisionGroupOpen = true;
    }

    ScriptedPanelGUI m_GUI;
    Ref<ConfigurableOrbitCamera> m_Camera;
    Ref<CameraOptionsPanel> m_Panel;
};

TEST_F(CameraOptionsPanelTest, AClosedPanelIsTheReloadButtonABoxAndSixHeadingsInAScrollView)
{
    EXPECT_EQ(m_Panel->labelWidth, 80);
    EXPECT_EQ(m_Panel->sliderWidth, 180);
    m_GUI.scrollTo = VeltoEngine::Vector2(0.0f, 35.0f);
    Pass();
    // Each heading is followed by a space of 4, with a space of 8 between groups and none after
    // the last. The area lies 2 pixels inside the box on each side: 340 by 204 becomes 336 by 200.
    const std::vector<std::string> expected = {
        "button 919,5 100x50 Reload",
        "box 10,10 340x204 ''",
        "area 12,12 336x200",
        "scroll 0,0",
        "toggle Orbit off",
        "space 4",
        "space 8",
        "toggle Input off",
        "space 4",
        "space 8",
        "toggle More input off",
        "space 4",
        "space 8",
        "toggle Auto-rotate off",
        "space 4",
        "space 8",
        "toggle Hold to spin off",
        "space 4",
        "space 8",
        "toggle Collision off",
        "space 4",
        "end scroll",
        "end area",
    };
    EXPECT_EQ(m_GUI.lines, expected);
    EXPECT_EQ(m_Panel->panelHeight, 204);
    // The transcript above shows 0,0, the position before the pass; the 35 returned by the GUI is
    // stored for the next one.
    EXPECT_EQ(m_Panel->scrollPosition.y, 35.0f) << "the scroll view's position is kept";
}

TEST_F(CameraOptionsPanelTest, ThePanelGrowsWithTheOpenGroupsAndIsCutToTheScreen)
{
    const struct
    {
        const char* what;
        bool main, input, third, autoRotation, spin, collision;
        int32_t height;
        const char* box;
        const char* area;
    } cases[] = {
        {"all closed", false, false, false, false, false, false, 204, "box 10,10 340x204 ''", "area 12,12 336x200"},
        {"main", true, false, false, false, false, false, 774, "box 10,10 340x748 ''", "area 12,12 336x744"},
        {"input", false, true, false, false, false, false, 334, "box 10,10 340x334 ''", "area 12,12 336x330"},
        {"third and collision", false, false, true, false, false, true, 324, "box 10,10 340x324 ''", "area 12,12 336x320"},
        {"auto-rotation and spin", false, false, false, true, true, false, 384, "box 10,10 340x384 ''", "area 12,12 336x380"},
        {"everything", true, true, true, true, true, true, 1204, "box 10,10 340x748 ''", "area 12,12 336x744"},
    };
    for (const auto& c : cases)
    {
        m_Panel->mainGroupOpen = c.main;
        m_Panel->inputGroupOpen = c.input;
        m_Panel->thirdGroupOpen = c.third;
        m_Panel->autoRotationGroupOpen = c.autoRotation;
        m_Panel->spinGroupOpen = c.spin;
        m_Panel->collisionGroupOpen = c.collision;
        Pass();
        EXPECT_EQ(m_Panel->panelHeight, c.height) << c.what;
        // The box and the area are the second and third lines, after the reload button, so the
        // indexes below need at least three.
        ASSERT_GE(m_GUI.lines.size(), 3u);
        EXPECT_EQ(m_GUI.lines[1], c.box) << c.what;
        EXPECT_EQ(m_GUI.lines[2], c.area) << c.what;
    }
}

TEST_F(CameraOptionsPanelTest, HeadingTogglesOpenAndCloseTheirGroups)
{
    // The answers open both groups during the first pass and keep them open in the second.
    m_GUI.toggles = {{texts::kPanelMainGroup, true}, {texts::kPanelSpinGroup, true}};
    Pass();
    EXPECT_TRUE(m_Panel->mainGroupOpen);
    EXPECT_TRUE(m_Panel->spinGroupOpen);
    EXPECT_FALSE(m_Panel->inputGroupOpen);
    EXPECT_EQ(m_Panel->panelHeight, 204) << "the height is taken before the groups are drawn";
    EXPECT_EQ(m_GUI.LinesOf(texts::kPanelXSpeed).size(), 2u) << "the rows follow their heading in the same pass";
    Pass();
    // 204 closed, plus 570 for the main group and 100 for the spin group.
    EXPECT_EQ(m_Panel->panelHeight, 874);
    // Replaces the whole map, so the spin heading has no answer now and keeps its open state.
    m_GUI.toggles = {{texts::kPanelMainGroup, false}};
    Pass();
    EXPECT_FALSE(m_Panel->mainGroupOpen);
    // One more pass is needed, since the transcript has to come from a pass that began with the
    // group closed.
    Pass();
    EXPECT_TRUE(m_GUI.LinesOf(texts::kPanelXSpeed).empty());
}

TEST_F(CameraOptionsPanelTest, SlidersShowTheCameraValuesInTheirRangesAndWriteTheMovedValuesBack)
{
    OpenEverything();
    Pass();
    // The values are the camera's defaults. A dim ending marks a row whose switch is off by
    // default: the yaw offset is dimmed, while the pitch minimum is not.
    const struct
    {
        const char* caption;
        const char* shown;
    } rows[] = {
        {texts::kPanelXSpeed, "slider X speed 1 in 0..2 w180"},
        {texts::kPanelZoomSpeed, "slider Zoom speed 5 in 0..50 w180"},
        {texts::kPanelXDamping, "slider X damping 0.9 in 0.01..0.99 w180"},
        {texts::kPanelValue, "slider Value 0.1 in 0.01..1 w180"},
        {texts::kPanelMinDistance, "slider Min distance 5 in 1..50 w180"},
        {texts::kPanelMaxDistance, "slider Max distance 25 in 1..50 w180"},
        {texts::kPanelYawOffset, "slider Yaw offset 0 in 0..360 w180 (dim)"},
        {texts::kPanelPitchMin, "slider Pitch min -60 in -180..180 w180"},
        {texts::kPanelAutoRotateSpeed, "slider Rotate speed 0.1 in 0.01..20 w180 (dim)"},
        {texts::kPanelSpinSpeedCap, "slider Spin cap 3 in 0.01..5 w180 (dim)"},
        {texts::kPanelCollisionRadius, "slider Radius 0.25 in 0.01..1 w180 (dim)"},
    };
    for (const auto& r : rows)
    {
        const std::vector<std::string> lines = m_GUI.LinesOf(r.caption);
        ASSERT_EQ(lines.size(), 2u) << r.caption << ": its caption label and its slider";
        // Entry 0 is the caption label, entry 1 the slider.
        EXPECT_EQ(lines[1], r.shown);
    }

    // Yaw offset, rotate speed, spin cap and radius are dimmed at this point, so their writes also
    // show that dimming does not block a row.
    m_GUI.sliders = {{texts::kPanelXSpeed, 1.5f},         {texts::kPanelYSpeed, 0.25f},         {texts::kPanelZoomSpeed, 12.0f},
                     {texts::kPanelXDamping, 0.5f},       {texts::kPanelYDamping, 0.75f},       {texts::kPanelValue, 0.5f},
                     {texts::kPanelYawOffset, 90.0f},     {texts::kPanelPitchOffset, 45.0f},    {texts::kPanelAutoRotateSpeed, 4.0f},
                     {texts::kPanelSpinSpeedCap, 2.5f},   {texts::kPanelCollisionRadius, 0.5f}};
    Pass();
    const ConfigurableOrbitCamera& c = *m_Camera;
    EXPECT_EQ(c.xSpeed, 1.5f);
    EXPECT_EQ(c.ySpeed, 0.25f);
    EXPECT_EQ(c.zoomSpeed, 12.0f);
    EXPECT_EQ(c.xDamping, 0.5f);
    EXPECT_EQ(c.yDamping, 0.75f);
    EXPECT_EQ(c.panelValue, 0.5f);
    EXPECT_EQ(c.yawOffset, 90.0f);
    EXPECT_EQ(c.pitchOffset, 45.0f);
    EXPECT_EQ(c.autoRotateSpeed, 4.0f);
    EXPECT_EQ(c.spinSpeedCap, 2.5f);
    EXPECT_EQ(c.collisionRadius, 0.5f);
    // Each value label shows the value the slider gave, in two decimals.
    const std::vector<std::string> speed = m_GUI.LinesOf(texts::kPanelXSpeed);
    // The slider's line still shows the old value 1, and the label right after it already shows
    // the new one as 1.50.
    const auto at = std::find(m_GUI.lines.begin(), m_GUI.lines.end(), speed[1]);
    ASSERT_NE(at, m_GUI.lines.end());
    EXPECT_EQ(*(at + 1), "label 1.50");
}

TEST_F(CameraOptionsPanelTest, RangesStayOrderedAMinimumDraggedAboveItsMaximumStopsThere)
{
    m_Panel->mainGroupOpen = true;
    // Each limit is tried past its partner and inside it for distance, and past it for yaw and
    // pitch: a minimum distance of 40 stops at the maximum of 25, while 12 is kept. The last case
    // shows that a pitch maximum of 170 is allowed.
    const struct
    {
        const char* caption;
        float dragged;
        float ConfigurableOrbitCamera::*field;
        float stored;
    } cases[] = {
        {texts::kPanelMinDistance, 40.0f, &ConfigurableOrbitCamera::minDistance, 25.0f},
        {texts::kPanelMinDistance, 12.0f, &ConfigurableOrbitCamera::minDistance, 12.0f},
        {texts::kPanelMaxDistance, 2.0f, &ConfigurableOrbitCamera::maxDistance, 5.0f},
        {texts::kPanelMaxDistance, 30.0f, &ConfigurableOrbitCamera::maxDistance, 30.0f},
        {texts::kPanelYawMin, 100.0f, &ConfigurableOrbitCamera::yawMin, 60.0f},
        {texts::kPanelYawMax, -100.0f, &ConfigurableOrbitCamera::yawMax, -60.0f},
        {texts::kPanelPitchMin, 90.0f, &ConfigurableOrbitCamera::pitchMin, 60.0f},
        {texts::kPanelPitchMax, -170.0f, &ConfigurableOrbitCamera::pitchMax, -60.0f},
        {texts::kPanelPitchMax, 170.0f, &ConfigurableOrbitCamera::pitchMax, 170.0f},
    };
    for (const auto& c : cases)
    {
        // The panel writes into the shared camera, so its six limits are put back to a new
        // camera's values before each case; otherwise a stop of one case would move the limit of
        // the next.
        ConfigurableOrbitCamera fresh;
        ConfigurableOrbitCamera& camera = *m_Camera;
        camera.minDistance = fresh.minDistance;
        camera.maxDistance = fresh.maxDistance;
        camera.yawMin = fresh.yawMin;
        camera.yawMax = fresh.yawMax;
        camera.pitchMin = fresh.pitchMin;
        camera.pitchMax = fresh.pitchMax;
        m_GUI.sliders = {{c.caption, c.dragged}};
        Pass();
        EXPECT_EQ(camera.*(c.field), c.stored) << c.caption << " dragged to " << c.dragged;
    }
}

TEST_F(CameraOptionsPanelTest, RowsAfterAnOffSwitchAreDimmedYetStillWork)
{
    OpenEverything();
    // Switching this off is what dims permit B and toggle E in the table below, while permit C,
    // the switch of another part, stays bright.
    m_Camera->spinPermitA = false;
    m_GUI.sliders = {{texts::kPanelYawMin, -30.0f}};
    Pass();
    EXPECT_EQ(m_Camera->yawMin, -30.0f) << "a dimmed row still writes";
    const struct
    {
        const char* caption;
        bool dimmed;
    } rows[] = {
        {texts::kPanelYawLimit, false},   {texts::kPanelYawMin, true},        {texts::kPanelYawOffset, true},      {texts::kPanelPitchLimit, false},
        {texts::kPanelPitchMin, false},   {texts::kPanelInvertX, false},      {texts::kPanelPermitA, false},       {texts::kPanelPermitB, true},
        {texts::kPanelToggleE, true},     {texts::kPanelPermitC, false},      {texts::kPanelInvertAutoRotate, true}, {texts::kPanelHoldToSpin, false},
        {texts::kPanelCollision, false},  {texts::kPanelCollisionRadius, true},
    };
    for (const auto& r : rows)
    {
        const std::vector<std::string> lines = m_GUI.LinesOf(r.caption);
        ASSERT_EQ(lines.size(), 2u) << r.caption;
        // Looks at the control's line rather than its label. A switch itself is never dimmed by
        // being off; only the rows that depend on it are.
        EXPECT_EQ(lines[1].ends_with(" (dim)"), r.dimmed) << lines[1];
    }
    EXPECT_FALSE(m_GUI.lines.back().ends_with(" (dim)")) << "the colour is white again at the end";

    m_GUI.toggles = {{texts::kPanelYawLimit, true}};
    Pass();
    EXPECT_TRUE(m_Camera->yawLimitOn);
    // The switch is drawn before its rows, so turning it on brightens them in the same pass.
    EXPECT_FALSE(m_GUI.LinesOf(texts::kPanelYawMin)[1].ends_with(" (dim)"));
}

TEST_F(CameraOptionsPanelTest, TogglesWriteTheFlagsAndTheSignsFollowAtTheNextRefresh)
{
    OpenEverything();
    // Both directions are covered: some flags are turned on, others off, and the pitch limit, on
    // by default, is switched off.
    m_GUI.toggles = {{texts::kPanelInvertX, true},      {texts::kPanelInvertY, true},    {texts::kPanelInvertZoom, true},
                     {texts::kPanelPermitA, false},     {texts::kPanelPermitB, false},   {texts::kPanelToggleD, false},
                     {texts::kPanelToggleE, true},      {texts::kPanelPermitC, true},    {texts::kPanelAutoRotate, true},
                     {texts::kPanelInvertAutoRotate, true}, {texts::kPanelHoldToSpin, true}, {texts::kPanelCollision, true},
                     {texts::kPanelPitchLimit, false}};
    Pass();
    const ConfigurableOrbitCamera& c = *m_Camera;
    EXPECT_TRUE(c.invertX && c.invertY && c.invertZoom);
    EXPECT_FALSE(c.spinPermitA || c.spinPermitB || c.panelToggleD || c.pitchLimitOn);
    EXPECT_TRUE(c.panelToggleE && c.spinPermitC && c.autoRotate && c.invertAutoRotate && c.holdToSpin && c.collisionOn);
    // The pass stores the flag only; the sign stays 1 until Update works it out again as -1.
    EXPECT_EQ(c.xSign, 1) << "not before the refresh";
    EXPECT_EQ(c.autoRotateSign, 1);
    m_Panel->Update();
    EXPECT_EQ(c.xSign, -1);
    EXPECT_EQ(c.ySign, -1);
    EXPECT_EQ(c.zoomSign, -1);
    EXPECT_EQ(c.autoRotateSign, -1);
    // Update writes no lines, so this is still the pass above. The caption is a label without a
    // control and gives one line instead of two.
    EXPECT_EQ(m_GUI.LinesOf(texts::kPanelSpinCaption), std::vector<std::string>{"label Hold the spin key to spin"});
}

TEST_F(CameraOptionsPanelTest, TheReloadButtonLoadsTheActiveSceneAgainByItsBuildIndex)
{
    // The reload button asks for the active scene, so the scene manager and a scene have to exist
    // before the first pass.
    InitSceneManager();
    GetSceneManager().CreateScene(0);
    {
        // This capture ends with its block, so the one further down counts only the messages of
        // the pressed pass.
        LogCapture log;
        Pass();
        EXPECT_EQ(log.Count(), 0u) << "not pressed: nothing loads";
    }
    // A scene made in code has no build index: the request by index alone
    // reaches the scene manager, which refuses it.
    m_GUI.pressed = {texts::kPanelReload};
    LogCapture log;
    Pass();
    // The single message has to be there before it is read by index.
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Messages()[0], "Cannot load scene: Invalid scene name (empty string) and invalid build index -1");
    EXPECT_EQ(m_GUI.lines[1], "box 10,10 340x204 ''") << "the pass goes on";
    CleanupSceneManager();
}

TEST_F(CameraOptionsPanelTest, WithoutACameraTheButtonAndTheBoxAreDrawnBeforeTheFirstRowFails)
{
    m_Panel->camera = nullptr;
    Pass();
    // The same 23 lines as a closed panel with a camera: six headings with their spaces, the
    // button, the box, and the starts and ends of the area and the scroll view.
    EXPECT_EQ(m_GUI.lines.size(), 23u) << "closed groups read no camera";
    m_Panel->mainGroupOpen = true;
    // OnGUI is called without Pass here so that RaisedClass can catch the error, and the
    // transcript is cleared by hand.
    m_GUI.lines.clear();
    EXPECT_EQ(RaisedClass([&] { m_Panel->OnGUI(); }), "System.NullReferenceException");
    ASSERT_GE(m_GUI.lines.size(), 5u);
    EXPECT_EQ(m_GUI.lines[0], "button 919,5 100x50 Reload");
    // The height comes from the open groups alone, so even without a camera the box is drawn at
    // its cut size of 748.
    EXPECT_EQ(m_GUI.lines[1], "box 10,10 340x748 ''");
    EXPECT_EQ(m_GUI.lines.back(), "space 4") << "after the main heading";
    // The signs are read from and written to the camera, so refreshing them fails in the same way.
    EXPECT_EQ(RaisedClass([&] { m_Panel->RefreshSigns(); }), "System.NullReferenceException");
}

TEST_F(CameraOptionsPanelTest, WithoutAnImmediateModeGUIThePassChangesNothing)
{
    // Installing null brings back the seam's default object, so m_GUI gets no more calls.
    m_OptionsPanelGUISeam.Install(nullptr);
    OpenEverything();
    m_Panel->scrollPosition = VeltoEngine::Vector2(3.0f, 4.0f);
    m_Panel->OnGUI();
    // The height is still worked out, since it depends on the open groups and not on what the GUI
    // answers.
    EXPECT_EQ(m_Panel->panelHeight, 1204);
    // The values checked from here on would change if the default GUI returned zeros or false
    // instead of what it was passed.
    EXPECT_EQ(m_Panel->scrollPosition.y, 4.0f);
    EXPECT_EQ(m_Camera->xSpeed, 1.0f);
    EXPECT_EQ(m_Camera->maxDistance, 25.0f);
    EXPECT_TRUE(m_Panel->mainGroupOpen);
}
} // namespace
