/*
 * Exercises the RIFF layer from both sides: four-character codes, the chunk parser, the chunk
 * writer, the locked reader under the parser, and the frame rate arithmetic. Parser tests build
 * input with Bytes, run it through Walk and compare a text log of handler calls, positions and
 * errors. Writer tests do the reverse: they write into a memory stream and compare the result with
 * bytes laid out by hand. Positions matter throughout, since parser and writer are judged by where
 * they stand after each step as well as by what they deliver.
 */
#include <random>

#include "App/Media/Movies/Tests/MovieKitTestSupport.h"

namespace
{
using namespace movietest;
using managedtest::CatchManaged;
using managedtest::Text;
using MovieKit::FourCC;
using MovieKit::LockedBinaryReader;
using MovieKit::RiffChunkHandler;
using MovieKit::RiffChunkParser;
using MovieKit::RiffChunkWriter;
using MovieKit::RiffFormHandler;
using MovieKit::RiffListHandler;

class RiffTest : public MovieKitTest
{
};

TEST_F(RiffTest, EveryLayoutFourCCConvertsBothWays)
{
    // The first character sits in the lowest byte: "RIFF" is 52 49 46 46 in memory and so
    // 0x46464952 as a number. A short name is filled with a space, which is why "AVI " has 0x20 in
    // its top byte.
    const std::pair<const char*, uint32_t> table[] = {
        {"RIFF", 0x46464952}, {"RIFX", 0x58464952}, {"AVI ", 0x20495641}, {"AVIX", 0x58495641}, {"LIST", 0x5453494C}, {"hdrl", 0x6C726468},
        {"strl", 0x6C727473}, {"odml", 0x6C6D646F}, {"movi", 0x69766F6D}, {"avih", 0x68697661}, {"strf", 0x66727473}, {"dmlh", 0x686C6D64},
        {"indx", 0x78646E69}, {"idx1", 0x31786469}, {"vids", 0x73646976}, {"auds", 0x73647561}, {"00dc", 0x63643030}, {"00db", 0x62643030},
        {"01wb", 0x62773130}, {"strh", 0x68727473}, {"DIB ", 0x20424944}, {"MPNG", 0x474E504D}, {"MJPG", 0x47504A4D}, {"CJPG", 0x47504A43},
        {"ffds", 0x73646666}};
    for (const auto& [text, value] : table)
    {
        EXPECT_EQ(Text(FourCC::ToText(value)), text);
        EXPECT_EQ(FourCC::FromText(managed::String::Create(text).Get()), value) << text;
        EXPECT_EQ(static_cast<uint32_t>(FourCC::FromBytes(uint8_t(text[0]), uint8_t(text[1]), uint8_t(text[2]), uint8_t(text[3]))), value);
    }
    EXPECT_EQ(MovieKit::kFourCC_AVI, 0x20495641u);
    EXPECT_EQ(MovieKit::kFourCC_01wb, 0x62773130u);
}

TEST_F(RiffTest, FromTextOfThreeOrFiveCharactersNamesTheText)
{
    EXPECT_EQ(CatchManaged([] { FourCC::FromText(managed::String::Create("AVI").Get()); }),
              "MovieKit.RiffFormatError: \"AVI\" is not a FourCC: a FourCC has exactly 4 characters.");
    // The five-character text ends in two spaces, and the message must quote them untrimmed, or
    // the reader of the error would see a name that looks like three characters.
    EXPECT_NE(CatchManaged([] { FourCC::FromText(managed::String::Create("AVI  ").Get()); }).find("\"AVI  \""), std::string::npos);
    Ref<Array<char16_t>> chars = managed::NewArray<char16_t>(3);
    EXPECT_NE(CatchManaged([&] { FourCC::FromChars(chars.Get()); }).find("MovieKit.RiffFormatError"), std::string::npos);
}

// Reads the position at the moment of the call, so an entry shows where the parser stands while
// its handler runs: just past the header, at the start of the payload.
void LogEvent(std::vector<std::string>* out, const char* kind, RiffChunkParser* p, uint32_t id, int32_t size)
{
    out->push_back(std::string(kind) + " " + MovieKit::FourCCText(id).text + " " + std::to_string(size) + " @" + std::to_string(p->GetPosition()));
}

// Walks bytes to the end, logging each handler call with the parser's
// position; the log ends with the error that stopped the walk, if any.
std::vector<std::string> Walk(const std::vector<uint8_t>& bytes, bool formContinues = true, bool listContinues = true)
{
    std::vector<std::string> log;
    // The handlers capture this pointer by value, so all three append to the one log and the order
    // of calls across them is kept.
    std::vector<std::string>* out = &log;
    Ref<RiffFormHandler> form = RiffFormHandler::Create([out, formContinues](RiffChunkParser* p, uint32_t type, int32_t size) {
        LogEvent(out, "form", p, type, size);
        return formContinues;
    });
    Ref<RiffListHandler> list = RiffListHandler::Create([out, listContinues](RiffChunkParser* p, uint32_t type, int32_t size) {
        LogEvent(out, "list", p, type, size);
        return listContinues;
    });
    Ref<RiffChunkHandler> chunk = RiffChunkHandler::Create([out](RiffChunkParser* p, uint32_t id, int32_t size, int32_t padded) {
        LogEvent(out, "chunk", p, id, size);
        out->back() += " padded " + std::to_string(padded);
    });
    // The parser is built inside the caught call too, so an error from its constructor would be
    // logged like one from the walk.
    std::string error = CatchManaged([&] {
        Ref<RiffChunkParser> parser = New<RiffChunkParser>(New<LockedBinaryReader>(StreamOf(bytes).Get()).Get());
        while (parser->ReadNext(chunk.Get(), list.Get(), form.Get()))
        {
        }
        // Reached only when ReadNext returned false. A walk that raises skips this line, so a log
        // ends either in "end" or in an error, never in both.
        log.push_back("end @" + std::to_string(parser->GetPosition()));
    });
    // Cuts the message at its first colon and keeps the class name, so the table below does not
    // depend on the wording.
    if (!error.empty())
        log.push_back(error.substr(0, error.find(':')));
    return log;
}

TEST_F(RiffTest, WalkerCasesAsOneTable)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        bool formContinues;
        std::vector<std::string> expected;
    };
    // Positions follow from the layout: 8 header bytes and a 4-byte type put the form handler at
    // 12, and the size it gets leaves out the type. In the odd chunk case the form size is 24, so
    // 20 is reported; the chunk header spans 12 to 20, its 3 bytes take 4 with the pad, and the
    // next header spans 24 to 32. With a false result the parser jumps the remaining 26 - 4 = 22
    // bytes, from 12 to 34, and the list inside is never reported.
    const Case cases[] = {
        {"empty form", Bytes().Id("RIFF").U32(4).Id("AVI ").data, true, {"form AVI  0 @12", "end @12"}},
        {"seven bytes after the form end the walk",
         Bytes().Id("RIFF").U32(11).Id("AVI ").Fill(7, 0xEE).data,
         true,
         {"form AVI  7 @12", "end @12"}},
        {"odd chunk advances over its pad",
         Bytes().Id("RIFF").U32(4 + 12 + 8).Id("AVI ").Id("abcd").U32(3).Fill(3, 1).U8(0).Id("efgh").U32(0).data,
         true,
         {"form AVI  20 @12", "chunk abcd 3 @20 padded 4", "chunk efgh 0 @32 padded 0", "end @32"}},
        {"form handler false skips size - 4",
         Bytes().Id("RIFF").U32(4 + 12 + 10).Id("AVI ").Id("LIST").U32(4).Id("xxxx").Id("abcd").U32(2).U16(0).data,
         false,
         {"form AVI  22 @12", "end @34"}},
        {"lists are entered", Bytes().Id("RIFX").U32(4 + 12).Id("AVI ").Id("LIST").U32(4).Id("hdrl").data, true,
         {"form AVI  12 @12", "list hdrl 0 @24", "end @24"}},
        {"truncated outer RIFF", Bytes().Id("RIFF").U32(100).Id("AVI ").Fill(8).data, true, {"MovieKit.RiffFormatError"}},
        {"chunk past the end", Bytes().Id("RIFF").U32(4 + 9).Id("AVI ").Id("abcd").U32(2).U8(0).data, true,
         {"form AVI  9 @12", "MovieKit.RiffFormatError"}},
        {"negative size", Bytes().Id("RIFF").U32(0x80000000u).Id("AVI ").data, true, {"MovieKit.RiffFormatError"}},
        {"list smaller than its type", Bytes().Id("RIFF").U32(4 + 8 + 2).Id("AVI ").Id("LIST").U32(2).U16(0).data, true,
         {"form AVI  10 @12", "MovieKit.RiffFormatError"}},
        {"not RIFF", Bytes().Id("JUNK").U32(4).Id("AVI ").data, true, {"MovieKit.RiffFormatError"}},
        {"three bytes", Bytes().U8('R').U8('I').U8('F').data, true, {"MovieKit.RiffFormatError"}},
    };
    // The whole log is compared, so an extra, absent or reordered handler call fails a case just
    // as a wrong position does.
    for (const Case& c : cases)
        EXPECT_EQ(Walk(c.bytes, c.formContinues), c.expected) << c.name;
}

