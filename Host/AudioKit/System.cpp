/*
 * Runs the central object of an audio mixer: its settings, outputs, threads, playback and the
 * block-by-block mix. Most settings are plain fields behind one recursive lock, and those the mix
 * depends on are refused once Init has succeeded; Init builds the block buffer and the master
 * group, and Close undoes it. MixBlock, called from the mixer thread or through MixBlocks, adds
 * the playing channels into their groups, folds the groups into the master and advances the clock.
 * A stream thread keeps ring buffers filled ahead of the mixer, and an opener thread works through
 * queued sounds. A finished channel is merely flagged by the mixer; Update delivers its end
 * callback and makes the slot free again.
 */
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>

#include "Host/AudioKit/KitInternal.h"

namespace audiokit
{
namespace
{
// The hooks are process-wide and read without a lock, so they have to be in place before other
// threads allocate. A block must be freed while the same pair is set that allocated it.
AllocateHook s_Allocate = nullptr;
ReallocateHook s_Reallocate = nullptr;
FreeHook s_Free = nullptr;

constexpr float kPi = 3.14159265358979f;

bool IsFinite(float value)
{
    return std::isfinite(value);
}

// The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
// High 1 and low 5 give 4294967301.
uint64_t Combine(uint32_t high, uint32_t low)
{
    return (static_cast<uint64_t>(high) << 32) | low;
}
} // namespace

Result SetMemoryHooks(AllocateHook allocate, ReallocateHook reallocate, FreeHook free)
{
    // Allocate and free come as a pair or not at all: with just one set, a block from the hook
    // would go to std::free, or one from malloc to the hook. Passing null for both goes back to
    // the C heap.
    if ((allocate == nullptr) != (free == nullptr))
        return kErrInvalidParam;
    s_Allocate = allocate;
    s_Reallocate = reallocate;
    s_Free = free;
    return kOk;
}

void* KitAllocate(size_t size, uint32_t kind)
{
    // The hook takes a 32-bit size. Checked before the cast, a larger request fails instead of
    // being cut down to a small block that the caller would overrun.
    if (size > 0xFFFFFFFFu)
        return nullptr;
    if (s_Allocate != nullptr)
        return s_Allocate(static_cast<uint32_t>(size), kind);
    return std::malloc(size);
}

void KitFree(void* block, uint32_t kind)
{
    // Null is dropped here, so a free hook is not handed a null block and KitBuffer::Reset can run
    // on an empty buffer.
    if (block == nullptr)
        return;
    if (s_Free != nullptr)
        s_Free(block, kind);
    else
        std::free(block);
}

// Sizes the buffer to exactly count floats. A change of size throws the old contents away and
// gives zeros; an equal size keeps the contents, so a caller that needs silence clears the buffer
// itself, as MixBlock does for the group mixes.
bool KitBuffer::Resize(size_t count)
{
    // This path lets the mixer call Resize in every block without touching the allocator once the
    // sizes have settled.
    if (count == m_Size)
        return true;
    // The old block goes first, so a failure below leaves an empty buffer of size 0 and not the
    // previous one. Data() is then null, which is what the mixer tests for, and the next call with
    // the same count tries again.
    Reset();
    if (count == 0)
        return true;
    // Dividing the limit avoids overflow in count * sizeof(float). With 4-byte floats the largest
    // count accepted is 1073741823.
    if (count > 0xFFFFFFFFu / sizeof(float))
        return false;
    m_Data = static_cast<float*>(KitAllocate(count * sizeof(float), m_Kind));
    if (m_Data == nullptr)
        return false;
    m_Size = count;
    std::memset(m_Data, 0, count * sizeof(float));
    return true;
}

// May be called repeatedly: the pointer is cleared after the free, and KitFree ignores null.
void KitBuffer::Reset()
{
    KitFree(m_Data, m_Kind);
    m_Data = nullptr;
    m_Size = 0;
}

// Returns 0 for an unknown mode, and SetSpeakerMode and SetMemoryDevice use that 0 as their
// validity test. A new mode therefore has to be added here before it can be selected.
int SpeakerModeChannels(int speakerMode)
{
    switch (speakerMode)
    {
    case kSpeakerMono:
        return 1;
    case kSpeakerStereo:
    case kSpeakerMatrixStereo:
        return 2;
    case kSpeakerQuad:
        return 4;
    case kSpeakerSurround:
        return 5;
    case kSpeaker5Point1:
        return 6;
    case kSpeaker7Point1:
        return 8;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------
// System set-up

Result System::Create(System** system)
{
    if (system == nullptr)
        return kErrInvalidParam;
    *system = new SystemImpl();
    return *system != nullptr ? kOk : kErrMemory;
}

// Close has to come before the delete, since the threads it stops hold a raw pointer to this
// object. The system pointer is dead once this returns.
Result System::Release()
{
    SystemImpl* self = Impl(this);
    Close();
    delete self;
    return kOk;
}

Result System::SetOutput(int kind)
{
    SystemImpl* self = Impl(this);
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    // Running, it switches only between outputs that mix on request.
    if (self->initialized)
    {
        // Init started threads and devices to suit the opened output, and nothing here starts or
        // stops them. Two outputs that are both mixed by MixBlocks need neither, so they can be
        // exchanged while running.
        if (!self->MixesOnRequest(self->openedOutput) || !self->MixesOnRequest(kind))
            return kErrInitialized;
        self->output = kind;
        // Both fields move together, so that GetOutput and the checks in MixBlocks and
        // GetMixedBlock follow the new kind at once.
        self->openedOutput = kind;
        return kOk;
    }
    // A registered kind passes only after RegisterOutputKind has handed out its handle. Whether
    // the output can be opened is not tested until Init.
    if (kind != kOutputAuto && kind != kOutputNoSound && kind != kOutputMemory && kind != kOutputDevice && kind != kOutputWavFile &&
        !self->IsRegisteredKind(kind))
        return kErrInvalidParam;
    self->output = kind;
    return kOk;
}

Result System::SetWavFilePath(const char* path)
{
    SystemImpl* self = Impl(this);
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    if (self->initialized)
        return kErrInitialized;
    // A null path becomes an empty one, and OpenWavFile then opens no file. The path takes effect
    // when Init starts the threads.
    self->wavPath = path != nullptr ? path : "";
    return kOk;
}

namespace
{
// The 46-byte header of a 32-bit float WAV file of that many frames.
void WriteWavHeader(FILE* file, uint64_t frames, int channels, int rate)
{
    // Writes the lowest byte first whatever the host's byte order, as RIFF fields are
    // little-endian. The value 18 in four bytes goes out as 18, 0, 0, 0.
    auto put = [file](uint32_t value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            std::fputc(static_cast<int>((value >> (8 * i)) & 0xFF), file);
    };
    // The size fields have 32 bits, so the data size is capped, and low enough that adding 38
    // below cannot wrap. One second of stereo at 48000 Hz is 48000 * 2 * 4 = 384000 bytes.
    const uint32_t dataBytes = static_cast<uint32_t>(std::min<uint64_t>(frames * channels * 4, 0xFFFFFFFFull - 46));
    std::fwrite("RIFF", 1, 4, file);
    // The RIFF size counts what follows this field: 4 bytes of WAVE, 8 + 18 for the format chunk
    // and 8 for the data chunk's header make 38. For 384000 data bytes the field holds 384038.
    put(38 + dataBytes, 4);
    std::fwrite("WAVEfmt ", 1, 8, file);
    // The format chunk is 18 bytes long because it ends in a two-byte extension size, written as 0
    // further down. The format tag 3 that follows means IEEE float.
    put(18, 4);
    put(3, 2);
    put(static_cast<uint32_t>(channels), 2);
    put(static_cast<uint32_t>(rate), 4);
    put(static_cast<uint32_t>(rate * channels * 4), 4);
    put(static_cast<uint32_t>(channels * 4), 2);
    put(32, 2);
    put(0, 2);
    std::fwrite("data", 1, 4, file);
    put(dataBytes, 4);
}
} // namespace

// Writes a header for zero frames to reserve its 46 bytes; CloseWavFile fills in the real sizes.
// If the file cannot be opened, wavFile stays null and the mixer thread runs on without writing.
void SystemImpl::OpenWavFile()
{
    if (wavPath.empty() || wavFile != nullptr)
        return;
    wavFile = std::fopen(wavPath.c_str(), "wb");
    wavFrames = 0;
    if (wavFile != nullptr)
        WriteWavHeader(wavFile, 0, OutputChannels(), sampleRate);
}

// Takes no lock, so the mixer thread, which writes to the file, must have ended. StopThreads keeps
// that order.
void SystemImpl::CloseWavFile()
{
    if (wavFile == nullptr)
        return;
    // The header has the same length for any frame count, so writing it again from the start
    // replaces the sizes and leaves the samples as they are.
    std::fseek(wavFile, 0, SEEK_SET);
    WriteWavHeader(wavFile, wavFrames, OutputChannels(), sampleRate);
    std::fclose(wavFile);
    wavFile = nullptr;
}

// Before Init this reports the kind that was asked for, afterwards the kind that was opened. With
// the automatic kind this is how a caller learns whether a device or the no-sound output was
// taken.
Result System::GetOutput(int* kind)
{
    if (kind == nullptr)
        return kErrInvalidParam;
    SystemImpl* self = Impl(this);
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    *kind = self->initialized ? self->openedOutput : self->output;
    return kOk;
}

Result System::GetNumDrivers(int* count)
{
    if (count == nullptr)
        return kErrInvalidParam;
    SystemImpl* self = Impl(this);
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    // The no-sound output and a registered kind have one driver of their
    // own, the memory output its stand-in's; a device output lists the
    // devices it can open.
    *count = self->CountDrivers();
    return kOk;
}

// Takes no lock itself; its callers here hold it. The automatic kind also counts as one driver,
// because only the device and memory outputs have a list.
int SystemImpl::CountDrivers() const
{
    return output == kOutputDevice ? CountDeviceDrivers() : output == kOutputMemory ? memoryDrivers : 1;
}

// Derives a repeatable GUID from a driver's name and index by xoring each byte into a 64-bit hash
// and multiplying. Changing a constant or a name's spelling changes the GUIDs that callers may
// have stored.
void GuidOfName(const char* text, int driver, uint8_t guid[16])
{
    uint64_t hash = 1469598103934665603ull;
    for (const char* c = text; *c != '\0'; ++c)
        hash = (hash ^ static_cast<uint8_t>(*c)) * 1099511628211ull;
    std::memcpy(guid, &hash, 8);
    // The first 8 bytes depend on the name alone and the last 8 also on the index, so two devices
    // of the same name still get different GUIDs.
    hash = (hash ^ static_cast<uint64_t>(driver)) * 1099511628211ull;
    std::memcpy(guid + 8, &hash, 8);
}

Result System::GetVersion(uint32_t* version)
{
    if (version == nullptr)
        return kErrInvalidParam;
    *version = 0x00010000;
    return kOk;
}

Result System::GetDriverCaps(int driver, uint32_t* caps, int* systemRate, int* speakerMode)
{
    int count = 0;
    // The count is checked under a lock of its own, released before the one below is taken. With
    // no drivers each index is refused, 0 included.
    GetNumDrivers(&count);
    if (driver < 0 || driver >= count)
        return kErrInvalidParam;
    SystemImpl* self = Impl(this);
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    const bool memory = self->output == kOutputMemory;
    if (caps != nullptr)
        *caps = 0;
    if (systemRate != nullptr)
        *systemRate = memory ? self->memoryDriverRate : 48000;
    if (speakerMode != nullptr)
        *speakerMode = memory ? self->memoryDriverSpeakerMode : kSpeakerStereo;
    return kOk;
}

Result System::SetMemoryDevice(int drivers, int speakerMode, int rate, int refusedRate)
{
    // Zero drivers is allowed and stands for a machine without a device. A refused rate of 0
    // refuses nothing, since SetSoftwareFormat takes no rate below 8000.
    if (drivers < 0 || SpeakerModeChannels(speakerMode) == 0 || rate < 8000 || rate > 192000 || refusedRate < 0)
        return kErrInvalidParam;
    SystemImpl* self = Impl(this);
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    self->memoryDrivers = drivers;
    self->memoryDriverSpeakerMode = speakerMode;
    self->memoryDriverRate = rate;
    self->memoryRefusedRate = refusedRate;
    // A running system hears of it as of a change of the device list.
    if (self->initialized && self->output == kOutputMemory)
        self->deviceListChanged = true;
    return kOk;
}

Result System::RegisterOutputKind(const char* name, int* handle)
{
    if (name == nullptr || name[0] == '\0' || handle == nullptr)
        return kErrInvalidParam;
    SystemImpl* self = Impl(this);
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    // Registering a name twice gives the first handle back. A handle is the position in this list
    // plus kFirstOutputKind, so entries must not be removed or reordered while handles are in use.
    for (size_t i = 0; i < self->outputKinds.size(); ++i)
        if (self->outputKinds[i] == name)
        {
            *handle = SystemImpl::kFirstOutputKind + static_cast<int>(i);
            return kOk;
        }
    // The first name registered gets kFirstOutputKind, the second kFirstOutputKind + 1, and so on.
    self->outputKinds.push_back(name);
    *handle = SystemImpl::kFirstOutputKind + static_cast<int>(self->outputKinds.size()) - 1;
    return kOk;
}

Result System::Set3DRolloffCallback(Rolloff3DCallback callback)
{
    return LockedSet(Impl(this), &SystemImpl::rolloffCallback, callback);
}

Result System::SetAdvancedSettings(const AdvancedSettings* settings)
{
    // The caller fills in size before the call. A mismatch means it was built with another layout
    // of the structure, and copying it would read the wrong bytes.
    if (settings == nullptr || settings->size != static_cast<int>(sizeof(AdvancedSettings)))
        return kErrInvalidParam;
    SystemImpl* self = Impl(this);
    // Held over both the check and the store, so that Init cannot begin between them.
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    if (self->initialized)
        return kErrInitialized;
    return LockedSet(self, &SystemImpl::advanced, *settings);
}

Result System::GetAdvancedSettings(AdvancedSettings* settings)
{
    // Reading needs size set beforehand as well: a structure of another layout would be overrun by
    // the copy.
    if (settings == nullptr || settings->size != static_cast<int>(sizeof(AdvancedSettings)))
        return kErrInvalidParam;
    return LockedGet(Impl(this), settings, &SystemImpl::advanced);
}

Result System::GetDriverInfo(int driver, char* name, int nameLength, uint8_t guid[16])
{
    int count = 0;
    GetNumDrivers(&count);
    if (driver < 0 || driver >= count)
        return kErrInvalidParam;
    SystemImpl* self = Impl(this);
    // Cleared before anything else can fail, and left at zero for the no-sound output.
    if (guid != nullptr)
        std::memset(guid, 0, 16);
    // The full name is built here first, because the GUID is made from it and not from the
    // caller's possibly shortened copy. Memory driver 0 is called "Memory output", driver 1
    // "Memory output 1".
    char text[256] = {};
    if (self->output == kOutputDevice)
    {
        if (!DeviceDriverName(driver, text, sizeof(text)))
            return kErrInvalidParam;
    }
    else if (self->output == kOutputMemory)
        std::snprintf(text, sizeof(text), driver == 0 ? "Memory output" : "Memory output %d", driver);
    else
        std::snprintf(text, sizeof(text), "%s",
                      self->IsRegisteredKind(self->output) ? self->outputKinds[static_cast<size_t>(self->output - SystemImpl::kFirstOutputKind)].c_str()
                                                           : "No sound");
    // The name is cut to nameLength - 1 characters and ended with a zero. A null name or a length
    // of 0 skips this step, so a caller can ask for the GUID alone.
    if (name != nullptr && nameLength > 0)
        std::snprintf(name, static_cast<size_t>(nameLength), "%s", text);
    // The no-sound output's one driver has the zero GUID.
    if (guid != nullptr && self->output != kOutputNoSound)
        GuidOfName(text, driver, guid);
    return kOk;
}

// Chooses a driver, where -1 stands for the first one. The choice is stored in every accepted
// case, but a device is reopened only when one is open and the index really changes.
Result System::SetDriver(int driver)
{
    int count = 0;
    GetNumDrivers(&count);
    if (driver < -1 || driver >= count)
        return kErrInvalidParam;
    SystemImpl* self = Impl(this);
    const int wanted = driver < 0 ? 0 : driver;
    int previous = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(self->lock);
        previous = self->driver;
        self->driver = wanted;
        // In these cases nothing has to be moved: the stored index is picked up when Init opens
        // the device, or it names the device already playing.
        if (!self->initialized || self->openedOutput != kOutputDevice || self->device == 0 || wanted == previous)
            return kOk;
    }
    // A running device output moves to the new device (closed without the
    // lock: SDL's audio thread takes it to mix); one that does not open
    // leaves the previous device playing.
    CloseDeviceOutput(*self);
    bool opened = false;
    {
        std::lock_guard<std::recursive_mutex> guard(self->lock);
        opened = OpenDeviceOutput(*self);
        if (!opened)
        {
            // The index goes back before the second open, so the device that played before is
            // opened and GetDriver agrees with what is heard. With driver 0 playing, a failed move
            // to 2 ends on 0 and returns kErrOutputInit.
            self->driver = previous;
            OpenDeviceOutput(*self);
        }
    }
    // Called without the lock, as in Init, after whichever device was opened last.
    StartDeviceOutput(*self);
    return opened ? kOk : kErrOutputInit;
}

Result System::GetDriver(int* driver)
{
    return LockedGet(Impl(this), driver, &SystemImpl::driver);
}

Result System::SetSpeakerMode(int speakerMode)
{
    SystemImpl* self = Impl(this);
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    if (self->initialized)
        return kErrInitialized;
    if (SpeakerModeChannels(speakerMode) == 0)
        return kErrInvalidParam;
    self->speakerMode = speakerMode;
    return kOk;
}

Result System::GetSpeakerMode(int* speakerMode)
{
    return LockedGet(Impl(this), speakerMode, &SystemImpl::speakerMode);
}

Result System::SetSoftwareFormat(int sampleRate, SampleFormat format, int outputChannels, int maxInputChannels, int resampler)
{
    SystemImpl* self = Impl(this);
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    if (self->initialized)
        return kErrInitialized;
    // The limit of 8 input channels matches the 8 by 8 gain tables in MixBlock. PlaySound turns
    // away sounds with more channels than the value stored here.
    if (sampleRate < 8000 || sampleRate > 192000 || outputChannels < 0 || maxInputChannels < 1 || maxInputChannels > 8)
        return kErrInvalidParam;
    // Lets the memory output act as a device that does not support one particular rate, set with
    // SetMemoryDevice.
    if (self->output == kOutputMemory && sampleRate == self->memoryRefusedRate)
        return kErrInvalidParam;
    self->sampleRate = sampleRate;
    self->softwareFormat = format == kFormatNone ? kFormatPCMFloat : format;
    self->maxInputChannels = maxInputChannels;
    self->resampler = resampler;
    return kOk;
}

Result System::GetSoftwareFormat(int* sampleRate, SampleFormat* format, int* outputChannels, int* maxInputChannels, int* resampler,
                                 int* bits)
{
    SystemImpl* self = Impl(this);
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    if (sampleRate != nullptr)
        *sampleRate = self->sampleRate;
    if (format != nullptr)
        *format = self->softwareFormat;
    // This comes from OutputChannels(), the same source the mixer sizes its blocks by, so callers
    // can use it to lay out a mixed block.
    if (outputChannels != nullptr)
        *outputChannels = self->OutputChannels();
    if (maxInputChannels != nullptr)
        *maxInputChannels = self->maxInputChannels;
    if (resampler != nullptr)
        *resampler = self->resampler;
    if (bits != nullptr)
        *bits = BytesPerSample(self->softwareFormat) * 8;
    return kOk;
}

Result System::SetSoftwareChannels(int realVoices)
{
    SystemImpl* self = Impl(this);
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    if (self->initialized)
        return kErrInitialized;
    // Zero is accepted and makes each channel virtual: sounds keep advancing but nothing is heard.
    // The number of channels that may play at all is a separate limit, given to Init.
    if (realVoices < 0 || realVoices > 4095)
        return kErrInvalidParam;
    self->realVoices = realVoices;
    return kOk;
}

Result System::GetSoftwareChannels(int* realVoices)
{
    return LockedGet(Impl(this), realVoices, &SystemImpl::realVoices);
}

Result System::SetDSPBufferSize(uint32_t length, int count)
{
    SystemImpl* self = Impl(this);
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    if (self->initialized)
        return kErrInitialized;
    // The length is in frames and sets how often the mix runs: 1024 frames at 48000 Hz is a block
    // about every 21.3 ms. It need not be a power of two.
    if (length < 16 || length > 16384 || count < 2 || count > 16)
        return kErrInvalidParam;
    self->bufferLength = length;
    self->bufferCount = count;
    return kOk;
}

Result System::GetDSPBufferSize(uint32_t* length, int* count)
{
    SystemImpl* self = Impl(this);
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    if (length != nullptr)
        *length = self->bufferLength;
    if (count != nullptr)
        *count = self->bufferCount;
    return kOk;
}

Result System::SetStreamBufferSize(uint32_t size, uint32_t unit)
{
    if (size == 0 || (unit != kTimeMS && unit != kTimePCM && unit != kTimePCMBytes))
        return kErrInvalidParam;
    return LockedSet(Impl(this), &SystemImpl::streamBufferSize, size);
}

Result System::SetFileSystem(FileOpenHook open, FileCloseHook close, FileReadHook read, FileSeekHook seek, void* userData)
{
    // The four hooks are used together, so a partial set is refused. Passing null for all four
    // removes them.
    const bool any = open != nullptr || close != nullptr || read != nullptr || seek != nullptr;
    const bool all = open != nullptr && close != nullptr && read != nullptr && seek != nullptr;
    if (any && !all)
        return kErrInvalidParam;
    SystemImpl* self = Impl(this);
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    self->fileOpen = open;
    self->fileClose = close;
    self->fileRead = read;
    self->fileSeek = seek;
    self->fileUserData = userData;
    return kOk;
}

Result System::SetCallback(SystemCallback callback)
{
    return LockedSet(Impl(this), &SystemImpl::systemCallback, callback);
}

Result System::Set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale)
{
    // Tested before the ranges, because each comparison with a NaN is false and a NaN would pass
    // the checks below.
    if (!IsFinite(dopplerScale) || !IsFinite(distanceFactor) || !IsFinite(rolloffScale))
        return kErrInvalidFloat;
    // The distance factor must be above zero, while the other two may be 0.
    if (dopplerScale < 0.0f || distanceFactor <= 0.0f || rolloffScale < 0.0f)
        return kErrInvalidParam;
    SystemImpl* self = Impl(this);
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    self->dopplerScale = dopplerScale;
    self->distanceFactor = distanceFactor;
    self->rolloffScale = rolloffScale;
    return kOk;
}

Result System::Get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale)
{
    SystemImpl* self = Impl(this);
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    if (dopplerScale != nullptr)
        *dopplerScale = self->dopplerScale;
    if (distanceFactor != nullptr)
        *distanceFactor = self->distanceFactor;
    if (rolloffScale != nullptr)
        *rolloffScale = self->rolloffScale;
    return kOk;
}

