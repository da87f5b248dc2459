/*
 * Keeps a tree of Transform objects and, beside it, a flat TransformHierarchy that holds the local
 * poses of one whole tree in arrays. A tree can live in the objects alone until EnsureHierarchy
 * builds the arrays; from then on a structural change has to update the object links and the slots
 * together. Slots are chained depth first through nextIndices, so a subtree is an unbroken run of
 * the chain whose length follows from descendantCounts. TransformInternal edits that storage, and
 * SetParent, SetSiblingIndex and PrepareForDestruction combine it with change dispatch, and where
 * needed with messages and scene callbacks.
 */
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Utilities/StringFormat.h"

namespace TH = TransformHierarchyOps;

// The hierarchy surgery behind Transform's structural operations.
struct TransformInternal
{
    // Copies the pose out of the object and ties object and slot to each other. After this the
    // slot holds the valid pose: SetParent, for one, writes its results to the slot and not to the
    // fields.
    static void StoreSlot(Transform& t, TransformHierarchy& h, int32_t index)
    {
        h.localPositions[index] = Vector4f(t.m_LocalPosition, 0.0f);
        h.localRotations[index] = t.m_LocalRotation;
        h.localScales[index] = Vector4f(t.m_LocalScale, 0.0f);
        h.localTransformTypes[index] = ComputeLocalTransformType(t.m_LocalScale);
        h.mainThreadOnlyTransformPointers[index] = &t;
        t.m_TransformData = TransformAccess{&h, index};
    }

    // Builds the hierarchy of a tree that has none: slots in depth-first order.
    static void BuildForTree(Transform& root)
    {
        dynamic_array<Transform*> order(kMemTempAlloc);
        dynamic_array<Transform*> stack(kMemTempAlloc);
        stack.push_back(&root);
        while (!stack.empty())
        {
            Transform* t = stack.back();
            stack.pop_back();
            order.push_back(t);
            // Children are pushed last to first so that the first one is popped first. A root with
            // children A and B, where A has a child A1, comes out as root, A, A1, B.
            for (size_t c = t->m_Children.size(); c-- > 0;)
                stack.push_back(t->m_Children[c]);
        }
        TransformHierarchy* h = TH::Create(static_cast<uint32_t>(order.size()));
        for (size_t k = 0; k < order.size(); ++k)
        {
            int32_t index = TH::AllocateSlot(*h);
            // A new hierarchy has to hand out slots 0, 1, 2 and so on, because the next links and
            // the counting loop below treat the position in the order and the slot number as the
            // same thing.
            DebugAssert(index == static_cast<int32_t>(k));
            StoreSlot(*order[k], *h, index);
            Transform* parent = order[k]->m_Father;
            // The order puts a parent ahead of its children, so the parent's slot index has
            // already been stored when a child reads it.
            h->parentIndices[index] = parent != nullptr ? parent->m_TransformData.index : -1;
            h->nextIndices[index] = k + 1 < order.size() ? index + 1 : -1;
        }
        // Running backwards, a slot's count is complete before it is added to its parent's. For
        // root, A, A1, B: B adds 1 to the root, A1 adds 1 to A, and A then adds 2 to the root,
        // which ends at 3. Slot 0 is left out because it has no parent.
        for (size_t k = order.size(); k-- > 1;)
        {
            int32_t parent = h->parentIndices[k];
            h->descendantCounts[parent] += h->descendantCounts[k] + 1;
        }
    }

    // Takes a subtree off the depth-first chain and out of its ancestors' counts.
    static void Unlink(TransformHierarchy& h, int32_t index)
    {
        // Needs a slot with a parent; a root has no predecessor on the chain. The links inside the
        // subtree stay as they are, so it can be put back or moved as one piece.
        int32_t parent = h.parentIndices[index];
        DebugAssert(parent >= 0);
        // The chain runs one way, so the predecessor is found by walking from the parent. The walk
        // passes through the subtrees of the earlier siblings, so its cost grows with their size.
        int32_t previous = parent;
        while (h.nextIndices[previous] != index)
            previous = h.nextIndices[previous];
        int32_t last = TH::LastDescendant(h, index);
        // In the chain root, A, A1, B, taking out A makes the root point to B and then ends A1
        // with -1. The link of the last descendant has to be read before it is cleared, or the
        // rest of the chain would be lost.
        h.nextIndices[previous] = h.nextIndices[last];
        h.nextIndices[last] = -1;
        int32_t size = h.descendantCounts[index] + 1;
        for (int32_t a = parent; a >= 0; a = h.parentIndices[a])
            h.descendantCounts[a] -= size;
        h.parentIndices[index] = -1;
    }

