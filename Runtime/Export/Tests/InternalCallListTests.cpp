/*
 * Exercises native call registration against a small test manifest, then checks the order and
 * completeness of the engine's own. The stub functions stand behind the manifest's names, an
 * observer records each name as it is registered, and the slots call through as managed code
 * would. Registration has to run before a slot is called, so both tests that use slots register
 * first.
 */
#include <cctype>
#include <string>
#include <vector>

#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/Export/Tests/InternalCallTestFunctions.h"
#include "Runtime/Scripting/NativeCallRegistration.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"

namespace internalcalltest
{
// The result 7 lets the test tell that a call through the slot really reached this function.
int32_t AnimationPlay(void*, void*)
{
    return 7;
}
void AudioSourcePlay(void*) {}
bool BehaviourGetEnabled(void*)
{
    return true;
}
void WebCamTexturePlay(void*) {}

namespace
{
using InternalCallListTest = scriptingtest::ScriptingTest;

// The observer is a plain function pointer without a context argument, so the names it sees are
// gathered in this global.
std::vector<std::string> s_Registered;
void RecordInternalCallRegistration(const char* name, const void*)
{
    s_Registered.emplace_back(name);
}

// Cuts the name at "::" and lowers it: "ListTests.audioSource::Play" gives
// "listtests.audiosource". The cast to unsigned char is needed because tolower is undefined for
// negative char values.
std::string ClassOf(const char* name)
{
    std::string text(name);
    std::string klass = text.substr(0, text.find("::"));
    for (char& c : klass)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return klass;
}

// Turns the outcome of a call into one string, "Class: message", so that a single comparison
// covers both the exception's type and its text.
template <class Call> std::string CallAndCatch(Call call)
{
    try
    {
        call();
    }
    catch (const managed::ManagedException& e)
    {
        return std::string(e.GetException()->GetClass()->GetFullName().c_str()) + ": " +
               scriptingtest::Utf8(e.GetException()->GetMessage().Get());
    }
    return "no exception";
}

// The slot names carry a parameter list, while the names the observer records end at the method
// name.
managed::InternalCallSlot<int32_t(void*, void*)> s_AnimationPlay("ListTests.Animation::Play(System.String,VeltoEngine.PlayMode)");
managed::InternalCallSlot<void(void*)> s_AnimationStop("ListTests.Animation::Stop()");
managed::InternalCallSlot<void(void*)> s_NotListed("ListTests.Animation::Rewind()");

TEST_F(InternalCallListTest, ThunksRunInClassOrderIgnoringCaseAndRegisterOnlyImplementedNames)
{
    size_t count = 0;
    const InternalCallManifestEntry* entries = GetInternalCallManifest(count);
    // Five names are listed but only four get registered: the second has no function and is passed
    // over.
    ASSERT_EQ(count, 5u);
    EXPECT_EQ(entries[1].registerCall, nullptr);

    AddNativeCallObserver(&RecordInternalCallRegistration);
    s_Registered.clear();
    RegisterAllNativeCalls();
    // A case-sensitive sort would put "audioSource" last, since lower-case letters follow
    // upper-case ones in ASCII; here it stands between Animation and Behaviour.
    const std::vector<std::string> expected = {"ListTests.Animation::Play", "ListTests.audioSource::Play", "ListTests.Behaviour::get_enabled",
                                               "ListTests.WebCamTexture::Play"};
    EXPECT_EQ(s_Registered, expected);
    EXPECT_EQ(s_AnimationPlay(nullptr, nullptr), 7);
}

TEST_F(InternalCallListTest, AListedNameWithoutFunctionAndAnUnlistedNameRaiseMissingMethod)
{
    RegisterAllNativeCalls();
    EXPECT_EQ(CallAndCatch([] { s_AnimationStop(nullptr); }), "System.MissingMethodException: ListTests.Animation::Stop()");
    EXPECT_EQ(CallAndCatch([] { s_NotListed(nullptr); }), "System.MissingMethodException: ListTests.Animation::Rewind()");
}

// The engine's own manifest: the generator keeps it in order; this states its
// ends and that every registered thunk belongs to a listed name. (Modules
// whose descriptors name a manifest of their own keep their calls there.)
TEST_F(InternalCallListTest, EngineManifestRunsFromHandheldToNotificationHelper)
{
    size_t count = 0;
    // The leading :: selects the engine's manifest; without it the test manifest of this namespace
    // would be found.
    const InternalCallManifestEntry* entries = ::GetInternalCallManifest(count);
    ASSERT_GE(count, 2u);
    EXPECT_EQ(ClassOf(entries[0].name), "veltoengine.handheld");
    EXPECT_EQ(ClassOf(entries[count - 1].name), "veltoengine.ios.notificationhelper");
    // Neighbours may be equal because one class can list several methods.
    for (size_t i = 1; i < count; ++i)
        EXPECT_LE(ClassOf(entries[i - 1].name), ClassOf(entries[i].name)) << entries[i].name;

    // Every listed name has its binding (a listed name without one stays
    // unregistered: the test above).
    for (size_t i = 0; i < count; ++i)
        EXPECT_NE(entries[i].registerCall, nullptr) << entries[i].name;
}
} // namespace
} // namespace internalcalltest
