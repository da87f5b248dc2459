/*
 * Serves movie data from two kinds of stream that have no container: JPEG images one after
 * another, and bare PCM samples. The image reader scans the whole stream for markers in Init, and
 * later reads go straight to the recorded offsets; the sample reader computes its offsets from the
 * audio track it is given. Init must come before the reads. Each reader hands out an internal
 * buffer that later reads overwrite, and raises the not-supported error for the kind of data it
 * lacks.
 */
#include "App/Media/Movies/SequenceReaders.h"

#include "App/Media/Movies/AviLayout.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"

namespace MovieKit
{
void JpegSequenceReader::Describe(managed::ClassBuilder<JpegSequenceReader>& d)
{
    d.Name(kNamespace, "JpegSequenceReader", kAppAssemblyFileName).Flags(managed::kTypeSealed);
    d.Field("reader", &JpegSequenceReader::m_Reader, managed::kFieldPrivate);
    d.Field("imageStarts", &JpegSequenceReader::m_ImageStarts, managed::kFieldPrivate);
    d.Field("imageSizes", &JpegSequenceReader::m_ImageSizes, managed::kFieldPrivate);
    d.Field("imageBuffer", &JpegSequenceReader::m_ImageBuffer, managed::kFieldPrivate);
    d.Field("videoPosition", &JpegSequenceReader::m_VideoPosition, managed::kFieldPrivate);
}
MANAGED_CLASS_DEFINE(JpegSequenceReader)

JpegSequenceReader::JpegSequenceReader()
    : m_ImageStarts(managed::New<managed::Collections::Generic::List<int64_t>>()),
      m_ImageSizes(managed::New<managed::Collections::Generic::List<int32_t>>())
{
}

// With skipVideo set nothing is touched, not even the stream, which may then be null.
void JpegSequenceReader::Init(managed::Stream* stream, MovieLoadOptions* options)
{
    if (options != nullptr && options->skipVideo)
        return;
    if (stream == nullptr)
        managed::RaiseArgumentNullException("stream");
    m_Reader = managed::New<LockedBinaryReader>(stream);
    m_ImageStarts->Clear();
    m_ImageSizes->Clear();
    m_VideoPosition = 0;

    Ref<Array<uint8_t>> block = managed::NewArray<uint8_t>(kScanBlockSize);
    int64_t position = 0;
    int64_t start = -1;
    int32_t largest = 0;
    // Kept across blocks, as start is, since a marker may straddle two: with 0xFF last in one
    // block and 0xD8 first in the next, i is 0 and start becomes blockStart - 1.
    bool previousWasFF = false;
    for (;;)
    {
        const int64_t blockStart = position;
        const int32_t read = m_Reader->Read(position, block.Get(), 0, kScanBlockSize);
        const uint8_t* bytes = block->Data();
        for (int32_t i = 0; i < read; ++i)
        {
            const uint8_t b = bytes[i];
            if (previousWasFF && b != 0xFF)
            {
                const int64_t at = blockStart + i;
                if (b == 0xD8)
                    start = at - 1;
                else if (b == 0xD9 && start >= 0)
                {
                    // Both markers belong to the image: start 100 and a 0xD9 at 149 give 50 bytes.
                    const int64_t size = at - start + 1;
                    if (size > INT32_MAX)
                        RaiseMovieFormatError(Messages::kSequenceImageTooLarge, static_cast<long long>(start), static_cast<long long>(size));
                    m_ImageStarts->Add(start);
                    m_ImageSizes->Add(static_cast<int32_t>(size));
                    if (size > largest)
                        largest = static_cast<int32_t>(size);
                }
            }
            previousWasFF = b == 0xFF;
        }
        // A short block is taken as the end of the stream; a length that is an exact multiple of
        // the block size costs one more read, which returns 0.
        if (read <= kScanBlockSize - 1)
            break;
    }
    // Sized once for the largest image, so every recorded frame fits and ReadVideoFrame need not
    // allocate.
    m_ImageBuffer = managed::NewArray<uint8_t>(largest);

    // A preset track is filled in place: the caller's object gets the new frame count and byte
    // total but keeps its codec.
    Ref<VideoTrackInfo> track = options != nullptr ? options->presetVideoTrack : Ref<VideoTrackInfo>();
    if (!track)
    {
        track = managed::New<VideoTrackInfo>();
        track->codec = kFourCC_MJPG;
    }
    track->frameCount = m_ImageSizes->GetCount();
    track->totalBytes = stream->GetLength();
    m_VideoTrack = track;
}

// Returns the bytes read for the next image, or 0 past the last one, with the position unmoved.
// The buffer may be longer than the image, so the count is what tells where the data ends.
int32_t JpegSequenceReader::ReadVideoFrame(Ref<Array<uint8_t>>& buffer)
{
    buffer = m_ImageBuffer;
    const int32_t p = m_VideoPosition;
    const int32_t frameCount = m_VideoTrack ? m_VideoTrack->frameCount : 0;
    if (p < 0 || p >= frameCount || p >= ImageCount())
        return 0;
    m_VideoPosition = p + 1;
    int64_t at = m_ImageStarts->GetItem(p);
    return m_Reader->Read(at, m_ImageBuffer.Get(), 0, m_ImageSizes->GetItem(p));
}

int32_t JpegSequenceReader::GetAudioPosition()
{
    RaiseKitNotSupported(Messages::kSequenceNotSupported);
}

void JpegSequenceReader::SetAudioPosition(int32_t)
{
    RaiseKitNotSupported(Messages::kSequenceNotSupported);
}

int32_t JpegSequenceReader::ReadAudioSamples(Ref<Array<uint8_t>>&, int32_t)
{
    RaiseKitNotSupported(Messages::kSequenceNotSupported);
}

void RawPcmReader::Describe(managed::ClassBuilder<RawPcmReader>& d)
{
    d.Name(kNamespace, "RawPcmReader", kAppAssemblyFileName).Flags(managed::kTypeSealed);
    d.Field("reader", &RawPcmReader::m_Reader, managed::kFieldPrivate);
    d.Field("sampleBuffer", &RawPcmReader::m_SampleBuffer, managed::kFieldPrivate);
    d.Field("audioPosition", &RawPcmReader::m_AudioPosition, managed::kFieldPrivate);
}
MANAGED_CLASS_DEFINE(RawPcmReader)

void RawPcmReader::Init(managed::Stream* stream, MovieLoadOptions* options)
{
    if (stream == nullptr)
        managed::RaiseArgumentNullException("stream");
    if (options == nullptr || !options->presetAudioTrack)
        RaiseKitArgumentError("%s", Messages::kRawPcmNeedsTrack);
    AudioTrackInfo* track = options->presetAudioTrack.Get();
    // ReadAudioSamples divides by bytesPerSampleFrame, so zero must be stopped here. The checks
    // come before any member is set, so a refused Init leaves the reader as it was.
    if (track->bytesPerSampleFrame <= 0 || track->channels <= 0)
        RaiseKitArgumentError(Messages::kBadAudioTrack, track->channels, track->bytesPerSampleFrame);
    m_Reader = managed::New<LockedBinaryReader>(stream);
    m_AudioTrack = track;
    track->totalBytes = stream->GetLength();
    m_AudioPosition = 0;
}

int32_t RawPcmReader::GetVideoPosition()
{
    RaiseKitNotSupported(Messages::kRawPcmNotSupported);
}

void RawPcmReader::SetVideoPosition(int32_t)
{
    RaiseKitNotSupported(Messages::kRawPcmNotSupported);
}

int32_t RawPcmReader::ReadVideoFrame(Ref<Array<uint8_t>>&)
{
    RaiseKitNotSupported(Messages::kRawPcmNotSupported);
}

int32_t RawPcmReader::ReadAudioSamples(Ref<Array<uint8_t>>& buffer, int32_t sampleFrames)
{
    const AudioTrackInfo* track = m_AudioTrack.Get();
    int64_t n = sampleFrames;
    // Clamps to the track's end: with 1000 sample frames, position 900 and a request for 200, n is
    // 100. Past the end n turns negative, and the bytes <= 0 test below makes that a plain 0.
    if (static_cast<int64_t>(track->sampleFrameCount) < static_cast<int64_t>(m_AudioPosition) + n)
        n = static_cast<int64_t>(track->sampleFrameCount) - m_AudioPosition;
    const int64_t bytes = n * track->bytesPerSampleFrame;
    if (bytes > INT32_MAX)
        RaiseKitArgumentError(Messages::kAudioReadTooLarge, static_cast<long long>(n));
    // The buffer is replaced only when too small, so it may be longer than the data returned.
    if (bytes > 0 && (!m_SampleBuffer || m_SampleBuffer->GetLength() < bytes))
        m_SampleBuffer = managed::NewArray<uint8_t>(static_cast<int32_t>(bytes));
    buffer = m_SampleBuffer;
    if (bytes <= 0)
        return 0;
    int64_t at = static_cast<int64_t>(m_AudioPosition) * track->bytesPerSampleFrame;
    m_AudioPosition += static_cast<int32_t>(n);
    const int32_t read = m_Reader->Read(at, m_SampleBuffer.Get(), 0, static_cast<int32_t>(bytes));
    // Counts whole sample frames: 402 bytes at 4 per frame give 100.
    return read / track->bytesPerSampleFrame;
}

void RegisterSequenceReaderClasses(managed::Image& image)
{
    image.Register<JpegSequenceReader>();
    image.Register<RawPcmReader>();
}
} // namespace MovieKit