    // Puts an unlinked subtree on the chain right after `previous`, as a child
    // of `parent`.
    static void LinkAfter(TransformHierarchy& h, int32_t index, int32_t parent, int32_t previous)
    {
        // The slot in `previous` must be the parent itself or the last descendant of one of its
        // children; elsewhere the new slots would split another subtree's run.
        int32_t last = TH::LastDescendant(h, index);
        // The tail takes over the old link before `previous` is overwritten. Linking A, A1 behind
        // B in root, B gives root, B, A, A1, and the root's count rises from 1 to 3.
        h.nextIndices[last] = h.nextIndices[previous];
        h.nextIndices[previous] = index;
        h.parentIndices[index] = parent;
        int32_t size = h.descendantCounts[index] + 1;
        for (int32_t a = parent; a >= 0; a = h.parentIndices[a])
            h.descendantCounts[a] += size;
    }

    // Starting after the parent's last descendant keeps the new child behind the subtrees of its
    // siblings; for a parent without children that is the parent itself.
    static void LinkAsLastChild(TransformHierarchy& h, int32_t index, int32_t parent)
    {
        LinkAfter(h, index, parent, TH::LastDescendant(h, parent));
    }

    // Moves the subtree of t (already unlinked from its old parent when it had
    // one) into dst under dstParent (-1: dst is new and t becomes its root).
    // Frees the old slots; answers the new slot of t.
    static int32_t MoveSubtree(Transform& t, TransformHierarchy& dst, int32_t dstParent)
    {
        TransformHierarchy& src = *t.m_TransformData.hierarchy;
        int32_t srcIndex = t.m_TransformData.index;
        int32_t count = src.descendantCounts[srcIndex] + 1;
        dynamic_array<int32_t> srcSlots(kMemTempAlloc);
        dynamic_array<int32_t> dstSlots(kMemTempAlloc);
        srcSlots.reserve(count);
        // The slot numbers are gathered before anything is copied or freed. The count ends the
        // walk, as the chain may go on past the subtree or stop at its last slot.
        for (int32_t k = 0, i = srcIndex; k < count; ++k, i = src.nextIndices[i])
            srcSlots.push_back(i);
        for (int32_t k = 0; k < count; ++k)
        {
            int32_t s = srcSlots[k];
            int32_t d = TH::AllocateSlot(dst);
            dstSlots.push_back(d);
            dst.localPositions[d] = src.localPositions[s];
            dst.localRotations[d] = src.localRotations[s];
            dst.localScales[d] = src.localScales[s];
            // Counts are copied unchanged because the subtree moves whole. The new ancestors get
            // their share later, from LinkAsLastChild.
            dst.descendantCounts[d] = src.descendantCounts[s];
            dst.localTransformTypes[d] = src.localTransformTypes[s];
            dst.systemInterested[d] = src.systemInterested[s];
            dst.systemChanged[d] = src.systemChanged[s];
            dst.hierarchySystemInterested[d] = src.hierarchySystemInterested[s];
            TH::ForEachListener(src, s, [&dst, d](int32_t system, void* listener) { TH::SetListener(dst, d, system, listener); });
            Transform* moved = src.mainThreadOnlyTransformPointers[s];
            dst.mainThreadOnlyTransformPointers[d] = moved;
            // The object is pointed at its new slot at once, since its children, which come later
            // in the order, look up their parent's index through it a few lines below.
            moved->m_TransformData = TransformAccess{&dst, d};
            if (k > 0)
            {
                dst.parentIndices[d] = moved->m_Father->m_TransformData.index;
                dst.nextIndices[dstSlots[k - 1]] = d;
            }
            // Changes still waiting to be reported travel with the slots, and this summary has to
            // show that the target now holds them.
            dst.combinedSystemChanged |= dst.systemChanged[d];
        }
        dst.nextIndices[dstSlots[count - 1]] = -1;
        // Old slots are freed after the last copy. The source hierarchy itself stays alive even if
        // this empties it; destroying it is up to the caller.
        for (int32_t k = 0; k < count; ++k)
            TH::FreeSlot(src, srcSlots[k]);
        int32_t root = dstSlots[0];
        if (dstParent >= 0)
            LinkAsLastChild(dst, root, dstParent);
        else
            dst.parentIndices[root] = -1;
        return root;
    }

