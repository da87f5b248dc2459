/*
 * Gives the managed serialization tests their common fixture and helpers for writing, reading and
 * describing managed objects. The write, read and type tree helpers all end in
 * TransferManagedObject with the instance's runtime class, and differ in the transfer object they
 * hand it. BuildTestList and CommandNames look at the command lists themselves instead.
 * MakeFilledAllRows supplies a source object with values chosen to show lost width, sign or
 * elements in a round trip.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Host/ManagedRuntime/Cast.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Serialize/Managed/ManagedCommandRunner.h"
#include "Runtime/Serialize/Managed/SerializationCommands.h"
#include "Runtime/Serialize/Managed/Tests/Support/ManagedSerializeTestClasses.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace mstest
{
// The conversion takes a non-const string, hence the cast. The result is copied into a
// std::string, so it does not depend on the temporary.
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
    // The executor is looked up in the shared table, so one must be registered for the key before
    // the list is built.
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
        // Callback commands are told apart by their flags and given the method's name, so a test
        // can compare the order of callbacks and fields in one list.
        if (command.description.beforeSerialize)
            names.push_back("OnBeforeSerialize");
        else if (command.description.afterDeserialize)
            names.push_back("OnAfterDeserialize");
        else
            names.push_back(command.description.fieldName);
    }
    return names;
}

// Equal results stand for equal serialized fields, which lets a test compare two objects without
// naming every field.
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
    // The reader works on the cache and does not own the bytes, so bytesCache is declared first
    // and outlives it.
    reader.GetCachedReader().InitRead(bytesCache.Cache(), 0, bytes.size());
    TransferManagedObject(reader, instance, instance->GetClass(), cache);
    // The flag is taken before End() finishes the read and answers the position.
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
    // Both ranges begin at the instance; the managed one spans the size its class reports.
    builder.SetManagedRange(instance, instance->GetClass()->GetInstanceSize());
    // The fields transferred before the matching LeaveField become children of this root.
    builder.EnterField("Base", "MonoBehaviour", nullptr, kNoFieldMetaFlags);
    TransferManagedObject(builder, instance, instance->GetClass(), nullptr);
    builder.LeaveField();
}
// Every row, array and list of AllRows set (the second array element, the
// list's only one), nested objects, the fixed buffer and references to the
// native object.
inline Ref<AllRows> MakeFilledAllRows(Object* native)
{
    Ref<AllRows> source = managed::New<AllRows>();
    source->sInt = -5;
    source->sBool = true;
    source->sFloat = 2.5f;
    source->sString = managed::String::Create("h\xC3\xA9llo");
    source->sV3 = {1, 2, 3};
    source->sV3i = {-1, -2, -3};
    source->sV2 = {4, 5};
    source->sV2i = {6, 7};
    source->sQuat = {0, 0, 0, 1};
    source->sCol = {0.1f, 0.2f, 0.3f, 0.4f};
    source->sBounds = {{1, 1, 1}, {2, 2, 2}};
    source->sBoundsI = {{1, 2, 3}, {4, 5, 6}};
    source->sByte = 200;
    // Several values sit outside the next smaller or the opposite signed type: -300 does not fit
    // in a byte, -(1 << 40) not in 32 bits, and 60000 and 4000000000 not in the signed types of
    // their width.
    source->sShort = -300;
    source->sLong = -(int64_t(1) << 40);
    source->sChar = u'\u00e9';
    source->sV4 = {1, 2, 3, 4};
    source->sRect = {1, 2, 3, 4};
    source->sRectI = {5, 6, 7, 8};
    source->sMatrix.m00 = 1;
    source->sMatrix.m23 = 9;
    source->sCol32 = {1, 2, 3, 4};
    source->sMask.m_Mask = 0x55;
    source->sProp.id = 42;
    // The wrapper has to be created before its m_Ptr can be used, as the field starts out null.
    source->sCurve = managed::New<CurveWrapper>();
    source->sCurve->m_Ptr->AddKey(Keyframe(1.0f, 2.0f));
    source->sGradient = managed::New<GradientWrapper>();
    source->sOffset = managed::New<RectOffsetWrapper>();
    source->sOffset->m_Ptr->top = 12;
    source->sSByte = -7;
    source->sUShort = 60000;
    source->sUInt = 4000000000u;
    source->sULong = ~uint64_t(0);
    source->sDouble = 3.25;
// Copies the single value of a row into element 1 of a two-element array and into a one-element
// list. Element 0 keeps its default. For wrapper rows, the array, the list and the single field
// share one object.
#define MSTEST_FILL_COLLECTIONS(Type, Name)                                                                                                \
    source->a##Name = managed::NewArray<Type>(2);                                                                                          \
    (*source->a##Name)[1] = source->s##Name;                                                                                               \
    source->l##Name = managed::New<List<Type>>();                                                                                          \
    source->l##Name->Add(source->s##Name);
    // Must follow the assignments above, because the macro copies whatever the single fields hold
    // at this point.
    MSTEST_ROWS(MSTEST_FILL_COLLECTIONS)
#undef MSTEST_FILL_COLLECTIONS
    source->nestedStruct.a = 11;
    source->nestedStruct.name = managed::String::Create("inner");
    source->nestedClass = managed::New<NestedClass>();
    source->nestedClass->weight = 0.5f;
    source->nestedClass->values = managed::NewArray<int32_t>(2);
    (*source->nestedClass->values)[0] = 4;
    (*source->nestedClass->values)[1] = 5;
    // Elements 0 and 2 stay null around the filled one, so null entries are covered on both sides.
    source->nestedClasses = managed::NewArray<Ref<NestedClass>>(3);
    (*source->nestedClasses)[1] = managed::New<NestedClass>();
    (*source->nestedClasses)[1]->weight = 7;
    source->nestedStructs = managed::NewArray<NestedStruct>(2);
    (*source->nestedStructs)[1].a = 99;
    source->nestedList = managed::New<List<Ref<NestedClass>>>();
    // A list whose one element is null, next to the array with mixed elements.
    source->nestedList->Add(nullptr);
    source->fixed.buffer.elements[2] = 8.5f;
    source->asset = managed::Cast<EngineTestAsset>(GetOrCreateScriptingWrapper(native).Get());
    // The second reference stays null, so a round trip has to keep an empty reference beside a
    // valid one.
    source->assets = managed::NewArray<Ref<EngineTestAsset>>(2);
    (*source->assets)[0] = source->asset;

    return source;
}
} // namespace mstest
