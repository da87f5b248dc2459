/*
 * Turns the serializable fields of a managed class into flat lists of commands, one list per
 * executor key, which the executors run in a transfer. BuildClassCommands walks a class from its
 * bases down, ShouldSerializeField filters the fields, and BuildFieldCommands picks a command by
 * type, coming back to BuildClassCommands for nested classes. The lists of a class sit in a
 * SerializationCommandCache, which GetSerializationCommandList creates on first use and publishes
 * through an atomic slot. Former field names are registered as a side effect of the walk. Builders
 * added through RegisterCommandListBuilder run after the built-in keys whenever such a cache is
 * created.
 */
#include <cstring>
#include <new>
#include <set>
#include <utility>

#include "Host/ManagedRuntime/Attributes.h"
#include "Host/ManagedRuntime/Class.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Logging/MainThread.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Serialize/Managed/ManagedSerializationScripts.h"
#include "Runtime/Serialize/FieldRenamingTable.h"
#include "Runtime/Serialize/Managed/SerializationCommands.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
constexpr uint32_t kFieldAttributeStatic = 0x10;
constexpr uint32_t kFieldAttributeInitOnly = 0x20;
constexpr uint32_t kFieldAttributeNotSerialized = 0x80;
// The access level is a number in the low three bits of the field flags, not a bit of its own, so
// it is compared after masking with 7.
constexpr uint32_t kFieldAccessPublic = 6;
constexpr uint32_t kTypeAttributeSerializable = 0x2000;
constexpr uint32_t kKindValueType = 0x11;
constexpr uint32_t kKindClass = 0x12;
constexpr uint32_t kKindGenericInstance = 0x15;
constexpr uint32_t kKindArray = 0x1d;
// Fields at depth 7 are still taken in full. From depth 8 on, those of class, array or list type
// are dropped.
constexpr int32_t kSerializationDepthLimit = 7;
constexpr uint32_t kFixedBufferMetaFlag = 0x8000000;

// Functions that add lists for further executor keys to a new cache, in the order they were
// registered.
struct CommandListBuilderSet
{
    dynamic_array<CommandListBuilder> builders{kMemSerialization};
};
RuntimeStatic<CommandListBuilderSet> s_CommandListBuilders(kMemSerialization, kDefaultMemoryAlignment, "Serialization", "CommandListBuilders");

// The (class, field) pairs whose former names are registered, each once.
struct RegisteredFormerNames
{
    using Entry = std::pair<ScriptingClass, ScriptingField>;
    // Guards the set and is also held while the renamings are registered.
    Mutex mutex;
    std::set<Entry, std::less<Entry>, stl_allocator<Entry, kMemSerializationId>> fields;
};
RuntimeStatic<RegisteredFormerNames> s_RegisteredFormerNames(kMemSerialization, kDefaultMemoryAlignment, "Serialization", "FormerNames");

// The field's FormerlySerializedAs texts go into the global renaming table
// under the class's name (no namespace: the type-converting reader knows a
// frame by its class name) and the field's name. A field a base class
// declares is registered under the class whose list is built as well, since
// that class names the frame its data is read in. The texts are the class
// metadata's, which lives as long as the process.
void RegisterFormerFieldNames(ScriptingClass klass, ScriptingField field)
{
    const managed::Class* attributeClass = managed::FormerlySerializedAsAttribute::StaticClass();
    // Tested before the lock is taken, so that fields without the attribute, the common case, cost
    // no locking.
    if (field->FindAttribute(attributeClass) == nullptr)
        return;
    RegisteredFormerNames& registered = *s_RegisteredFormerNames;
    Mutex::AutoUnlock lock(registered.mutex);
    // The same field comes by once for each executor key a list is built for, and again for each
    // derived class. The set lets the first pass register the texts and stops the others.
    if (!registered.fields.insert(RegisteredFormerNames::Entry(klass, field)).second)
        return;
    // The attribute may be repeated on a field, so each text becomes a renaming of its own. The
    // lock is still held here: a thread that finds the pair in the set can rely on its texts being
    // registered.
    for (const managed::CustomAttribute& attribute : field->GetAttributes())
        if (attribute.attributeClass == attributeClass && attribute.text != nullptr)
            RegisterFieldRenaming(GetScriptingClassName(klass), attribute.text, GetScriptingFieldName(field));
}