    // Makes t a root with a hierarchy of its own, without messages.
    static void DetachToOwnHierarchy(Transform& t)
    {
        // Handles the storage only: m_Father and the parent's child list still name the old
        // relation, and the caller has to clear them. The transform needs a parent slot, because
        // Unlink does.
        TransformHierarchy& src = *t.m_TransformData.hierarchy;
        Unlink(src, t.m_TransformData.index);
        TransformHierarchy* dst = TH::Create(static_cast<uint32_t>(src.descendantCounts[t.m_TransformData.index] + 1));
        MoveSubtree(t, *dst, -1);
    }

    // Keeps the order of the remaining children, which is the sibling order, and does nothing if
    // the child is not listed.
    static void RemoveFromChildList(Transform& parent, Transform& child)
    {
        dynamic_array<Transform*>& children = parent.m_Children;
        for (size_t c = 0; c < children.size(); ++c)
        {
            if (children[c] == &child)
            {
                children.erase(children.begin() + c);
                return;
            }
        }
    }

    static void MarkTRSChanged(TransformAccess access, uint32_t extraKinds)
    {
        TransformHierarchy& h = *access.hierarchy;
        // Gathers the systems that asked for any change or for position, rotation or scale, plus
        // those interested in the extra kinds. The hierarchy is queued after marking so that the
        // dispatch finds the marks.
        uint64_t mask = h.systemMaskAny | h.systemMaskPosition | h.systemMaskRotation | h.systemMaskScale |
                        GetTransformChangeDispatch().GetInterestMask(extraKinds);
        TH::MarkChanged(h, access.index, mask, mask);
        GetTransformChangeDispatch().QueueChangedHierarchy(h);
    }
};

namespace
{
// Gives an empty string in place of null, so the result can be passed straight to a %s in an error
// text.
const char* GameObjectNameOf(const Transform* transform)
{
    GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr ? gameObject->GetName() : "";
}

bool IsGameObjectOfTransformActivating(const Transform* transform)
{
    GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr && gameObject->IsActivating();
}

// Does nothing for a transform without a game object, a state that occurs while objects are being
// loaded and put together.
void SendToHierarchyOf(Transform& transform, const MessageIdentifier& message)
{
    if (transform.GetGameObjectPtr() == nullptr)
        return;
    MessageData none;
    SendMessageToHierarchy(transform, message, none);
}

// Takes a pointer because the old or the new parent may be null when a transform becomes, or was,
// a root. The message goes to that one game object, not down its hierarchy.
void SendToGameObjectOf(Transform* transform, const MessageIdentifier& message)
{
    if (transform != nullptr && transform->GetGameObjectPtr() != nullptr)
        transform->GetGameObject().SendMessage(message);
}
} // namespace

Transform::Transform(MemLabelId label, ObjectCreationMode mode) : Component(label, mode), m_Children(kMemTransform), m_SceneRootNode(this)
{
}

VELTO_IMPLEMENT_OBJECT_TRANSFER(Transform)

void Transform::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Component::AwakeAfterLoad(mode);
    ResolveLoadedLinks();
}

namespace
{
// A link read from a file holds only when both ends name each other: the
// parent lists the child and the child names the parent (as read when the
// other end is not linked yet, as linked otherwise).
bool NamesAsFather(const Transform& child, const Transform& father, InstanceID childLoadedFather, bool childPending)
{
    return childPending ? childLoadedFather == father.GetInstanceID() : child.GetParent() == &father;
}
} // namespace

// Looks at the private links of both ends on behalf of ResolveLoadedLinks.
struct TransformLoading
{
    static bool ListsChild(const Transform& father, const Transform& child)
    {
        // While the father still has unresolved links its list of IDs counts, since m_Children is
        // not filled in yet; afterwards the pointers count. This lets the two ends be resolved in
        // either order.
        if (father.m_HasLoadedLinks)
        {
            for (InstanceID id : father.m_LoadedChildren)
                if (id == child.GetInstanceID())
                    return true;
            return false;
        }
        for (const Transform* listed : father.m_Children)
            if (listed == &child)
                return true;
        return false;
    }
    // Whether walking up from the transform reaches it again.
    static bool ReachesItself(const Transform& transform)
    {
        // The walk would not end if a loop further up did not contain this transform.
        // ResolveLoadedLinks prevents that by cutting a loop as soon as its last link is set.
        for (const Transform* above = transform.m_Father; above != nullptr; above = above->m_Father)
            if (above == &transform)
                return true;
        return false;
    }
};

