/*
 * Checks RenderSettings through the real object model: its defaults, its clamping, the upgrade of
 * old stored versions, and the fog, ambient, reflection and light state it hands to shaders. The
 * fixture builds registries, a recording graphics device and a global pass context around one
 * settings object; tests change that object, then read built-in vectors back from the device and
 * keywords or named properties from the context. Old data comes from a small struct that writes
 * chosen fields under a chosen version, which the safe reader then loads. Some pushes happen only
 * for the object in the render settings manager slot, so a test that needs them must fill the slot
 * first. Service hooks are plain functions that leave what they receive in file-level statics for
 * the test to compare.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Camera/LightManager/LightManager.h"
#include "Runtime/Camera/RenderSettings/RenderSettings.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/ShaderKeywords.h"
#include "Runtime/Graphics/BuiltinTextures/BuiltinTextures.h"
#include "Runtime/Graphics/Image/SphericalHarmonicsFromCubemap.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Serialize/SafeReader.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertyLookup.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

namespace
{
// The function-local static runs the lambda on the first call and never again in the process, so
// SetUp can call this before each test without registering a class twice. The classes are
// registered before the type registry is initialised, and the converters come last.
void EnsureRenderSettingsClassesForTests()
{
    static const bool registered = []
    {
        EnsureObjectModelClassesRegisteredForTests();
        VELTO_ENSURE_CLASS_FOR_TESTS(Shader, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(ScriptMapper, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Texture, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Texture2D, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Material, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(RenderSettings, "Core");
        InitializeTypeRegistry();
        RegisterDefaultSafeReadConverters();
        return true;
    }();
    (void)registered;
}

// Within each colour the three channels differ, and the colours differ from one another, so a
// swapped channel or a sky used in place of an equator changes the result. The values stay between
// 0 and 1, which keeps them clear of the saturation that a separate test covers.
const ColorRGBAf kSky(0.8f, 0.6f, 0.4f, 1.0f);
const ColorRGBAf kEquator(0.3f, 0.2f, 0.1f, 1.0f);
const ColorRGBAf kGround(0.05f, 0.1f, 0.15f, 1.0f);

// Builds expected values for tests that run in linear space. Alpha is passed through, because the
// pushed colours keep their alpha unconverted too.
ColorRGBAf ToLinear(const ColorRGBAf& c)
{
    return ColorRGBAf(GammaToLinearSpace(c.r), GammaToLinearSpace(c.g), GammaToLinearSpace(c.b), c.a);
}

// Compares all 27 values, 9 for each of the three colour channels. The tolerance allows for
// rounding where the expected probe is summed by different steps from the one under test.
void ExpectProbeNear(const SphericalHarmonicsL2& expected, const SphericalHarmonicsL2& actual)
{
    for (int i = 0; i < 27; ++i)
        EXPECT_NEAR(expected.sh[i], actual.sh[i], 1e-5f) << "coefficient " << i;
}

// The tolerance is absolute. It absorbs rounding in values near 1, but at 10000 or 20000
// neighbouring floats lie further apart than 1e-6, so for the fog-off distances this amounts to an
// exact comparison.
void ExpectVector(const Vector4f& expected, const Vector4f& actual, const char* what)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(expected[i], actual[i], 1e-6f) << what << " component " << i;
}

class RenderSettingsTest : public ShaderRegistriesTest
{
    // As a member, the override covers SetUp, the test body and TearDown, since the fixture is
    // constructed before the first and destroyed after the last. A test that installs its own
    // hooks opens a further override in its body.
    Seam<RenderSettingsServices>::ScopedOverride m_RenderSettingsServicesSeam;

protected:
    void SetUp() override
    {
        // The base fixture comes up first and goes down last. The device and the pass context must
        // exist before a test touches the settings, because a call such as SetUseFog pushes to
        // them at once.
        ShaderRegistriesTest::SetUp();
        EnsureRenderSettingsClassesForTests();
        InitBuiltinKeywords();
        InitializeManagerContext();
        SetGfxDevice(&m_Device);
        CreateGlobalShaderPassContext();
        RenderSettings::InitializeClass();
        settings = Make<RenderSettings>();
        settings->Reset();
    }
    void TearDown() override
    {
        // Objects go newest first, so a skybox material made by a test is deleted before the
        // settings object made in SetUp. This happens while the class, the pass context and the
        // device are still there for the destructors to use.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            Object::DeleteInstance(*it);
        RenderSettings::CleanupClass();
        DestroyGlobalShaderPassContext();
        SetGfxDevice(nullptr);
        // MakeActive may have put the settings object in a manager slot, and that object has just
        // been deleted, so the context is initialised afresh before the next test.
        InitializeManagerContext();
        ShaderRegistriesTest::TearDown();
    }
    // Creates an object and records it for deletion in TearDown. A test must not delete the
    // returned object itself, or it would be deleted twice.
    template <class T> T* Make()
    {
        T* object = CreateObjectFromCode<T>();
        m_Objects.push_back(object);
        return object;
    }
    // Filling the slot pushes nothing by itself; it makes later calls such as ApplySettings and
    // ApplyDefaultReflection take effect for this object.
    void MakeActive() { SetManagerInSlot(kRenderSettingsSlot, settings); }
    // The material is left as created, with no shader assigned. Its presence alone is enough to
    // move the settings off their no-skybox path.
    void GiveSkybox() { settings->SetSkyboxMaterial(Make<Material>()->GetInstanceID()); }
    // Looks the vector up by name in the built-in table and returns a reference into the recording
    // device, so what it shows follows later pushes. Read it again after each change.
    const Vector4f& Builtin(const char* name)
    {
        int32_t index = -1;
        EXPECT_TRUE(FindBuiltinVector(name, &index)) << name;
        return m_Device.GetBuiltinShaderValues().vectors[index];
    }
    static bool KeywordOn(const char* name) { return GetGlobalShaderPassContext()->keywords.IsEnabled(ShaderKeyword::Find(name)); }
    static Vector4f GlobalVector(const char* name)
    {
        const ShaderPropertySheet& sheet = GetGlobalShaderPassContext()->properties;
        const int32_t offset = sheet.FindVectorProperty(FastPropertyName(name));
        EXPECT_NE(-1, offset) << name;
        // A missing property has offset -1, which must not be used to index the sheet. The -9
        // vector matches no expectation here, so the comparison in the caller fails as well.
        return offset >= 0 ? *sheet.GetValueAtOffset<Vector4f>(offset) : Vector4f(-9, -9, -9, -9);
    }

    RenderSettings* settings = nullptr;
    RecordingGfxDevice m_Device;
    std::vector<Object*> m_Objects;
};

// SetUp has already called Reset, so the getters show the defaults directly. Most floats are
// compared exactly, since each should be the very literal that Reset stored.
TEST_F(RenderSettingsTest, ResetWritesTheDefaults)
{
    EXPECT_FALSE(settings->GetUseFog());
    EXPECT_EQ(ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f), settings->GetFogColor());
    EXPECT_EQ(kFogExponentialSquared, settings->GetFogMode());
    EXPECT_FLOAT_EQ(0.01f, settings->GetFogDensity());
    EXPECT_EQ(0.0f, settings->GetLinearFogStart());
    EXPECT_EQ(300.0f, settings->GetLinearFogEnd());
    EXPECT_EQ(ColorRGBAf(0.212f, 0.227f, 0.259f, 1.0f), settings->GetAmbientSkyColor());
    EXPECT_EQ(ColorRGBAf(0.114f, 0.125f, 0.133f, 1.0f), settings->GetAmbientEquatorColor());
    EXPECT_EQ(ColorRGBAf(0.047f, 0.043f, 0.035f, 1.0f), settings->GetAmbientGroundColor());
    EXPECT_EQ(1.0f, settings->GetAmbientIntensity());
    EXPECT_EQ(kAmbientSkybox, settings->GetAmbientMode());
    EXPECT_EQ(ColorRGBAf(0.42f, 0.478f, 0.627f, 1.0f), settings->GetSubtractiveShadowColor());
    EXPECT_EQ(0.5f, settings->GetHaloStrength());
    EXPECT_EQ(1.0f, settings->GetFlareStrength());
    EXPECT_EQ(3.0f, settings->GetFlareFadeSpeed());
    EXPECT_EQ(0, settings->GetSpotCookieInstanceID()) << "\"Soft.psd\" is not in the built-in table here";
    EXPECT_EQ(0, settings->GetDefaultReflectionMode());
    EXPECT_EQ(128, settings->GetDefaultReflectionResolution());
    EXPECT_EQ(1, settings->GetReflectionBounces());
    EXPECT_EQ(1.0f, settings->GetReflectionIntensity());
    EXPECT_EQ(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), settings->GetIndirectSpecularColor());
    EXPECT_FALSE(settings->GetUseRadianceAmbientProbe());
    SphericalHarmonicsL2 zero;
    zero.SetZero();
    EXPECT_EQ(zero, settings->GetAmbientProbe());
}

TEST_F(RenderSettingsTest, ConsistencyRules)
{
    // One row sets all the inputs, so nothing carries over from the row before on the shared
    // settings object. Each input is followed by the value expected after CheckConsistency; the
    // start has no expected value of its own, as it only sets the lower bound for the end.
    struct Case
    {
        int32_t resolution, expectedResolution;
        float density, expectedDensity;
        float halo, expectedHalo;
        int32_t bounces, expectedBounces;
        float start, end, expectedEnd;
    };
    // Resolution goes to the nearest power of two, with ties going up, within 16 to 2048: 47 gives
    // 32, while 48, halfway between 32 and 64, gives 64. The two huge values check that rounding
    // does not overflow before the limit applies. Density and halo strength are held to 0..1 and
    // bounces to 1..5. The fog end is kept at least 0.01 past the start, so 2.0 with 2.005 gives
    // 2.01, while -4 with -3 is left alone because negative distances are allowed.
    const Case cases[] = {
        {100, 128, -1.0f, 0.0f, -0.5f, 0.0f, 0, 1, 10.0f, 10.0f, 10.01f},
        {96, 128, 2.0f, 1.0f, 1.5f, 1.0f, 9, 5, 10.0f, 5.0f, 10.01f},
        {3000, 2048, 0.5f, 0.5f, 0.25f, 0.25f, 3, 3, 0.0f, 300.0f, 300.0f},
        {0, 16, 0.0f, 0.0f, 1.0f, 1.0f, 5, 5, -4.0f, -3.0f, -3.0f},
        {-7, 16, 1.0f, 1.0f, 0.0f, 0.0f, 1, 1, 2.0f, 2.005f, 2.01f},
        {2147483647, 2048, 0.01f, 0.01f, 0.5f, 0.5f, -3, 1, 0.0f, 1.0f, 1.0f},
        {1 << 30, 2048, 0.01f, 0.01f, 0.5f, 0.5f, 6, 5, 0.0f, 1.0f, 1.0f},
        {48, 64, 0.01f, 0.01f, 0.5f, 0.5f, 2, 2, 0.0f, 1.0f, 1.0f},
        {47, 32, 0.01f, 0.01f, 0.5f, 0.5f, 2, 2, 0.0f, 1.0f, 1.0f},
        {512, 512, 0.01f, 0.01f, 0.5f, 0.5f, 2, 2, 0.0f, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        settings->SetDefaultReflectionResolution(c.resolution);
        settings->SetFogDensity(c.density);
        settings->SetHaloStrength(c.halo);
        settings->SetReflectionBounces(c.bounces);
        settings->SetLinearFogStart(c.start);
        settings->SetLinearFogEnd(c.end);
        // The end is limited relative to the start, so both must be in place before the check
        // runs.
        settings->CheckConsistency();
        EXPECT_EQ(c.expectedResolution, settings->GetDefaultReflectionResolution()) << c.resolution;
        EXPECT_EQ(c.expectedDensity, settings->GetFogDensity()) << c.density;
        EXPECT_EQ(c.expectedHalo, settings->GetHaloStrength()) << c.halo;
        EXPECT_EQ(c.expectedBounces, settings->GetReflectionBounces()) << c.bounces;
        // The raised end is the sum of start and 0.01, which may differ from the literal in its
        // last bits, so this is not an exact comparison.
        EXPECT_FLOAT_EQ(c.expectedEnd, settings->GetLinearFogEnd()) << c.start << " " << c.end;
    }
}

// Render settings as an older version stored them: the fields each test
// asks for, under the version it names.
struct StoredRenderSettings
{
    // 9 is the version that RenderSettings itself writes, as the type tree test confirms. A test
    // that leaves this alone therefore gets no version upgrade.
    int version = 9;
    // Null means the field is not written. The name is a variable because this colour was stored
    // under more than one name; intensityName works the same way.
    const char* ambientLightName = nullptr;
    ColorRGBAf ambientLight{0, 0, 0, 1};
    bool writeColors = false;
    ColorRGBAf sky{0, 0, 0, 1}, equator{0, 0, 0, 1}, ground{0, 0, 0, 1};
    const char* intensityName = nullptr;
    float intensity = 1.0f;
    bool writeMode = false;
    int32_t mode = 0;
    bool writeReflectionIntensity = false;
    float reflectionIntensity = 1.0f;
    bool writeMixedShadowColor = false;
    ColorRGBAf mixedShadowColor{0, 0, 0, 1};
    bool writeRadiance = false;
    bool radiance = false;

    // The stored root must carry the type name of the real class, so that the data reads as a
    // RenderSettings.
    static const char* GetTypeString() { return "RenderSettings"; }
    // Writes just the fields that were asked for. A field left out is absent from the stored data,
    // and the object being read keeps the value it already had, which matters when a test reads
    // twice into one object.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        if (writeColors)
        {
            transfer.Transfer(sky, "m_AmbientSkyColor");
            transfer.Transfer(equator, "m_AmbientEquatorColor");
            transfer.Transfer(ground, "m_AmbientGroundColor");
        }
        if (ambientLightName != nullptr)
            transfer.Transfer(ambientLight, ambientLightName);
        if (intensityName != nullptr)
            transfer.Transfer(intensity, intensityName);
        if (writeMode)
            transfer.Transfer(mode, "m_AmbientMode");
        if (writeReflectionIntensity)
            transfer.Transfer(reflectionIntensity, "m_ReflectionIntensity");
        if (writeMixedShadowColor)
            transfer.Transfer(mixedShadowColor, "m_MixedShadowColor");
        if (writeRadiance)
        {
            transfer.Transfer(radiance, "m_UseRadianceAmbientProbe");
            // The bool is smaller than the other fields, so the stream is brought back to its
            // alignment after it.
            transfer.Align();
        }
    }
};

TEST_F(RenderSettingsTest, Version1AmbientLightLoadsAsFlatAmbientUnderEitherName)
{
    // Both names must lead to the same result: the one old colour fills sky, equator and ground
    // with its alpha of 0.9 intact, and the mode becomes flat.
    for (const char* name : {"m_AmbientLight", "m_Ambient"})
    {
        StoredRenderSettings stored;
        stored.version = 1;
        stored.ambientLightName = name;
        stored.ambientLight = ColorRGBAf(0.2f, 0.3f, 0.4f, 0.9f);
        RenderSettings* read = Make<RenderSettings>();
        // Reset leaves the mode at kAmbientSkybox and the stored data holds no mode, so finding
        // kAmbientFlat afterwards shows that the upgrade set it. Reset also leaves the intensity
        // at 1, so the intensity scaling applied to old colours does not alter them.
        read->Reset();
        SafeReadInto(stored, *read);
        EXPECT_EQ(kAmbientFlat, read->GetAmbientMode()) << name;
        EXPECT_EQ(stored.ambientLight, read->GetAmbientSkyColor()) << name;
        EXPECT_EQ(stored.ambientLight, read->GetAmbientEquatorColor()) << name;
        EXPECT_EQ(stored.ambientLight, read->GetAmbientGroundColor()) << name;
    }
}

// In version 4 flat ambient was held in the equator colour, while the current code takes it from
// the sky. The upgrade copies equator to sky for that mode, so kSky is expected to be lost.
TEST_F(RenderSettingsTest, Version4FlatAmbientTakesTheEquatorColourAsSky)
{
    StoredRenderSettings stored;
    stored.version = 4;
    stored.writeColors = true;
    stored.sky = kSky;
    stored.equator = kEquator;
    stored.ground = kGround;
    stored.writeMode = true;
    stored.mode = kAmbientFlat;
    RenderSettings* read = Make<RenderSettings>();
    SafeReadInto(stored, *read);
    EXPECT_EQ(kEquator, read->GetAmbientSkyColor());
    EXPECT_EQ(kEquator, read->GetAmbientEquatorColor());

    // The second read stores all three colours and the mode again, so the copied sky colour from
    // the first read does not linger.
    stored.mode = kAmbientTrilight;
    SafeReadInto(stored, *read);
    EXPECT_EQ(kSky, read->GetAmbientSkyColor()) << "only flat ambient";
}

// Two steps run in order for version 5: intensities are converted to gamma, then the colours are
// multiplied by the resulting ambient intensity. Version 6 takes the second step alone.
TEST_F(RenderSettingsTest, Version5IntensitiesGoToGammaAndVersion6ColoursTakeTheIntensity)
{
    struct Case
    {
        ColorSpace space;
        int32_t mode;
        bool ambientConverted;
    };
    // The ambient intensity is converted only when linear space and skybox mode coincide, so the
    // first and last cases each drop one condition. The reflection intensity is converted in all
    // three.
    for (const Case& c : {Case{kGammaColorSpace, kAmbientSkybox, false}, Case{kLinearColorSpace, kAmbientSkybox, true},
                          Case{kLinearColorSpace, kAmbientTrilight, false}})
    {
        // The upgrade looks at the active colour space while reading, so it has to be set before
        // SafeReadInto.
        SetActiveColorSpace(c.space);
        StoredRenderSettings stored;
        stored.version = 5;
        stored.writeColors = true;
        stored.sky = kSky;
        stored.equator = kEquator;
        stored.ground = kGround;
        stored.writeMode = true;
        stored.mode = c.mode;
        stored.intensityName = "m_AmbientIntensity";
        stored.intensity = 0.5f;
        stored.writeReflectionIntensity = true;
        stored.reflectionIntensity = 0.25f;
        RenderSettings* read = Make<RenderSettings>();
        SafeReadInto(stored, *read);
        const float intensity = c.ambientConverted ? LinearToGammaSpace(0.5f) : 0.5f;
        EXPECT_FLOAT_EQ(intensity, read->GetAmbientIntensity()) << c.space << " " << c.mode;
        EXPECT_FLOAT_EQ(LinearToGammaSpace(0.25f), read->GetReflectionIntensity());
        // In the unconverted cases this is 0.8 * 0.5 = 0.4. In the converted case the factor is
        // the gamma value, not the stored 0.5, which is what fixes the order of the two steps.
        EXPECT_FLOAT_EQ(kSky.r * intensity, read->GetAmbientSkyColor().r);
        EXPECT_FLOAT_EQ(kGround.b * intensity, read->GetAmbientGroundColor().b);
        // The equator was stored with alpha 1, so after scaling its alpha equals the intensity
        // itself.
        EXPECT_FLOAT_EQ(intensity, read->GetAmbientEquatorColor().a) << "all four channels";
    }

    StoredRenderSettings version6;
    version6.version = 6;
    version6.writeColors = true;
    version6.sky = kSky;
    version6.intensityName = "m_AmbientIntensity";
    version6.intensity = 2.0f;
    version6.writeReflectionIntensity = true;
    version6.reflectionIntensity = 0.25f;
    RenderSettings* read = Make<RenderSettings>();
    SafeReadInto(version6, *read);
    // With intensity 2 the sky (0.8, 0.6, 0.4, 1) becomes (1.6, 1.2, 0.8, 2). The upgrade does not
    // clamp, and alpha is scaled along with the rest.
    EXPECT_EQ(ColorRGBAf(kSky.r * 2, kSky.g * 2, kSky.b * 2, 2.0f), read->GetAmbientSkyColor());
    EXPECT_EQ(0.25f, read->GetReflectionIntensity()) << "version 6 is past the gamma conversion";
}

TEST_F(RenderSettingsTest, Versions7And8AndTheIntensityRenaming)
{
    StoredRenderSettings stored;
    stored.version = 7;
    stored.writeMixedShadowColor = true;
    stored.mixedShadowColor = ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f);
    // The flag is stored as true for all three reads below, but versions 7 and 8 must still load
    // it as false. Version 9 is the first whose stored value is honoured.
    stored.writeRadiance = true;
    stored.radiance = true;
    RenderSettings* read = Make<RenderSettings>();
    SafeReadInto(stored, *read);
    EXPECT_EQ(stored.mixedShadowColor, read->GetSubtractiveShadowColor());
    EXPECT_FALSE(read->GetUseRadianceAmbientProbe());

    stored.version = 8;
    // A different colour is stored this time, so that if version 8 still read the old field it
    // would overwrite the value loaded by the version 7 read.
    stored.mixedShadowColor = ColorRGBAf(0.9f, 0.9f, 0.9f, 0.9f);
    SafeReadInto(stored, *read);
    EXPECT_EQ(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f), read->GetSubtractiveShadowColor()) << "read only up to version 7";
    EXPECT_FALSE(read->GetUseRadianceAmbientProbe());

    stored.version = 9;
    SafeReadInto(stored, *read);
    EXPECT_TRUE(read->GetUseRadianceAmbientProbe());

    // The version stays at 9 here, so the older field name is accepted whatever the version, and
    // 0.7 arrives without conversion or scaling.
    StoredRenderSettings renamed;
    renamed.intensityName = "m_AmbientSkyboxAmount";
    renamed.intensity = 0.7f;
    SafeReadInto(renamed, *read);
    EXPECT_EQ(0.7f, read->GetAmbientIntensity());
}

// The chosen values differ from the Reset defaults, and the probe has a different value in each
// coefficient, so a skipped or shifted field shows up on reading.
TEST_F(RenderSettingsTest, TheBinaryFormRoundTripsAndTheTreeNamesTheFieldsInOrder)
{
    settings->SetFogMode(kFogLinear);
    settings->SetAmbientIntensity(0.3f);
    SphericalHarmonicsL2 probe;
    for (int i = 0; i < 27; ++i)
        probe.sh[i] = 0.5f * i;
    settings->SetAmbientProbe(probe);
    settings->SetUseRadianceAmbientProbe(true);
    // The reader below gets these bytes alone, with no type tree to match names against, so
    // writing and reading must go through the same fields in the same order.
    const std::vector<uint8_t> bytes = WriteBinaryWith([this](StreamBinaryWriter& writer) { settings->DispatchTransferWrite(writer); });
    RenderSettings* read = Make<RenderSettings>();
    // The cache and the bytes are declared before the reader, so they outlive it.
    BytesCache cache(bytes);
    StreamBinaryReader reader(kNoTransferFlags);
    reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
    read->DispatchTransferRead(reader);
    EXPECT_EQ(kFogLinear, read->GetFogMode());
    EXPECT_EQ(0.3f, read->GetAmbientIntensity());
    EXPECT_EQ(probe, read->GetAmbientProbe());
    EXPECT_TRUE(read->GetUseRadianceAmbientProbe());

    TypeTree tree;
    GenerateTypeTree(*settings, tree, kNoTransferFlags);
    std::vector<std::string> names;
    // Visits the direct children of the root, so parts nested inside a colour or a probe do not
    // appear in the list.
    for (TypeTreeIterator child = tree.Root().FirstChild(); child; child = child.Next())
        names.push_back(child.Name());
    // The comparison depends on order as well as names. Adding, moving or renaming a transferred
    // field in RenderSettings means changing this list too, and old data then needs a look at the
    // version number.
    const std::vector<std::string> expected = {"m_Fog",
                                               "m_FogColor",
                                               "m_FogMode",
                                               "m_FogDensity",
                                               "m_LinearFogStart",
                                               "m_LinearFogEnd",
                                               "m_AmbientSkyColor",
                                               "m_AmbientEquatorColor",
                                               "m_AmbientGroundColor",
                                               "m_AmbientIntensity",
                                               "m_AmbientMode",
                                               "m_SubtractiveShadowColor",
                                               "m_SkyboxMaterial",
                                               "m_HaloStrength",
                                               "m_FlareStrength",
                                               "m_FlareFadeSpeed",
                                               "m_HaloTexture",
                                               "m_SpotCookie",
                                               "m_DefaultReflectionMode",
                                               "m_DefaultReflectionResolution",
                                               "m_ReflectionBounces",
                                               "m_ReflectionIntensity",
                                               "m_CustomReflection",
                                               "m_AmbientProbe",
                                               "m_GeneratedSkyboxReflection",
                                               "m_Sun",
                                               "m_IndirectSpecularColor",
                                               "m_UseRadianceAmbientProbe"};
    EXPECT_EQ(expected, names);
    EXPECT_EQ(9, tree.Root().Version());
}

TEST_F(RenderSettingsTest, FogOnSetsItsVectorsAndOneKeywordAndFogOffClearsThem)
{
    MakeActive();
    settings->SetFogColor(ColorRGBAf(0.5f, 0.25f, 1.0f, 0.5f));
    settings->SetLinearFogStart(10.0f);
    settings->SetLinearFogEnd(50.0f);
    settings->SetFogDensity(0.2f);
    settings->SetFogMode(kFogLinear);
    // Turning fog on pushes the whole fog state, so it comes after the setters whose values are to
    // be seen.
    settings->SetUseFog(true);
    ExpectVector(Vector4f(10, 10, 10, 10), Builtin("velto_FogStart"), "start");
    ExpectVector(Vector4f(50, 50, 50, 50), Builtin("velto_FogEnd"), "end");
    ExpectVector(Vector4f(0.2f, 0.2f, 0.2f, 0.2f), Builtin("velto_FogDensity"), "density");
    // The first two components scale the density. The last two describe a line over distance: with
    // start 10 and end 50 they are -1/40 and 50/40, so distance * z + w is 1 at the start and 0 at
    // the end.
    ExpectVector(Vector4f(0.2f * 1.2011224f, 0.2f * 1.442695f, -1.0f / 40.0f, 50.0f / 40.0f), Builtin("velto_FogParams"), "params");
    ExpectVector(Vector4f(0.5f, 0.25f, 1.0f, 0.5f), Builtin("velto_FogColor"), "gamma colour");
    EXPECT_TRUE(KeywordOn("FOG_LINEAR"));

    SetActiveColorSpace(kLinearColorSpace);
    settings->SetFogMode(kFogExponential);
    // Changing the colour space or the mode does not refresh what was pushed, so ApplyFog is
    // called by hand. The line terms then become 0 outside linear mode, the colour is converted
    // apart from its alpha, and the previous mode's keyword goes off.
    settings->ApplyFog();
    ExpectVector(Vector4f(0.2f * 1.2011224f, 0.2f * 1.442695f, 0.0f, 0.0f), Builtin("velto_FogParams"), "exp params");
    ExpectVector(Vector4f(GammaToLinearSpace(0.5f), GammaToLinearSpace(0.25f), 1.0f, 0.5f), Builtin("velto_FogColor"), "linear colour");
    EXPECT_FALSE(KeywordOn("FOG_LINEAR"));
    EXPECT_TRUE(KeywordOn("FOG_EXP"));
    settings->SetFogMode(kFogExponentialSquared);
    settings->ApplyFog();
    EXPECT_FALSE(KeywordOn("FOG_EXP"));
    EXPECT_TRUE(KeywordOn("FOG_EXP2"));

    // Switching off pushes fixed values in place of the stored ones: distances far away, and zero
    // density and parameters. The stored settings no longer show in the shader state.
    settings->SetUseFog(false);
    ExpectVector(Vector4f(10000, 10000, 10000, 10000), Builtin("velto_FogStart"), "off start");
    ExpectVector(Vector4f(20000, 20000, 20000, 20000), Builtin("velto_FogEnd"), "off end");
    ExpectVector(Vector4f(0, 0, 0, 0), Builtin("velto_FogDensity"), "off density");
    ExpectVector(Vector4f(0, 0, 0, 0), Builtin("velto_FogParams"), "off params");
    EXPECT_FALSE(KeywordOn("FOG_LINEAR") || KeywordOn("FOG_EXP") || KeywordOn("FOG_EXP2"));
}

TEST_F(RenderSettingsTest, LinearFogWithStartAtEndPastTheCheckHasNoSlope)
{
    settings->SetFogMode(kFogLinear);
    settings->SetLinearFogStart(20.0f);
    // The setters alone do not enforce the 0.01 gap; CheckConsistency would have raised this to
    // 20.01. Dividing by a gap of about 0.00001 would give a slope near -100000, so so small a gap
    // must yield zero for both line terms.
    settings->SetLinearFogEnd(20.00001f);
    settings->SetUseFog(true);
    const Vector4f params = Builtin("velto_FogParams");
    EXPECT_EQ(0.0f, params.z);
    EXPECT_EQ(0.0f, params.w);
}

// The probe functions used here add to what a probe already holds, so each expected probe has to
// start from zero.
SphericalHarmonicsL2 ZeroProbe()
{
    SphericalHarmonicsL2 probe;
    probe.SetZero();
    return probe;
}

// Works out the expected trilight probe by projecting a cubemap with one plain colour per face.
// Face 2 points up and takes the sky, face 3 points down and takes the ground, and the four side
// faces take the equator. Each face adds its share to the same probe.
SphericalHarmonicsL2 TrilightCubeProbe(const ColorRGBAf& sky, const ColorRGBAf& equator, const ColorRGBAf& ground)
{
    SphericalHarmonicsL2 probe = ZeroProbe();
    for (int face = 0; face < 6; ++face)
    {
        // Going through 8-bit colour rounds and saturates the channels, and the expected probe
        // must carry the same loss as the one under test.
        const ColorRGBA32 c(face == 2 ? sky : face == 3 ? ground : equator);
        // The bytes follow the ARGB32 layout, alpha first. A face has 2 x 2 texels of 4 bytes,
        // giving 16 bytes in rows of 8.
        const uint8_t texel[4] = {c.a, c.r, c.g, c.b};
        uint8_t pixels[16];
        for (int i = 0; i < 16; ++i)
            pixels[i] = texel[i % 4];
        const CubemapFaceBasis& basis = GetCubemapFaceBasis(face);
        AddCubemapFaceToSH(probe, ImageView(2, 2, 8, kTexFormatARGB32, pixels), face, basis.uAxis, basis.vAxis, basis.centre, false);
    }
    return probe;
}

TEST_F(RenderSettingsTest, AmbientProbeInEveryMode)
{
    SetActiveColorSpace(kLinearColorSpace);
    settings->SetAmbientSkyColor(kSky);
    settings->SetAmbientEquatorColor(kEquator);
    settings->SetAmbientGroundColor(kGround);
    settings->SetAmbientIntensity(0.5f);
    SphericalHarmonicsL2 stored;
    for (int i = 0; i < 27; ++i)
        stored.sh[i] = 0.1f * (i + 1);
    // This is the stored probe, kept apart from the one used for rendering. UpdateAmbientProbe
    // derives the rendering probe and leaves the stored one alone, which is why custom mode can
    // still return it further down.
    settings->SetAmbientProbe(stored);

    // Without a skybox material, skybox mode falls back to the plain sky colour. The intensity of
    // 0.5 does not enter into it, here or in flat mode.
    SphericalHarmonicsL2 flat = ZeroProbe();
    flat.AddAmbient(ToLinear(kSky));
    settings->SetAmbientMode(kAmbientSkybox);
    settings->UpdateAmbientProbe();
    ExpectProbeNear(flat, settings->GetAmbientProbeForRendering());

    GiveSkybox();
    settings->UpdateAmbientProbe();
    SphericalHarmonicsL2 weighted = ZeroProbe();
    // With a skybox the stored probe is used, weighted by the intensity. In linear space the
    // weight is converted first, so it is not simply 0.5.
    weighted.AddWeighted(stored, GammaToLinearSpace(0.5f));
    ExpectProbeNear(weighted, settings->GetAmbientProbeForRendering());

    settings->SetAmbientMode(kAmbientFlat);
    settings->UpdateAmbientProbe();
    ExpectProbeNear(flat, settings->GetAmbientProbeForRendering());

    // Custom mode takes the stored probe as it is, without the intensity weight, so exact equality
    // is expected.
    settings->SetAmbientMode(kAmbientCustom);
    settings->UpdateAmbientProbe();
    EXPECT_EQ(stored, settings->GetAmbientProbeForRendering());

    const SphericalHarmonicsL2 cube = TrilightCubeProbe(ToLinear(kSky), ToLinear(kEquator), ToLinear(kGround));
    for (AmbientMode mode : {kAmbientTrilight, kAmbientTrilightOld})
    {
        settings->SetAmbientMode(mode);
        settings->UpdateAmbientProbe();
        ExpectProbeNear(cube, settings->GetAmbientProbeForRendering());
    }

    // The mode is still kAmbientTrilightOld from the loop above. The flag replaces the cube
    // projection with a sum: equator from all around, plus a light from above and one from below
    // carrying the difference to sky and ground. A difference may be negative, as in the red
    // channel of the ground, and then takes light away.
    settings->SetUseRadianceAmbientProbe(true);
    SphericalHarmonicsL2 radiance = ZeroProbe();
    const ColorRGBAf sky = ToLinear(kSky), equator = ToLinear(kEquator), ground = ToLinear(kGround);
    radiance.AddAmbient(equator);
    radiance.AddDirectionalLight(Vector3f(0, 1, 0), ColorRGBAf(sky.r - equator.r, sky.g - equator.g, sky.b - equator.b, 0.0f));
    radiance.AddDirectionalLight(Vector3f(0, -1, 0), ColorRGBAf(ground.r - equator.r, ground.g - equator.g, ground.b - equator.b, 0.0f));
    settings->UpdateAmbientProbe();
    ExpectProbeNear(radiance, settings->GetAmbientProbeForRendering());
}

TEST_F(RenderSettingsTest, TheTrilightCubeSaturatesAboveOneAndTheRadianceProbeDoesNot)
{
    settings->SetAmbientMode(kAmbientTrilight);
    settings->SetAmbientEquatorColor(kEquator);
    settings->SetAmbientGroundColor(kGround);
    // The cube faces hold 8-bit colour, so a sky of 3 is stored as 1 and both probes come out
    // equal. The radiance sum works in floats and keeps the extra brightness, which shows in the
    // constant term of the first channel.
    settings->SetAmbientSkyColor(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    settings->UpdateAmbientProbe();
    const SphericalHarmonicsL2 atOne = settings->GetAmbientProbeForRendering();
    settings->SetAmbientSkyColor(ColorRGBAf(3.0f, 3.0f, 3.0f, 1.0f));
    settings->UpdateAmbientProbe();
    ExpectProbeNear(atOne, settings->GetAmbientProbeForRendering());

    settings->SetUseRadianceAmbientProbe(true);
    settings->UpdateAmbientProbe();
    const SphericalHarmonicsL2 bright = settings->GetAmbientProbeForRendering();
    settings->SetAmbientSkyColor(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    settings->UpdateAmbientProbe();
    EXPECT_GT(bright.GetCoefficient(0, 0), settings->GetAmbientProbeForRendering().GetCoefficient(0, 0));
}

TEST_F(RenderSettingsTest, OnlyTheObjectInSlot21PushesItsSettings)
{
    // The two objects differ in mode so that the keyword tells them apart: FOG_EXP2 can only come
    // from the second object, which has the default mode with fog on.
    settings->SetUseFog(false);
    settings->SetFogMode(kFogExponential);
    RenderSettings* other = Make<RenderSettings>();
    other->Reset();
    other->SetUseFog(true);
    ASSERT_TRUE(KeywordOn("FOG_EXP2")) << "ApplyFog itself pushes for any object";
    // Clears the keyword raised by SetUseFog, so that finding it on again later means a new push
    // took place.
    GetGlobalShaderPassContext()->keywords = ShaderKeywordSet();

    // The slot is still empty, so all three calls must do nothing, including the last one, which
    // finds no active object to apply.
    other->ApplySettings();
    other->AwakeAfterLoad(kAwakeCreated);
    ApplyActiveRenderSettings();
    EXPECT_FALSE(KeywordOn("FOG_EXP2"));
    EXPECT_EQ(-1, GetGlobalShaderPassContext()->properties.FindVectorProperty(FastPropertyName("_LightDir")));
    EXPECT_EQ(nullptr, GetRenderSettings());

    SetManagerInSlot(kRenderSettingsSlot, other);
    other->AwakeAfterLoad(kAwakeLoadedFromDisk);
    EXPECT_FALSE(KeywordOn("FOG_EXP2")) << "only a newly created object applies itself on awake";
    other->AwakeAfterLoad(kAwakeCreated);
    EXPECT_TRUE(KeywordOn("FOG_EXP2"));
    EXPECT_EQ(other, GetRenderSettings());
    ExpectVector(Vector4f(0, 0, 1, 0), GlobalVector("_LightDir"), "_LightDir");
    ExpectVector(Vector4f(0, 0, 0, 1), GlobalVector("_LightPos"), "_LightPos");
    ExpectVector(Vector4f(0, 0, 0, 0), GlobalVector("velto_Lightmap_HDR"), "lightmap decode");

    GetGlobalShaderPassContext()->keywords = ShaderKeywordSet();
    // The handles are arbitrary. What gets applied is the object in the manager slot, not
    // something looked up from them.
    GetGlobalCallbacks().activeSceneChanged.Invoke(SceneHandle(1), SceneHandle(2));
    EXPECT_TRUE(KeywordOn("FOG_EXP2")) << "the active scene's settings are applied when it changes";
}

TEST_F(RenderSettingsTest, TheGraphicsHookMakesTheBuiltinTexturesWhichTheLightTexturesAndHaloUse)
{
    Seam<DefaultTextureIDServices>::ScopedOverride defaultTextureIDServicesSeam;
    Texture::InitializeClass();
    Texture2D::InitializeClass();
    // The hook creates textures that the fixture does not track. This list of what existed
    // beforehand lets the end of the test find the new ones by difference and delete them.
    dynamic_array<Object*> before;
    Object::FindAllObjectsOfType(TypeOf<Texture>(), before);
    ASSERT_EQ(GetBuiltinWhiteTexture(), nullptr);
    RenderSettings::InitializeClassGraphics();
    Texture2D* white = GetBuiltinWhiteTexture();
    ASSERT_NE(white, nullptr);
    ASSERT_NE(GetBuiltinAttenuationTexture(), nullptr);
    ASSERT_NE(GetBuiltinHaloTexture(), nullptr);
    // ApplySettings does nothing for an object outside the slot, so this must come first.
    MakeActive();
    settings->ApplySettings();
    const ShaderPropertySheet& sheet = GetGlobalShaderPassContext()->properties;
    // Returns -1 for a property that was never set, so a missing texture fails the comparison
    // instead of reading the sheet at a bad offset.
    auto boundID = [&sheet](const char* name)
    {
        const int32_t offset = sheet.FindTextureProperty(FastPropertyName(name));
        EXPECT_NE(offset, -1) << name;
        return offset >= 0 ? sheet.GetTextureRecordAtOffset(offset).textureID : -1;
    };
    EXPECT_EQ(boundID("_LightTexture0"), static_cast<int32_t>(white->GetTextureID().m_ID));
    EXPECT_EQ(boundID("_ShadowMapTexture"), static_cast<int32_t>(white->GetTextureID().m_ID));
    EXPECT_EQ(boundID("_LightTextureB0"), static_cast<int32_t>(GetBuiltinAttenuationTexture()->GetTextureID().m_ID));
    EXPECT_EQ(boundID("_HaloFalloff"), static_cast<int32_t>(GetBuiltinHaloTexture()->GetTextureID().m_ID));
    // The clean-up hook forgets them; TearDown runs it again, which is harmless.
    RenderSettings::CleanupClass();
    EXPECT_EQ(GetBuiltinWhiteTexture(), nullptr);
    // TearDown calls CleanupClass again, so the class is initialised once more to leave things as
    // SetUp did.
    RenderSettings::InitializeClass();
    // Cleared before the deletions below, so the service no longer refers to the textures that are
    // about to go.
    defaultTextureIDServicesSeam->textureID = nullptr;
    dynamic_array<Object*> after;
    Object::FindAllObjectsOfType(TypeOf<Texture>(), after);
    for (Object* object : after)
        if (std::find(before.begin(), before.end(), object) == before.end())
            Object::DeleteInstance(object);
    // The classes are cleaned up in the reverse of the order in which they were initialised, after
    // their last instances are gone.
    Texture2D::CleanupClass();
    Texture::CleanupClass();
}

// The hook is a plain function pointer and cannot capture test state, so its input and its answer
// pass through these statics.
int32_t s_SunLayerMask = 0;
Object* s_MainLight = nullptr;
Object* FindTestMainLight(bool onlyShadowed, int32_t layerMask)
{
    EXPECT_FALSE(onlyShadowed);
    s_SunLayerMask = layerMask;
    return s_MainLight;
}

TEST_F(RenderSettingsTest, WithoutASunTheMainDirectionalLightIsAsked)
{
    Seam<RenderSettingsServices>::ScopedOverride renderSettingsServicesSeam;
    EXPECT_EQ(nullptr, settings->GetSun(-1)) << "no lights module";
    // A material serves here because the result is only compared as an object pointer; the hook
    // hands back whatever is put in this static.
    s_MainLight = Make<Material>();
    renderSettingsServicesSeam->findMainDirectionalLight = &FindTestMainLight;
    EXPECT_EQ(s_MainLight, settings->GetSun(0x30));
    EXPECT_EQ(0x30, s_SunLayerMask);
    settings->SetSun(s_MainLight->GetInstanceID());
    EXPECT_EQ(s_MainLight, settings->GetSun(0x1)) << "an object that is no light is no sun";
}

// The address 1 is a marker that is never dereferenced. It tells "the hook was not called" apart
// from "the hook was called with a null texture", which is the expected result in the active case.
Texture* s_ReflectionTexture = reinterpret_cast<Texture*>(1);
float s_ReflectionIntensity = 0.0f;
void RecordDefaultReflection(Texture* cubemap, float intensity)
{
    s_ReflectionTexture = cubemap;
    s_ReflectionIntensity = intensity;
}

TEST_F(RenderSettingsTest, IndirectSpecularColourAndDefaultReflection)
{
    Seam<RenderSettingsServices>::ScopedOverride renderSettingsServicesSeam;
    SphericalHarmonicsL2 probe = ZeroProbe();
    // Sets the constant term of each channel, giving the expected colour: 0.5, 0.25 and 0.125
    // times the reflection intensity of 0.5 are 0.25, 0.125 and 0.0625. In gamma space those are
    // converted before being stored, in linear space they are kept, and alpha is not converted in
    // either.
    probe.GetCoefficient(0, 0) = 0.5f;
    probe.GetCoefficient(1, 0) = 0.25f;
    probe.GetCoefficient(2, 0) = 0.125f;
    settings->SetAmbientProbe(probe);
    settings->SetReflectionIntensity(0.5f);
    settings->UpdateIndirectSpecularColor();
    EXPECT_EQ(ColorRGBAf(0, 0, 0, 1), settings->GetIndirectSpecularColor()) << "no skybox";

    GiveSkybox();
    settings->UpdateIndirectSpecularColor();
    EXPECT_EQ(ColorRGBAf(LinearToGammaSpace(0.25f), LinearToGammaSpace(0.125f), LinearToGammaSpace(0.0625f), 0.5f),
              settings->GetIndirectSpecularColor());
    SetActiveColorSpace(kLinearColorSpace);
    settings->UpdateIndirectSpecularColor();
    EXPECT_EQ(ColorRGBAf(0.25f, 0.125f, 0.0625f, 0.5f), settings->GetIndirectSpecularColor());

    renderSettingsServicesSeam->setDefaultReflection = &RecordDefaultReflection;
    settings->ApplyDefaultReflection();
    EXPECT_EQ(reinterpret_cast<Texture*>(1), s_ReflectionTexture) << "only the active object";
    MakeActive();
    settings->ApplyDefaultReflection();
    EXPECT_EQ(nullptr, s_ReflectionTexture);
    EXPECT_EQ(0.5f, s_ReflectionIntensity);
}

TEST_F(RenderSettingsTest, AmbientGlobalsAreLinearisedButTheSpecularColourIsNot)
{
    SetActiveColorSpace(kLinearColorSpace);
    settings->SetAmbientSkyColor(kSky);
    settings->SetAmbientEquatorColor(kEquator);
    settings->SetAmbientGroundColor(kGround);
    settings->SetSubtractiveShadowColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 0.75f));
    settings->SetupAmbientShaderGlobals();
    const ColorRGBAf sky = ToLinear(kSky);
    // The light model colour is half the linear sky colour in all four channels, so its alpha is
    // 0.5 where the sky vector has 1.
    ExpectVector(Vector4f(sky.r * 0.5f, sky.g * 0.5f, sky.b * 0.5f, 0.5f), Builtin("glstate_lightmodel_ambient"), "light model");
    ExpectVector(Vector4f(sky.r, sky.g, sky.b, 1.0f), Builtin("velto_AmbientSky"), "sky");
    const ColorRGBAf ground = ToLinear(kGround);
    ExpectVector(Vector4f(ground.r, ground.g, ground.b, 1.0f), Builtin("velto_AmbientGround"), "ground");
    ExpectVector(Vector4f(0, 0, 0, 1), Builtin("velto_IndirectSpecColor"), "specular as stored");
    ExpectVector(Vector4f(GammaToLinearSpace(0.5f), GammaToLinearSpace(0.5f), GammaToLinearSpace(0.5f), 0.75f),
                 Builtin("velto_ShadowColor"), "shadow");
}

std::vector<std::string> s_HaloEvents;
// Records the order of calls rather than drawing. Both methods write to one shared list, so the
// interleaving of halos and flares across lights can be checked.
class HaloLight : public LightListEntry
{
public:
    Transform* GetLightTransform() const override { return nullptr; }
    void UpdateHalo() override { s_HaloEvents.push_back("halo"); }
    void UpdateFlare() override { s_HaloEvents.push_back("flare"); }
};

TEST_F(RenderSettingsTest, HalosAndFlaresOfEveryListedLight)
{
    HaloLight a, b;
    GetLightManager()->AddLight(a);
    GetLightManager()->AddLight(b);
    s_HaloEvents.clear();
    // With 0 each light gets its halo and then its flare before the next light's turn. With 1 the
    // call refreshes halos alone, and with 2 flares alone, hence the grouped order below.
    settings->RefreshLightHalosAndFlares(0);
    EXPECT_EQ((std::vector<std::string>{"halo", "flare", "halo", "flare"}), s_HaloEvents);
    s_HaloEvents.clear();
    settings->RefreshLightHalosAndFlares(1);
    settings->RefreshLightHalosAndFlares(2);
    EXPECT_EQ((std::vector<std::string>{"halo", "halo", "flare", "flare"}), s_HaloEvents);
    // The manager refers to lights that live on this function's stack, so they must be taken off
    // its list before the test returns.
    GetLightManager()->RemoveLight(a);
    GetLightManager()->RemoveLight(b);
}

// Needs no fixture, as the function works from its arguments alone. 0.5 * 2.0 is 1, so the amount
// is 1 - exp(-1), about 0.632, and a density of 0 gives 0. Both outputs start at values that
// differ from the expected ones, which shows that they are written.
TEST(RenderSettingsFog, Exp2FogAmount)
{
    float amount = -1.0f, one = 0.0f;
    CalculateExp2FogAmount(0.5f, 2.0f, amount, one);
    EXPECT_FLOAT_EQ(1.0f - std::exp(-1.0f), amount);
    EXPECT_EQ(1.0f, one);
    CalculateExp2FogAmount(0.0f, 100.0f, amount, one);
    EXPECT_EQ(0.0f, amount);
}
} // namespace
