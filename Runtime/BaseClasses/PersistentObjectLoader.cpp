/*
 * Converts between instance ids and file-local identifiers: reading asks the persistent object
 * loader, writing asks the mapping installed on the calling thread and falls back to the loader.
 * Null references are settled here and reach neither.
 */
#include "Runtime/BaseClasses/PersistentObjectLoader.h"

#include <atomic>

namespace
{
thread_local IWriteIdentifierMapping* t_WriteIdentifierMapping = nullptr;
} // namespace

void SetThreadWriteIdentifierMapping(IWriteIdentifierMapping* mapping)
{
    t_WriteIdentifierMapping = mapping;
}

LocalSerializedObjectIdentifier InstanceIDToLocalIdentifierForWriting(InstanceID instanceID)
{
    if (instanceID == kInstanceIDNone)
        return {};
    if (t_WriteIdentifierMapping != nullptr)
        return t_WriteIdentifierMapping->InstanceIDToLocalIdentifier(instanceID);
    return GetPersistentObjectLoader().InstanceIDToLocalIdentifier(instanceID);
}

void PersistentIDToInstanceID(const LocalSerializedObjectIdentifier& identifier, InstanceID& instanceID)
{
    // The path id alone decides: {3, 0} is a null reference despite its file index.
    if (identifier.localIdentifierInFile == 0)
    {
        instanceID = kInstanceIDNone;
        return;
    }
    instanceID = GetPersistentObjectLoader().LocalIdentifierToInstanceID(identifier);
}
