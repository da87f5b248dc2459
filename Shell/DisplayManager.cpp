/*
 * Keeps one connection for each attached screen and runs the rendering surfaces of those screens
 * through a frame. A connection first gets a window and view, then a zero-filled surface record
 * for the selected API, and only RecreateSurface fills that record with buffers, through the GLES
 * or Metal step table. Screen notifications add and remove connections and send the new screen
 * list to the engine. The free functions at the end are the entry points for the frame loop, the
 * script size queries and start-up; many of them test Exists first, because Instance makes a
 * manager when there is none. The main display is special throughout: it draws in the master GL
 * context, and under Metal it presents by another path than the rest.
 */
#include "Shell/DisplayManager.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "Host/Metal/Metal.h"
#include "Host/iOS/Assertion.h"
#include "Host/iOS/EAGL.h"
#include "Host/iOS/Screen.h"
#include "Host/iOS/Window.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/Graphics/ScreenManager/Display.bindings.h"
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"
#include "Shell/DisplayEngineServices.h"
#include "Shell/GlesHelper.h"
#include "Shell/MetalHelper.h"
#include "Shell/VeltoView.h"

namespace
{
const char kDisplayManagerFile[] = "DisplayManager";

// The one manager. It holds the reference taken with Retain in Initialize or Instance, which
// Destroy gives back.
DisplayManager* s_DisplayManager = nullptr;

bool IsGLESApi(int api)
{
    return api == apiOpenGLES2 || api == apiOpenGLES3;
}

// The checks whose violation stops the process, whatever the assertion
// handler does.
[[noreturn]] void StopOnDisplayCheck(const char* function, int line, const char* text)
{
    // The handler may return, so the abort after it is what keeps the promise of not returning.
    ios::AssertionHandler::Fail(function, kDisplayManagerFile, line, text);
    std::abort();
}

// Rounded half away from zero in single precision, as the layer's size is.
double RoundLayerDimension(double value)
{
    // Narrowing to float first matters close to a half: 0.49999999999 becomes 0.5 in float and
    // rounds to 1, where rounding the double would give 0.
    return static_cast<double>(std::round(static_cast<float>(value)));
}

// Gives back the references InitRendering took with Retain. The fields are cleared so that a
// second call releases nothing.
void ReleaseGLESRecordObjects(VeltoDisplaySurfaceGLES& surface)
{
    if (surface.layer != nullptr)
        surface.layer->Release();
    if (surface.context != nullptr)
        surface.context->Release();
    surface.layer = nullptr;
    surface.context = nullptr;
}

// Settings for a display that nobody has configured. The render size of -1 makes RecreateSurface
// use the view's own pixel size as the target size.
RenderingSurfaceParams DefaultSecondaryDisplayParams()
{
    const DisplayEngineServices& services = GetDisplayEngineServices();
    RenderingSurfaceParams params{};
    params.msaaSampleCount = services.qualityAntiAliasing(1);
    params.renderW = -1;
    params.renderH = -1;
    params.srgb = services.isLinearColorSpace() ? 1 : 0;
    params.wideColor = 0;
    params.metalFramebufferOnly = services.playerMetalFramebufferOnly() ? 1 : 0;
    params.metalMemorylessDepth = services.useMemorylessDepth() ? 1 : 0;
    params.disableDepthAndStencil = services.playerDisableDepthAndStencil() ? 1 : 0;
    params.useCVTextureCache = 0;
    return params;
}

// The engine screen's size: the main display's rendering surface, once made.
bool MainDisplayRenderingSize(int* width, int* height)
{
    // Exists is asked first because Instance would create a manager just to answer a size query.
    // On false the two outputs are left as they were.
    if (!DisplayManager::Exists())
        return false;
    const DisplayConnection* main = DisplayManager::Instance().MainDisplay();
    if (main == nullptr || main->Surface() == nullptr)
        return false;
    *width = static_cast<int>(main->Surface()->targetW);
    *height = static_cast<int>(main->Surface()->targetH);
    return true;
}
} // namespace

DisplayConnection::DisplayConnection(ios::Screen* screen) : m_Screen(screen)
{
    // The screen has one mode, its preferred one, and no overscan here.
    m_ScreenSize = screen != nullptr ? screen->CurrentModeSize() : ios::Size{};
}

