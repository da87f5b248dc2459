#include "Host/iOS/WindowInput.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <cmath>

// Xlib's object-like macros would leak into whatever follows this file in a
// batched build.
#undef None
#undef Bool
#undef Status
#undef True
#undef False
#undef Success
#undef Always

#include "Host/iOS/AlertController.h"
#include "Host/iOS/Application.h"
#include "Host/iOS/GLPlatform.h"
#include "Host/iOS/KeyCommand.h"
#include "Host/iOS/Screen.h"
#include "Host/iOS/SystemKeyboard.h"
#include "Host/iOS/SystemLog.h"

namespace ios
{

namespace
{
// The mouse's touch id; SDL finger ids are numbered from 1 apart from it.
constexpr int kMouseTouchId = 0;

TouchReport WindowTouchReport(int id, TouchPhase phase, double x, double y)
{
    TouchReport report;
    report.id = id;
    report.phase = phase;
    report.location = {x, y};
    return report;
}
} // namespace

bool KeyCommandForSdlKey(int32_t keyCode, uint16_t keyModifiers, std::string* input, int64_t* modifierFlags)
{
    int64_t flags = 0;
    if (keyModifiers & KMOD_SHIFT)
        flags |= kKeyModifierShift;
    if (keyModifiers & KMOD_CTRL)
        flags |= kKeyModifierControl;
    if (keyModifiers & KMOD_ALT)
        flags |= kKeyModifierAlternate;
    if (keyModifiers & KMOD_GUI)
        flags |= kKeyModifierCommand;
    if (keyModifiers & KMOD_CAPS)
        flags |= kKeyModifierAlphaShift;
    switch (keyCode)
    {
    case SDLK_UP:
        *input = kKeyInputUpArrow;
        break;
    case SDLK_DOWN:
        *input = kKeyInputDownArrow;
        break;
    case SDLK_LEFT:
        *input = kKeyInputLeftArrow;
        break;
    case SDLK_RIGHT:
        *input = kKeyInputRightArrow;
        break;
    case SDLK_ESCAPE:
        *input = kKeyInputEscape;
        break;
    case SDLK_RETURN:
        *input = "\r";
        break;
    case SDLK_BACKSPACE:
        *input = "\b";
        break;
    case SDLK_TAB:
        *input = "\t";
        break;
    case SDLK_KP_ENTER:
        *input = "\r";
        flags |= kKeyModifierNumericPad;
        break;
    default:
        if (keyCode >= SDLK_KP_1 && keyCode <= SDLK_KP_0)
        {
            *input = std::string(1, keyCode == SDLK_KP_0 ? '0' : static_cast<char>('1' + (keyCode - SDLK_KP_1)));
            flags |= kKeyModifierNumericPad;
            break;
        }
        if (keyCode < 32 || keyCode > 126)
            return false;
        {
            char c = static_cast<char>(keyCode);
            if ((flags & kKeyModifierShift) != 0 && c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
            *input = std::string(1, c);
        }
    }
    *modifierFlags = flags;
    return true;
}

WindowInput::~WindowInput()
{
    Close();
}

bool WindowInput::Open(const ScreenSpec& spec, std::string* error)
{
    if (m_Window != nullptr)
        return true;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        *error = std::string("no window system: ") + SDL_GetError();
        return false;
    }
    m_Scale = spec.scale;
    const int width = static_cast<int>(std::lround(spec.width * spec.scale));
    const int height = static_cast<int>(std::lround(spec.height * spec.scale));
    m_Window = SDL_CreateWindow("Velto", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, SDL_WINDOW_SHOWN);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (m_Window == nullptr || !SDL_GetWindowWMInfo(m_Window, &info) || info.subsystem != SDL_SYSWM_X11)
    {
        *error = std::string("no X11 window: ") + SDL_GetError();
        Close();
        return false;
    }
    XWindowAttributes attributes;
    XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes);
    const int visualId = static_cast<int>(XVisualIDFromVisual(attributes.visual));
    if (!GLPlatform::Get().InitializeForWindow(info.info.x11.display, info.info.x11.window, visualId))
    {
        *error = GLPlatform::Get().Error();
        Close();
        return false;
    }
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(m_Window), &mode) == 0 && mode.refresh_rate > 0)
        m_RefreshRate = mode.refresh_rate;
    SDL_StartTextInput();
    AlertController::SetWindowPresenter(true);
    return true;
}

