#pragma once

#include <cstdio>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Host/AudioKit/AudioKit.h"
#include "Runtime/Threads/Thread.h"

namespace audiokit
{
struct SystemImpl;
struct ChannelImpl;
struct ChannelGroupImpl;

// Blocks of sample data and mixer buffers through the memory hooks.
void* KitAllocate(size_t size, uint32_t kind);
void KitFree(void* block, uint32_t kind);

// The kit's objects come from the memory hooks (kind normal); a refused
// block makes the new-expression answer null.
struct KitAllocated
{
    static void* operator new(size_t size) noexcept { return KitAllocate(size, kMemoryNormal); }
    static void operator delete(void* block) noexcept { KitFree(block, kMemoryNormal); }
};

// A float buffer from the memory hooks.
class KitBuffer
{
public:
    explicit KitBuffer(uint32_t kind = kMemoryNormal) : m_Kind(kind) {}
    ~KitBuffer() { Reset(); }
    KitBuffer(const KitBuffer&) = delete;
    KitBuffer& operator=(const KitBuffer&) = delete;
    bool Resize(size_t count);
    void Reset();
    float* Data() { return m_Data; }
    const float* Data() const { return m_Data; }
    size_t Size() const { return m_Size; }

private:
    float* m_Data = nullptr;
    size_t m_Size = 0;
    uint32_t m_Kind;
};

// An encoded stream's decoder, run by the stream thread while the sound
// plays: interleaved floats from its current frame; Seek moves it.
class StreamDecoder
{
public:
    virtual ~StreamDecoder() = default;
    virtual size_t Read(float* out, size_t frames) = 0;
    virtual bool Seek(uint64_t frame) = 0;
};

// A block of bytes from the memory hooks (an encoded stream's data).
class KitBytes
{
public:
    explicit KitBytes(uint32_t kind) : m_Kind(kind) {}
    ~KitBytes() { KitFree(m_Data, m_Kind); }
    KitBytes(const KitBytes&) = delete;
    KitBytes& operator=(const KitBytes&) = delete;
    bool Assign(const uint8_t* data, size_t size)
    {
        KitFree(m_Data, m_Kind);
        m_Data = static_cast<uint8_t*>(KitAllocate(size, m_Kind));
        m_Size = m_Data != nullptr ? size : 0;
        if (m_Data != nullptr && size > 0)
            std::memcpy(m_Data, data, size);
        return m_Data != nullptr;
    }
    const uint8_t* Data() const { return m_Data; }
    size_t Size() const { return m_Size; }

private:
    uint8_t* m_Data = nullptr;
    size_t m_Size = 0;
    uint32_t m_Kind;
};

struct SoundImpl : Sound, KitAllocated
{
    SystemImpl* system = nullptr;
    uint32_t mode = 0;
    SoundType type = kSoundUnknown;
    SampleFormat format = kFormatNone;
    int channels = 0;
    int bits = 0;
    float defaultFrequency = 44100.0f;
    float defaultVolume = 1.0f;
    float defaultPan = 0.0f;
    int defaultPriority = 128;
    // Decoded frames, channels interleaved.
    KitBuffer samples{kMemorySample};
    uint32_t frames = 0;
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0; // last frame of the loop
    void* userData = nullptr;
    OpenState openState = kOpenReady;
    Result openResult = kOk;
    std::vector<SoundImpl*> subSounds;
    SoundImpl* parent = nullptr;
    // Creation record kept for a non-blocking open and the user callbacks.
    CreateSoundInfo info{};
    bool hasInfo = false;
    std::vector<uint8_t> pendingData;
    std::string pendingName;

