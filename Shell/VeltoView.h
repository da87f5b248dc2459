#pragma once

#include <cstdint>
#include <vector>

#include "Host/iOS/KeyCommand.h"
#include "Host/iOS/View.h"

// A view the engine renders into: its layer class is chosen once per
// process, by the rendering API (a GL layer for OpenGL ES; Metal layers do
// not exist here).
class VeltoRenderingView : public ios::View
{
public:
    VeltoRenderingView() = default;
    explicit VeltoRenderingView(const ios::Rect& frame) : ios::View(frame) {}

    static void InitializeForAPI(int api);
    // Whether InitializeForAPI has chosen the layer class.
    static bool HasLayerClass();

protected:
    ios::Ref<ios::Layer> MakeLayer() override;
};

// Views inside the engine view that follow its layout.
class VeltoViewLayoutObserver
{
public:
    virtual void OnVeltoUpdateViewLayout() = 0;

protected:
    ~VeltoViewLayoutObserver() = default;
};

// The engine view: reports its pixel size, content orientation and safe
// area to the engine and decides when the main display's surface is re-made.
class VeltoView : public VeltoRenderingView
{
public:
    // Sized to the main screen's bounds, at its scale factor.
    static ios::Ref<VeltoView> InitFromMainScreen();
    VeltoView() = default;
    explicit VeltoView(const ios::Rect& frame, double scaleFactor = 1.0);

    void LayoutSubviews() override;
    void SafeAreaInsetsDidChange() override;
    // Records the size (points) and reports it, the orientation corrected to
    // its aspect and the safe area to the engine.
    void OnUpdateSurfaceSize(const ios::Size& size);
    const ios::Size& SurfaceSize() const { return m_SurfaceSize; }
    bool ShouldRecreateView() const { return m_ShouldRecreateView; }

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
    // The desktop's wheel over the view: its steps and the pointer's place
    // go to the engine (VeltoSendScroll).
    void ScrollWheelMoved(const ios::Point& location, double dx, double dy) override;

    // The hardware keyboard (VeltoViewKeyboard.cpp). UIKit reports key
    // commands, presses only: the first command of a key reports it down, and
    // the frame that finds its last command more than half a second old
    // reports it up. No command is offered while the on-screen keyboard is
    // being edited (status 0, which it has from launch until its first
    // request ends), so typing goes to its text input.
    std::vector<ios::Ref<ios::KeyCommand>> KeyCommands() override;
    // The command list (126 key commands; the view offers none while the
    // on-screen keyboard edits), built on the first call and kept for the
    // process.
    static const std::vector<ios::Ref<ios::KeyCommand>>& CreateKeyboard();
    static bool IsValidCodeForButton(int32_t code) { return code > 0 && code < 128; }
    // The action of every command: the key's engine code reported down
    // unless it is held already, its time renewed.
    static void HandleCommand(ios::KeyCommand& command);
    // Reports up, in key order, every key whose last command is more than 0.5
    // seconds old (once a frame).
    void ProcessKeyboard();
    // Forgets the pressed keys (tests).
    static void ResetPressedKeysForTests();

private:
    void InitImpl(double scaleFactor);
    void ReportSafeArea();

    ios::Size m_SurfaceSize;
    int m_ContentOrientation = 0;
    bool m_ViewIsRotating = false;
    bool m_ShouldRecreateView = false;
};
