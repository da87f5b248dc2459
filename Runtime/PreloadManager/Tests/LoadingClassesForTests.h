#pragma once

#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/PreloadManager/PreloadData.h"

// What RegisterLoadingClasses registers, only when the registry does not
// hold it yet: the loading module's classes come with the engine's composed
// modules too.
inline void EnsureLoadingModuleClassesForTests()
{
    VELTO_ENSURE_CLASS_FOR_TESTS(PreloadData, "Core");
}