    // A user stream: its frames come from the read callback on the stream
    // thread into a ring of frames [ringStart, ringStart + ringCount) of the
    // channel's running frame count (a loop keeps counting; the callback's
    // position is that count modulo the length).
    bool streaming = false;
    KitBuffer ring{kMemoryStreamDecode};
    uint32_t ringCapacity = 0;
    uint64_t ringStart = 0;
    uint32_t ringCount = 0;
    uint64_t readFrame = 0;
    bool streamReset = false;
    uint64_t streamGeneration = 0;
    uint32_t frameBytes = 0;
    uint32_t chunkFrames = 0;
    ChannelImpl* streamChannel = nullptr;
    // The stream thread is inside one of the sound's callbacks.
    bool streamBusy = false;
    // An encoded stream (a file or memory image opened as a stream): its
    // bytes, kept while it lives, and its decoder; null for user streams.
    KitBytes encoded{kMemoryStreamFile};
    std::unique_ptr<StreamDecoder> decoder;

    // Starts the ring again at a frame (a new play, a position change).
    void RestartStream(uint64_t frame)
    {
        ringStart = frame;
        ringCount = 0;
        readFrame = frame;
        streamReset = true;
        ++streamGeneration;
    }
};

struct DSPImpl;
// A unit's output or dry connection in its group's chain.
struct DSPConnectionImpl : DSPConnection
{
    DSPImpl* unit = nullptr;
    float mix = 1.0f;
};

struct DSPImpl : DSP, KitAllocated
{
    SystemImpl* system = nullptr;
    DSPDescription description{};
    DSPState state{};
    bool bypass = false;
    bool active = true;
    ChannelGroupImpl* group = nullptr;
    void* userData = nullptr;
    KitBuffer scratch{kMemoryDSPBuffer};
    struct Connection
    {
        DSPImpl* unit;
        float mix;
    };
    std::vector<Connection> inputs;
    std::vector<DSPImpl*> outputs;
    // The block whose output scratch holds (one run per block).
    uint64_t processedClock = ~0ull;
    KitBuffer sum{kMemoryDSPBuffer};
    // In a group's chain: the output connection and, once added, the dry one.
    DSPConnectionImpl wet;
    DSPConnectionImpl dry;
    bool hasDry = false;
};

struct ChannelImpl : Channel, KitAllocated
{
    SystemImpl* system = nullptr;
    int index = 0;
    // Playing (false once ended or stopped, until the slot is used again).
    bool live = false;
    // Ended and its end callback not yet delivered; being delivered.
    bool endPending = false;
    bool delivering = false;
    SoundImpl* sound = nullptr;
    DSPImpl* generator = nullptr;
    ChannelGroupImpl* group = nullptr;
    uint64_t serial = 0;
    double position = 0.0;
    float volume = 1.0f;
    float frequency = 44100.0f;
    float pan = 0.0f;
    bool mute = false;
    bool paused = false;
    int priority = 128;
    uint32_t mode = 0;
    uint32_t delayHigh[kDelayKindCount] = {};
    uint32_t delayLow[kDelayKindCount] = {};
    Vector position3D{};
    Vector velocity3D{};
    float minDistance = 1.0f;
    float maxDistance = 10000.0f;
    float panLevel = 1.0f;
    float spread = 0.0f;
    ReverbChannelProperties reverb{};
    void* userData = nullptr;
    ChannelCallback callback = nullptr;
    bool isVirtual = false;
    std::vector<DSPImpl*> dsps;
    // A unit channel away from the output rate: the unit's frames not
    // passed yet (its channels interleaved), position counting from them.
    std::vector<float> unitFrames;

