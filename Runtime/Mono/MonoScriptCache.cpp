/*
 * Builds, shares and releases the per-class tables that tell the engine which managed method
 * answers each script message. A request first looks in the scripting manager's map. On a miss the
 * class is classified, its instance methods are collected once into a name map, and two passes
 * over that map fill the built-in entries and then those of the registered engine messages. A
 * method whose signature does not fit an entry is stored as null, so a caller needs only a null
 * test. Built-in names and validators come from one shared table that is read while a cache is
 * being built.
 */
#include "Runtime/Mono/MonoScriptCache.h"

#include <cstring>
#include <string_view>

#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/ManagedAttributeCaches.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Utilities/HashMap.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/Utilities/xxHash.h"

// Runs when Release() drops the last reference. The command lists belong to managed serialization,
// so they go back through the release function it installs instead of being deleted here. A cache
// whose lists were not built returns early and needs no such function.
MonoScriptCache::~MonoScriptCache()
{
    SerializationCommandCache* commands = serializationCommands.exchange(nullptr, std::memory_order_acq_rel);
    if (commands == nullptr)
        return;
    void (*release)(SerializationCommandCache*) = GetSerializationCommandsReleaseServices().release;
    DebugAssertMsg(release != nullptr, "serialization command lists outlived the module that built them");
    if (release != nullptr)
        release(commands);
}

// Puts each cache under the script manager's memory label with the class's own alignment. operator
// delete has to use the same label, since Release() frees through "delete this".
void* MonoScriptCache::operator new(size_t size)
{
    return AllocateMemory(size, alignof(MonoScriptCache), kMemScriptManager, kAllocateOptionNone, __FILE__, __LINE__);
}

void MonoScriptCache::operator delete(void* memory)
{
    FreeMemory(memory, kMemScriptManager, __FILE__, __LINE__);
}

