#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Generics.h"
#include "ScriptingApi/Core/Object.h"
#include "ScriptingApi/Core/Transform.h"

// Tests of the bone hierarchy. Every comparison is the engine's object
// equality: a transform whose native part was destroyed counts as missing.
namespace Posing
{
using TransformArray = VeltoEngine::ArrayOf<VeltoEngine::Transform>;

// Present by the engine's equality (a destroyed object is missing).
inline bool IsPresent(VeltoEngine::Object* object)
{
    return VeltoEngine::Object::op_Implicit(object);
}

// A component's transform, typed.
managed::Ref<VeltoEngine::Transform> TransformOf(VeltoEngine::Component* component);

class BoneChain final : public managed::Object
{
    MANAGED_CLASS(BoneChain, managed::Object)

public:
    // Each bone has the one before it among its ancestors; a missing bone
    // passes. A null array raises the null-reference failure.
    static bool IsContiguous(TransformArray* bones);
};

class HierarchyUtility final : public managed::Object
{
    MANAGED_CLASS(HierarchyUtility, managed::Object)

public:
    // True when either is missing; a transform is never its own ancestor.
    static bool IsAncestor(VeltoEngine::Transform* transform, VeltoEngine::Transform* ancestor);
    // The first element that occurs twice; two missing elements count as
    // equal (and give null).
    static managed::Ref<VeltoEngine::Transform> FindDuplicate(TransformArray* transforms);
    // Other is transform or one of its active descendants.
    static bool IsSelfOrChild(VeltoEngine::Transform* transform, VeltoEngine::Transform* other);
    // Appends each ancestor below the blocker to the caller's array, growing
    // it by one each time; ancestors that sit on their child or on the
    // blocker are left out.
    static void AppendAncestors(VeltoEngine::Transform* transform, VeltoEngine::Transform* blocker, managed::Ref<TransformArray>& list);
    static managed::Ref<VeltoEngine::Transform> FindAncestorWithChildren(VeltoEngine::Transform* transform, int32_t minChildCount);
    static managed::Ref<VeltoEngine::Transform> GetFirstCommonParent(VeltoEngine::Transform* transform, VeltoEngine::Transform* other);
};

// Looks for the transform that all of a set descend from. Bad input is
// reported to the log (never raised) and answers null or false.
class AncestorSearch final : public managed::Object
{
    MANAGED_CLASS(AncestorSearch, managed::Object)

public:
    managed::Ref<VeltoEngine::Transform> FindSharedAncestor(TransformArray* transforms);
    bool IsSharedAncestor(VeltoEngine::Transform* candidate, TransformArray* transforms);
    managed::Ref<VeltoEngine::Transform> FindSharedAncestorFrom(VeltoEngine::Transform* start, TransformArray* transforms);

private:
    // False (after its warning) for a null or empty array.
    static bool CheckTransformArray(TransformArray* transforms);
};
} // namespace Posing
