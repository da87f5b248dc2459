/*
 * Drives the managed touch-screen keyboard API against a fake platform made of plain functions,
 * and checks both what reaches the platform and what comes back. The functions share one global,
 * g_Keyboard: create, destroy, select, limit and hide-input requests are appended to it as text,
 * while the text and the selection are read from preset values. The fixture resets that global and
 * installs the functions before a test body runs, so a test starts with an empty call list and its
 * first record is number 1.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/Misc/ScriptingApiServices.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"
#include "ScriptingApi/Core/TouchScreenKeyboard.h"

namespace
{
using apitest::CallAndCatch;
using managed::Ref;
namespace ve = VeltoEngine;

// A platform keyboard that records what it is asked; each record is an int
// it hands out.
struct KeyboardDouble
{
    // Requests in order of arrival, compared as a whole list or by the last entry. Reading or
    // writing the text and reading the selection add nothing here.
    std::vector<std::string> calls;
    // DoubleCreate hands out addresses of these elements, so the vector must not reallocate while
    // a keyboard is open. The reserve in SetUp keeps the addresses valid for up to 16 records in a
    // test.
    std::vector<int> records;
    // Five characters, which sets the bounds in the selection test. DoubleCreate does not store
    // the text it is given, so opening a keyboard leaves this value as it is.
    std::string text = "hello";
    int32_t selectionStart = 1;
    int32_t selectionLength = 2;
};
KeyboardDouble g_Keyboard;

void* DoubleCreate(const char* text, int32_t type, bool autocorrection, bool multiline, bool secure, bool alert, const char* placeholder,
                   int32_t limit)
{
    // A flag leaves a mark when it is set and nothing when it is not. Type 7 with autocorrection,
    // secure and alert set but not multiline gives "7 a s !".
    g_Keyboard.calls.push_back("create '" + std::string(text) + "' " + std::to_string(type) + (autocorrection ? " a" : "") +
                               (multiline ? " m" : "") + (secure ? " s" : "") + (alert ? " !" : "") + " '" + placeholder + "' " +
                               std::to_string(limit));
    // The size is read before the push, so records are numbered from 1. The destroy and limit
    // functions read that number back through the handle, which shows which keyboard a request was
    // for.
    g_Keyboard.records.push_back(static_cast<int>(g_Keyboard.records.size()) + 1);
    return &g_Keyboard.records.back();
}
void DoubleDestroy(void* record)
{
    g_Keyboard.calls.push_back("destroy " + std::to_string(*static_cast<int*>(record)));
}
core::string DoubleGetText()
{
    return core::string(g_Keyboard.text.c_str());
}
void DoubleSetText(const char* text)
{
    g_Keyboard.text = text;
}
void DoubleSetSelection(int32_t start, int32_t length)
{
    g_Keyboard.calls.push_back("select " + std::to_string(start) + " " + std::to_string(length));
}
void DoubleGetSelection(int32_t* start, int32_t* length)
{
    *start = g_Keyboard.selectionStart;
    *length = g_Keyboard.selectionLength;
}
void DoubleSetLimit(void* record, int32_t limit)
{
    g_Keyboard.calls.push_back("limit " + std::to_string(*static_cast<int*>(record)) + " " + std::to_string(limit));
}
void DoubleSetHideInput(bool hidden)
{
    g_Keyboard.calls.push_back(hidden ? "hide input" : "show input");
}

Ref<managed::String> Text(const char* text)
{
    return managed::String::Create(text);
}

class TouchScreenKeyboardApiTest : public ::testing::Test
{
    Seam<TouchScreenKeyboardServices>::ScopedOverride m_TouchScreenKeyboardServicesSeam;

protected:
    void SetUp() override
    {
        apitest::EnsureScriptingApiTestEnvironment();
        // The reset has to come before the reserve, because assigning a new KeyboardDouble
        // replaces the records vector and the capacity reserved in it.
        g_Keyboard = KeyboardDouble();
        g_Keyboard.records.reserve(16);
        TouchScreenKeyboardServices services;
        services.create = &DoubleCreate;
        services.destroy = &DoubleDestroy;
        services.getText = &DoubleGetText;
        services.setText = &DoubleSetText;
        services.getSelection = &DoubleGetSelection;
        services.setSelection = &DoubleSetSelection;
        services.setCharacterLimit = &DoubleSetLimit;
        services.setHideInput = &DoubleSetHideInput;
        m_TouchScreenKeyboardServicesSeam.Install(&services);
    }
    void TearDown() override { m_TouchScreenKeyboardServicesSeam.Install(nullptr); }
};

TEST_F(TouchScreenKeyboardApiTest, OpenHandsTheParametersToThePlatformAsNumbers)
{
    Ref<ve::TouchScreenKeyboard> full =
        ve::TouchScreenKeyboard::Open(Text("name").Get(), ve::TouchScreenKeyboardType::EmailAddress, true, false, true, true, Text("who?").Get(), 12);
    // The last three arguments are left out here; they reach the platform as no alert, an empty
    // placeholder and the limit 0.
    Ref<ve::TouchScreenKeyboard> brief = ve::TouchScreenKeyboard::Open(Text("x").Get(), ve::TouchScreenKeyboardType::NumberPad, false, true, false);
    // Compared before the character limit is set, since that call adds an entry of its own.
    EXPECT_EQ(g_Keyboard.calls, (std::vector<std::string>{"create 'name' 7 a s ! 'who?' 12", "create 'x' 4 m '' 0"}));
    EXPECT_NE(full->nativeKeyboard, 0);
    EXPECT_NE(brief->nativeKeyboard, full->nativeKeyboard);
    full->set_characterLimit(5);
    EXPECT_EQ(g_Keyboard.calls.back(), "limit 1 5");
    ve::TouchScreenKeyboard::set_hideInput(true);
    EXPECT_EQ(g_Keyboard.calls.back(), "hide input");
    full->set_text(Text("typed").Get());
    EXPECT_EQ(managed::String::ToUTF8(full->get_text().Get()), "typed");
    EXPECT_FALSE(full->get_selectionReadable());
    EXPECT_FALSE(full->get_selectionWritable());
    EXPECT_TRUE(ve::TouchScreenKeyboard::IsOnScreenKeyboardPlatform());
    full->Destroy();
    brief->Destroy();
}

TEST_F(TouchScreenKeyboardApiTest, DestroyFreesTheRecordOnceAndLeavesTheKeyboardWithoutOne)
{
    Ref<ve::TouchScreenKeyboard> keyboard = ve::TouchScreenKeyboard::Open(Text("").Get(), ve::TouchScreenKeyboardType::Default, false, false, false);
    // The first call releases the record and zeroes nativeKeyboard; the second call and the
    // finalizer then find nothing to release, so the list holds a single destroy.
    keyboard->Destroy();
    keyboard->Destroy();
    keyboard->Finalize();
    EXPECT_EQ(g_Keyboard.calls, (std::vector<std::string>{"create '' 0 '' 0", "destroy 1"}));
    EXPECT_EQ(keyboard->nativeKeyboard, 0);
    // A keyboard whose record is gone is a null receiver.
    EXPECT_EQ(CallAndCatch([&] { keyboard->get_status(); }).rfind("System.ArgumentNullException", 0), 0u);
    // Searching backwards from position 0 can match at the start alone, so this is a prefix test
    // that ignores the message after the type name.
    EXPECT_EQ(CallAndCatch([&] { keyboard->get_text(); }).rfind("System.ArgumentNullException", 0), 0u);
    // Caught by hand because the parameter name has to be read from the exception object. The
    // explicit failure is needed, as a call that raised nothing would otherwise pass.
    try
    {
        keyboard->set_active(true);
        ADD_FAILURE() << "no exception";
    }
    catch (const managed::ManagedException& e)
    {
        Ref<managed::ArgumentNullException> raised = managed::As<managed::ArgumentNullException>(e.GetException().Get());
        ASSERT_NE(raised.Get(), nullptr);
        EXPECT_EQ(managed::String::ToUTF8(raised->GetParamName().Get()), "_velto_self");
    }
}

TEST_F(TouchScreenKeyboardApiTest, StatusWithoutAShellKeyboardIsCancelledAndWithoutAPlatformThereIsNoRecord)
{
    Seam<TouchScreenKeyboardServices>::ScopedOverride touchScreenKeyboardServicesSeam;
    Ref<ve::TouchScreenKeyboard> keyboard = ve::TouchScreenKeyboard::Open(Text("a").Get(), ve::TouchScreenKeyboardType::Default, false, false, false);
    EXPECT_EQ(keyboard->get_status(), ve::TouchScreenKeyboard::Status::Canceled);
    EXPECT_FALSE(keyboard->get_active());
    keyboard->Destroy();

    touchScreenKeyboardServicesSeam.Install(nullptr);
    // Without services Open still returns an object, but its handle is 0. Its selection reads as 0
    // and 0 instead of the double's 1 and 2, and no exception is raised.
    Ref<ve::TouchScreenKeyboard> none = ve::TouchScreenKeyboard::Open(Text("a").Get(), ve::TouchScreenKeyboardType::Default, false, false, false);
    EXPECT_EQ(none->nativeKeyboard, 0);
    EXPECT_EQ(none->get_selection().start, 0);
    EXPECT_EQ(none->get_selection().length, 0);
    none->Destroy();
}

TEST_F(TouchScreenKeyboardApiTest, SelectionsMustLieWithinTheText)
{
    Ref<ve::TouchScreenKeyboard> keyboard = ve::TouchScreenKeyboard::Open(Text("").Get(), ve::TouchScreenKeyboardType::Default, false, false, false);
    EXPECT_EQ(keyboard->get_selection().start, 1);
    EXPECT_EQ(keyboard->get_selection().length, 2);
    // Drops the create entry, so the final comparison sees selection requests alone.
    g_Keyboard.calls.clear();
    // The text is "hello", so start plus length may reach 5: 2 + 3 fits and 3 + 3 does not. A
    // start of 5 with length 0 is a caret at the end. Both -1 cases add up to 0, so the sum alone
    // would let them through, and 0x7FFFFFFF + 1 does not fit in 32 bits, so a plain sum could not
    // be trusted to refuse it.
    const struct
    {
        int32_t start;
        int32_t length;
        bool accepted;
    } cases[] = {
        {0, 5, true}, {5, 0, true}, {2, 3, true}, {3, 3, false}, {6, 0, false}, {-1, 1, false}, {1, -1, false}, {0x7FFFFFFF, 1, false},
    };
    for (const auto& c : cases)
    {
        const std::string raised = CallAndCatch([&] { keyboard->set_selection(ve::RangeInt(c.start, c.length)); });
        if (c.accepted)
            EXPECT_EQ(raised, "") << c.start << " " << c.length;
        else
            EXPECT_EQ(raised.rfind("System.ArgumentOutOfRangeException", 0), 0u) << c.start << " " << c.length << " " << raised;
    }
    // The refused selections left no entry, so the range check runs before the platform is called.
    EXPECT_EQ(g_Keyboard.calls, (std::vector<std::string>{"select 0 5", "select 5 0", "select 2 3"}));
    keyboard->Destroy();
}
} // namespace
