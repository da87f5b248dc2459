/*
 * Keeps one serialization executor per transfer kind in a global array indexed by the kind, and
 * fills the table of built-in managed types the executors use. The start-up callback allocates the
 * array and hooks this code into the script manager, clone and reference services. The script
 * manager then calls the set-up hook, which creates each built-in executor, has its set-up routine
 * fill it and passes it to the registry. The registry owns an executor until it is replaced or
 * cleared. No locks are taken here, so registering and clearing must not overlap with lookups on
 * other threads.
 */
#include <atomic>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Serialize/Managed/ManagedExecutors.h"
#include "Runtime/Serialize/Managed/ManagedSerializationScripts.h"
#include "Runtime/Serialize/Managed/SerializableManagedRef.h"
#include "Runtime/Serialize/Managed/SerializationCommands.h"
#include "Runtime/Serialize/Persistent/CloneObject.h"
#include "Runtime/Serialize/Persistent/PersistentManager.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Utilities/InitCleanup.h"

SerializationExecutor::SerializationExecutor() : typeEntries(kMemSerialization) {}

SerializationCommandList::SerializationCommandList() : commands(kMemDynamicArray) {}

namespace
{
// Indexed by executor kind; a null entry is a kind with no executor. The pointer itself is null
// before CreateExecutorRegistry and again after DestroyExecutorRegistry, so lookups test it first.
dynamic_array<SerializationExecutor*>* s_SerializationExecutors = nullptr;

// Undoes NewSerializationExecutor: the object was built by placement new in memory from
// kMemSerialization, so the destructor runs by hand and the block goes back under the same label.
// Null is accepted because the registry has gaps between kinds.
void DestroyExecutor(SerializationExecutor* executor)
{
    if (executor == nullptr)
        return;
    executor->~SerializationExecutor();
    VELTO_FREE(kMemSerialization, executor);
}

// The script manager's answers to what managed serialization asks of it.
bool IsScriptManagerImage(ScriptingImage image)
{
    // With no script manager, no image counts as a script image; otherwise the loaded assemblies
    // are searched one by one.
    const MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr)
        return false;
    for (size_t i = 0; i < manager->GetAssemblyCount(); ++i)
        if (manager->GetAssemblyImage(static_cast<int>(i)) == image)
            return true;
    return false;
}

// Answers kInstanceIDNone both when there is no script manager and when no script asset belongs to
// the class, so callers can't tell the two apart.
InstanceID ScriptInstanceIDOfClass(ScriptingClass klass)
{
    const MonoManager* manager = GetMonoManagerPtr();
    const MonoScript* script = manager != nullptr ? manager->FindScriptByClass(klass) : nullptr;
    return script != nullptr ? script->GetInstanceID() : kInstanceIDNone;
}

const ManagedSerializationScriptQueries kScriptManagerQueries = {&ScriptCacheCommandSlot, &IsScriptManagerImage,
                                                                 &ScriptInstanceIDOfClass};

// What the script manager runs once its classes are loaded: its answers to
// managed serialization, the built-in executors, then the callbacks through
// which the JSON module adds its own.
void SetUpManagedSerialization()
{
    // The queries go in before the executors are set up, and the callback comes last so that its
    // listeners find the built-in executors already registered.
    Seam<ManagedSerializationScriptQueries>::Install(&kScriptManagerQueries);
    RegisterBuiltinSerializationExecutors();
    GetGlobalCallbacks().builtinSerializationExecutorsRegistered.Invoke();
}

// Runs at start-up and again from each RegisterSerializationExecutor call, so it must stay
// repeatable: the hooks are simply assigned the same values, and the array is allocated only while
// the pointer is null.
void CreateExecutorRegistry(void*)
{
    GetScriptManagerStartServices().setUpManagedSerialization = &SetUpManagedSerialization;
    GetScriptReferenceServices().attachScript = &AttachScriptToProducedObject;
    GetCloneManagedClassServices().copyClass = &GiveCopyTheClassOfScriptlessHost;
    GetManagedInstanceRangeServices().query = &ManagedInstanceRangeOfObject;
    // Static, because its address is handed out and has to stay valid after this function returns.
    static const SerializationCommandsReleaseServices kRelease{&DestroySerializationCommandCache};
    Seam<SerializationCommandsReleaseServices>::Install(&kRelease);
    if (s_SerializationExecutors == nullptr)
        s_SerializationExecutors = new (VELTO_MALLOC(kMemSerialization, sizeof(dynamic_array<SerializationExecutor*>)))
            dynamic_array<SerializationExecutor*>(kMemSerialization);
}

