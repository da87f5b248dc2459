/*
 * Draws the camera settings through a replaceable GUI interface and takes each control's return
 * value as the new setting. OnGUI sizes the panel, draws the group headings and calls the group
 * methods of the open ones; those build their rows from SliderRow and ToggleRow and assign the
 * results to the camera at once. Colour is state shared through the GUI: a group that dims its
 * dependent rows turns it white again before it ends. With no GUI installed, a substitute hands
 * every value back as it came.
 */
#include "App/Screens/CameraOptionsPanel.h"

#include <algorithm>
#include <cstdio>

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Screens/OptionsPanelGUI.h"
#include "App/Screens/ScreensKit.h"
#include "App/Screens/ScreensTexts.h"
#include "ScriptingApi/Core/ResourcesAndScenes.h"
#include "ScriptingApi/Core/Screen.h"

namespace Screens
{
using VeltoEngine::Color;
using VeltoEngine::Rect;
namespace texts = ScreensTexts;

namespace
{
// What the panel draws while no immediate-mode GUI is installed: nothing.
class AbsentOptionsPanelGUI final : public OptionsPanelGUI
{
public:
    // The button reports no press and each value control returns its input, so callers can store
    // the results without asking whether a GUI exists.
    bool Button(Rect, const char*) override { return false; }
    void Box(Rect, const char*) override {}
    void BeginArea(Rect) override {}
    void EndArea() override {}
    VeltoEngine::Vector2 BeginScrollView(VeltoEngine::Vector2 scrollPosition) override { return scrollPosition; }
    void EndScrollView() override {}
    bool Toggle(bool value, const char*, float) override { return value; }
    void Label(const char*, float) override {}
    float HorizontalSlider(float value, float, float, float) override { return value; }
    void Space(float) override {}
    void BeginHorizontal() override {}
    void EndHorizontal() override {}
    void SetColor(Color) override {}
};

AbsentOptionsPanelGUI s_AbsentOptionsPanelGUI;

constexpr Color kPanelDimmed(0.5f, 0.5f, 0.5f, 1.0f);
constexpr Color kPanelWhite(1.0f, 1.0f, 1.0f, 1.0f);
constexpr float kPanelNoWidth = -1.0f;

// Only the colour changes: dimmed rows still take input and are still written to the camera. The
// colour holds for everything drawn until PanelWhite, and a true argument does not restore it, so
// calls in a row add up.
void PanelDimUnless(bool on)
{
    if (!on)
        GetOptionsPanelGUI().SetColor(kPanelDimmed);
}

void PanelWhite()
{
    GetOptionsPanelGUI().SetColor(kPanelWhite);
}

// A group's heading toggle with its spaces; true when the group is open.
bool PanelHeading(bool open, const char* caption, float before)
{
    OptionsPanelGUI& gui = GetOptionsPanelGUI();
    if (before > 0.0f)
        gui.Space(before);
    // The toggle returns the state after a click, so the caller draws or skips the group's rows in
    // this same pass.
    open = gui.Toggle(open, caption, kPanelNoWidth);
    gui.Space(4.0f);
    return open;
}
} // namespace

// The argument is not read; its type alone selects this overload. The returned object is static,
// so the reference stays valid between passes.
OptionsPanelGUI& SeamDefault(const OptionsPanelGUI*)
{
    return s_AbsentOptionsPanelGUI;
}

void CameraOptionsPanel::Describe(managed::ClassBuilder<CameraOptionsPanel>& d)
{
    using namespace managed;
    using P = CameraOptionsPanel;
    d.Name(kScreensNamespace, "CameraOptionsPanel", kAppAssembly).Flags(kTypeSealed);
    // The quoted names are what the runtime registers; renaming a C++ member does not change them.
    d.Field("camera", &P::camera, kFieldPublic);
    d.Field("panelHeight", &P::panelHeight, kFieldPublic);
    d.Field("mainGroupOpen", &P::mainGroupOpen, kFieldPublic);
    d.Field("inputGroupOpen", &P::inputGroupOpen, kFieldPublic);
    d.Field("thirdGroupOpen", &P::thirdGroupOpen, kFieldPublic);
    d.Field("autoRotationGroupOpen", &P::autoRotationGroupOpen, kFieldPublic);
    d.Field("spinGroupOpen", &P::spinGroupOpen, kFieldPublic);
    d.Field("collisionGroupOpen", &P::collisionGroupOpen, kFieldPublic);
    d.Field("labelWidth", &P::labelWidth, kFieldPublic);
    d.Field("sliderWidth", &P::sliderWidth, kFieldPublic);
    d.Field("scrollPosition", &P::scrollPosition, kFieldPublic);
    // Registered by name although private, like OnGUI below, because the engine is what runs them.
    d.Method<&P::Update>("Update", kMethodPrivate);
    d.Method<&P::RefreshSigns>("RefreshSigns");
    d.Method<&P::OnGUI>("OnGUI", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(CameraOptionsPanel)

ConfigurableOrbitCamera& CameraOptionsPanel::Camera()
{
    // The group methods call this before their first row, so a missing camera raises before that
    // group draws or writes anything.
    if (!Posing::IsPresent(camera.Get()))
        managed::RaiseNullReferenceException();
    return *camera.Get();
}

void CameraOptionsPanel::RefreshSigns()
{
    Camera().RefreshSigns();
}

// Returns the slider's value instead of storing it, so that callers can bound it first. The number
// shown is the unbounded one: with a maximum distance of 10, a minimum dragged to 30 shows 30 in
// that pass, is stored as 10, and the next pass starts from 10.
float CameraOptionsPanel::SliderRow(const char* caption, float value, float left, float right)
{
    OptionsPanelGUI& gui = GetOptionsPanelGUI();
    gui.BeginHorizontal();
    gui.Label(caption, static_cast<float>(labelWidth));
    const float result = gui.HorizontalSlider(value, left, right, static_cast<float>(sliderWidth));
    char shown[32];
    // The output is cut to 31 characters and the terminator, however long the formatted value is.
    std::snprintf(shown, sizeof(shown), texts::kPanelValueFormat, static_cast<double>(result));
    gui.Label(shown, kPanelNoWidth);
    gui.EndHorizontal();
    return result;
}

bool CameraOptionsPanel::ToggleRow(const char* caption, bool value)
{
    OptionsPanelGUI& gui = GetOptionsPanelGUI();
    gui.BeginHorizontal();
    // The caption is a label of labelWidth, as in SliderRow, so that toggles and sliders start in
    // the same column.
    gui.Label(caption, static_cast<float>(labelWidth));
    const bool result = gui.Toggle(value, "", kPanelNoWidth);
    gui.EndHorizontal();
    return result;
}

void CameraOptionsPanel::MainGroup()
{
    ConfigurableOrbitCamera& c = Camera();
    c.xSpeed = SliderRow(texts::kPanelXSpeed, c.xSpeed, 0.0f, 2.0f);
    c.ySpeed = SliderRow(texts::kPanelYSpeed, c.ySpeed, 0.0f, 2.0f);
    c.zoomSpeed = SliderRow(texts::kPanelZoomSpeed, c.zoomSpeed, 0.0f, 50.0f);
    c.xDamping = SliderRow(texts::kPanelXDamping, c.xDamping, 0.01f, 0.99f);
    c.yDamping = SliderRow(texts::kPanelYDamping, c.yDamping, 0.01f, 0.99f);
    c.panelValue = SliderRow(texts::kPanelValue, c.panelValue, 0.01f, 1.0f);
    // Each end stops at the other instead of pushing it. With a range of 5 to 20, a minimum
    // dragged to 30 becomes 20, and a maximum dragged to 3 becomes 5. The second line uses the
    // minimum just stored, so the pair is in order after both. The yaw and pitch ranges work the
    // same way.
    c.minDistance = std::min(c.maxDistance, SliderRow(texts::kPanelMinDistance, c.minDistance, 1.0f, 50.0f));
    c.maxDistance = std::max(c.minDistance, SliderRow(texts::kPanelMaxDistance, c.maxDistance, 1.0f, 50.0f));
    c.yawLimitOn = ToggleRow(texts::kPanelYawLimit, c.yawLimitOn);
    PanelDimUnless(c.yawLimitOn);
    c.yawMin = std::min(c.yawMax, SliderRow(texts::kPanelYawMin, c.yawMin, -180.0f, 180.0f));
    c.yawMax = std::max(c.yawMin, SliderRow(texts::kPanelYawMax, c.yawMax, -180.0f, 180.0f));
    c.yawOffset = SliderRow(texts::kPanelYawOffset, c.yawOffset, 0.0f, 360.0f);
    // Needed before the pitch toggle, which would otherwise be drawn dimmed whenever the yaw limit
    // is off.
    PanelWhite();
    c.pitchLimitOn = ToggleRow(texts::kPanelPitchLimit, c.pitchLimitOn);
    PanelDimUnless(c.pitchLimitOn);
    c.pitchMin = std::min(c.pitchMax, SliderRow(texts::kPanelPitchMin, c.pitchMin, -180.0f, 180.0f));
    c.pitchMax = std::max(c.pitchMin, SliderRow(texts::kPanelPitchMax, c.pitchMax, -180.0f, 180.0f));
    c.pitchOffset = SliderRow(texts::kPanelPitchOffset, c.pitchOffset, 0.0f, 360.0f);
    PanelWhite();
    // These rows store just the flags; the direction signs follow at the next RefreshSigns, which
    // Update runs every frame.
    c.invertX = ToggleRow(texts::kPanelInvertX, c.invertX);
    c.invertY = ToggleRow(texts::kPanelInvertY, c.invertY);
    c.invertZoom = ToggleRow(texts::kPanelInvertZoom, c.invertZoom);
}

void CameraOptionsPanel::InputGroup()
{
    ConfigurableOrbitCamera& c = Camera();
    c.spinPermitA = ToggleRow(texts::kPanelPermitA, c.spinPermitA);
    PanelDimUnless(c.spinPermitA);
    c.spinPermitB = ToggleRow(texts::kPanelPermitB, c.spinPermitB);
    // Dimming is cumulative here: with A off and B on, this call changes nothing and the two rows
    // below stay dimmed from the call above. They are drawn white only when both are on.
    PanelDimUnless(c.spinPermitB);
    c.panelToggleD = ToggleRow(texts::kPanelToggleD, c.panelToggleD);
    c.panelToggleE = ToggleRow(texts::kPanelToggleE, c.panelToggleE);
    PanelWhite();
}

void CameraOptionsPanel::AutoRotationGroup()
{
    ConfigurableOrbitCamera& c = Camera();
    c.autoRotate = ToggleRow(texts::kPanelAutoRotate, c.autoRotate);
    PanelDimUnless(c.autoRotate);
    c.invertAutoRotate = ToggleRow(texts::kPanelInvertAutoRotate, c.invertAutoRotate);
    // The slider's range starts at 0.01, not 0; switching the rotation off is the toggle's part.
    c.autoRotateSpeed = SliderRow(texts::kPanelAutoRotateSpeed, c.autoRotateSpeed, 0.01f, 20.0f);
    PanelWhite();
}

void CameraOptionsPanel::SpinGroup()
{
    ConfigurableOrbitCamera& c = Camera();
    GetOptionsPanelGUI().Label(texts::kPanelSpinCaption, kPanelNoWidth);
    c.holdToSpin = ToggleRow(texts::kPanelHoldToSpin, c.holdToSpin);
    PanelDimUnless(c.holdToSpin);
    c.spinSpeedCap = SliderRow(texts::kPanelSpinSpeedCap, c.spinSpeedCap, 0.01f, 5.0f);
    PanelWhite();
}

void CameraOptionsPanel::CollisionGroup()
{
    ConfigurableOrbitCamera& c = Camera();
    c.collisionOn = ToggleRow(texts::kPanelCollision, c.collisionOn);
    PanelDimUnless(c.collisionOn);
    c.collisionRadius = SliderRow(texts::kPanelCollisionRadius, c.collisionRadius, 0.01f, 1.0f);
    PanelWhite();
}

void CameraOptionsPanel::OnGUI()
{
    OptionsPanelGUI& gui = GetOptionsPanelGUI();
    const float width = static_cast<float>(VeltoEngine::Screen::get_width());
    const float height = static_cast<float>(VeltoEngine::Screen::get_height());

    // Computed before the headings are drawn, so a group opened in this pass gets its room in the
    // next one. With the main and input groups open the height is 774 + 130 = 904; with all six
    // open it is 1204. A new row in a group needs its share added here.
    panelHeight = mainGroupOpen ? 774 : 204;
    panelHeight += (inputGroupOpen ? 130 : 0) + (thirdGroupOpen ? 40 : 0) + (autoRotationGroupOpen ? 80 : 0) + (spinGroupOpen ? 100 : 0) +
                   (collisionGroupOpen ? 80 : 0);

    // Placed from the right edge: on a 1920 wide screen it spans 1815 to 1915. The rest of the
    // pass still runs after a press.
    if (gui.Button(Rect(width - 105.0f, 5.0f, 100.0f, 50.0f), texts::kPanelReload))
    {
        const VeltoEngine::SceneManagement::Scene active = VeltoEngine::SceneManagement::SceneManager::GetActiveScene();
        VeltoEngine::SceneManagement::SceneManager::LoadSceneByIndexAndMode(active.get_buildIndex(),
                                                                      VeltoEngine::SceneManagement::LoadSceneMode::Single);
    }
    // Height is capped to leave 10 units below the box: a panel of 904 on a 720 high screen gets a
    // box of 700. The area inside is inset by 2 on each side, which makes it 696 high, and the
    // scroll view reaches the remaining rows.
    gui.Box(Rect(10.0f, 10.0f, 340.0f, std::min(static_cast<float>(panelHeight), height - 20.0f)), "");
    gui.BeginArea(Rect(12.0f, 12.0f, 336.0f, std::min(static_cast<float>(panelHeight - 4), height - 24.0f)));
    // The returned position is kept in the field, so the next pass continues from where the user
    // scrolled.
    scrollPosition = gui.BeginScrollView(scrollPosition);

    mainGroupOpen = PanelHeading(mainGroupOpen, texts::kPanelMainGroup, 0.0f);
    if (mainGroupOpen)
        MainGroup();
    inputGroupOpen = PanelHeading(inputGroupOpen, texts::kPanelInputGroup, 8.0f);
    if (inputGroupOpen)
        InputGroup();
    // This group has a single row, drawn right here without a group method. The camera is read
    // before the row is drawn, so a missing one raises first.
    thirdGroupOpen = PanelHeading(thirdGroupOpen, texts::kPanelThirdGroup, 8.0f);
    if (thirdGroupOpen)
        Camera().spinPermitC = ToggleRow(texts::kPanelPermitC, Camera().spinPermitC);
    autoRotationGroupOpen = PanelHeading(autoRotationGroupOpen, texts::kPanelAutoRotationGroup, 8.0f);
    if (autoRotationGroupOpen)
        AutoRotationGroup();
    spinGroupOpen = PanelHeading(spinGroupOpen, texts::kPanelSpinGroup, 8.0f);
    if (spinGroupOpen)
        SpinGroup();
    collisionGroupOpen = PanelHeading(collisionGroupOpen, texts::kPanelCollisionGroup, 8.0f);
    if (collisionGroupOpen)
        CollisionGroup();

    // Closed in the reverse order of opening, since the scroll view lies inside the area.
    gui.EndScrollView();
    gui.EndArea();
}
} // namespace Screens