// The buffers are freed through the step table while the record still holds its context, layer or
// device; the record's own references go after that, and its memory last.
DisplayConnection::~DisplayConnection()
{
    if (m_Surface != nullptr)
    {
        if (m_Surface->api == apiMetal)
        {
            const DisplaySurfaceSteps& steps = GetMTLDisplaySurfaceSteps();
            steps.freeTargetBuffers(*m_Surface);
            steps.freeDepthBuffer(*m_Surface);
            steps.freeEngineSurfaces(*m_Surface);
            ReleaseRecordObjectsMTL(*static_cast<VeltoDisplaySurfaceMTL*>(m_Surface));
        }
        else if (IsGLESApi(m_Surface->api))
        {
            const DisplaySurfaceSteps& steps = GetGLESDisplaySurfaceSteps();
            steps.freeSystemBuffers(*m_Surface);
            steps.freeTargetBuffers(*m_Surface);
            steps.freeDepthBuffer(*m_Surface);
            steps.freeEngineSurfaces(*m_Surface);
            ReleaseGLESRecordObjects(*static_cast<VeltoDisplaySurfaceGLES*>(m_Surface));
            // The record's memory came from calloc and goes back with free, which runs no
            // destructor, so the destructor is called by hand.
            static_cast<VeltoDisplaySurfaceGLES*>(m_Surface)->~VeltoDisplaySurfaceGLES();
        }
        std::free(m_Surface);
        m_Surface = nullptr;
    }
    m_View = nullptr;
    m_Window = nullptr;
}

// Rounds the size in points before scaling: 375.4 points at scale 3 give 375 * 3 = 1125 pixels.
// RecreateSurface later replaces this with the unrounded product, 1126.2.
void DisplayConnection::CreateWithWindow(ios::Window* window, ios::View* view)
{
    m_Window = window;
    m_View = view;
    const ios::Rect bounds = view->GetLayer()->Bounds();
    const double scale = view->ContentScaleFactor();
    m_ScreenSize = ios::Size{RoundLayerDimension(bounds.size.width) * scale, RoundLayerDimension(bounds.size.height) * scale};
}

// Makes the window and view for a screen other than the main one, whose window is handed in
// through CreateWithWindow. With a view already present nothing happens, and showRightAway is then
// ignored too.
void DisplayConnection::CreateView(bool useForRendering, bool showRightAway)
{
    if (m_Screen.Get() == ios::Screen::Main())
        ios::AssertionHandler::Fail("createView:showRightAway:", kDisplayManagerFile, 0,
                                    "DisplayConnection for mainScreen should be created with createWithWindow:andView:");
    if (m_View)
        return;
    const ios::Rect bounds = m_Screen->Bounds();
    ios::Ref<ios::Window> window = ios::MakeRef<ios::Window>(bounds);
    window->SetScreen(m_Screen.Get());
    ios::Ref<ios::View> view = useForRendering ? ios::Ref<ios::View>(ios::MakeRef<VeltoRenderingView>(bounds)) : ios::MakeRef<ios::View>(bounds);
    // Must come before CreateWithWindow, which reads the view's scale to work out the size in
    // pixels.
    view->SetContentScaleFactor(ScreenScaleFactor(m_Screen.Get()));
    CreateWithWindow(window.Get(), view.Get());
    if (showRightAway)
    {
        window->AddSubview(view);
        window->SetHidden(false);
    }
}

// Hiding also takes the window off its screen, and showing puts it back on the connection's own
// screen. Without a window the call does nothing.
void DisplayConnection::ShouldShowWindow(bool show)
{
    if (!m_Window)
        return;
    m_Window->SetHidden(!show);
    m_Window->SetScreen(show ? m_Screen.Get() : nullptr);
}