namespace
{
// The source every script-cache report names.
constexpr const char* kScriptCacheLogFile = "Runtime/Mono/MonoScriptCache";

// One built-in message: the managed method name to look for and an optional check that replaces
// the default signature rules. A null name leaves the entry out of the look-up. The name pointer
// is stored as given, so its text has to outlive the table.
struct ScriptMessageEntry
{
    const char* name;
    ScriptMessageValidator validator;
};

// The position is the ScriptMessageIndex value, so the order must follow that enum. Entries 21 to
// 27 have no initializer and start with null names, which FillBuiltinScriptMessages skips until
// RegisterScriptMessage names them. Start and Main appear twice: entries 5 and 6 take only the
// plain form, entries 12 and 13 also the form that returns an enumerator.
ScriptMessageEntry s_ScriptMessages[kBuiltinScriptMessageCount] = {
    {"Update", nullptr},
    {"LateUpdate", nullptr},
    {"FixedUpdate", nullptr},
    {"Awake", nullptr},
    {"__internalAwake", nullptr},
    {"Start", nullptr},
    {"Main", nullptr},
    {"OnRenderObject", nullptr},
    {"OnEnable", nullptr},
    {"OnEnableINTERNAL", nullptr},
    {"OnDisable", nullptr},
    {"OnDisableINTERNAL", nullptr},
    {"Start", nullptr},
    {"Main", nullptr},
    {"OnRenderImage", &ValidateOnRenderImage},
    {"OnDrawGizmos", nullptr},
    {"OnGUI", nullptr},
    {"OnValidate", nullptr},
    {"OnDestroy", nullptr},
    {"OnAudioFilterRead", &ValidateOnAudioFilterRead},
    {"OnDidApplyAnimationProperties", nullptr},
};

// A null script is allowed; the log entry then carries instance ID 0 instead of the asset's.
void LogScriptCacheError(const core::string& message, const MonoScript* script)
{
    EmitLog(message.c_str(), kLogModeError, kScriptCacheLogFile, 0, script != nullptr ? script->GetInstanceID() : 0);
}

struct ScriptMethodNameHasher
{
    uint32_t operator()(std::string_view name) const { return ComputeXXHash32(name.data(), name.size(), kXXHashDefaultSeed); }
};
using ScriptMethodNameMap = HashMap<std::string_view, ScriptingMethod, ScriptMethodNameHasher>;

// Instance methods by name, as the class sees them: a derived class's method
// hides its bases', and of one class's overloads the first declared wins.
void BuildScriptMethodNameMap(ScriptingClass klass, ScriptingClass engineObject, ScriptMethodNameMap& map)
{
    // The chain is gathered from klass upward and then walked backwards, so bases go in first and
    // more derived classes overwrite them. engineObject itself is still included before the walk
    // stops; when it is null the walk runs to the root.
    dynamic_array<ScriptingClass> chain(kMemTempAlloc);
    for (ScriptingClass current = klass; current != nullptr; current = GetScriptingClassParent(current))
    {
        chain.push_back(current);
        if (current == engineObject)
            break;
    }
    dynamic_array<ScriptingMethod> methods(kMemTempAlloc);
    for (size_t c = chain.size(); c-- > 0;)
    {
        methods.clear();
        GetScriptingClassMethods(chain[c], methods);
        // Going backwards makes the first declared overload the last one written. With Foo()
        // declared before Foo(int), Foo(int) goes in first and Foo() then replaces it.
        for (size_t m = methods.size(); m-- > 0;)
        {
            // Static methods are dropped before insertion, so one cannot hide an inherited
            // instance method of the same name.
            if (!IsScriptingMethodInstance(methods[m]))
                continue;
            // The key is a view, not a copy, so the name text has to stay valid as long as the
            // map. For a name already present the value is overwritten by hand, which is how the
            // later, more derived method wins.
            auto inserted = map.Insert(std::string_view(GetScriptingMethodName(methods[m])), methods[m]);
            if (!inserted.second)
                inserted.first->value = methods[m];
        }
    }
}

ScriptingMethod FindInScriptMethodNameMap(const ScriptMethodNameMap& map, const char* name)
{
    auto found = map.Find(std::string_view(name));
    return found != map.end() ? found->value : nullptr;
}

// The first matching test decides, so the order matters: an abstract generic class is reported as
// abstract, and an abstract MonoBehaviour subclass does not reach the behaviour test. Without the
// core classes, a concrete class that is not generic comes out as not derived.
int32_t ClassifyScriptClass(ScriptingClass klass)
{
    if (klass == nullptr)
        return kScriptKindMissing;
    if (IsScriptingClassAbstract(klass))
        return kScriptKindAbstract;
    if (IsScriptingClassGeneric(klass) || IsScriptingClassInflated(klass))
        return kScriptKindGeneric;
    const CoreScriptingClasses* core = GetCoreScriptingClassesIfPresent();
    if (core != nullptr && core->monoBehaviour != nullptr && ScriptingClassHasParent(klass, core->monoBehaviour))
        return kScriptKindBehaviour;
    if (core != nullptr && core->scriptableObject != nullptr && ScriptingClassHasParent(klass, core->scriptableObject))
        return kScriptKindScriptableObject;
    return kScriptKindNotDerived;
}

// Fills entries 0 to 27. The table must already have its full size and be nulled, since entries
// are written by index and a message without a method is simply skipped.
void FillBuiltinScriptMessages(MonoScriptCache& cache, const ScriptMethodNameMap& map, const MonoScript* script)
{
    const char* className = GetScriptingClassName(cache.GetClass());
    for (int index = 0; index < kBuiltinScriptMessageCount; ++index)
    {
        const ScriptMessageEntry& entry = s_ScriptMessages[index];
        ScriptingMethod method = entry.name != nullptr ? FindInScriptMethodNameMap(map, entry.name) : nullptr;
        if (method == nullptr)
            continue;
        // A validator takes over completely: neither the no-parameter rule nor the coroutine rule
        // is applied to its entry, so it has to make the checks and log the refusals itself.
        if (entry.validator != nullptr)
            method = entry.validator(method, cache.GetClass(), script);
        else if (GetScriptingMethodParameterCount(method) != 0)
        {
            LogScriptCacheError(Format("Script error (%s): %s() can not take parameters.", className, entry.name), script);
            method = nullptr;
        }
        else if (ScriptMethodReturnsEnumerator(method))
        {
            // Start or Main returning an enumerator leaves the plain entry without a log, because
            // the coroutine entry takes the same method. For IEnumerator Start(), entry 5 becomes
            // null and entry 12 holds the method; for void Start(), both hold it.
            if (index == kScriptMessageStart || index == kScriptMessageMain)
                method = nullptr;
            else if (index != kScriptMessageCoroutineStart && index != kScriptMessageCoroutineMain)
            {
                LogScriptCacheError(Format("Script error (%s): %s() can not be a coroutine.", className, entry.name), script);
                method = nullptr;
            }
        }
        cache.methods[static_cast<size_t>(index)] = method;
    }
}

// The argument check of one engine message's single parameter; the error
// text's middle part when refused, empty when accepted.
core::string CheckEngineMessageParameter(const MessageRegistry::MessageRecord& message, ScriptingMethod method)
{
    if (!message.hasParameterType || message.parameterTypeRecord == nullptr)
        return core::string("The message may not have any parameters.\n");
    ScriptingType parameterType = GetScriptingMethodParameterType(method, 0);
    ScriptingClass parameterClass = parameterType != nullptr ? GetScriptingClassFromType(parameterType) : nullptr;
    // A message may name a managed class for its parameter; an exact match is accepted before the
    // native type rules are consulted.
    if (message.scriptParameterClassName != nullptr && parameterClass != nullptr &&
        GetScriptingClassFromAssembly("VeltoEngine.dll", "VeltoEngine", message.scriptParameterClassName) == parameterClass)
        return core::string();
    if (parameterClass != nullptr && parameterClass == GetCommonScriptingClasses().systemObject)
        return core::string();
    const Type* declared = message.parameterTypeRecord;
    if (parameterType != nullptr && IsScriptingTypeByRef(parameterType))
        return Format("%s keyword is not allowed in %s parameter.\n", IsScriptingTypeOut(parameterType) ? "out" : "ref", declared->GetName());
    bool accepted;
    if (declared == TypeOf<MonoObject>())
        accepted = true;
    else if (message.parameterType.isEngineObject)
    {
        // The declared type has to derive from the type the script asks for, not the other way
        // round. A script may receive the sent object as one of its base types, but a more derived
        // type is refused because the sender need not deliver one.
        const Type* engineType = FindEngineTypeOfManagedClass(parameterClass);
        accepted = engineType != nullptr && declared->IsDerivedFrom(engineType);
    }
    else
    {
        // Arguments that are not engine objects must map to exactly the declared native type.
        // Without a manager there is no mapping to ask, and the parameter is refused.
        const ScriptingManager* manager = GetScriptingManager();
        accepted = manager != nullptr && parameterClass != nullptr && manager->GetNativeTypeForClass(parameterClass) == declared;
    }
    if (accepted)
        return core::string();
    return Format("This message parameter has to be of type: %s\n", declared->GetName());
}

// Fills the entries from 28 upward, so registered message 3 lands in entry 31. Messages not sent
// to scripts keep their place with a null entry, which lets the index be computed from the message
// number alone.
void FillEngineScriptMessages(MonoScriptCache& cache, const ScriptMethodNameMap& map, const MonoScript* script)
{
    const MessageRegistry& registry = GetMessageHandler().GetMessageRegistry();
    const char* className = GetScriptingClassName(cache.GetClass());
    // The second bound keeps the writes inside the table should the registry hold more messages
    // than the table was sized for.
    for (size_t i = 0; i < registry.GetMessageCount() && kBuiltinScriptMessageCount + i < cache.methods.size(); ++i)
    {
        const MessageRegistry::MessageRecord& message = registry.GetMessage(static_cast<int32_t>(i));
        if ((message.options & MessageIdentifier::kSendToScripts) == 0)
            continue;
        ScriptingMethod method = FindInScriptMethodNameMap(map, message.name);
        if (method == nullptr)
            continue;
        // The warning does not refuse the method; it still goes through the parameter check below
        // and can be stored.
        if (std::strcmp(message.name, "OnLevelWasLoaded") == 0)
        {
            const core::string warning =
                Format("%s was found on %s\n%s", message.name, className,
                       "This message has been deprecated and will be removed in a later version of Velto.\nAdd a delegate to "
                       "SceneManager.sceneLoaded instead to get notifications after scene loading has completed");
            EmitLog(warning.c_str(), kLogModeScriptingWarning, kScriptCacheLogFile, 0, script != nullptr ? script->GetInstanceID() : 0);
        }
        const int parameterCount = GetScriptingMethodParameterCount(method);
        // Empty means accepted. A method without parameters passes for any message, even one that
        // declares an argument.
        core::string refusal;
        if (parameterCount > 1)
            refusal = "The message must have 0 or 1 parameters.\n";
        else if (parameterCount == 1)
            refusal = CheckEngineMessageParameter(message, method);
        if (!refusal.empty())
        {
            LogScriptCacheError(Format("Script error: %s\n%sThe message will be ignored.", message.name, refusal.c_str()), script);
            method = nullptr;
        }
        cache.methods[kBuiltinScriptMessageCount + i] = method;
    }
}
} // namespace

