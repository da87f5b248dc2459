#pragma once

#include <cstdint>
#include <map>
#include <vector>

class Behaviour;
class BaseBehaviourManager;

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
    bool IsEmpty() const;

    virtual void Update() = 0;

protected:
    // Moves the pending behaviours into the active arrays, then calls `call`
    // for each active behaviour, buckets from the lowest order. Entries
    // appended during the walk (by a nested update) wait for the next one.
    template <class Call> void CommonUpdate(Call call);

private:
    struct CallEntry
    {
        Behaviour* behaviour;
        BehaviourListNode* node;
    };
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
