/*
 * Runs a timed sequence of logos over a background and draws it with immediate-mode quads. Draw
 * asks IsFinished, which lets Update advance a running splash; then either DrawFrame updates again
 * and draws the current state, or Release drops the engine logo. The first Update calls Begin,
 * which reads the settings, picks the layout and starts the clocks; later ones move from logo to
 * logo, then to the fade and to done. The functions in namespace splash work from their arguments
 * alone, so the state lives in SplashScreen. The free functions at the end forward to one shared
 * EngineSplashScreen.
 */
#include "Runtime/Graphics/SplashScreen/SplashScreen.h"

#include <algorithm>

#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/Graphics/BuiltinTextures/BuiltinTextures.h"
#include "Runtime/Graphics/GraphicsHelper/DeviceMatrixHelpers.h"
#include "Runtime/Graphics/GraphicsHelper/RenderTargetClear.h"
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Misc/PlayerSettings/PlayerSettings.h"
#include "Runtime/Misc/ResourceManager/BuiltinResourceManager.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
constexpr const char* kEngineLogoName = "VeltoSplash-cube.png";
constexpr int kSplashQuadTopology = 2;

// Alpha is left alone because it is a blend weight, not a light intensity. Outside linear colour
// space the colour comes back unchanged.
ColorRGBAf ToActiveColorSpace(ColorRGBAf color)
{
    if (GetActiveColorSpace() == kLinearColorSpace)
    {
        color.r = GammaToLinearSpace(color.r);
        color.g = GammaToLinearSpace(color.g);
        color.b = GammaToLinearSpace(color.b);
    }
    return color;
}

float Clamp01(float value)
{
    return std::min(std::max(value, 0.0f), 1.0f);
}
} // namespace

