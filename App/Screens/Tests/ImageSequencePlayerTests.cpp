/*
 * Drives an image sequence player frame by frame on a virtual clock and checks which image appears
 * in which frame and when the sound starts and stops. Resource loading, unloading and the memory
 * query are replaced by functions that work on one shared global record, while an installed
 * recorder takes the place of the renderer and audio source and tags its entries with the
 * fixture's frame counter. The later tests install no recorder: they run the default outputs, the
 * movie views' audio and the movie kit's clip maker against real engine objects. Those audio tests
 * bring up an audio manager on a memory output and tear it down again themselves.
 */
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "App/Screens/ImageSequencePlayer.h"
#include "App/Screens/ScreensTexts.h"
#include "App/Screens/Tests/ScreensTestSupport.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/New.h"
#include "App/Media/Movies/AudioTrackDecoder.h"
#include "App/Media/Movies/MovieViews.h"
#include "ScriptingApi/Audio/AudioClasses.h"
#include "Modules/Audio/Clips/AudioClip.h"
#include "Modules/Audio/Manager/AudioManager.h"
#include "Modules/Audio/Sources/AudioSource.h"
#include "Modules/Audio/Tests/AudioTestSupport.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingApi/Core/Material.h"
#include "ScriptingApi/Core/Sprite.h"
#include "ScriptingApi/Core/Texture.h"

namespace
{
using managed::Ref;
using Screens::ImageSequencePlayer;
using screenstest::CountOf;
using screenstest::RaisedClass;
namespace texts = Screens::ScreensTexts;

// What the resource folders hold and what reached the engine: the folder
// each load asked for, the unloaded objects, the device's memory.
struct SequenceResources
{
    // Gains one entry per load call, repeats and unknown folders included, so its size counts the
    // loads.
    std::vector<std::string> loads;
    // Holding references keeps the objects alive, so their addresses can still be compared after
    // the player has let them go.
    std::vector<Ref<VeltoEngine::Object>> unloaded;
    // Folder name -> its textures, in the loader's order.
    std::vector<std::pair<std::string, std::vector<Ref<VeltoEngine::Object>>>> folders;
    // Well above the 800 MB at which the lighter folder is still chosen, so tests that leave this
    // alone load from the plain "Intro" path.
    int32_t memoryMegabytes = 2048;
};
// Global because the internal calls below are plain functions with no object of their own to carry
// state. SetUp and TearDown both replace it with a fresh one, so nothing leaks from one test into
// the next.
SequenceResources s_Resources;

// Answers from the first folder whose name matches, so a second folder pushed under the same name
// stays hidden until the list is cleared. The requested type is ignored: entries that are sprites
// or null come back as they are, which the test of non-texture entries relies on.
Ref<managed::ArrayBase> LoadAllDouble(managed::String* path, managed::Object*)
{
    const std::string folder = path != nullptr ? path->ToUTF8().c_str() : "(null)";
    // Recorded before the lookup, so a request for a folder that was never set up is still visible
    // to the test.
    s_Resources.loads.push_back(folder);
    for (const auto& [name, objects] : s_Resources.folders)
        if (name == folder)
        {
            Ref<managed::Array<Ref<VeltoEngine::Object>>> found = managed::NewArray<Ref<VeltoEngine::Object>>(static_cast<int32_t>(objects.size()));
            for (size_t i = 0; i < objects.size(); ++i)
                (*found)[static_cast<int32_t>(i)] = objects[i];
            return found;
        }
    // An unknown folder gives an array of length 0 and not null, which is how the empty folder
    // test gets its case.
    return managed::NewArray<Ref<VeltoEngine::Object>>(0);
}

// Only notes the request and destroys nothing, so a test can compare the noted objects with the
// ones it created.
void UnloadAssetDouble(managed::Object* asset)
{
    s_Resources.unloaded.push_back(Ref<VeltoEngine::Object>(static_cast<VeltoEngine::Object*>(asset)));
}

// Read at call time, so a test can change the memory between two Prepare calls and see the choice
// of folder change.
int32_t PhysicalMemoryDouble()
{
    return s_Resources.memoryMegabytes;
}

// The renderer and audio source of one object, writing down every texture
// shown (null as nullptr) and every audio call, tagged with the frame.
class RecordingOutputs final : public Screens::ImageSequenceOutputs
{
public:
    // Answers true for the expected owner only, so a player that asked about another object would
    // be told that it has no renderer.
    bool HasRenderer(VeltoEngine::GameObject* owner) override { return withRenderer && owner == owner_; }
    VeltoEngine::Bounds RendererBounds(VeltoEngine::GameObject*) override
    {
        return VeltoEngine::Bounds(VeltoEngine::Vector3(0, 0, 0), VeltoEngine::Vector3(2.0f, 0.5f, 0.0f));
    }
    // Called with null as well: showing no image is an entry of its own and is not skipped. The
    // two lists grow together, so equal positions belong to the same call.
    void SetMaterialTexture(VeltoEngine::GameObject*, managed::String* property, VeltoEngine::Texture* texture) override
    {
        properties.push_back(property->ToUTF8().c_str());
        shown.push_back({*frame, texture});
    }
    bool HasAudioSource(VeltoEngine::GameObject* owner) override { return withAudio && owner == owner_; }
    void SetAudioLoop(VeltoEngine::GameObject*, bool value) override { audio.push_back(value ? "loop on" : "loop off"); }
    void SetAudioClip(VeltoEngine::GameObject*, VeltoEngine::Object* clip) override { audio.push_back(clip != nullptr ? "clip" : "no clip"); }
    void PlayAudio(VeltoEngine::GameObject*) override
    {
        // Set by PlayAudio and cleared by StopAudio alone. The recorded sound therefore never runs
        // out by itself, and IsAudioPlaying stays true until the player stops it.
        audioPlaying = true;
        audio.push_back("play@" + std::to_string(*frame));
    }
    void StopAudio(VeltoEngine::GameObject*) override
    {
        audioPlaying = false;
        audio.push_back("stop@" + std::to_string(*frame));
    }
    bool IsAudioPlaying(VeltoEngine::GameObject*) override { return audioPlaying; }

