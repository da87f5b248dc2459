/*
 * Keeps a game object's component list, its cached activity and its message mask in step with one
 * another. Activity is pulled upwards and pushed downwards: IsActive climbs the parents and caches
 * the answer, while Activate and Deactivate change the own flag and then walk the children before
 * the components. A game object read from a file first holds only component ids; AwakeAfterLoad
 * attaches those before it asks about activity, because the answer depends on the parent links.
 * Changes to the component list also empty the query memo, which could otherwise return a
 * component that has gone.
 */
#include "Runtime/BaseClasses/GameObject.h"

#include <utility>

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/ExecutionRestrictions.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{

// Null in gives null out, so a root's missing parent and a parent transform without a game object
// look the same to ComputeActive: nothing above to depend on.
GameObject* GameObjectOfTransform(Transform* transform)
{
    return transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
}
} // namespace

ActiveGameObjectLists& GetActiveGameObjectLists()
{
    static ActiveGameObjectLists s_Lists;
    return s_Lists;
}

GameObjectDestructionHook GetGameObjectDestructionHook()
{
    return GetGameObjectDestructionServices().willDestroy;
}

// The own flag starts at 0, so a new game object is inactive and components added to it are awoken
// with kAwakeCreated until Activate runs.
GameObject::GameObject(MemLabelId label, ObjectCreationMode mode)
    : EditorExtension(label, mode), m_Components(kMemGameObject), m_Name(kMemGameObject), m_ActiveNode(this)
{
}

void GameObject::Reset()
{
    EditorExtension::Reset();
    m_Layer = 0;
    // Goes through SetTag instead of writing the field, so that a game object in the tagged list
    // moves to the untagged one.
    SetTag(0);
}

void GameObject::SetName(const char* name)
{
    // A null name is stored as an empty string.
    m_Name = name != nullptr ? name : "";
}

void GameObject::SetHideFlags(HideFlags flags)
{
    EditorExtension::SetHideFlags(flags);
    for (const ComponentPair& pair : m_Components)
        pair.component->SetHideFlags(flags);
}

VELTO_IMPLEMENT_OBJECT_TRANSFER(GameObject)

void GameObject::ResolveLoadedLinks()
{
    // An empty list means nothing was loaded or the links are already made, which makes repeated
    // calls cheap.
    if (m_LoadedComponents.empty())
        return;
    // The ids are moved out before the loop, so a call that comes back here meanwhile finds no
    // work and cannot attach the same components twice.
    const dynamic_array<InstanceID> loaded(std::move(m_LoadedComponents));
    for (InstanceID instanceID : loaded)
    {
        // Skipped are ids that give no object, components that belong to another game object and
        // ones already in the list, such as an id stored twice.
        Component* component = PPtr<Component>::FromInstanceID(instanceID).Get();
        if (component == nullptr || (component->m_GameObject != nullptr && component->m_GameObject != this) ||
            GetComponentIndex(component) >= 0)
            continue;
        component->m_GameObject = this;
        const ComponentPair pair{component->GetRuntimeTypeIndex(), component};
        // The first Transform found goes to the front wherever it was stored: ids for A, T, B give
        // the list T, A, B. ReplaceTransform relies on it being entry 0.
        if (m_Transform == nullptr && component->IsDerivedFrom<Transform>())
        {
            m_Transform = static_cast<Transform*>(component);
            m_Components.insert(m_Components.begin(), pair);
        }
        else
            m_Components.push_back(pair);
        m_QueryMemo = {};
    }
    if (m_Transform == nullptr)
        return;
    // The transform links itself first, since GetParent below is only asked once that is done; the
    // parent then does the same for the game objects above.
    m_Transform->ResolveLoadedLinks();
    // Whether this game object is active depends on the game objects above it.
    if (Transform* parent = m_Transform->GetParent())
        parent->ResolveLoadedGameObject();
}

