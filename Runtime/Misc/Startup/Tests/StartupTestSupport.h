#pragma once

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Misc/Startup/ModuleComposition.h"
#include "Runtime/Misc/Startup/RegisterClasses.h"

// What RegisterAllClasses registers (the message parameter types, then the
// engine's class list), each only when the registry does not hold it yet:
// the object model's test set files the message parameter types too.
inline void EnsureEngineClassListForTests()
{
    EnsureMessageParameterTypesForTests();
    size_t count = 0;
    const EngineClassListEntry* entries = GetEngineClassList(count);
    for (size_t i = 0; i < count; ++i)
        if (!IsClassRegisteredForTests(entries[i].record))
            RegisterEngineClassListEntry(entries[i]);
}

// What RegisterComposedModuleClasses registers, in its order, each class
// only when the registry does not hold its record yet: the module test sets
// (2D physics, loading, audio ..) file some of the same classes.
inline void EnsureComposedModuleClassesForTests()
{
    for (const ModuleRegistration& registration : GetComposedModuleRegistrations())
        for (const ModuleRegistration::ModuleClass& moduleClass : registration.GetClasses())
            EnsureClassRegisteredForTests(moduleClass.record, moduleClass.registerClass, registration.GetClassModuleName());
}

// The engine's class list and the composed modules' classes registered and numbered once per test program, as
// engine initialisation does it.
inline void EnsureEngineClassesForTests()
{
    static const bool registered = []
    {
        EnsureEngineClassListForTests();
        EnsureComposedModuleClassesForTests();
        InitializeTypeRegistry();
        GetMessageHandler().Initialize();
        InitializeManagerContext();
        return true;
    }();
    (void)registered;
}
