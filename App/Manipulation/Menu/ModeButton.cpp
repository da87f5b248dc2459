/*
 * Runs a button's press and release as one reusable scale animation and opens a mode when the
 * release has played out. The pointer messages only set flags and aim the animation; Update does
 * the scaling and, on the last frame of a release, calls OpenNamedMode. Start must have run first,
 * since it sets the duration that Update divides by and finds the menu.
 */
#include "App/Manipulation/Menu/ModeButton.h"

#include <cstring>

#include "App/Manipulation/Controllers/Present.h"
#include "App/Manipulation/UndoAndSelectionKit.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Screens/MainMenu.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/Exception.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Camera.h"
#include "ScriptingApi/Core/Input.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/PlayerPrefs.h"
#include "ScriptingApi/Core/Transform.h"

namespace Manipulation
{
void ModeButton::Describe(managed::ClassBuilder<ModeButton>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "ModeButton", kAppAssembly).Flags(kTypeSealed);
    d.Field("pressed", &ModeButton::pressed, kFieldPrivate | kFieldNotSerialized);
    d.Field("animating", &ModeButton::animating, kFieldPrivate | kFieldNotSerialized);
    d.Field("releasePending", &ModeButton::releasePending, kFieldPrivate | kFieldNotSerialized);
    d.Field("fromScale", &ModeButton::fromScale, kFieldPrivate | kFieldNotSerialized);
    d.Field("toScale", &ModeButton::toScale, kFieldPrivate | kFieldNotSerialized);
    d.Field("duration", &ModeButton::duration, kFieldPublic);
    d.Field("startTime", &ModeButton::startTime, kFieldPrivate | kFieldNotSerialized);
    d.Field("progress", &ModeButton::progress, kFieldPrivate | kFieldNotSerialized);
    d.Field("mainMenu", &ModeButton::mainMenu, kFieldPrivate | kFieldNotSerialized);
    d.Method<&ModeButton::Start>("Start", kMethodPrivate);
    d.Method<&ModeButton::PressBegan>("PressBegan");
    d.Method<&ModeButton::PressEnded>("PressEnded");
    d.Method<&ModeButton::Update>("Update", kMethodPrivate);
    // The engine's pointer messages.
    d.Method<&ModeButton::PressBegan>("OnCursorPress", kMethodPrivate);
    d.Method<&ModeButton::PressEnded>("OnCursorRelease", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(ModeButton)

void ModeButton::Start()
{
    fromScale = 1.0f;
    toScale = 1.0f;
    pressed = false;
    releasePending = false;
    // Overwrites whatever value the public field was given before.
    duration = kDuration;
    mainMenu = RequirePresent(VeltoEngine::Camera::get_main()).GetComponent<Screens::MainMenu>();
}

void ModeButton::BeginAnimation(float target)
{
    progress = 0.0f;
    toScale = target;
    startTime = VeltoEngine::Time::get_time();
    // Starting from the scale now shown avoids a jump: a button released at 0.95 grows from 0.95
    // to 1.1.
    fromScale = Posing::TransformOf(this)->get_localScale().x;
    animating = true;
}

void ModeButton::PressBegan()
{
    if (VeltoEngine::Input::get_touchCount() > 1)
        return;
    pressed = true;
    BeginAnimation(kPressedScale);
    releasePending = false;
}

void ModeButton::PressEnded()
{
    // An ignored two-finger release leaves `pressed` set, so a later one-finger release still
    // counts.
    if (VeltoEngine::Input::get_touchCount() > 1 || !pressed)
        return;
    pressed = false;
    BeginAnimation(kReleasedScale);
    releasePending = true;
}

void ModeButton::Update()
{
    if (!animating)
        return;
    // With a duration of 0.1, 0.05 s after the start gives 0.5.
    progress = (VeltoEngine::Time::get_time() - startTime) / duration;
    const float scale = VeltoEngine::Mathf::SmoothStep(fromScale, toScale, progress);
    Posing::TransformOf(this)->set_localScale(VeltoEngine::Vector3(scale, scale, scale));
    if (progress < 1.0f)
        return;
    // Cleared before the mode opens, so an error raised there is not repeated on the next frame.
    animating = false;
    // The target tells the two animations apart; a finished press (0.9) opens nothing.
    if (toScale == kReleasedScale)
        OpenNamedMode();
}

void ModeButton::OpenNamedMode()
{
    const managed::Ref<managed::String> name = get_gameObject()->get_name();
    const core::string own = managed::String::ToUTF8(name.Get());
    // A name that matches no mode falls through without needing the menu.
    for (int mode = ContentNames::kFirstAppMode; mode <= ContentNames::kLastAppMode; ++mode)
    {
        if (std::strcmp(own.c_str(), ContentNames::kModeButtonNames[mode]) != 0)
            continue;
        RequirePresent(mainMenu).OpenMode(mode);
    }
    // Only the value 1 unlocks; 0, 2 or no stored value count as locked.
    const bool unlocked = VeltoEngine::PlayerPrefs::GetIntOrZero(managed::String::Create(ContentNames::kModeGateKey).Get()) == 1;
    const bool firstTwo = std::strcmp(own.c_str(), ContentNames::kModeButtonNames[1]) == 0 || std::strcmp(own.c_str(), ContentNames::kModeButtonNames[2]) == 0;
    // The gate decides only the scale here; a matching mode has already been opened above. An
    // unmatched name is treated like a locked mode and snaps back too.
    if (!unlocked && !firstTwo && releasePending)
        Posing::TransformOf(this)->set_localScale(VeltoEngine::Vector3(1.0f, 1.0f, 1.0f));
}
} // namespace Manipulation