namespace splash
{
void GetZooms(const SplashScreenSettings& settings, float& backgroundZoom, float& logoZoom)
{
    switch (settings.m_SplashScreenAnimation)
    {
    case 1:
        backgroundZoom = 0.2f;
        logoZoom = 0.6f;
        break;
    case 2:
        backgroundZoom = settings.m_SplashScreenBackgroundAnimationZoom;
        logoZoom = settings.m_SplashScreenLogoAnimationZoom;
        break;
    // Zooms of 0 make the factors in BackgroundUVs and DrawLogo exactly 1, so nothing moves.
    default:
        backgroundZoom = 0.0f;
        logoZoom = 0.0f;
        break;
    }
}

float TotalLogoTime(const SplashScreenSettings& settings)
{
    float total = 0.0f;
    for (const SplashScreenLogo& logo : settings.m_SplashScreenLogos)
        total += logo.GetShownDuration();
    // An empty list sums to 0. The floor then equals the time UseEngineLogo gives a logo without
    // an entry, so the background zoom still spans the whole show.
    return std::max(total, SplashScreenLogo::kMinimumShownSeconds);
}

ColorRGBAf BackgroundColor(const SplashScreenSettings& settings, bool imageInUse)
{
    if (imageInUse)
        return ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    ColorRGBAf color = settings.m_SplashScreenBackgroundColor;
    color.a = 1.0f;
    const float opacity = settings.m_SplashScreenOverlayOpacity;
    if (opacity <= 0.0f)
        return color;
    if (settings.m_SplashScreenLogoStyle == 1)
    {
        // A white logo: a bright background is darkened towards 0.5.
        const float brightest = std::max(color.r, std::max(color.g, color.b));
        if (brightest > 0.5f)
        {
            // At full opacity this brings the brightest channel to exactly 0.5: for 0.8, k is 1 -
            // 0.625 = 0.375 and 0.8 * 0.625 = 0.5. At opacity 0.5, k is 0.1875 and the channel
            // ends at 0.65. Scaling the three channels by one factor keeps their ratios. The test
            // above also keeps the divisor over 0.5.
            const float k = (1.0f - 0.5f / brightest) * opacity;
            color.r *= 1.0f - k;
            color.g *= 1.0f - k;
            color.b *= 1.0f - k;
        }
    }
    else
    {
        // A black logo: a dark background is lightened towards 0.5.
        const float darkest = std::min(color.r, std::min(color.g, color.b));
        if (darkest < 0.5f)
        {
            // The mirror of the other case, blending towards white: for a darkest channel of 0.2
            // at full opacity, k is 1 - 0.5 / 0.8 = 0.375, and 0.375 + 0.2 * 0.625 gives 0.5.
            const float k = (1.0f - 0.5f / (1.0f - darkest)) * opacity;
            color.r = k + color.r * (1.0f - k);
            color.g = k + color.g * (1.0f - k);
            color.b = k + color.b * (1.0f - k);
        }
    }
    return color;
}

Texture2D* BackgroundImage(const SplashScreenSettings& settings, float width, float height, bool* portrait)
{
    // Written before the early returns, so the caller gets a defined value on every path.
    if (portrait != nullptr)
        *portrait = false;
    Texture2D* landscape = settings.m_SplashScreenBackgroundLandscape.Get();
    if (landscape == nullptr)
        return nullptr;
    if (height > width)
        if (Texture2D* tall = settings.m_SplashScreenBackgroundPortrait.Get())
        {
            if (portrait != nullptr)
                *portrait = true;
            return tall;
        }
    return landscape;
}

Rectf BackgroundUVs(const Rectf& uvs, float aspect, float width, float height, float backgroundZoom, float totalLogoTime, float elapsed)
{
    Rectf cropped = uvs;
    // The width the image would have at full screen height. A wider screen loses image height, a
    // narrower one loses image width, so the image is never stretched. With aspect 1 on 1920 by
    // 1080, imageWidth is 1080 and 0.5625 of the UV height is kept. On a 0 by 0 screen the second
    // branch falls back to factor 1 instead of dividing 0 by 0.
    const float imageWidth = aspect * height;
    if (width > imageWidth)
        cropped.height = uvs.height * (width > 0.0f ? imageWidth / width : 1.0f);
    else
        cropped.width = uvs.width * (imageWidth > 0.0f ? width / imageWidth : 1.0f);
    const float centerX = uvs.x + uvs.width * 0.5f;
    const float centerY = uvs.y + uvs.height * 0.5f;
    // Starts at 1 and shrinks the visible part as time passes, so the image seems to come closer.
    // With a zoom of 0.2 and 10 s in total it runs from 1.1 / 1.1 to 1 / 1.1, about 0.91. It goes
    // on shrinking during the fade out, when elapsed exceeds the total.
    const float zoom = (0.05f * backgroundZoom * (totalLogoTime - elapsed) + 1.0f) / (0.05f * backgroundZoom * totalLogoTime + 1.0f);
    cropped.width *= zoom;
    cropped.height *= zoom;
    cropped.x = centerX - cropped.width * 0.5f;
    cropped.y = centerY - cropped.height * 0.5f;
    return cropped;
}

Rectf LogoArea(float width, float height)
{
    // The area spans the whole shorter side and, on the longer one, the mean of both sides. For
    // 1920 by 1080 it is 1500 by 1080 at x = 210, y = 0.
    const float m = std::min(width, height);
    return Rectf((width - m) / 4.0f, (height - m) / 4.0f, (width + m) / 2.0f, (height + m) / 2.0f);
}

float LogoAlpha(float start, float end, float now)
{
    // The nearer end decides. A logo shown for 2 s is opaque from 0.8 s to 1.2 s; a time outside
    // the interval gives a negative value, which is clamped to 0.
    return Clamp01(std::min(end - now, now - start) / kLogoFadeSeconds);
}

Rectf FitLogo(const Rectf& rect, float aspect, float scale, float zoomFactor, bool bottomAlign)
{
    const float w = zoomFactor * scale * rect.width;
    const float h = zoomFactor * scale * rect.height;
    const float boxX = rect.x + (rect.width - w) * 0.5f;
    const float boxY = bottomAlign ? rect.y : rect.y + (rect.height - h) * 0.5f;
    float logoWidth = w;
    float logoHeight = aspect > 0.0f ? w / aspect : h;
    // The box is too wide for the logo, so the height limits it. An 800 by 200 box with aspect 2
    // gives a 400 by 200 logo, moved 200 pixels in from the left of the box. An aspect of 0 also
    // comes here and gives a width of 0.
    if (w > aspect * h)
    {
        logoWidth = aspect * h;
        logoHeight = h;
    }
    return Rectf(boxX + (w - logoWidth) * 0.5f, boxY + (h - logoHeight) * 0.5f, logoWidth, logoHeight);
}

float FadeOut(float secondsSinceFadeBegan)
{
    // The factor 2 is the inverse of kFadeOutSeconds, so the two must change together. After 0.25
    // s, t is 0.5 and the result is 0.5; after 0.5 s it stays at 1.
    const float t = Clamp01(2.0f * secondsSinceFadeBegan);
    return 3.0f * t * t - 2.0f * t * t * t;
}
} // namespace splash

