/*
 * Checks PrefsStore against the preference entries it writes and reads. Numeric and flag arrays
 * are stored as Base64 of a type byte followed by the data, text arrays as a Base64 header, a
 * separator and the plain texts, and 64-bit values as two integer entries. Some tests write
 * through PrefsStore and inspect the raw entry; others plant a damaged entry through PlayerPrefs
 * and check the fallback and the logged message. A log capture is usually opened after the setup
 * writes, so that its records belong to the read under test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "App/Frames/FramesTexts.h"
#include "App/Frames/PrefsStore.h"
#include "App/Frames/Tests/FramesTestSupport.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/ClassLibrary/Convert.h"
#include "ScriptingApi/Core/PlayerPrefs.h"

namespace
{
using Frames::PrefsStore;
using framestest::LogCapture;
using framestest::RaisedClass;
using framestest::Text;
using framestest::Utf8;
using managed::Array;
using managed::NewArray;
using managed::Ref;
using managed::String;
using VeltoEngine::Color;
using VeltoEngine::PlayerPrefs;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector2;
using VeltoEngine::Vector3;
namespace texts = Frames::FramesTexts;

using Bytes = std::vector<uint8_t>;

// Works on one key. The Stored and Store helpers go straight to PlayerPrefs, so a test can inspect
// or damage an entry without relying on the PrefsStore code it is checking.
class PrefsStoreTest : public framestest::FramesTest
{
protected:
    // The expected messages spell this name out as a literal, in Corrupt and in the case tables,
    // so a change here has to be made there too.
    Ref<String> m_Key = Text("poseA1");

    std::string StoredText() { return Utf8(PlayerPrefs::GetString(m_Key.Get()).Get()); }
    // Suits numeric and flag entries, which are Base64 from end to end. A text array carries a
    // separator and plain text after its header and is examined through StoredText instead.
    Bytes StoredBytes()
    {
        Ref<Array<uint8_t>> bytes = managed::Convert::FromBase64String(PlayerPrefs::GetString(m_Key.Get()).Get());
        return Bytes(bytes->begin(), bytes->end());
    }
    void StoreText(const std::string& text) { PlayerPrefs::SetString(m_Key.Get(), Text(text.c_str()).Get()); }
    // The reverse of StoredBytes: it encodes the bytes as given, with no check of type code or
    // length, which is how the tests plant entries the writers would not produce.
    void StoreBytes(const Bytes& bytes)
    {
        Ref<Array<uint8_t>> array = NewArray<uint8_t>(static_cast<int32_t>(bytes.size()));
        std::copy(bytes.begin(), bytes.end(), array->begin());
        StoreText(Utf8(managed::Convert::ToBase64String(array.Get()).Get()));
    }
    // The message expected for an unreadable entry: the fixed text followed by the key.
    std::string Corrupt() const { return std::string(texts::kCorruptEntry) + "poseA1"; }
};

// Callers pass the result on with Get() inside one expression. The temporary Ref lives until that
// expression ends, so the array outlasts the call it is passed to.
template <class T> Ref<Array<T>> ArrayOf(std::initializer_list<T> values)
{
    Ref<Array<T>> array = NewArray<T>(static_cast<int32_t>(values.size()));
    std::copy(values.begin(), values.end(), array->begin());
    return array;
}

// Copies into a vector so that gtest can compare the length and all elements at once and print
// both sides when they differ.
template <class T> std::vector<T> Elements(const Ref<Array<T>>& array)
{
    return std::vector<T>(array->begin(), array->end());
}

// A null element becomes a visible marker, which keeps it distinct from an empty text in a
// comparison.
std::vector<std::string> TextsOf(const Ref<PrefsStore::TextArray>& array)
{
    std::vector<std::string> result;
    for (const Ref<String>& text : *array)
        result.push_back(text ? Utf8(text.Get()) : "<null>");
    return result;
}

// A nullptr in the list becomes a null element, which the refusal test needs; the other values
// become managed strings.
Ref<PrefsStore::TextArray> TextArrayOf(std::initializer_list<const char*> values)
{
    Ref<PrefsStore::TextArray> array = NewArray<Ref<String>>(static_cast<int32_t>(values.size()));
    int32_t i = 0;
    for (const char* value : values)
        (*array)[i++] = value != nullptr ? Text(value) : nullptr;
    return array;
}

// Compares exactly, without a tolerance: the components are stored as their four bytes and have to
// come back unchanged.
bool SameQuaternion(Quaternion a, Quaternion b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// Exact as well, alpha included, so a fallback that differs in alpha alone is noticed.
bool SameColor(Color a, Color b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

TEST_F(PrefsStoreTest, EveryTypeCodeStoresTheBytesOfItsLayout)
{
    // Each case pairs a writer with the complete entry it has to leave, type byte included, so a
    // layout change that would orphan entries already stored shows up here.
    struct Case
    {
        const char* name;
        std::function<bool(String*)> write;
        Bytes bytes;
    };
    // Numeric entries carry no count; the element count follows from the length. Flags carry a
    // 32-bit count and then the flags packed from the lowest bit up: true, false, true gives count
    // 3 and bits 0 and 2, which is 0x05. Nine set flags fill one byte and reach bit 0 of a second,
    // giving 0xFF 0x01. The integer -2 is 0xFFFFFFFE, stored as FE FF FF FF.
    const Case cases[] = {
        {"Float", [](String* key) { return PrefsStore::SetFloatArray(key, ArrayOf<float>({1.0f}).Get()); }, {0x00, 0x00, 0x00, 0x80, 0x3F}},
        {"Int32",
         [](String* key) { return PrefsStore::SetIntArray(key, ArrayOf<int32_t>({1, -2}).Get()); },
         {0x01, 0x01, 0x00, 0x00, 0x00, 0xFE, 0xFF, 0xFF, 0xFF}},
        {"Bool", [](String* key) { return PrefsStore::SetBoolArray(key, ArrayOf<bool>({true, false, true}).Get()); }, {0x02, 0x03, 0x00, 0x00, 0x00, 0x05}},
        {"Bool, 9 flags, unused high bits 0",
         [](String* key) { return PrefsStore::SetBoolArray(key, ArrayOf<bool>({true, true, true, true, true, true, true, true, true}).Get()); },
         {0x02, 0x09, 0x00, 0x00, 0x00, 0xFF, 0x01}},
        {"Bool, none", [](String* key) { return PrefsStore::SetBoolArray(key, NewArray<bool>(0).Get()); }, {0x02, 0x00, 0x00, 0x00, 0x00}},
        {"Vector2",
         [](String* key) { return PrefsStore::SetVector2Array(key, ArrayOf<Vector2>({Vector2(1.0f, 2.0f)}).Get()); },
         {0x04, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40}},
        {"Vector3",
         [](String* key) { return PrefsStore::SetVector3Array(key, ArrayOf<Vector3>({Vector3(1.0f, 2.0f, -0.5f)}).Get()); },
         {0x05, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0xBF}},
        {"Quaternion",
         [](String* key) { return PrefsStore::SetQuaternionArray(key, ArrayOf<Quaternion>({Quaternion(0.0f, 1.0f, 2.0f, -0.5f)}).Get()); },
         {0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0xBF}},
        {"Color",
         [](String* key) { return PrefsStore::SetColorArray(key, ArrayOf<Color>({Color(-0.5f, 2.0f, 1.0f, 0.0f)}).Get()); },
         {0x07, 0x00, 0x00, 0x00, 0xBF, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00}},
        {"single rotation as floats",
         [](String* key) { return PrefsStore::SetQuaternion(key, Quaternion(0.0f, 0.0f, 0.0f, 1.0f)); },
         {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F}},
        {"empty numeric array", [](String* key) { return PrefsStore::SetVector3Array(key, NewArray<Vector3>(0).Get()); }, {0x05}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Stops at a refused write; going on would compare the entry left by the previous case.
        ASSERT_TRUE(c.write(m_Key.Get()));
        EXPECT_EQ(StoredBytes(), c.bytes);
    }

    // A text array: the Base64 header of code-unit lengths, the separator,
    // then the texts.
    ASSERT_TRUE(PrefsStore::SetStringArray(m_Key.Get(), TextArrayOf({"", "a"}).Get()));
    // "AwAB" decodes to 03 00 01: type code 3, then one length byte per text, 0 and 1. The texts
    // follow the separator joined together, so the lengths are what tells them apart.
    EXPECT_EQ(StoredText(), std::string("AwAB") + static_cast<char>(texts::kTextArraySeparator) + "a");
}

TEST_F(PrefsStoreTest, ArraysReadBackWhatWasWritten)
{
    LogCapture log;
    ASSERT_TRUE(PrefsStore::SetVector3Array(m_Key.Get(), NewArray<Vector3>(0).Get()));
    // The entry is the type byte alone, and Base64 pads one byte to four characters. An empty
    // array is therefore still a present entry.
    EXPECT_EQ(StoredText().size(), 4u);
    EXPECT_EQ(PrefsStore::GetVector3Array(m_Key.Get())->GetLength(), 0);

    ASSERT_TRUE(PrefsStore::SetIntArray(m_Key.Get(), ArrayOf<int32_t>({7, INT32_MIN, -1}).Get()));
    // The extreme and negative values use the sign bit, which would be lost if the four bytes were
    // joined wrongly.
    EXPECT_EQ(Elements(PrefsStore::GetIntArray(m_Key.Get())), (std::vector<int32_t>{7, INT32_MIN, -1}));

    ASSERT_TRUE(PrefsStore::SetVector2Array(m_Key.Get(), ArrayOf<Vector2>({Vector2(1.5f, -2.0f), Vector2(3.0f, 4.0f)}).Get()));
    Ref<Array<Vector2>> vectors = PrefsStore::GetVector2Array(m_Key.Get());
    ASSERT_EQ(vectors->GetLength(), 2);
    EXPECT_EQ((*vectors)[1].x, 3.0f);
    EXPECT_EQ((*vectors)[0].y, -2.0f);

    ASSERT_TRUE(PrefsStore::SetColorArray(m_Key.Get(), ArrayOf<Color>({Color(0.25f, 0.5f, 0.75f, 1.0f)}).Get()));
    Ref<Array<Color>> colors = PrefsStore::GetColorArray(m_Key.Get());
    ASSERT_EQ(colors->GetLength(), 1);
    EXPECT_TRUE(SameColor((*colors)[0], Color(0.25f, 0.5f, 0.75f, 1.0f)));

    ASSERT_TRUE(PrefsStore::SetBoolArray(m_Key.Get(), ArrayOf<bool>({true, false, false, true, true, false, true, false, true, true}).Get()));
    // Ten flags need two bytes. The first eight set bits 0, 3, 4 and 6, giving 0x59, and the last
    // two give 0x03; the stored count keeps the six unused bits from being read as flags.
    EXPECT_EQ(Elements(PrefsStore::GetBoolArray(m_Key.Get())), (std::vector<bool>{true, false, false, true, true, false, true, false, true, true}));
    // One capture spans the whole test, so neither the writes nor the reads, the empty array
    // included, may log.
    EXPECT_TRUE(log.records.empty());
}

TEST_F(PrefsStoreTest, AbsentKeysGiveEmptyArraysFallbacksOrDefaultsSilently)
{
    LogCapture log;
    String* key = m_Key.Get();
    EXPECT_EQ(PrefsStore::GetFloatArray(key)->GetLength(), 0);
    EXPECT_EQ(PrefsStore::GetQuaternionArray(key)->GetLength(), 0);
    EXPECT_EQ(PrefsStore::GetBoolArray(key)->GetLength(), 0);
    EXPECT_EQ(PrefsStore::GetStringArray(key)->GetLength(), 0);
    // Without an entry a rotation reads as 0, 0, 0, 1, while a color reads as zero in all four
    // components, alpha included.
    EXPECT_TRUE(SameQuaternion(PrefsStore::GetQuaternion(key), Quaternion(0.0f, 0.0f, 0.0f, 1.0f)));
    EXPECT_TRUE(SameColor(PrefsStore::GetColor(key), Color(0.0f, 0.0f, 0.0f, 0.0f)));
    EXPECT_EQ(PrefsStore::GetVector3(key).y, 0.0f);
    EXPECT_EQ(PrefsStore::GetVector2OrDefault(key, Vector2(4.0f, 5.0f)).y, 5.0f);
    EXPECT_TRUE(SameColor(PrefsStore::GetColorOrDefault(key, Color(1.0f, 1.0f, 1.0f, 1.0f)), Color(1.0f, 1.0f, 1.0f, 1.0f)));
    EXPECT_FALSE(PrefsStore::GetFlag(key));
    EXPECT_TRUE(PrefsStore::GetFlagOrDefault(key, true));

    // The default forms take the fill value and then the length: 9 and 3 give three nines.
    EXPECT_EQ(Elements(PrefsStore::GetIntArrayOrDefault(key, 9, 3)), (std::vector<int32_t>{9, 9, 9}));
    EXPECT_EQ(Elements(PrefsStore::GetBoolArrayOrDefault(key, true, 2)), (std::vector<bool>{true, true}));
    EXPECT_EQ(TextsOf(PrefsStore::GetStringArrayOrDefault(key, Text("x").Get(), 2)), (std::vector<std::string>{"x", "x"}));
    Ref<Array<Quaternion>> rotations = PrefsStore::GetQuaternionArrayOrDefault(key, Quaternion(0.0f, 0.0f, 0.0f, 1.0f), 100);
    // The length is asserted first because the next line indexes element 99.
    ASSERT_EQ(rotations->GetLength(), 100);
    EXPECT_EQ((*rotations)[99].w, 1.0f);
    EXPECT_TRUE(log.records.empty());

    // A present key gives the plain getter's result, not the default.
    ASSERT_TRUE(PrefsStore::SetIntArray(key, ArrayOf<int32_t>({4}).Get()));
    EXPECT_EQ(Elements(PrefsStore::GetIntArrayOrDefault(key, 9, 3)), (std::vector<int32_t>{4}));
    ASSERT_TRUE(PrefsStore::SetFloatArray(key, ArrayOf<float>({1.0f, 2.0f, 3.0f}).Get()));
    // The entry exists but holds three floats, one short of a rotation. The result is the plain
    // getter's own fallback 0, 0, 0, 1 and not the caller's 0.5 values, because the default covers
    // an absent key and not an unsuitable entry.
    EXPECT_TRUE(SameQuaternion(PrefsStore::GetQuaternionOrDefault(key, Quaternion(0.5f, 0.5f, 0.5f, 0.5f)), Quaternion(0.0f, 0.0f, 0.0f, 1.0f)));
}

TEST_F(PrefsStoreTest, LengthIsCheckedBeforeType)
{
    struct Case
    {
        const char* name;
        int32_t rotations;
        std::string expected;
    };
    // A rotation takes 16 bytes and a 3-vector 12. One rotation leaves 16 % 12 = 4 and two leave
    // 32 % 12 = 8, so both fail the length check and count as corrupt. Three make 48 bytes, which
    // is 4 * 12; the length passes and the type check reports the mismatch.
    const Case cases[] = {
        {"1 rotation", 1, Corrupt()},
        {"2 rotations", 2, Corrupt()},
        {"3 rotations: 48 value bytes split into 3-vectors",
         3,
         std::string("poseA1") + texts::kWrongType + "Vector3" + texts::kTypeClosing},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(PrefsStore::SetQuaternionArray(m_Key.Get(), NewArray<Quaternion>(c.rotations).Get()));
        // Opened after the write, so the single record expected below comes from the read.
        LogCapture log;
        EXPECT_EQ(PrefsStore::GetVector3Array(m_Key.Get())->GetLength(), 0);
        ASSERT_EQ(log.records.size(), 1u);
        EXPECT_EQ(log.records[0].message, c.expected);
        EXPECT_EQ(log.records[0].type, kLogTypeError);
    }

    // Floats and integers are both four bytes wide, so the length can't tell them apart and the
    // type code has to.
    ASSERT_TRUE(PrefsStore::SetFloatArray(m_Key.Get(), ArrayOf<float>({1.0f, 2.0f}).Get()));
    LogCapture log;
    EXPECT_EQ(PrefsStore::GetIntArray(m_Key.Get())->GetLength(), 0);
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].message, std::string("poseA1") + texts::kWrongType + "Int32" + texts::kTypeClosing);
}

TEST_F(PrefsStoreTest, SingleValuesFallBackBelowTheirComponentCount)
{
    // Three floats are too few for a rotation or a color, exactly enough for a 3-vector and more
    // than a 2-vector needs. One entry thus shows both the fallback and the dropping of surplus
    // values.
    ASSERT_TRUE(PrefsStore::SetFloatArray(m_Key.Get(), ArrayOf<float>({1.0f, 2.0f, 3.0f}).Get()));
    EXPECT_TRUE(SameQuaternion(PrefsStore::GetQuaternion(m_Key.Get()), Quaternion(0.0f, 0.0f, 0.0f, 1.0f)));
    EXPECT_TRUE(SameColor(PrefsStore::GetColor(m_Key.Get()), Color(0.0f, 0.0f, 0.0f, 0.0f)));
    EXPECT_EQ(PrefsStore::GetVector3(m_Key.Get()).z, 3.0f);
    EXPECT_EQ(PrefsStore::GetVector2(m_Key.Get()).y, 2.0f);

    ASSERT_TRUE(PrefsStore::SetFloatArray(m_Key.Get(), ArrayOf<float>({1.0f, 2.0f, 3.0f, 4.0f, 5.0f}).Get()));
    // Of the five stored floats the first four are used; the surplus one does not make the entry
    // invalid.
    EXPECT_TRUE(SameQuaternion(PrefsStore::GetQuaternion(m_Key.Get()), Quaternion(1.0f, 2.0f, 3.0f, 4.0f)));

    // Components outside 0 to 1 come back as given, so the store does not clamp colors.
    ASSERT_TRUE(PrefsStore::SetColor(m_Key.Get(), Color(0.5f, 0.25f, 2.0f, -1.0f)));
    EXPECT_TRUE(SameColor(PrefsStore::GetColor(m_Key.Get()), Color(0.5f, 0.25f, 2.0f, -1.0f)));
    ASSERT_TRUE(PrefsStore::SetVector2(m_Key.Get(), Vector2(-3.0f, 8.0f)));
    EXPECT_EQ(PrefsStore::GetVector2(m_Key.Get()).x, -3.0f);
    ASSERT_TRUE(PrefsStore::SetVector3(m_Key.Get(), Vector3(1.0f, 2.0f, -0.5f)));
    // A single value is stored as a float array: the type byte is 0x00 here, where SetVector3Array
    // writes 0x05 before the same twelve bytes.
    EXPECT_EQ(StoredBytes(), (Bytes{0x00, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0xBF}));
}

TEST_F(PrefsStoreTest, FlagsAreTheIntegerOneOnly)
{
    ASSERT_TRUE(PrefsStore::TrySetInt(m_Key.Get(), true));
    EXPECT_EQ(PlayerPrefs::GetIntOrZero(m_Key.Get()), 1);
    EXPECT_TRUE(PrefsStore::GetFlag(m_Key.Get()));
    ASSERT_TRUE(PrefsStore::TrySetInt(m_Key.Get(), false));
    // The fallback 7 separates a stored 0 from an absent entry, which would answer 7. It proves
    // that false is really written.
    EXPECT_EQ(PlayerPrefs::GetInt(m_Key.Get(), 7), 0);
    EXPECT_FALSE(PrefsStore::GetFlagOrDefault(m_Key.Get(), true));

    // An integer other than 0 and 1 can be put there through PlayerPrefs. It reads as false, even
    // with a default of true, because the entry is present and is not 1.
    PlayerPrefs::SetInt(m_Key.Get(), 2);
    EXPECT_FALSE(PrefsStore::GetFlag(m_Key.Get()));
    EXPECT_FALSE(PrefsStore::GetFlagOrDefault(m_Key.Get(), true));
}

TEST_F(PrefsStoreTest, SixtyFourBitValuesSplitAndJoin)
{
    // The values aim at the seam between the halves. In 0x00000001FFFFFFFF the low half is -1 as a
    // signed integer; joined with its sign extended it would overwrite the high half's 1. In
    // 0x7FFFFFFF80000000 the low half has just its sign bit set.
    const int64_t values[] = {0, -1, -5000000000LL, 0x00000001FFFFFFFFLL, 0x7FFFFFFF80000000LL, INT64_MIN, INT64_MAX};
    for (int64_t value : values)
    {
        SCOPED_TRACE(value);
        PrefsStore::SetInt64(m_Key.Get(), value);
        EXPECT_EQ(PrefsStore::GetInt64(m_Key.Get()), value);
    }

    int32_t low = 0;
    int32_t high = 0;
    // The low half 0x80000000 becomes INT32_MIN when taken as a signed integer, and the high half
    // stays 0x12345678 with no borrow or carry from the low half's sign.
    PrefsStore::SplitInt64(0x1234567880000000LL, low, high);
    EXPECT_EQ(low, INT32_MIN);
    EXPECT_EQ(high, 0x12345678);
    // The halves go to two integer entries named by the key plus a suffix; they are read back
    // below without PrefsStore to pin those names.
    PrefsStore::SetInt64(m_Key.Get(), 0x1234567880000000LL);
    EXPECT_EQ(PlayerPrefs::GetIntOrZero(Text((std::string("poseA1") + texts::kLowHalfSuffix).c_str()).Get()), INT32_MIN);
    EXPECT_EQ(PlayerPrefs::GetIntOrZero(Text((std::string("poseA1") + texts::kHighHalfSuffix).c_str()).Get()), 0x12345678);

    // An absent half reads 0, or the matching half of the default.
    Ref<String> other = Text("count");
    // Stores one half alone. The low half -1 with an absent high half gives 0x00000000FFFFFFFF.
    // With the default 0x0000000700000009 the high half 7 is taken over, while the default's 9
    // gives way to the stored low half.
    PlayerPrefs::SetInt(Text((std::string("count") + texts::kLowHalfSuffix).c_str()).Get(), -1);
    EXPECT_EQ(PrefsStore::GetInt64(other.Get()), 0xFFFFFFFFLL);
    EXPECT_EQ(PrefsStore::GetInt64OrDefault(other.Get(), 0x0000000700000009LL), 0x00000007FFFFFFFFLL);
    EXPECT_EQ(PrefsStore::GetInt64OrDefault(Text("never").Get(), -3), -3);
}

TEST_F(PrefsStoreTest, TextArraysCountCodeUnitsUpTo255)
{
    // A length is held in one byte, so 255 is the longest text that fits.
    const std::string longest(255, 'x');
    const std::string pair = "\xF0\x9F\x98\x80 pair";
    LogCapture log;
    ASSERT_TRUE(PrefsStore::SetStringArray(m_Key.Get(), TextArrayOf({longest.c_str(), "", "a", pair.c_str()}).Get()));
    const std::string stored = StoredText();
    const size_t separator = stored.find(static_cast<char>(texts::kTextArraySeparator));
    // Without this guard a missing separator would make substr return the whole entry as the
    // header.
    ASSERT_NE(separator, std::string::npos);
    Ref<Array<uint8_t>> header = managed::Convert::FromBase64String(Text(stored.substr(0, separator).c_str()).Get());
    // Type code 3, then the lengths 255, 0, 1 and 7. The last counts UTF-16 code units: 2 for the
    // character outside the basic plane plus 5 for the space and the word.
    EXPECT_EQ(Bytes(header->begin(), header->end()), (Bytes{0x03, 0xFF, 0x00, 0x01, 0x07})) << "a surrogate pair counts 2";
    EXPECT_EQ(TextsOf(PrefsStore::GetStringArray(m_Key.Get())), (std::vector<std::string>{longest, "", "a", pair}));
    EXPECT_TRUE(log.records.empty());

    struct Refused
    {
        const char* name;
        Ref<PrefsStore::TextArray> texts;
        const char* message;
    };
    // One code unit more than a length byte can hold.
    const std::string tooLong(256, 'y');
    const Refused refused[] = {
        {"256 code units", TextArrayOf({"ok", tooLong.c_str()}), texts::kTextTooLong},
        {"absent text", TextArrayOf({"ok", nullptr}), texts::kAbsentText},
    };
    // In both cases a valid text precedes the bad one, so the writer has to examine the whole
    // array before it replaces the entry. It answers false and logs one message, with no
    // exception.
    for (const Refused& r : refused)
    {
        SCOPED_TRACE(r.name);
        LogCapture refusal;
        EXPECT_FALSE(PrefsStore::SetStringArray(m_Key.Get(), r.texts.Get()));
        ASSERT_EQ(refusal.records.size(), 1u);
        EXPECT_EQ(refusal.records[0].message, std::string(r.message) + "poseA1");
        EXPECT_EQ(StoredText(), stored) << "the previous entry stays";
    }
}

TEST_F(PrefsStoreTest, DamagedTextArraysReadAsEmpty)
{
    const std::string separator(1, static_cast<char>(texts::kTextArraySeparator));
    struct Case
    {
        const char* name;
        std::string stored;
        std::string message;
    };
    // "AwAC" decodes to 03 00 02 and claims a two-unit text where one character is stored. "BQ=="
    // decodes to the single byte 05, the code of a 3-vector array: the header is readable but of
    // the wrong type, hence the other message. A separator at 0, 2 or 3 leaves a header that is
    // not a whole four-character Base64 group.
    const Case cases[] = {
        {"no separator", "AwAB", Corrupt()},
        {"separator at 0", separator + "AwABa", Corrupt()},
        {"separator at 2", "Aw" + separator + "ABa", Corrupt()},
        {"separator at 3", "AwA" + separator + "Ba", Corrupt()},
        {"a length past the stored text", "AwAC" + separator + "a", Corrupt()},
        {"header not Base64", "Aw!B" + separator + "a", Corrupt()},
        {"header of another type", "BQ==" + separator + "a", std::string("poseA1") + texts::kNotATextArray},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StoreText(c.stored);
        LogCapture log;
        EXPECT_EQ(PrefsStore::GetStringArray(m_Key.Get())->GetLength(), 0);
        ASSERT_EQ(log.records.size(), 1u);
        EXPECT_EQ(log.records[0].message, c.message);
    }

    // The header asks for lengths 0 and 1, so "a" is used and "bc" is left over. Too much text is
    // accepted, while too little counts as corrupt.
    StoreText("AwAB" + separator + "abc");
    EXPECT_EQ(TextsOf(PrefsStore::GetStringArray(m_Key.Get())), (std::vector<std::string>{"", "a"})) << "characters after the last text are ignored";
}

TEST_F(PrefsStoreTest, TextThatIsNotBase64IsACorruptEntry)
{
    StoreText("not Base64!");
    // One read for each kind of getter. The default form has to give an empty array and not four
    // values of 1.0, since the damaged entry is present.
    const std::vector<std::pair<const char*, std::function<void()>>> reads = {
        {"numeric", [&] { EXPECT_EQ(PrefsStore::GetQuaternionArray(m_Key.Get())->GetLength(), 0); }},
        {"flags", [&] { EXPECT_EQ(PrefsStore::GetBoolArray(m_Key.Get())->GetLength(), 0); }},
        {"single value", [&] { EXPECT_EQ(PrefsStore::GetVector3(m_Key.Get()).x, 0.0f); }},
        {"default form", [&] { EXPECT_EQ(PrefsStore::GetFloatArrayOrDefault(m_Key.Get(), 1.0f, 4)->GetLength(), 0); }},
    };
    for (const auto& [name, read] : reads)
    {
        SCOPED_TRACE(name);
        LogCapture log;
        // The reader has to deal with the failed decoding itself; a caller sees the fallback value
        // and no exception.
        EXPECT_EQ(RaisedClass(read), "");
        // One record per read, also for a single value, so the failure is not reported a second
        // time on its way out.
        ASSERT_EQ(log.records.size(), 1u);
        EXPECT_EQ(log.records[0].message, Corrupt());
    }
    // LogStoredType stays silent on the same entry, because without decodable bytes there is no
    // type code to name.
    LogCapture log;
    PrefsStore::LogStoredType(m_Key.Get());
    EXPECT_TRUE(log.records.empty());
}

TEST_F(PrefsStoreTest, FlagCountsOutsideTheStoredBitsAreCorrupt)
{
    struct Case
    {
        const char* name;
        Bytes stored;
        std::string message;
    };
    // The first entry has one byte after the type, too short for a four-byte count. FF FF FF FF is
    // the count -1. Nine flags need two bytes where one is stored. FF FF FF 7F is 2147483647: the
    // reader has to refuse it before allocating, and adding 7 to round up to bytes would overflow
    // 32 bits. The type is judged separately, with its own message.
    const Case cases[] = {
        {"shorter than the count", {0x02, 0x00}, Corrupt()},
        {"negative count", {0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, Corrupt()},
        {"count past the stored bits", {0x02, 0x09, 0x00, 0x00, 0x00, 0xFF}, Corrupt()},
        {"huge count from a few bytes", {0x02, 0xFF, 0xFF, 0xFF, 0x7F}, Corrupt()},
        {"another type", {0x05, 0x00, 0x00, 0x00, 0x00}, std::string("poseA1") + texts::kNotAFlagArray},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StoreBytes(c.stored);
        LogCapture log;
        EXPECT_EQ(PrefsStore::GetBoolArray(m_Key.Get())->GetLength(), 0);
        ASSERT_EQ(log.records.size(), 1u);
        EXPECT_EQ(log.records[0].message, c.message);
    }

    // Eight flags fill one byte exactly, the upper bound that is still accepted. 0x81 has bits 0
    // and 7 set, so the first and the last flag are true.
    StoreBytes({0x02, 0x08, 0x00, 0x00, 0x00, 0x81});
    EXPECT_EQ(Elements(PrefsStore::GetBoolArray(m_Key.Get())), (std::vector<bool>{true, false, false, false, false, false, false, true}));
}

TEST_F(PrefsStoreTest, LogStoredTypeNamesTheTypeFound)
{
    struct Case
    {
        const char* name;
        std::function<void()> store;
        const char* typeName;
    };
    // A color stored as a single value is reported as "Float", because single values are float
    // arrays in the entry. An unassigned code is shown by its number and does not fail.
    const Case cases[] = {
        {"3-vectors", [&] { PrefsStore::SetVector3Array(m_Key.Get(), NewArray<Vector3>(2).Get()); }, "Vector3"},
        {"single value", [&] { PrefsStore::SetColor(m_Key.Get(), Color(1.0f, 1.0f, 1.0f, 1.0f)); }, "Float"},
        {"texts", [&] { PrefsStore::SetStringArray(m_Key.Get(), TextArrayOf({"a", "b"}).Get()); }, "String"},
        {"flags", [&] { PrefsStore::SetBoolArray(m_Key.Get(), NewArray<bool>(3).Get()); }, "Bool"},
        {"unknown code", [&] { StoreBytes({0x09}); }, "code 9"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Runs before the capture opens, so the one record belongs to LogStoredType.
        c.store();
        LogCapture log;
        PrefsStore::LogStoredType(m_Key.Get());
        ASSERT_EQ(log.records.size(), 1u);
        EXPECT_EQ(log.records[0].message, std::string("poseA1") + texts::kStoredType + c.typeName + texts::kTypeClosing);
        // The type is reported as an ordinary log entry, unlike the read failures, which are
        // errors.
        EXPECT_EQ(log.records[0].type, kLogTypeLog);
    }

    LogCapture log;
    StoreText("");
    PrefsStore::LogStoredType(m_Key.Get());
    PrefsStore::LogStoredType(Text("never").Get());
    EXPECT_TRUE(log.records.empty());
}

TEST_F(PrefsStoreTest, ARefusingStoreMakesWritersAnswerFalseSilently)
{
    // From here on the preference store turns writes down, as it would when it can't take more
    // data.
    framestest::SetStoreRefuses(true);
    LogCapture log;
    String* key = m_Key.Get();
    EXPECT_FALSE(PrefsStore::SetFloatArray(key, ArrayOf<float>({1.0f}).Get()));
    EXPECT_FALSE(PrefsStore::SetQuaternionArray(key, NewArray<Quaternion>(50).Get()));
    EXPECT_FALSE(PrefsStore::SetBoolArray(key, ArrayOf<bool>({true}).Get()));
    EXPECT_FALSE(PrefsStore::SetStringArray(key, TextArrayOf({"a"}).Get()));
    EXPECT_FALSE(PrefsStore::SetVector3(key, Vector3(1.0f, 2.0f, 3.0f)));
    EXPECT_FALSE(PrefsStore::TrySetInt(key, true));
    EXPECT_TRUE(log.records.empty());
    // The refused writes have left nothing behind under the key.
    EXPECT_FALSE(PlayerPrefs::HasKey(key));
    // SetInt64 differs from the writers above: the refusal reaches the caller as an exception, so
    // a caller has to be ready for it.
    EXPECT_EQ(RaisedClass([&] { PrefsStore::SetInt64(key, 5); }), "VeltoEngine.PreferenceStoreException");
}

TEST_F(PrefsStoreTest, NullArraysRaiseBeforeAnythingIsStored)
{
    String* key = m_Key.Get();
    // A null array is a caller's error and raises, in contrast to a null text inside an array,
    // which is refused with false and a log message.
    EXPECT_EQ(RaisedClass([&] { PrefsStore::SetFloatArray(key, nullptr); }), "System.ArgumentNullException");
    EXPECT_EQ(RaisedClass([&] { PrefsStore::SetColorArray(key, nullptr); }), "System.ArgumentNullException");
    EXPECT_EQ(RaisedClass([&] { PrefsStore::SetBoolArray(key, nullptr); }), "System.ArgumentNullException");
    EXPECT_EQ(RaisedClass([&] { PrefsStore::SetStringArray(key, nullptr); }), "System.ArgumentNullException");
    // The argument check has to come before any write, or a failed call could leave an entry.
    EXPECT_FALSE(PlayerPrefs::HasKey(key));
}
} // namespace