void GameObject::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    ResolveLoadedLinks();
    EditorExtension::AwakeAfterLoad(mode);
    // An answer cached before the links were made may have missed an inactive parent, so it is
    // dropped before IsActive is asked below.
    m_IsActiveCached = kActiveNotComputed;
    ChangeDirectUpdateStamp();
    UpdateSupportedMessages();
    if (IsActive())
        EnterActiveList();
}

void GameObject::PrepareForDestruction()
{
    m_ActiveNode.RemoveFromList();
    // Components left attached are detached, not deleted.
    for (const ComponentPair& pair : m_Components)
        pair.component->m_GameObject = nullptr;
    // Tested before the clear, while the list still tells whether there were components.
    if (!m_Components.empty())
        ChangeDirectUpdateStamp();
    m_Components.clear();
    m_QueryMemo = {};
    m_Transform = nullptr;
    EditorExtension::PrepareForDestruction();
}

Component* GameObject::QueryComponentByType(const Type* type) const
{
    if (type == nullptr || !type->HasValidRuntimeTypeIndex())
        return nullptr;
    // Only the type index kept in the pair is compared, and list order decides between several
    // matches. As the Transform is first, a query for a base type it shares with other components
    // finds the Transform.
    for (const ComponentPair& pair : m_Components)
        if (Type::IsDerivedFromRuntimeTypeIndex(pair.typeIndex, type))
            return pair.component;
    return nullptr;
}

Component* GameObject::QueryComponentByExactType(const Type* type) const
{
    if (type == nullptr || !type->HasValidRuntimeTypeIndex())
        return nullptr;
    for (const ComponentPair& pair : m_Components)
        if (pair.typeIndex == type->runtimeTypeIndex)
            return pair.component;
    return nullptr;
}

int GameObject::GetComponentIndex(const Component* component) const
{
    for (size_t i = 0; i < m_Components.size(); ++i)
        if (m_Components[i].component == component)
            return static_cast<int>(i);
    return -1;
}

void GameObject::AddComponentInternal(Component* component)
{
    CheckOrReturn(component != nullptr && component->m_GameObject == nullptr, "The component already belongs to a game object.");
    ComponentPair pair{component->GetRuntimeTypeIndex(), component};
    if (component->IsDerivedFrom<Transform>())
    {
        // Both checks come before the first change, so a refused component leaves the game object
        // as it was.
        CheckOrReturn(m_Transform == nullptr, "The game object already has a Transform; replace it instead.");
        m_Components.insert(m_Components.begin(), pair);
        m_Transform = static_cast<Transform*>(component);
    }
    else
        m_Components.push_back(pair);
    // The memo may hold "no match" for a class that the new component does match.
    m_QueryMemo = {};
    component->m_GameObject = this;
    component->SetHideFlags(GetHideFlags());
    UpdateSupportedMessages();
    // Awakening comes last, when the list, the back pointer, the hide flags and the mask already
    // include the component.
    component->AwakeAfterLoad(IsActive() ? kAwakeActivationChanged : kAwakeCreated);
}

void GameObject::ReplaceTransform(Transform* replacement)
{
    CheckOrReturn(replacement != nullptr && replacement->m_GameObject == nullptr, "The replacement already belongs to a game object.");
    Transform* old = m_Transform;
    if (old == nullptr)
    {
        AddComponentInternal(replacement);
        return;
    }
    // Values and links are taken while the old Transform is still attached; the list entry and
    // both back pointers change only afterwards.
    replacement->TakeOverFrom(*old);
    m_Components[0] = ComponentPair{replacement->GetRuntimeTypeIndex(), replacement};
    m_QueryMemo = {};
    m_Transform = replacement;
    // Cleared before the deletion below, so the old Transform no longer refers to this game object
    // when it is deleted.
    old->m_GameObject = nullptr;
    replacement->m_GameObject = this;
    replacement->SetHideFlags(GetHideFlags());
    UpdateSupportedMessages();
    Object::DeleteInstance(old);
    GetTransformHierarchyChangeDispatch().DispatchSelfAndAllChildren(replacement->GetTransformAccessNoSync(), kHierarchyChangeReplaced);
    replacement->OnReplacedTransform();
}

