#pragma once

#include "App/Frames/FrameEditorSeams.h"
#include "App/Screens/OrbitCameras.h"
#include "App/Screens/SwipeCarousel.h"

// The immediate-mode GUI's answers to the app's seams: the carousel's image
// button, the frame editors' caption button and the GUI's hot control for
// the orbit cameras, each through the managed GUI (the current skin's button
// style; without a current skin the buttons are neither drawn nor clicked).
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

// Installs the three for the life of the process (the player does this when
// the managed services start).
void InstallImmediateGUIAnswers();
} // namespace Screens
