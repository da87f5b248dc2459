/*
 * Feeds the engine the view's pixel size, safe area, orientation and input, and keeps the main
 * display's surface in step with them. Layout and rotation work as a pair: LayoutSubviews only
 * marks the surface stale when the size changed, and DidRotate or RecreateRenderingSurfaceIfNeeded
 * carries out the remake. RecreateRenderingSurface gathers the settings, lets the plugin delegate
 * see them, swaps the surface and redraws without presenting. The rendering API has to be chosen
 * before a view's layer is made, because MakeLayer reads it at that moment.
 */
#include "Shell/VeltoView.h"

#include "Host/iOS/EAGL.h"
#include "Host/iOS/Geometry.h"
#include "Host/iOS/Screen.h"
#include "Host/iOS/Touch.h"
#include "PlatformDependent/rUderaVazuda/VeltoEntryFunctions.h"
#include "Shell/DisplayEngineServices.h"
#include "Shell/DisplayManager.h"
#include "Shell/GlesHelper.h"
#include "Shell/MetalHelper.h"
#include "Shell/OrientationSupport.h"
#include "Shell/RenderPluginDelegate.h"
#include "Shell/ShellState.h"
#include "Shell/VeltoAppController.h"

namespace
{
// Negative until InitializeForAPI runs. Until then HasLayerClass answers false and MakeLayer falls
// back to the plain view layer.
int s_RenderingViewLayerApi = -1;
} // namespace

void VeltoRenderingView::InitializeForAPI(int api)
{
    s_RenderingViewLayerApi = api;
}

bool VeltoRenderingView::HasLayerClass()
{
    return s_RenderingViewLayerApi >= 0;
}

ios::Ref<ios::Layer> VeltoRenderingView::MakeLayer()
{
    if (s_RenderingViewLayerApi == apiOpenGLES2 || s_RenderingViewLayerApi == apiOpenGLES3)
        return ios::MakeRef<ios::EAGLLayer>();
    if (s_RenderingViewLayerApi == apiMetal)
        return ios::MakeRef<MetalViewLayer>();
    return ios::View::MakeLayer();
}

ios::Ref<VeltoView> VeltoView::InitFromMainScreen()
{
    ios::Screen* screen = ios::Screen::Main();
    return ios::MakeRef<VeltoView>(screen->Bounds(), ScreenScaleFactor(screen));
}

VeltoView::VeltoView(const ios::Rect& frame, double scaleFactor) : VeltoRenderingView(frame)
{
    InitImpl(scaleFactor);
}

void VeltoView::InitImpl(double scaleFactor)
{
    SetMultipleTouchEnabled(true);
    SetExclusiveTouch(true);
    // The scale has to be set before the size is reported, because OnUpdateSurfaceSize and
    // ReportSafeArea multiply by ContentScaleFactor.
    SetContentScaleFactor(scaleFactor);
    OnUpdateSurfaceSize(Bounds().size);
}

void VeltoView::OnUpdateSurfaceSize(const ios::Size& size)
{
    m_SurfaceSize = size;
    const double scale = ContentScaleFactor();
    // Fractions of a pixel are cut off, not rounded: 375 points at scale 2 give 750, and 100.7
    // points at scale 2 give 201.
    const int width = static_cast<int>(static_cast<unsigned>(size.width * scale));
    const int height = static_cast<int>(static_cast<unsigned>(size.height * scale));
    // The engine gets the current orientation and its answer replaces it, so a later rotation
    // starts from the corrected value.
    m_ContentOrientation = VeltoReportViewResize(width, height, m_ContentOrientation);
    ReportSafeArea();
}

