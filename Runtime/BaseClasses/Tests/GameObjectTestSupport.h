/*
 * Provides two components that note what the engine does to them, and helpers that build small
 * hierarchies out of them. Update calls and destruction go into one shared journal as text, while
 * activation states, message masks and add or remove counts stay in fields of the component. Tests
 * attach the components, trigger something and read both back.
 */
#pragma once

#include <string>
#include <vector>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/Transform/Transform.h"

// Components the game-object and transform tests attach.

// Records what happens to it, in one journal shared by all test components.
inline std::vector<std::string>& TestJournal()
{
    // One vector for the whole program, even when several sources include this header, because the
    // function is inline. Entries stay until a test clears them.
    static std::vector<std::string> s_Journal;
    return s_Journal;
}

class TestBehaviour : public Behaviour
{
    VELTO_DECLARE_OBJECT_CLASS(TestBehaviour, Behaviour)

public:
    TestBehaviour(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode), m_UpdateNode(this), m_FixedNode(this), m_LateNode(this) {}

    // The state is recorded before the base class acts, and onAwake runs between the two, so a
    // callback meets the object in the middle of its activation.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override
    {
        RecordStates();
        if (onAwake != nullptr && mode == kAwakeActivationChanged)
            onAwake(*this);
        Behaviour::AwakeAfterLoad(mode);
    }
    void Deactivate(DeactivateOperation operation) override
    {
        RecordStates();
        Behaviour::Deactivate(operation);
    }
    void AddToManager() override
    {
        ++addCount;
        // The order is read at this moment; a later change of executionOrder has no effect until
        // the behaviour is added again.
        GetBehaviourManager().AddBehaviour(m_UpdateNode, executionOrder);
        GetFixedBehaviourManager().AddBehaviour(m_FixedNode, executionOrder);
        GetLateBehaviourManager().AddBehaviour(m_LateNode, executionOrder);
    }
    void RemoveFromManager() override
    {
        ++removeCount;
        m_UpdateNode.RemoveFromList();
        m_FixedNode.RemoveFromList();
        m_LateNode.RemoveFromList();
    }
    void Update() override
    {
        TestJournal().push_back(label + ".Update");
        if (onUpdate)
            onUpdate(*this);
    }
    void FixedUpdate() override { TestJournal().push_back(label + ".FixedUpdate"); }
    void LateUpdate() override { TestJournal().push_back(label + ".LateUpdate"); }

    std::string label;
    int executionOrder = 0;
    int addCount = 0;
    int removeCount = 0;
    std::vector<uint32_t> seenStates;
    // When set, its activation state is recorded beside the own one.
    GameObject* observed = nullptr;
    std::vector<uint32_t> observedStates;
    // A plain function pointer, so a lambda given to it cannot capture; tests hand objects over
    // through static variables.
    void (*onUpdate)(TestBehaviour& self) = nullptr;
    // Runs when activation awakes the behaviour.
    void (*onAwake)(TestBehaviour& self) = nullptr;

private:
    // Runs on awake and on deactivation alike, and leaves out the own state while no game object
    // is attached.
    void RecordStates()
    {
        if (GetGameObjectPtr() != nullptr)
            seenStates.push_back(GetGameObject().GetActivationState());
        if (observed != nullptr)
            observedStates.push_back(observed->GetActivationState());
    }

    // One node for each manager, so the behaviour can stand in the three lists at the same time.
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedNode;
    BehaviourListNode m_LateNode;
};

// A component without an enabled flag that answers a message mask.
class TestPlainComponent : public Component
{
    VELTO_DECLARE_OBJECT_CLASS(TestPlainComponent, Component)

public:
    TestPlainComponent(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    uint32_t GetSupportedMessages() override { return supportedMessages; }
    void SupportedMessagesDidChange(uint32_t mask) override { seenMasks.push_back(mask); }
    void WillDestroy() override { TestJournal().push_back("WillDestroy"); }
    void WillDestroyGameObject() override { TestJournal().push_back("WillDestroyGameObject"); }

    uint32_t supportedMessages = 0;
    std::vector<uint32_t> seenMasks;
};

// The two classes above, registered once per process whichever set-up asks.
inline void RegisterGameObjectTestClasses()
{
    EnsureObjectClassRegisteredForTests<TestBehaviour>(900010, "TestBehaviour", "", "Tests");
    EnsureObjectClassRegisteredForTests<TestPlainComponent>(900011, "TestPlainComponent", "", "Tests");
}

// A game object with a Transform, named and (unless asked otherwise) active.
inline GameObject& MakeTestGameObject(const char* name, bool active = true)
{
    GameObject* gameObject = CreateObjectFromCode<GameObject>();
    gameObject->SetName(name);
    // Attached before any other component, which puts the Transform at index 0, and before
    // activation.
    gameObject->AddComponentInternal(CreateObjectFromCode<Transform>());
    if (active)
        gameObject->Activate();
    return *gameObject;
}

// A child game object under the parent, keeping its local values.
inline GameObject& MakeTestChild(GameObject& parent, const char* name, bool active = true)
{
    // The child is activated before it has a parent, so below an inactive parent it ends up
    // self-active but not active.
    GameObject& child = MakeTestGameObject(name, active);
    child.GetTransform().SetParent(&parent.GetTransform(), kLocalPositionStays);
    return child;
}

// Label and order can be set only after this returns, so tests that depend on them attach to an
// inactive object and activate it later.
template <class T> T& AddTestComponent(GameObject& gameObject)
{
    T* component = CreateObjectFromCode<T>();
    gameObject.AddComponentInternal(component);
    return *component;
}
