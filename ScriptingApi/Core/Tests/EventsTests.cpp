/*
 * Runs events against listener scripts that write a line to a shared log for each call, then
 * compares the log with the expected order. A listener gets into an event either as a stored
 * record, through `AddStored`, or as a runtime callback, through `AddListener`, and `Invoke` runs
 * both. The log is static and outlives a test, so the fixture clears it in `SetUp` and `TakeLog`
 * empties it between checks. Other tests drive the bound calls directly, watch the managed object
 * count over repeated passes and look the event classes up by name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Reflection.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingClassProxy.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "ScriptingApi/Core/Events.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"

namespace
{
using managed::Ref;
namespace ve = VeltoEngine;
namespace ev = VeltoEngine::Events;

// Both `Describe` functions and the fixture's `SetUp` use this one name, so the classes are
// described for the same image they are registered in. `EveryModeBindsItsHandler` names the
// assembly again in a type name, there without the extension.
constexpr const char* kEventTestAssembly = "EventTests.dll";

std::vector<std::string>& EventLog()
{
    static std::vector<std::string> log;
    return log;
}

void Note(const std::string& line)
{
    EventLog().push_back(line);
}

// Gives the class name without its namespace, so a `Game.Listener` logs as "Listener". A null
// argument gets a word of its own, which lets a test tell "called with null" from "not called".
std::string NameOf(managed::Object* object)
{
    if (!object)
        return "null";
    return object->GetClass()->GetName();
}

class ListenerBase : public ve::MonoBehaviour
{
    MANAGED_CLASS(ListenerBase, ve::MonoBehaviour)

public:
    // Registered under the name "Take", which `Listener::TakeObject` uses too. The name therefore
    // has an int form in the base class and an object form in the derived one, and the log line
    // shows which of them was bound.
    void TakeInt(int32_t value) { Note("base.Take(int " + std::to_string(value) + ")"); }
    void BaseOnly() { Note("base.BaseOnly"); }
};

// A pass's actions: what a listener does to the event it listens to.
class Listener final : public ListenerBase
{
    MANAGED_CLASS(Listener, ListenerBase)

public:
    void OnVoid() { Note(std::string(m_Tag) + ".void"); }
    void OnInt(int32_t value) { Note(std::string(m_Tag) + ".int " + std::to_string(value)); }
    // Logs tenths as a whole number to keep decimal formatting out of the expected texts: 2.5
    // becomes "25" and 0.5 becomes "5".
    void OnFloat(float value) { Note(std::string(m_Tag) + ".float " + std::to_string(static_cast<int>(value * 10))); }
    void OnString(managed::String* value) { Note(std::string(m_Tag) + ".string " + (value ? managed::String::ToUTF8(value).c_str() : "null")); }
    void OnBool(bool value) { Note(std::string(m_Tag) + ".bool " + (value ? "true" : "false")); }
    void OnObject(ve::Object* value) { Note(std::string(m_Tag) + ".object " + NameOf(value)); }
    void OnListener(Listener* value) { Note(std::string(m_Tag) + ".listener " + NameOf(value)); }
    void OnColor(ve::Color value) { Note(std::string(m_Tag) + ".color " + std::to_string(static_cast<int>(value.g * 10))); }
    void Hidden() { Note(std::string(m_Tag) + ".hidden"); }
    void TakeObject(managed::Object* value) { Note("derived.Take(object " + NameOf(value) + ")"); }
    // Raises without writing a line, so the log of a failing pass holds just the listeners that
    // ran before it.
    void Fail() { managed::RaiseInvalidOperationException("listener failed"); }
    void Remove(int32_t) {}
    // The parameter is a reference to an int, not an int. `EveryModeBindsItsHandler` stores a
    // record for it in Int mode and expects that record to be left out of the call list.
    void ByReference(int32_t& value) { value = 1; }

    // Not owned: the pointer must stay valid as long as the listener can be called. The tests pass
    // string literals, which last for the whole program.
    const char* m_Tag = "L";
};

void ListenerBase::Describe(managed::ClassBuilder<ListenerBase>& d)
{
    d.Name("Game", "ListenerBase", kEventTestAssembly);
    d.Method<&ListenerBase::TakeInt>("Take").Params({"value"});
    // Private and declared on the base class, so binding it on a `Listener` target needs a lookup
    // that climbs to base classes and accepts private methods.
    d.Method<&ListenerBase::BaseOnly>("BaseOnly", managed::kMethodPrivate);
}
MANAGED_CLASS_DEFINE(ListenerBase)

void Listener::Describe(managed::ClassBuilder<Listener>& d)
{
    using namespace managed;
    d.Name("Game", "Listener", kEventTestAssembly);
    // The member is a raw C pointer, so it is described as a native field and marked as not
    // serialized.
    d.NativeField("m_Tag", &Listener::m_Tag, kFieldPrivate | kFieldNotSerialized);
    d.Method<&Listener::OnVoid>("OnVoid");
    d.Method<&Listener::OnInt>("OnInt").Params({"value"});
    d.Method<&Listener::OnFloat>("OnFloat").Params({"value"});
    d.Method<&Listener::OnString>("OnString").Params({"value"});
    d.Method<&Listener::OnBool>("OnBool").Params({"value"});
    d.Method<&Listener::OnObject>("OnObject").Params({"value"});
    d.Method<&Listener::OnListener>("OnListener").Params({"value"});
    d.Method<&Listener::OnColor>("OnColor").Params({"value"});
    d.Method<&Listener::Hidden>("Hidden", kMethodPrivate);
    // Shares the managed name "Take" with the base class's int method; the C++ names differ, but
    // the lookup by name sees both.
    d.Method<&Listener::TakeObject>("Take").Params({"value"});
    d.Method<&Listener::Fail>("Fail");
    d.Method<&Listener::ByReference>("ByReference").Params({"value"});
}
MANAGED_CLASS_DEFINE(Listener)

class EventsTest : public apitest::ScriptingApiTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first, and `ListenerBase` is registered ahead of the
        // `Listener` that derives from it. The log is cleared last because lines from an earlier
        // test would still be in the static vector.
        ScriptingApiTest::SetUp();
        managed::Image* image = managed::GetOrCreateImage(kEventTestAssembly);
        image->Register<ListenerBase>();
        image->Register<Listener>();
        EventLog().clear();
    }

    // A live listener script on its own game object.
    Ref<Listener> MakeListener(const char* tag)
    {
        // The tag names the game object and also prefixes the listener's log lines. `AddScript`
        // returns the native component, while events target its managed shell, so the shell is
        // what gets cast and returned.
        GameObject& gameObject = MakeGameObject(tag);
        MonoBehaviour& behaviour = AddScript(gameObject, Listener::StaticClass());
        Ref<Listener> listener = managed::As<Listener>(ShellOf(&behaviour).Get());
        listener->m_Tag = tag;
        return listener;
    }

    // Destroys the engine object at once while the test's `Ref` still holds the managed shell.
    // That leaves a non-null reference to a dead target, the state the skipping checks need.
    static void DestroyTarget(ve::Object* shell) { ve::Object::DestroyImmediate(shell, false); }

    // Builds a record the way stored data would hold it: target, method name, mode. The record is
    // returned so that callers can still set its state or arguments; they do so before the first
    // `Invoke`, and the results show that these later values are used.
    static Ref<ev::PersistentListener> AddStored(ev::VeltoEventBase& event, ve::Object* target, const char* method, ev::ListenerMode mode)
    {
        Ref<ev::PersistentListener> listener = managed::New<ev::PersistentListener>();
        listener->SetTargetObject(target);
        listener->SetTargetMethod(managed::String::Create(method).Get());
        listener->SetListenerMode(mode);
        event.GetStoredListeners()->GetListenerRecords()->Add(listener);
        // The record went straight into the list, past the event's own methods, so this call
        // stands for the moment after loading when the event must take note of its stored records.
        event.OnAfterDeserialize();
        return listener;
    }

    static std::vector<std::string> TakeLog()
    {
        // Swapping with a fresh vector hands over the lines and leaves the shared log empty, so
        // the next check sees only what was logged after this one.
        std::vector<std::string> log;
        log.swap(EventLog());
        return log;
    }
};

using Lines = std::vector<std::string>;

// "Class parameter" of the argument exception a call raised; empty when none.
template <class F> std::string ArgumentFailure(F&& call)
{
    try
    {
        call();
    }
    catch (const managed::ManagedException& e)
    {
        managed::Exception* exception = e.GetException().Get();
        std::string text = exception->GetClass()->GetFullName().c_str();
        // The cast gives null for an exception that isn't an argument exception, and then only the
        // class name is returned. With one, the parameter name follows after a space, as in
        // "System.ArgumentNullException target".
        if (managed::ArgumentException* argument = managed::As<managed::ArgumentException>(exception).Get())
            text += std::string(" ") + (argument->GetParamName() ? managed::String::ToUTF8(argument->GetParamName().Get()).c_str() : "");
        return text;
    }
    return "";
}

using VoidCallback = ev::EventCallback<>;
using IntCallback = ev::EventCallback<int32_t>;

// Stored and runtime listeners are added alternately as R1, P1, R2, P2. The expected P1, P2, R1,
// R2 shows that the two kinds are kept apart and that each keeps its own order of adding.
TEST_F(EventsTest, PersistentListenersRunBeforeRuntimeOnesInInsertionOrder)
{
    Ref<Listener> p1 = MakeListener("P1"), p2 = MakeListener("P2"), r1 = MakeListener("R1"), r2 = MakeListener("R2");
    Ref<ev::VeltoEvent<>> event = managed::New<ev::VeltoEvent<>>();
    event->AddListener(VoidCallback::Create(r1.Get(), &Listener::OnVoid).Get());
    AddStored(*event, p1.Get(), "OnVoid", ev::ListenerMode::Void);
    event->AddListener(VoidCallback::Create(r2.Get(), &Listener::OnVoid).Get());
    AddStored(*event, p2.Get(), "OnVoid", ev::ListenerMode::Void);
    event->Invoke();
    EXPECT_EQ((Lines{"P1.void", "P2.void", "R1.void", "R2.void"}), TakeLog());

    event->RemoveAllListeners();
    event->Invoke();
    EXPECT_EQ((Lines{"P1.void", "P2.void"}), TakeLog()) << "persistent listeners stay";
}

// Listeners that change the event while it runs.
struct AddDuring
{
    // Both pointers are non-owning. The callback is kept inside the event it points to, so the
    // `Ref`s in the test body are what must keep the event and the listener alive during the
    // passes.
    ev::VeltoEvent<>* event;
    Listener* added;
    void operator()() const
    {
        Note("adder");
        event->AddListener(VoidCallback::Create(added, &Listener::OnVoid).Get());
    }
};

struct RemoveDuring
{
    ev::VeltoEvent<>* event;
    Listener* later;
    void operator()() const
    {
        Note("remover");
        // Removal here goes by target and method. The temporary callback is made only to obtain
        // the managed method that stands for `OnVoid`; it is never added.
        event->RemoveListener(later, VoidCallback::Create(later, &Listener::OnVoid)->GetMethod());
        // Removes the running callback itself. A callback made from a functor is addressed with a
        // null target, and one made from a copy of this functor yields the method that identifies
        // the registered one, as the second pass confirms.
        event->RemoveListener(nullptr, VoidCallback::Create(*this)->GetMethod());
    }
};

TEST_F(EventsTest, ChangesDuringAPassTakeEffectAtTheNextInvocation)
{
    Ref<Listener> stored = MakeListener("P"), added = MakeListener("A"), later = MakeListener("R");
    Ref<ev::VeltoEvent<>> event = managed::New<ev::VeltoEvent<>>();
    event->AddListener(VoidCallback::Create(AddDuring{event.Get(), added.Get()}).Get());
    event->Invoke();
    EXPECT_EQ((Lines{"adder"}), TakeLog());
    // The listener added in the first pass runs now. The adder runs again as well and adds a
    // second copy, which again doesn't show in the pass that added it.
    event->Invoke();
    EXPECT_EQ((Lines{"adder", "A.void"}), TakeLog());

    Ref<ev::VeltoEvent<>> removing = managed::New<ev::VeltoEvent<>>();
    AddStored(*removing, stored.Get(), "OnVoid", ev::ListenerMode::Void);
    removing->AddListener(VoidCallback::Create(RemoveDuring{removing.Get(), later.Get()}).Get());
    removing->AddListener(VoidCallback::Create(later.Get(), &Listener::OnVoid).Get());
    removing->Invoke();
    EXPECT_EQ((Lines{"P.void", "remover", "R.void"}), TakeLog()) << "the removed ones still run in this pass";
    // Both runtime listeners are gone by now: "remover" took out itself and R. The stored P was
    // not touched, so it is the only line left.
    removing->Invoke();
    EXPECT_EQ((Lines{"P.void"}), TakeLog());
}

TEST_F(EventsTest, CallStatesDestroyedTargetsAndSkippedListeners)
{
    Ref<Listener> a = MakeListener("A"), b = MakeListener("B"), c = MakeListener("C"), gone = MakeListener("Gone");
    apitest::LoggedMessages logged;
    Ref<ev::VeltoEvent<>> event = managed::New<ev::VeltoEvent<>>();
    // Paired by index with the targets: A is Off and stays silent, B is Enabled and C is
    // EnabledAtRuntime, and both of those run.
    const ev::ListenerCallState states[] = {ev::ListenerCallState::Off, ev::ListenerCallState::Enabled, ev::ListenerCallState::EnabledAtRuntime};
    Listener* targets[] = {a.Get(), b.Get(), c.Get()};
    for (int i = 0; i < 3; ++i)
        AddStored(*event, targets[i], "OnVoid", ev::ListenerMode::Void)->SetListenerState(states[i]);
    AddStored(*event, gone.Get(), "OnVoid", ev::ListenerMode::Void);
    AddStored(*event, a.Get(), "", ev::ListenerMode::Void);
    // This record and the one for "Missing" add no line for A and, as the end of the test checks,
    // no logged message either: a record that can't be bound is dropped quietly.
    AddStored(*event, a.Get(), "OnVoid", static_cast<ev::ListenerMode>(7));
    AddStored(*event, a.Get(), "Missing", ev::ListenerMode::Void);
    // C is now present twice, once stored and once at runtime, which is why "C.void" is expected
    // two times.
    event->AddListener(VoidCallback::Create(c.Get(), &Listener::OnVoid).Get());
    DestroyTarget(gone.Get());

    event->Invoke();
    EXPECT_EQ((Lines{"B.void", "C.void", "C.void"}), TakeLog());
    // Unlike `gone`, these targets die after a pass has already run with them, so the check has to
    // happen at each call and not only when the calls are first put together. Two further passes
    // show that the skip holds.
    DestroyTarget(b.Get());
    DestroyTarget(c.Get());
    event->Invoke();
    event->Invoke();
    EXPECT_TRUE(TakeLog().empty()) << "destroyed targets are skipped at every invocation";
    EXPECT_TRUE(logged.messages.empty());
}

TEST_F(EventsTest, AnErrorInAListenerEndsThePassAndReachesTheCaller)
{
    Ref<Listener> a = MakeListener("A"), b = MakeListener("B"), c = MakeListener("C");
    Ref<ev::VeltoEvent<>> event = managed::New<ev::VeltoEvent<>>();
    AddStored(*event, a.Get(), "OnVoid", ev::ListenerMode::Void);
    AddStored(*event, b.Get(), "Fail", ev::ListenerMode::Void);
    AddStored(*event, c.Get(), "OnVoid", ev::ListenerMode::Void);
    // The caught text has the form "type: message". B's exception leaves `Invoke`, so C, stored
    // after it, never runs, while A's line from before the failure stays.
    EXPECT_EQ("System.InvalidOperationException: listener failed", apitest::CallAndCatch([&] { event->Invoke(); }));
    EXPECT_EQ((Lines{"A.void"}), TakeLog());
}

// One int event carries a record for each mode, so a single `Invoke(9)` shows which argument every
// handler received. The expected lines follow the order of the records.
TEST_F(EventsTest, EveryModeBindsItsHandler)
{
    Ref<Listener> a = MakeListener("A"), other = MakeListener("O");
    GameObject& stranger = MakeGameObject("Stranger");
    Ref<ve::Object> strangerShell = ShellOf(&stranger);
    GameObject& goneStranger = MakeGameObject("GoneStranger");
    Ref<ve::Object> goneShell = ShellOf(&goneStranger);
    Ref<managed::String> listenerType = managed::String::Create("Game.Listener, EventTests");

    Ref<ev::VeltoEvent<int32_t>> event = managed::New<ev::VeltoEvent<int32_t>>();
    AddStored(*event, a.Get(), "Hidden", ev::ListenerMode::Void);
    // The target is a `Listener` but the private method belongs to `ListenerBase`, so this line
    // appears only if the search goes on into base classes.
    AddStored(*event, a.Get(), "BaseOnly", ev::ListenerMode::Void);
    AddStored(*event, a.Get(), "OnInt", ev::ListenerMode::Int)->GetListenerArguments()->SetIntValue(5);
    AddStored(*event, a.Get(), "OnFloat", ev::ListenerMode::Float)->GetListenerArguments()->SetFloatValue(2.5f);
    AddStored(*event, a.Get(), "OnString", ev::ListenerMode::String)->GetListenerArguments()->SetStringValue(managed::String::Create("hi").Get());
    AddStored(*event, a.Get(), "OnBool", ev::ListenerMode::Bool)->GetListenerArguments()->SetBoolValue(true);
    // No type name is stored with the object here, and the handler taking a plain `ve::Object` is
    // still found and given the listener.
    AddStored(*event, a.Get(), "OnObject", ev::ListenerMode::Object)->GetListenerArguments()->SetObjectValue(other.Get(), nullptr);
    AddStored(*event, a.Get(), "OnListener", ev::ListenerMode::Object)->GetListenerArguments()->SetObjectValue(other.Get(), listenerType.Get());
    // The stored type name selects `OnListener`, but the stored object is a game object and not a
    // `Listener`. The handler still runs and receives null instead of an object of the wrong
    // class.
    AddStored(*event, a.Get(), "OnListener", ev::ListenerMode::Object)->GetListenerArguments()->SetObjectValue(strangerShell.Get(), listenerType.Get());
    AddStored(*event, a.Get(), "OnListener", ev::ListenerMode::Object)->GetListenerArguments()->SetObjectValue(goneShell.Get(), listenerType.Get());
    // The type name names a class that doesn't exist. The record is bound to `OnObject` all the
    // same and passes the stored object on.
    AddStored(*event, a.Get(), "OnObject", ev::ListenerMode::Object)
        ->GetListenerArguments()
        ->SetObjectValue(other.Get(), managed::String::Create("No.Such, Nowhere").Get());
    // The one record that takes the event's own argument: it logs 9, while the Int record for the
    // same method logs its stored 5.
    AddStored(*event, a.Get(), "OnInt", ev::ListenerMode::EventArguments);
    // The mode's argument type picks the overload. The derived class has a "Take" for an object,
    // yet the int form from the base class is the one that runs.
    AddStored(*event, a.Get(), "Take", ev::ListenerMode::Int)->GetListenerArguments()->SetIntValue(3);
    AddStored(*event, a.Get(), "GetHashCode", ev::ListenerMode::Void);
    AddStored(*event, a.Get(), "ByReference", ev::ListenerMode::Int);
    // Done after the records are stored and before the first pass, so the record for `goneShell`
    // meets a destroyed argument and `OnListener` logs null.
    DestroyTarget(goneShell.Get());

    event->Invoke(9);
    EXPECT_EQ((Lines{"A.hidden", "base.BaseOnly", "A.int 5", "A.float 25", "A.string hi", "A.bool true", "A.object Listener",
                     "A.listener Listener", "A.listener null", "A.listener null", "A.object Listener", "A.int 9", "base.Take(int 3)"}),
              TakeLog());
    EXPECT_EQ(0, event->GetCallList()->GetRuntimeCount());
    // Fifteen records were stored and thirteen are bound. `GetHashCode`, found only on the root
    // object class, and `ByReference` are the two left out, matching the thirteen log lines.
    EXPECT_EQ(13, event->GetCallList()->GetPersistentCount()) << "System.Object's methods and by-reference ones are never bound";
}

TEST_F(EventsTest, BoundCallChecks)
{
    Ref<Listener> a = MakeListener("A");
    const managed::Method* onInt = Listener::StaticClass()->FindMethod("OnInt");
    const managed::Method* onString = Listener::StaticClass()->FindMethod("OnString");
    EXPECT_EQ("System.ArgumentNullException target", ArgumentFailure([&] { managed::New<ev::BoundCall<>>(nullptr, onInt); }));
    // With both arguments null, the target is the one reported, which fixes the order of the two
    // checks.
    EXPECT_EQ("System.ArgumentNullException target", ArgumentFailure([&] { managed::New<ev::BoundCall<>>(nullptr, nullptr); }));
    EXPECT_EQ("System.ArgumentNullException method", ArgumentFailure([&] { managed::New<ev::BoundCall<int32_t>>(a.Get(), nullptr); }));
    // A position of 0 means the text starts with this type name, so the check pins the exception
    // type and leaves the message open.
    EXPECT_EQ(0u, apitest::CallAndCatch([] { ev::BoundCallBase::AllowInvoke(nullptr); }).find("System.NullReferenceException"));

    Ref<ev::BoundCall<int32_t>> intCall = managed::New<ev::BoundCall<int32_t>>(a.Get(), onInt);
    Ref<ev::BoundCall<managed::String*>> stringCall = managed::New<ev::BoundCall<managed::String*>>(a.Get(), onString);
    // A call with one parameter wants exactly one argument: an empty array and an array of two are
    // both refused.
    for (int32_t length : {0, 2})
    {
        Ref<ev::ArgumentArray> args = managed::NewArray<Ref<managed::Object>>(length);
        EXPECT_EQ(0u, apitest::CallAndCatch([&] { intCall->Invoke(args.Get()); }).find("System.ArgumentException")) << length;
    }
    Ref<ev::ArgumentArray> one = managed::NewArray<Ref<managed::Object>>(1);
    // A new array holds null elements. Null is a valid string argument and reaches the handler,
    // whereas the same array raises in the int call below, because there is no boxed value to
    // unbox.
    stringCall->Invoke(one.Get());
    EXPECT_EQ((Lines{"A.string null"}), TakeLog());
    EXPECT_EQ(0u, apitest::CallAndCatch([&] { intCall->Invoke(one.Get()); }).find("System.NullReferenceException"));
    (*one)[0] = managed::Box<int32_t>(4);
    intCall->Invoke(one.Get());
    EXPECT_EQ((Lines{"A.int 4"}), TakeLog());

    // The value 6 is bound at construction. The call then ignores whatever it is given: an 8, an
    // array of three, which `intCall` would refuse for its length, or no array at all.
    Ref<ev::CachedArgumentCall<int32_t>> cached = managed::New<ev::CachedArgumentCall<int32_t>>(a.Get(), onInt, 6);
    cached->Invoke(8);
    Ref<ev::ArgumentArray> three = managed::NewArray<Ref<managed::Object>>(3);
    cached->Invoke(three.Get());
    cached->Invoke(nullptr);
    EXPECT_EQ((Lines{"A.int 6", "A.int 6", "A.int 6"}), TakeLog()) << "the stored value, whatever is given";

    (*one)[0] = managed::String::Create("x");
    // The target is destroyed before the wrong argument is passed. The type error still comes out,
    // so arguments are checked before the target is; with a proper int the call is then skipped
    // quietly.
    DestroyTarget(a.Get());
    EXPECT_EQ("System.ArgumentException: Passed argument 'args[0]' is of the wrong type. Type:System.String Expected:System.Int32",
              apitest::CallAndCatch([&] { intCall->Invoke(one.Get()); }));
    (*one)[0] = managed::Box<int32_t>(4);
    intCall->Invoke(one.Get());
    EXPECT_TRUE(TakeLog().empty()) << "a destroyed target is skipped";
}

// The callback passed to `RemoveListener` is a new object, so matching goes by target and method
// and not by identity. Both copies of A's `OnInt` go, while B's `OnInt` and A's inherited
// `TakeInt` each differ in one of the two and stay.
TEST_F(EventsTest, RemovingACallbackRemovesEveryCopy)
{
    Ref<Listener> a = MakeListener("A"), b = MakeListener("B");
    Ref<ev::VeltoEvent<int32_t>> event = managed::New<ev::VeltoEvent<int32_t>>();
    event->AddListener(IntCallback::Create(a.Get(), &Listener::OnInt).Get());
    event->AddListener(IntCallback::Create(b.Get(), &Listener::OnInt).Get());
    event->AddListener(IntCallback::Create(a.Get(), &Listener::OnInt).Get());
    event->AddListener(IntCallback::Create(a.Get(), &ListenerBase::TakeInt).Get());
    event->RemoveListener(IntCallback::Create(a.Get(), &Listener::OnInt).Get());
    event->Invoke(1);
    EXPECT_EQ((Lines{"B.int 1", "base.Take(int 1)"}), TakeLog());
    EXPECT_EQ(0u, apitest::CallAndCatch([&] { event->RemoveListener(static_cast<IntCallback*>(nullptr)); }).find("System.NullReferenceException"));
}

TEST_F(EventsTest, InvokingWithUnchangedListenersAllocatesNothing)
{
    Ref<Listener> a = MakeListener("A");
    Ref<ev::VeltoEvent<>> plain = managed::New<ev::VeltoEvent<>>();
    AddStored(*plain, a.Get(), "OnVoid", ev::ListenerMode::Void);
    AddStored(*plain, a.Get(), "OnInt", ev::ListenerMode::Int);
    plain->AddListener(VoidCallback::Create(a.Get(), &Listener::OnVoid).Get());
    Ref<ev::VeltoEvent<float>> typed = managed::New<ev::VeltoEvent<float>>();
    AddStored(*typed, a.Get(), "OnFloat", ev::ListenerMode::EventArguments);
    AddStored(*typed, a.Get(), "OnFloat", ev::ListenerMode::Float);
    AddStored(*typed, a.Get(), "OnVoid", ev::ListenerMode::Void);
    typed->AddListener(ev::EventCallback<float>::Create(a.Get(), &Listener::OnFloat).Get());
    // One pass of each event before counting, so that whatever is set up on the first invocation
    // is already in place and doesn't show up as growth in the loop.
    plain->Invoke();
    typed->Invoke(0.5f);
    // Leaves room for more than the 7000 lines to come, so the log's vector doesn't have to grow
    // while the loop runs.
    EventLog().reserve(8000);
    EventLog().clear();

    const size_t before = managed::ObjectHeap::GetLiveObjectCount();
    for (int i = 0; i < 1000; ++i)
    {
        plain->Invoke();
        typed->Invoke(0.5f);
    }
    EXPECT_EQ(before, managed::ObjectHeap::GetLiveObjectCount());
    // Three listeners on `plain` and four on `typed` make seven lines a round, or 7000 in 1000
    // rounds. This confirms that the steady object count wasn't reached by skipping calls.
    EXPECT_EQ(7000u, EventLog().size());
}

TEST_F(EventsTest, EngineNamesResolve)
{
    EXPECT_EQ(ev::VeltoEventBase::StaticClass(), GetCoreScriptingClasses().veltoEventBase);
    const managed::Image* core = managed::FindImage(ve::kCoreModuleAssembly);
    ASSERT_NE(nullptr, core);
    EXPECT_EQ(ev::VeltoEvent<>::StaticClass(), core->FindClass("VeltoEngine.Events", "VeltoEvent"));
    // Generic classes are listed with a backtick and their number of type parameters, so
    // "VeltoEvent`2" is a different entry from the plain "VeltoEvent".
    for (const char* name : {"VeltoEvent`1", "VeltoEvent`2", "VeltoEvent`3", "VeltoEvent`4"})
        EXPECT_NE(nullptr, core->FindClass("VeltoEngine.Events", name)) << name;
    // The image lists the open definition, not `VeltoEvent<int32_t>` itself, so the closed class
    // has to be traced back to its definition before comparing.
    EXPECT_EQ(ev::VeltoEvent<int32_t>::StaticClass()->GetGenericDefinition(), core->FindClass("VeltoEngine.Events", "VeltoEvent`1"));
    using FourArguments = ev::VeltoEvent<managed::String*, int32_t, float, bool>;
    EXPECT_EQ(FourArguments::StaticClass()->GetGenericDefinition(), core->FindClass("VeltoEngine.Events", "VeltoEvent`4"));
    // A full assembly name with version, culture and key token and the short name below must lead
    // to the same class.
    EXPECT_EQ(ev::VeltoEventBase::StaticClass(),
              managed::FindClassByTypeName(
                  "VeltoEngine.Events.VeltoEventBase, VeltoEngine.CoreModule, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null"));
    EXPECT_EQ(ev::VeltoEventBase::StaticClass(), managed::FindClassByTypeName("VeltoEngine.Events.VeltoEventBase, VeltoEngine.CoreModule"));

    int resolved = 0;
    for (const ScriptingClassProxyEntry& entry : kScriptingClassProxyTable)
    {
        if (std::string(entry.nameSpace) != "VeltoEngine.Events")
            continue;
        std::string name = entry.className;
        // The table keeps name and arity apart, while the lookup wants them joined: "VeltoEvent"
        // with arity 1 is asked for as "VeltoEvent`1".
        if (entry.genericArity > 0)
            name.append("`").append(std::to_string(entry.genericArity));
        EXPECT_NE(nullptr, GetScriptingClassFromAssembly(entry.assemblyFileName, entry.nameSpace, name.c_str())) << name;
        ++resolved;
    }
    // Without a fixed count the loop would also pass if no entry matched the namespace. A new
    // proxy entry in this namespace needs this number changed too.
    EXPECT_EQ(6, resolved);
}
} // namespace
