#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Serialize/Managed/ManagedCommandRunner.h"
#include "Runtime/Serialize/Managed/SerializationCommands.h"
#include "Runtime/Serialize/Managed/Tests/Support/ManagedSerializeTestClasses.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace mstest
{
inline std::string Utf8Of(const managed::String* text)
{
    return ScriptingStringToString(const_cast<managed::String*>(text)).c_str();
}

class ManagedSerializeTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureManagedSerializeEnvironment(); }
};

// A class's list for a key, built afresh.
inline SerializationCommandList BuildTestList(const managed::Class* klass, ExecutorKey key)
{
    CommandBuildContext context;
    context.klass = klass;
    context.coreClasses = GetCoreScriptingClassesIfPresent();
    context.key = key;
    context.executor = GetSerializationExecutor(key);
    SerializationCommandList list;
    BuildClassCommands(context, list, false, nullptr);
    return list;
}

// The field names of a list, callbacks by their method's name.
inline std::vector<std::string> CommandNames(const SerializationCommandList& list)
{
    std::vector<std::string> names;
    for (const SerializationCommand& command : list.commands)
    {
        if (command.description.beforeSerialize)
            names.push_back("OnBeforeSerialize");
        else if (command.description.afterDeserialize)
            names.push_back("OnAfterDeserialize");
        else
            names.push_back(command.description.fieldName);
    }
    return names;
}

inline std::vector<uint8_t> WriteManaged(managed::Object* instance, TransferFlags flags = kNoTransferFlags, MonoScriptCache* cache = nullptr)
{
    return WriteBinaryWith([&](StreamBinaryWriter& writer) { TransferManagedObject(writer, instance, instance->GetClass(), cache); }, flags);
}

// Answers the bytes consumed; `outOfBounds` tells whether the reader met
// corrupt data.
inline uint64_t ReadManaged(const std::vector<uint8_t>& bytes, managed::Object* instance, TransferFlags flags = kNoTransferFlags,
                            bool* outOfBounds = nullptr, MonoScriptCache* cache = nullptr)
{
    BytesCache bytesCache(bytes);
    StreamBinaryReader reader(flags);
    reader.GetCachedReader().InitRead(bytesCache.Cache(), 0, bytes.size());
    TransferManagedObject(reader, instance, instance->GetClass(), cache);
    if (outOfBounds != nullptr)
        *outOfBounds = reader.GetCachedReader().IsOutOfBounds();
    return reader.GetCachedReader().End();
}

// The tree of an instance's fields under a root "Base".
inline void BuildManagedTree(managed::Object* instance, TypeTree& tree)
{
    tree.Reset();
    TypeTreeBuilder builder(tree, kNoTransferFlags);
    builder.SetNativeRange(instance, 16);
    builder.SetManagedRange(instance, instance->GetClass()->GetInstanceSize());
    builder.EnterField("Base", "MonoBehaviour", nullptr, kNoFieldMetaFlags);
    TransferManagedObject(builder, instance, instance->GetClass(), nullptr);
    builder.LeaveField();
}
} // namespace mstest
