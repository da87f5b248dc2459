/*
 * Supplies a concrete renderer and a fixture for tests that need one. The renderer hands out
 * references to its base class's members, so a test can set values without going through the
 * setters. The fixture registers the needed classes, builds game objects with or without that
 * renderer and keeps each one in a list. Teardown destroys the listed objects and then expects an
 * empty renderer scene, so a renderer put there by other means has to leave before its test ends.
 */
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/Camera/RendererScene/RendererScene.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Shaders/Material/Tests/MaterialTestSupport.h"

// The smallest concrete renderer: a mesh-type renderer with open fields.
class TestSceneRenderer final : public Renderer
{
    VELTO_DECLARE_OBJECT_CLASS(TestSceneRenderer, Renderer)

public:
    TestSceneRenderer(MemLabelId label, ObjectCreationMode mode) : Renderer(kRendererMesh, label, mode) {}
    StaticBatchInfo& GetStaticBatchInfo() { return m_RendererData.staticBatchInfo; }
    dynamic_array<PPtr<Material>>& Materials() { return m_Materials; }
    PPtr<Transform>& StaticBatchRoot() { return m_StaticBatchRoot; }
    PPtr<Transform>& ProbeAnchor() { return m_ProbeAnchor; }
    PPtr<Transform>& PreviousProbeAnchor() { return m_PreviousProbeAnchor; }
    PPtr<GameObject>& LightProbeVolumeOverride() { return m_LightProbeVolumeOverride; }
    int32_t& SortingLayerID() { return m_SortingLayerID; }
};

// Renderers over the materials' test set-up (shaders, materials, a recording
// device); game objects made here are destroyed before the materials.
class RendererTest : public MaterialTest
{
protected:
    void SetUp() override
    {
        MaterialTest::SetUp();
        // A function-local static runs its initialiser once per process: the first test registers
        // the classes and later tests skip the block. The type registry is initialised after the
        // registrations it has to cover.
        static const bool registered = []
        {
            RegisterGameObjectTestClasses();
            VELTO_ENSURE_CLASS_FOR_TESTS(Renderer, "Core");
            EnsureObjectClassRegisteredForTests<TestSceneRenderer>(900905, "TestSceneRenderer", "", "Tests");
            InitializeTypeRegistry();
            GetMessageHandler().Initialize();
            return true;
        }();
        (void)registered;
    }
    void TearDown() override
    {
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectChecked(gameObject);
        m_GameObjects.clear();
        // Checked after the objects are gone, since destroying an enabled renderer has to take its
        // node out of the scene as well.
        EXPECT_EQ(GetRendererScene().GetNodeCount(), 0u);
        MaterialTest::TearDown();
    }

    GameObject& MakeGameObject(const char* name = "R", bool active = true)
    {
        GameObject& gameObject = MakeTestGameObject(name, active);
        m_GameObjects.push_back(&gameObject);
        return gameObject;
    }
    // With active false the new renderer stays out of the scene.
    TestSceneRenderer& MakeRenderer(bool active = true) { return AddTestComponent<TestSceneRenderer>(MakeGameObject("R", active)); }

    std::vector<GameObject*> m_GameObjects;
};
