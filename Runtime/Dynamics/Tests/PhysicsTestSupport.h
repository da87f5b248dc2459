#pragma once

#include <gtest/gtest.h>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Dynamics/DynamicsRegistration.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace physicstests
{
using ::LogCapture;

inline void EnsurePhysicsClassesForTests()
{
    static const bool registered = []
    {
        EnsureObjectModelForTests();
        RegisterPhysicsClasses();
        InitializeTypeRegistry();
        InitializeObjectSerialization();
        return true;
    }();
    (void)registered;
}

// The physics classes started as the engine starts them (kit, default scene,
// change systems), an empty manager table, and everything shut down again at
// the end.
class PhysicsFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsurePhysicsClassesForTests();
        InitializeManagerContext();
        PhysicMaterial::InitializeClass();
        PhysicsManager::InitializeClass();
    }

    void TearDown() override
    {
        for (Object* object : m_Objects)
            Object::DeleteInstance(object);
        PhysicsManager::CleanupClass();
    }

    template <class T> T* Make()
    {
        T* object = CreateObjectFromCode<T>();
        m_Objects.push_back(object);
        return object;
    }

    PhysicsManager* MakeManager() { return Make<PhysicsManager>(); }

    std::vector<Object*> m_Objects;
};

// Settings as an older version (or hostile data) stored them: the fields that
// `Fields` states, under a root of the manager's type at the given version.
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

// Reads the stored object into the engine object with the type-converting
// reader, as a serialized file does.
template <class Stored> void SafeReadInto(Stored& stored, Object& object)
{
    TypeTree tree;
    BuildTypeTree(stored, tree);
    const std::vector<uint8_t> bytes = WriteBinary(stored);
    BytesCache blocks(bytes);
    SafeReader reader(kNoTransferFlags, kMemDefault, tree.Root(), 0, bytes.size());
    reader.GetCachedReader().InitRead(blocks.Cache(), 0, bytes.size());
    object.DispatchTransferSafeRead(reader);
}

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

using Matrix = dynamic_array<uint32_t>;

inline Matrix AllOnes(size_t words)
{
    Matrix matrix(kMemDefault);
    matrix.resize_initialized(words, 0xFFFFFFFFu);
    return matrix;
}

// A stored layer matrix alone.
struct MatrixField
{
    static constexpr const char* kTypeName = "PhysicsManager";
    Matrix matrix{kMemDefault};
    template <class T> void Transfer(T& transfer)
    {
        transfer.Transfer(matrix, "m_LayerCollisionMatrix");
        transfer.Align();
    }
};

// Loads a matrix in which only layer a's bit for layer b is clear (and b's
// for a when both ways).
inline void LoadMatrixIgnoring(PhysicsManager& manager, int a, int b, bool bothWays = false)
{
    StoredObject<MatrixField> stored;
    stored.version = 10;
    stored.fields.matrix = AllOnes(32);
    stored.fields.matrix[a] &= ~(1u << b);
    if (bothWays)
        stored.fields.matrix[b] &= ~(1u << a);
    SafeReadInto(stored, manager);
}

inline physkit::Material* FirstKitMaterial()
{
    physkit::Material* first = nullptr;
    GetKitPhysics()->GetMaterials(&first, 1);
    return first;
}
} // namespace physicstests
