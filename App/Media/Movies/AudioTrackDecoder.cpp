/*
 * Feeds a movie's audio to an engine clip by converting stored bytes into interleaved floats when
 * the engine asks for them. The clip calls PcmCallbackRelay, which forwards to the decoder's
 * OnAudioRead and OnAudioSetPosition; a read becomes DecodeNext, which fetches bytes from the
 * ContainerReader and has Decode expand them. The play position lives in the reader and not in the
 * decoder, so a seek merely moves the reader. Init has to come after construction and before any
 * decoding, as it supplies the reader and the stopwatch. The clip is reached through the
 * ScriptAudioClips seam, which by default creates engine clips.
 */
#include "App/Media/Movies/AudioTrackDecoder.h"

#include <algorithm>
#include <array>

#include "App/Media/Movies/AviLayout.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Audio/AudioClasses.h"
#include "ScriptingApi/Core/Object.h"

namespace MovieKit
{
namespace
{
// The managed audio module's user clips.
class EngineScriptAudioClips final : public ScriptAudioClips
{
public:
    Ref<managed::Object> CreateClip(String* name, int32_t lengthSamples, int32_t channels, int32_t frequency, bool stream,
                                    PcmReaderCallback* read, PcmSetPositionCallback* setPosition) override
    {
        if (name == nullptr)
            managed::RaiseArgumentNullException("name");
        // The engine's delegate types differ from the kit's, so both engine callbacks are bound to
        // this one relay, which holds the kit's pair.
        Ref<PcmCallbackRelay> relay = managed::New<PcmCallbackRelay>();
        relay->read = read;
        relay->setPosition = setPosition;
        using EngineClip = VeltoEngine::AudioClip;
        // A missing kit callback is passed on as a missing engine callback, not as a relay call
        // that does nothing.
        Ref<EngineClip::SampleReadCallback> engineRead =
            read != nullptr ? EngineClip::SampleReadCallback::Create(relay.Get(), &PcmCallbackRelay::Read) : nullptr;
        Ref<EngineClip::SamplePositionCallback> engineSeek =
            setPosition != nullptr ? EngineClip::SamplePositionCallback::Create(relay.Get(), &PcmCallbackRelay::SetPosition) : nullptr;
        return Ref<managed::Object>(
            EngineClip::CreateUserClip(name, lengthSamples, channels, frequency, stream, engineRead.Get(), engineSeek.Get()).Get());
    }
    // Uses the engine's own conversion of an object to bool instead of a plain null test on the
    // reference.
    bool IsAlive(managed::Object* clip) override { return VeltoEngine::Object::op_Implicit(managed::As<VeltoEngine::Object>(clip).Get()); }
    void DestroyWithoutDelay(managed::Object* clip) override
    {
        VeltoEngine::Object::DestroyWithoutDelay(managed::As<VeltoEngine::Object>(clip).Get());
    }
};

EngineScriptAudioClips s_EngineScriptAudioClips;

// A-law stores a sign bit, a 3-bit segment and a 4-bit step, with alternate bits inverted, which
// the XOR undoes. Segment 0 is linear; each higher one doubles the step. Code 0xD5 becomes 0x80,
// segment 0, and gives 8; code 0xAA becomes 0xFF, segment 7, and gives (240 + 264) << 6 = 32256.
int16_t ExpandALaw(uint8_t code)
{
    int32_t a = code ^ 0x55;
    int32_t t = (a & 0x0F) << 4;
    int32_t segment = (a & 0x70) >> 4;
    if (segment == 0)
        t += 8;
    else
        t = (t + 0x108) << (segment - 1);
    return static_cast<int16_t>((a & 0x80) ? t : -t);
}

// Mu-law codes are stored inverted, and the bias 0x84 (132) is added before the segment shift and
// taken off after it. Code 0xFF inverts to 0 and gives 132 - 132 = 0; code 0x80 inverts to 0x7F
// and gives (252 << 7) - 132 = 32124. After the inversion a set top bit means negative.
int16_t ExpandMuLaw(uint8_t code)
{
    int32_t u = ~code & 0xFF;
    int32_t t = (((u & 0x0F) << 3) + 0x84) << ((u & 0x70) >> 4);
    return static_cast<int16_t>((u & 0x80) ? (0x84 - t) : (t - 0x84));
}

// The expansion is a template argument, so one loop serves both laws. Each of the 256 byte values
// has an entry, which lets Decode index by a raw byte without a range check.
template <int16_t (*Expand)(uint8_t)> std::array<float, 256> ExpansionTable()
{
    std::array<float, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<float>(Expand(static_cast<uint8_t>(i))) / 32768.0f;
    return table;
}

// Tells errors that mean the audio data ended or could not be located from the rest. DecodeNext
// absorbs these two kinds, while others reach its caller.
bool IsRunPastTheData(const managed::ManagedException& e)
{
    return managed::As<managed::EndOfStreamException>(e.GetException().Get()) || managed::As<MovieFormatError>(e.GetException().Get());
}
} // namespace

ScriptAudioClips& SeamDefault(const ScriptAudioClips*)
{
    return s_EngineScriptAudioClips;
}

void PcmCallbackRelay::Describe(managed::ClassBuilder<PcmCallbackRelay>& d)
{
    d.Name(kNamespace, "PcmCallbackRelay", kAppAssemblyFileName).Flags(managed::kTypeSealed);
    d.Field("read", &PcmCallbackRelay::read, managed::kFieldPublic);
    d.Field("setPosition", &PcmCallbackRelay::setPosition, managed::kFieldPublic);
    d.Method<&PcmCallbackRelay::Read>("Read").Params({"data"});
    d.Method<&PcmCallbackRelay::SetPosition>("SetPosition").Params({"position"});
}
MANAGED_CLASS_DEFINE(PcmCallbackRelay)

void PcmCallbackRelay::Read(Array<float>* data)
{
    if (read)
        read->Invoke(data);
}

void PcmCallbackRelay::SetPosition(int32_t position)
{
    if (setPosition)
        setPosition->Invoke(position);
}

void AudioTrackDecoder::Describe(managed::ClassBuilder<AudioTrackDecoder>& d)
{
    d.Name(kNamespace, "AudioTrackDecoder", kAppAssemblyFileName).Flags(managed::kTypeAbstract);
    d.Method<&AudioTrackDecoder::CreateFor>("CreateFor", managed::kMethodPublic | managed::kMethodStatic).Params({"track"});
    constexpr uint32_t kAbstract = managed::kMethodPublic | managed::kMethodVirtual | managed::kMethodAbstract;
    d.Method<&AudioTrackDecoder::Shutdown>("Shutdown", kAbstract);
    d.Property<&AudioTrackDecoder::GetPosition, &AudioTrackDecoder::SetPosition>("Position");
    d.Method<&AudioTrackDecoder::DecodeNext>("DecodeNext", kAbstract).Params({"data", "sampleFrames"});
    d.Method<&AudioTrackDecoder::TotalDecodeTime>("TotalDecodeTime", kAbstract);
}
MANAGED_CLASS_DEFINE(AudioTrackDecoder)

Ref<AudioTrackDecoder> AudioTrackDecoder::CreateFor(AudioTrackInfo* track)
{
    if (track == nullptr)
        managed::RaiseArgumentNullException("track");
    // The codec picks the decoder class; the format tag is checked afterwards by the
    // PcmTrackDecoder constructor. The error shows the codec both as a number and as four
    // characters.
    if (track->codec != 1)
        RaiseMovieFormatError(Messages::kUnsupportedAudioCodec, track->codec, FourCCText(track->codec).text);
    return managed::New<PcmTrackDecoder>(track);
}

void PcmTrackDecoder::Describe(managed::ClassBuilder<PcmTrackDecoder>& d)
{
    d.Name(kNamespace, "PcmTrackDecoder", kAppAssemblyFileName).Flags(managed::kTypeSealed);
    d.Field("track", &PcmTrackDecoder::m_Track, managed::kFieldPrivate);
    d.Field("reader", &PcmTrackDecoder::m_Reader, managed::kFieldPrivate);
    d.Field("audioClip", &PcmTrackDecoder::m_AudioClip, managed::kFieldPrivate);
    d.Field("totalDecodeTime", &PcmTrackDecoder::m_TotalDecodeTime, managed::kFieldPrivate);
    d.Field("stopwatch", &PcmTrackDecoder::m_Stopwatch, managed::kFieldPrivate);
    d.Method<&PcmTrackDecoder::OnAudioRead>("OnAudioRead").Params({"data"});
    d.Method<&PcmTrackDecoder::OnAudioSetPosition>("OnAudioSetPosition").Params({"newPosition"});
}
MANAGED_CLASS_DEFINE(PcmTrackDecoder)

const float* PcmTrackDecoder::ALawTable()
{
    // A function-local static is built once, on the first call, and keeps its address, so the
    // returned pointer stays valid for later reads.
    static const std::array<float, 256> s_Table = ExpansionTable<&ExpandALaw>();
    return s_Table.data();
}

const float* PcmTrackDecoder::MuLawTable()
{
    static const std::array<float, 256> s_Table = ExpansionTable<&ExpandMuLaw>();
    return s_Table.data();
}

PcmTrackDecoder::PcmTrackDecoder(AudioTrackInfo* track) : m_Track(track)
{
    if (track == nullptr)
        managed::RaiseArgumentNullException("track");
    if (track->formatTag != 1 && track->formatTag != 6 && track->formatTag != 7)
        RaiseKitArgumentError(Messages::kUnsupportedFormatTag, track->formatTag);
    // 4 bytes a frame over 2 channels give 2 bytes a sample. A track with 0 channels is turned
    // into 0 bytes and refused below, which also keeps 0 out of the divisions by channels and by
    // frame size in OnAudioRead, DecodeNext and Decode.
    int32_t bytesPerSample = track->channels == 0 ? 0 : track->bytesPerSampleFrame / track->channels;
    // 0 bytes a sample would make the decoder index past what was read.
    if (bytesPerSample < 1 || bytesPerSample > 2)
        RaiseKitArgumentError(Messages::kUnsupportedBitsPerSample, bytesPerSample * 8);
    // Both calls just force the tables to be built now, so that no audio read has to compute them.
    ALawTable();
    MuLawTable();
}

void PcmTrackDecoder::Init(Ref<managed::Object>& clip, ContainerReader* reader, MovieLoadOptions* options)
{
    Ref<MovieLoadOptions> chosen = options ? Ref<MovieLoadOptions>(options) : MovieLoadOptions::CreateDefault();
    if (reader == nullptr)
        managed::RaiseArgumentNullException("reader");
    // The reader and the stopwatch must be in place before CreateClip: a clip that is not streamed
    // may pull its samples during creation, and DecodeNext would return without decoding if the
    // reader were still unset.
    m_Reader = reader;
    m_TotalDecodeTime = 0;
    m_Stopwatch = managed::New<managed::Stopwatch>();
    // Preloading is the opposite of streaming, hence the negated option. The clip's length is
    // given in sample frames, not in single samples or bytes.
    m_AudioClip = GetScriptAudioClips().CreateClip(String::Create(kClipName).Get(), m_Track->sampleFrameCount, m_Track->channels,
                                                   m_Track->sampleRate, !chosen->preloadAudio,
                                                   PcmReaderCallback::Create(this, &PcmTrackDecoder::OnAudioRead).Get(),
                                                   PcmSetPositionCallback::Create(this, &PcmTrackDecoder::OnAudioSetPosition).Get());
    clip = m_AudioClip;
}

void PcmTrackDecoder::Shutdown()
{
    // Tests that the clip is still alive first, because the engine object may have been destroyed
    // elsewhere while this reference remained.
    if (m_AudioClip && GetScriptAudioClips().IsAlive(m_AudioClip.Get()))
        GetScriptAudioClips().DestroyWithoutDelay(m_AudioClip.Get());
}

int32_t PcmTrackDecoder::GetPosition()
{
    return m_Reader ? m_Reader->GetAudioPosition() : 0;
}

void PcmTrackDecoder::SetPosition(int32_t sampleFrame)
{
    if (m_Reader)
        m_Reader->SetAudioPosition(sampleFrame);
}

void PcmTrackDecoder::OnAudioRead(Array<float>* data)
{
    if (data == nullptr)
        return;
    // The array holds single samples of all channels: 4096 floats in stereo ask for 2048 sample
    // frames.
    DecodeNext(data, data->GetLength() / m_Track->channels);
}

void PcmTrackDecoder::DecodeNext(Array<float>* destination, int32_t sampleFrames)
{
    if (destination == nullptr || !m_Reader)
        return;
    m_Stopwatch->Restart();
    try
    {
        Ref<Array<uint8_t>> bytes;
        // The buffer belongs to the reader and is reused by later reads, so its bytes are decoded
        // at once and not kept.
        int32_t got = m_Reader->ReadAudioSamples(bytes, sampleFrames);
        int32_t c = m_Track->channels;
        int32_t b = m_Track->bytesPerSampleFrame;
        // Never past the bytes returned nor the destination.
        if (bytes)
            got = std::min({got, bytes->GetLength() / b, destination->GetLength() / c});
        if (bytes && got > 0)
            Decode(bytes->Data(), got, destination->Data());
    }
    catch (const managed::ManagedException& e)
    {
        // Running out of data ends the block quietly: the exception comes from the read, before
        // Decode, so nothing is written, and the time spent is still counted. Other errors stop
        // the watch and go on to the caller.
        if (!IsRunPastTheData(e))
        {
            m_Stopwatch->Stop();
            throw;
        }
    }
    m_Stopwatch->Stop();
    // Adds seconds, ticks divided by ticks per second. The span covers the read from the container
    // as well as the conversion.
    m_TotalDecodeTime += static_cast<float>(m_Stopwatch->GetElapsedTicks()) / static_cast<float>(managed::Stopwatch::kFrequency);
}

void PcmTrackDecoder::Decode(const uint8_t* bytes, int32_t frames, float* destination) const
{
    int32_t c = m_Track->channels;
    bool sixteenBits = m_Track->bytesPerSampleFrame / c == 2;
    // Tag 6 selects the A-law table, tag 7 mu-law, and a null table means linear PCM, whose width
    // then decides the conversion.
    const float* table = m_Track->formatTag == 6 ? ALawTable() : m_Track->formatTag == 7 ? MuLawTable() : nullptr;
    for (int32_t ch = 0; ch < c; ++ch)
    {
        for (int32_t k = 0; k < frames; ++k)
        {
            // Samples are interleaved in source and destination alike: in stereo, channel 1 of
            // frame 3 is sample 7, found in bytes 14 and 15 when samples are 16 bits wide. Those
            // are little-endian and signed, so 00 80 gives -32768 and thus -1.0; 8-bit samples are
            // unsigned around 128, so 0 gives -1.0 and 128 gives 0.
            int32_t at = ch + k * c;
            float value;
            if (table != nullptr)
                value = table[bytes[at]];
            else if (sixteenBits)
                value = static_cast<float>(static_cast<int16_t>(bytes[2 * at] | bytes[2 * at + 1] << 8)) / 32768.0f;
            else
                value = static_cast<float>(bytes[at] - 128) / 128.0f;
            destination[at] = value;
        }
    }
}

void RegisterAudioDecoderClasses(managed::Image& image)
{
    image.Register<PcmReaderCallback>();
    image.Register<PcmSetPositionCallback>();
    image.Register<PcmCallbackRelay>();
    image.Register<AudioTrackDecoder>();
    image.Register<PcmTrackDecoder>();
}
} // namespace MovieKit
