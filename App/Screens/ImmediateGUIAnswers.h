#pragma once

#include "App/Frames/FrameEditorSeams.h"
#include "App/Screens/MainMenu.h"
#include "App/Screens/OrbitCameras.h"
#include "App/Screens/SwipeCarousel.h"

// The immediate-mode GUI's answers to the app's seams: a menu style's normal
// background, the carousel's image button, the frame editors' caption
// button and the GUI's hot control for the orbit cameras, each through the managed GUI (the current skin's button style;
// without a current skin the buttons are neither drawn nor clicked).
namespace Screens
{
class GUIStyleBackgrounds final : public MenuStyleBackgrounds
{
public:
    // A VeltoEngine.GUIStyle's normal state shows the texture; any other
    // object is left alone.
    void SetNormalBackground(managed::Object* style, VeltoEngine::Texture2D* texture) override;
};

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

// Installs the four for the life of the process (the player does this when
// the managed services start).
void InstallImmediateGUIAnswers();
} // namespace Screens
