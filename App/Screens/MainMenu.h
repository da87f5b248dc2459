#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Enumerator.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Texture.h"
#include "ScriptingApi/IMGUI/GUIStyle.h"

namespace Screens
{
// The menu scene's behaviour: the frame rate, the buttons' layout, the
// loading indicators while a scene loads, quitting on escape, the two web
// links, the movie screen, and the mode switch (OpenMode stores the mode and
// loads its scene). Main thread only.
class MainMenu final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(MainMenu, VeltoEngine::MonoBehaviour)

public:
    // Entries of the per-button arrays; entry 0 stays empty.
    static constexpr int32_t kButtonCount = 6;
    static constexpr int32_t kPressedFlagCount = 15;
    static int32_t get_ButtonCount();

    MainMenu();

    void Start();
    void Update();

    // Stores the editor start value 2, the mode and the sample-project flag 0,
    // and loads the scene of a mode 1 to 7 (any other number loads nothing).
    void OpenMode(int32_t mode);
    // Flips the pressed flag of the index, waits 0.11 s, flips it back.
    managed::Ref<managed::IEnumerator> FlashButton(int32_t index);
    void ShowScreen();
    void HideScreen();
    // The first web address through the engine, then the second through the
    // app's own bridge.
    void OpenLink();

    managed::Ref<managed::Array<managed::Ref<VeltoEngine::Texture2D>>> buttonTextures;
    managed::Ref<managed::Array<VeltoEngine::Rect>> buttonRects;
    managed::Ref<managed::Array<VeltoEngine::Rect>> pressedRects;
    // The immediate-mode GUI's styles, one per button (configured in the
    // scene; Start gives each its button texture as the normal background).
    managed::Ref<managed::Array<managed::Ref<VeltoEngine::GUIStyle>>> buttonStyles;
    managed::Ref<managed::Array<bool>> pressedFlags;
    float screenWidth = 0.0f;
    float screenHeight = 0.0f;
    managed::Ref<VeltoEngine::GameObject> loadingIndicatorA;
    managed::Ref<VeltoEngine::GameObject> loadingIndicatorB;
    managed::Ref<VeltoEngine::GameObject> movieScreen;
};

class MainMenuStatics final : public managed::Object
{
    MANAGED_CLASS(MainMenuStatics, managed::Object)

public:
    void Initialize() { ButtonCount = MainMenu::kButtonCount; }

    int32_t ButtonCount = 0;
};
} // namespace Screens
