/*
 * Records former field names under a pair of type and current name and answers lookups for them.
 * RegisterFieldRenaming feeds the global table through Add, which takes the lock for writing; Find
 * and Contains take it for reading.
 */
#include "Runtime/Serialize/FieldRenamingTable.h"

#include "Runtime/Allocator/Memory.h"

FieldRenamingTable::~FieldRenamingTable()
{
    if (!m_OwnsTexts)
        return;
    // The sets still hold the freed pointers until they are destroyed, and destroying a std::set
    // compares no keys.
    for (auto& entry : m_Renamings)
        for (const char* name : entry.second)
            FreeMemory(const_cast<char*>(name), kMemSerialization, __FILE__, __LINE__);
}

void FieldRenamingTable::Add(const char* typeName, const char* oldName, const char* newName)
{
    WriteLockScope lock(m_Lock);
    OldNameSet& names = m_Renamings[CStringPair(typeName, newName)];
    if (!m_OwnsTexts)
    {
        names.insert(oldName);
        return;
    }
    // Checked before allocating: insert would refuse a duplicate, and its copy would then belong
    // to nobody.
    if (names.find(oldName) != names.end())
        return;
    const size_t length = std::strlen(oldName) + 1;
    char* copy = static_cast<char*>(AllocateMemory(length, 16, kMemSerialization, kAllocateOptionNone, __FILE__, __LINE__));
    std::memcpy(copy, oldName, length);
    names.insert(copy);
}

const FieldRenamingTable::OldNameSet* FieldRenamingTable::Find(const char* typeName, const char* fieldName) const
{
    // The lock covers the search only; it is released before the caller uses the returned set.
    ReadLockScope lock(m_Lock);
    const auto found = m_Renamings.find(CStringPair(typeName, fieldName));
    return found != m_Renamings.end() ? &found->second : nullptr;
}

bool FieldRenamingTable::Contains(const char* typeName, const char* fieldName, const char* storedName) const
{
    ReadLockScope lock(m_Lock);
    const auto found = m_Renamings.find(CStringPair(typeName, fieldName));
    // The membership test runs under the lock and matches by content, through strcmp.
    return found != m_Renamings.end() && found->second.count(storedName) != 0;
}

FieldRenamingTable& GetGlobalFieldRenamingTable()
{
    static FieldRenamingTable table(false);
    return table;
}

void RegisterFieldRenaming(const char* typeName, const char* oldName, const char* newName)
{
    GetGlobalFieldRenamingTable().Add(typeName, oldName, newName);
}

const FieldRenamingTable::OldNameSet* FindFieldRenamings(const FieldRenamingTable* table, const char* typeName, const char* fieldName)
{
    return table != nullptr ? table->Find(typeName, fieldName) : nullptr;
}
