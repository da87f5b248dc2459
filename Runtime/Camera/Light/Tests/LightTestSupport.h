#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/Camera/Light/Light.h"
#include "Runtime/Camera/Light/LightFalloffTable.h"
#include "Runtime/Camera/Light/Tests/LightServicesSnapshot.h"
#include "Runtime/Camera/LightManager/LightManager.h"
#include "Runtime/Camera/RenderSettings/RenderSettings.h"
#include "Runtime/Camera/RendererScene/RendererScene.h"
#include "Runtime/Camera/SceneCulling/SceneCulling.h"
#include "Runtime/Graphics/Texture/Tests/TextureTestSupport.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Transform/Transform.h"

// The static is initialised by the lambda's first run, so the registration happens once per
// process however many tests call this; the texture classes are asked for on each call. Light is
// registered ahead of InitializeTypeRegistry.
inline void EnsureLightClassesForTests()
{
    EnsureTextureClassesForTests();
    static const bool registered = []
    {
        VELTO_ENSURE_CLASS_FOR_TESTS(Light, "Core");
        RegisterGameObjectTestClasses();
        InitializeTypeRegistry();
        GetMessageHandler().Initialize();
        return true;
    }();
    (void)registered;
}

// Writes down what lights ask of the halo and flare managers; handles count
// up from 1 (halos) and 0 (flares) so a new one is told from an old one.
class RecordingHaloFlareManagers : public LightHaloManager, public LightFlareManager
{
public:
    // A refusal is still written down but uses up no handle. The increment comes before the
    // return, so a granted halo never has handle 0, the value a refusal gives.
    int AddHalo(int ownerKind) override
    {
        calls.push_back("AddHalo " + std::to_string(ownerKind));
        return refuseHalos ? 0 : ++lastHalo;
    }
    // The handle goes into the call list, while colour, mask and size keep just the latest
    // update's values, whichever halo it was for.
    void UpdateHalo(int handle, Transform&, ColorRGBA32 color, uint32_t layerMask, float size) override
    {
        calls.push_back("UpdateHalo " + std::to_string(handle));
        haloColor = color;
        haloLayerMask = layerMask;
        haloSize = size;
    }
    void RemoveHalo(int handle) override { calls.push_back("RemoveHalo " + std::to_string(handle)); }
    // The increment comes after the return, so 0 is a real flare handle here, unlike for halos.
    int AddFlare() override
    {
        calls.push_back("AddFlare");
        return lastFlare++;
    }
    void UpdateFlare(int handle, Object&, Transform&, bool directional, const ColorRGBAf&, uint32_t layerMask, uint32_t ignoreLayers,
                     float brightness, float fadeSpeed) override
    {
        calls.push_back("UpdateFlare " + std::to_string(handle));
        flareDirectional = directional;
        flareLayerMask = layerMask;
        flareIgnoreLayers = ignoreLayers;
        flareBrightness = brightness;
        flareFadeSpeed = fadeSpeed;
    }
    // A null transform is marked with " none", so a test can tell detaching a flare from moving
    // it.
    void SetFlareTransform(int handle, Transform* transform) override
    {
        calls.push_back("SetFlareTransform " + std::to_string(handle) + (transform == nullptr ? " none" : ""));
    }
    void MarkFlareUnused(int handle) override { calls.push_back("MarkFlareUnused " + std::to_string(handle)); }

    std::vector<std::string> calls;
    bool refuseHalos = false;
    int lastHalo = 0;
    int lastFlare = 0;
    ColorRGBA32 haloColor;
    uint32_t haloLayerMask = 0;
    float haloSize = 0.0f;
    bool flareDirectional = false;
    uint32_t flareLayerMask = 0;
    uint32_t flareIgnoreLayers = 0;
    float flareBrightness = 0.0f;
    float flareFadeSpeed = 0.0f;
};

// Hears the light manager's news as "added", "removed" and "changed" lines.
class RecordingLightListener : public LightManagerListener
{
public:
    void OnLightAdded(LightListEntry&) override { events.push_back("added"); }
    void OnLightRemoved(LightListEntry&) override { events.push_back("removed"); }
    void OnLightChanged(LightListEntry&) override { events.push_back("changed"); }
    std::vector<std::string> events;
};

// Lights on game objects made in the test, the light manager with a
// recording listener, a recording device (textures) and the class set up as
// the engine starts it; everything undone at the end.
class LightTest : public TextureTest
{
    Seam<LightModules>::ScopedOverride m_LightModulesSeam;

protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        EnsureLightClassesForTests();
        m_SavedLightServices.Take();
        Light::InitializeClass();
        LightManager::Initialize();
        GetLightManager()->AddListener(&listener);
    }
    // Undoes SetUp in reverse. The game objects go first, while the light manager still exists,
    // because destroying a listed light takes it off the manager's list. A test that destroys one
    // of these objects itself must first erase it from m_GameObjects, or it would be destroyed a
    // second time here.
    void TearDown() override
    {
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectChecked(gameObject);
        m_GameObjects.clear();
        LightManager::Cleanup();
        Light::CleanupClass();
        m_SavedLightServices.Restore();
        TextureTest::TearDown();
    }

    GameObject& MakeGameObject(const char* name, bool active = true)
    {
        GameObject& gameObject = MakeTestGameObject(name, active);
        m_GameObjects.push_back(&gameObject);
        return gameObject;
    }
    Light& MakeLight(const char* name = "Light", bool active = true)
    {
        GameObject& gameObject = MakeGameObject(name, active);
        Component* light = AddComponentInternal(gameObject, TypeOf<Light>(), nullptr, nullptr);
        EXPECT_NE(nullptr, light);
        return *static_cast<Light*>(light);
    }
    // A test has to ask for these. One object plays both roles, so halo and flare calls land in
    // one list and their relative order can be checked.
    void InstallHaloFlareManagers()
    {
        m_LightModulesSeam->haloManager = &managers;
        m_LightModulesSeam->flareManager = &managers;
    }
    TestTexture& MakeCookie(int width, int height, TextureDimension dimension = kTexDim2D)
    {
        TestTexture& texture = NewTexture<TestTexture>("Cookie");
        texture.width = width;
        texture.height = height;
        texture.dimension = dimension;
        return texture;
    }

    RecordingLightListener listener;
    RecordingHaloFlareManagers managers;
    std::vector<GameObject*> m_GameObjects;
    LightServicesSnapshot m_SavedLightServices;
};

// LightTest with job workers and the renderer scene culling walks.
template <int Workers> class LightJobsTest : public LightTest
{
protected:
    void SetUp() override
    {
        LightTest::SetUp();
        CreateJobQueues(Workers);
        GetRendererScene();
    }
    // The lights and their manager are torn down while the job queues still exist; the queues are
    // shut down and destroyed last.
    void TearDown() override
    {
        LightTest::TearDown();
        ShutdownJobQueues();
        DestroyJobQueues();
    }
};
