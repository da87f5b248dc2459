#include <string>
#include <vector>

#include "App/Shared/ContentNames.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Light/Light.h"
#include "Runtime/Camera/LightManager/LightManager.h"
#include "Runtime/Camera/SceneCulling/SceneCulling.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/LoadSceneOperation.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Tools/BundleMaker/DescriptionJson.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"

namespace
{
// The made folder's first scene loaded by the scene manager, as the player
// loads it.
class BundleMakerSceneLoadTest : public FileTestFolder
{
protected:
    void SetUp() override
    {
        FileTestFolder::SetUp();
        InitializeBundleMaker(&RegisterBundleMakerTestClasses);
        InitializeAsyncReadManager();
        InitPersistentManager();
        InitSceneManager();
    }
    void TearDown() override
    {
        CleanupPreloadManager();
        dynamic_array<Object*> objects;
        Object::FindAllObjectsOfType(TypeOf<GameObject>(), objects);
        std::vector<InstanceID> roots;
        for (Object* object : objects)
        {
            auto& gameObject = static_cast<GameObject&>(*object);
            if (gameObject.GetTransformPtr() == nullptr || gameObject.GetTransform().GetParent() == nullptr)
                roots.push_back(gameObject.GetInstanceID());
        }
        for (InstanceID root : roots)
            DestroyObjectImmediate(PPtr<Object>::FromInstanceID(root).Get());
        objects.clear();
        Object::FindAllObjectsOfType(TypeOf<Object>(), objects);
        for (Object* object : objects)
            if (object->IsPersistent())
                Object::UnloadInstance(object);
        CleanupSceneManager();
        CleanupPersistentManager();
        CleanupAsyncReadManager();
        FileTestFolder::TearDown();
    }
};

TEST_F(BundleMakerSceneLoadTest, FirstSceneLoadsWithItsHierarchyAsTheSceneRoots)
{
    std::string error;
    ASSERT_EQ(MakeDataFolder(MakeDefaultDataFolderDescription(), "default", Path("Data"), ArchiveMode::kNone, false, error),
              MakeFolderResult::kMade)
        << error;
    GetFileSystem().SetCurrentDirectory(Path("Data").c_str());

    LogCapture capture;
    RuntimeSceneManager& scenes = GetSceneManager();
    scenes.CreateEmptyActiveScene();
    LoadSceneParameters parameters;
    parameters.mode = LoadSceneOperation::kFirstScene;
    Scene* scene = scenes.LoadScene(ContentNames::kMainScenePath, "level0", "sharedassets0.assets", nullptr, 0, parameters);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->GetLoadState(), Scene::kLoaded);
    EXPECT_EQ(capture.Count(kLogTypeError), 0u);

    ASSERT_EQ(scene->GetRoots().size(), 1u);
    Transform& root = *scene->GetRoots()[0];
    EXPECT_STREQ(root.GetGameObject().GetName(), ContentNames::kRootObjectName);
    ASSERT_EQ(root.GetChildrenCount(), 4u);
    EXPECT_STREQ(root.GetChild(0).GetGameObject().GetName(), ContentNames::kSceneObjectName);
    EXPECT_STREQ(root.GetChild(1).GetGameObject().GetName(), ContentNames::kInterfaceObjectName);
    EXPECT_EQ(root.GetChild(1).GetScene(), scene);
    EXPECT_TRUE(root.GetChild(1).GetGameObject().IsActive());

    // The main camera, enabled, looks at the origin.
    GameObject& cameraObject = root.GetChild(2).GetGameObject();
    EXPECT_STREQ(cameraObject.GetName(), ContentNames::kMainCameraObjectName);
    Camera* camera = cameraObject.QueryComponent<Camera>();
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(camera->GetEnabled());
    EXPECT_TRUE(camera->IsAddedToManager());
    const Vector3f origin = camera->GetWorldToCameraMatrix().MultiplyPoint3(Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_NEAR(origin.x, 0.0f, 1e-5f);
    EXPECT_NEAR(origin.y, 0.0f, 1e-5f);
    EXPECT_LT(origin.z, 0.0f) << "in front of the camera";
}

TEST_F(BundleMakerSceneLoadTest, TheDirectionalLightIsListedAndIsTheCullsOnlyMainLight)
{
    std::string error;
    ASSERT_EQ(MakeDataFolder(MakeDefaultDataFolderDescription(), "default", Path("Data"), ArchiveMode::kNone, false, error),
              MakeFolderResult::kMade)
        << error;
    GetFileSystem().SetCurrentDirectory(Path("Data").c_str());
    LightManager::Initialize();
    Light::InitializeClass();
    CreateJobQueues(2);

    LogCapture capture;
    RuntimeSceneManager& scenes = GetSceneManager();
    scenes.CreateEmptyActiveScene();
    LoadSceneParameters parameters;
    parameters.mode = LoadSceneOperation::kFirstScene;
    Scene* scene = scenes.LoadScene(ContentNames::kMainScenePath, "level0", "sharedassets0.assets", nullptr, 0, parameters);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(capture.Count(kLogTypeError), 0u);

    Transform& root = *scene->GetRoots()[0];
    GameObject& lightObject = root.GetChild(3).GetGameObject();
    EXPECT_STREQ(lightObject.GetName(), ContentNames::kDirectionalLightObjectName);
    Light* light = lightObject.QueryComponent<Light>();
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetLightType(), kLightDirectional);
    EXPECT_EQ(light->GetRenderData().shadows.type, 0);
    ASSERT_EQ(GetLightManager()->GetAllLights().size_slow(), 1u);
    EXPECT_EQ(&*GetLightManager()->GetAllLights().begin(), static_cast<LightListEntry*>(light));
    // Turned down towards the cube, from the camera's side.
    const Vector4f& forward = light->GetRenderData().shaderData.position;
    EXPECT_LT(forward.y, 0.0f);
    EXPECT_GT(forward.z, 0.0f);