TEST_F(RiffTest, OverAnyInputThePositionOnlyGrows)
{
    // The fixed seed gives the same 300 inputs on every run, so a failing round can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round)
    {
        Bytes bytes;
        bytes.Id("RIFF");
        size_t n = random() % 64;
        // Three bytes in four stay below 16. Such a value in the top byte of a size leaves the
        // sign bit clear, so negative sizes do not dominate the rounds.
        for (size_t i = 0; i < n; ++i)
            bytes.U8(static_cast<uint8_t>(random() % 4 == 0 ? random() : random() % 16));
        Ref<RiffChunkParser> parser = New<RiffChunkParser>(New<LockedBinaryReader>(StreamOf(bytes.data).Get()).Get());
        std::string error = CatchManaged([&] {
            int64_t last = -1;
            // No handlers are passed, so the advance comes from the parser alone. The check covers
            // each call that returns true; the last call, which ends the walk, may leave the
            // position where it was.
            while (parser->ReadNext(nullptr, nullptr, nullptr))
            {
                // A failed ASSERT returns from the lambda only, which must therefore return void.
                // The failure is recorded and the next round still runs.
                ASSERT_GT(parser->GetPosition(), last);
                last = parser->GetPosition();
            }
        });
        // Searching backwards from index 0 makes this a prefix test: the walk may end quietly or
        // with the format error, but no other error class may escape.
        EXPECT_TRUE(error.empty() || error.rfind("MovieKit.RiffFormatError", 0) == 0) << error;
    }
}

