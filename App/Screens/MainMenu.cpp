/*
 * Runs the main menu: it lays out the mode buttons, stores the chosen mode and loads the scene
 * that belongs to it. The constructor makes the button arrays, whose styles must be filled before
 * Start gives them their textures. Start also finds the two loading indicators, which Update and
 * OpenMode then switch. The mode reaches the next scene through the stored preferences, written
 * before the load is requested.
 */
#include "App/Screens/MainMenu.h"

#include "App/Frames/PrefsStore.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Screens/OpenUrlBridge.h"
#include "App/Screens/ScreensKit.h"
#include "App/Screens/ScreensTexts.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/Collector.h"
#include "Host/ManagedRuntime/Coroutine.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Input.h"
#include "ScriptingApi/Core/PlayerPrefs.h"
#include "ScriptingApi/Core/ResourcesAndScenes.h"
#include "ScriptingApi/Core/ScriptBehaviours.h"
#include "ScriptingApi/Core/Screen.h"

namespace Screens
{
using managed::Ref;
using managed::String;
using VeltoEngine::Rect;

namespace
{
// Passes the pointer on without a null test, which is why OpenMode checks the scene name before it
// calls this.
Ref<String> MenuText(const char* text)
{
    return String::Create(text);
}

// Turns a missing object into the null-reference failure before anything is called on it, so
// callers can use the returned reference directly.
VeltoEngine::GameObject& Present(const Ref<VeltoEngine::GameObject>& object)
{
    if (!Posing::IsPresent(object.Get()))
        managed::RaiseNullReferenceException();
    return *object;
}
} // namespace

void MainMenuStatics::Describe(managed::ClassBuilder<MainMenuStatics>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "MainMenu/Statics", kAppAssembly);
    d.Field("ButtonCount", &MainMenuStatics::ButtonCount, kFieldPublic | kFieldStatic);
}
MANAGED_CLASS_DEFINE(MainMenuStatics)

void MainMenu::Describe(managed::ClassBuilder<MainMenu>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "MainMenu", kAppAssembly).Flags(kTypeSealed);
    // Refers to the same member that MainMenuStatics describes, so there is one stored count under
    // both classes and get_ButtonCount reads that one.
    d.StaticField("ButtonCount", &MainMenuStatics::ButtonCount, kFieldPublic);
    d.Field("buttonTextures", &MainMenu::buttonTextures, kFieldPublic);
    d.Field("buttonRects", &MainMenu::buttonRects, kFieldPublic);
    d.Field("pressedRects", &MainMenu::pressedRects, kFieldPublic);
    d.Field("buttonStyles", &MainMenu::buttonStyles, kFieldPublic);
    d.Field("pressedFlags", &MainMenu::pressedFlags, kFieldPublic);
    d.Field("screenWidth", &MainMenu::screenWidth, kFieldPublic);
    d.Field("screenHeight", &MainMenu::screenHeight, kFieldPublic);
    d.Field("loadingIndicatorA", &MainMenu::loadingIndicatorA, kFieldPrivate);
    d.Field("loadingIndicatorB", &MainMenu::loadingIndicatorB, kFieldPrivate);
    d.Field("movieScreen", &MainMenu::movieScreen, kFieldPublic);
    d.Method<&MainMenu::Start>("Start", kMethodPrivate);
    d.Method<&MainMenu::Update>("Update", kMethodPrivate);
    d.Method<&MainMenu::OpenMode>("OpenMode", kMethodPublic).Params({"mode"});
    d.Method<&MainMenu::FlashButton>("FlashButton", kMethodPublic).Params({"index"});
    d.Method<&MainMenu::ShowScreen>("ShowScreen", kMethodPublic);
    d.Method<&MainMenu::HideScreen>("HideScreen", kMethodPublic);
    d.Method<&MainMenu::OpenLink>("OpenLink", kMethodPublic);
}
MANAGED_CLASS_DEFINE(MainMenu)

int32_t MainMenu::get_ButtonCount()
{
    return managed::GetStatics<MainMenuStatics>()->ButtonCount;
}

MainMenu::MainMenu()
{
    // Read once, so the four arrays made from it agree in length. pressedFlags has a length of its
    // own, and an index given to FlashButton has to fit that one.
    const int32_t count = get_ButtonCount();
    buttonTextures = managed::NewArray<Ref<VeltoEngine::Texture2D>>(count);
    buttonRects = managed::NewArray<Rect>(count);
    pressedRects = managed::NewArray<Rect>(count);
    buttonStyles = managed::NewArray<Ref<VeltoEngine::GUIStyle>>(count);
    pressedFlags = managed::NewArray<bool>(kPressedFlagCount);
}

