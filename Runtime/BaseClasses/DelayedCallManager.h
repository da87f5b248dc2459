#pragma once

#include <cstdint>
#include <map>
#include <utility>

#include "Runtime/BaseClasses/GameManager.h"

// Calls queued for later (manager slot 8). Each call has a mask of kinds; the
// player loop runs the due calls of a kind: 4 the delayed start-up frame,
// 1 the fixed-rate phase (while the world plays), 2 the dynamic-rate systems,
// 32 a completed frame. Kind 16 calls are cleared at a scene reset.
//
// Threads: main thread.
class DelayedCallManager : public GlobalGameManager
{
    VELTO_DECLARE_OBJECT_CLASS(DelayedCallManager, GlobalGameManager)

public:
    // Answers 1 when a one-time call's clean-up should run after it.
    using Callback = int (*)(Object* object, void* userData);
    using CleanupCallback = void (*)(void* userData);
    // Whether an entry's user data matches the given data.
    using CompareCallback = bool (*)(void* entryUserData, void* givenData);

    enum Mode : int32_t
    {
        kRunFixedFrameRate = 1,
        kRunDynamicFrameRate = 2,
        kRunStartupFrame = 4,
        // Not before the next frame.
        kWaitForNextFrame = 8,
        kClearOnSceneReset = 16,
        kAfterFrameComplete = 32,
        kDestroyObjectMode = 64,
    };

    DelayedCallManager(MemLabelId label, ObjectCreationMode mode);
    ~DelayedCallManager() override;

    // Due at delay seconds after the base clock of the mode: the fixed time
    // (mode 1), the frame time (mode 2, or the smaller of the two with 1 as
    // well) or else the frame's unscaled time. repeatRate 0 runs once. A call
    // added while Update runs waits for the next pass.
    void CallDelayed(Callback callback, InstanceID object, void* userData, CleanupCallback cleanup, int32_t mode, float delay,
                     float repeatRate);
    // Removes the calls of the object and callback whose user data the
    // compare function accepts (all of them without one), running their
    // clean-ups.
    void CancelCallDelayed(InstanceID object, Callback callback, CompareCallback compare, void* data);
    // The calls of the object with either callback.
    void CancelCallDelayedAny(InstanceID object, Callback callback, Callback otherCallback);
    bool HasDelayedCall(InstanceID object, Callback callback, CompareCallback compare, void* data) const;
    // Runs, in due-time order, the due calls sharing a bit with the mask.
    void Update(int32_t modeMask);
    // Removes the calls sharing a bit with the mask, running their clean-ups.
    void ClearAll(int32_t modeMask);
    size_t GetCallCount() const { return m_Calls.size(); }

private:
    struct Call
    {
        Callback callback;
        CleanupCallback cleanup;
        void* userData;
        InstanceID object;
        int32_t mode;
        float repeatRate;
        int32_t frame;
        uint32_t pass;
    };
    using Key = std::pair<double, uint64_t>;

    double BaseTime(int32_t mode) const;
    template <class Match> void RemoveMatching(Match match);

    std::map<Key, Call> m_Calls;
    uint64_t m_NextSequence = 0;
    uint32_t m_Pass = 1;
    bool m_InUpdate = false;
};

// The DelayedCallManager of manager slot 8; null while the slot is empty.
DelayedCallManager* GetDelayedCallManager();

// Destroys the object (under the destroy rules) after the delay: mode 67.
void DestroyObjectDelayed(Object* object, float delay);