TEST_F(RiffTest, EndPadsAnOddChunkAndStoresItsSize)
{
    Ref<managed::MemoryStream> stream = New<managed::MemoryStream>();
    Ref<RiffChunkWriter> writer = New<RiffChunkWriter>(stream.Get());
    writer->BeginChunk(MovieKit::MakeFourCC("abcd"));
    Ref<Array<uint8_t>> five = ToArray({1, 2, 3, 4, 5});
    writer->Writer()->Write(five.Get());
    // The count starts after the four-byte id: 4 bytes of size field and 5 of data make 9.
    EXPECT_EQ(writer->CurrentElementBytes(), 9);
    writer->End();
    // 8 header bytes, 5 data bytes and 1 pad make 14, while the stored size remains 5 because the
    // pad is not counted.
    EXPECT_EQ(stream->GetPosition(), 14);
    EXPECT_EQ(ToVector(stream->ToArray().Get()), Bytes().Id("abcd").U32(5).U8(1).U8(2).U8(3).U8(4).U8(5).U8(0).data);
}

TEST_F(RiffTest, ListsNestAndWriteChunkPads)
{
    Ref<managed::MemoryStream> stream = New<managed::MemoryStream>();
    Ref<RiffChunkWriter> writer = New<RiffChunkWriter>(stream.Get());
    writer->BeginRiff(MovieKit::kFourCC_AVI);
    writer->BeginListOf(MovieKit::kFourCC_hdrl);
    // The array holds four bytes but the size is 3, so the fourth byte of the chunk must be a zero
    // pad and not the 10 that follows in the array.
    writer->WriteChunk(MovieKit::MakeFourCC("abcd"), ToArray({7, 8, 9, 10}).Get(), 3);
    std::vector<uint8_t> expected = Bytes().Id("RIFF").U32(4 + 12 + 12).Id("AVI ").Id("LIST").U32(4 + 12).Id("hdrl").Id("abcd").U32(3).U8(7).U8(8).U8(9).U8(0).data;
    // Neither the list nor the form was ended by hand, so Close has to end both and fill in their
    // sizes: 16 for the list and 28 for the form.
    writer->Close();
    EXPECT_EQ(ToVector(stream->ToArray().Get()), expected);
}

