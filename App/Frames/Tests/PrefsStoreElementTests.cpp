/*
 * Drives the element-level half of PrefsStore directly on byte buffers, without going through a
 * stored preference. A PrefsCursor pairs a raw buffer pointer with a position; WriteValue and the
 * readers work at that position and move it on by four bytes per value, so a test sets it back to
 * 1 before it reads again. Position 1 is the first value byte, since byte 0 belongs to the type
 * code. The last test leaves the buffers and checks what LogStoredType does when a preference
 * holds nothing to name.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "App/Frames/PrefsStore.h"
#include "App/Frames/Tests/FramesTestSupport.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/PlayerPrefs.h"

namespace
{
using Frames::PrefsCursor;
using Frames::PrefsStore;
using framestest::RaisedClass;
using managed::Array;
using managed::NewArray;
using managed::Ref;
using managed::Collections::Generic::List;
using VeltoEngine::Color;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector2;
using VeltoEngine::Vector3;

class PrefsStoreElementTest : public framestest::FramesTest
{
protected:
    // A buffer of the type byte and the floats 1, 2, 3 and 4, little-endian.
    Ref<Array<uint8_t>> FourValues()
    {
        // One type byte plus four floats of four bytes each: 1 + 4 * 4 = 17, so the last value
        // ends exactly at the buffer's end.
        Ref<Array<uint8_t>> buffer = NewArray<uint8_t>(17);
        PrefsCursor cursor{buffer.Get(), 1};
        // Each write advances the cursor, which puts the values at 1, 5, 9 and 13. Byte 0 is not
        // written and keeps the 0 of a new managed array.
        for (float value : {1.0f, 2.0f, 3.0f, 4.0f})
            PrefsStore::WriteValue(cursor, value);
        return buffer;
    }
};

TEST_F(PrefsStoreElementTest, OneAtCursorOneIsTheFourLittleEndianBytesAndReadsBack)
{
    // The value takes bytes 1 to 4 of six, which leaves one untouched byte on either side to show
    // a write that strays.
    Ref<Array<uint8_t>> buffer = NewArray<uint8_t>(6);
    PrefsCursor cursor{buffer.Get(), 1};
    PrefsStore::WriteValue(cursor, 1.0f);
    EXPECT_EQ(cursor.position, 5);
    // 1.0f has the bit pattern 0x3F800000; low byte first that is 00 00 80 3F, between the two
    // untouched zeros.
    EXPECT_EQ(std::vector<uint8_t>(buffer->begin(), buffer->end()), (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x80, 0x3F, 0x00}));

    cursor.position = 1;
    EXPECT_EQ(PrefsStore::ConvertToFloat(cursor), 1.0f);
    EXPECT_EQ(cursor.position, 5);

    cursor.position = 1;
    // The braces fix the argument's type as int32_t, so the integer form of WriteValue is chosen
    // and not the float one.
    PrefsStore::WriteValue(cursor, int32_t{-2});
    cursor.position = 1;
    EXPECT_EQ(PrefsStore::ConvertToInt(cursor), -2);
    EXPECT_EQ(cursor.position, 5);

    // Two bytes are left after cursor 4: the read is refused and the cursor
    // stays.
    cursor.position = 4;
    EXPECT_EQ(RaisedClass([&] { PrefsStore::ConvertToFloat(cursor); }), "System.IndexOutOfRangeException");
    EXPECT_EQ(cursor.position, 4);
}

TEST_F(PrefsStoreElementTest, EachElementReaderAppendsOneElementFromItsValuesInOrder)
{
    Ref<Array<uint8_t>> buffer = FourValues();

    PrefsCursor cursor{buffer.Get(), 1};
    Ref<List<float>> floats = managed::New<List<float>>();
    PrefsStore::ReadFloatElement(*floats, cursor);
    ASSERT_EQ(floats->GetCount(), 1);
    EXPECT_EQ(floats->GetItem(0), 1.0f);
    EXPECT_EQ(cursor.position, 5);

    // The one cursor is rewound for each reader, so they all start from the value 1.0 and their
    // end positions show how many bytes each took: 5, 9, 13, 17 and 17.
    cursor.position = 1;
    Ref<List<Vector2>> vectors2 = managed::New<List<Vector2>>();
    PrefsStore::ReadVector2Element(*vectors2, cursor);
    ASSERT_EQ(vectors2->GetCount(), 1);
    EXPECT_EQ(vectors2->GetItem(0).x, 1.0f);
    EXPECT_EQ(vectors2->GetItem(0).y, 2.0f);
    EXPECT_EQ(cursor.position, 9);

    cursor.position = 1;
    Ref<List<Vector3>> vectors3 = managed::New<List<Vector3>>();
    PrefsStore::ReadVector3Element(*vectors3, cursor);
    ASSERT_EQ(vectors3->GetCount(), 1);
    const Vector3 v = vectors3->GetItem(0);
    EXPECT_EQ(std::vector<float>({v.x, v.y, v.z}), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(cursor.position, 13);

    cursor.position = 1;
    Ref<List<Quaternion>> rotations = managed::New<List<Quaternion>>();
    PrefsStore::ReadQuaternionElement(*rotations, cursor);
    ASSERT_EQ(rotations->GetCount(), 1);
    const Quaternion q = rotations->GetItem(0);
    EXPECT_EQ(std::vector<float>({q.x, q.y, q.z, q.w}), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(cursor.position, 17);

    cursor.position = 1;
    Ref<List<Color>> colors = managed::New<List<Color>>();
    PrefsStore::ReadColorElement(*colors, cursor);
    ASSERT_EQ(colors->GetCount(), 1);
    const Color c = colors->GetItem(0);
    EXPECT_EQ(std::vector<float>({c.r, c.g, c.b, c.a}), (std::vector<float>{1, 2, 3, 4}));
    // Four components from position 1 end at 1 + 16 = 17, the buffer's length: a read may use the
    // last byte without being refused.
    EXPECT_EQ(cursor.position, 17);

    // The integer reader takes the same four bytes as an integer; a second
    // list shares nothing with the first.
    PrefsCursor ints{buffer.Get(), 1};
    Ref<List<int32_t>> first = managed::New<List<int32_t>>();
    Ref<List<int32_t>> second = managed::New<List<int32_t>>();
    PrefsStore::ReadIntElement(*first, ints);
    PrefsStore::ReadIntElement(*second, ints);
    ASSERT_EQ(first->GetCount(), 1);
    ASSERT_EQ(second->GetCount(), 1);
    // The integers are the bit patterns of 1.0f and 2.0f, with no numeric conversion. The shared
    // cursor gives the first list bytes 1 to 4 and the second list bytes 5 to 8.
    EXPECT_EQ(first->GetItem(0), 0x3F800000);
    EXPECT_EQ(second->GetItem(0), 0x40000000);
    EXPECT_EQ(ints.position, 9);

    // A reader past the buffer's end appends nothing.
    PrefsCursor late{buffer.Get(), 14};
    Ref<List<Vector2>> none = managed::New<List<Vector2>>();
    // From position 14 three of the 17 bytes are left, too few even for the first component. The
    // reader has to read its values before it appends, or a half-filled element would stay in the
    // list.
    EXPECT_EQ(RaisedClass([&] { PrefsStore::ReadVector2Element(*none, late); }), "System.IndexOutOfRangeException");
    EXPECT_EQ(none->GetCount(), 0);
}
TEST_F(PrefsStoreElementTest, AMissingOrEmptyPreferenceLogsNoType)
{
    // The capture has to exist before the calls, as it is what collects their log records.
    framestest::LogCapture log;
    // This key has no entry at all, while the next one has an entry without content; both have to
    // be silent.
    PrefsStore::LogStoredType(framestest::Text("neverStored").Get());
    VeltoEngine::PlayerPrefs::SetString(framestest::Text("emptyEntry").Get(), framestest::Text("").Get());
    PrefsStore::LogStoredType(framestest::Text("emptyEntry").Get());
    EXPECT_TRUE(log.records.empty());
}
} // namespace
