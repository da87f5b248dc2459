#pragma once

#include <algorithm>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/dynamic_array.h"

class Sprite;
class Texture2D;

// One logo of the splash screen's sequence.
struct SplashScreenLogo
{
    // The splash screen never shows a logo for less than this.
    static constexpr float kMinimumShownSeconds = 2.0f;

    PPtr<Sprite> logo;
    float duration = 0.0f;

    float GetShownDuration() const { return std::max(duration, kMinimumShownSeconds); }

    static const char* GetTypeString() { return "SplashScreenLogo"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(logo);
        TRANSFER(duration);
        transfer.Align();
    }
};

// The splash-screen block of the player settings. It has no node of its own:
// its fields are stored inline in the player-settings record, and its
// transfer runs inside the settings' transfer.
struct SplashScreenSettings
{
    // The background colour before the settings' version 13, replaced by the
    // current default when older data still holds it.
    static ColorRGBAf OldDefaultBackgroundColor() { return ColorRGBAf(34.0f / 255.0f, 44.0f / 255.0f, 54.0f / 255.0f, 1.0f); }
    static ColorRGBAf DefaultBackgroundColor() { return ColorRGBAf(35.0f / 255.0f, 31.0f / 255.0f, 32.0f / 255.0f, 1.0f); }

    ColorRGBAf m_SplashScreenBackgroundColor = DefaultBackgroundColor();
    bool m_ShowVeltoSplashScreen = true;
    bool m_ShowVeltoSplashLogo = true;
    float m_SplashScreenOverlayOpacity = 1.0f;
    // 0 no zoom, 1 the preset zoom amounts, 2 the two zoom fields below.
    int m_SplashScreenAnimation = 1;
    int m_SplashScreenLogoStyle = 1;
    int m_SplashScreenDrawMode = 0;
    float m_SplashScreenBackgroundAnimationZoom = 1.0f;
    float m_SplashScreenLogoAnimationZoom = 1.0f;
    float m_SplashScreenBackgroundLandscapeAspect = 1.0f;
    float m_SplashScreenBackgroundPortraitAspect = 1.0f;
    Rectf m_SplashScreenBackgroundLandscapeUvs = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    Rectf m_SplashScreenBackgroundPortraitUvs = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    dynamic_array<SplashScreenLogo> m_SplashScreenLogos;
    PPtr<Texture2D> m_SplashScreenBackgroundLandscape;
    PPtr<Texture2D> m_SplashScreenBackgroundPortrait;
    PPtr<Texture2D> m_VirtualRealitySplashScreen;

    void Reset() { *this = SplashScreenSettings(); }

    // The seventeen fields, inside the player settings' own node; the
    // type-converting read of settings version 12 or older replaces the old
    // default background colour.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_SplashScreenBackgroundColor);
        if (transfer.IsStoredVersionAtMost(12) && m_SplashScreenBackgroundColor == OldDefaultBackgroundColor())
            m_SplashScreenBackgroundColor = DefaultBackgroundColor();
        TRANSFER(m_ShowVeltoSplashScreen);
        TRANSFER(m_ShowVeltoSplashLogo);
        transfer.Align();
        TRANSFER(m_SplashScreenOverlayOpacity);
        TRANSFER(m_SplashScreenAnimation);
        TRANSFER(m_SplashScreenLogoStyle);
        TRANSFER(m_SplashScreenDrawMode);
        transfer.Align();
        TRANSFER(m_SplashScreenBackgroundAnimationZoom);
        TRANSFER(m_SplashScreenLogoAnimationZoom);
        TRANSFER(m_SplashScreenBackgroundLandscapeAspect);
        TRANSFER(m_SplashScreenBackgroundPortraitAspect);
        TRANSFER(m_SplashScreenBackgroundLandscapeUvs);
        TRANSFER(m_SplashScreenBackgroundPortraitUvs);
        TRANSFER(m_SplashScreenLogos);
        TRANSFER(m_SplashScreenBackgroundLandscape);
        TRANSFER(m_SplashScreenBackgroundPortrait);
        TRANSFER(m_VirtualRealitySplashScreen);
    }
};
