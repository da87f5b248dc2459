/*
 * Implements PreloadData's type and transfer code and registers the class under "Core" through a
 * static, so the registration runs once.
 */
#include "Runtime/PreloadManager/PreloadData.h"

#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Serialize/TransferFunctions.h"

VELTO_IMPLEMENT_OBJECT_CLASS(PreloadData, PreloadData::kPersistentTypeID, "")
VELTO_IMPLEMENT_OBJECT_TRANSFER(PreloadData)

void RegisterLoadingClasses()
{
    static const bool registered = (RegisterClass_PreloadData("Core"), true);
    (void)registered;
}