void Transform::ResolveLoadedLinks()
{
    // The flag makes repeated calls harmless: once the links are resolved, a later call leaves the
    // tree as it is.
    if (!m_HasLoadedLinks)
        return;
    const dynamic_array<InstanceID> children(std::move(m_LoadedChildren));
    const InstanceID loadedFather = m_LoadedFather;
    m_LoadedFather = kInstanceIDNone;
    // The answers below read the other ends' state, so this end stops being
    // pending only once they are taken.
    Transform* father = PPtr<Transform>::FromInstanceID(loadedFather).Get();
    // A father that is this transform itself, or that does not list it, is dropped, and the
    // transform becomes a root.
    if (father == this || (father != nullptr && !TransformLoading::ListsChild(*father, *this)))
        father = nullptr;
    dynamic_array<Transform*> linked(kMemTransform);
    for (InstanceID instanceID : children)
    {
        Transform* child = PPtr<Transform>::FromInstanceID(instanceID).Get();
        // Skips an ID that leads to no object, a transform listed as its own child, and a repeated
        // entry, which would otherwise get two places among the children.
        if (child == nullptr || child == this || std::find(linked.begin(), linked.end(), child) != linked.end())
            continue;
        if (NamesAsFather(*child, *this, child->m_LoadedFather, child->m_HasLoadedLinks))
            linked.push_back(child);
    }
    m_HasLoadedLinks = false;
    // Once a hierarchy exists its slots mirror the present links, so the loaded ones are
    // discarded; changing the pointers alone would break that match.
    if (m_TransformData.hierarchy != nullptr)
        return;
    m_Father = father;
    m_Children = std::move(linked);
    // A loop of parents would never reach a root: the link that closes it goes.
    if (m_Father != nullptr && TransformLoading::ReachesItself(*this))
    {
        // Say B already has A as its father and A now takes B as its own: going up from A leads
        // back to A. A is then removed from B's children and stays a root, with B still below it.
        auto& siblings = m_Father->m_Children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        m_Father = nullptr;
    }
}

Transform::~Transform()
{
    // A transform that has a hierarchy must go through PrepareForDestruction first, or a slot
    // would keep pointing at a deleted object.
    DebugAssert(m_TransformData.hierarchy == nullptr);
}

void Transform::Reset()
{
    Component::Reset();
    // Without a hierarchy the fields are the pose, and writing them directly avoids building one
    // for a plain reset.
    if (m_TransformData.hierarchy == nullptr)
    {
        m_LocalPosition = Vector3f::zero;
        m_LocalRotation = Quaternionf::identity();
        m_LocalScale = Vector3f::one;
        return;
    }
    SetLocalPosition(Vector3f::zero);
    SetLocalRotation(Quaternionf::identity());
    SetLocalScale(Vector3f::one);
}

void Transform::SetLocalValuesForLoading(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    if (m_TransformData.hierarchy != nullptr)
    {
        SetLocalPosition(position);
        SetLocalRotation(rotation);
        SetLocalScale(scale);
        return;
    }
    m_LocalPosition = position;
    // Loaded data need not hold a unit rotation: (0, 0, 0, 2) becomes identity, and a value too
    // short to normalise does too.
    m_LocalRotation = NormalizeRotationOrIdentity(rotation);
    m_LocalScale = scale;
}

void Transform::EnsureHierarchy()
{
    // Building starts at the root because one hierarchy covers the whole tree, so the relatives of
    // this transform get their slots at the same time.
    if (m_TransformData.hierarchy == nullptr)
        TransformInternal::BuildForTree(GetRoot());
}

TransformAccess Transform::GetTransformAccess()
{
    EnsureHierarchy();
    // Waits for work scheduled on this hierarchy, so that the caller may read and write its slots.
    // The returned access is outdated once the subtree moves to another hierarchy.
    SyncFence(m_TransformData.hierarchy->fence);
    return m_TransformData;
}

