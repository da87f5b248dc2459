/*
 * Checks how a native host's SerializableManagedRef picks, builds, replaces and releases the
 * managed instance behind it. A reference is set by script id or by class, and the instance it
 * builds holds a native pointer back to the host. The same reference is then driven through binary
 * writing and reading, safe reading, cloning and id remapping, where the instance is rebuilt only
 * if the script really changes. Failures are checked through captured logs. The fixture owns hosts
 * and scripts, and resets the playing state, the throw switch and the class-to-script listing
 * after each test.
 */
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Serialize/Managed/SerializableManagedRef.h"
#include "Runtime/Serialize/Managed/Tests/ManagedSerializeTestSupport.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/Persistent/CloneObject.h"

namespace mstest
{
namespace
{
class SerializableManagedRefTest : public ManagedSerializeTest
{
protected:
    void TearDown() override
    {
        // These two settings are global. They are reset here as well, because a failed ASSERT
        // leaves a test early and would carry them into the next one.
        SetIsWorldPlaying(false);
        ScriptedBehaviour::s_Throw = false;
        for (ManagedRefTestHost* host : m_Hosts)
            Object::DeleteInstance(host);
        for (MonoScript* script : m_Scripts)
        {
            // The listing by class must be cleared before the script is deleted, or a later lookup
            // could find the id of a script that is gone.
            SetTestScriptForClass(script->GetScriptCacheClass(), kInstanceIDNone);
            Object::DeleteInstance(script);
        }
    }

    // The fixture keeps the pointer and deletes the host in TearDown, so tests must not delete it
    // themselves.
    ManagedRefTestHost* NewHost()
    {
        m_Hosts.push_back(CreateObjectFromCode<ManagedRefTestHost>());
        return m_Hosts.back();
    }

    // A script naming the class, listed for it; `resolve` false leaves it
    // without a cache (kind -1).
    MonoScript* NewScript(const managed::Class* klass, bool resolve = true)
    {
        MonoScript* script = CreateObjectFromCode<MonoScript>();
        script->SetClassName(core::string(klass->GetName()));
        script->SetNameSpace(core::string(klass->GetNamespace()));
        if (resolve)
            script->Rebuild(klass);
        // The listing is what lets SetScriptByClass find this script. It is made even when the
        // script has no cache, which the failure cases depend on.
        SetTestScriptForClass(klass, script->GetInstanceID());
        m_Scripts.push_back(script);
        return script;
    }

    // The reference does not store its host, so each call has to pass the one it belongs to.
    static ScriptingObjectRef InstanceOf(ManagedRefTestHost& host) { return host.m_Reference.GetInstance(host); }

    // Writes the whole host: the script id, the fields of the managed instance and the host's own
    // m_Number.
    static std::vector<uint8_t> WriteHost(ManagedRefTestHost& host)
    {
        return WriteBinaryWith([&](StreamBinaryWriter& writer) { host.DispatchTransferWrite(writer); });
    }

    static void ReadHost(const std::vector<uint8_t>& bytes, ManagedRefTestHost& host)
    {
        BytesCache cache(bytes);
        StreamBinaryReader reader(kNoTransferFlags);
        reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
        host.DispatchTransferRead(reader);
    }

    // Unlike ReadHost, this looks fields up by name in the given tree, so the data may lack fields
    // the host has.
    static void SafeReadHost(const std::vector<uint8_t>& bytes, const TypeTree& stored, ManagedRefTestHost& host)
    {
        BytesCache cache(bytes);
        SafeReader reader(kNoTransferFlags, kMemDefault, stored.Root(), 0, bytes.size());
        reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
        host.DispatchTransferSafeRead(reader);
    }

