#pragma once

#include "Modules/Physics2D/Physics2DModule.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"

class Physics2DSettings;
class Collider2D;
class BoxCollider2D;

// What RegisterPhysics2DClasses registers, each class only when the registry
// does not hold it yet: another test set of the program may have registered
// the 2D physics module's classes before.
inline void EnsurePhysics2DModuleClassesForTests()
{
    VELTO_ENSURE_CLASS_FOR_TESTS(Physics2DSettings, "Physics2D");
    VELTO_ENSURE_CLASS_FOR_TESTS(Collider2D, "Physics2D");
    VELTO_ENSURE_CLASS_FOR_TESTS(BoxCollider2D, "Physics2D");
}
