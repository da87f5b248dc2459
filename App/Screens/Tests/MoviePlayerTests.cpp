/*
 * Plays small AVI movies, built in memory, through the movie player and checks what it loads,
 * draws, shows and hides. Loading opens the movie and makes its frame texture, an update picks and
 * decodes a frame, and the GUI pass draws it and answers the close control. The GUI and the
 * overlay switcher are replaced by recorders, so the tests compare lists of calls instead of
 * pixels on a screen. The fixture provides a graphics device for the textures, and its teardown
 * releases the movie and textures before it takes the device away.
 */
#include <cstring>
#include <string>
#include <vector>

#include "App/Frames/EditorSceneServices.h"
#include "App/Frames/FrameEditorA.h"
#include "App/Frames/FrameEditorB.h"
#include "App/Media/Movies/AviContainerWriter.h"
#include "App/Media/Movies/MovieViews.h"
#include "App/Screens/MainMenu.h"
#include "App/Screens/MoviePlayer.h"
#include "App/Screens/Tests/ScreensTestSupport.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/ClassLibrary/Streams.h"
#include "Host/ManagedRuntime/Collector.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/GraphicsFormatSupport.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingApi/Core/ResourcesAndScenes.h"

namespace
{
using managed::Ref;
using Screens::MoviePlayer;
using screenstest::EngineDoubles;

// An AVI by the kit's writer: `frames` 2 x 2 uncompressed 24-bit frames at 25
// frames per second, frame i of the grey (10 i).
std::string UncompressedMovie(int32_t frames)
{
    Ref<managed::MemoryStream> stream = managed::New<managed::MemoryStream>();
    Ref<MovieKit::AviContainerWriter> writer = managed::New<MovieKit::AviContainerWriter>();
    Ref<MovieKit::VideoTrackInfo> video = managed::New<MovieKit::VideoTrackInfo>();
    video->width = 2;
    video->height = 2;
    video->bitsPerPixel = 24;
    video->frameRate = 25.0f;
    video->frameCount = 0;
    writer->Init(stream.Get(), video.Get(), nullptr);
    for (int32_t i = 0; i < frames; ++i)
    {
        // 2 x 2 pixels of 3 bytes make 12. Filling them all with one value keeps row order and
        // channel order out of the result: frame 3 is 30 in every byte. From i = 26 on the value
        // no longer fits a byte, as 260 would be stored as 4.
        Ref<managed::Array<uint8_t>> frame = managed::NewArray<uint8_t>(12);
        std::memset(frame->Data(), 10 * i, 12);
        writer->WriteVideoFrame(frame.Get(), -1);
    }
    // The bytes are copied after Finish, so they include what the writer adds at the end of the
    // file.
    writer->Finish();
    Ref<managed::Array<uint8_t>> bytes = stream->ToArray();
    // The length is passed explicitly because a movie contains zero bytes, at which a plain C
    // string would end.
    return std::string(reinterpret_cast<const char*>(bytes->Data()), static_cast<size_t>(bytes->GetLength()));
}

// The GUI pass: "frame" for each frame draw, "close <style>" for each close
// control; the close control reports `pressed`.
class TestPlayerGUI final : public MovieKit::MovieGUIServices
{
public:
    // Both ways of drawing a frame log the same word, so the tests do not depend on which one the
    // player uses.
    void DrawTexturePart(VeltoEngine::Rect, VeltoEngine::Texture*, VeltoEngine::Rect, VeltoEngine::Material*) override
    {
        calls.push_back("frame");
    }
    void DrawTexture(VeltoEngine::Rect, VeltoEngine::Texture*, VeltoEngine::Material*) override { calls.push_back("frame"); }
    // Gives the same answer on every call, so with `pressed` set each GUI pass counts as another
    // press.
    bool ImageButton(VeltoEngine::Rect position, VeltoEngine::Texture*, managed::String* style) override
    {
        calls.push_back("close " + std::string(managed::String::ToUTF8(style).c_str()));
        pressedAt = position;
        return pressed;
    }