TEST_F(RiffTest, WriteChunkPastItsArrayIsTheArgumentErrorAndWritesNothing)
{
    Ref<managed::MemoryStream> stream = New<managed::MemoryStream>();
    Ref<RiffChunkWriter> writer = New<RiffChunkWriter>(stream.Get());
    EXPECT_EQ(CatchManaged([&] { writer->WriteChunk(MovieKit::MakeFourCC("abcd"), ToArray({1, 2}).Get(), 3); }),
              "System.ArgumentException: Size 3 is larger than the data's 2 bytes.");
    // The length of 0 shows that the size is checked before the chunk header goes out, so a
    // refused chunk leaves no half-written element behind.
    EXPECT_EQ(stream->GetLength(), 0);
}

// Counts bytes without keeping them: positions and lengths only.
class SparseStream final : public managed::Stream
{
    MANAGED_CLASS(SparseStream, managed::Stream)

public:
    int64_t Seek(int64_t offset, managed::SeekOrigin origin) override
    {
        // Only the position moves. Seeking past the end leaves the length alone until something is
        // written there.
        m_Position = SeekTarget(offset, origin, m_Position, m_Length);
        return m_Position;
    }
    int64_t GetLength() override { return m_Length; }
    void SetLength(int64_t length) override { m_Length = length; }

protected:
    int32_t ReadCore(uint8_t*, int32_t) override { return 0; }
    void WriteCore(const uint8_t*, int32_t count) override
    {
        m_Position += count;
        // A write inside the existing range must not shorten the stream, so the length only rises
        // here.
        m_Length = std::max(m_Length, m_Position);
    }

private:
    int64_t m_Position = 0;
    int64_t m_Length = 0;
};

void SparseStream::Describe(managed::ClassBuilder<SparseStream>& d)
{
    d.Name("MovieKitTests", "SparseStream", "MovieKitTests.dll");
    d.Field("m_Position", &SparseStream::m_Position, managed::kFieldPrivate);
    d.Field("m_Length", &SparseStream::m_Length, managed::kFieldPrivate);
}
MANAGED_CLASS_DEFINE(SparseStream)

