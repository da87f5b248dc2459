/*
 * Exercises the first editor's pose library: saving the current frame as a pose, loading one back,
 * deleting one with the later ones moving down, and the thumbnails with their shrinking preview.
 * Poses live in the preference store, five keys each beside a count per app mode, and thumbnails
 * are JPG files in the persistent data folder. Work on the figure goes to a recording hook, so
 * tests can check which steps were asked for and in what order. Snapshots are filled from a seed,
 * which later tells whose pose is being read.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "App/Frames/FrameEditorA.h"
#include "App/Frames/FrameNavigationServices.h"
#include "App/Frames/FrameEditorLink.h"
#include "App/Frames/PrefsStore.h"
#include "App/Frames/Tests/FramesTestSupport.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ClassLibrary/Convert.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/GraphicsFormatSupport.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/ImageConversion.h"
#include "ScriptingApi/Core/PlayerPrefs.h"
#include "ScriptingApi/Core/Screen.h"
#include "ScriptingApi/UI/Text.h"

namespace
{
using Frames::FrameEditorA;
using Frames::FrameSnapshot;
using Frames::FrameStepUndo;
using Frames::PrefsStore;
using framestest::Doubles;
using framestest::RaisedClass;
using framestest::Text;
using framestest::Utf8;
using managed::Ref;
using VeltoEngine::PlayerPrefs;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;
namespace ve = VeltoEngine;

// One log for all hook calls, in call order. It is global, so SetUp clears it, and some tests
// clear it again between phases.
std::vector<std::string> s_LibraryAsked;

// The figure's side of the editor and the parts not built, recorded.
class LibraryHooks final : public Frames::FrameNavigationServices
{
public:
    void CaptureFrame(FrameEditorA&, int32_t frame) override { s_LibraryAsked.push_back("capture " + std::to_string(frame)); }
    void ApplyFrame(FrameEditorA&, int32_t frame, bool) override { s_LibraryAsked.push_back("apply " + std::to_string(frame)); }
    void PushStepUndo(FrameEditorA&, FrameStepUndo kind) override
    {
        // Every kind other than PoseChange is logged as "undo step".
        s_LibraryAsked.push_back(kind == FrameStepUndo::PoseChange ? "undo pose" : "undo step");
    }
    // Only logged: no capture runs, so nothing here finishes a save. Tests that need the picture
    // call SaveCapturedImage themselves.
    void StartThumbnailCapture(FrameEditorA&) override { s_LibraryAsked.push_back("thumbnail"); }
};

bool ThumbnailFileExists(const std::string& path)
{
    return std::ifstream(path).good();
}

std::vector<uint8_t> ThumbnailFileBytes(const std::string& path)
{
    // Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty vector.
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The first entry of a JPG's first quantisation table: 1 at quality 100,
// 160 at quality 5 (16 scaled by 5000 / 5 %); -1 without a table.
int32_t FirstQuantizer(const std::vector<uint8_t>& jpg)
{
    // FF DB marks a table, followed by two length bytes, then a byte whose high half gives the
    // entry size and whose low half gives the table number. The first entry starts at i + 5, as
    // one byte when the high half is 0 and otherwise as two, high byte first. Writing the bound as
    // i + 6 < size avoids an unsigned wrap on very short input.
    for (size_t i = 0; i + 6 < jpg.size(); ++i)
        if (jpg[i] == 0xFF && jpg[i + 1] == 0xDB)
            return (jpg[i + 4] >> 4) == 0 ? jpg[i + 5] : (jpg[i + 5] << 8) | jpg[i + 6];
    return -1;
}

class FrameEditorAPoseLibraryTest : public framestest::ComponentTest
{
protected:
    Seam<Frames::FrameNavigationServices>::ScopedOverride m_FrameNavigationServicesSeam;
    void SetUp() override
    {
        ComponentTest::SetUp();
        Texture::InitializeClass();
        Texture2D::InitializeClass();
        // The device must be in place before the first texture is made, a few lines below.
        SetGfxDevice(&m_Device);
        // Sets every capability bit for every format, so that no format is reported as unsupported
        // by these flags.
        for (uint32_t& bits : GetGraphicsCaps().formatCaps)
            bits = 0xFFFFFFFFu;
        InstallGraphicsFormatSupportQueries();
        s_LibraryAsked.clear();
        m_FrameNavigationServicesSeam.Install(&m_Hooks);
        m_Editor = AddComponent<FrameEditorA>(MakeGameObject("Editor"));
        // The mode becomes the first digit after the name in the keys and thumbnail files, as in
        // PoseCount3.
        m_Editor->appMode = 3;
        Doubles().sceneName = "FrameEditor";
        m_Link = AddComponent<Frames::FrameEditorLink>(MakeGameObject("Link"));
        // The editor and its link point at each other: loading a pose goes from the editor to the
        // link, which keeps the edited marks.
        m_Link->editorHost = m_Editor->get_gameObject();
        m_Editor->editorLink = m_Link;
        // This panel and the dimmed background start inactive, so a test can see that the editor
        // showed them.
        m_Editor->libraryFullPanel = Shell(MakeGameObject("LibraryFull", false));
        m_Editor->dimBackground = Shell(MakeGameObject("Dim", false));
        GameObject& label = MakeGameObject("DeleteLabel", true, true);
        m_Editor->deletePanelLabel = Shell(label);
        m_DeleteLabel = AddComponent<ve::UI::Text>(label);
        GameObject& message = MakeGameObject("Message", false, true);
        m_Editor->messageLabel = Shell(message);
        AddComponent<ve::UI::Text>(message);
        m_Editor->placeholderThumbnail = NewTexture(2, 2);
        // Frame 1 is the current one. Its seed of 1 differs from the seeds that the save and load
        // tests store, so a value read back shows where it came from.
        Pose(FrameAt(1), 1.0f);
    }
    void TearDown() override
    {
        m_Editor = nullptr;
        m_DeleteLabel = nullptr;
        m_Link = nullptr;
        // The textures are deleted by hand while the device is still installed. One whose native
        // object is already gone has no cached pointer and is skipped.
        for (const Ref<ve::Texture2D>& texture : m_Textures)
            if (Object* native = GetCachedNativePointer(texture.Get()))
                Object::DeleteInstance(native);
        m_Textures.clear();
        SetGfxDevice(nullptr);
        ComponentTest::TearDown();
    }

    // Makes a texture of one flat colour and keeps it in m_Textures, which keeps the wrapper alive
    // and gets the native texture deleted at tear-down.
    Ref<ve::Texture2D> NewTexture(int32_t width, int32_t height, uint8_t shade = 90)
    {
        Ref<ve::Texture2D> texture = managed::New<ve::Texture2D>();
        texture->ConstructWithFormat(width, height, ve::TextureFormat::RGB24, false);
        Ref<managed::Array<ve::Color32>> pixels = managed::NewArray<ve::Color32>(width * height);
        for (ve::Color32& pixel : *pixels)
            pixel = ve::Color32(shade, static_cast<uint8_t>(255 - shade), 40, 255);
        texture->SetPixels32(pixels.Get());
        m_Textures.push_back(texture);
        return texture;
    }
    FrameSnapshot& FrameAt(int32_t index) { return *m_Editor->frames->GetItem(index).Get(); }
    // Distinct values in every stored array of the snapshot.
    static void Pose(FrameSnapshot& frame, float seed)
    {
        // One component carries the seed and another the index, so a value tells both its pose and
        // its element: part position 49 under seed 1 is (1, 49, 0.5).
        for (int32_t i = 0; i < FrameSnapshot::kPartCapacity; ++i)
        {
            (*frame.partPositions)[i] = Vector3(seed, static_cast<float>(i), 0.5f);
            (*frame.partRotations)[i] = Quaternion(0.0f, seed, static_cast<float>(i), 1.0f);
        }
        // Seed and index sit in other components than for the parts, so part and bone arrays that
        // were mixed up would show.
        for (int32_t i = 0; i < FrameSnapshot::kBoneCapacity; ++i)
        {
            (*frame.bonePositions)[i] = Vector3(static_cast<float>(i), seed, 0.25f);
            (*frame.boneRotations)[i] = Quaternion(seed, 0.0f, 0.0f, static_cast<float>(i));
        }
        frame.referenceRotation = Quaternion(0.0f, seed, 0.0f, 1.0f);
    }
    // Pose `pose` of the library stored as a snapshot posed with `seed`.
    void StorePose(int32_t pose, float seed)
    {
        // Writes the five values under the editor's own keys, but neither the count nor a
        // thumbnail. Tests that need those set them separately.
        Ref<FrameSnapshot> frame = managed::New<FrameSnapshot>();
        Pose(*frame, seed);
        PrefsStore::SetVector3Array(m_Editor->PoseKey(1, pose).Get(), frame->partPositions.Get());
        PrefsStore::SetQuaternion(m_Editor->PoseKey(2, pose).Get(), frame->referenceRotation);
        PrefsStore::SetQuaternionArray(m_Editor->PoseKey(3, pose).Get(), frame->partRotations.Get());
        PrefsStore::SetVector3Array(m_Editor->PoseKey(4, pose).Get(), frame->bonePositions.Get());
        PrefsStore::SetQuaternionArray(m_Editor->PoseKey(5, pose).Get(), frame->boneRotations.Get());
    }
    // The seed of the pose stored under `pose`, from its first part
    // position; -1 when nothing is stored.
    float StoredSeed(int32_t pose)
    {
        // A missing key reads as an empty array, not as null, so the length is the test for a
        // stored pose.
        Ref<managed::Array<Vector3>> positions = PrefsStore::GetVector3Array(m_Editor->PoseKey(1, pose).Get());
        return positions->GetLength() == 0 ? -1.0f : (*positions)[0].x;
    }
    bool AnyPoseKey(int32_t pose)
    {
        // A single leftover among the five keys is enough to answer true, so a false result means
        // the pose is wholly gone.
        for (int32_t k = 1; k <= 5; ++k)
            if (PlayerPrefs::HasKey(m_Editor->PoseKey(k, pose).Get()))
                return true;
        return false;
    }
    std::string ThumbnailPath(int32_t pose) { return Utf8(m_Editor->PoseThumbnailPath(pose).Get()); }
    // The default of -1 tells a count that was never written from a stored 0.
    int32_t StoredCount() { return PlayerPrefs::GetInt(Text("PoseCount3").Get(), -1); }

    ScopedGfxDeviceEnvironment m_Environment;
    RecordingGfxDevice m_Device;
    std::vector<Ref<ve::Texture2D>> m_Textures;
    LibraryHooks m_Hooks;
    Ref<FrameEditorA> m_Editor;
    Ref<ve::UI::Text> m_DeleteLabel;
    Ref<Frames::FrameEditorLink> m_Link;
};

TEST_F(FrameEditorAPoseLibraryTest, KeysAndThumbnailFilesCarryTheModeAndThePoseNumber)
{
    EXPECT_EQ(Utf8(m_Editor->PoseCountKey().Get()), "PoseCount3");
    // Mode 3 and pose 12 are joined without a separator, which gives 312. The array is in
    // key-number order, so the reference rotation comes second.
    const char* const expected[] = {"PosePartPositions312", "PoseReference312", "PosePartRotations312", "PoseBonePositions312",
                                    "PoseBoneRotations312"};
    for (int32_t k = 1; k <= 5; ++k)
        EXPECT_EQ(Utf8(m_Editor->PoseKey(k, 12).Get()), expected[k - 1]);
    EXPECT_EQ(ThumbnailPath(4), Utf8(ve::Application::get_persistentDataPath().Get()) + "/PoseThumbnail34.jpg");
    // The key numbers run from 1 to 5. Another number is an argument error, not an empty key.
    EXPECT_EQ(RaisedClass([&] { m_Editor->PoseKey(6, 1); }), "System.ArgumentException");
}

TEST_F(FrameEditorAPoseLibraryTest, SavingStoresTheCurrentFrameAsTheNextPose)
{
    // Pose 1 gets seed 7 and the current frame has seed 1. The save must go to pose 2, and
    // StoredSeed(1) still being 7 shows that the existing pose was not overwritten.
    StorePose(1, 7.0f);
    PlayerPrefs::SetInt(Text("PoseCount3").Get(), 1);
    m_Editor->OnSavePose();

    EXPECT_EQ(StoredCount(), 2);
    EXPECT_EQ(m_Editor->poseCount, 2);
    EXPECT_FALSE(m_Editor->isBusy);
    // The save ends with isBusy cleared but savingPose set, since that flag waits for the
    // thumbnail, which the hook does not deliver. It is what stops the second save below.
    EXPECT_TRUE(m_Editor->savingPose);
    EXPECT_EQ(s_LibraryAsked, (std::vector<std::string>{"capture 1", "thumbnail"}));
    EXPECT_EQ(StoredSeed(1), 7.0f);
    Ref<managed::Array<Vector3>> parts = PrefsStore::GetVector3Array(Text("PosePartPositions32").Get());
    ASSERT_EQ(parts->GetLength(), FrameSnapshot::kPartCapacity);
    // The last part, and further down the last bone, carry their own index, so the arrays were
    // stored to their full length.
    EXPECT_EQ((*parts)[49].y, 49.0f);
    Quaternion reference = PrefsStore::GetQuaternion(Text("PoseReference32").Get());
    EXPECT_EQ(reference.y, 1.0f);
    EXPECT_EQ(PrefsStore::GetQuaternionArray(Text("PosePartRotations32").Get())->GetLength(), FrameSnapshot::kPartCapacity);
    Ref<managed::Array<Vector3>> bones = PrefsStore::GetVector3Array(Text("PoseBonePositions32").Get());
    ASSERT_EQ(bones->GetLength(), FrameSnapshot::kBoneCapacity);
    EXPECT_EQ((*bones)[99].x, 99.0f);
    Ref<managed::Array<Quaternion>> boneRotations = PrefsStore::GetQuaternionArray(Text("PoseBoneRotations32").Get());
    ASSERT_EQ(boneRotations->GetLength(), FrameSnapshot::kBoneCapacity);
    EXPECT_EQ((*boneRotations)[99].w, 99.0f);

    // A save while the last one's capture is running stores nothing.
    s_LibraryAsked.clear();
    m_Editor->OnSavePose();
    EXPECT_EQ(StoredCount(), 2);
    EXPECT_TRUE(s_LibraryAsked.empty());
    EXPECT_FALSE(m_Editor->isBusy);
}

TEST_F(FrameEditorAPoseLibraryTest, AFullLibraryShowsItsPanelAndStoresNothing)
{
    // Ten poses fill the library, so an eleventh is refused.
    PlayerPrefs::SetInt(Text("PoseCount3").Get(), 10);
    m_Editor->OnSavePose();
    EXPECT_EQ(StoredCount(), 10);
    EXPECT_FALSE(AnyPoseKey(11));
    EXPECT_TRUE(m_Editor->libraryFullPanel->get_activeSelf());
    EXPECT_TRUE(m_Editor->dimBackground->get_activeSelf());
    EXPECT_FALSE(m_Editor->savingPose);
    EXPECT_FALSE(m_Editor->isBusy);
    // The frame is captured before the count is checked, so a refused save still logs the capture,
    // but no thumbnail is asked for.
    EXPECT_EQ(s_LibraryAsked, std::vector<std::string>{"capture 1"});
}

TEST_F(FrameEditorAPoseLibraryTest, ARefusedCountWriteLeavesTheEditorFree)
{
    // The store now raises on a write. The save must clear isBusy on its way out through the
    // exception, or later editor actions that check the flag would stay blocked.
    framestest::SetStoreRefuses(true);
    EXPECT_EQ(RaisedClass([&] { m_Editor->OnSavePose(); }), "VeltoEngine.PreferenceStoreException");
    framestest::SetStoreRefuses(false);
    EXPECT_FALSE(m_Editor->isBusy);
}

TEST_F(FrameEditorAPoseLibraryTest, ACaptureDuringASaveBecomesTheLastPosesThumbnail)
{
    PlayerPrefs::SetInt(Text("PoseCount3").Get(), 1);
    // One stored pose and one thumbnail already in the list. The capture makes it two, and the new
    // 8 by 4 picture stands at entry 0, the place of pose 1.
    m_Editor->poseThumbnails->Add(NewTexture(2, 2));
    m_Editor->savingPose = true;
    m_Editor->SaveCapturedImage(NewTexture(8, 4).Get());

    ASSERT_TRUE(ThumbnailFileExists(ThumbnailPath(1)));
    const std::vector<uint8_t> jpg = ThumbnailFileBytes(ThumbnailPath(1));
    ASSERT_GT(jpg.size(), 2u);
    // FF D8 are the two bytes that open every JPG.
    EXPECT_EQ(jpg[0], 0xFF);
    EXPECT_EQ(jpg[1], 0xD8);
    EXPECT_EQ(FirstQuantizer(jpg), 160) << "quality 5";
    ASSERT_EQ(m_Editor->poseThumbnails->GetCount(), 2);
    Ref<ve::Texture2D> thumbnail = m_Editor->poseThumbnails->GetItem(0);
    EXPECT_EQ(thumbnail->get_width(), 8);
    EXPECT_EQ(thumbnail->get_height(), 4);
}

TEST_F(FrameEditorAPoseLibraryTest, ACaptureOutsideASaveIsStoredAsPngTextUnderTheStartState)
{
    // The start state itself is the preference key: state 2 stores under "2".
    m_Editor->startState = 2;
    m_Editor->SaveCapturedImage(NewTexture(4, 4).Get());
    Ref<managed::Array<uint8_t>> png = managed::Convert::FromBase64String(PlayerPrefs::GetString(Text("2").Get()).Get());
    ASSERT_GT(png->GetLength(), 8);
    // A PNG begins with one non-letter byte and then the letters P, N and G, so the decoded text
    // is checked from index 1.
    EXPECT_EQ((*png)[1], 'P');
    EXPECT_EQ((*png)[2], 'N');
    EXPECT_EQ((*png)[3], 'G');
    // Outside a save the picture is not a pose thumbnail, so the list stays empty.
    EXPECT_EQ(m_Editor->poseThumbnails->GetCount(), 0);
}

TEST_F(FrameEditorAPoseLibraryTest, LoadingAPosePutsItIntoTheCurrentFrameWithAnUndoCopy)
{
    // The stored pose has seed 5 and the frame seed 1, so after the load each array shows whether
    // it was replaced.
    StorePose(2, 5.0f);
    m_Editor->LoadPoseFromLibrary(2);

    // The apply routine runs to its end as it starts.
    EXPECT_FALSE(m_Editor->isBusy);
    EXPECT_TRUE(m_Editor->captureOnLeave);
    FrameSnapshot& frame = FrameAt(1);
    EXPECT_EQ((*frame.partPositions)[3].x, 5.0f);
    EXPECT_EQ((*frame.bonePositions)[7].y, 5.0f);
    EXPECT_EQ((*frame.boneRotations)[7].x, 5.0f);
    EXPECT_EQ((*frame.partRotations)[3].y, 5.0f);
    EXPECT_EQ(frame.referenceRotation.y, 5.0f);
    ASSERT_EQ(m_Editor->poseUndoCopies->GetCount(), 1);
    // The undo copy holds the frame as it was before the load, with seed 1. Copying after the
    // stored values went in would leave 5 here.
    EXPECT_EQ((*m_Editor->poseUndoCopies->Peek()->partPositions)[3].x, 1.0f);

    // The order matters: the figure is captured first so that the undo has its latest state, and
    // the loaded frame is applied last.
    EXPECT_EQ(s_LibraryAsked, (std::vector<std::string>{"capture 1", "undo pose", "apply 1"}));
    // The link kept the frame's earlier mark for the undo.
    ASSERT_EQ(m_Link->editedHistory->GetCount(), 1);
    EXPECT_TRUE(m_Link->editedHistory->Peek());
}

TEST_F(FrameEditorAPoseLibraryTest, AMissingPoseKeepsTheFrameAndReadsTheIdentityReference)
{
    // Nothing is stored for pose 4. Its arrays read as empty and leave the frame's own in place,
    // but the reference rotation has no such check and becomes the identity, so y goes from 1 to
    // 0.
    m_Editor->LoadPoseFromLibrary(4);
    Frame();
    FrameSnapshot& frame = FrameAt(1);
    EXPECT_EQ((*frame.partPositions)[3].x, 1.0f);
    EXPECT_EQ((*frame.bonePositions)[7].y, 1.0f);
    EXPECT_EQ(frame.referenceRotation.w, 1.0f);
    EXPECT_EQ(frame.referenceRotation.y, 0.0f);

    // Busy or behind the quit question, a load does nothing.
    s_LibraryAsked.clear();
    m_Editor->isBusy = true;
    m_Editor->LoadPoseFromLibrary(4);
    // Cleared before the quit question appears, so the second load is stopped by the question
    // alone.
    m_Editor->isBusy = false;
    m_Editor->quitQuestion = Shell(MakeGameObject("Quit"));
    m_Editor->LoadPoseFromLibrary(4);
    EXPECT_TRUE(s_LibraryAsked.empty());
    // The one copy comes from the first load. The two refused loads added none.
    EXPECT_EQ(m_Editor->poseUndoCopies->GetCount(), 1);
}

TEST_F(FrameEditorAPoseLibraryTest, DeletingAPoseMovesTheLaterOnesDown)
{
    struct Case
    {
        // The label counts from zero: "0" deletes pose 1.
        const char* label;
        // The seeds poses 1 and 2 hold afterwards.
        float first, second;
        // Thumbnail files rewritten.
        std::vector<int32_t> rewritten;
    };
    // Each pose starts with its own number as seed. Deleting label "1" removes pose 2, pose 3
    // moves into its place, and the seeds read 1 and 3. Only file 2 is then written again.
    // Deleting the last pose moves nothing, so no file is written.
    const Case cases[] = {
        {"0", 2.0f, 3.0f, {1, 2}},
        {"1", 1.0f, 3.0f, {2}},
        {"2", 1.0f, 2.0f, {}},
    };
    for (const Case& c : cases)
    {
        for (int32_t pose = 1; pose <= 3; ++pose)
        {
            StorePose(pose, static_cast<float>(pose));
            // With the old files gone, a file found after the delete must have been written by it,
            // and its picture must come from the textures in poseThumbnails.
            std::remove(ThumbnailPath(pose).c_str());
        }
        m_Editor->poseThumbnails->Clear();
        for (int32_t pose = 1; pose <= 3; ++pose)
            m_Editor->poseThumbnails->Add(NewTexture(pose, 2));
        m_Editor->poseCount = 3;
        PlayerPrefs::SetInt(Text("PoseCount3").Get(), 3);
        m_DeleteLabel->set_text(Text(c.label).Get());

        m_Editor->DeleteLibraryPose();

        EXPECT_EQ(StoredCount(), 2) << c.label;
        EXPECT_EQ(m_Editor->poseCount, 2) << c.label;
        EXPECT_EQ(StoredSeed(1), c.first) << c.label;
        EXPECT_EQ(StoredSeed(2), c.second) << c.label;
        EXPECT_EQ(PrefsStore::GetQuaternion(m_Editor->PoseKey(2, 2).Get()).y, c.second) << c.label;
        // The keys of the old last pose are removed after the move, so no stale pose stays behind
        // the new count.
        EXPECT_FALSE(AnyPoseKey(3)) << c.label;
        ASSERT_EQ(m_Editor->poseThumbnails->GetCount(), 2) << c.label;
        for (int32_t pose = 1; pose <= 3; ++pose)
        {
            const bool rewritten = std::find(c.rewritten.begin(), c.rewritten.end(), pose) != c.rewritten.end();
            EXPECT_EQ(ThumbnailFileExists(ThumbnailPath(pose)), rewritten) << c.label << " pose " << pose;
            if (rewritten)
            {
                // Moved pictures are encoded at full quality, unlike the quality 5 of a fresh
                // capture, so repeated deletes do not wear them down as quickly.
                EXPECT_EQ(FirstQuantizer(ThumbnailFileBytes(ThumbnailPath(pose))), 1) << c.label << " quality 100";
            }
        }
    }
}

TEST_F(FrameEditorAPoseLibraryTest, ADeletePanelLabelThatIsNoNumberIsAParseError)
{
    // An empty text, a leading letter, a decimal point and a sign without digits: each must fail
    // to parse as a whole number.
    for (const char* label : {"", "x1", "1.5", "-"})
    {
        m_DeleteLabel->set_text(Text(label).Get());
        EXPECT_EQ(RaisedClass([&] { m_Editor->DeleteLibraryPose(); }), "System.FormatException") << label;
    }
}

TEST_F(FrameEditorAPoseLibraryTest, ThumbnailsLoadFromTheirFilesAndAMissingOneIsThePlaceholder)
{
    PlayerPrefs::SetInt(Text("PoseCount3").Get(), 3);
    Ref<managed::Array<uint8_t>> jpg = ve::ImageConversion::EncodeToJPG(NewTexture(6, 3).Get(), 75);
    {
        // The streams are temporaries that close at the end of their statements, so the bytes are
        // on disk before the load. File 2 is left out, and file 3 holds text that is not a
        // picture.
        std::ofstream(ThumbnailPath(1), std::ios::binary).write(reinterpret_cast<const char*>(jpg->Data()), jpg->GetLength());
        std::ofstream(ThumbnailPath(3), std::ios::binary) << "not a picture";
    }
    const int unloadsBefore = Doubles().unloads;

    m_Editor->LoadPoseThumbnails();

    EXPECT_EQ(m_Editor->poseCount, 3);
    ASSERT_EQ(m_Editor->poseThumbnails->GetCount(), 3);
    EXPECT_EQ(m_Editor->poseThumbnails->GetItem(0)->get_width(), 6);
    EXPECT_EQ(m_Editor->poseThumbnails->GetItem(0)->get_height(), 3);
    // Compares the pointers: the missing file's entry is the placeholder itself, not a copy of it.
    EXPECT_EQ(m_Editor->poseThumbnails->GetItem(1).Get(), m_Editor->placeholderThumbnail.Get());
    // A damaged file decodes as the engine's own 8 by 8 placeholder picture.
    EXPECT_NE(m_Editor->poseThumbnails->GetItem(2).Get(), m_Editor->placeholderThumbnail.Get());
    EXPECT_EQ(m_Editor->poseThumbnails->GetItem(2)->get_width(), 8);
    EXPECT_EQ(m_Editor->poseThumbnails->GetItem(2)->get_height(), 8);
    // One unload for the whole load, not one per thumbnail.
    EXPECT_EQ(Doubles().unloads, unloadsBefore + 1);
}

TEST_F(FrameEditorAPoseLibraryTest, ThePreviewShrinksTowardItsTargetUntilItIsGone)
{
    Doubles().screenWidth = 800;
    Doubles().screenHeight = 600;
    const float width = static_cast<float>(ve::Screen::get_width());
    const float height = static_cast<float>(ve::Screen::get_height());
    m_Editor->previewTarget = ve::Rect(100.0f, 40.0f, 200.0f, 80.0f);
    struct Case
    {
        bool saving;
        float widthFactor, heightFactor;
    };
    // For a screen of 800 by 600, the first step of a save gives 752.8 by 564.6, and otherwise 760
    // by 573. The position after that step is the same in both cases, so savingPose affects the
    // size alone.
    for (const Case& c : {Case{true, 0.941f, 0.941f}, Case{false, 0.95f, 0.955f}})
    {
        m_Editor->savingPose = c.saving;
        m_Editor->ShowCapturePreview();
        EXPECT_TRUE(m_Editor->previewVisible);
        EXPECT_EQ(m_Editor->previewRect.get_width(), width);
        m_Editor->ShrinkPreview();
        EXPECT_FLOAT_EQ(m_Editor->previewRect.get_x(), 210.0f);
        EXPECT_FLOAT_EQ(m_Editor->previewRect.get_y(), 84.0f);
        EXPECT_FLOAT_EQ(m_Editor->previewRect.get_width(), width * c.widthFactor);
        EXPECT_FLOAT_EQ(m_Editor->previewRect.get_height(), height * c.heightFactor);
    }
    m_Editor->savingPose = true;
    m_Editor->captureBlocksKeys = true;
    m_Editor->leaveRequested = true;
    m_Editor->ShowCapturePreview();
    int steps = 0;
    // The limit on steps makes a preview that never ends fail the checks below instead of hanging
    // the test.
    while (m_Editor->previewVisible && steps < 1000)
    {
        m_Editor->ShrinkPreview();
        ++steps;
    }
    EXPECT_FALSE(m_Editor->previewVisible);
    EXPECT_LT(m_Editor->previewRect.get_height(), height * 0.05f);
    // Dividing by the factor gives back the height one step earlier. At 600 high the limit is 30:
    // step 49 leaves about 30.5 and step 50 about 28.7, where the preview ends.
    EXPECT_GE(m_Editor->previewRect.get_height() / 0.941f, height * 0.05f) << "it stops at the first step below 5 %";
    // The end of the preview is also the end of the save. It clears both flags, so poses can be
    // saved again, and turns the leave request into a pending leave.
    EXPECT_FALSE(m_Editor->savingPose);
    EXPECT_FALSE(m_Editor->captureBlocksKeys);
    EXPECT_TRUE(m_Editor->leavePending);
}
} // namespace
