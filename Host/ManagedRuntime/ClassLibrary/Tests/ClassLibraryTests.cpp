/*
 * Exercises the managed StringBuilder and the Base64 calls of Convert, comparing results as plain
 * text. Expected failures run inside CatchManaged, which returns the exception as text with its
 * type name first, so a test can match the whole message or only the prefix. Two small helpers
 * turn a builder into text and a byte list into a managed array.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Host/ManagedRuntime/ClassLibrary/Convert.h"
#include "Host/ManagedRuntime/ClassLibrary/StringBuilder.h"
#include "Host/ManagedRuntime/Tests/ManagedTestSupport.h"

namespace
{
using managed::Convert;
using managed::New;
using managed::Ref;
using managed::String;
using managed::StringBuilder;
using managedtest::CatchManaged;
using managedtest::Text;

std::string Text(StringBuilder& builder)
{
    return Text(builder.ToString());
}

Ref<managed::Array<uint8_t>> Bytes(std::vector<uint8_t> values)
{
    // Callers use Bytes(...).Get() on the temporary Ref, which lives until the end of the full
    // expression and so covers the call it is passed to.
    Ref<managed::Array<uint8_t>> array = managed::NewArray<uint8_t>(static_cast<int32_t>(values.size()));
    std::copy(values.begin(), values.end(), array->begin());
    return array;
}

class ClassLibraryTest : public managedtest::ManagedTest
{
};

TEST_F(ClassLibraryTest, StringBuilderAppendInsertRemove)
{
    Ref<StringBuilder> sb = New<StringBuilder>();
    sb->Append(String::Create("hello").Get())->Append(u' ')->Append(42)->Append(u'!', 3);
    EXPECT_EQ(Text(*sb), "hello 42!!!");
    // Index 8 is 3 for the prefix plus 5 for "hello", so the comma lands right after the word.
    sb->Insert(0, String::Create(">> ").Get())->Insert(8, u',');
    EXPECT_EQ(Text(*sb), ">> hello, 42!!!");
    sb->Remove(8, 4);
    EXPECT_EQ(Text(*sb), ">> hello!!!");
    // Relies on C++17 evaluating the object expression before the arguments: the first removal
    // cuts 11 characters to 8, so the second starts at 5.
    sb->Remove(0, 3)->Remove(sb->GetLength() - 3, 3);
    EXPECT_EQ(Text(*sb), "hello");
    sb->Insert(5, String::Create(" world").Get());
    EXPECT_EQ(Text(*sb), "hello world");
    EXPECT_EQ(Text(sb->ToString(6, 5)), "world");
    EXPECT_EQ(sb->GetChar(4), u'o');
    sb->SetChar(0, u'H');
    EXPECT_EQ(Text(*sb), "Hello world");

    // Appends that grow past the capacity keep the text.
    Ref<StringBuilder> grown = New<StringBuilder>(2);
    for (int32_t i = 0; i < 20; ++i)
        grown->Append(i % 10);
    EXPECT_EQ(Text(*grown), "01234567890123456789");
    EXPECT_GE(grown->GetCapacity(), 20);

    // The null object adds no text, so "x" follows the space directly; the cast picks the Object
    // overload.
    sb->Clear()
        ->Append(1.5f)
        ->Append(u' ')
        ->Append(true)
        ->Append(u' ')
        ->Append(static_cast<managed::Object*>(nullptr))
        ->AppendLine(String::Create("x").Get());
    EXPECT_EQ(Text(*sb), "1.5 True x\n");
    // 2.25 is exact in binary, so F1 meets a true tie, and 2.3 shows it rounding away from zero.
    sb->Clear()->AppendFormat(String::Create("{0:F1}|{1,3}").Get(), 2.25, 7);
    EXPECT_EQ(Text(*sb), "2.3|  7");

    // Cutting to "2." and growing again must pad with NUL, not bring back the old characters.
    sb->SetLength(2);
    sb->SetLength(4);
    EXPECT_EQ(sb->GetLength(), 4);
    EXPECT_EQ(sb->GetChar(3), u'\0');
    Ref<StringBuilder> copy = New<StringBuilder>(String::Create("abc").Get());
    copy->Append(copy);
    EXPECT_EQ(Text(*copy), "abcabc");
}

TEST_F(ClassLibraryTest, StringBuilderRangeErrors)
{
    Ref<StringBuilder> sb = New<StringBuilder>(String::Create("abc").Get());
    // Searching backwards from position 0 can match only at the start, which makes rfind a prefix
    // test.
    const auto outOfRange = [](const std::string& text) { return text.rfind("System.ArgumentOutOfRangeException", 0) == 0; };
    EXPECT_TRUE(outOfRange(CatchManaged([&] { sb->Insert(4, u'x'); })));
    EXPECT_TRUE(outOfRange(CatchManaged([&] { sb->Insert(-1, String::Create("x").Get()); })));
    EXPECT_TRUE(outOfRange(CatchManaged([&] { sb->Remove(2, 2); })));
    EXPECT_TRUE(outOfRange(CatchManaged([&] { sb->Remove(-1, 1); })));
    EXPECT_TRUE(outOfRange(CatchManaged([&] { sb->SetLength(-1); })));
    EXPECT_TRUE(outOfRange(CatchManaged([] { New<StringBuilder>(-1); })));
    EXPECT_EQ(CatchManaged([&] { sb->GetChar(3); }).rfind("System.IndexOutOfRangeException", 0), 0u);
    EXPECT_EQ(Text(*sb), "abc");
}

TEST_F(ClassLibraryTest, Base64RoundTrips)
{
    EXPECT_EQ(Text(Convert::ToBase64String(Bytes({0x00, 0x00, 0x80, 0x3F}).Get())), "AACAPw==");
    // Offset 1 and length 3 select bytes 2, 3 and 4, a full group that needs no padding.
    EXPECT_EQ(Text(Convert::ToBase64String(Bytes({1, 2, 3, 4, 5}).Get(), 1, 3)), "AgME");
    EXPECT_EQ(Text(Convert::ToBase64String(Bytes({}).Get())), "");

    Ref<managed::Array<uint8_t>> bytes = Convert::FromBase64String(String::Create("AACAPw==").Get());
    EXPECT_EQ(std::vector<uint8_t>(bytes->begin(), bytes->end()), (std::vector<uint8_t>{0x00, 0x00, 0x80, 0x3F}));

    const char* kInvalid = "System.FormatException: The input is not a valid Base-64 string as it contains a non-base 64 character, more "
                           "than two padding characters, or an illegal character among the padding characters.";
    // Seven characters are not a multiple of four; the next input has a valid length but a foreign
    // character.
    EXPECT_EQ(CatchManaged([] { Convert::FromBase64String(String::Create("AACAPw=").Get()); }), kInvalid);
    EXPECT_EQ(CatchManaged([] { Convert::FromBase64String(String::Create("AA!APw==").Get()); }), kInvalid);
    EXPECT_EQ(CatchManaged([] { Convert::FromBase64String(nullptr); }).rfind("System.ArgumentNullException", 0), 0u);
    EXPECT_EQ(CatchManaged([] { Convert::ToBase64String(nullptr); }).rfind("System.ArgumentNullException", 0), 0u);
    EXPECT_EQ(CatchManaged([] { Convert::ToBase64String(Bytes({1, 2}).Get(), 1, 2); }).rfind("System.ArgumentOutOfRangeException", 0), 0u);
}
} // namespace