    {
        CullResults cull;
        cull.parameters.cullLights = 1;
        cull.parameters.renderingPath = 1;
        size_t sizes[kRendererCullListCount] = {};
        cull.AllocateVisibilityLists(sizes);
        CullScene(cull);
        SyncFence(cull.lightCullingFinishFence);
        ASSERT_EQ(cull.visibleLights.size(), 1u);
        EXPECT_EQ(cull.visibleLights[0].lightData, light->GetSharedRenderData());
        EXPECT_EQ(cull.lightsBlock.hasMainLight, 1);
        EXPECT_EQ(cull.lightsBlock.directionalCount, 1);
    }
    ShutdownJobQueues();
    DestroyJobQueues();
    Light::CleanupClass();
    LightManager::Cleanup();
}
TEST_F(BundleMakerSceneLoadTest, TheLitSceneLoadsWithItsCameraLightAndLitRenderers)
{
    DataFolderDescription description;
    std::string error;
    ASSERT_TRUE(ReadDataFolderDescriptionJson(VELTO_LIT_SCENE_DESCRIPTION, description, error)) << error;
    ASSERT_EQ(MakeDataFolder(description, VELTO_LIT_SCENE_DESCRIPTION, Path("Data"), ArchiveMode::kNone, false, error),
              MakeFolderResult::kMade)
        << error;
    GetFileSystem().SetCurrentDirectory(Path("Data").c_str());

    LogCapture capture;
    RuntimeSceneManager& scenes = GetSceneManager();
    scenes.CreateEmptyActiveScene();
    LoadSceneParameters parameters;
    parameters.mode = LoadSceneOperation::kFirstScene;
    Scene* scene = scenes.LoadScene("Assets/Scenes/LitScene.velto", "level0", "sharedassets0.assets", nullptr, 0, parameters);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->GetLoadState(), Scene::kLoaded);
    EXPECT_EQ(capture.Count(kLogTypeError), 0u);
    ASSERT_EQ(scene->GetRoots().size(), 1u);
    Transform& root = *scene->GetRoots()[0];
    ASSERT_EQ(root.GetChildrenCount(), 4u);

    GameObject& cameraObject = root.GetChild(2).GetGameObject();
    EXPECT_STREQ(cameraObject.GetName(), ContentNames::kMainCameraObjectName);
    Camera* camera = cameraObject.QueryComponent<Camera>();
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(camera->GetEnabled());
    // Nine units back and three up, turned 15 degrees down: the axis meets
    // the scene's middle 9 tan 15 below the camera's height.
    const Vector3f middle = camera->GetWorldToCameraMatrix().MultiplyPoint3(Vector3f(0.0f, 0.58846f, 0.0f));
    EXPECT_NEAR(middle.x, 0.0f, 1e-4f);
    EXPECT_NEAR(middle.y, 0.0f, 1e-4f);
    EXPECT_LT(middle.z, 0.0f);

    Light* light = root.GetChild(3).GetGameObject().QueryComponent<Light>();
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetLightType(), kLightDirectional);
    EXPECT_EQ(light->GetRenderData().shadows.type, 0);

    // Each mesh with its own mesh and material, every material "Standard".
    struct Expected
    {
        const char* object;
        const char* mesh;
        const char* material;
    };
    const Expected expected[] = {{"Ground", "Ground Plane", "Ground Material"},
                                 {"Red Cube", "Lit Cube", "Red Material"},
                                 {"Green Sphere", "Lit Sphere", "Green Material"},
                                 {"Yellow Capsule", "Lit Capsule", "Yellow Material"}};
    Transform& sceneObject = root.GetChild(0);
    ASSERT_EQ(sceneObject.GetChildrenCount(), 4u);
    for (int i = 0; i < 4; ++i)
    {
        GameObject& object = sceneObject.GetChild(i).GetGameObject();
        EXPECT_STREQ(object.GetName(), expected[i].object);
        MeshFilter* filter = object.QueryComponent<MeshFilter>();
        MeshRenderer* renderer = object.QueryComponent<MeshRenderer>();
        ASSERT_NE(filter, nullptr) << expected[i].object;
        ASSERT_NE(renderer, nullptr) << expected[i].object;
        Mesh* mesh = PPtr<Mesh>::FromInstanceID(filter->GetMeshReference()).Get();
        ASSERT_NE(mesh, nullptr) << expected[i].object;
        EXPECT_STREQ(mesh->GetName(), expected[i].mesh);
        EXPECT_GT(mesh->GetVertexCount(), 0u);
        ASSERT_EQ(renderer->GetMaterialCount(), 1) << expected[i].object;
        Material* material = PPtr<Material>::FromInstanceID(renderer->GetMaterial(0)).Get();
        ASSERT_NE(material, nullptr) << expected[i].object;
        EXPECT_STREQ(material->GetName(), expected[i].material);
        ASSERT_NE(material->GetShader(), nullptr);
        EXPECT_STREQ(material->GetShader()->GetName(), "Standard");
    }
}
} // namespace
