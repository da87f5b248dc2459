#pragma once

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

    // Hardware-keyboard input that arrived since the last frame.
    void ProcessKeyboard() {}

private:
    void InitImpl(double scaleFactor);
    void ReportSafeArea();

    ios::Size m_SurfaceSize;
    int m_ContentOrientation = 0;
    bool m_ViewIsRotating = false;
    bool m_ShouldRecreateView = false;
};