    bool pressed = false;
    VeltoEngine::Rect pressedAt;
    std::vector<std::string> calls;
};

// The help overlays' switcher: the object each hide was given.
class TestOverlaySwitcher final : public Frames::EditorSceneSwitcher
{
public:
    // Only records the pointer; the overlay itself is not hidden, so tests compare identities and
    // not active states.
    void Hide(VeltoEngine::GameObject* overlay) override { hidden.push_back(overlay); }
    std::vector<VeltoEngine::GameObject*> hidden;
};

class MoviePlayerTest : public screenstest::ScreensTest
{
protected:
    void SetUp() override
    {
        ScreensTest::SetUp();
        // The frame textures on a recording device that takes every format.
        Texture::InitializeClass();
        Texture2D::InitializeClass();
        SetGfxDevice(&m_Device);
        // Sets every capability bit of every format, so no texture is turned down for its format.
        for (uint32_t& bits : GetGraphicsCaps().formatCaps)
            bits = 0xFFFFFFFFu;
        InstallGraphicsFormatSupportQueries();
        m_Player = AddComponent<MoviePlayer>(MakeGameObject("Movie"));
    }

    void TearDown() override
    {
        // The order matters: the movie is released while its assets still exist, and the textures
        // are destroyed while the device is still installed.
        MovieKit::MovieOpener::Unload(m_Player->movie.Get());
        m_Player->movie = nullptr;
        for (Ref<VeltoEngine::Texture2D>& texture : m_Textures)
            VeltoEngine::Object::DestroyImmediateNoAssets(texture.Get());
        m_Textures.clear();
        // Tests that never call KeepTexture have their texture only here, not in the list above.
        if (m_Player->framebuffer)
            VeltoEngine::Object::DestroyImmediateNoAssets(m_Player->framebuffer.Get());
        m_Player = nullptr;
        for (::TextAsset* asset : m_Assets)
            DestroyObjectImmediate(asset);
        m_Assets.clear();
        SetGfxDevice(nullptr);
        ScreensTest::TearDown();
        // Runs last, once the references to the player and the textures have been dropped, so the
        // collector can take what this test leaves.
        managed::CollectGarbage();
    }

    // Stores the bytes by pointer and size, zeros included. The native asset is remembered so that
    // TearDown can destroy it.
    Ref<VeltoEngine::TextAsset> Asset(const std::string& bytes)
    {
        ::TextAsset* asset = CreateObjectFromCode<::TextAsset>();
        asset->SetText(bytes.data(), bytes.size());
        m_Assets.push_back(asset);
        return managed::Cast<VeltoEngine::TextAsset>(GetOrCreateScriptingWrapper(asset).Get());
    }

    // Each load's texture, destroyed after the test.
    void KeepTexture() { m_Textures.push_back(m_Player->framebuffer); }

