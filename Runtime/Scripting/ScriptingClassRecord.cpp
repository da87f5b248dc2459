/*
 * Turns a table of names into a block of handles: each entry is looked up by its kind and the
 * result stored at the entry's own index, so the table's order must match the member order of the
 * structure the block is read as.
 */
#include "Runtime/Scripting/ScriptingClassRecord.h"

#include <cstring>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Scripting/ScriptingLookup.h"

namespace
{
const void* LookUpRecordEntry(const char* assembly, const ScriptingClassRecordEntry& entry)
{
    switch (entry.kind)
    {
        case kScriptingRecordClass:
            return FindScriptingClassOrLog(assembly, entry.nameSpace, entry.className);
        case kScriptingRecordOptionalClass:
            return FindScriptingClass(assembly, entry.nameSpace, entry.className);
        case kScriptingRecordMethod:
            return FindScriptingMethod(assembly, entry.nameSpace, entry.className, entry.methodName);
        case kScriptingRecordOptionalMethod:
        {
            ScriptingClass klass = FindScriptingClass(assembly, entry.nameSpace, entry.className);
            // A missing class ends here as null, so the method search is never handed a null
            // class.
            return klass ? TryFindScriptingMethod(klass, entry.methodName, -1) : nullptr;
        }
    }
    return nullptr;
}
} // namespace

void FillScriptingClassRecord(void*& record, const ScriptingClassRecordDescription& description)
{
    // One pointer per entry: 3 entries take 24 bytes where pointers have 8.
    const size_t size = description.count * sizeof(void*);
    // Refilling in place keeps references to the record handed out earlier pointing at live
    // memory.
    void* block = record != nullptr ? record : VELTO_MALLOC_ALIGNED(kMemScriptManager, size, alignof(void*));
    std::memset(block, 0, size);
    record = block;
    const void** entries = static_cast<const void**>(block);
    for (size_t i = 0; i < description.count; ++i)
        entries[i] = LookUpRecordEntry(description.assemblyFileName, description.entries[i]);
}

void ClearScriptingClassRecord(void*& record)
{
    if (record == nullptr)
        return;
    VELTO_FREE(kMemScriptManager, record);
    record = nullptr;
}
