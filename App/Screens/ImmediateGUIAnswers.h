#pragma once

#include "App/Frames/FrameEditorSeams.h"
#include "App/Screens/OptionsPanelGUI.h"
#include "App/Screens/OrbitCameras.h"
#include "App/Screens/SmallBehaviours.h"
#include "App/Screens/SwipeCarousel.h"

// The immediate-mode GUI's answers to the app's seams: the carousel's image
// button, the frame editors' caption button, the GUI's hot control for the
// orbit cameras and the camera options panel's controls, each through the
// managed GUI and its automatic layout (the current skin's styles; without a
// current skin nothing is drawn, no button is clicked and every control
// gives its value back).
namespace Screens
{
class GUICarouselButtons final : public CarouselButtons
{
public:
    bool ImageButton(VeltoEngine::Rect position, VeltoEngine::Texture* image) override;
};

class GUIImmediateButtons final : public Frames::ImmediateButtons
{
public:
    bool Button(VeltoEngine::Rect position, managed::String* caption) override;
};

class GUIHotControl final : public GuiHotControl
{
public:
    // GUIUtility.hotControl.
    int32_t HotControl() override;
};

class GUIOptionsPanel final : public OptionsPanelGUI
{
public:
    bool Button(VeltoEngine::Rect position, const char* text) override;
    void Box(VeltoEngine::Rect position, const char* text) override;
    void BeginArea(VeltoEngine::Rect screenRect) override;
    void EndArea() override;
    VeltoEngine::Vector2 BeginScrollView(VeltoEngine::Vector2 scrollPosition) override;
    void EndScrollView() override;
    bool Toggle(bool value, const char* text, float width) override;
    void Label(const char* text, float width) override;
    float HorizontalSlider(float value, float leftValue, float rightValue, float width) override;
    void Space(float pixels) override;
    void BeginHorizontal() override;
    void EndHorizontal() override;
    void SetColor(VeltoEngine::Color color) override;
};

// The data-path label: GUI.Label with the current skin's label style.
class GUIDataPathLabel final : public DataPathLabelGUI
{
public:
    void Label(VeltoEngine::Rect position, managed::String* text) override;
};

// Installs the five for the life of the process (the player does this when
// the managed services start).
void InstallImmediateGUIAnswers();
} // namespace Screens
