/*
 * Writes a scene with one root object to a temporary file, loads it through the editor's scene
 * loader and checks what outlives the switch. The build scene list knows the single name "Tour",
 * and the persistent manager maps "level0" to the temporary file, so the load reads the bytes the
 * fixture wrote. The test fills a record on a kept object, waits for the queued load and finds the
 * record again by its object's name. The managers must be up before the scene is written, because
 * writing it registers the path.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "App/Frames/FrameEditorAServices.h"
#include "App/Frames/ModeSwitchRecord.h"
#include "App/Frames/Tests/FramesTestSupport.h"
#include "App/Shared/ContentNames.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Serialize/Persistent/PersistentManager.h"
#include "Runtime/Serialize/Persistent/SerializedFileWriter.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingApi/Core/EngineClasses.h"

namespace
{
using managed::Ref;

const char* const kTourScenes[] = {"Assets/Tour.velto"};

BuildSceneList MakeTourScenes()
{
    BuildSceneList list;
    list.getSceneCount = [] { return 1; };
    list.getScenePath = [](int32_t index) { return kTourScenes[index]; };
    // Scenes are asked for by bare file name: "Tour" gives index 0, and "Nowhere" gives -1, the
    // answer behind the test's refusals.
    list.getSceneIndex = [](const char* name) { return std::string(name) == "Tour" ? 0 : -1; };
    return list;
}
// Installed by address, so it needs static storage to outlive the override.
const BuildSceneList s_TourScenes = MakeTourScenes();

// A real single-mode scene load through the editor's default scene loader
// (the engine's), from a scene file of one root object "TourRoot".
class ModeSwitchRecordSceneLoadTest : public framestest::ComponentTest
{
protected:
    Seam<BuildSceneList>::ScopedOverride m_BuildSceneListSeam;
    void SetUp() override
    {
        ComponentTest::SetUp();
        InitializeAsyncReadManager();
        InitPersistentManager();
        InitSceneManager();
        m_BuildSceneListSeam.Install(&s_TourScenes);
        // The process id keeps test programs that run at the same time out of one another's
        // folder.
        m_Folder = std::filesystem::temp_directory_path() / ("velto-record-load-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_Folder);
        WriteTourScene();
    }
    void TearDown() override
    {
        // The reverse of the set-up order, with the preload manager ahead of the rest.
        CleanupPreloadManager();
        CleanupSceneManager();
        CleanupPersistentManager();
        CleanupAsyncReadManager();
        std::filesystem::remove_all(m_Folder);
        ComponentTest::TearDown();
    }
    void WriteTourScene()
    {
        ::GameObject* root = CreateObjectFromCode<::GameObject>();
        root->SetName("TourRoot");
        root->AddComponentInternal(CreateObjectFromCode<::Transform>());
        root->Activate();
        SerializedFileWriter writer;
        // Both objects get their file ids, 1 and 2, before either is added, as the two refer to
        // each other; AddObject must use the same numbers.
        writer.MapInstanceID(root->GetInstanceID(), 0, 1);
        writer.MapInstanceID(root->GetTransform().GetInstanceID(), 0, 2);
        writer.AddObject(1, *root);
        writer.AddObject(2, root->GetTransform());
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        writer.Write(bytes);
        // With the live original gone, a later find of "TourRoot" has to meet the object the load
        // made.
        DestroyObjectImmediate(root);
        const std::string path = (m_Folder / "level0").string();
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its path is registered.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        GetPersistentManager().SetPathRemap("level0", path.c_str());
    }

    std::filesystem::path m_Folder;
};

TEST_F(ModeSwitchRecordSceneLoadTest, TheRecordIsFoundByNameAfterTheSceneChangesAndThePlainObjectIsGone)
{
    RuntimeSceneManager& scenes = GetSceneManager();
    Scene* editorScene = scenes.CreateEmptyActiveScene();
    ::GameObject& holder = MakeGameObject(ContentNames::kModeSwitchRecordObjectName);
    scenes.AddRootToScene(*editorScene, holder.GetTransform());
    ::GameObject& plain = MakeGameObject("EditorOnly");
    scenes.AddRootToScene(*editorScene, plain.GetTransform());
    // Kept as an id because the load destroys the object, after which the reference must not be
    // used.
    const InstanceID plainID = plain.GetInstanceID();
    // Its Awake keeps the object across loads.
    Ref<Frames::ModeSwitchRecord> record = AddComponent<Frames::ModeSwitchRecord>(holder);
    ASSERT_EQ(holder.GetTransform().GetScene(), &scenes.GetDontDestroyOnLoadScene());
    record->pending = true;
    record->targetMode = 3;
    record->requestedFrame = 7;

    // The engine refuses a scene the build lacks and the loader says so; it
    // takes the tour's, and a scene the build lacks asked for while the
    // tour's load is still queued is refused all the same.
    EXPECT_FALSE(Frames::GetEditorSceneLoader().LoadScene(framestest::Text("Nowhere").Get()));
    EXPECT_TRUE(Frames::GetEditorSceneLoader().LoadScene(framestest::Text("Tour").Get()));
    // Without a load still pending, the next refusal would not cover the queued case.
    ASSERT_TRUE(GetPreloadManager().IsLoadingOrQueued());
    EXPECT_FALSE(Frames::GetEditorSceneLoader().LoadScene(framestest::Text("Nowhere").Get())) << "refused while another load is queued";
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();

    EXPECT_EQ(InstanceIDToObjectIfLoaded(plainID), nullptr) << "the editor's scene is gone";
    ASSERT_TRUE(VeltoEngine::GameObject::Find(framestest::Text("TourRoot").Get())) << "the tour's scene is loaded";
    Ref<VeltoEngine::GameObject> found = VeltoEngine::GameObject::Find(framestest::Text(ContentNames::kModeSwitchRecordObjectName).Get());
    ASSERT_TRUE(found);
    Ref<Frames::ModeSwitchRecord> again = found->GetComponent<Frames::ModeSwitchRecord>();
    ASSERT_TRUE(again);
    // The same managed instance, not a copy with equal fields.
    EXPECT_EQ(again.Get(), record.Get());
    EXPECT_TRUE(again->pending);
    EXPECT_EQ(again->targetMode, 3);
    EXPECT_EQ(again->requestedFrame, 7);
}
} // namespace
