#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

// Managed objects have no transfer routine: the fields a managed class
// serializes are found once per class from its metadata and turned into a
// flat command list, one command per field (nested objects inline), which a
// transfer runs over an instance (ManagedCommandRunner.h). One executor per
// transfer kind gives the callbacks that move each built-in managed type.
//
// Threads: executors and command-list builders are registered on the main
// thread at start-up; lists are built lazily on any thread and published
// with a compare-and-swap; a published list is read-only.

struct CommandTarget;
struct FieldDescription;
struct CoreScriptingClasses;
class MonoScriptCache;

enum SerializationExecutorKind : uint8_t
{
    kExecutorBinaryRead = 1,
    kExecutorBinaryWrite = 3,
    kExecutorSafeRead = 5,
    kExecutorTypeTree = 6,
    kExecutorRemap = 7,
    kExecutorJsonWrite = 8,
    kExecutorJsonRead = 9,
};

// The kind, and whether the list keeps only what can hold engine object
// references (the remap list, key 263).
struct ExecutorKey
{
    uint8_t kind = 0;
    uint8_t referencesOnly = 0;

    uint16_t Packed() const { return static_cast<uint16_t>(kind | (referencesOnly << 8)); }
    bool operator==(const ExecutorKey& other) const { return kind == other.kind && referencesOnly == other.referencesOnly; }
};
constexpr ExecutorKey kBinaryReadKey{kExecutorBinaryRead, 0};
constexpr ExecutorKey kBinaryWriteKey{kExecutorBinaryWrite, 0};
constexpr ExecutorKey kSafeReadKey{kExecutorSafeRead, 0};
constexpr ExecutorKey kTypeTreeKey{kExecutorTypeTree, 0};
constexpr ExecutorKey kRemapKey{kExecutorRemap, 1};
constexpr ExecutorKey kJsonWriteKey{kExecutorJsonWrite, 0};
constexpr ExecutorKey kJsonReadKey{kExecutorJsonRead, 0};

using SerializationCallback = void (*)(const FieldDescription& description, CommandTarget& target);

struct BuiltinTypeEntry
{
    ScriptingClass klass = nullptr;
    SerializationCallback scalar = nullptr;
    SerializationCallback array = nullptr;
    SerializationCallback fixedBuffer = nullptr;
    uint32_t metaFlags = 0;
    uint8_t holdsReferences = 0;
};

struct SerializationExecutor
{
    SerializationExecutor();

    dynamic_array<BuiltinTypeEntry> typeEntries;
    SerializationCallback callbackCommand = nullptr;
    SerializationCallback arrayField = nullptr;
    BuiltinTypeEntry nestedObject;
    BuiltinTypeEntry objectReference;
};

struct FieldDescription
{
    ScriptingField field = nullptr;
    const char* fieldName = nullptr;
    const char* typeName = nullptr;
    ScriptingClass fieldClass = nullptr;
    uint32_t fieldKind = 0;
    int32_t fieldOffset = 0;
    uint32_t metaFlags = 0;
    ScriptingClass valueClass = nullptr;
    uint32_t valueKind = 0;
    const char* elementClassName = nullptr;
    SerializationCallback elementCallback = nullptr;
    uint32_t nestedCount = 0;
    uint8_t isValueType = 0;
    ScriptingMethod method = nullptr;
    uint8_t beforeSerialize = 0;
    uint8_t afterDeserialize = 0;
};

struct SerializationCommand
{
    SerializationCallback callback = nullptr;
    FieldDescription description;
};

struct SerializationCommandList
{
    SerializationCommandList();

    dynamic_array<SerializationCommand> commands;
    // Set once the depth warning has been given for this list (and, while a
    // cache is built, for every list of that cache).
    uint8_t depthWarningGiven = 0;
};

constexpr int kSerializationCommandCacheSlots = 9;

struct SerializationCommandCache
{
    struct Slot
    {
        ExecutorKey key;
        SerializationCommandList list;
    };
    uint64_t count = 0;
    Slot slots[kSerializationCommandCacheSlots];
    // Set once a list did not fit (logged once per class).
    uint8_t overflowLogged = 0;
};

// ---- The executor registry ----

// A new empty executor under "Serialization", for RegisterSerializationExecutor.
SerializationExecutor* NewSerializationExecutor();
// Grows the registry to kind + 1 entries when needed; the registry owns the
// executor from then on (freed by its clean-up, or by a later registration
// of the same kind).
void RegisterSerializationExecutor(uint8_t kind, SerializationExecutor* executor);
// Null when no executor of the key's kind is registered.
SerializationExecutor* GetSerializationExecutor(ExecutorKey key);
// Kinds 1, 3, 6, 7 and 5, in that order, each a fresh executor filled by its
// set-up routine. Called by the script manager when it initialises, once the
// managed classes are loaded (the rows take their classes then).
void RegisterBuiltinSerializationExecutors();
// Destroys every registered executor and empties the registry (its clean-up
// callback; tests call it too).
void ClearSerializationExecutors();

