#pragma once

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/Camera/LightProbes/ProxyVolumes/LightProbeProxyVolume.h"
#include "Runtime/Graphics/Texture3D/Tests/Texture3DTestSupport.h"

// The object model, the texture classes with Texture3D (the coefficient
// textures) and the volume class, registered once for the module's tests.
inline void EnsureProxyVolumeClassesForTests()
{
    EnsureTexture3DClassForTests();
    static const bool registered = []
    {
        VELTO_ENSURE_CLASS_FOR_TESTS(LightProbeProxyVolume, "Core");
        InitializeTypeRegistry();
        GetMessageHandler().Initialize();
        return true;
    }();
    (void)registered;
}
