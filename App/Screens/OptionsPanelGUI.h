#pragma once

#include "Runtime/Utilities/Seam.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Vector.h"

// The immediate-mode GUI calls the camera options panel makes: buttons,
// boxes, a layout area with a scroll view, laid-out toggles, labels,
// horizontal sliders, spaces, horizontal groups and the GUI colour. Rectangles
// are pixels from the top left; a width below 0 is no width option. The
// immediate-mode GUI module answers through an installed implementation;
// until one is installed nothing is drawn, no button is pressed and every
// control gives its value back unchanged.
namespace Screens
{
class OptionsPanelGUI
{
public:
    virtual ~OptionsPanelGUI() = default;
    // True in the pass in which the button was clicked.
    virtual bool Button(VeltoEngine::Rect position, const char* text) = 0;
    virtual void Box(VeltoEngine::Rect position, const char* text) = 0;
    virtual void BeginArea(VeltoEngine::Rect screenRect) = 0;
    virtual void EndArea() = 0;
    // The new scroll position.
    virtual VeltoEngine::Vector2 BeginScrollView(VeltoEngine::Vector2 scrollPosition) = 0;
    virtual void EndScrollView() = 0;
    // The new value.
    virtual bool Toggle(bool value, const char* text, float width) = 0;
    virtual void Label(const char* text, float width) = 0;
    // The new value.
    virtual float HorizontalSlider(float value, float leftValue, float rightValue, float width) = 0;
    virtual void Space(float pixels) = 0;
    virtual void BeginHorizontal() = 0;
    virtual void EndHorizontal() = 0;
    // Tints the controls drawn after it.
    virtual void SetColor(VeltoEngine::Color color) = 0;
};

// The installed implementation, or the one of the absent module; null
// restores that. The caller keeps the object alive while it is installed.
VELTO_SEAM_DEFAULT(OptionsPanelGUI, GetOptionsPanelGUI, "")
} // namespace Screens