// ---- Building command lists ----

// The built-in rows every executor registers, in this order.
enum BuiltinTypeRow
{
    kRowInt32,
    kRowBoolean,
    kRowSingle,
    kRowString,
    kRowVector3,
    kRowVector3Int,
    kRowVector2,
    kRowVector2Int,
    kRowQuaternion,
    kRowColor,
    kRowBounds,
    kRowBoundsInt,
    kRowByte,
    kRowInt16,
    kRowInt64,
    kRowChar,
    kRowVector4,
    kRowRect,
    kRowRectInt,
    kRowMatrix4x4,
    kRowColor32,
    kRowLayerMask,
    kRowPropertyName,
    kRowAnimationCurve,
    kRowGradient,
    kRowRectOffset,
    kRowSByte,
    kRowUInt16,
    kRowUInt32,
    kRowUInt64,
    kRowDouble,
    kBuiltinTypeRowCount
};

struct BuiltinRowCallbacks
{
    SerializationCallback scalar = nullptr;
    SerializationCallback array = nullptr;
    SerializationCallback fixedBuffer = nullptr;
};

// Empties the executor's table, then appends one entry per row with the
// row's class (null while the class is not loaded: the entry keeps its place
// and matches nothing), flags and the given callbacks.
void FillBuiltinTypeEntries(SerializationExecutor& executor, const BuiltinRowCallbacks (&rows)[kBuiltinTypeRowCount]);
// The class a row matches now (common classes and the core record).
ScriptingClass GetBuiltinTypeRowClass(BuiltinTypeRow row);

// What a list is built for: the class, the core classes, the depth and the
// executor.
struct CommandBuildContext
{
    ScriptingClass klass = nullptr;
    // The class whose list is built (klass is one of its bases during the
    // base pass); the converting reader knows a frame by this class's name.
    ScriptingClass frameClass = nullptr;
    const CoreScriptingClasses* coreClasses = nullptr;
    int32_t depth = 0;
    ExecutorKey key;
    SerializationExecutor* executor = nullptr;
};

// The build-time record of one field; parent is the field that holds the
// object whose fields are being listed (null at the top).
struct SerializationFieldInfo
{
    ScriptingField field = nullptr;
    ScriptingClass fieldClass = nullptr;
    ScriptingType type = nullptr;
    int32_t fieldKind = 0;
    uint32_t attributes = 0;
    const char* name = nullptr;
    ExecutorKey key;
    uint32_t metaFlags = 0;
    int32_t depth = 0;
    const CoreScriptingClasses* coreClasses = nullptr;
    const SerializationFieldInfo* parent = nullptr;
};

// The eight rules of which fields serialize; `declaringClass` is the class
// whose fields are listed. Logs the depth warning into the list once.
bool ShouldSerializeField(SerializationFieldInfo& info, ScriptingClass declaringClass, SerializationCommandList& list);
void BuildClassCommands(const CommandBuildContext& context, SerializationCommandList& list, bool isBasePass,
                        const SerializationFieldInfo* parentField);
void BuildFieldCommands(const CommandBuildContext& context, SerializationCommandList& list, const SerializationFieldInfo& info);
// The entry for a class (an enum by its underlying type; null for a 64-bit
// enum, which `unsupportedEnum` then reports), else the object-reference
// entry for classes derived from VeltoEngine.Object, else null.
const BuiltinTypeEntry* FindBuiltinTypeEntry(const SerializationExecutor& executor, ScriptingClass klass, bool* unsupportedEnum = nullptr);
bool IsSerializableNestedClass(ScriptingClass klass);
void AddSerializationCallbackCommand(const CommandBuildContext& context, SerializationCommandList& list, bool beforeSerialize);
// "Namespace::Class.field", or "Class.field" without a namespace.
core::string FormatFieldPath(ScriptingField field);

// ---- The per-class cache ----

// Null for a null script cache; otherwise the cache is built on first use
// and the list of the key (or null) is answered.
const SerializationCommandList* GetSerializationCommandList(MonoScriptCache* scriptCache, ExecutorKey key, bool* depthWarningGiven = nullptr);
// Every list of a class: keys 1, 3, 6, 263, 5, then the registered builders.
SerializationCommandCache* CreateSerializationCommandCache(ScriptingClass klass, bool* depthWarningGiven);
void DestroySerializationCommandCache(SerializationCommandCache* cache);
const SerializationCommandList* FindCommandList(const SerializationCommandCache& cache, ExecutorKey key);
// Builds the key's list into the cache's next slot; a cache that is full
// logs one error per class and keeps nothing.
void BuildCommandListForKey(ExecutorKey key, ScriptingClass klass, SerializationCommandCache& cache, bool* depthWarningGiven);

using CommandListBuilder = void (*)(ScriptingClass klass, SerializationCommandCache& cache, bool* depthWarningGiven);
void RegisterCommandListBuilder(CommandListBuilder builder);
void UnregisterCommandListBuilder(CommandListBuilder builder);