void Transform::PrepareForDestruction()
{
    if (m_TransformData.hierarchy != nullptr)
    {
        SyncFence(m_TransformData.hierarchy->fence);
        // Sent before any slot is touched, while the listeners can still find the subtree
        // complete.
        GetTransformHierarchyChangeDispatch().DispatchSelfAndAllChildren(m_TransformData, kHierarchyChangeDestroyed);
    }
    // Children left behind become roots.
    while (!m_Children.empty())
    {
        Transform* child = m_Children.back();
        m_Children.pop_back();
        // Detaching finds the parent through the slots, so it works although the child has already
        // left the child list. It has to run before this transform's own slot is freed below.
        if (child->m_TransformData.hierarchy != nullptr)
            TransformInternal::DetachToOwnHierarchy(*child);
        child->m_Father = nullptr;
        // The scene is stored at the root of a tree, and m_Father is still set here, so GetRoot
        // reaches the one this transform belonged to.
        child->m_Scene = GetRoot().m_Scene;
    }
    TransformHierarchy* h = m_TransformData.hierarchy;
    if (m_Father != nullptr)
    {
        TransformInternal::RemoveFromChildList(*m_Father, *this);
        if (h != nullptr)
        {
            // The parent's index has to be read first, because Unlink resets it to -1.
            TransformAccess parentAccess{h, h->parentIndices[m_TransformData.index]};
            TransformInternal::Unlink(*h, m_TransformData.index);
            // The children have moved out by now, so this slot is a leaf and freeing it alone is
            // enough.
            TH::FreeSlot(*h, m_TransformData.index);
            GetTransformHierarchyChangeDispatch().DispatchSelfAndParents(parentAccess, kHierarchyChangeChildRemoved);
        }
        m_Father = nullptr;
    }
    else
    {
        // The scene is told while the transform is still in its list of roots and m_Scene is still
        // set.
        if (m_Scene != nullptr && GetSceneServices().removeRootFromScene != nullptr)
            GetSceneServices().removeRootFromScene(*m_Scene, *this);
        m_SceneRootNode.RemoveFromList();
        m_Scene = nullptr;
        // This was a root whose children have their own hierarchies by now, so no other transform
        // uses this one.
        TH::Destroy(h);
    }
    // Clears the access that the destructor asserts to be empty.
    m_TransformData = TransformAccess();
    Component::PrepareForDestruction();
}

void Transform::TakeOverFrom(Transform& old)
{
    // A replacement used on its own before has a hierarchy of its own.
    if (m_TransformData.hierarchy != nullptr)
    {
        // The hierarchy thrown away below must belong to this transform alone; with relatives in
        // it, they would be left with dangling slots.
        DebugAssert(m_Father == nullptr && m_Children.empty());
        TH::Destroy(m_TransformData.hierarchy);
        m_TransformData = TransformAccess();
    }
    m_LocalPosition = old.m_LocalPosition;
    m_LocalRotation = old.m_LocalRotation;
    m_LocalScale = old.m_LocalScale;
    m_Father = old.m_Father;
    m_Children.clear();
    for (Transform* child : old.m_Children)
        m_Children.push_back(child);
    old.m_Children.clear();
    for (Transform* child : m_Children)
        child->m_Father = this;
    // The pointer is replaced where it stands, so the sibling order stays the same and no slot has
    // to be relinked.
    if (m_Father != nullptr)
        for (Transform*& sibling : m_Father->m_Children)
            if (sibling == &old)
                sibling = this;
    // The slot changes owner without moving: its index, links and listeners stay valid, and just
    // the back pointer has to be rewritten.
    m_TransformData = old.m_TransformData;
    if (m_TransformData.hierarchy != nullptr)
        m_TransformData.hierarchy->mainThreadOnlyTransformPointers[m_TransformData.index] = this;
    m_Scene = old.m_Scene;
    // The new node enters the list beside the old one before that one leaves, so a root keeps its
    // position in the scene.
    if (old.m_SceneRootNode.IsInList())
        old.m_SceneRootNode.InsertBefore(&m_SceneRootNode);
    old.m_SceneRootNode.RemoveFromList();
    // Left without links, slot or scene, the old transform can be destroyed without taking the
    // tree along.
    old.m_Father = nullptr;
    old.m_TransformData = TransformAccess();
    old.m_Scene = nullptr;
}

Transform& Transform::GetRoot()
{
    Transform* t = this;
    while (t->m_Father != nullptr)
        t = t->m_Father;
    return *t;
}

int Transform::GetDepth() const
{
    int depth = 0;
    for (const Transform* t = m_Father; t != nullptr; t = t->m_Father)
        ++depth;
    return depth;
}

