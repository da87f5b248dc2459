/*
 * Reads engine values out of the reader's current JSON object, asking for one member after another
 * by name. Composite values hand their parts back to the reader, so a box is read as an object of
 * vectors. The names have to match those used when writing, while the order of members in the text
 * doesn't matter. Types whose stored form has changed declare their version first, then compare
 * the stored one and convert old data after or while reading it.
 */
#include "Runtime/Serialize/Json/JsonEngineTypes.h"
#include "Runtime/Serialize/Json/JsonTransferReader.h"
#include "Runtime/Serialize/Hash128Transfer.h"

void TransferJsonRead(JsonTransferReader& reader, Vector2f& value)
{
    reader.Transfer(value.x, "x");
    reader.Transfer(value.y, "y");
}

void TransferJsonRead(JsonTransferReader& reader, Vector3f& value)
{
    reader.Transfer(value.x, "x");
    reader.Transfer(value.y, "y");
    reader.Transfer(value.z, "z");
}

void TransferJsonRead(JsonTransferReader& reader, Vector4f& value)
{
    reader.Transfer(value.x, "x");
    reader.Transfer(value.y, "y");
    reader.Transfer(value.z, "z");
    reader.Transfer(value.w, "w");
}

// The four numbers are taken as stored; nothing here normalises them.
void TransferJsonRead(JsonTransferReader& reader, Quaternionf& value)
{
    reader.Transfer(value.x, "x");
    reader.Transfer(value.y, "y");
    reader.Transfer(value.z, "z");
    reader.Transfer(value.w, "w");
}

void TransferJsonRead(JsonTransferReader& reader, int2_storage& value)
{
    reader.Transfer(value.x, "x");
    reader.Transfer(value.y, "y");
}

void TransferJsonRead(JsonTransferReader& reader, int3_storage& value)
{
    reader.Transfer(value.x, "x");
    reader.Transfer(value.y, "y");
    reader.Transfer(value.z, "z");
}

void TransferJsonRead(JsonTransferReader& reader, ColorRGBAf& value)
{
    reader.Transfer(value.r, "r");
    reader.Transfer(value.g, "g");
    reader.Transfer(value.b, "b");
    reader.Transfer(value.a, "a");
}

// The channels are whole numbers of 8 bits, and the narrowing read keeps the low byte: 300 becomes
// 44.
void TransferJsonRead(JsonTransferReader& reader, ColorRGBA32& value)
{
    reader.Transfer(value.r, "r");
    reader.Transfer(value.g, "g");
    reader.Transfer(value.b, "b");
    reader.Transfer(value.a, "a");
}

void TransferJsonRead(JsonTransferReader& reader, AABB& value)
{
    reader.Transfer(value.m_Center, "m_Center");
    reader.Transfer(value.m_Extent, "m_Extent");
}

void TransferJsonRead(JsonTransferReader& reader, BoundsInt& value)
{
    reader.Transfer(value.m_Position, "m_Position");
    reader.Transfer(value.m_Size, "m_Size");
}

// Doesn't look at the stored version: the same four members are read whatever "serializedVersion"
// says.
void TransferJsonRead(JsonTransferReader& reader, Rectf& value)
{
    reader.Transfer(value.x, "x");
    reader.Transfer(value.y, "y");
    reader.Transfer(value.width, "width");
    reader.Transfer(value.height, "height");
}

void TransferJsonRead(JsonTransferReader& reader, RectInt& value)
{
    reader.Transfer(value.x, "x");
    reader.Transfer(value.y, "y");
    reader.Transfer(value.width, "width");
    reader.Transfer(value.height, "height");
}

// Names are "e", row, column, and Get(row, column) keeps them independent of how the matrix lies
// in memory. Row 2, column 1 uses index 2 * 4 + 1 = 9, which is "e21".
void TransferJsonRead(JsonTransferReader& reader, Matrix4x4f& value)
{
    static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                           "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            reader.Transfer(value.Get(row, column), kNames[row * 4 + column]);
}

