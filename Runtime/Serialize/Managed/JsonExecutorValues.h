#pragma once

#include <cstring>
#include <type_traits>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/Json/JsonEngineTypes.h"
#include "Runtime/Serialize/Managed/ManagedCommandRunner.h"

// What the JSON executors (kinds 8 and 9) share: the engine value each
// built-in row moves through the JSON transfers, and the form of a reference
// to an engine object held by a managed field.

// A managed field's reference to an engine object: "m_FileID" and
// "m_PathID", as a persistent pointer stores them (the instance id itself,
// or the file-local pair under transfer flag 0x1). Reading starts from id 0.
struct JsonManagedReference
{
    PPtr<Object> pointer;

    static const char* GetTypeString() { return "PPtr<$>"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { pointer.Transfer(transfer); }
};

// Value rows are copied byte for byte between the managed field and the
// engine value, so each engine value must have the managed value's layout.
template <class Value, size_t ManagedSize> constexpr bool JsonRowValueFits()
{
    return sizeof(Value) == ManagedSize && std::is_trivially_copyable_v<Value> && alignof(Value) <= 8;
}
static_assert(JsonRowValueFits<Vector3f, 12>() && JsonRowValueFits<int3_storage, 12>() && JsonRowValueFits<Vector2f, 8>() &&
              JsonRowValueFits<int2_storage, 8>() && JsonRowValueFits<Quaternionf, 16>() && JsonRowValueFits<ColorRGBAf, 16>() &&
              JsonRowValueFits<AABB, 24>() && JsonRowValueFits<BoundsInt, 24>() && JsonRowValueFits<Vector4f, 16>() &&
              JsonRowValueFits<Rectf, 16>() && JsonRowValueFits<RectInt, 16>() && JsonRowValueFits<Matrix4x4f, 64>() &&
              JsonRowValueFits<ColorRGBA32, 4>() && JsonRowValueFits<BitField, 4>() && JsonRowValueFits<PropertyName, 4>());

// The value in the field, or a zero value when the target has no base.
template <class Value> Value LoadJsonRowValue(const uint8_t* address)
{
    Value value;
    if (address != nullptr)
        std::memcpy(static_cast<void*>(&value), address, sizeof(Value));
    else
        std::memset(static_cast<void*>(&value), 0, sizeof(Value));
    return value;
}
