/*
 * Registers the object classes used by the loading tests, and the loading module's own class if
 * the registry lacks it, as a side effect of initialising a constant.
 */
#include "Runtime/PreloadManager/Tests/LoadingTestClasses.h"

#include "Runtime/PreloadManager/Tests/LoadingClassesForTests.h"

namespace
{
// At static initialisation: before any test initialises the type registry.
const bool s_LoadingTestClassesRegistered = []
{
    // Each class needs a persistent id of its own, so the offsets must stay distinct.
    RegisterObjectClass<LoadingTestScript>(kPersistentTestObjectClassID + 40, "MonoScript", "", "Tests");
    RegisterObjectClass<LoadingTestBundle>(kPersistentTestObjectClassID + 41, "AssetBundle", "", "Tests");
    RegisterObjectClass<LoadingTestMesh>(kPersistentTestObjectClassID + 43, "Mesh", "", "Tests");
    RegisterObjectClass<LoadingTestGlobalManager>(kPersistentTestObjectClassID + 44, "LoadingTestGlobalManager", "", "Tests");
    RegisterObjectClass<LoadingTestRenderSettings>(kPersistentTestObjectClassID + 42, "RenderSettings", "", "Tests");
    EnsureLoadingModuleClassesForTests();
    return true;
}();
} // namespace