    VeltoEngine::GameObject* owner_ = nullptr;
    // Points at the fixture's counter instead of copying it, so entries carry the frame at the
    // moment of the call, also after a test sets the counter back to 0.
    const int* frame = nullptr;
    bool withRenderer = true;
    bool withAudio = true;
    bool audioPlaying = false;
    std::vector<std::string> properties;
    // Pairs of frame and texture address. The addresses own nothing; the references in the test's
    // folder list are what keep the textures alive.
    std::vector<std::pair<int, VeltoEngine::Texture*>> shown;
    std::vector<std::string> audio;
};

// A player on a quad in front of the main camera, its images in the folder
// "Intro" (and lighter ones in "Intro_small"), the frames run on the
// virtual clock of 1/16 s: the player's update, then the coroutines.
class ImageSequencePlayerTest : public screenstest::ScreensTest
{
protected:
    Seam<Screens::ImageSequenceOutputs>::ScopedOverride m_ImageSequenceOutputsSeam;
    void SetUp() override
    {
        ScreensTest::SetUp();
        // Function-local static, so the registration runs once per process however many tests use
        // the fixture. The registered functions keep no state beyond s_Resources, which is why
        // resetting that record is enough between tests.
        static const bool installed = []
        {
            managed::AddInternalCall("VeltoEngine.Resources::LoadAll(System.String,System.Type)", &LoadAllDouble);
            managed::AddInternalCall("VeltoEngine.Resources::UnloadAsset(VeltoEngine.Object)", &UnloadAssetDouble);
            managed::AddInternalCall("VeltoEngine.SystemInfo::GetPhysicalMemoryMB()", &PhysicalMemoryDouble);
            return true;
        }();
        (void)installed;
        s_Resources = SequenceResources();
        // This position gives the view corner of (4, 3) that the fitting test works from; moving
        // the camera changes the expected scales there.
        GameObject& camera = MakeGameObject("Main", nullptr, Vector3f(4.0f, 3.0f, -10.0f));
        camera.SetTag(TagManager::kMainCameraTag);
        AddCamera(camera);
        m_Quad = &MakeGameObject("Quad");
        m_Player = AddComponent<ImageSequencePlayer>(*m_Quad);
        m_Player->resourcePath = managed::String::Create("Intro");
        // The recorder looks only at whether the clip is null, so a texture object serves as the
        // sound in these tests.
        m_Player->sound = managed::New<VeltoEngine::Texture2D>();
        m_Outputs.owner_ = &ScriptShell(*m_Quad);
        m_Outputs.frame = &m_Frame;
        // Installed last, once the owner and the frame pointer are set, because
        // SetMaterialTexture, PlayAudio and StopAudio dereference that pointer.
        m_ImageSequenceOutputsSeam.Install(&m_Outputs);
    }
    void TearDown() override
    {
        // The global outlives the fixture, so its references to managed objects are dropped here,
        // before the base class tears down.
        s_Resources = SequenceResources();
        ScreensTest::TearDown();
    }
    // Gives the scripting object that wraps a native one. Both the owner check in the recorder and
    // the comparison with ownObject depend on repeated calls for one object giving the same
    // wrapper.
    VeltoEngine::GameObject& ScriptShell(GameObject& object)
    {
        return *managed::Cast<VeltoEngine::GameObject>(GetOrCreateScriptingWrapper(&object).Get());
    }
    // A folder of count textures; returns them.
    std::vector<Ref<VeltoEngine::Object>> Folder(const std::string& name, int count)
    {
        std::vector<Ref<VeltoEngine::Object>> objects;
        for (int i = 0; i < count; ++i)
            objects.push_back(managed::New<VeltoEngine::Texture2D>());
        // The folder list and the returned vector share the same objects, so Shown can find a
        // displayed texture by its address.
        s_Resources.folders.push_back({name, objects});
        return objects;
    }
    // The order matters. Update runs before the coroutine pass, so a wait that ends in the pass of
    // frame 1 is first noticed by the Update of frame 2, which gives one image every two frames.
    // The counter moves last, so all calls made during the first frame are tagged 0.
    void Frame()
    {
        m_Player->Update();
        m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
        EndFrame();
        ++m_Frame;
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Frame();
    }
    // The index in the folder of every texture shown, -1 for none, with the
    // frame it was shown in: "frame:index".
    std::vector<std::string> Shown(const std::vector<Ref<VeltoEngine::Object>>& folder) const
    {
        std::vector<std::string> result;
        for (const auto& [frame, texture] : m_Outputs.shown)
        {
            // Stays -1 for a null texture and equally for one from a different folder, so images
            // left over from an earlier folder would show up as a mismatch.
            int index = -1;
            for (size_t i = 0; i < folder.size(); ++i)
                if (folder[i].Get() == texture)
                    index = static_cast<int>(i);
            result.push_back(std::to_string(frame) + ":" + std::to_string(index));
        }
        return result;
    }

