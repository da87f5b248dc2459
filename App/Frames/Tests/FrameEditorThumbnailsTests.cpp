/*
 * Checks how both frame editors grab pose thumbnails from the screen, load saved ones and rebuild
 * a stored animation. A grab hides the interface at once, reads the pixels in a later frame and
 * then puts the interface back, so the tests look right after the call, step the engine with Frame
 * or RunFor and look again. The screen double keeps the read requests; textures, image files and
 * PlayerPrefs entries are inspected as results. The restore tests write those entries first and
 * then watch what arrives before and after the coroutine's first wait.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Frames/FrameEditorA.h"
#include "App/Frames/FrameEditorAGhost.h"
#include "App/Frames/FrameEditorB.h"
#include "App/Frames/FrameNavigationServices.h"
#include "App/Frames/Tests/PoseLibraryTestSupport.h"
#include "Host/ManagedRuntime/ClassLibrary/Convert.h"
#include "ScriptingApi/Core/Screen.h"

namespace
{
using namespace posetest;
using framestest::Doubles;
namespace LibraryTexts = Frames::PoseLibraryTexts;

class FrameEditorThumbnailsTest : public PoseLibraryTest
{
protected:
    // Turns a wanted screen x into a world position, because the grabbed region is chosen from
    // where the figure appears. World x 0 stands at screen x 400 and one unit is 100 pixels, so
    // 500 gives 1.0 and 50 gives -3.5. The camera double's scale and these numbers have to change
    // together.
    void PlaceFigureAtScreenX(float x) { TransformOf(editor->figureRoot)->set_position(Vector3((x - 400.0f) / 100.0f, 0.0f, 0.0f)); }
    // Leaves out the first menu button and the menu panel, since their return after a grab depends
    // on which menus are open.
    bool InterfaceShown()
    {
        return editor->follower->get_activeSelf() && editor->captureHideObject->get_activeSelf() && editor->frameLabel->get_activeSelf() &&
               editor->keyToggleObject->get_activeSelf() && (*editor->coroutineGroup)[0]->get_activeSelf();
    }
    // Stricter than the opposite of InterfaceShown: each listed object must be off, so a
    // half-hidden interface fails both checks. The first menu button and the menu panel are
    // included, whatever state they go back to afterwards.
    bool InterfaceHidden()
    {
        return !editor->follower->get_activeSelf() && !editor->captureHideObject->get_activeSelf() &&
               !editor->frameLabel->get_activeSelf() && !editor->keyToggleObject->get_activeSelf() &&
               !(*editor->coroutineGroup)[0]->get_activeSelf() && !(*editor->menuButtons)[0]->get_activeSelf() &&
               !editor->menuPanelObject->get_activeSelf();
    }
};

TEST(ThumbnailLeftEdgeTest, TheLeftEdgeFollowsTheFigureAcrossTheScreen)
{
    struct Case
    {
        float x;
        float edge;
    };
    // The edge moves in bands and does not simply grow with x: on a 1000-pixel screen 300 gives
    // 150, 350 and 400 give 270, 450 to 600 give 200, and 700 gives 270 again. A figure beyond the
    // right border, at 1200, gets 100. The tolerance of 0.001 still tells the small edges 0.005
    // and 0.07 apart.
    const Case cases[] = {{500.0f, 200.0f}, {400.0f, 270.0f}, {50.0f, 0.005f},  {1200.0f, 100.0f}, {70.0f, 0.005f},
                          {100.0f, 0.07f},  {249.0f, 90.0f},  {300.0f, 150.0f}, {450.0f, 200.0f},  {600.0f, 200.0f},
                          {700.0f, 270.0f}, {800.0f, 350.0f}, {900.0f, 400.0f}, {1000.0f, 445.0f}, {350.0f, 270.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(Frames::ThumbnailLeftEdge(c.x, 1000), c.edge, 1e-3f) << "x = " << c.x;
}

TEST_F(FrameEditorThumbnailsTest, TheGrabReadsTheRegionBesideTheFigureFromAFifthAboveTheBottom)
{
    struct Case
    {
        float x;
        float edge;
    };
    for (const Case& c : {Case{500.0f, 200.0f}, Case{400.0f, 270.0f}, Case{50.0f, 0.005f}, Case{1200.0f, 100.0f}})
    {
        SCOPED_TRACE(c.x);
        screen.reads.clear();
        // The grab of the previous case left shrinkActive at 1, and a grab asked for in that state
        // does nothing. Without this reset the second case would record no read.
        editor->shrinkActive = 0;
        PlaceFigureAtScreenX(c.x);
        editor->StartScreenGrab(1000, 800);
        Frame();
        ASSERT_EQ(screen.reads.size(), 1u);
        EXPECT_NEAR(screen.reads[0].source.get_x(), c.edge, 1e-3f);
        // The region starts 120 pixels up, 0.15 of the 800-pixel height, and is 550 wide, 0.55 of
        // 1000. These values are the same in each case; the left edge is what follows the figure.
        EXPECT_NEAR(screen.reads[0].source.get_y(), 120.0f, 1e-3f);
        EXPECT_EQ(screen.reads[0].source.get_width(), 550.0f);
        EXPECT_EQ(screen.reads[0].source.get_height(), 800.0f);
        EXPECT_EQ(screen.reads[0].destX, 0);
        EXPECT_EQ(screen.reads[0].destY, 5);
    }
}

TEST_F(FrameEditorThumbnailsTest, TheCaptureTextureIsElevenTwentiethsWideAndSeventeenHigh)
{
    Doubles().screenWidth = 1125;
    Doubles().screenHeight = 2436;
    // The sizes are chosen to leave a remainder: 0.55 * 1125 is 618.75 and 0.85 * 2436 is 2070.6.
    // The expected 618 by 2070 shows that the fractions are cut off, not rounded.
    editor->StartScreenGrab(1125, 2436);
    ASSERT_TRUE(editor->captureTexture);
    EXPECT_EQ(editor->captureTexture->get_width(), 618);
    EXPECT_EQ(editor->captureTexture->get_height(), 2070);
    EXPECT_EQ(editor->captureTexture->get_format(), ve::TextureFormat::RGB24);
}

TEST_F(FrameEditorThumbnailsTest, TheInterfaceIsHiddenForExactlyTheGrabbedFrame)
{
    const Ref<ve::Texture2D> old = NewTexture(2, 2);
    editor->captureTexture = old;
    // The second menu button's Open flag decides whether the first button comes back after the
    // grab. No flag is set for the menu panel, so the panel stays hidden, and the two ways of
    // ending are covered by one grab.
    Frames::GetEditorService<Frames::EditorAnimatorParameters>().SetBool((*editor->menuButtons)[1].Get(), Text("Open").Get(), true);
    editor->StartScreenGrab(1000, 800);
    EXPECT_TRUE(InterfaceHidden());
    EXPECT_TRUE(editor->captureRunning);
    EXPECT_NE(editor->captureTexture.Get(), old.Get()) << "a new texture";
    EXPECT_TRUE(screen.reads.empty()) << "read after the frame is drawn";

    Frame();
    ASSERT_EQ(screen.reads.size(), 1u);
    // The screen double noted followerShown at the moment of the read. Looking at the follower
    // itself here would prove nothing, because the interface is already back by now.
    EXPECT_FALSE(screen.reads[0].followerShown);
    EXPECT_TRUE(InterfaceShown());
    EXPECT_TRUE((*editor->menuButtons)[0]->get_activeSelf()) << "its menu is open";
    EXPECT_FALSE(editor->menuPanelObject->get_activeSelf()) << "its menu button is closed";
    EXPECT_FALSE(editor->captureRunning);
    EXPECT_EQ(TextOf(editor->messageLabel), LibraryTexts::kPoseCapturedKey);
    EXPECT_EQ(editor->shrinkActive, 1);
    EXPECT_EQ(editor->shrinkSize.x, 1000.0f);
    EXPECT_EQ(editor->shrinkSize.y, 800.0f);
    EXPECT_EQ(editor->shrinkPosition.x, 0.0f);
    // Not saving a pose: the capture went to the launch counter's key.
    EXPECT_GT(PlayerPrefs::GetString(Text("1").Get())->GetLength(), 0);
}

TEST_F(FrameEditorThumbnailsTest, AGrabWhileTheShrinkRunsDoesNothing)
{
    // The request is dropped, not queued: the interface is left alone, no texture is made, and a
    // frame later there is still no read.
    editor->shrinkActive = 1;
    editor->StartScreenGrab(1000, 800);
    Frame();
    EXPECT_TRUE(InterfaceShown());
    EXPECT_FALSE(editor->captureTexture);
    EXPECT_TRUE(screen.reads.empty());
}

TEST_F(FrameEditorThumbnailsTest, TheStarterWaitsAMomentAndDuringPlaybackOnlyFlipsTheFirstFlag)
{
    editor->playing = true;
    editor->StartThumbnailCapture();
    EXPECT_FALSE(editor->inputLockA);
    RunFor(0.1f);
    EXPECT_TRUE((*editor->oneShotFlags)[0]);
    EXPECT_TRUE(screen.reads.empty());
    EXPECT_FALSE(editor->captureTexture);

    editor->playing = false;
    // The flag is still true from the playback branch above, so a second flip would show as false
    // at the end. The two runs add up to 0.07 s: at 0.02 s the 0.05 s wait still holds, and by
    // 0.07 s the read has been made.
    editor->savingPose = true;
    PlayerPrefs::SetInt(Text("PoseCount3").Get(), 1);
    editor->StartThumbnailCapture();
    EXPECT_TRUE(editor->inputLockA);
    RunFor(0.02f);
    EXPECT_TRUE(screen.reads.empty()) << "0.05 s first";
    RunFor(0.05f);
    EXPECT_EQ(screen.reads.size(), 1u);
    EXPECT_TRUE((*editor->oneShotFlags)[0]) << "not flipped while a pose is saved";
}

TEST_F(FrameEditorThumbnailsTest, TheFirstEditorsCaptureEndsInItsImageStore)
{
    const Ref<Frames::FrameEditorA> first = AddTo<Frames::FrameEditorA>(MakeObject("FirstEditor"));
    // Disabled, so that the engine does not drive the component; the objects the capture hides,
    // shows or writes to are made by hand below.
    first->set_enabled(false);
    first->rootHandle = MakeObject("FirstRootHandle");
    TransformOf(first->rootHandle)->set_position(Vector3(1.0f, 0.0f, 0.0f));
    first->frameLabel = MakeObject("FirstLabel");
    first->guideObject = MakeObject("FirstGuide");
    first->coroutineGroup = managed::NewArray<Ref<ShellObject>>(0);
    first->menuButtons = managed::NewArray<Ref<ShellObject>>(3);
    for (int32_t b = 0; b < 3; ++b)
        (*first->menuButtons)[b] = MakeObject("FirstMenuButton");
    first->optionOverlay = MakeObject("FirstOption");
    first->optionButton = MakeObject("FirstOptionButton");
    first->messageLabel = MakeLabel("FirstMessage");
    // The start state serves as the store's key here: the finished image is read back from
    // PlayerPrefs under "7".
    first->startState = 7;
    screen.follower = nullptr;

    Frames::GetFrameNavigationServices().StartThumbnailCapture(*first);
    EXPECT_TRUE(first->captureBlocksKeys);
    RunFor(0.06f);
    Frame();
    ASSERT_EQ(screen.reads.size(), 1u);
    EXPECT_NEAR(screen.reads[0].source.get_x(), 200.0f, 1e-3f) << "the root handle at screen x 500";
    EXPECT_TRUE(first->previewVisible);
    EXPECT_FALSE(first->captureRunning);
    EXPECT_TRUE(first->frameLabel->get_activeSelf());
    ASSERT_TRUE(first->captureTexture);
    EXPECT_EQ(first->captureTexture->get_width(), 550);
    // The image is kept as base64 text. A PNG starts with an eight-byte signature whose second
    // byte is the letter P, so that letter and a length above eight show an encoded image with
    // content after the signature.
    Ref<managed::Array<uint8_t>> png = managed::Convert::FromBase64String(PlayerPrefs::GetString(Text("7").Get()).Get());
    ASSERT_GT(png->GetLength(), 8);
    EXPECT_EQ((*png)[1], 'P');
    m_Textures.push_back(first->captureTexture);
}

// The stored-frame restore.
class FrameEditorRestoreTest : public FrameEditorThumbnailsTest
{
protected:
    void SetUp() override
    {
        FrameEditorThumbnailsTest::SetUp();
        // The first onion figure: a root part with three bones under it.
        Ref<ShellObject> root = MakeObject(Frames::FrameEditorTexts::kRootPartName, TransformOf(editor->ghostFigureA).Get());
        Ref<ShellObject> parent = root;
        for (const char* name : {"GhostHip", "GhostSpine", "GhostHead"})
            parent = MakeObject(name, TransformOf(parent).Get());
        // The launch counter ends each restore key. The literal 9 in Key and in
        // "StoredFrameCount9" repeats it, so the three must change together.
        editor->launchCounter = 9;
    }
    static Ref<managed::String> Key(int32_t which, int32_t frame)
    {
        // Key(1, 2) is the first prefix followed by "29": frame 2, launch counter 9. The argument
        // which counts from 1 while the prefix table counts from 0, so 0 is not a valid argument.
        return Text((std::string(LibraryTexts::kRestoreKeyPrefixes[which - 1]) + std::to_string(frame) + "9").c_str());
    }
};

TEST_F(FrameEditorRestoreTest, WithoutTheStoredCountTheRestoreEndsAtOnce)
{
    MakeDistinctFrames(2, 2);
    editor->StartStoredFrameRestore();
    Frames(3);
    EXPECT_EQ(editor->frameCount, 2);
    EXPECT_EQ(editor->currentFrame, 2);
    // Three records for two frames, because record 0 holds the start pose and frame n sits at
    // index n.
    EXPECT_EQ(editor->frames->GetCount(), 3);
    EXPECT_TRUE(ve::Object::op_Implicit(editor->ghostFigureA.Get())) << "the onion figure stays";
    EXPECT_NEAR(MarkOf(1), 1.0f, 1e-5f);
}

TEST_F(FrameEditorRestoreTest, AStoredAnimationOfThreeFramesIsRestoredWholeAtFrameOne)
{
    // Three distinct records stored under the restore keys, then the editor
    // back at its start-up state with a pose of its own.
    MakeDistinctFrames(3, 1);
    for (int32_t k = 1; k <= 3; ++k)
    {
        // One frame takes five entries, in the order of the prefixes: part positions, reference
        // rotation, part rotations, bone positions, bone rotations.
        const FrameSnapshot& frame = *editor->frames->GetItem(k);
        PrefsStore::SetVector3Array(Key(1, k).Get(), frame.partPositions.Get());
        PrefsStore::SetQuaternion(Key(2, k).Get(), frame.referenceRotation);
        PrefsStore::SetQuaternionArray(Key(3, k).Get(), frame.partRotations.Get());
        PrefsStore::SetVector3Array(Key(4, k).Get(), frame.bonePositions.Get());
        PrefsStore::SetQuaternionArray(Key(5, k).Get(), frame.boneRotations.Get());
    }
    // Copied now, because frame 3's record is removed before the bones are compared with it.
    const Vector3 thirdBone = (*editor->frames->GetItem(3)->bonePositions)[1];
    PlayerPrefs::SetInt(Text("StoredFrameCount9").Get(), 3);
    // Leaves record 0 and frame 1, as at start-up. Frame 1 then gets x 50 and the figure x 60,
    // values that no stored frame has: MarkOf(1) reading 1 proves that the record was overwritten,
    // and the figure leaving 60 proves that a frame was applied.
    while (editor->frames->GetCount() > 2)
    {
        editor->frames->RemoveAt(editor->frames->GetCount() - 1);
        editor->frameLines->RemoveAt(editor->frameLines->GetCount() - 1);
    }
    (*editor->frames->GetItem(1)->partPositions)[0].x = 50.0f;
    editor->frameCount = 1;
    TransformOf((*editor->positionParts)[0])->set_position(Vector3(60.0f, 0.0f, 0.0f));

    editor->StartStoredFrameRestore();
    EXPECT_EQ(editor->frameCount, 3);
    EXPECT_EQ(editor->currentFrame, 1);
    ASSERT_EQ(editor->frames->GetCount(), 4);
    EXPECT_EQ(editor->frameLines->GetCount(), 4);
    for (int32_t k = 1; k <= 3; ++k)
        EXPECT_NEAR(MarkOf(k), static_cast<float>(k), 1e-5f);
    // The four bones are the ghost's root part and the three objects chained under it in SetUp.
    ASSERT_EQ(editor->legacyBones->GetLength(), 4);
    EXPECT_TRUE(framestest::NearVector((*editor->legacyBones)[1]->get_position(), thirdBone)) << "posed as the last frame";
    EXPECT_NEAR(TransformOf((*editor->positionParts)[0])->get_position().x, 60.0f, 1e-4f) << "applied after 0.01 s";

    RunFor(0.02f);
    EXPECT_FALSE(ve::Object::op_Implicit(editor->ghostFigureA.Get())) << "destroyed";
    EXPECT_NEAR(TransformOf((*editor->positionParts)[0])->get_position().x, 1.0f, 1e-4f) << "frame 1 applied";
}

// The thumbnails' loading, both editors.
TEST_F(FrameEditorThumbnailsTest, ThumbnailsLoadOneFilePerFrameWithTheDefaultForAMissingFile)
{
    const Ref<ve::Texture2D> fallback = NewTexture(3, 3);
    editor->defaultThumbnail = fallback;
    PlayerPrefs::SetInt(Text("PoseCount3").Get(), 3);
    // Frame 2 gets no file. The widths 20, 22, 3 and 75 all differ, so a width alone tells a
    // loaded file from the default and from a slot still waiting for its file.
    WriteJpg(ThumbnailPath(1), 20, 10);
    WriteJpg(ThumbnailPath(3), 22, 12);
    const int unloads = Doubles().unloads;
    editor->StartLibraryLoad();
    EXPECT_EQ(editor->libraryCount, 3);
    ASSERT_EQ(editor->thumbnails->GetCount(), 1) << "one file per frame";
    EXPECT_EQ(editor->thumbnails->GetItem(0)->get_width(), 75) << "made at 0.075 of the screen";
    EXPECT_EQ(editor->thumbnails->GetItem(0)->get_height(), 68) << "and 0.085";
    // One engine frame does three things: slot 0 receives its file, the missing slot 1 takes the
    // default without a wait of its own, and slot 2 is added, still blank.
    Frame();
    ASSERT_EQ(editor->thumbnails->GetCount(), 3);
    EXPECT_EQ(editor->thumbnails->GetItem(0)->get_width(), 20);
    EXPECT_EQ(editor->thumbnails->GetItem(1).Get(), fallback.Get());
    EXPECT_EQ(editor->thumbnails->GetItem(2)->get_width(), 75) << "its file waits for the next frame";
    EXPECT_EQ(Doubles().unloads, unloads);
    Frame();
    EXPECT_EQ(editor->thumbnails->GetItem(2)->get_width(), 22);
    EXPECT_EQ(editor->thumbnails->GetItem(2)->get_height(), 12);
    EXPECT_EQ(Doubles().unloads, unloads + 1) << "unused assets released at the end";
}

TEST_F(FrameEditorThumbnailsTest, AnEmptyLibraryLoadsNothingAndOnlyReleasesUnusedAssets)
{
    PlayerPrefs::SetInt(Text("PoseCount3").Get(), 0);
    const int unloads = Doubles().unloads;
    editor->StartLibraryLoad();
    Frame();
    EXPECT_EQ(editor->thumbnails->GetCount(), 0);
    EXPECT_EQ(editor->libraryCount, 0);
    EXPECT_EQ(Doubles().unloads, unloads + 1);
}

TEST_F(FrameEditorThumbnailsTest, TheFirstEditorsThumbnailsLoadAtItsOwnSizeOneFilePerFrame)
{
    const Ref<Frames::FrameEditorA> first = AddTo<Frames::FrameEditorA>(MakeObject("FirstEditor"));
    first->set_enabled(false);
    first->appMode = 6;
    first->placeholderThumbnail = NewTexture(3, 3);
    PlayerPrefs::SetInt(first->PoseCountKey().Get(), 3);
    WriteJpg(Utf8(first->PoseThumbnailPath(1).Get()), 20, 10);
    WriteJpg(Utf8(first->PoseThumbnailPath(3).Get()), 22, 12);
    first->StartCoroutine(first->LoadThumbnailsRoutine().Get());
    ASSERT_EQ(first->poseThumbnails->GetCount(), 1);
    EXPECT_EQ(first->poseThumbnails->GetItem(0)->get_width(), 145) << "0.145 of the screen";
    EXPECT_EQ(first->poseThumbnails->GetItem(0)->get_height(), 124) << "0.155";
    // Two frames are enough for three slots, since the missing second file costs no frame.
    Frames(2);
    ASSERT_EQ(first->poseThumbnails->GetCount(), 3);
    EXPECT_EQ(first->poseThumbnails->GetItem(0)->get_width(), 20);
    EXPECT_EQ(first->poseThumbnails->GetItem(1).Get(), first->placeholderThumbnail.Get());
    EXPECT_EQ(first->poseThumbnails->GetItem(2)->get_width(), 22);
    for (const Ref<ve::Texture2D>& texture : *first->poseThumbnails)
        m_Textures.push_back(texture);
}
} // namespace

namespace
{
std::vector<std::string> s_RestoreAsked;

class RestoreHooks final : public Frames::FrameNavigationServices
{
public:
    // Replaces the pose work alone: the restore itself still runs in the base service, and its
    // request to apply a frame becomes a text.
    void ApplyFrame(Frames::FrameEditorA&, int32_t frame, bool) override { s_RestoreAsked.push_back("apply " + std::to_string(frame)); }
};

// The first editor's copy: its start-state value is the launch counter, its
// first ghost's figure the onion figure.
TEST_F(FrameEditorThumbnailsTest, TheFirstEditorsRestoreReadsItsStartStatesFrames)
{
    RestoreHooks hooks;
    Seam<Frames::FrameNavigationServices>::ScopedOverride frameNavigationServicesSeam(&hooks);
    s_RestoreAsked.clear();
    const Ref<Frames::FrameEditorA> first = AddTo<Frames::FrameEditorA>(MakeObject("RestoringEditor"));
    first->set_enabled(false);
    first->startState = 10;
    const Ref<Frames::FrameEditorAGhost> ghost = managed::New<Frames::FrameEditorAGhost>();
    ghost->figure = MakeObject("FirstGhost");
    MakeObject(Frames::FrameEditorTexts::kRootPartName, TransformOf(ghost->figure).Get());
    first->ghosts = managed::NewArray<Ref<Frames::FrameEditorAGhost>>(4);
    for (int32_t g = 0; g < 4; ++g)
        (*first->ghosts)[g] = ghost;
    PlayerPrefs::SetInt(Text("StoredFrameCount10").Get(), 2);
    Ref<managed::Array<Vector3>> positions = managed::NewArray<Vector3>(3);
    (*positions)[0] = Vector3(8.0f, 0.0f, 0.0f);
    // Frame 2 and start state 10 give the ending "210". This is the single frame entry stored, so
    // the restore also has to get through absent ones. Its array has three elements where the
    // record holds kPartCapacity; the length check below shows that the record's array was filled
    // and not replaced by the short one.
    PrefsStore::SetVector3Array(Text((std::string(LibraryTexts::kRestoreKeyPrefixes[0]) + "210").c_str()).Get(), positions.Get());

    Frames::GetFrameNavigationServices().RestoreStoredAnimation(*first);
    EXPECT_EQ(first->frameCount, 2);
    EXPECT_EQ(first->currentFrame, 1);
    ASSERT_EQ(first->frames->GetCount(), 3);
    EXPECT_EQ(first->frameTexts->GetCount(), 3);
    EXPECT_EQ((*first->frames->GetItem(2)->partPositions)[0].x, 8.0f);
    EXPECT_EQ(first->frames->GetItem(2)->partPositions->GetLength(), FrameSnapshot::kPartCapacity) << "read into the record's own array";
    RunFor(0.02f);
    EXPECT_EQ(s_RestoreAsked, std::vector<std::string>{"apply 1"});
    EXPECT_FALSE(ve::Object::op_Implicit(ghost->figure.Get()));
}
} // namespace
