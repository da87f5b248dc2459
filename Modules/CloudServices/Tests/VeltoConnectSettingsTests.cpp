/*
 * Tests the cloud service settings object and the lookup of an old analytics user id on disk. The
 * settings tests register the needed types once per process and create a fresh object for each
 * test, which is also the one the global getter returns. They cover defaults, the tie between
 * purchasing and analytics, Reset, a binary round trip, and reading a stored layout that lacks
 * newer fields. The user id tests build a small folder tree under a test root and check which
 * values file supplies the id.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "Modules/CloudServices/CloudServicesModule.h"
#include "Modules/CloudServices/VeltoConnectSettings.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/File/Tests/FileTestSupport.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
void EnsureCloudServicesClassesForTests()
{
    // The lambda initialises a function-local static, so its body runs once however many tests
    // call this function.
    static const bool registered = []
    {
        EnsureObjectModelForTests();
        // Has to come before InitializeTypeRegistry, which works on the classes registered by
        // then.
        VELTO_ENSURE_CLASS_FOR_TESTS(VeltoConnectSettings, "VeltoConnect");
        InitializeTypeRegistry();
        InitializeObjectSerialization();
        return true;
    }();
    (void)registered;
}

class VeltoConnectSettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureCloudServicesClassesForTests();
        InitializeManagerContext();
        m_Settings = CreateObjectFromCode<VeltoConnectSettings>();
    }
    void TearDown() override { Object::DeleteInstance(m_Settings); }

    VeltoConnectSettings* m_Settings = nullptr;
};

// The settings as an older version stored them: only the crash reporting
// block, without its buffer size.
struct OlderCrashReportingSettings
{
    // Gives the name of the current type, not of this struct, so the stored data looks like the
    // real settings block.
    static const char* GetTypeString() { return "CrashReportingSettings"; }
    core::string m_EventUrl;
    bool m_Enabled = true;
    template <class T> void Transfer(T& transfer)
    {
        // The order of these calls is the stored layout, so it must stay as the older data had it.
        TRANSFER(m_EventUrl);
        TRANSFER(m_Enabled);
        // Pads after the one-byte bool, so that whatever follows starts on an aligned position.
        transfer.Align();
    }
};

struct OlderSettings
{
    static const char* GetTypeString() { return "VeltoConnectSettings"; }
    bool m_Enabled = true;
    OlderCrashReportingSettings crash;
    template <class T> void Transfer(T& transfer)
    {
        transfer.SetVersion(1);
        TRANSFER(m_Enabled);
        transfer.Align();
        // The stored name is given by hand because the member is called crash, while the field in
        // the data is CrashReportingSettings.
        transfer.Transfer(crash, "CrashReportingSettings");
    }
};

// Copies by writing the source to bytes and reading them into the destination. The plain binary
// stream is read in sequence, so the read and write passes must visit the same fields in the same
// order.
void BinaryCopy(Object& source, Object& destination)
{
    const std::vector<uint8_t> bytes = WriteBinaryWith([&source](StreamBinaryWriter& writer) { source.DispatchTransferWrite(writer); });
    // Declared before the reader, so it is destroyed after it and the reader's cache stays valid
    // throughout.
    BytesCache blocks(bytes);
    StreamBinaryReader reader;
    reader.GetCachedReader().InitRead(blocks.Cache(), 0, bytes.size());
    destination.DispatchTransferRead(reader);
    // The reader must stop exactly at the last byte; a field written but not read, or the reverse,
    // shows up here even if no test compares its value.
    EXPECT_EQ(reader.GetCachedReader().End(), bytes.size());
}
} // namespace

TEST_F(VeltoConnectSettingsTest, NewSettingsHaveEveryServiceOffAndTheDefaults)
{
    // Creating the object was enough to make it the one the global getter finds.
    EXPECT_EQ(GetVeltoConnectSettings(), m_Settings);
    EXPECT_FALSE(m_Settings->GetEnabled());
    EXPECT_FALSE(m_Settings->GetTestMode());
    EXPECT_TRUE(m_Settings->GetEventUrl().empty());
    EXPECT_TRUE(m_Settings->GetEventOldUrl().empty());
    EXPECT_TRUE(m_Settings->GetConfigUrl().empty());
    EXPECT_EQ(m_Settings->GetTestInitMode(), 0);
    for (int i = 0; i < VeltoConnectSettings::kServiceCount; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_FALSE(m_Settings->GetServiceSettings()[i]->GetEnabled());
        EXPECT_EQ(m_Settings->GetServiceSettings()[i]->GetOwner(), m_Settings);
    }
    // The array has a fixed order, with crash reporting at 0 and performance reporting at 4; the
    // entries are the settings' own blocks, not copies.
    EXPECT_EQ(m_Settings->GetServiceSettings()[0], &m_Settings->GetCrashReportingSettings());
    EXPECT_EQ(m_Settings->GetServiceSettings()[4], &m_Settings->GetPerformanceReportingSettings());
    EXPECT_TRUE(m_Settings->GetAnalyticsSettings().GetInitializeOnStartup());
    EXPECT_TRUE(m_Settings->GetAdsSettings().GetInitializeOnStartup());
    EXPECT_EQ(m_Settings->GetCrashReportingSettings().GetLogBufferSize(), 10u);
    EXPECT_TRUE(m_Settings->GetCrashReportingSettings().GetEventUrl().empty());
    EXPECT_EQ(GetCrashReportingSettings(), &m_Settings->GetCrashReportingSettings());
}

TEST_F(VeltoConnectSettingsTest, PurchasingNeedsAnalytics)
{
    struct Case
    {
        const char* what;
        bool analyticsBefore, purchasingBefore;
        bool setAnalytics; // else purchasing
        bool value;
        bool analyticsAfter, purchasingAfter;
    };
    // In each expected result purchasing is on only if analytics is on too. A change that would
    // break this adjusts the other service: turning purchasing on from off/off gives on/on, and
    // turning analytics off from on/on gives off/off.
    const Case cases[] = {
        {"enabling purchasing enables analytics", false, false, false, true, true, true},
        {"disabling analytics disables purchasing", true, true, true, false, false, false},
        {"enabling analytics touches purchasing not", false, false, true, true, true, false},
        {"disabling purchasing touches analytics not", true, true, false, false, true, false},
    };
    VeltoAnalyticsSettings& analytics = m_Settings->GetAnalyticsSettings();
    VeltoPurchasingSettings& purchasing = m_Settings->GetPurchasingSettings();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // StoreEnabled sets up the starting state; the SetEnabled call after it is the one under
        // test.
        analytics.StoreEnabled(c.analyticsBefore);
        purchasing.StoreEnabled(c.purchasingBefore);
        if (c.setAnalytics)
            analytics.SetEnabled(c.value);
        else
            purchasing.SetEnabled(c.value);
        EXPECT_EQ(analytics.GetEnabled(), c.analyticsAfter);
        EXPECT_EQ(purchasing.GetEnabled(), c.purchasingAfter);
    }
}

TEST_F(VeltoConnectSettingsTest, ResetKeepsTheUrlsAndRestoresTheRest)
{
    // The values set here differ from the defaults, such as 30 against a buffer size of 10 and
    // false against an initialise flag of true, so a field that Reset misses stays visible.
    m_Settings->SetEnabled(true);
    m_Settings->SetTestMode(true);
    m_Settings->SetTestInitMode(2);
    m_Settings->SetEventUrl("http://127.0.0.1:9/events");
    m_Settings->SetEventOldUrl("http://127.0.0.1:9/old");
    m_Settings->SetConfigUrl("http://127.0.0.1:9/config");
    m_Settings->GetCrashReportingSettings().SetEventUrl("http://127.0.0.1:9/crash");
    m_Settings->GetCrashReportingSettings().StoreEnabled(true);
    m_Settings->GetCrashReportingSettings().SetLogBufferSize(30);
    m_Settings->GetAnalyticsSettings().SetInitializeOnStartup(false);
    m_Settings->GetAdsSettings().SetGameId("game");
    m_Settings->GetPerformanceReportingSettings().StoreEnabled(true);

    m_Settings->Reset();

    EXPECT_FALSE(m_Settings->GetEnabled());
    EXPECT_FALSE(m_Settings->GetTestMode());
    EXPECT_EQ(m_Settings->GetTestInitMode(), 0);
    EXPECT_EQ(m_Settings->GetEventUrl(), "http://127.0.0.1:9/events");
    EXPECT_EQ(m_Settings->GetEventOldUrl(), "http://127.0.0.1:9/old");
    EXPECT_EQ(m_Settings->GetConfigUrl(), "http://127.0.0.1:9/config");
    // The URL inside the crash reporting block is kept too, although the block's enabled flag and
    // buffer size go back to their defaults.
    EXPECT_EQ(m_Settings->GetCrashReportingSettings().GetEventUrl(), "http://127.0.0.1:9/crash");
    EXPECT_FALSE(m_Settings->GetCrashReportingSettings().GetEnabled());
    EXPECT_EQ(m_Settings->GetCrashReportingSettings().GetLogBufferSize(), 10u);
    EXPECT_TRUE(m_Settings->GetAnalyticsSettings().GetInitializeOnStartup());
    // Only URLs are kept; the game id is text as well, but it is cleared.
    EXPECT_TRUE(m_Settings->GetAdsSettings().GetGameId().empty());
    EXPECT_FALSE(m_Settings->GetPerformanceReportingSettings().GetEnabled());
}

TEST_F(VeltoConnectSettingsTest, EveryFieldSurvivesTheBinaryTransfer)
{
    m_Settings->SetEnabled(true);
    m_Settings->SetEventUrl("http://127.0.0.1:9");
    m_Settings->SetConfigUrl("c");
    m_Settings->SetTestInitMode(1);
    m_Settings->GetCrashReportingSettings().SetEventUrl("crash");
    m_Settings->GetCrashReportingSettings().StoreEnabled(true);
    m_Settings->GetCrashReportingSettings().SetLogBufferSize(25);
    m_Settings->GetPurchasingSettings().SetTestMode(true);
    m_Settings->GetAnalyticsSettings().StoreEnabled(true);
    m_Settings->GetAdsSettings().SetGameId("42");
    m_Settings->GetPerformanceReportingSettings().StoreEnabled(true);
    // Starts with the defaults, so the changed values checked below can only have come from the
    // bytes.
    VeltoConnectSettings* copy = CreateObjectFromCode<VeltoConnectSettings>();
    BinaryCopy(*m_Settings, *copy);
    EXPECT_TRUE(copy->GetEnabled());
    EXPECT_EQ(copy->GetEventUrl(), "http://127.0.0.1:9");
    EXPECT_EQ(copy->GetConfigUrl(), "c");
    EXPECT_EQ(copy->GetTestInitMode(), 1);
    EXPECT_EQ(copy->GetCrashReportingSettings().GetEventUrl(), "crash");
    EXPECT_TRUE(copy->GetCrashReportingSettings().GetEnabled());
    EXPECT_EQ(copy->GetCrashReportingSettings().GetLogBufferSize(), 25u);
    EXPECT_TRUE(copy->GetPurchasingSettings().GetTestMode());
    EXPECT_TRUE(copy->GetAnalyticsSettings().GetEnabled());
    EXPECT_EQ(copy->GetAdsSettings().GetGameId(), "42");
    EXPECT_TRUE(copy->GetPerformanceReportingSettings().GetEnabled());
    // TearDown deletes only m_Settings, so the copy has to be deleted here.
    Object::DeleteInstance(copy);
}

TEST_F(VeltoConnectSettingsTest, OlderDataWithoutAFieldKeepsItsInitialValue)
{
    // Both enabled flags are true in this struct but false in new settings, so finding them true
    // proves they were read.
    OlderSettings stored;
    stored.crash.m_EventUrl = "http://127.0.0.1:9";
    SafeReadInto(stored, *m_Settings);
    EXPECT_TRUE(m_Settings->GetEnabled());
    EXPECT_TRUE(m_Settings->GetCrashReportingSettings().GetEnabled());
    EXPECT_EQ(m_Settings->GetCrashReportingSettings().GetEventUrl(), "http://127.0.0.1:9");
    // The stored block has no buffer size, so the 10 from construction must remain instead of
    // turning into 0.
    EXPECT_EQ(m_Settings->GetCrashReportingSettings().GetLogBufferSize(), 10u);
    EXPECT_TRUE(m_Settings->GetAnalyticsSettings().GetInitializeOnStartup());
}

class LegacyAnalyticsUserIdTest : public FileTestFolder
{
protected:
    // Writes text to <root>/Velto/project/<folder>/values, creating the folders on the way.
    void WriteValues(const std::string& folder, const std::string& text)
    {
        std::string path = m_Root;
        for (const char* part : {"Velto", "project"})
        {
            path += std::string("/") + part;
            // mkdir makes one level at a time, hence a call for each part. Its result is ignored,
            // as the folder already exists when a test writes a second time.
            mkdir(path.c_str(), 0755);
        }
        size_t from = 0;
        // Walks the parts between slashes. "Cloud/Analytics" has 15 characters: the first round
        // takes 0 to 5 and sets from to 6, the second finds no slash, takes 6 to 15 and sets from
        // to 16, which ends the loop.
        while (from <= folder.size())
        {
            const size_t slash = folder.find('/', from);
            const size_t end = slash == std::string::npos ? folder.size() : slash;
            path.append("/").append(folder, from, end - from);
            mkdir(path.c_str(), 0755);
            from = end + 1;
        }
        WriteText(path + "/values", text);
    }
    // Uses the same root and project name as WriteValues, and copies the text into a std::string
    // before the returned temporary is gone.
    std::string Read() { return ReadLegacyAnalyticsUserId(m_Root, "project").c_str(); }
};

TEST_F(LegacyAnalyticsUserIdTest, TheIdComesFromTheFirstValuesFileThatOpens)
{
    struct Case
    {
        const char* what;
        const char* folder;
        const char* text;
        const char* id;
    };
    // A value without its closing quote counts as no id, not as the text up to the end, and the
    // key "user" must not pass for "userid".
    const Case cases[] = {
        {"the first path", "Analytics", "{\"a\":1,\"userid\":\"abc123\",\"b\":2}", "abc123"},
        {"an unterminated value", "Analytics", "{\"userid\":\"abc", ""},
        {"no key", "Analytics", "{\"user\":\"abc\"}", ""},
        {"an empty file", "Analytics", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The cases share one folder, so each writes to the same values file as the one before it.
        WriteValues(c.folder, c.text);
        EXPECT_EQ(Read(), c.id);
    }
}

TEST_F(LegacyAnalyticsUserIdTest, OnlyTheSecondPathStillGivesItsId)
{
    // With no values file at all the id is empty, which also shows that the next result comes from
    // the second path.
    EXPECT_EQ(Read(), "");
    WriteValues("Cloud/Analytics", "{\"userid\":\"second\"}");
    EXPECT_EQ(Read(), "second");
    // The first path wins when both exist, even with nothing in it.
    WriteValues("Analytics", "{}");
    // The first file opens but holds no id, and the search ends there: the result is empty, not
    // "second".
    EXPECT_EQ(Read(), "");
}
