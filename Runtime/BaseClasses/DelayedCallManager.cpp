/*
 * Keeps callbacks in a map ordered by due time, each entry holding its target's instance ID, user
 * data and optional clean-up. CallDelayed works out the due time from the clock the mode selects.
 * Update first collects the keys that are due, then looks each one up again and runs it, so
 * callbacks are free to add or cancel calls. The cancelling methods and ClearAll share
 * RemoveMatching, which runs clean-ups but not callbacks.
 */
#include "Runtime/BaseClasses/DelayedCallManager.h"

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/TimeManager.h"

namespace
{
int DestroyObjectCallback(Object* object, void*)
{
    // The answer 0 asks for no clean-up; DestroyObjectDelayed queues this callback without one.
    DestroyObjectChecked(object);
    return 0;
}
} // namespace

DelayedCallManager* GetDelayedCallManager()
{
    return GetManagerFromSlotAs<DelayedCallManager>(kDelayedCallManagerSlot);
}

DelayedCallManager::DelayedCallManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode, kDelayedCallManagerSlot) {}

DelayedCallManager::~DelayedCallManager()
{
    // Calls still waiting are dropped without running, but their clean-ups run so that user data
    // is not left behind.
    ClearAll(~0);
}

double DelayedCallManager::BaseTime(int32_t mode) const
{
    TimeManager* time = GetTimeManager();
    if (time == nullptr)
        return 0.0;
    const double fixed = time->GetFixedTime();
    const double frame = time->GetFrameTime();
    // With both bits set the smaller clock counts: fixed 1.98 and frame 2.01 give 1.98.
    // CallDelayed and Update must use this same choice, or delays would be measured between
    // different clocks.
    if (mode & kRunDynamicFrameRate)
        return (mode & kRunFixedFrameRate) && fixed < frame ? fixed : frame;
    if (mode & kRunFixedFrameRate)
        return fixed;
    return time->GetFrameTimeRecord().unscaled;
}

void DelayedCallManager::CallDelayed(Callback callback, InstanceID object, void* userData, CleanupCallback cleanup, int32_t mode, float delay,
                                     float repeatRate)
{
    TimeManager* time = GetTimeManager();
    Call call{callback, cleanup, userData, object, mode, repeatRate, time != nullptr ? time->GetFrameCount() : 0, m_InUpdate ? m_Pass : 0};
    // The sequence number keeps keys unique, so two calls due at the same time both fit in the map
    // and run in the order they were queued.
    m_Calls.emplace(Key{BaseTime(mode) + static_cast<double>(delay), m_NextSequence++}, call);
}

template <class Match> void DelayedCallManager::RemoveMatching(Match match)
{
    for (auto it = m_Calls.begin(); it != m_Calls.end();)
    {
        if (!match(it->second))
        {
            ++it;
            continue;
        }
        // The entry is copied and erased before its clean-up runs, so the clean-up no longer finds
        // it in the map and the loop already holds the next position.
        Call removed = it->second;
        it = m_Calls.erase(it);
        if (removed.cleanup != nullptr)
            removed.cleanup(removed.userData);
    }
}

void DelayedCallManager::CancelCallDelayed(InstanceID object, Callback callback, CompareCallback compare, void* data)
{
    RemoveMatching([&](const Call& call)
                   { return call.object == object && call.callback == callback && (compare == nullptr || compare(call.userData, data)); });
}

void DelayedCallManager::CancelCallDelayedAny(InstanceID object, Callback callback, Callback otherCallback)
{
    RemoveMatching([&](const Call& call)
                   { return call.object == object && (call.callback == callback || (otherCallback != nullptr && call.callback == otherCallback)); });
}

bool DelayedCallManager::HasDelayedCall(InstanceID object, Callback callback, CompareCallback compare, void* data) const
{
    for (const auto& entry : m_Calls)
    {
        const Call& call = entry.second;
        // The same test as in CancelCallDelayed: a null compare accepts any user data.
        if (call.object == object && call.callback == callback && (compare == nullptr || compare(call.userData, data)))
            return true;
    }
    return false;
}

