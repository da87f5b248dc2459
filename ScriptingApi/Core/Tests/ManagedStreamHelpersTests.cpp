/*
 * Exercises the static helpers that run a managed stream operation and store its result at a raw
 * address given as an integer. The fixture supplies a 64-byte memory stream and a 16-byte buffer,
 * and two unsuitable streams cover the refusals. Results start at -1, so a test can tell a value
 * that was written from one that was never touched.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/ClassLibrary/WebRequest.h"
#include "ScriptingApi/Core/ManagedStreamHelpers.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"

namespace streamtest
{
// A stream that can only be written; it counts the reads that reach it.
class WriteOnlyStream final : public managed::Stream
{
    MANAGED_CLASS(WriteOnlyStream, managed::Stream)
public:
    bool GetCanRead() override { return false; }
    int64_t Seek(int64_t, managed::SeekOrigin) override { return 0; }
    int64_t GetLength() override { return 0; }
    void SetLength(int64_t) override {}
    // Stays at 0 as long as callers respect GetCanRead; ReadCore is the only place that raises it.
    int reads = 0;

protected:
    int32_t ReadCore(uint8_t*, int32_t) override
    {
        ++reads;
        return 0;
    }
    void WriteCore(const uint8_t*, int32_t) override {}
};

// Gives the class its managed identity; the assembly name must match the one the fixture loads.
void WriteOnlyStream::Describe(managed::ClassBuilder<WriteOnlyStream>& d)
{
    d.Name("StreamTests", "WriteOnlyStream", "ManagedStreamTests.dll");
}
MANAGED_CLASS_DEFINE(WriteOnlyStream)

void RegisterStreamTests(managed::Image& image)
{
    image.Register<WriteOnlyStream>();
}
} // namespace streamtest

namespace
{
using apitest::CallAndCatch;
using managed::Ref;
using VeltoEngine::ManagedStreamHelpers;

class ManagedStreamHelpersTest : public apitest::ScriptingApiTest
{
protected:
    void SetUp() override
    {
        ScriptingApiTest::SetUp();
        // SetUp runs for every test but the assembly stays loaded, so it is loaded only the first
        // time. This must happen before a test creates a WriteOnlyStream.
        if (managed::FindImage("ManagedStreamTests.dll") == nullptr)
            managed::LoadAssembly({"ManagedStreamTests.dll", &streamtest::RegisterStreamTests});
        Ref<managed::Array<uint8_t>> bytes = managed::Array<uint8_t>::Create(64);
        // Each byte equals its position, so a value in the buffer tells where in the stream it
        // came from.
        for (int32_t i = 0; i < 64; ++i)
            (*bytes)[i] = static_cast<uint8_t>(i);
        m_Stream = managed::New<managed::MemoryStream>(bytes.Get());
        m_Buffer = managed::Array<uint8_t>::Create(16);
    }
    static intptr_t Address(void* result) { return reinterpret_cast<intptr_t>(result); }
    Ref<managed::MemoryStream> m_Stream;
    Ref<managed::Array<uint8_t>> m_Buffer;
};

TEST_F(ManagedStreamHelpersTest, ReadsSeeksAndLengthsAreWrittenAtTheAddress)
{
    int32_t read = -1;
    // Reads 8 bytes into the buffer from index 4, so stream bytes 0 to 7 land in slots 4 to 11.
    ManagedStreamHelpers::ManagedStreamRead(m_Buffer.Get(), 4, 8, m_Stream.Get(), Address(&read));
    EXPECT_EQ(read, 8);
    EXPECT_EQ((*m_Buffer)[4], 0);
    EXPECT_EQ((*m_Buffer)[11], 7);

    // Seek and length are 64-bit: every byte of the result is written.
    int64_t position = -1;
    // Origin 2 counts from the end: 64 - 4 = 60.
    ManagedStreamHelpers::ManagedStreamSeek(-4, 2, m_Stream.Get(), Address(&position));
    EXPECT_EQ(position, 60);
    int64_t length = -1;
    ManagedStreamHelpers::ManagedStreamLength(m_Stream.Get(), Address(&length));
    EXPECT_EQ(length, 64);

    // At the very end a read succeeds and reports 0 bytes, which must replace the -1 rather than
    // leave it.
    ManagedStreamHelpers::ManagedStreamSeek(0, 2, m_Stream.Get(), Address(&position));
    read = -1;
    ManagedStreamHelpers::ManagedStreamRead(m_Buffer.Get(), 0, 16, m_Stream.Get(), Address(&read));
    EXPECT_EQ(read, 0);
}

// Each refusal has to come before the stream is used and before the result is stored.
TEST_F(ManagedStreamHelpersTest, RefusedStreamsAndAddressesWriteNothing)
{
    Ref<streamtest::WriteOnlyStream> writeOnly = managed::New<streamtest::WriteOnlyStream>();
    Ref<managed::Net::WebResponseStream> notSeekable = managed::New<managed::Net::WebResponseStream>();
    int32_t read = -1;
    int64_t length = -1;
    const struct
    {
        managed::Stream* stream;
        intptr_t address;
        const char* raised;
    } cases[] = {
        {nullptr, Address(&read), "System.ArgumentNullException"},
        {writeOnly.Get(), Address(&read), "System.ArgumentException: Stream does not support reading."},
        {notSeekable.Get(), Address(&read), "System.ArgumentException: Stream does not support seeking."},
        {m_Stream.Get(), 0, "System.ArgumentException: Return value address cannot be 0."},
    };
    for (const auto& c : cases)
    {
        const std::string raised = CallAndCatch([&] { ManagedStreamHelpers::ManagedStreamRead(m_Buffer.Get(), 0, 4, c.stream, c.address); });
        // Only the start is compared, because the null case lists just the exception type and the
        // real text may go on after it.
        EXPECT_EQ(raised.substr(0, std::string(c.raised).size()), c.raised) << raised;
        // The length helper must refuse the same cases, but any exception will do.
        EXPECT_NE(CallAndCatch([&] { ManagedStreamHelpers::ManagedStreamLength(c.stream, c.address == 0 ? 0 : Address(&length)); }), "");
    }
    EXPECT_EQ(read, -1);
    EXPECT_EQ(length, -1);
    // The refusal came from asking GetCanRead, not from trying a read.
    EXPECT_EQ(writeOnly->reads, 0);
}
} // namespace
