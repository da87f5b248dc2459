#pragma once

#include <cstdint>
#include <set>
#include <utility>

#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;

// Collects the ids of every object reachable through pointers whose effective
// meta flags hold 0x40 (kStrongPPtrFlag), loading objects on the way; each
// object is visited once, so reference cycles end. Answers every id unchanged.
class IDCollectorFunctor : public GenerateIDFunctor
{
public:
    explicit IDCollectorFunctor(std::set<InstanceID>& ids) : m_IDs(ids) {}
    int32_t GenerateInstanceID(int32_t instanceID, FieldMetaFlags metaFlags) override;

private:
    std::set<InstanceID>& m_IDs;
};

// The object's own id and those of everything it reaches as above.
void CollectReferencedInstanceIDs(Object& object, std::set<InstanceID>& ids);

// Maps ids through a table of (old id, new id) pairs sorted by old id; ids
// not in the table are answered unchanged. Used when objects are copied.
class RemapFunctorTempRemapTable : public GenerateIDFunctor
{
public:
    using Table = dynamic_array<std::pair<InstanceID, InstanceID>>;
    explicit RemapFunctorTempRemapTable(const Table& table) : m_Table(table) {}
    int32_t GenerateInstanceID(int32_t instanceID, FieldMetaFlags metaFlags) override;

private:
    const Table& m_Table;
};
