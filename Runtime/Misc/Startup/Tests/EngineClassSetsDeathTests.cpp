#include <vector>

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

// The same with the composed modules' classes and the numbering that engine
// initialisation does: a set that files a module's class before them (the
// loading module's) leaves the engine's start to find it registered.
TEST(EngineClassSetsDeathTest, TheEnginesClassesWithTheComposedModulesShareAProcessWithTheObjectModelAndLoadingSetsInEitherOrder)
{
    std::vector<const Type*> records = {TypeOf<int>(), TypeOf<RootMotionData>(), TypeOf<GameObject>(), TypeOf<PreloadData>()};
    for (const ModuleRegistration& registration : GetComposedModuleRegistrations())
        for (const ModuleRegistration::ModuleClass& moduleClass : registration.GetClasses())
            records.push_back(moduleClass.record);
    classsetstest::ExpectEveryOrderedPairSharesAProcess({{"engine classes", [] { EnsureEngineClassesForTests(); }},
                                                         {"object model", [] { EnsureObjectModelForTests(); }},
                                                         {"loading module classes", [] { EnsureLoadingModuleClassesForTests(); }}},
                                                        records, false);
}
