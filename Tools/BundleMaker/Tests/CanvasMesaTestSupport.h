#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "PlatformDependent/rUderaVazuda/Tests/MesaGLESDeviceTestSupport.h"
#include "PlatformDependent/rUderaVazuda/Tests/MesaGLTestSupport.h"
#include "PlatformDependent/rUderaVazuda/Tests/ReferenceImageTestSupport.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/PlayerHooks.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderAssetServices.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"

// A frame of overlay canvases made in code, updated and drawn by the
// player's canvas hooks through the OpenGL ES device on Mesa's software
// driver, with the made data's "UI/Default" shader; read back in RGBA rows
// from the bottom.
inline constexpr int kCanvasFrameWidth = 64;
inline constexpr int kCanvasFrameHeight = 48;
inline const ColorRGBAf kCanvasFrameClear(0.10f, 0.15f, 0.25f, 1.0f);

struct Rgba
{
    int r, g, b, a;
};

class CanvasMesaTest : public BundleMakerTest
{
protected:
    static void SetUpTestSuite() { s_HaveMesaContext = OpenMesaGLContext(); }
    static void TearDownTestSuite() { CloseMesaGLContext(); }

    static bool QueryDisplay(int* width, int* height)
    {
        *width = kCanvasFrameWidth;
        *height = kCanvasFrameHeight;
        return true;
    }

    void SetUp() override
    {
        BundleMakerTest::SetUp();
        if (!s_HaveMesaContext)
            GTEST_SKIP() << "no EGL display";
        ASSERT_TRUE(MakeMasterGLContextCurrent());
        BeforeMaking();
        Make(MakeDefaultDataFolderDescription());
        // The device exists before the shaders load, as in the player.
        ASSERT_TRUE(m_Session.Start());
        m_Device = m_Session.device;
        LoadStartUpFiles();
        if (HasFatalFailure())
            return;
        m_OwnsPassContext = GetGlobalShaderPassContext() == nullptr;
        if (m_OwnsPassContext)
            CreateGlobalShaderPassContext();
        SetMainDisplaySizeQuery(&QueryDisplay);
        m_OwnsScreen = GetScreenManager() == nullptr;
        if (m_OwnsScreen)
            ScreenManager::Create();
        // The batches are built by worker threads, as in the player.
        m_OwnsJobQueues = GetJobQueue() == nullptr;
        if (m_OwnsJobQueues)
            CreateJobQueues(2);
        // The game objects made here belong to the default scene.
        m_SceneHooks.getActiveSceneHandle = [] { return kDefaultCameraSceneHandle; };
        SetSceneHooks(&m_SceneHooks);
        // The class hooks the player runs when the engine initialises: the
        // canvas manager and its frame hooks.
        Canvas::InitializeClass();
        CanvasRenderer::InitializeClass();
        GetMessageHandler().BuildSupportTable();
        m_Started = true;
    }
    void TearDown() override
    {
        if (m_Started)
        {
            for (RenderSurfaceBase* surface : {m_ColorSurface, m_DepthSurface})
                if (surface != nullptr)
                    m_Device->DestroyRenderSurface(surface);
            for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
                DestroyObjectImmediate(*it);
            for (Texture2D* texture : m_Textures)
                m_Device->DeleteTexture(texture->GetTextureID());
            for (Object* object : m_Objects)
                Object::DeleteInstance(object);
            if (m_UIMaterial != nullptr)
                Object::DeleteInstance(m_UIMaterial);
            UI::ForgetDefaultUIMaterials();
            CanvasRenderer::CleanupClass();
            Canvas::CleanupClass();
            SetSceneHooks(nullptr);
            if (m_OwnsJobQueues)
            {
                ShutdownJobQueues();
                DestroyJobQueues();
            }
            if (m_OwnsScreen)
                ScreenManager::Destroy();
            SetMainDisplaySizeQuery(nullptr);
            if (m_OwnsPassContext)
                DestroyGlobalShaderPassContext();
            BeforeUnloading();
            // The shaders' programs go while their device still exists.
            UnloadEverythingLoaded();
            Shader::CleanupClass();
            SetShaderAssetServices(nullptr);
            m_Session.Stop();
        }
        BundleMakerTest::TearDown();
    }
    bool Stopped() const { return IsSkipped() || HasFatalFailure(); }

    // Before the data folder is made.
    virtual void BeforeMaking() {}
    // Before everything loaded is unloaded, the made objects being gone.
    virtual void BeforeUnloading() {}
    // The files the player reads as it starts, the shaders among them.
    virtual void LoadStartUpFiles()
    {
        for (const char* file : {"globalgamemanagers", "globalgamemanagers.assets", "velto default resources"})
            ASSERT_FALSE(m_Manager->LoadFileCompletely(file)) << file;
    }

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

