/*
 * Makes data folders from scene descriptions in a temporary test folder and checks that the
 * runtime's own loading code brings the described objects back. The fixture starts the reading,
 * persistence and scene managers, and its helper runs make, change of directory and first-scene
 * load in one go. Tests that load a scene hand the helper a log capture, then walk the loaded
 * hierarchy and drive the system behind it: light culling, skinning, lightmap settings or 2D
 * physics. Two tests stop short of a scene load: one expects the maker to refuse, the other feeds
 * the made GI files straight to their readers.
 */
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "App/Shared/BipedFigure.h"
#include "App/Shared/ContentNames.h"
#include "Modules/Physics2D/BoxCollider2D.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/PhysicsScene2D.h"
#include "Modules/Physics2D/Solver/r2Body.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Light/Light.h"
#include "Runtime/Camera/LightManager/LightManager.h"
#include "Runtime/Camera/RenderLoops/LightmapRenderData.h"
#include "Runtime/Camera/SceneCulling/SceneCulling.h"
#include "Host/GIKit/GIUpdateManager.h"
#include "Runtime/GI/GIDataStore.h"
#include "Runtime/GI/GISceneDataLoading.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/GI/Tests/GITestAllocator.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinPoseJob.h"
#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinnedMeshRendererManager.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/LoadSceneOperation.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/BundleMaker/SceneComponents.h"
#include "Tools/BundleMaker/DescriptionJson.h"
#include "Tools/BundleMaker/Kinds/FigureKind.h"
#include "Tools/BundleMaker/GIDataFolder.h"
#include "Tools/BundleMaker/Kinds/FigureMeshes.h"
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
        // The base fixture comes first because the tests' paths, such as Path("Data"), come from
        // it. The managers then start in the order that TearDown undoes from the bottom up.
        FileTestFolder::SetUp();
        InitializeBundleMaker(&RegisterBundleMakerTestClasses);
        InitializeAsyncReadManager();
        InitPersistentManager();
        InitSceneManager();
    }
    // Clears the object world before the managers go, since destroying and unloading objects still
    // works through them. Scene objects are destroyed from their roots; what is left and
    // persistent is unloaded instead.
    void TearDown() override
    {
        CleanupPreloadManager();
        dynamic_array<Object*> objects;
        Object::FindAllObjectsOfType(TypeOf<GameObject>(), objects);
        // Roots are kept as instance IDs, not pointers, because destroying one hierarchy deletes
        // objects that the first list still points to.
        std::vector<InstanceID> roots;
        for (Object* object : objects)
        {
            // An object without a transform counts as a root too: it has no parent whose
            // destruction would take it along.
            auto& gameObject = static_cast<GameObject&>(*object);
            if (gameObject.GetTransformPtr() == nullptr || gameObject.GetTransform().GetParent() == nullptr)
                roots.push_back(gameObject.GetInstanceID());
        }
        for (InstanceID root : roots)
            DestroyObjectImmediate(PPtr<Object>::FromInstanceID(root).Get());
        // The old entries point to objects just destroyed, so the list is emptied before it is
        // filled again, this time with objects of every type.
        objects.clear();
        Object::FindAllObjectsOfType(TypeOf<Object>(), objects);
        for (Object* object : objects)
            if (object->IsPersistent())
                Object::UnloadInstance(object);
        // The reverse of the order in SetUp: scenes, then persistence, then asynchronous reading,
        // and the test folder last.
        CleanupSceneManager();
        CleanupPersistentManager();
        CleanupAsyncReadManager();
        FileTestFolder::TearDown();
    }
    // Makes the described folder as "Data" and loads its first scene as the
    // player does, without errors.
    Scene* MakeAndLoadFirstScene(const DataFolderDescription& description, LogCapture& capture,
                                 const char* scenePath = ContentNames::kMainScenePath)
    {
        // The helper returns a value, so it can't use the ASSERT macros, which need a void
        // function. A failed make is therefore reported and the load is still tried; callers must
        // check the returned scene for null themselves.
        std::string error;
        EXPECT_EQ(MakeDataFolder(description, "made", Path("Data"), ArchiveMode::kNone, false, error), MakeFolderResult::kMade) << error;
        // The load below names its files relatively, as "level0" and "sharedassets0.assets", so
        // the made folder has to be the current directory first.
        GetFileSystem().SetCurrentDirectory(Path("Data").c_str());
        RuntimeSceneManager& scenes = GetSceneManager();
        scenes.CreateEmptyActiveScene();
        LoadSceneParameters parameters;
        parameters.mode = LoadSceneOperation::kFirstScene;
        Scene* scene = scenes.LoadScene(scenePath, "level0", "sharedassets0.assets", nullptr, 0, parameters);
        // The capture belongs to the caller and was running before the make, so an error logged
        // while making the folder fails this check as well as one logged while loading.
        EXPECT_EQ(capture.Count(kLogTypeError), 0u);
        return scene;
    }
};

