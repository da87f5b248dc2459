/*
 * Pins down how lenient the JSON reader is and checks that it reads back what the writer produced.
 * Small cases go through ReadV, which wraps a fragment of JSON as one member and reads it over a
 * starting value, so a result equal to that value means the conversion left it alone. The other
 * tests drive a reader directly where the root, the renaming table or several fields matter. The
 * last two first build their text with JsonTransferWriter, so they depend on both classes agreeing
 * on names, versions and meta flags.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/Json/JsonTransferReader.h"
#include "Runtime/Serialize/Json/JsonTransferWriter.h"

namespace
{
// Reads {"v": <json>} into the value, which keeps what it held when nothing is read.
template <class T> T ReadV(const std::string& json, T value, FieldMetaFlags flags = kNoFieldMetaFlags)
{
    const std::string text = "{\"v\":" + json + "}";
    JsonTransferReader reader(text.c_str());
    reader.Transfer(value, "v", flags);
    // A found member counts as read even when its conversion leaves the value unchanged, so this
    // holds for cases that expect the starting value back.
    EXPECT_TRUE(reader.DidReadLastField()) << text;
    // Only the reader's base frame may be left, which shows that the field's own frame was popped.
    EXPECT_EQ(reader.GetFrameDepth(), 1u);
    return value;
}
} // namespace

TEST(JsonTransferReader, ScalarConversions)
{
    EXPECT_EQ(ReadV<int32_t>("7.9", 5), 7);
    // A negative fraction gives 0, while the positive one above is cut to 7.
    EXPECT_EQ(ReadV<int32_t>("-7.9", 5), 0);
    // Text is read as a leading number: blanks before it are skipped and the x after it ends it.
    EXPECT_EQ(ReadV<int32_t>("\"  -12x\"", 5), -12);
    EXPECT_EQ(ReadV<int32_t>("true", 5), 0);
    // Wraps to 32 bits: 3000000000 - 4294967296 = -1294967296. The uint32_t case with 1e20 below
    // stops at the maximum instead.
    EXPECT_EQ(ReadV<int32_t>("3000000000", 5), -1294967296);
    // Null is a present member, so it gives 0 rather than keeping 5 as a missing one would.
    EXPECT_EQ(ReadV<int32_t>("null", 5), 0);
    // Only the low 16 bits stay: 70000 - 65536 = 4464.
    EXPECT_EQ(ReadV<int16_t>("70000", 5), int16_t(70000 & 0xFFFF));

    // With the boolean flag, true and its text in other letter case give 1, yet a number still
    // passes through, so 2 stays 2. Without the flag, true gives 0.
    EXPECT_EQ(ReadV<uint8_t>("true", 5, kTreatIntegerValueAsBoolean), 1);
    EXPECT_EQ(ReadV<uint8_t>("\"TRUE\"", 5, kTreatIntegerValueAsBoolean), 1);
    EXPECT_EQ(ReadV<uint8_t>("\"no\"", 5, kTreatIntegerValueAsBoolean), 0);
    EXPECT_EQ(ReadV<uint8_t>("2", 5, kTreatIntegerValueAsBoolean), 2);
    EXPECT_EQ(ReadV<uint8_t>("true", 5), 0);
    EXPECT_EQ(ReadV<uint8_t>("-1", 5), 0);
    EXPECT_EQ(ReadV<uint32_t>("1e20", 5), 0xFFFFFFFFu);

    EXPECT_EQ(ReadV<bool>("0.0", true), false);
    EXPECT_EQ(ReadV<bool>("\"True\"", false), true);
    EXPECT_EQ(ReadV<bool>("1", false), true);
    EXPECT_EQ(ReadV<bool>("null", true), false);

    EXPECT_STREQ(ReadV<core::string>("12", core::string("x")).c_str(), "12");
    // A fraction becomes text with six decimals.
    EXPECT_STREQ(ReadV<core::string>("1.5", core::string("x")).c_str(), "1.500000");
    EXPECT_STREQ(ReadV<core::string>("false", core::string("x")).c_str(), "false");
    EXPECT_STREQ(ReadV<core::string>("{}", core::string("x")).c_str(), "");
    EXPECT_STREQ(ReadV<core::string>("-5000000000", core::string("x")).c_str(), "-5000000000");
    // EXPECT_STREQ compares up to the first zero character, so the b behind it plays no part here.
    EXPECT_STREQ(ReadV<core::string>("\"a\\u0000b\"", core::string("x")).c_str(), "a");

    // Text is converted without its exponent: reading stops at the e, giving 3.25 and not 325.
    EXPECT_EQ(ReadV<float>("\"3.25e2\"", 0.0f), 3.25f);
    EXPECT_EQ(ReadV<float>("{}", 9.0f), 0.0f);
    // A double read from text passes through float, so the result is 0.1f widened, not the double
    // 0.1.
    EXPECT_EQ(ReadV<double>("\"0.1\"", 0.0), static_cast<double>(0.1f));
    EXPECT_TRUE(std::isnan(ReadV<float>("NaN", 0.0f)));

    // The digits hold the least significant byte first, as WriteHex64 lays them out, so a leading
    // 01 means 1.
    EXPECT_EQ(ReadV<int64_t>("\"0100000000000000\"", 5, kTransferAsHexString), 1);
    // Under the hex flag the value changes only for a complete string. Too few digits, a character
    // that is no hex digit, or a plain number all leave the 5 untouched, with no partial result.
    EXPECT_EQ(ReadV<int64_t>("\"0100\"", 5, kTransferAsHexString), 5);
    EXPECT_EQ(ReadV<int64_t>("\"01000000000000zz\"", 5, kTransferAsHexString), 5);
    EXPECT_EQ(ReadV<int64_t>("7", 5, kTransferAsHexString), 5);
    // A 64-bit field keeps its value on a boolean, unlike the int32_t case above, which becomes 0.
    EXPECT_EQ(ReadV<int64_t>("true", 5), 5);
    EXPECT_EQ(ReadV<int64_t>("-9000000000", 5), -9000000000ll);
    // The largest uint64_t has no exact double, so this passes only if the number is kept as an
    // integer.
    EXPECT_EQ(ReadV<uint64_t>("18446744073709551615", 5), 18446744073709551615ull);
}

TEST(JsonTransferReader, MembersAreFoundByExactNameFirstOfDuplicates)
{
    JsonTransferReader reader(R"({"b":2,"a":1,"c":3,"d":1,"d":2,"E":4})");
    // The variables e and missing start at values of their own, so a wrongly matched member would
    // show.
    int32_t a = 0, b = 0, d = 0, e = 7, missing = 9;
    reader.Transfer(a, "a");
    reader.Transfer(b, "b");
    reader.Transfer(d, "d");
    reader.Transfer(e, "e");
    // The reads before this one succeeded, so the missing e has to clear the flag. The member E
    // differs in case and does not match.
    EXPECT_FALSE(reader.DidReadLastField());
    reader.Transfer(missing, "missing");
    EXPECT_FALSE(reader.DidReadLastField());
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(d, 1);
    EXPECT_EQ(e, 7);
    EXPECT_EQ(missing, 9);
}

TEST(JsonTransferReader, TextThatIsNotOneJsonValueReadsNothing)
{
    // Empty text, text after the value, and a cut-off object are not valid JSON. [1] is valid, but
    // its root is an array and has no members to find.
    for (const char* text : {"", "{\"a\":1} x", "[1]", "{\"a\":"})
    {
        JsonTransferReader reader(text);
        int32_t a = 5;
        reader.Transfer(a, "a");
        EXPECT_EQ(a, 5) << text;
        EXPECT_FALSE(reader.DidReadLastField()) << text;
    }
}

TEST(JsonTransferReader, DeepNestingDoesNotOverflowTheStack)
{
    // A parser that calls itself for each bracket would need 100000 nested calls here.
    const int depth = 100000;
    std::string text(depth, '[');
    text += std::string(depth, ']');
    JsonTransferReader reader(text.c_str());
    EXPECT_TRUE(reader.GetRoot().IsArray());
    // This text fails at the deepest point, and the root must then be null, not a partly built
    // object.
    std::string unclosed = "{\"a\":" + std::string(depth, '[');
    JsonTransferReader broken(unclosed.c_str());
    EXPECT_TRUE(broken.GetRoot().IsNull());
}

TEST(JsonTransferReader, Containers)
{
    LogCapture log;
    std::vector<int32_t> values{7, 8};
    EXPECT_TRUE(ReadV<std::vector<int32_t>>("null", values).empty());
    EXPECT_EQ(ReadV<std::vector<int32_t>>("5", values), values);
    // Exactly one error: the number 5 logs it, while null empties the vector silently.
    EXPECT_EQ(log.Count(kLogTypeError, "Unexpected node type."), 1u);
    // Each element takes the scalar conversions, so "2" becomes 2 and 3.5 becomes 3.
    EXPECT_EQ(ReadV<std::vector<int32_t>>(R"([1,"2",3.5])", values), (std::vector<int32_t>{1, 2, 3}));

    dynamic_array<Keyframe> keys(kMemTempAlloc);
    keys = ReadV(R"([{"time":2}])", keys);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].time, 2.0f);
    // The array starts empty, so the new element holds the Keyframe defaults before its fields are
    // read, and the absent weight stays at one third.
    EXPECT_EQ(keys[0].inWeight, 1.0f / 3.0f);

    // The size stays 2, so resizing keeps both points and reading goes over them. The first gets x
    // = 5 and keeps y = 1; the second meets a number instead of an object and stays (2, 2).
    std::vector<Vector2f> points{Vector2f(1, 1), Vector2f(2, 2)};
    points = ReadV(R"([{"x":5},7])", points);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0], Vector2f(5, 1));
    EXPECT_EQ(points[1], Vector2f(2, 2));
}

TEST(JsonTransferReader, CompoundTypesKeepMissingParts)
{
    LogCapture log;
    EXPECT_EQ(ReadV(R"({"x":1})", Vector3f(7, 8, 9)), Vector3f(1, 8, 9));
    // An array is not an object, so x, y and z all count as missing. Nothing is logged, unlike a
    // container given the wrong kind.
    EXPECT_EQ(ReadV(R"([1,2,3])", Vector3f(7, 8, 9)), Vector3f(7, 8, 9));
    EXPECT_EQ(log.Count(), 0u);

    // A mask without a version is read as the old layout, where 32 also sets the upper 16 bits:
    // 0x20 becomes 0xFFFF0020. Stating version 2 keeps it at 32, and 16 is unaffected even without
    // a version.
    EXPECT_EQ(ReadV(R"({"m_Bits":32})", BitField(0)).m_Bits, 0xFFFF0020u);
    EXPECT_EQ(ReadV(R"({"serializedVersion":2,"m_Bits":32})", BitField(0)).m_Bits, 32u);
    EXPECT_EQ(ReadV(R"({"m_Bits":16})", BitField(0)).m_Bits, 16u);

    Gradient gradient;
    gradient.m_Keys[0] = ColorRGBAf(0.5f, 0.25f, 0.125f, 1.0f);
    gradient.m_Keys[1] = ColorRGBAf(0, 0, 0, 0.75f);
    gradient = ReadV(R"({"m_NumColorKeys":1,"ctime0":9,"ctime1":9})", gradient);
    // A single colour key is widened to two. Key 1 takes the red, green and blue of key 0 but
    // keeps its own alpha of 0.75, and the times become 0 and 65535 in place of the 9s in the
    // text.
    EXPECT_EQ(gradient.m_NumColorKeys, 2);
    EXPECT_EQ(gradient.m_Keys[1], ColorRGBAf(0.5f, 0.25f, 0.125f, 0.75f));
    EXPECT_EQ(gradient.m_ColorTimes[0], 0);
    EXPECT_EQ(gradient.m_ColorTimes[1], 65535);

    // Version 1 holds colour channels as 0 to 255, so 51 is read as 51 / 255 = 0.2.
    Gradient old = ReadV(R"({"serializedVersion":1,"key0":{"r":255,"g":0,"b":51,"a":255}})", Gradient());
    EXPECT_EQ(old.m_Keys[0], ColorRGBAf(1.0f, 0.0f, 0.2f, 1.0f));
    // Without a stated version the keys are today's 0..1 colours.
    Gradient current = ReadV(R"({"key0":{"r":1,"g":0.5,"b":0.25,"a":1}})", Gradient());
    EXPECT_EQ(current.m_Keys[0], ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f));

    // A hash by its serialized byte fields, in memory order.
    const Hash128 hash = ReadV(R"({"bytes[0]":1,"bytes[9]":2})", Hash128(0, 7));
    EXPECT_EQ(hash.u64[0], 1u);
    // Byte 9 is the second byte of the second half: 2 << 8 = 0x200, and the 7 already in byte 8
    // stays, giving 0x207.
    EXPECT_EQ(hash.u64[1], 0x207u);
}

TEST(JsonTransferReader, RenamedFieldsAreFoundUnderTheirOldNames)
{
    FieldRenamingTable table(true);
    // The key is the type that contains the field, here Vector2f for its member x. The entry under
    // int names the type of top itself and so cannot match.
    table.Add("Vector2f", "oldX", "x");
    table.Add("int", "oldTop", "top");
    const char* text = R"({"p":{"oldX":4},"oldTop":5})";
    JsonTransferReader reader(text);
    // The reader keeps only the pointer, so the table has to outlive it.
    reader.SetRenamingTable(&table);
    Vector2f p(0, 0);
    reader.Transfer(p, "p");
    EXPECT_EQ(p, Vector2f(4, 0));
    int32_t top = 1;
    reader.Transfer(top, "top");
    // Old names are not tried at the top level, so oldTop is ignored and top keeps its 1.
    EXPECT_EQ(top, 1);
}

TEST(JsonTransferReader, EngineTypesRoundTrip)
{
    Matrix4x4f matrix;
    for (int i = 0; i < 16; ++i)
        matrix[i] = 0.1f * static_cast<float>(i);
    AnimationCurve curve;
    Keyframe keys[2] = {Keyframe(0.0f, 1.0f), Keyframe(1.0f, -2.5f)};
    keys[1].weightedMode = 3;
    curve.SetKeys(keys, 2);
    curve.SetPostInfinity(1);
    Gradient gradient;
    gradient.m_Keys[3] = ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f);
    gradient.m_AlphaTimes[3] = 1234;
    gradient.m_Mode = 1;

    JsonTransferWriter writer;
    writer.Transfer(Vector2f(1, 2), "v2");
    writer.Transfer(Vector3f(1, 2, 3), "v3");
    writer.Transfer(Vector4f(1, 2, 3, 4), "v4");
    writer.Transfer(Quaternionf(0.5f, 0.25f, 0.125f, 1), "q");
    writer.Transfer(int2_storage{-1, 2}, "i2");
    writer.Transfer(int3_storage{-1, 2, -3}, "i3");
    writer.Transfer(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f), "c");
    writer.Transfer(ColorRGBA32(1, 2, 3, 250), "c32");
    writer.Transfer(AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6)), "aabb");
    writer.Transfer(BoundsInt{{1, 2, 3}, {4, 5, 6}}, "bi");
    writer.Transfer(Rectf(0.1f, 0.2f, 3, 4), "r");
    writer.Transfer(RectInt(1, 2, 3, 4), "ri");
    writer.Transfer(matrix, "m");
    writer.Transfer(BitField(0x80000020u), "bits");
    writer.Transfer(PropertyName{-42}, "pn");
    writer.Transfer(RectOffset{1, 2, 3, 4}, "ro");
    writer.Transfer(curve, "curve");
    writer.Transfer(gradient, "gradient");
    // The reading side has to pass the same flag, since the two forms differ: this writes sixteen
    // f digits instead of the number -1.
    writer.Transfer(int64_t(-1), "hex", kTransferAsHexString);
    core::string text;
    writer.OutputToString(text);

    JsonTransferReader reader(text.c_str());
    // Targets such as v2 and hex start at values other than those written, so a field that was not
    // read fails its comparison below.
    Vector2f v2(0, 0);
    Vector3f v3(0, 0, 0);
    Vector4f v4(0, 0, 0, 0);
    Quaternionf q(0, 0, 0, 0);
    int2_storage i2{};
    int3_storage i3{};
    ColorRGBAf c(0, 0, 0, 0);
    ColorRGBA32 c32(0, 0, 0, 0);
    AABB aabb;
    BoundsInt bi{};
    Rectf r(0, 0, 0, 0);
    RectInt ri(0, 0, 0, 0);
    Matrix4x4f m;
    BitField bits(0);
    PropertyName pn{};
    RectOffset ro;
    AnimationCurve readCurve;
    Gradient readGradient;
    int64_t hex = 0;
    reader.Transfer(v2, "v2");
    reader.Transfer(v3, "v3");
    reader.Transfer(v4, "v4");
    reader.Transfer(q, "q");
    reader.Transfer(i2, "i2");
    reader.Transfer(i3, "i3");
    reader.Transfer(c, "c");
    reader.Transfer(c32, "c32");
    reader.Transfer(aabb, "aabb");
    reader.Transfer(bi, "bi");
    reader.Transfer(r, "r");
    reader.Transfer(ri, "ri");
    reader.Transfer(m, "m");
    reader.Transfer(bits, "bits");
    reader.Transfer(pn, "pn");
    reader.Transfer(ro, "ro");
    reader.Transfer(readCurve, "curve");
    reader.Transfer(readGradient, "gradient");
    reader.Transfer(hex, "hex", kTransferAsHexString);

    EXPECT_EQ(v2, Vector2f(1, 2));
    EXPECT_EQ(v3, Vector3f(1, 2, 3));
    EXPECT_EQ(v4, Vector4f(1, 2, 3, 4));
    EXPECT_EQ(q, Quaternionf(0.5f, 0.25f, 0.125f, 1));
    EXPECT_EQ(i2, (int2_storage{-1, 2}));
    EXPECT_EQ(i3, (int3_storage{-1, 2, -3}));
    EXPECT_EQ(c, ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(c32, ColorRGBA32(1, 2, 3, 250));
    EXPECT_EQ(aabb.m_Center, Vector3f(1, 2, 3));
    EXPECT_EQ(aabb.m_Extent, Vector3f(4, 5, 6));
    EXPECT_EQ(bi, (BoundsInt{{1, 2, 3}, {4, 5, 6}}));
    EXPECT_EQ(r, Rectf(0.1f, 0.2f, 3, 4));
    EXPECT_EQ(ri, RectInt(1, 2, 3, 4));
    // No tolerance is needed: the writer widens each float to double, which loses nothing, so
    // narrowing it again gives the same float.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], matrix[i]) << i;
    EXPECT_EQ(bits.m_Bits, 0x80000020u);
    EXPECT_EQ(pn, PropertyName{-42});
    EXPECT_EQ(ro, (RectOffset{1, 2, 3, 4}));
    EXPECT_TRUE(AnimationCurve::Equals(&readCurve, &curve));
    // Every key and time, used or not (the struct's padding is not compared).
    EXPECT_EQ(readGradient.m_Mode, gradient.m_Mode);
    EXPECT_EQ(readGradient.m_NumColorKeys, gradient.m_NumColorKeys);
    EXPECT_EQ(readGradient.m_NumAlphaKeys, gradient.m_NumAlphaKeys);
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
    {
        EXPECT_EQ(readGradient.m_Keys[i], gradient.m_Keys[i]) << i;
        EXPECT_EQ(readGradient.m_ColorTimes[i], gradient.m_ColorTimes[i]) << i;
        EXPECT_EQ(readGradient.m_AlphaTimes[i], gradient.m_AlphaTimes[i]) << i;
    }
    EXPECT_EQ(hex, -1);
}

// Masks the writer wrote, alone or in an array, read back as they were: each
// carries its version; version-less elements are all read as version 1.
TEST(JsonTransferReader, BitFieldsTheWriterWroteReadBackUnchanged)
{
    JsonTransferWriter writer;
    // 0x20 is the mask that would come back as 0xFFFF0020 if its version were not written, so it
    // is tried both alone and in the array.
    const std::vector<BitField> masks{BitField(0x20u), BitField(0x80000020u), BitField(0x8000u)};
    writer.Transfer(BitField(0x20u), "one");
    writer.TransferArray(masks, "many");
    core::string text;
    writer.OutputToString(text);

    JsonTransferReader reader(text.c_str());
    BitField one(0);
    std::vector<BitField> many;
    reader.Transfer(one, "one");
    // A plain Transfer reads what TransferArray wrote, because the overload of ReadValue for
    // vectors handles the array.
    reader.Transfer(many, "many");
    EXPECT_EQ(one.m_Bits, 0x20u) << text.c_str();
    ASSERT_EQ(many.size(), masks.size()) << text.c_str();
    for (size_t i = 0; i < masks.size(); ++i)
        EXPECT_EQ(many[i].m_Bits, masks[i].m_Bits) << i;

    // ReadElements moves the current node but pushes no frame, so the elements of one array share
    // a frame and its storedVersion. Both masks here are read as the old layout: 32 gains the
    // upper bits, while 32768 stays 0x8000.
    std::vector<BitField> old = ReadV(R"([{"m_Bits":32},{"m_Bits":32768}])", std::vector<BitField>{});
    ASSERT_EQ(old.size(), 2u);
    EXPECT_EQ(old[0].m_Bits, 0xFFFF0020u);
    EXPECT_EQ(old[1].m_Bits, 0x8000u);
}
