/*
 * Writes engine values as named members of the writer's current JSON object, the counterpart of
 * the reading overloads. Parts that are engine values themselves go through the writer again and
 * become nested objects. The member names are the contract with the reader, which looks them up by
 * name. Where a version is set, its number tells the reader which conversions to leave out, so it
 * may change only together with the reading side.
 */
#include "Runtime/Serialize/Json/JsonEngineTypes.h"
#include "Runtime/Serialize/Json/JsonTransferWriter.h"

void TransferJsonWrite(JsonTransferWriter& writer, const Vector2f& value)
{
    writer.Transfer(value.x, "x");
    writer.Transfer(value.y, "y");
}

void TransferJsonWrite(JsonTransferWriter& writer, const Vector3f& value)
{
    writer.Transfer(value.x, "x");
    writer.Transfer(value.y, "y");
    writer.Transfer(value.z, "z");
}

void TransferJsonWrite(JsonTransferWriter& writer, const Vector4f& value)
{
    writer.Transfer(value.x, "x");
    writer.Transfer(value.y, "y");
    writer.Transfer(value.z, "z");
    writer.Transfer(value.w, "w");
}

void TransferJsonWrite(JsonTransferWriter& writer, const Quaternionf& value)
{
    writer.Transfer(value.x, "x");
    writer.Transfer(value.y, "y");
    writer.Transfer(value.z, "z");
    writer.Transfer(value.w, "w");
}

void TransferJsonWrite(JsonTransferWriter& writer, const int2_storage& value)
{
    writer.Transfer(value.x, "x");
    writer.Transfer(value.y, "y");
}

void TransferJsonWrite(JsonTransferWriter& writer, const int3_storage& value)
{
    writer.Transfer(value.x, "x");
    writer.Transfer(value.y, "y");
    writer.Transfer(value.z, "z");
}

// Channels are written as floats and flagged one by one as hidden in the editor; the 8-bit colour
// below carries no such flag.
void TransferJsonWrite(JsonTransferWriter& writer, const ColorRGBAf& value)
{
    writer.Transfer(value.r, "r", kHideInEditor);
    writer.Transfer(value.g, "g", kHideInEditor);
    writer.Transfer(value.b, "b", kHideInEditor);
    writer.Transfer(value.a, "a", kHideInEditor);
}

// Uses the same four names as the float colour, but full intensity is 255 here and 1.0 there. The
// text alone doesn't tell the two apart, which is why a reader that accepts both needs a version.
void TransferJsonWrite(JsonTransferWriter& writer, const ColorRGBA32& value)
{
    writer.Transfer(value.r, "r");
    writer.Transfer(value.g, "g");
    writer.Transfer(value.b, "b");
    writer.Transfer(value.a, "a");
}

// Stores the box as centre and extent, just as it is held, so no rounding from a conversion to
// corners comes in.
void TransferJsonWrite(JsonTransferWriter& writer, const AABB& value)
{
    writer.Transfer(value.m_Center, "m_Center");
    writer.Transfer(value.m_Extent, "m_Extent");
}

void TransferJsonWrite(JsonTransferWriter& writer, const BoundsInt& value)
{
    writer.Transfer(value.m_Position, "m_Position");
    writer.Transfer(value.m_Size, "m_Size");
}

void TransferJsonWrite(JsonTransferWriter& writer, const Rectf& value)
{
    // Set before the first member, as "serializedVersion" has to lead the object.
    writer.SetVersion(2);
    writer.Transfer(value.x, "x");
    writer.Transfer(value.y, "y");
    writer.Transfer(value.width, "width");
    writer.Transfer(value.height, "height");
}

// Has the members of Rectf but states no version.
void TransferJsonWrite(JsonTransferWriter& writer, const RectInt& value)
{
    writer.Transfer(value.x, "x");
    writer.Transfer(value.y, "y");
    writer.Transfer(value.width, "width");
    writer.Transfer(value.height, "height");
}

// Gives sixteen flat members, not nested rows. Index row * 4 + column picks the name: row 1,
// column 3 is index 7, "e13". The table must stay equal to the one on the reading side.
void TransferJsonWrite(JsonTransferWriter& writer, const Matrix4x4f& value)
{
    static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                           "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            writer.Transfer(value.Get(row, column), kNames[row * 4 + column]);
}