// Starts at the transform itself, so it is true for `other` == this. SetParent depends on that to
// refuse a transform as its own parent.
bool Transform::IsChildOf(const Transform& other) const
{
    for (const Transform* t = this; t != nullptr; t = t->m_Father)
        if (t == &other)
            return true;
    return false;
}

bool Internal_IsChildOrSameTransform(const Transform& transform, const Transform& candidateAncestor)
{
    return transform.IsChildOf(candidateAncestor);
}

// On failure the exception is filled in only if the caller passed one; on success it is left
// untouched.
Transform* Transform::GetChild(int index, TransformScriptException* exception) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_Children.size())
    {
        if (exception != nullptr)
        {
            exception->exceptionClass = "VeltoEngine.VeltoException";
            exception->message = "Transform child out of bounds";
        }
        return nullptr;
    }
    return m_Children[index];
}

// A root answers 0, as it has no list of siblings here to search.
int Transform::GetSiblingIndex() const
{
    if (m_Father == nullptr)
        return 0;
    const dynamic_array<Transform*>& siblings = m_Father->m_Children;
    for (size_t c = 0; c < siblings.size(); ++c)
        if (siblings[c] == this)
            return static_cast<int>(c);
    return 0;
}

void Transform::SetSiblingIndex(int index, bool notify)
{
    if (m_Father == nullptr)
        return;
    dynamic_array<Transform*>& siblings = m_Father->m_Children;
    int last = static_cast<int>(siblings.size()) - 1;
    // With three children the range is 0 to 2, so -5 becomes 0 and 99 becomes 2.
    int target = index < 0 ? 0 : (index > last ? last : index);
    int current = GetSiblingIndex();
    if (target == current)
        return;
    // The target is the index in the finished list, which is why removal comes first: moving A to
    // 2 in A, B, C leaves B, C and then gives B, C, A.
    siblings.erase(siblings.begin() + current);
    siblings.insert(siblings.begin() + target, this);

    if (m_TransformData.hierarchy != nullptr)
    {
        TransformHierarchy& h = *m_TransformData.hierarchy;
        SyncFence(h.fence);
        int32_t self = m_TransformData.index;
        // Read before Unlink clears it, as LinkAfter needs the same parent again.
        int32_t parent = h.parentIndices[self];
        TransformInternal::Unlink(h, self);
        // The list already has the new order, so the entry before the target is the new left
        // neighbour, and the subtree belongs after that neighbour's last descendant. A first child
        // follows the parent directly.
        int32_t previous = target == 0 ? parent : TH::LastDescendant(h, siblings[target - 1]->m_TransformData.index);
        TransformInternal::LinkAfter(h, self, parent, previous);
        // The pose does not change, so systems that watch just position, rotation or scale are not
        // marked.
        uint64_t mask = GetTransformChangeDispatch().GetInterestMask(kTransformChangeSiblingOrder) | h.systemMaskAny;
        TH::MarkChanged(h, self, mask, mask);
        GetTransformChangeDispatch().QueueChangedHierarchy(h);
    }
    if (notify)
        SendToGameObjectOf(m_Father, kOnTransformChildrenChanged);
}