// Opens the output, allocates the block and the master group under the lock, then starts the
// threads without it. A failure leaves initialized false with the opened device closed again, so
// Init can be called once more after a change of settings.
Result System::Init(int virtualVoices, uint32_t, void*)
{
    SystemImpl* self = Impl(this);
    {
        std::lock_guard<std::recursive_mutex> guard(self->lock);
        if (self->initialized)
            return kErrInitialized;
        if (virtualVoices < 1 || virtualVoices > 4095)
            return kErrInvalidParam;
        // Auto takes a device when one opens, else the no-sound output,
        // which keeps the clock in real time.
        self->openedOutput = self->MixesOnRequest(self->output) || self->output == kOutputWavFile ? self->output : kOutputNoSound;
        // Only an explicit request for a device makes a failed open an error. In automatic mode
        // the no-sound choice made above stays in force.
        if (self->output == kOutputDevice || self->output == kOutputAuto)
        {
            if (OpenDeviceOutput(*self))
                self->openedOutput = kOutputDevice;
            else if (self->output == kOutputDevice)
                return kErrOutputInit;
        }
        self->virtualVoices = virtualVoices;
        self->clock = 0;
        // A count of -1 means no device list is being watched; Update reports a change only when
        // it has an earlier count of 0 or more to compare with.
        self->knownDrivers = self->output == kOutputDevice ? self->CountDrivers() : -1;
        self->deviceListChanged = false;
        // One float for each output channel of each frame: 1024 frames in stereo make 2048.
        const size_t blockSize = static_cast<size_t>(self->bufferLength) * static_cast<size_t>(self->OutputChannels());
        if (!self->lastBlock.Resize(blockSize))
        {
            CloseDeviceOutput(*self);
            return kErrMemory;
        }
        self->master = new ChannelGroupImpl();
        if (self->master == nullptr)
        {
            self->lastBlock.Reset();
            CloseDeviceOutput(*self);
            return kErrMemory;
        }
        // The master is the root of the group tree: channels start in it, and MixBlock walks down
        // from it. It must be in groups too, because MixBlock clears the mixes of the groups
        // listed there.
        self->master->system = self;
        self->master->name = "master";
        self->groups.push_back(self->master);
        // Set last, once the block and the master exist, since MixBlock returns at once while this
        // is false.
        self->initialized = true;
    }
    // The opened output and the buffers are final by now. The threads take the lock themselves, so
    // it is released before they start.
    self->StartThreads();
    StartDeviceOutput(*self);
    return kOk;
}

