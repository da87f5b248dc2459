/*
 * Checks the managed PlayerPrefs calls against the key-value store behind them,
 * ios::UserDefaults::Standard(). The fixture points the host's home folder at a temporary one and
 * resets the store around each test, so values do not leak from one test into the next. The first
 * test mixes writes through PlayerPrefs with values put straight into the store; the second saves,
 * resets and reads back what reached the home folder.
 */
#include <gtest/gtest.h>

#include <string>

#include "Host/iOS/HostConfiguration.h"
#include "Host/iOS/Tests/PlatformTestSupport.h"
#include "Host/iOS/UserDefaults.h"
#include "Host/iOS/Value.h"
#include "Runtime/Misc/Preferences/Scripting/PlayerPrefs.bindings.h"
#include "ScriptingApi/Core/PlayerPrefs.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"

namespace
{
using managed::Ref;
namespace ve = VeltoEngine;

Ref<managed::String> Key(const char* text)
{
    return managed::String::Create(text);
}

std::string Read(const Ref<managed::String>& text)
{
    return managed::String::ToUTF8(text.Get()).c_str();
}

// Each test has a home folder of its own, so the store starts empty.
class PlayerPrefsApiTest : public apitest::ScriptingApiTest
{
protected:
    void SetUp() override
    {
        // The home folder has to change before Reset, so that the store next fills itself from the
        // temporary folder and not from the old one.
        ScriptingApiTest::SetUp();
        m_OldHome = ios::CurrentHostConfiguration().homeFolder;
        ios::CurrentHostConfiguration().homeFolder = m_Home.Path();
        ios::UserDefaults::Standard().Reset();
    }
    void TearDown() override
    {
        // Reset drops the values in memory without saving them, and does so while the temporary
        // home is still in place.
        ios::UserDefaults::Standard().Reset();
        ios::CurrentHostConfiguration().homeFolder = m_OldHome;
        ScriptingApiTest::TearDown();
    }

    ios::test::TemporaryFolder m_Home;
    std::string m_OldHome;
};

TEST_F(PlayerPrefsApiTest, KeysAndKindsFollowTheStoreRules)
{
    // Both spellings meet in one entry: 5 stored under x@y is read back under x_y. A text read
    // does not convert the integer but returns its fallback.
    ve::PlayerPrefs::SetInt(Key("x@y").Get(), 5);
    EXPECT_EQ(ve::PlayerPrefs::GetInt(Key("x_y").Get(), 0), 5);
    EXPECT_TRUE(ve::PlayerPrefs::HasKey(Key("x@y").Get()));
    EXPECT_EQ(Read(ve::PlayerPrefs::GetStringOrDefault(Key("x_y").Get(), Key("default").Get())), "default");

    // Put in behind PlayerPrefs: an integer read of a fraction or a flag gives the fallback -3,
    // while HasKey looks at presence and not at kind.
    ios::UserDefaults::Standard().SetObject("ratio", ios::Value(0.5));
    ios::UserDefaults::Standard().SetObject("flag", ios::Value(true));
    EXPECT_EQ(ve::PlayerPrefs::GetInt(Key("ratio").Get(), -3), -3);
    EXPECT_EQ(ve::PlayerPrefs::GetInt(Key("flag").Get(), -3), -3);
    EXPECT_TRUE(ve::PlayerPrefs::HasKey(Key("ratio").Get()));

    ve::PlayerPrefs::SetString(Key("name").Get(), Key("pose").Get());
    EXPECT_EQ(ve::PlayerPrefs::GetInt(Key("name").Get(), 9), 9);
    EXPECT_EQ(Read(ve::PlayerPrefs::GetString(Key("name").Get())), "pose");
    EXPECT_EQ(ve::PlayerPrefs::GetIntOrZero(Key("never").Get()), 0);
    EXPECT_EQ(Read(ve::PlayerPrefs::GetString(Key("never").Get())), "");

    EXPECT_TRUE(PlayerPrefs_TrySetInt(Key("").Get(), 1));
    EXPECT_TRUE(PlayerPrefs_TrySetSetString(nullptr, nullptr));
    EXPECT_EQ(ve::PlayerPrefs::GetInt(nullptr, 7), 7) << "a null key is the empty key, which holds a text now";
    EXPECT_TRUE(ve::PlayerPrefs::HasKey(Key("").Get()));

    ve::PlayerPrefs::DeleteKey(Key("name").Get());
    // Deleting a key that was never stored is allowed and does nothing.
    ve::PlayerPrefs::DeleteKey(Key("missing").Get());
    EXPECT_FALSE(ve::PlayerPrefs::HasKey(Key("name").Get()));
}

TEST_F(PlayerPrefsApiTest, SavedValuesSurviveANewStoreOverTheSameHome)
{
    ve::PlayerPrefs::SetInt(Key("count").Get(), 42);
    ve::PlayerPrefs::SetString(Key("pose").Get(), Key("T\xc3\xa9 <&>").Get());
    ve::PlayerPrefs::Save();
    // Written after Save, so it lives only in memory and Reset discards it.
    ve::PlayerPrefs::SetInt(Key("unsaved").Get(), 1);
    ios::UserDefaults::Standard().Reset();
    EXPECT_EQ(ve::PlayerPrefs::GetInt(Key("count").Get(), 0), 42);
    EXPECT_EQ(Read(ve::PlayerPrefs::GetString(Key("pose").Get())), "T\xc3\xa9 <&>");
    EXPECT_FALSE(ve::PlayerPrefs::HasKey(Key("unsaved").Get()));
}
} // namespace