bool Transform::SetParent(Transform* newParent, SetParentMode mode)
{
    // Having the wanted parent already counts as success and sends nothing, even for an object
    // that is being destroyed.
    if (newParent == m_Father)
        return true;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->IsDestroying())
    {
        ErrorStringObject(
            Format("Cannot set the parent of the GameObject '%s' while it is being destroyed.", gameObject->GetName()).c_str(),
            gameObject->GetInstanceID());
        return false;
    }
    if (newParent != nullptr && newParent->GetGameObjectPtr() != nullptr && newParent->GetGameObject().IsDestroying())
    {
        ErrorStringObject(Format("Cannot set the parent of the GameObject '%s' while its new parent '%s' is being destroyed",
                                 GameObjectNameOf(this), GameObjectNameOf(newParent))
                              .c_str(),
                          GetGameObjectInstanceID());
        return false;
    }
    // The old parent is asked first, so when both are activating the error names the old one.
    Transform* activating = IsGameObjectOfTransformActivating(m_Father)    ? m_Father
                            : IsGameObjectOfTransformActivating(newParent) ? newParent
                                                                           : nullptr;
    if (activating != nullptr)
    {
        ErrorStringObject(
            Format("Cannot set the parent of the GameObject '%s' while activating or deactivating the parent GameObject '%s'.",
                   GameObjectNameOf(this), GameObjectNameOf(activating))
                .c_str(),
            GetGameObjectInstanceID());
        return false;
    }
    // Covers both the transform itself and its descendants. It runs before any state changes,
    // since a cycle would make walks such as GetRoot endless.
    if (newParent != nullptr && newParent->IsChildOf(*this))
        return false;

    // Both trees get their slots built and their fences waited on before the slots are read or
    // relinked.
    TransformAccess self = GetTransformAccess();
    if (newParent != nullptr)
        newParent->GetTransformAccess();
    Vector3f worldPosition;
    Quaternionf worldRotation;
    // The world pose is taken while the old parent still applies; once the slot is relinked it can
    // no longer be computed.
    CalculateGlobalPositionAndRotation(*self.hierarchy, self.index, worldPosition, worldRotation);
    Matrix4x4f worldMatrix = CalculateGlobalMatrix(*self.hierarchy, self.index);
    bool wasActive = gameObject != nullptr && gameObject->IsActive();
    Transform* oldParent = m_Father;
    Transform& oldRoot = GetRoot();
    Scene* oldScene = oldRoot.m_Scene;

    SendToHierarchyOf(*this, kOnBeforeTransformParentChanged);

    // The message handlers may have moved things; take the current state.
    oldParent = m_Father;
    // A handler may have set this very parent already, in which case there is nothing left to
    // move.
    if (newParent == oldParent)
        return true;
    TransformHierarchy* oldHierarchy = m_TransformData.hierarchy;
    if (oldParent != nullptr)
    {
        // Taken before Unlink, which clears the parent index; the dispatch below starts from the
        // old parent.
        TransformAccess oldParentAccess{oldHierarchy, oldHierarchy->parentIndices[m_TransformData.index]};
        TransformInternal::RemoveFromChildList(*oldParent, *this);
        TransformInternal::Unlink(*oldHierarchy, m_TransformData.index);
        GetTransformHierarchyChangeDispatch().DispatchSelfAndParents(oldParentAccess, kHierarchyChangeChildRemoved);
    }
    else
    {
        if (m_Scene != nullptr && GetSceneServices().removeRootFromScene != nullptr)
            GetSceneServices().removeRootFromScene(*m_Scene, *this);
        m_SceneRootNode.RemoveFromList();
        m_Scene = nullptr;
    }

    m_Father = newParent;
    bool movedHierarchy = false;
    if (newParent != nullptr)
    {
        newParent->m_Children.push_back(this);
        TransformHierarchy* target = newParent->m_TransformData.hierarchy;
        // Within one hierarchy relinking is enough and the slot numbers stay the same. Between
        // two, the slots are copied and each transform of the subtree gets a new access.
        if (target == oldHierarchy)
            TransformInternal::LinkAsLastChild(*target, m_TransformData.index, newParent->m_TransformData.index);
        else
        {
            TransformInternal::MoveSubtree(*this, *target, newParent->m_TransformData.index);
            movedHierarchy = true;
        }
    }
    else
    {
        // Sized for the transform and its descendants, as nothing else goes into the new
        // hierarchy.
        TransformHierarchy* own = TH::Create(static_cast<uint32_t>(oldHierarchy->descendantCounts[m_TransformData.index] + 1));
        TransformInternal::MoveSubtree(*this, *own, -1);
        movedHierarchy = true;
    }
    // A former root took its whole tree along, so its old hierarchy is empty now. It cannot be the
    // target as well, because a new parent inside the same tree was refused above.
    if (oldParent == nullptr)
        TH::Destroy(oldHierarchy);

    if (mode == kWorldPositionStays)
    {
        TransformHierarchy& h = *m_TransformData.hierarchy;
        int32_t index = m_TransformData.index;
        int32_t parentIndex = h.parentIndices[index];
        Quaternionf local = worldRotation;
        Vector3f localPosition = worldPosition;
        Matrix4x4f localMatrix = worldMatrix;
        if (parentIndex >= 0)
        {
            localPosition = InverseTransformPointInHierarchy(h, parentIndex, worldPosition);
            // Removes the parent's rotation and then applies the mirroring of the negative scales
            // above. Under a parent scaled (-1, 1, 1), a world turn of -90 degrees about y becomes
            // a local turn of 90.
            local = MirrorRotationBySigns(Inverse(CalculateGlobalRotation(h, parentIndex)) * worldRotation,
                                          CalculateGlobalScaleSigns(h, parentIndex, true));
            Matrix4x4f parentInverse;
            Matrix4x4f::InvertFull(CalculateGlobalMatrix(h, parentIndex), parentInverse);
            MultiplyMatrices4x4(&parentInverse, &worldMatrix, &localMatrix);
        }
        local = NormalizeRotationOrIdentity(local);
        Matrix3x3f rotationMatrix;
        QuaternionToMatrix3x3(local, rotationMatrix);
        // The local matrix is rotation times scale, so multiplying by the transposed rotation
        // leaves the scale on the diagonal: a world scale of 2 under an unscaled parent gives 2.
        // Any shear ends up off the diagonal and is dropped, so below a turned, unevenly scaled
        // parent the world shape may change a little or a lot.
        Matrix3x3f scaleMatrix = rotationMatrix.Transpose() * Matrix3x3f::FromMatrix4x4(localMatrix);
        h.localPositions[index] = Vector4f(localPosition, 0.0f);
        h.localRotations[index] = local;
        h.localScales[index] = Vector4f(scaleMatrix(0, 0), scaleMatrix(1, 1), scaleMatrix(2, 2), 0.0f);
        // The stored type is derived from the scale just written and has to follow it.
        TH::UpdateLocalTransformType(h, index);
    }
    uint32_t extraKinds = kTransformChangeParent;
    if (movedHierarchy)
        extraKinds |= kTransformChangeHierarchyEntered;
    // Marked in both modes: where the world pose stays the local values change, and where the
    // local ones stay the world pose may.
    TransformInternal::MarkTRSChanged(m_TransformData, extraKinds);
    // Listeners hear of the new slots before they hear of the new parent, so an access kept from
    // before can be renewed first.
    if (movedHierarchy)
        GetTransformHierarchyChangeDispatch().DispatchSelfAndAllChildren(m_TransformData, kHierarchyChangeStorageRebuilt);
    GetTransformHierarchyChangeDispatch().DispatchSelfAndAllChildren(m_TransformData, kHierarchyChangeParent);

    if (newParent == nullptr)
    {
        // A transform that becomes a root stays in the scene of the tree it left, which was noted
        // before the first message went out.
        m_Scene = oldScene;
        if (m_Scene != nullptr && GetSceneServices().addRootToScene != nullptr)
            GetSceneServices().addRootToScene(*m_Scene, *this);
    }
    Scene* newScene = GetRoot().m_Scene;
    if (gameObject != nullptr)
    {
        // The cached state still reflects the old parent, so it is dropped before the update
        // compares the new state with `wasActive`.
        gameObject->InvalidateActiveCache();
        gameObject->UpdateActivationAfterParentChange(wasActive);
    }

    // Sent after links, pose, scene and activation are in place, so handlers see the finished
    // move.
    SendToHierarchyOf(*this, kOnTransformParentChanged);
    SendToGameObjectOf(oldParent, kOnTransformChildrenChanged);
    SendToGameObjectOf(newParent, kOnTransformChildrenChanged);

    // Compares the scenes of the two roots, so a move within one scene sends none of the notices
    // below.
    if (newScene != oldScene && gameObject != nullptr)
    {
        GetTransformHierarchyChangeDispatch().DispatchSelfAndAllChildren(m_TransformData, kHierarchyChangeScene);
        if (GetSceneServices().onGameObjectChangedScene != nullptr)
            GetSceneServices().onGameObjectChangedScene(*gameObject, newScene, oldScene);
        // The callback gets the no-scene handle when there was no old scene or when no service is
        // set to supply handles.
        SceneHandle oldHandle =
            oldScene != nullptr && GetSceneServices().getSceneHandle != nullptr ? GetSceneServices().getSceneHandle(*oldScene) : kSceneHandleNone;
        GetGlobalCallbacks().gameObjectChangedScene.Invoke(gameObject, oldHandle);
    }
    return true;
}

Scene* Transform::GetScene()
{
    return GetRoot().m_Scene;
}

SceneHandle Transform::GetSceneHandle()
{
    Scene* scene = GetScene();
    // The scene services are optional hooks; without the handle hook the answer is the same as for
    // a transform in no scene.
    if (scene == nullptr || GetSceneServices().getSceneHandle == nullptr)
        return kSceneHandleNone;
    return GetSceneServices().getSceneHandle(*scene);
}