// Compares the image as well as the names, so a script class that happens to be called the same
// does not match. Null answers false.
bool IsCorlibClassNamed(ScriptingClass klass, const char* nameSpace, const char* name)
{
    return klass != nullptr && GetScriptingClassImage(klass) == GetCorlibImage() && std::strcmp(GetScriptingClassName(klass), name) == 0 &&
           std::strcmp(GetScriptingClassNamespace(klass), nameSpace) == 0;
}

bool IsGenericDictionary(ScriptingClass klass)
{
    return IsCorlibClassNamed(klass, "System.Collections.Generic", "Dictionary`2");
}

uint32_t ClassTypeKind(ScriptingClass klass)
{
    return klass ? GetScriptingTypeKind(GetScriptingClassType(klass)) : 0;
}

// Answers false as long as the engine's core classes are not available, so no class counts as an
// engine object then.
bool DerivesFromEngineObject(ScriptingClass klass, const CoreScriptingClasses* core)
{
    return klass != nullptr && core != nullptr && core->object != nullptr && ScriptingClassHasParent(klass, core->object);
}

// The element class of an array field, or of a list's backing array.
ScriptingClass ArrayElementClass(const SerializationFieldInfo& info, bool isList)
{
    if (!isList)
        return GetScriptingTypeElementClass(info.type);
    // A list is described by its backing array: for List<int> the items field has type int[],
    // which gives int. Null, when the items field is not found, makes the caller leave the field
    // out.
    ScriptingField items = GetGenericListItemsField(info.fieldClass);
    return items ? GetScriptingTypeElementClass(GetScriptingFieldType(items)) : nullptr;
}

// Lists the chain from the refused field outwards through the parent infos, innermost first. Those
// infos live on the stack of the builds still in progress, so this has to run during the walk.
void LogDepthWarning(const SerializationFieldInfo& info)
{
    core::string hierarchy(kMemTempAlloc);
    for (const SerializationFieldInfo* level = &info; level != nullptr; level = level->parent)
        hierarchy += Format("%i: %s\n", level->depth, FormatFieldPath(level->field).c_str());
    const core::string message = Format("Serialization depth limit %i exceeded at '%s'. There may be an object composition cycle in one or more "
                                        "of your serialized classes.\n\nSerialization hierarchy:\n%s",
                                        kSerializationDepthLimit, FormatFieldPath(info.field).c_str(), hierarchy.c_str());
    LogRecord record;
    // The record only points at the text, so message must stay alive until EmitLogRecord returns.
    record.message = message.c_str();
    record.file = __FILE__;
    record.line = __LINE__;
    record.mode = kLogModeScriptingWarning;
    // The script is looked up on the main thread only. Elsewhere the warning carries no object.
    record.instanceID = CurrentThreadIsMainThread() ? GetScriptInstanceIDForClass(GetScriptingFieldParent(info.field)) : kInstanceIDNone;
    EmitLogRecord(record);
}

core::string UnsupportedEnumMessage(ScriptingField field, ScriptingClass underlying)
{
    return Format("Unsupported enum type '%s' used for field '%s' in class '%s'", GetScriptingClassName(underlying), GetScriptingFieldName(field),
                  GetScriptingClassName(GetScriptingFieldParent(field)));
}

// Describes the value as the field itself. Array commands overwrite valueClass and valueKind with
// those of the element afterwards, so this must be called before they are set.
void FillFieldDescription(const SerializationFieldInfo& info, FieldDescription& description)
{
    description.field = info.field;
    description.fieldName = info.name;
    description.typeName = info.fieldClass ? GetScriptingClassName(info.fieldClass) : "";
    description.fieldClass = info.fieldClass;
    description.fieldKind = static_cast<uint32_t>(info.fieldKind);
    description.fieldOffset = GetScriptingFieldOffset(info.field);
    description.metaFlags = info.metaFlags;
    description.valueClass = info.fieldClass;
    description.valueKind = static_cast<uint32_t>(info.fieldKind);
    description.isValueType = info.fieldClass != nullptr && IsScriptingClassValueType(info.fieldClass) ? 1 : 0;
}