// Replaces the whole entry, so a null validator brings back the default signature rules. A cache
// keeps the methods found when it was built, so a later change does not reach it.
void RegisterScriptMessage(int index, ScriptMessageValidator validator, const char* name)
{
    CheckOrReturn(index >= 0 && index < kBuiltinScriptMessageCount, "RegisterScriptMessage: the index is not a built-in message");
    s_ScriptMessages[index] = ScriptMessageEntry{name, validator};
}

const char* GetScriptMessageName(int index)
{
    return index >= 0 && index < kBuiltinScriptMessageCount ? s_ScriptMessages[index].name : nullptr;
}

// Only the two kinds that can run get a method table. For the others it stays empty, which
// GetMethod answers with null for any index; they also get no default order and are not announced.
MonoScriptCache* BuildScriptCache(ScriptingClass klass, const MonoScript* script, int32_t executionOrder)
{
    MonoScriptCache* cache = new MonoScriptCache(klass);
    cache->executionOrder = executionOrder;
    cache->scriptKind = ClassifyScriptClass(klass);
    if (cache->scriptKind != kScriptKindBehaviour && cache->scriptKind != kScriptKindScriptableObject)
        return cache;

    const size_t messageCount = GetMessageHandler().GetMessageRegistry().GetMessageCount();
    // Sized and nulled before either pass. With 100 registered messages the table has 28 + 100 =
    // 128 entries.
    cache->methods.resize_initialized(kBuiltinScriptMessageCount + messageCount, nullptr);
    const CoreScriptingClasses* core = GetCoreScriptingClassesIfPresent();
    ScriptMethodNameMap map(kMemTempAlloc);
    BuildScriptMethodNameMap(klass, core != nullptr ? core->object : nullptr, map);
    FillBuiltinScriptMessages(*cache, map, script);
    FillEngineScriptMessages(*cache, map, script);

    // Order 0 counts as not set, so the class's default is asked for only then and a non-zero
    // order from the caller wins.
    if (cache->executionOrder == 0)
        cache->executionOrder = GetDefaultExecutionOrder(klass);
    // Announced last, so listeners see the filled method table and the final order.
    GetGlobalCallbacks().newScriptCache.Invoke(cache);
    return cache;
}