// Callbacks run only on a real change and after m_State is stored, so a listener that asks for the
// state sees the new one. The timing fields are not touched here; Begin and Update set them after
// their own calls.
void SplashScreen::SetState(int state)
{
    if (state == m_State)
        return;
    m_State = state;
    GetGlobalCallbacks().splashScreenStateChanged.Invoke(state);
}

void SplashScreen::Pause(bool pause)
{
    if (pause == m_Paused)
        return;
    m_Paused = pause;
    if (pause)
        m_PauseStart = Now();
    else
        m_StateStart += Now() - m_PauseStart;
}

bool SplashScreen::IsEnabled()
{
    return GetSettings().m_ShowVeltoSplashScreen;
}

bool SplashScreen::IsFinished()
{
    // Asking before the start must not start the splash, so Update is skipped here. A splash that
    // is turned off counts as finished without ever leaving this state.
    if (m_State == kSplashNotStarted)
        return !GetSettings().m_ShowVeltoSplashScreen;
    Update();
    return m_State == kSplashDone;
}

void SplashScreen::Release()
{
    if (!HasEngineLogo())
        return;
    UnloadEngineLogo();
    // Compared before m_EngineLogo is cleared, since its texture pointer is what tells whether the
    // current logo is the one just unloaded. Without this, m_Current would keep a pointer to it.
    // Once m_EngineLogo is empty, further calls return at the top.
    if (m_Current.texture == m_EngineLogo.texture)
        m_Current = SplashLogoImage();
    m_EngineLogo = SplashLogoImage();
}

void SplashScreen::Draw()
{
    if (IsFinished())
    {
        Release();
        return;
    }
    // The target is cleared only before the fade. During the fade the background is blended over
    // what is already there, and a clear would hide it.
    DrawFrame(m_State < kSplashFadingOut);
}

// Makes the engine logo the current one, tinted white or black by the logo style, whereas other
// logos keep their own colours through a white tint. A null entry means that the logo is not in
// the list and gets the minimum time.
void SplashScreen::UseEngineLogo(const SplashScreenLogo* entry)
{
    m_Duration = std::max(entry != nullptr ? entry->duration : 0.0f, SplashScreenLogo::kMinimumShownSeconds);
    m_Current = m_EngineLogo;
    m_CurrentColor = GetSettings().m_SplashScreenLogoStyle != 0 ? ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f) : ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
}