void TransferJsonWrite(JsonTransferWriter& writer, const BitField& value)
{
    // Without this mark the text would count as version 1, and a mask with bit 5 set would be
    // widened on reading: 0x20 would come back as 0xFFFF0020.
    writer.SetVersion(2);
    writer.Transfer(value.m_Bits, "m_Bits", kHideInEditor | 0x400000u);
}

// Only the number is stored; the text holds no readable name to recover it from.
void TransferJsonWrite(JsonTransferWriter& writer, const PropertyName& value)
{
    writer.Transfer(value.id, "id");
}

// The JSON names carry an "m_" prefix that the fields don't have.
void TransferJsonWrite(JsonTransferWriter& writer, const RectOffset& value)
{
    writer.Transfer(value.left, "m_Left");
    writer.Transfer(value.right, "m_Right");
    writer.Transfer(value.top, "m_Top");
    writer.Transfer(value.bottom, "m_Bottom");
}

// The slopes, weights and mode are written for each key, even where they hold default values.
void TransferJsonWrite(JsonTransferWriter& writer, const Keyframe& value)
{
    writer.SetVersion(3);
    writer.Transfer(value.time, "time");
    writer.Transfer(value.value, "value");
    writer.Transfer(value.inSlope, "inSlope");
    writer.Transfer(value.outSlope, "outSlope");
    writer.Transfer(value.weightedMode, "weightedMode");
    writer.Transfer(value.inWeight, "inWeight");
    writer.Transfer(value.outWeight, "outWeight");
}

void TransferJsonWrite(JsonTransferWriter& writer, const AnimationCurve& value)
{
    writer.SetVersion(2);
    const int count = value.GetKeyCount();
    // An empty curve has no key 0 to take the address of, so it passes null with a count of 0.
    // Otherwise the address of the first key and the count describe the whole array, which relies
    // on the keys lying side by side in memory.
    writer.TransferArray(count > 0 ? &value.GetKey(0) : static_cast<const Keyframe*>(nullptr), static_cast<size_t>(count), "m_Curve",
                         kHideInEditor);
    // The three settings are stored as plain 32-bit numbers, so renumbering their values would
    // change the meaning of text already written.
    writer.Transfer(static_cast<int32_t>(value.GetPreInfinity()), "m_PreInfinity", kHideInEditor);
    writer.Transfer(static_cast<int32_t>(value.GetPostInfinity()), "m_PostInfinity", kHideInEditor);
    writer.Transfer(static_cast<int32_t>(value.GetRotationOrder()), "m_RotationOrder", kHideInEditor);
}

// Writes all eight slots of each table, used or not: with two colour keys, "key2" to "key7" are
// still there. The counts at the end tell how many are in use.
void TransferJsonWrite(JsonTransferWriter& writer, const Gradient& value)
{
    static const char* const kKeyNames[8] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
    static const char* const kColorTimeNames[8] = {"ctime0", "ctime1", "ctime2", "ctime3", "ctime4", "ctime5", "ctime6", "ctime7"};
    static const char* const kAlphaTimeNames[8] = {"atime0", "atime1", "atime2", "atime3", "atime4", "atime5", "atime6", "atime7"};
    // A stated version of 1 or less makes the reader take the keys as bytes, and a channel of 1.0
    // would then come back as 1/255.
    writer.SetVersion(2);
    for (int i = 0; i < 8; ++i)
        writer.Transfer(value.m_Keys[i], kKeyNames[i], kHideInEditor);
    for (int i = 0; i < 8; ++i)
        writer.Transfer(value.m_ColorTimes[i], kColorTimeNames[i], kHideInEditor);
    for (int i = 0; i < 8; ++i)
        writer.Transfer(value.m_AlphaTimes[i], kAlphaTimeNames[i], kHideInEditor);
    writer.Transfer(value.m_Mode, "m_Mode", kHideInEditor);
    writer.Transfer(value.m_NumColorKeys, "m_NumColorKeys", kHideInEditor);
    writer.Transfer(value.m_NumAlphaKeys, "m_NumAlphaKeys", kHideInEditor);
}
