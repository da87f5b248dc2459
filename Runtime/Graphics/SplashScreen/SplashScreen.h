#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"

class Material;
class Sprite;
class Texture;
class Texture2D;
struct SplashScreenSettings;
struct SplashScreenLogo;

// The engine's splash before the first scene: a background (colour or image)
// and a sequence of logos, each with a fade in, a fade out and a slow zoom,
// then a half-second fade into the running scene. Driven from outside: the
// player's frame draws it (DrawSplashScreen), the launch flow asks whether it
// shows, is fading out or is finished, and pauses it while the first scene
// loads. State changes are announced on the global splash-state list.
//
// Threads: main thread only.

enum SplashScreenStateValue : int
{
    kSplashNotStarted = 0,
    kSplashShowingLogos = 1,
    kSplashFadingOut = 2,
    kSplashDone = 3,
};

// What a logo is drawn from: a texture, the part of it in UV units, its
// aspect ratio (width over height) and the sprite it came from.
struct SplashLogoImage
{
    Texture* texture = nullptr;
    Rectf uvs{0.0f, 0.0f, 1.0f, 1.0f};
    float aspect = 1.0f;
    InstanceID sprite = kInstanceIDNone;
};

// The pure rules of the splash, in screen pixels (y from the bottom).
namespace splash
{
constexpr float kLogoFadeSeconds = 0.8f;
constexpr float kFadeOutSeconds = 0.5f;
constexpr float kEngineLogoHeight = 0.21f;
// The zooms of the background and of the logos by animation mode.
void GetZooms(const SplashScreenSettings& settings, float& backgroundZoom, float& logoZoom);
// The sum of every logo's shown time (at least 2 s each), at least 2 s.
float TotalLogoTime(const SplashScreenSettings& settings);
// The background colour, alpha 1: white under an image, else the settings'
// colour with its contrast moved towards the logo by the overlay opacity.
ColorRGBAf BackgroundColor(const SplashScreenSettings& settings, bool imageInUse);
// The landscape image; the portrait one on a screen taller than wide when it
// is set; null without a landscape image.
Texture2D* BackgroundImage(const SplashScreenSettings& settings, float width, float height, bool* portrait = nullptr);
// The image's UV rectangle cropped to fill the screen, then zoomed about its
// centre by the time since the splash began.
Rectf BackgroundUVs(const Rectf& uvs, float aspect, float width, float height, float backgroundZoom, float totalLogoTime, float elapsed);
// The square-ish area centred on the screen that the logos are placed in.
Rectf LogoArea(float width, float height);
// 0.8 s fade in and out between start and end.
float LogoAlpha(float start, float end, float now);
// The drawn logo rectangle: the box (scale and zoom factor of the rectangle,
// centred horizontally, centred or bottom-aligned vertically) with the logo
// fitted in it at its aspect.
Rectf FitLogo(const Rectf& rect, float aspect, float scale, float zoomFactor, bool bottomAlign);
// The smoothstep of the last half second's fade of the background.
float FadeOut(float secondsSinceFadeBegan);
} // namespace splash

// The splash's state machine and drawing. The process has one (the engine's,
// GetEngineSplashScreen) whose inputs are the player settings, the built-in
// logo sprite, the sprites' render data and the platform clock; tests give
// their own inputs through the virtual functions.
class SplashScreen
{
public:
    virtual ~SplashScreen() = default;

    void Draw();
    bool IsFinished();
    bool IsEnabled();
    bool IsFadingOut() const { return m_State > kSplashShowingLogos; }
    void Pause(bool pause);
    void SetState(int state);
    void Release();
    void Update();
    void DrawFrame(bool clearBackground);

    int GetState() const { return m_State; }
    float GetTotalLogoTime() const { return m_TotalLogoTime; }
    float GetCurrentDuration() const { return m_Duration; }
    int GetLogoIndex() const { return m_LogoIndex; }
    bool IsEngineLogoBelow() const { return m_EngineLogoBelow; }
    bool HasEngineLogo() const { return m_EngineLogo.texture != nullptr; }
    float GetBackgroundZoom() const { return m_BackgroundZoom; }
    float GetLogoZoom() const { return m_LogoZoom; }
    const SplashLogoImage& GetCurrentLogo() const { return m_Current; }
    const ColorRGBAf& GetCurrentColor() const { return m_CurrentColor; }

protected:
    // The inputs.
    virtual const SplashScreenSettings& GetSettings() = 0;
    virtual double Now() = 0;
    // The engine logo ("VeltoSplash-cube.png"); false when it is not there.
    virtual bool LoadEngineLogo(SplashLogoImage& logo) = 0;
    virtual void UnloadEngineLogo() = 0;
    // A logo of the list; false when the sprite or its texture is missing.
    virtual bool ResolveLogo(const PPtr<Sprite>& sprite, SplashLogoImage& logo) = 0;
    // One textured quad over the rectangle (pixels, y from the bottom).
    virtual void DrawQuad(const Rectf& rect, Texture* texture, const ColorRGBAf& color, const Rectf& uvs);
    virtual Texture* GetWhiteTexture();
    // The main display's size in pixels.
    virtual void GetScreenSize(float& width, float& height);
    // The quads' material ("Hidden/Internal-GUITexture"), made once on first
    // use; null while its shader is missing.
    virtual Material* GetQuadMaterial();

private:
    void Begin();
    bool SelectLogo(int index);
    void UseEngineLogo(const SplashScreenLogo* entry);
    void DrawBackground(float width, float height, float now);
    void DrawLogos(float width, float height, float now);
    void DrawLogo(const Rectf& rect, const SplashLogoImage& logo, const ColorRGBAf& color, float scale, bool zoom, bool bottomAlign,
                  float start, float end, float now);

    int m_State = kSplashNotStarted;
    double m_StateStart = 0.0;
    double m_SplashStart = 0.0;
    bool m_Paused = false;
    double m_PauseStart = 0.0;
    int m_LogoIndex = 0;
    SplashLogoImage m_Current;
    ColorRGBAf m_CurrentColor{1.0f, 1.0f, 1.0f, 1.0f};
    float m_Duration = 0.0f;
    SplashLogoImage m_EngineLogo;
    float m_TotalLogoTime = 0.0f;
    bool m_EngineLogoBelow = false;
    float m_BackgroundZoom = 0.0f;
    float m_LogoZoom = 0.0f;

protected:
    // "Hidden/Internal-GUITexture", made once with the engine logo.
    PPtr<Material> m_Material;
};

// The engine's splash.
SplashScreen& GetEngineSplashScreen();

// The process-wide operations over the engine's splash.
void DrawSplashScreen();
bool IsSplashScreenFinished();
bool IsSplashScreenEnabled();
bool IsSplashScreenFadingOut();
void PauseSplashScreen(bool pause);
void SetSplashScreenState(int state);
void ReleaseSplashScreen();
