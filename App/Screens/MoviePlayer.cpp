/*
 * Lends this object to the shared file-view code for loading, starting, updating and drawing, and
 * adds a close button over the playing movie. OnGUI draws the movie, then the button, and a press
 * leads to CloseShowingScreen, which chooses what to hide by the loaded scene's name. The close
 * targets are looked at only on that press, so a missing one raises then and not at load time.
 * Handlers for onLoop are added and removed through a helper that swaps the whole delegate.
 */
#include "App/Screens/MoviePlayer.h"

#include "App/Frames/FrameEditorA.h"
#include "App/Frames/FrameEditorB.h"
#include "App/Media/Movies/MovieFileViewCode.h"
#include "App/Screens/MainMenu.h"
#include "App/Screens/ScreensKit.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ClassLibrary/Interlocked.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "ScriptingApi/Core/Application.h"

namespace Screens
{
using managed::Ref;
using managed::String;

namespace
{
// Uses the engine's own presence test for both the object and the component. The two messages tell
// a target that is missing from one that lacks the expected component.
template <class T> Ref<T> ComponentOn(const Ref<VeltoEngine::GameObject>& target)
{
    if (!VeltoEngine::Object::op_Implicit(target.Get()))
        managed::RaiseNullReferenceException("The movie's close target is missing.");
    Ref<T> component = target->GetComponent<T>();
    if (!VeltoEngine::Object::op_Implicit(component.Get()))
        managed::RaiseNullReferenceException("The movie's close target lacks the component its scene expects.");
    return component;
}

// Compares the whole text, case included. A null name matches nothing, which sends
// CloseShowingScreen to its last branch.
bool IsScene(const Ref<String>& text, const char* expected)
{
    return text && String::ToUTF8(text.Get()) == expected;
}
} // namespace

void MoviePlayer::Describe(managed::ClassBuilder<MoviePlayer>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "MoviePlayer", kAppAssembly).Flags(kTypeSealed);
    d.Field("source", &MoviePlayer::source, kFieldPublic);
    d.Field("audioOverride", &MoviePlayer::audioOverride, kFieldPublic);
    d.Field("loadOptions", &MoviePlayer::loadOptions, kFieldPublic);
    d.Field("videoTime", &MoviePlayer::videoTime, kFieldPublic);
    d.Field("videoFrame", &MoviePlayer::videoFrame, kFieldPublic);
    d.Field("loop", &MoviePlayer::loop, kFieldPublic);
    // Registered as private while its two accessors are public, so the described way in is
    // add_onLoop and remove_onLoop.
    d.Field("onLoop", &MoviePlayer::onLoop, kFieldPrivate);
    d.Field("closeTexture", &MoviePlayer::closeTexture, kFieldPrivate);
    d.Field("closeTargetA", &MoviePlayer::closeTargetA, kFieldPrivate);
    d.Field("closeTargetB", &MoviePlayer::closeTargetB, kFieldPrivate);
    d.Field("closeRect", &MoviePlayer::closeRect, kFieldPrivate);
    d.Field("lastVideoTime", &MoviePlayer::lastVideoTime, kFieldPrivate);
    d.Field("lastVideoFrame", &MoviePlayer::lastVideoFrame, kFieldPrivate);
    d.Method<&MoviePlayer::LoadFromAsset>("LoadFromAsset", kMethodPublic).Params({"asset"});
    // Four loads share one registered name and differ in the type of their first parameter. In C++
    // they have separate names, so each can be given as a template argument without a cast.
    d.Method<&MoviePlayer::LoadBytes>("Load", kMethodPublic).Params({"bytes", "options"});
    d.Method<&MoviePlayer::LoadStream>("Load", kMethodPublic).Params({"stream", "options"});
    d.Method<&MoviePlayer::LoadAsset>("Load", kMethodPublic).Params({"asset", "options"});
    d.Method<&MoviePlayer::LoadFile>("Load", kMethodPublic).Params({"path", "options"});
    d.Method<&MoviePlayer::Reload>("Reload", kMethodPublic);
    d.Method<&MoviePlayer::Start>("Start", kMethodPrivate);
    d.Method<&MoviePlayer::Update>("Update", kMethodPrivate);
    d.Method<&MoviePlayer::OnGUI>("OnGUI", kMethodPrivate);
    d.Method<&MoviePlayer::add_onLoop>("add_onLoop", kMethodPublic).Params({"value"});
    d.Method<&MoviePlayer::remove_onLoop>("remove_onLoop", kMethodPublic).Params({"value"});
}
MANAGED_CLASS_DEFINE(MoviePlayer)

