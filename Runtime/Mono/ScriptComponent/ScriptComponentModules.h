#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/Seam.h"

class MonoBehaviour;
class AsyncOperation;
class Coroutine;
class Object;

// What the script component asks of modules that sit elsewhere: the
// immediate-mode GUI, the render manager's "OnRenderObject" list, cameras'
// image effects, audio filters and asynchronous operations. Each module fills
// its slots when it starts; an empty slot is that module being absent.
//
// Threads: main thread; slots written at start-up.
struct ScriptComponentModules
{
    // Immediate-mode GUI: the layout value of a class and the list of
    // behaviours with "OnGUI"; the dispatch with the module's three values,
    // the behaviour's GUI state (made on first use) and the "OnGUI" method,
    // answering whether the event was used.
    int32_t (*guiLayoutValue)(ScriptingClass klass) = nullptr;
    void (*joinGUIList)(ListNode<MonoBehaviour>& node) = nullptr;
    bool (*dispatchGUI)(int32_t a, int32_t b, int32_t c, void*& guiState, ScriptingMethod onGUI, InstanceID behaviour) = nullptr;
    void (*freeGUIState)(void* guiState) = nullptr;

    // The render manager's list of behaviours with "OnRenderObject".
    void (*joinRenderObjectList)(ListNode<MonoBehaviour>& node) = nullptr;

    // The camera of the behaviour's game object, when it has one: registers
    // the behaviour's image effect (CallOnRenderImage) or removes it.
    void (*registerImageEffect)(MonoBehaviour& behaviour, bool transformsToLDR, int32_t stage) = nullptr;
    void (*removeImageEffect)(MonoBehaviour& behaviour) = nullptr;

    // Audio filters for "OnAudioFilterRead": made for a behaviour, their DSP,
    // the bypass flag, released with the behaviour.
    void* (*createAudioFilter)(MonoBehaviour& behaviour) = nullptr;
    void* (*audioFilterDSP)(void* filter) = nullptr;
    void (*setAudioFilterBypass)(void* filter, bool bypass) = nullptr;
    void (*releaseAudioFilter)(void* filter) = nullptr;

    // Asynchronous operations a coroutine can wait on: done, the coroutine
    // callback slot (callback, behaviour, record, clean-up) and the atomic
    // count (the last release destroys the operation). The native operation
    // behind a managed one is its m_Ptr.
    bool (*isAsyncOperationDone)(AsyncOperation& operation) = nullptr;
    bool (*hasCoroutineCallback)(AsyncOperation& operation) = nullptr;
    void (*setCoroutineCallback)(AsyncOperation& operation, int (*callback)(Object*, void*), MonoBehaviour* behaviour, void* record,
                                 void (*cleanup)(void*)) = nullptr;
    void (*clearCoroutineCallback)(AsyncOperation& operation) = nullptr;
    void (*retainAsyncOperation)(AsyncOperation& operation) = nullptr;
    void (*releaseAsyncOperation)(AsyncOperation& operation) = nullptr;

    // The physics modules turn a 3D or 2D collision record into its managed
    // object for a message argument.
    ScriptingObjectRef (*collisionToManaged)(void* collision) = nullptr;
    ScriptingObjectRef (*collision2DToManaged)(void* collision) = nullptr;

    // The animation module's property binding of "m_Enabled" (binding kind
    // 24), registered at start-up and freed at shut-down.
    void (*registerPropertyBinding)(int32_t bindingKind, const void* binding) = nullptr;
    void (*unregisterPropertyBinding)(int32_t bindingKind) = nullptr;
};

VELTO_SEAM(ScriptComponentModules, GetScriptComponentModules, "")