    Result Stop() override;
    Result SetPaused(bool paused) override;
    Result GetPaused(bool* paused) override;
    Result SetVolume(float volume) override;
    Result GetVolume(float* volume) override;
    Result SetFrequency(float frequency) override;
    Result GetFrequency(float* frequency) override;
    Result SetPan(float pan) override;
    Result SetMute(bool mute) override;
    Result GetMute(bool* mute) override;
    Result SetPriority(int priority) override;
    Result GetPriority(int* priority) override;
    Result SetMode(uint32_t mode) override;
    Result GetMode(uint32_t* mode) override;
    Result SetPosition(uint32_t position, uint32_t unit) override;
    Result GetPosition(uint32_t* position, uint32_t unit) override;
    Result SetDelay(int kind, uint32_t high, uint32_t low) override;
    Result GetDelay(int kind, uint32_t* high, uint32_t* low) override;
    Result Set3DAttributes(const Vector* position, const Vector* velocity) override;
    Result Get3DAttributes(Vector* position, Vector* velocity) override;
    Result Set3DMinMaxDistance(float minDistance, float maxDistance) override;
    Result Get3DMinMaxDistance(float* minDistance, float* maxDistance) override;
    Result Set3DPanLevel(float level) override;
    Result Set3DSpread(float degrees) override;
    Result SetReverbProperties(const ReverbChannelProperties* properties) override;
    Result GetReverbProperties(ReverbChannelProperties* properties) override;
    Result SetChannelGroup(ChannelGroup* group) override;
    Result GetChannelGroup(ChannelGroup** group) override;
    Result SetUserData(void* userData) override;
    Result GetUserData(void** userData) override;
    Result SetCallback(ChannelCallback callback) override;
    Result IsPlaying(bool* playing) override;
    Result IsVirtual(bool* isVirtual) override;
    Result GetCurrentSound(Sound** sound) override;
    Result GetIndex(int* index) override;
    Result AddDSP(DSP* dsp) override;
};

struct ChannelGroupImpl : ChannelGroup, KitAllocated
{
    SystemImpl* system = nullptr;
    std::string name;
    ChannelGroupImpl* parent = nullptr;
    std::vector<ChannelGroupImpl*> children;
    float volume = 1.0f;
    float pitch = 1.0f;
    bool mute = false;
    bool paused = false;
    std::vector<DSPImpl*> dsps;
    DSPImpl* head = nullptr;
    void* userData = nullptr;
    float audibilityFactor = 1.0f;
    KitBuffer mix{kMemoryDSPBuffer};
};

// A 3D reverb: a feedback-delay network of four lines over the sends of
// the channels near it (README.md, Mixing).
struct ReverbImpl : Reverb, KitAllocated
{
    static constexpr int kLines = 4;
    SystemImpl* system = nullptr;
    Vector position{};
    float minDistance = 1.0f;
    float maxDistance = 10000.0f;
    ReverbProperties properties{};
    bool active = false;
    void* userData = nullptr;
    // This block's sends (output channels interleaved) and whether any came.
    KitBuffer input{kMemoryDSPBuffer};
    bool sent = false;
    KitBuffer lines[kLines] = {KitBuffer{kMemoryDSPBuffer}, KitBuffer{kMemoryDSPBuffer}, KitBuffer{kMemoryDSPBuffer},
                               KitBuffer{kMemoryDSPBuffer}};
    uint32_t cursor[kLines] = {};
    // The tail still ringing after the sends stopped (frames left to run).
    uint64_t ringing = 0;

    // The weight of this reverb at a point: 1 within the minimum distance, 0
    // from the maximum on, linear between.
    float WeightAt(const Vector& point) const;
    // Runs the network over this block's sends and adds its output to out.
    void Process(float* out, uint32_t frames, int channels, int sampleRate);
};

struct SystemImpl : System, KitAllocated
{
    std::recursive_mutex lock;
    int output = kOutputAuto;
    int openedOutput = kOutputAuto;
    int driver = 0;
    int speakerMode = kSpeakerStereo;
    int sampleRate = 48000;
    SampleFormat softwareFormat = kFormatPCMFloat;
    int maxInputChannels = 8;
    int resampler = 0;
    int realVoices = 64;
    int virtualVoices = 0;
    uint32_t bufferLength = 1024;
    int bufferCount = 4;
    uint32_t streamBufferSize = 16384;
    float dopplerScale = 1.0f;
    float distanceFactor = 1.0f;
    float rolloffScale = 1.0f;
    FileOpenHook fileOpen = nullptr;
    FileCloseHook fileClose = nullptr;
    FileReadHook fileRead = nullptr;
    FileSeekHook fileSeek = nullptr;
    void* fileUserData = nullptr;
    SystemCallback systemCallback = nullptr;
    Rolloff3DCallback rolloffCallback = nullptr;
    AdvancedSettings advanced{};
    // The memory output's stand-in device and the registered output kinds.
    int memoryDrivers = 1;
    int memoryDriverSpeakerMode = kSpeakerStereo;
    int memoryDriverRate = 48000;
    int memoryRefusedRate = 0;
    // The device list as the last update saw it; a change is told to the
    // system callback inside Update.
    int knownDrivers = -1;
    bool deviceListChanged = false;
    double nextDevicePoll = 0.0;
    int CountDrivers() const;
    std::vector<std::string> outputKinds;
    void* userData = nullptr;
    bool initialized = false;
    uint64_t clock = 0;
    uint64_t nextSerial = 1;
    ChannelGroupImpl* master = nullptr;
    std::vector<ChannelGroupImpl*> groups;
    std::vector<std::unique_ptr<ChannelImpl>> channelPool;
    std::vector<ChannelImpl*> playing;
    std::vector<SoundImpl*> sounds;
    std::vector<DSPImpl*> dspUnits;
    std::vector<ReverbImpl*> reverbs;
    Vector listenerPosition{};
    Vector listenerVelocity{};
    Vector listenerForward{0, 0, 1};
    Vector listenerUp{0, 1, 0};
    KitBuffer lastBlock{kMemoryDSPBuffer};
    std::vector<float> scratch;
    std::vector<float> channelScratch;

