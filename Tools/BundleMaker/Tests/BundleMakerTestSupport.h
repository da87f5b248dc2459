#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/File/Tests/FileTestSupport.h"
#include "Runtime/Serialize/Persistent/PersistentManager.h"
#include "Runtime/Transform/Transform.h"
#include "Tools/BundleMaker/BundleMaker.h"
#include "Tools/BundleMaker/BundleMakerStartup.h"
#include "Tools/BundleMaker/KindRegistry/AssetKinds.h"

// A component that refers to another scene object and to an asset.
class BundleMakerTestLink : public Component
{
    VELTO_DECLARE_OBJECT_CLASS(BundleMakerTestLink, Component)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    BundleMakerTestLink(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}

    PPtr<GameObject> m_Target;
    PPtr<Object> m_Asset;
    int32_t m_Count = 0;
};

template <class TransferFunction> void BundleMakerTestLink::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Target);
    TRANSFER(m_Asset);
    TRANSFER(m_Count);
}
VELTO_IMPLEMENT_OBJECT_TRANSFER_INLINE(BundleMakerTestLink)

// An asset with one value.
class BundleMakerTestAsset : public NamedObject
{
    VELTO_DECLARE_OBJECT_CLASS(BundleMakerTestAsset, NamedObject)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    BundleMakerTestAsset(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    int32_t m_Value = 0;
};

template <class TransferFunction> void BundleMakerTestAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Value);
}
VELTO_IMPLEMENT_OBJECT_TRANSFER_INLINE(BundleMakerTestAsset)

inline void RegisterBundleMakerTestClasses()
{
    RegisterObjectClass<BundleMakerTestLink>(920001, "BundleMakerTestLink", "", "Tests");
    RegisterObjectClass<BundleMakerTestAsset>(920002, "BundleMakerTestAsset", "", "Tests");
}

// Asset kinds of the tests: "test-shared" goes to the scene's shared assets,
// "test-global" to the start-up assets, "test-builtin" to the built-in
// resources at local id 7, "test-resource" to the resources scripts load;
// each makes one BundleMakerTestAsset named after the entry whose value is
// the entry's parameters' length ("test-resource" a second one it needs,
// named "<entry> data").
inline bool BuildBundleMakerTestAsset(const AssetDescription& entry, std::vector<BuiltAsset>& made, std::string&)
{
    BundleMakerTestAsset* asset = CreateObjectFromCode<BundleMakerTestAsset>();
    asset->SetName(entry.name.c_str());
    asset->m_Value = static_cast<int32_t>(entry.parameters.size());
    made.push_back({asset, entry.kind == "test-builtin" ? 7 : 0, nullptr});
    if (entry.kind == "test-resource")
    {
        BundleMakerTestAsset* data = CreateObjectFromCode<BundleMakerTestAsset>();
        data->SetName((entry.name + " data").c_str());
        made.push_back({data, 0, nullptr});
    }
    return true;
}

inline void RegisterBundleMakerTestKinds()
{
    RegisterAssetKind({"test-shared", AssetTarget::kSceneSharedAssets, &BuildBundleMakerTestAsset});
    RegisterAssetKind({"test-global", AssetTarget::kGlobalAssets, &BuildBundleMakerTestAsset});
    RegisterAssetKind({"test-builtin", AssetTarget::kBuiltinResources, &BuildBundleMakerTestAsset});
    RegisterAssetKind({"test-resource", AssetTarget::kResources, &BuildBundleMakerTestAsset});
}

// A fresh folder and persistent manager per test; the made Data folder is
// "Data" inside it, read as the player reads it: the file system's current
// folder is the Data folder and files are named bare.
class BundleMakerTest : public FileTestFolder
{
protected:
    Seam<IPersistentObjectLoader>::ScopedOverride m_PersistentObjectLoaderSeam;
    void SetUp() override
    {
        FileTestFolder::SetUp();
        InitializeBundleMaker(&RegisterBundleMakerTestClasses);
        RegisterBundleMakerTestKinds();
        InitializeAsyncReadManager();
        m_Manager = new PathNamePersistentManager();
        m_PersistentObjectLoaderSeam.Install(m_Manager);
    }
    void TearDown() override
    {
        UnloadEverythingLoaded();
        delete m_Manager;
        CleanupAsyncReadManager();
        FileTestFolder::TearDown();
    }

    std::string DataFolder() const { return Path("Data"); }

    // Makes the folder and points the file system at it.
    void Make(const DataFolderDescription& description, ArchiveMode archive = ArchiveMode::kNone)
    {
        std::string error;
        ASSERT_EQ(MakeDataFolder(description, "test", DataFolder(), archive, false, error), MakeFolderResult::kMade) << error;
        GetFileSystem().SetCurrentDirectory(DataFolder().c_str());
    }

    template <class T> T* LoadAt(const char* file, int64_t pathID)
    {
        return PPtr<T>::FromInstanceID(m_Manager->InstanceIDForPathAndLocalID(file, pathID)).Get();
    }

    // The loaded object of that class and name, else null.
    template <class T> static T* FindLoaded(const char* name)
    {
        dynamic_array<Object*> objects;
        Object::FindAllObjectsOfType(TypeOf<T>(), objects, true);
        for (Object* object : objects)
            if (object->IsPersistent() && std::string(object->GetName()) == name)
                return static_cast<T*>(object);
        return nullptr;
    }
    // The loaded root game object of that name, else null.
    static GameObject* FindLoadedRoot(const char* name)
    {
        dynamic_array<Object*> objects;
        Object::FindAllObjectsOfType(TypeOf<GameObject>(), objects, true);
        for (Object* object : objects)
        {
            GameObject& gameObject = static_cast<GameObject&>(*object);
            if (gameObject.IsPersistent() && std::string(gameObject.GetName()) == name && gameObject.GetTransformPtr() != nullptr &&
                gameObject.GetTransform().GetParent() == nullptr)
                return &gameObject;
        }
        return nullptr;
    }

    static void UnloadEverythingLoaded()
    {
        dynamic_array<Object*> objects;
        Object::FindAllObjectsOfType(TypeOf<GameObject>(), objects, true);
        std::vector<InstanceID> roots;
        for (Object* object : objects)
        {
            GameObject& gameObject = static_cast<GameObject&>(*object);
            if (gameObject.IsPersistent() && (gameObject.GetTransformPtr() == nullptr || gameObject.GetTransform().GetParent() == nullptr))
                roots.push_back(gameObject.GetInstanceID());
        }
        for (InstanceID root : roots)
            DestroyObjectImmediate(PPtr<Object>::FromInstanceID(root).Get());
        objects.clear();
        Object::FindAllObjectsOfType(TypeOf<Object>(), objects, true);
        for (Object* object : objects)
            if (object->IsPersistent())
                Object::UnloadInstance(object);
    }

    PathNamePersistentManager* m_Manager = nullptr;
};