TEST_F(RiffTest, ClosingAListPastTheSizeLimitNamesTheSize)
{
    Ref<SparseStream> stream = New<SparseStream>();
    Ref<RiffChunkWriter> writer = New<RiffChunkWriter>(stream.Get());
    writer->BeginRiff(MovieKit::kFourCC_AVI);
    // BeginRiff leaves the stream at 12. Adding 0x7FFFFFF7 gives 0x80000003, and without the four
    // id bytes the element counts 0x7FFFFFFF, the largest signed 32-bit value. One byte more makes
    // 2147483648, which End must refuse.
    stream->Seek(0x7FFFFFFFll - 8, managed::SeekOrigin::Current);
    EXPECT_EQ(writer->CurrentElementBytes(), 0x7FFFFFFF);
    stream->Seek(1, managed::SeekOrigin::Current);
    EXPECT_EQ(CatchManaged([&] { writer->End(); }),
              "MovieKit.RiffSizeError: RIFF element of 2147483648 bytes is larger than a 32-bit size can hold.");
}

TEST_F(RiffTest, LockedReaderReadsAtTheCallersPosition)
{
    Ref<LockedBinaryReader> reader = New<LockedBinaryReader>(StreamOf(Bytes().U32(0x11223344).U16(0xBEEF).U8(0xFF).data).Get());
    int64_t position = 4;
    EXPECT_EQ(reader->ReadUInt16(position), 0xBEEF);
    EXPECT_EQ(position, 6);
    EXPECT_EQ(reader->ReadSByte(position), -1);
    position = 0;
    EXPECT_EQ(reader->ReadUInt32(position), 0x11223344u);
    EXPECT_EQ(reader->BytesAvailable(position), 3);
    // Only two bytes remain at 5, so the four-byte read runs out and leaves the caller's position
    // at the end, 7.
    position = 5;
    std::string error = CatchManaged([&] { reader->ReadUInt32(position); });
    EXPECT_EQ(error.substr(0, error.find(':')), "System.IO.EndOfStreamException");
    EXPECT_EQ(position, 7) << "the position is captured also when the read raises";
}

TEST_F(RiffTest, BulkU32ReadStopsAtTheEnd)
{
    Ref<LockedBinaryReader> reader = New<LockedBinaryReader>(StreamOf(Bytes().U32(1).U32(2).U32(3).U16(4).data).Get());
    Ref<Array<uint32_t>> values = managed::NewArray<uint32_t>(8);
    int64_t position = 0;
    // The 14 bytes hold three whole values and two spare bytes. The result counts values, not
    // bytes; they land from index 1 on, and the incomplete fourth leaves its slot at zero.
    EXPECT_EQ(reader->Read(position, values.Get(), 1, 6), 3);
    EXPECT_EQ((*values)[1], 1u);
    EXPECT_EQ((*values)[3], 3u);
    EXPECT_EQ((*values)[4], 0u);
}

TEST_F(RiffTest, FrameRateRatioAndMicrosecondsTable)
{
    struct Case
    {
        float frameRate;
        uint32_t scale, rate, microseconds;
    };
    // Rate divided by scale gives the frame rate, in lowest terms: 12.5 is 25 / 2 and 29.97 is
    // 2997 / 100. Microseconds are rounded, not cut: 1,000,000 / 29.97 is about 33366.7 and gives
    // 33367.
    const Case cases[] = {
        {30.0f, 1, 30, 33333}, {15.0f, 1, 15, 66667}, {0.5f, 2, 1, 2000000}, {29.97f, 100, 2997, 33367}, {12.5f, 2, 25, 80000},
        {25.0f, 1, 25, 40000}, {2.5f, 2, 5, 400000},
        // 1,000,000 / 400,000 = 2.5 exactly: halves go to the even neighbour.
        {400000.0f, 1, 400000, 2},
    };
    for (const Case& c : cases)
    {
        MovieKit::FrameRateRatio ratio = MovieKit::FrameRateToRatio(c.frameRate);
        EXPECT_EQ(ratio.scale, c.scale) << c.frameRate;
        EXPECT_EQ(ratio.rate, c.rate) << c.frameRate;
        EXPECT_EQ(MovieKit::MicrosecondsPerFrame(c.frameRate), c.microseconds) << c.frameRate;
    }
}
} // namespace
