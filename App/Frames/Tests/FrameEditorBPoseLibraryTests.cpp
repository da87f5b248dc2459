/*
 * Exercises the pose library: saving the current frame as a numbered pose, capturing its
 * thumbnail, building the strip, loading a pose back with undo, and deleting one so that later
 * poses move down. One pose is spread over five preference entries, a JPG file, a texture in the
 * thumbnails list and a strip entry, and these have to stay in step with the stored count and
 * libraryCount. Poses count from 1 in keys, files and the number panel, but from 0 in the lists
 * and the delete panel. The last tests compare frame jumps in FrameEditorA and FrameEditorB and
 * check the strip of FrameEditorA.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "App/Frames/FrameEditorA.h"
#include "App/Frames/FrameEditorB.h"
#include "App/Frames/FrameNavigationServices.h"
#include "App/Frames/Tests/PoseLibraryTestSupport.h"
#include "Host/ManagedRuntime/ClassLibrary/Convert.h"

namespace
{
using namespace posetest;
using framestest::LogCapture;
using framestest::RaisedClass;
namespace LibraryTexts = Frames::PoseLibraryTexts;

// Adds helpers that press the strip's own buttons and build a library whose entries, pictures,
// files and counts agree.
class FrameEditorBPoseLibraryTest : public PoseLibraryTest
{
protected:
    // The strip entry's picture (0) or delete (1) button pressed.
    void Press(int32_t entry, int32_t child)
    {
        // The press goes through the button's click event, not straight to the method that opens a
        // panel, so the listener bound to that entry and the number it carries are tested too.
        // Entries count from 0.
        TransformOf(editor->poseStripEntries->GetItem(entry))
            ->GetChild(child)
            ->get_gameObject()
            ->GetComponent<ve::UI::Button>()
            ->get_onClick()
            ->Invoke();
    }
    Ref<ve::RectTransform> StripRect() { return managed::Cast<ve::RectTransform>(TransformOf(editor->poseStrip).Get()); }
    bool StripScrolls()
    {
        // The scroll component sits on the strip's parent, not on the strip itself.
        return TransformOf(editor->poseStrip)->get_parent()->get_gameObject()->GetComponent<ve::UI::ScrollRect>()->get_enabled();
    }
    // A library of `count` poses (seeds 1, 2, ...), each with its thumbnail
    // texture (10 + pose pixels wide) and JPG file, and the strip built.
    void MakeLibrary(int32_t count)
    {
        // Every pose can be recognised wherever it ends up: pose 3 has seed 3 in its entries and a
        // picture 13 pixels wide, kept at index 2 of the list and in file 3.
        for (int32_t pose = 1; pose <= count; ++pose)
        {
            StorePose(pose, static_cast<float>(pose));
            editor->thumbnails->Add(NewTexture(10 + pose, 6));
            WriteJpg(ThumbnailPath(pose), 10 + pose, 6);
        }
        // The stored count, libraryCount and the thumbnails are set before the strip is built,
        // because the strip's entries are made from them.
        PlayerPrefs::SetInt(Text("PoseCount3").Get(), count);
        editor->libraryCount = count;
        editor->BuildPoseStrip();
    }
    // Returns the key named last in each matching record, in the order logged. The key is what
    // follows the last space; in a message without a space, the search result plus one wraps to 0
    // and the whole message is taken.
    std::vector<std::string> StoredLogKeys(const LogCapture& log)
    {
        std::vector<std::string> keys;
        const std::string prefix = LibraryTexts::kPoseKeyStoredLog;
        for (const framestest::LoggedRecord& record : log.records)
            if (record.message.compare(0, prefix.size(), prefix) == 0)
                keys.push_back(record.message.substr(record.message.rfind(' ') + 1));
        return keys;
    }
};

TEST_F(FrameEditorBPoseLibraryTest, TheTenthPoseOfModeThreeIsStoredUnderItsKeysInTheTablesOrder)
{
    MakeDistinctFrames(3, 2);
    // With nine poses counted, the next save becomes pose 10. A key is the entry's name, the mode
    // 3 and the pose number, which gives endings such as 310.
    PlayerPrefs::SetInt(Text("PoseCount3").Get(), 9);
    LogCapture log;
    editor->SavePoseCommand();

    EXPECT_EQ(StoredCount(), 10);
    EXPECT_EQ(editor->libraryCount, 10);
    EXPECT_FALSE(editor->busy);
    // Busy is already down while savingPose is still up, because the pose is stored but its
    // thumbnail capture is not finished.
    EXPECT_TRUE(editor->savingPose);
    EXPECT_EQ(StoredLogKeys(log), (std::vector<std::string>{"PosePartPositions310", "PoseReference310", "PosePartRotations310",
                                                            "PoseBonePositions310", "PoseBoneRotations310"}));
    for (const framestest::LoggedRecord& record : log.records)
    {
        if (record.message.find(LibraryTexts::kPoseKeyStoredLog) == 0)
        {
            EXPECT_NE(record.message.find("frame 2 under"), std::string::npos) << record.message;
        }
    }
    EXPECT_NEAR(StoredSeed(10), 2.0f, 1e-5f) << "frame 2's first part, stored first";
    EXPECT_EQ(PrefsStore::GetVector3Array(editor->PoseKey(4, 10).Get())->GetLength(), FrameSnapshot::kBoneCapacity);
    EXPECT_TRUE(editor->inputLockA) << "the capture has started";
}

TEST_F(FrameEditorBPoseLibraryTest, AFullLibraryShowsItsPanelUnlessAModeSwitchIsPending)
{
    MakeDistinctFrames(2, 1);
    // Ten stored poses are the limit, so this save has to be refused without writing an entry,
    // changing the count or starting a capture.
    PlayerPrefs::SetInt(Text("PoseCount3").Get(), 10);
    editor->SavePoseCommand();
    EXPECT_TRUE(editor->libraryFullPanel->get_activeSelf());
    EXPECT_TRUE(editor->modalOverlay->get_activeSelf());
    EXPECT_FALSE(AnyPoseKey(11));
    EXPECT_EQ(StoredCount(), 10);
    EXPECT_FALSE(editor->busy);
    EXPECT_FALSE(editor->savingPose);
    EXPECT_FALSE(editor->inputLockA) << "no capture";

    // A pending mode switch lifts the limit: the same command now stores pose 11 and raises the
    // count with it.
    record->pending = true;
    editor->modalOverlay->SetActive(false);
    editor->SavePoseCommand();
    EXPECT_EQ(StoredCount(), 11);
    EXPECT_TRUE(AnyPoseKey(11));
}

TEST_F(FrameEditorBPoseLibraryTest, ASaveDuringASaveOnlyClearsBusyAndTheGuardStopsTheOthers)
{
    MakeDistinctFrames(2, 1);
    // A save that is still running makes the next one return early. It must still drop busy, or
    // the editor would stay locked by a request that did nothing.
    editor->savingPose = true;
    editor->busy = true;
    editor->SavePoseToLibrary();
    EXPECT_FALSE(editor->busy);
    // StoredCount gives -1 while no count has been written, which tells an untouched store from a
    // stored 0.
    EXPECT_EQ(StoredCount(), -1) << "no count written";
    EXPECT_FALSE(AnyPoseKey(1));

    editor->savingPose = false;
    editor->playing = true;
    editor->SavePoseCommand();
    // The whole call list is compared, so during playback the command asks for the stop and
    // nothing else.
    EXPECT_EQ(seams.calls, std::vector<std::string>{"stop playback"});
    editor->playing = false;
    editor->modalOpen = true;
    editor->SavePoseCommand();
    // A -1 here covers both attempts above, the one during playback and the one with a modal panel
    // open.
    EXPECT_EQ(StoredCount(), -1) << "nothing while modal";
}

// The exception leaves SavePoseCommand, but both flags must be down afterwards. If savingPose
// stayed up, later saves would take the early return and store nothing.
TEST_F(FrameEditorBPoseLibraryTest, ARefusedCountWriteLeavesTheEditorFree)
{
    MakeDistinctFrames(2, 1);
    framestest::SetStoreRefuses(true);
    EXPECT_EQ(RaisedClass([&] { editor->SavePoseCommand(); }), "VeltoEngine.PreferenceStoreException");
    // The refusal is lifted before the checks, because it applies to the store and not just to the
    // one call.
    framestest::SetStoreRefuses(false);
    EXPECT_FALSE(editor->busy);
    EXPECT_FALSE(editor->savingPose);
}

TEST_F(FrameEditorBPoseLibraryTest, TheSavedPosesThumbnailIsAQualityFiveJpgOfTheCapture)
{
    MakeDistinctFrames(2, 1);
    // Two poses are there already, so the new one is pose 3: file 3, and index 2 in the thumbnails
    // list.
    MakeLibrary(2);
    editor->SavePoseCommand();
    // The save just starts the capture; these frames let it read the screen, write the file and
    // add the texture.
    RunFor(0.1f);

    ASSERT_EQ(screen.reads.size(), 1u);
    const std::vector<uint8_t> jpg = FileBytes(ThumbnailPath(3));
    ASSERT_GT(jpg.size(), 2u);
    // FF D8 is the marker that opens every JPEG file.
    EXPECT_EQ(jpg[0], 0xFF);
    EXPECT_EQ(jpg[1], 0xD8);
    // The usual luminance table starts with 16, and quality 5 scales it by 5000 / 5 = 1000
    // percent, which gives 160.
    EXPECT_EQ(FirstQuantizer(jpg), 160) << "quality 5";
    EXPECT_EQ(JpgSize(ThumbnailPath(3)), std::make_pair(550, 680)) << "the capture of a 1000 by 800 screen";
    ASSERT_EQ(editor->thumbnails->GetCount(), 3);
    const Ref<ve::Texture> thumbnail = editor->thumbnails->GetItem(2);
    EXPECT_EQ(thumbnail->get_width(), 550);
    EXPECT_EQ(thumbnail->get_height(), 680);
    EXPECT_EQ(editor->shrinkActive, 1);
}

// The same method serves two ends. With no save running, the image is not added to the library but
// kept as Base64 text under the launch counter, here the key 4.
TEST_F(FrameEditorBPoseLibraryTest, ACaptureOutsideASaveIsStoredAsPngTextUnderTheLaunchCounter)
{
    editor->launchCounter = 4;
    editor->StoreCapturedImage(NewTexture(4, 4).Get());
    Ref<managed::Array<uint8_t>> png = managed::Convert::FromBase64String(PlayerPrefs::GetString(Text("4").Get()).Get());
    ASSERT_GT(png->GetLength(), 8);
    // A PNG file has the letters PNG in bytes 1 to 3, after one leading byte that is not a letter.
    EXPECT_EQ((*png)[1], 'P');
    EXPECT_EQ((*png)[2], 'N');
    EXPECT_EQ((*png)[3], 'G');
    EXPECT_EQ(editor->thumbnails->GetCount(), 0);
}

TEST_F(FrameEditorBPoseLibraryTest, ALoadedPoseReplacesTheFramesArraysAndItsUndoKeepsTheLoadedBones)
{
    MakeDistinctFrames(5, 4);
    // Library pose 2 is made from frame 2 while frame 4 is current, so x values of 2 and 4 tell
    // loaded data from the frame's own.
    StorePose(2, *editor->frames->GetItem(2));
    Ref<FrameSnapshot> stored = managed::New<FrameSnapshot>();
    editor->frames->GetItem(2)->CopyTo(stored.Get());
    // The mark is lowered first so that both the load raising it and the undo lowering it again
    // can be seen.
    editor->frames->GetItem(4)->edited = false;
    const Ref<FrameSnapshot> before = managed::New<FrameSnapshot>();
    editor->frames->GetItem(4)->CopyTo(before.Get());

    // The panel carries the number: opening it writes 2 into its label, and the load that follows
    // is given no number of its own.
    editor->OpenNumberPanel(2);
    EXPECT_EQ(PanelText(editor->numberPanel), "2");
    EXPECT_TRUE(editor->numberPanel->get_activeSelf());
    EXPECT_EQ(CountOpen(), 1);
    editor->sidePanel->SetActive(true);
    editor->LoadPoseFromNumberPanel();
    EXPECT_EQ(TextOf(editor->messageLabel), LibraryTexts::kLoadingPoseKey);
    EXPECT_FALSE(editor->sidePanel->get_activeSelf()) << "the modal flags cleared";

    // The reference is to the snapshot object and its arrays are read through it each time, so it
    // also sees arrays that a load or an undo puts in their place.
    FrameSnapshot& frame = *editor->frames->GetItem(4);
    for (int32_t i = 0; i < FrameSnapshot::kPartCapacity; ++i)
    {
        EXPECT_TRUE(Same((*frame.partPositions)[i], (*stored->partPositions)[i])) << i;
        EXPECT_TRUE(Same((*frame.partRotations)[i], (*stored->partRotations)[i])) << i;
    }
    for (int32_t i = 0; i < FrameSnapshot::kBoneCapacity; ++i)
    {
        EXPECT_TRUE(Same((*frame.bonePositions)[i], (*stored->bonePositions)[i])) << i;
        EXPECT_TRUE(Same((*frame.boneRotations)[i], (*stored->boneRotations)[i])) << i;
    }
    EXPECT_TRUE(Same(frame.referenceRotation, stored->referenceRotation));
    EXPECT_TRUE(frame.edited) << "marked through the editor link";
    EXPECT_EQ(editor->poseUndoStack->GetCount(), 1);
    EXPECT_EQ(services.UndoCount(), 1);

    // The frame's arrays change at once but the figure follows later: its first part is still at 4
    // after 0.05 s and at 2 after 0.12 s.
    RunFor(0.05f);
    EXPECT_NEAR(TransformOf((*editor->positionParts)[0])->get_position().x, 4.0f, 1e-4f) << "not applied before 0.1 s";
    RunFor(0.07f);
    EXPECT_FALSE(editor->busy);
    EXPECT_NEAR(TransformOf((*editor->positionParts)[0])->get_position().x, 2.0f, 1e-4f);
    EXPECT_NEAR(MarkOf(4), 2.0f, 1e-4f);

    // The loaded state is copied before the undo, since the bones are compared with it afterwards,
    // while parts and reference rotation are compared with the state before the load.
    Ref<FrameSnapshot> loaded = managed::New<FrameSnapshot>();
    frame.CopyTo(loaded.Get());
    services.RunUndo();
    EXPECT_NEAR(MarkOf(4), 4.0f, 1e-4f);
    // The parts come back as they were (the arm's turned bones round the
    // places a little on the way: within a hundredth of a millimetre).
    for (int32_t i = 0; i < FrameSnapshot::kPartCapacity; ++i)
    {
        EXPECT_LT(Vector3::Distance((*frame.partPositions)[i], (*before->partPositions)[i]), 1e-5f) << i;
        EXPECT_TRUE(Same((*frame.partRotations)[i], (*before->partRotations)[i])) << i;
    }
    EXPECT_TRUE(Same(frame.referenceRotation, before->referenceRotation));
    EXPECT_FALSE(frame.edited) << "the mark taken back";
    for (int32_t i = 0; i < FrameSnapshot::kBoneCapacity; ++i)
        EXPECT_TRUE(Same((*frame.bonePositions)[i], (*loaded->bonePositions)[i])) << "the loaded bones stay " << i;
}

TEST_F(FrameEditorBPoseLibraryTest, ALoadIsRefusedWhileBusyOrWhileTheEscapePanelShows)
{
    MakeDistinctFrames(3, 2);
    StorePose(1, 9.0f);
    // Each pass sets both conditions, one on and one off, so each is shown to refuse the load
    // alone. Pose 1 has seed 9, so a load that got through would change the frame's mark from 2 to
    // 9.
    for (int which = 0; which < 2; ++which)
    {
        SCOPED_TRACE(which == 0 ? "busy" : "escape panel");
        editor->busy = which == 0;
        editor->escapePanel->SetActive(which == 1);
        editor->LoadPoseFromLibrary(1);
        EXPECT_NEAR(MarkOf(2), 2.0f, 1e-5f);
        EXPECT_EQ(editor->poseUndoStack->GetCount(), 0);
        EXPECT_EQ(services.UndoCount(), 0);
    }
}

// A missing entry reads back empty and a damaged one as empty too: the
// frame keeps what it held there, the other entries load, the apply runs.
TEST_F(FrameEditorBPoseLibraryTest, APoseWithAMissingOrDamagedEntryKeepsTheFramesOtherValues)
{
    for (int which = 0; which < 2; ++which)
    {
        SCOPED_TRACE(which == 0 ? "missing" : "damaged");
        MakeDistinctFrames(3, 2);
        // The first pass leaves its undo entry on the stack, so it is emptied before the next one.
        editor->poseUndoStack->Clear();
        StorePose(1, 9.0f);
        // The first argument picks one of a pose's five entries and the second is the pose number;
        // 1 and 1 stand for the part positions of pose 1.
        if (which == 0)
            PlayerPrefs::DeleteKey(editor->PoseKey(1, 1).Get());
        else
            PlayerPrefs::SetString(editor->PoseKey(1, 1).Get(), Text("not an array").Get());
        // The load stores the frame from the figure first.
        editor->StoreFrame(2);
        Ref<FrameSnapshot> before = managed::New<FrameSnapshot>();
        editor->frames->GetItem(2)->CopyTo(before.Get());
        LogCapture log;
        editor->LoadPoseFromLibrary(1);
        FrameSnapshot& frame = *editor->frames->GetItem(2);
        // The length comes first because an empty array put into the frame would make the loop
        // below read past its end.
        ASSERT_EQ(frame.partPositions->GetLength(), FrameSnapshot::kPartCapacity);
        for (int32_t i = 0; i < FrameSnapshot::kPartCapacity; ++i)
            EXPECT_TRUE(Same((*frame.partPositions)[i], (*before->partPositions)[i])) << i;
        EXPECT_EQ((*frame.partRotations)[3].y, 9.0f) << "the other entries load";
        EXPECT_EQ((*frame.bonePositions)[7].y, 9.0f);
        bool named = false;
        for (const framestest::LoggedRecord& record : log.records)
            named = named || record.message.find("PosePartPositions31") != std::string::npos;
        // The log is checked for the damaged entry alone; for a missing one, either outcome is
        // accepted.
        if (which == 1)
        {
            EXPECT_TRUE(named) << "the reader's error names the key";
        }
        // An empty class name means that nothing was raised. The run goes past 0.1 s, so the
        // delayed apply and the storing after it are covered.
        EXPECT_EQ(RaisedClass([&] { RunFor(0.12f); }), "");
        EXPECT_FALSE(editor->busy);
        EXPECT_EQ(frame.partPositions->GetLength(), FrameSnapshot::kPartCapacity) << "stored again whole";
    }
}

// Pose 2 goes, pose 3 becomes 2 and pose 4 becomes 3 in every place a pose is kept. The seeds 1,
// 2, 3, 4 therefore end as 1, 3, 4, and the picture widths 13 and 14 end up in files 2 and 3.
TEST_F(FrameEditorBPoseLibraryTest, DeletingPoseTwoOfFourMovesTheLaterPosesDown)
{
    MakeLibrary(4);
    // The objects are held from before the delete, so comparing them afterwards shows that the
    // entry and textures were moved, not made anew.
    const Ref<ShellObject> third = editor->poseStripEntries->GetItem(2);
    const Ref<ve::Texture> thirdTexture = editor->thumbnails->GetItem(2);
    const Ref<ve::Texture> fourthTexture = editor->thumbnails->GetItem(3);
    // Entry 1 is pose 2, and child 1 is its delete button. The delete panel shows the index, so it
    // reads 1 here.
    Press(1, 1);
    EXPECT_EQ(PanelText(editor->deletePanel), "1");
    EXPECT_TRUE(editor->deletePanel->get_activeSelf());
    editor->DeleteSavedPose();

    EXPECT_EQ(TextOf(editor->messageLabel), LibraryTexts::kDeletingPoseKey);
    EXPECT_EQ(StoredCount(), 3);
    EXPECT_EQ(editor->libraryCount, 3);
    EXPECT_EQ(StoredSeed(1), 1.0f);
    EXPECT_EQ(StoredSeed(2), 3.0f);
    EXPECT_EQ(StoredSeed(3), 4.0f);
    EXPECT_FALSE(AnyPoseKey(4)) << "the old last pose's five entries are gone";
    EXPECT_EQ(PrefsStore::GetQuaternionArray(editor->PoseKey(5, 3).Get())->GetLength(), FrameSnapshot::kBoneCapacity);

    ASSERT_EQ(editor->poseStripEntries->GetCount(), 3);
    EXPECT_EQ(editor->poseStripEntries->GetItem(1).Get(), third.Get());
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(Utf8(editor->poseStripEntries->GetItem(i)->get_name().Get()), std::to_string(i));
    ASSERT_EQ(editor->thumbnails->GetCount(), 3);
    EXPECT_EQ(editor->thumbnails->GetItem(1).Get(), thirdTexture.Get());
    EXPECT_EQ(editor->thumbnails->GetItem(2).Get(), fourthTexture.Get());
    EXPECT_EQ(JpgSize(ThumbnailPath(2)), std::make_pair(13, 6));
    EXPECT_EQ(JpgSize(ThumbnailPath(3)), std::make_pair(14, 6));
    // At quality 100 the table is scaled down to nothing and each value is then raised to the
    // smallest allowed, 1.
    EXPECT_EQ(FirstQuantizer(FileBytes(ThumbnailPath(2))), 1) << "moved at quality 100";
    EXPECT_EQ(JpgSize(ThumbnailPath(4)), std::make_pair(14, 6)) << "the old last file stays";

    // The moved entries open the panels with their new numbers.
    Press(1, 0);
    // The picture button shows the index plus one and the delete button shows the index, so entry
    // 1 gives 2 here. Buttons that kept their old numbers would act on the wrong pose.
    EXPECT_EQ(PanelText(editor->numberPanel), "2");
    Press(2, 1);
    EXPECT_EQ(PanelText(editor->deletePanel), "2");
    // Three entries of 153.6 each make the strip 460.8 wide.
    EXPECT_NEAR(StripRect()->get_rect().get_width(), 3 * 153.6f, 1e-3f);
}

TEST_F(FrameEditorBPoseLibraryTest, DeletingTheOnlyPoseLeavesAnEmptyStripThatDoesNotScroll)
{
    MakeLibrary(1);
    record->pending = true;
    // In a library of one, the last pose is index 0, which the panel shows; the pending switch
    // keeps the message label hidden.
    editor->DeleteLastSavedPose();
    EXPECT_EQ(PanelText(editor->deletePanel), "0");
    EXPECT_FALSE(editor->messageLabel->get_activeSelf()) << "no delete text during a mode switch";
    EXPECT_EQ(editor->poseStripEntries->GetCount(), 0);
    EXPECT_EQ(editor->thumbnails->GetCount(), 0);
    EXPECT_EQ(StoredCount(), 0);
    EXPECT_FALSE(AnyPoseKey(1));
    EXPECT_FALSE(StripScrolls());
    EXPECT_NEAR(StripRect()->get_rect().get_width(), 0.0f, 1e-3f);

    // With the library empty there is no last index to delete. The call raises before it writes,
    // so the count stays at 0 and does not drop to -1.
    EXPECT_EQ(RaisedClass([&] { editor->DeleteLastSavedPose(); }), "System.ArgumentOutOfRangeException") << "nothing left to delete";
    EXPECT_EQ(StoredCount(), 0);
}

// Both poses share one default texture. Destroying the deleted pose's picture would also destroy
// the one the remaining pose still shows.
TEST_F(FrameEditorBPoseLibraryTest, TheDefaultPictureOfAMissingFileSurvivesTheDelete)
{
    Ref<ve::Texture2D> fallback = NewTexture(3, 3);
    editor->defaultThumbnail = fallback;
    StorePose(1, 1.0f);
    StorePose(2, 2.0f);
    editor->thumbnails->Add(fallback);
    editor->thumbnails->Add(fallback);
    editor->libraryCount = 2;
    PlayerPrefs::SetInt(Text("PoseCount3").Get(), 2);
    editor->BuildPoseStrip();
    editor->OpenDeletePanel(0);
    editor->DeleteSavedPose();
    ASSERT_EQ(editor->thumbnails->GetCount(), 1);
    EXPECT_TRUE(editor->thumbnails->GetItem(0)) << "the default picture is not destroyed";
    EXPECT_EQ(editor->thumbnails->GetItem(0)->get_width(), 3);
}

TEST_F(FrameEditorBPoseLibraryTest, TheStripIsAsWideAsItsEntriesAndScrollsOnlyPastTheView)
{
    struct Case
    {
        int32_t entries;
        float width;
        bool scrolls;
    };
    // Seven entries take 7 * 153.6 = 1075.2 and scroll, while five take 768 and do not.
    for (const Case& c : {Case{7, 1075.2f, true}, Case{5, 768.0f, false}})
    {
        SCOPED_TRACE(c.entries);
        editor->thumbnails->Clear();
        for (int32_t i = 0; i < c.entries; ++i)
            editor->thumbnails->Add(NewTexture(8, 4));
        editor->libraryCount = c.entries;
        editor->BuildPoseStrip();
        ASSERT_EQ(editor->poseStripEntries->GetCount(), c.entries);
        EXPECT_NEAR(StripRect()->get_rect().get_width(), c.width, 1e-3f);
        EXPECT_EQ(StripScrolls(), c.scrolls);
        // Index 4 is the last entry of the shorter strip, so it exists in both cases.
        EXPECT_EQ(TransformOf(editor->poseStripEntries->GetItem(4))->get_parent().Get(), TransformOf(editor->poseStrip).Get());
        const Ref<ve::Sprite> sprite =
            TransformOf(editor->poseStripEntries->GetItem(2))->GetChild(0)->get_gameObject()->GetComponent<ve::UI::Image>()->get_sprite();
        ASSERT_TRUE(sprite);
        EXPECT_EQ(sprite->get_rect().get_width(), 8.0f);
        Press(2, 0);
        EXPECT_EQ(PanelText(editor->numberPanel), "3");
        Press(2, 1);
        EXPECT_EQ(PanelText(editor->deletePanel), "2");
        // Entries are destroyed at once, so none of the first case's children are left under the
        // strip when the next one is built.
        for (const Ref<ShellObject>& entry : *editor->poseStripEntries)
            ve::Object::DestroyWithoutDelay(entry.Get());
        editor->poseStripEntries->Clear();
    }
}

TEST_F(FrameEditorBPoseLibraryTest, TheBoolResultShowsTheFirstMessageForTrueAndTheSecondForFalse)
{
    for (const bool value : {true, false})
    {
        // A new capture for each value makes the first record the one this call wrote.
        LogCapture log;
        editor->OnBoolResult(value);
        EXPECT_EQ(TextOf(editor->messageLabel), value ? LibraryTexts::kResultTrueKey : LibraryTexts::kResultFalseKey);
        ASSERT_FALSE(log.records.empty());
        EXPECT_EQ(log.records[0].message, std::string(LibraryTexts::kBoolResultLog) + (value ? "True" : "False"));
    }
}

TEST_F(FrameEditorBPoseLibraryTest, ANewEditorHasItsDefaultsBeforeStart)
{
    const Ref<Frames::FrameEditorB> fresh = AddTo<Frames::FrameEditorB>(MakeObject("Fresh"));
    // The component is disabled before any frame runs, so what is read below comes from
    // construction and not from Start.
    fresh->set_enabled(false);
    EXPECT_EQ(fresh->maxFrames, 999);
    EXPECT_EQ(Frames::FrameEditorB::get_MaxFrames(), 999);
    EXPECT_TRUE(fresh->poseDirty);
    EXPECT_TRUE(fresh->overlaySuppressed);
    EXPECT_TRUE(fresh->handlesTActive);
    EXPECT_EQ(fresh->scrubStartFrame, 1);
    EXPECT_EQ(fresh->exportFrameRate, 12);
    EXPECT_EQ(fresh->exportSizeMultiplier, 1);
    EXPECT_EQ(Utf8(fresh->exportFolderName.Get()), "");
    EXPECT_EQ(fresh->poseStripEntries->GetCount(), 0);
    EXPECT_EQ(fresh->thumbnails->GetCount(), 0);
    EXPECT_EQ(fresh->frames->GetCount(), 0);
    EXPECT_EQ(fresh->frameLines->GetCount(), 0);
    ASSERT_EQ(fresh->oneShotFlags->GetLength(), 30);
    for (const bool flag : *fresh->oneShotFlags)
        EXPECT_FALSE(flag);
    for (const auto* stack : {fresh->nextFrameUndoStack.Get(), fresh->previousFrameUndoStack.Get(), fresh->countUndoStack.Get(),
                              fresh->intStackA.Get(), fresh->intStackB.Get(), fresh->intStackC.Get(), fresh->jumpUndoStack.Get()})
        EXPECT_EQ(stack->GetCount(), 0);
    // Counts cannot be negative, so a sum of 0 means that each of the five stacks is empty.
    EXPECT_EQ(fresh->snapshotStackA->GetCount() + fresh->snapshotStackB->GetCount() + fresh->poseUndoStack->GetCount() +
                  fresh->removedFramesStack->GetCount() + fresh->removedLinesStack->GetCount(),
              0);
    ASSERT_TRUE(fresh->wait100ms);
    EXPECT_FALSE(fresh->busy);
    EXPECT_EQ(fresh->libraryCount, 0);

    const Ref<Frames::FrameEditorA> first = AddTo<Frames::FrameEditorA>(MakeObject("FreshA"));
    first->set_enabled(false);
    EXPECT_EQ(first->maxFrames, 999);
    ASSERT_TRUE(first->wait100ms);
}

// The rotary-dial jump of both editors: the same cases give the same
// frame, undo entry, stop and refresh.
struct JumpCase
{
    const char* label;
    bool playing;
    bool undoing;
    int32_t from;
    int32_t to;
    // What follows.
    int32_t frame;
    // True when the jump should add exactly one undo entry.
    bool undo;
    bool stopped;
};
// The undo is expected in the plain jump from 3 to 1 but not when the jump starts at frame 1 or
// happens while undoing. During playback the frame stays at 3 and just the stop is asked for.
const JumpCase kJumpCases[] = {
    {"a jump back records the undo", false, false, 3, 1, 1, true, false},
    {"from frame 1 no undo", false, false, 1, 4, 4, false, false},
    {"while undoing no undo", false, true, 3, 2, 2, false, false},
    {"during playback only the stop", true, false, 3, 1, 3, false, true},
};

std::vector<std::string> s_JumpAsked;

// Notes each request as text and does nothing else, so the tests see what FrameEditorA asked for
// without a figure being moved.
class JumpHooks final : public Frames::FrameNavigationServices
{
public:
    void CaptureFrame(Frames::FrameEditorA&, int32_t frame) override { s_JumpAsked.push_back("capture " + std::to_string(frame)); }
    void ApplyFrame(Frames::FrameEditorA&, int32_t frame, bool) override { s_JumpAsked.push_back("apply " + std::to_string(frame)); }
    void StopPlayback(Frames::FrameEditorA&) override { s_JumpAsked.push_back("stop"); }
    void PushStepUndo(Frames::FrameEditorA&, Frames::FrameStepUndo kind) override
    {
        // Any other kind gets its own text, so a wrong kind of undo is not counted as the expected
        // one.
        s_JumpAsked.push_back(kind == Frames::FrameStepUndo::Previous ? "undo previous" : "undo other");
    }
};

TEST_F(FrameEditorBPoseLibraryTest, TheFirstEditorsDialJumpIsTheSecondEditorsJumpToFrame)
{
    JumpHooks hooks;
    // The hooks are declared before the override, so they are destroyed after it and outlive their
    // use.
    Seam<Frames::FrameNavigationServices>::ScopedOverride frameNavigationServicesSeam(&hooks);
    for (const JumpCase& c : kJumpCases)
    {
        SCOPED_TRACE(c.label);
        // The second editor.
        MakeDistinctFrames(5, c.from);
        editor->undoing = c.undoing;
        editor->playing = c.playing;
        editor->ghostsDirty = false;
        // Undo entries add up over the cases, so the difference around the jump is what counts.
        const int32_t undoBefore = services.UndoCount();
        editor->JumpToFrame(c.to);
        EXPECT_EQ(editor->currentFrame, c.frame);
        EXPECT_EQ(services.UndoCount() - undoBefore, c.undo ? 1 : 0);
        EXPECT_EQ(seams.Only("stop playback").size(), c.stopped ? 1u : 0u);
        EXPECT_EQ(editor->ghostsDirty, !c.stopped);
        if (!c.stopped)
        {
            // MakeDistinctFrames places the first part at the frame's number, so its x shows which
            // frame was applied.
            EXPECT_NEAR(TransformOf((*editor->positionParts)[0])->get_position().x, static_cast<float>(c.to), 1e-4f);
        }
        // Both flags are lowered so that the next case's frames are not set up while playing or
        // undoing.
        editor->undoing = editor->playing = false;

        // The first editor.
        const Ref<Frames::FrameEditorA> first = AddTo<Frames::FrameEditorA>(MakeObject("DialEditor"));
        first->set_enabled(false);
        // Frames are numbered from 1 and used directly as list positions, so five frames take six
        // items.
        while (first->frames->GetCount() < 6)
            first->frames->Add(managed::New<FrameSnapshot>());
        first->frameCount = 5;
        first->currentFrame = c.from;
        first->replayingUndo = c.undoing;
        first->isPlaying = c.playing;
        first->positionedParts = managed::NewArray<Ref<ve::Transform>>(3);
        for (int32_t p = 0; p < 3; ++p)
            (*first->positionedParts)[p] = TransformOf(MakeObject("DialPart"));
        // Requests noted in the previous case are dropped, so the counts below belong to this
        // jump.
        s_JumpAsked.clear();
        first->JumpToFrame(c.to);
        EXPECT_EQ(first->currentFrame, c.frame);
        EXPECT_EQ(std::count(s_JumpAsked.begin(), s_JumpAsked.end(), "undo previous"), c.undo ? 1 : 0);
        EXPECT_EQ(std::count(s_JumpAsked.begin(), s_JumpAsked.end(), "stop"), c.stopped ? 1 : 0);
        EXPECT_EQ(first->ghostsDirty, !c.stopped);
        EXPECT_EQ(std::count(s_JumpAsked.begin(), s_JumpAsked.end(), "apply " + std::to_string(c.to)), c.stopped ? 0 : 1);
        // The stop count of the next case must start from an empty list.
        seams.calls.clear();
    }
}
} // namespace

namespace
{
// The first editor's strip after a delete: the item goes, the later ones
// move down with their new numbers, the strip shrinks.
TEST_F(FrameEditorBPoseLibraryTest, TheFirstEditorsDeleteClosesTheGapInItsStrip)
{
    const Ref<Frames::FrameEditorA> first = AddTo<Frames::FrameEditorA>(MakeObject("StripEditor"));
    first->set_enabled(false);
    first->appMode = 6;
    first->messageLabel = MakeLabel("StripMessage");
    first->deletePanelLabel = MakeLabel("StripDeleteLabel");
    first->posePanelLabel = MakeLabel("StripPoseLabel");
    first->posePanel = MakeObject("StripPosePanel");
    first->deletePanel = MakeObject("StripDeletePanel");
    first->libraryStrip = MakeObject("StripShown");
    first->stripTemplate = editor->poseStripTemplate;
    // The strip object is borrowed from the other editor, which is why StripRect can measure this
    // editor's strip at the end.
    first->stripContent = editor->poseStrip;
    first->placeholderThumbnail = NewTexture(3, 3);
    // The pose to be deleted is the one with the placeholder picture, so the delete also shows
    // whether the placeholder survives.
    for (int32_t pose = 1; pose <= 3; ++pose)
        first->poseThumbnails->Add(pose == 2 ? first->placeholderThumbnail : NewTexture(10 + pose, 6));
    first->poseCount = 3;
    PlayerPrefs::SetInt(first->PoseCountKey().Get(), 3);
    first->BuildPoseStrip();
    ASSERT_EQ(first->stripItems->GetCount(), 3);
    const Ref<ShellObject> last = first->stripItems->GetItem(2);

    // The panel takes an index, so 1 means pose 2. The item held from index 2 must then be at
    // index 1, under the name 1.
    first->ShowDeletePanel(1);
    first->DeleteLibraryPose();
    ASSERT_EQ(first->stripItems->GetCount(), 2);
    EXPECT_EQ(first->stripItems->GetItem(1).Get(), last.Get());
    EXPECT_EQ(Utf8(last->get_name().Get()), "1");
    EXPECT_TRUE(ve::Object::op_Implicit(first->placeholderThumbnail.Get())) << "the placeholder is not destroyed";
    // Does for this editor's items what Press does for the other editor's: it fires the click
    // event of the given child.
    auto press = [&](int32_t item, int32_t child)
    {
        TransformOf(first->stripItems->GetItem(item))
            ->GetChild(child)
            ->get_gameObject()
            ->GetComponent<ve::UI::Button>()
            ->get_onClick()
            ->Invoke();
    };
    // The moved item must open the pose panel with number 2 and the delete panel with index 1.
    press(1, 0);
    EXPECT_EQ(TextOf(first->posePanelLabel), "2");
    press(1, 1);
    EXPECT_EQ(TextOf(first->deletePanelLabel), "1");
    // Two items are left, so the width is 2 * 153.6 = 307.2.
    EXPECT_NEAR(StripRect()->get_rect().get_width(), 2 * 153.6f, 1e-3f);
}
} // namespace
