#pragma once

#include "Runtime/2D/Common/SpritesRegistration.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Camera/Light/Light.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Runtime/Dynamics/DynamicsRegistration.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/QualitySettings/QualitySettings.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/Shader.h"

// A plain 2D texture of the texture benchmarks: a size, mips, no pixels.
class BenchmarkTexture final : public Texture
{
    VELTO_DECLARE_OBJECT_CLASS(BenchmarkTexture, Texture)

public:
    BenchmarkTexture(MemLabelId label, ObjectCreationMode mode) : Texture(label, mode) { SetMipCount(8); }

    int GetDataWidth() const override { return 256; }
    int GetDataHeight() const override { return 128; }
    TextureDimension GetDimension() const override { return kTexDim2D; }
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}
    bool ExtractImage(ImageBuffer&, int) const override { return false; }
};

// Declared with the motion and clip classes (Runtime/Animation), whose
// headers would bring a Motion into benchmarks that have their own.
void RegisterClass_Motion(const char* moduleName);
void RegisterClass_AnimationClip(const char* moduleName);
// The avatar, the controllers and the Animator (Runtime/Animation).
void RegisterClass_Avatar(const char* moduleName);
void RegisterClass_RuntimeAnimatorController(const char* moduleName);
void RegisterClass_AnimatorController(const char* moduleName);
void RegisterClass_Animator(const char* moduleName);

// Declared with the camera (Runtime/Camera/Camera/Camera.h), whose header
// would bring the engine's Ray into benchmarks that compare other ray types.
void RegisterClass_Camera(const char* moduleName);

// Declared with the legacy Animation component (Runtime/Animation/Legacy),
// whose header would bring a Motion too.
void RegisterClass_Animation(const char* moduleName);

// The engine classes the benchmarks use (the object model's, the physics
// module's, the shader asset, the script component, the texture base, render textures, 2D textures, materials, meshes, mesh and skinned mesh renderers, cameras, lights, fonts, sprites and sprite atlases, motions and animation clips, avatars, controllers and Animators, the input manager), registered once for the whole benchmark program: a class
// registered twice stops the process, and none can join after the registry
// is initialised.
inline void EnsureObjectModelForBenchmarks()
{
    static const bool registered = []
    {
        RegisterObjectModelClasses();
        RegisterPhysicsClasses();
        RegisterClass_Shader("Core");
        RegisterClass_MonoBehaviour("Core");
        RegisterClass_Texture("Core");
        RegisterClass_RenderTexture("Core");
        RegisterClass_Texture2D("Core");
        RegisterClass_Material("Core");
        RegisterClass_Mesh("Core");
        RegisterClass_Renderer("Core");
        RegisterClass_MeshRenderer("Core");
        RegisterClass_MeshFilter("Core");
        RegisterClass_SkinnedMeshRenderer("Core");
        RegisterClass_Camera("Core");
        RegisterClass_Light("Core");
        RegisterClass_Animation("Animation");
        RegisterClass_QualitySettings("Core");
        RegisterClass_InputManager("Core");
        TextRendering::RegisterClass_Font("TextRendering");
        RegisterSpriteClasses();
        RegisterClass_Motion("Animation");
        RegisterClass_AnimationClip("Animation");
        RegisterClass_Avatar("Animation");
        RegisterClass_RuntimeAnimatorController("Animation");
        RegisterClass_AnimatorController("Animation");
        RegisterClass_Animator("Animation");
        RegisterObjectClass<BenchmarkTexture>(900901, "BenchmarkTexture", "", "Benchmarks");
        InitializeTypeRegistry();
        GetMessageHandler().Initialize();
        Texture::InitializeClass();
        Texture2D::InitializeClass();
        MeshRenderer::InitializeClass();
        MeshFilter::InitializeClass();
        SkinnedMeshRenderer::InitializeClass();
        Light::InitializeClass();
        return true;
    }();
    (void)registered;
}
