/*
 * Writes game objects and transforms to a file, loads it whole through the persistent manager and
 * checks that components, values and parent links come back. Objects are found again by path ID,
 * which is their place in the list given to WriteAndLoad, counted from 1. The fixture starts async
 * reading before it creates the manager, then installs the manager as the loader behind PPtr.
 * TearDown goes the other way: it destroys what is left of the scene, then deletes the manager,
 * then stops async reading.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/File/Tests/FileTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/Persistent/PersistentManager.h"
#include "Runtime/Serialize/Persistent/SerializedFileWriter.h"
#include "Runtime/Serialize/Persistent/Tests/PersistentTestSupport.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Game objects and transforms written to a file and read back whole.
class GameObjectFileTest : public FileTestFolder
{
protected:
    // While it is installed, dereferencing a PPtr can load through m_Manager, which Loaded relies
    // on.
    Seam<IPersistentObjectLoader>::ScopedOverride m_PersistentObjectLoaderSeam;
    void SetUp() override
    {
        FileTestFolder::SetUp();
        EnsurePersistentTestClasses();
        RegisterAwakeQueueIndices();
        InitializeAsyncReadManager();
        m_Manager = new PathNamePersistentManager();
        m_PersistentObjectLoaderSeam.Install(m_Manager);
    }
    void TearDown() override
    {
        dynamic_array<Object*> objects;
        Object::FindAllObjectsOfType(TypeOf<GameObject>(), objects);
        // Only IDs are kept, and all of them before the first destruction, because destroying a
        // root takes its descendants along and leaves dead pointers in objects.
        std::vector<InstanceID> roots;
        for (Object* object : objects)
        {
            auto& gameObject = static_cast<GameObject&>(*object);
            // A game object without a transform counts as a root, since no parent would take it
            // along.
            if (gameObject.GetTransformPtr() == nullptr || gameObject.GetTransform().GetParent() == nullptr)
                roots.push_back(gameObject.GetInstanceID());
        }
        for (InstanceID root : roots)
            DestroyObjectImmediate(PPtr<Object>::FromInstanceID(root).Get());
        // Transforms without game objects go leaves first.
        for (bool progress = true; progress;)
        {
            progress = false;
            // The list is fetched anew after each destruction: the old one holds the destroyed
            // transform, and its parent may have become a leaf only now. The loop ends when a pass
            // finds no leaf.
            objects.clear();
            Object::FindAllObjectsOfType(TypeOf<Transform>(), objects);
            for (Object* object : objects)
                if (static_cast<Transform*>(object)->GetChildrenCount() == 0)
                {
                    DestroyObjectImmediate(object);
                    progress = true;
                    break;
                }
        }
        delete m_Manager;
        CleanupAsyncReadManager();
        FileTestFolder::TearDown();
    }

    // Writes the objects at path ids 1, 2, ... and loads the file whole.
    void WriteAndLoad(const std::vector<Object*>& objects)
    {
        SerializedFileWriter writer;
        // All IDs are mapped before the first object is added, because a reference to an object
        // that is not mapped yet would be written as null.
        for (size_t i = 0; i < objects.size(); ++i)
            writer.MapInstanceID(objects[i]->GetInstanceID(), 0, static_cast<int64_t>(i + 1));
        for (size_t i = 0; i < objects.size(); ++i)
            writer.AddObject(static_cast<int64_t>(i + 1), *objects[i]);
        // A failed ASSERT ends only this helper; the calling test carries on.
        ASSERT_TRUE(writer.WriteToFile(Path("scene").c_str()));
        // The load answers true when it fails, hence the EXPECT_FALSE.
        EXPECT_FALSE(m_Manager->LoadFileCompletely(Path("scene").c_str()));
    }
    // Gives the object at the path ID in the file that WriteAndLoad wrote, or null when there is
    // none.
    template <class T> T* Loaded(int64_t pathID)
    {
        return PPtr<T>::FromInstanceID(m_Manager->InstanceIDForPathAndLocalID(Path("scene").c_str(), pathID)).Get();
    }

    PathNamePersistentManager* m_Manager = nullptr;
};

// A reference to an object nothing mapped is written as null and kept with
// the object that held it; null references and mapped ones are not kept.
TEST_F(GameObjectFileTest, TheWriterKeepsTheReferencesItWroteAsNull)
{
    // The arguments after the name are component class names, and a null pointer ends the list.
    GameObject* root = CreateGameObject("Root", "Transform", nullptr);
    SerializedFileWriter writer;
    writer.MapInstanceID(root->GetInstanceID(), 0, 1);
    writer.AddObject(1, *root);
    // The game object refers to its transform, which has not been mapped, so that is the one
    // reference kept.
    ASSERT_EQ(writer.UnmappedReferences().size(), 1u);
    EXPECT_EQ(writer.UnmappedReferences()[0].referrer, root->GetInstanceID());
    EXPECT_EQ(writer.UnmappedReferences()[0].referrerPathID, 1);
    EXPECT_EQ(writer.UnmappedReferences()[0].referenced, root->GetTransform().GetInstanceID());
    // The transform's game object was mapped and its parent is null.
    writer.AddObject(2, root->GetTransform());
    EXPECT_EQ(writer.UnmappedReferences().size(), 1u);
}

TEST_F(GameObjectFileTest, GameObjectsReadBackTheirComponentsValuesAndChildren)
{
    GameObject* root = CreateGameObject("Root", "Transform", nullptr);
    GameObject* child = CreateGameObject("Child", "Transform", "PersistentTestLink", nullptr);
    child->GetTransform().SetParent(&root->GetTransform(), kLocalPositionStays);
    child->GetTransform().SetLocalPosition(Vector3f(1, 2, 3));
    child->SetLayer(7);
    child->SetTag(5);
    child->Deactivate();
    // The component comes before the game object and its transform in the file.
    Component& link = child->GetComponentAtIndex(1);
    // The order fixes the path IDs: the link is 1, the child 2, the root 3, the root's transform 4
    // and the child's transform 5.
    WriteAndLoad({&link, child, root, &root->GetTransform(), &child->GetTransform()});
    // Takes the original child along too, so from here on the loaded tree has to stand without its
    // sources.
    DestroyObjectImmediate(root);

    GameObject* loadedChild = Loaded<GameObject>(2);
    GameObject* loadedRoot = Loaded<GameObject>(3);
    ASSERT_NE(loadedChild, nullptr);
    ASSERT_NE(loadedRoot, nullptr);
    ASSERT_EQ(loadedChild->GetComponentCount(), 2u);
    // The transform is at index 0 and the link at index 1, as when the child was created, although
    // the file holds the link first.
    EXPECT_EQ(loadedChild->GetTransformPtr(), &loadedChild->GetComponentAtIndex(0));
    EXPECT_EQ(&loadedChild->GetComponentAtIndex(1), Loaded<Component>(1));
    EXPECT_EQ(Loaded<Component>(1)->GetGameObjectPtr(), loadedChild);
    EXPECT_STREQ(loadedChild->GetName(), "Child");
    EXPECT_EQ(loadedChild->GetLayer(), 7);
    EXPECT_EQ(loadedChild->GetTag(), 5);
    // Only the child was deactivated, so the two objects must come back with different states.
    EXPECT_FALSE(loadedChild->IsSelfActive());
    EXPECT_TRUE(loadedRoot->IsSelfActive());
    EXPECT_EQ(loadedChild->GetTransform().GetParent(), loadedRoot->GetTransformPtr());
    ASSERT_EQ(loadedRoot->GetTransform().GetChildrenCount(), 1u);
    EXPECT_EQ(loadedChild->GetTransform().GetLocalPosition(), Vector3f(1, 2, 3));
}

TEST_F(GameObjectFileTest, HostileTransformLinksNeverLoopOrShareAChild)
{
    // a and b name each other as parent and child; c is listed by a and b but
    // names b.
    Transform* a = CreateObjectFromCode<Transform>();
    Transform* b = CreateObjectFromCode<Transform>();
    Transform* c = CreateObjectFromCode<Transform>();
    // These calls set one end of a link at a time, which is how contradictory links can be built
    // at all.
    a->SetParentLinkForLoading(b);
    b->SetParentLinkForLoading(a);
    c->SetParentLinkForLoading(b);
    a->GetChildrenForLoading().push_back(b);
    a->GetChildrenForLoading().push_back(c);
    b->GetChildrenForLoading().push_back(a);
    b->GetChildrenForLoading().push_back(c);
    b->GetChildrenForLoading().push_back(c);
    WriteAndLoad({a, b, c});
    for (Transform* written : {a, b, c})
    {
        // The originals still form a cycle, so the links of each one are cut before it is deleted.
        written->SetParentLinkForLoading(nullptr);
        written->GetChildrenForLoading().clear();
        Object::DeleteInstance(written);
    }

    Transform* loadedA = Loaded<Transform>(1);
    Transform* loadedB = Loaded<Transform>(2);
    Transform* loadedC = Loaded<Transform>(3);
    ASSERT_NE(loadedA, nullptr);
    ASSERT_NE(loadedB, nullptr);
    ASSERT_NE(loadedC, nullptr);
    // Walking up from c would not end if the cycle of a and b had survived the load.
    Transform& root = loadedC->GetRoot();
    EXPECT_EQ(root.GetParent(), nullptr);
    EXPECT_EQ(loadedC->GetParent(), loadedB);
    // The two children left are c and one of a and b. Which of those becomes the root is left open
    // here.
    EXPECT_EQ(loadedA->GetChildrenCount() + loadedB->GetChildrenCount(), 2u);
    size_t listed = 0;
    for (Transform* parent : {loadedA, loadedB})
        for (size_t i = 0; i < parent->GetChildrenCount(); ++i)
        {
            EXPECT_EQ(parent->GetChild(i).GetParent(), parent);
            listed += &parent->GetChild(i) == loadedC;
        }
    // c stood in the lists three times, once under a and twice under b, and must remain exactly
    // once.
    EXPECT_EQ(listed, 1u);
    EXPECT_EQ(loadedC->GetPosition(), Vector3f(0, 0, 0));
}
} // namespace