TEST_F(BundleMakerSceneLoadTest, FirstSceneLoadsWithItsHierarchyAsTheSceneRoots)
{
    LogCapture capture;
    Scene* scene = MakeAndLoadFirstScene(MakeCubeDataFolderDescription(), capture);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->GetLoadState(), Scene::kLoaded);

    // One root with four children in a fixed order: scene object 0, interface 1, camera 2, light
    // 3. Other tests here reach the camera, the light and the scene object by these indices, so a
    // change of order in the maker breaks them too.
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
    // In view space the camera looks down negative z. A point with x and y at zero lies on the
    // view axis, and a negative z puts it ahead of the camera, not behind it.
    EXPECT_NEAR(origin.x, 0.0f, 1e-5f);
    EXPECT_NEAR(origin.y, 0.0f, 1e-5f);
    EXPECT_LT(origin.z, 0.0f) << "in front of the camera";
}

TEST_F(BundleMakerSceneLoadTest, TheDirectionalLightIsListedAndIsTheCullsOnlyMainLight)
{
    // The light manager and the light class are set up before the load, because the light has to
    // enter the manager's list while the scene loads. The job queues serve the cull further down.
    LightManager::Initialize();
    Light::InitializeClass();
    CreateJobQueues(2);

    LogCapture capture;
    Scene* scene = MakeAndLoadFirstScene(MakeCubeDataFolderDescription(), capture);
    ASSERT_NE(scene, nullptr);

    Transform& root = *scene->GetRoots()[0];
    GameObject& lightObject = root.GetChild(3).GetGameObject();
    EXPECT_STREQ(lightObject.GetName(), ContentNames::kDirectionalLightObjectName);
    Light* light = lightObject.QueryComponent<Light>();
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetLightType(), kLightDirectional);
    EXPECT_EQ(light->GetRenderData().shadows.type, 0);
    // The size is counted by walking the list, and it must be exactly one: a light registered
    // twice would fail here.
    ASSERT_EQ(GetLightManager()->GetAllLights().size_slow(), 1u);
    // The list links the light through its LightListEntry part. The cast gives the address of that
    // part, so equality means the entry is this very light.
    EXPECT_EQ(&*GetLightManager()->GetAllLights().begin(), static_cast<LightListEntry*>(light));
    // Turned down towards the cube, from the camera's side.
    const Vector4f& forward = light->GetRenderData().shaderData.position;
    // For this directional light the position in the shader data is read as a direction: negative
    // y points down and positive z points away from the camera's side.
    EXPECT_LT(forward.y, 0.0f);
    EXPECT_GT(forward.z, 0.0f);

    {
        // The inner block ends the life of the cull results before the job queues are shut down
        // below.
        CullResults cull;
        cull.parameters.cullLights = 1;
        cull.parameters.renderingPath = 1;
        // All sizes are zero, so the visibility lists are set up for no renderers; this cull is
        // about lights alone.
        size_t sizes[kRendererCullListCount] = {};
        cull.AllocateVisibilityLists(sizes);
        CullScene(cull);
        // Light culling finishes on its own fence. The visible lights and the lights block may be
        // read only after this wait.
        SyncFence(cull.lightCullingFinishFence);
        ASSERT_EQ(cull.visibleLights.size(), 1u);
        // Checks identity, not just equal values: the cull must refer to the light's own shared
        // render data.
        EXPECT_EQ(cull.visibleLights[0].lightData, light->GetSharedRenderData());
        EXPECT_EQ(cull.lightsBlock.hasMainLight, 1);
        EXPECT_EQ(cull.lightsBlock.directionalCount, 1);
    }
    ShutdownJobQueues();
    DestroyJobQueues();
    Light::CleanupClass();
    LightManager::Cleanup();
}
// The mannequin scene: the figure's renderer finds its mesh, its bones in
// table order and its root bone among the loaded transforms, is prepared from
// them, in the rest pose skins every vertex onto itself, and in random poses
// its prepared and slow paths agree.
TEST_F(BundleMakerSceneLoadTest, TheMannequinLoadsWithItsBonesResolvedAndSkinsAsItsBonesSay)
{
    // The maker's start-up runs no class hooks; the player's does.
    SkinnedMeshRenderer::InitializeClass();
    // A local object whose destructor undoes the class set-up, so it runs on every way out,
    // including the early return of a failed ASSERT. It still runs before the fixture's TearDown.
    struct ClassCleanup
    {
        ~ClassCleanup() { SkinnedMeshRenderer::CleanupClass(); }
    } cleanup;
    LogCapture capture;
    Scene* scene = MakeAndLoadFirstScene(MakeMannequinSceneDescription(), capture);
    ASSERT_NE(scene, nullptr);

    Transform& sceneObject = scene->GetRoots()[0]->GetChild(0);
    ASSERT_EQ(sceneObject.GetChildrenCount(), 1u);
    GameObject& figure = sceneObject.GetChild(0).GetGameObject();
    EXPECT_STREQ(figure.GetName(), kMannequinObjectName);
    SkinnedMeshRenderer* renderer = figure.QueryComponent<SkinnedMeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    Mesh* mesh = renderer->GetMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_STREQ(mesh->GetName(), kFigureSkinnedMeshName);
    ASSERT_EQ(renderer->GetBones().size(), BipedFigure::kBoneCount);
    // Position matters as much as presence: bone i of the renderer must be row i of the figure's
    // table, since bind poses and vertex weights refer to bones by index.
    for (size_t bone = 0; bone < BipedFigure::kBoneCount; ++bone)
    {
        Transform* transform = renderer->GetBones()[bone].Get();
        ASSERT_NE(transform, nullptr) << BipedFigure::kBones[bone].name;
        EXPECT_STREQ(transform->GetGameObject().GetName(), BipedFigure::kBones[bone].name);
        EXPECT_TRUE(transform->IsChildOf(figure.GetTransform()));
    }
    // The root bone is the first row of the table, and the reference must resolve to the same
    // instance as the first entry of the bone list.
    EXPECT_EQ(renderer->GetRootBoneReference(), renderer->GetBones()[0].GetInstanceID());
    EXPECT_EQ(renderer->GetMaterialCount(), 1);
    EXPECT_NE(renderer->GetMaterial(0), kInstanceIDNone);

    SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager();
    ASSERT_NE(manager, nullptr);
    // The slot is cast to an unsigned index from here on, so a negative one has to stop the test
    // first.
    ASSERT_GE(renderer->GetManagerSlot(), 0) << "registered on entering the renderer scene";
    // Records are built here, not by the load, so this call has to come before GetPrepared is
    // asked for one.
    manager->PrepareDirtyRenderers();
    const PreparedSkinnedRenderer* record = manager->GetPrepared(static_cast<uint32_t>(renderer->GetManagerSlot()));
    ASSERT_NE(record, nullptr) << "prepared from its bone transforms";
    // No animator supplies this figure's bones, so the record has to be built from the transforms,
    // with one entry for each row of the table.
    EXPECT_EQ(record->animatorBound, 0);
    EXPECT_EQ(record->boneCount, static_cast<int32_t>(BipedFigure::kBoneCount));

    SkinPoseJob* job = SkinnedMeshRenderer::PrepareSkinJob(*renderer, nullptr);
    ASSERT_NE(job, nullptr);
    // The job writes into memory the caller provides. The count is widened to size_t before the
    // multiplication so that the product isn't computed in 32 bits.
    std::vector<uint8_t> output(size_t{job->vertexCount} * job->vertexStride);
    // The buffer must be attached before the deform call and must stay alive and unresized until
    // the results have been read.
    job->outputVertices = output.data();
    DeformSkinnedMesh(*job);
    std::vector<Vector3f> rest(mesh->GetVertexCount());
    mesh->ExtractVertexArray(rest.data());
    // In the rest pose each bone's movement cancels its bind pose, so skinning should return the
    // mesh's own vertices within rounding. A wrong bone order or a wrong bind pose shows up here
    // as a displaced vertex.
    for (uint32_t v = 0; v < job->vertexCount; ++v)
    {
        Vector3f skinned;
        // The position is the first thing in each output vertex, so vertex v starts at v times the
        // stride. The bytes are copied out because the buffer is a plain byte array.
        std::memcpy(&skinned, output.data() + size_t{v} * job->vertexStride, sizeof(skinned));
        for (int k = 0; k < 3; ++k)
            ASSERT_NEAR(skinned[k], rest[v][k], 1e-5f) << "vertex " << v;
    }
    SkinPoseJob::Release(job);

    // Twenty random poses: the prepared bones and the bone-by-bone path give
    // the same bone matrices, skin matrices and bounds.
    renderer->SetUpdateWhenOffscreen(true);
    const int32_t count = static_cast<int32_t>(BipedFigure::kBoneCount);
    const uint32_t slot = static_cast<uint32_t>(renderer->GetManagerSlot());
    // A fixed seed keeps the sequence of poses the same from run to run, so a failing pose can be
    // looked at again.
    std::mt19937 random(1219);
    std::uniform_real_distribution<float> angle(-1.0f, 1.0f);
    for (int pose = 0; pose < 20; ++pose)
    {
        // Adds the pose number to each failure below, whose own messages name at most a bone.
        SCOPED_TRACE(pose);
        for (const PPtr<Transform>& bone : renderer->GetBones())
            bone->SetLocalRotation(EulerToQuaternion(Vector3f(angle(random), angle(random), angle(random)), kOrderDefault));
        // The bones hang below the figure, so moving it shifts all their world matrices, and the
        // comparison covers more than rotation.
        figure.GetTransform().SetLocalPosition(Vector3f(angle(random), angle(random), angle(random)));
        // The transforms have just changed, and the previous pose left the renderer invalidated,
        // so the record is built anew here. The check after it makes sure that path 0 really has
        // prepared data to use.
        manager->PrepareDirtyRenderers();
        ASSERT_NE(manager->GetPrepared(slot), nullptr);
        // Skin matrices are expressed relative to the root bone. Both paths get the same base, so
        // a difference between them can only come from the bones.
        const Matrix4x4f base = renderer->GetRootBoneTransform().GetWorldToLocalMatrixNoScale();
        const Matrix4x4f* bindPoses = mesh->GetBindPoses().data();
        std::vector<Matrix4x4f> bones[2];
        std::vector<Matrix4x4f> skin[2];
        TransformInfo info[2];
        // Path 0 uses the record prepared above. Path 1 first invalidates the renderer, so the
        // same calls have to work from the bone transforms one by one. The order can't be swapped,
        // as invalidating first would leave no prepared path to test.
        for (int path = 0; path < 2; ++path)
        {
            if (path == 1)
                manager->InvalidateRenderer(*renderer);
            bones[path].resize(BipedFigure::kBoneCount);
            skin[path].resize(BipedFigure::kBoneCount);
            ASSERT_TRUE(manager->CalculateBoneWorldMatrices(*renderer, bones[path].data(), count));
            ASSERT_TRUE(manager->CalculateSkinMatrices(*renderer, base, bindPoses, skin[path].data(), count));
            // Each path starts from a copy of the renderer's current transform info. Path 0 lets
            // the manager update its copy; path 1 updates the renderer itself, so the info must be
            // read again afterwards.
            info[path] = renderer->GetRendererData().transformInfo;
            if (path == 0)
                manager->UpdateRendererTransform(*renderer, info[0], nullptr);
            else
            {
                renderer->UpdateTransformInfo();
                info[1] = renderer->GetRendererData().transformInfo;
            }
        }
        // Compares all 16 elements of each matrix. These are ASSERTs, so the first mismatch ends
        // the test instead of printing hundreds of lines.
        for (size_t i = 0; i < BipedFigure::kBoneCount; ++i)
            for (int e = 0; e < 16; ++e)
            {
                ASSERT_NEAR(bones[0][i].m_Data[e], bones[1][i].m_Data[e], 1e-5f) << "bone " << i;
                ASSERT_NEAR(skin[0][i].m_Data[e], skin[1][i].m_Data[e], 1e-5f) << "skin " << i;
            }
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_NEAR(info[0].worldAABB.GetCenter()[k], info[1].worldAABB.GetCenter()[k], 1e-5f);
            EXPECT_NEAR(info[0].worldAABB.GetExtent()[k], info[1].worldAABB.GetExtent()[k], 1e-5f);
            EXPECT_NEAR(info[0].localAABB.GetCenter()[k], info[1].localAABB.GetCenter()[k], 1e-5f);
            EXPECT_NEAR(info[0].localAABB.GetExtent()[k], info[1].localAABB.GetExtent()[k], 1e-5f);
        }
    }
}

