#include "Runtime/PreloadManager/Tests/LoadingTestClasses.h"

#include "Runtime/PreloadManager/PreloadData.h"

namespace
{
// At static initialisation: before any test initialises the type registry.
const bool s_LoadingTestClassesRegistered = []
{
    RegisterObjectClass<LoadingTestScript>(kPersistentTestObjectClassID + 40, "MonoScript", "", "Tests");
    RegisterLoadingClasses();
    return true;
}();
} // namespace