MoviePlayer::MoviePlayer() : loadOptions(MovieKit::MovieLoadOptions::CreateDefault()) {}

// Passes the object's own loadOptions. The other loads hand on their caller's options as given, so
// a null there is not replaced by loadOptions in this class.
bool MoviePlayer::LoadFromAsset(VeltoEngine::TextAsset* asset)
{
    return MovieKit::FileViewCode::LoadAsset(*this, asset, loadOptions.Get());
}

bool MoviePlayer::LoadBytes(managed::Array<uint8_t>* bytes, MovieKit::MovieLoadOptions* options)
{
    return MovieKit::FileViewCode::LoadBytes(*this, bytes, options);
}

bool MoviePlayer::LoadStream(managed::Stream* stream, MovieKit::MovieLoadOptions* options)
{
    return MovieKit::FileViewCode::LoadStream(*this, stream, options);
}

bool MoviePlayer::LoadAsset(VeltoEngine::TextAsset* asset, MovieKit::MovieLoadOptions* options)
{
    return MovieKit::FileViewCode::LoadAsset(*this, asset, options);
}

bool MoviePlayer::LoadFile(managed::String* path, MovieKit::MovieLoadOptions* options)
{
    return MovieKit::FileViewCode::LoadFile(*this, path, options);
}

bool MoviePlayer::Reload()
{
    return MovieKit::FileViewCode::Reload(*this);
}

void MoviePlayer::Start()
{
    MovieKit::FileViewCode::Start(*this);
}

void MoviePlayer::Update()
{
    MovieKit::FileViewCode::Update(*this);
}

void MoviePlayer::OnGUI()
{
    // Without a video track neither the movie nor the close button is drawn.
    if (!VideoTrack())
        return;
    // Immediate-mode drawing paints in call order, so the movie has to come first or it would
    // cover the button.
    MovieKit::FileViewCode::OnGUI(*this);
    // While play is false the draw call above still runs, but there is no close button to press.
    if (!play)
        return;
    if (MovieKit::GetMovieGUIServices().ImageButton(closeRect, closeTexture.Get(), String::Create(kCloseStyleName).Get()))
        CloseShowingScreen();
}

void MoviePlayer::CloseShowingScreen()
{
    const Ref<String> scene = VeltoEngine::Application::GetLoadedLevelName();
    // The two editor cases share closeTargetA but expect different components on it, and the menu
    // alone uses closeTargetB. A scene matching neither name needs a FrameEditorB on closeTargetA,
    // or the press raises.
    if (IsScene(scene, ContentNames::ModeSceneName(5)))
        ComponentOn<Frames::FrameEditorA>(closeTargetA)->HideHelpOverlay();
    else if (IsScene(scene, ContentNames::kMainMenuSceneName))
        ComponentOn<MainMenu>(closeTargetB)->HideScreen();
    else
        ComponentOn<Frames::FrameEditorB>(closeTargetA)->HideHelpOverlay();
}

void MoviePlayer::add_onLoop(MovieKit::MovieViewEvent* value)
{
    // The new delegate is built from the value handed to the callback, not from an earlier read of
    // onLoop. Combine returns the base delegate type, hence the cast. Adding the same handler
    // twice makes it run twice.
    managed::ChangeField(onLoop, value,
                         [](MovieKit::MovieViewEvent* current, MovieKit::MovieViewEvent* added)
                         { return managed::Cast<MovieKit::MovieViewEvent>(managed::Delegate::Combine(current, added).Get()); });
}

void MoviePlayer::remove_onLoop(MovieKit::MovieViewEvent* value)
{
    // Takes out one occurrence at most: a handler added twice remains once. Removing the last
    // handler leaves null, and an unknown one changes nothing.
    managed::ChangeField(onLoop, value,
                         [](MovieKit::MovieViewEvent* current, MovieKit::MovieViewEvent* removed)
                         { return managed::Cast<MovieKit::MovieViewEvent>(managed::Delegate::Remove(current, removed).Get()); });
}
} // namespace Screens
