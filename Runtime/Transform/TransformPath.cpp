/*
 * Resolves slash-separated name paths to transforms and builds such paths from transforms. The
 * relative lookup walks down from a start transform and uses the path from the front. The lookup
 * over active objects takes each listed object as a candidate for the last name and checks upwards
 * through its parents. Building a path climbs the same parent links, and the object-level helpers
 * wrap that for game objects and components. Names come from one helper, so a transform without a
 * game object counts as having an empty name.
 */
#include <cstring>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"

// Paths of names through the transform hierarchy.

namespace
{
// Bounds the recursion in FindRelativeRecursive. Empty segments and ".." count as steps too, so a
// very long path ends in null instead of exhausting the stack.
constexpr int kMaxPathDepth = 2000;

const char* TransformNameForPath(const Transform& transform)
{
    GameObject* gameObject = transform.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetName() : "";
}

// The segment is a slice of a longer path, not a terminated string. For "Arm/Hand" with length 3,
// the name "Armor" passes strncmp but fails on name[3]; a shorter name such as "Ar" already fails
// in strncmp, so name[length] is never read past its end.
bool SegmentEquals(const char* name, const char* segment, size_t length)
{
    return std::strncmp(name, segment, length) == 0 && name[length] == '\0';
}

Transform* FindRelativeRecursive(Transform& transform, const char* path, bool isActiveOnly, int depth)
{
    if (depth > kMaxPathDepth)
        return nullptr;
    if (*path == '\0')
        return &transform;
    const char* slash = std::strchr(path, '/');
    size_t length = slash != nullptr ? static_cast<size_t>(slash - path) : std::strlen(path);
    const char* rest = slash != nullptr ? slash + 1 : path + length;
    // Empty segments are skipped, so "a//b" acts as "a/b" and "a/" as "a". No name has been
    // matched yet, hence isActiveOnly is passed on unchanged.
    if (length == 0)
        return FindRelativeRecursive(transform, rest, isActiveOnly, depth + 1);
    if (length == 2 && path[0] == '.' && path[1] == '.')
    {
        // Going above a root gives null.
        Transform* parent = transform.GetParent();
        return parent != nullptr ? FindRelativeRecursive(*parent, rest, false, depth + 1) : nullptr;
    }
    for (size_t c = 0; c < transform.GetChildrenCount(); ++c)
    {
        Transform& child = transform.GetChild(c);
        // The active filter applies only to the first name matched; deeper calls pass false. The
        // null test must come first because GetGameObject is dereferenced right after it.
        if (isActiveOnly && (child.GetGameObjectPtr() == nullptr || !child.GetGameObject().IsActive()))
            continue;
        if (!SegmentEquals(TransformNameForPath(child), path, length))
            continue;
        // Siblings may share a name. If the first "Arm" has no "Hand", the loop goes on and tries
        // the next "Arm".
        if (Transform* found = FindRelativeRecursive(child, rest, false, depth + 1))
            return found;
    }
    return nullptr;
}

// Whether the path's names, read from the end, are the transform's and its
// parents' names; a rooted path must end at a root.
bool PathEndsAtTransform(Transform& transform, const char* path, bool rooted)
{
    // The entries point into the caller's path and are not copies, so each needs its length beside
    // it.
    dynamic_array<const char*> segments(kMemTempAlloc);
    dynamic_array<size_t> lengths(kMemTempAlloc);
    const char* cursor = path;
    while (true)
    {
        const char* slash = std::strchr(cursor, '/');
        size_t length = slash != nullptr ? static_cast<size_t>(slash - cursor) : std::strlen(cursor);
        segments.push_back(cursor);
        lengths.push_back(length);
        if (slash == nullptr)
            break;
        cursor = slash + 1;
    }
    Transform* current = &transform;
    for (size_t k = segments.size(); k-- > 0;)
    {
        // Running out of parents while names remain is a mismatch.
        if (current == nullptr || !SegmentEquals(TransformNameForPath(*current), segments[k], lengths[k]))
            return false;
        current = current->GetParent();
    }
    // For C under B under A, "B/C" matches only when not rooted; "A/B/C" also matches rooted,
    // since the climb has then passed the root.
    return !rooted || current == nullptr;
}
} // namespace

