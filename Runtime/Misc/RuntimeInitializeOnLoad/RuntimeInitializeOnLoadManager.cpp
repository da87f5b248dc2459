#include "Runtime/Misc/RuntimeInitializeOnLoad/RuntimeInitializeOnLoadManager.h"

#include "Runtime/BaseClasses/ObjectJsonTransfer.h"
#include "Runtime/Scripting/ScriptingLookup.h"
#include "Runtime/Scripting/ScriptingMethodCall.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Serialize/Persistent/AwakeQueue.h"

namespace
{
// The first scene of the application, and the other mode that runs the lists.
constexpr int kInitializeOnLoadModeFirstScene = 2;
constexpr int kInitializeOnLoadModeOther = 4;

bool RunsInitializeOnLoadMethods(int loadMode)
{
    return loadMode == kInitializeOnLoadModeFirstScene || loadMode == kInitializeOnLoadModeOther;
}

template <class Array> bool IsIndexOf(const Array& array, int32_t index)
{
    return index >= 0 && static_cast<size_t>(index) < array.size();
}
} // namespace

VELTO_IMPLEMENT_OBJECT_CLASS(RuntimeInitializeOnLoadManager, RuntimeInitializeOnLoadManager::kPersistentTypeID, "")
VELTO_IMPLEMENT_OBJECT_TRANSFER(RuntimeInitializeOnLoadManager)
VELTO_IMPLEMENT_OBJECT_JSON_READ(RuntimeInitializeOnLoadManager)

RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManager()
{
    return GetManagerFromSlotAs<RuntimeInitializeOnLoadManager>(kRuntimeInitializeOnLoadManagerSlot);
}

RuntimeInitializeOnLoadManager::RuntimeInitializeOnLoadManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode, kRuntimeInitializeOnLoadManagerSlot), m_AssemblyNames(label), m_NamespaceNames(label),
      m_ClassInfos(label), m_ClassMethodInfos(label), m_BeforeVeltoMethodExecutionOrders(label), m_AfterVeltoMethodExecutionOrders(label),
      m_BeforeMethodExecutionOrders(label), m_AfterMethodExecutionOrders(label)
{
}

void RuntimeInitializeOnLoadManager::InitializeClass()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    if (!callbacks.sceneObjectsAboutToAwaken.IsRegistered(&RuntimeInitializeOnLoadSceneLoading))
        callbacks.sceneObjectsAboutToAwaken.Register(&RuntimeInitializeOnLoadSceneLoading);
}

void RuntimeInitializeOnLoadManager::CleanupClass()
{
    GetGlobalCallbacks().sceneObjectsAboutToAwaken.Unregister(&RuntimeInitializeOnLoadSceneLoading);
}

void RuntimeInitializeOnLoadManager::ExecuteMethods(const OrderList& engineOrders, const OrderList& projectOrders)
{
    // A called method may change the lists; the run keeps the ones it began with.
    const OrderList engine(engineOrders, kMemTempAlloc);
    const OrderList project(projectOrders, kMemTempAlloc);
    for (int32_t index : engine)
        ExecuteMethod(index);
    for (int32_t index : project)
        ExecuteMethod(index);
}

void RuntimeInitializeOnLoadManager::ExecuteMethod(int32_t methodIndex) const
{
    // The build writes the indices; data that breaks them only loses its own
    // entries.
    if (!IsIndexOf(m_ClassMethodInfos, methodIndex))
        return;
    const ClassMethodInfo& method = m_ClassMethodInfos[static_cast<size_t>(methodIndex)];
    if (!IsIndexOf(m_ClassInfos, method.m_ClassIndex))
        return;
    const ClassInfo& info = m_ClassInfos[static_cast<size_t>(method.m_ClassIndex)];
    if (!IsIndexOf(m_AssemblyNames, info.m_AssemblyNameIndex) || !IsIndexOf(m_NamespaceNames, info.m_NamespaceIndex))
        return;

    // Copies: the call may change the records they come from.
    const core::string assembly(m_AssemblyNames[static_cast<size_t>(info.m_AssemblyNameIndex)]);
    const core::string nameSpace(m_NamespaceNames[static_cast<size_t>(info.m_NamespaceIndex)]);
    const core::string className(info.m_ClassName);
    const core::string methodName(method.m_MethodName);

    ScriptingClass klass = FindScriptingClass(assembly.c_str(), nameSpace.c_str(), className.c_str());
    if (klass == nullptr)
        return;
    ScriptingMethod scriptingMethod = FindScriptingMethodByArgCount(klass, methodName.c_str(), -1);
    // A method that takes parameters would be called without its arguments.
    if (scriptingMethod == nullptr || GetScriptingMethodParameterCount(scriptingMethod) != 0)
        return;
    ScriptingMethodCall call(scriptingMethod);
    call.Invoke();
}

void RuntimeInitializeOnLoadSceneLoading(SceneHandle scene, AwakeQueue& queue, int loadMode)
{
    (void)scene;
    if (!RunsInitializeOnLoadMethods(loadMode))
        return;
    RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManager();
    if (manager == nullptr)
        return;
    // The project's methods may look at the scene's transforms.
    if (!manager->GetBeforeMethodExecutionOrders().empty())
        queue.BuildTransformHierarchies();
    manager->ExecuteMethods(manager->GetBeforeVeltoMethodExecutionOrders(), manager->GetBeforeMethodExecutionOrders());
}

void ExecuteRuntimeInitializeOnLoadAfterSceneLoad()
{
    if (RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManager())
        manager->ExecuteAfterSceneLoadMethods();
}
