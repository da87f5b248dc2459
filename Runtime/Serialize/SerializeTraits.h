#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Utilities/CoreString.h"

// How a value of a C++ type is transferred. Every transfer kind
// (TypeTreeBuilder, StreamBinaryWriter, StreamBinaryReader, SafeReader,
// PPtrRemapTransfer) offers the same operations, and a class states its
// persistent fields once in a member template:
//
//     static const char* GetTypeString() { return "MyRecord"; }
//     template <class TransferFunction> void Transfer(TransferFunction& transfer)
//     {
//         transfer.SetVersion(2);
//         TRANSFER(m_Enabled);   // transfer.Transfer(m_Enabled, "m_Enabled")
//         transfer.Align();      // after every field that can end off a multiple of 4
//         TRANSFER(m_Weights);
//     }
//
// The operations every kind offers:
// - Transfer(value, name, metaFlags = 0): one field;
//   TransferWithTypeString(value, name, typeName, metaFlags) names its type;
// - Align(): an alignment point after the previous field;
// - SetVersion(v), IsCurrentVersion(), IsStoredVersion(v),
//   IsStoredVersionAtMost(v): the class version and the stored one (only the
//   type-converting reader has a stored version; the others answer true, false,
//   false);
// - DidReadLastField(): whether the field just transferred was in the data
//   (false only for the type-converting reader, when it was not stored);
// - TransferTypeless(&byteSize, name, metaFlags) then
//   TransferTypelessData(byteSize, bytes): a blob whose bytes the routine
//   allocates between the two steps;
// - TransferStreamingInfo(name, info);
// - GetFlags(), GetUserData() / SetUserData(), and the compile-time kIsReading,
//   kIsWriting, kIsBuildingTypeTree, kIsRemappingPPtrs.
//
// SerializeTraits<T> gives the type name of a field of type T, its minimum
// binary size (used to refuse corrupt array counts) and whether it may hold
// persistent pointers (the pointer visitor skips fields that cannot).

#define TRANSFER(field) transfer.Transfer(field, #field)

// What a class may state about its stored form beside its Transfer routine
// (the value types of the math library do):
// - `static constexpr bool kTransferAsFlowMapping = true;` marks its own node
//   with kTransferUsingFlowMappingStyle (vectors, quaternions, colours);
// - `static constexpr size_t kSerializedMinimumSize = n;` the fewest bytes its
//   binary form takes;
// - `static constexpr bool kSerializedMightContainPPtr = false;` it holds no
//   persistent pointer.
template <class T> constexpr FieldMetaFlags SerializedOwnMetaFlags()
{
    if constexpr (requires { T::kTransferAsFlowMapping; })
        return T::kTransferAsFlowMapping ? static_cast<FieldMetaFlags>(kTransferUsingFlowMappingStyle) : kNoFieldMetaFlags;
    else
        return kNoFieldMetaFlags;
}

template <class T> constexpr size_t SerializedMinimumSize()
{
    if constexpr (requires { T::kSerializedMinimumSize; })
        return T::kSerializedMinimumSize;
    else
        return 0;
}

template <class T> constexpr bool SerializedMightContainPPtr()
{
    if constexpr (requires { T::kSerializedMightContainPPtr; })
        return T::kSerializedMightContainPPtr;
    else
        return true;
}

// A class with GetTypeString() and a Transfer member template.
template <class T> struct SerializeTraits
{
    static const char* GetTypeString(const T*) { return T::GetTypeString(); }
    template <class TransferFunction> static void Transfer(T& data, TransferFunction& transfer) { data.Transfer(transfer); }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMightContainPPtr = SerializedMightContainPPtr<T>();
    static constexpr size_t kMinimumBinarySize = SerializedMinimumSize<T>();
    static constexpr FieldMetaFlags kOwnMetaFlags = SerializedOwnMetaFlags<T>();
};

// A basic value: one leaf node of its byte size; its binary form is its bytes.
template <class T> struct BasicSerializeTraits
{
    template <class TransferFunction> static void Transfer(T& data, TransferFunction& transfer) { transfer.TransferBasicData(data); }
    static constexpr bool kIsBasicType = true;
    static constexpr bool kMightContainPPtr = false;
    static constexpr size_t kMinimumBinarySize = sizeof(T);
};

#define VELTO_BASIC_SERIALIZE_TRAITS(CType, typeName)                                                                                      \
    template <> struct SerializeTraits<CType> : BasicSerializeTraits<CType>                                                               \
    {                                                                                                                                      \
        static const char* GetTypeString(const CType* = nullptr) { return typeName; }                                                     \
    };

VELTO_BASIC_SERIALIZE_TRAITS(bool, "bool")
VELTO_BASIC_SERIALIZE_TRAITS(char, "char")
VELTO_BASIC_SERIALIZE_TRAITS(signed char, "SInt8")
VELTO_BASIC_SERIALIZE_TRAITS(unsigned char, "UInt8")
VELTO_BASIC_SERIALIZE_TRAITS(short, "SInt16")
VELTO_BASIC_SERIALIZE_TRAITS(unsigned short, "UInt16")
VELTO_BASIC_SERIALIZE_TRAITS(int, "int")
VELTO_BASIC_SERIALIZE_TRAITS(unsigned int, "unsigned int")
VELTO_BASIC_SERIALIZE_TRAITS(long, "SInt64")
VELTO_BASIC_SERIALIZE_TRAITS(unsigned long, "UInt64")
VELTO_BASIC_SERIALIZE_TRAITS(long long, "SInt64")
VELTO_BASIC_SERIALIZE_TRAITS(unsigned long long, "UInt64")
VELTO_BASIC_SERIALIZE_TRAITS(float, "float")
VELTO_BASIC_SERIALIZE_TRAITS(double, "double")

#undef VELTO_BASIC_SERIALIZE_TRAITS

static_assert(sizeof(long) == 8, "\"SInt64\" and \"UInt64\" are 64-bit longs here");

// A reference to bytes kept outside the serialized object: "StreamingInfo" with
// "offset" and "size" ("unsigned int") and "path" (a string).
struct StreamingInfo
{
    uint32_t offset = 0;
    uint32_t size = 0;
    core::string path;
};

// Stores a byte read from data into a bool: any byte but 0 is true, so a bool
// never holds another value.
inline void StoreBoolByte(bool& value, uint8_t byte)
{
    value = byte != 0;
}