// Takes the hooks back before the executors are destroyed, so no new set-up can start through them
// while the registry is going away.
void DestroyExecutorRegistry(void*)
{
    GetScriptManagerStartServices().setUpManagedSerialization = nullptr;
    GetScriptReferenceServices().attachScript = nullptr;
    GetCloneManagedClassServices().copyClass = nullptr;
    GetManagedInstanceRangeServices().query = nullptr;
    Seam<ManagedSerializationScriptQueries>::Install(nullptr);
    ClearSerializationExecutors();
    if (s_SerializationExecutors == nullptr)
        return;
    // Clearing destroyed the executors but left the array object, which was also made by placement
    // new and needs the same destroy-and-free pair. Nulling the pointer lets a later registration
    // allocate a new one.
    s_SerializationExecutors->~dynamic_array<SerializationExecutor*>();
    VELTO_FREE(kMemSerialization, s_SerializationExecutors);
    s_SerializationExecutors = nullptr;
}

REGISTER_INIT_CLEANUP(CreateExecutorRegistry, DestroyExecutorRegistry, 0);

// The per-row facts that are the same for every executor; the callbacks differ per executor and
// come from its set-up routine.
struct BuiltinRowInfo
{
    uint32_t metaFlags;
    // False makes FillBuiltinTypeEntries drop a fixed-buffer callback even if the executor
    // supplies one.
    bool hasFixedBuffer;
};

// Indexed by BuiltinTypeRow, so the order must match the enum exactly. A row added to the enum but
// not here would still compile: the missing last element is zero-filled, and the shifted rows
// silently take their neighbour's values.
constexpr BuiltinRowInfo kBuiltinRowInfo[kBuiltinTypeRowCount] = {
    {0, true},                             // Int32
    {kTreatIntegerValueAsBoolean, true},   // Boolean
    {0, true},                             // Single
    {0, false},                            // String
    {0, false},                            // Vector3
    {0, false},                            // Vector3Int
    {0, false},                            // Vector2
    {0, false},                            // Vector2Int
    {0, false},                            // Quaternion
    {0, false},                            // Color
    {0, false},                            // Bounds
    {0, false},                            // BoundsInt
    {0, true},                             // Byte
    {0, true},                             // Int16
    {0, true},                             // Int64
    {0x2000000, true},                     // Char
    {0, false},                            // Vector4
    {0, false},                            // Rect
    {0, false},                            // RectInt
    {0, false},                            // Matrix4x4
    {0, false},                            // Color32
    {0, false},                            // LayerMask
    {0, false},                            // PropertyName
    {0, false},                            // AnimationCurve
    {0, false},                            // Gradient
    {0, false},                            // RectOffset
    {0, true},                             // SByte
    {0, true},                             // UInt16
    {0, true},                             // UInt32
    {0, true},                             // UInt64
    {0, true},                             // Double
};

// The executor is filled before it is registered, so a lookup never returns a half-filled one.
void RegisterNewExecutor(uint8_t kind, void (*setup)(SerializationExecutor&))
{
    SerializationExecutor* executor = NewSerializationExecutor();
    setup(*executor);
    RegisterSerializationExecutor(kind, executor);
}
} // namespace

SerializationExecutor* NewSerializationExecutor()
{
    return new (VELTO_MALLOC(kMemSerialization, sizeof(SerializationExecutor))) SerializationExecutor();
}

