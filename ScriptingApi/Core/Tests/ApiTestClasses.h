#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/Interface.h"
#include "Host/ManagedRuntime/ClassLibrary/Enumerable.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/RenderPipeline.h"
#include "ScriptingApi/Core/Rendering.h"
#include "ScriptingApi/Core/ScriptBehaviours.h"

// Managed classes of the API's tests: "ApiTests.dll" holds scripts (namespace
// Game); "VeltoEngine.TestsModule.dll" holds the managed class of the object
// model's test behaviour, so that an engine component's class can implement
// an interface.
namespace apitest
{
inline constexpr const char* kApiTestAssembly = "ApiTests.dll";
inline constexpr const char* kTestsModuleAssembly = "VeltoEngine.TestsModule.dll";

class IHoverable : public managed::Interface
{
    MANAGED_INTERFACE(IHoverable)
public:
    virtual void Hover() = 0;
};

class HoverScript final : public VeltoEngine::MonoBehaviour, public IHoverable
{
    MANAGED_CLASS(HoverScript, VeltoEngine::MonoBehaviour)
public:
    void Hover() override {}
};

class PlainScript final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(PlainScript, VeltoEngine::MonoBehaviour)
};

// A script class with a script class derived from it.
class BaseScript : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(BaseScript, VeltoEngine::MonoBehaviour)
};

class DerivedScript final : public BaseScript
{
    MANAGED_CLASS(DerivedScript, BaseScript)
};

// Game.Data: a scriptable object counting the messages it gets.
class Data : public VeltoEngine::ScriptableObject
{
    MANAGED_CLASS(Data, VeltoEngine::ScriptableObject)
public:
    void Awake() { ++m_Awakes; }
    void OnEnable() { ++m_Enables; }
    void OnDisable() { ++m_Disables; }
    void Reset() { ++m_Resets; }

    int32_t m_Awakes = 0;
    int32_t m_Enables = 0;
    int32_t m_Disables = 0;
    int32_t m_Resets = 0;
};

// A scriptable object of the global namespace.
class GlobalData final : public Data
{
    MANAGED_CLASS(GlobalData, Data)
};

// Game.PlainRecord: a managed class that is no engine object.
class PlainRecord final : public managed::Object
{
    MANAGED_CLASS(PlainRecord, managed::Object)
};

// A script answering the seven cursor messages: each writes "<object name>
// <message>" into Received().
class CursorScript final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(CursorScript, VeltoEngine::MonoBehaviour)
public:
    static std::vector<std::string>& Received();

    void OnCursorPress() { Note("OnCursorPress"); }
    void OnCursorRelease() { Note("OnCursorRelease"); }
    void OnCursorClick() { Note("OnCursorClick"); }
    void OnCursorDrag() { Note("OnCursorDrag"); }
    void OnCursorEnter() { Note("OnCursorEnter"); }
    void OnCursorHover() { Note("OnCursorHover"); }
    void OnCursorLeave() { Note("OnCursorLeave"); }

private:
    void Note(const char* message);
};

// A script whose methods the behaviour tests call by name and as coroutines;
// what ran goes into s_Events.
class TickScript final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(TickScript, VeltoEngine::MonoBehaviour)
public:
    static std::vector<std::string>& Events();
    static managed::Ref<VeltoEngine::WaitForRealtimeSeconds>& SharedRealtimeWait();
    // What WaitForOperation yields.
    static managed::Ref<VeltoEngine::AsyncOperation>& AwaitedOperation();

    void Tick();
    void Take(managed::String* text);
    managed::Ref<managed::IEnumerator> WaitSeconds();
    managed::Ref<managed::IEnumerator> WaitRealtimeTwice();
    managed::Ref<managed::IEnumerator> Forever();
    managed::Ref<managed::IEnumerator> WaitForOperation();
};

// Game.PoseScript: a script whose Pose fails the way scripts often do, by
// wrapping the error it caught ("could not pose", System.InvalidOperationException,
// around System.ArgumentException "no such joint").
class PoseScript final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(PoseScript, VeltoEngine::MonoBehaviour)
public:
    void Pose();
};

// VeltoEngine.TestBehaviour, the managed class of the native TestBehaviour.
class TestBehaviourShell final : public VeltoEngine::Behaviour, public IHoverable
{
    MANAGED_CLASS(TestBehaviourShell, VeltoEngine::Behaviour)
public:
    void Hover() override {}
};

// Game.CountingPipeline: a pipeline that counts its renders and can be
// marked disposed.
class CountingPipeline final : public managed::Object, public VeltoEngine::Experimental::Rendering::IRenderPipeline
{
    MANAGED_CLASS(CountingPipeline, managed::Object)
public:
    bool get_disposed() override { return m_Disposed; }
    void Render(VeltoEngine::Experimental::Rendering::ScriptableRenderContext renderContext,
                VeltoEngine::ArrayOf<VeltoEngine::Camera>* cameras) override;

    bool m_Disposed = false;
    int32_t m_Renders = 0;
    int64_t m_LastContext = 0;
    int32_t m_LastCameraCount = -1;
};

// Game.CountingPipelineAsset: makes CountingPipelines and counts what it is
// asked.
class CountingPipelineAsset final : public managed::Object, public VeltoEngine::Experimental::Rendering::IRenderPipelineAsset
{
    MANAGED_CLASS(CountingPipelineAsset, managed::Object)
public:
    void DestroyCreatedInstances() override { ++m_Destroyed; }
    managed::Ref<VeltoEngine::Experimental::Rendering::IRenderPipeline> CreatePipeline() override;

    int32_t m_Created = 0;
    int32_t m_Destroyed = 0;
};

// Game.CountingReflectionSystem: a reflection system that counts its disposals.
class CountingReflectionSystem final : public managed::Object,
                                       public VeltoEngine::Experimental::Rendering::IScriptableRuntimeReflectionSystem,
                                       public managed::IDisposable
{
    MANAGED_CLASS(CountingReflectionSystem, managed::Object)
public:
    bool TickRealtimeProbes() override { return false; }
    void Dispose() override { ++m_Disposed; }

    int32_t m_Disposed = 0;
};

void RegisterApiTestAssembly(managed::Image& image);
void RegisterTestsModule(managed::Image& image);
} // namespace apitest
