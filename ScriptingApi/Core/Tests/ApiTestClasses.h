#pragma once

#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/Interface.h"
#include "ScriptingApi/Core/EngineClasses.h"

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

// VeltoEngine.TestBehaviour, the managed class of the native TestBehaviour.
class TestBehaviourShell final : public VeltoEngine::Behaviour, public IHoverable
{
    MANAGED_CLASS(TestBehaviourShell, VeltoEngine::Behaviour)
public:
    void Hover() override {}
};

void RegisterApiTestAssembly(managed::Image& image);
void RegisterTestsModule(managed::Image& image);
} // namespace apitest