// Takes the system down in the reverse sense of Init: devices and threads first, then channels,
// sounds, units, reverbs and groups. The settings stay, so Init can follow. Channel pointers that
// callers still hold are dead afterwards.
Result System::Close()
{
    SystemImpl* self = Impl(this);
    // The devices' threads work under the lock: closed before the rest.
    CloseDeviceOutput(*self);
    while (true)
    {
        int driver = -1;
        {
            // The lock is dropped before each RecordStop, for the reason given above. The loop
            // ends because recordings runs empty, so it relies on RecordStop taking the stopped
            // entry out of the list.
            std::lock_guard<std::recursive_mutex> guard(self->lock);
            if (self->recordings.empty())
                break;
            driver = self->recordings.front()->driver;
        }
        RecordStop(driver);
    }
    // Must run without the lock: the threads being joined need it to finish their current round,
    // and holding it would leave both sides waiting.
    self->StopThreads();
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    // Closing a system that was not started, or closing twice, counts as success, so Release can
    // call this in any state.
    if (!self->initialized)
        return kOk;
    for (ChannelImpl* channel : self->playing)
    {
        // The flags are cleared without DeliverEnd, so channels cut off by Close get no end
        // callback.
        channel->live = false;
        channel->endPending = false;
    }
    self->playing.clear();
    self->channelPool.clear();
    // The loop runs over a copy, which leaves Release free to take the sound out of the list. The
    // same holds for the units and reverbs below.
    for (SoundImpl* sound : std::vector<SoundImpl*>(self->sounds))
        sound->Release();
    // Group heads go with their groups, before the other units.
    for (ChannelGroupImpl* group : self->groups)
        if (DSPImpl* head = std::exchange(group->head, nullptr))
        {
            // The head is cut from its connections before it is deleted, so no other unit keeps a
            // pointer to it. It also leaves dspUnits, or the loop below would release it a second
            // time.
            head->DisconnectAll(true, true);
            self->dspUnits.erase(std::remove(self->dspUnits.begin(), self->dspUnits.end(), head), self->dspUnits.end());
            delete head;
        }
    for (DSPImpl* dsp : std::vector<DSPImpl*>(self->dspUnits))
        dsp->Release();
    for (ReverbImpl* reverb : std::vector<ReverbImpl*>(self->reverbs))
        reverb->Release();
    // The groups go last, once the units, reverbs and sounds that might still refer to them are
    // released.
    for (ChannelGroupImpl* group : self->groups)
        delete group;
    self->groups.clear();
    self->master = nullptr;
    self->lastBlock.Reset();
    self->initialized = false;
    return kOk;
}

// Must be called regularly by the application: it runs the end callbacks and the device-list
// callback on the calling thread. Without it ended channels keep their slots, and TakeChannel
// finally finds none.
Result System::Update()
{
    SystemImpl* self = Impl(this);
    // Collected under the lock but delivered after it, so a slow callback does not hold up the
    // mixer.
    std::vector<ChannelImpl*> ended;
    {
        std::lock_guard<std::recursive_mutex> guard(self->lock);
        if (!self->initialized)
            return kErrUninitialized;
        // The pool is searched and not the playing list, because the mixer has already taken ended
        // channels out of the latter.
        for (const std::unique_ptr<ChannelImpl>& channel : self->channelPool)
            if (channel->endPending)
                ended.push_back(channel.get());
        // Slots are reused, so pool order says nothing about time. Sorting by serial delivers the
        // ends in the order the channels were started: slot 1 with serial 4 comes before slot 0
        // with serial 9.
        std::sort(ended.begin(), ended.end(), [](const ChannelImpl* a, const ChannelImpl* b) { return a->serial < b->serial; });
    }
    for (ChannelImpl* channel : ended)
        self->DeliverEnd(channel);
    // The device list: the memory output's stand-in when the test changes
    // it, the device output's devices counted about once a second.
    bool changed = false;
    SystemCallback callback = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(self->lock);
        if (self->output == kOutputDevice)
        {
            const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
            if (now >= self->nextDevicePoll)
            {
                // Counting the devices may be slow, so the next poll is set one second from now
                // whatever the result.
                self->nextDevicePoll = now + 1.0;
                const int drivers = self->CountDrivers();
                // Compared before the new count is stored, so one change is reported once.
                changed = self->knownDrivers >= 0 && drivers != self->knownDrivers;
                self->knownDrivers = drivers;
            }
        }
        // The flag is taken and cleared in one step, so a change of the memory output's list leads
        // to a single callback.
        changed = changed || std::exchange(self->deviceListChanged, false);
        callback = self->systemCallback;
    }
    // Run from the copy taken above with the lock released, so the mixer can go on while the
    // application reacts.
    if (changed && callback != nullptr)
        callback(this, kSystemCallbackDeviceListChanged, nullptr, nullptr);
    return kOk;
}

Result System::GetDSPClock(uint32_t* high, uint32_t* low)
{
    if (high == nullptr || low == nullptr)
        return kErrInvalidParam;
    SystemImpl* self = Impl(this);
    // Both halves are read under one lock and so belong to the same clock value. Otherwise a carry
    // between the two reads could put the result off by 2^32 frames.
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    *high = static_cast<uint32_t>(self->clock >> 32);
    *low = static_cast<uint32_t>(self->clock);
    return kOk;
}

