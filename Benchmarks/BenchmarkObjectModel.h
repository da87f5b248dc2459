#pragma once

#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeRegistry.h"

// The object model's classes, registered once for the whole benchmark program
// (a class registered twice stops the process).
inline void EnsureObjectModelForBenchmarks()
{
    static const bool registered = []
    {
        RegisterObjectModelClasses();
        InitializeTypeRegistry();
        GetMessageHandler().Initialize();
        return true;
    }();
    (void)registered;
}
