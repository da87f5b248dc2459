#pragma once

#include <gtest/gtest.h>

#include "Runtime/Misc/PlayerServices.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/Tests/ManagedTestSupport.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/Touch.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "ScriptingApi/Core/Camera.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

#include "ScriptingApi/Core/Geometry.h"

class Camera;

// The engine under the screens: the runtime with the shared, core and
// physics modules and the screens' classes in the app's assembly, the object
// model with the script component, cameras on a 1024 x 768 screen with a
// render manager, the tag and input managers, touches published through the
// platform's hooks, a virtual clock of 1/16 s frames, the world playing.
namespace screenstest
{
void EnsureScreensTestEnvironment();

// What the menus and viewports reach of the engine, as doubles: the screen's
// size and safe area (by default 1024 x 768 and all of it), the application's
// frame rate, quit, loading flag and URL opening, the unloads, scene loads
// and integer preferences. Reset before every test.
struct ScreensEngineDoubles
{
    int32_t screenWidth = 1024;
    int32_t screenHeight = 768;
    VeltoEngine::Rect safeArea{0.0f, 0.0f, 1024.0f, 768.0f};
    int32_t targetFrameRate = 0;
    int quits = 0;
    bool loadingLevel = false;
    std::vector<std::string> engineOpenedUrls;
    int unloads = 0;
    // "name/mode" of every scene load, in order (each then reaches the
    // engine's scene manager).
    std::vector<std::string> sceneLoads;
    // "key=value" of every integer preference written, in order; with
    // refusePrefs the store refuses every write (and nothing is written down).
    std::vector<std::string> prefWrites;
    bool refusePrefs = false;
    // The integer preferences as stored: every accepted write lands here and
    // every integer read answers from here (the caller's default when the
    // key is absent).
    std::map<std::string, int32_t> intPrefs;
    // The active scene's name as the scripts read it; empty: the engine's own.
    std::string sceneName;
    // Everything that reached the engine, in order: "prefs key=value",
    // "unload", "scene name", "url address".
    std::vector<std::string> calls;
};
ScreensEngineDoubles& EngineDoubles();

// The managed GL immediate mode as doubles: "begin <mode>", "end",
// "vertex x y z", "color r g b a", "pixel matrix", "viewport x y w h"
// (numbers by %.5g, tiny ones as 0). Cleared by the test that reads them.
std::vector<std::string>& GLCalls();
std::string GLNumber(float value);

// The managed exception a call raised, as "Namespace.Class"; empty when it
// raised none.
template <class F> std::string RaisedClass(F&& call)
{
    return managedtest::CatchManagedClass(std::forward<F>(call));
}

// How many records of the type with exactly this message the capture holds.
inline int CountOf(const LogCapture& log, const std::string& message, LogType type)
{
    int count = 0;
    for (const std::string& logged : log.Messages(type))
        count += logged == message ? 1 : 0;
    return count;
}

class ScreensTest : public ::testing::Test
{
    Seam<ScreenManagerServices>::ScopedOverride m_ScreenManagerServicesSeam;

protected:
    void SetUp() override;
    void TearDown() override;

    // An active game object with a Transform at the world position; destroyed
    // after the test.
    GameObject& MakeGameObject(const char* name, GameObject* parent = nullptr, const Vector3f& position = Vector3f::zero);
    managed::Ref<VeltoEngine::Transform> TransformShell(GameObject& gameObject);
    // A camera component on the game object, with its managed shell.
    managed::Ref<VeltoEngine::Camera> AddCamera(GameObject& gameObject);
    MonoBehaviour& AddScript(GameObject& gameObject, const managed::Class* klass);
    template <class T> managed::Ref<T> AddComponent(GameObject& gameObject)
    {
        MonoBehaviour& behaviour = AddScript(gameObject, managed::ClassOf<T>::Get());
        return managed::Cast<T>(behaviour.GetInstance().Get());
    }

    // This frame's touches, published to the input manager as the platform
    // publishes them (without the mouse it emulates from them).
    static void SetTouches(const std::vector<::Touch>& touches);
    static ::Touch MakeTouch(int32_t finger, float x, float y, float dx, float dy, int32_t phase);
    // Mouse button 0 (the first touch on the device) pressed or released.
    void SetPrimaryButton(bool down);
    // The end of a frame: the virtual clock steps 1/16 s, this frame's key
    // and button edges clear.
    void EndFrame();

    DelayedCallManager* m_Calls = nullptr;
    TimeManager* m_Time = nullptr;
    TagManager* m_Tags = nullptr;
    InputManager* m_Input = nullptr;
    std::vector<InstanceID> m_Made;
};
} // namespace screenstest