// Mixes on the caller's thread and is refused for outputs that a device or the mixer thread
// drives, as the clock would then be advanced from two sides.
Result System::MixBlocks(int count)
{
    SystemImpl* self = Impl(this);
    // Held for the whole run, so the blocks follow each other with no setting or playback call
    // from another thread in between.
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    if (!self->initialized)
        return kErrUninitialized;
    if (!self->MixesOnRequest(self->openedOutput))
        return kErrUnsupported;
    if (count < 0)
        return kErrInvalidParam;
    for (int i = 0; i < count; ++i)
        self->MixBlock();
    return kOk;
}

// Hands out a pointer into the last block, not a copy. The samples are interleaved, frames times
// channels floats; the next mix overwrites them and Close frees them.
Result System::GetMixedBlock(const float** samples, uint32_t* frames, int* channels)
{
    SystemImpl* self = Impl(this);
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    if (!self->initialized)
        return kErrUninitialized;
    if (!self->MixesOnRequest(self->openedOutput))
        return kErrUnsupported;
    if (samples != nullptr)
        *samples = self->lastBlock.Data();
    if (frames != nullptr)
        *frames = self->bufferLength;
    if (channels != nullptr)
        *channels = self->OutputChannels();
    return kOk;
}

Result System::GetChannelsPlaying(int* count)
{
    if (count == nullptr)
        return kErrInvalidParam;
    SystemImpl* self = Impl(this);
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    *count = static_cast<int>(self->playing.size());
    return kOk;
}

Result System::Set3DListenerAttributes(int listener, const Vector* position, const Vector* velocity, const Vector* forward,
                                       const Vector* up)
{
    // There is one listener, number 0. Any null vector below leaves the stored one as it was.
    if (listener != 0)
        return kErrInvalidParam;
    SystemImpl* self = Impl(this);
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    if (position != nullptr)
        self->listenerPosition = *position;
    if (velocity != nullptr)
        self->listenerVelocity = *velocity;
    if (forward != nullptr)
        self->listenerForward = *forward;
    if (up != nullptr)
        self->listenerUp = *up;
    return kOk;
}

Result System::Get3DListenerAttributes(int listener, Vector* position, Vector* velocity, Vector* forward, Vector* up)
{
    if (listener != 0)
        return kErrInvalidParam;
    SystemImpl* self = Impl(this);
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    if (position != nullptr)
        *position = self->listenerPosition;
    if (velocity != nullptr)
        *velocity = self->listenerVelocity;
    if (forward != nullptr)
        *forward = self->listenerForward;
    if (up != nullptr)
        *up = self->listenerUp;
    return kOk;
}

Result System::SetUserData(void* userData)
{
    return LockedSet(Impl(this), &SystemImpl::userData, userData);
}

Result System::GetUserData(void** userData)
{
    return LockedGet(Impl(this), userData, &SystemImpl::userData);
}

// ---------------------------------------------------------------------------
// Threads

namespace
{
// Drives the outputs that have no clock of their own. The deadline moves on by one block per turn,
// so the time spent mixing does not add up to a drift as it would with a fixed sleep.
void* MixerThreadEntry(void* userData)
{
    SystemImpl& system = *static_cast<SystemImpl*>(userData);
    using Clock = std::chrono::steady_clock;
    // Read once, because the rate and the block length cannot change while the system is
    // initialized. A block of 1024 frames at 48000 Hz lasts about 21.3 ms.
    const double blockSeconds = static_cast<double>(system.bufferLength) / system.sampleRate;
    Clock::time_point next = Clock::now();
    while (!system.mixerThread.IsQuitSignaled())
    {
        {
            std::lock_guard<std::recursive_mutex> guard(system.lock);
            system.MixBlock();
            // Written under the same lock as the mix, so the file gets just this block.
            if (system.wavFile != nullptr && system.lastBlock.Data() != nullptr)
            {
                const size_t channels = static_cast<size_t>(system.OutputChannels());
                // One whole frame is the element size, so fwrite returns complete frames. After a
                // short write wavFrames still counts just those, and the final header is based on
                // it.
                system.wavFrames += std::fwrite(system.lastBlock.Data(), sizeof(float) * channels, system.bufferLength, system.wavFile);
            }
        }
        next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(blockSeconds));
        const Clock::time_point now = Clock::now();
        // A loop that is late by up to a second skips the sleep and catches up block by block,
        // which keeps the clock in step with real time.
        if (next > now)
            Thread::Sleep(std::chrono::duration<double>(next - now).count());
        else if (now - next > std::chrono::seconds(1))
            next = now; // far behind (a stopped process): no burst of blocks
    }
    return nullptr;
}

// Opens queued sounds one at a time. The sound stays at the front of the queue during the open, so
// a waiting Release can tell that it is still in use.
void* OpenerThreadEntry(void* userData)
{
    SystemImpl& system = *static_cast<SystemImpl*>(userData);
    for (;;)
    {
        SoundImpl* sound = nullptr;
        {
            std::unique_lock<std::mutex> guard(system.openerLock);
            system.openerWake.wait(guard, [&] { return system.openerQuit || !system.openQueue.empty(); });
            // Quitting goes before the rest of the queue; StopThreads marks what is left as
            // failed.
            if (system.openerQuit)
                return nullptr;
            sound = system.openQueue.front();
        }
        // The open reads the name or data kept with the sound; the sound is
        // not released while it is queued (Release waits for the queue).
        const char* nameOrData = (sound->mode & (kModeOpenMemory | kModeOpenUser)) != 0
                                     ? reinterpret_cast<const char*>(sound->pendingData.data())
                                     : sound->pendingName.c_str();
        // Runs without either lock, as an open can take long. The nonblocking bit is removed
        // because the open has to happen here and now, not be put off again.
        const Result result = system.OpenSound(*sound, nameOrData, sound->mode & ~static_cast<uint32_t>(kModeNonBlocking),
                                               sound->hasInfo ? &sound->info : nullptr);
        {
            // PlaySound and FeedStreams read openState under this lock, so they see the sound
            // ready only after the open has completely finished.
            std::lock_guard<std::recursive_mutex> guard(system.lock);
            sound->openResult = result;
            sound->openState = result == kOk ? kOpenReady : kOpenError;
            // The sub-sounds share the fate of their parent and become ready or failed together
            // with it.
            for (SoundImpl* sub : sound->subSounds)
                sub->openState = sound->openState;
        }
        {
            // Taken off after the state is set, so whoever waits for the sound to leave the queue
            // finds the final result.
            std::lock_guard<std::mutex> guard(system.openerLock);
            system.openQueue.pop_front();
        }
        // Wakes all waiters, because threads waiting for a sound to leave the queue use the same
        // condition as this thread does.
        system.openerWake.notify_all();
    }
}
} // namespace

namespace
{
void* StreamThreadEntry(void* userData)
{
    SystemImpl& system = *static_cast<SystemImpl*>(userData);
    while (!system.streamThread.IsQuitSignaled())
    {
        // While any stream plays, the rings are checked about every millisecond.
        if (system.FeedStreams())
        {
            Thread::Sleep(0.001);
            continue;
        }
        // Nothing streams: sleep until a stream starts, instead of waking a
        // thousand times a second for nothing.
        std::unique_lock<std::recursive_mutex> guard(system.lock);
        // PlaySound sets streamKicked under this same lock, so a stream that starts between
        // FeedStreams and this wait is not missed. The flag also tells a real kick from a spurious
        // wake-up.
        system.streamWake.wait(guard, [&] { return system.streamKicked || system.streamThread.IsQuitSignaled(); });
        system.streamKicked = false;
    }
    return nullptr;
}
} // namespace

