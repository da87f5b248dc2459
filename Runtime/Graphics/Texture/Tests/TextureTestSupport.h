/*
 * Gives the texture tests a fake texture with freely set size and mip count, one-time class
 * registration, and a fixture that makes a recording device current. A test creates textures with
 * NewTexture, acts on them, and then reads the calls the device recorded or the journal the fake
 * textures write. Much of the state involved is process-wide, so a derived fixture that overrides
 * SetUp or TearDown has to call the base version as well.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/Texture/Cubemap.h"
#include "Runtime/Graphics/Texture/LowerResBlitTexture.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Math/ColorSpace.h"

// A concrete texture whose size, dimension and mip count the test sets, and
// which writes down its unloads and uploads in one shared journal.
class TestTexture : public Texture
{
    VELTO_DECLARE_OBJECT_CLASS(TestTexture, Texture)

public:
    TestTexture(MemLabelId label, ObjectCreationMode mode) : Texture(label, mode) {}

    int GetDataWidth() const override { return width; }
    int GetDataHeight() const override { return height; }
    TextureDimension GetDimension() const override { return dimension; }
    bool CanReloadFromDisk() const override { return reloadable; }
    // All the prefixes, "unload!", "unload " and "upload ", are 7 characters long, so a test can
    // cut out the name with substr(7). The exclamation mark stands for a forced unload.
    void UnloadFromGfxDevice(bool force) override { Journal().push_back(std::string(force ? "unload!" : "unload ") + GetName()); }
    void UploadToGfxDevice() override { Journal().push_back(std::string("upload ") + GetName()); }
    bool ExtractImage(ImageBuffer&, int) const override { return false; }

    void SetMips(int count) { SetMipCount(count); }

    // One list serves all instances, which makes the order of events across textures visible. It
    // lives as long as the process, so SetUp has to clear it.
    static std::vector<std::string>& Journal()
    {
        static std::vector<std::string> s_Journal;
        return s_Journal;
    }

    int width = 64;
    int height = 64;
    TextureDimension dimension = kTexDim2D;
    // Set to false, this keeps the texture out of the reload that a change of mip skip causes.
    bool reloadable = true;
};

inline void EnsureTextureClassesForTests()
{
    // The initialiser runs once per process, whichever test comes first. Texture is registered
    // before the classes derived from it, and the type registry is initialised once they are all
    // in.
    static const bool registered = []
    {
        EnsureObjectModelClassesRegisteredForTests();
        VELTO_ENSURE_CLASS_FOR_TESTS(Texture, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(LowerResBlitTexture, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Texture2D, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Cubemap, "Core");
        EnsureObjectClassRegisteredForTests<TestTexture>(900801, "TestTexture", "", "Tests");
        InitializeTypeRegistry();
        return true;
    }();
    (void)registered;
    // These two run at every call, outside the once-only block, so they have to bear being
    // repeated.
    Texture::InitializeClass();
    Texture2D::InitializeClass();
}

// A recording device as the process's device, the caps, services, limits and
// policies restored, and every texture made here destroyed, when the test ends.
class TextureTest : public testing::Test
{
    Seam<TextureServices>::ScopedOverride m_TextureServicesSeam;

protected:
    void SetUp() override
    {
        EnsureTextureClassesForTests();
        SetGfxDevice(&m_Device);
        TestTexture::Journal().clear();
        // A copy of the whole table, so TearDown can put back any entry a test has replaced.
        m_Services = GetTextureServices();
        GetAnisoLimits(m_AnisoMin, m_AnisoMax);
    }
    void TearDown() override
    {
        // Textures go while the recording device is still current, because destroying one sends it
        // a call to free the id. For the same reason the device is taken away last.
        for (Object* object : m_Objects)
            Object::DeleteInstance(object);
        // Setting the mode also changes the anisotropy limits, so the saved limits must be written
        // after it.
        Texture::SetAnisotropicFilteringMode(1, false);
        SetAnisoLimits(m_AnisoMin, m_AnisoMax);
        Texture::SetGlobalMipSkip(0, false);
        m_TextureServicesSeam.Install(m_Services);
        SetActiveColorSpace(kGammaColorSpace);
        SetGfxDevice(nullptr);
    }

    // The fixture owns the texture: the reference is good until TearDown or until Destroy is
    // called on it. Setting the name can itself add calls to the device log.
    template <class T = TestTexture> T& NewTexture(const char* name = "T")
    {
        T* texture = CreateObjectFromCode<T>();
        texture->SetName(name);
        m_Objects.push_back(texture);
        return *texture;
    }
    // Destroys a texture made by NewTexture before the test ends.
    void Destroy(Texture& texture)
    {
        // Off the list first, or TearDown would delete the texture a second time.
        std::erase(m_Objects, &texture);
        Object::DeleteInstance(&texture);
    }

    // The recorded calls of one operation, in order.
    std::vector<GfxRecordedCall> RecordedCalls(GfxOperation operation) const
    {
        std::vector<GfxRecordedCall> calls;
        for (const GfxRecordedCall& call : m_Device.GetLog())
            if (call.GetOperation() == operation)
                calls.push_back(call);
        return calls;
    }

    // The states come in the order they were sent but without the texture ids, so this suits tests
    // where one texture sends or the order is known.
    std::vector<TextureSamplerState> SentSamplerStates() const
    {
        std::vector<TextureSamplerState> states;
        for (const GfxRecordedCall& call : m_Device.GetLog())
            if (call.GetOperation() == kGfxOpSetTextureParams)
                states.push_back(call.Get<const TextureSamplerState&>(1));
        return states;
    }

    ScopedGfxDeviceEnvironment m_Environment;
    RecordingGfxDevice m_Device;
    std::vector<Object*> m_Objects;
    TextureServices m_Services;
    int32_t m_AnisoMin = 1;
    int32_t m_AnisoMax = 16;
};
