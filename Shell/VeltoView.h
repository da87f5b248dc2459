#pragma once

#include "Host/iOS/View.h"

// The engine view: the view the engine renders into. It keeps the content
// orientation the engine renders for; its rendering surface steps go to the
// shell's surface code (ShellSurfaceSteps), which the rendering views fill.
class VeltoView : public ios::View
{
public:
    // Sized to the main screen's bounds, at its scale.
    static ios::Ref<VeltoView> InitFromMainScreen();

    int ContentOrientation() const { return m_ContentOrientation; }
    void WillRotateToOrientation(int orientation, int fromOrientation);
    void DidRotate();
    void RecreateRenderingSurfaceIfNeeded();
    void RecreateRenderingSurface();
    // Hardware-keyboard input that arrived since the last frame.
    void ProcessKeyboard() {}

private:
    int m_ContentOrientation = 0;
    int m_PendingOrientation = 0;
};
