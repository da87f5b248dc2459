#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/Seam.h"
#include "Runtime/Utilities/dynamic_array.h"

class MonoScript;
class ScriptingManager;
struct SerializationCommandCache;
struct Type;

// What kind of script a class is. Only 0 and 1 can run; the builder gives
// -7, -6, -4 and -2, never -1 (building), -3 or -5.
enum MonoScriptKind : int32_t
{
    kScriptKindBehaviour = 0,
    kScriptKindScriptableObject = 1,
    kScriptKindBuilding = -1,
    kScriptKindNotDerived = -2,
    kScriptKindNotExisting = -3,
    kScriptKindAbstract = -4,
    kScriptKindInterface = -5,
    kScriptKindGeneric = -6,
    kScriptKindMissing = -7,
};

// The built-in script messages: entries 0 to 27 of every method table;
// entry 28 + i belongs to registered engine message i.
enum ScriptMessageIndex : int
{
    kScriptMessageUpdate = 0,
    kScriptMessageLateUpdate = 1,
    kScriptMessageFixedUpdate = 2,
    kScriptMessageAwake = 3,
    kScriptMessageInternalAwake = 4,
    kScriptMessageStart = 5,
    kScriptMessageMain = 6,
    kScriptMessageRenderObject = 7,
    kScriptMessageEnable = 8,
    kScriptMessageEnableInternal = 9,
    kScriptMessageDisable = 10,
    kScriptMessageDisableInternal = 11,
    kScriptMessageCoroutineStart = 12,
    kScriptMessageCoroutineMain = 13,
    kScriptMessageRenderImage = 14,
    kScriptMessageDrawGizmos = 15,
    kScriptMessageGUI = 16,
    kScriptMessageValidate = 17,
    kScriptMessageDestroy = 18,
    kScriptMessageAudioFilterRead = 19,
    kScriptMessageDidApplyAnimationProperties = 20,
    kScriptMessageFirstAnimationState = 21,
    kBuiltinScriptMessageCount = 28,
};

// The per-class script cache: the class's kind and, by message index, the
// method that implements each script message (null: not implemented). One
// per class, shared and counted: the scripting manager's map holds one
// reference, every holder (script asset, script component) one more. A
// class not found shares the cache of the null class (key ~0).
//
// Threads: built and read on the main thread; the count is atomic.
class MonoScriptCache
{
public:
    // Count 1, kind -1 (building), an empty method table.
    explicit MonoScriptCache(ScriptingClass klass) : m_Class(klass) {}
    ~MonoScriptCache();
    MonoScriptCache(const MonoScriptCache&) = delete;
    MonoScriptCache& operator=(const MonoScriptCache&) = delete;

    ScriptingClass GetClass() const { return m_Class; }
    // The map's key: the complement of the class pointer.
    uintptr_t GetKey() const { return KeyOf(m_Class); }
    static uintptr_t KeyOf(ScriptingClass klass) { return ~reinterpret_cast<uintptr_t>(klass); }

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Frees the cache with its last reference.
    void Release()
    {
        if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    int GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

    ScriptingMethod GetMethod(int index) const
    {
        return index >= 0 && static_cast<size_t>(index) < methods.size() ? methods[static_cast<size_t>(index)] : nullptr;
    }

    dynamic_array<ScriptingMethod> methods{kMemDynamicArray};
    int32_t scriptKind = kScriptKindBuilding;
    // Set by the animation module when it hears of a new cache.
    uint8_t isStateMachineBehaviour = 0;
    uint8_t isSharedBetweenAnimators = 0;
    int32_t executionOrder = 0;
    // The class's serialization command lists, built on first use by managed
    // serialization (which sits above this module) and freed with the cache
    // through the release function it installs.
    std::atomic<SerializationCommandCache*> serializationCommands{nullptr};

    static void* operator new(size_t size);
    static void operator delete(void* memory);

private:
    std::atomic<int> m_RefCount{1};
    ScriptingClass m_Class;
};

// How a script cache frees its serialization command lists: installed by
// managed serialization (null: nothing to free).
struct SerializationCommandsReleaseServices
{
    void (*release)(SerializationCommandCache* commands) = nullptr;
};
VELTO_SEAM_SHARED(SerializationCommandsReleaseServices, GetSerializationCommandsReleaseServices, "")

// Checks a found method and answers the method to store, or null; may log.
using ScriptMessageValidator = ScriptingMethod (*)(ScriptingMethod method, ScriptingClass klass, const MonoScript* script);

// Names a built-in message (index 0 to 27) and its validator; set before any
// cache is built.
void RegisterScriptMessage(int index, ScriptMessageValidator validator, const char* name);
// Null for an index without a name.
const char* GetScriptMessageName(int index);

// The class's cache from the scripting manager's map (a non-zero order
// replaces the cache's), else a newly built one. The caller adds its own
// reference (RetainScriptCache).
MonoScriptCache* GetOrCreateScriptCache(ScriptingClass klass, const MonoScript* script, int32_t executionOrder);
// A new cache of count 1: the class's kind and, for a script class, its
// method table; announced on the new-script-cache list.
MonoScriptCache* BuildScriptCache(ScriptingClass klass, const MonoScript* script, int32_t executionOrder);
// Adds a reference and enters the cache in the scripting manager's map when
// its key is absent (the map then holds the caller's first reference and
// one of its own).
void RetainScriptCache(MonoScriptCache* cache);
// Drops a reference; when only the map's remains, the map lets go too and
// the cache is freed. Null does nothing.
void ReleaseScriptCache(MonoScriptCache* cache);

// The parameter count must be `count`, and each parameter's class
// System.Object or a base of (or equal to) the expected class. Logs and
// answers false otherwise.
bool ValidateMessageParameters(ScriptingMethod method, ScriptingClass klass, const ScriptingClass* expectedClasses, int count,
                               const MonoScript* script, ScriptingManager* manager);
// Two RenderTexture parameters.
ScriptingMethod ValidateOnRenderImage(ScriptingMethod method, ScriptingClass klass, const MonoScript* script);
// A float[] and an int parameter.
ScriptingMethod ValidateOnAudioFilterRead(ScriptingMethod method, ScriptingClass klass, const MonoScript* script);

// The method's return type is System.Collections.IEnumerator (it may start
// a coroutine); false for null.
bool ScriptMethodReturnsEnumerator(ScriptingMethod method);

// The script-state text of a kind (empty for 0 and 1), "%s" replaced by the
// full class name or "Unknown" when it is empty.
core::string GetScriptKindMessage(int32_t scriptKind, const core::string& fullClassName);

// The engine type a managed class represents: the class's own, else its
// nearest managed ancestor's; null when none maps.
const Type* FindEngineTypeOfManagedClass(ScriptingClass klass);