    GameObject* m_Quad = nullptr;
    Ref<ImageSequencePlayer> m_Player;
    RecordingOutputs m_Outputs;
    int m_Frame = 0;
};

TEST_F(ImageSequencePlayerTest, PrepareFitsTheQuadToTheViewAndHandsTheSoundOver)
{
    Folder("Intro", 2);
    m_Player->Prepare();
    // The main camera at (4, 3, -10): the screen's top-right corner at depth 0
    // is the camera's own position; the renderer is 2 x 0.5.
    EXPECT_FLOAT_EQ(m_Player->viewCorner.x, 4.0f);
    EXPECT_FLOAT_EQ(m_Player->viewCorner.y, 3.0f);
    // With the corner at (4, 3) and a renderer of 2 x 0.5, the plain ratios are 4 / 2 = 2 and 3 /
    // 0.5 = 6. The expected x is 1.2 times the first and the expected z is 1.25 times the second,
    // while y stays 1.
    EXPECT_FLOAT_EQ(m_Player->scale.x, 2.4f);
    EXPECT_FLOAT_EQ(m_Player->scale.y, 1.0f);
    EXPECT_FLOAT_EQ(m_Player->scale.z, 7.5f);
    // The same values must have reached the native transform, not just the player's own field.
    const Vector3f scale = m_Quad->GetTransform().GetLocalScale();
    EXPECT_FLOAT_EQ(scale.x, 2.4f);
    EXPECT_FLOAT_EQ(scale.y, 1.0f);
    EXPECT_FLOAT_EQ(scale.z, 7.5f);
    // Prepare turns looping off and then hands the clip over; the list ends there, so no sound has
    // been started yet.
    EXPECT_EQ(m_Outputs.audio, (std::vector<std::string>{"loop off", "clip"}));
    EXPECT_EQ(m_Player->ownObject.Get(), &ScriptShell(*m_Quad));
    // Loading happened at once; nothing plays without play-when-loaded.
    EXPECT_TRUE(m_Player->loaded);
    EXPECT_FALSE(m_Player->playing);
    EXPECT_EQ(m_Player->frames->GetLength(), 2);
    // Three frames would be enough for images in frames 0 and 2 if the player had started on its
    // own.
    Frames(3);
    EXPECT_TRUE(m_Outputs.shown.empty());
}

TEST_F(ImageSequencePlayerTest, TheFolderDependsOnTheDevicesMemory)
{
    struct Case
    {
        int32_t megabytes;
        const char* folder;
    };
    // 800 and 801 sit on both sides of the limit: 800 still takes the lighter folder, 801 the full
    // one. No folder is filled here, since the double records the requested name either way.
    for (const Case& c : {Case{800, "Intro_small"}, Case{801, "Intro"}, Case{256, "Intro_small"}})
    {
        // Cleared for each case, so the comparison also proves that one Prepare makes exactly one
        // load.
        s_Resources.loads.clear();
        s_Resources.memoryMegabytes = c.megabytes;
        m_Player->Prepare();
        EXPECT_EQ(s_Resources.loads, (std::vector<std::string>{c.folder})) << c.megabytes;
    }
}

TEST_F(ImageSequencePlayerTest, TenImagesPlayOnceOneEveryTwoFramesWithTheSoundFromTheSecond)
{
    const auto folder = Folder("Intro", 10);
    m_Player->playWhenLoaded = true;
    m_Player->Prepare();
    EXPECT_TRUE(m_Player->playing);
    // Ten images at two frames each need frames 0 to 19; the remaining four show that nothing
    // follows the last image.
    Frames(24);
    // A step shows an image and waits 1/75 s; the wait ends in the next
    // frame's coroutine pass, so the next image is due a frame later.
    EXPECT_EQ(Shown(folder), (std::vector<std::string>{"0:0", "2:1", "4:2", "6:3", "8:4", "10:5", "12:6", "14:7", "16:8", "18:9"}));
    EXPECT_EQ(m_Outputs.properties.front(), texts::kSequenceTextureProperty);
    // The sound starts as the wait after image 1 ends.
    EXPECT_EQ(m_Outputs.audio, (std::vector<std::string>{"loop off", "clip", "play@3"}));
    // After a run without looping the index rests at the number of images, one past the last, and
    // playing is cleared.
    EXPECT_EQ(m_Player->frameIndex, 10);
    EXPECT_FALSE(m_Player->playing);
}

TEST_F(ImageSequencePlayerTest, LoopingRestartsTheSoundWithTheFirstImage)
{
    const auto folder = Folder("Intro", 3);
    m_Player->loop = true;
    m_Player->playWhenLoaded = true;
    m_Player->Prepare();
    Frames(10);
    // Three images take frames 0 to 5, so the sequence wraps in frame 6, two frames after the last
    // image and with no extra gap.
    EXPECT_EQ(Shown(folder), (std::vector<std::string>{"0:0", "2:1", "4:2", "6:0", "8:1"}));
    // The wrap stops and restarts the sound within frame 6. Image 1's second wait ends in frame 9,
    // yet no further play is expected there while the sound is already running.
    EXPECT_EQ(m_Outputs.audio, (std::vector<std::string>{"loop off", "clip", "play@3", "stop@6", "play@6"}));
}

TEST_F(ImageSequencePlayerTest, PauseKeepsTheImageAndPlayContinuesWithTheNext)
{
    // After three frames image 1 (shown in frame 2) is waiting out its time;
    // after four the wait is over and the next step is due.
    struct Case
    {
        const char* name;
        int framesBeforePause;
        bool rewind;
        std::vector<std::string> shown;
    };
    // The shown lists all resume at frame 7, because the frames before and after the pause always
    // add up to seven. Only the index differs: pausing goes on with image 2, rewinding with image
    // 0.
    const Case cases[] = {
        {"between steps", 4, false, {"0:0", "2:1", "7:2"}},
        {"during a step's wait", 3, false, {"0:0", "2:1", "7:2"}},
        {"rewind during a step's wait", 3, true, {"0:0", "2:1", "7:0"}},
    };
    for (const Case& c : cases)
    {
        // The player and the recorder live through all cases, so the list, the counter and the
        // index are set back before each one. Prepare then loads the new textures, which Shown
        // must be given to find the right indices.
        m_Outputs.shown.clear();
        m_Frame = 0;
        m_Player->Rewind();
        const auto folder = Folder("Intro", 5);
        m_Player->Prepare();
        m_Player->Play();
        Frames(c.framesBeforePause);
        if (c.rewind)
            m_Player->Rewind();
        else
            m_Player->Pause();
        // With a pause after 3 frames, 4 more run here; with a pause after 4, 3 more. A wait still
        // pending at the pause runs out during these frames and must neither show an image nor
        // move a rewound index away from 0.
        Frames(7 - c.framesBeforePause);
        // The index names the next image to show: images 0 and 1 were shown, so it is 2 after a
        // pause.
        EXPECT_EQ(m_Player->frameIndex, c.rewind ? 0 : 2) << c.name;
        EXPECT_FALSE(m_Player->playing) << c.name;
        m_Player->Play();
        Frames(1);
        EXPECT_EQ(Shown(folder), c.shown) << c.name;
        // The last step's wait runs out held.
        m_Player->Pause();
        // Lets the coroutine started in frame 7 finish, so it can't reach into the next case.
        // Pausing first keeps a new step from starting meanwhile.
        Frames(2);
        // Needed because lookups return the first match: a leftover "Intro" would hide the folder
        // the next case adds.
        s_Resources.folders.clear();
    }
}

TEST_F(ImageSequencePlayerTest, UnloadDuringAStepsWaitShowsNoFurtherImage)
{
    Folder("Intro", 4);
    m_Player->playWhenLoaded = true;
    m_Player->Prepare();
    Frame();
    // Image 0 was shown in frame 0 and its wait is still open. Without the unload, images 1 and 2
    // would follow in frames 2 and 4, both within the four frames run next.
    m_Player->Unload();
    Frames(4);
    EXPECT_EQ(m_Outputs.shown.size(), 1u);
    EXPECT_FALSE(m_Player->playing);
}

TEST_F(ImageSequencePlayerTest, RewindThenPlayStartsAgainAfterTheEnd)
{
    const auto folder = Folder("Intro", 2);
    m_Player->Prepare();
    m_Player->Play();
    // Two images occupy frames 0 to 3, so six frames carry the player past its end and leave the
    // counter at 6, the frame in which the replay begins.
    Frames(6);
    EXPECT_EQ(m_Player->frameIndex, 2);
    EXPECT_FALSE(m_Player->playing);
    m_Player->Rewind();
    EXPECT_EQ(m_Player->frameIndex, 0);
    m_Player->Play();
    Frames(1);
    EXPECT_EQ(Shown(folder), (std::vector<std::string>{"0:0", "2:1", "6:0"}));
}

TEST_F(ImageSequencePlayerTest, AnIndexPastTheEndStepsBackAndStopsTheSound)
{
    Folder("Intro", 3);
    m_Player->Prepare();
    // Puts the index beyond the three loaded images. One frame takes it from 5 to 4: it moves back
    // by one, is not clamped to the length, and nothing is shown.
    m_Player->frameIndex = 5;
    m_Player->Play();
    Frame();
    EXPECT_EQ(m_Player->frameIndex, 4);
    EXPECT_FALSE(m_Player->playing);
    EXPECT_TRUE(m_Outputs.shown.empty());
    EXPECT_EQ(m_Outputs.audio.back(), "stop@0");
}

TEST_F(ImageSequencePlayerTest, AnEntryThatIsNoTextureIsShownAsNone)
{
    Ref<VeltoEngine::Object> image = managed::New<VeltoEngine::Texture2D>();
    // A sprite, a texture and a null entry, due in frames 0, 2 and 4. The two that are no texture
    // still use up their turn and reach the output as null.
    s_Resources.folders.push_back({"Intro", {managed::New<VeltoEngine::Sprite>(), image, Ref<VeltoEngine::Object>()}});
    m_Player->playWhenLoaded = true;
    m_Player->Prepare();
    Frames(6);
    ASSERT_EQ(m_Outputs.shown.size(), 3u);
    EXPECT_EQ(m_Outputs.shown[0].second, nullptr);
    EXPECT_EQ(m_Outputs.shown[1].second, image.Get());
    EXPECT_EQ(m_Outputs.shown[2].second, nullptr);
}

TEST_F(ImageSequencePlayerTest, AnEmptyFolderPlaysNothing)
{
    // No folder is set up, so the load yields an array of length 0. Even with play-when-loaded the
    // player must end up stopped and must not touch an image.
    m_Player->playWhenLoaded = true;
    m_Player->Prepare();
    EXPECT_EQ(m_Player->frames->GetLength(), 0);
    Frames(2);
    EXPECT_TRUE(m_Outputs.shown.empty());
    EXPECT_FALSE(m_Player->playing);
}

TEST_F(ImageSequencePlayerTest, ARateOfZeroOrLessLogsEveryFrameAndPlaysNothing)
{
    for (int32_t rate : {0, -3})
    {
        const auto folder = Folder("Intro", 2);
        m_Player->framesPerSecond = rate;
        m_Player->Prepare();
        m_Player->Play();
        // Starts after Prepare and Play, so the count covers just the three frames, and being
        // local to the loop it begins afresh for each rate.
        LogCapture log;
        Frames(3);
        EXPECT_EQ(CountOf(log, texts::kSequenceBadRate, kLogTypeError), 3) << rate;
        EXPECT_TRUE(m_Outputs.shown.empty()) << rate;
        s_Resources.folders.clear();
    }
}

TEST_F(ImageSequencePlayerTest, AnEmptyPathLoadsOnlyOnceAndANamedOneEveryTime)
{
    Folder("Intro", 1);
    m_Player->Prepare();
    m_Player->Prepare();
    // Preparing twice with the same named path asks for the folder twice; being loaded already
    // does not suppress the request.
    EXPECT_EQ(s_Resources.loads.size(), 2u);
    m_Player->resourcePath = managed::String::Create("");
    m_Player->Prepare();
    EXPECT_EQ(s_Resources.loads.size(), 2u);
}

TEST_F(ImageSequencePlayerTest, UnloadStopsAndReleasesEveryImageButKeepsThem)
{
    const auto folder = Folder("Intro", 3);
    m_Player->playWhenLoaded = true;
    m_Player->Prepare();
    Frame();
    m_Player->Unload();
    EXPECT_FALSE(m_Player->playing);
    // The frame counter was raised at the end of frame 0, so a call made between frames carries
    // the number of the coming one, here 1.
    EXPECT_EQ(m_Outputs.audio.back(), "stop@1");
    ASSERT_EQ(s_Resources.unloaded.size(), 3u);
    // The images are released in folder order, and each exactly once given the count of three
    // above.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(s_Resources.unloaded[i].Get(), folder[i].Get());
    // Unloading leaves the array and the loaded flag as they were, so code that looks at them
    // afterwards can't tell from these that the images were released.
    EXPECT_EQ(m_Player->frames->GetLength(), 3);
    EXPECT_TRUE(m_Player->loaded);
}

TEST_F(ImageSequencePlayerTest, MissingPartsRaiseTheNullReferenceFailure)
{
    struct Case
    {
        const char* name;
        bool renderer;
        bool audio;
    };
    // Each case takes away one part and leaves the other, so the failure can be traced to the
    // missing one.
    for (const Case& c : {Case{"no renderer", false, true}, Case{"no audio source", true, false}})
    {
        m_Outputs.withRenderer = c.renderer;
        m_Outputs.withAudio = c.audio;
        EXPECT_EQ(RaisedClass([&] { m_Player->Prepare(); }), "System.NullReferenceException") << c.name;
    }
    // Both parts are given back first, so the next failure comes from the default outputs and not
    // from the recorder's flags.
    m_Outputs.withRenderer = m_Outputs.withAudio = true;
    // The default outputs find no renderer and no audio source on the quad.
    m_ImageSequenceOutputsSeam.Install(nullptr);
    EXPECT_EQ(RaisedClass([&] { m_Player->Prepare(); }), "System.NullReferenceException");
    m_ImageSequenceOutputsSeam.Install(&m_Outputs);
    // Playing before anything was loaded.
    m_Player->Play();
    // The step is advanced by hand inside RaisedClass, so the exception is caught here instead of
    // arising during a frame's coroutine pass.
    EXPECT_EQ(RaisedClass([&] { Ref<managed::IEnumerator> step = m_Player->PlayStep(); step->MoveNext(); }), "System.NullReferenceException");
}

// Installs no recorder, so the output getters hand out the implementations that work on engine
// components.
class ImageSequenceDefaultOutputsTest : public screenstest::ScreensTest
{
protected:
    // Wraps a native object and casts the wrapper to the wanted scripting type. The address
    // comparisons in these tests rely on one wrapper per native object.
    template <class T> static Ref<T> ShellOf(Object* native) { return managed::Cast<T>(GetOrCreateScriptingWrapper(native).Get()); }
};

TEST_F(ImageSequenceDefaultOutputsTest, TheDefaultOutputsReadTheBoundsAndSetTheTextureOfTheRenderersOwnMaterial)
{
    Screens::ImageSequenceOutputs& outputs = Screens::GetImageSequenceOutputs();
    Material* screen = Material::CreateMaterial(nullptr, 0);
    screen->SetName("Screen");
    // The saved texture slot a shader with a main texture would give it.
    screen->GetSavedProperties().m_TexEnvs[FastPropertyName("_MainTex")] = VeltoTexEnv();
    m_Made.push_back(screen->GetInstanceID());
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    m_Made.push_back(mesh->GetInstanceID());
    // The points span 0 to 2 in x and 0 to 4 in z, so the local center is (1, 0, 2). With the
    // object at x = 10 the world bounds expected below are centered at (11, 0, 2) with a size of
    // (2, 0, 4).
    const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 0, 4)};
    mesh->SetVertices(positions, 3);
    const uint32_t triangle[3] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles, true, 0));
    mesh->RecalculateBounds();
    Texture2D* image = CreateObjectFromCode<Texture2D>();
    m_Made.push_back(image->GetInstanceID());

    GameObject& quad = MakeGameObject("Quad", nullptr, Vector3f(10, 0, 0));
    auto* renderer = static_cast<::MeshRenderer*>(AddComponentInternal(quad, TypeOf<::MeshRenderer>(), nullptr));
    renderer->SetMaterialCount(1);
    // The renderer starts out on the shared material; setting a texture later must swap in a copy
    // rather than change this one.
    renderer->SetMaterial(screen->GetInstanceID(), 0);
    static_cast<MeshFilter*>(AddComponentInternal(quad, TypeOf<MeshFilter>(), nullptr))->SetMesh(mesh);
    VeltoEngine::GameObject* owner = ShellOf<VeltoEngine::GameObject>(&quad).Get();
    VeltoEngine::GameObject* bare = ShellOf<VeltoEngine::GameObject>(&MakeGameObject("Bare")).Get();

    EXPECT_TRUE(outputs.HasRenderer(owner));
    EXPECT_FALSE(outputs.HasRenderer(bare));
    // A null owner is answered with false and raises nothing.
    EXPECT_FALSE(outputs.HasRenderer(nullptr));
    const VeltoEngine::Bounds bounds = outputs.RendererBounds(owner);
    const VeltoEngine::Vector3 center = bounds.get_center();
    const VeltoEngine::Vector3 size = bounds.get_size();
    EXPECT_EQ((std::vector<float>{center.x, center.y, center.z}), (std::vector<float>{11.0f, 0.0f, 2.0f}));
    EXPECT_EQ((std::vector<float>{size.x, size.y, size.z}), (std::vector<float>{2.0f, 0.0f, 4.0f}));

    const Ref<managed::String> property = managed::String::Create("_MainTex");
    Ref<VeltoEngine::Texture> shown = ShellOf<VeltoEngine::Texture>(image);
    outputs.SetMaterialTexture(owner, property.Get(), shown.Get());
    // An object without a renderer is passed over quietly; the checks that follow still concern
    // the first object alone.
    outputs.SetMaterialTexture(bare, property.Get(), shown.Get());
    // Has to be read after the texture was set, since that call is what replaces the shared
    // material with the renderer's own copy.
    auto* own = static_cast<Material*>(InstanceIDToObjectIfLoaded(renderer->GetMaterial(0)));
    ASSERT_NE(own, nullptr);
    m_Made.push_back(own->GetInstanceID());
    // The renderer's own copy shows the image; the shared material does not.
    EXPECT_EQ(std::string(own->GetName()), "Screen (Instance)");
    EXPECT_EQ(ShellOf<VeltoEngine::Material>(own)->get_mainTexture().Get(), shown.Get());
    EXPECT_EQ(ShellOf<VeltoEngine::Material>(screen)->get_mainTexture().Get(), nullptr);
    outputs.SetMaterialTexture(owner, property.Get(), nullptr);
    // The second call works on the existing copy: the id is unchanged, so no new material is made
    // for every image shown.
    EXPECT_EQ(renderer->GetMaterial(0), own->GetInstanceID());
    EXPECT_EQ(ShellOf<VeltoEngine::Material>(own)->get_mainTexture().Get(), nullptr);
}