TEST_F(BundleMakerSceneLoadTest, TheLitSceneLoadsWithItsCameraLightAndLitRenderers)
{
    DataFolderDescription description;
    std::string error;
    ASSERT_TRUE(ReadDataFolderDescriptionJson(VELTO_LIT_SCENE_DESCRIPTION, description, error)) << error;
    LogCapture capture;
    Scene* scene = MakeAndLoadFirstScene(description, capture, "Assets/Scenes/LitScene.velto");
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->GetLoadState(), Scene::kLoaded);
    ASSERT_EQ(scene->GetRoots().size(), 1u);
    Transform& root = *scene->GetRoots()[0];
    ASSERT_EQ(root.GetChildrenCount(), 4u);

    GameObject& cameraObject = root.GetChild(2).GetGameObject();
    EXPECT_STREQ(cameraObject.GetName(), ContentNames::kMainCameraObjectName);
    Camera* camera = cameraObject.QueryComponent<Camera>();
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(camera->GetEnabled());
    // The description's solid clear to the camera's default background.
    EXPECT_EQ(camera->GetClearFlags(), static_cast<uint32_t>(kCameraClearSolidColor));
    // As bytes the colour is 49, 77 and 121 out of 255, with zero alpha; 49 / 255, for one, is
    // 0.19215687.
    EXPECT_EQ(camera->GetBackgroundColor(), ColorRGBAf(0.19215687f, 0.3019608f, 0.4745098f, 0.0f));
    // Nine units back and three up, turned 15 degrees down: the axis meets
    // the scene's middle 9 tan 15 below the camera's height.
    const Vector3f middle = camera->GetWorldToCameraMatrix().MultiplyPoint3(Vector3f(0.0f, 0.58846f, 0.0f));
    // The height comes from 3 - 9 x 0.26795 = 0.58846. That figure is rounded to five places,
    // hence a looser tolerance than the 1e-5 used for the cube scene's camera.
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
    // The rows follow the order of the scene object's children, since the loops below use one
    // index for both.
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
        // The filter stores its mesh as an instance ID, which is resolved here. The null check
        // then tells a broken reference from a mesh with the wrong name.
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

    // Its lightmap settings map the four renderers to one GI system.
    LightmapSettings* lightmaps = GetLightmapSettings();
    ASSERT_NE(lightmaps, nullptr);
    const EnlightenSceneMapping& mapping = lightmaps->GetEnlightenSceneMapping();
    ASSERT_EQ(mapping.GetRenderers().size(), 4u);
    for (int i = 0; i < 4; ++i)
    {
        // The mapping must list the renderers in the order of the scene's children, and each entry
        // must resolve to the loaded component itself.
        const Object* mapped = mapping.GetRenderers()[i].renderer.Get();
        EXPECT_EQ(mapped, sceneObject.GetChild(i).GetGameObject().QueryComponent<MeshRenderer>()) << expected[i].object;
    }
    ASSERT_EQ(mapping.GetSystems().size(), 1u);
    // The single system spans all four renderers. The hashes below differ from one another, so two
    // swapped fields would be noticed.
    EXPECT_EQ(mapping.GetSystems()[0].rendererSize, 4u);
    EXPECT_EQ(mapping.GetSystems()[0].inputSystemHash, Hash128(1, 0));
    EXPECT_EQ(mapping.GetSystems()[0].radiositySystemHash, Hash128(2, 0));
    ASSERT_EQ(mapping.GetSystemAtlases().size(), 1u);
    EXPECT_EQ(mapping.GetSystemAtlases()[0].atlasHash, Hash128(3, 0));
}
} // namespace