// A cache found in the map is returned without raising its count, while a built one carries its
// initial count of 1 and is not entered in the map here. RetainScriptCache does both jobs and has
// to follow before the pointer is kept.
MonoScriptCache* GetOrCreateScriptCache(ScriptingClass klass, const MonoScript* script, int32_t executionOrder)
{
    if (ScriptingManager* manager = GetScriptingManager())
    {
        if (MonoScriptCache* cache = manager->FindScriptCache(MonoScriptCache::KeyOf(klass)))
        {
            // The cache is shared, so the new order applies to every holder of this class's cache.
            if (executionOrder != 0)
                cache->executionOrder = executionOrder;
            return cache;
        }
    }
    return BuildScriptCache(klass, script, executionOrder);
}

void RetainScriptCache(MonoScriptCache* cache)
{
    if (cache == nullptr)
        return;
    cache->Retain();
    // The look-up by key prevents a second entry: when a cache of the same class is already
    // listed, that one stays.
    if (ScriptingManager* manager = GetScriptingManager(); manager != nullptr && manager->FindScriptCache(cache->GetKey()) == nullptr)
        manager->RegisterScriptCache(cache);
}

void ReleaseScriptCache(MonoScriptCache* cache)
{
    if (cache == nullptr)
        return;
    // Read before Release(), which may delete the cache; afterwards the map entry is addressed by
    // key alone.
    const uintptr_t key = cache->GetKey();
    ScriptingManager* manager = GetScriptingManager();
    // The map's own reference keeps the count above 0 while it is listed, so
    // the cache is still alive for the look-up below.
    const bool listed = manager != nullptr && manager->FindScriptCache(key) == cache;
    cache->Release();
    // The look-up compared pointers, not just keys, so releasing an unlisted cache leaves another
    // cache's entry under the same key untouched.
    if (listed)
        manager->ReleaseScriptCacheEntry(key);
}