void GameObject::DetachComponentAtIndex(size_t index)
{
    CheckOrReturn(index < m_Components.size(), "Component index out of range.");
    Component* component = m_Components[index].component;
    // Later components move down by one, so indices a caller kept beyond this one are stale. The
    // message mask is not refreshed here; RemoveComponentAtIndex does that itself.
    m_Components.erase(m_Components.begin() + index);
    m_QueryMemo = {};
    if (component == m_Transform)
        m_Transform = nullptr;
    component->m_GameObject = nullptr;
    ChangeDirectUpdateStamp();
}

void GameObject::RemoveComponentAtIndex(size_t index)
{
    CheckOrReturn(index < m_Components.size(), "Component index out of range.");
    // Kept before detaching, because afterwards the index names the next component or lies past
    // the end. Being detached already, the component does not receive the message about its own
    // removal.
    Component* component = m_Components[index].component;
    DetachComponentAtIndex(index);
    MessageData data = MessageData::Pointer(TypeOf<Component>(), component);
    SendMessage(kOnDidRemoveComponent, data);
    UpdateSupportedMessages();
}

bool GameObject::ComputeActive() const
{
    if (!m_IsActive || IsPersistent())
        return false;
    GameObject* parent = m_Transform != nullptr ? GameObjectOfTransform(m_Transform->GetParent()) : nullptr;
    // The parent's IsActive caches its own answer, so the climb stops at the first ancestor with a
    // known one. With the own flag set under an inactive parent the result is false.
    return parent == nullptr || parent->IsActive();
}

bool GameObject::ComputeAndCacheActive() const
{
    m_IsActiveCached = ComputeActive() ? 1 : 0;
    return m_IsActiveCached != 0;
}

void GameObject::InvalidateActiveCache()
{
    m_IsActiveCached = kActiveNotComputed;
    ChangeDirectUpdateStamp();
    if (m_Transform == nullptr)
        return;
    // A child transform without a game object ends the walk on that branch; its descendants keep
    // their cached answers.
    for (Transform* child : m_Transform->GetChildren())
        if (GameObject* gameObject = child->GetGameObjectPtr())
            gameObject->InvalidateActiveCache();
}

void GameObject::EnterActiveList()
{
    List<ListNode<GameObject>>& list = m_Tag != 0 ? GetActiveGameObjectLists().tagged : GetActiveGameObjectLists().untagged;
    list.push_back(m_ActiveNode);
}

// This game object just became active in the hierarchy: its children that are
// active themselves follow, then its components are awoken.
void GameObject::ActivateRecursively()
{
    // Set before the walk, so a child that asks its parent gets the answer without climbing
    // further.
    m_IsActiveCached = 1;
    EnterActiveList();
    SetActivationState(kActivatingChildren);
    if (m_Transform != nullptr)
    {
        // The count is read again at each step, so the walk stays within a child list that changes
        // as children are awoken.
        for (size_t c = 0; c < m_Transform->GetChildrenCount(); ++c)
        {
            GameObject* child = m_Transform->GetChild(c).GetGameObjectPtr();
            if (child == nullptr)
                continue;
            // A child whose own flag is off is not entered and works out its answer when next
            // asked.
            child->m_IsActiveCached = kActiveNotComputed;
            if (child->m_IsActive && !child->IsPersistent())
                child->ActivateRecursively();
        }
    }
    SetActivationState(kActivatingComponents);
    for (size_t i = 0; i < m_Components.size(); ++i)
        m_Components[i].component->AwakeAfterLoad(kAwakeActivationChanged);
    SetActivationState(kIdle);
}

