/*
 * Checks that a finished local download can be turned into engine objects that work. One test
 * encodes a picture, writes it as a file, downloads it into a texture and compares size and
 * pixels; the other makes a clip from a sound file, plays it on a source and measures the mixed
 * output. The fixture supplies the folder, job queues, request manager and a recording graphics
 * device, while the sound test builds and removes its own audio manager. Everything made has to be
 * destroyed in reverse order of its use.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "Host/AudioKit/AudioKit.h"
#include "Host/ManagedRuntime/New.h"
#include "Modules/Audio/Clips/AudioClip.h"
#include "Modules/Audio/Manager/AudioModule.h"
#include "Modules/Audio/Sources/AudioSource.h"
#include "Modules/Audio/Tests/AudioTestSupport.h"
#include "Modules/VeltoWebRequest/VeltoWebRequest.bindings.h"
#include "Modules/VeltoWebRequest/VeltoWebRequestManager.h"
#include "Modules/VeltoWebRequestAudio/Public/WebRequestAudioModule.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/File/Tests/FileTestSupport.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/ScriptingApiServices.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/GraphicsFormatSupport.h"
#include "ScriptingApi/Core/ImageConversion.h"
#include "ScriptingApi/VeltoWebRequestWWW/Tests/WWWTestSupport.h"
#include "ScriptingApi/VeltoWebRequestWWW/WWWModule.h"

namespace
{
namespace ve = VeltoEngine;
using managed::Ref;
using managed::String;

// Local downloads whose bodies become engine objects: a texture over a
// recording graphics device, a clip over an audio manager on the memory
// output.
class WWWMediaTest : public FileTestFolder
{
protected:
    void SetUp() override
    {
        FileTestFolder::SetUp();
        wwwtest::EnsureWWWApiEnvironment();
        CreateJobQueues(2);
        GetVeltoWebRequestManager().Initialize();
        SetGfxDevice(&m_Device);
        // Sets every capability bit, so the support queries installed below refuse no format,
        // whatever the recording device would report.
        for (uint32_t& bits : GetGraphicsCaps().formatCaps)
            bits = 0xFFFFFFFFu;
        InstallGraphicsFormatSupportQueries();
    }
    void TearDown() override
    {
        // The native textures are deleted while the graphics device is still set. One without a
        // cached native pointer is skipped.
        for (const Ref<ve::Texture2D>& texture : m_Textures)
            if (Object* native = GetCachedNativePointer(texture.Get()))
                Object::DeleteInstance(native);
        m_Textures.clear();
        SetGfxDevice(nullptr);
        GetVeltoWebRequestManager().Shutdown();
        ShutdownJobQueues();
        DestroyJobQueues();
        FileTestFolder::TearDown();
    }
    Ref<ve::Texture2D> NewTexture(int32_t width, int32_t height)
    {
        Ref<ve::Texture2D> texture = managed::New<ve::Texture2D>();
        texture->ConstructWithFormat(width, height, ve::TextureFormat::RGBA32, false);
        // Remembered so that TearDown can delete the native side; dropping the managed reference
        // alone is not relied on for that.
        m_Textures.push_back(texture);
        return texture;
    }
    void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        // Binary mode, so no byte is translated on the way to the file.
        FILE* file = std::fopen(path.c_str(), "wb");
        // A fatal assertion leaves this helper only; the test that called it goes on.
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    static Ref<ve::WWW> Download(const std::string& url)
    {
        Ref<ve::WWW> www = managed::New<ve::WWW>();
        www->Construct(String::Create(url).Get());
        return www;
    }

    // Members are destroyed in reverse order, so the texture references and the device go before
    // the environment and the query override they were used under.
    Seam<ScriptingGraphicsCapsQueries>::ScopedOverride m_CapsQueries;
    ScopedGfxDeviceEnvironment m_Environment;
    RecordingGfxDevice m_Device;
    std::vector<Ref<ve::Texture2D>> m_Textures;
};

TEST_F(WWWMediaTest, ALocalPngLoadsIntoATextureOfItsSize)
{
    Ref<ve::Texture2D> picture = NewTexture(3, 2);
    Ref<managed::Array<ve::Color32>> pixels = managed::NewArray<ve::Color32>(6);
    // Every pixel gets its own red and green. The last one, i = 5, has red 40 * 5 = 200 and green
    // 200 - 30 * 5 = 50, which still fit a byte and are the values checked at the end.
    for (int i = 0; i < 6; ++i)
        (*pixels)[i] = ve::Color32(static_cast<uint8_t>(40 * i), static_cast<uint8_t>(200 - 30 * i), 9, 255);
    picture->SetPixels32(pixels.Get());
    Ref<managed::Array<uint8_t>> png = ve::ImageConversion::EncodeToPNG(picture.Get());
    ASSERT_NE(png.Get(), nullptr);
    WriteBytes(Path("picture.png"), std::vector<uint8_t>(png->begin(), png->end()));

    Ref<ve::WWW> www = Download("file://" + Path("picture.png"));
    // Deliberately a different size: the 3 by 2 result can come only from the downloaded picture.
    Ref<ve::Texture2D> texture = NewTexture(1, 1);
    // No waiting loop is needed, since copying the image waits for a local file.
    www->CopyImageIntoTexture(texture.Get());
    EXPECT_EQ(texture->get_width(), 3);
    EXPECT_EQ(texture->get_height(), 2);
    Ref<managed::Array<ve::Color32>> loaded = texture->GetPixels32();
    ASSERT_EQ(loaded->GetLength(), 6);
    EXPECT_EQ((*loaded)[5].r, 200);
    EXPECT_EQ((*loaded)[5].g, 50);
    www->Dispose();
}

TEST_F(WWWMediaTest, ALocalWavGivesAClipThatPlays)
{
    // Declared before the override that points to it, so it is destroyed after the override has
    // been undone. The override in turn precedes the manager, which then starts on the memory
    // output.
    MemoryOutput output;
    Seam<AudioOutputServices>::ScopedOverride outputSeam{&output};
    Seam<WebRequestAudioClipCreation>::ScopedOverride clips{WebRequestAudioClipCreation{&CreateWebRequestAudioClip}};
    SetIsWorldPlaying(true);
    AudioManager* manager = CreateObjectFromCode<AudioManager>();
    manager->AwakeAfterLoad(kAwakeCreated);
    AudioModule::Create();
    // The length expected below follows from the first argument: 4410 frames at 44100 per second
    // last 0.1 seconds.
    WriteBytes(Path("tone.wav"), ConstantWav(4410, 16384));

    Ref<ve::WWW> www = Download("file://" + Path("tone.wav"));
    // Pumps the main thread's jobs until the download ends or ten seconds pass; the assertion
    // after the loop catches the timeout.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (www->get_keepWaiting() && std::chrono::steady_clock::now() < end)
    {
        GetBackgroundJobQueue()->ExecuteMainThreadJobs();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(www->get_isDone());
    Ref<ve::AudioClip> clip = www->MakeAudioClipDefault();
    ASSERT_TRUE(clip);
    auto* native = static_cast<AudioClip*>(GetCachedNativePointer(clip.Get()));
    ASSERT_NE(native, nullptr);
    EXPECT_TRUE(native->IsReadyToPlay());
    EXPECT_NEAR(native->GetLengthSec(), 0.1f, 1e-3f);

    // The list of component names ends with a null pointer.
    const char* const classes[] = {"Transform", "AudioSource", nullptr};
    GameObject* speaker = CreateGameObjectWithHideFlags("Speaker", false, 0, classes);
    ASSERT_NE(speaker, nullptr);
    AudioSource* source = speaker->QueryComponent<AudioSource>();
    // The clip is assigned before the object is activated. The test never calls a play function,
    // so playback has to start from the activation and the manager's updates.
    source->SetAudioClip(native);
    speaker->Activate();
    manager->Update();
    manager->Update();
    EXPECT_TRUE(source->IsPlaying());
    // Mixes a single block on request, so the result does not depend on real time or on a sound
    // device.
    ASSERT_EQ(audiokit::kOk, manager->GetFMODSystem()->MixBlocks(1));
    const float* samples = nullptr;
    uint32_t frames = 0;
    int channels = 0;
    ASSERT_EQ(audiokit::kOk, manager->GetFMODSystem()->GetMixedBlock(&samples, &frames, &channels));
    float peak = 0.0f;
    // The block is interleaved, so it holds frames * channels samples, and the peak is taken over
    // all channels.
    for (uint32_t i = 0; i < frames * static_cast<uint32_t>(channels); ++i)
        peak = std::max(peak, std::fabs(samples[i]));
    // Silence would give 0; the limit leaves room for the level to drop on its way through the
    // mixer.
    EXPECT_GT(peak, 0.25f) << "the downloaded constant signal";

    // The source goes before the clip it plays, and the clip before the audio module and manager
    // that served it.
    DestroyObjectImmediate(speaker);
    www->Dispose();
    Object::DeleteInstance(native);
    AudioModule::Destroy();
    Object::DeleteInstance(manager);
    SetIsWorldPlaying(false);
}
} // namespace