// A scene's own lightmap settings, described with a scene mapping that names
// one of its renderers, load as the scene's active settings.
TEST_F(BundleMakerSceneLoadTest, TheLitScenesLightmapSettingsLoadAsTheActiveSettings)
{
    DataFolderDescription description;
    std::string error;
    ASSERT_TRUE(ReadDataFolderDescriptionJson(VELTO_LIT_SCENE_DESCRIPTION, description, error)) << error;
    // The renderer is named by its path in the hierarchy plus a component name, and the maker has
    // to turn that into a reference to the loaded object. The bounce scale of 2 and the single
    // renderer are checked again after the load.
    ManagerOverride lightmaps;
    lightmaps.className = "LightmapSettings";
    lightmaps.fields = R"({"m_LightmapsMode": 0, "m_UseShadowmask": false,
        "m_GISettings": {"m_BounceScale": 2, "m_IndirectOutputScale": 1, "m_AlbedoBoost": 1, "m_EnvironmentLightingMode": 0,
                         "m_EnableBakedLightmaps": true, "m_EnableRealtimeLightmaps": true},
        "m_EnlightenSceneMapping": {
            "m_Renderers": [{"renderer": {"gameObject": "Velto/Scene/Red Cube", "component": "MeshRenderer"},
                             "dynamicLightmapSTInSystem": {"x": 1, "y": 1, "z": 0, "w": 0}, "systemId": 0}],
            "m_Systems": [{"rendererIndex": 0, "rendererSize": 1, "atlasIndex": 0, "atlasOffsetX": 0, "atlasOffsetY": 0}],
            "m_SystemAtlases": [{"atlasSize": 64, "firstSystemId": 0}]}})";
    ASSERT_EQ(description.scenes.size(), 1u);
    description.scenes[0].managers.push_back(lightmaps);
    // The class set-up the player's engine start runs: the scene callbacks
    // and the render loops' record.
    LightmapSettings::InitializeClass();
    // Declared before the capture and the load, so the class set-up lasts through all the checks
    // and is undone even when an ASSERT leaves the test early.
    struct ClassCleanup
    {
        ~ClassCleanup() { LightmapSettings::CleanupClass(); }
    } cleanup;
    LogCapture capture;
    Scene* scene = MakeAndLoadFirstScene(description, capture, "Assets/Scenes/LitScene.velto");
    ASSERT_NE(scene, nullptr);

    LightmapSettings* settings = GetLightmapSettings();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->GetLightmapsMode(), 0);
    EXPECT_FALSE(settings->GetUseShadowmask());
    EXPECT_FLOAT_EQ(settings->GetSceneData().m_GISettings.m_BounceScale, 2.0f);
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    // One renderer, where the unchanged description gives four, shows that the settings added
    // above decided the mapping.
    ASSERT_EQ(mapping.GetRenderers().size(), 1u);
    Object* renderer = mapping.GetRenderers()[0].renderer.Get();
    ASSERT_NE(renderer, nullptr);
    EXPECT_TRUE(renderer->IsDerivedFrom<MeshRenderer>());
    // The lookup by instance ID must lead to the entry in the mapping's own array, which is why
    // addresses are compared and not contents.
    EXPECT_EQ(mapping.FindRenderer(renderer->GetInstanceID()), &mapping.GetRenderers()[0]);
    // The single load gave the scene one range over its system.
    ASSERT_EQ(mapping.GetSceneRanges().size(), 1u);
    // The range is tied to the scene by its handle, and its count of 1 matches the one system
    // described above.
    EXPECT_EQ(mapping.GetSceneRanges()[0].scene, scene->GetHandle());
    EXPECT_EQ(mapping.GetSceneRanges()[0].countA, 1);
    EXPECT_EQ(GetLightmapRenderData().mode2, 0);
    EXPECT_EQ(GetLightmapRenderData().mode1, 1);
}