// This game object just became inactive in the hierarchy: its children that
// were active follow, then its components are deactivated.
void GameObject::DeactivateRecursively(DeactivateOperation operation)
{
    m_IsActiveCached = 0;
    ChangeDirectUpdateStamp();
    m_ActiveNode.RemoveFromList();
    SetActivationState(kDeactivatingChildren);
    if (m_Transform != nullptr)
    {
        for (size_t c = 0; c < m_Transform->GetChildrenCount(); ++c)
        {
            GameObject* child = m_Transform->GetChild(c).GetGameObjectPtr();
            if (child == nullptr)
                continue;
            // The cache still tells how things were before this change: 1 means the child was
            // active. For 255 the own flag decides, since the parent was active until now.
            // IsActive would not do here, because the parent's cache already says 0.
            if (child->m_IsActiveCached == 1 ||
                (child->m_IsActiveCached == kActiveNotComputed && child->m_IsActive && !child->IsPersistent()))
                child->DeactivateRecursively(operation);
            else
                child->m_IsActiveCached = kActiveNotComputed;
        }
    }
    SetActivationState(kDeactivatingComponents);
    for (size_t i = 0; i < m_Components.size(); ++i)
        m_Components[i].component->Deactivate(operation);
    SetActivationState(kIdle);
}

void GameObject::Activate()
{
    if (m_IsActive)
        return;
    // IsActivating tests the states 1, 2, 4 and 8, so a component cannot switch its game object
    // while that one is in the middle of a walk.
    CheckOrReturn(!IsActivating(), "GameObject is already being activated or deactivated.");
    m_IsActive = 1;
    m_IsActiveCached = kActiveNotComputed;
    // Under an inactive parent only the flag is kept and no component is awoken; the parent's
    // ActivateRecursively reaches this game object later.
    if (ComputeActive())
        ActivateRecursively();
    else
        m_IsActiveCached = 0;
}

void GameObject::Deactivate(DeactivateOperation operation)
{
    if (!m_IsActive)
        return;
    CheckOrReturn(!IsActivating(), "GameObject is already being activated or deactivated.");
    // Asked before the flag is cleared, as an answer not yet cached is computed from that flag.
    bool wasActive = IsActive();
    m_IsActive = 0;
    if (wasActive)
        DeactivateRecursively(operation);
    else
        m_IsActiveCached = 0;
}

void GameObject::SetActive(bool active)
{
    if (active)
        Activate();
    else
        Deactivate(kNormalDeactivate);
}

// The caller must read wasActive before it changes the parent; afterwards the old answer cannot be
// computed any more.
void GameObject::UpdateActivationAfterParentChange(bool wasActive)
{
    bool active = ComputeActive();
    if (active == wasActive)
    {
        m_IsActiveCached = active ? 1 : 0;
        return;
    }
    if (active)
        ActivateRecursively();
    else
    {
        // The children's caches still hold "active" while they are walked.
        m_IsActiveCached = 1;
        DeactivateRecursively(kNormalDeactivate);
    }
}

void GameObject::SetLayer(uint32_t layer)
{
    // Being unsigned, a negative layer also fails this one test: -1 arrives as 4294967295.
    if (layer >= static_cast<uint32_t>(kLayerCount))
    {
        ErrorStringObject("A game object can only be in one layer. The layer needs to be in the range [0...31]", GetInstanceID());
        return;
    }
    m_Layer = static_cast<int32_t>(layer);
    SendMessage(kOnLayersChanged);
}

void GameObject::SetTag(uint16_t tag)
{
    // The tag chooses the list, so a listed game object enters again after the tag is stored:
    // going from 0 to 5 moves it from untagged to tagged. One that is not listed stays out.
    bool wasListed = m_ActiveNode.IsInList();
    m_Tag = tag;
    if (wasListed)
        EnterActiveList();
}