// Makes the surface record once and no buffers. With an API that is neither Metal nor GLES the
// record stays null, so callers must test Surface afterwards.
void DisplayConnection::InitRendering()
{
    if (m_Surface != nullptr)
        return;
    const int api = VeltoSelectedRenderingAPI();
    if (api == apiMetal)
    {
        InitRenderingMetalRecord();
        return;
    }
    if (!IsGLESApi(api))
        return;
    // The zero fill is relied on: RecreateSurface reads a systemFB of 0 as "system buffers not
    // made yet" and compares the new sizes with the zeros.
    void* memory = std::calloc(1, sizeof(VeltoDisplaySurfaceGLES));
    VeltoDisplaySurfaceGLES* surface = static_cast<VeltoDisplaySurfaceGLES*>(memory);
    if (m_View)
    {
        // A view whose layer is not an EAGL layer leaves the record's layer null; the record is
        // still made.
        if (ios::EAGLLayer* layer = dynamic_cast<ios::EAGLLayer*>(m_View->GetLayer()))
        {
            layer->Retain();
            surface->layer = layer;
        }
    }
    // The main display draws in the master context itself, where the engine
    // renders, so that its framebuffers are the device's; others share its
    // sharegroup.
    const bool isMain = DisplayManager::Exists() && DisplayManager::Instance().MainDisplay() == this;
    // Without a master context even the main display gets a context from CreateContextGLES. If
    // that yields none, the record's context stays null.
    ios::Ref<ios::EAGLContext> context =
        isMain && GetMasterContextGLES() != nullptr ? ios::Ref<ios::EAGLContext>(GetMasterContextGLES()) : CreateContextGLES(GetMasterContextGLES(), api);
    if (context)
    {
        // The record keeps a plain pointer, so it needs a reference of its own once the local one
        // ends with this function.
        context->Retain();
        surface->context = context.Get();
    }
    surface->api = api;
    m_Surface = surface;
}

// A zero-filled Metal record over the view's Metal layer, with the shell's
// Metal device and two command queues of it (none without a device).
void DisplayConnection::InitRenderingMetalRecord()
{
    VeltoDisplaySurfaceMTL* surface = static_cast<VeltoDisplaySurfaceMTL*>(std::calloc(1, sizeof(VeltoDisplaySurfaceMTL)));
    if (m_View)
        if (MetalViewLayer* layer = dynamic_cast<MetalViewLayer*>(m_View->GetLayer()))
            surface->layer = &layer->Metal();
    const MetalShellServices& shell = GetMetalShellServices();
    // An empty service slot counts the same as no device: the device and both queues then stay
    // null in the record.
    if (mtl::Device* device = shell.shellMetalDevice != nullptr ? shell.shellMetalDevice() : nullptr)
    {
        mtl::RetainInto(surface->device, device);
        // The record's fields are plain pointers, so detach hands the new queue's reference over
        // instead of letting the temporary release it.
        surface->commandQueue = device->newCommandQueue().detach();
        surface->drawableCommandQueue = device->newCommandQueue().detach();
    }
    surface->api = apiMetal;
    m_Surface = surface;
}

