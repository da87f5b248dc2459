/*
 * Tests memory and file streams, and the binary reader and writer on top of them. Reader and
 * writer keep working on the stream they were given and share its position, so a test that writes
 * and then reads must rewind or reopen in between. Failures are compared by exception class alone.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

#include "Host/ManagedRuntime/ClassLibrary/BinaryStreams.h"
#include "Host/ManagedRuntime/Tests/ManagedTestSupport.h"

namespace
{
using namespace managed;
using managedtest::CatchManaged;

class StreamsTest : public managedtest::ManagedTest
{
protected:
    void SetUp() override
    {
        // The encoding's statics, made on first use, live to shut-down.
        Encoding::GetUTF8();
        ManagedTest::SetUp();
    }
};

// Keeps what stands before the first colon. Without a colon the whole text comes back, so an empty
// string, meaning nothing was raised, stays empty and fails the comparison.
std::string ErrorClass(const std::string& caught)
{
    return caught.substr(0, caught.find(':'));
}

TEST_F(StreamsTest, BinaryWriterAndReaderRoundTripLittleEndianOverAMemoryStream)
{
    Ref<MemoryStream> stream = New<MemoryStream>();
    Ref<BinaryWriter> writer = New<BinaryWriter>(stream.Get());
    writer->Write(uint32_t(0x11223344));
    writer->Write(int16_t(-2));
    writer->Write(uint64_t(0x0102030405060708ull));
    writer->Write(uint8_t(9));
    Ref<Array<uint8_t>> bytes = stream->ToArray();
    // 4 + 2 + 8 + 1 bytes. Byte 0 is the low byte of 0x11223344, and byte 4 the low byte of -2,
    // which is 0xFFFE.
    ASSERT_EQ(bytes->GetLength(), 15);
    EXPECT_EQ((*bytes)[0], 0x44);
    EXPECT_EQ((*bytes)[4], 0xFE);
    // Writing left the position at 15, so reading needs it back at the start.
    stream->SetPosition(0);
    Ref<BinaryReader> reader = New<BinaryReader>(stream.Get());
    EXPECT_EQ(reader->ReadUInt32(), 0x11223344u);
    EXPECT_EQ(reader->ReadInt16(), -2);
    EXPECT_EQ(reader->ReadUInt64(), 0x0102030405060708ull);
    // The reads above used 14 of the 15 bytes, so one is left; after it a single-byte read must
    // raise.
    EXPECT_EQ(reader->ReadBytes(100)->GetLength(), 1) << "ReadBytes stops at the end";
    EXPECT_EQ(ErrorClass(CatchManaged([&] { reader->ReadByte(); })), "System.IO.EndOfStreamException");
}

TEST_F(StreamsTest, MemoryStreamSeeksPastTheEndAndFillsTheGapWithZeros)
{
    Ref<MemoryStream> stream = New<MemoryStream>();
    stream->Seek(3, SeekOrigin::Begin);
    stream->WriteByte(7);
    EXPECT_EQ(stream->GetLength(), 4);
    Ref<Array<uint8_t>> bytes = stream->ToArray();
    EXPECT_EQ((*bytes)[0], 0);
    EXPECT_EQ((*bytes)[3], 7);
    // The position is 4 after the write, so moving back by 5 would land at -1.
    EXPECT_EQ(ErrorClass(CatchManaged([&] { stream->Seek(-5, SeekOrigin::Current); })), "System.IO.IOException");
    // Offset 2 plus count 3 is 5, beyond the four-byte buffer.
    EXPECT_EQ(ErrorClass(CatchManaged([&] { stream->Read(bytes.Get(), 2, 3); })), "System.ArgumentException");
    stream->Close();
    EXPECT_EQ(ErrorClass(CatchManaged([&] { stream->GetLength(); })), "System.ObjectDisposedException");
}

TEST_F(StreamsTest, FileStreamWritesAndReadsBack)
{
    // mkstemp replaces the X characters in place, so this must be a writable array.
    char path[] = "/tmp/velto-streams-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // Only the unique name is needed; the streams open the file by path.
    close(fd);
    {
        Ref<FileStream> file = New<FileStream>(String::Create(path).Get(), FileMode::Create);
        Ref<BinaryWriter> writer = New<BinaryWriter>(file.Get());
        writer->Write(uint32_t(42));
        // Closed before the file is opened again, so that the four bytes are there to read.
        writer->Close();
    }
    Ref<FileStream> file = New<FileStream>(String::Create(path).Get(), FileMode::Open);
    EXPECT_EQ(file->GetLength(), 4);
    EXPECT_EQ(New<BinaryReader>(file.Get())->ReadInt32(), 42);
    file->Close();
    std::remove(path);
    // With the file removed, Open must raise instead of creating it.
    EXPECT_EQ(ErrorClass(CatchManaged([&] { New<FileStream>(String::Create(path).Get(), FileMode::Open); })), "System.IO.IOException");
}

TEST_F(StreamsTest, EncodingUTF8IsOneObject)
{
    EXPECT_EQ(Encoding::GetUTF8().Get(), Encoding::GetUTF8().Get());
    EXPECT_EQ(managedtest::Text(Encoding::GetUTF8()->GetWebName()), "utf-8");
}
} // namespace