Transform* FindRelativeTransformWithPath(Transform& transform, const char* path, bool isActiveOnly)
{
    if (path == nullptr)
        return nullptr;
    if (path[0] != '/')
        return FindRelativeRecursive(transform, path, isActiveOnly, 0);

    // From the roots of the transform's scene: the first name is a root's.
    const char* rest = path + 1;
    const char* slash = std::strchr(rest, '/');
    size_t length = slash != nullptr ? static_cast<size_t>(slash - rest) : std::strlen(rest);
    const char* after = slash != nullptr ? slash + 1 : rest + length;
    Scene* scene = transform.GetScene();
    dynamic_array<Object*> transforms(kMemTempAlloc);
    Object::FindAllObjectsOfType(TypeOf<Transform>(), transforms, true);
    for (Object* object : transforms)
    {
        Transform& root = *static_cast<Transform*>(object);
        // The search returns transforms regardless of position and scene, so children and roots of
        // other scenes are dropped here.
        if (root.GetParent() != nullptr || root.GetScene() != scene)
            continue;
        if (isActiveOnly && (root.GetGameObjectPtr() == nullptr || !root.GetGameObject().IsActive()))
            continue;
        if (!SegmentEquals(TransformNameForPath(root), rest, length))
            continue;
        // The root's name has used up the active filter and one level of depth.
        if (Transform* found = FindRelativeRecursive(root, after, false, 1))
            return found;
    }
    return nullptr;
}

Transform* FindActiveTransformWithPath(const char* path)
{
    if (path == nullptr)
        return nullptr;
    bool rooted = path[0] == '/';
    if (rooted)
        ++path;
    // Without this, an empty path would become one empty segment and match an object with an empty
    // name.
    if (*path == '\0')
        return nullptr;
    ActiveGameObjectLists& lists = GetActiveGameObjectLists();
    // Tagged objects are searched first, so a tagged match wins over an untagged one.
    for (List<ListNode<GameObject>>* list : {&lists.tagged, &lists.untagged})
    {
        for (ListNode<GameObject>& node : *list)
        {
            Transform* transform = node.GetData()->GetTransformPtr();
            if (transform != nullptr && PathEndsAtTransform(*transform, path, rooted))
                return transform;
        }
    }
    return nullptr;
}

// The ancestor's own name is left out: for A/B/C with ancestor A the result is "B/C". With a null
// ancestor, or one that is not a parent, the path starts at the root; a transform that is its own
// ancestor gives an empty string.
core::string CalculateTransformPath(const Transform& transform, const Transform* ancestor)
{
    core::string path;
    for (const Transform* t = &transform; t != nullptr && t != ancestor; t = t->GetParent())
    {
        core::string prefix(TransformNameForPath(*t));
        if (!path.empty())
        {
            prefix += "/";
            prefix += path;
        }
        path = prefix;
    }
    return path;
}

// Null and objects that are neither game objects nor components give an empty string.
core::string GetSceneHierarchyPath(const Object* object)
{
    const Transform* transform = nullptr;
    if (object != nullptr && object->IsDerivedFrom<GameObject>())
        transform = static_cast<const GameObject*>(object)->QueryComponent<Transform>();
    else if (object != nullptr && object->IsDerivedFrom<Component>())
        transform = static_cast<const Component*>(object)->QueryComponent<Transform>();
    return transform != nullptr ? CalculateTransformPath(*transform, nullptr) : core::string();
}

core::string GetHierarchyPathDescription(const Object* object)
{
    const core::string path = GetSceneHierarchyPath(object);
    if (path.empty())
        return core::string();
    return core::string("Scene hierarchy path \"") + path + "\"";
}
