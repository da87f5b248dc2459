/*
 * Checks AudioClips made at run time: script clips from CreateUserSound, web clips from
 * InitFromStream, and the static callbacks through which the kit reads a download. The downloads
 * are fakes that stand in for the network, one moved on by hand and one fed by a thread. A clip
 * finds its download through the stream's name, which carries the object's address, and holds a
 * reference to it while it lives. Downloads are locals of the test body, so clips that use them
 * must be destroyed before the body ends. Messages are counted by exact text.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Host/AudioKit/AudioKit.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Modules/Audio/Clips/AudioClip.h"
#include "Modules/Audio/Clips/WWWStream.h"
#include "Modules/Audio/Manager/AudioManager.h"
#include "Modules/Audio/Manager/AudioModule.h"
#include "Modules/Audio/Sound/SoundManager.h"
#include "Modules/Audio/Tests/AudioTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
// Compared as a whole message, so the 500 in the text ties it to the 500 Hz case below.
constexpr const char* kCapText = "Cannot create an AudioClip with a sample frequency less than 1000 Hz (input: 500); frequency capped to 1000 Hz";
constexpr const char* kTrackerStreamText =
    "Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded before they can play.";

// A download the test feeds by hand: the bytes arrive as it says.
class TestDownload final : public IWWWStream
{
public:
    // The name starts with this object's address, and StreamOpenCallback is given nothing but that
    // name to find the stream again. The object must therefore stay where it was built.
    explicit TestDownload(std::vector<uint8_t> bytes, const char* url) : m_Bytes(std::move(bytes))
    {
        char name[256];
        std::snprintf(name, sizeof(name), "0x%p: %s", static_cast<void*>(this), url);
        m_Name = name;
    }
    // References are counted but never delete the object, which lives on the test's stack. The
    // count starts at 1 for the test itself, so 2 means that one clip holds the download.
    void AddRef() override { ++references; }
    void Release() override { --references; }
    bool IsAborted() const override { return aborted; }
    // An exact comparison: a test must not set downloaded above the byte count, or the download
    // would never be done. An abort is reported separately and does not make it done.
    bool IsDone() const override { return downloaded == m_Bytes.size(); }
    void LockData() override { m_Lock.lock(); }
    void UnlockData() override { m_Lock.unlock(); }
    const uint8_t* GetData() const override { return m_Bytes.data(); }
    uint32_t GetDownloadedBytes() const override { return downloaded; }
    // With no bytes at all the division would be 0 / 0, so an empty download reports itself
    // complete.
    float GetProgress() const override { return m_Bytes.empty() ? 1.0f : float(downloaded) / float(m_Bytes.size()); }
    bool IsReadyToOpen() const override { return IsDone() || sizeKnown; }
    bool AreHeadersDone() const override { return sizeKnown; }
    // Reports 0 until the size is known or everything has arrived, as a server that sends no
    // length would leave it.
    uint32_t GetTotalSize() const override { return sizeKnown || IsDone() ? static_cast<uint32_t>(m_Bytes.size()) : 0; }
    const char* GetName() const override { return m_Name.c_str(); }

    void Complete() { downloaded = static_cast<uint32_t>(m_Bytes.size()); }

    int references = 1;
    uint32_t downloaded = 0;
    bool aborted = false;
    bool sizeKnown = false;

private:
    std::vector<uint8_t> m_Bytes;
    std::string m_Name;
    std::mutex m_Lock;
};

// Clips made at run time over an audio manager started on the memory
// output (no managed runtime: script clips have no callbacks to call).
class AudioRuntimeClipTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAudioClassesForTests();
        static const bool ready = []
        {
            if (!managed::IsRuntimeInitialized())
                managed::InitializeRuntime();
            InstallScriptingObjectHandles();
            return true;
        }();
        (void)ready;
        // The override of the output was set up with the fixture's members, before SetUp runs, so
        // this manager starts on m_Output.
        m_Manager = CreateObjectFromCode<AudioManager>();
        m_Manager->AwakeAfterLoad(kAwakeCreated);
        ASSERT_NE(GetSoundManager(), nullptr);
    }
    void TearDown() override
    {
        // Clips go before the manager whose system made their sounds.
        DestroyClips();
        Object::DeleteInstance(m_Manager);
    }
    // Before the test's downloads go.
    void DestroyClips()
    {
        // TearDown runs after the test body's locals are gone, too late for a clip that must still
        // release its download. Tests with such clips call this themselves; the list is then empty
        // and the call from TearDown has nothing left to delete.
        for (AudioClip* clip : m_Clips)
            Object::DeleteInstance(clip);
        m_Clips.clear();
    }

    AudioClip& NewClip()
    {
        // The list holds pointers, so a returned reference stays valid when later clips make the
        // vector grow.
        m_Clips.push_back(CreateObjectFromCode<AudioClip>());
        return *m_Clips.back();
    }

    int CountOf(const char* text) const
    {
        int count = 0;
        for (const std::string& message : m_Log.Messages())
            count += message == text ? 1 : 0;
        return count;
    }

    static audiokit::Sound* KitSound(const AudioClip& clip)
    {
        // Null both for a clip without an instance and for an instance whose sound was not
        // created, so tests can use it as the sign of a failed open.
        SoundHandle::Instance* instance = clip.GetSound().GetInstance();
        return instance != nullptr ? instance->m_Sound : nullptr;
    }

    MemoryOutput m_Output;
    Seam<AudioOutputServices>::ScopedOverride m_OutputSeam{&m_Output};
    LogCapture m_Log;
    AudioManager* m_Manager = nullptr;
    std::vector<AudioClip*> m_Clips;
};

TEST_F(AudioRuntimeClipTest, AScriptClipCapsItsFrequencyAndOpensAsAStreamOrASample)
{
    struct Case
    {
        int32_t frequency;
        bool stream;
        int32_t expectedFrequency;
        uint32_t mode;
        int capMessages;
    };
    // 500 Hz is raised to 1000 with one message; 44100 passes unchanged and silently. The expected
    // mode depends on the stream flag and not on the frequency.
    const Case cases[] = {
        {500, true, 1000, 0x4D2, 1},
        {44100, true, 44100, 0x4D2, 0},
        {44100, false, 44100, 0x552, 0},
    };
    for (const Case& c : cases)
    {
        // The log keeps growing over the cases, so each one compares the count before and after
        // its own call.
        const int capsBefore = CountOf(kCapText);
        AudioClip& clip = NewClip();
        ASSERT_TRUE(clip.CreateUserSound("Tone", 1000, 2, c.frequency, c.stream));
        EXPECT_EQ(CountOf(kCapText) - capsBefore, c.capMessages);
        EXPECT_STREQ(clip.GetName(), "Tone");
        EXPECT_EQ(clip.GetBitsPerSample(), 32);
        ASSERT_NE(clip.GetLegacyData(), nullptr);
        EXPECT_TRUE(clip.GetLegacyData()->userPCM);
        EXPECT_EQ(clip.GetLegacyData()->sampleFormat, audiokit::kFormatPCMFloat);
        audiokit::Sound* sound = KitSound(clip);
        ASSERT_NE(sound, nullptr);
        uint32_t bytes = 0, mode = 0;
        sound->GetLength(&bytes, audiokit::kTimePCMBytes);
        sound->GetMode(&mode);
        // 1000 frames x 2 channels x 4 bytes per float is 8000, whatever the frequency.
        EXPECT_EQ(bytes, 8000u);
        EXPECT_EQ(mode, c.mode);
        // The length follows the capped rate: 1000 frames last 1 s at 1000 Hz and about 22.7 ms at
        // 44100 Hz, where rounding to a millisecond stays inside the tolerance.
        EXPECT_EQ(clip.GetFrequency(), c.expectedFrequency);
        // Whole milliseconds.
        EXPECT_NEAR(clip.GetLengthSec(), 1000.0f / float(c.expectedFrequency), 1e-3f);
        EXPECT_TRUE(clip.IsReadyToPlay());
    }
}

TEST_F(AudioRuntimeClipTest, WithAudioDisabledNoScriptOrWebClipIsMade)
{
    // Disabled after the manager has started, so the refusal does not depend on the system being
    // absent.
    m_Manager->SetDisableAudio(true);
    AudioClip& clip = NewClip();
    EXPECT_FALSE(clip.CreateUserSound("Tone", 100, 1, 44100, false));
    EXPECT_TRUE(clip.GetSound().IsNull());
    EXPECT_FALSE(clip.IsReadyToPlay());
}

TEST_F(AudioRuntimeClipTest, TheURLsLastPathElementGivesTheSoundType)
{
    // Letter case is ignored. A query string is not cut off, so "x.ogg?raw" has no known
    // extension, and a dot in a directory, as in "dir.v2/track", does not count. 0 means that no
    // type was found.
    const struct
    {
        const char* url;
        int32_t type;
    } cases[] = {
        {"http://host/a/b.MP3", audiokit::kSoundMPEG},
        {"http://host/x.ogg?raw", 0},
        {"http://host/dir.v2/track", 0},
        {"song.wav", audiokit::kSoundWAV},
        {"a.Mp2", audiokit::kSoundMPEG},
        {"m.it", audiokit::kSoundIT},
        {"m.xm", audiokit::kSoundXM},
        {"m.s3m", audiokit::kSoundS3M},
        {"m.MOD", audiokit::kSoundMOD},
        {"m.flac", 0},
        {"noextension", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AudioClip::SoundTypeFromURL(c.url), c.type) << c.url;

    // Untyped: the URL message, and the module's creation leaves no clip.
    TestDownload download(ConstantWav(100, 1000), "http://host/dir.v2/track");
    const std::string message = "Unable to determine the audio type from the URL (http://host/dir.v2/track). Please specify the type.";
    AudioClip& clip = NewClip();
    // A type of 0 leaves the choice to the URL. The refusal must leave the reference count at 1,
    // as the clip has no further use for the download.
    EXPECT_FALSE(clip.InitFromStream(&download, "http://host/dir.v2/track", false, false, 0));
    EXPECT_EQ(CountOf(message.c_str()), 1);
    EXPECT_EQ(download.references, 1);
    DestroyClips();
    AudioModule::Create();
    ASSERT_NE(GetAudioInterface(), nullptr);
    // The module deletes the clip whose initialisation failed and answers null, so a caller never
    // receives a clip without a source.
    EXPECT_EQ(GetAudioInterface()->CreateAudioClipFromStream(&download, "http://host/x.ogg?raw", false, false, 0), nullptr);
    EXPECT_EQ(CountOf("Unable to determine the audio type from the URL (http://host/x.ogg?raw). Please specify the type."), 1);
    AudioModule::Destroy();
}

TEST_F(AudioRuntimeClipTest, ATrackerDownloadIsRefusedOnlyWhenItStreams)
{
    // The bytes are a WAV file and none are marked as arrived. The refusal and the sound type
    // below thus come from the URL's extension, not from the contents.
    TestDownload download(ConstantWav(100, 1000), "http://host/song.xm");
    AudioClip& streamed = NewClip();
    EXPECT_FALSE(streamed.InitFromStream(&download, "http://host/song.xm", true, false, 0));
    EXPECT_EQ(CountOf(kTrackerStreamText), 1);
    AudioClip& whole = NewClip();
    EXPECT_TRUE(whole.InitFromStream(&download, "http://host/song.xm", false, false, 0));
    EXPECT_EQ(whole.GetLegacyData()->soundType, audiokit::kSoundXM);
    // The second reference belongs to the clip that was accepted; the refused one holds none.
    EXPECT_EQ(download.references, 2);
    EXPECT_EQ(CountOf(kTrackerStreamText), 1);
    DestroyClips();
    EXPECT_EQ(download.references, 1);
}

TEST_F(AudioRuntimeClipTest, AWebClipGetsItsSoundOnceItsDownloadIsComplete)
{
    // 4410 frames give the 0.1 s expected below, which corresponds to 44100 Hz.
    TestDownload download(ConstantWav(4410, 8000), "http://host/clip.wav");
    // Part of the file is there, so the clip accepts the download but has to wait with opening it.
    download.downloaded = 100;
    AudioClip& clip = NewClip();
    ASSERT_TRUE(clip.InitFromStream(&download, "http://host/clip.wav", false, false, 0));
    EXPECT_EQ(download.references, 2);
    EXPECT_TRUE(clip.GetSound().IsNull());
    EXPECT_FALSE(clip.IsReadyToPlay());
    EXPECT_EQ(clip.GetLegacyData()->openState, 3);

    download.Complete();
    // This query does the opening. Complete only moves a counter and tells the clip nothing, so
    // the sound appears when the clip is next asked whether it is ready.
    EXPECT_TRUE(clip.IsReadyToPlay());
    EXPECT_EQ(clip.GetLegacyData()->openState, 0);
    ASSERT_NE(KitSound(clip), nullptr);
    EXPECT_NEAR(clip.GetLengthSec(), 0.1f, 1e-3f);
    // Ready now: no second open.
    const SoundHandle::Instance* instance = clip.GetSound().GetInstance();
    EXPECT_TRUE(clip.IsReadyToPlay());
    EXPECT_EQ(clip.GetSound().GetInstance(), instance);

    // Destroying the clip lets its download go.
    m_Clips.pop_back();
    // The entry was taken off the list first, so TearDown does not delete the clip a second time.
    // The reference is still good, because only the pointer was removed.
    Object::DeleteInstance(&clip);
    EXPECT_EQ(download.references, 1);
}

// A download whose bytes arrive from another thread, a block every
// millisecond or two.
class ArrivingDownload final : public IWWWStream
{
public:
    // `first` bytes are there from the start; Start launches the thread that delivers the rest.
    ArrivingDownload(std::vector<uint8_t> bytes, uint32_t first) : m_Bytes(std::move(bytes)), m_Downloaded(first)
    {
        char name[256];
        std::snprintf(name, sizeof(name), "0x%p: http://host/arriving.wav", static_cast<void*>(this));
        m_Name = name;
    }
    // Destroying a std::thread that is still joinable terminates the process, so the feeder is
    // joined even when a test leaves early through a failed assertion.
    ~ArrivingDownload() { Stop(); }
    // Lifetime is not counted here: the enclosing scope owns the download and has to outlast its
    // clips.
    void AddRef() override {}
    void Release() override {}
    bool IsAborted() const override { return m_Aborted.load(); }
    bool IsDone() const override { return m_Downloaded.load() == m_Bytes.size(); }
    void LockData() override { m_Lock.lock(); }
    void UnlockData() override { m_Lock.unlock(); }
    const uint8_t* GetData() const override { return m_Bytes.data(); }
    uint32_t GetDownloadedBytes() const override { return m_Downloaded.load(); }
    float GetProgress() const override { return float(m_Downloaded.load()) / float(m_Bytes.size()); }
    bool IsReadyToOpen() const override { return true; }
    bool AreHeadersDone() const override { return true; }
    uint32_t GetTotalSize() const override { return static_cast<uint32_t>(m_Bytes.size()); }
    const char* GetName() const override { return m_Name.c_str(); }

    // Delivers block bytes at a time; after abortAt bytes (when given) the
    // download is aborted instead.
    void Start(uint32_t block, uint32_t abortAt = 0)
    {
        m_Feeder = std::thread(
            [this, block, abortAt]
            {
                while (!m_Stopping.load() && !IsDone())
                {
                    // Sleeping before taking the lock leaves a reader time to get it between
                    // blocks.
                    std::this_thread::sleep_for(std::chrono::microseconds(1500));
                    // The count and the abort flag change under the lock that LockData takes, so
                    // neither moves while a reader holds the data.
                    std::lock_guard<std::mutex> guard(m_Lock);
                    // Checked before a block is added. From 1000 bytes in steps of 2048, 19 blocks
                    // give 39912 and 20 give 41960, so a limit of 40000 aborts at 41960. The file
                    // must be longer than that, or the loop ends as done first.
                    if (abortAt != 0 && m_Downloaded.load() >= abortAt)
                    {
                        m_Aborted = true;
                        return;
                    }
                    // The last block is cut to the file's size; IsDone compares for equality, so
                    // overshooting would keep the loop running.
                    m_Downloaded = std::min<uint32_t>(m_Downloaded.load() + block, static_cast<uint32_t>(m_Bytes.size()));
                }
            });
    }
    // Can be called again, as the destructor does after a test's own call: a joined thread is no
    // longer joinable. At most one more block arrives after the flag is set.
    void Stop()
    {
        m_Stopping = true;
        if (m_Feeder.joinable())
            m_Feeder.join();
    }

private:
    std::vector<uint8_t> m_Bytes;
    std::atomic<uint32_t> m_Downloaded;
    std::atomic<bool> m_Aborted{false};
    std::atomic<bool> m_Stopping{false};
    std::string m_Name;
    std::mutex m_Lock;
    std::thread m_Feeder;
};

// A web clip streamed while its download runs opens over the bytes as they
// arrive: its first seek (to the file's start, inside what has come) works
// and the kit waits for the rest instead of taking the download's edge for
// the file's end. An aborted download still fails the open.
TEST_F(AudioRuntimeClipTest, AWebClipStreamedWhileItsDownloadRunsOpensAsItsBytesArrive)
{
    constexpr uint32_t kFrames = 22050;
    {
        ArrivingDownload download(ConstantWav(kFrames, 8000), 1000);
        download.Start(2048);
        AudioClip& clip = NewClip();
        // The feeder is stopped right after this call, so the finished download checked below
        // shows that the open waited for the bytes to arrive instead of returning early.
        ASSERT_TRUE(clip.InitFromStream(&download, "http://host/arriving.wav", true, false, 0));
        download.Stop();
        ASSERT_NE(KitSound(clip), nullptr) << "no sound: " << (m_Log.Messages().empty() ? "" : m_Log.Messages().back());
        EXPECT_TRUE(download.IsDone());
        EXPECT_EQ(clip.GetLegacyData()->openState, 0);
        EXPECT_TRUE(clip.IsReadyToPlay());
        uint32_t frames = 0;
        EXPECT_EQ(KitSound(clip)->GetLength(&frames, audiokit::kTimePCM), audiokit::kOk);
        EXPECT_EQ(frames, kFrames);
        EXPECT_TRUE(m_Log.Messages().empty()) << m_Log.Messages().front();
        // The download ends with this scope, so the clip has to go first.
        DestroyClips();
    }
    {
        ArrivingDownload download(ConstantWav(kFrames, 8000), 1000);
        download.Start(2048, 40000);
        AudioClip& clip = NewClip();
        // Returns true although the download aborts on the way: the failure shows in the missing
        // sound and in IsReadyToPlay, not in this result.
        ASSERT_TRUE(clip.InitFromStream(&download, "http://host/arriving.wav", true, false, 0));
        download.Stop();
        EXPECT_TRUE(download.IsAborted());
        EXPECT_EQ(KitSound(clip), nullptr);
        EXPECT_FALSE(clip.IsReadyToPlay());
        DestroyClips();
    }
}

TEST_F(AudioRuntimeClipTest, TheFileCallbacksReadOnlyWhatHasArrived)
{
    TestDownload download(std::vector<uint8_t>(1000, 7), "http://host/clip.wav");
    // With the size known the stream can be opened before it completes, and the open reports the
    // full 1000 bytes, not the 300 that have arrived.
    download.sizeKnown = true;
    download.downloaded = 300;
    uint32_t size = 0;
    void* handle = nullptr;
    ASSERT_EQ(AudioClip::StreamOpenCallback(download.GetName(), &size, &handle, nullptr), 0);
    EXPECT_EQ(size, 1000u);

    uint8_t buffer[512] = {};
    uint32_t read = 0;
    // Asking for 512 with 300 there is a short read that succeeds, and it leaves the position at
    // 300, the edge of what has arrived.
    EXPECT_EQ(AudioClip::StreamReadCallback(handle, buffer, 512, &read, nullptr), 0);
    EXPECT_EQ(read, 300u);
    EXPECT_EQ(buffer[299], 7);
    // At the edge of the running download nothing has come yet: not ready,
    // not a read of no bytes (which says the file ends there).
    EXPECT_EQ(AudioClip::StreamReadCallback(handle, buffer, 10, &read, nullptr), audiokit::kErrNotReady);
    EXPECT_EQ(read, 0u);
    // A seek inside what has arrived works before the download completes;
    // past it the position cannot be reached yet.
    EXPECT_EQ(AudioClip::StreamSeekCallback(handle, 0, nullptr), 0);
    EXPECT_EQ(AudioClip::StreamReadCallback(handle, buffer, 10, &read, nullptr), 0);
    EXPECT_EQ(read, 10u);
    // The edge itself can be reached: with 300 bytes there, 300 is accepted and 301 is not.
    EXPECT_EQ(AudioClip::StreamSeekCallback(handle, 301, nullptr), 20);
    EXPECT_EQ(AudioClip::StreamSeekCallback(handle, 300, nullptr), 0);
    // Now the position, 300, lies beyond the arrived count, 200. The read must answer not ready;
    // an unsigned 200 - 300 would otherwise look like a huge number of available bytes.
    download.downloaded = 200;
    EXPECT_EQ(AudioClip::StreamReadCallback(handle, buffer, 10, &read, nullptr), audiokit::kErrNotReady);
    // The same read at the same position now reports the end of the file, so a kit that was
    // waiting for more data stops waiting.
    download.aborted = true;
    EXPECT_EQ(AudioClip::StreamReadCallback(handle, buffer, 10, &read, nullptr), audiokit::kErrFileEOF);
    download.aborted = false;
    download.Complete();
    // Once the download is complete a seek past the end gets the end-of-file error, not the result
    // for bytes that have yet to come.
    EXPECT_EQ(AudioClip::StreamSeekCallback(handle, 1001, nullptr), audiokit::kErrFileEOF);
    EXPECT_EQ(AudioClip::StreamSeekCallback(handle, 990, nullptr), 0);
    EXPECT_EQ(AudioClip::StreamReadCallback(handle, buffer, 512, &read, nullptr), 0);
    // From 990 just 10 of the 1000 bytes remain, so the read is short but succeeds; the next one
    // starts at the end and reports it.
    EXPECT_EQ(read, 10u);
    EXPECT_EQ(AudioClip::StreamReadCallback(handle, buffer, 512, &read, nullptr), audiokit::kErrFileEOF);
    EXPECT_EQ(AudioClip::StreamCloseCallback(handle, nullptr), 0);

    // Null arguments and a name without an address.
    EXPECT_EQ(AudioClip::StreamReadCallback(nullptr, buffer, 1, &read, nullptr), audiokit::kErrInvalidParam);
    EXPECT_EQ(AudioClip::StreamSeekCallback(nullptr, 0, nullptr), audiokit::kErrInvalidParam);
    EXPECT_EQ(AudioClip::StreamOpenCallback("stream", &size, &handle, nullptr), audiokit::kErrInvalidParam);
    EXPECT_EQ(CountOf("Error obtaining IWWWStream from formatted string: stream"), 1);
    download.aborted = true;
    EXPECT_EQ(AudioClip::StreamOpenCallback(download.GetName(), &size, &handle, nullptr), audiokit::kErrFileEOF);
}

TEST_F(AudioRuntimeClipTest, APCMCallbackOfAClipWithoutRunTimeDataReadsNothing)
{
    // A kit user sound whose clip is a loaded clip: the sample pulls all its
    // bytes at creation through the script clips' read callback (the script
    // buffers exist, as they do once any script clip was made).
    m_Manager->GetScriptBuffers();
    // CreateUserSound and InitFromStream are not called on this clip, so it has no run-time data
    // for the callback to use.
    AudioClip& clip = NewClip();
    audiokit::CreateSoundInfo info{};
    info.size = sizeof(info);
    // A length in bytes: 64 is 16 mono float samples, few enough to be pulled in one callback,
    // hence the single message expected below.
    info.length = 64;
    info.numChannels = 1;
    info.defaultFrequency = 44100;
    // The lambda casts the clip callback's result to the kit's type. It captures nothing, so it
    // can convert to a plain function pointer.
    info.format = audiokit::kFormatPCMFloat;
    info.pcmReadCallback = [](audiokit::Sound* sound, void* data, uint32_t length)
    { return static_cast<audiokit::Result>(AudioClip::ScriptPCMReadCallback(sound, data, length)); };
    SoundHandle sound;
    GetSoundManager()->CreateSoundInternal("Loaded", 0x552, &info, sound, 0, &clip);
    const std::string text = "Trying to call static FMOD_RESULT AudioClip::ScriptPCMReadCallback(FMOD_SOUND *, void *, unsigned int) on "
                             "non-legacy AudioClip!";
    EXPECT_EQ(CountOf(text.c_str()), 1);
    // A sound whose user data is no sound instance.
    EXPECT_EQ(AudioClip::ScriptPCMReadCallback(nullptr, nullptr, 0), audiokit::kErrFileEOF);
    EXPECT_EQ(AudioClip::ScriptPCMSetPositionCallback(nullptr, 0, 0, 0), 20);
}
} // namespace
