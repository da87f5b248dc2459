#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Serialize/Fuzz/TreeAndBytesInput.h"
#include "Runtime/Serialize/SafeReader.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Utilities/Fuzz/FuzzSupport.h"

// What the fuzz targets of stored engine objects do alike: the object model
// they read into, an object's stored bytes and trees, and the two reads of
// one object's bytes.

// The object model with the target's classes (each registered under
// "Core"), the type registry initialised, and the type-converting reader's
// default conversions.
inline void StartObjectFuzzTypes(std::initializer_list<void (*)(const char*)> registerClasses)
{
    RegisterObjectModelClasses();
    for (void (*registerClass)(const char*) : registerClasses)
        registerClass("Core");
    InitializeTypeRegistry();
    RegisterDefaultSafeReadConverters();
}

// The object's bytes as the binary writer stores them.
inline std::vector<uint8_t> StoredObjectBytes(Object& object, TransferFlags flags = kNoTransferFlags)
{
    return WriteBinaryWith([&object](StreamBinaryWriter& writer) { object.DispatchTransferWrite(writer); }, flags);
}

// The object's tree once for each stored version 1 to `count`, into
// `trees[0]` to `trees[count - 1]`; the trees live for the process.
inline void MakeObjectTreesAtVersions(Object& object, TypeTree** trees, int count)
{
    TypeTree current;
    GenerateTypeTree(object, current, kNoTransferFlags);
    for (int version = 1; version <= count; ++version)
    {
        trees[version - 1] = new TypeTree(current);
        trees[version - 1]->GetNode(0).m_Version = version;
    }
}

// Reads the object from the blocks' first `size` bytes by the
// type-converting reader under `tree`.
inline void SafeReadObject(Object& object, BytesCache& blocks, size_t size, const TypeTree& tree, TransferFlags flags)
{
    SafeReader reader(flags, kMemDefault, tree.Root(), 0, size);
    reader.GetCachedReader().InitRead(blocks.Cache(), 0, size);
    object.DispatchTransferSafeRead(reader);
}

// Reads the object from the blocks' first `size` bytes by the binary reader.
inline void BinaryReadObject(Object& object, BytesCache& blocks, size_t size, TransferFlags flags)
{
    StreamBinaryReader reader(flags);
    reader.GetCachedReader().InitRead(blocks.Cache(), 0, size);
    object.DispatchTransferRead(reader);
}

// Two seeds in TreeAndBytesInput.h's form, the object's tree with its bytes
// in this machine's byte order ("name") and swapped ("name-swapped").
inline void WriteObjectTreeAndBytesSeeds(const char* folder, const std::string& name, Object& object)
{
    TypeTree tree;
    GenerateTypeTree(object, tree, kNoTransferFlags);
    for (uint8_t swapped : {0, 1})
    {
        const TransferFlags flags = swapped != 0 ? kSwapEndianess : kNoTransferFlags;
        WriteFuzzSeed(folder, swapped != 0 ? name + "-swapped" : name,
                      MakeTreeAndBytesSeed(swapped, tree, StoredObjectBytes(object, flags)));
    }
}

// Reads a new T from TreeAndBytesInput.h's input both ways (the binary
// reader swapping bytes with the input's flag too); each object read is
// handed to `use`, then deleted.
template <class T, class Use> void ReadObjectTreeAndBytesInput(const uint8_t* data, size_t size, Use&& use)
{
    ReadTreeAndBytesWith(
        data, size, true,
        [&use](SafeReader& reader)
        {
            T* object = CreateObjectFromCode<T>();
            object->DispatchTransferSafeRead(reader);
            use(*object);
            Object::DeleteInstance(object);
        },
        [&use](StreamBinaryReader& binary)
        {
            T* object = CreateObjectFromCode<T>();
            object->DispatchTransferRead(binary);
            use(*object);
            Object::DeleteInstance(object);
        });
}
