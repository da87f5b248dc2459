#pragma once

#include <cstddef>

#include "Runtime/Scripting/ScriptingTypes.h"

// Scripting-class records: fixed, ordered blocks of class and method handles
// of one managed engine assembly, looked up by name once per domain load and
// then read by position. Each record is a plain structure of handle-sized
// members, reached through one process-wide pointer (null while absent),
// filled by its getter on first use and, once asked for, refilled after
// every domain load and freed before every unload.
//
// Threads: filled and cleared on the main thread; no lock.

enum ScriptingClassRecordEntryKind
{
    kScriptingRecordClass,          // a miss logs "Unable to find type [%s]%s.%s"
    kScriptingRecordOptionalClass,  // a miss is silent
    kScriptingRecordMethod,         // a miss logs "Unable to find method %s in [%s]%s.%s"
    kScriptingRecordOptionalMethod, // a miss is silent
};

// The member type of each kind, for records written as X-macro tables.
#define VELTO_SCRIPTING_RECORD_HANDLE_Class ScriptingClass
#define VELTO_SCRIPTING_RECORD_HANDLE_OptionalClass ScriptingClass
#define VELTO_SCRIPTING_RECORD_HANDLE_Method ScriptingMethod
#define VELTO_SCRIPTING_RECORD_HANDLE_OptionalMethod ScriptingMethod

// A class name may be a path of nested classes ("ProfilerMarker/AutoScope").
// A method is found by name alone, in the class and then its bases.
struct ScriptingClassRecordEntry
{
    ScriptingClassRecordEntryKind kind;
    const char* nameSpace;
    const char* className;
    const char* methodName; // null for a class entry
};

struct ScriptingClassRecordDescription
{
    const char* assemblyFileName;
    const ScriptingClassRecordEntry* entries;
    size_t count;
};

// Allocates the block under "ScriptManager" when absent (a record still
// present is refilled in its own block), nulls every entry, publishes the
// block through `record` before any lookup (a getter reached during the
// lookups finds it and does not fill again), then looks every entry up in
// order; a miss never stops the fill.
void FillScriptingClassRecord(void*& record, const ScriptingClassRecordDescription& description);
// Frees the block and nulls the pointer; an absent record is left alone.
void ClearScriptingClassRecord(void*& record);

// Defines one record's storage and its getter, fill and clear from its
// description; `Record` must be exactly the description's entries.
#define DEFINE_SCRIPTING_CLASS_RECORD(Record, description)                                                                                 \
    namespace                                                                                                                              \
    {                                                                                                                                      \
    void* s_##Record = nullptr;                                                                                                            \
    }                                                                                                                                      \
    void Fill##Record()                                                                                                                    \
    {                                                                                                                                      \
        static_assert(sizeof(Record) == sizeof(description##Entries) / sizeof(ScriptingClassRecordEntry) * sizeof(void*),                  \
                      "one handle per entry");                                                                                             \
        FillScriptingClassRecord(s_##Record, description);                                                                                 \
    }                                                                                                                                      \
    void Clear##Record()                                                                                                                   \
    {                                                                                                                                      \
        ClearScriptingClassRecord(s_##Record);                                                                                             \
    }                                                                                                                                      \
    Record* Get##Record##IfPresent()                                                                                                       \
    {                                                                                                                                      \
        return static_cast<Record*>(s_##Record);                                                                                           \
    }                                                                                                                                      \
    Record& Get##Record()                                                                                                                  \
    {                                                                                                                                      \
        if (s_##Record == nullptr)                                                                                                         \
        {                                                                                                                                  \
            Fill##Record();                                                                                                                \
            RegisterDomainReloadCallbacks(&Fill##Record, &Clear##Record);                                                                  \
        }                                                                                                                                  \
        return *static_cast<Record*>(s_##Record);                                                                                          \
    }

#define DECLARE_SCRIPTING_CLASS_RECORD(Record)                                                                                             \
    /* Fills the record on first use; never null (missing entries are). */                                                               \
    Record& Get##Record();                                                                                                                 \
    /* The record without filling it: null while absent. */                                                                              \
    Record* Get##Record##IfPresent();                                                                                                      \
    void Fill##Record();                                                                                                                   \
    void Clear##Record();