// Primitive types and string come from the common classes, the engine's own types from the core
// record. While that record is absent each engine row gives null, but the primitive rows still
// resolve.
ScriptingClass GetBuiltinTypeRowClass(BuiltinTypeRow row)
{
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    const CoreScriptingClasses* core = GetCoreScriptingClassesIfPresent();
    auto coreClass = [core](ScriptingClass CoreScriptingClasses::*member) { return core ? core->*member : nullptr; };
    switch (row)
    {
        case kRowInt32: return common.int32;
        case kRowBoolean: return common.boolean;
        case kRowSingle: return common.floatSingle;
        case kRowString: return common.string;
        case kRowVector3: return coreClass(&CoreScriptingClasses::vector3);
        case kRowVector3Int: return coreClass(&CoreScriptingClasses::vector3Int);
        case kRowVector2: return coreClass(&CoreScriptingClasses::vector2);
        case kRowVector2Int: return coreClass(&CoreScriptingClasses::vector2Int);
        case kRowQuaternion: return coreClass(&CoreScriptingClasses::quaternion);
        case kRowColor: return coreClass(&CoreScriptingClasses::color);
        case kRowBounds: return coreClass(&CoreScriptingClasses::bounds);
        case kRowBoundsInt: return coreClass(&CoreScriptingClasses::boundsInt);
        case kRowByte: return common.byteClass;
        case kRowInt16: return common.int16;
        case kRowInt64: return common.int64;
        case kRowChar: return common.charClass;
        case kRowVector4: return coreClass(&CoreScriptingClasses::vector4);
        case kRowRect: return coreClass(&CoreScriptingClasses::rect);
        case kRowRectInt: return coreClass(&CoreScriptingClasses::rectInt);
        case kRowMatrix4x4: return coreClass(&CoreScriptingClasses::matrix4x4);
        case kRowColor32: return coreClass(&CoreScriptingClasses::color32);
        case kRowLayerMask: return coreClass(&CoreScriptingClasses::layerMask);
        case kRowPropertyName: return coreClass(&CoreScriptingClasses::propertyName);
        case kRowAnimationCurve: return coreClass(&CoreScriptingClasses::animationCurve);
        case kRowGradient: return coreClass(&CoreScriptingClasses::gradient);
        case kRowRectOffset: return coreClass(&CoreScriptingClasses::rectOffset);
        case kRowSByte: return common.sByte;
        case kRowUInt16: return common.uInt16;
        case kRowUInt32: return common.uInt32;
        case kRowUInt64: return common.uInt64;
        case kRowDouble: return common.floatDouble;
        case kBuiltinTypeRowCount: break;
    }
    return nullptr;
}

void FillBuiltinTypeEntries(SerializationExecutor& executor, const BuiltinRowCallbacks (&rows)[kBuiltinTypeRowCount])
{
    // Starting from empty means a second fill replaces the rows instead of appending duplicates.
    executor.typeEntries.clear();
    executor.typeEntries.reserve(kBuiltinTypeRowCount);
    for (int row = 0; row < kBuiltinTypeRowCount; ++row)
    {
        BuiltinTypeEntry entry;
        // The class is captured now and not looked up again, so an executor filled before the
        // classes are loaded has to be filled again afterwards.
        entry.klass = GetBuiltinTypeRowClass(static_cast<BuiltinTypeRow>(row));
        entry.scalar = rows[row].scalar;
        entry.array = rows[row].array;
        entry.fixedBuffer = kBuiltinRowInfo[row].hasFixedBuffer ? rows[row].fixedBuffer : nullptr;
        entry.metaFlags = kBuiltinRowInfo[row].metaFlags;
        entry.holdsReferences = 0;
        executor.typeEntries.push_back(entry);
    }
}

// Takes ownership of the executor; an earlier one of the same kind is destroyed, so pointers to it
// from GetSerializationExecutor become invalid.
void RegisterSerializationExecutor(uint8_t kind, SerializationExecutor* executor)
{
    CreateExecutorRegistry(nullptr);
    // Kind 7 on an empty registry gives 8 entries, with 0 to 6 null. The sum is computed as int,
    // so kind 255 gives 256 and does not wrap.
    if (s_SerializationExecutors->size() <= kind)
        s_SerializationExecutors->resize_initialized(kind + 1, nullptr);
    SerializationExecutor*& slot = (*s_SerializationExecutors)[kind];
    // Registering the executor that already holds the slot must not destroy it, or the slot would
    // keep a dangling pointer.
    if (slot != executor)
        DestroyExecutor(slot);
    slot = executor;
}

// Only the kind selects the executor; referencesOnly is ignored. The remap key, packed as 7 | (1
// << 8) = 263, therefore looks up entry 7.
SerializationExecutor* GetSerializationExecutor(ExecutorKey key)
{
    if (s_SerializationExecutors == nullptr || key.kind >= s_SerializationExecutors->size())
        return nullptr;
    return (*s_SerializationExecutors)[key.kind];
}

// The array object stays allocated with size 0, so lookups answer null and a later registration
// grows it again.
void ClearSerializationExecutors()
{
    if (s_SerializationExecutors == nullptr)
        return;
    for (SerializationExecutor* executor : *s_SerializationExecutors)
        DestroyExecutor(executor);
    s_SerializationExecutors->clear();
}

// Running this again replaces each of these executors with a fresh one, which picks up the classes
// loaded at that time.
void RegisterBuiltinSerializationExecutors()
{
    RegisterNewExecutor(kExecutorBinaryRead, &SetupBinaryReadExecutor);
    RegisterNewExecutor(kExecutorBinaryWrite, &SetupBinaryWriteExecutor);
    RegisterNewExecutor(kExecutorTypeTree, &SetupTypeTreeExecutor);
    RegisterNewExecutor(kExecutorRemap, &SetupRemapExecutor);
    RegisterNewExecutor(kExecutorSafeRead, &SetupSafeReadExecutor);
}
