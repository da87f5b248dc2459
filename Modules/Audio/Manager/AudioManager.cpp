/*
 * Runs the kit system that the module's sound goes through: it opens an output, builds the
 * channel-group tree, steps mixers, listeners and sources each frame and takes it all down again.
 * AwakeAfterLoad starts the system with StartSoundSystem, which tries OpenOutput with ever simpler
 * choices. Changed settings go through ResetSoundSystem, which closes and restarts the same system
 * object. Device changes arrive in SystemCallback, which picks a driver and raises flags; Update
 * later turns these into a reset or a configuration notification. Pauses are measured on the kit's
 * clock, so scheduled starts can be moved by the time spent paused.
 */
#include "Modules/Audio/Manager/AudioManager.h"
#include "Modules/Audio/Effects/AudioPluginDefinition.h"
#include "Modules/Audio/Providers/AudioSampleProviderChannel.h"
#include "Modules/Audio/Manager/AudioScriptBuffers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "Host/AudioKit/AudioKit.h"
#include "Modules/Audio/Clips/AudioClip.h"
#include "Modules/Audio/Manager/AudioKitCheck.h"
#include "Modules/Audio/Sources/AudioListener.h"
#include "Modules/Audio/Sources/AudioSource.h"
#include "Modules/Audio/Director/AudioPlayable.h"
#include "Modules/Audio/Mixer/AudioMixer.h"
#include "Modules/Audio/Sound/SoundManager.h"
#include "Modules/Audio/Sound/WeakPtr.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/ObjectJsonTransfer.h"
#include "Runtime/File/FileEntry.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BootConfig.h"
#include "Runtime/Misc/CommandLine.h"
#include "Runtime/Misc/PlayerSettings/PlayerSettings.h"
#include "Runtime/Scripting/EngineCallbacks.h"
#include "Runtime/Utilities/StringFormat.h"

VELTO_IMPLEMENT_OBJECT_CLASS(AudioManager, AudioManager::kPersistentTypeID, "")
VELTO_IMPLEMENT_OBJECT_TRANSFER(AudioManager)
VELTO_IMPLEMENT_OBJECT_JSON_READ(AudioManager)

