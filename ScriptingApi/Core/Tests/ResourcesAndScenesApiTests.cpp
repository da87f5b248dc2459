/*
 * Drives the managed resource, text asset, scene, list and keyframe calls and checks them against
 * the native objects behind them. Most tests build native objects in code, call the managed side,
 * and then compare native pointers, handles, lengths or raised exceptions. Tests that need a
 * persistent manager hold a DataFiles for their whole body; scene tests call InitSceneManager
 * themselves and leave the clean-up to TearDown. Several tests change state that outlives them,
 * such as hide flags, event listeners and the core class table, and put it back before they end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "Host/ManagedRuntime/Box.h"
#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/Statics.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BindingSupport/KeyframeArrays.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/Misc/ResourceManager/ResourceManager.h"
#include "Runtime/Misc/ResourceManager/Scripting/Resources.bindings.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/SceneManager/Scripting/SceneManager.bindings.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Serialize/Persistent/PersistentManager.h"
#include "Runtime/Serialize/Persistent/SerializedFileWriter.h"
#include "ScriptingApi/Core/Curves.h"
#include "ScriptingApi/Core/ResourcesAndScenes.h"
#include "ScriptingApi/Core/ScriptBehaviours.h"
#include "ScriptingApi/Core/Tests/ApiTestClasses.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"

namespace
{
using apitest::CallAndCatch;
using managed::Ref;
namespace ve = VeltoEngine;
namespace sm = VeltoEngine::SceneManagement;

// A folder of files written by the test and the persistent manager that
// reads them, both gone at the end.
struct DataFiles
{
    DataFiles()
    {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array
        // and not a string literal. After the call it holds the name of the folder made.
        char pattern[] = "/tmp/velto-resources-XXXXXX";
        folder = mkdtemp(pattern) != nullptr ? pattern : "";
        InitializeAsyncReadManager();
        InitPersistentManager();
    }
    // Undoes the constructor in reverse order, and removes the folder last, when the persistent
    // manager that read from it is gone.
    ~DataFiles()
    {
        CleanupPersistentManager();
        CleanupAsyncReadManager();
        std::filesystem::remove_all(folder);
    }
    // A copy would shut down the same managers and delete the same folder a second time.
    DataFiles(const DataFiles&) = delete;
    DataFiles& operator=(const DataFiles&) = delete;

    std::string folder;
};

class ResourcesAndScenesApiTest : public apitest::ScriptingApiTest
{
protected:
    void TearDown() override
    {
        // Runs after every test of this fixture, including those that never called
        // InitSceneManager, and before the base fixture takes its own state down.
        CleanupSceneManager();
        ScriptingApiTest::TearDown();
    }

    // Builds the native asset first and returns its managed shell. The size is passed on its own,
    // so data may hold zero bytes. The instance id goes into the inherited m_Made list.
    Ref<ve::TextAsset> MakeTextAsset(const char* data, size_t size)
    {
        TextAsset* asset = CreateObjectFromCode<TextAsset>();
        asset->SetText(data, size);
        m_Made.push_back(asset->GetInstanceID());
        return managed::As<ve::TextAsset>(ShellOf(asset).Get());
    }

    static Ref<managed::String> Text(const char* text) { return managed::String::Create(text); }
    // An argument-null exception's parameter name; any other exception's message.
    static std::string ParameterOrMessage(const std::function<void()>& call)
    {
        try
        {
            call();
        }
        catch (const managed::ManagedException& e)
        {
            managed::Exception* exception = e.GetException().Get();
            // An argument-null exception also has a message, so its type has to be tested first;
            // otherwise the cases below would get the message where they expect the bare parameter
            // name.
            if (auto* argumentNull = dynamic_cast<managed::ArgumentNullException*>(exception))
                return managed::String::ToUTF8(argumentNull->GetParamName().Get()).c_str();
            return managed::String::ToUTF8(exception->GetMessage().Get()).c_str();
        }
        return "";
    }
    static Ref<managed::Type> TypeOf(const managed::Class* klass) { return managed::Type::Of(klass); }
};

// The first case passes null for both arguments and expects "path", which fixes the order: the
// path is checked before the type.
TEST_F(ResourcesAndScenesApiTest, ResourceCallsCheckTheirArgumentsInOrder)
{
    // Held here for the whole test, because the last case's lambda captures it by reference and
    // runs twice.
    Ref<managed::Type> type = TypeOf(ve::Object::StaticClass());
    const struct
    {
        const char* name;
        std::function<void()> call;
        const char* kind;
        const char* named; // the parameter, or the message
    } cases[] = {
        {"LoadAll(null, null)", [] { ve::Resources::LoadAll(nullptr, nullptr); }, "System.ArgumentNullException: ", "path"},
        {"LoadAll(path, null)", [] { ve::Resources::LoadAll(Text("a").Get(), nullptr); },
         "System.ArgumentNullException: ", "systemTypeInstance"},
        {"Load(path, null)", [] { ve::Resources::Load(Text("a").Get(), nullptr); }, "System.ArgumentNullException: ", "systemTypeInstance"},
        {"GetBuiltinResource(null, path)", [] { ve::Resources::GetBuiltinResource(nullptr, Text("a").Get()); },
         "System.ArgumentNullException: ", "type"},
        {"GetBuiltinResource(type, \"\")", [&] { ve::Resources::GetBuiltinResource(type.Get(), Text("").Get()); },
         "System.ArgumentException: ", "Invalid path"},
    };
    for (const auto& c : cases)
    {
        const std::string raised = CallAndCatch(c.call);
        // rfind with position 0 can match at the start and nowhere else, so this is a prefix test.
        // The text after the prefix is left to the next check.
        EXPECT_EQ(raised.rfind(c.kind, 0), 0u) << c.name << ": " << raised;
        // Makes the call a second time, so a case added to the table must raise the same way on
        // each run.
        EXPECT_EQ(ParameterOrMessage(c.call), c.named) << c.name;
    }
    // A path that names nothing is not an error: the single load gives null, and LoadAll gives an
    // array of length 0 that can be used without a null check.
    EXPECT_FALSE(ve::Resources::LoadByPath(Text("nothing/here").Get()));
    EXPECT_EQ(ve::Resources::LoadAll(Text("nothing").Get(), type.Get())->GetLength(), 0);
    // Null is accepted here. There is no expectation to write, since an exception would fail the
    // test by itself.
    ve::Resources::UnloadAsset(nullptr);
}

// "globalgamemanagers" written here: a text asset and the resource manager
// listing it; the engine reads it back as start-up would.
TEST_F(ResourcesAndScenesApiTest, AResourceOfAFileLoadsByItsPathAndType)
{
    // Declared first so that it is destroyed after everything below has run; the objects read from
    // the file are unloaded while its persistent manager is still up.
    DataFiles files;
    TextAsset* text = CreateObjectFromCode<TextAsset>();
    text->SetText("hello", 5);
    ResourceManager* stored = CreateObjectFromCode<ResourceManager>(kMemManager);
    stored->AddResource("Texts/Hello", text);
    SerializedFileWriter writer;
    // Tells the writer that this instance id stands for local id 1 in file 0. The resource
    // manager's entry for the text can then be written as a reference to the object added under id
    // 1 on the next line.
    writer.MapInstanceID(text->GetInstanceID(), 0, 1);
    writer.AddObject(1, *text);
    // The lookup further down asks for local id 13 in this file, so the two numbers must agree.
    writer.AddObject(13, *stored);
    // Both originals go before anything is read back, so what the loads below find has come from
    // the file and not from memory. The writer already has their contents.
    Object::DeleteInstance(stored);
    Object::DeleteInstance(text);
    const std::string path = files.folder + "/globalgamemanagers";
    ASSERT_TRUE(writer.WriteToFile(path.c_str()));
    // The path and local id are turned into an instance id, and following the pointer made from it
    // brings the object in from the file.
    ResourceManager* manager = PPtr<ResourceManager>::FromInstanceID(GetPersistentManager().InstanceIDForPathAndLocalID(path.c_str(), 13)).Get();
    ASSERT_NE(manager, nullptr);

    // The entry was added as "Texts/Hello" and is asked for as "texts\HELLO": the lookup ignores
    // case and takes a backslash for a slash.
    Ref<ve::Object> found = ve::Resources::Load(Text("texts\\HELLO").Get(), TypeOf(ve::TextAsset::StaticClass()).Get());
    ASSERT_TRUE(found);
    EXPECT_EQ(std::string(managed::String::ToUTF8(managed::As<ve::TextAsset>(found.Get())->get_text().Get()).c_str()), "hello");
    // The requested type may be a base class of the asset's type. An unrelated type gives null,
    // and so does "Texts", which is a folder of the listing and not an entry.
    EXPECT_TRUE(ve::Resources::Load(Text("Texts/Hello").Get(), TypeOf(ve::Object::StaticClass()).Get()));
    EXPECT_FALSE(ve::Resources::Load(Text("Texts/Hello").Get(), TypeOf(ve::GameObject::StaticClass()).Get()));
    EXPECT_FALSE(ve::Resources::Load(Text("Texts").Get(), TypeOf(ve::TextAsset::StaticClass()).Get()));
    // LoadAll does take a folder, but whole path parts must match: "TEXTS" covers "Texts/Hello",
    // while "Text" is merely the beginning of the folder's name and finds nothing.
    EXPECT_EQ(ve::Resources::LoadAll(Text("TEXTS").Get(), TypeOf(ve::TextAsset::StaticClass()).Get())->GetLength(), 1);
    EXPECT_EQ(ve::Resources::LoadAll(Text("Text").Get(), TypeOf(ve::TextAsset::StaticClass()).Get())->GetLength(), 0);
    // Unloaded by hand before DataFiles goes out of scope and takes the persistent manager with
    // it.
    Object::UnloadInstance(GetCachedNativePointer(found.Get()));
    Object::UnloadInstance(manager);
}

TEST_F(ResourcesAndScenesApiTest, APrefabPathWithAComponentTypeGivesThatComponent)
{
    GameObject& prefab = MakeGameObject("Prefab");
    MonoBehaviour& script = AddScript(prefab, apitest::PlainScript::StaticClass());
    GameObject& other = MakeGameObject("Other");
    // Made in memory with no file behind it; the lookups below go through it until it is deleted
    // at the end of the test.
    ResourceManager* manager = CreateObjectFromCode<ResourceManager>(kMemManager);
    manager->AddResource("Prefabs/Thing", &prefab);
    manager->AddResource("Prefabs/Deeper/Other", &other);

    // The entry at this path is the game object. Asking with a component type answers with the
    // component found on it, here the script, and asking with GameObject answers with the entry
    // itself.
    Ref<ve::Object> component = ve::Resources::Load(Text("prefabs/thing").Get(), TypeOf(apitest::PlainScript::StaticClass()).Get());
    ASSERT_TRUE(component);
    EXPECT_EQ(GetCachedNativePointer(component.Get()), &script);
    Ref<ve::Object> gameObject = ve::Resources::Load(Text("Prefabs\\Thing").Get(), TypeOf(ve::GameObject::StaticClass()).Get());
    EXPECT_EQ(GetCachedNativePointer(gameObject.Get()), &prefab);

    Ref<managed::Array<Ref<ve::Object>>> transforms =
        ve::Resources::LoadAll(Text("Prefabs/").Get(), TypeOf(ve::Component::StaticClass()).Get());
    // One component for each game object, not one for each match: "Prefab" carries both a
    // transform and a script, yet the two entries give a length of 2.
    ASSERT_EQ(transforms->GetLength(), 2);
    EXPECT_EQ(GetCachedNativePointer((*transforms)[0].Get()), &other.GetTransform()) << "key order: \"prefabs/deeper/other\" first";
    EXPECT_EQ(GetCachedNativePointer((*transforms)[1].Get()), &prefab.GetTransform());
    // "Other" has no script, so it is left out of the result and does not appear as a null
    // element.
    EXPECT_EQ(ve::Resources::LoadAll(Text("prefabs\\deeper").Get(), TypeOf(apitest::PlainScript::StaticClass()).Get())->GetLength(), 0);
    Object::DeleteInstance(manager);
}

TEST_F(ResourcesAndScenesApiTest, BuiltinResourcesAreLookedUpByTheTypesEngineClass)
{
    apitest::LoggedMessages log;
    // Both calls answer null, so the log is what tells them apart: the first name was looked up
    // and missed, which leaves a message, and the second leaves none.
    EXPECT_FALSE(ve::Resources::GetBuiltinResource(TypeOf(ve::TextAsset::StaticClass()).Get(), Text("Soft.psd").Get()));
    EXPECT_FALSE(ve::Resources::GetBuiltinResource(TypeOf(ve::TextAsset::StaticClass()).Get(), Text("Arial.ttf").Get()));
    EXPECT_EQ(log.messages, (std::vector<std::string>{"The resource Soft.psd could not be loaded from the resource file!"}))
        << "before the table is ready only the two early names are looked up";
}

// Every object made before it is kept with hide flag 32, so that the
// collection the operation runs frees only what the test made.
TEST_F(ResourcesAndScenesApiTest, UnloadUnusedAssetsQueuesAnOperationThatFreesUnlistedAssets)
{
    DataFiles files;
    // Ids are kept and not pointers, because an object may be gone by the time its flags are put
    // back.
    std::vector<std::pair<InstanceID, HideFlags>> earlier;
    {
        // The lock covers just the walk over the map. The flags are changed after it is released,
        // from the copied list.
        ObjectRegistryLock lock;
        for (const auto& item : GetInstanceIDMapLocked())
            earlier.push_back({item.value->GetInstanceID(), item.value->GetHideFlags()});
    }
    for (const auto& [id, flags] : earlier)
        InstanceIDToObjectIfLoaded(id)->SetHideFlags(flags | kHideFlagsValue32);
    // Only the id is kept. The object was made after the list was taken, so it lacks the
    // protecting flag, and nothing in the test refers to it.
    const InstanceID unused = CreateObjectFromCode<TextAsset>()->GetInstanceID();

    Ref<ve::AsyncOperation> operation = ve::Resources::UnloadUnusedAssets();
    ASSERT_TRUE(operation);
    // A handle other than 0 shows that the managed operation is tied to a native one.
    EXPECT_NE(operation->GetNativeHandle(), 0);
    {
        apitest::LoggedMessages log;
        // The call above merely queues the work; the collection has surely run once this returns.
        // Messages logged meanwhile are gathered and not compared.
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    }
    EXPECT_EQ(InstanceIDToObjectIfLoaded(unused), nullptr);
    CleanupPreloadManager();
    // Writes back the recorded flags instead of clearing the added bit, so an object that already
    // had flag 32 keeps it. Objects that have gone since are skipped.
    for (const auto& [id, flags] : earlier)
        if (Object* object = InstanceIDToObjectIfLoaded(id))
            object->SetHideFlags(flags);
}

TEST_F(ResourcesAndScenesApiTest, TextAssetsGiveEveryByteAsTextAndBytes)
{
    // The zero in the middle would end a C string after one character. A length of 3 from both the
    // bytes and the text shows that the stored size is used.
    const char withZero[] = {'a', '\0', 'b'};
    Ref<ve::TextAsset> zeroes = MakeTextAsset(withZero, sizeof(withZero));
    Ref<managed::Array<uint8_t>> bytes = zeroes->get_bytes();
    ASSERT_EQ(bytes->GetLength(), 3);
    EXPECT_EQ(std::memcmp(bytes->Data(), withZero, 3), 0);
    EXPECT_EQ(zeroes->get_text()->GetLength(), 3);

    Ref<ve::TextAsset> empty = MakeTextAsset("", 0);
    // Empty data gives an array of length 0, not null.
    ASSERT_TRUE(empty->get_bytes());
    EXPECT_EQ(empty->get_bytes()->GetLength(), 0);
    Ref<ve::TextAsset> hello = MakeTextAsset("hello", 5);
    EXPECT_EQ(std::string(managed::String::ToUTF8(hello->ToString().Get()).c_str()), "hello");

    // Destroys the native asset while the managed shell is still referenced. The shell stays a
    // valid object, but its getters now have nothing behind them and raise.
    DestroyObjectImmediate(GetCachedNativePointer(hello.Get()));
    EXPECT_EQ(CallAndCatch([&] { hello->get_text(); }), "System.NullReferenceException: ");
    EXPECT_EQ(CallAndCatch([&] { hello->get_bytes(); }), "System.NullReferenceException: ");
}

TEST_F(ResourcesAndScenesApiTest, ScenesAreHandlesAskedOfTheSceneManager)
{
    InitSceneManager();
    // With the manager started and no scene made, asking for the active scene is allowed and gives
    // handle 0.
    EXPECT_EQ(sm::SceneManager::get_sceneCount(), 0);
    EXPECT_EQ(sm::SceneManager::GetActiveScene().m_Handle, 0);
    Scene* native = GetSceneManager().CreateScene(0);
    EXPECT_EQ(sm::SceneManager::get_sceneCount(), 1);
    sm::Scene first = sm::SceneManager::GetSceneAt(0);
    EXPECT_EQ(first.m_Handle, static_cast<int32_t>(native->GetHandle()));
    // A scene created in code has no place in the build list, which is reported as -1.
    EXPECT_EQ(first.get_buildIndex(), -1);
    EXPECT_TRUE(first.get_name());

    EXPECT_EQ(CallAndCatch([] { sm::SceneManager::GetSceneAt(5); }), "System.IndexOutOfRangeException: Scene index \"5\" is out of range.");
    // On the heap: gcc 12 at -O3 drops the first store to a local that the
    // call's normal return overwrites, and reads junk after the raise.
    auto written = std::make_unique<sm::Scene>(sm::Scene{7});
    CallAndCatch([&] { *written = sm::SceneManager::GetSceneAt(-1); });
    EXPECT_EQ(written->m_Handle, 7) << "the managed local stays unassigned when the call raises";
    // The native helper itself writes handle 0 before it raises.
    for (int32_t index : {-1, 1})
    {
        // Starts at 7 so that the write of 0 can be seen. With one scene the valid index is 0, and
        // the loop tries its neighbours on both sides, -1 and 1.
        int32_t handle = 7;
        EXPECT_EQ(CallAndCatch([&] { SceneManager_GetSceneAt_Injected(index, &handle); }),
                  "System.IndexOutOfRangeException: Scene index \"" + std::to_string(index) + "\" is out of range.");
        EXPECT_EQ(handle, 0) << index;
    }

    // Handle 0 stands for no scene. Its getters answer null and -1 and do not raise.
    const sm::Scene none{0};
    EXPECT_FALSE(none.get_name());
    EXPECT_EQ(none.get_buildIndex(), -1);
    // Equality needs a boxed Scene with the same handle. The bare handle boxed as an integer is
    // not equal, though the number is the same.
    EXPECT_TRUE(first.Equals(managed::Box(sm::Scene{first.m_Handle}).Get()));
    EXPECT_FALSE(first.Equals(managed::Box(first.m_Handle).Get()));
    EXPECT_FALSE(first.Equals(nullptr));
}

TEST_F(ResourcesAndScenesApiTest, ARefusedSynchronousLoadAnswersTheLastSceneOrRaisesWithoutOne)
{
    InitSceneManager();
    {
        apitest::LoggedMessages log;
        // A refused load logs its reason and then answers with the scene at index count - 1. With
        // no scenes that is 0 - 1 = -1, the index named in the exception; with the one scene made
        // below it is 0.
        EXPECT_EQ(CallAndCatch([] { sm::SceneManager::LoadSceneByNameAndMode(Text("Nowhere").Get(), sm::LoadSceneMode::Additive); }),
                  "System.IndexOutOfRangeException: Scene index \"-1\" is out of range.");
        ASSERT_EQ(log.messages.size(), 1u);
        EXPECT_EQ(log.messages[0].rfind("Scene 'Nowhere' couldn't be loaded", 0), 0u);
    }
    Scene* native = GetSceneManager().CreateScene(0);
    apitest::LoggedMessages log;
    // The asynchronous form gives null when refused and does not fall back to a scene. Each of the
    // two refusals here logs one message, which makes the 2 expected below.
    EXPECT_FALSE(sm::SceneManager::LoadSceneAsyncNameIndexInternal(nullptr, 3, sm::LoadSceneParameters{}, false));
    EXPECT_EQ(sm::SceneManager::LoadSceneByIndexAndMode(3, sm::LoadSceneMode::Single).m_Handle, static_cast<int32_t>(native->GetHandle()));
    EXPECT_EQ(log.messages.size(), 2u);
}

TEST_F(ResourcesAndScenesApiTest, SceneEventsReachTheirListeners)
{
    int loaded = 0;
    int changed = 0;
    // Kept in a variable because removing the listener at the end needs the same delegate that was
    // added.
    Ref<sm::SceneManager::SceneLoadedHandler> onLoaded = sm::SceneManager::SceneLoadedHandler::Create(
        [&](sm::Scene scene, sm::LoadSceneMode mode) { loaded += scene.m_Handle + static_cast<int>(mode); });
    // Raised before anyone listens: it must neither fail nor count towards the total.
    sm::SceneManager::Internal_SceneLoaded(sm::Scene{4}, sm::LoadSceneMode::Additive);
    sm::SceneManager::add_sceneLoaded(onLoaded.Get());
    sm::SceneManager::add_activeSceneChanged(sm::SceneManager::ActiveSceneChangedHandler::Create(
                                                 [&](sm::Scene from, sm::Scene to) { changed = from.m_Handle * 10 + to.m_Handle; })
                                                 .Get());
    sm::SceneManager::Internal_SceneLoaded(sm::Scene{4}, sm::LoadSceneMode::Additive);
    sm::SceneManager::Internal_ActiveSceneChanged(sm::Scene{1}, sm::Scene{2});
    sm::SceneManager::Internal_SceneUnloaded(sm::Scene{4});
    // Handle 4 plus Additive, which is 1, gives 5 from the one event that had a listener. The
    // change from 1 to 2 gives 1 * 10 + 2 = 12. The unload event has no listener and changes
    // nothing.
    EXPECT_EQ(loaded, 5);
    EXPECT_EQ(changed, 12);
    // The same events sent from the native side. Handle 6 plus mode 1 adds 7, so 5 becomes 12; the
    // change comes to 0 * 10 + 3 = 3, so the native "none" handle arrives as 0.
    InvokeManagedSceneLoaded(6, 1);
    InvokeManagedActiveSceneChanged(kSceneHandleNone, 3);
    EXPECT_EQ(loaded, 12);
    EXPECT_EQ(changed, 3);
    sm::SceneManager::remove_sceneLoaded(onLoaded.Get());
    sm::SceneManager::Internal_SceneLoaded(sm::Scene{4}, sm::LoadSceneMode::Additive);
    EXPECT_EQ(loaded, 12);
    // The event list is static and outlives this test, while the lambda refers to the local
    // counters. Left in place, it would write to dead variables at the next scene change.
    managed::GetStatics<sm::SceneManagerStatics>()->activeSceneChanged = nullptr;
}

TEST_F(ResourcesAndScenesApiTest, ExtractArrayFromListGivesTheBackingArray)
{
    using IntList = managed::Collections::Generic::List<int32_t>;
    Ref<IntList> list = managed::New<IntList>(8);
    list->Add(1);
    Ref<managed::ArrayBase> items = ve::NoAllocHelpers::ExtractArrayFromList(list.Get());
    // The same array object, not a copy, so writes through it reach the list. Its length is the
    // capacity of 8 and not the count of 1.
    EXPECT_EQ(items.Get(), list->GetBackingArray());
    EXPECT_EQ(items->GetLength(), 8);
    EXPECT_FALSE(ve::NoAllocHelpers::ExtractArrayFromList(nullptr));
}

TEST_F(ResourcesAndScenesApiTest, KeyframeArraysCopyTheirBytesBothWays)
{
    dynamic_array<Keyframe> keys(kMemTempAlloc);
    for (int i = 0; i < 3; ++i)
    {
        // Time, value and weighted mode differ from key to key, so a shifted or swapped element
        // shows up in the byte comparison.
        Keyframe key(static_cast<float>(i), 10.0f * i);
        key.weightedMode = i;
        keys.push_back(key);
    }
    ScriptingArrayRef managedKeys = EngineKeyframesToManaged(keys);
    ASSERT_EQ(managedKeys->GetLength(), 3);
    EXPECT_EQ(managedKeys->GetClass()->GetElementClass(), ve::Keyframe::StaticClass());
    // Compares all three elements in one run from the address of the first, which works because
    // native and managed keyframes have the same size and layout. A field added to one must be
    // added to the other.
    EXPECT_EQ(std::memcmp(ScriptingArrayElementAddress(managedKeys.Get(), 0, sizeof(Keyframe)), keys.data(), 3 * sizeof(Keyframe)), 0);

    dynamic_array<Keyframe> back(kMemTempAlloc);
    ManagedKeyframesToEngine(managedKeys.Get(), back);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(std::memcmp(back.data(), keys.data(), 3 * sizeof(Keyframe)), 0);
    // The destination still holds three keys here, so this shows that a null array empties it and
    // does not leave the old keys behind.
    ManagedKeyframesToEngine(nullptr, back);
    EXPECT_TRUE(back.empty());
    EXPECT_EQ(EngineKeyframesToManaged(back)->GetLength(), 0);

    CoreScriptingClasses& core = GetCoreScriptingClasses();
    // The class table is shared by the whole process, so the entry is saved and restored. The
    // check between is an EXPECT, which carries on after a failure; an ASSERT would return and
    // leave the entry null.
    ScriptingClass keyframe = core.keyframe;
    core.keyframe = nullptr;
    EXPECT_EQ(CallAndCatch([&] { EngineKeyframesToManaged(keys); }),
              "System.ArgumentException: Cannot unmarshal. No scripting class type for element!");
    core.keyframe = keyframe;
}
} // namespace
