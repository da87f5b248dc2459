#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/BaseClasses/InstanceID.h"

class Behaviour;
class BaseBehaviourManager;
class BehaviourListNode;

struct BehaviourUpdateWalk;

// A call the update walk makes in place of the behaviour's virtual update:
// the behaviour's own update sets it once it has checked what the call needs
// (`target` and `data` are the behaviour's to choose, `id` its instance id
// for reports made without reading it), and withdraws it whenever any of
// that changes. A change the behaviour is not told of (its game object's
// activity, a component detached) moves the direct-update stamp instead: a
// call set under an older stamp takes the full update once, which may set
// it again. The walk hands `run` its place at the entry; `run` calls that
// entry and then every following entry that names the same `run` (skipping
// cleared ones), and leaves the walk at the first entry it did not take.
struct DirectUpdateCall
{
    void (*run)(BehaviourUpdateWalk& walk) = nullptr;
    void* target = nullptr;
    const void* data = nullptr;
    uint32_t stamp = 0;
    InstanceID id = kInstanceIDNone;
};

namespace behaviourmanager_detail
{
extern std::atomic<uint32_t> g_DirectUpdateStamp;
}
inline uint32_t GetDirectUpdateStamp()
{
    return behaviourmanager_detail::g_DirectUpdateStamp.load(std::memory_order_acquire);
}
void ChangeDirectUpdateStamp();

// One entry of an update manager's call array: cleared (all null) once its
// behaviour left.
struct BehaviourCallEntry
{
    Behaviour* behaviour;
    BehaviourListNode* node;
    DirectUpdateCall direct;
};

// The walk's place in one bucket: the array (read again at every step, since
// a call may append to it and so move it), the next entry and the end fixed
// when the walk reached the bucket.
struct BehaviourUpdateWalk
{
    const std::vector<BehaviourCallEntry>* entries;
    size_t index;
    size_t end;

    const BehaviourCallEntry& Current() const { return (*entries)[index]; }
};

// A behaviour's place in one update manager. While registered it names its
// entry in the manager's call array; leaving (or the node going away) clears
// that entry, so a walk in progress skips it.
class BehaviourListNode
{
public:
    explicit BehaviourListNode(Behaviour* behaviour = nullptr) : m_Behaviour(behaviour) {}
    ~BehaviourListNode() { RemoveFromList(); }
    BehaviourListNode(const BehaviourListNode&) = delete;
    BehaviourListNode& operator=(const BehaviourListNode&) = delete;

    Behaviour* GetData() const { return m_Behaviour; }
    bool IsInList() const { return m_Manager != nullptr; }
    // Leaves the manager it is registered with; nothing when in none.
    inline void RemoveFromList();
    // The walk calls `call` for this behaviour until it is withdrawn or the
    // behaviour leaves; nothing when in no manager.
    inline void SetDirectCall(const DirectUpdateCall& call);
    inline void WithdrawDirectCall();

private:
    friend class BaseBehaviourManager;

    Behaviour* m_Behaviour;
    BaseBehaviourManager* m_Manager = nullptr;
    void* m_Bucket = nullptr;
    uint32_t m_Index = 0;
    bool m_Pending = false;
};

// Calls one update of every registered behaviour each frame, in ascending
// execution order. Each order's bucket holds a contiguous array of call
// entries walked by index, and a pending array. A behaviour added joins the
// pending array and takes part from the next update, after the behaviours
// already there; one removed (also during the update) has its entry cleared
// at once and is not called again. Cleared entries are packed away, keeping
// the order, only where no walk runs: when the next update starts, or when
// half of an array is cleared.
//
// Threads: main thread.
class BaseBehaviourManager
{
public:
    virtual ~BaseBehaviourManager();
    BaseBehaviourManager() = default;
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;

    void AddBehaviour(BehaviourListNode& node, int executionOrder);
    void RemoveBehaviour(BehaviourListNode& node);
    // The node's entry (pending or active) calls `call` from then on; an
    // empty call makes the walk call the behaviour's update again.
    void SetDirectCall(BehaviourListNode& node, const DirectUpdateCall& call);
    bool IsEmpty() const;

    virtual void Update() = 0;

protected:
    // Moves the pending behaviours into the active arrays, then calls `call`
    // (or the entry's direct call, where one is set) for each active
    // behaviour, buckets from the lowest order. Entries appended during the
    // walk (by a nested update) wait for the next one.
    template <class Call> void CommonUpdate(Call call);

private:
    using CallEntry = BehaviourCallEntry;
    struct Bucket
    {
        std::vector<CallEntry> active;
        std::vector<CallEntry> pending;
        uint32_t activeCleared = 0;
        uint32_t pendingCleared = 0;
    };

    static void Pack(std::vector<CallEntry>& entries, uint32_t& cleared);
    void MergePending(Bucket& bucket);

    std::map<int, Bucket> m_Buckets;
    int m_WalkDepth = 0;
};

inline void BehaviourListNode::RemoveFromList()
{
    if (m_Manager != nullptr)
        m_Manager->RemoveBehaviour(*this);
}

inline void BehaviourListNode::SetDirectCall(const DirectUpdateCall& call)
{
    if (m_Manager != nullptr)
        m_Manager->SetDirectCall(*this, call);
}

inline void BehaviourListNode::WithdrawDirectCall()
{
    if (m_Manager != nullptr)
        m_Manager->SetDirectCall(*this, DirectUpdateCall{});
}

class BehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

class FixedBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

class LateBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

// "Update/ScriptRunBehaviourUpdate", "FixedUpdate/ScriptRunBehaviourFixedUpdate"
// (only while the world plays) and "PreLateUpdate/ScriptRunBehaviourLateUpdate".
BaseBehaviourManager& GetBehaviourManager();
BaseBehaviourManager& GetFixedBehaviourManager();
BaseBehaviourManager& GetLateBehaviourManager();