// The commands of a nested class (full build, callbacks included) one level
// deeper, sharing the list's depth-warning flag.
void BuildNestedCommands(const CommandBuildContext& context, ScriptingClass klass, SerializationCommandList& list,
                         const SerializationFieldInfo& info, SerializationCommandList& nested)
{
    CommandBuildContext nestedContext = context;
    nestedContext.klass = klass;
    // A nested class is read in a frame of its own, so the outer class must not be taken as the
    // frame for its former names.
    nestedContext.frameClass = nullptr;
    nestedContext.depth = context.depth + 1;
    // The flag goes in and comes back out, so one warning given anywhere below silences the rest
    // of the whole walk.
    nested.depthWarningGiven = list.depthWarningGiven;
    BuildClassCommands(nestedContext, nested, false, &info);
    list.depthWarningGiven |= nested.depthWarningGiven;
}

// Puts the command directly before the commands of its nested class. The executors depend on this
// layout, since nestedCount counts the commands that follow. The count covers deeper levels too: a
// nested class with two ints and a struct of three floats gives 2 + 1 + 3 = 6, plus any callback
// commands.
void AppendWithNested(SerializationCommandList& list, const SerializationCommand& command, const SerializationCommandList& nested)
{
    list.commands.push_back(command);
    list.commands.insert(list.commands.end(), nested.commands.begin(), nested.commands.end());
}

// Handles T[] and List<T> alike: the outer command runs the executor's array callback, and
// elementCallback handles the elements. Elements are either of a type in the executor's table,
// engine object references or serializable nested classes. Other elements, such as the inner
// arrays of int[][], produce no command.
void BuildArrayFieldCommands(const CommandBuildContext& context, SerializationCommandList& list, const SerializationFieldInfo& info, bool isList)
{
    const SerializationExecutor& executor = *context.executor;
    ScriptingClass elementClass = ArrayElementClass(info, isList);
    if (elementClass == nullptr)
        return;
    SerializationCommand command;
    FillFieldDescription(info, command.description);
    command.callback = executor.arrayField;
    command.description.valueClass = elementClass;
    command.description.valueKind = ClassTypeKind(elementClass);

    bool unsupportedEnum = false;
    const BuiltinTypeEntry* entry = FindBuiltinTypeEntry(executor, elementClass, &unsupportedEnum);
    if (unsupportedEnum)
    {
        ErrorString(UnsupportedEnumMessage(info.field, GetScriptingClassFromType(GetScriptingClassEnumBaseType(elementClass))).c_str());
        return;
    }
    if (entry != nullptr && entry->array != nullptr)
    {
        // A list for references only leaves out element types that cannot hold any, so an int[]
        // adds nothing to it.
        if (context.key.referencesOnly && !entry->holdsReferences)
            return;
        command.description.metaFlags |= entry->metaFlags;
        command.description.elementCallback = entry->array;
        list.commands.push_back(command);
        return;
    }
    const uint32_t elementKind = command.description.valueKind;
    // An entry without an array callback also arrives here and is then judged as a nested class.
    if ((elementKind != kKindValueType && elementKind != kKindClass) || !IsSerializableNestedClass(elementClass))
        return;
    SerializationCommandList nested;
    BuildNestedCommands(context, elementClass, list, info, nested);
    // Callback commands count as content: an element class without references that receives
    // serialization callbacks still keeps its command in a references-only list.
    if (context.key.referencesOnly && nested.commands.empty())
        return;
    command.description.elementCallback = executor.nestedObject.array;
    command.description.elementClassName = GetScriptingClassName(elementClass);
    command.description.nestedCount = static_cast<uint32_t>(nested.commands.size());
    AppendWithNested(list, command, nested);
}

void BuildFixedBufferCommand(const CommandBuildContext& context, SerializationCommandList& list, const SerializationFieldInfo& info)
{
    // The C# compiler turns "fixed int data[4]" into a struct whose single field has this name and
    // the element's type, here int.
    ScriptingField element = GetScriptingFieldByName(info.fieldClass, "FixedElementField");
    if (element == nullptr)
        return;
    ScriptingClass elementClass = GetScriptingClassFromType(GetScriptingFieldType(element));
    // Searches the table directly instead of through FindBuiltinTypeEntry, because the elements of
    // a fixed buffer are primitive types: neither the enum mapping nor the engine object case
    // applies.
    for (const BuiltinTypeEntry& entry : context.executor->typeEntries)
    {
        if (entry.klass == nullptr || entry.klass != elementClass)
            continue;
        if (entry.fixedBuffer == nullptr)
            return;
        SerializationCommand command;
        FillFieldDescription(info, command.description);
        command.callback = entry.fixedBuffer;
        command.description.metaFlags |= entry.metaFlags | kFixedBufferMetaFlag;
        command.description.valueClass = info.fieldClass;
        list.commands.push_back(command);
        return;
    }
}
} // namespace

