/*
 * Plays stored byte arrays back as a video track, so a decoder can be run without a real movie
 * container.
 */
#include "App/Media/Movies/Tests/TestFrameReader.h"

#include <cstring>

#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/Describe.h"

namespace movietest
{
void TestFrameReader::Describe(managed::ClassBuilder<TestFrameReader>& d)
{
    d.Name("MovieKitTests", "TestFrameReader", "MovieKitTests.dll");
}
MANAGED_CLASS_DEFINE(TestFrameReader)

TestFrameReader::TestFrameReader(MovieKit::VideoTrackInfo* track)
{
    m_VideoTrack = track;
}

void TestFrameReader::AddFrame(const std::vector<uint8_t>& bytes)
{
    managed::Ref<managed::Array<uint8_t>> frame = managed::NewArray<uint8_t>(static_cast<int32_t>(bytes.size()));
    if (!bytes.empty())
        std::memcpy(frame->Data(), bytes.data(), bytes.size());
    m_Frames.push_back(frame);
}

int32_t TestFrameReader::ReadVideoFrame(managed::Ref<managed::Array<uint8_t>>& buffer)
{
    // SetVideoPosition stores any number unchecked, so a negative or too large position is caught
    // here, and it stays where it was.
    if (m_Position < 0 || m_Position >= static_cast<int32_t>(m_Frames.size()))
    {
        buffer = nullptr;
        return 0;
    }
    // The position moves on after the read, so the decoders find the index of the frame just read
    // as the position minus one.
    buffer = m_Frames[static_cast<size_t>(m_Position++)];
    return buffer->GetLength();
}
} // namespace movietest