    RecordingGfxDevice m_Device;
    Ref<MoviePlayer> m_Player;
    std::vector<::TextAsset*> m_Assets;
    std::vector<Ref<VeltoEngine::Texture2D>> m_Textures;
};

TEST_F(MoviePlayerTest, TheCloseControlIsDrawnWhilePlayingAndTheFrameOnlyWhenAsked)
{
    TestPlayerGUI gui;
    // The seam holds a pointer to a local object. Being declared after `gui`, it is destroyed
    // first and does not outlive what it points to.
    Seam<MovieKit::MovieGUIServices>::ScopedOverride guiSeam(&gui);
    // Both switches are on, yet without a movie the pass draws nothing. The steps below then show
    // that the frame follows `drawToScreen`, the close control follows `play`, and both need a
    // movie.
    m_Player->play = true;
    m_Player->drawToScreen = true;
    m_Player->OnGUI();
    EXPECT_TRUE(gui.calls.empty()) << "no movie held: nothing at all";

    ASSERT_TRUE(m_Player->LoadFromAsset(Asset(UncompressedMovie(4)).Get()));
    m_Player->drawToScreen = false;
    m_Player->OnGUI();
    EXPECT_EQ(gui.calls, std::vector<std::string>{"close MovieClose"}) << "playing without drawing: the close control alone";
    gui.calls.clear();
    m_Player->drawToScreen = true;
    m_Player->OnGUI();
    // The frame comes first, so the close control is drawn over it.
    EXPECT_EQ(gui.calls, (std::vector<std::string>{"frame", "close MovieClose"}));
    gui.calls.clear();
    m_Player->play = false;
    m_Player->OnGUI();
    EXPECT_EQ(gui.calls, std::vector<std::string>{"frame"}) << "stopped: no close control";
}

TEST_F(MoviePlayerTest, StartFindsTheTargetsLaysOutTheScreenAndPlaysTheStoredAssetFromFrameZero)
{
    // The tags are registered before the objects take them, since Start finds both close targets
    // by tag.
    m_Tags->SetTag(20000, ContentNames::kFrameEditorTag);
    m_Tags->SetTag(20024, ContentNames::kMainMenuTag);
    GameObject& editor = MakeGameObject("Editor");
    editor.SetTag(20000);
    GameObject& menu = MakeGameObject("Menu");
    menu.SetTag(20024);
    m_Player->source = Asset(UncompressedMovie(4));
    m_Player->Start();
    KeepTexture();
    EXPECT_EQ(m_Player->closeTargetA.Get(), GetOrCreateScriptingWrapper(&editor).Get());
    EXPECT_EQ(m_Player->closeTargetB.Get(), GetOrCreateScriptingWrapper(&menu).Get());
    const VeltoEngine::Rect s = m_Player->screenRect;
    // The numbers fit a screen of 1024 x 768: a tenth in from the left and the top, 0.8 x 1024 =
    // 819.2 wide and 819.2 x 9 / 16 = 460.8 tall.
    EXPECT_FLOAT_EQ(s.get_x(), 102.4f);
    EXPECT_FLOAT_EQ(s.get_y(), 76.8f);
    EXPECT_FLOAT_EQ(s.get_width(), 819.2f);
    EXPECT_FLOAT_EQ(s.get_height(), 460.8f) << "16:9 of the width";
    const VeltoEngine::Rect c = m_Player->closeRect;
    // The control is 0.14 of the movie's width and height, and straddles the top right corner. It
    // begins 0.035 of the width inside the right edge, at 892.928, and 0.07 of the height above
    // the top, at 44.544, so half its height lies above the movie.
    EXPECT_FLOAT_EQ(c.get_x(), 102.4f + 819.2f - 0.035f * 819.2f);
    EXPECT_FLOAT_EQ(c.get_y(), 76.8f - 0.07f * 460.8f);
    EXPECT_FLOAT_EQ(c.get_width(), 0.14f * 819.2f);
    EXPECT_FLOAT_EQ(c.get_height(), 0.14f * 460.8f);
    ASSERT_TRUE(m_Player->movie) << "Start reloads the stored asset";
    // No frame has this number, so the first update finds a new frame to decode even when that is
    // frame 0.
    EXPECT_EQ(m_Player->lastVideoFrame, -1);
    m_Player->play = true;
    m_Player->Update();
    EXPECT_EQ(m_Player->videoFrame, 0) << "the first update shows frame 0 (the clock at 1/16 s is still in it)";
    // Frame 0 is grey 0; frame 1 would give 10.
    EXPECT_EQ(m_Player->framebuffer->GetPixels32()->Data()[0].r, 0);
}

TEST_F(MoviePlayerTest, AClosePressHidesTheScreenThatTheScenesKindShows)
{
    TestPlayerGUI gui;
    gui.pressed = true;
    Seam<MovieKit::MovieGUIServices>::ScopedOverride guiSeam(&gui);
    TestOverlaySwitcher switcher;
    Frames::ScopedEditorService<Frames::EditorSceneSwitcher> switcherInstall(switcher);

    GameObject& holderA = MakeGameObject("EditorA");
    Ref<Frames::FrameEditorA> editorA = AddComponent<Frames::FrameEditorA>(holderA);
    // Set to a different object from the menu panel, so that passing the wrong one of the two to
    // the switcher would be noticed.
    editorA->sequenceHost = managed::Cast<VeltoEngine::GameObject>(GetOrCreateScriptingWrapper(&MakeGameObject("SequenceHost")).Get());
    editorA->menuPanel = managed::Cast<VeltoEngine::GameObject>(GetOrCreateScriptingWrapper(&MakeGameObject("MenuPanel")).Get());
    GameObject& holderB = MakeGameObject("EditorB");
    Ref<Frames::FrameEditorB> editorB = AddComponent<Frames::FrameEditorB>(holderB);
    GameObject& overlay = MakeGameObject("HelpOverlay");
    // This field holds a component, not an object, so the overlay's transform stands for it. The
    // player has to go from there to the overlay object, which is what the switcher is expected to
    // receive.
    editorB->helpOverlay = managed::Cast<VeltoEngine::Component>(GetOrCreateScriptingWrapper(&overlay.GetTransform()).Get());
    GameObject& menuHolder = MakeGameObject("Menu");
    Ref<Screens::MainMenu> menu = AddComponent<Screens::MainMenu>(menuHolder);
    GameObject& movieScreen = MakeGameObject("MovieScreen");
    menu->movieScreen = managed::Cast<VeltoEngine::GameObject>(GetOrCreateScriptingWrapper(&movieScreen).Get());

    ASSERT_TRUE(m_Player->LoadFromAsset(Asset(UncompressedMovie(4)).Get()));
    m_Player->play = true;
    auto shell = [](GameObject& object) { return managed::Cast<VeltoEngine::GameObject>(GetOrCreateScriptingWrapper(&object).Get()); };

    // The scene of app mode 5: the first editor's overlay, its menu panel
    // (not the tour's pointer).
    EngineDoubles().sceneName = ContentNames::ModeSceneName(5);
    m_Player->closeTargetA = shell(holderA);
    m_Player->OnGUI();
    ASSERT_EQ(switcher.hidden.size(), 1u);
    EXPECT_EQ(switcher.hidden[0], editorA->menuPanel.Get());

    // The main menu's scene: the menu's movie screen.
    EngineDoubles().sceneName = ContentNames::kMainMenuSceneName;
    m_Player->closeTargetB = shell(menuHolder);
    EXPECT_TRUE(movieScreen.IsActive());
    m_Player->OnGUI();
    EXPECT_FALSE(movieScreen.IsActive());
    // The count stays at 1 because the menu's screen is deactivated through the menu and not
    // through the switcher.
    EXPECT_EQ(switcher.hidden.size(), 1u);

    // Any other scene: the second editor's overlay.
    EngineDoubles().sceneName = ContentNames::kFrameEditorTourSceneName;
    m_Player->closeTargetA = shell(holderB);
    m_Player->OnGUI();
    ASSERT_EQ(switcher.hidden.size(), 2u);
    EXPECT_EQ(switcher.hidden[1], shell(overlay).Get());
    EXPECT_TRUE(m_Player->play) << "the player itself keeps playing";
    EXPECT_TRUE(m_Player->movie);

    // A target without the component its scene expects fails that press.
    EngineDoubles().sceneName = ContentNames::ModeSceneName(5);
    // The first target is still the holder of the second editor, while the scene of mode 5 expects
    // the first editor on it.
    EXPECT_EQ(screenstest::RaisedClass([&] { m_Player->OnGUI(); }), "System.NullReferenceException");
}

TEST_F(MoviePlayerTest, ReloadsKeepOneOpenedMovieAndAFailedLoadKeepsTheEarlierOne)
{
    // Having no asset counts as success. The last frame number stays 0 instead of becoming -1, so
    // nothing was reset.
    EXPECT_TRUE(m_Player->Reload()) << "no asset: nothing to do";
    EXPECT_FALSE(m_Player->movie);
    EXPECT_EQ(m_Player->lastVideoFrame, 0);

    Ref<VeltoEngine::TextAsset> asset = Asset(UncompressedMovie(4));
    ASSERT_TRUE(m_Player->LoadFromAsset(asset.Get()));
    KeepTexture();
    // Keeps the replaced movie reachable, so its released parts can be inspected after the second
    // load.
    Ref<MovieKit::OpenedMovie> first = m_Player->movie;
    m_Player->videoFrame = 0;
    ASSERT_TRUE(m_Player->Reload());
    KeepTexture();
    EXPECT_NE(m_Player->movie.Get(), first.Get());
    EXPECT_FALSE(first->reader) << "the first movie was released when the second opened";
    EXPECT_FALSE(first->videoDecoder);
    EXPECT_EQ(m_Player->lastVideoFrame, -1) << "the next update decodes again";

    TestPlayerGUI gui;
    Seam<MovieKit::MovieGUIServices>::ScopedOverride guiSeam(&gui);
    Ref<MovieKit::OpenedMovie> held = m_Player->movie;
    LogCapture log;
    // A failed load is reported by the return value and one logged exception; nothing is raised to
    // the caller. The new movie has to open before the old one is given up, or the player would be
    // left empty.
    EXPECT_FALSE(m_Player->LoadFromAsset(Asset("not a movie").Get()));
    EXPECT_EQ(log.Messages(kLogTypeException).size(), 1u);
    EXPECT_EQ(m_Player->movie.Get(), held.Get());
    m_Player->play = true;
    m_Player->OnGUI();
    EXPECT_EQ(gui.calls, std::vector<std::string>{"close MovieClose"}) << "the earlier movie keeps its close control";
}
} // namespace
