#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/ClassOf.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/String.h"
#include "Host/ManagedRuntime/Tests/ManagedTestSupport.h"
#include "Host/iOS/Tests/PlatformTestSupport.h"
#include "Runtime/Logging/LogHooks.h"

// The engine under the frame records: the runtime with the engine's shared
// and core modules and the frame classes, every internal call registered, the
// preference store over a home folder of the test's own. The store's two
// writes go through a double that refuses them on request.
class DelayedCallManager;
class GameObject;
class Material;
class MeshRenderer;
class MonoBehaviour;
class TagManager;
class TimeManager;
namespace managed
{
class Object;
}
namespace VeltoEngine
{
class GameObject;
}

namespace framestest
{
// The app's classes come from `app` (the frame classes alone by default),
// `registerMore` adds engine classes before the type registry starts; the
// first call sets the environment up for the whole program.
void EnsureFramesTestEnvironment(const managed::AssemblyRegistration* app = nullptr, void (*registerMore)() = nullptr);

// While set, the store refuses every integer and text write.
void SetStoreRefuses(bool refuses);

managed::Ref<managed::String> Text(const char* utf8);
std::string Utf8(const managed::String* text);

// The managed exception a call raised, as "Namespace.Class"; empty when it
// raised none.
template <class F> std::string RaisedClass(F&& call)
{
    return managedtest::CatchManagedClass(std::forward<F>(call));
}

struct LoggedRecord
{
    std::string message;
    LogType type = kLogTypeLog;
};

// The records logged while it lives.
class LogCapture
{
public:
    LogCapture() { RegisterLogCallback(&Record, this); }
    ~LogCapture() { UnregisterLogCallback(&Record, this); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LoggedRecord> records;

private:
    static void Record(void* userData, const LogRecord& record, LogType type, bool)
    {
        static_cast<LogCapture*>(userData)->records.push_back({record.message, type});
    }
};

// Each test starts with an empty store of its own that accepts writes.
class FramesTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

private:
    ios::test::TemporaryFolder m_Home;
    std::string m_OldHome;
};

// What the engine doubles saw and answer: unloads of unused assets, the keys
// down in the current frame, the active scene's name, the touches and the
// pointer, whether a physics ray hits. A camera projects world (x, y, z) to
// the screen pixel (400 + 100 x, 300 + 100 y) at depth z and the screen point
// back the same way, and casts its rays along +z. The screen has the width and height set here.
struct EngineDoubles
{
    int unloads = 0;
    std::set<int32_t> keysDown;
    // The keys held and the input manager's buttons that went down in the
    // current frame.
    std::set<int32_t> keysHeld;
    std::set<std::string> buttonsDown;
    // The addresses the engine's URL opening was given.
    std::vector<std::string> openedUrls;
    std::string sceneName = "FrameScene";
    // Phase and position of each touch down.
    struct TouchDown
    {
        int32_t phase = 0;
        float x = 0.0f, y = 0.0f;
    };
    std::vector<TouchDown> touches;
    float mouseX = 0.0f, mouseY = 0.0f;
    // The primary button went down, is held, went up in the current frame.
    bool mouseDown = false, mouseHeld = false, mouseUp = false;
    int32_t screenWidth = 1000;
    bool rayHits = false;
    int rays = 0;
    // The screen's height in pixels (0, as without a screen).
    int32_t screenHeight = 0;
    // What a resource load answers (the test keeps it alive), and the path
    // it was asked for.
    managed::Object* resource = nullptr;
    // Resources by path, answered before `resource`.
    std::map<std::string, managed::Object*> resourcesByPath;
    std::string loadedPath;
};
EngineDoubles& Doubles();

// Script components on the engine's object model, on a virtual clock: each
// Frame() runs time, Start, Update, the coroutines and LateUpdate in
// player-loop order.
class ComponentTest : public FramesTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // An active game object (inactive when asked) with a Transform (a
    // RectTransform when asked); destroyed after the test.
    GameObject& MakeGameObject(const char* name, bool active = true, bool rect = false);
    managed::Ref<VeltoEngine::GameObject> Shell(GameObject& gameObject);
    // A material of the default shader; destroyed after the test.
    ::Material& MakeMaterial(const char* name);
    // A mesh renderer on the game object showing the materials; the copies it
    // makes of them are destroyed after the test.
    ::MeshRenderer& AddMeshRenderer(GameObject& gameObject, const std::vector<::Material*>& slots);
    // A script component of the class on the game object, with its instance.
    MonoBehaviour& AddScript(GameObject& gameObject, const managed::Class* klass);
    template <class T> managed::Ref<T> AddComponent(GameObject& gameObject)
    {
        return managed::Ref<T>::FromObject(ScriptInstance(AddScript(gameObject, managed::ClassOf<T>::Get())));
    }
    void Frame();
    void Frames(int count);

    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
    // Knows the frame-editor tag (number kFrameEditorTagNumber).
    TagManager* m_Tags = nullptr;
    static constexpr int kFrameEditorTagNumber = 20;

private:
    static managed::Object* ScriptInstance(MonoBehaviour& behaviour);
    std::vector<int32_t> m_Made;
    std::vector<int32_t> m_Renderers;
};
} // namespace framestest
