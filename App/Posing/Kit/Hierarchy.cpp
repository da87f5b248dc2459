/*
 * Answers questions about the transform tree by walking parent links upward: whether one transform
 * lies above another, which ancestors lie between two, and which ancestor a group shares.
 * IsAncestor is the base test, used by the bone chain check, the common parent lookup and the
 * shared ancestor search. It answers true when either side is missing, so code that must not
 * accept a missing transform has to test for that first. The shared ancestor search reports
 * missing input to the log, while the helpers either raise on null or give a plain answer.
 */
#include "App/Posing/Kit/Hierarchy.h"

#include <string>

#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Vector.h"

namespace Posing
{
using managed::Ref;
using VeltoEngine::Transform;

namespace
{
// Callers use the returned reference at once, so this relies on the raise not returning.
const TransformArray& CheckedTransforms(TransformArray* transforms)
{
    if (transforms == nullptr)
        managed::RaiseNullReferenceException();
    return *transforms;
}

bool SameTransform(Transform* a, Transform* b)
{
    return VeltoEngine::Object::op_Equality(a, b);
}

void LogWarningText(const char* text)
{
    VeltoEngine::Debug::LogWarning(managed::String::Create(text).Get());
}
} // namespace

Ref<Transform> TransformOf(VeltoEngine::Component* component)
{
    // Checked before the call so that a null component raises the managed failure instead of being
    // dereferenced.
    if (component == nullptr)
        managed::RaiseNullReferenceException();
    return managed::Cast<Transform>(component->get_transform().Get());
}

void BoneChain::Describe(managed::ClassBuilder<BoneChain>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "BoneChain", kAppAssembly).Flags(kTypeSealed | kTypeAbstract);
    d.Method<&BoneChain::IsContiguous>("IsContiguous", kMethodPublic | kMethodStatic).Params({"bones"});
}
MANAGED_CLASS_DEFINE(BoneChain)

bool BoneChain::IsContiguous(TransformArray* bones)
{
    const TransformArray& checked = CheckedTransforms(bones);
    // Starts at the second bone, so an empty array or a single bone passes. Neighbours need not be
    // parent and child: hip, knee, ankle passes with further transforms between them.
    for (int32_t i = 1; i < checked.GetLength(); ++i)
        if (!HierarchyUtility::IsAncestor(checked[i].Get(), checked[i - 1].Get()))
            return false;
    return true;
}

void HierarchyUtility::Describe(managed::ClassBuilder<HierarchyUtility>& d)
{
    using namespace managed;
    const uint32_t kStatic = kMethodPublic | kMethodStatic;
    d.Name(kPosingNamespace, "HierarchyUtility", kAppAssembly).Flags(kTypeSealed | kTypeAbstract);
    d.Method<&HierarchyUtility::IsAncestor>("IsAncestor", kStatic).Params({"transform", "ancestor"});
    d.Method<&HierarchyUtility::FindDuplicate>("FindDuplicate", kStatic).Params({"transforms"});
    d.Method<&HierarchyUtility::IsSelfOrChild>("IsSelfOrChild", kStatic).Params({"transform", "other"});
    d.Method<&HierarchyUtility::AppendAncestors>("AppendAncestors", kStatic).Params({"transform", "blocker", "list"});
    d.Method<&HierarchyUtility::FindAncestorWithChildren>("FindAncestorWithChildren", kStatic).Params({"transform", "minChildCount"});
    d.Method<&HierarchyUtility::GetFirstCommonParent>("GetFirstCommonParent", kStatic).Params({"transform", "other"});
}
MANAGED_CLASS_DEFINE(HierarchyUtility)

bool HierarchyUtility::IsAncestor(Transform* transform, Transform* ancestor)
{
    Ref<Transform> current(transform);
    for (;;)
    {
        // Decides only on the first pass: afterwards current is a parent already found present,
        // and ancestor does not change.
        if (!IsPresent(current.Get()) || !IsPresent(ancestor))
            return true;
        Ref<Transform> parent = current->get_parent();
        if (!IsPresent(parent.Get()))
            return false;
        if (SameTransform(parent.Get(), ancestor))
            return true;
        current = parent;
    }
}

// Compares each pair, so the cost grows with the square of the length. The lowest index that has a
// match wins: for A, B, B, A the answer is A.
Ref<Transform> HierarchyUtility::FindDuplicate(TransformArray* transforms)
{
    const TransformArray& checked = CheckedTransforms(transforms);
    const int32_t length = checked.GetLength();
    for (int32_t i = 0; i < length; ++i)
        for (int32_t j = 0; j < length; ++j)
            if (i != j && SameTransform(checked[i].Get(), checked[j].Get()))
                return checked[i];
    return nullptr;
}

bool HierarchyUtility::IsSelfOrChild(Transform* transform, Transform* other)
{
    // Comes before the null check, so two null arguments answer true and only a null transform
    // with a different other raises.
    if (SameTransform(transform, other))
        return true;
    if (transform == nullptr)
        managed::RaiseNullReferenceException();
    Ref<TransformArray> children = transform->GetComponentsInChildren<Transform>();
    for (const Ref<Transform>& child : *children)
        if (SameTransform(other, child.Get()))
            return true;
    return false;
}