// Brings the surface in line with the view's current size and the given settings, remaking only
// the buffers that a change touches. It makes the record itself if needed, so it can be the first
// call on a connection that has a view.
void DisplayConnection::RecreateSurface(const RenderingSurfaceParams& params)
{
    InitRendering();
    if (m_Surface == nullptr)
        return;
    VeltoDisplaySurfaceBase& surface = *m_Surface;

    const ios::Rect bounds = m_View ? m_View->GetLayer()->Bounds() : ios::Rect{};
    // Without a view the bounds are empty, so the system size comes out as 0 by 0.
    const double scale = m_View ? m_View->ContentScaleFactor() : 1.0;
    const float layerW = static_cast<float>(bounds.size.width * scale);
    const float layerH = static_cast<float>(bounds.size.height * scale);
    m_ScreenSize = ios::Size{layerW, layerH};
    // The fraction is cut off, not rounded: a layer width of 1126.2 pixels gives a system width of
    // 1126, while m_ScreenSize keeps the fraction.
    const uint32_t newSystemW = static_cast<uint32_t>(layerW);
    const uint32_t newSystemH = static_cast<uint32_t>(layerH);

    // The comparisons below read the record as the last call left it, so they must stay ahead of
    // the assignments that overwrite it.
    const bool msaaSupported = DisplayMsaaSupported();
    const bool systemSizeChanged = newSystemW != surface.systemW || newSystemH != surface.systemH;
    // Without multisampling support the record stores 0 samples. A request for 4 would then differ
    // on each call and remake the buffers each time, hence the test for support.
    const bool samplesChanged = msaaSupported && surface.msaaSamples != params.msaaSampleCount;
    // A size of 0 or less means "follow the system size", so it counts as a change when the target
    // differed from the old system size. With system width 1125, target 750 and renderW -1, the
    // target goes back to 1125. A change of the system size itself is caught by systemSizeChanged.
    const bool targetChanged = (params.renderW > 0 && static_cast<uint32_t>(params.renderW) != surface.targetW) ||
                               (params.renderH > 0 && static_cast<uint32_t>(params.renderH) != surface.targetH) ||
                               (params.renderW <= 0 && surface.targetW != surface.systemW) ||
                               (params.renderH <= 0 && surface.targetH != surface.systemH);
    const bool depthOptionChanged = surface.disableDepthAndStencil != params.disableDepthAndStencil;
    const bool cvBackingChanged = surface.useCVTextureCache != params.useCVTextureCache;
    const bool memorylessChanged = surface.memorylessDepth != params.metalMemorylessDepth;

    surface.disableDepthAndStencil = params.disableDepthAndStencil;
    surface.systemW = newSystemW;
    surface.systemH = newSystemH;
    surface.targetW = params.renderW > 0 ? static_cast<uint32_t>(params.renderW) : newSystemW;
    surface.targetH = params.renderH > 0 ? static_cast<uint32_t>(params.renderH) : newSystemH;
    surface.msaaSamples = msaaSupported ? params.msaaSampleCount : 0;
    surface.srgb = params.srgb;
    surface.wideColor = params.wideColor;
    surface.useCVTextureCache = params.useCVTextureCache;
    surface.memorylessDepth = params.metalMemorylessDepth;
    if (surface.api == apiMetal)
    {
        VeltoDisplaySurfaceMTL& metal = static_cast<VeltoDisplaySurfaceMTL&>(surface);
        metal.framebufferOnly = params.metalFramebufferOnly;
        // The Metal layer's drawables follow the layer's pixel size.
        if (metal.layer != nullptr)
            metal.layer->setDrawableSize(newSystemW, newSystemH);
    }

    const bool metal = surface.api == apiMetal;
    const DisplaySurfaceSteps& steps = metal ? GetMTLDisplaySurfaceSteps() : GetGLESDisplaySurfaceSteps();
    // Covers a fresh record whose view has no size yet: 0 equals 0, so no size change is seen, but
    // the system buffers still have to be made.
    const bool systemMade = metal ? static_cast<VeltoDisplaySurfaceMTL&>(surface).drawableProxyRT[0] != nullptr
                                  : static_cast<VeltoDisplaySurfaceGLES&>(surface).systemFB != 0;
    bool remade = false;
    if (systemSizeChanged || !systemMade)
    {
        steps.makeSystemBuffers(surface);
        remade = true;
    }
    // The target buffers hold the drawn colour, so the backing by a texture cache matters here but
    // not for the depth buffer below.
    if (targetChanged || systemSizeChanged || samplesChanged || cvBackingChanged)
    {
        steps.makeTargetBuffers(surface);
        remade = true;
    }
    // The depth buffer has to match the target in size and sample count, so it is remade along
    // with it, and also when only the depth options change.
    if (depthOptionChanged || systemSizeChanged || samplesChanged || targetChanged || memorylessChanged)
    {
        steps.makeDepthBuffer(surface);
        remade = true;
    }
    // The engine surfaces stand over the buffers made above, so they are remade last, and once
    // however many steps ran.
    if (remade)
        steps.makeEngineSurfaces(surface);
    // Reported on each call that gets this far, even when no buffer was remade.
    VeltoDisplaySurfaceChanged(m_Screen.Get());
}

// Carries the record's present settings over to a new render size. It needs a surface, since it
// reads the record without a test. Fractions of the requested size are cut off, so 750.9 becomes
// 750, and 0 or less gives the system size.
RenderingSurfaceParams DisplayConnection::ParamsForRequestedResolution() const
{
    const VeltoDisplaySurfaceBase& surface = *m_Surface;
    RenderingSurfaceParams params{};
    params.msaaSampleCount = surface.msaaSamples;
    params.renderW = static_cast<int32_t>(m_RequestedRenderingSize.width);
    params.renderH = static_cast<int32_t>(m_RequestedRenderingSize.height);
    params.srgb = surface.srgb;
    params.wideColor = surface.wideColor;
    params.metalFramebufferOnly = 0;
    params.metalMemorylessDepth = 0;
    params.disableDepthAndStencil = surface.disableDepthAndStencil;
    // Taken from whether a cache exists at this moment, not from the flag stored in the record.
    params.useCVTextureCache = surface.cvTextureCache != nullptr ? 1 : 0;
    return params;
}