// Decides whether a field takes part and resets its metaFlags. The refusals come first, so neither
// public access nor an attribute can bring back a static, readonly or NonSerialized field: flags
// 0x86 are public, yet refused for the 0x80 bit.
bool ShouldSerializeField(SerializationFieldInfo& info, ScriptingClass declaringClass, SerializationCommandList& list)
{
    info.metaFlags = 0;
    if ((info.attributes & (kFieldAttributeStatic | kFieldAttributeInitOnly | kFieldAttributeNotSerialized)) != 0)
        return false;
    if (IsGenericDictionary(info.fieldClass))
        return false;
    const CoreScriptingClasses* core = info.coreClasses;
    if (static_cast<uint32_t>(info.fieldKind) == kKindClass && info.fieldClass != nullptr)
    {
        ScriptingClass multicastDelegate = GetCommonScriptingClasses().multicastDelegate;
        if (multicastDelegate != nullptr && ScriptingClassHasParent(info.fieldClass, multicastDelegate))
            return false;
        // Stops the simplest endless recursion, a class Node with a field "Node next". Engine
        // objects are exempt because they are stored as references and not walked into. A
        // List<Node> inside Node passes this test and is ended by the depth limit instead.
        if (info.fieldClass == GetScriptingFieldParent(info.field) && !DerivesFromEngineObject(info.fieldClass, core))
            return false;
    }
    // Only these types can lead back to a class already on the path. A struct cannot contain
    // itself except through one of them, so plain values and structs need no limit.
    const bool nestsDeeper = static_cast<uint32_t>(info.fieldKind) == kKindClass || static_cast<uint32_t>(info.fieldKind) == kKindArray ||
                             IsCorlibGenericList(info.fieldClass);
    if (info.depth > kSerializationDepthLimit && nestsDeeper)
    {
        if (!list.depthWarningGiven)
        {
            LogDepthWarning(info);
            list.depthWarningGiven = 1;
        }
        return false;
    }
    if (std::strchr(info.name, '.') != nullptr)
        return false;
    if ((info.attributes & 7) == kFieldAccessPublic)
        return true;
    // The attribute is looked for on the class being walked, which in a base pass is the base, so
    // a derived class does not open up the private fields of its bases.
    if (core != nullptr && core->serializePrivateVariables != nullptr && ScriptingClassHasAttribute(declaringClass, core->serializePrivateVariables))
        return true;
    return core != nullptr && core->serializeField != nullptr && ScriptingFieldHasAttribute(info.field, core->serializeField);
}

// Finds how an executor handles a type by itself. Null means it has no entry, and the caller then
// tries the type as a nested class. The optional flag tells this apart from an enum that must be
// reported as unsupported.
const BuiltinTypeEntry* FindBuiltinTypeEntry(const SerializationExecutor& executor, ScriptingClass klass, bool* unsupportedEnum)
{
    if (unsupportedEnum != nullptr)
        *unsupportedEnum = false;
    if (klass == nullptr)
        return nullptr;
    if (IsScriptingClassEnum(klass))
    {
        ScriptingClass underlying = GetScriptingClassFromType(GetScriptingClassEnumBaseType(klass));
        const CommonScriptingClasses& common = GetCommonScriptingClasses();
        // Enums over 64-bit integers are refused, although the table may well hold an entry for
        // the integer itself.
        if (underlying == nullptr || underlying == common.int64 || underlying == common.uInt64)
        {
            if (unsupportedEnum != nullptr)
                *unsupportedEnum = true;
            return nullptr;
        }
        // From here on an enum is treated as its integer: one declared over byte uses the entry
        // for byte.
        klass = underlying;
    }
    for (const BuiltinTypeEntry& entry : executor.typeEntries)
    {
        if (entry.klass == klass)
            return &entry;
    }
    // Comes after the table, so an engine class with an entry of its own keeps it. The remaining
    // ones share the entry for object references.
    if (ClassTypeKind(klass) == kKindClass && DerivesFromEngineObject(klass, GetCoreScriptingClassesIfPresent()))
        return &executor.objectReference;
    return nullptr;
}

