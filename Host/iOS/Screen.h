#pragma once

#include <vector>

#include "Host/iOS/Geometry.h"
#include "Host/iOS/HostConfiguration.h"
#include "Host/iOS/Object.h"

namespace ios
{

extern const char* const kScreenDidConnectNotification;
extern const char* const kScreenDidDisconnectNotification;

// A display. Sizes are in points; the main screen's bounds follow the
// interface orientation (its width and height swap in landscape), its fixed
// space stays portrait. Other screens never rotate.
class Screen : public Object
{
public:
    // The main screen is made from the host configuration on first use.
    static Screen* Main();
    // The main screen first, then the connected ones in connection order.
    static std::vector<Ref<Screen>> Screens();

    // A new screen joins the list and kScreenDidConnectNotification is posted
    // with it as object.
    static Ref<Screen> Connect(const ScreenSpec& spec);
    // Removes a screen other than the main one and posts
    // kScreenDidDisconnectNotification; false for the main screen or one not listed.
    static bool Disconnect(Screen* screen);
    // Makes the main screen anew from the description; the other screens go.
    static void ResetScreens(const ScreenSpec& mainSpec);

    Rect Bounds() const;
    // Pixels, portrait.
    Rect NativeBounds() const;
    double Scale() const { return m_Spec.scale; }
    double NativeScale() const { return m_Spec.scale; }
    int MaximumFramesPerSecond() const { return m_Spec.maximumFramesPerSecond; }
    // The trait collection's display gamut: 0 sRGB, 1 P3, from the screen's
    // description (sRGB unless a test describes a P3 screen).
    int DisplayGamut() const { return m_Spec.displayGamut; }
    // The size in pixels of the screen's current (and only) mode.
    Size CurrentModeSize() const;

    // From the screen's interface-oriented coordinates to its fixed, portrait
    // ones: in landscape right the interface origin sits at the fixed
    // (width, 0), in landscape left at (0, height), upside down at (width, height).
    Point ConvertToFixed(const Point& point) const;

    int InterfaceOrientation() const { return m_InterfaceOrientation; }
    // Set by the application when the interface turns (main screen only).
    void SetInterfaceOrientation(int orientation);
    // A new mode from the feed or the window; the bounds follow.
    void SetSpec(const ScreenSpec& spec);
    const ScreenSpec& Spec() const { return m_Spec; }

private:
    explicit Screen(const ScreenSpec& spec) : m_Spec(spec) {}

    ScreenSpec m_Spec;
    int m_InterfaceOrientation = kOrientationPortrait;
};

} // namespace ios