// Works in three steps: picks the reads to do under the lock, performs them without it so the
// mixer is not held up by decoding or callbacks, then stores the frames under the lock. Returns
// whether any stream is live, even if no ring needed data.
bool SystemImpl::FeedStreams()
{
    bool playing = false;
    // What a read needs to know, copied under the lock. The generation is compared after the read:
    // if the sound's own has moved on meanwhile, the frames belong to an abandoned position and
    // are dropped.
    struct Request
    {
        SoundImpl* sound;
        uint64_t firstFrame;
        uint32_t frames;
        bool reset;
        uint64_t generation;
    };
    std::vector<Request> requests;
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        for (SoundImpl* sound : sounds)
        {
            // A sound still opening is the opener's (its facts are being written).
            if (sound->openState != kOpenReady || !sound->streaming || sound->streamChannel == nullptr || !sound->streamChannel->live || sound->streamChannel->sound != sound)
                continue;
            playing = true;
            // Ring positions count frames since the start of playback and keep growing over loops;
            // the slot in the ring is the position modulo its capacity.
            const uint64_t readEnd = sound->ringStart + sound->ringCount;
            const uint32_t space = sound->ringCapacity - sound->ringCount;
            // Reading waits until a whole chunk fits: with a chunk of 1024, a ring with 692 free
            // frames is left alone. The read also has to join the ring's end, or there would be a
            // gap.
            if (space < sound->chunkFrames || sound->readFrame != readEnd)
                continue;
            // A sound of no frames has nothing to read (the mixer ends its channel).
            if (sound->frames == 0)
                continue;
            const bool loop = (sound->streamChannel->mode & kModeLoopNormal) != 0;
            uint32_t frames = sound->chunkFrames;
            // The place in the sound for a position that may have looped: with 1000 frames,
            // position 2500 is frame 500 of the third pass.
            const uint64_t inFile = sound->readFrame % sound->frames;
            // A stream that does not loop has been read to its end; the mixer plays out what the
            // ring still holds.
            if (!loop && sound->readFrame >= sound->frames)
                continue;
            // A read stops at the end of the sound and does not wrap within itself. At frame 900
            // of 1000 a chunk of 256 is cut to 100, and the next read begins at frame 0.
            frames = static_cast<uint32_t>(std::min<uint64_t>(frames, sound->frames - inFile));
            // The source has to be moved after a restart and each time a loop comes back to frame
            // 0. The very first read from position 0 needs no move on that second ground.
            requests.push_back(
                {sound, sound->readFrame, frames, sound->streamReset || (inFile == 0 && sound->readFrame > 0), sound->streamGeneration});
            sound->streamReset = false;
            // Stays set until this read is stored or dropped, telling other threads that the sound
            // is in use outside the lock.
            sound->streamBusy = true;
        }
    }
    std::vector<uint8_t> bytes;
    std::vector<float> decoded;
    for (const Request& request : requests)
    {
        SoundImpl& sound = *request.sound;
        const size_t channels = static_cast<size_t>(sound.channels);
        const float* floats = nullptr;
        uint32_t frames = 0;
        SoundImpl converted;
        if (sound.decoder != nullptr)
        {
            // An encoded stream: its decoder, moved first when the read does
            // not follow the last one; frames it cannot give are silence.
            bool ok = true;
            if (request.reset)
                ok = sound.decoder->Seek(request.firstFrame % sound.frames);
            // Filled with silence first. If the seek fails or the decoder gives fewer frames, the
            // full count is still stored, so the position moves on and the channel does not
            // starve.
            decoded.assign(static_cast<size_t>(request.frames) * channels, 0.0f);
            if (ok)
                sound.decoder->Read(decoded.data(), request.frames);
            floats = decoded.data();
            frames = request.frames;
        }
        else
        {
            bytes.assign(static_cast<size_t>(request.frames) * sound.frameBytes, 0);
            if (request.reset && sound.info.pcmSetPositionCallback != nullptr)
                sound.info.pcmSetPositionCallback(&sound, 0, static_cast<uint32_t>(request.firstFrame % sound.frames), kTimePCM);
            // An end-of-file result is accepted like success: the bytes were zeroed above, so what
            // the callback did not write is zero.
            const Result result = sound.info.pcmReadCallback(&sound, bytes.data(), static_cast<uint32_t>(bytes.size()));
            // On any other result, or when the conversion fails, floats stays null and neither the
            // ring nor readFrame moves.
            if ((result == kOk || result == kErrFileEOF) &&
                ConvertRawSamples(converted, bytes.data(), bytes.size(), sound.format, sound.channels) == kOk)
            {
                floats = converted.samples.Data();
                frames = converted.frames;
            }
        }
        std::lock_guard<std::recursive_mutex> guard(lock);
        // During the read the stream may have been restarted or the ring's end may have moved.
        // Frames are taken only if they still belong to this generation and join the end without a
        // gap.
        if (floats != nullptr && sound.streamGeneration == request.generation && sound.ringStart + sound.ringCount == request.firstFrame)
        {
            // Copied frame by frame because the run may pass the end of the ring. With a capacity
            // of 4096, position 5000 lands in slot 904.
            for (uint32_t f = 0; f < frames; ++f)
            {
                const uint64_t frame = request.firstFrame + f;
                std::memcpy(sound.ring.Data() + static_cast<size_t>(frame % sound.ringCapacity) * channels,
                            floats + static_cast<size_t>(f) * channels, channels * sizeof(float));
            }
            sound.ringCount += frames;
            sound.readFrame = request.firstFrame + frames;
        }
        // Cleared whether or not the frames were used, and then announced, so a thread waiting for
        // the sound to become idle is not left hanging.
        sound.streamBusy = false;
        streamIdle.notify_all();
    }
    return playing;
}

// Starts the stream and opener threads for each output, the mixer thread just for those without a
// clock of their own. Init calls it after initialized is set and with the lock released.
void SystemImpl::StartThreads()
{
    streamThread.SetName("FMOD stream thread");
    // A stack size of 0 in the advanced settings means the default, here 128 KB and for the mixer
    // 1 MB.
    streamThread.Run(&StreamThreadEntry, this, advanced.streamThreadStack != 0 ? advanced.streamThreadStack : 128 * 1024);
    // A previous Close left this true, and the opener thread would end at once after a second
    // Init.
    openerQuit = false;
    openerThread.SetName("FMOD nonblocking thread (0)");
    openerThread.Run(&OpenerThreadEntry, this, 128 * 1024);
    // Opened before the mixer thread runs, so the first block is already written.
    if (openedOutput == kOutputWavFile)
        OpenWavFile();
    if (openedOutput == kOutputNoSound || openedOutput == kOutputWavFile)
    {
        mixerThread.SetName("FMOD mixer thread");
        mixerThread.Run(&MixerThreadEntry, this, advanced.mixerThreadStack != 0 ? advanced.mixerThreadStack : 1024 * 1024);
    }
}

void SystemImpl::StopThreads()
{
    // The mixer goes first, because it writes to the file that CloseWavFile completes and closes.
    if (mixerThread.IsRunning())
        mixerThread.WaitForExit(true);
    CloseWavFile();
    if (streamThread.IsRunning())
    {
        streamThread.SignalQuit();
        {
            // The quit signal is part of the stream thread's wait condition but is not set under
            // the lock. Taking the lock for the notify keeps it from falling between that thread's
            // test and its sleep.
            std::lock_guard<std::recursive_mutex> guard(lock);
            streamWake.notify_all();
        }
        streamThread.WaitForExit(true);
    }
    if (openerThread.IsRunning())
    {
        {
            std::lock_guard<std::mutex> guard(openerLock);
            // Set under the queue's own lock, so the opener cannot test it, miss the change and
            // then sleep through the notify.
            openerQuit = true;
        }
        openerWake.notify_all();
        openerThread.WaitForExit(true);
        std::lock_guard<std::mutex> guard(openerLock);
        // Sounds that were not opened become errors, since no thread is left to finish them and
        // they would otherwise stay in the loading state.
        for (SoundImpl* sound : openQueue)
        {
            sound->openState = kOpenError;
            sound->openResult = kErrUninitialized;
        }
        openQueue.clear();
    }
}

// ---------------------------------------------------------------------------
// Channels

ChannelImpl* SystemImpl::TakeChannel()
{
    // This counts channels that are playing. Ended ones whose callback is outstanding are caught
    // by the pool limit below.
    if (static_cast<int>(playing.size()) >= virtualVoices)
        return nullptr;
    // A slot can be reused only when it is neither playing nor waiting for its end callback, as
    // the callback still needs its fields.
    for (const std::unique_ptr<ChannelImpl>& channel : channelPool)
        if (!channel->live && !channel->endPending)
            return channel.get();
    // Reached with fewer than virtualVoices playing when ended channels await Update: with 4
    // voices, 2 playing and 2 ended but not delivered, there is no slot to give.
    if (static_cast<int>(channelPool.size()) >= virtualVoices)
        return nullptr;
    std::unique_ptr<ChannelImpl> created(new ChannelImpl());
    if (created == nullptr)
        return nullptr;
    channelPool.push_back(std::move(created));
    ChannelImpl* channel = channelPool.back().get();
    channel->system = this;
    // The index is the channel's place in the pool and stays the same for its lifetime. The pool
    // holds pointers, so channel addresses survive its growth.
    channel->index = static_cast<int>(channelPool.size()) - 1;
    return channel;
}

// Delivers the end once and frees the slot. The callback runs without the lock and may call back
// into the system; the channel's fields are cleared only afterwards, so it can still read them.
void SystemImpl::DeliverEnd(ChannelImpl* channel)
{
    ChannelCallback callback = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        // Once: a stop from inside the callback delivers nothing more.
        if (!channel->endPending || channel->delivering)
            return;
        // Marks the delivery as begun, while endPending stays set to keep TakeChannel from reusing
        // the slot during the callback.
        channel->delivering = true;
        callback = channel->callback;
    }
    if (callback != nullptr)
        callback(channel, kChannelCallbackEnd, nullptr, nullptr);
    // From here on the slot is free. The pointers are dropped so that an old handle does not lead
    // to a sound or unit that has since been released.
    std::lock_guard<std::recursive_mutex> guard(lock);
    channel->delivering = false;
    channel->endPending = false;
    channel->callback = nullptr;
    channel->userData = nullptr;
    channel->sound = nullptr;
    channel->generator = nullptr;
    channel->dsps.clear();
}

Result System::PlaySound(int channelIndex, Sound* sound, bool paused, Channel** channel)
{
    // Cleared before any check, so a failed call leaves null and not an old pointer.
    if (channel != nullptr)
        *channel = nullptr;
    if (sound == nullptr || channel == nullptr || channelIndex < -1)
        return kErrInvalidParam;
    SystemImpl* self = Impl(this);
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    if (!self->initialized)
        return kErrUninitialized;
    SoundImpl* source = Impl(sound);
    if (source->openState == kOpenLoading)
        return kErrNotReady;
    // Returns the error the opener stored, or a format error if none was recorded.
    if (source->openState == kOpenError)
        return source->openResult != kOk ? source->openResult : kErrFormat;
    if (source->channels > self->maxInputChannels)
        return kErrFormat;
    if (source->streaming && source->streamChannel != nullptr && source->streamChannel->live && source->streamChannel->sound == source)
        return kErrUnsupported; // a stream plays on one channel at a time
    ChannelImpl* taken = self->TakeChannel();
    if (taken == nullptr)
        return kErrChannelAlloc;
    ChannelImpl& played = *taken;
    const int index = played.index;
    // Assigning a default channel wipes what the previous user of the slot left, such as delays,
    // callback, units and position. The system pointer and index belong to the slot and are put
    // back.
    ChannelImpl fresh;
    played = fresh;
    played.system = self;
    played.index = index;
    played.live = true;
    played.sound = source;
    if (source->streaming)
    {
        source->streamChannel = &played;
        // The channel is linked to the stream before the restart. The flag is then set ahead of
        // the notify, as the stream thread goes back to sleep if it finds it unset.
        source->RestartStream(0);
        self->streamKicked = true;
        self->streamWake.notify_all();
    }
    played.group = self->master;
    // Serials only grow, which is what lets Update sort ended channels by their start.
    played.serial = self->nextSerial++;
    played.frequency = source->defaultFrequency;
    played.volume = source->defaultVolume;
    played.pan = source->defaultPan;
    played.priority = source->defaultPriority;
    // Only the loop and 3D bits are carried over; the others concern how the sound was opened.
    played.mode = source->mode & (kModeLoopOff | kModeLoopNormal | kMode3D);
    // Set under the same lock that adds the channel, so one started paused is not heard for even
    // one block before it can be set up.
    played.paused = paused;
    // Appending keeps the list in start order, and the stable sort in MixBlock relies on that for
    // channels of equal priority.
    self->playing.push_back(&played);
    *channel = &played;
    return kOk;
}