// Tells whether a class may be stored inline, field by field. It must be marked serializable, be
// concrete and come from a script image; classes of the core library are refused even when marked.
bool IsSerializableNestedClass(ScriptingClass klass)
{
    if (klass == nullptr || (GetScriptingClassFlags(klass) & kTypeAttributeSerializable) == 0)
        return false;
    if (IsScriptingClassAbstract(klass) || IsScriptingClassInterface(klass) || IsScriptingClassGeneric(klass))
        return false;
    ScriptingImage image = GetScriptingClassImage(klass);
    return image != GetCorlibImage() && IsScriptImage(image);
}

void AddSerializationCallbackCommand(const CommandBuildContext& context, SerializationCommandList& list, bool beforeSerialize)
{
    const CoreScriptingClasses* core = context.coreClasses;
    if (core == nullptr || core->iSerializationCallbackReceiver == nullptr ||
        !IsScriptingSubclassOf(context.klass, core->iSerializationCallbackReceiver))
        return;
    ScriptingMethod declared = beforeSerialize ? core->iSerializationCallbackReceiverOnBeforeSerialize : core->iSerializationCallbackReceiverOnAfterDeserialize;
    if (declared == nullptr)
        return;
    // The interface method must be resolved to the class's own implementation, and that takes an
    // instance. The object serves only this lookup, and the command keeps the resolved method.
    ScriptingObjectRef probe = NewScriptingObject(context.klass);
    if (!probe)
        return;
    SerializationCommand command;
    command.callback = context.executor->callbackCommand;
    command.description.method = ResolveScriptingVirtualMethod(probe.Get(), declared);
    command.description.beforeSerialize = beforeSerialize ? 1 : 0;
    command.description.afterDeserialize = beforeSerialize ? 0 : 1;
    list.commands.push_back(command);
}

// Emits the before-serialize callback, the base class fields, the class's own fields and the
// after-deserialize callback, in this order. Base passes leave the callbacks out, since the
// outermost pass adds them once for the most derived class. The order is also the order of the
// data, so the lists of all executors must come from this same walk.
void BuildClassCommands(const CommandBuildContext& context, SerializationCommandList& list, bool isBasePass, const SerializationFieldInfo* parentField)
{
    if (!isBasePass)
        AddSerializationCallbackCommand(context, list, true);

    const CoreScriptingClasses* core = context.coreClasses;
    ScriptingClass parent = GetScriptingClassParent(context.klass);
    // The climb ends at the engine's base classes, whose state is not part of the managed fields.
    if (parent != nullptr && !IsGenericDictionary(parent) &&
        (core == nullptr || (parent != core->monoBehaviour && parent != core->scriptableObject && parent != core->object)))
    {
        CommandBuildContext baseContext = context;
        baseContext.klass = parent;
        // Set on the first step up only. With C deriving from B and B from A, the frame is still C
        // when A is walked, so a renamed field of A is registered under A and under C.
        if (baseContext.frameClass == nullptr)
            baseContext.frameClass = context.klass;
        BuildClassCommands(baseContext, list, true, nullptr);
    }

    dynamic_array<ScriptingField> fields(kMemTempAlloc);
    GetScriptingClassFields(context.klass, fields);
    for (ScriptingField field : fields)
    {
        SerializationFieldInfo info;
        info.field = field;
        info.type = GetScriptingFieldType(field);
        info.fieldClass = GetScriptingClassFromType(info.type);
        info.fieldKind = static_cast<int32_t>(GetScriptingTypeKind(info.type));
        info.attributes = GetScriptingFieldFlags(field);
        info.name = GetScriptingFieldName(field);
        info.key = context.key;
        info.depth = context.depth;
        info.coreClasses = core;
        info.parent = parentField;
        if (!ShouldSerializeField(info, context.klass, list))
            continue;
        RegisterFormerFieldNames(context.klass, field);
        if (context.frameClass != nullptr && context.frameClass != context.klass)
            RegisterFormerFieldNames(context.frameClass, field);
        BuildFieldCommands(context, list, info);
    }

    if (!isBasePass)
        AddSerializationCallbackCommand(context, list, false);
}