// Shows the finished frame and only then applies a waiting resolution request, so the frame being
// shown keeps the buffers it was drawn into.
void DisplayConnection::Present()
{
    if (m_Surface == nullptr)
        return;
    const DisplaySurfaceSteps& steps = m_Surface->api == apiMetal ? GetMTLDisplaySurfaceSteps() : GetGLESDisplaySurfaceSteps();
    steps.preparePresent(*m_Surface);
    steps.presentSurface(*m_Surface);
    if (m_NeedRecreateSurface)
    {
        RecreateSurface(ParamsForRequestedResolution());
        m_NeedRecreateSurface = false;
        // The request is replaced by the size actually in use, so a request of 0 or less ends up
        // holding the system size.
        m_RequestedRenderingSize = ios::Size{static_cast<double>(m_Surface->targetW), static_cast<double>(m_Surface->targetH)};
    }
}

// Only notes the size. Present does the work, and a later request made before that replaces this
// one.
void DisplayConnection::RequestRenderingResolution(const ios::Size& size)
{
    m_RequestedRenderingSize = size;
    m_NeedRecreateSurface = true;
}

// Null passes through as null. Only a Metal record stops the process, because the cast below would
// read it with the wrong layout.
VeltoDisplaySurfaceGLES* DisplayConnection::SurfaceGLES() const
{
    if (m_Surface != nullptr && m_Surface->api == apiMetal)
        StopOnDisplayCheck("surfaceGLES", 0, "_surface->api != apiMetal");
    return static_cast<VeltoDisplaySurfaceGLES*>(m_Surface);
}

// The counterpart of SurfaceGLES: null is returned as it is, and a record of another API stops the
// process.
VeltoDisplaySurfaceMTL* DisplayConnection::SurfaceMTL() const
{
    if (m_Surface != nullptr && m_Surface->api != apiMetal)
        StopOnDisplayCheck("surfaceMTL", 0, "_surface->api == apiMetal");
    return static_cast<VeltoDisplaySurfaceMTL*>(m_Surface);
}

// Registers the screens that are already attached, then looks up the main one among them. The
// static pointer is still null while this runs, so nothing called from here may go through
// Instance, which would start a second manager.
DisplayManager::DisplayManager()
{
    ios::NotificationCenter& center = ios::NotificationCenter::Default();
    // The callbacks capture this, so the destructor has to remove the observer before the object
    // goes.
    center.AddObserver(this, ios::kScreenDidConnectNotification, nullptr,
                       [this](const ios::Notification& notification) { ScreenDidConnect(notification); });
    center.AddObserver(this, ios::kScreenDidDisconnectNotification, nullptr,
                       [this](const ios::Notification& notification) { ScreenDidDisconnect(notification); });
    for (const ios::Ref<ios::Screen>& screen : ios::Screen::Screens())
        RegisterScreen(screen.Get());
    m_MainDisplay = Display(ios::Screen::Main());
    GetScreenManagerServices().mainDisplaySize = &MainDisplayRenderingSize;
}

DisplayManager::~DisplayManager()
{
    ios::NotificationCenter::Default().RemoveObserver(this);
    GetScreenManagerServices().mainDisplaySize = nullptr;
    // Points at a connection held by the list below, so it is cleared before the list drops its
    // connections.
    m_MainDisplay = nullptr;
    m_Connections.clear();
}

// Calling this when a manager exists, including one made by Instance, fails an assertion and
// leaves that manager in place.
void DisplayManager::Initialize()
{
    if (s_DisplayManager != nullptr)
    {
        ios::AssertionHandler::Fail("Initialize", kDisplayManagerFile, 0, "[DisplayManager Initialize] called after creating handler");
        return;
    }
    s_DisplayManager = new DisplayManager();
    s_DisplayManager->Retain();
}

DisplayManager& DisplayManager::Instance()
{
    if (s_DisplayManager == nullptr)
    {
        s_DisplayManager = new DisplayManager();
        s_DisplayManager->Retain();
    }
    return *s_DisplayManager;
}

void DisplayManager::Destroy()
{
    DisplayManager* manager = s_DisplayManager;
    // Cleared before the release, so that Exists already answers false to anything that runs while
    // the connections are torn down.
    s_DisplayManager = nullptr;
    if (manager != nullptr)
        manager->Release();
}

