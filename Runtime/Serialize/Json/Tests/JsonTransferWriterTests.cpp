/*
 * Checks JsonTransferWriter by transferring values into it and comparing the text it gives back
 * with literal JSON, so a change in member order, number form or quoting shows up as a failure.
 * Single values go through a helper that builds a fresh writer for one member. Tests about state
 * drive one writer through several calls, because flags, current value and member order carry over
 * between calls. A few tests look into the value tree or the captured log instead, where the text
 * alone would not show the rule.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/Json/JsonEngineTypes.h"
#include "Runtime/Serialize/Json/JsonTransferWriter.h"

namespace
{
// Passes the size along with the pointer, so the comparison covers the full output and does not
// stop at a zero byte. A `pretty` of 0 gives compact text and 1 gives indented text.
std::string WriterText(const JsonTransferWriter& writer, int pretty = 0)
{
    core::string text;
    writer.OutputToString(text, pretty);
    return std::string(text.c_str(), text.size());
}

// Each call has its own writer, so no flags or members leak from one expectation to the next and
// the expected text is one object with the single member "v".
template <class T> std::string WriteOne(const T& value, FieldMetaFlags flags = kNoFieldMetaFlags)
{
    JsonTransferWriter writer;
    writer.Transfer(value, "v", flags);
    return WriterText(writer);
}
} // namespace

TEST(JsonTransferWriter, ScalarsTakeTheirJsonForms)
{
    // A float is widened to double before printing. The float nearest to 0.1 is slightly above it,
    // so the extra digits belong to the value and are not noise.
    EXPECT_EQ(WriteOne(0.1f), R"({"v":0.10000000149011612})");
    // The hexadecimal form lists the bytes from the lowest up: 1 starts with 01 followed by seven
    // zero bytes, and 0x0123456789ABCDEF starts with ef.
    EXPECT_EQ(WriteOne(int64_t(1), kTransferAsHexString), R"({"v":"0100000000000000"})");
    EXPECT_EQ(WriteOne(uint64_t(0x0123456789ABCDEFull), kTransferAsHexString), R"({"v":"efcdab8967452301"})");
    EXPECT_EQ(WriteOne(int64_t(1)), R"({"v":1})");
    // The value 2 shows that a nonzero integer other than 1 also becomes true under this flag.
    // Without the flag, a uint8_t of 1 stays the number 1, as checked below.
    EXPECT_EQ(WriteOne(uint8_t(2), kTreatIntegerValueAsBoolean), R"({"v":true})");
    EXPECT_EQ(WriteOne(uint8_t(0), kTreatIntegerValueAsBoolean), R"({"v":false})");
    EXPECT_EQ(WriteOne(uint8_t(1)), R"({"v":1})");
    EXPECT_EQ(WriteOne(int16_t(-5)), R"({"v":-5})");
    // 4000000000 is above the int32_t maximum of 2147483647, so a detour through a signed 32-bit
    // value would print a negative number here.
    EXPECT_EQ(WriteOne(uint32_t(4000000000u)), R"({"v":4000000000})");
    EXPECT_EQ(WriteOne(true), R"({"v":true})");
    EXPECT_EQ(WriteOne(core::string("a \"quoted\" text that is longer than fifteen bytes")),
              R"({"v":"a \"quoted\" text that is longer than fifteen bytes"})");
}

TEST(JsonTransferWriter, FlagsOfEnclosingMembersAreInherited)
{
    // The hexadecimal flag on the array reaches its elements, whose own flags are 0.
    JsonTransferWriter writer;
    std::vector<int64_t> values{1, 2};
    writer.TransferArray(values, "a", kTransferAsHexString);
    // Written after the array and without flags: the plain 3 shows that the inherited flag ends
    // with the array.
    writer.Transfer(int64_t(3), "b");
    EXPECT_EQ(WriterText(writer), R"({"a":["0100000000000000","0200000000000000"],"b":3})");
    EXPECT_EQ(writer.GetEffectiveMetaFlags(), kNoFieldMetaFlags);
    EXPECT_EQ(&writer.GetCurrentValue(), &writer.GetRoot());
}

TEST(JsonTransferWriter, NonFiniteFloatsAreWrittenAsLiterals)
{
    // These literals are outside standard JSON, so a strict parser will refuse such text.
    JsonTransferWriter writer;
    writer.Transfer(std::numeric_limits<float>::quiet_NaN(), "n");
    writer.Transfer(std::numeric_limits<float>::infinity(), "p");
    writer.Transfer(-std::numeric_limits<double>::infinity(), "m");
    EXPECT_EQ(WriterText(writer), R"({"n":NaN,"p":Infinity,"m":-Infinity})");
}

TEST(JsonTransferWriter, SkippableFieldsOnlyWithTransferFlag2)
{
    for (TransferFlags flags : {TransferFlags(kNoTransferFlags), TransferFlags(kSkipSkippableFields)})
    {
        JsonTransferWriter writer(flags);
        // The skippable field sits between two ordinary ones, which shows that leaving it out
        // disturbs neither the member before it nor the one after it.
        writer.Transfer(int32_t(1), "a");
        writer.Transfer(int32_t(2), "skipped", kSkippableField);
        writer.Transfer(int32_t(3), "c");
        EXPECT_EQ(WriterText(writer), flags == kNoTransferFlags ? R"({"a":1,"skipped":2,"c":3})" : R"({"a":1,"c":3})");
    }
}

TEST(JsonTransferWriter, RepeatedNamesGiveRepeatedMembersInOrder)
{
    JsonTransferWriter writer;
    // The second transfer appends and does not overwrite, so both values remain in the text.
    writer.Transfer(int32_t(1), "a");
    writer.Transfer(int32_t(2), "a");
    EXPECT_EQ(WriterText(writer), R"({"a":1,"a":2})");
}

TEST(JsonTransferWriter, CompactAndPrettyText)
{
    JsonTransferWriter writer;
    // Whole floats keep their ".0", which tells them apart from integers. The empty array stays
    // "[]" even in the indented form.
    writer.Transfer(Vector2f(1, 2), "p");
    writer.TransferArray(std::vector<int32_t>{}, "e");
    EXPECT_EQ(WriterText(writer), R"({"p":{"x":1.0,"y":2.0},"e":[]})");
    EXPECT_EQ(WriterText(writer, 1), "{\n    \"p\": {\n        \"x\": 1.0,\n        \"y\": 2.0\n    },\n    \"e\": []\n}");
}

TEST(JsonTransferWriter, MembersOnAScalarParentAreDroppedWithAnError)
{
    LogCapture log;
    JsonTransferWriter writer;
    // The current value is a number, which cannot take members. The transfer must log one error
    // and leave the 5 in place.
    JsonValue scalar(5);
    writer.SetCurrentValue(scalar);
    writer.Transfer(int32_t(1), "a");
    EXPECT_EQ(log.Count(kLogTypeError, "Unexpected node type."), 1u);
    EXPECT_EQ(scalar.GetInt(), 5);
}

TEST(JsonTransferWriter, VersionIsAStringAndTheFirstMember)
{
    EXPECT_EQ(WriteOne(Rectf(1, 2, 3, 4)), R"({"v":{"serializedVersion":"2","x":1.0,"y":2.0,"width":3.0,"height":4.0}})");
    EXPECT_EQ(WriteOne(BitField(5)), R"({"v":{"serializedVersion":"2","m_Bits":5}})");
    JsonTransferWriter writer;
    // Uses a negative version to show that the sign survives inside the string.
    writer.SetVersion(-7);
    EXPECT_EQ(WriterText(writer), R"({"serializedVersion":"-7"})");
}

TEST(JsonTransferWriter, MatrixMembersAreRowThenColumn)
{
    Matrix4x4f matrix;
    // Each element holds its own linear index. Storage runs column by column, so row 1, column 2
    // is element 2 * 4 + 1 = 9 and must appear as "e12".
    for (int i = 0; i < 16; ++i)
        matrix[i] = static_cast<float>(i);
    JsonTransferWriter writer;
    writer.Transfer(matrix, "m");
    const JsonValue& m = writer.GetRoot()["m"];
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            const std::string name = std::string("e").append(std::to_string(row)).append(std::to_string(column));
            // ASSERT ends the test here if the name is absent, so the lookup below is made on an
            // existing member.
            ASSERT_TRUE(m.HasMember(name.c_str())) << name;
            EXPECT_EQ(m[name.c_str()].GetDouble(), column * 4 + row) << name;
        }
    EXPECT_EQ(m.MemberBegin()->name.GetString(), std::string("e00"));
}

TEST(JsonTransferWriter, EngineTypeForms)
{
    // The texts are produced while this table is initialized, and the loop afterwards merely
    // compares them. The keyframe weights are the float nearest to one third, widened to double,
    // hence 0.3333333432674408.
    const struct
    {
        std::string text;
        std::string expected;
    } cases[] = {
        {WriteOne(Vector3f(1, 2, 3)), R"({"v":{"x":1.0,"y":2.0,"z":3.0}})"},
        {WriteOne(Quaternionf(1, 2, 3, 4)), R"({"v":{"x":1.0,"y":2.0,"z":3.0,"w":4.0}})"},
        {WriteOne(int2_storage{1, -2}), R"({"v":{"x":1,"y":-2}})"},
        {WriteOne(ColorRGBA32(1, 2, 3, 4)), R"({"v":{"r":1,"g":2,"b":3,"a":4}})"},
        {WriteOne(AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6))),
         R"({"v":{"m_Center":{"x":1.0,"y":2.0,"z":3.0},"m_Extent":{"x":4.0,"y":5.0,"z":6.0}}})"},
        {WriteOne(BoundsInt{{1, 2, 3}, {4, 5, 6}}), R"({"v":{"m_Position":{"x":1,"y":2,"z":3},"m_Size":{"x":4,"y":5,"z":6}}})"},
        {WriteOne(RectInt(1, 2, 3, 4)), R"({"v":{"x":1,"y":2,"width":3,"height":4}})"},
        {WriteOne(PropertyName{9}), R"({"v":{"id":9}})"},
        {WriteOne(RectOffset{1, 2, 3, 4}), R"({"v":{"m_Left":1,"m_Right":2,"m_Top":3,"m_Bottom":4}})"},
        {WriteOne(Keyframe(1.0f, 2.0f)),
         R"({"v":{"serializedVersion":"3","time":1.0,"value":2.0,"inSlope":0.0,"outSlope":0.0,"weightedMode":0,)"
         R"("inWeight":0.3333333432674408,"outWeight":0.3333333432674408}})"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, c.expected);
}

TEST(JsonTransferWriter, DefaultCurveAndGradient)
{
    JsonTransferWriter writer;
    // One default curve has both infinity modes set to 2. The empty key list and the rotation
    // order of 4 come from the default.
    std::vector<AnimationCurve> curves(1);
    curves[0].SetPreInfinity(2);
    curves[0].SetPostInfinity(2);
    writer.TransferArray(curves, "curves");
    EXPECT_EQ(WriterText(writer),
              R"({"curves":[{"serializedVersion":"2","m_Curve":[],"m_PreInfinity":2,"m_PostInfinity":2,"m_RotationOrder":4}]})");

    const std::string gradient = WriteOne(Gradient());
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // text begins with this prefix.
    EXPECT_EQ(gradient.rfind(R"({"v":{"serializedVersion":"2","key0":{"r":1.0,"g":1.0,"b":1.0,"a":1.0},)", 0), 0u) << gradient;
    EXPECT_NE(gradient.find(R"("ctime1":65535,)"), std::string::npos) << gradient;
    EXPECT_NE(gradient.find(R"("m_Mode":0,"m_NumColorKeys":2,"m_NumAlphaKeys":2}})"), std::string::npos) << gradient;
}

TEST(JsonTransferWriter, ConstructedFromTextAddsToItsObject)
{
    // Members of the parsed object come first and new ones follow. A root that is not an object,
    // such as "[1]", is replaced by an empty object.
    JsonTransferWriter writer(kNoTransferFlags, R"({"old":1})");
    writer.Transfer(int32_t(2), "new");
    EXPECT_EQ(WriterText(writer), R"({"old":1,"new":2})");
    JsonTransferWriter fromArray(kNoTransferFlags, "[1]");
    EXPECT_EQ(WriterText(fromArray), "{}");
}