// expectedClasses must hold count entries. The count is checked first because the loop asks the
// method for parameters 0 to count - 1, and the first parameter that does not fit ends the check
// with a single report.
bool ValidateMessageParameters(ScriptingMethod method, ScriptingClass klass, const ScriptingClass* expectedClasses, int count,
                               const MonoScript* script, ScriptingManager* manager)
{
    (void)manager;
    const char* className = GetScriptingClassName(klass);
    const char* methodName = GetScriptingMethodName(method);
    if (GetScriptingMethodParameterCount(method) != count)
    {
        const core::string head = Format("Script error (%s): %s.\n", className, methodName);
        LogScriptCacheError(Format("%sThe function must have exactly %i parameters.\n%s", head.c_str(), count, "The function will be ignored."),
                            script);
        return false;
    }
    ScriptingClass systemObject = GetCommonScriptingClasses().systemObject;
    for (int i = 0; i < count; ++i)
    {
        ScriptingType type = GetScriptingMethodParameterType(method, i);
        ScriptingClass parameterClass = type != nullptr ? GetScriptingClassFromType(type) : nullptr;
        ScriptingClass expected = expectedClasses[i];
        // A parameter may be wider than the expected class, because an object of the expected
        // class can be passed as its base. A null expected class leaves System.Object as the only
        // accepted choice.
        if (parameterClass != nullptr && (parameterClass == systemObject || expected == parameterClass ||
                                          (expected != nullptr && IsScriptingSubclassOf(expected, parameterClass))))
            continue;
        core::string message = Format("Script error(%s): %s.\nThe function parameters have to be of type: ", className, methodName);
        for (int e = 0; e < count; ++e)
        {
            if (e != 0)
                message += " and ";
            message += expectedClasses[e] != nullptr ? GetScriptingClassName(expectedClasses[e]) : "";
        }
        message += ".\nThe function will be ignored.";
        LogScriptCacheError(message, script);
        return false;
    }
    return true;
}