bool DisplayManager::Exists()
{
    return s_DisplayManager != nullptr;
}

// A screen that is already listed keeps its place and gets a fresh connection; a second entry is
// never added. The new connection has no view or surface until something asks for them.
void DisplayManager::RegisterScreen(ios::Screen* screen)
{
    ios::Ref<DisplayConnection> connection = ios::MakeRef<DisplayConnection>(screen);
    for (auto& entry : m_Connections)
    {
        if (entry.first.Get() == screen)
        {
            entry.second = connection;
            return;
        }
    }
    m_Connections.emplace_back(ios::Ref<ios::Screen>(screen), connection);
}

// Finds a screen by identity. A null key fails the cast and so trips the assertion as well; if the
// handler returns, the search finds nothing and gives null.
DisplayConnection* DisplayManager::operator[](const ios::Object* key) const
{
    const ios::Screen* screen = dynamic_cast<const ios::Screen*>(key);
    if (screen == nullptr)
        ios::AssertionHandler::Fail("objectForKeyedSubscript:", kDisplayManagerFile, 0, "DisplayManager allows only UIScreen as subscript");
    for (const auto& entry : m_Connections)
        if (entry.first.Get() == key)
            return entry.second.Get();
    return nullptr;
}

DisplayConnection* DisplayManager::Display(const ios::Screen* screen) const
{
    return (*this)[screen];
}

// The handle is compared only as an address and never read through, so any value may be passed;
// one that matches no listed screen gives null.
DisplayConnection* DisplayManager::ConnectionForHandle(const void* handle) const
{
    if (handle == nullptr)
        return nullptr;
    for (const auto& entry : m_Connections)
        if (static_cast<const void*>(entry.first.Get()) == handle)
            return entry.second.Get();
    return nullptr;
}

// The main screen is sent first wherever it stands in the list. The limit counts it: with room for
// 4 and 5 screens attached, the main one and three others are sent.
void DisplayManager::UpdateDisplayListCacheInVelto()
{
    std::vector<void*> screens;
    screens.push_back(ios::Screen::Main());
    for (const auto& entry : m_Connections)
    {
        if (screens.size() >= static_cast<size_t>(kVeltoMaxDisplays))
            break;
        if (entry.first.Get() != ios::Screen::Main())
            screens.push_back(entry.first.Get());
    }
    VeltoUpdateDisplayList(screens.data(), static_cast<int>(screens.size()));
}

void DisplayManager::EnumerateDisplays(const std::function<void(DisplayConnection&)>& block) const
{
    // The block may re-make surfaces, never the map.
    for (const auto& entry : m_Connections)
        if (entry.second->Surface() != nullptr)
            block(*entry.second);
}

// Once the main screen has been disconnected m_MainDisplay is null, and every display with a
// surface is then visited.
void DisplayManager::EnumerateNonMainDisplays(const std::function<void(DisplayConnection&)>& block) const
{
    for (const auto& entry : m_Connections)
        if (entry.second.Get() != m_MainDisplay && entry.second->Surface() != nullptr)
            block(*entry.second);
}

// Only Metal records do anything at the start and end of a frame.
void DisplayManager::StartFrameRendering()
{
    EnumerateDisplays([](DisplayConnection& connection) {
        if (connection.Surface() != nullptr && connection.Surface()->api == apiMetal)
            StartFrameRenderingMTL(*connection.SurfaceMTL());
    });
}

void DisplayManager::EndFrameRendering()
{
    EnumerateDisplays([](DisplayConnection& connection) {
        if (connection.Surface() != nullptr && connection.Surface()->api == apiMetal)
            EndFrameRenderingMTL(*connection.SurfaceMTL());
    });
}

void DisplayManager::Present()
{
    EnumerateDisplays([](DisplayConnection& connection) { connection.Present(); });
}

// A notification whose object is not a screen registers nothing, but the list is still sent again.
void DisplayManager::ScreenDidConnect(const ios::Notification& notification)
{
    if (ios::Screen* screen = dynamic_cast<ios::Screen*>(notification.object.Get()))
        RegisterScreen(screen);
    UpdateDisplayListCacheInVelto();
}

