#include "Runtime/BaseClasses/BehaviourManager.h"

#include "Runtime/BaseClasses/Behaviour.h"

BaseBehaviourManager::~BaseBehaviourManager() = default;

void BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int executionOrder)
{
    m_Lists[executionOrder].pending.push_back(node);
}

bool BaseBehaviourManager::IsEmpty() const
{
    for (const auto& entry : m_Lists)
        if (!entry.second.pending.empty() || !entry.second.active.empty())
            return false;
    return true;
}

template <class Call> void BaseBehaviourManager::CommonUpdate(Call call)
{
    for (auto& entry : m_Lists)
    {
        Lists& lists = entry.second;
        while (!lists.pending.empty())
            lists.active.push_back(lists.pending.front());
    }
    for (auto& entry : m_Lists)
    {
        SafeIterator<BehaviourListNode> it(entry.second.active);
        while (it.Next())
            call(*(*it).GetData());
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
