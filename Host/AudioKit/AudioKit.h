#pragma once

#include <cstddef>
#include <cstdint>

// The audio kit the engine's sound layer plays through: a system with one
// output, sounds, channels playing them, a tree of channel groups, DSP units
// and the DSP clock that counts mixed sample frames. Every operation answers
// a result code (kOk or one of the codes below); ErrorText gives its text.
// Namespace audiokit; README.md maps the engine's names onto these.
namespace audiokit
{
// Result codes. The numbers are the ones the engine tests.
enum Result : int
{
    kOk = 0,
    kErrChannelAlloc = 10,
    kErrFileBad = 19,
    kErrFileEOF = 22,
    kErrFileNotFound = 23,
    kErrFormat = 25,
    kErrInternal = 33,
    kErrInvalidFloat = 35,
    kErrInvalidHandle = 36,
    kErrInvalidParam = 37,
    kErrInvalidPosition = 38,
    kErrInitialized = 46,
    kErrMemory = 43,
    kErrNotReady = 54,
    kErrOutputInit = 60,
    kErrUninitialized = 79,
    kErrUnsupported = 80,
    kErrChannelStolen = 90,
};
constexpr int kLastResultCode = 95;

// "No errors." for 0 ... the text of codes 0 to 95; "Unknown error." above.
const char* ErrorText(int result);

// Output kinds. Auto opens a device when one answers, else the no-sound
// output; no-sound mixes in real time into nothing; memory mixes only when
// the caller asks (MixBlocks) and keeps the last block for reading; the WAV
// file output mixes in real time as no-sound does and appends every block to
// the file SetWavFilePath named (32-bit float samples at the output's rate
// and channels), complete once the system closes.
enum OutputKind : int
{
    kOutputAuto = 0,
    kOutputNoSound = 2,
    kOutputMemory = 3,
    kOutputDevice = 4,
    kOutputWavFile = 5,
};

// Speaker modes 1 to 7 and their output channel counts.
enum SpeakerMode : int
{
    kSpeakerMono = 1,
    kSpeakerStereo = 2,
    kSpeakerQuad = 3,
    kSpeakerSurround = 4,
    kSpeaker5Point1 = 5,
    kSpeaker7Point1 = 6,
    kSpeakerMatrixStereo = 7,
};
int SpeakerModeChannels(int speakerMode);

// Sample formats of raw and user sounds.
enum SampleFormat : int
{
    kFormatNone = 0,
    kFormatPCM8 = 1,
    kFormatPCM16 = 2,
    kFormatPCM24 = 3,
    kFormatPCM32 = 4,
    kFormatPCMFloat = 5,
};

// Mode bits of sounds and channels.
enum ModeBits : uint32_t
{
    kModeLoopOff = 0x1,
    kModeLoopNormal = 0x2,
    kMode3D = 0x10,
    kModeHardware = 0x20,
    kModeSoftware = 0x40,
    kModeCreateStream = 0x80,
    kModeCreateSample = 0x100,
    kModeCreateCompressed = 0x200,
    kModeOpenUser = 0x400,
    kModeOpenMemory = 0x800,
    kModeOpenRaw = 0x1000,
    kModeAccurateTime = 0x4000,
    kModeMpegSearch = 0x8000,
    kModeNonBlocking = 0x10000,
    kModeIgnoreTags = 0x2000000,
};

// Time units of lengths and positions.
enum TimeUnit : uint32_t
{
    kTimeMS = 1,
    kTimePCM = 2,
    kTimePCMBytes = 4,
};

// Sound types, as the engine numbers them.
enum SoundType : int
{
    kSoundUnknown = 0,
    kSoundAIFF = 1,
    kSoundFLAC = 6,
    kSoundBank = 8,
    kSoundIT = 10,
    kSoundMOD = 12,
    kSoundMPEG = 13,
    kSoundOggVorbis = 14,
    kSoundRaw = 16,
    kSoundS3M = 17,
    kSoundUser = 19,
    kSoundWAV = 20,
    kSoundXM = 21,
};

// Open states of a sound.
enum OpenState : int
{
    kOpenReady = 0,
    kOpenLoading = 1,
    kOpenError = 2,
};

// Delay kinds of a channel: 0 a delay in output frames from the start, 1 start
// at a DSP clock, 2 end at a DSP clock, 3 pause at a DSP clock.
enum DelayKind : int
{
    kDelayFrames = 0,
    kDelayDSPClockStart = 1,
    kDelayDSPClockEnd = 2,
    kDelayDSPClockPause = 3,
    kDelayKindCount = 4,
};

// Capability bits of a recording driver.
enum RecordCaps : uint32_t
{
    kRecordCapsPCM8 = 0x08,
    kRecordCapsPCM16 = 0x10,
    kRecordCapsPCM24 = 0x20,
    kRecordCapsPCM32 = 0x40,
    kRecordCapsPCMFloat = 0x80,
};

// Channel callback types; the end of a channel is 0.
enum ChannelCallbackType : int
{
    kChannelCallbackEnd = 0,
};

class Sound;
class Channel;
class ChannelGroup;
class DSP;
class DSPConnection;
class System;

struct Vector
{
    float x, y, z;
};

// Memory hooks: the kit's own objects (systems, sounds, channels, groups,
// DSP units), sample data, stream buffers and the mixer's buffers come from
// them when installed (before the first system is created). The kind is one
// of the memory kinds below.
enum MemoryKind : uint32_t
{
    kMemoryNormal = 0x0,
    kMemoryStreamFile = 0x1,
    kMemoryStreamDecode = 0x2,
    kMemorySample = 0x4,
    kMemoryDSPBuffer = 0x8,
};
using AllocateHook = void* (*)(uint32_t size, uint32_t kind);
using ReallocateHook = void* (*)(void* block, uint32_t size, uint32_t kind);
using FreeHook = void (*)(void* block, uint32_t kind);
// Not a seam: the kit's own API, which the program embedding it calls with
// its allocator before it makes a system.
Result SetMemoryHooks(AllocateHook allocate, ReallocateHook reallocate, FreeHook free);

// File hooks a system reads files through (all four, or none for the
// standard library's files).
using FileOpenHook = Result (*)(const char* name, uint32_t* size, void** handle, void* userData);
using FileCloseHook = Result (*)(void* handle, void* userData);
using FileReadHook = Result (*)(void* handle, void* buffer, uint32_t size, uint32_t* read, void* userData);
using FileSeekHook = Result (*)(void* handle, uint32_t position, void* userData);

// User sounds: the read callback fills data with length bytes of the sound's
// format; the set-position callback is told where the next read starts.
using PCMReadCallback = Result (*)(Sound* sound, void* data, uint32_t length);
using PCMSetPositionCallback = Result (*)(Sound* sound, int subSound, uint32_t position, uint32_t unit);

// Creation record of a sound; zero it and set size to sizeof.
struct CreateSoundInfo
{
    int size;
    uint32_t length;
    uint32_t fileOffset;
    int numChannels;
    int defaultFrequency;
    SampleFormat format;
    uint32_t decodeBufferSize;
    int initialSubSound;
    int numSubSounds;
    SoundType suggestedSoundType;
    PCMReadCallback pcmReadCallback;
    PCMSetPositionCallback pcmSetPositionCallback;
    FileOpenHook fileOpen;
    FileCloseHook fileClose;
    FileReadHook fileRead;
    FileSeekHook fileSeek;
    void* fileUserData;
    void* userData;
};

// DSP units. The read callback processes one block: inBuffer holds length
// frames of inChannels interleaved floats, outBuffer takes length frames of
// outChannels.
struct DSPState
{
    DSP* instance;
    void* pluginData;
};
using DSPReadCallback = Result (*)(DSPState* state, float* inBuffer, float* outBuffer, uint32_t length, int inChannels, int outChannels);
using DSPCallback = Result (*)(DSPState* state);
// A channel carrying the unit moved to a frame of its sound.
using DSPSetPositionCallback = Result (*)(DSPState* state, uint32_t position);
using DSPSetParameterCallback = Result (*)(DSPState* state, int index, float value);
// valueText, when given, takes up to 16 bytes of the value as text.
using DSPGetParameterCallback = Result (*)(DSPState* state, int index, float* value, char* valueText);

// A unit's parameter as its description offers it (56 bytes).
struct DSPParameterDesc
{
    float minimum;
    float maximum;
    float defaultValue;
    char name[16];
    char label[16];
    const char* description;
};

struct DSPDescription
{
    char name[32];
    uint32_t version;
    int channels; // 0: as many as its input
    DSPCallback create;
    DSPCallback release;
    DSPCallback reset;
    DSPReadCallback read;
    DSPSetPositionCallback setPosition;
    int numParameters;
    // numParameters records, kept by the description's owner while units of
    // it live.
    const DSPParameterDesc* parameterDescs;
    DSPSetParameterCallback setParameter;
    DSPGetParameterCallback getParameter;
    void* userData;
};

// The per-channel reverb record, kept whole: room is the channel's send
// level to the 3D reverbs in millibels (0 full, -10000 none, up to 1000
// louder); direct, flags
// and the connection point are kept and answered as set.
struct ReverbChannelProperties
{
    int direct;
    int room;
    uint32_t flags;
    void* connectionPoint;
};

// The reverb property record of a 3D reverb (80 bytes). Levels are in
// millibels (0 full, -10000 silent), times in seconds, references in Hz.
// The mixer's reverb hears room, decay time and reverb delay; the other
// fields are kept and answered as set.
struct ReverbProperties
{
    int instance;
    int environment;
    float environmentDiffusion;
    int room;
    int roomHF;
    int roomLF;
    float decayTime;
    float decayHFRatio;
    float decayLFRatio;
    int reflections;
    float reflectionsDelay;
    int reverb;
    float reverbDelay;
    float modulationTime;
    float modulationDepth;
    float hfReference;
    float lfReference;
    float diffusion;
    float density;
    uint32_t flags;
};
static_assert(sizeof(ReverbProperties) == 80, "the engine's record is 80 bytes");

// The kit's reverb presets, 0 to kReverbPresetCount - 1; 0 is the off preset
// (room -10000: silent). Out-of-range indices answer the off preset.
constexpr int kReverbPresetCount = 27;
const ReverbProperties& ReverbPreset(int index);

// Channel callbacks run on the thread that calls System::Update (the end
// callback also inside Channel::Stop).
using ChannelCallback = Result (*)(Channel* channel, ChannelCallbackType type, void* data1, void* data2);
// The system's callback: told of a change of the device list inside Update.
using SystemCallback = Result (*)(System* system, int type, void* data1, void* data2);
constexpr int kSystemCallbackDeviceListChanged = 0;
using Rolloff3DCallback = float (*)(Channel* channel, float distance);

// Advanced settings: zero it and set size to sizeof; 0 keeps a default.
struct AdvancedSettings
{
    int size;
    uint32_t streamThreadStack;
    uint32_t mixerThreadStack;
    uint32_t reserved[29];
};
static_assert(sizeof(AdvancedSettings) == 128, "the engine's record is 128 bytes");

class Sound
{
public:
    Result Release();
    Result GetLength(uint32_t* length, uint32_t unit);
    Result GetDefaults(float* frequency, float* volume, float* pan, int* priority);
    Result SetDefaults(float frequency, float volume, float pan, int priority);
    Result GetFormat(SoundType* type, SampleFormat* format, int* channels, int* bits);
    Result GetNumSubSounds(int* count);
    Result GetSubSound(int index, Sound** subSound);
    // A playing stream reports how full its read-ahead is and whether it
    // starves (fewer than two blocks read ahead while more is to come).
    Result GetOpenState(OpenState* state, uint32_t* percentBuffered, bool* starving);
    Result SetUserData(void* userData);
    Result GetUserData(void** userData);
    Result SetLoopPoints(uint32_t start, uint32_t startUnit, uint32_t end, uint32_t endUnit);
    Result GetLoopPoints(uint32_t* start, uint32_t startUnit, uint32_t* end, uint32_t endUnit);
    Result SetMode(uint32_t mode);
    Result GetMode(uint32_t* mode);
    Result GetSystemObject(System** system);

protected:
    Sound() = default;
    ~Sound() = default;
};

// A playing channel. The kit's channels implement it; the engine's tests
// may stand in their own.
class Channel
{
public:
    virtual Result Stop() = 0;
    virtual Result SetPaused(bool paused) = 0;
    virtual Result GetPaused(bool* paused) = 0;
    virtual Result SetVolume(float volume) = 0;
    virtual Result GetVolume(float* volume) = 0;
    virtual Result SetFrequency(float frequency) = 0;
    virtual Result GetFrequency(float* frequency) = 0;
    virtual Result SetPan(float pan) = 0;
    virtual Result SetMute(bool mute) = 0;
    virtual Result GetMute(bool* mute) = 0;
    virtual Result SetPriority(int priority) = 0;
    virtual Result GetPriority(int* priority) = 0;
    virtual Result SetMode(uint32_t mode) = 0;
    virtual Result GetMode(uint32_t* mode) = 0;
    virtual Result SetPosition(uint32_t position, uint32_t unit) = 0;
    virtual Result GetPosition(uint32_t* position, uint32_t unit) = 0;
    virtual Result SetDelay(int kind, uint32_t high, uint32_t low) = 0;
    virtual Result GetDelay(int kind, uint32_t* high, uint32_t* low) = 0;
    virtual Result Set3DAttributes(const Vector* position, const Vector* velocity) = 0;
    virtual Result Get3DAttributes(Vector* position, Vector* velocity) = 0;
    virtual Result Set3DMinMaxDistance(float minDistance, float maxDistance) = 0;
    virtual Result Get3DMinMaxDistance(float* minDistance, float* maxDistance) = 0;
    virtual Result Set3DPanLevel(float level) = 0;
    virtual Result Set3DSpread(float degrees) = 0;
    virtual Result SetReverbProperties(const ReverbChannelProperties* properties) = 0;
    virtual Result GetReverbProperties(ReverbChannelProperties* properties) = 0;
    virtual Result SetChannelGroup(ChannelGroup* group) = 0;
    virtual Result GetChannelGroup(ChannelGroup** group) = 0;
    virtual Result SetUserData(void* userData) = 0;
    virtual Result GetUserData(void** userData) = 0;
    virtual Result SetCallback(ChannelCallback callback) = 0;
    virtual Result IsPlaying(bool* playing) = 0;
    virtual Result IsVirtual(bool* isVirtual) = 0;
    virtual Result GetCurrentSound(Sound** sound) = 0;
    virtual Result GetIndex(int* index) = 0;
    virtual Result AddDSP(DSP* dsp) = 0;

protected:
    Channel() = default;
    virtual ~Channel() = default;
};

class ChannelGroup
{
public:
    Result Release();
    Result AddGroup(ChannelGroup* child);
    Result GetParentGroup(ChannelGroup** parent);
    Result GetNumGroups(int* count);
    Result GetGroup(int index, ChannelGroup** group);
    Result SetVolume(float volume);
    Result GetVolume(float* volume);
    Result SetPitch(float pitch);
    Result GetPitch(float* pitch);
    Result SetMute(bool mute);
    Result GetMute(bool* mute);
    Result SetPaused(bool paused);
    Result GetPaused(bool* paused);
    Result Stop();
    Result AddDSP(DSP* dsp);
    Result GetDSPHead(DSP** head);
    Result GetNumChannels(int* count);
    // The product of the volumes (times each group's audibility factor) from
    // this group up to the master, 0 when a group on the way is muted.
    Result GetAudibility(float* audibility);
    // A factor the group's audibility is told with, 1 at first; it changes
    // nothing of what is heard (a unit in the chain does the attenuation).
    Result SetAudibilityFactor(float factor);
    Result GetName(char* name, int length);
    Result SetUserData(void* userData);
    Result GetUserData(void** userData);

protected:
    ChannelGroup() = default;
    ~ChannelGroup() = default;
};

class DSP
{
public:
    Result Release();
    Result SetBypass(bool bypass);
    Result GetBypass(bool* bypass);
    Result SetActive(bool active);
    Result GetActive(bool* active);
    Result GetInfo(char* name, uint32_t* version, int* channels);
    // Connections: an input's output joins this unit's input at the
    // connection's mix. A channel group's head sums its channels, its groups
    // and its inputs. No loops.
    Result AddInput(DSP* input, float mix);
    Result GetNumInputs(int* count);
    Result GetInput(int index, DSP** input, float* mix);
    Result SetInputMix(int index, float mix);
    Result GetNumOutputs(int* count);
    Result GetOutput(int index, DSP** output);
    Result DisconnectFrom(DSP* other);
    Result DisconnectAll(bool inputs, bool outputs);
    Result Remove();
    // Parameters by index, through the description's callbacks:
    // kErrInvalidParam outside 0..numParameters-1, kErrUnsupported without
    // the callback.
    Result GetNumParameters(int* count);
    Result GetParameterInfo(int index, DSPParameterDesc* description);
    Result SetParameter(int index, float value);
    Result GetParameter(int index, float* value, char* valueText, int textLength);
    // The channel group whose chain holds the unit (null when none holds it).
    Result GetChannelGroup(ChannelGroup** group);
    // A unit in a group's chain passes on its processed block through its
    // output connection (mix 1 at first); a dry connection, once added
    // (mix 1 at first), carries the block the unit was given around it to
    // the same place. Both belong to the unit: kErrInvalidParam while no
    // group's chain holds it. A second AddDryConnection answers the first.
    Result GetOutputConnection(DSPConnection** connection);
    Result AddDryConnection(DSPConnection** connection);
    Result GetSystemObject(System** system);
    Result SetUserData(void* userData);
    Result GetUserData(void** userData);

protected:
    DSP() = default;
    ~DSP() = default;
};

// A connection of a unit in a group's chain (DSP::GetOutputConnection,
// DSP::AddDryConnection): the level its signal joins the chain's next stage.
class DSPConnection
{
public:
    Result SetMix(float mix);
    Result GetMix(float* mix);

protected:
    DSPConnection() = default;
    ~DSPConnection() = default;
};

// A reverb placed in the world: channels within its maximum distance send
// to it (README.md gives the weighting of overlapping reverbs). Created
// inactive, with the off preset, at the origin, distances 1 and 10000.
class Reverb
{
public:
    Result Release();
    Result Set3DAttributes(const Vector* position, float minDistance, float maxDistance);
    Result Get3DAttributes(Vector* position, float* minDistance, float* maxDistance);
    Result SetProperties(const ReverbProperties* properties);
    Result GetProperties(ReverbProperties* properties);
    Result SetActive(bool active);
    Result GetActive(bool* active);
    Result SetUserData(void* userData);
    Result GetUserData(void** userData);

protected:
    Reverb() = default;
    ~Reverb() = default;
};

// The synthetic recording driver: its name, and the signal it records, frame
// n of a recording at a frequency (a 440 Hz sine of amplitude 0.5 from the
// recording's start).
constexpr const char* kSyntheticRecordDriverName = "Synthetic Microphone";
float SyntheticRecordSample(uint64_t frame, int frequency);

class System
{
public:
    static Result Create(System** system);
    Result Release();