// Chooses the command for one accepted field by trying, in turn, arrays and lists, fixed buffers,
// the executor's own types and nested classes. A type that fits none of them is left out without a
// message, while an unsupported enum is logged.
void BuildFieldCommands(const CommandBuildContext& context, SerializationCommandList& list, const SerializationFieldInfo& info)
{
    const SerializationExecutor& executor = *context.executor;
    const uint32_t kind = static_cast<uint32_t>(info.fieldKind);
    const bool isList = IsCorlibGenericList(info.fieldClass);
    // Must come first: List<T> is a generic instance and would be turned away by the kind test
    // further down.
    if (kind == kKindArray || isList)
    {
        BuildArrayFieldCommands(context, list, info, isList);
        return;
    }
    ScriptingClass fixedBufferAttribute = GetCommonScriptingClasses().fixedBufferAttribute;
    // C# allows fixed buffers in structs only, so such a field is always reached through a field
    // that holds the struct, and parent is set.
    if (kind == kKindValueType && info.parent != nullptr && fixedBufferAttribute != nullptr && ScriptingFieldHasAttribute(info.field, fixedBufferAttribute))
    {
        BuildFixedBufferCommand(context, list, info);
        return;
    }

    bool unsupportedEnum = false;
    const BuiltinTypeEntry* entry = FindBuiltinTypeEntry(executor, info.fieldClass, &unsupportedEnum);
    if (unsupportedEnum)
    {
        ErrorString(UnsupportedEnumMessage(info.field, GetScriptingClassFromType(GetScriptingClassEnumBaseType(info.fieldClass))).c_str());
        return;
    }
    if (entry != nullptr && entry->scalar != nullptr)
    {
        if (context.key.referencesOnly && !entry->holdsReferences)
            return;
        SerializationCommand command;
        FillFieldDescription(info, command.description);
        command.callback = entry->scalar;
        command.description.metaFlags |= entry->metaFlags;
        list.commands.push_back(command);
        return;
    }
    // The executor knows the type but has no callback for a single value, so the field is skipped
    // rather than walked as a nested class.
    if (entry != nullptr)
        return;

    const CoreScriptingClasses* core = context.coreClasses;
    // Generic instances are otherwise not stored inline. This one is recognised by name and not by
    // class identity, because each type argument makes a different class.
    const bool exposedReference = kind == kKindGenericInstance && core != nullptr && core->exposedReference1 != nullptr &&
                                  std::strcmp(GetScriptingClassName(info.fieldClass), GetScriptingClassName(core->exposedReference1)) == 0;
    if (kind != kKindValueType && kind != kKindClass && !exposedReference)
        return;
    if (!IsSerializableNestedClass(info.fieldClass))
        return;
    SerializationCommandList nested;
    BuildNestedCommands(context, info.fieldClass, list, info, nested);
    if (context.key.referencesOnly && nested.commands.empty())
        return;
    SerializationCommand command;
    FillFieldDescription(info, command.description);
    command.callback = executor.nestedObject.scalar;
    command.description.nestedCount = static_cast<uint32_t>(nested.commands.size());
    AppendWithNested(list, command, nested);
}

// Gives "Game.Items::Sword.damage" for a class in a namespace and "Sword.damage" for one without.
core::string FormatFieldPath(ScriptingField field)
{
    ScriptingClass declaring = GetScriptingFieldParent(field);
    const char* nameSpace = GetScriptingClassNamespace(declaring);
    if (nameSpace != nullptr && nameSpace[0] != '\0')
        return Format("%s::%s.%s", nameSpace, GetScriptingClassName(declaring), GetScriptingFieldName(field));
    return Format("%s.%s", GetScriptingClassName(declaring), GetScriptingFieldName(field));
}

// ---- The per-class cache ----

const SerializationCommandList* FindCommandList(const SerializationCommandCache& cache, ExecutorKey key)
{
    for (uint64_t i = 0; i < cache.count; ++i)
    {
        if (cache.slots[i].key == key)
            return &cache.slots[i].list;
    }
    return nullptr;
}

