/*
 * Checks the splash screen and VR parts of PlayerSettings, mainly how older or incomplete records
 * are read. Each test describes a record with a small field struct, reads it into the fixture's
 * one settings object and inspects the result through its getters; the VR layout test works on
 * bare VRSettings and compares bytes. Repeated reads within a test go into the same object, so
 * they also show whether new data replaces what was held.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/PlayerSettings/Tests/PlayerSettingsTestSupport.h"

namespace
{
class SplashAndVRSettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsurePlayerSettingsClassesForTests();
        InitializeManagerContext();
        // Created without a Reset, so the values that tests expect for missing fields do not rest
        // on a Reset call made here.
        m_Settings = CreateObjectFromCode<PlayerSettings>();
    }
    void TearDown() override { Object::DeleteInstance(m_Settings); }

    PlayerSettings* m_Settings = nullptr;
};

struct BackgroundColorField
{
    ColorRGBAf color;
    template <class T> void Transfer(T& transfer) { transfer.Transfer(color, "m_SplashScreenBackgroundColor"); }
};

// The current form of the logo array, in which every element carries a sprite and a duration.
struct LogosField
{
    dynamic_array<SplashScreenLogo> logos;
    template <class T> void Transfer(T& transfer) { transfer.Transfer(logos, "m_SplashScreenLogos"); }
};

// A logo as older data stored it: a sprite without a duration.
struct LogoWithoutDuration
{
    PPtr<Sprite> logo;
    // Reports the type name of the current logo, so the stored tree differs from today's in the
    // missing duration and not in the element's type.
    static const char* GetTypeString() { return "SplashScreenLogo"; }
    template <class T> void Transfer(T& transfer) { TRANSFER(logo); }
};

// Uses the same field name as LogosField, so the reader fills the same array and has to convert
// element by element.
struct OldLogosField
{
    dynamic_array<LogoWithoutDuration> logos;
    template <class T> void Transfer(T& transfer) { transfer.Transfer(logos, "m_SplashScreenLogos"); }
};

// Builds one logo per duration and numbers the sprites from 100 upwards, so the third logo has ID
// 102 and a test can tell which element it got.
dynamic_array<SplashScreenLogo> Logos(std::initializer_list<float> durations)
{
    dynamic_array<SplashScreenLogo> logos;
    int32_t id = 100;
    for (float duration : durations)
        logos.push_back(SplashScreenLogo{PPtr<Sprite>::FromInstanceID(id++), duration});
    return logos;
}

// A VR node without the "oculus" device, its other devices off their defaults.
struct VRWithoutOculus
{
    struct Node
    {
        VRSettings::DeviceNone none;
        VRSettings::Cardboard cardboard;
        VRSettings::HoloLens hololens;
        static const char* GetTypeString() { return "VRSettings"; }
        // Daydream is left out along with oculus, so the test can check that both keep their
        // values.
        template <class T> void Transfer(T& transfer)
        {
            TRANSFER(none);
            TRANSFER(cardboard);
            TRANSFER(hololens);
        }
    };
    Node node;
    template <class T> void Transfer(T& transfer) { transfer.Transfer(node, "vrSettings"); }
};
} // namespace

// A color equal to the old default is replaced when the record's version is 12 or lower. From
// version 13 on the same color is kept, as it can no longer be told from a deliberate choice. The
// match must be exact: a color that differs in blue alone or in alpha alone stays as stored.
TEST_F(SplashAndVRSettingsTest, OldDefaultBackgroundColorOfVersion12BecomesTheCurrentDefault)
{
    const ColorRGBAf old = SplashScreenSettings::OldDefaultBackgroundColor();
    struct Case
    {
        int version;
        ColorRGBAf stored;
        ColorRGBAf expected;
    };
    const ColorRGBAf oneOff(old.r, old.g, 55.0f / 255.0f, 1.0f);
    const ColorRGBAf translucent(old.r, old.g, old.b, 0.5f);
    const Case cases[] = {
        {12, old, SplashScreenSettings::DefaultBackgroundColor()},
        {11, old, SplashScreenSettings::DefaultBackgroundColor()},
        {12, oneOff, oneOff},
        {12, translucent, translucent},
        {13, old, old},
        {18, old, old},
    };
    for (const Case& c : cases)
    {
        StoredSettings<BackgroundColorField> stored;
        // The version belongs to the stored record and decides whether the color is converted.
        stored.version = c.version;
        stored.fields.color = c.stored;
        SafeReadStoredInto(stored, *m_Settings);
        EXPECT_EQ(m_Settings->GetSplashScreen().m_SplashScreenBackgroundColor, c.expected) << c.version;
    }
}

TEST_F(SplashAndVRSettingsTest, StoredLogosReplaceTheHeldOnes)
{
    StoredSettings<LogosField> three;
    three.fields.logos = Logos({0.5f, 3.0f, 2.0f});
    SafeReadStoredInto(three, *m_Settings);
    // Saved while three logos are held, because the next read replaces them with five.
    const std::vector<uint8_t> bytes = WriteSettingsBinary(*m_Settings);

    StoredSettings<LogosField> five;
    five.fields.logos = Logos({1.0f, 1.0f, 1.0f, 1.0f, 1.0f});
    SafeReadStoredInto(five, *m_Settings);
    ASSERT_EQ(m_Settings->GetSplashScreen().m_SplashScreenLogos.size(), 5u);

    // Reading three logos over five must shrink the array; entries four and five may not linger.
    ReadSettingsBinary(bytes, *m_Settings);
    const dynamic_array<SplashScreenLogo>& logos = m_Settings->GetSplashScreen().m_SplashScreenLogos;
    ASSERT_EQ(logos.size(), 3u);
    EXPECT_EQ(logos[2].logo.GetInstanceID(), 102);
    // The shown duration is the larger of the stored one and 2 s: 0.5 becomes 2, while 3 stays 3.
    EXPECT_FLOAT_EQ(logos[0].GetShownDuration(), 2.0f) << "a logo shows at least 2 s";
    EXPECT_FLOAT_EQ(logos[1].GetShownDuration(), 3.0f);
}

TEST_F(SplashAndVRSettingsTest, LogosStoredWithoutDurationReadAsZeroAndShowTwoSeconds)
{
    StoredSettings<OldLogosField> stored;
    stored.fields.logos.push_back(LogoWithoutDuration{PPtr<Sprite>::FromInstanceID(41)});
    stored.fields.logos.push_back(LogoWithoutDuration{PPtr<Sprite>::FromInstanceID(42)});
    SafeReadStoredInto(stored, *m_Settings);
    const dynamic_array<SplashScreenLogo>& logos = m_Settings->GetSplashScreen().m_SplashScreenLogos;
    ASSERT_EQ(logos.size(), 2u);
    EXPECT_EQ(logos[1].logo.GetInstanceID(), 42);
    // The stored duration stays 0 and the minimum is applied when the shown duration is asked for,
    // so the data itself is not changed.
    EXPECT_EQ(logos[1].duration, 0.0f);
    EXPECT_FLOAT_EQ(logos[1].GetShownDuration(), 2.0f);
}

// Fixes the exact bytes of the VR block. The explicit types on Put set each field's width, and
// Align marks where padding follows a run of flags; moving either one would break the reading of
// existing records.
TEST_F(SplashAndVRSettingsTest, VRBlockBinaryLayout)
{
    VRSettings settings;
    ByteWriter expected;
    expected.Put<int32_t>(0).Put<uint8_t>(0).Align();                                   // cardboard
    expected.Put<int32_t>(0).Put<uint8_t>(0).Put<uint8_t>(0).Put<uint8_t>(0).Align();   // daydream flags
    expected.Put<int32_t>(0).Put<int32_t>(1);                                            // head tracking
    expected.Put<int32_t>(1).Put<uint8_t>(1).Align();                                   // hololens
    expected.Put<uint8_t>(1).Put<uint8_t>(1).Put<uint8_t>(0).Put<uint8_t>(0).Put<uint8_t>(0).Align(); // oculus
    expected.Put<uint8_t>(0).Align();                                                   // 360 capture
    EXPECT_EQ(WriteBinary(settings), expected.Bytes());

    VRSettings read;
    // Set to 9, away from the default of 1, so that a reader skipping these fields cannot pass by
    // accident.
    read.daydream.maximumSupportedHeadTracking = 9;
    read.hololens.depthFormat = 9;
    // The count has to include the padding after the last flag.
    EXPECT_EQ(ReadBinary(expected.Bytes(), read), expected.Bytes().size());
    EXPECT_EQ(read.daydream.maximumSupportedHeadTracking, 1);
    EXPECT_EQ(read.hololens.depthFormat, 1);
    EXPECT_TRUE(read.oculus.dashSupport);
}

// Devices present in the record take their stored values, while absent ones keep what the settings
// object already held.
TEST_F(SplashAndVRSettingsTest, MissingOculusNodeKeepsTheOculusFields)
{
    StoredSettings<VRWithoutOculus> stored;
    stored.fields.node.cardboard.depthFormat = 2;
    stored.fields.node.cardboard.enableTransitionView = true;
    stored.fields.node.hololens.depthBufferSharingEnabled = false;
    SafeReadStoredInto(stored, *m_Settings);
    const VRSettings& vr = m_Settings->GetVRSettings();
    EXPECT_EQ(vr.cardboard.depthFormat, 2);
    EXPECT_TRUE(vr.cardboard.enableTransitionView);
    EXPECT_FALSE(vr.hololens.depthBufferSharingEnabled);
    EXPECT_EQ(vr.hololens.depthFormat, 1);
    EXPECT_EQ(vr.daydream.maximumSupportedHeadTracking, 1) << "a missing device keeps its values";
    EXPECT_TRUE(vr.oculus.sharedDepthBuffer);
    EXPECT_TRUE(vr.oculus.dashSupport);
    EXPECT_FALSE(vr.oculus.lowOverheadMode);
    EXPECT_FALSE(vr.oculus.protectedContext);
    EXPECT_FALSE(vr.oculus.v2Signing);
}