// The upgrade applies to version 1, which is also what GetStoredVersion gives when the text states
// none. There 0x21 has bit 5 set and becomes 0xFFFF0021, while 0x01 stays as it is.
void TransferJsonRead(JsonTransferReader& reader, BitField& value)
{
    reader.SetVersion(2);
    // The check below asks about the last field read, so no other transfer may come between.
    // Without that check a mask missing from the text could have its old value widened.
    reader.Transfer(value.m_Bits, "m_Bits", kHideInEditor | 0x400000u);
    // Version 1 kept the mask in 16 bits; bit 5 stood for "everything above".
    if (reader.DidReadLastField() && reader.GetStoredVersion() == 1 && (value.m_Bits & 0x20u) != 0)
        value.m_Bits |= 0xFFFF0000u;
}

void TransferJsonRead(JsonTransferReader& reader, PropertyName& value)
{
    reader.Transfer(value.id, "id");
}

void TransferJsonRead(JsonTransferReader& reader, RectOffset& value)
{
    reader.Transfer(value.left, "m_Left");
    reader.Transfer(value.right, "m_Right");
    reader.Transfer(value.top, "m_Top");
    reader.Transfer(value.bottom, "m_Bottom");
}

// Has no branch for older versions: members that an older text lacks are just not found.
void TransferJsonRead(JsonTransferReader& reader, Keyframe& value)
{
    reader.SetVersion(3);
    reader.Transfer(value.time, "time");
    reader.Transfer(value.value, "value");
    reader.Transfer(value.inSlope, "inSlope");
    reader.Transfer(value.outSlope, "outSlope");
    reader.Transfer(value.weightedMode, "weightedMode");
    reader.Transfer(value.inWeight, "inWeight");
    reader.Transfer(value.outWeight, "outWeight");
}

// The writing side lists the curve's members itself, so a member added to the curve's own routine
// has to be added there too.
void TransferJsonRead(JsonTransferReader& reader, AnimationCurve& value)
{
    // The curve's own routine names the same members and resets its caches.
    value.Transfer(reader);
}

// Reads all eight slots of keys and times whatever the key counts say; the counts are separate
// members read near the end.
void TransferJsonRead(JsonTransferReader& reader, Gradient& value)
{
    static const char* const kKeyNames[8] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
    static const char* const kColorTimeNames[8] = {"ctime0", "ctime1", "ctime2", "ctime3", "ctime4", "ctime5", "ctime6", "ctime7"};
    static const char* const kAlphaTimeNames[8] = {"atime0", "atime1", "atime2", "atime3", "atime4", "atime5", "atime6", "atime7"};
    reader.SetVersion(2);
    // Only text that states an old version holds 8-bit keys: a description
    // without one writes the keys as today's 0..1 colours.
    const bool byteKeys = reader.IsStoredVersionAtMost(1);
    // An 8-bit key is scaled to 0..1 on the way in: a channel of 51 becomes 0.2 and 255 becomes
    // 1.0.
    for (int i = 0; i < 8; ++i)
    {
        if (byteKeys)
        {
            // Starts from zero, so a channel missing from a stored key has a defined value. A key
            // missing altogether leaves m_Keys[i] alone, because the conversion runs only after a
            // successful read.
            ColorRGBA32 bytes(0, 0, 0, 0);
            reader.Transfer(bytes, kKeyNames[i]);
            if (reader.DidReadLastField())
                value.m_Keys[i] = ColorRGBAf(bytes.r / 255.0f, bytes.g / 255.0f, bytes.b / 255.0f, bytes.a / 255.0f);
        }
        else
            reader.Transfer(value.m_Keys[i], kKeyNames[i]);
    }
    for (int i = 0; i < 8; ++i)
        reader.Transfer(value.m_ColorTimes[i], kColorTimeNames[i]);
    for (int i = 0; i < 8; ++i)
        reader.Transfer(value.m_AlphaTimes[i], kAlphaTimeNames[i]);
    reader.Transfer(value.m_Mode, "m_Mode");
    reader.Transfer(value.m_NumColorKeys, "m_NumColorKeys");
    reader.Transfer(value.m_NumAlphaKeys, "m_NumAlphaKeys");
    // These two run last: a count read after them would overwrite what they had settled.
    value.EnsureTwoColorKeys();
    value.EnsureTwoAlphaKeys();
}

// Shares the field list with the other transfer functions, so the JSON form is sixteen members
// "bytes[0]" to "bytes[15]" and not one hex string.
void TransferJsonRead(JsonTransferReader& reader, Hash128& value)
{
    SerializeTraits<Hash128>::Transfer(value, reader);
}