// Returns false only for an index outside the list, which Update takes as the end of the logos. In
// that case m_Duration is left as it was, for the caller to set.
bool SplashScreen::SelectLogo(int index)
{
    const SplashScreenSettings& settings = GetSettings();
    if (index < 0 || static_cast<size_t>(index) >= settings.m_SplashScreenLogos.size())
    {
        m_Current = SplashLogoImage();
        return false;
    }
    const SplashScreenLogo& entry = settings.m_SplashScreenLogos[static_cast<size_t>(index)];
    if (HasEngineLogo() && entry.logo.GetInstanceID() == m_EngineLogo.sprite)
    {
        UseEngineLogo(&entry);
        return true;
    }
    SplashLogoImage image;
    if (ResolveLogo(entry.logo, image))
    {
        m_Current = image;
        m_CurrentColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    }
    else
    {
        // A logo that cannot be resolved still returns true and keeps its time slot; DrawLogo
        // draws nothing for an empty image, so only the background shows.
        m_Current = SplashLogoImage();
    }
    m_Duration = entry.GetShownDuration();
    return true;
}

// Runs from Update while the state is kSplashNotStarted. The state change comes first, so
// listeners are called before the zooms, logos and clocks below are set.
void SplashScreen::Begin()
{
    SetState(kSplashShowingLogos);
    const SplashScreenSettings& settings = GetSettings();
    splash::GetZooms(settings, m_BackgroundZoom, m_LogoZoom);
    m_TotalLogoTime = splash::TotalLogoTime(settings);
    m_EngineLogoBelow = false;
    if (LoadEngineLogo(m_EngineLogo))
    {
        bool listed = false;
        for (const SplashScreenLogo& logo : settings.m_SplashScreenLogos)
            listed = listed || logo.logo.GetInstanceID() == m_EngineLogo.sprite;
        // An engine logo that is also in the list gets its own turn there, so it is not drawn
        // underneath the others as well.
        m_EngineLogoBelow = settings.m_ShowVeltoSplashLogo && !listed;
    }
    else
    {
        m_EngineLogo = SplashLogoImage();
    }
    m_LogoIndex = 0;
    // With an empty list the engine logo is shown alone in the centre. If it is not wanted either,
    // m_Duration keeps its value, 0 on a first run, and the same Update goes straight on to the
    // fade out.
    if (!SelectLogo(0) && settings.m_ShowVeltoSplashLogo)
    {
        m_EngineLogoBelow = false;
        UseEngineLogo(nullptr);
    }
    // Read last, so the time spent loading the logo is not taken from the first logo's time.
    // m_StateStart restarts with each step, while m_SplashStart stays for the background zoom and
    // the lower engine logo.
    m_SplashStart = m_StateStart = Now();
}

// Takes at most one step per call. After a long stall the next logo still gets its full time,
// because its start is the current time and not the planned end of the previous one. The pause
// test comes first, so a splash paused before its start does not begin.
void SplashScreen::Update()
{
    if (m_Paused)
        return;
    if (m_State == kSplashNotStarted)
        Begin();
    if (m_State == kSplashDone)
        return;
    const double now = Now();
    if (m_Duration > now - m_StateStart)
        return;
    if (m_State == kSplashShowingLogos)
    {
        ++m_LogoIndex;
        if (!SelectLogo(m_LogoIndex))
        {
            SetState(kSplashFadingOut);
            m_Duration = splash::kFadeOutSeconds;
        }
    }
    else if (m_State == kSplashFadingOut)
    {
        SetState(kSplashDone);
    }
    m_StateStart = now;
}

Texture* SplashScreen::GetWhiteTexture()
{
    return GetBuiltinWhiteTexture();
}

