#pragma once

#include <cstdint>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/Tests/ManagedTestSupport.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

// The engine under the posing kit: the runtime with the engine's shared,
// core and physics modules and the kit's assembly, the object model with the
// script component and the physics classes, every internal call registered
// (the frame time through a test double), the world playing.
namespace posingtest
{
void EnsurePosingTestEnvironment();

// The frame time the kit reads, and how often it read it.
void SetFrameTime(float seconds);
int FrameTimeReads();
// The one key that reads as gone down this frame (-1: none).
void SetKeyDown(int32_t key);
// The one key held (-1: none), the value a named input axis reads, smoothed
// and raw (0 for every axis not set), and the pointer buttons held (bit per
// button); ResetInput clears them all.
void SetKeyHeld(int32_t key);
void SetAxis(const char* name, float value);
void SetRawAxis(const char* name, float value);
void SetPointerButtonsHeld(uint32_t buttons);
// The one named input button held (empty: none).
void SetNamedButtonHeld(const char* name);
void ResetInput();
// What Camera.main answers (null until a test sets one; reset by SetUp).
void SetMainCamera(managed::Ref<managed::Object> camera);

// The managed exception a call raised, as "Namespace.Class"; empty when it
// raised none.
template <class F> std::string RaisedClass(F&& call)
{
    return managedtest::CatchManagedClass(std::forward<F>(call));
}

// World positions and local rotations of a solver's transforms, as a test
// recorded them: compared bit for bit, and checked for NaN and infinity.
struct ChainPoseRecord
{
    std::vector<VeltoEngine::Vector3> positions;
    std::vector<VeltoEngine::Quaternion> rotations;

    void Add(VeltoEngine::Transform& transform)
    {
        positions.push_back(transform.get_position());
        rotations.push_back(transform.get_localRotation());
    }
    bool SameBitsAs(const ChainPoseRecord& other) const
    {
        return positions.size() == other.positions.size() && rotations.size() == other.rotations.size() &&
               std::memcmp(positions.data(), other.positions.data(), positions.size() * sizeof(VeltoEngine::Vector3)) == 0 &&
               std::memcmp(rotations.data(), other.rotations.data(), rotations.size() * sizeof(VeltoEngine::Quaternion)) == 0;
    }
    bool Finite() const
    {
        for (const VeltoEngine::Vector3& p : positions)
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                return false;
        for (const VeltoEngine::Quaternion& q : rotations)
            if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
                return false;
        return true;
    }
};

struct LoggedRecord
{
    std::string message;
    LogType type = kLogTypeLog;
    int32_t instanceID = 0;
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
        static_cast<LogCapture*>(userData)->records.push_back({record.message, type, record.instanceID});
    }
};

class PosingTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // An active game object with a Transform at the world position; destroyed
    // after the test.
    GameObject& MakeGameObject(const char* name, GameObject* parent = nullptr, const Vector3f& position = Vector3f::zero);
    managed::Ref<VeltoEngine::Transform> TransformShell(GameObject& gameObject);
    // A script component of the class on the game object, with its instance.
    MonoBehaviour& AddScript(GameObject& gameObject, const managed::Class* klass);
    template <class T> managed::Ref<T> AddKitComponent(GameObject& gameObject)
    {
        MonoBehaviour& behaviour = AddScript(gameObject, managed::ClassOf<T>::Get());
        return managed::Cast<T>(behaviour.GetInstance().Get());
    }

    DelayedCallManager* m_Calls = nullptr;
    std::vector<InstanceID> m_Made;
};
} // namespace posingtest