TEST_F(ImageSequenceDefaultOutputsTest, TheDefaultOutputsPlayTheSoundThroughTheObjectsAudioSource)
{
    MemoryOutput output;
    // In place before the manager awakes, so that the sound system starts with this output.
    Seam<AudioOutputServices>::ScopedOverride outputSeam(&output);
    AudioManager* manager = CreateObjectFromCode<AudioManager>();
    manager->AwakeAfterLoad(kAwakeCreated);
    ASSERT_NE(manager->GetFMODSystem(), nullptr);
    const ConstantWavFile wav("/tmp/velto-sequence-XXXXXX", 8000);
    ASSERT_TRUE(wav.IsWritten());
    AudioClip* clip = CreateObjectFromCode<AudioClip>();
    SampleClip::Settings settings = wav.ClipSettings();
    clip->SetSettings(settings);

    Screens::ImageSequenceOutputs& outputs = Screens::GetImageSequenceOutputs();
    GameObject& speaker = MakeGameObject("Speaker");
    auto* source = static_cast<AudioSource*>(AddComponentInternal(speaker, TypeOf<AudioSource>(), nullptr));
    ASSERT_NE(source, nullptr);
    VeltoEngine::GameObject* owner = ShellOf<VeltoEngine::GameObject>(&speaker).Get();
    VeltoEngine::GameObject* bare = ShellOf<VeltoEngine::GameObject>(&MakeGameObject("Bare")).Get();
    EXPECT_TRUE(outputs.HasAudioSource(owner));
    EXPECT_FALSE(outputs.HasAudioSource(bare));
    EXPECT_FALSE(outputs.HasAudioSource(nullptr));

    outputs.SetAudioLoop(owner, true);
    EXPECT_TRUE(source->GetLoop());
    outputs.SetAudioClip(owner, ShellOf<VeltoEngine::Object>(clip).Get());
    EXPECT_EQ(source->GetAudioClip(), clip);
    EXPECT_FALSE(outputs.IsAudioPlaying(owner));
    outputs.PlayAudio(owner);
    // The manager gets one update between the play request and the check, as it would in a running
    // frame.
    manager->Update();
    EXPECT_TRUE(outputs.IsAudioPlaying(owner));
    outputs.StopAudio(owner);
    EXPECT_FALSE(outputs.IsAudioPlaying(owner));
    // Objects without a source are left alone.
    outputs.PlayAudio(bare);
    EXPECT_FALSE(outputs.IsAudioPlaying(bare));

    // The speaker and its source go first, then the clip the source refers to, then the manager.
    // All of it happens while the memory output, a local of this test, still exists.
    DestroyObjectImmediate(&speaker);
    Object::DeleteInstance(clip);
    Object::DeleteInstance(manager);
}
// The movie views' audio (no double installed) is the engine's audio source
// on the view's game object: found or added there, its clip, playing, time
// and mute are the component's own, and the clip's length is the clip's.
TEST_F(ImageSequenceDefaultOutputsTest, TheMovieViewsAudioIsTheObjectsEngineAudioSource)
{
    MemoryOutput output;
    Seam<AudioOutputServices>::ScopedOverride outputSeam(&output);
    AudioManager* manager = CreateObjectFromCode<AudioManager>();
    manager->AwakeAfterLoad(kAwakeCreated);
    ASSERT_NE(manager->GetFMODSystem(), nullptr);
    const ConstantWavFile wav("/tmp/velto-movie-audio-XXXXXX", 8000);
    ASSERT_TRUE(wav.IsWritten());
    AudioClip* clip = CreateObjectFromCode<AudioClip>();
    SampleClip::Settings settings = wav.ClipSettings();
    clip->SetSettings(settings);

    MovieKit::MovieAudioServices& audio = MovieKit::GetMovieAudioServices();
    GameObject& view = MakeGameObject("View");
    VeltoEngine::GameObject* owner = ShellOf<VeltoEngine::GameObject>(&view).Get();
    // Finding does not add: the object stays without a source until AddSource is called.
    EXPECT_FALSE(audio.FindSource(owner)) << "no source yet";
    EXPECT_FALSE(audio.FindSource(nullptr));
    Ref<managed::Object> added = audio.AddSource(owner);
    ASSERT_TRUE(added);
    auto* source = view.QueryComponent<AudioSource>();
    ASSERT_NE(source, nullptr) << "the view's game object has an engine audio source";
    EXPECT_EQ(audio.FindSource(owner).Get(), added.Get());
    // The handle passed around by the movie views is the wrapper of the engine component itself,
    // so changes made on either side are seen on the other.
    EXPECT_EQ(added.Get(), ShellOf<VeltoEngine::Object>(source).Get());

    Ref<VeltoEngine::Object> clipShell = ShellOf<VeltoEngine::Object>(clip);
    audio.SetClip(added.Get(), clipShell.Get());
    EXPECT_EQ(source->GetAudioClip(), clip);
    EXPECT_EQ(audio.GetClip(added.Get()).Get(), clipShell.Get());
    EXPECT_FLOAT_EQ(audio.ClipLength(clipShell.Get()), clip->GetLengthSec());
    EXPECT_GT(audio.ClipLength(clipShell.Get()), 0.0f);
    // Switched off, on and off again, so the check does not depend on the component's default and
    // the source is left not starting by itself.
    audio.SetPlayOnAwake(added.Get(), false);
    EXPECT_FALSE(source->GetPlayOnAwake());
    audio.SetPlayOnAwake(added.Get(), true);
    EXPECT_TRUE(source->GetPlayOnAwake());
    audio.SetPlayOnAwake(added.Get(), false);
    EXPECT_TRUE(audio.IsEnabled(added.Get()));
    // Changed on the component directly, to show that the service reads the live state and keeps
    // no copy.
    source->SetEnabled(false);
    EXPECT_FALSE(audio.IsEnabled(added.Get()));
    source->SetEnabled(true);

    EXPECT_FALSE(audio.IsPlaying(added.Get()));
    audio.PlayImmediately(added.Get());
    manager->Update();
    EXPECT_TRUE(audio.IsPlaying(added.Get()));
    EXPECT_TRUE(source->IsPlaying());
    audio.SetMute(added.Get(), true);
    EXPECT_TRUE(source->GetMute());
    EXPECT_TRUE(audio.GetMute(added.Get()));
    // Set while the source is playing; the tolerance allows for a position that does not land
    // exactly on the requested time.
    audio.SetTime(added.Get(), 0.5f);
    EXPECT_NEAR(audio.GetTime(added.Get()), 0.5f, 0.01f);
    audio.Stop(added.Get());
    EXPECT_FALSE(audio.IsPlaying(added.Get()));
    // A null clip is allowed and detaches the old one, so the source no longer refers to it when
    // the objects are destroyed below.
    audio.SetClip(added.Get(), nullptr);
    EXPECT_EQ(source->GetAudioClip(), nullptr);

    DestroyObjectImmediate(&view);
    Object::DeleteInstance(clip);
    Object::DeleteInstance(manager);
}
// The kit's clip maker (no double installed) makes a user clip of the
// managed audio module: an engine clip of the asked length and rate whose
// reads and seeks reach the kit's callbacks; a null name and a length of 0
// are refused first.
struct KitCallbacks
{
    // Static, because the callbacks capture nothing and have no other place to leave their
    // results. The values outlive a test, so they are reset before use.
    static inline int reads = 0;
    static inline size_t lastLength = 0;
    static inline std::vector<int32_t> seeks;
};

