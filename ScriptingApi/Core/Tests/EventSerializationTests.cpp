/*
 * Checks that an event's stored listeners survive serialization, by comparing what their handlers
 * do before and after. StoredTarget's handlers append a line to a shared log, so invoking an event
 * gives a list of strings to compare. Data takes one of two ways back: a plain binary read of the
 * same layout, or a converting read in which a type tree describes bytes written from the classes
 * in namespace old. The fixture has to register the classes and install the script image query
 * before anything is transferred.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/Serialize/Managed/ManagedCommandRunner.h"
#include "Runtime/Serialize/Managed/ManagedSerializationScripts.h"
#include "Runtime/Serialize/Managed/SerializationCommands.h"
#include "Runtime/Serialize/SafeReader.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "ScriptingApi/Core/Events.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"

namespace
{
using managed::Ref;
namespace ve = VeltoEngine;
namespace ev = VeltoEngine::Events;

// The class descriptions, the registration in SetUp and the image query all use these two
// constants and have to agree. Type names stored in listeners give the assembly without ".dll".
constexpr const char* kStoredEventsAssembly = "StoredEventTests.dll";
constexpr const char* kOldEventsAssembly = "OldStoredEventTests.dll";

// Shared by the handlers and the tests because an event, not the test, calls the handlers. SetUp
// clears it and Take drains it.
std::vector<std::string>& StoredLog()
{
    static std::vector<std::string> log;
    return log;
}

// A script whose handlers write what they got.
class StoredTarget final : public ve::MonoBehaviour
{
    MANAGED_CLASS(StoredTarget, ve::MonoBehaviour)

public:
    void OnVoid() { StoredLog().push_back("void"); }
    void OnInt(int32_t value) { StoredLog().push_back("int " + std::to_string(value)); }
    // Scaled by ten and truncated so that one decimal shows without float formatting: 1.5 is
    // logged as 15 and 0.5 as 5.
    void OnFloat(float value) { StoredLog().push_back("float " + std::to_string(static_cast<int>(value * 10))); }
    void OnString(managed::String* value) { StoredLog().push_back(std::string("string ") + (value ? managed::String::ToUTF8(value).c_str() : "null")); }
    void OnBool(bool value) { StoredLog().push_back(value ? "bool true" : "bool false"); }
    void OnTarget(StoredTarget* value) { StoredLog().push_back(value ? "target" : "target null"); }
};

void StoredTarget::Describe(managed::ClassBuilder<StoredTarget>& d)
{
    d.Name("Game", "StoredTarget", kStoredEventsAssembly);
    // A stored listener names its method by string, so these names must match the ones the tests
    // put into their listeners.
    d.Method<&StoredTarget::OnVoid>("OnVoid");
    d.Method<&StoredTarget::OnInt>("OnInt");
    d.Method<&StoredTarget::OnFloat>("OnFloat");
    d.Method<&StoredTarget::OnString>("OnString");
    d.Method<&StoredTarget::OnBool>("OnBool");
    // Described as private, yet the tests expect a stored listener to reach it like the others.
    d.Method<&StoredTarget::OnTarget>("OnTarget", managed::kMethodPrivate);
}
MANAGED_CLASS_DEFINE(StoredTarget)

// A concrete event of the project's own.
class ValueChanged final : public ev::VeltoEvent<int32_t>
{
    MANAGED_CLASS(ValueChanged, ev::VeltoEvent<int32_t>)

public:
    ValueChanged() = default;
};

void ValueChanged::Describe(managed::ClassBuilder<ValueChanged>& d)
{
    d.Name("Game", "ValueChanged", kStoredEventsAssembly).Serializable();
}
MANAGED_CLASS_DEFINE(ValueChanged)

// The same records as an older build stored them, under their former names.
namespace old
{
// Stands for the current listener arguments with the same kinds of value. m_BoolValue has the same
// name in both layouts; the other five fields go by former names, such as intArgument for
// m_IntValue.
class ListenerArguments final : public managed::Object
{
    MANAGED_CLASS(ListenerArguments, managed::Object)

public:
    Ref<ve::Object> objectArgument;
    Ref<managed::String> objectArgumentAssemblyTypeName;
    int32_t intArgument = 0;
    float floatArgument = 0;
    Ref<managed::String> stringArgument;
    bool m_BoolValue = false;
};

class PersistentListener final : public managed::Object
{
    MANAGED_CLASS(PersistentListener, managed::Object)

public:
    Ref<ve::Object> instance;
    Ref<managed::String> methodName;
    int32_t mode = 0;
    Ref<ListenerArguments> arguments;
    // The test below leaves this at 2 and expects the converted listeners to fire, so the default
    // has to remain a value that reads back as an active state.
    int32_t enabled = 2;
};

class PersistentListenerGroup final : public managed::Object
{
    MANAGED_CLASS(PersistentListenerGroup, managed::Object)

public:
    Ref<managed::Collections::Generic::List<Ref<PersistentListener>>> m_Listeners;
};

class ValueChanged final : public managed::Object
{
    MANAGED_CLASS(ValueChanged, managed::Object)

public:
    Ref<PersistentListenerGroup> m_PersistentListeners;
};

void ListenerArguments::Describe(managed::ClassBuilder<ListenerArguments>& d)
{
    d.Name("Old", "ListenerArguments", kOldEventsAssembly).Serializable();
    // These strings become the names in the written type tree. The converting read has to
    // recognise them as former names, so changing one to its current form would stop testing that.
    d.Field("objectArgument", &ListenerArguments::objectArgument, managed::kFieldPublic);
    d.Field("objectArgumentAssemblyTypeName", &ListenerArguments::objectArgumentAssemblyTypeName, managed::kFieldPublic);
    d.Field("intArgument", &ListenerArguments::intArgument, managed::kFieldPublic);
    d.Field("floatArgument", &ListenerArguments::floatArgument, managed::kFieldPublic);
    d.Field("stringArgument", &ListenerArguments::stringArgument, managed::kFieldPublic);
    d.Field("m_BoolValue", &ListenerArguments::m_BoolValue, managed::kFieldPublic);
}
MANAGED_CLASS_DEFINE(ListenerArguments)

void PersistentListener::Describe(managed::ClassBuilder<PersistentListener>& d)
{
    d.Name("Old", "PersistentListener", kOldEventsAssembly).Serializable();
    d.Field("instance", &PersistentListener::instance, managed::kFieldPublic);
    d.Field("methodName", &PersistentListener::methodName, managed::kFieldPublic);
    d.Field("mode", &PersistentListener::mode, managed::kFieldPublic);
    d.Field("arguments", &PersistentListener::arguments, managed::kFieldPublic);
    d.Field("enabled", &PersistentListener::enabled, managed::kFieldPublic);
}
MANAGED_CLASS_DEFINE(PersistentListener)

void PersistentListenerGroup::Describe(managed::ClassBuilder<PersistentListenerGroup>& d)
{
    d.Name("Old", "PersistentListenerGroup", kOldEventsAssembly).Serializable();
    d.Field("m_Listeners", &PersistentListenerGroup::m_Listeners, managed::kFieldPublic);
}
MANAGED_CLASS_DEFINE(PersistentListenerGroup)

void ValueChanged::Describe(managed::ClassBuilder<ValueChanged>& d)
{
    d.Name("Old", "ValueChanged", kOldEventsAssembly).Serializable();
    d.Field("m_PersistentListeners", &ValueChanged::m_PersistentListeners, managed::kFieldPublic);
}
MANAGED_CLASS_DEFINE(ValueChanged)
} // namespace old

// Nested records serialize only from script images: the core module's and
// the tests' own.
bool IsStoredEventsScriptImage(ScriptingImage image)
{
    return image == managed::FindImage(ve::kCoreModuleAssembly) || image == managed::FindImage(kStoredEventsAssembly) ||
           image == managed::FindImage(kOldEventsAssembly);
}
// Filled by position: the image check is the second of three entries, and the other two stay null.
// It has static storage because SetUp installs its address.
const ManagedSerializationScriptQueries kStoredEventsQueries = {nullptr, &IsStoredEventsScriptImage, nullptr};

std::vector<uint8_t> WriteStored(managed::Object* instance)
{
    return WriteBinaryWith([&](StreamBinaryWriter& writer) { TransferManagedObject(writer, instance, instance->GetClass(), nullptr); });
}

void ReadStored(const std::vector<uint8_t>& bytes, managed::Object* instance)
{
    // Declared before the reader so that it is destroyed after it. No type tree is given, so the
    // bytes must have been written from the same layout as the instance's class.
    BytesCache cache(bytes);
    StreamBinaryReader reader(kNoTransferFlags);
    reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
    TransferManagedObject(reader, instance, instance->GetClass(), nullptr);
}

void BuildStoredTree(managed::Object* instance, TypeTree& tree)
{
    TypeTreeBuilder builder(tree, kNoTransferFlags);
    builder.SetNativeRange(instance, 16);
    builder.SetManagedRange(instance, instance->GetClass()->GetInstanceSize());
    // Puts the object's fields under one "Base" node. ConvertingReadStored enters a field of the
    // same name, so the two must change together.
    builder.EnterField("Base", "MonoBehaviour", nullptr, kNoFieldMetaFlags);
    TransferManagedObject(builder, instance, instance->GetClass(), nullptr);
    builder.LeaveField();
}

// Reads data written under another layout through its tree, as a script
// reference reads an older file.
void ConvertingReadStored(managed::Object* written, managed::Object* instance)
{
    const std::vector<uint8_t> bytes = WriteStored(written);
    TypeTree tree;
    // Built from the written object, since the tree has to describe the bytes as they lie. The
    // instance's class then states which fields are wanted, and the reader matches one against the
    // other.
    BuildStoredTree(written, tree);
    BytesCache cache(bytes);
    SafeReader reader(kNoTransferFlags, kMemDefault, tree.Root(), 0, bytes.size());
    reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
    // The root's type is not compared, so data written from one class can be read into another.
    // The matching leave call follows the transfer.
    SafeReadEnterField(reader, "Base", "MonoBehaviour", nullptr, kSafeReadAcceptAnyType);
    SafeReadSetFrameTypeName(reader, instance->GetClass()->GetName());
    TransferManagedObject(reader, instance, instance->GetClass(), nullptr);
    SafeReadLeaveField(reader);
}

// Walks depth first and lists a parent before its children, which gives the order the fields are
// stored in. The starting node's own name is left out.
void CollectNames(TypeTreeIterator node, std::vector<std::string>& names)
{
    for (TypeTreeIterator child = node.FirstChild(); child; child = child.Next())
    {
        names.push_back(child.Name());
        CollectNames(child, names);
    }
}

class EventSerializationTest : public apitest::ScriptingApiTest
{
protected:
    // A fixture member, so the override lasts through the test body and doesn't end with SetUp.
    Seam<ManagedSerializationScriptQueries>::ScopedOverride m_ManagedSerializationScriptQueriesSeam;
    void SetUp() override
    {
        ScriptingApiTest::SetUp();
        managed::Image* image = managed::GetOrCreateImage(kStoredEventsAssembly);
        image->Register<StoredTarget>();
        image->Register<ValueChanged>();
        managed::Image* oldImage = managed::GetOrCreateImage(kOldEventsAssembly);
        oldImage->Register<old::ListenerArguments>();
        oldImage->Register<old::PersistentListener>();
        oldImage->Register<old::PersistentListenerGroup>();
        oldImage->Register<old::ValueChanged>();
        // An earlier test in the same process may have registered the executors already. Finding
        // the one for binary reads is taken to mean that the whole built-in set is there.
        if (GetSerializationExecutor(kBinaryReadKey) == nullptr)
            RegisterBuiltinSerializationExecutors();
        RegisterDefaultSafeReadConverters();
        m_ManagedSerializationScriptQueriesSeam.Install(&kStoredEventsQueries);
        StoredLog().clear();
    }
    void TearDown() override
    {
        ScriptingApiTest::TearDown();
    }

    Ref<StoredTarget> MakeTarget(const char* name)
    {
        MonoBehaviour& behaviour = AddScript(MakeGameObject(name), StoredTarget::StaticClass());
        return managed::As<StoredTarget>(ShellOf(&behaviour).Get());
    }

    static ev::PersistentListener& Add(ev::VeltoEventBase& event, ve::Object* target, const char* method, ev::ListenerMode mode)
    {
        Ref<ev::PersistentListener> listener = managed::New<ev::PersistentListener>();
        listener->SetTargetObject(target);
        listener->SetTargetMethod(managed::String::Create(method).Get());
        listener->SetListenerMode(mode);
        event.GetStoredListeners()->GetListenerRecords()->Add(listener);
        // The record went straight into the stored list, so the event is told that its data has
        // just been loaded, and it binds its listeners at the next Invoke. That is why callers can
        // still set arguments or state through the returned reference. The list keeps the listener
        // alive after the local Ref goes.
        event.OnAfterDeserialize();
        return *listener;
    }

    static std::vector<std::string> Take()
    {
        std::vector<std::string> log;
        log.swap(StoredLog());
        return log;
    }
};

TEST_F(EventSerializationTest, ListenersOfEveryModeSurviveAWriteAndRead)
{
    Ref<StoredTarget> target = MakeTarget("Target");
    Ref<ValueChanged> source = managed::New<ValueChanged>();
    Add(*source, target.Get(), "OnVoid", ev::ListenerMode::Void);
    // This mode passes on the value given to Invoke, here 7, while the Int listener on the next
    // line passes its own stored -3.
    Add(*source, target.Get(), "OnInt", ev::ListenerMode::EventArguments);
    Add(*source, target.Get(), "OnInt", ev::ListenerMode::Int).GetListenerArguments()->SetIntValue(-3);
    Add(*source, target.Get(), "OnFloat", ev::ListenerMode::Float).GetListenerArguments()->SetFloatValue(1.5f);
    Add(*source, target.Get(), "OnString", ev::ListenerMode::String).GetListenerArguments()->SetStringValue(managed::String::Create("t").Get());
    Add(*source, target.Get(), "OnBool", ev::ListenerMode::Bool).GetListenerArguments()->SetBoolValue(true);
    Add(*source, target.Get(), "OnTarget", ev::ListenerMode::Object)
        .GetListenerArguments()
        ->SetObjectValue(target.Get(), managed::String::Create("Game.StoredTarget, StoredEventTests").Get());
    // The eighth listener is switched off and must add no line, so seven entries are expected
    // below.
    Add(*source, target.Get(), "OnVoid", ev::ListenerMode::Void).SetListenerState(ev::ListenerCallState::Off);
    source->Invoke(7);
    const std::vector<std::string> expected = Take();
    ASSERT_EQ((std::vector<std::string>{"void", "int 7", "int -3", "float 15", "string t", "bool true", "target"}), expected);

    const std::vector<uint8_t> bytes = WriteStored(source.Get());
    Ref<ValueChanged> copy = managed::New<ValueChanged>();
    // Gives the copy a listener and a bound call before the read. If the read added to the old
    // list or kept the bound call, "bool false" would turn up again in the second result.
    Add(*copy, target.Get(), "OnBool", ev::ListenerMode::Bool);
    copy->Invoke(7);
    EXPECT_EQ((std::vector<std::string>{"bool false"}), Take());
    ReadStored(bytes, copy.Get());
    copy->Invoke(7);
    EXPECT_EQ(expected, Take()) << "a read rebinds at the next invocation";
    // Writing the copy again must give identical bytes. This also covers the listener that is off,
    // which the invocation can't show.
    EXPECT_EQ(bytes, WriteStored(copy.Get()));
}

TEST_F(EventSerializationTest, TheTypeTreeNamesTheStoredFieldsInOrder)
{
    Ref<StoredTarget> target = MakeTarget("Target");
    Ref<ValueChanged> event = managed::New<ValueChanged>();
    Add(*event, target.Get(), "OnVoid", ev::ListenerMode::Void);
    TypeTree tree;
    BuildStoredTree(event.Get(), tree);
    std::vector<std::string> names;
    CollectNames(tree.Root(), names);
    const std::vector<std::string> order = {"m_StoredListeners", "m_ListenerRecords", "m_TargetObject", "m_TargetMethod", "m_ListenerMode",
                                            "m_ListenerArguments", "m_ObjectValue", "m_ObjectValueTypeName", "m_IntValue", "m_FloatValue",
                                            "m_StringValue", "m_BoolValue", "m_ListenerState"};
    // Counts how many expected names have been met in order. Unlisted names in between are
    // skipped, so extra nodes do no harm, and after a failure the index points at the first name
    // not found.
    size_t at = 0;
    for (const std::string& name : names)
        if (at < order.size() && name == order[at])
            ++at;
    EXPECT_EQ(order.size(), at) << "missing or out of order: " << (at < order.size() ? order[at] : "");
    // Working state that is rebuilt at run time must stay out of the stored layout.
    for (const char* hidden : {"m_CallList", "m_StoredListenersDirty", "m_ArgumentArray"})
        EXPECT_EQ(names.end(), std::find(names.begin(), names.end(), hidden)) << hidden;
}

TEST_F(EventSerializationTest, DataUnderFormerNamesReadsBackAndVersionedTypeNamesAreTidied)
{
    Ref<StoredTarget> target = MakeTarget("Target");
    Ref<old::ValueChanged> stored = managed::New<old::ValueChanged>();
    stored->m_PersistentListeners = managed::New<old::PersistentListenerGroup>();
    stored->m_PersistentListeners->m_Listeners = managed::New<managed::Collections::Generic::List<Ref<old::PersistentListener>>>();
    auto add = [&](const char* method, ev::ListenerMode mode) -> old::ListenerArguments&
    {
        Ref<old::PersistentListener> listener = managed::New<old::PersistentListener>();
        listener->instance = target;
        listener->methodName = managed::String::Create(method);
        listener->mode = static_cast<int32_t>(mode);
        listener->arguments = managed::New<old::ListenerArguments>();
        stored->m_PersistentListeners->m_Listeners->Add(listener);
        // The reference stays valid after the local Ref goes, because the stored list holds the
        // listener and the listener holds its arguments.
        return *listener->arguments;
    };
    add("OnInt", ev::ListenerMode::Int).intArgument = 12;
    add("OnFloat", ev::ListenerMode::Float).floatArgument = 0.5f;
    add("OnString", ev::ListenerMode::String).stringArgument = managed::String::Create("old");
    old::ListenerArguments& objectArguments = add("OnTarget", ev::ListenerMode::Object);
    objectArguments.objectArgument = target;
    // The version, culture and key token parts must be gone after the read, which leaves
    // "Game.StoredTarget, StoredEventTests". The check uses index 3 because this listener was
    // added fourth.
    objectArguments.objectArgumentAssemblyTypeName =
        managed::String::Create("Game.StoredTarget, StoredEventTests, Version=1.2.3.4, Culture=neutral, PublicKeyToken=null");

    Ref<ValueChanged> current = managed::New<ValueChanged>();
    ConvertingReadStored(stored.Get(), current.Get());
    managed::Collections::Generic::List<Ref<ev::PersistentListener>>* records = current->GetStoredListeners()->GetListenerRecords();
    ASSERT_EQ(4, records->GetCount());
    EXPECT_EQ("Game.StoredTarget, StoredEventTests",
              std::string(managed::String::ToUTF8(records->GetItem(3)->GetListenerArguments()->GetObjectValueTypeName().Get()).c_str()));
    // None of the four listeners takes the event's own argument, so the 1 must not appear. The
    // results come from the converted values: 12, 0.5 logged as 5, "old" and the target object.
    current->Invoke(1);
    EXPECT_EQ((std::vector<std::string>{"int 12", "float 5", "string old", "target"}), Take());
}
} // namespace