// Turns the insets, in points from each edge, into a pixel rectangle whose origin is the lower
// left corner; hence the bottom inset, not the top one, gives y. With bounds of 375 by 812, insets
// of 44 at the top and 34 at the bottom and scale 3, the result is x 0, y 102, width 1125 and
// height 2202. Each value is cut to a whole pixel before it goes out as a float.
void VeltoView::ReportSafeArea()
{
    // The engine measures y from the bottom.
    const ios::EdgeInsets& insets = SafeAreaInsets();
    const float s = static_cast<float>(ContentScaleFactor());
    const ios::Rect& bounds = Bounds();
    const unsigned x = static_cast<unsigned>(static_cast<float>(insets.left) * s);
    const unsigned y = static_cast<unsigned>(static_cast<float>(insets.bottom) * s);
    const unsigned width = static_cast<unsigned>(static_cast<float>(bounds.size.width - insets.left - insets.right) * s);
    const unsigned height = static_cast<unsigned>(static_cast<float>(bounds.size.height - insets.top - insets.bottom) * s);
    VeltoReportSafeArea(static_cast<float>(x), static_cast<float>(y), static_cast<float>(width), static_cast<float>(height));
}

// Insets can change while the size stays the same, so they are reported here without waiting for a
// layout.
void VeltoView::SafeAreaInsetsDidChange()
{
    ReportSafeArea();
}

void VeltoView::LayoutSubviews()
{
    const ios::Size& size = Bounds().size;
    // This comparison has to come before OnUpdateSurfaceSize, which overwrites m_SurfaceSize. Only
    // the flag is set here; the surface stays as it is until a remake is run.
    if (m_SurfaceSize.width != size.width || m_SurfaceSize.height != size.height)
        m_ShouldRecreateView = true;
    OnUpdateSurfaceSize(size);
    // Observers are called after the engine has the new size, so they can rely on it. Only direct
    // subviews are looked at, not deeper ones.
    for (const ios::Ref<ios::View>& subview : Subviews())
        if (VeltoViewLayoutObserver* observer = dynamic_cast<VeltoViewLayoutObserver*>(subview.Get()))
            observer->OnVeltoUpdateViewLayout();
    VeltoRenderingView::LayoutSubviews();
}

namespace
{
// Without an event, the touches of the callback itself stand for all current touches. The result
// is a reference, so use it only within the callback.
const ios::TouchSet& AllTouchesOf(const ios::Event* event, const ios::TouchSet& touches)
{
    return event != nullptr ? event->AllTouches() : touches;
}
} // namespace

void VeltoView::ScrollWheelMoved(const ios::Point& location, double dx, double dy)
{
    VeltoSendScroll(this, location.x, location.y, dx, dy);
}

void VeltoView::TouchesBegan(const ios::TouchSet& touches, ios::Event* event)
{
    VeltoSendTouchesBegin(touches, AllTouchesOf(event, touches));
}

void VeltoView::TouchesMoved(const ios::TouchSet& touches, ios::Event* event)
{
    VeltoSendTouchesMoved(touches, AllTouchesOf(event, touches));
}

void VeltoView::TouchesEnded(const ios::TouchSet& touches, ios::Event* event)
{
    VeltoSendTouchesEnded(touches, AllTouchesOf(event, touches));
}

void VeltoView::TouchesCancelled(const ios::TouchSet& touches, ios::Event* event)
{
    VeltoSendTouchesCancelled(touches, AllTouchesOf(event, touches));
}

namespace
{
int NormalisedOrientation(int orientation)
{
    return orientation >= 5 ? ios::kOrientationPortrait : orientation;
}
} // namespace

void VeltoView::WillRotateToOrientation(int orientation, int fromOrientation)
{
    const int to = NormalisedOrientation(orientation);
    // With no known source there is no turn to apply, so the target is taken as it is. Otherwise
    // the content turns by the same step as the interface, starting from its own orientation.
    if (fromOrientation == 0)
        m_ContentOrientation = to;
    else
        m_ContentOrientation =
            OrientationAfterTransform(m_ContentOrientation, TransformBetweenOrientations(NormalisedOrientation(fromOrientation), to));
    m_ViewIsRotating = true;
}

void VeltoView::DidRotate()
{
    // The rotating flag must still be set during the remake, because RecreateRenderingSurface
    // draws a second frame while it is. Clear it only afterwards.
    if (m_ShouldRecreateView)
        RecreateRenderingSurface();
    m_ViewIsRotating = false;
}