TEST_F(ImageSequenceDefaultOutputsTest, TheMovieKitsClipsAreUserClipsOfTheEngineThatPullThroughTheKitsCallbacks)
{
    MemoryOutput output;
    Seam<AudioOutputServices>::ScopedOverride outputSeam(&output);
    AudioManager* manager = CreateObjectFromCode<AudioManager>();
    manager->AwakeAfterLoad(kAwakeCreated);
    ASSERT_NE(manager->GetFMODSystem(), nullptr);
    KitCallbacks::reads = 0;
    KitCallbacks::lastLength = 0;
    KitCallbacks::seeks.clear();
    Ref<MovieKit::PcmReaderCallback> read = MovieKit::PcmReaderCallback::Create(
        [](managed::Array<float>* data)
        {
            ++KitCallbacks::reads;
            KitCallbacks::lastLength = static_cast<size_t>(data->GetLength());
            for (int32_t i = 0; i < data->GetLength(); ++i)
                (*data)[i] = 0.25f;
        });
    Ref<MovieKit::PcmSetPositionCallback> seek =
        MovieKit::PcmSetPositionCallback::Create([](int32_t position) { KitCallbacks::seeks.push_back(position); });

    MovieKit::ScriptAudioClips& clips = MovieKit::GetScriptAudioClips();
    const Ref<managed::String> name = managed::String::Create("movie audio");
    // 8000 samples in 2 channels at a rate of 8000 make 8000 / 8000 = 1 second, and at most 8000 *
    // 2 = 16000 values in one read.
    Ref<managed::Object> made = clips.CreateClip(name.Get(), 8000, 2, 8000, false, read.Get(), seek.Get());
    Ref<VeltoEngine::AudioClip> managedClip = managed::As<VeltoEngine::AudioClip>(made.Get());
    ASSERT_TRUE(managedClip) << "an engine audio clip";
    auto* native = static_cast<AudioClip*>(GetCachedNativePointer(managedClip.Get()));
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->GetFrequency(), 8000);
    EXPECT_NEAR(native->GetLengthSec(), 1.0f, 1e-3f);
    EXPECT_GT(KitCallbacks::reads, 0) << "a clip that is not streamed pulls its samples through the kit's read";
    EXPECT_GT(KitCallbacks::lastLength, 0u);
    EXPECT_LE(KitCallbacks::lastLength, 16000u);
    // Passes as well when no seek has happened yet; if there were seeks during creation, they must
    // all go to the start.
    for (int32_t position : KitCallbacks::seeks)
        EXPECT_EQ(position, 0) << "the clip reads from its start";
    managedClip->InvokePCMSetPositionCallback_Internal(1234);
    // Must stop the test on failure, because back() on an empty vector is undefined.
    ASSERT_FALSE(KitCallbacks::seeks.empty());
    EXPECT_EQ(KitCallbacks::seeks.back(), 1234) << "the engine's seek reaches the kit";
    EXPECT_TRUE(clips.IsAlive(made.Get()));

    // Both callbacks are valid here, so the refusal comes from the name alone, and on the next
    // line from the length alone.
    EXPECT_EQ(RaisedClass([&] { clips.CreateClip(nullptr, 8000, 2, 8000, false, read.Get(), seek.Get()); }), "System.ArgumentNullException");
    EXPECT_EQ(RaisedClass([&] { clips.CreateClip(name.Get(), 0, 2, 8000, false, read.Get(), seek.Get()); }), "System.ArgumentException");

    // Destroys the native clip while the managed object is still referenced. IsAlive therefore has
    // to follow the native side and not the mere existence of the wrapper.
    Object::DeleteInstance(native);
    EXPECT_FALSE(clips.IsAlive(made.Get())) << "a destroyed clip is no longer alive";
    Object::DeleteInstance(manager);
}
} // namespace
