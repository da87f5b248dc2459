/*
 * Lets geometry tests create real ParticleSystem components by registering the needed classes and
 * building the message tables on the first call.
 */
#pragma once

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistryFunctions.h"
#include "Runtime/ParticleSystem/Component/ParticleSystem.h"

// The classes the geometry tests make, registered once per test process.
inline void EnsureParticleGeometryClassesForTests()
{
    // An inline function has one such static for the whole program, so test files sharing it do
    // not repeat the set-up.
    static const bool registered = []
    {
        EnsureObjectModelClassesRegisteredForTests();
        RegisterGameObjectTestClasses();
        VELTO_ENSURE_CLASS_FOR_TESTS(ParticleSystem, "ParticleSystem");
        InitializeTypeRegistry();
        GetMessageHandler().Initialize();
        ParticleSystem::InitializeClass();
        GetMessageHandler().BuildSupportTable();
        return true;
    }();
    (void)registered;
}