void VeltoView::RecreateRenderingSurfaceIfNeeded()
{
    DisplayConnection* main = DisplayManager::Exists() ? DisplayManager::Instance().MainDisplay() : nullptr;
    const VeltoDisplaySurfaceBase* surface = main != nullptr ? main->Surface() : nullptr;
    if (surface == nullptr)
    {
        RecreateRenderingSurface();
        return;
    }
    // The framebuffer-only flag and the video backing are not compared.
    const DisplayEngineServices& services = GetDisplayEngineServices();
    int width = 0;
    int height = 0;
    VeltoRenderingResolution(&width, &height);
    // Any one difference forces a remake, as does a pending m_ShouldRecreateView. The sample count
    // is compared only where multisampling is supported, so elsewhere a changed quality setting
    // alone causes no remake.
    const bool same = !m_ShouldRecreateView && surface->targetW == static_cast<uint32_t>(width) &&
                      surface->targetH == static_cast<uint32_t>(height) &&
                      surface->disableDepthAndStencil == (services.playerDisableDepthAndStencil() ? 1 : 0) &&
                      (!DisplayMsaaSupported() || surface->msaaSamples == services.qualityAntiAliasing(1)) &&
                      surface->srgb == (services.isLinearColorSpace() ? 1 : 0) && surface->wideColor == (services.isWideColorGamut() ? 1 : 0) &&
                      surface->memorylessDepth == (services.useMemorylessDepth() ? 1 : 0);
    if (!same)
        RecreateRenderingSurface();
}

void VeltoView::RecreateRenderingSurface()
{
    ShellState& state = GetShellState();
    // Returning here leaves m_ShouldRecreateView set, so a request made before rendering starts is
    // kept for a later call.
    if (!state.renderingInited)
        return;
    DisplayConnection* main = DisplayManager::Exists() ? DisplayManager::Instance().MainDisplay() : nullptr;
    if (main != nullptr)
    {
        const DisplayEngineServices& services = GetDisplayEngineServices();
        RenderingSurfaceParams params{};
        params.msaaSampleCount = services.qualityAntiAliasing(1);
        VeltoRenderingResolution(&params.renderW, &params.renderH);
        params.srgb = services.isLinearColorSpace() ? 1 : 0;
        params.wideColor = services.isWideColorGamut() ? 1 : 0;
        params.metalFramebufferOnly = services.playerMetalFramebufferOnly() ? 1 : 0;
        params.metalMemorylessDepth = services.useMemorylessDepth() ? 1 : 0;
        params.disableDepthAndStencil = services.playerDisableDepthAndStencil() ? 1 : 0;
        params.useCVTextureCache = 0;
        RenderPluginDelegate* delegate = ShellRenderDelegate();
        // The delegate gets a pointer to the parameters before they are used, so changes it makes
        // shape the new surface.
        if (delegate != nullptr && delegate->Answers(RenderPluginDelegate::kOnBeforeMainDisplaySurfaceRecreate))
            delegate->OnBeforeMainDisplaySurfaceRecreate(&params);
        // The render thread may still be carrying out commands that draw
        // into the old surfaces and their textures, which the remake
        // releases: it finishes them first.
        VeltoFinishRendering();
        main->RecreateSurface(params);
        if (const VeltoDisplaySurfaceBase* surface = main->Surface())
        {
            // The engine has to be pointed at the new buffers before the frames below are drawn.
            // The size reported is the one the surface ended up with, not the one requested.
            VeltoSetRenderingSurface(surface->renderColorBuffer, surface->renderDepthBuffer);
            VeltoReportRenderingSize(static_cast<int>(surface->targetW), static_cast<int>(surface->targetH));
        }
        if (delegate != nullptr && delegate->Answers(RenderPluginDelegate::kOnAfterMainDisplaySurfaceRecreate))
            delegate->OnAfterMainDisplaySurfaceRecreate();
    }
    if (state.appReady)
    {
        // The new surface is filled without showing the result. The former skip value is put back
        // afterwards, so a caller that had already turned presenting off keeps it off. A paused
        // engine draws nothing here.
        const bool previousSkip = state.skipPresent;
        SetShellSkipPresent(true);
        if (!VeltoQueryPaused())
        {
            RenderEngineFrame();
            if (m_ViewIsRotating)
                RenderEngineFrame();
        }
        SetShellSkipPresent(previousSkip);
    }
    m_ShouldRecreateView = false;
}
