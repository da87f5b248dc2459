/*
 * Tests the Texture base class through the recording device: what its setters send, how
 * process-wide settings reach live textures, and what construction and destruction do to ids and
 * maps. Many tests clear the device log, act, and then count or unpack the recorded calls, while
 * unload and upload order is read from the journal of the fake textures. Live textures may be
 * visited in no fixed order, so such tests compare by id or name. Later tests cover shader
 * bindings, stored fields, upload requests and LowerResBlitTexture.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/Graphics/Texture/Tests/TextureTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Shaders/ShaderTextureProperty.h"

TEST_F(TextureTest, TakesItsIdFromTheDeviceAtConstruction)
{
    // The answer must be in place before the texture is made, since the constructor already asks
    // for the id.
    m_Device.SetAnswer(kGfxOpCreateTextureID, TextureID(4242));
    TestTexture& texture = NewTexture();
    EXPECT_EQ(texture.GetTextureID(), TextureID(4242));
    EXPECT_EQ(m_Device.CountCalls(kGfxOpCreateTextureID), 1);
    EXPECT_EQ(texture.GetFilterMode(), 1);
    EXPECT_EQ(texture.GetAnisoLevel(), 1);
    EXPECT_EQ(texture.GetForcedFallbackFormat(), 4);
    EXPECT_FALSE(texture.GetDownscaleFallback());
    EXPECT_EQ(texture.GetTexelSize().x, 1.0f);
    EXPECT_EQ(texture.CountMipmaps(), 1);
    EXPECT_FALSE(texture.HasMipMap());
    EXPECT_EQ(texture.GetShadowSamplingMode(), 2);
}

TEST_F(TextureTest, SettersSendOnlyChanges)
{
    TestTexture& texture = NewTexture();
    m_Device.ClearLog();
    // Each of these equals the value a new texture already has, so none may cause a call.
    texture.SetFilterMode(1);
    texture.SetAnisoLevel(1);
    texture.SetWrapMode(0);
    texture.SetLightmapFormat(0);
    texture.SetColorSpace(0);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpSetTextureParams), 0);

    texture.SetFilterMode(2);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpSetTextureParams), 1);
    texture.SetAnisoLevel(3);
    texture.SetLightmapFormat(2);
    texture.SetColorSpace(1);
    // The log is not cleared in between, so 4 is one call each for filter, aniso, lightmap format
    // and colour space.
    EXPECT_EQ(m_Device.CountCalls(kGfxOpSetTextureParams), 4);

    // Equal to U but not to W.
    texture.GetSettings().m_WrapW = 2;
    m_Device.ClearLog();
    // U is already 0, so comparing U alone would skip the call and leave W at 2.
    texture.SetWrapMode(0);
    ASSERT_EQ(m_Device.CountCalls(kGfxOpSetTextureParams), 1);
    EXPECT_EQ(m_Device.GetCall(0).Get<TextureID>(0), texture.GetTextureID());
    EXPECT_EQ(SentSamplerStates()[0].wrapW, 0);

    m_Device.ClearLog();
    // The stored value really changes here, from 1 to 0, and still nothing is sent.
    texture.SetStoredColorSpaceNoApply(0);
    EXPECT_EQ(texture.GetStoredColorSpace(), 0);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpSetTextureParams), 0);
}

TEST_F(TextureTest, ApplySettingsCountsEitherSideNotAPowerOfTwoAsNpot)
{
    GetGraphicsCaps().npotSupport = 1;
    TestTexture& texture = NewTexture();
    struct Size
    {
        int width, height;
        int32_t expectedWrap;
    };
    // With partial support an npot size forces the wrap to 1. The 48 is once the height and once
    // the width, so a check of one side only would fail one of the first two cases; 64 x 32 keeps
    // wrap 0.
    for (const Size size : {Size{64, 48, 1}, Size{48, 64, 1}, Size{64, 32, 0}})
    {
        texture.width = size.width;
        texture.height = size.height;
        m_Device.ClearLog();
        texture.ApplySettings();
        ASSERT_EQ(SentSamplerStates().size(), 1u);
        EXPECT_EQ(SentSamplerStates()[0].wrapU, size.expectedWrap) << size.width << "x" << size.height;
    }
}

TEST_F(TextureTest, ColourSpaceReachesTheDeviceOnlyInLinearProjects)
{
    TestTexture& texture = NewTexture();
    texture.SetStoredColorSpaceNoApply(1);
    m_Device.ClearLog();
    texture.ApplySettings();
    // The stored colour space stays at 1 throughout. Only the project setting changes, which turns
    // the 0 sent before into a 1.
    SetActiveColorSpace(kLinearColorSpace);
    texture.ApplySettings();
    ASSERT_EQ(SentSamplerStates().size(), 2u);
    EXPECT_EQ(SentSamplerStates()[0].colorSpace, 0);
    EXPECT_EQ(SentSamplerStates()[1].colorSpace, 1);
}

TEST_F(TextureTest, AnisotropicModeSetsTheLimitsAndReappliesEveryTexture)
{
    TestTexture& four = NewTexture("four");
    four.GetSettings().m_Aniso = 4;
    TestTexture& twenty = NewTexture("twenty");
    // Written straight into the settings, past the setter, so that a value above 16 is there for
    // the limits to act on.
    twenty.GetSettings().m_Aniso = 20;
    struct Case
    {
        int mode;
        int32_t four, twenty;
    };
    // Mode 2 raises 4 to 9 and cuts 20 to 16, mode 0 gives both 1, and mode 1 leaves 4 alone and
    // cuts 20 to 16. Mode 1 comes last because the checks after the loop need it in force.
    for (const Case c : {Case{2, 9, 16}, Case{0, 1, 1}, Case{1, 4, 16}})
    {
        m_Device.ClearLog();
        Texture::SetAnisotropicFilteringMode(c.mode, false);
        EXPECT_EQ(Texture::GetAnisotropicFilteringMode(), c.mode);
        // Keyed by id because the order of visits is not fixed. A texture that got no call reads
        // as 0 below, which matches no expected value.
        std::map<uint32_t, int32_t> sent;
        for (const GfxRecordedCall& call : m_Device.GetLog())
            if (call.GetOperation() == kGfxOpSetTextureParams)
                sent[call.Get<TextureID>(0).m_ID] = call.Get<const TextureSamplerState&>(1).anisoLevel;
        EXPECT_EQ(sent[four.GetTextureID().m_ID], c.four) << "mode " << c.mode;
        EXPECT_EQ(sent[twenty.GetTextureID().m_ID], c.twenty) << "mode " << c.mode;
    }
    m_Device.ClearLog();
    // Setting the mode already in force does nothing unless the second argument is true; then each
    // of the two live textures is sent once.
    Texture::SetAnisotropicFilteringMode(1, false);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpSetTextureParams), 0);
    Texture::SetAnisotropicFilteringMode(1, true);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpSetTextureParams), 2);

    // A destroyed texture is not visited again; one made later is.
    Destroy(twenty);
    TestTexture& later = NewTexture("later");
    m_Device.ClearLog();
    Texture::SetAnisotropicFilteringMode(1, true);
    std::set<uint32_t> visited;
    for (const GfxRecordedCall& call : m_Device.GetLog())
        if (call.GetOperation() == kGfxOpSetTextureParams)
            visited.insert(call.Get<TextureID>(0).m_ID);
    EXPECT_EQ(visited, (std::set<uint32_t>{four.GetTextureID().m_ID, later.GetTextureID().m_ID}));
    // The set would hide a texture visited twice, so the calls are counted as well.
    EXPECT_EQ(m_Device.CountCalls(kGfxOpSetTextureParams), 2);
}

TEST_F(TextureTest, GlobalMipSkipUnloadsFencesThenUploadsTheKeptTexturesInOrder)
{
    Seam<TextureServices>::ScopedOverride textureServicesSeam;
    // Of the four textures only a and b take part in the reload: flat has a single level and so
    // nothing to skip, and pinned cannot be loaded from disk again.
    TestTexture& a = NewTexture("a");
    a.SetMips(7);
    TestTexture& flat = NewTexture("flat");
    TestTexture& pinned = NewTexture("pinned");
    pinned.SetMips(7);
    pinned.reloadable = false;
    TestTexture& b = NewTexture("b");
    b.SetMips(3);
    int sprites = 0;
    // The lambda captures nothing and reaches the local counter through this static pointer, which
    // is set on every run because the counter is a new variable each time.
    static int* s_Sprites = nullptr;
    s_Sprites = &sprites;
    textureServicesSeam->refreshSpriteRenderData = [] { ++*s_Sprites; };
    struct Fence
    {
        std::vector<std::string>* journal;
    } fence{&TestTexture::Journal()};
    // The hook writes into the textures' own journal, which places the fence wait in one sequence
    // with the unloads and uploads.
    m_Device.SetHook(
        kGfxOpWaitOnCPUFence, [](void* data, RecordingGfxDevice&, const GfxRecordedCall&, void*)
        { static_cast<Fence*>(data)->journal->push_back("fence"); }, &fence);

    // The skip is already 0, so even a call that allows reloading does no work.
    Texture::SetGlobalMipSkip(0, true);
    EXPECT_TRUE(TestTexture::Journal().empty());
    EXPECT_EQ(m_Device.CountCalls(kGfxOpInsertCPUFence), 0);

    Texture::SetGlobalMipSkip(2, true);
    EXPECT_EQ(Texture::GetGlobalMipSkip(), 2);
    // The live textures come in no set order; the uploads follow the unloads'.
    const std::vector<std::string>& journal = TestTexture::Journal();
    ASSERT_EQ(journal.size(), 5u);
    EXPECT_EQ(journal[2], "fence");
    // substr(7) leaves the name. Entry 3 must match entry 0 and entry 4 entry 1, as in unload a,
    // unload b, fence, upload a, upload b.
    EXPECT_EQ(journal[3].substr(7), journal[0].substr(7));
    EXPECT_EQ(journal[4].substr(7), journal[1].substr(7));
    EXPECT_EQ(std::set<std::string>({journal[0], journal[1]}), std::set<std::string>({"unload a", "unload b"}));
    EXPECT_EQ(m_Device.CountCalls(kGfxOpInsertCPUFence), 1);
    EXPECT_EQ(sprites, 1);
    (void)flat;

    TestTexture::Journal().clear();
    // Two ways to cause no reload: the first call keeps the value at 2, and the second changes it
    // to 1 but passes false.
    Texture::SetGlobalMipSkip(2, true);
    Texture::SetGlobalMipSkip(1, false);
    EXPECT_TRUE(TestTexture::Journal().empty());
    EXPECT_EQ(sprites, 1);
}

TEST_F(TextureTest, ReloadAllVisitsTexturesByInstanceIdAndTheDeviceReloadCallsIt)
{
    TestTexture& first = NewTexture("first");
    TestTexture& second = NewTexture("second");
    (void)first;
    (void)second;
    // The arguments choose unload, upload and force in that order, so this call only unloads, with
    // force, and the next only uploads.
    Texture::ReloadAll(true, false, true);
    Texture::ReloadAll(false, true, false);
    // Run-time ids are negative and fall: the later texture sorts first.
    EXPECT_EQ(TestTexture::Journal(), (std::vector<std::string>{"unload!second", "unload!first", "upload second", "upload first"}));

    TestTexture::Journal().clear();
    ReloadDeviceResources(4);
    // Two textures give four entries, an unload and an upload each.
    EXPECT_EQ(TestTexture::Journal().size(), 4u);
}

TEST_F(TextureTest, DestructionFreesTheIdAndDropsItFromTheIdMapAndTheGlobalProperties)
{
    Seam<GfxDeviceServices>::ScopedOverride gfxDeviceServicesSeam;
    // Static so that a lambda without captures can reach it, and cleared at the start because it
    // keeps its contents if the test runs again in the same process.
    static std::vector<uint32_t> s_Cleared;
    s_Cleared.clear();
    gfxDeviceServicesSeam->clearGlobalShaderTextureID = [](TextureID id) { s_Cleared.push_back(id.m_ID); };
    TestTexture& texture = NewTexture();
    const TextureID id = texture.GetTextureID();
    Texture::InsertIntoTextureIdMap(id, &texture);
    TestTexture& other = NewTexture();
    // The id already has an entry, and this insert must not replace it: the lookups below still
    // find the first texture.
    Texture::InsertIntoTextureIdMap(id, &other);
    EXPECT_EQ(Texture::FindTextureByID(id), &texture);
    EXPECT_EQ(GetGfxDeviceServices().findTextureByID(id), &texture);
    m_Device.ClearLog();
    Destroy(texture);
    // The id must have no entry at all now; other does not move into the place of the destroyed
    // texture.
    EXPECT_EQ(Texture::FindTextureByID(id), nullptr);
    EXPECT_EQ(s_Cleared, std::vector<uint32_t>{id.m_ID});
    ASSERT_EQ(m_Device.CountCalls(kGfxOpFreeTextureID), 1);
    EXPECT_EQ(m_Device.GetCall(0).Get<TextureID>(0), id);
}

TEST_F(TextureTest, NameReachesTheDeviceOnlyWhenItChanges)
{
    TestTexture& texture = NewTexture("albedo");
    // NewTexture has already set this name once, so the log is cleared before the repeat is tried.
    m_Device.ClearLog();
    texture.SetName("albedo");
    EXPECT_EQ(m_Device.CountCalls(kGfxOpSetTextureName), 0);
    texture.SetName("normal");
    // A single outer call shows that renaming sends the name and nothing else.
    EXPECT_EQ(m_Device.GetOuterCallLines().size(), 1u);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpSetTextureName), 1);
    EXPECT_STREQ(texture.GetName(), "normal");
}

TEST_F(TextureTest, TexelHeightSignUnlessTheCapsDisableIt)
{
    TestTexture& texture = NewTexture();
    texture.SetTexelSizeYSign(false);
    EXPECT_EQ(texture.GetTexelSize().y, -1.0f);
    texture.SetTexelSizeYSign(true);
    EXPECT_EQ(texture.GetTexelSize().y, 1.0f);
    // With this cap on, passing false leaves the height at 1, where the same call gave -1 above.
    GetGraphicsCaps().usesOpenGLConventions = true;
    texture.SetTexelSizeYSign(false);
    EXPECT_EQ(texture.GetTexelSize().y, 1.0f);
}

TEST_F(TextureTest, SharedUseDestroysTheTextureOnTheLastRelease)
{
    // Not made with NewTexture, because the last release destroys the object and the fixture would
    // then delete it again.
    TestTexture* texture = CreateObjectFromCode<TestTexture>();
    // Taken now because the pointer may not be used after the last release. Two retains need two
    // releases: the first leaves the object loaded and the second destroys it.
    const InstanceID id = texture->GetInstanceID();
    texture->RetainShared();
    texture->RetainShared();
    texture->ReleaseShared();
    EXPECT_EQ(InstanceIDToObjectIfLoaded(id), texture);
    texture->ReleaseShared();
    EXPECT_EQ(InstanceIDToObjectIfLoaded(id), nullptr);
}

TEST_F(TextureTest, ReloadKeepingSettingsOnlyWithoutPixelsOrReadability)
{
    TestTexture& texture = NewTexture();
    // Only its address is used: a non-null pixel pointer is enough to make the reload refuse, and
    // so is a readable flag of true.
    const int pixels = 0;
    m_Device.ClearLog();
    EXPECT_FALSE(texture.ReloadFromDiskKeepingSettings(&pixels, false));
    EXPECT_FALSE(texture.ReloadFromDiskKeepingSettings(nullptr, true));
    EXPECT_EQ(m_Device.CountCalls(kGfxOpSetTextureParams), 0);
    EXPECT_FALSE(texture.IsPersistentAndOnDisk());
    // The texture is not on disk, yet the call succeeds and sends the sampler settings once.
    EXPECT_TRUE(texture.ReloadFromDiskKeepingSettings(nullptr, false));
    EXPECT_EQ(m_Device.CountCalls(kGfxOpSetTextureParams), 1);
}

TEST_F(TextureTest, BindingCarriesIdSizesAndDecodeValues)
{
    TestTexture& texture = NewTexture();
    texture.width = 32;
    texture.height = 16;
    // The decode values of the binding depend on the lightmap format and the sign of texelSize.y
    // on the next call, so both come before the fill.
    texture.SetLightmapFormat(2);
    texture.SetTexelSizeYSign(false);
    ShaderTextureBinding binding;
    FillTextureBindingFromTexture(binding, &texture, false);
    EXPECT_EQ(binding.textureID, static_cast<int32_t>(texture.GetTextureID().m_ID));
    EXPECT_EQ(binding.dimension, kTexDim2D);
    EXPECT_EQ(binding.texelSize.y, -1.0f);
    EXPECT_EQ(binding.texelSize.z, 32.0f);
    EXPECT_EQ(binding.texelSize.w, 16.0f);
    EXPECT_EQ(binding.decodeValues.x, 5.0f);
    EXPECT_EQ(binding.decodeValues.w, 1.0f);
    // A null texture is allowed and must overwrite the id left by the first fill.
    FillTextureBindingFromTexture(binding, nullptr, true);
    EXPECT_EQ(binding.textureID, 0);
}

TEST_F(TextureTest, StoredBaseFieldsFollowTheName)
{
    TestTexture& texture = NewTexture("stored");
    TypeTree tree;
    GenerateTypeTree(texture, tree, kNoTransferFlags);
    std::vector<std::string> names;
    // Walks only the direct children of the root, so the test pins the order of the top-level
    // fields. Adding or moving a base field changes the stored layout and fails here.
    for (TypeTreeIterator field = tree.Root().FirstChild(); field; field = field.Next())
        names.push_back(field.Name());
    EXPECT_EQ(names, (std::vector<std::string>{"m_Name", "m_ForcedFallbackFormat", "m_DownscaleFallback"}));
}

TEST_F(TextureTest, AsyncUploadWithoutStreamDataOrHandle)
{
    TestTexture& texture = NewTexture();
    LogCapture log;
    EXPECT_FALSE(texture.TryAsyncUpload());
    EXPECT_TRUE(log.Records().empty());
    EXPECT_FALSE(texture.StartAsyncUpload(1, true));

    // With a path but no upload started, the call that failed quietly above now logs an error tied
    // to the texture's instance id.
    texture.GetStreamData().path = "archive:/CAB-1/CAB-1.resS";
    EXPECT_FALSE(texture.TryAsyncUpload());
    ASSERT_EQ(log.Records().size(), 1u);
    EXPECT_EQ(log.Records()[0].message, "No texture data available. Please mark the texture readable or don't instantiate it.");
    EXPECT_EQ(log.Records()[0].instanceID, texture.GetInstanceID());
    EXPECT_EQ(log.Records()[0].type, kLogTypeError);
    // The test never inserts the texture itself, so the failed attempt must have put it into the
    // id map.
    EXPECT_EQ(Texture::FindTextureByID(texture.GetTextureID()), &texture);
}

TEST_F(TextureTest, UploadRequestPacksTheSamplerWord)
{
    TestTexture& texture = NewTexture("packed");
    texture.width = 128;
    texture.height = 32;
    texture.dimension = kTexDim3D;
    GLTextureSettings& settings = texture.GetSettings();
    settings.m_Aniso = 13;
    settings.m_FilterMode = 2;
    settings.m_WrapU = 1;
    settings.m_WrapV = 2;
    settings.m_WrapW = 3;
    settings.m_MipBias = 0.75f;
    texture.SetLightmapFormat(9);
    texture.SetStoredColorSpaceNoApply(1);

    TextureUploadRequest request;
    Texture::FillAsyncUploadRequest(texture, request, 8, true);
    // From the low end: mip count in bits 0 to 7, aniso in 8 to 13, dimension in 14 to 17,
    // lightmap format in 18 to 21, filter in 22 to 24, then two bits each for wrap U, V and W.
    // Aniso 13, for example, adds 13 << 8 = 3328. A value too wide for its field would spill into
    // the next one unless it is masked.
    const uint32_t word = request.packedSettings;
    EXPECT_EQ(word & 0xFF, 8u);
    EXPECT_EQ((word >> 8) & 0x3F, 13u);
    EXPECT_EQ((word >> 14) & 0xF, 3u);
    EXPECT_EQ((word >> 18) & 0xF, 9u);
    EXPECT_EQ((word >> 22) & 0x7, 2u);
    EXPECT_EQ((word >> 25) & 0x3, 1u);
    EXPECT_EQ((word >> 27) & 0x3, 2u);
    EXPECT_EQ((word >> 29) & 0x3, 3u);
    EXPECT_EQ(word >> 31, 0u);
    EXPECT_EQ(request.textureID, texture.GetTextureID());
    EXPECT_EQ(request.name, "packed");
    EXPECT_EQ(request.width, 128);
    EXPECT_EQ(request.height, 32);
    EXPECT_EQ(request.mipBias, 0.75f);
    EXPECT_EQ(request.forcedFallbackFormat, 4);
    EXPECT_EQ(request.flags, 0u);
    EXPECT_EQ(request.mipCount, 8);
    EXPECT_EQ(request.texture, &texture);

    SetActiveColorSpace(kLinearColorSpace);
    // The request is reused, so each fill must overwrite the last. Flag 1 appears because the
    // stored colour space of 1 counts only in a linear project, and false as the last argument
    // leaves the texture pointer null.
    Texture::FillAsyncUploadRequest(texture, request, 8, false);
    EXPECT_EQ(request.flags, 1u);
    EXPECT_EQ(request.texture, nullptr);
}

TEST_F(TextureTest, LowerResBlitTextureSendsNothingAndClearsItsMapEntry)
{
    LowerResBlitTexture& blit = NewTexture<LowerResBlitTexture>("blit");
    blit.SetSize(320, 180);
    EXPECT_EQ(blit.GetDataWidth(), 320);
    EXPECT_EQ(blit.GetGPUHeight(), 180);
    EXPECT_EQ(blit.GetDimension(), kTexDim2D);
    // Cleared after creation and SetSize, so the count of 0 covers just the three setters and the
    // upload.
    m_Device.ClearLog();
    blit.SetFilterMode(0);
    blit.SetWrapMode(1);
    blit.SetAnisoLevel(8);
    blit.UploadToGfxDevice();
    EXPECT_EQ(m_Device.GetCallCount(), 0u);

    const uint32_t id = blit.GetTextureID().m_ID;
    int buffer = 0;
    // Puts an entry under the texture's id, so that its destruction has something to clear. Only
    // the address of buffer matters.
    m_Device.RegisterNativeTexture(blit.GetTextureID(), &buffer, kTexDim2D);
    EXPECT_EQ(GetTextureResourceMap().GetResource(id), &buffer);
    Destroy(blit);
    EXPECT_EQ(GetTextureResourceMap().GetResource(id), nullptr);
}

namespace
{
// A transfer as the image-data test sees it: only its flags.
struct FlagsOnlyTransfer
{
    TransferFlags flags;
    TransferFlags GetFlags() const { return flags; }
};

TEST_F(TextureTest, ImageDataMayBeDroppedOnlyFromUnreadableTexturesWithBit24Clear)
{
    Texture2D& texture = NewTexture<Texture2D>("drop");
    struct Case
    {
        bool readable;
        TransferFlags flags;
        bool expected;
    };
    // Dropping needs both an unreadable texture and a clear bit 24. The last case sets every bit
    // but that one, 0xFEFFFFFF, to show that no other flag stands in the way.
    const Case cases[] = {
        {true, 0, false},         {true, 1u << 24, false}, {false, 0, true},
        {false, 1u, true},        {false, 1u << 24, false}, {false, ~0u ^ (1u << 24), true},
    };
    for (const Case& c : cases)
    {
        texture.SetIsReadable(c.readable);
        const FlagsOnlyTransfer transfer{c.flags};
        EXPECT_EQ(Texture::CanDropImageData(texture, transfer), c.expected) << c.readable << " " << std::hex << c.flags;
        // Both functions must give the same answer for the same texture and flags.
        EXPECT_EQ(Texture::MayLeavePixelDataEmpty(texture, transfer), c.expected);
    }
}
} // namespace
