/*
 * Keeps a table from runtime type index to scripting kind and orders objects by it. Creation fills
 * every entry with the default and then overwrites those of the named classes, so the type
 * registry must have numbered its classes first. Lookups and the comparison also work without a
 * table, when every class has the default kind.
 */
#include "Runtime/Misc/Startup/ClassScriptingKinds.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
// One 8-byte entry per class.
struct ClassScriptingKindEntry
{
    int32_t kind;
    int32_t reserved;
};
static_assert(sizeof(ClassScriptingKindEntry) == 8, "one 8-byte entry per class");

// Classes are listed by name because their runtime type indices are known only once the registry
// has numbered them.
struct NamedClassScriptingKind
{
    const char* className;
    int32_t kind;
};

// The classes whose objects the scripting side treats apart from plain
// engine objects.
constexpr NamedClassScriptingKind kNamedClassScriptingKinds[] = {
    {"GameObject", 1}, {"Transform", 2},    {"Camera", 3},         {"Shader", 4},          {"Material", 5},
    {"Texture", 6},    {"Mesh", 7},         {"Canvas", 8},         {"Light", 9},           {"Collider", 10},
    {"Rigidbody", 11}, {"AudioSource", 12}, {"MonoBehaviour", 14}, {"ParticleSystem", 15}, {"Animator", 17},
};
static_assert(sizeof(kNamedClassScriptingKinds) / sizeof(kNamedClassScriptingKinds[0]) == 15, "fifteen classes have a kind");

dynamic_array<ClassScriptingKindEntry>* s_ClassScriptingKinds = nullptr;
} // namespace

void CreateClassScriptingKindTable()
{
    // Drops an earlier table, so a second call rebuilds it without leaking the first.
    DestroyClassScriptingKindTable();
    const TypeRegistry& registry = GetTypeRegistry();
    s_ClassScriptingKinds = new dynamic_array<ClassScriptingKindEntry>(kMemScriptManager);
    s_ClassScriptingKinds->resize_initialized(registry.GetRuntimeTypeCount(), ClassScriptingKindEntry{kDefaultClassScriptingKind, 0});
    for (const NamedClassScriptingKind& named : kNamedClassScriptingKinds)
    {
        // A class that is not registered in this player is skipped. The kind goes to the exact
        // class only: a class derived from Collider keeps 21 rather than taking 10.
        const Type* type = FindTypeByName(named.className);
        if (type != nullptr && type->HasValidRuntimeTypeIndex() && type->GetRuntimeTypeIndex() < s_ClassScriptingKinds->size())
            (*s_ClassScriptingKinds)[type->GetRuntimeTypeIndex()].kind = named.kind;
    }
}

void DestroyClassScriptingKindTable()
{
    delete s_ClassScriptingKinds;
    // Cleared so that later lookups fall back to the default kind and a second destroy does
    // nothing.
    s_ClassScriptingKinds = nullptr;
}

bool HasClassScriptingKindTable()
{
    return s_ClassScriptingKinds != nullptr;
}

int32_t GetClassScriptingKind(const Type* type)
{
    // The size check covers a type numbered after the table was made.
    if (s_ClassScriptingKinds == nullptr || type == nullptr || !type->HasValidRuntimeTypeIndex() ||
        type->GetRuntimeTypeIndex() >= s_ClassScriptingKinds->size())
        return kDefaultClassScriptingKind;
    return (*s_ClassScriptingKinds)[type->GetRuntimeTypeIndex()].kind;
}

// A strict ordering fit for sorting: equal ids give false both ways. A Camera (3) comes before a
// MonoBehaviour (14), which comes before a class without its own kind (21).
bool CompareByClassScriptingKind(InstanceID left, InstanceID right)
{
    const Object* leftObject = InstanceIDToObjectIfLoaded(left);
    const Object* rightObject = InstanceIDToObjectIfLoaded(right);
    if (leftObject == nullptr || rightObject == nullptr)
    {
        // Exactly one of the two is gone, and the loaded one goes first.
        if (leftObject != rightObject)
            return leftObject != nullptr;
        return left < right;
    }
    const int32_t leftKind = GetClassScriptingKind(leftObject->GetType());
    const int32_t rightKind = GetClassScriptingKind(rightObject->GetType());
    if (leftKind != rightKind)
        return leftKind < rightKind;
    return left < right;
}
