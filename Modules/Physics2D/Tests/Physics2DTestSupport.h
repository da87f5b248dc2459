#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "Modules/Physics2D/Physics2DModule.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace physics2dtests
{
inline void EnsurePhysics2DClassesForTests()
{
    static const bool registered = []
    {
        EnsureObjectModelForTests();
        RegisterPhysics2DClasses();
        InitializeTypeRegistry();
        InitializeObjectSerialization();
        return true;
    }();
    (void)registered;
}

// Data as an older version (or hostile data) stored it: the fields that
// `Fields` states, under a root of the class's type at the given version.
template <class Fields> struct StoredObject
{
    static const char* GetTypeString() { return Fields::kTypeName; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        fields.Transfer(transfer);
    }
    int version = 1;
    Fields fields;
};

// Writes the object with the binary writer and reads it into another.
inline void BinaryCopy(Object& source, Object& destination)
{
    const std::vector<uint8_t> bytes = WriteBinaryWith([&source](StreamBinaryWriter& writer) { source.DispatchTransferWrite(writer); });
    BytesCache blocks(bytes);
    StreamBinaryReader reader;
    reader.GetCachedReader().InitRead(blocks.Cache(), 0, bytes.size());
    destination.DispatchTransferRead(reader);
    EXPECT_EQ(reader.GetCachedReader().End(), bytes.size());
}
} // namespace physics2dtests
