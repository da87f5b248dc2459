#include <gtest/gtest.h>

#include "Runtime/BaseClasses/Tests/ClassSetsDeathTestSupport.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Misc/Startup/Tests/StartupTestSupport.h"
#include "Runtime/PreloadManager/Tests/LoadingClassesForTests.h"

// Any two of the sets in one process, in either order, register each shared
// record once: the engine's class list files the message parameter types,
// which the object model's set files too, and the loading module's class
// comes from a set of its own.
TEST(EngineClassSetsDeathTest, TheEnginesClassListSharesAProcessWithTheObjectModelAndLoadingSetsInEitherOrder)
{
    classsetstest::ExpectEveryOrderedPairSharesAProcess({{"engine class list", [] { EnsureEngineClassListForTests(); }},
                                                         {"object model", [] { EnsureObjectModelForTests(); }},
                                                         {"loading module classes", [] { EnsureLoadingModuleClassesForTests(); }}},
                                                        {TypeOf<int>(), TypeOf<RootMotionData>(), TypeOf<GameObject>(), TypeOf<PreloadData>()},
                                                        false);
}