namespace
{
constexpr const char* kPath = "./Modules/Audio/Public/AudioManager.cpp";

// Logs the call as it is written here. Places that use VELTO_AUDIO_CHECK directly pass their own
// text, so the logged text can differ from the code.
#define AUDIO_CHECK(call) VELTO_AUDIO_CHECK(kPath, call, #call)

// ---------------------------------------------------------------------------
// The kit's memory and file hooks

MemLabelId LabelOfKind(uint32_t kind)
{
    // Only the low 16 bits choose the label; higher bits of the kind are ignored. The two stream
    // kinds share one label, and unknown kinds fall back to the general one.
    switch (kind & 0xFFFFu)
    {
    case audiokit::kMemoryStreamFile:
    case audiokit::kMemoryStreamDecode:
        return kMemFMODStream;
    case audiokit::kMemorySample:
        return kMemFMODSample;
    case audiokit::kMemoryDSPBuffer:
        return kMemFMODExtraDSP;
    default:
        return kMemFMOD;
    }
}

void* KitAllocate(uint32_t size, uint32_t kind)
{
    // A null result tells the kit that memory ran out, instead of the allocator ending the
    // process.
    return AllocateMemory(size, 16, LabelOfKind(kind), kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

void* KitReallocate(void* block, uint32_t size, uint32_t kind)
{
    return ReallocateMemory(block, size, 16, LabelOfKind(kind), kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

void KitFree(void* block, uint32_t kind)
{
    // The label is worked out again from the kind, so a block has to be freed with a kind that
    // maps to the label it was allocated under.
    FreeMemory(block, LabelOfKind(kind), __FILE__, __LINE__);
}

audiokit::Result FileOpen(const char* name, uint32_t* size, void** handle, void*)
{
    if (name == nullptr || size == nullptr || handle == nullptr)
        return audiokit::kErrInvalidParam;
    // Raw memory with placement new lets a failed allocation become kErrMemory. The price is that
    // the destructor and FreeMemory must be called by hand, both here on failure and in FileClose.
    void* memory = AllocateMemory(sizeof(FileAccessor), 16, kMemAudio, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (memory == nullptr)
        return audiokit::kErrMemory;
    FileAccessor* file = new (memory) FileAccessor();
    // Resource names are relative to the data folder, as the file system
    // resolves them (loose files or an archive).
    if (!file->Open(ResolvePathThroughFileSystem(name).c_str(), kFileModeRead, 0) || file->Size() > 0xFFFFFFFFull)
    {
        // Reached when the open fails and also when the size does not fit the kit's 32-bit count:
        // 4294967295 bytes are accepted, one byte more is refused as not found.
        file->~FileAccessor();
        FreeMemory(memory, kMemAudio);
        return audiokit::kErrFileNotFound;
    }
    *size = static_cast<uint32_t>(file->Size());
    *handle = file;
    // From here the accessor belongs to the handle, and FileClose is what frees it.
    return audiokit::kOk;
}

audiokit::Result FileClose(void* handle, void*)
{
    if (handle == nullptr)
        return audiokit::kErrInternal;
    FileAccessor* file = static_cast<FileAccessor*>(handle);
    // The result is kept because the accessor is gone by the time it is returned. Memory is given
    // back even when closing fails.
    const bool closed = file->Close();
    file->~FileAccessor();
    FreeMemory(file, kMemAudio);
    return closed ? audiokit::kOk : audiokit::kErrFileBad;
}

audiokit::Result FileRead(void* handle, void* buffer, uint32_t size, uint32_t* read, void*)
{
    if (handle == nullptr)
        return audiokit::kErrInternal;
    uint64_t count = 0;
    if (!static_cast<FileAccessor*>(handle)->Read(size, buffer, &count))
        return audiokit::kErrFileBad;
    // The count is written before the end-of-file test, so a short read still tells how many bytes
    // are valid.
    if (read != nullptr)
        *read = static_cast<uint32_t>(count);
    // Asking for 4096 bytes with 1000 left gives a count of 1000 and kErrFileEOF. A read that ends
    // exactly at the end of the file is still kOk.
    return count < size ? audiokit::kErrFileEOF : audiokit::kOk;
}

audiokit::Result FileSeek(void* handle, uint32_t position, void*)
{
    if (handle == nullptr)
        return audiokit::kErrInternal;
    // Positions count from the start of the file, not from the current place.
    return static_cast<FileAccessor*>(handle)->Seek(position, kSeekBegin) ? audiokit::kOk : audiokit::kErrFileBad;
}

float RolloffAnswersOne(audiokit::Channel*, float)
{
    // The same factor for every channel and distance, so the kit's rolloff callback adds no
    // attenuation of its own.
    return 1.0f;
}

// "MasterDSP": the block passes unchanged and the host clock counts it.
audiokit::Result MasterDSPRead(audiokit::DSPState* state, float* in, float* out, uint32_t length, int, int outChannels)
{
    // The size is frames times channels times four bytes: 1024 stereo frames copy 8192 bytes. One
    // channel count serves both buffers, so the block must leave with the layout it came in.
    std::memcpy(out, in, static_cast<size_t>(length) * static_cast<size_t>(outChannels) * sizeof(float));
    // The clock is given frames, not samples, so the number of channels does not change its pace.
    if (AudioManager* manager = static_cast<AudioManager*>(state->pluginData))
        manager->AdvanceHostClock(length);
    return audiokit::kOk;
}

// A windowed run: a program's interactive run with graphics (code that
// starts the engine without a command line, as tests do, is none).
bool IsWindowedRun()
{
    const CommandLineFlags& flags = GetCommandLineFlags();
    return GetCommandLineArgc() > 0 && IsInteractiveSession() && !flags.headless && !flags.noGraphics;
}

template <class T> T Clamped(T value, T low, T high)
{
    // low must not be above high; if it were, high would win.
    return std::min(std::max(value, low), high);
}
} // namespace

namespace
{
constexpr const char kWavOutputBootOption[] = "audio-wav-output";

const char* WavOutputPath()
{
    // A missing option and an empty value both mean that no file is wanted, so callers test for
    // null only.
    const char* path = GetBootConfigData().GetValue(kWavOutputBootOption);
    return path != nullptr && path[0] != '\0' ? path : nullptr;
}
} // namespace

int AudioOutputServices::DefaultOutput()
{
    // The file path is looked at first, so a run without a window can still write its sound to a
    // file. kNoDevice is not a kit output; OpenOutput replaces it before calling the kit.
    if (WavOutputPath() != nullptr)
        return audiokit::kOutputWavFile;
    return IsWindowedRun() ? audiokit::kOutputDevice : kNoDevice;
}

void AudioOutputServices::PrepareSystem(audiokit::System& system)
{
    // StartSoundSystem calls this only when it creates the system, before any output is selected.
    // A reset keeps the system object and does not come here again.
    if (const char* path = WavOutputPath())
        system.SetWavFilePath(path);
}

AudioManager* GetAudioManager()
{
    return GetManagerFromSlotAs<AudioManager>(kAudioManagerSlot);
}

bool IsAudioOn()
{
    // Can be asked before the manager exists; audio then counts as off.
    AudioManager* manager = GetAudioManager();
    return manager != nullptr && !manager->IsAudioDisabled();
}

AudioManager::AudioManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode, kAudioManagerSlot), m_SpatializerPlugin(kMemString), m_AmbisonicDecoderPlugin(kMemString),
      m_SpatializerNameCache(kMemString), m_AmbisonicDecoderNameCache(kMemString), m_LastErrorText(kMemString)
{
}

AudioManager::~AudioManager()
{
    // Does nothing after PrepareForDestruction, which deletes the buffers and leaves the pointer
    // null.
    delete m_ScriptBuffers;
}

void AudioManager::Reset()
{
    GlobalGameManager::Reset();
    // Only settings are set below, and the kit is not told; the values reach it at the next
    // OpenOutput or ApplyVolumeAndSettings. A sample rate or requested buffer size of 0 means that
    // the kit's own value is used.
    m_Volume = 1.0f;
    m_RolloffScale = 1.0f;
    m_DopplerFactor = 1.0f;
    m_DefaultSpeakerMode = 2;
    m_SampleRate = 0;
    m_DSPBufferSize = 0;
    m_VirtualVoiceCount = 512;
    m_RealVoiceCount = 32;
    m_SpatializerPlugin.clear();
    m_AmbisonicDecoderPlugin.clear();
    m_DisableAudio = false;
    m_VirtualizeEffects = true;
    m_RequestedDSPBufferSize = 0;
}

void AudioManager::CheckConsistency()
{
    // Values outside a range move to its nearest end: a volume of 1.5 becomes 1, a sample rate of
    // 192000 becomes 96000, a virtual voice count of 0 becomes 1. Zero stays legal for the sample
    // rate and the buffer sizes. OpenOutput runs this before it hands the settings to the kit.
    m_Volume = Clamped(m_Volume, 0.0f, 1.0f);
    m_RolloffScale = Clamped(m_RolloffScale, 0.0f, 10.0f);
    m_DopplerFactor = Clamped(m_DopplerFactor, 0.0f, 10.0f);
    m_DefaultSpeakerMode = Clamped(m_DefaultSpeakerMode, 1, 7);
    m_SampleRate = Clamped(m_SampleRate, 0, 96000);
    m_DSPBufferSize = Clamped(m_DSPBufferSize, 0, 8192);
    m_RequestedDSPBufferSize = Clamped(m_RequestedDSPBufferSize, 0, 8192);
    m_VirtualVoiceCount = Clamped(m_VirtualVoiceCount, 1, 4095);
    m_RealVoiceCount = Clamped(m_RealVoiceCount, 1, 255);
}

void AudioManager::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    GlobalGameManager::AwakeAfterLoad(mode);
    // With audio disabled m_FMODSystem can stay null for the whole run, which is why the methods
    // below test it.
    if (m_DisableAudio)
        return;
    if (m_FMODSystem == nullptr)
    {
        // Type 0 leaves the choice of output to AudioOutputServices.
        StartSoundSystem(0);
        m_IsPaused = false;
        // The pointer is tested rather than the returned result, because a start can fail part-way
        // and still leave a system behind.
        if (m_FMODSystem == nullptr)
            return;
    }
    else if (m_Applied.sampleRate != m_SampleRate || m_Applied.dspBufferLength != m_DSPBufferSize ||
             m_Applied.speakerMode != m_DefaultSpeakerMode || m_Applied.virtualVoices != m_VirtualVoiceCount ||
             m_Applied.realVoices != m_RealVoiceCount || m_Applied.requestedDSPBufferLength != m_RequestedDSPBufferSize)
    {
        // These settings are handed over while an output is being opened, so a change in one of
        // them needs a full restart. Volume and rolloff can change on a running system and are
        // simply sent again below.
        ResetSoundSystem();
        if (m_FMODSystem == nullptr)
            return;
    }
    ApplyVolumeAndSettings();
}

void AudioManager::ApplyVolumeAndSettings()
{
    // Only the two UseVolume groups get the volume; sounds placed directly in the IgnoreVolume
    // groups above them keep their loudness. Groups can be null after a partial start, but the
    // system itself must exist when this is called.
    m_VolumeApplied = m_Volume;
    if (m_ChannelGroup_FX_UseVolume != nullptr)
        AUDIO_CHECK(m_ChannelGroup_FX_UseVolume->SetVolume(m_VolumeApplied));
    if (m_ChannelGroup_NoFX_UseVolume != nullptr)
        AUDIO_CHECK(m_ChannelGroup_NoFX_UseVolume->SetVolume(m_VolumeApplied));
    // Only the rolloff scale follows the settings here; the other two values are fixed, and
    // m_DopplerFactor is not passed.
    AUDIO_CHECK(m_FMODSystem->Set3DSettings(0.0f, 1.0f, m_RolloffScale));
}


void AudioManager::PrepareForDestruction()
{
    if (m_FMODSystem != nullptr)
    {
        // Closing comes before the release, so that sources, listeners, mixers and sounds give up
        // their kit objects while the system they came from still exists.
        CloseSoundSystem();
        m_FMODSystem->Release();
        m_FMODSystem = nullptr;
    }
    m_Sources.clear();
    m_Listeners.clear();
    m_ScheduledSources.clear();
    DestroyAudioPluginDefinitions();
    delete m_ScriptBuffers;
    m_ScriptBuffers = nullptr;
    GlobalGameManager::PrepareForDestruction();
}

AudioScriptBuffers& AudioManager::GetScriptBuffers()
{
    // Made at the first request and owned by the manager. It gets the system pointer of that
    // moment, which is null when audio is disabled or not started.
    if (m_ScriptBuffers == nullptr)
        m_ScriptBuffers = new AudioScriptBuffers(m_DisableAudio ? nullptr : m_FMODSystem);
    return *m_ScriptBuffers;
}

bool AudioManager::CheckFMODResult(int result, const char* message)
{
    // For calls whose failure changes what the caller does next, while AUDIO_CHECK only logs. The
    // last error text and code stay stored after a later success.
    if (result == 0)
        return true;
    m_LastErrorText = KitErrorText(result);
    m_LastErrorCode = result;
    ErrorString(Format("%s: \"%s\" (%d)", message, m_LastErrorText.c_str(), result).c_str());
    return false;
}

// ---------------------------------------------------------------------------
// Start-up and shut-down

bool AudioManager::StartSoundSystem(int outputType)
{
    if (m_DisableAudio)
        return false;
    // True only for the first start or after a release. A reset closes the system but keeps the
    // object, so the hooks, file callbacks and file path are not set again.
    if (m_FMODSystem == nullptr)
    {
        // The hooks go in before Create, so that the memory of the system object itself comes from
        // them too.
        audiokit::SetMemoryHooks(&KitAllocate, &KitReallocate, &KitFree);
        audiokit::System* system = nullptr;
        if (!CheckFMODResult(audiokit::System::Create(&system), "FMOD failed to create System object ... "))
            return false;
        m_FMODSystem = system;
        AUDIO_CHECK(m_FMODSystem->SetFileSystem(&FileOpen, &FileClose, &FileRead, &FileSeek, nullptr));
        GetAudioOutputServices().PrepareSystem(*m_FMODSystem);
    }
    uint32_t version = 0;
    VELTO_AUDIO_CHECK(kPath, m_FMODSystem->GetVersion(&version), "m_FMODSystem->getVersion(&version)");

    // Repeated at every start, since CloseSoundSystem zeroes m_RendererOutputKind. The first
    // failure ends the start and leaves the system object in place.
    if (!CheckFMODResult(m_FMODSystem->RegisterOutputKind("VeltoAudioRenderer", &m_RendererOutputKind),
                         "FMOD failed to register internal output recorder ... ") ||
        !CheckFMODResult(m_FMODSystem->SetStreamBufferSize(64000, audiokit::kTimePCMBytes), "FMOD failed to set stream buffer size ... ") ||
        !CheckFMODResult(m_FMODSystem->SetCallback(&AudioManager::SystemCallback), "FMOD failed to setup system callbacks ... ") ||
        !CheckFMODResult(m_FMODSystem->Set3DRolloffCallback(&RolloffAnswersOne), "FMOD failed to setup 3D rolloffs ... "))
        return false;

    // Up to three attempts: the wanted rates, then the driver's own rate, then the output without
    // sound. Each begins again at SetOutput. In a run with no device the first two stop at the
    // driver count, so the third decides.
    if (!OpenOutput(false, outputType) && !OpenOutput(true, outputType))
    {
        if (!OpenOutput(false, audiokit::kOutputNoSound))
        {
            ErrorString("Unable to initalize any audio device (even FMOD nosound device), please check your audio drivers and/or hardware for "
                        "malfunction");
            // The kit objects are let go before the system is. The disabled flag then keeps later
            // calls from trying the outputs again for as long as it is set.
            CloseSoundSystem();
            m_FMODSystem->Release();
            m_FMODSystem = nullptr;
            m_DisableAudio = true;
            return false;
        }
        if (IsWindowedRun())
        {
            PrintConsole("FMOD failed to initialize any audio devices, running on emulated software output with no sound. Please check your "
                         "audio drivers and/or hardware for malfunction.\n");
            // Remembered so that SetPausedByPlayer can look for a real device when the player
            // resumes. Runs without a window expect silence and are not marked.
            m_IsEmulatedOutput = true;
        }
        else
        {
            PrintConsole("FMOD initialized on nosound output\n");
        }
    }

    audiokit::ChannelGroup* master = nullptr;
    if (!CheckFMODResult(m_FMODSystem->GetMasterChannelGroup(&master), "FMOD failed to setup master channel groups ... "))
        return false;
    // Borrowed from the system: CloseSoundSystem drops this pointer without releasing the group,
    // unlike the four groups made below.
    m_ChannelGroup_FMODMaster = master;

    int rate = 0;
    // Rate, block length and clock are read back after the output has opened, because the kit may
    // run with other values than those asked for.
    m_FMODSystem->GetSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    uint32_t length = 0;
    m_FMODSystem->GetDSPBufferSize(&length, nullptr);
    uint32_t high = 0;
    uint32_t low = 0;
    m_FMODSystem->GetDSPClock(&high, &low);
    m_HostState.sampleRate = static_cast<uint32_t>(rate);
    m_HostState.dspBufferLength = length;
    // The clock comes in two 32-bit halves: high 1 and low 5 make 4294967301.
    m_HostState.dspClock = (static_cast<uint64_t>(high) << 32) | low;

    audiokit::DSPDescription description{};
    // The description starts zeroed and the copy leaves out the last byte, so the name always ends
    // in a zero.
    std::strncpy(description.name, "MasterDSP", sizeof(description.name) - 1);
    description.version = 64;
    description.read = &MasterDSPRead;
    description.userData = this;
    // A failure here is only logged and the start goes on; CloseSoundSystem therefore tests
    // m_MasterDSP for null.
    if (AUDIO_CHECK(m_FMODSystem->CreateDSP(&description, &m_MasterDSP)) == 0)
        VELTO_AUDIO_CHECK(kPath, m_ChannelGroup_FMODMaster->AddDSP(m_MasterDSP), "m_ChannelGroup_FMODMaster->addDSP(m_MasterDSP, NULL)");

    // The tree is master, then FX_IgnoreVol and NoFX_IgnoreVol, each with its UseVol group inside.
    // What is set on an IgnoreVol group thus reaches its UseVol group as well, but not the other
    // way round. All four groups exist before the first is linked, and the chain stops at the
    // first failure.
    const char* const kGroupsMessage = "FMOD failed to setup channel groups ... ";
    if (!CheckFMODResult(m_FMODSystem->CreateChannelGroup("FX_IgnoreVol", &m_ChannelGroup_FX_IgnoreVolume), kGroupsMessage) ||
        !CheckFMODResult(m_FMODSystem->CreateChannelGroup("FX_UseVol", &m_ChannelGroup_FX_UseVolume), kGroupsMessage) ||
        !CheckFMODResult(m_FMODSystem->CreateChannelGroup("NoFX_IgnoreVol", &m_ChannelGroup_NoFX_IgnoreVolume), kGroupsMessage) ||
        !CheckFMODResult(m_FMODSystem->CreateChannelGroup("NoFX_UseVol", &m_ChannelGroup_NoFX_UseVolume), kGroupsMessage) ||
        !CheckFMODResult(m_ChannelGroup_FMODMaster->AddGroup(m_ChannelGroup_FX_IgnoreVolume), kGroupsMessage) ||
        !CheckFMODResult(m_ChannelGroup_FX_IgnoreVolume->AddGroup(m_ChannelGroup_FX_UseVolume), kGroupsMessage) ||
        !CheckFMODResult(m_ChannelGroup_FMODMaster->AddGroup(m_ChannelGroup_NoFX_IgnoreVolume), kGroupsMessage) ||
        !CheckFMODResult(m_ChannelGroup_NoFX_IgnoreVolume->AddGroup(m_ChannelGroup_NoFX_UseVolume), kGroupsMessage))
        return false;

    // Must follow the linking above, because it finds its target by walking down the master's
    // inputs.
    RerouteReverbDSPs();

    // Overwrites what OpenOutput noted with the settings as they stand now. With a wanted speaker
    // mode of 5 and a driver limited to 2, OpenOutput notes 2; storing 5 here keeps AwakeAfterLoad
    // from seeing a difference and restarting at each load.
    m_Applied.sampleRate = m_SampleRate;
    m_Applied.dspBufferLength = m_DSPBufferSize;
    m_Applied.speakerMode = m_DefaultSpeakerMode;
    m_Applied.virtualVoices = m_VirtualVoiceCount;
    m_Applied.realVoices = m_RealVoiceCount;

    // Made last, when output and groups are ready. The global pointer is set here and taken back
    // in CloseSoundSystem before the object is deleted.
    m_SoundManager = NewAudioObject<SoundManager>(m_FMODSystem);
    SetSoundManager(m_SoundManager);
    return true;
}

bool AudioManager::OpenOutput(bool forceDriverRate, int outputType)
{
    // The order below follows the kit: output and driver first, then speaker mode, buffer size,
    // format and channel count, all before Init. A false result means that Init did not succeed,
    // and the caller may try again with other arguments.
    CheckConsistency();
    int kind = outputType == 0 ? GetAudioOutputServices().DefaultOutput() : outputType;
    // No device in this run: the device output, with no driver to open.
    const bool noDevice = kind == AudioOutputServices::kNoDevice;
    if (noDevice)
        kind = audiokit::kOutputDevice;
    if (!CheckFMODResult(m_FMODSystem->SetOutput(kind), Format("FMOD was unable to select requested output: %d", outputType).c_str()))
        return false;
    m_OutputKind = kind;
    int drivers = 0;
    if (!noDevice && !CheckFMODResult(m_FMODSystem->GetNumDrivers(&drivers), "FMOD failed to get number of drivers ... "))
        return false;
    // In a run with no device the kit was not asked and the count is still 0, so the method ends
    // here without logging an error.
    if (drivers <= 0)
        return false;
    int driver = 0;
    if (!CheckFMODResult(m_FMODSystem->GetDriver(&driver), "FMOD failed to get driver the current driver ... "))
        return false;
    if (!CheckFMODResult(m_FMODSystem->GetDriverCaps(driver, &m_DriverCaps, &m_DriverSystemRate, &m_DriverSpeakerMode),
                         "FMOD failed to get driver capabilities ... "))
        return false;

    m_Applied.sampleRate = m_SampleRate;
    // After an earlier opening this member holds the length that was in use, so it starts again
    // from the request; the real length is written back after Init.
    m_DSPBufferSize = m_RequestedDSPBufferSize;
    m_Applied.dspBufferLength = m_RequestedDSPBufferSize;
    m_Applied.requestedDSPBufferLength = m_RequestedDSPBufferSize;
    m_Applied.speakerMode = m_DefaultSpeakerMode;
    // The mode is only ever lowered: 6 wanted with a driver at 2 gives 2, while 2 wanted with a
    // driver at 6 stays 2. Mode 7 is left as chosen.
    if (m_DriverSpeakerMode < m_Applied.speakerMode && m_Applied.speakerMode != 7)
        m_Applied.speakerMode = m_DriverSpeakerMode;
    m_Applied.virtualVoices = m_VirtualVoiceCount;
    m_Applied.realVoices = m_RealVoiceCount;

    // The audio-session wishes: recorded for the kit, which acts on none.
    m_Session = SessionRecord();
    if (const PlayerSettings* settings = GetPlayerSettings())
    {
        // Recording goes before muting: 4 when recording is prepared, whatever the mute setting
        // says, otherwise 2 when other sources are muted, otherwise 1. Without player settings the
        // fresh record goes to Init unchanged.
        m_Session.category = settings->GetPrepareIOSForRecording() ? 4 : settings->GetMuteOtherAudioSources() ? 2 : 1;
        m_Session.forceSpeaker = settings->GetForceIOSSpeakersWhenRecording() ? 1 : 0;
        m_Session.mixWithOthers = settings->GetMuteOtherAudioSources() ? 0 : 1;
    }

    if (m_FMODSystem->SetSpeakerMode(m_Applied.speakerMode) != 0)
    {
        // The number in the message is the project setting, which can be higher than the mode that
        // was just refused.
        WarningString(Format("FMOD could not set speaker mode to the one specified in the project settings (%d). Falling back to stereo.",
                             m_DefaultSpeakerMode)
                          .c_str());
        if (!CheckFMODResult(m_FMODSystem->SetSpeakerMode(audiokit::kSpeakerStereo), "FMOD failed to set speaker mode ... "))
            return false;
    }

    uint32_t length = 0;
    int count = 0;
    if (!CheckFMODResult(m_FMODSystem->GetDSPBufferSize(&length, &count), "FMOD failed to get number of DSP buffers"))
        return false;
    // Kept from the first opening only, because later ones read back what was set before. If the
    // kit starts at 1024 and a request of 256 is later changed to 0, the length returns to 1024
    // instead of staying at 256.
    if (m_DefaultDSPBufferLength == 0)
        m_DefaultDSPBufferLength = length;
    const uint32_t wanted = m_RequestedDSPBufferSize != 0 ? static_cast<uint32_t>(m_RequestedDSPBufferSize) : m_DefaultDSPBufferLength;
    if (!CheckFMODResult(m_FMODSystem->SetDSPBufferSize(wanted, count), "FMOD failed to set DSP Buffer size ... "))
        return false;

    // Format and resampler are read only to be passed back unchanged; the calls below are meant to
    // change the rate.
    int softwareRate = 0;
    audiokit::SampleFormat format = audiokit::kFormatNone;
    int resampler = 0;
    if (!CheckFMODResult(m_FMODSystem->GetSoftwareFormat(&softwareRate, &format, nullptr, nullptr, &resampler, nullptr),
                         "FMOD failed to get software format ... "))
        return false;
    bool formatSet = false;
    // Rates are tried in order: the one in the settings, the kit's current one, then the driver's.
    // forceDriverRate skips the first two, which is how the second attempt in StartSoundSystem
    // differs from the first.
    if (!forceDriverRate)
    {
        if (m_Applied.sampleRate != 0)
        {
            formatSet = m_FMODSystem->SetSoftwareFormat(m_Applied.sampleRate, format, 0, 8, resampler) == 0;
            if (!formatSet)
                WarningString(Format("FMOD failed to set the software format to the custom sample rate %d, trying software fallback rate %d",
                                     m_Applied.sampleRate, softwareRate)
                                  .c_str());
        }
        // A sample rate setting of 0 comes straight here, without a warning.
        if (!formatSet)
        {
            formatSet = m_FMODSystem->SetSoftwareFormat(softwareRate, format, 0, 8, resampler) == 0;
            if (!formatSet)
                WarningString(Format("FMOD failed to set the software format to the previously acquired software sample rate %d, trying device "
                                     "driver's system output rate %d",
                                     softwareRate, m_DriverSystemRate)
                                  .c_str());
        }
    }
    // Reached when the driver rate is forced or when the rates above were refused. There is
    // nothing left to try after it, so a failure ends this opening.
    if (!formatSet)
    {
        WarningString(Format("Forced to initialize FMOD to to the device driver's system output rate %d, this may impact performance and/or give "
                             "inconsistent experiences compared to selected sample rate %d",
                             m_DriverSystemRate, m_Applied.sampleRate != 0 ? m_Applied.sampleRate : softwareRate)
                          .c_str());
        if (!CheckFMODResult(m_FMODSystem->SetSoftwareFormat(m_DriverSystemRate, format, 0, 8, resampler),
                             "FMOD failed to set the software format to the device driver's system output rate"))
            return false;
    }

    // Real voices limit what is mixed at once; the larger count of virtual voices is given to Init
    // as the number of channels.
    if (!CheckFMODResult(m_FMODSystem->SetSoftwareChannels(m_RealVoiceCount), "FMOD failed to set software channel count ... "))
        return false;

    audiokit::AdvancedSettings advanced{};
    advanced.size = sizeof(advanced);
    advanced.streamThreadStack = 131072;
    advanced.mixerThreadStack = 1048576;
    // Refused settings are only printed, since the output can open without them.
    if (m_FMODSystem->SetAdvancedSettings(&advanced) != 0)
        PrintConsole("Audio: Failed to set FMOD advanced settings.\n");

    if (!CheckFMODResult(m_FMODSystem->Init(m_VirtualVoiceCount, 0, &m_Session), "FMOD failed to initialize the output device."))
        return false;
    uint32_t inUse = 0;
    // StartSoundSystem copies this length into m_Applied, so later comparisons are made against
    // the length really in use.
    if (m_FMODSystem->GetDSPBufferSize(&inUse, nullptr) == 0)
        m_DSPBufferSize = static_cast<int32_t>(inUse);
    return true;
}

void AudioManager::RerouteReverbDSPs()
{
    // Moves reverb units that feed the master's parent directly to a unit two inputs below the
    // master's head. Their sound then passes through the master group like everything else. If a
    // link of that path is missing, the graph stays as it is.
    if (m_FMODSystem == nullptr || m_ChannelGroup_FMODMaster == nullptr)
        return;
    m_FMODSystem->Update();
    audiokit::DSP* dspMaster = nullptr;
    if (VELTO_AUDIO_CHECK(kPath, m_ChannelGroup_FMODMaster->GetDSPHead(&dspMaster), "m_ChannelGroup_FMODMaster->getDSPHead(&dspMaster)") != 0 ||
        dspMaster == nullptr)
        return;
    audiokit::DSP* dspMasterParent = nullptr;
    if (VELTO_AUDIO_CHECK(kPath, dspMaster->GetOutput(0, &dspMasterParent), "dspMaster->getOutput(0, &dspMasterParent, NULL)") != 0 ||
        dspMasterParent == nullptr)
        return;
    audiokit::DSP* dspTarget = nullptr;
    if (VELTO_AUDIO_CHECK(kPath, dspMaster->GetInput(0, &dspTarget, nullptr), "dspMaster->getInput(0, &dspTarget, NULL)") != 0 ||
        dspTarget == nullptr)
        return;
    // The same variable is the unit asked and the place for the answer, so this goes one level
    // further down.
    if (VELTO_AUDIO_CHECK(kPath, dspTarget->GetInput(0, &dspTarget, nullptr), "dspTarget->getInput(0, &dspTarget, NULL)") != 0 ||
        dspTarget == nullptr)
        return;
    int numInputs = 0;
    VELTO_AUDIO_CHECK(kPath, dspMasterParent->GetNumInputs(&numInputs), "dspMasterParent->getNumInputs(&numInputs)");
    // With inputs master, reverb A, reverb B, A is moved at n = 1. B then takes position 1, n
    // drops to 0 and the loop's step brings it back to 1, so B is not skipped.
    for (int n = 0; n < numInputs; ++n)
    {
        audiokit::DSP* dspToBeRerouted = nullptr;
        if (VELTO_AUDIO_CHECK(kPath, dspMasterParent->GetInput(n, &dspToBeRerouted, nullptr),
                              "dspMasterParent->getInput(n, &dspToBeRerouted, NULL)") != 0 ||
            dspToBeRerouted == nullptr)
            continue;
        char namebuf[32] = {};
        VELTO_AUDIO_CHECK(kPath, dspToBeRerouted->GetInfo(namebuf, nullptr, nullptr), "dspToBeRerouted->getInfo(namebuf, NULL, NULL, NULL, NULL)");
        // The whole name, its terminating zero included.
        if (std::memcmp(namebuf, "SFX Reverb", sizeof("SFX Reverb")) != 0)
            continue;
        // Only the outputs are cut; the reverb keeps its inputs and is then attached to the new
        // target.
        VELTO_AUDIO_CHECK(kPath, dspToBeRerouted->DisconnectAll(false, true), "dspToBeRerouted->disconnectAll(false, true)");
        VELTO_AUDIO_CHECK(kPath, dspTarget->AddInput(dspToBeRerouted, 1.0f), "dspTarget->addInput(dspToBeRerouted, NULL)");
        // The parent's inputs moved down by one.
        --n;
        --numInputs;
    }
}

void AudioManager::CloseSoundSystem()
{
    if (m_FMODSystem == nullptr)
        return;
    // Recording ends first, while the system is still open, because StopAudioRender switches the
    // output back and may carry out a device change that was put off.
    if (m_IsRecordingOutput)
        StopAudioRender();
    m_RendererOutputKind = 0;
    // The components let go of what they made on the kit; then the groups go.
    dynamic_array<Object*> objects(kMemTempAlloc);
    // Searches all source objects instead of walking m_Sources, so that sources outside the active
    // list are cleaned up too.
    Object::FindAllObjectsOfType(TypeOf<AudioSource>(), objects);
    for (Object* object : objects)
        static_cast<AudioSource*>(object)->Cleanup();
    objects.clear();
    Object::FindAllObjectsOfType(TypeOf<AudioListener>(), objects);
    for (Object* object : objects)
        static_cast<AudioListener*>(object)->ReleaseFilters();
    for (ListNode<ReverbZone>& zone : m_ReverbZones)
        zone.GetData()->ReleaseReverb();
    for (ListNode<AudioPlayableOutput>& output : m_PlayableOutputs)
        AudioPlayableTraversal::ReleaseOutput(*output.GetData());
    for (ListNode<AudioMixer>& mixer : m_Mixers)
        mixer.GetData()->Release();
    AudioSampleProviderChannel::ReleaseAll();
    // Each pointer becomes null after its release, so ApplyVolumeAndSettings skips the group and a
    // second close does not release it again.
    for (audiokit::ChannelGroup** group :
         {&m_ChannelGroup_FX_IgnoreVolume, &m_ChannelGroup_NoFX_IgnoreVolume, &m_ChannelGroup_FX_UseVolume, &m_ChannelGroup_NoFX_UseVolume})
        if (*group != nullptr)
        {
            AUDIO_CHECK((*group)->Release());
            *group = nullptr;
        }
    if (m_MasterDSP != nullptr)
    {
        AUDIO_CHECK(m_MasterDSP->Release());
        m_MasterDSP = nullptr;
    }
    m_ChannelGroup_FMODMaster = nullptr;
    // Clips come after the sources and groups, so that nothing is still playing a sound when the
    // clip gives it up.
    objects.clear();
    Object::FindAllObjectsOfType(TypeOf<AudioClip>(), objects);
    for (Object* object : objects)
        static_cast<AudioClip*>(object)->Cleanup();
    if (m_SoundManager != nullptr)
    {
        // The global pointer is cleared only if it still names this object, and before the
        // deletion, so it is not left pointing at freed memory.
        if (::GetSoundManager() == m_SoundManager)
            SetSoundManager(nullptr);
        DeleteAudioObject(m_SoundManager);
        m_SoundManager = nullptr;
    }
    // Closed but not released: ResetSoundSystem starts the same object again, and
    // PrepareForDestruction releases it.
    AUDIO_CHECK(m_FMODSystem->Close());
}

int AudioManager::GetOpenedOutput() const
{
    // Stays 0 when there is no system.
    int kind = 0;
    if (m_FMODSystem != nullptr)
        m_FMODSystem->GetOutput(&kind);
    return kind;
}

// ---------------------------------------------------------------------------
// The frame

void AudioManager::Update()
{
    if (m_FMODSystem == nullptr)
        return;
    const TimeManager* time = GetTimeManager();
    for (ListNode<AudioMixer>& mixer : m_Mixers)
    {
        AudioMixer& stepped = *mixer.GetData();
        // A mixer with a nonzero updateMode follows unscaled time and goes on moving while the
        // game's time scale is 0. Without a time manager the step is 0.
        stepped.Step(time == nullptr ? 0.0f : stepped.updateMode != 0 ? time->GetUnscaledDeltaTime() : time->GetDeltaTime());
    }
    // Runs before the loops below, so a source that starts now is in m_Sources in time for its
    // first Update in the same frame. The kit's own update follows once all of them have sent
    // their changes.
    StartScheduledSources();
    for (ListNode<AudioListenerLink>& node : m_Listeners)
        node.GetData()->Update();
    for (ListNode<AudioSourceLink>& node : m_Sources)
        node.GetData()->Update();
    int rate = 0;
    if (m_FMODSystem->GetSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr) == 0)
        m_HostState.sampleRate = static_cast<uint32_t>(rate);
    // Bit 0 is always set and bit 1 follows the player's pause; the other bits are kept. Flags of
    // 0x0A become 0x09 when the player is not paused.
    m_HostState.flags = (m_HostState.flags & ~3u) | 1u | (m_IsPausedByPlayer ? 2u : 0u);
    AUDIO_CHECK(m_FMODSystem->Update());
    // SystemCallback only asks for the reset, and it happens here, outside the callback. The flag
    // is cleared first, so a request made during the reset is kept for the next frame.
    if (m_ResetRequested)
    {
        m_ResetRequested = false;
        ResetSoundSystem();
    }
    // After a reset the flags have normally been used up already, and this call then returns at
    // once.
    DispatchConfigurationChanged();
    // The managed per-update hook (skipped while the scripting record has
    // no such method).
    InvokeAudioManagerUpdate();
}

void AudioManager::AddMixer(AudioMixer& mixer)
{
    // The list links the node inside the mixer and does not own the mixer.
    m_Mixers.push_back(mixer.node);
}

void AudioManager::FixedUpdate()
{
    if (m_FMODSystem == nullptr)
        return;
    for (ListNode<AudioListenerLink>& node : m_Listeners)
        node.GetData()->FixedUpdate();
    for (ListNode<AudioSourceLink>& node : m_Sources)
        node.GetData()->FixedUpdate();
}

void AudioManager::SetPause(bool paused)
{
    if (m_IsPaused == paused)
        return;
    m_IsPaused = paused;
    UpdatePauseState();
}

void AudioManager::SetPausedByPlayer(bool paused)
{
    if (m_IsPausedByPlayer == paused)
        return;
    m_IsPausedByPlayer = paused;
    // The system was running without a real device, so resuming is used to look for one again.
    // This comes before the sources are told about the new pause state.
    if (!paused && m_IsEmulatedOutput)
    {
        ResetSoundSystem();
        m_IsEmulatedOutput = false;
    }
    UpdatePauseState();
}

void AudioManager::UpdatePauseState()
{
    if (m_FMODSystem == nullptr)
        return;
    // Both pause reasons share one interval, and a start value of 0 means that none is open. If
    // one pause begins at 48000, the other at 60000, and the last of them ends at 96000, the total
    // grows once, by 48000.
    const uint64_t clock = GetDSPClock();
    if (m_IsPaused || m_IsPausedByPlayer)
    {
        if (m_PauseStartClock == 0)
            m_PauseStartClock = clock;
    }
    else if (m_PauseStartClock != 0)
    {
        m_PausedClockTotal += clock - m_PauseStartClock;
        m_PauseStartClock = 0;
    }
    for (ListNode<AudioSourceLink>& node : m_Sources)
        node.GetData()->UpdatePauseState();
}

namespace
{
uint64_t FramesOf(double seconds, int rate)
{
    // Fractions of a frame are cut off, and zero or negative times give 0: half a second at 48000
    // Hz is 24000 frames.
    const double frames = seconds * rate;
    return frames > 0.0 ? static_cast<uint64_t>(frames) : 0;
}
} // namespace

void AudioManager::StartScheduledSources()
{
    // Read once for the whole loop, so sources with equal relative delays get the same start
    // frame.
    const uint64_t now = GetDSPClock();
    while (!m_ScheduledSources.empty())
    {
        ListNode<AudioSourceLink>& node = m_ScheduledSources.front();
        // Taken off the list before anything is tested, so the loop always gets shorter and a
        // source without a channel is simply dropped.
        node.RemoveFromList();
        AudioSourceLink& source = *node.GetData();
        if (!source.HasChannel())
            continue;
        if (source.scheduledDelay != 0.0)
        {
            int rate = 0;
            m_FMODSystem->GetSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
            // A positive delay is a time on the clock without pauses, so the paused total is
            // added; a negative one counts from now. At 48000 Hz with 24000 paused frames, 2.0
            // gives 120000; with the clock at 200000, -0.5 gives 224000.
            const uint64_t start = source.scheduledDelay > 0.0 ? FramesOf(source.scheduledDelay, rate) + m_PausedClockTotal
                                                               : FramesOf(-source.scheduledDelay, rate) + now;
            source.SetChannelStartDelay(static_cast<uint32_t>(start >> 32), static_cast<uint32_t>(start));
            source.SetHasScheduledStart(true);
        }
        m_Sources.push_back(source.activeNode);
        // A pause may have begun before the source joined the list, so it is brought up to date on
        // its own.
        source.UpdatePauseState();
    }
}

void AudioManager::ScheduleSource(AudioSourceLink& source, double delay)
{
    // Scheduling a source again moves it to the end of the list with the new delay, so it is never
    // queued twice. The start itself waits for the next Update.
    source.scheduleNode.RemoveFromList();
    source.scheduledDelay = delay;
    m_ScheduledSources.push_back(source.scheduleNode);
}

void AudioManager::RemoveSource(AudioSourceLink& source)
{
    // A source can be waiting, active or both, so both nodes are taken out.
    source.scheduleNode.RemoveFromList();
    source.activeNode.RemoveFromList();
}

void AudioManager::UpdateListenerAttributes(const Vector3f& position, const Vector3f& velocity, const Vector3f& up, const Vector3f& forward)
{
    if (m_FMODSystem != nullptr)
    {
        const audiokit::Vector kitPosition{position.x, position.y, position.z};
        const audiokit::Vector kitVelocity{velocity.x, velocity.y, velocity.z};
        const audiokit::Vector kitForward{forward.x, forward.y, forward.z};
        const audiokit::Vector kitUp{up.x, up.y, up.z};
        AUDIO_CHECK(m_FMODSystem->Set3DListenerAttributes(0, &kitPosition, &kitVelocity, &kitForward, &kitUp));
    }
    // The matrix comes from the last listener in the list, the one GetActiveListener answers, and
    // not from the arguments. It is refreshed even without a system.
    if (!m_Listeners.empty())
        m_ListenerMatrix = m_Listeners.back().GetData()->GetWorldToLocalMatrix();
}

AudioListenerLink* AudioManager::GetActiveListener()
{
    return m_Listeners.empty() ? nullptr : m_Listeners.back().GetData();
}

uint64_t AudioManager::GetDSPClock() const
{
    if (m_FMODSystem == nullptr)
        return 0;
    uint32_t high = 0;
    uint32_t low = 0;
    // A failed read gives 0, the same answer as having no system.
    if (m_FMODSystem->GetDSPClock(&high, &low) != 0)
        return 0;
    return (static_cast<uint64_t>(high) << 32) | low;
}

int AudioManager::GetOutputSampleRate() const
{
    int rate = 0;
    if (m_FMODSystem == nullptr || m_FMODSystem->GetSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr) != 0)
        return 0;
    return rate;
}

int AudioManager::GetDriverCount() const
{
    int numDrivers = 0;
    if (m_FMODSystem == nullptr ||
        VELTO_AUDIO_CHECK(kPath, m_FMODSystem->GetNumDrivers(&numDrivers), "m_FMODSystem->getNumDrivers(&numDrivers)") != 0)
        return 0;
    return numDrivers;
}

int AudioManager::GetDSPBufferLength() const
{
    uint32_t blockSize = 0;
    if (m_FMODSystem == nullptr ||
        VELTO_AUDIO_CHECK(kPath, m_FMODSystem->GetDSPBufferSize(&blockSize, nullptr), "m_FMODSystem->getDSPBufferSize(&blockSize, NULL)") != 0)
        return 0;
    // This is the kit's present value, not the m_DSPBufferSize setting.
    return static_cast<int>(blockSize);
}

namespace
{
// The first definition of that kind whose name equals the setting
// (byte-wise); null for an empty setting.
AudioPluginDefinitionHandle* FindPluginDefinition(const core::string& setting, uint32_t kindFlags)
{
    if (setting.empty())
        return nullptr;
    AudioPluginRegistry& registry = GetAudioPluginRegistry();
    std::vector<AudioPluginDefinitionHandle*> definitions;
    registry.GetDefinitionsWithFlags(definitions, kindFlags);
    // The list is fetched anew at each call, so the result reflects the registry at that moment.
    // Null entries are passed over.
    for (AudioPluginDefinitionHandle* definition : definitions)
        if (definition != nullptr && std::strcmp(registry.GetDefinitionName(*definition), setting.c_str()) == 0)
            return definition;
    return nullptr;
}

core::string ResolvePluginName(const core::string& setting, core::string& cache, uint32_t kindFlags)
{
    // The cache holds the last setting for which a definition was found. The same setting is then
    // answered without a search, as name and setting are equal byte for byte. A failed search
    // leaves the cache alone and is repeated at the next call.
    if (!setting.empty() && !cache.empty() && setting == cache)
        return core::string(setting.c_str(), kMemString);
    AudioPluginDefinitionHandle* definition = FindPluginDefinition(setting, kindFlags);
    if (definition == nullptr)
        return core::string(kMemString);
    cache = setting;
    return core::string(GetAudioPluginRegistry().GetDefinitionName(*definition), kMemString);
}
} // namespace

AudioPluginDefinitionHandle* AudioManager::GetSpatializerDefinition()
{
    return FindPluginDefinition(m_SpatializerPlugin, AudioPluginRegistry::kSpatializer);
}

AudioPluginDefinitionHandle* AudioManager::GetAmbisonicDecoderDefinition(uint32_t kindFlags)
{
    return FindPluginDefinition(m_AmbisonicDecoderPlugin, kindFlags);
}

core::string AudioManager::GetSpatializerName()
{
    return ResolvePluginName(m_SpatializerPlugin, m_SpatializerNameCache, AudioPluginRegistry::kSpatializer);
}

core::string AudioManager::GetAmbisonicDecoderName(uint32_t kindFlags)
{
    return ResolvePluginName(m_AmbisonicDecoderPlugin, m_AmbisonicDecoderNameCache, kindFlags);
}

// ---------------------------------------------------------------------------
// Device changes and the configuration notification

namespace
{
bool IsZeroGUID(const uint8_t* guid)
{
    // A null pointer counts as zero too; SelectOutputDevice answers both by choosing driver 0.
    static const uint8_t kZero[16] = {};
    return guid == nullptr || std::memcmp(guid, kZero, 16) == 0;
}
} // namespace

audiokit::Result AudioManager::SystemCallback(audiokit::System* system, int type, void*, void* data2)
{
    if (type == audiokit::kSystemCallbackDeviceListChanged)
    {
        AudioManager* manager = GetAudioManager();
        if (manager == nullptr || system == nullptr)
            return audiokit::kOk;
        int drivers = 0;
        if (const audiokit::Result result = system->GetNumDrivers(&drivers); result != audiokit::kOk)
            return result;
        // With no driver left there is nothing to switch to, so the present state is kept until
        // the list changes again.
        if (drivers == 0)
            return audiokit::kOk;
        // A copy is passed because SelectOutputDevice writes to m_OutputDeviceGUID, and memcpy
        // must not have the same bytes as source and target.
        uint8_t guid[16];
        std::memcpy(guid, manager->m_OutputDeviceGUID, sizeof(guid));
        if (manager->SelectOutputDevice(guid))
        {
            // Only flags are set; scripts hear of the change when Update calls
            // DispatchConfigurationChanged.
            manager->m_ConfigurationChanged = true;
            manager->m_DeviceWasChanged = true;
        }
        else
        {
            WarningString("Default audio device was changed, but the audio system failed to initialize it. Attempting to reset sound system.");
            manager->m_ResetRequested = true;
        }
        return audiokit::kOk;
    }
    if (type == 7)
        return data2 != nullptr ? audiokit::kErrInvalidParam : audiokit::kOk;
    return audiokit::kOk;
}

bool AudioManager::SelectOutputDevice(const uint8_t* guid)
{
    // During a recording the wish is stored and answered as a success. A later wish replaces an
    // earlier one, and ApplyDeferredDeviceChange carries out the last when recording stops.
    if (m_IsRecordingOutput)
    {
        m_DeferredDeviceChange = true;
        if (guid != nullptr)
            std::memcpy(m_DeferredDeviceGUID, guid, 16);
        else
            std::memset(m_DeferredDeviceGUID, 0, 16);
        return true;
    }
    if (m_FMODSystem == nullptr)
        return false;
    if (IsZeroGUID(guid))
    {
        std::memset(m_OutputDeviceGUID, 0, 16);
        return m_FMODSystem->SetDriver(0) == audiokit::kOk;
    }
    int drivers = 0;
    int current = 0;
    if (m_FMODSystem->GetNumDrivers(&drivers) != audiokit::kOk || m_FMODSystem->GetDriver(&current) != audiokit::kOk)
        return false;
    char name[64];
    uint8_t found[16];
    // The wanted device is already in use, so the driver is not set again and no change is flagged
    // here.
    if (m_FMODSystem->GetDriverInfo(current, name, sizeof(name), found) == audiokit::kOk && std::memcmp(found, guid, 16) == 0)
        return true;
    for (int driver = 0; driver < drivers; ++driver)
    {
        if (m_FMODSystem->GetDriverInfo(driver, name, sizeof(name), found) != audiokit::kOk || std::memcmp(found, guid, 16) != 0)
            continue;
        const audiokit::Result result = m_FMODSystem->SetDriver(driver);
        if (result == audiokit::kOk)
        {
            m_ConfigurationChanged = true;
            m_DeviceWasChanged = true;
            std::memcpy(m_OutputDeviceGUID, guid, 16);
            return true;
        }
        // The device was found but its output would not start, so the former driver is put back
        // and the search ends. After other errors the loop goes on to the next driver.
        if (result == audiokit::kErrOutputInit)
        {
            m_FMODSystem->SetDriver(current);
            return false;
        }
    }
    return false;
}

void AudioManager::SetInputDevice(const uint8_t* guid)
{
    if (guid != nullptr)
        std::memcpy(m_InputDeviceGUID, guid, 16);
    else
        std::memset(m_InputDeviceGUID, 0, 16);
}

void AudioManager::ResetSoundSystem()
{
    if (m_FMODSystem == nullptr)
        return;
    CloseSoundSystem();
    // The result is not looked at: the zones and the notification below follow in either case, and
    // callers test m_FMODSystem afterwards.
    StartSoundSystem(0);
    // Makes again the reverbs that CloseSoundSystem released.
    for (ListNode<ReverbZone>& zone : m_ReverbZones)
        zone.GetData()->CreateReverb();
    // Clips, sources, listeners and script filters rebuild their kit
    // objects here once they exist.
    m_ConfigurationChanged = true;
    DispatchConfigurationChanged();
}

void AudioManager::DispatchConfigurationChanged()
{
    if (!m_ConfigurationChanged)
        return;
    // Both flags are cleared before the callbacks run, so a change made inside a callback raises
    // them afresh and is not lost.
    m_ConfigurationChanged = false;
    const bool deviceWasChanged = std::exchange(m_DeviceWasChanged, false);
    // Depths 0 and 1 run the callbacks and depth 2 logs the error. A callback that resets the
    // system each time is therefore entered twice, and the third call is cut off. The count goes
    // down again on both paths.
    if (m_ConfigurationCallbackDepth++ < 2)
    {
        GetGlobalCallbacks().audioConfigurationChanged.Invoke();
        InvokeOnAudioConfigurationChanged(deviceWasChanged);
    }
    else
    {
        ErrorString("It appears that OnAudioConfigurationChanged is being called recursively and therefore the calls have been aborted after "
                    "two recursions. Use the deviceWasChanged argument to only call AudioSettings.SetConfiguration in response to device "
                    "changes.");
    }
    --m_ConfigurationCallbackDepth;
}

bool AudioManager::StopAudioRender()
{
    if (!m_IsRecordingOutput)
    {
        ErrorString("Error: AudioRender.Stop() called while system was not recording.");
        return false;
    }
    // The saved driver belongs to the saved output, so it is restored only if switching back
    // worked.
    if (m_FMODSystem != nullptr && CheckFMODResult(m_FMODSystem->SetOutput(m_SavedOutputKind), "FMOD failed to switch back to normal output ... "))
        m_FMODSystem->SetDriver(m_SavedDriver);
    // Must be cleared before the next call, or SelectOutputDevice would put the change off once
    // more. It is cleared even if the output could not be switched back.
    m_IsRecordingOutput = false;
    ApplyDeferredDeviceChange();
    return true;
}

void AudioManager::ApplyDeferredDeviceChange()
{
    if (!m_DeferredDeviceChange)
        return;
    m_DeferredDeviceChange = false;
    if (SelectOutputDevice(m_DeferredDeviceGUID))
    {
        m_ConfigurationChanged = true;
        m_DeviceWasChanged = true;
    }
    else
    {
        WarningString("Default audio device was changed while the system was recording, but the audio system failed to initialize it. "
                      "Attempting to reset sound system.");
        // The reset is left to the next Update instead of being done here, because
        // CloseSoundSystem can be among the callers.
        m_ResetRequested = true;
    }
}
