#include "Runtime/BaseClasses/PersistentObjectLoader.h"

#include <atomic>

namespace
{
std::atomic<IPersistentObjectLoader*> s_PersistentObjectLoader{nullptr};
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
    IPersistentObjectLoader* loader = GetPersistentObjectLoader();
    return loader != nullptr ? loader->InstanceIDToLocalIdentifier(instanceID) : LocalSerializedObjectIdentifier{};
}

IPersistentObjectLoader* GetPersistentObjectLoader()
{
    return s_PersistentObjectLoader.load(std::memory_order_acquire);
}

void SetPersistentObjectLoader(IPersistentObjectLoader* loader)
{
    s_PersistentObjectLoader.store(loader, std::memory_order_release);
}

void PersistentIDToInstanceID(const LocalSerializedObjectIdentifier& identifier, InstanceID& instanceID)
{
    IPersistentObjectLoader* loader = GetPersistentObjectLoader();
    if (identifier.localIdentifierInFile == 0 || loader == nullptr)
    {
        instanceID = kInstanceIDNone;
        return;
    }
    instanceID = loader->LocalIdentifierToInstanceID(identifier);
}
