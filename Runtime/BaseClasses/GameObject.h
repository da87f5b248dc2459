#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Utilities/Seam.h"

class MessageIdentifier;
class Transform;

// A scene's handle: -1 for none; kDefaultCameraSceneHandle is the scene that
// cameras render by default.
constexpr SceneHandle kSceneHandleNone = -1;
constexpr SceneHandle kDefaultCameraSceneHandle = static_cast<SceneHandle>(0x8000000000000000ull);

// An entity of a scene: an ordered list of components (the Transform first
// when present), a layer, a tag, its own active flag and a name.
//
// Active in the hierarchy = its own flag set, not a persistent asset and every
// parent active; the answer is cached per game object (255 = not computed).
// Activation walks the hierarchy: the children pass first (state 1, or 4 when
// deactivating), then the components (state 2, or 8); immediate destruction
// sets state 16, which stays until the object is deleted.
//
// Threads: main thread only.
class GameObject : public EditorExtension
{
    VELTO_DECLARE_OBJECT_CLASS(GameObject, EditorExtension)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    struct ComponentPair
    {
        uint32_t typeIndex;
        Component* component;
    };
    static_assert(sizeof(ComponentPair) == 16, "component pairs are 16 bytes");

    enum ActivationState : uint32_t
    {
        kIdle = 0,
        kActivatingChildren = 1,
        kActivatingComponents = 2,
        kDeactivatingChildren = 4,
        kDeactivatingComponents = 8,
        kBeingDestroyed = 16,
    };

    static constexpr uint8_t kActiveNotComputed = 255;
    static constexpr int kLayerCount = 32;

    GameObject(MemLabelId label, ObjectCreationMode mode);

    // Object operations.
    void PrepareForDestruction() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;
    // Also gives every component the flags.
    void SetHideFlags(HideFlags flags) override;

    // Components.
    const dynamic_array<ComponentPair>& GetComponents() const { return m_Components; }
    size_t GetComponentCount() const { return m_Components.size(); }
    Component& GetComponentAtIndex(size_t index) const { return *m_Components[index].component; }
    // The first component whose type lies in the type's range; null for a type
    // that has no runtime index.
    Component* QueryComponentByType(const Type* type) const;
    template <class T> T* QueryComponent() const { return static_cast<T*>(QueryComponentByType(TypeOf<T>())); }
    // The first component of exactly that type.
    Component* QueryComponentByExactType(const Type* type) const;
    // -1 when the component is not one of this game object's.
    int GetComponentIndex(const Component* component) const;

    // The scripting layer's memo of its last single query by class on this
    // game object: the class asked for (`key`), the first component that
    // matched it (or null) and the component classes' stamp it was found
    // under. Emptied whenever the component list changes (a component added,
    // removed, detached, replaced or attached on loading); a script class or
    // a table of classes changing moves the stamp instead
    // (ChangeComponentClassesStamp), which every memo then fails.
    struct ComponentQueryMemo
    {
        const void* key = nullptr;
        Component* answer = nullptr;
        uint64_t stamp = 0;
    };
    ComponentQueryMemo& GetComponentQueryMemo() { return m_QueryMemo; }
    Transform* GetTransformPtr() const { return m_Transform; }
    Transform& GetTransform() const { return *m_Transform; }

    // Attaches a component that has no game object: a Transform goes first
    // (use ReplaceTransform when one is present), anything else last. The
    // component takes this game object's hide flags, the message mask is
    // refreshed and the component is awoken with kAwakeActivationChanged when
    // the game object is active in the hierarchy, else kAwakeCreated.
    void AddComponentInternal(Component* component);
    // The new Transform-derived component takes the current Transform's parent,
    // children, values and place in the hierarchy; the old one is deleted and
    // the new one's replacement hook runs.
    void ReplaceTransform(Transform* replacement);
    // Detaches the component at the index, sends "OnDidRemoveComponent" with
    // it to the remaining components and refreshes the message mask. The
    // component is not deleted.
    void RemoveComponentAtIndex(size_t index);
    // The same without the message (a game object being destroyed).
    void DetachComponentAtIndex(size_t index);

