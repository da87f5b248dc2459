#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class Camera;
class GfxDevice;
class Material;

// A camera's own sky: when enabled on the camera's game object and its
// material resolves, the camera draws that material in place of the render
// settings' skybox material.
//
// Threads: main thread.
class Skybox : public Behaviour
{
    VELTO_DECLARE_OBJECT_CLASS(Skybox, Behaviour)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    static constexpr int32_t kPersistentTypeID = 45;

    Skybox(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    // The material the reference resolves to, or null.
    Material* GetMaterial() const;
    InstanceID GetMaterialInstanceID() const { return m_Material.GetInstanceID(); }
    void SetMaterial(InstanceID material) { m_Material.SetInstanceID(material); }

private:
    PPtr<Material> m_Material;
};

template <class TransferFunction> void Skybox::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Material, "m_Material");
}

void RegisterClass_Skybox(const char* moduleName);

// Drawing the sky. A six-pass sky shader draws the faces of a unit cube, one
// pass per face; any other draws a tessellated unit sphere with each of its
// eligible passes. Both are centred on the camera and pushed out to the far
// plane (or, with an infinite projection, beyond it), so the sky stays behind
// everything the camera sees.
//
// The two vertex buffers are made on first use through the graphics device and
// kept until ReleaseSkyboxBuffers. Threads: the thread that owns the device.

constexpr int kSkyboxFaceCount = 6;
constexpr int kSkyboxVerticesPerFace = 6;
constexpr int kSkyboxCubeVertexCount = kSkyboxFaceCount * kSkyboxVerticesPerFace;
// Position, colour and texture coordinate 0.
constexpr uint32_t kSkyboxVertexChannels = 25;

struct SkyboxCubeVertex
{
    float x, y, z;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(SkyboxCubeVertex) == 24);

// The texture coordinate is the vertex's own direction.
struct SkyboxSphereVertex
{
    float x, y, z;
    uint32_t color;
    float u, v, w;
};
static_assert(sizeof(SkyboxSphereVertex) == 28);

// The cube's 36 vertices, 6 per face in pass order (+z, -z, +x, -x, +y, -y).
const SkyboxCubeVertex* GetSkyboxCubeVertices();
// The sphere as a triangle list of unit directions: an octahedron subdivided
// three times, then refined twice towards the horizon, where a sky changes
// fastest.
void BuildSkyboxSphere(dynamic_array<Vector3f>& outVertices);

// The projection a sky is drawn with: the camera's projection for the near
// plane with its far plane moved to infinity, less the device's precision
// margin so the sky never clips against it.
Matrix4x4f MakeInfiniteSkyboxProjection(const Matrix4x4f& projection, float nearPlane, float epsilon);

// Draws the material's sky for the camera; nothing without a material. The
// device's world, view and projection matrices are restored afterwards.
void RenderSkybox(Material* material, Camera& camera);

// The sun of the render settings as the sky shaders read it ("_LightColor0"
// and "_WorldSpaceLightPos0"), no vertex lights and the ambient values.
void SetSkyboxLight(Camera& camera, GfxDevice& device);
// Face 0 to 5 of the cube with the pass of the same number.
void DrawSkyboxCubeFace(Material& material, int face);
// The sphere with every eligible pass of the active subshader.
void DrawSkyboxSphere(Material& material);

// Graphics shut-down: forgets the sphere's vertex format and deletes both
// buffers while a device exists.
void ReleaseSkyboxBuffers();

// When set, the sky is lit by no sun (its colour is zero); the direction still
// follows the sun.
void SetSkyboxSunSuppressed(bool suppressed);
bool IsSkyboxSunSuppressed();
