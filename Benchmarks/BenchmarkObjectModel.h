#pragma once

#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Dynamics/DynamicsRegistration.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Shaders/Shader.h"

// The engine classes the benchmarks use (the object model's, the physics
// module's, the shader asset and the script component), registered once for the whole benchmark program: a class
// registered twice stops the process, and none can join after the registry
// is initialised.
inline void EnsureObjectModelForBenchmarks()
{
    static const bool registered = []
    {
        RegisterObjectModelClasses();
        RegisterPhysicsClasses();
        RegisterClass_Shader("Core");
        RegisterClass_MonoBehaviour("Core");
        InitializeTypeRegistry();
        GetMessageHandler().Initialize();
        return true;
    }();
    (void)registered;
}