void SplashScreen::DrawQuad(const Rectf& rect, Texture* texture, const ColorRGBAf& color, const Rectf& uvs)
{
    ShaderPassContext* context = GetGlobalShaderPassContext();
    Material* material = GetQuadMaterial();
    if (material == nullptr || context == nullptr)
        return;
    static const FastPropertyName kMainTex("_MainTex");
    material->SetTexture(kMainTex, texture);
    const uint32_t channels = material->SetPass(0, *context);
    // SetPass reports with this value that the pass cannot be used, so nothing is drawn.
    if (channels == 0xFFFFFFFFu)
        return;
    // The made "Hidden/Internal-GUITexture" multiplies the texture by the
    // vertex colour once, so the colour goes in as it is.
    GfxDevice& device = GetGfxDevice();
    device.ImmediateBegin(kSplashQuadTopology, channels);
    device.ImmediateColor(color.r, color.g, color.b, color.a);
    // Each row holds x, y, u, v, going round the rectangle from the bottom left through the top
    // left. The order matters, as the four vertices form one quad.
    const float corners[4][4] = {{rect.x, rect.y, uvs.x, uvs.y},
                                 {rect.x, rect.y + rect.height, uvs.x, uvs.y + uvs.height},
                                 {rect.x + rect.width, rect.y + rect.height, uvs.x + uvs.width, uvs.y + uvs.height},
                                 {rect.x + rect.width, rect.y, uvs.x + uvs.width, uvs.y}};
    for (const auto& corner : corners)
    {
        device.ImmediateTexCoordAll(corner[2], corner[3], 0.0f);
        device.ImmediateVertex(corner[0], corner[1], 0.0f);
    }
    device.ImmediateEnd();
}

void SplashScreen::DrawBackground(float width, float height, float now)
{
    const SplashScreenSettings& settings = GetSettings();
    bool portrait = false;
    Texture2D* image = splash::BackgroundImage(settings, width, height, &portrait);
    ColorRGBAf color = ToActiveColorSpace(splash::BackgroundColor(settings, image != nullptr));
    // While paused, m_StateStart has not yet been moved forward, so the elapsed time would include
    // the pause; the background stays opaque instead.
    if (m_State == kSplashFadingOut && !m_Paused)
        color.a *= 1.0f - splash::FadeOut(static_cast<float>(now - m_StateStart));
    const Rectf screen(0.0f, 0.0f, width, height);
    if (image == nullptr)
    {
        DrawQuad(screen, GetWhiteTexture(), color, Rectf(0.0f, 0.0f, 1.0f, 1.0f));
        return;
    }
    const Rectf& uvs = portrait ? settings.m_SplashScreenBackgroundPortraitUvs : settings.m_SplashScreenBackgroundLandscapeUvs;
    const float aspect = portrait ? settings.m_SplashScreenBackgroundPortraitAspect : settings.m_SplashScreenBackgroundLandscapeAspect;
    DrawQuad(screen, image, color,
             splash::BackgroundUVs(uvs, aspect, width, height, m_BackgroundZoom, m_TotalLogoTime, static_cast<float>(now - m_SplashStart)));
}

void SplashScreen::DrawLogo(const Rectf& rect, const SplashLogoImage& logo, const ColorRGBAf& color, float scale, bool zoom,
                            bool bottomAlign, float start, float end, float now)
{
    if (logo.texture == nullptr)
        return;
    // Also filters by time: outside start to end the alpha is 0 and the logo is skipped, so end -
    // now is positive in the zoom below.
    const float alpha = splash::LogoAlpha(start, end, now);
    if (alpha <= 0.0f)
        return;
    // The logo grows to its full size at its end time. With a zoom of 0.6 and 2 s left the factor
    // is 1 / 1.06, about 0.94.
    const float factor = zoom ? 1.0f / ((end - now) * m_LogoZoom * 0.05f + 1.0f) : 1.0f;
    ColorRGBAf drawn = ToActiveColorSpace(color);
    drawn.a = alpha;
    DrawQuad(splash::FitLogo(rect, logo.aspect, scale, factor, bottomAlign), logo.texture, drawn, logo.uvs);
}

