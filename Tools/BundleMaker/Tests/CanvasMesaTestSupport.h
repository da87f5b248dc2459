#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "PlatformDependent/rUderaVazuda/Tests/MesaGLESDeviceTestSupport.h"
#include "PlatformDependent/rUderaVazuda/Tests/MesaGLTestSupport.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/PlayerServices.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderAssetServices.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"

// Canvases drawn by the player's canvas hooks through the OpenGL ES device on
// Mesa's software driver, with the made shaders of the default Data folder
// loaded, on a display of the size the test sets; the frame is read back.

// A quad in pixels from the bottom-left corner of the display.
struct PixelQuad
{
    int x0, y0, x1, y1;
    int CentreX() const { return (x0 + x1) / 2; }
    int CentreY() const { return (y0 + y1) / 2; }
};

struct Rgba
{
    int r, g, b, a;
};

// What the player's canvas frames stand on, for a test on the made data
// once it is loaded: the global pass context, the display (of the size
// `displaySize` answers) with its screen manager, two job workers (the
// batches are built by worker threads, as in the player), the default scene
// as the active one (the game objects a test makes belong to it), and the
// class hooks the player runs when the engine initialises (the canvas
// manager and its frame hooks). What was there already stays: End undoes
// what Begin made and drops the default UI materials.
class MesaCanvasFrameStage
{
    Seam<SceneServices>::ScopedOverride m_SceneServicesSeam;

public:
    void Begin(bool (*displaySize)(int* width, int* height))
    {
        m_OwnsPassContext = GetGlobalShaderPassContext() == nullptr;
        if (m_OwnsPassContext)
            CreateGlobalShaderPassContext();
        m_ScreenManagerServicesSeam->mainDisplaySize = displaySize;
        m_OwnsScreen = GetScreenManager() == nullptr;
        if (m_OwnsScreen)
            ScreenManager::Create();
        m_OwnsJobQueues = GetJobQueue() == nullptr;
        if (m_OwnsJobQueues)
            CreateJobQueues(2);
        m_SceneServices.getActiveSceneHandle = [] { return kDefaultCameraSceneHandle; };
        m_SceneServicesSeam.Install(&m_SceneServices);
        Canvas::InitializeClass();
        CanvasRenderer::InitializeClass();
        GetMessageHandler().BuildSupportTable();
    }
    void End()
    {
        UI::ForgetDefaultUIMaterials();
        CanvasRenderer::CleanupClass();
        Canvas::CleanupClass();
        m_SceneServicesSeam.Install(nullptr);
        if (m_OwnsJobQueues)
        {
            ShutdownJobQueues();
            DestroyJobQueues();
        }
        if (m_OwnsScreen)
            ScreenManager::Destroy();
        if (m_OwnsPassContext)
            DestroyGlobalShaderPassContext();
    }

private:
    bool m_OwnsPassContext = false;
    bool m_OwnsScreen = false;
    Seam<ScreenManagerServices>::ScopedOverride m_ScreenManagerServicesSeam;
    bool m_OwnsJobQueues = false;
    SceneServices m_SceneServices;
};

class CanvasMesaTest : public BundleMakerTest
{
    Seam<ShaderAssetServices>::ScopedOverride m_ShaderAssetServicesSeam;

protected:
    static void SetUpTestSuite() { s_HaveMesaContext = OpenMesaGLContext(); }
    static void TearDownTestSuite() { CloseMesaGLContext(); }

    // The display's size; set before SetUp.
    static void SetFrameSize(int width, int height)
    {
        s_FrameWidth = width;
        s_FrameHeight = height;
    }
    static bool QueryDisplay(int* width, int* height)
    {
        *width = s_FrameWidth;
        *height = s_FrameHeight;
        return true;
    }

    void SetUp() override
    {
        BundleMakerTest::SetUp();
        if (!s_HaveMesaContext)
            GTEST_SKIP() << "no EGL display";
        ASSERT_TRUE(MakeMasterGLContextCurrent());
        Make(MakeCubeDataFolderDescription());
        // The device exists before the shaders load, as in the player.
        ASSERT_TRUE(m_Session.Start());
        m_Device = m_Session.device;
        for (const char* file : {"globalgamemanagers", "globalgamemanagers.assets", "velto default resources"})
            ASSERT_FALSE(m_Manager->LoadFileCompletely(file)) << file;
        m_Stage.Begin(&QueryDisplay);
        m_Started = true;
    }
    void TearDown() override
    {
        if (m_Started)
        {
            for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
                DestroyObjectImmediate(*it);
            for (Texture2D* texture : m_Textures)
                m_Device->DeleteTexture(texture->GetTextureID());
            for (Object* object : m_Objects)
                Object::DeleteInstance(object);
            if (m_UIMaterial != nullptr)
                Object::DeleteInstance(m_UIMaterial);
            m_Stage.End();
            // The shaders' programs go while their device still exists.
            UnloadEverythingLoaded();
            Shader::CleanupClass();
            m_ShaderAssetServicesSeam.Install(nullptr);
            m_Session.Stop();
        }
        BundleMakerTest::TearDown();
    }
    bool Stopped() const { return IsSkipped() || HasFatalFailure(); }

