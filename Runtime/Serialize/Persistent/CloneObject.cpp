/*
 * Clones in two phases, because a reference can point at an object that is copied later. The first
 * phase makes all copies, with references still naming the sources, and notes each pair of source
 * and copy id in CloneState. The second remaps every copy through the finished table, then names
 * and places the root, activates the game objects and awakens the whole batch through an
 * AwakeQueue.
 */
#include "Runtime/Serialize/Persistent/CloneObject.h"

#include <algorithm>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/File/MemoryCacher.h"
#include "Runtime/Serialize/Persistent/AwakeQueue.h"
#include "Runtime/Serialize/Persistent/RemapFunctors.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/CoreString.h"

namespace
{

// Gathered while copying and used up by the later steps: the id pairs, the new objects in creation
// order, and the copies to activate.
struct CloneState
{
    RemapFunctorTempRemapTable::Table table{kMemTempAlloc};
    dynamic_array<Object*> clones{kMemTempAlloc};
    dynamic_array<GameObject*> activate{kMemTempAlloc};
};

// Fields through the binary transfers without file identifiers, so references
// keep the source's instance ids until the remap.
void CopyFields(Object& source, Object& destination, TransferFlags flags)
{
    BlockMemoryCacheWriter cache(kMemTempAlloc);
    StreamBinaryWriter writer(flags);
    writer.GetCachedWriter().InitWrite(cache);
    source.DispatchTransferWrite(writer);
    // The write position is the number of bytes written. It bounds the read, so the reader doesn't
    // run on into the unused rest of the last block.
    const uint64_t size = writer.GetCachedWriter().GetPosition();
    writer.GetCachedWriter().CompleteWriting();
    MemoryCacherReadBlocks blocks(cache.GetBlocks(), static_cast<int32_t>(size), BlockMemoryCacheWriter::kBlockSize);
    StreamBinaryReader reader(flags, destination.GetMemoryLabel());
    reader.GetCachedReader().InitRead(blocks, 0, size);
    destination.DispatchTransferRead(reader);
    reader.GetCachedReader().End();
}

// Answers null when no instance can be created; nothing is recorded then, so the later steps don't
// see the object.
Object* MakeCopy(Object& source, CloneState& state, TransferFlags flags)
{
    Object* copy = Object::CreateInstanceOfType(nullptr, source.GetType(), kInstanceIDNone, source.GetMemoryLabel());
    if (copy == nullptr)
        return nullptr;
    if (GetCloneManagedClassServices().copyClass != nullptr)
        GetCloneManagedClassServices().copyClass(source, *copy);
    CopyFields(source, *copy, flags);
    state.table.push_back({source.GetInstanceID(), copy->GetInstanceID()});
    state.clones.push_back(copy);
    return copy;
}

// Works depth first: a game object, its components, then its children. The parent copy is null for
// the root, which is therefore not attached to anything here.
GameObject* CloneGameObjectTree(GameObject& source, Transform* parentCopy, CloneState& state)
{
    GameObject* copy = static_cast<GameObject*>(MakeCopy(source, state, kNoTransferFlags));
    if (copy == nullptr)
        return nullptr;
    copy->SetName(source.GetName());
    copy->SetLayer(static_cast<uint32_t>(source.GetLayer()));
    copy->SetTag(source.GetTag());
    for (size_t i = 0; i < source.GetComponentCount(); ++i)
    {
        Component& component = source.GetComponentAtIndex(i);
        Object* componentCopy = MakeCopy(component, state, kIgnoreGameObjectField);
        // A component that could not be copied is left out and the rest go on.
        if (componentCopy != nullptr)
            copy->AddComponentInternal(static_cast<Component*>(componentCopy));
    }
    Transform* transform = source.GetTransformPtr();
    Transform* transformCopy = copy->GetTransformPtr();
    if (transform != nullptr && transformCopy != nullptr)
    {
        // Attached before the local values are set, since those are relative to the new parent.
        if (parentCopy != nullptr)
            transformCopy->SetParent(parentCopy, kLocalPositionStays);
        transformCopy->SetLocalPosition(transform->GetLocalPosition());
        transformCopy->SetLocalRotation(transform->GetLocalRotation());
        transformCopy->SetLocalScale(transform->GetLocalScale());
        // The copies join the copied parent and not the source, so the child list walked here does
        // not change during the recursion.
        for (Transform* child : transform->GetChildren())
        {
            if (child->GetGameObjectPtr() != nullptr)
                CloneGameObjectTree(child->GetGameObject(), transformCopy, state);
        }
    }
    // Added after the children, so for an active root A with an active child B the list reads B,
    // A. A source that is switched off itself is not listed, and its copy isn't activated.
    if (source.IsSelfActive())
        state.activate.push_back(copy);
    return copy;
}

Object* CloneWithPlacement(Object& original, const Vector3f* position, const Quaternionf* rotation)
{
    CloneState state;
    GameObject* root = nullptr;
    // A component is copied by way of its game object. One without a game object is copied alone,
    // like any other object.
    if (original.IsDerivedFrom<GameObject>())
        root = static_cast<GameObject*>(&original);
    else if (original.IsDerivedFrom<Component>())
        root = static_cast<Component&>(original).GetGameObjectPtr();

    Object* rootCopy = root != nullptr ? CloneGameObjectTree(*root, nullptr, state) : MakeCopy(original, state, kNoTransferFlags);
    if (rootCopy == nullptr)
        return nullptr;
    // MakeCopy appends pairs in tree order, so the sort has to wait for the last copy and come
    // before the remap.
    std::sort(state.table.begin(), state.table.end());
    RemapFunctorTempRemapTable remap(state.table);
    for (Object* copy : state.clones)
    {
        PPtrRemapTransfer transfer(kNoTransferFlags, true);
        transfer.SetGenerateIDFunctor(&remap);
        copy->DispatchTransferRemapPPtrs(transfer);
        copy->SetHideFlags(kHideFlagsNone);
    }
    rootCopy->SetName((core::string(original.GetName()) + "(Clone)").c_str());
    // Kept as an id because an awake may destroy the copy. For a component the table leads to that
    // component's copy, whereas rootCopy is the game object.
    const InstanceID result = RemapFunctorTempRemapTable(state.table).GenerateInstanceID(original.GetInstanceID(), kNoFieldMetaFlags);

    // Done before activation and awake, so both already see the final placement. A root means
    // rootCopy is a game object, which makes the cast valid.
    if (root != nullptr && (position != nullptr || rotation != nullptr))
    {
        Transform& transform = static_cast<GameObject*>(rootCopy)->GetTransform();
        if (position != nullptr)
            transform.SetPosition(*position);
        if (rotation != nullptr)
            transform.SetRotation(*rotation);
    }
    for (GameObject* gameObject : state.activate)
        gameObject->Activate();
    AwakeQueue queue(kMemTempAlloc);
    // Parents precede their children here, and the queue keeps that order within each list except
    // the script behaviours'.
    for (Object* copy : state.clones)
        queue.Add(*copy);
    queue.AwakeAllInScriptOrder(kAwakeCreatedFromCode);
    return PPtrBase::Resolve(result);
}
} // namespace

Object* CloneObject(Object& original)
{
    return CloneWithPlacement(original, nullptr, nullptr);
}

Object* InstantiateObject(Object& original, const Vector3f* position, const Quaternionf* rotation)
{
    return CloneWithPlacement(original, position, rotation);
}