    // Activity.
    bool IsActive() const { return m_IsActiveCached != kActiveNotComputed ? m_IsActiveCached != 0 : ComputeAndCacheActive(); }
    bool IsSelfActive() const { return m_IsActive != 0; }
    void Activate();
    // Clears the own flag; components and children that were active in the
    // hierarchy are deactivated with the operation.
    void Deactivate(DeactivateOperation operation = kNormalDeactivate);
    void SetActive(bool active);
    ActivationState GetActivationState() const { return static_cast<ActivationState>(m_ActivationState); }
    bool IsActivating() const { return (m_ActivationState & 15) != 0; }
    bool IsDestroying() const { return m_ActivationState == kBeingDestroyed; }
    // Forgets the cached activity of this game object and its descendants.
    void InvalidateActiveCache();
    // Re-evaluates activity after a change of parent: components join or
    // leave as the game object became active or inactive in the hierarchy.
    void UpdateActivationAfterParentChange(bool wasActive);

    // Layer and tag.
    int GetLayer() const { return m_Layer; }
    // 32 or more is refused with an error; otherwise stored and
    // "OnLayersChanged" sent to the components.
    void SetLayer(uint32_t layer);
    uint16_t GetTag() const { return m_Tag; }
    void SetTag(uint16_t tag);

    // Messages. The game object's mask is the OR of its components' masks.
    uint32_t GetSupportedMessages() const { return m_SupportedMessages; }
    void UpdateSupportedMessages();
    void RecomputeMessageMask() { UpdateSupportedMessages(); }
    bool WillHandleMessage(const MessageIdentifier& message) const;
    // Sends to every component whose class handles the message (enabled ones
    // only for messages marked so). Refused with a warning while SendMessage is
    // disallowed (Awake, CheckConsistency, OnValidate).
    void SendMessage(const MessageIdentifier& message, MessageData& data);
    void SendMessage(const MessageIdentifier& message)
    {
        MessageData none;
        SendMessage(message, none);
    }

    // Destruction: state 16, then every component's WillDestroy.
    void MarkForDestruction();
    // State 16, then every component's WillDestroyGameObject in order.
    void NotifyComponentsOfDestruction();

    // The scene value of the scene that holds the root of this game
    // object's hierarchy, else the active scene's; -1 when none. The scene
    // manager reports a scene's mask (kDefaultCameraSceneHandle for every
    // scene), which culling and the overlay canvases test.
    SceneHandle GetSceneHandle() const;

    ListNode<GameObject>& GetActiveListNode() { return m_ActiveNode; }

    // Loading: a game object read from a file holds its components' ids until
    // this attaches them (the Transform first) and links its transform, and
    // the game objects above it, to their parents and children. Awakening
    // does it; later calls do nothing.
    void ResolveLoadedLinks();

private:
    // One entry of the stored component list.
    struct ComponentReference
    {
        PPtr<Component> component;
        static const char* GetTypeString() { return "ComponentPair"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(component, "component", kStrongPPtrFlag);
        }
    };

    void SetActivationState(ActivationState state) { m_ActivationState = state; }
    void ActivateRecursively();
    void DeactivateRecursively(DeactivateOperation operation);
    void EnterActiveList();
    bool ComputeActive() const;
    bool ComputeAndCacheActive() const;

    dynamic_array<ComponentPair> m_Components;
    ComponentQueryMemo m_QueryMemo;
    Transform* m_Transform = nullptr;
    int32_t m_Layer = 0;
    uint16_t m_Tag = 0;
    uint8_t m_IsActive = 0;
    mutable uint8_t m_IsActiveCached = kActiveNotComputed;
    uint32_t m_ActivationState = kIdle;
    uint32_t m_SupportedMessages = 0;
    core::string m_Name;
    ListNode<GameObject> m_ActiveNode;
    // Component ids read from a file, until ResolveLoadedLinks.
    dynamic_array<InstanceID> m_LoadedComponents;
};