void DelayedCallManager::ClearAll(int32_t modeMask)
{
    RemoveMatching([modeMask](const Call& call) { return (call.mode & modeMask) != 0; });
}

void DelayedCallManager::Update(int32_t modeMask)
{
    TimeManager* time = GetTimeManager();
    const int32_t frame = time != nullptr ? time->GetFrameCount() : 0;
    ++m_Pass;
    const uint32_t pass = m_Pass;
    m_InUpdate = true;

    // Callbacks may add and cancel calls: the due ones are chosen first and
    // each is looked up again before it runs.
    dynamic_array<Key> due(kMemTempAlloc);
    // The whole map is walked, with no stop at the first call not yet due, because keys measured
    // on different clocks share one order: a fixed-time key of 10 can precede an unscaled-time key
    // of 50 and still be the later one to fall due.
    for (const auto& entry : m_Calls)
    {
        const Call& call = entry.second;
        if ((call.mode & modeMask) == 0 || call.pass == pass || entry.first.first > BaseTime(call.mode))
            continue;
        // A call queued in frame 10 with this bit is first eligible in frame 11, even with a delay
        // of 0.
        if ((call.mode & kWaitForNextFrame) && call.frame >= frame)
            continue;
        due.push_back(entry.first);
    }
    for (const Key& key : due)
    {
        auto it = m_Calls.find(key);
        // An earlier callback of this pass may have cancelled the call. Sequence numbers are not
        // reused, so the key cannot have come to mean another call.
        if (it == m_Calls.end())
            continue;
        Call call = it->second;
        Object* object = nullptr;
        if (call.object != kInstanceIDNone)
        {
            object = InstanceIDToObjectIfLoaded(call.object);
            // The target is gone, so the callback is skipped and only the clean-up runs; this ends
            // repeating calls too. A call queued with kInstanceIDNone skips this test and gets a
            // null object.
            if (object == nullptr)
            {
                m_Calls.erase(it);
                if (call.cleanup != nullptr)
                    call.cleanup(call.userData);
                continue;
            }
        }
        if (call.repeatRate > 0.0f)
        {
            // Queued again before the call, so that the callback may cancel it.
            m_Calls.erase(it);
            call.pass = pass;
            // The next time counts from the due time, not from now, so lateness does not add up:
            // due at 2.0 with rate 0.5 and run at 2.1, the call is next due at 2.5. It is not in
            // the due list, so it runs at most once per Update even when several periods have
            // passed.
            m_Calls.emplace(Key{key.first + static_cast<double>(call.repeatRate), m_NextSequence++}, call);
            // The result is ignored, since the queued entry still needs the user data; its
            // clean-up runs when the call is cancelled, cleared or loses its object.
            call.callback(object, call.userData);
            continue;
        }
        m_Calls.erase(it);
        // With any answer but 1 the clean-up is skipped, and the user data stays the callback's
        // concern.
        if (call.callback(object, call.userData) == 1 && call.cleanup != nullptr)
            call.cleanup(call.userData);
    }
    m_InUpdate = false;
}

void DestroyObjectDelayed(Object* object, float delay)
{
    DelayedCallManager* manager = GetDelayedCallManager();
    if (object == nullptr || manager == nullptr)
        return;
    // The instance ID is queued, not the pointer, so an object destroyed before the delay ends is
    // found missing by Update and not destroyed twice.
    manager->CallDelayed(&DestroyObjectCallback, object->GetInstanceID(), nullptr, nullptr,
                         DelayedCallManager::kDestroyObjectMode | DelayedCallManager::kRunDynamicFrameRate |
                             DelayedCallManager::kRunFixedFrameRate,
                         delay, 0.0f);
}