// Walks from the parent up to the blocker or the root, so new entries run from the nearest
// ancestor to the farthest, after those already in the list. If the blocker is not above
// transform, the walk goes on to the root.
void HierarchyUtility::AppendAncestors(Transform* transform, Transform* blocker, Ref<TransformArray>& list)
{
    if (transform == nullptr)
        managed::RaiseNullReferenceException();
    Ref<Transform> current(transform);
    Ref<Transform> blockerRef(blocker);
    for (;;)
    {
        Ref<Transform> parent = current->get_parent();
        if (!IsPresent(parent.Get()) || SameTransform(parent.Get(), blocker))
            return;
        const VeltoEngine::Vector3 parentPosition = parent->get_position();
        // The first comparison is with the direct child on the path, even if that child was itself
        // left out. With transform at 0, parents at 0 and 1 and the blocker at 2, only the parent
        // at 1 is added.
        if (parentPosition != current->get_position() && parentPosition != blockerRef->get_position())
        {
            // A null list counts as empty, and stays null if no ancestor qualifies.
            const int32_t length = list ? list->GetLength() : 0;
            Ref<TransformArray> grown = managed::NewArray<Ref<Transform>>(length + 1);
            for (int32_t i = 0; i < length; ++i)
                (*grown)[i] = (*list)[i];
            (*grown)[length] = parent;
            // The caller's reference now points to a new array; other holders of the old one do
            // not see the added entry.
            list = grown;
        }
        current = parent;
    }
}

// The search begins at the parent, so transform's own child count is never considered. A parent
// has at least the child the walk came from, so a minChildCount of 1 or less gives the direct
// parent.
Ref<Transform> HierarchyUtility::FindAncestorWithChildren(Transform* transform, int32_t minChildCount)
{
    Ref<Transform> current(transform);
    for (;;)
    {
        if (!IsPresent(current.Get()))
            return nullptr;
        Ref<Transform> parent = current->get_parent();
        if (!IsPresent(parent.Get()))
            return nullptr;
        if (parent->get_childCount() >= minChildCount)
            return parent;
        current = parent;
    }
}

// The result lies strictly above both. For root, hip, knee in one line, knee and hip give root,
// because hip is not its own ancestor. If other has no parent the answer is null.
Ref<Transform> HierarchyUtility::GetFirstCommonParent(Transform* transform, Transform* other)
{
    Ref<Transform> current(transform);
    for (;;)
    {
        if (!IsPresent(current.Get()) || !IsPresent(other))
            return nullptr;
        Ref<Transform> parent = current->get_parent();
        if (!IsPresent(parent.Get()) || !IsPresent(other->get_parent().Get()))
            return nullptr;
        if (IsAncestor(other, parent.Get()))
            return parent;
        current = parent;
    }
}

void AncestorSearch::Describe(managed::ClassBuilder<AncestorSearch>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "AncestorSearch", kAppAssembly);
    d.Method<&AncestorSearch::FindSharedAncestor>("FindSharedAncestor", kMethodPublic).Params({"transforms"});
    d.Method<&AncestorSearch::IsSharedAncestor>("IsSharedAncestor", kMethodPublic).Params({"candidate", "transforms"});
    d.Method<&AncestorSearch::FindSharedAncestorFrom>("FindSharedAncestorFrom", kMethodPublic).Params({"start", "transforms"});
}
MANAGED_CLASS_DEFINE(AncestorSearch)

bool AncestorSearch::CheckTransformArray(TransformArray* transforms)
{
    if (transforms == nullptr)
    {
        LogWarningText(KitTexts::kNullTransformArray);
        return false;
    }
    if (transforms->GetLength() == 0)
    {
        LogWarningText(KitTexts::kEmptyTransformArray);
        return false;
    }
    return true;
}

// Accepts a candidate that is above each element or is that element itself. The two finders check
// the array before calling this; in a direct call an empty array answers true.
bool AncestorSearch::IsSharedAncestor(Transform* candidate, TransformArray* transforms)
{
    if (!IsPresent(candidate))
    {
        LogWarningText(KitTexts::kNullCandidate);
        return false;
    }
    const TransformArray& checked = CheckedTransforms(transforms);
    for (int32_t i = 0; i < checked.GetLength(); ++i)
    {
        Transform* element = checked[i].Get();
        // Must come before IsAncestor, which would answer true for a missing element and let any
        // candidate pass.
        if (!IsPresent(element))
        {
            const std::string text = std::string(KitTexts::kNullElementBefore) + std::to_string(i) + KitTexts::kNullElementAfter;
            VeltoEngine::Debug::Log(managed::String::Create(text).Get());
            return false;
        }
        if (HierarchyUtility::IsAncestor(element, candidate))
            continue;
        if (!SameTransform(element, candidate))
            return false;
    }
    return true;
}

// Tries the elements first, so a group holding its own top, such as spine and hand, answers spine.
// Two hands under one spine match neither element, and the walk up from the first hand finds the
// spine.
Ref<Transform> AncestorSearch::FindSharedAncestor(TransformArray* transforms)
{
    if (!CheckTransformArray(transforms))
        return nullptr;
    for (const Ref<Transform>& element : *transforms)
    {
        if (!IsPresent(element.Get()))
            return nullptr;
        if (IsSharedAncestor(element.Get(), transforms))
            return element;
    }
    return FindSharedAncestorFrom((*transforms)[0].Get(), transforms);
}

Ref<Transform> AncestorSearch::FindSharedAncestorFrom(Transform* start, TransformArray* transforms)
{
    Ref<Transform> current(start);
    for (;;)
    {
        if (!IsPresent(current.Get()))
        {
            LogWarningText(KitTexts::kNullCandidate);
            return nullptr;
        }
        // Repeated here because this method is public and can be entered without
        // FindSharedAncestor's check.
        if (!CheckTransformArray(transforms))
            return nullptr;
        if (IsSharedAncestor(current.Get(), transforms))
            return current;
        Ref<Transform> parent = current->get_parent();
        // Running out of parents means the group shares no ancestor on this path; unlike a missing
        // start, that is answered without a warning.
        if (!IsPresent(parent.Get()))
            return nullptr;
        current = parent;
    }
}
} // namespace Posing
