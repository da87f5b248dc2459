#pragma once

#include <cstdint>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/BitField.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Math/RectOffset.h"

class JsonTransferWriter;

// Engine values that have a JSON form but no engine class of their own.
struct int2_storage
{
    int32_t x, y;
    bool operator==(const int2_storage& o) const { return x == o.x && y == o.y; }
};
struct int3_storage
{
    int32_t x, y, z;
    bool operator==(const int3_storage& o) const { return x == o.x && y == o.y && z == o.z; }
};
// An integer box: position and size.
struct BoundsInt
{
    int3_storage m_Position, m_Size;
    bool operator==(const BoundsInt& o) const { return m_Position == o.m_Position && m_Size == o.m_Size; }
};
// A property name by its identifier.
struct PropertyName
{
    int32_t id;
    bool operator==(const PropertyName& o) const { return id == o.id; }
};
// The JSON form of each engine type: its members, written into the writer's
// current value (an object). A "serializedVersion" comes first where the
// type has one.
void TransferJsonWrite(JsonTransferWriter& writer, const Vector2f& value);
void TransferJsonWrite(JsonTransferWriter& writer, const Vector3f& value);
void TransferJsonWrite(JsonTransferWriter& writer, const Vector4f& value);
void TransferJsonWrite(JsonTransferWriter& writer, const Quaternionf& value);
void TransferJsonWrite(JsonTransferWriter& writer, const int2_storage& value);
void TransferJsonWrite(JsonTransferWriter& writer, const int3_storage& value);
void TransferJsonWrite(JsonTransferWriter& writer, const ColorRGBAf& value);
void TransferJsonWrite(JsonTransferWriter& writer, const ColorRGBA32& value);
void TransferJsonWrite(JsonTransferWriter& writer, const AABB& value);
void TransferJsonWrite(JsonTransferWriter& writer, const BoundsInt& value);
void TransferJsonWrite(JsonTransferWriter& writer, const Rectf& value);
void TransferJsonWrite(JsonTransferWriter& writer, const RectInt& value);
void TransferJsonWrite(JsonTransferWriter& writer, const Matrix4x4f& value);
void TransferJsonWrite(JsonTransferWriter& writer, const BitField& value);
void TransferJsonWrite(JsonTransferWriter& writer, const PropertyName& value);
void TransferJsonWrite(JsonTransferWriter& writer, const RectOffset& value);
void TransferJsonWrite(JsonTransferWriter& writer, const Keyframe& value);
void TransferJsonWrite(JsonTransferWriter& writer, const AnimationCurve& value);
void TransferJsonWrite(JsonTransferWriter& writer, const Gradient& value);
