/*
 * Provides the fixture that runs the streaming module against real engine objects. SetUp turns the
 * device capability on before starting the module, and TearDown takes things down in the reverse
 * direction: game objects, module, made objects, capability. The factory helpers give back objects
 * ready for use but leave renderers out of the scene, so a test sets everything up first and then
 * calls SwitchOn, Activate and an update. RecordOf and IndexOf then tie an object to its entry in
 * the manager's data.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/GI/Tests/LightmapSettingsTestSupport.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshFilter.h"
#include "Runtime/Graphics/QualitySettings/QualitySettings.h"
#include "Runtime/Graphics/Texture/TextureUpload.h"
#include "Runtime/Streaming/Engine/TextureStreamingModule.h"
#include "Runtime/Streaming/TextureStreamingManager.h"
#include "Runtime/Transform/Transform.h"

// The streaming module started (with device support) over the lightmap
// settings' test set-up: 2D textures, renderers with a mesh filter, materials
// and lightmaps. Game objects and meshes made here go before the module
// stops, the textures after.
class TextureStreamingModuleTest : public LightmapSettingsTest
{
protected:
    void SetUp() override
    {
        LightmapSettingsTest::SetUp();
        static const bool registered = []
        {
            VELTO_ENSURE_CLASS_FOR_TESTS(Mesh, "Core");
            VELTO_ENSURE_CLASS_FOR_TESTS(MeshFilter, "Core");
            InitializeTypeRegistry();
            return true;
        }();
        (void)registered;
        // The capability is a process-wide value that tests may change midway, so the value found
        // here is kept for TearDown to put back.
        m_MipStreaming = GetGraphicsCaps().hasMipStreaming;
        GetGraphicsCaps().hasMipStreaming = true;
        StartTextureStreaming();
    }
    void TearDown() override
    {
        // The module is still running at this point, so renderers leaving the scene are taken out
        // of a live manager.
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectChecked(gameObject);
        m_GameObjects.clear();
        StopTextureStreaming();
        // The meshes and materials go last, once the game objects that used them are gone.
        for (Object* object : m_Made)
            Object::DeleteInstance(object);
        m_Made.clear();
        GetGraphicsCaps().hasMipStreaming = m_MipStreaming;
        LightmapSettingsTest::TearDown();
    }

    // A 2D texture with pixels and a full mip chain.
    Texture2D& NewMippedTexture(bool streaming, int priority = 0, int width = 256, int height = 128, const char* name = "T")
    {
        Texture2D& texture = *MakeTexture(name);
        // The flag and the priority are set before InitTexture, so they are already in place when
        // the texture's data is made and the texture registers.
        texture.SetStreamingMipmaps(streaming);
        texture.SetStreamingMipmapsPriority(priority);
        EXPECT_TRUE(texture.InitTexture(width, height, kTexFormatRGBA32, kTexture2DMipmaps, 1, -1, nullptr, 0));
        return texture;
    }
    static void Destroy(Texture& texture) { Object::DeleteInstance(&texture); }
    Texture2D& NewStreamingTexture(const char* name)
    {
        Texture2D& texture = *MakeTexture(name);
        texture.SetStreamingMipmaps(true);
        EXPECT_TRUE(texture.InitTexture(256, 256, kTexFormatRGBA32, kTexture2DMipmaps, 1, -1, nullptr, 0));
        return texture;
    }
    // A mesh with a first UV channel and the given UV-set-0 density.
    Mesh& NewMesh(float metric0, float metric1)
    {
        Mesh* mesh = CreateObjectFromCode<Mesh>();
        // m_Made owns the mesh from here on, so a test must not delete it itself.
        m_Made.push_back(mesh);
        const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
        const float uvs[6] = {0, 0, 1, 0, 0, 1};
        mesh->SetVertices(positions, 3);
        // Three vertices with two components each. Without this channel the client would skip the
        // density and all material textures.
        mesh->SetUVs(0, uvs, 3, 2);
        mesh->SetMeshMetric(0, metric0);
        mesh->SetMeshMetric(1, metric1);
        return *mesh;
    }
    // A renderer (not yet in the scene: its game object is inactive) with a
    // mesh filter showing the mesh and one material.
    TestSceneRenderer& NewRenderer(Mesh* mesh, Material* material)
    {
        GameObject& gameObject = MakeGameObject("R", false);
        MeshFilter& filter = AddTestComponent<MeshFilter>(gameObject);
        filter.SetMesh(mesh);
        TestSceneRenderer& renderer = AddTestComponent<TestSceneRenderer>(gameObject);
        // A null material still takes a slot; CollectStreamingTextures passes over it.
        renderer.Materials().push_back(PPtr<Material>(material));
        return renderer;
    }
    static void Activate(Renderer& renderer) { renderer.GetGameObject().Activate(); }
    // Goes through the same seam as a quality level change, with a budget of 512 MB and 512
    // renderers per frame.
    static void SwitchOn() { GetQualitySettingsServices().applyStreamingSettings(true, 512ull * 1024 * 1024, 512); }
    static const StreamingRenderer& RecordOf(Renderer& renderer)
    {
        TextureStreamingManager& manager = *GetTextureStreamingManager();
        // The manager's job has to be finished before its records are read.
        manager.WaitForJob();
        StreamingRendererClient* client = GetStreamingRendererClient(renderer);
        // ASSERT_NE needs a function returning void, so a missing client is only reported here and
        // the next line must cope with null. The -1 becomes the largest size_t, an index beyond
        // every record.
        EXPECT_NE(client, nullptr);
        return manager.GetData().renderers.at(static_cast<size_t>(client != nullptr ? client->GetStreamingIndex() : -1));
    }
    // Streaming and non-streaming textures are numbered in separate lists, so the index alone does
    // not tell which list it belongs to.
    static int IndexOf(Texture2D& texture) { return GetStreamingTextureClient(texture)->GetStreamingIndex(); }

    // The fixture is constructed before SetUp and destroyed after TearDown, so these overrides
    // span both the start and the stop of the module.
    Seam<TextureServices>::ScopedOverride m_TextureSeam;
    Seam<QualitySettingsServices>::ScopedOverride m_QualitySeam;
    Seam<RendererStreamingServices>::ScopedOverride m_RendererSeam;
    std::vector<Object*> m_Made;
    bool m_MipStreaming = false;
};