Result System::PlayDSP(int channelIndex, DSP* dsp, bool paused, Channel** channel)
{
    if (channel != nullptr)
        *channel = nullptr;
    if (dsp == nullptr || channel == nullptr || channelIndex < -1)
        return kErrInvalidParam;
    SystemImpl* self = Impl(this);
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    if (!self->initialized)
        return kErrUninitialized;
    ChannelImpl* taken = self->TakeChannel();
    if (taken == nullptr)
        return kErrChannelAlloc;
    ChannelImpl& played = *taken;
    const int index = played.index;
    ChannelImpl fresh;
    played = fresh;
    played.system = self;
    played.index = index;
    played.live = true;
    // A generator takes the place of a sound: MixBlock tests it first and asks the unit for
    // frames.
    played.generator = Impl(dsp);
    played.group = self->master;
    played.serial = self->nextSerial++;
    // At the output rate the unit is called directly for the block. Any other frequency or group
    // pitch sends it through the resampler in MixBlock.
    played.frequency = static_cast<float>(self->sampleRate);
    played.paused = paused;
    self->playing.push_back(&played);
    *channel = &played;
    return kOk;
}

// ---------------------------------------------------------------------------
// The mixer

namespace
{
// A pause on any group above counts, so pausing the master holds the entire tree. No group means
// not paused.
bool GroupPaused(const ChannelGroupImpl* group)
{
    for (; group != nullptr; group = group->parent)
        if (group->paused)
            return true;
    return false;
}

// Pitches multiply up the tree: 2.0 inside a group of 0.5 gives 1.0. Volumes are not gathered this
// way, as each group applies its own when its mix joins the parent.
float GroupPitch(const ChannelGroupImpl* group)
{
    float pitch = 1.0f;
    for (; group != nullptr; group = group->parent)
        pitch *= group->pitch;
    return pitch;
}

// The pan a 3D channel takes from where it lies around listener 0.
float Pan3D(const SystemImpl& system, const ChannelImpl& channel)
{
    const Vector& f = system.listenerForward;
    const Vector& u = system.listenerUp;
    // right = up x forward (a left-handed frame: x right, y up, z forward)
    const Vector right{u.y * f.z - u.z * f.y, u.z * f.x - u.x * f.z, u.x * f.y - u.y * f.x};
    // From the listener to the source. With forward along z and up along y, right is the x axis,
    // and a source at (3, 0, 4) from the listener lies at 3 / 5 = 0.6 to the right.
    const Vector d{channel.position3D.x - system.listenerPosition.x, channel.position3D.y - system.listenerPosition.y,
                   channel.position3D.z - system.listenerPosition.z};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const float rightLength = std::sqrt(right.x * right.x + right.y * right.y + right.z * right.z);
    // A source at the listener's position has no direction, and parallel forward and up vectors
    // give no right. Both are centred, which also avoids a division by zero.
    if (length <= 1e-6f || rightLength <= 1e-6f)
        return 0.0f;
    // The cosine of the angle to the right vector, so neither listener vector needs unit length.
    // The clamp takes off rounding errors beyond 1.
    return std::clamp((d.x * right.x + d.y * right.y + d.z * right.z) / (length * rightLength), -1.0f, 1.0f);
}

// Speaker gains of one source channel of a channel: mono sources by the
// constant-power law, the two sides of a stereo source each to its side,
// the other side faded out by the pan; further source channels to the
// output channel of the same number.
void SourceGains(int sourceChannel, int sourceChannels, float pan, int outputChannels, float gain, float* gains)
{
    for (int c = 0; c < outputChannels; ++c)
        gains[c] = 0.0f;
    // On a mono output the first two channels of a wider source come in at half gain, so their sum
    // cannot exceed one side at full level. Later source channels are left out, and pan has no
    // effect.
    if (outputChannels == 1)
    {
        gains[0] = gain / static_cast<float>(std::min(sourceChannels, 2) > 1 && sourceChannel < 2 ? 2 : 1);
        if (sourceChannel >= 2)
            gains[0] = 0.0f;
        return;
    }
    if (sourceChannels == 1)
    {
        // Maps the pan from -1..1 to an angle of 0..90 degrees. In the centre both sides get about
        // 0.707, and the sum of their squares is the same for each pan.
        const float angle = (pan + 1.0f) * kPi / 4.0f;
        gains[0] = gain * std::cos(angle);
        gains[1] = gain * std::sin(angle);
        return;
    }
    // Pan only fades the side it moves away from: at 0.5 the left side gets cos(45 degrees), about
    // 0.707, and the right stays at full gain. A source channel past the last output gets no gain.
    if (sourceChannel == 0)
        gains[0] = gain * (pan > 0.0f ? std::cos(pan * kPi / 2.0f) : 1.0f);
    else if (sourceChannel == 1)
        gains[1] = gain * (pan < 0.0f ? std::cos(-pan * kPi / 2.0f) : 1.0f);
    else if (sourceChannel < outputChannels)
        gains[sourceChannel] = gain;
}

// The sound's frame at index as floats (loop-aware for the interpolation's
// second frame).
inline float SampleAt(const SoundImpl& sound, uint32_t frame, int channel)
{
    // Samples are interleaved, so channel 1 of frame 10 in a stereo sound is element 21. There is
    // no bounds check; the caller keeps frame below sound.frames.
    return sound.samples.Data()[static_cast<size_t>(frame) * static_cast<size_t>(sound.channels) + static_cast<size_t>(channel)];
}
} // namespace

// Gives a unit's output for the current block by first asking the units connected to it and adding
// their outputs at each connection's mix. Returns null if a buffer cannot be allocated, and
// callers then leave that input out.
const float* SystemImpl::ProcessDSP(DSPImpl& dsp, size_t blockSize)
{
    // A unit feeding several others runs once per block; later requests get the same samples. This
    // rests on the clock standing still until the end of MixBlock.
    if (dsp.processedClock == clock && dsp.scratch.Size() == blockSize)
        return dsp.scratch.Data();
    if (!dsp.sum.Resize(blockSize) || !dsp.scratch.Resize(blockSize))
        return nullptr;
    // Marked before the inputs are visited. Should the connections form a circle, the unit is then
    // found as done and its buffer returned, where the recursion would otherwise not end.
    dsp.processedClock = clock;
    float* sum = dsp.sum.Data();
    std::memset(sum, 0, blockSize * sizeof(float));
    for (const DSPImpl::Connection& input : dsp.inputs)
        if (const float* output = ProcessDSP(*input.unit, blockSize))
            for (size_t i = 0; i < blockSize; ++i)
                sum[i] += output[i] * input.mix;
    const int outputs = OutputChannels();
    // A unit that is bypassed or has no read function passes the sum of its inputs through
    // unchanged.
    if (dsp.active && !dsp.bypass && dsp.description.read != nullptr)
        dsp.description.read(&dsp.state, sum, dsp.scratch.Data(), bufferLength, outputs, outputs);
    else
        std::memcpy(dsp.scratch.Data(), sum, blockSize * sizeof(float));
    // Inactive differs from bypassed: the output is silence. Its inputs have been processed all
    // the same, so they keep running.
    if (!dsp.active)
        std::memset(dsp.scratch.Data(), 0, blockSize * sizeof(float));
    return dsp.scratch.Data();
}