void SplashScreen::DrawLogos(float width, float height, float now)
{
    const Rectf area = splash::LogoArea(width, height);
    const float m = std::min(width, height);
    const float engineHeight = splash::kEngineLogoHeight * m;
    const float start = static_cast<float>(m_StateStart);
    const float end = start + m_Duration;
    if (!m_EngineLogoBelow)
    {
        // The null test is needed because two empty images would otherwise compare as equal. The
        // engine logo gets a strip of 0.21 of the shorter side, unlike the others, which use 0.8
        // of the area.
        const bool engine = m_Current.texture != nullptr && m_Current.texture == m_EngineLogo.texture;
        const Rectf rect = engine ? Rectf(area.x, area.y + (area.height - engineHeight) * 0.5f, area.width, engineHeight) : area;
        DrawLogo(rect, m_Current, m_CurrentColor, engine ? 1.0f : 0.8f, true, false, start, end, now);
        return;
    }
    // Two-part layout: the changing logos stand on the middle line of the screen, in the upper
    // half, and the engine logo stays beneath them.
    DrawLogo(Rectf(area.x, height * 0.5f, area.width, height * 0.5f), m_Current, m_CurrentColor, 0.8f, true, true, start, end, now);
    const ColorRGBAf engineColor =
        GetSettings().m_SplashScreenLogoStyle != 0 ? ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f) : ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
    // The centre lies at 0.275 of the area's height. On 1920 by 1080 that is y = 297 with a strip
    // about 227 high, so it ends near 410, under the upper half that starts at 540.
    const float centerY = area.y + 0.15f * area.height + area.height / 8.0f;
    const float splashStart = static_cast<float>(m_SplashStart);
    DrawLogo(Rectf(area.x, centerY - engineHeight * 0.5f, area.width, engineHeight), m_EngineLogo, engineColor, 1.0f, false, false,
             splashStart, splashStart + m_TotalLogoTime, now);
}

// Update runs before the device check, so time goes on even in frames where the device cannot
// draw. That frame is given up after the recovery attempt.
void SplashScreen::DrawFrame(bool clearBackground)
{
    // No virtual-reality device in this build: the splash always draws.
    Update();
    GfxDevice& device = GetGfxDevice();
    if (!device.IsDeviceUsable())
    {
        device.RecoverUnusableDevice();
        return;
    }
    // A frame opened by the caller is left open; only one begun here is ended here.
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
        device.BeginFrame();

    float width = 0.0f;
    float height = 0.0f;
    GetScreenSize(width, height);
    if (clearBackground)
    {
        const SplashScreenSettings& settings = GetSettings();
        const bool image = splash::BackgroundImage(settings, width, height) != nullptr;
        ClearRenderTarget(kClearTargetColor | kClearTargetDepth | kClearTargetStencil,
                          ToActiveColorSpace(splash::BackgroundColor(settings, image)), 1.0f, 0, nullptr);
    }
    DeviceMatricesState saved;
    // The pixel matrices and viewport set next would otherwise stay in force for whatever is drawn
    // afterwards.
    SaveDeviceMatrices(device, saved);
    const Rectf screen(0.0f, 0.0f, width, height);
    SetPixelViewport(device, screen);
    LoadPixelMatrix(screen, device, true);
    const float now = static_cast<float>(Now());
    if (m_State != kSplashDone)
    {
        DrawBackground(width, height, now);
        if (m_State == kSplashShowingLogos)
            DrawLogos(width, height, now);
    }
    RestoreDeviceMatrices(device, saved);
    if (beganFrame)
        device.EndFrame();
}

// Nothing is stored when the shader is missing, so the next call tries again. A material that is
// no longer loaded is created anew.
Material* SplashScreen::GetQuadMaterial()
{
    if (Material* material = m_Material.GetIfLoaded())
        return material;
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Internal-GUITexture") : nullptr;
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateMaterial(shader, kHideFlagsHiddenObject);
    m_Material = material;
    return material;
}

// Gives 0 by 0 without a screen manager.
void SplashScreen::GetScreenSize(float& width, float& height)
{
    width = 0.0f;
    height = 0.0f;
    if (ScreenManager* screen = GetScreenManager())
    {
        const ScreenSize size = screen->GetDisplaySize(0);
        width = static_cast<float>(size.width);
        height = static_cast<float>(size.height);
    }
}