    // A point-sampled texture of 2 x 2 texels, rows from the bottom.
    Texture2D& MakeTexture(const Rgba (&texels)[4])
    {
        Texture2D* texture = CreateObjectFromCode<Texture2D>();
        m_Objects.push_back(texture);
        m_Textures.push_back(texture);
        EXPECT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32, 0, 1, -1, nullptr, 0));
        std::vector<uint8_t> bytes;
        for (const Rgba& texel : texels)
            bytes.insert(bytes.end(), {static_cast<uint8_t>(texel.r), static_cast<uint8_t>(texel.g), static_cast<uint8_t>(texel.b),
                                       static_cast<uint8_t>(texel.a)});
        m_Device->UploadTexture2D(texture->GetTextureID(), kTexDim2D, bytes.data(), static_cast<uint32_t>(bytes.size()), 2, 2,
                                  kFormatRGBA8_UNorm, 1, 0, 0);
        TextureSamplerState sampler{};
        sampler.dimension = kTexDim2D;
        m_Device->SetTextureParams(texture->GetTextureID(), sampler);
        return *texture;
    }

    // The frame's target: colour and depth-stencil surfaces of the frame's
    // size, bound, with the viewport over them.
    void BindFrameTarget()
    {
        m_ColorSurface = m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), kCanvasFrameWidth, kCanvasFrameHeight, 1, 1,
                                                            kTexDim2D, kFormatRGBA8_UNorm, 0);
        m_DepthSurface = m_Device->CreateRenderDepthSurface(TextureID(), kCanvasFrameWidth, kCanvasFrameHeight, 1, 1, kTexDim2D,
                                                            kFormatD24_UNorm_S8_UInt, 0);
        RenderTargetSetup binding = MakeEmptyRenderTargetSetup();
        binding.color[0] = m_ColorSurface;
        binding.colorCount = 1;
        binding.depth = m_DepthSurface;
        m_Device->SetRenderTargets(binding);
        m_Device->SetViewport(RectInt(0, 0, kCanvasFrameWidth, kCanvasFrameHeight));
    }
    // One frame as the player runs it on the bound target, cleared to the
    // known colour: the canvas hooks for rect transforms, the canvas update
    // and the overlay draw of display 0; then read back.
    std::vector<uint8_t> DrawFrame()
    {
        m_Device->Clear(7, kCanvasFrameClear, 1.0f, 0);
        const PlayerHooks& hooks = GetPlayerHooks();
        EXPECT_NE(hooks.updateCanvasRectTransforms, nullptr);
        EXPECT_NE(hooks.updateCanvasesFirst, nullptr);
        EXPECT_NE(hooks.drawOverlay, nullptr);
        if (hooks.updateCanvasRectTransforms == nullptr || hooks.updateCanvasesFirst == nullptr || hooks.drawOverlay == nullptr)
            return {};
        hooks.updateCanvasRectTransforms();
        hooks.updateCanvasesFirst();
        hooks.drawOverlay(0);
        return ReadFrame();
    }
    static Rgba ClearPixel()
    {
        return {static_cast<int>(std::lround(kCanvasFrameClear.r * 255.0f)), static_cast<int>(std::lround(kCanvasFrameClear.g * 255.0f)),
                static_cast<int>(std::lround(kCanvasFrameClear.b * 255.0f)), 255};
    }
    // Red, green and blue each within the tolerance.
    static bool Near(const Rgba& p, const Rgba& expected, int tolerance)
    {
        return std::abs(p.r - expected.r) <= tolerance && std::abs(p.g - expected.g) <= tolerance && std::abs(p.b - expected.b) <= tolerance;
    }
    // Holds the frame against the reference image of that name beside the
    // test's source (VELTO_UPDATE_REFERENCES=1 writes it instead).
    static void ExpectMatchesReference(const std::vector<uint8_t>& frame, const char* name)
    {
        ReferenceImages::ExpectMatchesReference(ReferenceImages::FlipRows(frame, kCanvasFrameWidth, kCanvasFrameHeight), kCanvasFrameWidth,
                                                kCanvasFrameHeight, std::string(VELTO_TESTS_SOURCE_DIR) + "/" + name + ".png", name);
    }

    std::vector<uint8_t> ReadFrame()
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(kCanvasFrameWidth) * kCanvasFrameHeight * 4, 0);
        EXPECT_TRUE(m_Device->ReadbackImage(0, 0, kCanvasFrameWidth, kCanvasFrameHeight, pixels.data()));
        return pixels;
    }
    // Bottom-first rows, as read back.
    static Rgba Pixel(const std::vector<uint8_t>& frame, int x, int y)
    {
        const uint8_t* p = frame.data() + (static_cast<size_t>(y) * kCanvasFrameWidth + static_cast<size_t>(x)) * 4;
        return {p[0], p[1], p[2], p[3]};
    }

    static inline bool s_HaveMesaContext = false;
    MesaGLESDeviceSession m_Session;
    GfxDeviceGLES* m_Device = nullptr;
    RenderSurfaceBase* m_ColorSurface = nullptr;
    RenderSurfaceBase* m_DepthSurface = nullptr;
    bool m_Started = false;
    bool m_OwnsPassContext = false;
    bool m_OwnsScreen = false;
    bool m_OwnsJobQueues = false;
    SceneHooks m_SceneHooks;
    Material* m_UIMaterial = nullptr;
    std::vector<GameObject*> m_GameObjects;
    std::vector<Object*> m_Objects;
    std::vector<Texture2D*> m_Textures;
};
