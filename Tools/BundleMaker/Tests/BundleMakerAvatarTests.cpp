/*
 * Makes the mannequin scene with a generic and a humanoid avatar of the same figure, loads it as a
 * first scene and checks that the skeleton hashes in the avatars match the transforms actually
 * loaded. The fixture starts the managers that loading needs and afterwards clears the objects
 * before shutting them down. CollectPathHashes() derives the expected hashes from the live
 * hierarchy, while FindLoadedAvatar() fetches the avatars the scene load brought in. A second test
 * covers the entries that must be refused.
 */
#include <string>
#include <vector>

#include "App/Shared/ContentNames.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/LoadSceneOperation.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Crc32.h"
#include "Tools/BundleMaker/Kinds/AvatarKind.h"
#include "Tools/BundleMaker/Kinds/FigureKind.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"

namespace
{
// The made mannequin scene with two avatars of its figure in the scene's
// shared assets, loaded as the player loads its first scene.
class BundleMakerAvatarTest : public FileTestFolder
{
protected:
    // The base folder and the class registration come first, then the managers. TearDown() shuts
    // the reading, persistent and scene managers down in the opposite order.
    void SetUp() override
    {
        FileTestFolder::SetUp();
        InitializeBundleMaker(&RegisterBundleMakerTestClasses);
        InitializeAsyncReadManager();
        InitPersistentManager();
        InitSceneManager();
    }
    // Empties the world in two passes, first the game objects from their roots and then the
    // persistent objects left over, such as the avatars. Both passes run while the scene and
    // persistent managers still exist.
    void TearDown() override
    {
        CleanupPreloadManager();
        dynamic_array<Object*> objects;
        Object::FindAllObjectsOfType(TypeOf<GameObject>(), objects);
        // Roots are remembered by instance ID and not by pointer, because the loop below destroys
        // objects and looks each one up afresh.
        std::vector<InstanceID> roots;
        for (Object* object : objects)
        {
            auto& gameObject = static_cast<GameObject&>(*object);
            // An object without a transform has no parent to be destroyed with, so it counts as a
            // root.
            if (gameObject.GetTransformPtr() == nullptr || gameObject.GetTransform().GetParent() == nullptr)
                roots.push_back(gameObject.GetInstanceID());
        }
        for (InstanceID root : roots)
            DestroyObjectImmediate(PPtr<Object>::FromInstanceID(root).Get());
        // The list still holds pointers to objects destroyed just now, so it is emptied before the
        // next search fills it.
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

    // Searches the objects already in memory and loads nothing, so it finds an avatar only after
    // the scene load. Objects that do not come from a file are passed over, and null means no
    // match.
    static Avatar* FindLoadedAvatar(const char* name)
    {
        dynamic_array<Object*> objects;
        Object::FindAllObjectsOfType(TypeOf<Avatar>(), objects);
        for (Object* object : objects)
            if (object->IsPersistent() && std::string(object->GetName()) == name)
                return static_cast<Avatar*>(object);
        return nullptr;
    }
};

// Path hashes of the transforms below root, depth first in child order (the
// root's is 0).
void CollectPathHashes(Transform& transform, const std::string& path, std::vector<uint32_t>& hashes)
{
    // The hash is added before the children are visited, which gives the parent-first order that
    // the skeleton is compared against.
    hashes.push_back(ComputeCrc32(path.data(), path.size()));
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
    {
        Transform& child = transform.GetChild(i);
        const std::string name = child.GetGameObject().GetName();
        // The first level takes the bare name and deeper levels add a slash: a child "A" with a
        // child "B" yields "A" and "A/B". The root's own name appears in no path.
        CollectPathHashes(child, path.empty() ? name : path + "/" + name, hashes);
    }
}
} // namespace

TEST_F(BundleMakerAvatarTest, FigureAvatarsLoadBackWithThePathHashesOfTheLoadedHierarchy)
{
    DataFolderDescription description = MakeMannequinSceneDescription();
    // The figure is named by its full path in the scene, from the root object through the scene
    // object to the mannequin.
    const std::string figure =
        std::string(ContentNames::kRootObjectName) + "/" + ContentNames::kSceneObjectName + "/" + kMannequinObjectName;
    description.assets.push_back({kAvatarKind, "MannequinGeneric", 0, "{\"figure\": \"" + figure + "\"}"});
    description.assets.push_back({kAvatarKind, "MannequinHumanoid", 0, "{\"figure\": \"" + figure + "\", \"humanoid\": true}"});
    std::string error;
    ASSERT_EQ(MakeDataFolder(description, "made", Path("Data"), ArchiveMode::kNone, false, error), MakeFolderResult::kMade) << error;
    // The scene is loaded by the bare names "level0" and "sharedassets0.assets", so the current
    // directory must be the made folder before the load.
    GetFileSystem().SetCurrentDirectory(Path("Data").c_str());
    // Created after the folder is made, so the error count below covers the load alone.
    LogCapture capture;
    RuntimeSceneManager& scenes = GetSceneManager();
    scenes.CreateEmptyActiveScene();
    LoadSceneParameters parameters;
    parameters.mode = LoadSceneOperation::kFirstScene;
    Scene* scene = scenes.LoadScene(ContentNames::kMainScenePath, "level0", "sharedassets0.assets", nullptr, 0, parameters);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(capture.Count(kLogTypeError), 0u);

    // Walks the same three levels as the figure path: scene root, scene object, mannequin. The
    // name check confirms that the walk ended at the figure.
    Transform& sceneObject = scene->GetRoots()[0]->GetChild(0);
    ASSERT_EQ(sceneObject.GetChildrenCount(), 1u);
    Transform& root = sceneObject.GetChild(0);
    ASSERT_STREQ(root.GetGameObject().GetName(), kMannequinObjectName);
    std::vector<uint32_t> hashes;
    // The empty path makes the hashes relative to the mannequin, as the avatars store them.
    CollectPathHashes(root, "", hashes);

    for (const char* name : {"MannequinGeneric", "MannequinHumanoid"})
    {
        Avatar* avatar = FindLoadedAvatar(name);
        ASSERT_NE(avatar, nullptr) << name;
        const gestalo::AvatarConstant* constant = avatar->GetConstant();
        ASSERT_NE(constant, nullptr) << name;
        const gestalo::Skeleton& skeleton = *constant->m_AvatarSkeleton;
        // Comparing whole vectors checks the number of bones, their hashes and their order at
        // once.
        EXPECT_EQ(std::vector<uint32_t>(skeleton.m_ID.Get(), skeleton.m_ID.Get() + skeleton.m_Count), hashes) << name;
        EXPECT_EQ(constant->m_SkeletonNameIDCount, skeleton.m_Count) << name;
        EXPECT_GT(avatar->GetAvatarSize(), 0u) << name;
    }
    // The two entries differ only in "humanoid", so leaving it out must give an avatar that is not
    // human.
    EXPECT_FALSE(FindLoadedAvatar("MannequinGeneric")->IsHuman());
    EXPECT_TRUE(FindLoadedAvatar("MannequinHumanoid")->IsHuman());
}

TEST_F(BundleMakerAvatarTest, AvatarEntriesWithoutAFigureOrWithOtherMembersAreRefused)
{
    // Holds the avatar's parameters and a part of the expected error. The cases cover a missing,
    // mistyped or empty figure, a path whose last name is empty after the slash, a number in place
    // of a boolean, and an unknown member.
    struct Case
    {
        const char* parameters;
        const char* reason;
    };
    const Case cases[] = {
        {"{}", "\"figure\" is required"},
        {"{\"figure\": 3}", "\"figure\": the path"},
        {"{\"figure\": \"\"}", "\"figure\": the path"},
        {"{\"figure\": \"Velto/Scene/\"}", "ends without the root object's name"},
        {"{\"figure\": \"Velto/Scene/Mannequin\", \"humanoid\": 1}", "\"humanoid\": true or false"},
        {"{\"figure\": \"Velto/Scene/Mannequin\", \"hands\": true}", "unknown parameter \"hands\""},
    };
    for (const Case& entry : cases)
    {
        // The scene is built anew for each case, with the bad avatar as its last asset.
        DataFolderDescription description = MakeMannequinSceneDescription();
        description.assets.push_back({kAvatarKind, "Avatar", 0, entry.parameters});
        std::vector<MadeFile> files;
        std::string error;
        LogCapture quiet;
        EXPECT_FALSE(MakeDataFolderFiles(description, "test", ArchiveMode::kNone, files, error)) << entry.parameters;
        // Tests only the beginning of the message and leaves the index open, as the avatar's
        // number depends on how many assets the scene description already has.
        EXPECT_EQ(error.rfind("test: assets[", 0), 0u) << error;
        EXPECT_NE(error.find(entry.reason), std::string::npos) << error;
    }
}