// Produces one block in lastBlock: channels into their groups, groups into their parents, the
// master into the output. The caller holds the lock. Buffers that cannot be allocated are left out
// of the mix, while the clock still moves on by a block.
void SystemImpl::MixBlock()
{
    if (!initialized)
        return;
    const int outputs = OutputChannels();
    const uint32_t length = bufferLength;
    const size_t blockSize = static_cast<size_t>(length) * static_cast<size_t>(outputs);
    for (ChannelGroupImpl* group : groups)
    {
        // On failure the mix is null, and the channel and group code below tests for that. Resize
        // keeps old samples when the size is unchanged, hence the clearing after it.
        if (!group->mix.Resize(blockSize))
            continue;
        std::memset(group->mix.Data(), 0, blockSize * sizeof(float));
    }
    scratch.assign(blockSize, 0.0f);
    bool anyReverb = false;
    for (ReverbImpl* reverb : reverbs)
    {
        reverb->sent = false;
        if (reverb->active && reverb->input.Resize(blockSize))
        {
            std::memset(reverb->input.Data(), 0, blockSize * sizeof(float));
            anyReverb = true;
        }
    }
    // One send level per reverb. The loops below stop at this size, so channels send to the first
    // 64 reverbs of the list at most.
    float sends[64];

    // Real voices: the most important playing channels (lower priority value
    // first, then the earlier start); the rest run virtual.
    std::vector<ChannelImpl*> order(playing);
    // Only the priority is compared; the sort being stable keeps the start order among equals.
    // Sorting a copy leaves playing in start order.
    std::stable_sort(order.begin(), order.end(), [](const ChannelImpl* a, const ChannelImpl* b) { return a->priority < b->priority; });
    int realLeft = realVoices;
    const uint64_t blockStart = clock;
    const uint64_t blockEnd = clock + length;

    for (ChannelImpl* channel : order)
    {
        // A paused channel uses up no real voice, and its position and delays stand still.
        if (channel->paused || GroupPaused(channel->group))
        {
            channel->isVirtual = false;
            continue;
        }
        uint32_t first = 0;
        uint32_t last = length;
        // The delays hold values of the mixer's clock, so a start can fall inside a block. At
        // clock 48000 with 1024 frames, a start at 48100 gives first = 100.
        const uint64_t startClock = Combine(channel->delayHigh[kDelayDSPClockStart], channel->delayLow[kDelayDSPClockStart]);
        if (startClock > blockStart)
        {
            // Starts in a later block: it takes no real voice yet and does not advance.
            if (startClock >= blockEnd)
                continue;
            first = static_cast<uint32_t>(startClock - blockStart);
        }
        bool endsHere = false;
        bool pausesHere = false;
        const uint64_t endClock = Combine(channel->delayHigh[kDelayDSPClockEnd], channel->delayLow[kDelayDSPClockEnd]);
        // Zero means no end is set. An end exactly on the block's end belongs to the next block,
        // where last becomes 0 and the channel ends without playing a frame.
        if (endClock != 0 && endClock < blockEnd)
        {
            last = endClock > blockStart ? static_cast<uint32_t>(endClock - blockStart) : 0;
            endsHere = true;
        }
        const uint64_t pauseClock = Combine(channel->delayHigh[kDelayDSPClockPause], channel->delayLow[kDelayDSPClockPause]);
        // When an end and a pause fall into the same block, the end wins.
        if (pauseClock != 0 && pauseClock < blockEnd && !endsHere)
        {
            last = pauseClock > blockStart ? static_cast<uint32_t>(pauseClock - blockStart) : 0;
            pausesHere = true;
        }
        // An end before the start gives an empty range, so the loops below run no turn and the
        // unsigned difference does not wrap.
        last = std::max(last, first);
        const bool real = realLeft > 0;
        if (real)
            --realLeft;
        // A virtual channel skips the mixing, but the position of a sound still advances, so it is
        // in the right place when it becomes real again.
        channel->isVirtual = !real;
        ChannelGroupImpl* target = channel->group != nullptr ? channel->group : master;
        float* const groupMix = target->mix.Data();
        float* mix = groupMix;
        // A channel with DSP units of its own is mixed apart, run through
        // them in the order they were added, then joins its group.
        const bool ownDSPs = real && groupMix != nullptr &&
                             std::any_of(channel->dsps.begin(), channel->dsps.end(), [](const DSPImpl* dsp)
                                         { return dsp->active && !dsp->bypass && dsp->description.read != nullptr; });
        // Its sends to the active reverbs: the channel's room level times
        // each reverb's weight where the channel is (a 2D channel: where the
        // listener is), the weights scaled down to a sum of 1 when they
        // overlap past it.
        bool sending = false;
        if (anyReverb && real && groupMix != nullptr && channel->reverb.room > -10000)
        {
            const Vector& point = (channel->mode & kMode3D) != 0 ? channel->position3D : listenerPosition;
            // The room level is in hundredths of a decibel: 0 gives 1.0, -2000 gives 0.1, and the
            // cap of 1000 about 3.16. At -10000 or below nothing is sent.
            const float level = std::pow(10.0f, static_cast<float>(std::min(channel->reverb.room, 1000)) / 2000.0f);
            float total = 0.0f;
            const size_t count = std::min<size_t>(reverbs.size(), std::size(sends));
            for (size_t r = 0; r < count; ++r)
            {
                sends[r] = reverbs[r]->active && reverbs[r]->input.Data() != nullptr ? reverbs[r]->WeightAt(point) : 0.0f;
                total += sends[r];
            }
            // Weights of 0.8 and 0.7 add up to 1.5 and are scaled to about 0.53 and 0.47 before
            // the level is applied. A sum below 1 is left alone, so the reverb fades out with
            // distance.
            for (size_t r = 0; r < count; ++r)
                sends[r] *= level / std::max(total, 1.0f);
            sending = total > 0.0f;
        }
        // A send needs the channel's samples on their own, so a separate buffer is used even
        // without units.
        if (ownDSPs || sending)
        {
            channelScratch.assign(blockSize, 0.0f);
            mix = channelScratch.data();
        }
        // A muted channel is mixed at gain 0 and still advances.
        const float gain = channel->mute ? 0.0f : channel->volume;
        float pan = channel->pan;
        // The pan level blends the set pan with the 3D one, and a wider spread pulls the result to
        // the centre. Pan level 1, a 3D pan of 0.8 and a spread of 180 give 0.8 * 0.5 = 0.4.
        if ((channel->mode & kMode3D) != 0)
            pan = (pan * (1.0f - channel->panLevel) + Pan3D(*this, *channel) * channel->panLevel) * (1.0f - channel->spread / 360.0f);

        if (channel->generator != nullptr)
        {
            DSPImpl& dsp = *channel->generator;
            // A unit of its own channel count generates that many; a mono
            // one feeds every output, wider ones map channel by channel.
            const int made = dsp.description.channels > 0 ? dsp.description.channels : outputs;
            const size_t madeSize = static_cast<size_t>(length) * static_cast<size_t>(made);
            // Source frames per output frame. A frequency of 24000 at group pitch 1 and an output
            // of 48000 gives 0.5.
            const double step = static_cast<double>(channel->frequency) * GroupPitch(channel->group) / sampleRate;
            const bool runs = real && mix != nullptr && dsp.active && !dsp.bypass && dsp.description.read != nullptr;
            // The direct path needs unitFrames to be empty: frames held from a resampled block
            // have to be played first, or they would be lost.
            if (runs && step == 1.0 && channel->unitFrames.empty() && dsp.scratch.Resize(std::max(blockSize, madeSize)))
            {
                // At the output rate: the unit writes the block's frames.
                if (scratch.size() < madeSize)
                    scratch.resize(madeSize);
                std::fill(scratch.begin(), scratch.end(), 0.0f);
                // The unit gets silence as input and is asked for the full block even when only
                // part of it is heard, so it keeps pace with the clock.
                dsp.description.read(&dsp.state, scratch.data(), dsp.scratch.Data(), length, made, made);
                for (uint32_t f = first; f < last; ++f)
                    for (int c = 0; c < outputs; ++c)
                        mix[f * outputs + c] += dsp.scratch.Data()[f * made + (made == 1 ? 0 : c % made)] * gain;
            }
            else if (runs && last > first)
            {
                // At another frequency the unit's frames are resampled as a
                // sound's are, by linear interpolation: it is asked for the
                // frames this block reaches, the one after the last included,
                // and the frames not passed yet wait for the next block.
                const size_t stride = static_cast<size_t>(made);
                // The position counts from the first frame held in unitFrames, not from the unit's
                // start.
                double position = channel->position;
                const size_t held = channel->unitFrames.size() / stride;
                // The last output frame reads at this position and blends with the frame after it,
                // so 2 turns an index into the count needed. From 0.5 at step 0.5, four frames end
                // at 2.0, which needs frames 0 to 3, four in all.
                const size_t reached = static_cast<size_t>(position + step * static_cast<double>(last - first - 1)) + 2;
                if (reached > held)
                {
                    const size_t wanted = reached - held;
                    const size_t wantedSize = wanted * stride;
                    if (dsp.scratch.Resize(std::max(blockSize, wantedSize)))
                    {
                        if (scratch.size() < wantedSize)
                            scratch.resize(wantedSize);
                        std::fill(scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(wantedSize), 0.0f);
                        dsp.description.read(&dsp.state, scratch.data(), dsp.scratch.Data(), static_cast<uint32_t>(wanted), made, made);
                        channel->unitFrames.insert(channel->unitFrames.end(), dsp.scratch.Data(), dsp.scratch.Data() + wantedSize);
                    }
                }
                const float* frames = channel->unitFrames.data();
                const size_t available = channel->unitFrames.size() / stride;
                for (uint32_t f = first; f < last; ++f)
                {
                    const size_t frame = static_cast<size_t>(position);
                    // Stops when the unit's frames run short, which happens if the buffer above
                    // could not be allocated.
                    if (frame + 1 >= available)
                        break;
                    const float t = static_cast<float>(position - static_cast<double>(frame));
                    const float* a = frames + frame * stride;
                    const float* b = a + stride;
                    for (int c = 0; c < outputs; ++c)
                    {
                        const size_t k = made == 1 ? 0 : static_cast<size_t>(c % made);
                        mix[f * outputs + c] += (a[k] * (1.0f - t) + b[k] * t) * gain;
                    }
                    position += step;
                }
                // Frames fully passed are dropped and the fraction is kept. In the example above
                // the position ends at 2.5: two frames go, two stay, and the next block begins at
                // 0.5.
                const size_t passed = std::min(static_cast<size_t>(position), available);
                channel->unitFrames.erase(channel->unitFrames.begin(), channel->unitFrames.begin() + static_cast<std::ptrdiff_t>(passed * stride));
                channel->position = position - static_cast<double>(passed);
            }
        }
        else if (channel->sound != nullptr && channel->sound->frames == 0)
        {
            endsHere = true; // nothing to play (a bank's container, a stream of no frames), looping or not
        }
        else if (channel->sound != nullptr && channel->sound->streaming)
        {
            SoundImpl& sound = *channel->sound;
            const bool loop = (channel->mode & kModeLoopNormal) != 0;
            const double step = static_cast<double>(channel->frequency) * GroupPitch(channel->group) / sampleRate;
            const int sourceChannels = std::min(sound.channels, 8);
            float sourceGains[8][8];
            // Gains are worked out once per block, so a change of pan or volume takes effect at
            // block boundaries.
            for (int c = 0; c < sourceChannels; ++c)
                SourceGains(c, sound.channels, pan, outputs, gain, sourceGains[c]);
            double position = channel->position;
            for (uint32_t f = first; f < last; ++f)
            {
                // The position grows on over loops just like the stream's read position, so it is
                // not wrapped here.
                const uint64_t frame = static_cast<uint64_t>(position);
                if (!loop && frame >= sound.frames)
                {
                    endsHere = true;
                    break;
                }
                // The last frame has no successor and is blended with itself. A looping stream
                // needs no such case, as the ring holds the first frame again right after the last
                // one.
                const bool lastFrame = !loop && frame + 1 >= sound.frames;
                const uint64_t next = lastFrame ? frame : frame + 1;
                // Frames not read yet: the stream starves, the channel waits.
                if (frame < sound.ringStart || next >= sound.ringStart + sound.ringCount)
                    break;
                const float t = static_cast<float>(position - static_cast<double>(frame));
                if (real && mix != nullptr)
                {
                    const float* a =
                        sound.ring.Data() + static_cast<size_t>(frame % sound.ringCapacity) * static_cast<size_t>(sound.channels);
                    const float* b =
                        sound.ring.Data() + static_cast<size_t>(next % sound.ringCapacity) * static_cast<size_t>(sound.channels);
                    for (int c = 0; c < sourceChannels; ++c)
                    {
                        const float value = a[c] * (1.0f - t) + b[c] * t;
                        for (int o = 0; o < outputs; ++o)
                            mix[f * static_cast<uint32_t>(outputs) + static_cast<uint32_t>(o)] += value * sourceGains[c][o];
                    }
                }
                position += step;
            }
            channel->position = position;
            // The frames behind the position are free for the stream thread.
            const uint64_t consumed = std::min<uint64_t>(static_cast<uint64_t>(position), sound.ringStart + sound.ringCount);
            // Moving the start up and lowering the count by the same amount keeps the ring's end
            // in place, where the next read joins. From start 1000 with 500 frames, position
            // 1200.7 gives start 1200 with 300 frames.
            if (consumed > sound.ringStart)
            {
                sound.ringCount -= static_cast<uint32_t>(consumed - sound.ringStart);
                sound.ringStart = consumed;
            }
        }
        else if (channel->sound != nullptr)
        {
            const SoundImpl& sound = *channel->sound;
            const bool loop = (channel->mode & kModeLoopNormal) != 0;
            // The branch for sounds of no frames came earlier, so frames - 1 cannot wrap around
            // here.
            const uint32_t loopStart = std::min(sound.loopStart, sound.frames - 1);
            // The loop end is inclusive and is kept between the loop start and the last frame, so
            // the loop has at least one frame.
            const uint32_t loopEnd = std::clamp(sound.loopEnd, loopStart, sound.frames - 1);
            const double step = static_cast<double>(channel->frequency) * GroupPitch(channel->group) / sampleRate;
            double position = channel->position;
            bool finished = false;
            // The speaker gains of each source channel, once per block.
            const int sourceChannels = std::min(sound.channels, 8);
            float sourceGains[8][8];
            for (int c = 0; c < sourceChannels; ++c)
                SourceGains(c, sound.channels, pan, outputs, gain, sourceGains[c]);
            const bool mixing = real && mix != nullptr;
            const float* samples = sound.samples.Data();
            const size_t stride = static_cast<size_t>(sound.channels);
            uint32_t f = first;
            while (f < last)
            {
                const uint32_t frame = static_cast<uint32_t>(position);
                if (frame >= sound.frames || (loop && frame > loopEnd))
                {
                    if (!loop)
                    {
                        finished = true;
                        break;
                    }
                    // Goes back by whole loop lengths and keeps the fraction, so the pitch stays
                    // exact. In a loop from 100 to 199, position 205.25 becomes 105.25.
                    position = loopStart + std::fmod(position - loopStart, static_cast<double>(loopEnd - loopStart + 1));
                    continue;
                }
                if (step == 1.0 && position == static_cast<double>(frame))
                {
                    // At the output rate on a whole frame: a run of frames read
                    // as they are, up to the block's, the loop's or the sound's end.
                    const uint32_t runEnd = loop ? loopEnd + 1 : sound.frames;
                    // At least 1, because frame lies before runEnd and f before last, so the outer
                    // loop moves on each time. With 1024 frames to fill and 300 left in the sound,
                    // 300 are copied before the end or loop is dealt with.
                    const uint32_t count = std::min(last - f, runEnd - frame);
                    if (mixing)
                    {
                        const float* source = samples + static_cast<size_t>(frame) * stride;
                        float* target = mix + static_cast<size_t>(f) * static_cast<size_t>(outputs);
                        // The common stereo case written out; it gives the same sums as the
                        // general loop below.
                        if (sourceChannels == 2 && outputs == 2)
                        {
                            const float ll = sourceGains[0][0], lr = sourceGains[0][1], rl = sourceGains[1][0], rr = sourceGains[1][1];
                            for (uint32_t i = 0; i < count; ++i)
                            {
                                const float left = source[2 * i];
                                const float right = source[2 * i + 1];
                                target[2 * i] += left * ll + right * rl;
                                target[2 * i + 1] += left * lr + right * rr;
                            }
                        }
                        else
                        {
                            for (uint32_t i = 0; i < count; ++i)
                                for (int c = 0; c < sourceChannels; ++c)
                                    for (int o = 0; o < outputs; ++o)
                                        target[i * static_cast<uint32_t>(outputs) + static_cast<uint32_t>(o)] +=
                                            source[i * stride + static_cast<size_t>(c)] * sourceGains[c][o];
                        }
                    }
                    position += count;
                    f += count;
                    continue;
                }
                // The frame to blend with: the loop start after the loop's last frame, so the seam
                // is smooth, and the frame itself at the end of a sound that does not loop.
                uint32_t next = frame + 1;
                if (loop && frame >= loopEnd)
                    next = loopStart;
                else if (next >= sound.frames)
                    next = frame;
                const float t = static_cast<float>(position - frame);
                if (mixing)
                {
                    for (int c = 0; c < sourceChannels; ++c)
                    {
                        const float value = SampleAt(sound, frame, c) * (1.0f - t) + SampleAt(sound, next, c) * t;
                        for (int o = 0; o < outputs; ++o)
                            mix[f * static_cast<uint32_t>(outputs) + static_cast<uint32_t>(o)] += value * sourceGains[c][o];
                    }
                }
                position += step;
                ++f;
            }
            // Stored for virtual channels as well, since the loop above ran for them without
            // mixing.
            channel->position = position;
            if (finished)
                endsHere = true;
        }
        if (ownDSPs || sending)
        {
            // Each unit reads the mix and its output is copied back over it, so the next unit
            // works on the result. The whole block is passed, including silent frames before the
            // start or after the end.
            for (DSPImpl* dsp : channel->dsps)
            {
                if (!dsp->active || dsp->bypass || dsp->description.read == nullptr || !dsp->scratch.Resize(blockSize))
                    continue;
                dsp->description.read(&dsp->state, mix, dsp->scratch.Data(), length, outputs, outputs);
                std::memcpy(mix, dsp->scratch.Data(), blockSize * sizeof(float));
            }
            // The group's buffer was checked when ownDSPs and sending were decided, so it is not
            // null here.
            for (size_t i = 0; i < blockSize; ++i)
                groupMix[i] += mix[i];
            if (sending)
                for (size_t r = 0; r < std::min<size_t>(reverbs.size(), std::size(sends)); ++r)
                {
                    if (sends[r] <= 0.0f)
                        continue;
                    float* input = reverbs[r]->input.Data();
                    // The send is taken after the channel's volume and units, so a quieter channel
                    // also sends less.
                    for (size_t i = 0; i < blockSize; ++i)
                        input[i] += mix[i] * sends[r];
                    reverbs[r]->sent = true;
                }
        }
        if (endsHere)
        {
            // The mixer only sets flags and leaves the callback to Update, so no application code
            // for the end runs inside the mix.
            channel->live = false;
            channel->endPending = true;
        }
        else if (pausesHere)
        {
            // The pause time is cleared after use. It would lie in the past on resuming, and the
            // channel would stop again at once.
            channel->paused = true;
            channel->delayHigh[kDelayDSPClockPause] = 0;
            channel->delayLow[kDelayDSPClockPause] = 0;
        }
    }
    // Removed after the loop has finished; ended channels live on in the pool until their end is
    // delivered.
    playing.erase(std::remove_if(playing.begin(), playing.end(), [](const ChannelImpl* c) { return !c->live; }), playing.end());

    // Groups from the leaves up: the group's DSP units run over its mix,
    // which then joins the parent's at the group's volume.
    std::vector<ChannelGroupImpl*> postOrder;
    // A walk with its own stack, where each entry remembers the next child to visit. A group is
    // added after its children, so its mix is complete before it is passed up. A group A with
    // child A1, beside B, gives A1, A, B, master.
    std::vector<std::pair<ChannelGroupImpl*, size_t>> stack{{master, 0}};
    while (!stack.empty())
    {
        auto& [group, next] = stack.back();
        if (next < group->children.size())
        {
            // The index is advanced before the push, because growing the stack can move its
            // entries and leave the reference to next dangling.
            ChannelGroupImpl* child = group->children[next++];
            stack.push_back({child, 0});
            continue;
        }
        postOrder.push_back(group);
        stack.pop_back();
    }
    for (ChannelGroupImpl* group : postOrder)
    {
        float* mix = group->mix.Data();
        // An inactive head stops the group: nothing of it is processed or heard.
        if (mix == nullptr || (group->head != nullptr && !group->head->active))
            continue;
        // The reverbs' tails join the master's mix ahead of its units, so
        // they pass through the master's chain.
        if (group == master)
            for (ReverbImpl* reverb : reverbs)
                if (reverb->active)
                    reverb->Process(mix, length, outputs, sampleRate);
        // Units connected to the group's head join its mix.
        if (group->head != nullptr)
            for (const DSPImpl::Connection& input : group->head->inputs)
                if (const float* output = ProcessDSP(*input.unit, blockSize))
                    for (size_t i = 0; i < blockSize; ++i)
                        mix[i] += output[i] * input.mix;
        for (DSPImpl* dsp : group->dsps)
        {
            // What a unit passes on: its output (its input when it does not
            // run) at its output connection's mix, plus its input at the dry
            // connection's.
            const bool runs = dsp->active && !dsp->bypass && dsp->description.read != nullptr;
            const bool mixed = dsp->wet.mix != 1.0f || dsp->hasDry;
            // Nothing to do for a unit that neither runs nor changes the level: the mix goes on to
            // the next unit as it is.
            if ((!runs && !mixed) || !dsp->scratch.Resize(blockSize))
                continue;
            if (runs)
                dsp->description.read(&dsp->state, mix, dsp->scratch.Data(), length, outputs, outputs);
            else
                std::memcpy(dsp->scratch.Data(), mix, blockSize * sizeof(float));
            const float* processed = dsp->scratch.Data();
            if (!mixed)
                std::memcpy(mix, processed, blockSize * sizeof(float));
            else
            {
                // A wet level of 0.5 with a dry level of 1 adds the processed signal at half
                // strength to the full input. The unmixed input is still in mix here, which is why
                // the unit writes to a buffer of its own.
                const float wet = dsp->wet.mix;
                const float dry = dsp->hasDry ? dsp->dry.mix : 0.0f;
                for (size_t i = 0; i < blockSize; ++i)
                    mix[i] = processed[i] * wet + mix[i] * dry;
            }
        }
        // The volume is applied after the group's units, and a muted group's units keep running.
        const float gain = group->mute ? 0.0f : group->volume;
        float* out = group->parent != nullptr ? group->parent->mix.Data() : lastBlock.Data();
        if (out == nullptr)
            continue;
        // Children add to their parent's mix, which was cleared at the start. The master has no
        // parent and overwrites lastBlock, so that buffer needs no clearing.
        if (group->parent != nullptr)
            for (size_t i = 0; i < blockSize; ++i)
                out[i] += mix[i] * gain;
        else
            for (size_t i = 0; i < blockSize; ++i)
                out[i] = mix[i] * gain;
    }
    AdvanceSyntheticRecordings(length);
    // Last of all, because the delays and the once-per-block test in ProcessDSP compare with the
    // clock of the block being mixed.
    clock = blockEnd;
}
} // namespace audiokit