// The class name lacks its final "s". The maker must fail and not skip the entry, and its error
// must give both the place in the description and the names it does accept.
TEST_F(BundleMakerSceneLoadTest, AnUnknownLevelManagerIsRefusedWithTheNamesThereAre)
{
    DataFolderDescription description;
    std::string error;
    ASSERT_TRUE(ReadDataFolderDescriptionJson(VELTO_LIT_SCENE_DESCRIPTION, description, error)) << error;
    ManagerOverride unknown;
    unknown.className = "LightmapSetting";
    unknown.fields = "{}";
    description.scenes[0].managers.push_back(unknown);
    EXPECT_EQ(MakeDataFolder(description, "made", Path("Data"), ArchiveMode::kNone, false, error), MakeFolderResult::kFailed);
    EXPECT_NE(error.find("scenes[0].managers.LightmapSetting"), std::string::npos) << error;
    // The quotation marks are part of the search, so the misspelt name echoed in the error can't
    // satisfy it.
    EXPECT_NE(error.find("\"LightmapSettings\""), std::string::npos) << error;
}

namespace
{
// An 8 x 8 RGBA8 output the kit writes through.
class MadeOutputTexture : public Enlighten::IGpuTextureUpdater, public Enlighten::IGpuTexture
{
public:
    // Does nothing because the object is a local of the test, which owns it; the kit must not
    // delete it.
    void Release() override {}
    void* GetTexturePointer() override { return pixels.data(); }
    // Eight texels of four bytes, so 32 bytes a row with no padding. Texel i therefore starts at
    // byte i x 4, which the test relies on.
    int32_t GetRowBytes() override { return 8 * 4; }
    int32_t GetLockFlags() override { return 0; }
    int32_t GetSliceCount() override { return 1; }
    // The kit writes straight into the pixel vector, so there is nothing to lock, upload or flush
    // in this and the following calls.
    void BeginUpdate() override {}
    void EndUpdate() override {}
    void Invalidate() override {}
    void Flush() override {}
    bool IsFormatCompatible(int32_t code) override { return code == Enlighten::kGpuTextureFormatRgba8; }
    // One object plays both the texture and its updater, so both hand out the same pixels.
    Enlighten::IGpuTextureUpdater* GetUpdater() override { return this; }
    // Starts as 256 zero bytes, so a texel the kit never writes can't pass the test's check for
    // 255.
    std::vector<uint8_t> pixels = std::vector<uint8_t>(8 * 8 * 4, 0);
};
} // namespace

