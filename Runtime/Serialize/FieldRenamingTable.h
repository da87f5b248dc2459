#pragma once

#include <cstring>
#include <set>

#include "Runtime/Threads/ReadWriteLock.h"
#include "Runtime/Utilities/CStringPairMap.h"
#include "Runtime/Utilities/stl_allocator.h"

// Old names of fields: (type name, current field name) -> the set of names the
// field was stored under before. The type-converting reader tries them when a
// field is not stored under its current name.
//
// The keys are kept as pointers and must outlive the table. A table that owns
// its texts stores a copy of each old name (under "Serialization"); the global
// table does not (its names are constant strings or class metadata).
//
// Threads: Add and Contains may run on any thread (names of managed classes
// are added while their command lists are built, as files load); Find hands
// out a set that later additions may change, so it is for a table no thread
// adds to.
class FieldRenamingTable
{
public:
    struct CStringLess
    {
        bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
    };
    using OldNameSet = std::set<const char*, CStringLess, stl_allocator<const char*, kMemSerializationId>>;

    explicit FieldRenamingTable(bool ownsTexts) : m_OwnsTexts(ownsTexts) {}
    ~FieldRenamingTable();
    FieldRenamingTable(const FieldRenamingTable&) = delete;
    FieldRenamingTable& operator=(const FieldRenamingTable&) = delete;

    void Add(const char* typeName, const char* oldName, const char* newName);
    // The old names of the field, or null.
    const OldNameSet* Find(const char* typeName, const char* fieldName) const;
    // Whether storedName is an old name of the field.
    bool Contains(const char* typeName, const char* fieldName, const char* storedName) const;

private:
    mutable ReadWriteLock m_Lock;
    CStringPairMap<OldNameSet, kMemSerializationId> m_Renamings;
    bool m_OwnsTexts;
};

// The global table, filled by class registration code.
FieldRenamingTable& GetGlobalFieldRenamingTable();
void RegisterFieldRenaming(const char* typeName, const char* oldName, const char* newName);
// The old names for the key in the table, or null (also for a null table).
const FieldRenamingTable::OldNameSet* FindFieldRenamings(const FieldRenamingTable* table, const char* typeName, const char* fieldName);
