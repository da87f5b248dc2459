/*
 * Sends addresses through the link bridge to a recorder standing in for the shell's open function,
 * and checks their encoding, their order and the cases without a shell or an address.
 */
#include <string>
#include <vector>

#include "App/Screens/OpenUrlBridge.h"
#include "App/Screens/Tests/ScreensTestSupport.h"

namespace
{
using screenstest::RaisedClass;

// Outlives the single test, because the recorder is a plain function; SetUp therefore empties it.
std::vector<std::string> s_Opened;

void RecordOpen(const char* url)
{
    s_Opened.emplace_back(url);
}

class OpenUrlBridgeTest : public screenstest::ScreensTest
{
protected:
    void SetUp() override
    {
        ScreensTest::SetUp();
        s_Opened.clear();
        m_OpenUrlServicesSeam->openUrl = &RecordOpen;
    }
    void TearDown() override { ScreensTest::TearDown(); }
    Seam<Screens::OpenUrlServices>::ScopedOverride m_OpenUrlServicesSeam;
};

TEST_F(OpenUrlBridgeTest, EachAddressReachesTheShellAsUtf8InCallOrder)
{
    // UTF-16 text with a two-unit character and characters of two and three
    // UTF-8 bytes.
    const char16_t units[] = u"https://example.org/caf\u00e9?q=\u65e5&e=\U0001F600";
    Screens::OpenUrlBridge::OpenUrl(managed::String::Create("https://example.org/first").Get());
    // The array ends with a zero unit that is not part of the text, hence the - 1.
    Screens::OpenUrlBridge::OpenUrl(managed::String::CreateFromUTF16(units, sizeof(units) / sizeof(units[0]) - 1).Get());
    // An empty address is passed on like any other and is not dropped.
    Screens::OpenUrlBridge::OpenUrl(managed::String::Create("").Get());
    EXPECT_EQ(s_Opened, (std::vector<std::string>{"https://example.org/first",
                                                  "https://example.org/caf\xC3\xA9?q=\xE6\x97\xA5&e=\xF0\x9F\x98\x80", ""}));
}

TEST_F(OpenUrlBridgeTest, WithoutTheShellAnAddressIsDroppedAndANullOneRaises)
{
    m_OpenUrlServicesSeam->openUrl = nullptr;
    Screens::OpenUrlBridge::OpenUrl(managed::String::Create("https://example.org/").Get());
    EXPECT_TRUE(s_Opened.empty());
    m_OpenUrlServicesSeam->openUrl = &RecordOpen;
    // The recorder is back in place, so the exception comes from the null address and not from an
    // absent shell.
    EXPECT_EQ(RaisedClass([] { Screens::OpenUrlBridge::OpenUrl(nullptr); }), "System.NullReferenceException");
    EXPECT_TRUE(s_Opened.empty());
}
} // namespace