// Appends the list for one key to a cache that is still being filled. A full cache is logged once
// and left as it is, so a later lookup of that key answers null.
void BuildCommandListForKey(ExecutorKey key, ScriptingClass klass, SerializationCommandCache& cache, bool* depthWarningGiven)
{
    if (cache.count >= kSerializationCommandCacheSlots)
    {
        if (cache.overflowLogged)
            return;
        cache.overflowLogged = 1;
        ErrorString(Format("The serialization command cache of class '%s' holds no more lists: lists of further executors are built for each transfer.",
                           GetScriptingClassName(klass))
                        .c_str());
        return;
    }
    SerializationCommandCache::Slot& slot = cache.slots[cache.count];
    slot.key = key;
    slot.list.commands.clear();
    // Starts from the warnings given for earlier keys. The same fields are walked for each key,
    // and without this the same depth warning would appear once per key.
    slot.list.depthWarningGiven = depthWarningGiven != nullptr && *depthWarningGiven ? 1 : 0;
    // Without an executor the list stays empty, but the slot is still counted below, so the lookup
    // finds an empty list and not null.
    if (SerializationExecutor* executor = GetSerializationExecutor(key))
    {
        CommandBuildContext context;
        context.klass = klass;
        context.coreClasses = GetCoreScriptingClassesIfPresent();
        context.key = key;
        context.executor = executor;
        BuildClassCommands(context, slot.list, false, nullptr);
    }
    if (depthWarningGiven != nullptr)
        *depthWarningGiven = *depthWarningGiven || slot.list.depthWarningGiven != 0;
    ++cache.count;
}

SerializationCommandCache* CreateSerializationCommandCache(ScriptingClass klass, bool* depthWarningGiven)
{
    // Allocated under a memory label and constructed in place, so it has to be freed by
    // DestroySerializationCommandCache and not by delete.
    SerializationCommandCache* cache = new (VELTO_MALLOC(kMemMono, sizeof(SerializationCommandCache))) SerializationCommandCache();
    bool warned = depthWarningGiven != nullptr && *depthWarningGiven;
    // The built-in keys take their slots before the registered builders run, so builders can only
    // run out of the slots left over.
    for (ExecutorKey key : {kBinaryReadKey, kBinaryWriteKey, kTypeTreeKey, kRemapKey, kSafeReadKey})
        BuildCommandListForKey(key, klass, *cache, &warned);
    for (CommandListBuilder builder : s_CommandListBuilders->builders)
        builder(klass, *cache, &warned);
    if (depthWarningGiven != nullptr)
        *depthWarningGiven = warned;
    return cache;
}

void DestroySerializationCommandCache(SerializationCommandCache* cache)
{
    if (cache == nullptr)
        return;
    cache->~SerializationCommandCache();
    VELTO_FREE(kMemMono, cache);
}

// Answers the list of a script class, building the cache for all keys on the first request. No
// lock is taken: threads that arrive together may each build a cache, and one of them is kept.
// depthWarningGiven is touched only by a call that builds.
const SerializationCommandList* GetSerializationCommandList(MonoScriptCache* scriptCache, ExecutorKey key, bool* depthWarningGiven)
{
    if (scriptCache == nullptr)
        return nullptr;
    std::atomic<SerializationCommandCache*>* slot = GetCommandCacheSlot(scriptCache);
    if (slot == nullptr)
        return nullptr;
    // Acquire pairs with the release in the exchange below, so a thread that sees the pointer also
    // sees the finished lists behind it.
    SerializationCommandCache* cache = slot->load(std::memory_order_acquire);
    if (cache == nullptr)
    {
        SerializationCommandCache* built = CreateSerializationCommandCache(scriptCache->GetClass(), depthWarningGiven);
        SerializationCommandCache* expected = nullptr;
        if (slot->compare_exchange_strong(expected, built, std::memory_order_acq_rel, std::memory_order_acquire))
            cache = built;
        else
        {
            // Another thread published first, and the failed exchange has put its cache into
            // expected. The own copy was never visible to others and can be destroyed at once.
            DestroySerializationCommandCache(built);
            cache = expected;
        }
    }
    return FindCommandList(*cache, key);
}

// Adding a builder twice keeps it once, since a second run would spend another slot on the same
// key. Caches that already exist do not pass through the builder.
void RegisterCommandListBuilder(CommandListBuilder builder)
{
    dynamic_array<CommandListBuilder>& builders = s_CommandListBuilders->builders;
    for (CommandListBuilder registered : builders)
    {
        if (registered == builder)
            return;
    }
    builders.push_back(builder);
}

void UnregisterCommandListBuilder(CommandListBuilder builder)
{
    dynamic_array<CommandListBuilder>& builders = s_CommandListBuilders->builders;
    for (size_t i = 0; i < builders.size(); ++i)
    {
        if (builders[i] == builder)
        {
            // Removes the single entry and keeps the order of the others. The return must follow
            // directly, as the erase shifts the elements the loop runs over. An unknown builder
            // changes nothing.
            builders.erase(builders.begin() + i, builders.begin() + i + 1);
            return;
        }
    }
}
