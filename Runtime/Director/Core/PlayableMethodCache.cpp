/*
 * Finds which callbacks a managed behaviour class defines and gives out a small id that stands for
 * the result. Registration tries the class itself, then the class its search really starts from,
 * and searches the methods only when both are unknown. GetMethodCache turns an id back into its
 * method record. The low two bits of an id hold the generation, so that an id from an earlier one
 * leads to the empty record.
 */
#include "Runtime/Director/Core/PlayableMethodCache.h"

#include "Host/ManagedRuntime/Class.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingLookup.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

namespace
{
// The methods in the order they are looked up, with the arguments each
// callback passes: the handle, then the frame record, then the player data.
struct MethodEntry
{
    const char* name;
    ScriptingMethod PlayableMethodCache::*member;
    int argumentCount;
};
// clang-format off
constexpr MethodEntry kMethods[] = {
    {"PrepareData",       &PlayableMethodCache::prepareData,       2},
    {"PrepareFrame",      &PlayableMethodCache::prepareFrame,      2},
    {"ProcessFrame",      &PlayableMethodCache::processFrame,      3},
    {"OnPlayableCreate",  &PlayableMethodCache::onPlayableCreate,  1},
    {"OnPlayableDestroy", &PlayableMethodCache::onPlayableDestroy, 1},
    {"OnBehaviourDelay",  &PlayableMethodCache::onBehaviourDelay,  2},
    {"OnBehaviourPlay",   &PlayableMethodCache::onBehaviourPlay,   2},
    {"OnBehaviourPause",  &PlayableMethodCache::onBehaviourPause,  2},
    {"OnGraphStart",      &PlayableMethodCache::onGraphStart,      1},
    {"OnGraphStop",       &PlayableMethodCache::onGraphStop,       1},
};
// clang-format on

// The first method of the name from `start` up, stopping before `stop`.
ScriptingMethod FindMethodBelow(ScriptingClass start, ScriptingClass stop, const char* name)
{
    // Each lookup covers one class only, so this loop decides where the search ends. The first
    // class with the name settles it: if that method does not fit the callback, none further up is
    // tried.
    for (ScriptingClass klass = start; klass != nullptr && klass != stop; klass = GetScriptingClassParent(klass))
    {
        if (ScriptingMethod method = FindScriptingMethodWithFlags(klass, name, -1, kScriptingMethodThisClassOnly))
            return method;
    }
    return nullptr;
}

// A method is called with the callback's arguments: the handle and the
// frame record by value, the player data as an object. One that asks for
// more, or for something else in their places, could only misread them.
bool FitsCallback(ScriptingMethod method, int argumentCount)
{
    if (!IsScriptingMethodInstance(method))
        return false;
    const int parameters = GetScriptingMethodParameterCount(method);
    // Fewer parameters are fine: a ProcessFrame taking just the handle fits, one taking four
    // arguments does not.
    if (parameters > argumentCount)
        return false;
    for (int i = 0; i < parameters; ++i)
    {
        ScriptingType type = GetScriptingMethodParameterType(method, i);
        ScriptingClass klass = type != nullptr ? GetScriptingClassFromType(type) : nullptr;
        if (klass == nullptr || IsScriptingTypeByRef(type))
            return false;
        // Positions 0 and 1 are the handle and the frame record, both value types; position 2 is
        // the player data, an object.
        const bool wantsValue = i < 2;
        if (IsScriptingClassValueType(klass) != wantsValue)
            return false;
    }
    return true;
}
} // namespace

PlayableMethodCaches& GetPlayableMethodCaches()
{
    static PlayableMethodCaches s_Caches;
    return s_Caches;
}

uint16_t PlayableMethodCaches::RegisterBehaviourClass(ScriptingClass klass)
{
    if (klass == nullptr)
        return kPlayableNoMethodId;
    auto found = m_Ids.find(klass);
    if (found != m_Ids.end())
        return found->second;

    ScriptingClass playableBehaviour = GetCoreScriptingClasses().playableBehaviour;
    ScriptingClass stop = klass;
    // For PlayableBehaviour itself the loop does not move, so the search range is empty and the
    // class gets the no-methods id.
    while (stop != playableBehaviour && GetScriptingClassParent(stop) != nullptr)
        stop = GetScriptingClassParent(stop);
    ScriptingClass start = klass;
    while (start != stop && (GetScriptingClassFlags(start) & managed::kTypeSpecialName) != 0)
        start = GetScriptingClassParent(start);
    // Ids are filed under the starting class, so a special-name class shares the id and cache of
    // the parent it stands for.
    found = m_Ids.find(start);
    if (found != m_Ids.end())
        return found->second;

    PlayableMethodCache cache;
    bool any = false;
    for (const MethodEntry& entry : kMethods)
    {
        ScriptingMethod method = FindMethodBelow(start, stop, entry.name);
        if (method != nullptr && !FitsCallback(method, entry.argumentCount))
            method = nullptr;
        cache.*entry.member = method;
        any |= method != nullptr;
    }
    // The empty result is remembered too, which spares the next registration the search.
    if (!any)
    {
        m_Ids[start] = kPlayableNoMethodsId;
        return kPlayableNoMethodsId;
    }
    m_Caches.push_back(cache);
    // The size after the push is the index plus one, which keeps a real id from being 0. The first
    // cache of generation 2 gets (1 << 2) | 2 = 6.
    const uint16_t id = static_cast<uint16_t>((m_Caches.size() << 2) | m_Generation);
    m_Ids[start] = id;
    return id;
}

const PlayableMethodCache& PlayableMethodCaches::GetMethodCache(uint16_t id) const
{
    if (!PlayableMethodIdCalls(id) || (id & 3u) != m_Generation)
        return m_Empty;
    // Undoes the packing: id 6 gives index 0.
    const size_t index = (id >> 2) - 1;
    return index < m_Caches.size() ? m_Caches[index] : m_Empty;
}

void PlayableMethodCaches::ForgetMethodCaches()
{
    m_Ids.clear();
    m_Caches.clear_dealloc();
    m_Generation = static_cast<uint8_t>((m_Generation + 1) & 3u);
}