void GameObject::UpdateSupportedMessages()
{
    // The mask stays 0 for a game object being destroyed. Otherwise it is the OR of the
    // components' masks: 1 and 4 give 5, and adding another component with 4 leaves it at 5, so
    // nobody is notified.
    uint32_t mask = 0;
    if (m_ActivationState != kBeingDestroyed)
        for (const ComponentPair& pair : m_Components)
            mask |= pair.component->GetSupportedMessages();
    if (mask == m_SupportedMessages)
        return;
    m_SupportedMessages = mask;
    for (size_t i = 0; i < m_Components.size(); ++i)
        m_Components[i].component->SupportedMessagesDidChange(mask);
}

bool GameObject::WillHandleMessage(const MessageIdentifier& message) const
{
    for (const ComponentPair& pair : m_Components)
        if (GetMessageHandler().HasMessageCallback(pair.typeIndex, message.GetMessageID()))
            return true;
    return false;
}

void GameObject::SendMessage(const MessageIdentifier& message, MessageData& data)
{
    if (GetMessageGuardFlags() & kDisallowSendMessage)
    {
        EmitLog("SendMessage cannot be called during Awake, CheckConsistency, or OnValidate", kLogModeScriptingWarning, __FILE__, __LINE__,
                GetInstanceID());
        return;
    }
    bool enabledOnly = (message.GetOptions() & MessageIdentifier::kDontSendToDisabled) != 0;
    // Handlers may add or remove components; the index is checked every step.
    for (size_t i = 0; i < m_Components.size(); ++i)
    {
        Component* component = m_Components[i].component;
        // A component without an enabled flag counts as enabled and gets the message.
        if (enabledOnly && component->HasEnabledFlag() && !component->GetEnabled())
            continue;
        DeliverMessageToObject(*component, message, data);
    }
}

void GameObject::MarkForDestruction()
{
    // The hook runs before the state changes, so it still sees the earlier activation state.
    if (GetGameObjectDestructionServices().willDestroy != nullptr)
        GetGameObjectDestructionServices().willDestroy(*this);
    SetActivationState(kBeingDestroyed);
    for (size_t i = 0; i < m_Components.size(); ++i)
        m_Components[i].component->WillDestroy();
}

void GameObject::NotifyComponentsOfDestruction()
{
    // Set here as well, so the components see state 16 whether or not MarkForDestruction ran
    // before.
    SetActivationState(kBeingDestroyed);
    for (size_t i = 0; i < m_Components.size(); ++i)
        m_Components[i].component->WillDestroyGameObject();
}

SceneHandle GameObject::GetSceneHandle() const
{
    // Without a Transform or a scene the active scene's handle stands in, and without that hook
    // the result is -1.
    if (m_Transform != nullptr && m_Transform->GetScene() != nullptr)
        return m_Transform->GetSceneHandle();
    if (GetSceneServices().getActiveSceneHandle != nullptr)
        return GetSceneServices().getActiveSceneHandle();
    return kSceneHandleNone;
}

// Activity is not checked, so inactive game objects get the message too. A transform without a
// game object is passed over, but its children are still visited.
void SendMessageToHierarchy(Transform& transform, const MessageIdentifier& message, MessageData& data)
{
    if (GameObject* gameObject = transform.GetGameObjectPtr())
        gameObject->SendMessage(message, data);
    for (size_t c = 0; c < transform.GetChildrenCount(); ++c)
        SendMessageToHierarchy(transform.GetChild(c), message, data);
}

void SendMessageToAllActiveGameObjects(const MessageIdentifier& message, MessageData& data)
{
    // Ids are collected instead of pointers because a handler may destroy game objects later in
    // the list; each id is looked up again just before its turn. Game objects created by a handler
    // are not in the list.
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    Object::FindAllObjectIDsOfType(TypeOf<GameObject>(), ids);
    for (InstanceID id : ids)
    {
        Object* object = InstanceIDToObjectIfLoaded(id);
        if (object == nullptr || !object->IsDerivedFrom<GameObject>())
            continue;
        GameObject& gameObject = *static_cast<GameObject*>(object);
        if (gameObject.IsActive())
            gameObject.SendMessage(message, data);
    }
}
