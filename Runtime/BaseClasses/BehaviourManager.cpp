/*
 * Runs the update methods of registered behaviours, with one manager for each of the three kinds
 * of update and one bucket for each execution order. A new entry waits in its bucket's pending
 * array until the next CommonUpdate moves it to the active array, which is the one walked. A node
 * remembers its manager, bucket, array and index, so its entry is found without a search. Removal
 * only clears the entry, and Pack later closes the gaps and corrects the indices. The lists are
 * used without a lock.
 */
#include "Runtime/BaseClasses/BehaviourManager.h"

#include "Runtime/BaseClasses/Behaviour.h"

namespace behaviourmanager_detail
{
std::atomic<uint32_t> g_DirectUpdateStamp{0};
} // namespace behaviourmanager_detail

void ChangeDirectUpdateStamp()
{
    behaviourmanager_detail::g_DirectUpdateStamp.fetch_add(1, std::memory_order_acq_rel);
}

BaseBehaviourManager::~BaseBehaviourManager()
{
    // Nodes that outlive the manager must not reach back into it.
    for (auto& entry : m_Buckets)
    {
        for (std::vector<CallEntry>* entries : {&entry.second.active, &entry.second.pending})
            for (CallEntry& call : *entries)
                if (call.node != nullptr)
                    call.node->m_Manager = nullptr;
    }
}

void BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int executionOrder)
{
    // A node records a single place, so it must leave its former list before that record is
    // overwritten; the old entry could not be found afterwards.
    node.RemoveFromList();
    Bucket& bucket = m_Buckets[executionOrder];
    node.m_Manager = this;
    node.m_Bucket = &bucket;
    node.m_Index = static_cast<uint32_t>(bucket.pending.size());
    node.m_Pending = true;
    // The entry starts without a direct call, so SetDirectCall has to follow AddBehaviour, and
    // adding a node again drops the call it had.
    bucket.pending.push_back({node.m_Behaviour, &node, DirectUpdateCall{}});
}

void BaseBehaviourManager::SetDirectCall(BehaviourListNode& node, const DirectUpdateCall& call)
{
    if (node.m_Manager != this)
    {
        // The node belongs to another manager, which gets the request instead. A node in no list
        // is ignored.
        if (node.m_Manager != nullptr)
            node.m_Manager->SetDirectCall(node, call);
        return;
    }
    Bucket& bucket = *static_cast<Bucket*>(node.m_Bucket);
    std::vector<CallEntry>& entries = node.m_Pending ? bucket.pending : bucket.active;
    entries[node.m_Index].direct = call;
}

void BaseBehaviourManager::RemoveBehaviour(BehaviourListNode& node)
{
    if (node.m_Manager != this)
    {
        if (node.m_Manager != nullptr)
            node.m_Manager->RemoveBehaviour(node);
        return;
    }
    Bucket& bucket = *static_cast<Bucket*>(node.m_Bucket);
    std::vector<CallEntry>& entries = node.m_Pending ? bucket.pending : bucket.active;
    uint32_t& cleared = node.m_Pending ? bucket.pendingCleared : bucket.activeCleared;
    // Clearing in place keeps the indices of all other nodes, and of a walk in progress, valid.
    entries[node.m_Index] = {nullptr, nullptr, DirectUpdateCall{}};
    // Packing waits until half the entries are cleared: of five, the second removal gives 4
    // against 5 and waits, the third gives 6 and packs.
    ++cleared;
    node.m_Manager = nullptr;
    node.m_Bucket = nullptr;
    // The pending array is never walked; the active one only packs where no
    // walk holds indices into it.
    if (cleared * 2 >= entries.size() && (node.m_Pending || m_WalkDepth == 0))
        Pack(entries, cleared);
}

// Moves the live entries forward in their order and tells each node its new index. From A, a
// cleared entry and C, it leaves A and C, with C's index going from 2 to 1.
void BaseBehaviourManager::Pack(std::vector<CallEntry>& entries, uint32_t& cleared)
{
    size_t kept = 0;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        if (entries[i].node == nullptr)
            continue;
        entries[i].node->m_Index = static_cast<uint32_t>(kept);
        entries[kept++] = entries[i];
    }
    entries.resize(kept);
    cleared = 0;
}

void BaseBehaviourManager::MergePending(Bucket& bucket)
{
    // During a nested update an outer walk still holds an index into this array, so the gaps stay
    // until a later merge.
    if (bucket.activeCleared != 0 && m_WalkDepth == 0)
        Pack(bucket.active, bucket.activeCleared);
    for (const CallEntry& call : bucket.pending)
    {
        if (call.node == nullptr)
            continue;
        call.node->m_Index = static_cast<uint32_t>(bucket.active.size());
        call.node->m_Pending = false;
        bucket.active.push_back(call);
    }
    bucket.pending.clear();
    bucket.pendingCleared = 0;
}

bool BaseBehaviourManager::IsEmpty() const
{
    // Cleared entries still count in the array sizes, so a bucket is empty when its sizes equal
    // its cleared counts.
    for (const auto& entry : m_Buckets)
        if (entry.second.active.size() != entry.second.activeCleared || entry.second.pending.size() != entry.second.pendingCleared)
            return false;
    return true;
}

template <class Call> void BaseBehaviourManager::CommonUpdate(Call call)
{
    for (auto& entry : m_Buckets)
        MergePending(entry.second);
    // The depth is lowered by a destructor, so it is also restored if a call throws. It is a count
    // because updates can nest.
    struct WalkScope
    {
        int& depth;
        explicit WalkScope(int& walkDepth) : depth(walkDepth) { ++depth; }
        ~WalkScope() { --depth; }
    } walk(m_WalkDepth);
    for (auto& entry : m_Buckets)
    {
        std::vector<CallEntry>& active = entry.second.active;
        // Read again on every step: a call may clear later entries, and a
        // nested update may append (and so move) the array.
        BehaviourUpdateWalk walk{&active, 0, active.size()};
        // The end was fixed at the start, so entries appended by a nested update are not called by
        // this walk.
        while (walk.index < walk.end)
        {
            const CallEntry& current = active[walk.index];
            if (current.behaviour == nullptr)
                ++walk.index;
            else if (current.direct.run != nullptr)
                current.direct.run(walk);
            else
            {
                // The pointer is copied and the index advanced first, because the call may clear
                // this entry or move the array, leaving the reference unusable.
                Behaviour* behaviour = current.behaviour;
                ++walk.index;
                call(*behaviour);
            }
        }
    }
}

void BehaviourManager::Update()
{
    CommonUpdate([](Behaviour& behaviour) { behaviour.Update(); });
}

void FixedBehaviourManager::Update()
{
    CommonUpdate([](Behaviour& behaviour) { behaviour.FixedUpdate(); });
}

void LateBehaviourManager::Update()
{
    CommonUpdate([](Behaviour& behaviour) { behaviour.LateUpdate(); });
}

// Each of the three managers is created when its function is first called and then shared by all
// callers.
BaseBehaviourManager& GetBehaviourManager()
{
    static BehaviourManager s_Manager;
    return s_Manager;
}

BaseBehaviourManager& GetFixedBehaviourManager()
{
    static FixedBehaviourManager s_Manager;
    return s_Manager;
}

BaseBehaviourManager& GetLateBehaviourManager()
{
    static LateBehaviourManager s_Manager;
    return s_Manager;
}
