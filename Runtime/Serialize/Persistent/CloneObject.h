#pragma once

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/Seam.h"

class Object;

// Called for each copy before its fields are read, with its source. A managed
// host that no script names (its class was given at run time) stores only an
// empty script reference, so the copy would get no managed object for the
// fields to land in; managed serialization installs a hook that gives the
// copy the source's class first. Until then nothing is done.
using CloneManagedClassHook = void (*)(Object& source, Object& copy);

struct CloneManagedClassServices
{
    CloneManagedClassHook copyClass = nullptr;
};
VELTO_SEAM(CloneManagedClassServices, GetCloneManagedClassServices, "")

// Copies an object and everything it owns (a game object's components and
// child game objects; for a component, its whole game object) under new
// run-time ids. Fields are copied through the binary transfers, references
// between the copied objects are remapped into the copy, the copy's root is
// named after the source with "(Clone)" appended, every new object gets hide
// flags 0, and the new objects are awakened (mode 4, script order). Answers
// the copy of the given object, or null when it did not survive its awake.
Object* CloneObject(Object& original);
// The same; before the awake the copy's transform (its own for a game
// object, its game object's for a component) takes the position and rotation
// given (null: left as copied).
Object* InstantiateObject(Object& original, const Vector3f* position, const Quaternionf* rotation);
