#include "Tools/BundleMaker/BundleMakerStartup.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Misc/Startup/RegisterClasses.h"
#include "Runtime/Serialize/Persistent/AwakeQueue.h"
#include "Runtime/Shaders/ShaderNameRegistries.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"

void RegisterBundleMakerClasses()
{
    RegisterAllClasses();
}

void InitializeBundleMaker(void (*extraClasses)())
{
    static const bool initialized = [extraClasses]
    {
        RegisterBundleMakerClasses();
        if (extraClasses != nullptr)
            extraClasses();
        InitializeTypeRegistry();
        GetMessageHandler().Initialize();
        InitializeManagerContext();
        InitializeObjectSerialization();
        RegisterAwakeQueueIndices();
        // Shader assets name their tags and keywords through the registries.
        InitShaderNameRegistries();
        if (!AreShaderPropertyNamesInitialized())
        {
            InitializeShaderPropertyNames();
            InitializeWellKnownConstantBufferNames();
        }
        return true;
    }();
    (void)initialized;
}