void MainMenu::Start()
{
    VeltoEngine::Application::set_targetFrameRate(24);
    loadingIndicatorA = VeltoEngine::GameObject::Find(MenuText(ScreensTexts::kLoadingIndicatorA).Get());
    loadingIndicatorB = VeltoEngine::GameObject::Find(MenuText(ScreensTexts::kLoadingIndicatorB).Get());
    // If either indicator was not found, Start ends here with the null-reference failure, before
    // any rectangle or style is set up.
    Present(loadingIndicatorA).SetActive(false);
    Present(loadingIndicatorB).SetActive(false);
    screenWidth = static_cast<float>(VeltoEngine::Screen::get_width());
    screenHeight = static_cast<float>(VeltoEngine::Screen::get_height());

    (*buttonTextures)[0] = Ref<VeltoEngine::Texture2D>();
    (*buttonStyles)[0] = Ref<VeltoEngine::GUIStyle>();
    (*buttonRects)[0] = Rect(0.0f, 0.0f, 0.0f, 0.0f);
    // Five buttons side by side across the width, a quarter of the height
    // down; a pressed button grows right and down from the same corner.
    for (int32_t k = 1; k <= 5; ++k)
    {
        // On a 1000 by 500 screen, k = 3 gives x = 400, y = 125 and a size of 200 by 200; its
        // pressed rectangle keeps that corner and measures 222 by 220. The loop writes indices 1
        // to 5 whatever ButtonCount says, so both arrays need at least six entries.
        const Rect normal(screenWidth * 0.2f * static_cast<float>(k - 1), screenHeight * 0.25f, screenWidth * 0.2f, screenHeight * 0.4f);
        (*buttonRects)[k] = normal;
        (*pressedRects)[k] = Rect(normal.get_x(), normal.get_y(), normal.get_width() * 1.11f, normal.get_height() * 1.1f);
    }
    for (bool& pressed : *pressedFlags)
        pressed = false;
    // Starts at 1 because slot 0 has just been given an empty style, which would raise the failure
    // below. The count is read anew here, so buttonStyles and buttonTextures must both be at least
    // that long.
    for (int32_t k = 1; k < get_ButtonCount(); ++k)
    {
        Ref<VeltoEngine::GUIStyle> style = (*buttonStyles)[k];
        if (!style)
            managed::RaiseNullReferenceException();
        style->get_normal()->set_background((*buttonTextures)[k].Get());
    }
    // Comes last, so a start cut short by a missing indicator or style does not touch this key.
    Frames::PrefsStore::TrySetInt(MenuText(ContentNames::kMenuVisitedKey).Get(), false);
}

void MainMenu::Update()
{
    if (VeltoEngine::Input::GetKey(VeltoEngine::KeyCode::Escape))
        VeltoEngine::Application::Quit();
    // Also covers loads that OpenMode did not start. Update only switches the indicators on;
    // taking them down is left to Start and to OpenMode's refused load. They are looked at only
    // during a load, so a missing one does no harm in other frames.
    if (VeltoEngine::Application::get_isLoadingLevel())
    {
        Present(loadingIndicatorA).SetActive(true);
        Present(loadingIndicatorB).SetActive(true);
    }
}

// The indicators come first: if one is missing, the failure is raised before any preference is
// written. The mode is stored as given, ahead of the scene lookup, so a mode without a scene name
// is stored too.
void MainMenu::OpenMode(int32_t mode)
{
    Present(loadingIndicatorB).SetActive(true);
    Present(loadingIndicatorA).SetActive(true);
    VeltoEngine::PlayerPrefs::SetInt(MenuText(ContentNames::kEditorStartKey).Get(), 2);
    VeltoEngine::PlayerPrefs::SetInt(MenuText(ContentNames::kAppModeKey).Get(), mode);
    VeltoEngine::Resources::UnloadUnusedAssets();
    managed::CollectGarbage();
    Frames::PrefsStore::TrySetInt(MenuText(ContentNames::kSampleProjectKey).Get(), false);
    const char* scene = ContentNames::ModeSceneName(mode);
    if (scene == nullptr)
        return;
    VeltoEngine::Application::LoadLevelByName(MenuText(scene).Get());
    // A scene the build lacks is refused (the engine logs it) and nothing
    // loads: the menu takes its indicators down again rather than stay
    // dimmed under "Loading".
    if (!VeltoEngine::Application::get_isLoadingLevel())
    {
        Present(loadingIndicatorA).SetActive(false);
        Present(loadingIndicatorB).SetActive(false);
    }
}

// Inverts the flag, waits and inverts it back, rather than setting it to true and then false. Two
// overlapping flashes of one button therefore take a false flag through true, false and true and
// end at false again.
Ref<managed::IEnumerator> MainMenu::FlashButton(int32_t index)
{
    (*pressedFlags)[index] = !(*pressedFlags)[index];
    // The second inversion needs the enumerator to be resumed after the wait; a flash stopped in
    // between leaves the flag inverted.
    co_yield managed::New<VeltoEngine::WaitForSeconds>(0.11f);
    (*pressedFlags)[index] = !(*pressedFlags)[index];
}

void MainMenu::ShowScreen()
{
    // Start does not look movieScreen up as it does the indicators, so the field has to be
    // assigned from outside before this or HideScreen is called; otherwise both raise the
    // null-reference failure.
    Present(movieScreen).SetActive(true);
}

void MainMenu::HideScreen()
{
    Present(movieScreen).SetActive(false);
}

void MainMenu::OpenLink()
{
    // The two links take different routes: the first goes straight to the engine, the second
    // through OpenUrlBridge. A change to how links are opened has to consider both.
    VeltoEngine::Application::OpenURL(MenuText(ScreensTexts::kMenuFirstLink).Get());
    OpenUrlBridge::OpenUrl(MenuText(ScreensTexts::kMenuSecondLink).Get());
}
} // namespace Screens
