#include <gtest/gtest.h>

#include "Modules/Physics2D/BoxCollider2D.h"
#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/Tests/Physics2DClassesForTests.h"
#include "Modules/Physics2D/Tests/Physics2DTestSupport.h"
#include "Runtime/BaseClasses/Tests/ClassSetsDeathTestSupport.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"

// Any two of the sets in one process, in either order, register each shared
// class once: the 2D physics tests' set registers the module's classes,
// which another set of the program may have registered before.
TEST(Physics2DClassSetsDeathTest, The2DPhysicsSetSharesAProcessWithTheModulesClassesAndTheObjectModelInEitherOrder)
{
    classsetstest::ExpectEveryOrderedPairSharesAProcess({{"2D physics", [] { physics2dtests::EnsurePhysics2DClassesForTests(); }},
                                                         {"2D physics module classes", [] { EnsurePhysics2DModuleClassesForTests(); }},
                                                         {"object model", [] { EnsureObjectModelForTests(); }}},
                                                        {TypeOf<Physics2DSettings>(), TypeOf<Collider2D>(), TypeOf<BoxCollider2D>()}, false);
}
