#include "Tools/BundleMaker/BundleMakerStartup.h"

#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/PreloadManager/PreloadData.h"
#include "Runtime/Serialize/Persistent/AwakeQueue.h"

void RegisterBundleMakerClasses()
{
    RegisterObjectModelClasses();
    RegisterLoadingClasses();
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
        return true;
    }();
    (void)initialized;
}