    // An inactive game object with a RectTransform under the parent.
    GameObject& MakeUIObject(const char* name, GameObject* parent)
    {
        const char* const classes[] = {"RectTransform", nullptr};
        GameObject* gameObject = CreateGameObjectWithHideFlags(name, false, kHideFlagsNone, classes);
        if (parent != nullptr)
            gameObject->GetTransform().SetParent(&parent->GetTransform(), kLocalPositionStays);
        else
            m_GameObjects.push_back(gameObject);
        return *gameObject;
    }
    template <class T> T& Add(GameObject& gameObject, const char* className)
    {
        core::string error;
        Component* component = AddComponentByName(gameObject, className, &error);
        EXPECT_NE(component, nullptr) << error.c_str();
        return *static_cast<T*>(component);
    }

    // A point-sampled texture of the texels, rows from the bottom, on the
    // device and (readable) in memory.
    Texture2D& MakeTexture(int width, int height, const std::vector<Rgba>& texels)
    {
        Texture2D* texture = CreateObjectFromCode<Texture2D>();
        m_Objects.push_back(texture);
        m_Textures.push_back(texture);
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1, -1, nullptr, 0));
        std::vector<uint8_t> bytes;
        std::vector<ColorRGBA32> colours;
        for (const Rgba& texel : texels)
        {
            const ColorRGBA32 colour(static_cast<uint8_t>(texel.r), static_cast<uint8_t>(texel.g), static_cast<uint8_t>(texel.b),
                                     static_cast<uint8_t>(texel.a));
            bytes.insert(bytes.end(), {colour.r, colour.g, colour.b, colour.a});
            colours.push_back(colour);
        }
        texture->SetPixels32(0, colours.data(), static_cast<int>(colours.size()));
        m_Device->UploadTexture2D(texture->GetTextureID(), kTexDim2D, bytes.data(), static_cast<uint32_t>(bytes.size()), width, height,
                                  kFormatRGBA8_UNorm, 1, 0, 0);
        TextureSamplerState sampler{};
        sampler.dimension = kTexDim2D;
        m_Device->SetTextureParams(texture->GetTextureID(), sampler);
        return *texture;
    }
    Texture2D& MakeTexture(const Rgba (&texels)[4]) { return MakeTexture(2, 2, std::vector<Rgba>(texels, texels + 4)); }

    // Clears the colour and depth target of the display's size, bound on the
    // device, to the colour.
    void BindClearedTarget(const ColorRGBAf& clear)
    {
        m_Color = m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), s_FrameWidth, s_FrameHeight, 1, 1, kTexDim2D,
                                                     kFormatRGBA8_UNorm, 0);
        m_Depth = m_Device->CreateRenderDepthSurface(TextureID(), s_FrameWidth, s_FrameHeight, 1, 1, kTexDim2D, kFormatD24_UNorm_S8_UInt, 0);
        RenderTargetSetup binding = MakeEmptyRenderTargetSetup();
        binding.color[0] = m_Color;
        binding.colorCount = 1;
        binding.depth = m_Depth;
        m_Device->SetRenderTargets(binding);
        m_Device->SetViewport(RectInt(0, 0, s_FrameWidth, s_FrameHeight));
        m_Device->Clear(7, clear, 1.0f, 0);
    }
    void DestroyTarget()
    {
        m_Device->DestroyRenderSurface(m_Color);
        m_Device->DestroyRenderSurface(m_Depth);
        m_Color = m_Depth = nullptr;
    }

    std::vector<uint8_t> ReadFrame()
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(s_FrameWidth) * s_FrameHeight * 4, 0);
        EXPECT_TRUE(m_Device->ReadbackImage(0, 0, s_FrameWidth, s_FrameHeight, pixels.data()));
        return pixels;
    }
    // Bottom-first rows, as read back.
    static Rgba Pixel(const std::vector<uint8_t>& frame, int x, int y)
    {
        const uint8_t* p = frame.data() + (static_cast<size_t>(y) * s_FrameWidth + static_cast<size_t>(x)) * 4;
        return {p[0], p[1], p[2], p[3]};
    }

    static inline bool s_HaveMesaContext = false;
    static inline int s_FrameWidth = 64;
    static inline int s_FrameHeight = 48;
    MesaGLESDeviceSession m_Session;
    GfxDeviceGLES* m_Device = nullptr;
    bool m_Started = false;
    MesaCanvasFrameStage m_Stage;
    Material* m_UIMaterial = nullptr;
    RenderSurfaceBase* m_Color = nullptr;
    RenderSurfaceBase* m_Depth = nullptr;
    std::vector<GameObject*> m_GameObjects;
    std::vector<Object*> m_Objects;
    std::vector<Texture2D*> m_Textures;
};