// Erasing the entry can destroy the connection and its buffers, so the rendering is finished and
// the cameras are detached before that.
void DisplayManager::ScreenDidDisconnect(const ios::Notification& notification)
{
    const ios::Object* key = notification.object.Get();
    for (auto it = m_Connections.begin(); it != m_Connections.end(); ++it)
    {
        if (it->first.Get() != key)
            continue;
        if (VeltoDisplaySurfaceBase* surface = it->second->Surface())
        {
            // The engine's GL work on the display's objects ends first.
            VeltoFinishRendering();
            GetDisplayEngineServices().detachCamerasFromDisplay(surface->renderColorBuffer, surface->renderDepthBuffer);
        }
        // The pointer does not own the connection, so it must not outlive the list entry.
        if (it->second.Get() == m_MainDisplay)
            m_MainDisplay = nullptr;
        m_Connections.erase(it);
        // The erase makes the iterator invalid, so the loop must end here; a screen has only one
        // entry.
        break;
    }
    UpdateDisplayListCacheInVelto();
}

// Goes through Instance, so asking for the count makes the manager if there is none.
int GetDisplayCount()
{
    return static_cast<int>(DisplayManager::Instance().DisplayCount());
}

// Asking for a size is not free of effects: a display not yet set up gets its view and buffers
// here. When no connection or surface is found, the outputs keep the caller's values.
void VeltoDisplayManager_DisplaySystemResolution(ios::Screen* screen, int* width, int* height)
{
    if (screen == nullptr)
        return;
    DisplayConnection* connection = DisplayManager::Instance().Display(screen);
    if (connection == nullptr)
        return;
    EnsureDisplaySurface(*connection);
    if (const VeltoDisplaySurfaceBase* surface = connection->Surface())
    {
        *width = static_cast<int>(surface->systemW);
        *height = static_cast<int>(surface->systemH);
    }
}

// The size drawn at, which can be smaller than the system size: after a request for 750 by 1334
// this gives those numbers while the system size stays the screen's own.
void VeltoDisplayManager_DisplayRenderingResolution(ios::Screen* screen, int* width, int* height)
{
    if (screen == nullptr)
        return;
    DisplayConnection* connection = DisplayManager::Instance().Display(screen);
    if (connection == nullptr)
        return;
    EnsureDisplaySurface(*connection);
    if (const VeltoDisplaySurfaceBase* surface = connection->Surface())
    {
        *width = static_cast<int>(surface->targetW);
        *height = static_cast<int>(surface->targetH);
    }
}

namespace
{
// False means there is no manager or the handle is unknown. True means only that the display was
// found.
bool ScriptDisplaySize(void* handle, int32_t* width, int32_t* height, bool rendering)
{
    if (!DisplayManager::Exists())
        return false;
    DisplayConnection* connection = DisplayManager::Instance().ConnectionForHandle(handle);
    if (connection == nullptr)
        return false;
    // Seeded from the caller's values, because the queries below may return without writing.
    int w = *width;
    int h = *height;
    if (rendering)
        VeltoDisplayManager_DisplayRenderingResolution(connection->GetScreen(), &w, &h);
    else
        VeltoDisplayManager_DisplaySystemResolution(connection->GetScreen(), &w, &h);
    *width = w;
    *height = h;
    return true;
}

// These two wrappers fix the flag, since the query table takes plain functions without it.
bool ScriptDisplaySystemSize(void* handle, int32_t* width, int32_t* height)
{
    return ScriptDisplaySize(handle, width, height, false);
}

bool ScriptDisplayRenderingSize(void* handle, int32_t* width, int32_t* height)
{
    return ScriptDisplaySize(handle, width, height, true);
}
} // namespace

void InstallScriptDisplayQueries()
{
    ShellDisplayQueries queries;
    queries.systemSize = &ScriptDisplaySystemSize;
    queries.renderingSize = &ScriptDisplayRenderingSize;
    Seam<ShellDisplayQueries>::Install(&queries);
}

// Gives a display everything it needs to be drawn to, and returns early when that has been done
// before, leaving its settings alone.
void EnsureDisplaySurface(DisplayConnection& connection)
{
    if (connection.GetView() == nullptr)
        connection.CreateView(true);
    const VeltoDisplaySurfaceBase* surface = connection.Surface();
    // A GLES record exists from InitRendering on, before it has any framebuffer, so its systemFB
    // is tested as well. For Metal the record itself is enough.
    const bool setUp = surface != nullptr && (surface->api == apiMetal || static_cast<const VeltoDisplaySurfaceGLES*>(surface)->systemFB != 0);
    if (setUp)
        return;
    connection.RecreateSurface(DefaultSecondaryDisplayParams());
    // Making another display's GL objects can leave that display's context current, so the main
    // one is set again before the engine goes on drawing.
    if (ios::EAGLContext* main = MainDisplayContextGLES())
        SetCurrentContextGLES(main);
}

