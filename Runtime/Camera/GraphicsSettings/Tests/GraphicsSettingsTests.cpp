/*
 * Checks GraphicsSettings from the outside: its defaults, stored bytes, type tree, versioned
 * reads, pointer remapping, shader checks and service hooks. Most tests use one fixture, which
 * builds a settings object on top of the material fixture, starts a light manager and puts the
 * graphics caps' active tier back afterwards. Stored data reaches the object by two routes: a
 * small struct that can leave fields out, read through SafeReadInto, and the object's own binary
 * form, read through StreamBinaryReader. Engine parts outside the settings are replaced by lambdas
 * placed in an overridden GraphicsSettingsServices, so a test sees which hook ran and with what.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Camera/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Camera/LightManager/LightManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReader.h"
#include "Runtime/Serialize/StreamBinaryReader.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Shaders/Material/Tests/MaterialTestSupport.h"
#include "Runtime/Shaders/ShaderProgramData.h"

namespace
{
// A light as the light manager lists it, counting the colour updates.
class CountingGraphicsLight final : public LightListEntry
{
public:
    Transform* GetLightTransform() const override { return nullptr; }
    // Stores the argument rather than a bare count, so a test can check both how often a light was
    // updated and which linear flag it was given.
    void UpdateFinalColor(bool linearIntensity) override { updates.push_back(linearIntensity); }
    std::vector<bool> updates;
};

// Stored graphics settings of some version holding only the light switches
// it is given.
struct StoredGraphicsSettings
{
    // The same version the type tree test expects of GraphicsSettings, so by default the data
    // reads as current; a test lowers it to get the older-version handling.
    int version = 12;
    bool writeLinear = false;
    bool linear = false;
    bool writeTemperature = false;
    bool temperature = false;

    static const char* GetTypeString() { return "GraphicsSettings"; }
    // A switch whose write flag is off is left out of the data altogether, which is different from
    // storing false: the reader then finds no such field and has to decide what the setting
    // becomes.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        if (writeLinear)
            transfer.Transfer(linear, "m_LightsUseLinearIntensity");
        if (writeTemperature)
            transfer.Transfer(temperature, "m_LightsUseColorTemperature");
    }
};

// At file scope because the lambdas installed as services capture nothing and still need somewhere
// to record their calls.
std::vector<int> s_GraphicsManagerHookCalls;

// The record of a class the settings point at whose code this test does not
// link: enough for its pointers' type name.
template <class T> void RegisterGraphicsSettingsTestRecord(const char* name, int32_t persistentTypeID, const Type* base)
{
    TypeRegistrationDesc desc;
    desc.type = MutableTypeOf<T>();
    desc.init.base = base;
    desc.init.className = name;
    desc.init.classNamespace = "";
    desc.init.moduleName = "Core";
    desc.init.persistentTypeID = persistentTypeID;
    RegisterEngineType(desc);
}

// Gives each test a fresh GraphicsSettings in a fresh manager context, with a running light
// manager. SetUp builds on MaterialTest::SetUp, and TearDown undoes its own work before it calls
// the base.
class GraphicsSettingsTest : public MaterialTest
{
    // As a member it is constructed before SetUp and destroyed after TearDown, so the services
    // stay overridden through both.
    Seam<GraphicsSettingsServices>::ScopedOverride m_GraphicsSettingsServicesSeam;

protected:
    void SetUp() override
    {
        MaterialTest::SetUp();
        // A function-local static, so the registration runs once per process however many tests
        // use the fixture. Both classes are described before InitializeTypeRegistry(), and all of
        // it happens before the first settings object is created.
        static const bool registered = []
        {
            VELTO_ENSURE_CLASS_FOR_TESTS(GraphicsSettings, "Core");
            // The custom render pipeline reference is typed as a pointer to this class, and the
            // type tree test expects the name PPtr<MonoBehaviour>, which needs a record to take
            // the name from.
            RegisterGraphicsSettingsTestRecord<MonoBehaviour>("MonoBehaviour", 114, TypeOf<Behaviour>());
            InitializeTypeRegistry();
            return true;
        }();
        (void)registered;
        // The context is set up before the object is created; the defaults test expects
        // GetGraphicsSettings() to return this object without a further registration step.
        InitializeManagerContext();
        LightManager::Initialize();
        // The tier lives in the shared graphics caps and one test changes it, so it is saved here
        // and put back in TearDown.
        m_SavedTier = GetGraphicsCaps().activeTier;
        settings = CreateObjectFromCode<GraphicsSettings>();
        created.insert(created.begin(), settings);
    }
    void TearDown() override
    {
        // The manager was given references to these lights. They are taken out while the manager
        // still exists, and before the fixture's vector destroys them.
        for (const std::unique_ptr<CountingGraphicsLight>& light : lights)
            GetLightManager()->RemoveLight(*light);
        LightManager::Cleanup();
        GetGraphicsCaps().activeTier = m_SavedTier;
        MaterialTest::TearDown();
        InitializeManagerContext();
    }
    void ListLights(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            // Held by pointer so that a light's address stays the same when the vector grows; the
            // manager keeps working with the reference it was given.
            lights.push_back(std::make_unique<CountingGraphicsLight>());
            GetLightManager()->AddLight(*lights.back());
        }
    }
    // Feeds the reduced struct to the settings as if it were stored data, so that absent fields
    // and older versions can be tried.
    void ReadStored(StoredGraphicsSettings& stored) { SafeReadInto(stored, *settings); }
    // The settings' own binary form, produced by the same write dispatch that serialisation uses.
    std::vector<uint8_t> Written()
    {
        return WriteBinaryWith([this](StreamBinaryWriter& writer) { settings->DispatchTransferWrite(writer); });
    }

    GraphicsSettings* settings = nullptr;
    std::vector<std::unique_ptr<CountingGraphicsLight>> lights;
    int32_t m_SavedTier = 0;
};

// The loop body checks the defaults first and spoils them afterwards. Pass 0 therefore tests the
// constructed state, and pass 1 tests what Reset() and ResetExtra() restored.
TEST_F(GraphicsSettingsTest, DefaultsAtConstructionAndAfterReset)
{
    for (int pass = 0; pass < 2; ++pass)
    {
        for (int type = 0; type < kBuiltinShaderTypeCount; ++type)
        {
            EXPECT_EQ(BuiltinShaderSettings::kModeBuiltin, settings->GetBuiltinShaderSettings(type).mode) << type;
            EXPECT_TRUE(settings->GetBuiltinShaderSettings(type).shader.IsNull()) << type;
        }
        for (int tier = 0; tier < GraphicsSettings::kTierCount; ++tier)
        {
            const TierGraphicsSettings& record = settings->GetTierSettingsAt(tier);
            EXPECT_EQ(0, record.renderingPath + record.hdrMode + record.realtimeGICPUUsage);
            EXPECT_FALSE(record.useCascadedShadowMaps || record.prefer32BitShadowMaps || record.enableLPPV || record.useHDR);
        }
        EXPECT_TRUE(settings->GetPreloadedShaders().empty());
        EXPECT_EQ(0, settings->GetTransparencySortMode());
        EXPECT_EQ(Vector3f(0.0f, 0.0f, 1.0f), settings->GetTransparencySortAxis());
        EXPECT_FALSE(settings->GetLightsUseLinearIntensity());
        EXPECT_FALSE(settings->GetLightsUseColorTemperature());
        EXPECT_FALSE(settings->GetLogWhenShaderIsCompiled());
        EXPECT_EQ(kInstanceIDNone, settings->GetSpritesDefaultMaterial());
        EXPECT_EQ(kInstanceIDNone, settings->GetCustomRenderPipeline());

        // Reset puts back what a script or a read changed.
        for (int type = 0; type < kBuiltinShaderTypeCount; ++type)
            settings->GetBuiltinShaderSettings(type).mode = 0;
        settings->GetTierSettingsAt(1).useHDR = true;
        settings->GetPreloadedShaders().push_back({PPtr<Object>::FromInstanceID(5)});
        settings->SetTransparencySortMode(2);
        settings->SetTransparencySortAxis(Vector3f(1.0f, 0.0f, 0.0f));
        settings->SetLightsUseLinearIntensity(true);
        settings->SetLightsUseColorTemperature(true);
        settings->SetLogWhenShaderIsCompiled(true);
        // The two calls are tested as a pair: the second pass shows that together they restore the
        // defaults, not which of them restores which field.
        settings->Reset();
        settings->ResetExtra();
    }
    EXPECT_EQ(settings, GetGraphicsSettings());
}

// Lays out the expected bytes by hand, so that a change in field order, width or padding shows up
// even if the writer and the reader change together. The same bytes are then read into a second
// object.
TEST_F(GraphicsSettingsTest, BinaryFormAgainstAHandLaidFixture)
{
    // Type index -> mode and shader id, so that every record is told apart.
    for (int type = 0; type < kBuiltinShaderTypeCount; ++type)
    {
        settings->GetBuiltinShaderSettings(type).mode = 10 + type;
        settings->GetBuiltinShaderSettings(type).shader = PPtr<Shader>::FromInstanceID(100 + type);
    }
    settings->GetAlwaysIncludedShaders().push_back(PPtr<Shader>::FromInstanceID(200));
    settings->SetSpritesDefaultMaterial(300);
    settings->SetCustomRenderPipeline(400);
    settings->SetTransparencySortMode(1);
    settings->SetTransparencySortAxis(Vector3f(0.5f, 0.25f, 2.0f));
    TierGraphicsSettings& tier2 = settings->GetTierSettingsAt(1);
    tier2.renderingPath = 3;
    tier2.hdrMode = 2;
    tier2.realtimeGICPUUsage = 25;
    tier2.prefer32BitShadowMaps = true;
    tier2.useHDR = true;
    PlatformShaderDefines defines;
    defines.shaderPlatform = 9;
    defines.definesPerTier[0] = 0x11;
    defines.definesPerTier[1] = 0x22;
    // The top bit is set so that a sign or width mistake in the round trip would alter the value;
    // it is compared again after the read.
    defines.definesPerTier[2] = 0x80000033u;
    settings->GetShaderDefinesPerShaderCompiler().push_back(defines);
    settings->SetLightsUseColorTemperature(true);
    settings->SetLogWhenShaderIsCompiled(true);

    ByteWriter expected;
    // Stored order: deferred, reflections, screen-space shadows, legacy
    // deferred, depth-normals, motion vectors, halo, lens flare; each mode
    // then the pointer (id, path 0).
    for (int type : {0, 1, 3, 2, 4, 5, 6, 7})
        expected.Put<int32_t>(10 + type).Put<int32_t>(100 + type).Put<int64_t>(0);
    // An array is its element count followed by the elements: here one pointer, with id 200 and
    // path 0.
    expected.Put<int32_t>(1).Put<int32_t>(200).Put<int64_t>(0);
    // The preloaded shaders are empty, so their count of zero is all that is stored.
    expected.Put<int32_t>(0);
    // The sprite material and the pipeline are set as plain instance ids but stored as full
    // pointers, an id and then a 64-bit path.
    expected.Put<int32_t>(300).Put<int64_t>(0);
    expected.Put<int32_t>(400).Put<int64_t>(0);
    expected.Put<int32_t>(1).Put<float>(0.5f).Put<float>(0.25f).Put<float>(2.0f);
    // A tier record is three 32-bit integers and four one-byte switches, 16 bytes, so it ends on a
    // 4-byte boundary without padding. Tiers 1 and 3 keep their defaults; in tier 2 the second and
    // fourth switch bytes are prefer32BitShadowMaps and useHDR.
    expected.Put<int32_t>(0).Put<int32_t>(0).Put<int32_t>(0).Put<uint8_t>(0).Put<uint8_t>(0).Put<uint8_t>(0).Put<uint8_t>(0);
    expected.Put<int32_t>(3).Put<int32_t>(2).Put<int32_t>(25).Put<uint8_t>(0).Put<uint8_t>(1).Put<uint8_t>(0).Put<uint8_t>(1);
    expected.Put<int32_t>(0).Put<int32_t>(0).Put<int32_t>(0).Put<uint8_t>(0).Put<uint8_t>(0).Put<uint8_t>(0).Put<uint8_t>(0);
    expected.Put<int32_t>(1).Put<int32_t>(9);
    // The bits of each tier are stored as an array of 32-bit words, so a word count of 1 precedes
    // each value.
    expected.Put<int32_t>(1).Put<uint32_t>(0x11).Put<int32_t>(1).Put<uint32_t>(0x22).Put<int32_t>(1).Put<uint32_t>(0x80000033u);
    // The last three switches take one byte each with no padding after them. The form is therefore
    // 271 bytes long: 268 up to this point, plus 3.
    expected.Put<uint8_t>(0).Put<uint8_t>(1).Put<uint8_t>(1);
    const std::vector<uint8_t> bytes = Written();
    EXPECT_EQ(expected.Bytes(), bytes);

    // And back, through the binary reader, into a fresh object.
    GraphicsSettings* read = CreateObjectFromCode<GraphicsSettings>();
    // Added to the created list like the fixture's own object, so that it is handed to the same
    // clean-up.
    created.push_back(read);
    BytesCache cache(bytes);
    StreamBinaryReader reader(kNoTransferFlags);
    reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
    read->DispatchTransferRead(reader);
    for (int type = 0; type < kBuiltinShaderTypeCount; ++type)
    {
        EXPECT_EQ(10 + type, read->GetBuiltinShaderSettings(type).mode) << type;
        EXPECT_EQ(100 + type, read->GetBuiltinShaderSettings(type).shader.GetInstanceID()) << type;
    }
    EXPECT_EQ(25, read->GetTierSettingsAt(1).realtimeGICPUUsage);
    ASSERT_EQ(1u, read->GetShaderDefinesPerShaderCompiler().size());
    EXPECT_EQ(0x80000033u, read->GetShaderDefinesPerShaderCompiler()[0].definesPerTier[2]);
    EXPECT_TRUE(read->GetLightsUseColorTemperature());
    EXPECT_TRUE(read->GetLogWhenShaderIsCompiled());
    EXPECT_EQ(400, read->GetCustomRenderPipeline());
}

// Checks the description of the stored form instead of its bytes: names and their order, type
// strings, sizes and alignment flags. The binary fixture covers the same layout from the data
// side.
TEST_F(GraphicsSettingsTest, TypeTreeNamesFlagsAndSizes)
{
    TypeTree tree;
    GenerateTypeTree(*settings, tree, kNoTransferFlags);
    EXPECT_EQ(12, tree.Root().Version());
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().FirstChild(); child; child = child.Next())
        names.push_back(child.Name());
    // The order is the stored order, so it has to agree with the hand-laid bytes; again
    // m_ScreenSpaceShadows precedes m_LegacyDeferred.
    const std::vector<std::string> expected = {
        "m_Deferred",           "m_DeferredReflections",  "m_ScreenSpaceShadows",     "m_LegacyDeferred",         "m_DepthNormals",
        "m_MotionVectors",      "m_LightHalo",            "m_LensFlare",              "m_AlwaysIncludedShaders",  "m_PreloadedShaders",
        "m_SpritesDefaultMaterial", "m_CustomRenderPipeline", "m_TransparencySortMode", "m_TransparencySortAxis",   "m_TierSettings_Tier1",
        "m_TierSettings_Tier2", "m_TierSettings_Tier3",   "m_ShaderDefinesPerShaderCompiler", "m_LightsUseLinearIntensity",
        "m_LightsUseColorTemperature", "m_LogWhenShaderIsCompiled"};
    ASSERT_EQ(expected, names);

    // Finds a direct child by name, without descending. If no child matches, it returns a
    // default-constructed iterator.
    auto childNamed = [](TypeTreeIterator parent, const char* name)
    {
        for (TypeTreeIterator child = parent.FirstChild(); child; child = child.Next())
            if (std::string(child.Name()) == name)
                return child;
        return TypeTreeIterator();
    };
    const TypeTreeIterator root = tree.Root();
    const TypeTreeIterator deferred = childNamed(root, "m_Deferred");
    EXPECT_STREQ("BuiltinShaderSettings", deferred.Type());
    EXPECT_STREQ("m_Mode", deferred.FirstChild().Name());
    EXPECT_EQ(4, deferred.FirstChild().ByteSize());
    EXPECT_STREQ("PPtr<Shader>", deferred.FirstChild().Next().Type());
    // In memory the list holds PPtr<Object>, yet the tree has to name the collection type. An
    // array's element node is called "data" and sits under the array node, hence the FirstChild()
    // step.
    EXPECT_STREQ("PPtr<ShaderVariantCollection>", childNamed(childNamed(root, "m_PreloadedShaders").FirstChild(), "data").Type());
    // The accessors deal in a bare instance id, but the stored field is described as a typed
    // pointer.
    EXPECT_STREQ("PPtr<MonoBehaviour>", childNamed(root, "m_CustomRenderPipeline").Type());
    EXPECT_NE(0u, childNamed(root, "m_TransparencySortAxis").MetaFlags() & kTransferUsingFlowMappingStyle);
    // The alignment flag sits on the last switch of the tier record, so the padding rule applies
    // after all four bytes and not between them.
    EXPECT_NE(0u, childNamed(childNamed(root, "m_TierSettings_Tier1"), "useHDR").MetaFlags() & kAlignBytesFlag);
    EXPECT_EQ(1, childNamed(root, "m_LogWhenShaderIsCompiled").ByteSize());
    // No alignment flag on the final field, in line with the binary form ending on an odd length.
    EXPECT_EQ(0u, childNamed(root, "m_LogWhenShaderIsCompiled").MetaFlags() & kAlignBytesFlag);

    const TypeTreeIterator record = childNamed(childNamed(root, "m_ShaderDefinesPerShaderCompiler").FirstChild(), "data");
    EXPECT_STREQ("PlatformShaderDefines", record.Type());
    EXPECT_EQ(4, childNamed(record, "shaderPlatform").ByteSize());
    // The bitset is described as an array of unsigned int, which is where the word count before
    // each tier's value in the binary fixture comes from.
    const TypeTreeIterator bits = childNamed(record, "defines_Tier2");
    EXPECT_STREQ("fixed_bitset", bits.Type());
    EXPECT_STREQ("Array", bits.FirstChild().Name());
    EXPECT_STREQ("unsigned int", childNamed(bits.FirstChild(), "data").Type());
}

// Data of version 10 turns both switches off even though it holds neither field, whereas version
// 12 data without them keeps the current values. The lights are not told.
TEST_F(GraphicsSettingsTest, Version10DataClearsBothLightSwitchesWithoutALightUpdate)
{
    // The lights are listed before the setters run and their records are not cleared afterwards,
    // so the empty lists expected below also show that the setters themselves update no light.
    ListLights(2);
    settings->SetLightsUseLinearIntensity(true);
    settings->SetLightsUseColorTemperature(true);
    StoredGraphicsSettings stored;
    stored.version = 10;
    ReadStored(stored);
    EXPECT_FALSE(settings->GetLightsUseLinearIntensity());
    EXPECT_FALSE(settings->GetLightsUseColorTemperature());
    for (const std::unique_ptr<CountingGraphicsLight>& light : lights)
        EXPECT_TRUE(light->updates.empty());
}

// Each case starts from linear on and temperature off, reads data holding some of the switches,
// and compares both the resulting values and the exact updates each light received.
TEST_F(GraphicsSettingsTest, AChangedLightSwitchUpdatesEveryLightOnce)
{
    ListLights(3);
    struct Case
    {
        const char* what;
        bool writeLinear, linear, writeTemperature, temperature;
        std::vector<bool> updates;
    };
    // The last column holds one entry per switch that changed, and its value is the linear flag
    // after the read. With both new, linear goes from true to false and temperature from false to
    // true, so each light gets two updates and both carry false.
    const Case cases[] = {
        {"absent switches keep their values", false, false, false, false, {}},
        {"the same linear value", true, true, false, false, {}},
        {"a new linear value", true, false, false, false, {false}},
        {"a new temperature value passes the linear one", false, false, true, true, {true}},
        {"both new", true, false, true, true, {false, false}},
    };
    for (const Case& c : cases)
    {
        // Restores the starting values, since the previous case may have changed them, and then
        // drops the updates recorded so far.
        settings->SetLightsUseLinearIntensity(true);
        settings->SetLightsUseColorTemperature(false);
        for (const std::unique_ptr<CountingGraphicsLight>& light : lights)
            light->updates.clear();
        StoredGraphicsSettings stored;
        stored.writeLinear = c.writeLinear;
        stored.linear = c.linear;
        stored.writeTemperature = c.writeTemperature;
        stored.temperature = c.temperature;
        ReadStored(stored);
        // An absent switch should keep its starting value: true for linear, and false for
        // temperature on the next line, which is why that one reduces to a plain "and".
        EXPECT_EQ(c.writeLinear ? c.linear : true, settings->GetLightsUseLinearIntensity()) << c.what;
        EXPECT_EQ(c.writeTemperature && c.temperature, settings->GetLightsUseColorTemperature()) << c.what;
        for (const std::unique_ptr<CountingGraphicsLight>& light : lights)
            EXPECT_EQ(c.updates, light->updates) << c.what;
    }
}

// Covers the change detection on the StreamBinaryReader route. The bytes hold linear on, while the
// fresh object starts with it off.
TEST_F(GraphicsSettingsTest, TheBinaryReadDetectsLightSwitchChangesToo)
{
    settings->SetLightsUseLinearIntensity(true);
    const std::vector<uint8_t> bytes = Written();
    // Listed after the setter and the write, so the light records nothing but what the reads below
    // cause.
    ListLights(1);
    GraphicsSettings* read = CreateObjectFromCode<GraphicsSettings>();
    created.push_back(read);
    // Round 0 turns the switch from false to true and gives one update with true; round 1 reads
    // the same bytes into the same object and finds nothing changed.
    for (int round = 0; round < 2; ++round)
    {
        BytesCache cache(bytes);
        StreamBinaryReader reader(kNoTransferFlags);
        reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
        read->DispatchTransferRead(reader);
    }
    // Only the first read changed the switch.
    EXPECT_EQ(std::vector<bool>{true}, lights[0]->updates);
}

TEST_F(GraphicsSettingsTest, BuiltinTypesTiersAndTheSpriteMaterial)
{
    // A second override inside the fixture's own, so the hooks set below last no longer than this
    // test body.
    Seam<GraphicsSettingsServices>::ScopedOverride graphicsSettingsServicesSeam;
    for (int type = 0; type < kBuiltinShaderTypeCount; ++type)
        settings->GetBuiltinShaderSettings(type).mode = 10 + type;
    // Indices outside the eight types, above or below, resolve to the deferred entry. Comparing
    // addresses shows it is the same record and not an equal copy.
    EXPECT_EQ(&settings->GetBuiltinShaderSettings(kBuiltinShaderDeferred), &settings->GetBuiltinShaderSettings(9));
    EXPECT_EQ(&settings->GetBuiltinShaderSettings(kBuiltinShaderDeferred), &settings->GetBuiltinShaderSettings(-1));

    for (int tier = 0; tier < GraphicsSettings::kTierCount; ++tier)
        settings->GetTierSettingsAt(tier).renderingPath = 20 + tier;
    for (int tier = 0; tier < GraphicsSettings::kTierCount; ++tier)
    {
        // GetTierSettings() takes no index and is expected to follow the active tier of the
        // graphics caps at the time of the call.
        GetGraphicsCaps().activeTier = tier;
        EXPECT_EQ(20 + tier, settings->GetTierSettings().renderingPath) << tier;
    }

    settings->SetSpritesDefaultMaterial(77);
    // With a sprite material of 77 set, kind 1 still gives none; kind 0 is the one that yields it.
    EXPECT_EQ(kInstanceIDNone, settings->GetDefaultSpriteMaterial(1));
    EXPECT_EQ(77, settings->GetDefaultSpriteMaterial(0));
    // The pipeline's material takes precedence over the settings' own. The hook answers 88 for
    // kind 7 alone, so the result also proves which kind the settings ask for.
    graphicsSettingsServicesSeam->getRenderPipelineDefaultMaterial = [](int kind) { return kind == 7 ? 88 : 0; };
    EXPECT_EQ(88, settings->GetDefaultSpriteMaterial(0));
    // A pipeline that offers no material falls back to 77 again.
    graphicsSettingsServicesSeam->getRenderPipelineDefaultMaterial = [](int) { return kInstanceIDNone; };
    EXPECT_EQ(77, settings->GetDefaultSpriteMaterial(0));
}

TEST(GraphicsSettingsRealtimeGI, WorkerCountFollowsTheUsagePercent)
{
    struct Case
    {
        int requested, usage, workers;
    };
    // The count is the requested workers times the percentage, rounded down and kept between 1 and
    // the requested number: 8 at 25% is 2, 3 at 50% is 1.5 and so 1, 150% stays at 8 and -5% gives
    // 1. Zero requested workers still give 1.
    const Case cases[] = {{8, 25, 2}, {8, 0, 1}, {8, 100, 8}, {8, 150, 8}, {8, -5, 1}, {3, 50, 1}, {0, 50, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(c.workers, CalculateRealtimeGIWorkerCount(c.requested, c.usage)) << c.requested << " at " << c.usage << "%";
}

// Records the ids the remap transfer visits and answers with a changed id, which shows both the
// visiting order and whether the answer is stored.
TEST_F(GraphicsSettingsTest, RemapVisitsEveryReferenceAndWritesBackOnlyWhenAsked)
{
    for (int type = 0; type < kBuiltinShaderTypeCount; ++type)
        settings->GetBuiltinShaderSettings(type).shader = PPtr<Shader>::FromInstanceID(100 + type);
    settings->GetAlwaysIncludedShaders().push_back(PPtr<Shader>::FromInstanceID(200));
    settings->GetPreloadedShaders().push_back({PPtr<Object>::FromInstanceID(210)});
    settings->SetSpritesDefaultMaterial(300);
    settings->SetCustomRenderPipeline(400);
    class Recording final : public GenerateIDFunctor
    {
    public:
        int32_t GenerateInstanceID(int32_t instanceID, FieldMetaFlags) override
        {
            seen.push_back(instanceID);
            // Adding 1000 makes a written-back id easy to tell from the original: 300 becomes
            // 1300.
            return instanceID + 1000;
        }
        std::vector<int32_t> seen;
    };
    // The pass without write-back has to come first. It leaves the ids alone, so the second pass
    // can expect the same list; the other way round it would see ids already raised by 1000.
    for (bool writeBack : {false, true})
    {
        Recording functor;
        PPtrRemapTransfer remap(kNoTransferFlags, writeBack);
        remap.SetGenerateIDFunctor(&functor);
        settings->DispatchTransferRemapPPtrs(remap);
        // The stored order again, with 103 before 102, then the always-included shader, the
        // preloaded entry, the sprite material and the pipeline.
        EXPECT_EQ((std::vector<int32_t>{100, 101, 103, 102, 104, 105, 106, 107, 200, 210, 300, 400}), functor.seen);
        EXPECT_EQ(writeBack ? 1300 : 300, settings->GetSpritesDefaultMaterial());
    }
}

// Selection goes by matching the platform number, and a selection already made survives when the
// list no longer has a match.
TEST_F(GraphicsSettingsTest, PlatformDefinesOfTheDevicePlatformAreSelectedAndKeptWhenAbsent)
{
    const int32_t platform = GetShaderCompilerPlatform(kGfxRendererNull);
    PlatformShaderDefines other;
    other.shaderPlatform = platform + 1;
    other.definesPerTier[0] = 1;
    PlatformShaderDefines own;
    own.shaderPlatform = platform;
    own.definesPerTier[1] = 0xABCu;
    // The foreign record goes in first, so taking the first entry instead of the matching one
    // would fail.
    settings->GetShaderDefinesPerShaderCompiler().push_back(other);
    settings->GetShaderDefinesPerShaderCompiler().push_back(own);
    settings->SelectPlatformShaderDefines();
    EXPECT_EQ(platform, settings->GetCurrentPlatformShaderDefines().shaderPlatform);
    EXPECT_EQ(0xABCu, settings->GetCurrentPlatformShaderDefines().definesPerTier[1]);

    // Emptying the list also destroys the record chosen before. The value expected below must
    // therefore be held apart from the list's storage.
    settings->GetShaderDefinesPerShaderCompiler().clear();
    settings->GetShaderDefinesPerShaderCompiler().push_back(other);
    settings->SelectPlatformShaderDefines();
    EXPECT_EQ(0xABCu, settings->GetCurrentPlatformShaderDefines().definesPerTier[1]);
}

TEST_F(GraphicsSettingsTest, CustomRenderPathShaderPassesAndMaterialCache)
{
    // Absorbs whatever building the shaders logs. The second capture starts after that, so its
    // count covers the checks alone.
    LogCapture quietBuilds;
    Shader* onePass = BuildShader(MakeParsedShader("Test/OnePass", {MakeSubShader({MakePass("A", nullptr)})}));
    Shader* twoPass = BuildShader(MakeParsedShader("Test/TwoPass", {MakeSubShader({MakePass("A", nullptr), MakePass("B", nullptr)})}));
    Shader* noSubShader = BuildShader(MakeParsedShader("Test/Empty", {}));
    LogCapture log;

    // An unresolved reference: nothing, quietly.
    Material* cache = nullptr;
    EXPECT_EQ(nullptr, CheckCustomRenderPathShader(PPtr<Shader>::FromInstanceID(123456), cache, 1));
    EXPECT_EQ(nullptr, cache);
    EXPECT_EQ(0u, log.Count());

    // Too few passes, or no sub-shader: the error names the shader, the cache
    // stays as it was.
    for (Shader* shader : {onePass, noSubShader})
    {
        EXPECT_EQ(nullptr, CheckCustomRenderPathShader(PPtr<Shader>(shader), cache, 2));
        EXPECT_EQ(nullptr, cache);
    }
    // Repeats the failing check with a filled cache: the material has to stay in place and keep
    // its one-pass shader.
    Material* held = NewMaterial(onePass);
    cache = held;
    EXPECT_EQ(nullptr, CheckCustomRenderPathShader(PPtr<Shader>(onePass), cache, 2));
    EXPECT_EQ(held, cache);
    EXPECT_EQ(onePass, held->GetShader());
    const std::vector<LogCapture::Entry> entries = log.Records();
    // Three errors: the one-pass shader, the shader without sub-shaders, and the one-pass shader
    // again with the filled cache. The unresolved reference added none.
    ASSERT_EQ(3u, entries.size());
    EXPECT_EQ("This custom render path shader needs to have at least 2 passes.", entries[0].message);
    EXPECT_EQ(onePass->GetInstanceID(), entries[0].instanceID);
    EXPECT_EQ(noSubShader->GetInstanceID(), entries[1].instanceID);

    // Enough passes: the cached material takes the shader; an empty cache
    // gets a new hidden material.
    EXPECT_EQ(twoPass, CheckCustomRenderPathShader(PPtr<Shader>(twoPass), cache, 2));
    EXPECT_EQ(held, cache);
    EXPECT_EQ(twoPass, held->GetShader());
    Material* fresh = nullptr;
    EXPECT_EQ(twoPass, CheckCustomRenderPathShader(PPtr<Shader>(twoPass), fresh, 1));
    ASSERT_NE(nullptr, fresh);
    // The check hands the new material out through the cache reference; the test lists it for
    // clean-up.
    created.push_back(fresh);
    EXPECT_EQ(twoPass, fresh->GetShader());
    EXPECT_EQ(61u, fresh->GetHideFlags());
    // Still three, so the two successful checks logged nothing.
    EXPECT_EQ(3u, log.Count());
}

TEST_F(GraphicsSettingsTest, ClassHooksCreateTheManagersInOrderAndDestroyThemInReverse)
{
    Seam<GraphicsSettingsServices>::ScopedOverride graphicsSettingsServicesSeam;
    // Both hooks run once before this test assigns a service, so they have to cope with the
    // managers' functions not being there.
    GraphicsSettings::InitializeClass();
    GraphicsSettings::CleanupClass();
    GraphicsSettingsServices& services = *graphicsSettingsServicesSeam;
    s_GraphicsManagerHookCalls.clear();
    // Each manager has a number, positive when created and negative when destroyed, so one list
    // shows the order as well as the pairing.
    services.createRenderManager = [] { s_GraphicsManagerHookCalls.push_back(1); };
    services.createHaloManager = [] { s_GraphicsManagerHookCalls.push_back(2); };
    services.createFlareManager = [] { s_GraphicsManagerHookCalls.push_back(3); };
    services.destroyFlareManager = [] { s_GraphicsManagerHookCalls.push_back(-3); };
    services.destroyHaloManager = [] { s_GraphicsManagerHookCalls.push_back(-2); };
    services.destroyRenderManager = [] { s_GraphicsManagerHookCalls.push_back(-1); };
    GraphicsSettings::InitializeClass();
    EXPECT_EQ((std::vector<int>{1, 2, 3}), s_GraphicsManagerHookCalls);
    GraphicsSettings::CleanupClass();
    EXPECT_EQ((std::vector<int>{1, 2, 3, -3, -2, -1}), s_GraphicsManagerHookCalls);
}

TEST_F(GraphicsSettingsTest, WarmUpTakesTheEntriesThatResolveToACollection)
{
    Seam<GraphicsSettingsServices>::ScopedOverride graphicsSettingsServicesSeam;
    // Static so that the captureless lambda can reach it, and cleared because it would otherwise
    // keep its contents if the test ran again in the same process.
    static std::vector<InstanceID> s_WarmedUp;
    s_WarmedUp.clear();
    Shader* collection = BuildPropertyShader("Test/StandsForACollection");
    Material* notACollection = NewMaterial(collection);
    // Three kinds of entry: an id that resolves to nothing, an object of the wrong class, and one
    // that the hook below accepts as a collection. The last is a shader, since the hook alone
    // decides what counts.
    settings->GetPreloadedShaders().push_back({PPtr<Object>::FromInstanceID(999999)});
    settings->GetPreloadedShaders().push_back({PPtr<Object>::FromInstanceID(notACollection->GetInstanceID())});
    settings->GetPreloadedShaders().push_back({PPtr<Object>::FromInstanceID(collection->GetInstanceID())});
    // Without the collections' module nothing is warmed up.
    settings->WarmUpPreloadedShaders();
    graphicsSettingsServicesSeam->isShaderVariantCollection = [](const Object& object) { return object.IsDerivedFrom(TypeOf<Shader>()); };
    graphicsSettingsServicesSeam->warmUpShaderVariantCollection = [](Object& object) { s_WarmedUp.push_back(object.GetInstanceID()); };
    settings->WarmUpPreloadedShaders();
    // One id, once: the call made before the hooks were set left nothing behind, and the other two
    // entries were passed over.
    EXPECT_EQ(std::vector<InstanceID>{collection->GetInstanceID()}, s_WarmedUp);
}
} // namespace
