/*
 * One visitor follows strong references recursively and gathers the ids reached; the other swaps
 * ids through a sorted table.
 */
#include "Runtime/Serialize/Persistent/RemapFunctors.h"

#include <algorithm>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PPtr.h"

int32_t IDCollectorFunctor::GenerateInstanceID(int32_t instanceID, FieldMetaFlags metaFlags)
{
    if ((metaFlags & kStrongPPtrFlag) == 0)
        return instanceID;
    Object* object = PPtrBase::Resolve(instanceID);
    // Inserting before descending ends cycles: if A and B refer to each other, the second visit to
    // A returns here.
    if (object == nullptr || !m_IDs.insert(instanceID).second)
        return instanceID;
    PPtrRemapTransfer transfer(kNoTransferFlags, false);
    transfer.SetGenerateIDFunctor(this);
    object->DispatchTransferRemapPPtrs(transfer);
    return instanceID;
}

void CollectReferencedInstanceIDs(Object& object, std::set<InstanceID>& ids)
{
    IDCollectorFunctor collector(ids);
    // An id already in the set on entry, even the object's own, is not descended into.
    collector.GenerateInstanceID(object.GetInstanceID(), kStrongPPtrFlag);
}

int32_t RemapFunctorTempRemapTable::GenerateInstanceID(int32_t instanceID, FieldMetaFlags)
{
    // Needs m_Table sorted by first: with (2,10) and (6,14), 6 becomes 14 and 4 stays 4.
    const auto found = std::lower_bound(m_Table.begin(), m_Table.end(), instanceID,
                                        [](const std::pair<InstanceID, InstanceID>& entry, InstanceID id) { return entry.first < id; });
    return found != m_Table.end() && found->first == instanceID ? found->second : instanceID;
}