    // The WAV file output's path, its open file and the frames written.
    std::string wavPath;
    FILE* wavFile = nullptr;
    uint64_t wavFrames = 0;
    void OpenWavFile();
    void CloseWavFile();

    // The no-sound output's mixer thread and the non-blocking opener.
    Thread mixerThread;
    // The device output (SDL's device id, 0 when none) and the mixed frames
    // it has not taken yet.
    uint32_t device = 0;
    std::vector<float> deviceFifo;
    // Recordings running, one per driver at most.
    struct Recording
    {
        int driver;
        uint32_t device;
        SoundImpl* sound;
        bool loop;
        bool active;
        uint64_t written;
        // A synthetic driver's recording is fed by the mixer: the output
        // frames mixed since its start set how many frames are due.
        bool synthetic = false;
        uint64_t outputFrames = 0;
    };
    std::vector<std::unique_ptr<Recording>> recordings;
    // The synthetic drivers a test set (SetSyntheticRecordDrivers), in
    // place of the host setting's choice.
    bool recordDriversSet = false;
    std::vector<std::pair<std::string, uint32_t>> syntheticRecordDrivers;
    // Writes the signal of the synthetic recordings for a mixed block.
    void AdvanceSyntheticRecordings(uint32_t frames);
    Thread streamThread;
    std::condition_variable_any streamIdle;
    // While no stream plays the stream thread sleeps on this (under `lock`)
    // until a stream starts (streamKicked) or the thread is to stop.
    std::condition_variable_any streamWake;
    bool streamKicked = false;
    Thread openerThread;
    std::mutex openerLock;
    std::condition_variable openerWake;
    std::deque<SoundImpl*> openQueue;
    bool openerQuit = false;

