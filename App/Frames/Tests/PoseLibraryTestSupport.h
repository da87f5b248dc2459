#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "App/Frames/EditorSceneServices.h"
#include "App/Frames/FrameEditorB.h"
#include "App/Frames/FrameEditorThumbnails.h"
#include "App/Frames/FramesTexts.h"
#include "App/Frames/PrefsStore.h"
#include "App/Frames/Tests/FrameEditorTestSupport.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/GraphicsFormatSupport.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/ImageConversion.h"
#include "ScriptingApi/Core/PlayerPrefs.h"
#include "ScriptingApi/UI/Button.h"
#include "ScriptingApi/UI/Image.h"
#include "ScriptingApi/UI/ScrollRect.h"
#include "ScriptingApi/UI/Text.h"

// The second editor's scene with what the saved-pose library and the
// thumbnail capture use: the number, delete and library-full panels, the
// strip's entry template (picture with image and button, delete button),
// the objects the capture hides, a main-camera projection double (world x
// to screen 400 + 100 x) and a screen double that fills every read with one
// colour and records it. The screen is 1000 by 800 pixels, the app mode 3,
// and textures run on a recording graphics device.
namespace posetest
{
namespace ve = VeltoEngine;
using framestest::Text;
using framestest::TransformOf;
using framestest::Utf8;
using managed::Ref;
using ShellObject = ve::GameObject;
using Frames::FrameSnapshot;
using Frames::PrefsStore;
using ve::PlayerPrefs;
using ve::Quaternion;
using ve::Vector3;

// Exact comparison without a tolerance, for values expected to come back from the store unchanged.
inline bool Same(Vector3 a, Vector3 b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
inline bool Same(Quaternion a, Quaternion b)
{
    // Compares components, not rotations: q and -q turn an object the same way but count as
    // different here.
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// The capture's colour.
inline const ve::Color32 kScreenColour(200, 60, 30, 255);

struct ScreenRead
{
    ve::Rect source;
    int32_t destX = 0;
    int32_t destY = 0;
    // Whether the follower showed while the screen was read.
    bool followerShown = false;
};

// Stands in for the screen: it logs the read, then paints the whole texture in one colour whatever
// the source rectangle and destination are. A wrong region therefore shows in `reads`, not in the
// pixels.
class ScreenDouble final : public Frames::ThumbnailScreenReader
{
public:
    void ReadScreen(ve::Texture2D* texture, ve::Rect source, int32_t destX, int32_t destY) override
    {
        // Logged at the moment of the read, since the follower's state may differ before and after
        // the capture. With no follower set it records false.
        reads.push_back({source, destX, destY, follower && follower->get_activeSelf()});
        Ref<managed::Array<ve::Color32>> pixels = managed::NewArray<ve::Color32>(texture->get_width() * texture->get_height());
        for (ve::Color32& pixel : *pixels)
            pixel = kScreenColour;
        texture->SetPixels32(pixels.Get());
        texture->Apply();
    }
    std::vector<ScreenRead> reads;
    Ref<ShellObject> follower;
};

class ProjectionDouble final : public Frames::EditorSceneGeometry
{
public:
    Vector3 WorldToScreenPoint(ve::Camera*, Vector3 point) override
    {
        // World (1, -1, 5) lands on screen (500, 200) at depth 5. The camera is not looked at, so
        // the result does not depend on which one is passed.
        return Vector3(400.0f + 100.0f * point.x, 300.0f + 100.0f * point.y, point.z);
    }
    void SetFirstMaterialAlpha(ShellObject*, float) override {}
};

inline std::vector<uint8_t> FileBytes(const std::string& path)
{
    // A file that cannot be opened yields an empty vector, which callers treat as missing.
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The first entry of a JPG's first quantisation table: 1 at quality 100,
// 160 at quality 5; -1 without a table.
inline int32_t FirstQuantizer(const std::vector<uint8_t>& jpg)
{
    // Looks for the marker bytes FF DB. Two length bytes follow, then a byte whose high half gives
    // the entry width, then the first entry. FF DB 00 43 00 A0 has width 0, so the entry is the
    // single byte A0, 160; any other width is read as two bytes, high byte first. Stopping at i +
    // 6 keeps the widest read inside the data.
    for (size_t i = 0; i + 6 < jpg.size(); ++i)
        if (jpg[i] == 0xFF && jpg[i + 1] == 0xDB)
            return (jpg[i + 4] >> 4) == 0 ? jpg[i + 5] : (jpg[i + 5] << 8) | jpg[i + 6];
    return -1;
}

// Fixture for the pose library: the base class makes the editor, and this one adds the panels,
// template, device and doubles the poses need. The helpers that make textures or script assets
// hand them to TearDown, so a test need not free them.
class PoseLibraryTest : public framestest::FrameEditorSceneTest
{
protected:
    void SetUp() override
    {
        FrameEditorSceneTest::SetUp();
        ::Texture::InitializeClass();
        ::Texture2D::InitializeClass();
        // Installed before the fixture makes a texture, so that textures are created on this
        // device.
        SetGfxDevice(&m_Device);
        // Sets every format capability bit, so that format support does not depend on the machine
        // running the tests.
        for (uint32_t& bits : GetGraphicsCaps().formatCaps)
            bits = 0xFFFFFFFFu;
        InstallGraphicsFormatSupportQueries();
        framestest::Doubles().screenWidth = 1000;
        framestest::Doubles().screenHeight = 800;
        editor->appMode = 3;
        editor->launchCounter = 1;
        editor->numberPanel = Panel("NumberPanel");
        editor->deletePanel = Panel("DeletePanel");
        editor->libraryFullPanel = MakeObject("LibraryFull");
        // Starts hidden, so a test can tell when the editor shows it.
        editor->libraryFullPanel->SetActive(false);
        editor->poseStripTemplate = Shell(MakeGameObject("PoseEntryTemplate", true, true));
        // The picture is added before the delete button, which makes them the template's first and
        // second child.
        Ref<ShellObject> picture = MakeChild("Picture", editor->poseStripTemplate);
        WithScriptAsset(AddTo<ve::UI::Image>(picture));
        WithScriptAsset(AddTo<ve::UI::Button>(picture));
        WithScriptAsset(AddTo<ve::UI::Button>(MakeChild("Delete", editor->poseStripTemplate)));
        editor->captureHideObject = MakeObject("CaptureHide");
        editor->coroutineGroup = managed::NewArray<Ref<ShellObject>>(1);
        (*editor->coroutineGroup)[0] = MakeObject("GroupMember");
        editor->menuButtons = managed::NewArray<Ref<ShellObject>>(3);
        for (int32_t b = 0; b < 3; ++b)
            (*editor->menuButtons)[b] = MakeObject(("MenuButton" + std::to_string(b)).c_str());
        editor->figureRoot = MakeObject("FigureRoot");
        // Each key translates to itself, so a test can compare a panel's text with the key
        // directly.
        for (const char* key : {Frames::PoseLibraryTexts::kLoadingPoseKey, Frames::PoseLibraryTexts::kDeletingPoseKey,
                                Frames::PoseLibraryTexts::kPoseCapturedKey, Frames::PoseLibraryTexts::kResultTrueKey,
                                Frames::PoseLibraryTexts::kResultFalseKey})
            editor->textTable->SetItem(Text(key), Text(key));
        screen.follower = editor->follower;
        std::error_code ignored;
        // Opening a file for writing does not create its folder, so it has to exist before a
        // thumbnail is saved. The error code form does not throw.
        std::filesystem::create_directories(PersistentPath() + Frames::FrameEditorBTexts::kThumbnailFolder, ignored);
    }
    void TearDown() override
    {
        // A set, because one texture can be both in the editor's thumbnails and in m_Textures, and
        // its native object must be deleted once.
        std::set<::Object*> natives;
        auto keep = [&](ve::Texture* texture)
        {
            // Skips empty references and textures whose native object is already gone.
            if (texture != nullptr)
                if (::Object* native = GetCachedNativePointer(texture))
                    natives.insert(native);
        };
        // The editor can be null here if set-up stopped early.
        if (editor)
        {
            keep(editor->captureTexture.Get());
            for (const Ref<ve::Texture>& texture : *editor->thumbnails)
                keep(texture.Get());
        }
        for (const Ref<ve::Texture2D>& texture : m_Textures)
            keep(texture.Get());
        for (::Object* native : natives)
            ::Object::DeleteInstance(native);
        m_Textures.clear();
        for (MonoScript* script : m_Scripts)
            DestroyObjectImmediate(script);
        // Drops the reference to the scene's object before the base class takes the scene down.
        screen.follower = nullptr;
        FrameEditorSceneTest::TearDown();
        // Comes last, so the device is still there while the base class cleans up.
        SetGfxDevice(nullptr);
    }

    static std::string PersistentPath() { return Utf8(ve::Application::get_persistentDataPath().Get()); }

    // An inactive panel whose first child holds a UI text.
    Ref<ShellObject> Panel(const char* name)
    {
        // Panel("NumberPanel") holds a label named "NumberPanelLabel". The label has to be child
        // 0, where PanelText looks for it.
        Ref<ShellObject> panel = MakeObject(name);
        Ref<ShellObject> label = MakeLabel((std::string(name) + "Label").c_str());
        TransformOf(label)->SetParent(TransformOf(panel).Get(), false);
        panel->SetActive(false);
        return panel;
    }
    Ref<ShellObject> MakeChild(const char* name, const Ref<ShellObject>& parent)
    {
        Ref<ShellObject> child = Shell(MakeGameObject(name, true, true));
        TransformOf(child)->SetParent(TransformOf(parent).Get(), false);
        return child;
    }
    std::string PanelText(const Ref<ShellObject>& panel) { return TextOf(TransformOf(panel)->GetChild(0)->get_gameObject()); }
    template <class T> void WithScriptAsset(const Ref<T>& component)
    {
        // Gives a component added from code a script asset naming its class. The component refers
        // to the asset by instance id and does not own it, so m_Scripts keeps it for TearDown to
        // destroy. T must be a script component, or the cast to MonoBehaviour is invalid.
        MonoScript* asset = CreateObjectFromCode<MonoScript>();
        asset->Rebuild(managed::ClassOf<T>::Get());
        m_Scripts.push_back(asset);
        static_cast<MonoBehaviour*>(GetCachedNativePointer(component.Get()))
            ->GetMonoBehaviourReference()
            .SetScriptInstanceID(asset->GetInstanceID());
    }

    Ref<ve::Texture2D> NewTexture(int32_t width, int32_t height, uint8_t shade = 90)
    {
        // The default shade of 90 gives the colour (90, 165, 40); another shade changes red and
        // green in opposite directions, which keeps textures apart.
        Ref<ve::Texture2D> texture = managed::New<ve::Texture2D>();
        texture->ConstructWithFormat(width, height, ve::TextureFormat::RGB24, false);
        Ref<managed::Array<ve::Color32>> pixels = managed::NewArray<ve::Color32>(width * height);
        for (ve::Color32& pixel : *pixels)
            pixel = ve::Color32(shade, static_cast<uint8_t>(255 - shade), 40, 255);
        texture->SetPixels32(pixels.Get());
        m_Textures.push_back(texture);
        return texture;
    }
    // The image a JPG file decodes to, as (width, height); (0, 0) when the
    // file is missing or does not decode.
    std::pair<int32_t, int32_t> JpgSize(const std::string& path)
    {
        const std::vector<uint8_t> bytes = FileBytes(path);
        if (bytes.empty())
            return {0, 0};
        Ref<managed::Array<uint8_t>> data = managed::NewArray<uint8_t>(static_cast<int32_t>(bytes.size()));
        std::copy(bytes.begin(), bytes.end(), data->begin());
        // The 2 by 2 size is a placeholder that a successful decode replaces with the image's own.
        Ref<ve::Texture2D> decoded = NewTexture(2, 2);
        if (!ve::ImageConversion::LoadImageDefault(decoded.Get(), data.Get()))
            return {0, 0};
        return {decoded->get_width(), decoded->get_height()};
    }
    // A JPG file of a width by height image.
    void WriteJpg(const std::string& path, int32_t width, int32_t height)
    {
        // The source texture stays in m_Textures until TearDown. The folder in `path` must already
        // exist, and an existing file is overwritten.
        Ref<managed::Array<uint8_t>> jpg = ve::ImageConversion::EncodeToJPG(NewTexture(width, height).Get(), 75);
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(jpg->begin()), jpg->GetLength());
    }

    // Distinct values in every array of the record.
    static void Pose(FrameSnapshot& frame, float seed)
    {
        // The seed sits in a different component in each array, so swapped arrays show up. With
        // seed 7, part 2 gets position (7, 2, 0.5) and rotation (0, 7, 2, 1), and bone 3 gets
        // position (3, 7, 0.25) and rotation (7, 0, 0, 3). The rotations are plain test numbers,
        // not unit quaternions.
        for (int32_t i = 0; i < FrameSnapshot::kPartCapacity; ++i)
        {
            (*frame.partPositions)[i] = Vector3(seed, static_cast<float>(i), 0.5f);
            (*frame.partRotations)[i] = Quaternion(0.0f, seed, static_cast<float>(i), 1.0f);
        }
        for (int32_t i = 0; i < FrameSnapshot::kBoneCapacity; ++i)
        {
            (*frame.bonePositions)[i] = Vector3(static_cast<float>(i), seed, 0.25f);
            (*frame.boneRotations)[i] = Quaternion(seed, 0.0f, 0.0f, static_cast<float>(i));
        }
        frame.referenceRotation = Quaternion(0.0f, seed, 0.0f, 1.0f);
    }
    // The record's five arrays as pose `pose` of the library.
    void StorePose(int32_t pose, const FrameSnapshot& frame)
    {
        // Key numbers 1 to 5 fix which array goes where; StoredSeed relies on the part positions
        // being number 1. The stored pose count is not touched, so a test that needs it must set
        // it separately.
        PrefsStore::SetVector3Array(editor->PoseKey(1, pose).Get(), frame.partPositions.Get());
        PrefsStore::SetQuaternion(editor->PoseKey(2, pose).Get(), frame.referenceRotation);
        PrefsStore::SetQuaternionArray(editor->PoseKey(3, pose).Get(), frame.partRotations.Get());
        PrefsStore::SetVector3Array(editor->PoseKey(4, pose).Get(), frame.bonePositions.Get());
        PrefsStore::SetQuaternionArray(editor->PoseKey(5, pose).Get(), frame.boneRotations.Get());
    }
    void StorePose(int32_t pose, float seed)
    {
        Ref<FrameSnapshot> frame = managed::New<FrameSnapshot>();
        Pose(*frame, seed);
        StorePose(pose, *frame);
    }
    // The seed of pose `pose` from its first part position; -1 when nothing
    // is stored.
    float StoredSeed(int32_t pose)
    {
        // Works because Pose puts the seed in x of every part position. A seed of -1 could not be
        // told from an empty slot.
        Ref<managed::Array<Vector3>> positions = PrefsStore::GetVector3Array(editor->PoseKey(1, pose).Get());
        return positions->GetLength() == 0 ? -1.0f : (*positions)[0].x;
    }
    bool AnyPoseKey(int32_t pose)
    {
        // One leftover key is enough for true, so false shows that all five are gone.
        for (int32_t k = 1; k <= 5; ++k)
            if (PlayerPrefs::HasKey(editor->PoseKey(k, pose).Get()))
                return true;
        return false;
    }
    // The default of -1 separates a count that was not stored from a stored 0.
    int32_t StoredCount() { return PlayerPrefs::GetInt(Text("PoseCount3").Get(), -1); }
    std::string ThumbnailPath(int32_t pose) { return Utf8(editor->PoseThumbnailPath(pose).Get()); }
    // Runs frames until the virtual clock has moved on by `seconds`.
    void RunFor(float seconds)
    {
        // Whole frames are run, so the clock may pass the end. The slack of 0.0001 absorbs float
        // rounding: for an end of 1.0, a clock at 0.99995 stops instead of running one more frame.
        // Zero seconds runs no frame.
        const float end = ve::Time::get_time() + seconds;
        while (ve::Time::get_time() < end - 1e-4f)
            Frame();
    }

    ScopedGfxDeviceEnvironment m_Environment;
    RecordingGfxDevice m_Device;
    // Both doubles are declared before the overrides that point at them: members are destroyed in
    // reverse order, so the overrides go first.
    ScreenDouble screen;
    ProjectionDouble projection;
    Seam<Frames::ThumbnailScreenReader>::ScopedOverride screenOverride{&screen};
    Frames::ScopedEditorService<Frames::EditorSceneGeometry> projectionInstall{projection};
    std::vector<Ref<ve::Texture2D>> m_Textures;
    std::vector<MonoScript*> m_Scripts;
};
} // namespace posetest