// The lit scene's GI system gets its stand-in data files, loose beside the
// packed files, and the runtime's readers take them.
TEST_F(BundleMakerSceneLoadTest, TheLitScenesGIDataFolderReadsBackThroughTheReaders)
{
    DataFolderDescription description;
    std::string error;
    ASSERT_TRUE(ReadDataFolderDescriptionJson(VELTO_LIT_SCENE_DESCRIPTION, description, error)) << error;
    ASSERT_EQ(MakeDataFolder(description, "made", Path("Data"), ArchiveMode::kLz4, false, error), MakeFolderResult::kMade) << error;
    // The folder name is the scene's path with "GI" put before the last part and the extension
    // dropped.
    EXPECT_EQ(GetSceneGIDataFolder("Assets/Scenes/LitScene.velto"), "Assets/Scenes/GI/LitScene");

    // Stands in for the GI allocator and counts live allocations. It is declared before the store,
    // so it outlives the data allocated through it.
    GITestAllocator allocator;
    Seam<Geo::GeoAllocator>::ScopedOverride allocatorSeam(&allocator);
    // No scene is loaded here, so the mapping is written by hand. Its hashes have to equal those
    // the lit scene's description carries, (1, 0) and (2, 0), for the reader to find the made
    // files.
    EnlightenSceneMapping mapping;
    EnlightenSystemInformation system;
    system.inputSystemHash = Hash128(1, 0);
    system.radiositySystemHash = Hash128(2, 0);
    mapping.GetSystems().push_back(system);
    GIDataStore store;
    {
        LogCapture capture;
        LoadSceneGIData(store, 1, (Path("Data") + "/Assets/Scenes/GI/LitScene").c_str(), mapping);
        EXPECT_EQ(capture.Count(kLogTypeError), 0u);
    }
    // The number 1 stands for the scene and must match the one given to the load. The system is
    // looked up only after this commit.
    store.CommitScene(1);
    // The store is searched by the radiosity hash, while the core data carries the input hash as
    // its 16-byte ID, compared below.
    GISystemData* loaded = store.FindSystem(Hash128(2, 0));
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->radSystemCore, nullptr);
    EXPECT_EQ(loaded->radSystemCore->m_OutputWidth, 8);
    EXPECT_EQ(std::memcmp(loaded->radSystemCore->systemId, &system.inputSystemHash, 16), 0);
    EXPECT_NE(loaded->GetAlbedoBuffer(), nullptr);

    // The kit takes the made system and lights its texels from above.
    {
        Enlighten::UpdateManagerProperties properties;
        Enlighten::CpuUpdateManager* manager = Enlighten::GeoNew<Enlighten::CpuUpdateManager>("manager", properties);
        ASSERT_NE(manager, nullptr);
        // The kit works on the loaded workspace and visibility data, so the store must keep the
        // system until the manager has been released.
        Enlighten::CpuSystem* kitSystem = manager->AllocateSystem(loaded->inputWorkspace, loaded->visibilityData, 1);
        ASSERT_NE(kitSystem, nullptr);
        ASSERT_TRUE(manager->AddSystem(kitSystem));
        MadeOutputTexture irradiance;
        Enlighten::SolutionSpace* space = manager->AllocateSolutionSpace(loaded->radSystemCore, &irradiance, nullptr, Enlighten::kIrradianceOutputRgbm);
        ASSERT_NE(space, nullptr);
        // Ties the output to the system before the update, as the solved light has to land in the
        // texture above.
        kitSystem->SetSolutionSpace(space);
        Enlighten::InputLight light;
        // A white light pointing straight down, which should reach every texel of the made system
        // alike.
        light.m_Direction[1] = -1.0f;
        light.m_Direction[2] = 0.0f;
        light.m_Colour[0] = light.m_Colour[1] = light.m_Colour[2] = 1.0f;
        manager->EnqueueUpdateLight(light);
        manager->EnqueueSetAlbedoData(kitSystem->GetId(), loaded->GetAlbedoBuffer(), loaded->GetEmissiveBuffer());
        // The light and the albedo were only queued so far; this call takes them up and solves, so
        // the output is checked after it.
        manager->Update();
        EXPECT_TRUE(space->IsOutputValid(0));
        // The 64 texels are the 8 x 8 output. Each must have a full first byte and 51 in the
        // fourth, which is 0.2 of 255; in RGBM that byte is the multiplier for the colour.
        for (size_t texel = 0; texel < 64; ++texel)
        {
            EXPECT_EQ(irradiance.pixels[texel * 4], 255) << texel;
            EXPECT_EQ(irradiance.pixels[texel * 4 + 3], 51) << texel;
        }
        // The solution space goes before the manager that allocated it, and both go while the
        // texture and the loaded data they use still exist.
        manager->ReleaseSolutionSpaces(&space, 1);
        manager->Release();
    }
    // Removing the system frees its data now and not when the store is destroyed, so the count of
    // live allocations can be checked on the next line.
    store.RemoveSystem(Hash128(2, 0));
    EXPECT_EQ(allocator.live, 0);
}

