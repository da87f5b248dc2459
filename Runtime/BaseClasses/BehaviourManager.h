#pragma once

#include <map>

#include "Runtime/Utilities/LinkedList.h"

class Behaviour;
using BehaviourListNode = ListNode<Behaviour>;

// Calls one update of every registered behaviour each frame, in ascending
// execution order. A behaviour added joins the pending list of its order's
// bucket and takes part from the next update; one removed (also during the
// update) is simply unlinked.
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
    void RemoveBehaviour(BehaviourListNode& node) { node.RemoveFromList(); }
    bool IsEmpty() const;

    virtual void Update() = 0;

protected:
    // Moves the pending behaviours into the active lists, then calls `call`
    // for each active behaviour, buckets from the lowest order.
    template <class Call> void CommonUpdate(Call call);

private:
    struct Lists
    {
        List<BehaviourListNode> pending;
        List<BehaviourListNode> active;
    };
    std::map<int, Lists> m_Lists;
};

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
