#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Camera/CameraRenderServices.h"
#include "Runtime/Camera/Camera/RenderManager.h"
#include "Runtime/Camera/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/QualitySettings/QualitySettings.h"
#include "Runtime/Misc/PlayerRenderingServices.h"
#include "Runtime/Graphics/RenderTexture/RenderTextureCameraServices.h"
#include "Runtime/Graphics/RenderTexture/Tests/RenderTextureTestSupport.h"
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Mono/ScriptComponent/ScriptComponentModules.h"
#include "Runtime/Shaders/GrabPass/GrabPass.h"

// The screen the camera tests draw on: 1024 x 768 unless a test changes it.
struct CameraTestScreen
{
    static inline int width = 1024;
    static inline int height = 768;
    static bool Query(int* outWidth, int* outHeight)
    {
        *outWidth = width;
        *outHeight = height;
        return true;
    }
};

inline void EnsureCameraClassesForTests()
{
    EnsureRenderTextureClassForTests();
    static const bool registered = []
    {
        VELTO_ENSURE_CLASS_FOR_TESTS(Camera, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(MonoBehaviour, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(QualitySettings, "Core");
        RegisterGameObjectTestClasses();
        InitializeTypeRegistry();
        GetMessageHandler().Initialize();
        Camera::InitializeClass();
        return true;
    }();
    (void)registered;
}

// The graphics settings class, registered once for every test that makes
// the settings object.
inline void EnsureGraphicsSettingsClassForTests()
{
    static const bool registered = []
    {
        VELTO_ENSURE_CLASS_FOR_TESTS(GraphicsSettings, "Core");
        InitializeTypeRegistry();
        return true;
    }();
    (void)registered;
}

// Cameras on game objects made in the test, a recording device, a 1024 x 768
// screen and a render manager with its hooks installed; all of it undone when
// the test ends.
class CameraTest : public TextureTest
{
    Seam<CameraRenderServices>::ScopedOverride m_CameraRenderServicesSeam;
    Seam<IPlayerCameraServices>::ScopedOverride m_IPlayerCameraServicesSeam;
    Seam<ScreenManagerServices>::ScopedOverride m_ScreenManagerServicesSeam;
    Seam<RenderTextureCameraServices>::ScopedOverride m_RenderTextureCameraServicesSeam;
    Seam<ScriptComponentModules>::ScopedOverride m_ScriptComponentModulesSeam;
    Seam<GrabPassCameraServices>::ScopedOverride m_GrabPassCameraServicesSeam;

protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        EnsureCameraClassesForTests();
        // Every class a camera test may use is registered before the test
        // makes its first object: registering one later numbers the types
        // again, and the objects made before it no longer pass the managers'
        // type check (a quality settings object made first would not be found,
        // so the shadow distance read as 0).
        EnsureGraphicsSettingsClassForTests();
        GraphicsCaps& caps = GetGraphicsCaps();
        for (uint32_t& bits : caps.formatCaps)
            bits = 0xFFFFFFFFu;
        caps.maxRenderTextureSize = 16384;
        caps.npotRTSupport = 2;
        // The usual depth, whatever a GL context made earlier in the process
        // left in the caps.
        caps.usesReverseZ = false;
        caps.gles.hasClipControl = false;
        CameraTestScreen::width = 1024;
        CameraTestScreen::height = 768;
        m_ScreenManagerServicesSeam->mainDisplaySize = &CameraTestScreen::Query;
        ScreenManager::Create();
        InstallRenderManagerHooks();
        CreateRenderManager();
    }
    void TearDown() override
    {
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectChecked(gameObject);
        m_GameObjects.clear();
        DestroyRenderManager();
        ScreenManager::Destroy();
        m_IPlayerCameraServicesSeam.Install(nullptr);
        RenderTexture::ResetActiveToBackBuffer();
        TextureTest::TearDown();
    }

    GameObject& MakeGameObject(const char* name, bool active = true)
    {
        GameObject& gameObject = MakeTestGameObject(name, active);
        m_GameObjects.push_back(&gameObject);
        return gameObject;
    }
    Camera& MakeCamera(const char* name = "Camera", bool active = true)
    {
        return AddTestComponent<Camera>(MakeGameObject(name, active));
    }
    // A created render texture of the size.
    RenderTexture& MakeTarget(int width, int height)
    {
        RenderTexture& texture = NewTexture<RenderTexture>("Target");
        texture.SetWidth(width);
        texture.SetHeight(height);
        EXPECT_TRUE(texture.Create());
        return texture;
    }

    std::vector<GameObject*> m_GameObjects;
};

// Each element of the matrix within the tolerance.
inline void ExpectMatrixNear(const Matrix4x4f& expected, const Matrix4x4f& actual, float tolerance = 1e-5f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected[i], actual[i], tolerance) << "element (" << i % 4 << "," << i / 4 << ")";
}
