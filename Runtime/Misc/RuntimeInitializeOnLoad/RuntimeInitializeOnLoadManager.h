#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/Serialize/ContainerTransfers.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

class AwakeQueue;

// The managed static methods called around the loading of a scene (manager
// slot 16, read from "globalgamemanagers"): before the scene's objects wake
// up and after the scene is loaded, the engine's methods first, then the
// project's. Only loads in mode 2 (the application's first scene) and 4 run
// them.
//
// A listed method is found by its class record (assembly, namespace, class
// name, looked up through the script manager) and its name (any parameter
// count, in the class or its bases) and called as a static method without
// arguments; a managed exception is logged and the run goes on. A class or
// method that is not found, a method that takes parameters, and an order
// entry or record index outside its array are skipped without a message.
//
// Threads: main thread.
class RuntimeInitializeOnLoadManager : public GlobalGameManager
{
    VELTO_DECLARE_OBJECT_CLASS(RuntimeInitializeOnLoadManager, GlobalGameManager)
    VELTO_DECLARE_OBJECT_TRANSFER()
    VELTO_DECLARE_OBJECT_JSON_READ()

public:
    static constexpr int32_t kPersistentTypeID = 300;

    // A class holding listed methods.
    struct ClassInfo
    {
        int32_t m_AssemblyNameIndex = 0;
        int32_t m_NamespaceIndex = 0;
        core::string m_ClassName;
        int32_t m_NumOfMethods = 0;
        int32_t m_MethodIndex = 0;
        bool m_IsVeltoClass = false;

        static const char* GetTypeString() { return "ClassInfo"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer);
    };

    // A listed method.
    struct ClassMethodInfo
    {
        int32_t m_ClassIndex = 0;
        core::string m_MethodName;
        int32_t m_OrderNumber = 0;

        static const char* GetTypeString() { return "ClassMethodInfo"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer);
    };

    using OrderList = dynamic_array<int32_t>;

    RuntimeInitializeOnLoadManager(MemLabelId label, ObjectCreationMode mode);

    // Adds the scene-load handler to the engine's list of handlers run before
    // a loaded scene's objects awake; CleanupClass removes it.
    static void InitializeClass();
    static void CleanupClass();

    // Runs the engine list, then the project list, each as it stood when the
    // call began.
    void ExecuteMethods(const OrderList& engineOrders, const OrderList& projectOrders);
    // The "after" pair, which the scene load runs once a scene of mode 2 or 4
    // is loaded and activated.
    void ExecuteAfterSceneLoadMethods() { ExecuteMethods(m_AfterVeltoMethodExecutionOrders, m_AfterMethodExecutionOrders); }

    // The stored lists, as the build writes them.
    dynamic_array<core::string>& GetAssemblyNames() { return m_AssemblyNames; }
    dynamic_array<core::string>& GetNamespaceNames() { return m_NamespaceNames; }
    dynamic_array<ClassInfo>& GetClassInfos() { return m_ClassInfos; }
    dynamic_array<ClassMethodInfo>& GetClassMethodInfos() { return m_ClassMethodInfos; }
    OrderList& GetBeforeVeltoMethodExecutionOrders() { return m_BeforeVeltoMethodExecutionOrders; }
    OrderList& GetAfterVeltoMethodExecutionOrders() { return m_AfterVeltoMethodExecutionOrders; }
    OrderList& GetBeforeMethodExecutionOrders() { return m_BeforeMethodExecutionOrders; }
    OrderList& GetAfterMethodExecutionOrders() { return m_AfterMethodExecutionOrders; }

private:
    void ExecuteMethod(int32_t methodIndex) const;

    dynamic_array<core::string> m_AssemblyNames;
    dynamic_array<core::string> m_NamespaceNames;
    dynamic_array<ClassInfo> m_ClassInfos;
    dynamic_array<ClassMethodInfo> m_ClassMethodInfos;
    OrderList m_BeforeVeltoMethodExecutionOrders;
    OrderList m_AfterVeltoMethodExecutionOrders;
    OrderList m_BeforeMethodExecutionOrders;
    OrderList m_AfterMethodExecutionOrders;
};

// The manager of slot 16, or null.
RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManager();

// The scene-load handler: for load modes 2 and 4, builds the transform
// hierarchies of the loaded scene first when the project has methods to run
// before the scene awakes, then runs the "before" pair.
void RuntimeInitializeOnLoadSceneLoading(SceneHandle scene, AwakeQueue& queue, int loadMode);
// The after-scene-load run of the manager in slot 16 (nothing without one).
void ExecuteRuntimeInitializeOnLoadAfterSceneLoad();

// Registers RuntimeInitializeOnLoadManager (id 300, base GlobalGameManager).
void RegisterClass_RuntimeInitializeOnLoadManager(const char* moduleName);

template <class TransferFunction> void RuntimeInitializeOnLoadManager::ClassInfo::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_AssemblyNameIndex);
    TRANSFER(m_NamespaceIndex);
    transfer.Align();
    TRANSFER(m_ClassName);
    transfer.Align();
    TRANSFER(m_NumOfMethods);
    TRANSFER(m_MethodIndex);
    transfer.Align();
    TRANSFER(m_IsVeltoClass);
    transfer.Align();
}

template <class TransferFunction> void RuntimeInitializeOnLoadManager::ClassMethodInfo::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_ClassIndex);
    TRANSFER(m_MethodName);
    transfer.Align();
    TRANSFER(m_OrderNumber);
    transfer.Align();
}

template <class TransferFunction> void RuntimeInitializeOnLoadManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_AssemblyNames);
    TRANSFER(m_NamespaceNames);
    transfer.Align();
    TRANSFER(m_ClassInfos);
    transfer.Align();
    TRANSFER(m_ClassMethodInfos);
    transfer.Align();
    TRANSFER(m_BeforeVeltoMethodExecutionOrders);
    TRANSFER(m_AfterVeltoMethodExecutionOrders);
    TRANSFER(m_BeforeMethodExecutionOrders);
    TRANSFER(m_AfterMethodExecutionOrders);
    transfer.Align();
}
