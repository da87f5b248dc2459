#pragma once

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Misc/Startup/ModuleComposition.h"
#include "Runtime/Misc/Startup/RegisterClasses.h"

// The engine's class list and the composed modules' classes registered and numbered once per test program, as
// engine initialisation does it.
inline void EnsureEngineClassesForTests()
{
    static const bool registered = []
    {
        RegisterAllClasses();
        RegisterComposedModuleClasses();
        InitializeTypeRegistry();
        GetMessageHandler().Initialize();
        InitializeManagerContext();
        return true;
    }();
    (void)registered;
}