    // Clones made by a test must be added here too, so that TearDown deletes them.
    std::vector<ManagedRefTestHost*> m_Hosts;
    std::vector<MonoScript*> m_Scripts;
};

TEST_F(SerializableManagedRefTest, ScriptIDBuildsAnInstanceBoundToItsHostBeforeItsConstructorRuns)
{
    MonoScript* script = NewScript(ScriptedBehaviour::StaticClass());
    ManagedRefTestHost* host = NewHost();
    host->m_Reference.SetScriptByInstanceID(*host, script->GetInstanceID(), nullptr);

    ScriptingObjectRef instance = InstanceOf(*host);
    ASSERT_TRUE(instance);
    auto* behaviour = static_cast<ScriptedBehaviour*>(instance.Get());
    EXPECT_EQ(behaviour->constructed, 1);
    // The constructor itself records whether it saw the native pointer, so this fails if the
    // binding comes after the constructor call.
    EXPECT_TRUE(behaviour->sawNative);
    EXPECT_EQ(GetCachedNativePointer(instance.Get()), host);
    EXPECT_EQ(host->m_Reference.GetScriptInstanceID(), script->GetInstanceID());
    EXPECT_EQ(host->m_Reference.GetScriptingClass(), ScriptedBehaviour::StaticClass());
    EXPECT_EQ(host->m_Reference.GetScriptFullClassName(), "Game.ScriptedBehaviour");
    EXPECT_EQ(host->m_Reference.GetScriptKind(), kScriptKindBehaviour);
    EXPECT_NE(host->m_Reference.FindMethod(*host, ".ctor"), nullptr);

    // Setting the same script again changes nothing.
    host->m_Reference.SetScriptByInstanceID(*host, script->GetInstanceID(), nullptr);
    // The pointer shows that no new instance was built, and the counter shows that the reference
    // reported the call as unchanged.
    EXPECT_EQ(InstanceOf(*host).Get(), instance.Get());
    EXPECT_EQ(host->m_Reference.unchangedCalls, 1);
}

TEST_F(SerializableManagedRefTest, ReadingTheStoredScriptKeepsOrReplacesTheInstance)
{
    MonoScript* first = NewScript(ScriptedBehaviour::StaticClass());
    MonoScript* second = NewScript(NotAScript::StaticClass());
    ManagedRefTestHost* source = NewHost();
    source->m_Reference.SetScriptByInstanceID(*source, first->GetInstanceID(), nullptr);
    // The values 41 and 5 differ from those of a new host, so finding them after a read proves
    // that they came from the data.
    static_cast<ScriptedBehaviour*>(InstanceOf(*source).Get())->value = 41;
    source->m_Number = 5;
    const std::vector<uint8_t> bytes = WriteHost(*source);
    TypeTree tree;
    GenerateTypeTree(*source, tree, kNoTransferFlags);
    EXPECT_TRUE(tree.Root().FindByPath("m_Script")) << "the script field comes first";
    EXPECT_STREQ(tree.Root().FindByPath("m_Script").Type(), "PPtr<MonoScript>");
    // The instance's own fields sit directly under the root, beside the script field and not in a
    // node of their own.
    EXPECT_TRUE(tree.Root().FindByPath("value"));

    // The same script: the instance stays and takes the stored fields.
    ManagedRefTestHost* same = NewHost();
    same->m_Reference.SetScriptByInstanceID(*same, first->GetInstanceID(), nullptr);
    ScriptingObjectRef kept = InstanceOf(*same);
    ReadHost(bytes, *same);
    EXPECT_EQ(InstanceOf(*same).Get(), kept.Get());
    // Read through the reference taken before the read, so this also shows that the kept object
    // itself was filled.
    EXPECT_EQ(static_cast<ScriptedBehaviour*>(kept.Get())->value, 41);
    EXPECT_EQ(same->m_Number, 5);

    // Another script: the old instance is released, a new one built.
    ManagedRefTestHost* other = NewHost();
    other->m_Reference.SetScriptByInstanceID(*other, second->GetInstanceID(), nullptr);
    // Holding the old instance keeps it alive, so its native pointer can still be checked once the
    // host has let go of it.
    ScriptingObjectRef replaced = InstanceOf(*other);
    ReadHost(bytes, *other);
    ScriptingObjectRef rebuilt = InstanceOf(*other);
    ASSERT_TRUE(rebuilt);
    EXPECT_NE(rebuilt.Get(), replaced.Get());
    EXPECT_EQ(GetCachedNativePointer(replaced.Get()), nullptr);
    EXPECT_EQ(rebuilt->GetClass(), ScriptedBehaviour::StaticClass());
    // The script is read before the instance's fields, so 41 goes into the new instance and not
    // into the one just released.
    EXPECT_EQ(static_cast<ScriptedBehaviour*>(rebuilt.Get())->value, 41);

    // Data without "m_Script" leaves the reference as it was.
    TypeTree withoutScript;
    {
        TypeTreeBuilder builder(withoutScript, kNoTransferFlags);
        builder.EnterField("Base", "ManagedRefTestHost", nullptr, kNoFieldMetaFlags);
        builder.LeaveField();
    }
    const int unchanged = other->m_Reference.unchangedCalls;
    // The tree has a root without children, so no bytes are needed and m_Script is absent.
    SafeReadHost({}, withoutScript, *other);
    EXPECT_EQ(InstanceOf(*other).Get(), rebuilt.Get());
    EXPECT_EQ(other->m_Reference.GetScriptInstanceID(), first->GetInstanceID());
    // A missing script field still ends in the unchanged call, exactly once, so code that relies
    // on that call runs after each read.
    EXPECT_EQ(other->m_Reference.unchangedCalls, unchanged + 1);
}

TEST_F(SerializableManagedRefTest, ClassesWithoutScriptsAndExistingInstances)
{
    // No script names the class: an instance is still built, the script
    // stays 0.
    ManagedRefTestHost* host = NewHost();
    host->m_Reference.SetScriptByClass(*host, ScriptedBehaviour::StaticClass(), nullptr);
    ASSERT_TRUE(InstanceOf(*host));
    EXPECT_EQ(host->m_Reference.GetScriptInstanceID(), kInstanceIDNone);
    EXPECT_EQ(static_cast<ScriptedBehaviour*>(InstanceOf(*host).Get())->constructed, 1);

    // An existing instance becomes the instance and runs no constructor.
    Ref<ScriptedBehaviour> existing = managed::New<ScriptedBehaviour>();
    ManagedRefTestHost* adopted = NewHost();
    adopted->m_Reference.SetScriptByClass(*adopted, ScriptedBehaviour::StaticClass(), existing.Get());
    EXPECT_EQ(InstanceOf(*adopted).Get(), existing.Get());
    // The count of 0 shows that neither New nor taking the instance over ran the managed
    // constructor, while the built instance above counts 1.
    EXPECT_EQ(existing->constructed, 0);
    EXPECT_EQ(GetCachedNativePointer(existing.Get()), adopted);

    // A copy of a reference without script goes by class.
    ManagedRefTestHost* copy = NewHost();
    copy->m_Reference.CopyScriptFrom(*copy, host->m_Reference);
    ASSERT_TRUE(InstanceOf(*copy));
    // Only the class is copied: the two hosts must not share one instance, since an instance
    // points back to a single host.
    EXPECT_NE(InstanceOf(*copy).Get(), InstanceOf(*host).Get());
    EXPECT_EQ(InstanceOf(*copy)->GetClass(), ScriptedBehaviour::StaticClass());

    // Release detaches the instance and forgets the cache.
    ScriptingObjectRef released = InstanceOf(*copy);
    copy->m_Reference.Release(*copy);
    EXPECT_FALSE(InstanceOf(*copy));
    EXPECT_EQ(copy->m_Reference.GetScriptCache(), nullptr);
    EXPECT_EQ(GetCachedNativePointer(released.Get()), nullptr);
    // With the cache gone there is no script to ask, so the kind falls back to building and the
    // execution order to 0.
    EXPECT_EQ(copy->m_Reference.GetScriptKind(), kScriptKindBuilding);
    EXPECT_EQ(copy->m_Reference.GetExecutionOrder(), 0);
}

TEST_F(SerializableManagedRefTest, CloneOfAHostWithoutScriptKeepsItsClassAndFields)
{
    // A class given at run time, which no script names.
    ManagedRefTestHost* host = NewHost();
    host->m_Reference.SetScriptByClass(*host, ScriptedBehaviour::StaticClass(), nullptr);
    ASSERT_TRUE(InstanceOf(*host));
    ASSERT_EQ(host->m_Reference.GetScriptInstanceID(), kInstanceIDNone);
    // Set after construction, so the clone can get 17 only by copying fields and not from its
    // constructor.
    static_cast<ScriptedBehaviour*>(InstanceOf(*host).Get())->value = 17;

    Object* cloned = CloneObject(*host);
    ASSERT_NE(cloned, nullptr);
    // Checked before the cast below, which would not notice an object of another type.
    ASSERT_TRUE(cloned->IsDerivedFrom<ManagedRefTestHost>());
    ManagedRefTestHost* copy = static_cast<ManagedRefTestHost*>(cloned);
    m_Hosts.push_back(copy);
    ASSERT_TRUE(InstanceOf(*copy));
    EXPECT_NE(InstanceOf(*copy).Get(), InstanceOf(*host).Get());
    EXPECT_EQ(InstanceOf(*copy)->GetClass(), ScriptedBehaviour::StaticClass());
    // The clone's instance must point to the clone. Pointing to the source would tie two instances
    // to one host.
    EXPECT_EQ(GetCachedNativePointer(InstanceOf(*copy).Get()), copy);
    auto* copied = static_cast<ScriptedBehaviour*>(InstanceOf(*copy).Get());
    EXPECT_EQ(copied->value, 17);
    EXPECT_EQ(copied->constructed, 1);
    // Cloning must not invent a script: the copy is found by class, just as its source was.
    EXPECT_EQ(copy->m_Reference.GetScriptInstanceID(), kInstanceIDNone);

    // A host with a script still goes by the script.
    MonoScript* script = NewScript(ScriptedBehaviour::StaticClass());
    ManagedRefTestHost* scripted = NewHost();
    scripted->m_Reference.SetScriptByInstanceID(*scripted, script->GetInstanceID(), nullptr);
    static_cast<ScriptedBehaviour*>(InstanceOf(*scripted).Get())->value = 5;
    auto* scriptedCopy = static_cast<ManagedRefTestHost*>(CloneObject(*scripted));
    ASSERT_NE(scriptedCopy, nullptr);
    m_Hosts.push_back(scriptedCopy);
    // The script id is carried over here, so the clone takes the script path and not the class
    // path tested above.
    EXPECT_EQ(scriptedCopy->m_Reference.GetScriptInstanceID(), script->GetInstanceID());
    ASSERT_TRUE(InstanceOf(*scriptedCopy));
    EXPECT_EQ(static_cast<ScriptedBehaviour*>(InstanceOf(*scriptedCopy).Get())->value, 5);
}

TEST_F(SerializableManagedRefTest, ThrowingConstructorIsLoggedWithTheHostAndTheInstanceStays)
{
    LogCapture log;
    // TearDown switches this off again, so the test does not need to do so on each way out.
    ScriptedBehaviour::s_Throw = true;
    ManagedRefTestHost* host = NewHost();
    host->m_Reference.SetScriptByClass(*host, ScriptedBehaviour::StaticClass(), nullptr);
    // The exception does not undo the creation: the object was made and bound before its
    // constructor ran.
    ASSERT_TRUE(InstanceOf(*host));
    bool logged = false;
    // Type, host id and text must match in the same entry. Other entries may be logged as well
    // without failing the test.
    for (const LogCapture::Entry& entry : log.Records())
        logged = logged || (entry.type == kLogTypeException && entry.instanceID == host->GetInstanceID() &&
                            entry.message.find("constructor failed") != std::string::npos);
    EXPECT_TRUE(logged);
}

TEST_F(SerializableManagedRefTest, GlobalNamespaceScriptsHaveNoLeadingDot)
{
    MonoScript* script = NewScript(ScriptedBehaviour::StaticClass());
    // NewScript has already copied the class's own namespace, Game. Replacing it on the script
    // alone shows that the full name is put together from the script and not from the class.
    script->SetNameSpace(core::string());
    ManagedRefTestHost* host = NewHost();
    host->m_Reference.SetScriptByInstanceID(*host, script->GetInstanceID(), nullptr);
    EXPECT_EQ(host->m_Reference.GetScriptFullClassName(), "ScriptedBehaviour");
    EXPECT_EQ(host->m_Reference.GetDisplayName(*host), "ScriptedBehaviour");
}

// One way in which creation can go wrong, with the single log entry and the instance expected from
// it.
struct MessageCase
{
    const char* name;
    // What the host is given.
    const managed::Class* klass;
    // Passed on negated as the resolve argument of NewScript: true leaves the script listed for
    // the class but without a cache.
    bool scriptWithoutCache;
    // Makes the host's reference take scripts it would otherwise refuse, so the check behind that
    // one is reached.
    bool acceptEveryScript;
    bool playing;
    // What follows.
    LogType type;
    // Null means that nothing at all may be logged, and the type is then not looked at.
    const char* message;
    // Independent of the message: a script without a cache logs an error and still ends with an
    // instance, while an uncreatable class can fail silently.
    bool hasInstance;
};

TEST_F(SerializableManagedRefTest, CreationFailuresAreReportedExactly)
{
    // Pairs of cases differ in one input. ScriptedBehaviour without a cache gives "Incompatible
    // class" when scripts are checked and the compile message when every script is accepted.
    // Uncreatable warns while playing and is silent otherwise. NotAScript stays silent even while
    // playing and gets its instance.
    const MessageCase cases[] = {
        {"null class", nullptr, false, false, true, kLogTypeError, "Instance couldn't be created because type was null.", false},
        {"abstract", AbstractScript::StaticClass(), false, false, false, kLogTypeError,
         "Can not create instance of abstract class 'AbstractScript'.", false},
        {"script not built", ScriptedBehaviour::StaticClass(), true, false, false, kLogTypeError,
         "Incompatible class ScriptedBehaviour : can't be instantiated.", true},
        {"script without class", ScriptedBehaviour::StaticClass(), true, true, false, kLogTypeError,
         "Instance of ScriptedBehaviour couldn't be created. All script needs to successfully compile first!", true},
        {"uncreatable while playing", Uncreatable::StaticClass(), false, false, true, kLogTypeWarning,
         "The script 'Game.Uncreatable' could not be instantiated!", false},
        {"uncreatable", Uncreatable::StaticClass(), false, false, false, kLogTypeWarning, nullptr, false},
        {"not derived", NotAScript::StaticClass(), false, false, true, kLogTypeWarning, nullptr, true},
    };
    for (const MessageCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        ManagedRefTestHost* host = NewHost();
        host->m_Reference.acceptEveryScript = test.acceptEveryScript;
        if (test.klass != nullptr)
            NewScript(test.klass, !test.scriptWithoutCache);
        SetIsWorldPlaying(test.playing);
        // Starts after the host and the script exist, so only messages of the call under test are
        // counted.
        LogCapture log;
        // A null class is tested through the lookup, which logs the error and returns null. The
        // host is left untouched and so has no instance.
        if (test.klass == nullptr)
            EXPECT_EQ(host->m_Reference.FindScriptForClass(nullptr), nullptr);
        else
            host->m_Reference.SetScriptByClass(*host, test.klass, nullptr);
        // Playing is switched off before the checks, so it covers the creating call alone.
        SetIsWorldPlaying(false);
        if (test.message != nullptr)
        {
            // Exactly one entry may match, so a message logged twice fails as well.
            EXPECT_EQ(log.Count(test.type, test.message), 1u);
            if (test.type == kLogTypeWarning)
            {
                // Warnings name the host as their object. This is not checked for errors, and the
                // null class error comes from a lookup that is not given a host.
                EXPECT_EQ(log.Records()[0].instanceID, host->GetInstanceID());
            }
        }
        else
            EXPECT_EQ(log.Count(), 0u);
        EXPECT_EQ(static_cast<bool>(InstanceOf(*host)), test.hasInstance);
        // The listings are cleared after each case, so a later case finds only the script it
        // created itself.
        for (MonoScript* script : m_Scripts)
            SetTestScriptForClass(script->GetScriptCacheClass(), kInstanceIDNone);
        // Clears the class directly as well, which does not depend on the script having a cache.
        if (test.klass != nullptr)
            SetTestScriptForClass(test.klass, kInstanceIDNone);
    }
}

TEST_F(SerializableManagedRefTest, KindCheckRefusesAMissingClassWhilePlaying)
{
    // A class that is not derived is still accepted, which is why NotAScript gets an instance in
    // the tests here. Only the missing kind is refused.
    EXPECT_TRUE(TestHostManagedRef().IsScriptKindSupported(kScriptKindNotDerived));
    EXPECT_FALSE(TestHostManagedRef().IsScriptKindSupported(kScriptKindMissing));
    ManagedRefTestHost* host = NewHost();
    SetIsWorldPlaying(true);
    LogCapture log;
    // Null for both the class and the instance leaves nothing to build from, which is the missing
    // kind.
    host->m_Reference.RebuildInstance(*host, nullptr, nullptr);
    SetIsWorldPlaying(false);
    EXPECT_FALSE(InstanceOf(*host));
    EXPECT_EQ(host->m_Reference.GetScriptKind(), kScriptKindMissing);
    ASSERT_EQ(log.Count(kLogTypeWarning), 1u);
    // The expected text comes from the same function for the same kind, so a change of wording
    // does not break this test.
    EXPECT_EQ(log.Records()[0].message, GetScriptKindMessage(kScriptKindMissing, ""));
    EXPECT_EQ(log.Records()[0].instanceID, host->GetInstanceID());
}

// Maps one id to another and counts what it was handed.
class MapOneID : public GenerateIDFunctor
{
public:
    MapOneID(InstanceID from, InstanceID to) : m_From(from), m_To(to) {}
    int32_t GenerateInstanceID(int32_t instanceID, FieldMetaFlags) override
    {
        // Counted for each id, mapped or not, so the count tells how many references were visited.
        ++calls;
        return instanceID == m_From ? m_To : instanceID;
    }
    int calls = 0;

private:
    InstanceID m_From;
    InstanceID m_To;
};

TEST_F(SerializableManagedRefTest, RemappingTheScriptRebuildsOnlyWhenWrittenBackToAnotherID)
{
    MonoScript* first = NewScript(ScriptedBehaviour::StaticClass());
    // Its class differs from the first script's, so a rebuild shows in the class of the instance
    // and not only in its address.
    MonoScript* second = NewScript(NotAScript::StaticClass());
    ManagedRefTestHost* host = NewHost();
    host->m_Reference.SetScriptByInstanceID(*host, first->GetInstanceID(), nullptr);
    ScriptingObjectRef before = InstanceOf(*host);

    MapOneID functor(first->GetInstanceID(), second->GetInstanceID());
    // Without write-back the functor's answer, here the second script's id, is dropped and the
    // instance must stay.
    PPtrRemapTransfer visit(kNoTransferFlags, false);
    visit.SetGenerateIDFunctor(&functor);
    host->DispatchTransferRemapPPtrs(visit);
    EXPECT_EQ(functor.calls, 1) << "the script only: the instance's class holds no reference";
    EXPECT_EQ(InstanceOf(*host).Get(), before.Get());

    // Returns each id unchanged, so write-back stores the id that was already there. This must not
    // rebuild, or field values held by the instance could be lost.
    MapOneID identity(kInstanceIDNone, kInstanceIDNone);
    PPtrRemapTransfer same(kNoTransferFlags, true);
    same.SetGenerateIDFunctor(&identity);
    host->DispatchTransferRemapPPtrs(same);
    EXPECT_EQ(InstanceOf(*host).Get(), before.Get());

    PPtrRemapTransfer writeBack(kNoTransferFlags, true);
    writeBack.SetGenerateIDFunctor(&functor);
    // The first functor is used again, now with write-back: the first script's id becomes the
    // second's, and since the two differ the instance is rebuilt.
    host->DispatchTransferRemapPPtrs(writeBack);
    EXPECT_EQ(host->m_Reference.GetScriptInstanceID(), second->GetInstanceID());
    ASSERT_TRUE(InstanceOf(*host));
    // The new instance follows the second script. NotAScript is a kind the host supports, so the
    // rebuild ends with an instance and not with null.
    EXPECT_EQ(InstanceOf(*host)->GetClass(), NotAScript::StaticClass());
}
} // namespace
} // namespace mstest
