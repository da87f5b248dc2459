#pragma once

#include "Runtime/BaseClasses/InstanceID.h"

// The registry's own steps, for the object base's creation and destruction.
class ObjectRegistryAccess
{
public:
    // Removes the object's entry when the map holds this object under its id;
    // registry locked.
    static void UnregisterLocked(Object* object);
};