ScriptingMethod ValidateOnRenderImage(ScriptingMethod method, ScriptingClass klass, const MonoScript* script)
{
    const CoreScriptingClasses* core = GetCoreScriptingClassesIfPresent();
    // Without the core classes both expected entries are null, and only a method with two
    // System.Object parameters passes.
    ScriptingClass renderTexture = core != nullptr ? core->renderTexture : nullptr;
    const ScriptingClass expected[2] = {renderTexture, renderTexture};
    return ValidateMessageParameters(method, klass, expected, 2, script, GetScriptingManager()) ? method : nullptr;
}

ScriptingMethod ValidateOnAudioFilterRead(ScriptingMethod method, ScriptingClass klass, const MonoScript* script)
{
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    const ScriptingClass expected[2] = {common.floatSingleArray, common.int32};
    return ValidateMessageParameters(method, klass, expected, 2, script, GetScriptingManager()) ? method : nullptr;
}

bool ScriptMethodReturnsEnumerator(ScriptingMethod method)
{
    ScriptingType returnType = method != nullptr ? GetScriptingMethodReturnType(method) : nullptr;
    ScriptingClass enumerator = GetCommonScriptingClasses().iEnumerator;
    // Only IEnumerator itself counts; a method declared to return a class that implements it is
    // not treated as a coroutine.
    return returnType != nullptr && enumerator != nullptr && GetScriptingClassFromType(returnType) == enumerator;
}

// Each format has exactly one %s, a rule an added case has to keep, because all of them go through
// the single Format call at the end.
core::string GetScriptKindMessage(int32_t scriptKind, const core::string& fullClassName)
{
    const char* format = nullptr;
    switch (scriptKind)
    {
        case kScriptKindBuilding: format = "The class named '%s' is not yet initialized!"; break;
        case kScriptKindNotDerived: format = "The class named '%s' is not derived from MonoBehaviour or ScriptableObject!"; break;
        case kScriptKindNotExisting: format = "The class named '%s' does not exist!"; break;
        case kScriptKindAbstract: format = "The class named '%s' is abstract. The script class can't be abstract!"; break;
        case kScriptKindInterface: format = "The class named '%s' is an interface. The script can't be an interface!"; break;
        case kScriptKindGeneric: format = "The class named '%s' is generic. Generic MonoBehaviours are not supported!"; break;
        case kScriptKindMissing: format = "The referenced script (%s) on this Behaviour is missing!"; break;
        default: return core::string();
    }
    return Format(format, fullClassName.empty() ? "Unknown" : fullClassName.c_str());
}

const Type* FindEngineTypeOfManagedClass(ScriptingClass klass)
{
    const CoreScriptingClasses* core = GetCoreScriptingClassesIfPresent();
    ScriptingClass engineObject = core != nullptr ? core->object : nullptr;
    if (klass == nullptr || engineObject == nullptr)
        return nullptr;
    // Managed classes are split into scripts and others, and a type found by name counts only when
    // it falls on the same side. A script class that shares its name with an engine type outside
    // the MonoBehaviour range is therefore not taken for it; the walk goes on to its base.
    const bool isScript = (core->monoBehaviour != nullptr && ScriptingClassHasParent(klass, core->monoBehaviour)) ||
                          (core->scriptableObject != nullptr && ScriptingClassHasParent(klass, core->scriptableObject));
    const Type* scriptComponent = FindTypeByName("MonoBehaviour");
    for (ScriptingClass current = klass; current != nullptr && ScriptingClassHasParent(current, engineObject);
         current = GetScriptingClassParent(current))
    {
        const char* name = GetScriptingClassName(current);
        // ScriptableObject scripts are represented by the MonoBehaviour type. The namespace test
        // keeps a class of the same name from elsewhere out of this rule.
        if (std::strcmp(name, "ScriptableObject") == 0 && std::strcmp(GetScriptingClassNamespace(current), "VeltoEngine") == 0)
            name = "MonoBehaviour";
        const Type* type = FindTypeByName(name);
        if (type == nullptr)
            continue;
        const bool inScriptRange = scriptComponent != nullptr && type->IsDerivedFrom(scriptComponent);
        if (isScript == inScriptRange)
            return type;
    }
    return nullptr;
}
