#pragma once

#include <cstddef>

#include "Runtime/BaseClasses/InstanceID.h"

struct Type;

// The registry's own steps, for the object base's creation and destruction.
class ObjectRegistryAccess
{
public:
    // Removes the object's entry when the map holds this object under its id;
    // registry locked.
    static void UnregisterLocked(Object* object);
};

// After the type registry numbered its classes again (a class registered
// late): every registered object's stored type index, an index into
// `byOldIndex` (the types by their former indices), becomes its type's new
// index. Indices outside the old numbering are left as they are.
void RenumberRegisteredObjectTypes(const Type* const* byOldIndex, size_t oldCount);
