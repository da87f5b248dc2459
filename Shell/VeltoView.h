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
    // An interface rotation from one orientation to another begins: the
    // content orientation turns with it (or becomes the target when the
    // source is unknown). DidRotate ends it, re-making the surface when the
    // surface code asked for it meanwhile.
    void WillRotateToOrientation(int orientation, int fromOrientation);
    void DidRotate();
    bool IsRotating() const { return m_ViewIsRotating; }
    void RecreateRenderingSurfaceIfNeeded();
    void RecreateRenderingSurface();
    // Every touch callback goes to the engine's touch slots unchanged (each
    // touch carries its own phase); the responder chain never sees them.
    void TouchesBegan(const ios::TouchSet& touches, ios::Event* event) override;
    void TouchesMoved(const ios::TouchSet& touches, ios::Event* event) override;
    void TouchesEnded(const ios::TouchSet& touches, ios::Event* event) override;
    void TouchesCancelled(const ios::TouchSet& touches, ios::Event* event) override;

    // Hardware-keyboard input that arrived since the last frame.
    void ProcessKeyboard() {}

private:
    int m_ContentOrientation = 0;
    bool m_ViewIsRotating = false;
    bool m_ShouldRecreateView = false;
};
