/*
 * Keeps the process's list of screens, in which the first entry is the main screen, and converts
 * between interface and fixed coordinates. Main creates that entry on first use from the host
 * configuration, and Connect and Disconnect change the rest and post notifications. The main
 * screen's frame rate also sets the clock's tick rate.
 */
#include "Host/iOS/Screen.h"

#include <algorithm>
#include <mutex>

#include "Host/iOS/Clock.h"
#include "Host/iOS/NotificationCenter.h"

namespace ios
{

const char* const kScreenDidConnectNotification = "UIScreenDidConnectNotification";
const char* const kScreenDidDisconnectNotification = "UIScreenDidDisconnectNotification";

namespace
{
std::vector<Ref<Screen>>& ScreenList()
{
    static std::vector<Ref<Screen>>* screens = new std::vector<Ref<Screen>>();
    return *screens;
}
} // namespace

Screen* Screen::Main()
{
    std::vector<Ref<Screen>>& screens = ScreenList();
    if (screens.empty())
        ResetScreens(CurrentHostConfiguration().screen);
    return screens.front().Get();
}

std::vector<Ref<Screen>> Screen::Screens()
{
    Main();
    return ScreenList();
}

void Screen::ResetScreens(const ScreenSpec& mainSpec)
{
    std::vector<Ref<Screen>>& screens = ScreenList();
    screens.clear();
    screens.push_back(Ref<Screen>(new Screen(mainSpec)));
    Clock::Main().SetTickRate(mainSpec.maximumFramesPerSecond);
}

Ref<Screen> Screen::Connect(const ScreenSpec& spec)
{
    // Makes sure the main screen exists first; otherwise the new screen would take the front
    // place.
    Main();
    Ref<Screen> screen(new Screen(spec));
    ScreenList().push_back(screen);
    NotificationCenter::Default().Post(kScreenDidConnectNotification, screen);
    return screen;
}

bool Screen::Disconnect(Screen* screen)
{
    std::vector<Ref<Screen>>& screens = ScreenList();
    auto it = std::find(screens.begin(), screens.end(), screen);
    // The main screen can't be disconnected, so the list doesn't become empty here.
    if (it == screens.end() || it == screens.begin())
        return false;
    // Keeps the screen alive for the observers, who already find it gone from the list.
    Ref<Screen> removed = *it;
    screens.erase(it);
    NotificationCenter::Default().Post(kScreenDidDisconnectNotification, removed);
    return true;
}

Rect Screen::Bounds() const
{
    // A 320 by 480 screen answers 480 by 320 in landscape, while NativeBounds stays unrotated.
    if (IsLandscape(m_InterfaceOrientation))
        return {0.0, 0.0, m_Spec.height, m_Spec.width};
    return {0.0, 0.0, m_Spec.width, m_Spec.height};
}

Rect Screen::NativeBounds() const
{
    return {0.0, 0.0, m_Spec.width * m_Spec.scale, m_Spec.height * m_Spec.scale};
}

Size Screen::CurrentModeSize() const
{
    return NativeBounds().size;
}

Point Screen::ConvertToFixed(const Point& point) const
{
    const double width = m_Spec.width;
    const double height = m_Spec.height;
    // On a 320 by 480 screen, (100, 20) becomes (220, 460) upside down, (300, 100) in landscape
    // right and (20, 380) in landscape left.
    switch (m_InterfaceOrientation)
    {
    case kOrientationPortraitUpsideDown:
        return {width - point.x, height - point.y};
    case kOrientationLandscapeRight:
        return {width - point.y, point.x};
    case kOrientationLandscapeLeft:
        return {point.y, height - point.x};
    default:
        return point;
    }
}

void Screen::SetInterfaceOrientation(int orientation)
{
    // A value outside the range leaves the orientation as it was.
    if (orientation >= kOrientationPortrait && orientation <= kOrientationLandscapeLeft)
        m_InterfaceOrientation = orientation;
}

void Screen::SetSpec(const ScreenSpec& spec)
{
    m_Spec = spec;
    if (this == ScreenList().front().Get())
        Clock::Main().SetTickRate(spec.maximumFramesPerSecond);
}

} // namespace ios
