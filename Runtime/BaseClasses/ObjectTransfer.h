#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeRegistryFunctions.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/Seam.h"

// How an engine class states its persistent fields: once, in a member
// template run by every transfer kind through the five Object entries.
//
//     class Light : public Behaviour
//     {
//         VELTO_DECLARE_OBJECT_CLASS(Light, Behaviour)
//         VELTO_DECLARE_OBJECT_TRANSFER()
//         ...
//     };
//     template <class TransferFunction> void Light::Transfer(TransferFunction& transfer)
//     {
//         Super::Transfer(transfer);
//         transfer.SetVersion(2);
//         TRANSFER(m_Intensity);
//     }
//     VELTO_IMPLEMENT_OBJECT_TRANSFER(Light)   // in the class's .cpp
//
// The type-tree entry wraps the routine in the root field "Base" named after
// the class's registered name; the type-converting entry enters "Base"
// accepting any stored type name.

#define VELTO_DECLARE_OBJECT_TRANSFER()                                                                                                    \
public:                                                                                                                                    \
    template <class TransferFunction> void Transfer(TransferFunction& transfer);                                                          \
    void DispatchTransferWrite(StreamBinaryWriter& transfer) override;                                                                     \
    void DispatchTransferRead(StreamBinaryReader& transfer) override;                                                                      \
    void DispatchTransferRemapPPtrs(PPtrRemapTransfer& transfer) override;                                                                 \
    void DispatchTransferTypeTree(TypeTreeBuilder& transfer) override;                                                                     \
    void DispatchTransferSafeRead(SafeReader& transfer) override;                                                                          \
                                                                                                                                           \
private:

// The optional JSON-read entry (implemented with ObjectJsonTransfer.h).
#define VELTO_DECLARE_OBJECT_JSON_READ()                                                                                                   \
public:                                                                                                                                    \
    bool DispatchTransferJsonRead(JsonTransferReader& transfer) override;                                                                  \
                                                                                                                                           \
private:

// The five entries, in the class's .cpp; the _INLINE form in a header, for a
// class whose routine and entries live there.
#define VELTO_IMPLEMENT_OBJECT_TRANSFER(Class) VELTO_IMPLEMENT_OBJECT_TRANSFER_ENTRIES(Class, )
#define VELTO_IMPLEMENT_OBJECT_TRANSFER_INLINE(Class) VELTO_IMPLEMENT_OBJECT_TRANSFER_ENTRIES(Class, inline)

#define VELTO_IMPLEMENT_OBJECT_TRANSFER_ENTRIES(Class, Prefix)                                                                             \
    Prefix void Class::DispatchTransferWrite(StreamBinaryWriter& transfer)                                                                 \
    {                                                                                                                                      \
        Transfer(transfer);                                                                                                                \
    }                                                                                                                                      \
    Prefix void Class::DispatchTransferRead(StreamBinaryReader& transfer)                                                                  \
    {                                                                                                                                      \
        Transfer(transfer);                                                                                                                \
    }                                                                                                                                      \
    Prefix void Class::DispatchTransferRemapPPtrs(PPtrRemapTransfer& transfer)                                                             \
    {                                                                                                                                      \
        Transfer(transfer);                                                                                                                \
    }                                                                                                                                      \
    Prefix void Class::DispatchTransferTypeTree(TypeTreeBuilder& transfer)                                                                 \
    {                                                                                                                                      \
        TypeTreeEnterField(transfer, "Base", GetType()->GetName(), this, kNoFieldMetaFlags);                                              \
        Transfer(transfer);                                                                                                                \
        TypeTreeLeaveField(transfer);                                                                                                      \
    }                                                                                                                                      \
    Prefix void Class::DispatchTransferSafeRead(SafeReader& transfer)                                                                      \
    {                                                                                                                                      \
        if (SafeReadEnterField(transfer, "Base", GetType()->GetName(), nullptr, kSafeReadAcceptAnyType) == kSafeReadNotFound)            \
            return;                                                                                                                        \
        Transfer(transfer);                                                                                                                \
        SafeReadLeaveField(transfer);                                                                                                      \
    }

// Fills the tree (reset first) from the object's class routine. Fields inside
// the object record their byte offsets; so do fields inside the object's
// managed instance (offset | 0x80000000), when the scripting bridge reports one.
void GenerateTypeTree(Object& object, TypeTree& tree, TransferFlags flags);

// The scripting bridge answers the managed instance an object carries (its
// address and its managed class's instance size); false when it has none.
// Until the bridge installs one, no object has a managed instance.
using ManagedInstanceRangeQuery = bool (*)(Object& object, const void*& start, size_t& size);

struct ManagedInstanceRangeServices
{
    ManagedInstanceRangeQuery query = nullptr;
};
VELTO_SEAM(ManagedInstanceRangeServices, GetManagedInstanceRangeServices, "")

// Registers the default type-converting conversions, with class ids turned
// into registered types (placeholders for unregistered ids). Called when the
// persistent manager is created; later calls do nothing more.
void InitializeObjectSerialization();

// A type field: the class's persistent id as a 32-bit integer, -1 for none
// ("Type*", 4 bytes). Reading an unregistered id gives its placeholder type.
template <> struct SerializeTraits<const Type*>
{
    static const char* GetTypeString(const void* = nullptr) { return "Type*"; }
    template <class TransferFunction> static void Transfer(const Type*& data, TransferFunction& transfer)
    {
        int32_t classID = data != nullptr ? data->GetPersistentTypeID() : -1;
        transfer.TransferBasicData(classID);
        if constexpr (TransferFunction::kIsReading)
            data = classID == -1 ? nullptr : LookupOrPlaceholderTypeByID(classID);
    }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMightContainPPtr = false;
    static constexpr size_t kMinimumBinarySize = 4;
};