// Null when there is no manager, no main display or no surface, and also under Metal. The API test
// must come before SurfaceGLES, which stops the process on a Metal record.
ios::EAGLContext* MainDisplayContextGLES()
{
    if (!DisplayManager::Exists())
        return nullptr;
    DisplayConnection* main = DisplayManager::Instance().MainDisplay();
    if (main == nullptr || main->Surface() == nullptr || !IsGLESApi(main->Surface()->api))
        return nullptr;
    return main->SurfaceGLES()->context;
}

int MaxDisplayFrameRate()
{
    const int rate = ios::Screen::Main()->MaximumFramesPerSecond();
    // A screen that reports 0 or less counts as 30 frames per second; a reported 120 is returned
    // unchanged.
    return rate > 0 ? rate : 30;
}

void StartDisplaysFrameRendering()
{
    if (DisplayManager::Exists())
        DisplayManager::Instance().StartFrameRendering();
}

void EndDisplaysFrameRendering()
{
    if (DisplayManager::Exists())
        DisplayManager::Instance().EndFrameRendering();
}

// Does nothing for GLES displays, which present through DisplayConnection::Present.
void PreparePresentNonMainDisplay(DisplayConnection& connection)
{
    if (connection.Surface() != nullptr && connection.Surface()->api == apiMetal)
        PreparePresentNonMainMTL(*connection.SurfaceMTL());
}

// Frees only the engine's surfaces; the records and the buffers under them stay with their
// connections.
void ReleaseDisplaysEngineSurfaces()
{
    if (!DisplayManager::Exists())
        return;
    DisplayManager::Instance().EnumerateDisplays(
        [](DisplayConnection& connection)
        {
            // No null test is needed here, as EnumerateDisplays skips connections without a
            // surface.
            if (connection.Surface()->api == apiMetal)
                GetMTLDisplaySurfaceSteps().freeEngineSurfaces(*connection.Surface());
            else if (IsGLESApi(connection.Surface()->api))
                GetGLESDisplaySurfaceSteps().freeEngineSurfaces(*connection.Surface());
        });
}

// A fixed scale above 0 wins over the screen's own. With a fixed scale of 0, a native scale of 3
// gives 3, while a null screen gives 1.
float ScreenScaleFactor(ios::Screen* screen)
{
    const float fixed = VeltoFixedDpiScale(screen);
    if (fixed > 0.0f)
        return fixed;
    const float scale = screen != nullptr ? static_cast<float>(screen->NativeScale()) : 1.0f;
    // NaN needs its own test because it compares unequal to 0 and would otherwise be returned.
    return std::isnan(scale) || scale == 0.0f ? 1.0f : scale;
}

// The API is set up before the main display's record, which takes the master context or the Metal
// device. InitRendering reads the selected API itself, so the argument must agree with that
// selection.
void InitDisplayRendering(int api)
{
    if (api == apiMetal)
        InitRenderingMTL();
    else if (IsGLESApi(api))
        InitRenderingGLES();
    else
        return;
    DisplayConnection* main = DisplayManager::Instance().MainDisplay();
    if (main == nullptr)
        return;
    main->InitRendering();
    // The screen capture may read the main display's frames from now on.
    if (VeltoDisplaySurfaceBase* surface = main->Surface())
        surface->screenCaptureEnabled = 1;
}

// Shows the frame on the displays that have surfaces. Without a manager there is nothing to show,
// and none is made.
void PresentDisplays()
{
    if (!DisplayManager::Exists())
        return;
    DisplayManager& manager = DisplayManager::Instance();
    if (VeltoSelectedRenderingAPI() != apiMetal)
    {
        manager.Present();
        return;
    }
    // Under Metal the main display presents on the engine's command buffer;
    // the others prepare their own presents, committed at the frame's end.
    if (DisplayConnection* main = manager.MainDisplay())
        main->Present();
    manager.EnumerateNonMainDisplays(&PreparePresentNonMainDisplay);
}

void ReleaseDisplays()
{
    ReleaseDisplaysEngineSurfaces();
}