// Stored: "m_Component" (the components in order, the Transform first),
// "m_Layer", "m_Name", "m_Tag" and "m_IsActive". The component list, the
// active flag and the transform links are read only from files (flag 0x1);
// copies made in memory rebuild them themselves.
template <class TransferFunction> void GameObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    dynamic_array<ComponentReference> components(kMemTempAlloc);
    if constexpr (!TransferFunction::kIsReading)
    {
        components.reserve(m_Components.size());
        for (const ComponentPair& pair : m_Components)
            components.push_back(ComponentReference{PPtr<Component>(pair.component)});
    }
    transfer.Transfer(components, "m_Component");
    uint32_t layer = static_cast<uint32_t>(m_Layer);
    transfer.Transfer(layer, "m_Layer");
    transfer.Transfer(m_Name, "m_Name");
    uint16_t tag = m_Tag;
    transfer.Transfer(tag, "m_Tag");
    bool active = m_IsActive != 0;
    transfer.Transfer(active, "m_IsActive");
    transfer.Align();
    if constexpr (TransferFunction::kIsReading)
    {
        m_Layer = static_cast<int32_t>(layer < kLayerCount ? layer : 0);
        m_Tag = tag;
        // A copy made in memory is activated by its maker, which an already
        // set flag would turn into nothing.
        if ((transfer.GetFlags() & kReadWriteFromSerializedFile) != 0)
        {
            m_IsActive = active ? 1 : 0;
            m_LoadedComponents.clear();
            for (const ComponentReference& reference : components)
                m_LoadedComponents.push_back(reference.component.GetInstanceID());
        }
    }
}

template <class T> T* Component::QueryComponent() const
{
    return m_GameObject != nullptr ? m_GameObject->QueryComponent<T>() : nullptr;
}

// Every game object active in the hierarchy, in two lists: those with a
// non-zero tag, then the untagged ones. A game object enters the list of its
// tag when it becomes active and leaves it when it is deactivated.
struct ActiveGameObjectLists
{
    List<ListNode<GameObject>> tagged;
    List<ListNode<GameObject>> untagged;
};
ActiveGameObjectLists& GetActiveGameObjectLists();

// Sends to the game object of the transform and, depth first in child order,
// to the game objects of all its descendants.
void SendMessageToHierarchy(Transform& transform, const MessageIdentifier& message, MessageData& data);
// Sends to every registered game object that is active in the hierarchy.
void SendMessageToAllActiveGameObjects(const MessageIdentifier& message, MessageData& data);

// Game objects hear this hook (when installed) as they are marked for
// destruction.
using GameObjectDestructionHook = void (*)(GameObject& gameObject);

struct GameObjectDestructionServices
{
    GameObjectDestructionHook willDestroy = nullptr;
};
VELTO_SEAM(GameObjectDestructionServices, GetGameObjectDestructionServices, "(tests)")

GameObjectDestructionHook GetGameObjectDestructionHook();

// The scene's side of game objects and root transforms, installed by the scene
// manager; without it nothing belongs to a scene.
class Scene;
struct SceneServices
{
    void (*addRootToScene)(Scene& scene, Transform& root) = nullptr;
    void (*removeRootFromScene)(Scene& scene, Transform& root) = nullptr;
    void (*onGameObjectChangedScene)(GameObject& gameObject, Scene* newScene, Scene* oldScene) = nullptr;
    // The scene value of a scene's game objects, and the active scene's.
    SceneHandle (*getSceneHandle)(const Scene& scene) = nullptr;
    SceneHandle (*getActiveSceneHandle)() = nullptr;
};
// Null restores the empty hooks.
VELTO_SEAM(SceneServices, GetSceneServices, "")