    int OutputChannels() const { return SpeakerModeChannels(speakerMode); }
    // A registered output kind's handle (mixed as the memory output).
    static constexpr int kFirstOutputKind = 16;
    bool IsRegisteredKind(int kind) const { return kind >= kFirstOutputKind && kind - kFirstOutputKind < static_cast<int>(outputKinds.size()); }
    bool MixesOnRequest(int kind) const { return kind == kOutputMemory || IsRegisteredKind(kind); }
    void MixBlock();
    // One pass of the stream thread: refills the rings of playing streams.
    // Answers whether a stream is playing (it will want more data soon).
    bool FeedStreams();
    void StartThreads();
    void StopThreads();
    Result OpenSound(SoundImpl& sound, const char* nameOrData, uint32_t mode, const CreateSoundInfo* info);
    void DetachSound(SoundImpl* sound);
    void ReleaseGroup(ChannelGroupImpl* group);
    ChannelImpl* TakeChannel();
    void DeliverEnd(ChannelImpl* channel);
    // A unit's output for the current block (its inputs summed at their mix,
    // then its read callback), run once per block; null without a buffer.
    const float* ProcessDSP(DSPImpl& dsp, size_t blockSize);
};

inline SystemImpl* Impl(System* system)
{
    return static_cast<SystemImpl*>(system);
}
inline SoundImpl* Impl(Sound* sound)
{
    return static_cast<SoundImpl*>(sound);
}
inline ChannelImpl* Impl(Channel* channel)
{
    return static_cast<ChannelImpl*>(channel);
}
inline ChannelGroupImpl* Impl(ChannelGroup* group)
{
    return static_cast<ChannelGroupImpl*>(group);
}
inline ReverbImpl* Impl(Reverb* reverb)
{
    return static_cast<ReverbImpl*>(reverb);
}
inline DSPImpl* Impl(DSP* dsp)
{
    return static_cast<DSPImpl*>(dsp);
}

// The lock of the system an object belongs to.
inline std::recursive_mutex& KitLock(SystemImpl& system)
{
    return system.lock;
}
template <class Object>
std::recursive_mutex& KitLock(Object& object)
{
    return object.system->lock;
}
// kOk when an object can be read or changed: a channel only while it plays
// or its end is being delivered.
inline Result KitUsable(const ChannelImpl& channel)
{
    return channel.live || channel.endPending ? kOk : kErrInvalidHandle;
}
template <class Object>
Result KitUsable(const Object&)
{
    return kOk;
}

// The small accessors' one shape: a field of an object read into out (null:
// kErrInvalidParam) or written, under its system's lock.
template <class Object, class Out, class Field>
Result LockedGet(Object* object, Out* out, Field Object::*field)
{
    if (out == nullptr)
        return kErrInvalidParam;
    std::lock_guard<std::recursive_mutex> guard(KitLock(*object));
    if (const Result result = KitUsable(*object); result != kOk)
        return result;
    *out = object->*field;
    return kOk;
}
template <class Object, class Field, class Value>
Result LockedSet(Object* object, Field Object::*field, const Value& value)
{
    std::lock_guard<std::recursive_mutex> guard(KitLock(*object));
    if (const Result result = KitUsable(*object); result != kOk)
        return result;
    object->*field = value;
    return kOk;
}

// The device output over SDL2 audio: opened (false when no device answers),
// started after Init, closed; the number of output devices.
bool OpenDeviceOutput(SystemImpl& system);
void StartDeviceOutput(SystemImpl& system);
void CloseDeviceOutput(SystemImpl& system);
int CountDeviceDrivers();
bool DeviceDriverName(int index, char* name, int length);
// Recording through SDL2's capture devices (index among SDL's).
int CountRecordDrivers();
bool RecordDriverName(int index, char* name, int length);
// A driver's GUID: its name's 64-bit FNV-1a hash, then that mixed with the
// index (stable while the name is).
void GuidOfName(const char* text, int driver, uint8_t guid[16]);
// The recording drivers the system lists, in driver order (Recording.cpp).
struct RecordDriverEntry
{
    std::string name;
    uint32_t caps = 0;
    bool synthetic = false;
};
std::vector<RecordDriverEntry> ListRecordDrivers(SystemImpl& system);
// Appends mono samples to a recording's sound, wrapping when it loops, else
// ending it at the sound's end. The system's lock is held.
void WriteRecorded(SystemImpl::Recording& recording, const float* samples, size_t count);
bool OpenRecordDevice(SystemImpl& system, SystemImpl::Recording& recording);
void CloseRecordDevice(SystemImpl::Recording& recording);

// Decodes a whole file or memory image into the sound: the sound types the
// decoders know; kErrFormat for anything else.
Result DecodeSoundData(SoundImpl& sound, const uint8_t* data, size_t size, SoundType suggested);
// Opens the sound's encoded bytes (sound.encoded) as a stream: the sound's
// facts (type, channels, rate, frames) and its decoder; the same refusals as
// DecodeSoundData (a bank is decoded whole instead: decoder stays null).
Result OpenEncodedStream(SoundImpl& sound, SoundType suggested);
// Raw samples of a format to floats.
Result ConvertRawSamples(SoundImpl& sound, const uint8_t* data, size_t size, SampleFormat format, int channels);
int BytesPerSample(SampleFormat format);
} // namespace audiokit