TEST_F(BundleMakerSceneLoadTest, BoxColliders2DLoadAsFixturesOnTheDefault2DScenesGround)
{
    // The 2D physics module as the player starts it.
    Physics2DSettings* settings = CreateObjectFromCode<Physics2DSettings>();
    // Settings and class set-up must be ready before the load, because the collider creates its
    // fixture as the scene comes up.
    settings->Reset();
    Physics2DSettings::InitializeClass();
    DataFolderDescription description = MakeCubeDataFolderDescription();
    // Becomes an extra root beside the cube scene's own, with a box collider as its only component
    // and no rigid body.
    GameObjectDescription boxes;
    boxes.name = "Boxes2D";
    boxes.localPosition = Vector3f(1.0f, 2.0f, 0.0f);
    boxes.components.push_back(MakeBoxCollider2DDescription(Vector2f(2.0f, 1.0f), Vector2f(0.5f, 0.0f)));
    description.scenes[0].roots.push_back(boxes);

    LogCapture capture;
    Scene* scene = MakeAndLoadFirstScene(description, capture);
    ASSERT_NE(scene, nullptr);
    GameObject* loaded = nullptr;
    // The scene now has more than one root, so the object is found by name and not by a fixed
    // index.
    for (Transform* root : scene->GetRoots())
        if (std::string(root->GetGameObject().GetName()) == "Boxes2D")
            loaded = &root->GetGameObject();
    ASSERT_NE(loaded, nullptr);
    BoxCollider2D* box = loaded->QueryComponent<BoxCollider2D>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetSize(), Vector2f(2.0f, 1.0f));
    EXPECT_EQ(box->GetOffset(), Vector2f(0.5f, 0.0f));
    PhysicsManager2D* manager = GetPhysicsManager2D();
    ASSERT_EQ(box->GetFixtures().size(), 1u);
    // With no rigid body to carry it, the fixture belongs to the static ground body of the default
    // physics scene.
    EXPECT_EQ(box->GetFixtures()[0]->GetBody(), manager->GetScene(manager->GetDefaultScene())->GetGroundBody());
    // The object sits at (1, 2) and the box is offset by 0.5 in x, so it covers x from 0.5 to 2.5
    // and y from 1.5 to 2.5. The first point is inside, the second 0.1 too far left. Without the
    // offset the box would span x from 0 to 2 and both answers would flip.
    EXPECT_TRUE(box->OverlapPoint(Vector2f(2.4f, 2.4f)));
    EXPECT_FALSE(box->OverlapPoint(Vector2f(0.4f, 2.0f)));

    // The collider is destroyed here and not left to TearDown, because its fixture lives in the
    // physics manager that is torn down two lines below. The settings object goes last.
    DestroyObjectImmediate(loaded);
    Physics2DSettings::CleanupClass();
    DestroyPhysicsManager2D();
    Object::DeleteInstance(settings);
}
