#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/Class.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingLookup.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"

namespace
{
// One entry of the core record, as its table names it.
struct CoreRecordEntry
{
    const char* nameSpace;
    const char* className;
    const char* methodName;
    ScriptingClassRecordEntryKind kind;
};

// clang-format off
#define VELTO_CORE_RECORD_TEST_ENTRY(member, kind, nameSpace, className, methodName) \
    {nameSpace, className, methodName, kScriptingRecord##kind},
// clang-format on
const CoreRecordEntry kCoreRecordEntries[] = {VELTO_CORE_SCRIPTING_CLASSES(VELTO_CORE_RECORD_TEST_ENTRY)};
#undef VELTO_CORE_RECORD_TEST_ENTRY

// The entries' handles, in record order (the record is one handle per entry).
const void* EntryHandle(const CoreScriptingClasses& record, size_t index)
{
    return reinterpret_cast<const void* const*>(&record)[index];
}

// What the fill logs when the entry is missing.
std::string MissMessage(const CoreRecordEntry& entry)
{
    const std::string where = std::string("[VeltoEngine.CoreModule.dll]") + entry.nameSpace + "." + entry.className;
    return entry.methodName != nullptr ? std::string("Unable to find method ") + entry.methodName + " in " + where
                                       : "Unable to find type " + where;
}

bool StartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The entries the core module's declarations alone complete: the player
// loop's markers, the collection attributes, the two assembly and class
// marks and the methods that keep their classes.
bool IsDeclarationEntry(const CoreRecordEntry& entry)
{
    if (entry.kind == kScriptingRecordOptionalClass || entry.kind == kScriptingRecordOptionalMethod)
        return false;
    if (std::strcmp(entry.nameSpace, "VeltoEngine.Experimental.PlayerLoop") == 0 || StartsWith(entry.nameSpace, "Velto.Collections"))
        return true;
    for (const char* name : {"AssemblyIsEditorAssembly", "PreferBinarySerialization"})
        if (std::strcmp(entry.className, name) == 0)
            return true;
    return entry.methodName != nullptr && std::strstr(entry.methodName, "DontStrip") != nullptr;
}

class CoreRecordTest : public apitest::ScriptingApiTest
{
};

// The record, filled over the loaded assemblies, finds every player-loop
// marker (a phase, or a system nested in its phase; empty structures), every
// collection attribute and mark and the class-keeping methods, and reports
// none of them missing.
TEST_F(CoreRecordTest, FindsEveryPlayerLoopMarkerAndDeclaredAttribute)
{
    std::vector<std::string> messages;
    {
        LogCapture log;
        FillCoreScriptingClasses();
        messages = log.Messages();
    }
    const CoreScriptingClasses& record = GetCoreScriptingClasses();

    size_t markers = 0;
    size_t declared = 0;
    for (size_t i = 0; i < std::size(kCoreRecordEntries); ++i)
    {
        const CoreRecordEntry& entry = kCoreRecordEntries[i];
        if (!IsDeclarationEntry(entry))
            continue;
        ++declared;
        const std::string name = MissMessage(entry);
        const void* handle = EntryHandle(record, i);
        ASSERT_NE(handle, nullptr) << name;
        EXPECT_EQ(std::count(messages.begin(), messages.end(), name), 0) << name;
        if (std::strcmp(entry.nameSpace, "VeltoEngine.Experimental.PlayerLoop") != 0)
            continue;
        ++markers;
        const managed::Class* klass = static_cast<const managed::Class*>(handle);
        EXPECT_TRUE(klass->IsValueType()) << name;
        EXPECT_EQ(klass->GetArrayElementSize(), 1u) << name;
        const char* slash = std::strchr(entry.className, '/');
        if (slash == nullptr)
        {
            EXPECT_EQ(klass->GetDeclaringType(), nullptr) << name;
            continue;
        }
        ASSERT_NE(klass->GetDeclaringType(), nullptr) << name;
        EXPECT_EQ(std::string(klass->GetDeclaringType()->GetName()), std::string(entry.className, slash)) << name;
        EXPECT_STREQ(klass->GetName(), slash + 1) << name;
    }
    EXPECT_EQ(markers, 124u);
    EXPECT_EQ(declared, 124u + 17u + 2u + 4u);

    // The class library's attribute-usage mark, which the common classes ask for.
    EXPECT_NE(FindCorlibClass("System", "AttributeUsageAttribute"), nullptr);
}

// Every required class and method of the record is in the core module: the
// fill reports nothing missing and leaves no required entry null.
TEST_F(CoreRecordTest, FindsEveryRequiredEntryAndReportsNothingMissing)
{
    std::vector<std::string> messages;
    {
        LogCapture log;
        FillCoreScriptingClasses();
        messages = log.Messages();
    }
    for (const std::string& message : messages)
        EXPECT_EQ(message.find("Unable to find"), std::string::npos) << message;
    const CoreScriptingClasses& record = GetCoreScriptingClasses();
    size_t required = 0;
    for (size_t i = 0; i < std::size(kCoreRecordEntries); ++i)
    {
        const CoreRecordEntry& entry = kCoreRecordEntries[i];
        if (entry.kind == kScriptingRecordOptionalClass || entry.kind == kScriptingRecordOptionalMethod)
            continue;
        ++required;
        EXPECT_NE(EntryHandle(record, i), nullptr) << MissMessage(entry);
    }
    EXPECT_EQ(required, 185u + 73u);
}
} // namespace