    // Before Init (afterwards only between the memory output and registered
    // kinds, which mix on request).
    Result SetOutput(int kind);
    Result GetOutput(int* kind);
    // The kit's version number (high word major, low word minor).
    Result GetVersion(uint32_t* version);
    Result GetNumDrivers(int* count);
    // A driver's capability bits, its own output rate and speaker mode.
    Result GetDriverCaps(int driver, uint32_t* caps, int* systemRate, int* speakerMode);
    // Memory output only: the device it stands for in tests: its driver
    // count, its drivers' speaker mode and output rate, and one sample rate
    // SetSoftwareFormat refuses (0: none).
    Result SetMemoryDevice(int drivers, int speakerMode, int rate, int refusedRate);
    // The WAV file output's file (before Init).
    Result SetWavFilePath(const char* path);
    // Registers a named output kind with one driver of that name (the
    // engine's recorder output); the handle selects it in SetOutput and mixes
    // as the memory output does.
    Result RegisterOutputKind(const char* name, int* handle);
    Result GetDriverInfo(int driver, char* name, int nameLength, uint8_t guid[16]);
    // On a running device output the output moves to that device (driver 0:
    // SDL's default one); kErrOutputInit when it does not open, the previous
    // device playing on.
    Result SetDriver(int driver);
    Result GetDriver(int* driver);
    Result SetSpeakerMode(int speakerMode);
    Result GetSpeakerMode(int* speakerMode);
    Result SetSoftwareFormat(int sampleRate, SampleFormat format, int outputChannels, int maxInputChannels, int resampler);
    Result GetSoftwareFormat(int* sampleRate, SampleFormat* format, int* outputChannels, int* maxInputChannels, int* resampler, int* bits);
    Result SetSoftwareChannels(int realVoices);
    Result GetSoftwareChannels(int* realVoices);
    Result SetDSPBufferSize(uint32_t length, int count);
    Result GetDSPBufferSize(uint32_t* length, int* count);
    Result SetStreamBufferSize(uint32_t size, uint32_t unit);
    Result SetFileSystem(FileOpenHook open, FileCloseHook close, FileReadHook read, FileSeekHook seek, void* userData);
    Result SetCallback(SystemCallback callback);
    // The distance gain of 3D channels; the kit's mixer applies none itself,
    // the callback is kept for the engine's asking.
    Result Set3DRolloffCallback(Rolloff3DCallback callback);
    Result SetAdvancedSettings(const AdvancedSettings* settings);
    Result GetAdvancedSettings(AdvancedSettings* settings);
    Result Set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale);
    Result Get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale);

    // virtualVoices channels can play at once; past it PlaySound answers
    // kErrChannelAlloc.
    Result Init(int virtualVoices, uint32_t flags, void* extraDriverData);
    Result Close();
    // Runs the end callbacks of channels that ended and the device-list
    // callback, on the calling thread.
    Result Update();

    // The frames mixed since Init, as a high and a low word.
    Result GetDSPClock(uint32_t* high, uint32_t* low);
    // Memory output only: mixes count blocks of the DSP buffer length now.
    Result MixBlocks(int count);
    // Memory output only: the last mixed block (length x output channels
    // interleaved floats).
    Result GetMixedBlock(const float** samples, uint32_t* frames, int* channels);

    Result CreateSound(const char* nameOrData, uint32_t mode, CreateSoundInfo* info, Sound** sound);
    Result CreateStream(const char* nameOrData, uint32_t mode, CreateSoundInfo* info, Sound** sound);
    // Channel index -1 takes a free channel.
    Result PlaySound(int channelIndex, Sound* sound, bool paused, Channel** channel);
    Result PlayDSP(int channelIndex, DSP* dsp, bool paused, Channel** channel);
    Result CreateDSP(const DSPDescription* description, DSP** dsp);
    // The kit's built-in effects by type number: type 1 is a unit that passes
    // its input on unchanged; the kit has no others (kErrUnsupported).
    Result CreateDSPByType(int type, DSP** dsp);
    Result CreateChannelGroup(const char* name, ChannelGroup** group);
    Result CreateReverb(Reverb** reverb);
    Result GetMasterChannelGroup(ChannelGroup** group);
    Result GetChannelsPlaying(int* count);
    // Recording drivers (the input devices): capability bits of the sample
    // formats they deliver (kRecordCaps...), and a recording into a sound
    // (user-created, mono) that the kit fills from its start, wrapping when
    // looping, else stopping at its end.
    Result GetRecordNumDrivers(int* count);
    Result GetRecordDriverInfo(int driver, char* name, int nameLength, uint8_t guid[16]);
    Result GetRecordDriverCaps(int driver, uint32_t* caps, int* minFrequency, int* maxFrequency);
    Result RecordStart(int driver, Sound* sound, bool loop);
    Result RecordStop(int driver);
    Result IsRecording(int driver, bool* recording);
    // Frames written since the start (modulo the sound's length).
    Result GetRecordPosition(int driver, uint32_t* position);
    // Replaces the recording drivers by synthetic ones of these names and
    // capability bits (tests); count -1 goes back to what the host setting
    // VELTO_RECORD_DRIVER chooses (README.md).
    Result SetSyntheticRecordDrivers(int count, const char* const* names, const uint32_t* caps);
    Result Set3DListenerAttributes(int listener, const Vector* position, const Vector* velocity, const Vector* forward, const Vector* up);
    Result Get3DListenerAttributes(int listener, Vector* position, Vector* velocity, Vector* forward, Vector* up);
    Result SetUserData(void* userData);
    Result GetUserData(void** userData);

protected:
    System() = default;
    ~System() = default;
};
} // namespace audiokit
