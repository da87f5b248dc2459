#include "Runtime/XR/XRSubsystemManager.h"

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingLookup.h"
#include "Runtime/Scripting/ScriptingMethodCall.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
RuntimeStatic<IVRDeviceShim> s_DeviceShim(kMemVR, 16, "XR", "IVRDeviceShim", kRuntimeStaticCreateAtInitialize, 0);
RuntimeStatic<XRSubsystemManager> s_Manager(kMemVR, 16, "XR", "XRSubsystemManager", kRuntimeStaticCreateAtInitialize, 0);

// A static method of the managed XR module without arguments, only while the
// script manager exists; a missing class or method is skipped silently (a
// project without the XR module has neither).
void CallManagedXRMethod(const char* className, const char* methodName)
{
    if (GetMonoManagerPtr() == nullptr)
        return;
    const ScriptingClass klass = FindScriptingClass("VeltoEngine.XRModule.dll", "VeltoEngine.Experimental", className);
    const ScriptingMethod method = klass != nullptr ? FindScriptingMethodByArgCount(klass, methodName, 0) : nullptr;
    if (method == nullptr)
        return;
    ScriptingMethodCall call(method);
    call.Invoke();
}
} // namespace

XRLibrary::~XRLibrary()
{
    handle = nullptr;
    context = nullptr;
}

XRSubsystemManager& XRSubsystemManager::Get()
{
    return *s_Manager.Get();
}

XRSubsystemManager::~XRSubsystemManager()
{
    CallManagedXRMethod("Internal_SubsystemInstances", "Internal_ClearManagedInstances");
    for (XRSubsystemInstance* instance : m_Instances)
        instance->Stop();
    for (XRSubsystemInstance* instance : m_Instances)
    {
        if (instance->descriptor != nullptr)
            instance->descriptor->instance = nullptr;
        delete instance;
    }
    m_Instances.clear();
    for (XRPluginLibraryRecord* library : m_Libraries)
        delete library;
    m_Libraries.clear();
    for (XRSubsystemDescriptor* descriptor : m_Descriptors)
        delete descriptor;
    m_Descriptors.clear();
    m_Values.clear();
    m_Values2.clear();
    CallManagedXRMethod("Internal_SubsystemDescriptors", "Internal_ClearManagedDescriptors");
    for (XROwnedObject* object : m_OwnedObjects)
        delete object;
    m_OwnedObjects.clear();
}