namespace
{
// The engine's splash: the player settings, the built-in logo sprite, the
// sprites' render data and the platform clock.
class EngineSplashScreen final : public SplashScreen
{
protected:
    const SplashScreenSettings& GetSettings() override
    {
        // The returned reference must outlive the call, so the fallback is a static object. With
        // the splash turned off in it, IsFinished is true from the start.
        if (const PlayerSettings* settings = GetPlayerSettings())
            return settings->GetSplashScreen();
        // Without settings there is nothing to show.
        static const SplashScreenSettings s_None = []
        {
            SplashScreenSettings none;
            none.m_ShowVeltoSplashScreen = false;
            return none;
        }();
        return s_None;
    }
    double Now() override { return GetGfxDeviceTimeSinceStartup(); }
    bool LoadEngineLogo(SplashLogoImage& logo) override
    {
        Sprite* sprite = GetBuiltinResourceManager().GetResource<Sprite>(kEngineLogoName);
        if (sprite == nullptr || !ResolveLogo(PPtr<Sprite>(sprite), logo))
            return false;
        // Creates the material now, before the first quad needs it.
        GetQuadMaterial();
        return true;
    }
    void UnloadEngineLogo() override
    {
        // The sprite and its texture share one resource name, so each is unloaded by its type.
        GetBuiltinResourceManager().UnloadResource(TypeOf<Sprite>(), kEngineLogoName);
        GetBuiltinResourceManager().UnloadResource(TypeOf<Texture2D>(), kEngineLogoName);
    }
    // Fills logo only after both checks pass, so a failure leaves it untouched. The aspect comes
    // from the sprite's own rectangle, the UVs from its place in the texture: a 512 by 256 sprite
    // has aspect 2, and an x of 128 in a texture 1024 wide becomes 0.125. Sizes are raised to at
    // least 1 to keep the divisions defined.
    bool ResolveLogo(const PPtr<Sprite>& pointer, SplashLogoImage& logo) override
    {
        Sprite* sprite = pointer.Get();
        if (sprite == nullptr)
            return false;
        Texture2D* texture = sprite->GetRenderData().texture.Get();
        if (texture == nullptr)
            return false;
        const Rectf& rect = sprite->GetRect();
        const Rectf& textureRect = sprite->GetRenderData().textureRect;
        const float textureWidth = static_cast<float>(std::max(texture->GetDataWidth(), 1));
        const float textureHeight = static_cast<float>(std::max(texture->GetDataHeight(), 1));
        logo.texture = texture;
        logo.aspect = rect.height > 0.0f ? rect.width / rect.height : 1.0f;
        logo.uvs = Rectf(textureRect.x / textureWidth, textureRect.y / textureHeight, textureRect.width / textureWidth,
                         textureRect.height / textureHeight);
        logo.sprite = sprite->GetInstanceID();
        return true;
    }
};
} // namespace

SplashScreen& GetEngineSplashScreen()
{
    // Created on the first call and kept for the rest of the process, so all the functions below
    // share one state.
    static EngineSplashScreen s_Splash;
    return s_Splash;
}

void DrawSplashScreen()
{
    GetEngineSplashScreen().Draw();
}

bool IsSplashScreenFinished()
{
    return GetEngineSplashScreen().IsFinished();
}

bool IsSplashScreenEnabled()
{
    return GetEngineSplashScreen().IsEnabled();
}

// Stays true after the splash is done, as the test covers every state past kSplashShowingLogos.
bool IsSplashScreenFadingOut()
{
    return GetEngineSplashScreen().IsFadingOut();
}

void PauseSplashScreen(bool pause)
{
    GetEngineSplashScreen().Pause(pause);
}

// Setting kSplashDone ends the splash early: the next DrawSplashScreen finds it finished and
// releases the engine logo.
void SetSplashScreenState(int state)
{
    GetEngineSplashScreen().SetState(state);
}

void ReleaseSplashScreen()
{
    GetEngineSplashScreen().Release();
}
