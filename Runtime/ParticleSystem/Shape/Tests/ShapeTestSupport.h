#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Common/SpritesRegistration.h"
#include "Runtime/2D/Common/Tests/SpriteClassesForTests.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/Shaders/Material/Tests/MaterialTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/ParticleSystem/Shape/ShapeModule.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"

// The material tests' classes (object model, shaders, textures, materials)
// and then meshes, 2D textures, sprites, game objects and mesh renderers,
// registered once per process.
inline void EnsureShapeClassesForTests()
{
    EnsureMaterialClassesForTests();
    static const bool registered = []
    {
        VELTO_ENSURE_CLASS_FOR_TESTS(Mesh, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Texture2D, "Core");
        EnsureSpriteModuleClassesForTests();
        RegisterGameObjectTestClasses();
        VELTO_ENSURE_CLASS_FOR_TESTS(Renderer, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(MeshRenderer, "Core");
        InitializeTypeRegistry();
        MessageHandler& handler = GetMessageHandler();
        handler.Initialize();
        Renderer::InitializeClass();
        MeshRenderer::InitializeClass();
        handler.BuildSupportTable();
        return true;
    }();
    (void)registered;
    Texture2D::InitializeClass();
    // The mesh preparation interns colour property names on its stack: made
    // before the registry exists, they would be left pending and written to
    // after that stack is gone, when a later test makes the registry.
    InitializeShaderPropertyNames();
}

// Meshes and textures made in the test on a recording device, destroyed with
// the fixture; the module's watch on a mesh ends first.
class ShapeSourceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureShapeClassesForTests();
        SetGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        module.ReleaseMeshData();
        module.RemoveFromMeshUsers();
        for (Object* object : m_Objects)
            Object::DeleteInstance(object);
        SetGfxDevice(nullptr);
    }

    Mesh& NewMesh(const std::vector<Vector3f>& positions, const char* name = "Shape")
    {
        Mesh* mesh = CreateObjectFromCode<Mesh>();
        mesh->SetName(name);
        m_Objects.push_back(mesh);
        mesh->SetVertices(positions.data(), static_cast<uint32_t>(positions.size()));
        return *mesh;
    }
    // Sub-meshes of the given topologies and indices, in order.
    void SetSubMeshes(Mesh& mesh, const std::vector<std::pair<int, std::vector<uint32_t>>>& subMeshes)
    {
        mesh.SetSubMeshCount(static_cast<uint32_t>(subMeshes.size()), false);
        for (size_t s = 0; s < subMeshes.size(); ++s)
            EXPECT_TRUE(mesh.SetIndices(subMeshes[s].second.data(), static_cast<uint32_t>(subMeshes[s].second.size()), static_cast<uint32_t>(s),
                                        subMeshes[s].first, true, 0));
    }
    Texture2D& NewTexture(int width, int height, const std::vector<ColorRGBA32>& pixels)
    {
        Texture2D* texture = CreateObjectFromCode<Texture2D>();
        texture->SetName("Tint");
        m_Objects.push_back(texture);
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1, -1, nullptr, 0));
        texture->SetPixels32(0, pixels.data(), static_cast<int>(pixels.size()));
        return *texture;
    }
    // A full-rectangle sprite of a width x height texture.
    Sprite& NewSprite(int width, int height)
    {
        Texture2D& texture = NewTexture(width, height, std::vector<ColorRGBA32>(static_cast<size_t>(width) * height, ColorRGBA32(255, 255, 255, 255)));
        Sprite* sprite = CreateObjectFromCode<Sprite>();
        m_Objects.insert(m_Objects.begin(), sprite);
        sprite->Reset();
        sprite->AwakeAfterLoad(kAwakeCreatedFromCode);
        sprite->Initialize(texture, Rectf(0, 0, static_cast<float>(width), static_cast<float>(height)), Vector2f(0.5f, 0.5f), 0,
                           kSpriteMeshTypeFullRect, Vector4f(0, 0, 0, 0), false, 100, -1, nullptr, nullptr, false);
        sprite->AwakeAfterLoad(kAwakeCreatedFromCode);
        return *sprite;
    }
    void UseMesh(Mesh& mesh)
    {
        module.type = kShapeMesh;
        module.m_Mesh = PPtr<Mesh>(&mesh);
    }
    void Prepare()
    {
        module.ReleaseMeshData();
        module.AcquireMeshData(nullptr, Matrix4x4f::identity);
    }

    RecordingGfxDevice m_Device;
    std::vector<Object*> m_Objects;
    ShapeModule module{kMemDefault};
};

inline size_t CountMessages(const LogCapture& log, const std::string& text)
{
    size_t count = 0;
    for (const std::string& message : log.Messages())
        count += message == text ? 1u : 0u;
    return count;
}