void WindowInput::Close()
{
    if (m_Window == nullptr)
        return;
    AlertController::SetWindowPresenter(false);
    SDL_StopTextInput();
    // The window surface goes before the window it draws into.
    if (GLPlatform::Get().IsWindowed())
        GLPlatform::Get().Shutdown();
    SDL_DestroyWindow(m_Window);
    m_Window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void WindowInput::FollowMainScreen()
{
    const Rect bounds = Screen::Main()->Bounds();
    const int width = static_cast<int>(std::lround(bounds.size.width * m_Scale));
    const int height = static_cast<int>(std::lround(bounds.size.height * m_Scale));
    int shownWidth = 0;
    int shownHeight = 0;
    SDL_GetWindowSize(m_Window, &shownWidth, &shownHeight);
    if (shownWidth != width || shownHeight != height)
        SDL_SetWindowSize(m_Window, width, height);
}

uint32_t WindowInput::WindowId() const
{
    return m_Window != nullptr ? SDL_GetWindowID(m_Window) : 0;
}

int WindowInput::FingerId(int64_t sdlFingerId, bool forget)
{
    auto it = m_Fingers.find(sdlFingerId);
    int id;
    if (it == m_Fingers.end())
    {
        id = m_NextFingerId++;
        m_Fingers[sdlFingerId] = id;
    }
    else
    {
        id = it->second;
    }
    if (forget)
        m_Fingers.erase(sdlFingerId);
    return id;
}

bool WindowInput::Poll(double)
{
    if (m_Window == nullptr)
        return false;
    const bool keepDisplayAwake = Application::IsIdleTimerDisabled();
    if (keepDisplayAwake != m_KeepingDisplayAwake)
    {
        m_KeepingDisplayAwake = keepDisplayAwake;
        if (keepDisplayAwake)
            SDL_DisableScreenSaver();
        else
            SDL_EnableScreenSaver();
    }
    FollowMainScreen();
    Ref<Application> application(Application::Shared());
    bool any = false;
    SDL_Event event;
    while (SDL_PollEvent(&event))
    {
        any = true;
        if (!application)
            continue;
        // A showing alert takes Return or a click as its first button, and
        // nothing reaches the views under it.
        if (AlertController* alert = AlertController::Current(); alert != nullptr && alert->IsShowing())
        {
            if ((event.type == SDL_KEYDOWN && (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER)) ||
                (event.type == SDL_MOUSEBUTTONUP && event.button.button == SDL_BUTTON_LEFT))
                alert->TakeAction(0);
            if (event.type != SDL_WINDOWEVENT && event.type != SDL_QUIT)
                continue;
        }
        const Rect bounds = Screen::Main()->Bounds();
        switch (event.type)
        {
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT && !m_MouseDown)
            {
                m_MouseDown = true;
                application->DeliverTouch(WindowTouchReport(kMouseTouchId, TouchPhase::kBegan, event.button.x / m_Scale, event.button.y / m_Scale));
            }
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.which != SDL_TOUCH_MOUSEID && m_MouseDown)
                application->DeliverTouch(WindowTouchReport(kMouseTouchId, TouchPhase::kMoved, event.motion.x / m_Scale, event.motion.y / m_Scale));
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT && m_MouseDown)
            {
                m_MouseDown = false;
                application->DeliverTouch(WindowTouchReport(kMouseTouchId, TouchPhase::kEnded, event.button.x / m_Scale, event.button.y / m_Scale));
            }
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
        {
            const bool up = event.type == SDL_FINGERUP;
            const TouchPhase phase = event.type == SDL_FINGERDOWN ? TouchPhase::kBegan : up ? TouchPhase::kEnded : TouchPhase::kMoved;
            const int id = FingerId(event.tfinger.fingerId, up);
            application->DeliverTouch(WindowTouchReport(id, phase, event.tfinger.x * bounds.size.width, event.tfinger.y * bounds.size.height));
            break;
        }
        case SDL_KEYDOWN:
        {
            std::string input;
            int64_t flags = 0;
            if (!KeyCommandForSdlKey(event.key.keysym.sym, event.key.keysym.mod, &input, &flags))
                break;
            if (flags == kKeyModifierControl && input == "v" && SystemKeyboard::Main().IsVisible())
                PasteClipboard();
            else
                application->DeliverKey(input, flags);
            break;
        }
        case SDL_TEXTINPUT:
            application->DeliverText(event.text.text);
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event)
            {
            case SDL_WINDOWEVENT_FOCUS_LOST:
                application->ResignActive();
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                application->BecomeActive();
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
                application->EnterBackground();
                break;
            case SDL_WINDOWEVENT_RESTORED:
                application->EnterForeground();
                application->BecomeActive();
                break;
            case SDL_WINDOWEVENT_CLOSE:
                application->Terminate();
                break;
            default:
                break;
            }
            break;
        case SDL_QUIT:
            application->Terminate();
            break;
        default:
            break;
        }
    }
    ShowEditingInTitle();
    return any;
}

void WindowInput::PasteClipboard()
{
    char* text = SDL_GetClipboardText();
    if (text != nullptr && text[0] != '\0')
        SystemKeyboard::Main().Paste(text);
    SDL_free(text);
}

void WindowInput::ShowEditingInTitle()
{
    const std::string editing = SystemKeyboard::Main().EditingDescription();
    std::string title = "Velto";
    if (const AlertController* alert = AlertController::Current(); alert != nullptr && alert->IsShowing())
        title += " \xE2\x80\x94 " + alert->Title() + ": " + alert->Message() + " [" + (alert->ActionCount() > 0 ? alert->ActionTitle(0) : "") + "]";
    else if (SystemKeyboard::Main().IsVisible())
        title += " \xE2\x80\x94 " + editing;
    if (title != m_Title)
    {
        m_Title = title;
        SDL_SetWindowTitle(m_Window, title.c_str());
    }
}

} // namespace ios
