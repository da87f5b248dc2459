#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "App/Shared/BipedFigure.h"
#include "Benchmarks/BenchmarkForwardFrame.h"
#include "Benchmarks/BenchmarkJobQueues.h"
#include "Benchmarks/BenchmarkObjectModel.h"
#include "Benchmarks/BenchmarkSceneObjects.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Camera/CameraRenderServices.h"
#include "Runtime/Camera/Camera/RenderManager.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Camera/Light/Light.h"
#include "Runtime/Camera/LightManager/LightManager.h"
#include "Runtime/Camera/RenderLoops/Forward/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoops/Forward/RenderLoopContext.h"
#include "Runtime/Camera/RenderLoops/Forward/RenderLoopServices.h"
#include "Runtime/GfxDevice/ShaderKeywords.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshGpu.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"
#include "Runtime/Graphics/QualitySettings/QualitySettings.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Transform/Transform.h"

// One camera's frame of the mannequin scene on Mesa's software driver at
// 320x240: the figure (a box on every sized bone of the biped table, at its
// rest pose) standing on a 12 x 12 floor under a directional light casting
// hard shadows, culled (Camera::Cull: the shadow-caster culling of the light)
// and drawn (Camera::Render: the caster culling job, the shadow map's caster
// pass, the camera depth texture, the screen-space pass that resolves the
// map over the screen with cascaded shadow maps on in the tiers, and the
// forward pass whose receivers read it). Beside it, in the same run, the same
// frame with the light's shadows off; the shadowed frame reports the ratio
// of the two as "ratio".
namespace
{
constexpr int kShadowedFrameWidth = 320;
constexpr int kShadowedFrameHeight = 240;
// The layer of the scene's renderers, so that the camera sees no renderer
// another benchmark of the program put in the renderer scene.
constexpr int kShadowedFrameLayer = 10;

// A lit program: the ambient term and one directional light, shadowed with
// SHADOWS_DEPTH by the light's map through "velto_WorldToShadow0".
constexpr char kShadowedLitProgram[] = R"(#version 300 es
#ifdef VERTEX
uniform highp mat4 velto_ObjectToWorld;
uniform highp mat4 velto_MatrixVP;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out mediump vec3 vs_NORMAL0;
#ifdef SHADOWS_DEPTH
uniform highp mat4 velto_WorldToShadow0;
out highp vec4 vs_TEXCOORD1;
#endif
#ifdef SHADOWS_SCREEN
out highp vec4 vs_TEXCOORD1;
#endif
void main()
{
    vs_NORMAL0 = normalize(mat3(velto_ObjectToWorld) * in_NORMAL0);
    highp vec4 world = velto_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0);
#ifdef SHADOWS_DEPTH
    vs_TEXCOORD1 = velto_WorldToShadow0 * world;
#endif
    gl_Position = velto_MatrixVP * world;
#ifdef SHADOWS_SCREEN
    vs_TEXCOORD1 = gl_Position;
#endif
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform mediump vec4 _Color;
uniform mediump vec4 _WorldSpaceLightPos0;
uniform mediump vec4 _LightColor0;
#ifdef SHADOWS_DEPTH
uniform highp sampler2DShadow _ShadowMapTexture;
uniform mediump vec4 _LightShadowData;
in highp vec4 vs_TEXCOORD1;
#endif
#ifdef SHADOWS_SCREEN
uniform lowp sampler2D _ShadowMapTexture;
in highp vec4 vs_TEXCOORD1;
#endif
in mediump vec3 vs_NORMAL0;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    mediump float attenuation = 1.0;
#ifdef SHADOWS_DEPTH
    highp vec3 coord = vs_TEXCOORD1.xyz / vs_TEXCOORD1.w;
    attenuation = mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, coord));
#endif
#ifdef SHADOWS_SCREEN
    attenuation = texture(_ShadowMapTexture, vs_TEXCOORD1.xy / vs_TEXCOORD1.w * 0.5 + 0.5).r;
#endif
    float diffuse = max(dot(normalize(vs_NORMAL0), _WorldSpaceLightPos0.xyz), 0.0) * attenuation;
    SV_Target0 = vec4(_Color.rgb * (0.2 + _LightColor0.rgb * diffuse), 1.0);
}
#endif
)";

// The caster program: depth only, from the light, with the light's depth bias.
constexpr char kShadowCasterProgram[] = R"(#version 300 es
#ifdef VERTEX
uniform highp mat4 velto_ObjectToWorld;
uniform highp mat4 velto_MatrixVP;
uniform highp vec4 velto_LightShadowBias;
in highp vec4 in_POSITION0;
void main()
{
    highp vec4 clip = velto_MatrixVP * (velto_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0));
    clip.z += velto_LightShadowBias.x * clip.w;
    gl_Position = clip;
}
#endif
#ifdef FRAGMENT
precision mediump float;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    SV_Target0 = vec4(0.0);
}
#endif
)";

// The screen-space pass of one cascade: the pixel's world position from the
// far-corner ray and the camera depth texture, the map sampled there.
constexpr char kScreenSpaceShadowProgram[] = R"(#version 300 es
#ifdef VERTEX
uniform highp mat4 velto_MatrixVP;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
in highp vec3 in_TEXCOORD1;
out highp vec2 vs_TEXCOORD0;
out highp vec3 vs_TEXCOORD1;
void main()
{
    vs_TEXCOORD0 = in_TEXCOORD0;
    vs_TEXCOORD1 = in_TEXCOORD1;
    gl_Position = velto_MatrixVP * vec4(in_POSITION0.xy, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 velto_CameraToWorld;
uniform highp mat4 velto_WorldToShadow0;
uniform mediump vec4 _LightShadowData;
in highp vec2 vs_TEXCOORD0;
in highp vec3 vs_TEXCOORD1;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    highp float depth = texture(_CameraDepthTexture, vs_TEXCOORD0).r;
    highp vec3 view = vs_TEXCOORD1 / (_ZBufferParams.x * depth + _ZBufferParams.y);
    highp vec4 coord = velto_WorldToShadow0 * (velto_CameraToWorld * vec4(view, 1.0));
    SV_Target0 = vec4(mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, coord.xyz)));
}
#endif
)";

// The text with the keywords defined after its version line.
std::string WithKeywords(const char* text, const std::vector<const char*>& keywords)
{
    std::string code = text;
    const size_t split = code.find('\n') + 1;
    std::string defines;
    for (const char* keyword : keywords)
        defines += std::string("#define ") + keyword + " 1\n";
    code.insert(split, defines);
    return code;
}

// A shader of two passes: the forward base of the lit program (no keywords,
// DIRECTIONAL, DIRECTIONAL with SHADOWS_DEPTH or SHADOWS_SCREEN) and its
// shadow caster.
Shader* CreateShadowedLitShader()
{
    struct Variant
    {
        int32_t pass;
        const char* text;
        std::vector<const char*> keywords;
    };
    const std::vector<Variant> variants = {
        {0, kShadowedLitProgram, {}},
        {0, kShadowedLitProgram, {"DIRECTIONAL"}},
        {0, kShadowedLitProgram, {"DIRECTIONAL", "SHADOWS_DEPTH"}},
        {0, kShadowedLitProgram, {"DIRECTIONAL", "SHADOWS_SCREEN"}},
        {1, kShadowCasterProgram, {}},
    };
    std::vector<std::vector<uint8_t>> entries;
    SerializedPass passes[2];
    passes[0].m_State.m_Name = "FORWARD";
    passes[0].m_State.m_Tags.tags[GetShaderTagID("LightMode")] = GetShaderTagID("ForwardBase");
    passes[1].m_State.m_Name = "SHADOWCASTER";
    passes[1].m_State.m_Tags.tags[GetShaderTagID("LightMode")] = GetShaderTagID("ShadowCaster");
    for (SerializedPass& pass : passes)
    {
        pass.m_Type = kSerializedPassNormal;
        pass.m_State.culling = SerializedShaderFloatValue(0.0f);
        pass.m_State.zTest = SerializedShaderFloatValue(4.0f);
        pass.m_State.zWrite = SerializedShaderFloatValue(1.0f);
        pass.m_State.zClip = SerializedShaderFloatValue(1.0f);
        pass.m_ProgramMask = (1u << kShaderSlotVertex) | (1u << kShaderSlotFragment);
    }
    for (const Variant& variant : variants)
    {
        const bool caster = variant.pass == 1;
        BinarySubProgramWriter entry;
        entry.Header(kBinarySubProgramSamplerIndexVersion, 4).Word(static_cast<uint32_t>(variant.keywords.size()));
        for (const char* keyword : variant.keywords)
            entry.String(keyword);
        entry.String(WithKeywords(variant.text, variant.keywords));
        if (caster)
            entry.Word(0x1).Word(1).Int(0).Int(0).Word(0).Word(0);
        else
            entry.Word(0x3).Word(2).Int(0).Int(0).Int(1).Int(1).Word(0).Word(0);
        const uint32_t blobIndex = static_cast<uint32_t>(entries.size());
        entries.push_back(entry.Data());
        for (int32_t slot : {kShaderSlotVertex, kShaderSlotFragment})
        {
            SerializedSubProgram& subProgram = passes[variant.pass].m_Programs[slot].m_SubPrograms.emplace_back();
            subProgram.m_GpuProgramType = 4;
            subProgram.m_BlobIndex = blobIndex;
            subProgram.m_Channels.Bind(0, 0);
            if (!caster)
                subProgram.m_Channels.Bind(1, 1);
            for (const char* keyword : variant.keywords)
                subProgram.m_KeywordSet.Enable(ShaderKeyword::Find(keyword));
        }
    }
    Shader* shader = CreateObjectFromCode<Shader>();
    const std::vector<uint8_t> data = ProgramDataOf(entries);
    shader->GetProgramData().assign(data.data(), data.data() + data.size());
    SerializedSubShader subShader;
    subShader.m_Passes = {passes[0], passes[1]};
    SerializedShader& parsed = *shader->GetParsedForm();
    parsed.m_Name = "Bench/ShadowedLit";
    parsed.m_SubShaders = {subShader};
    SerializedProperty colorProperty;
    colorProperty.m_Name = "_Color";
    colorProperty.m_Description = "Color";
    colorProperty.m_Type = kSerializedPropertyColor;
    parsed.m_Props = {colorProperty};
    shader->SetName("Bench/ShadowedLit");
    shader->SetBaked(true);
    shader->EnsureBuilt();
    return shader->IsSupported() ? shader : nullptr;
}

// The graphics settings' screen-space shadows shader: one pass over the
// full-screen quad (position, texture coordinates 0 and 1).
Shader* CreateScreenSpaceShadowShader()
{
    BinarySubProgramWriter entry;
    entry.Header(kBinarySubProgramSamplerIndexVersion, 4).Word(0);
    entry.String(kScreenSpaceShadowProgram);
    entry.Word(0x31).Word(3).Int(0).Int(0).Int(4).Int(4).Int(5).Int(5).Word(0).Word(0);
    SerializedPass pass;
    pass.m_Type = kSerializedPassNormal;
    pass.m_State.m_Name = "COLLECT";
    pass.m_State.culling = SerializedShaderFloatValue(0.0f);
    pass.m_State.zTest = SerializedShaderFloatValue(8.0f);
    pass.m_State.zWrite = SerializedShaderFloatValue(0.0f);
    pass.m_State.zClip = SerializedShaderFloatValue(1.0f);
    pass.m_ProgramMask = (1u << kShaderSlotVertex) | (1u << kShaderSlotFragment);
    for (int32_t slot : {kShaderSlotVertex, kShaderSlotFragment})
    {
        SerializedSubProgram& subProgram = pass.m_Programs[slot].m_SubPrograms.emplace_back();
        subProgram.m_GpuProgramType = 4;
        subProgram.m_BlobIndex = 0;
        subProgram.m_Channels.Bind(0, 0);
        subProgram.m_Channels.Bind(4, 4);
        subProgram.m_Channels.Bind(5, 5);
    }
    Shader* shader = CreateObjectFromCode<Shader>();
    const std::vector<uint8_t> data = ProgramDataOf({entry.Data()});
    shader->GetProgramData().assign(data.data(), data.data() + data.size());
    SerializedSubShader subShader;
    subShader.m_Passes = {pass};
    SerializedShader& parsed = *shader->GetParsedForm();
    parsed.m_Name = "Bench/ScreenSpaceShadows";
    parsed.m_SubShaders = {subShader};
    shader->SetName("Bench/ScreenSpaceShadows");
    shader->SetBaked(true);
    shader->EnsureBuilt();
    return shader->IsSupported() ? shader : nullptr;
}

struct ShadowBenchFace
{
    Vector3f normal, u, v;
};

// Six quads per box (outward normals), appended to the lists.
void AppendBox(const Matrix4x4f& world, const Vector3f& centre, const Vector3f& size, std::vector<Vector3f>& positions,
               std::vector<Vector3f>& normals, std::vector<uint32_t>& indices)
{
    const ShadowBenchFace faces[6] = {
        {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)}, {Vector3f(-1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, 1, 0)},
        {Vector3f(0, 1, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 0)}, {Vector3f(0, -1, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1)},
        {Vector3f(0, 0, 1), Vector3f(1, 0, 0), Vector3f(0, 1, 0)}, {Vector3f(0, 0, -1), Vector3f(0, 1, 0), Vector3f(1, 0, 0)},
    };
    for (const ShadowBenchFace& face : faces)
    {
        const uint32_t first = static_cast<uint32_t>(positions.size());
        for (int corner = 0; corner < 4; ++corner)
        {
            const float su = (corner == 1 || corner == 2) ? 0.5f : -0.5f, sv = corner >= 2 ? 0.5f : -0.5f;
            positions.push_back(world.MultiplyPoint3(centre + Scale(face.normal * 0.5f + face.u * su + face.v * sv, size)));
            normals.push_back(Normalize(world.MultiplyVector3(face.normal)));
        }
        indices.insert(indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
    }
}

Mesh* MakeMesh(const std::vector<Vector3f>& positions, const std::vector<Vector3f>& normals, const std::vector<uint32_t>& indices)
{
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    mesh->SetVertices(positions.data(), static_cast<uint32_t>(positions.size()));
    mesh->SetNormals(normals.data(), static_cast<uint32_t>(normals.size()));
    mesh->SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0, kPrimitiveTriangles, true, 0);
    mesh->UploadMeshData();
    return mesh;
}

// The figure's boxes in world space at the biped table's rest pose, its
// feet on the floor at y = 0.
Mesh* MakeFigureMesh()
{
    std::vector<Matrix4x4f> worlds(BipedFigure::kBoneCount);
    for (size_t b = 0; b < BipedFigure::kBoneCount; ++b)
    {
        const BipedFigure::Bone& entry = BipedFigure::kBones[b];
        Matrix4x4f local;
        local.SetTRS(Vector3f(entry.position[0], entry.position[1], entry.position[2]),
                     EulerToQuaternion(Vector3f(entry.rotation[0], entry.rotation[1], entry.rotation[2]) * (kPI / 180.0f), kOrderDefault),
                     Vector3f(1.0f, 1.0f, 1.0f));
        worlds[b] = entry.parent == BipedFigure::kNoParent ? local : worlds[static_cast<size_t>(entry.parent)] * local;
    }
    std::vector<Vector3f> positions, normals;
    std::vector<uint32_t> indices;
    for (size_t b = 0; b < BipedFigure::kBoneCount; ++b)
    {
        const BipedFigure::Bone& entry = BipedFigure::kBones[b];
        if (entry.size[0] <= 0.0f)
            continue;
        Vector3f centre = Vector3f::zero;
        for (size_t c = b + 1; c < BipedFigure::kBoneCount; ++c)
            if (BipedFigure::kBones[c].parent == static_cast<int>(b))
            {
                centre = Vector3f(BipedFigure::kBones[c].position[0], BipedFigure::kBones[c].position[1], BipedFigure::kBones[c].position[2]) * 0.5f;
                break;
            }
        AppendBox(worlds[b], centre, Vector3f(entry.size[0], entry.size[1], entry.size[2]), positions, normals, indices);
    }
    return MakeMesh(positions, normals, indices);
}

Mesh* MakeFloorMesh()
{
    std::vector<Vector3f> positions, normals;
    std::vector<uint32_t> indices;
    AppendBox(Matrix4x4f::identity, Vector3f(0.0f, -0.05f, 0.0f), Vector3f(12.0f, 0.1f, 12.0f), positions, normals, indices);
    return MakeMesh(positions, normals, indices);
}

struct ShadowedFrameScene
{
    BenchmarkForwardFrame frame;
    Camera* camera = nullptr;
    Light* light = nullptr;
    RenderTexture* target = nullptr;
    // The two renderers, the light and the camera: active only while the
    // shadowed frame's benchmarks run.
    BenchmarkSceneObjects objects;
    bool ready = false;
    // The unshadowed frame's time per frame, once its benchmark ran.
    double unshadowedSeconds = 0.0;

    static ShadowedFrameScene& Get()
    {
        static ShadowedFrameScene* s_Scene = new ShadowedFrameScene();
        return *s_Scene;
    }

    ShadowedFrameScene()
    {
        if (!frame.StartDevice())
            return;
        if (!GetMessageHandler().IsSupportTableBuilt())
            GetMessageHandler().BuildSupportTable();
        LightManager::Initialize();
        InstallMeshGpuUpload();
        InstallRenderManagerHooks();
        InstallForwardRenderLoopHooks();
        if (GetRenderManagerPtr() == nullptr)
            CreateRenderManager();
        Shader* shader = CreateShadowedLitShader();
        Shader* screenSpace = CreateScreenSpaceShadowShader();
        if (shader == nullptr || screenSpace == nullptr)
            return;
        // Cascaded shadow maps on every tier, resolved over the screen by the
        // benchmark's screen-space shader.
        if (FindTypeByName("GraphicsSettings") == nullptr)
        {
            RegisterClass_GraphicsSettings("Core");
            InitializeTypeRegistry();
        }
        GraphicsSettings* graphics = GetGraphicsSettings();
        if (graphics == nullptr)
        {
            graphics = CreateObjectFromCode<GraphicsSettings>();
            SetManagerInSlot(kGraphicsSettingsSlot, graphics);
        }
        for (int tier = 0; tier < 3; ++tier)
        {
            graphics->GetTierSettingsAt(tier).renderingPath = kRenderingPathForward;
            graphics->GetTierSettingsAt(tier).useCascadedShadowMaps = true;
        }
        graphics->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows).shader = PPtr<Shader>(screenSpace);

        // One quality level with hard shadows of resolution level 2 and a
        // 20 m shadow distance, stable fit, one cascade.
        QualitySettings* quality = GetQualitySettings();
        if (quality == nullptr)
        {
            quality = CreateObjectFromCode<QualitySettings>();
            SetManagerInSlot(kQualitySettingsSlot, quality);
        }
        QualitySetting level;
        level.name = "Shadowed";
        level.pixelLightCount = 2;
        level.shadows = 1;
        level.shadowResolution = 2;
        level.shadowProjection = 1;
        level.shadowCascades = 1;
        level.shadowDistance = 20.0f;
        quality->GetLevels().clear();
        quality->GetLevels().push_back(level);
        quality->SetCurrentIndexNoApply(0);

        AddRenderer(MakeFigureMesh(), shader, ColorRGBAf(0.95f, 0.55f, 0.25f, 1.0f));
        AddRenderer(MakeFloorMesh(), shader, ColorRGBAf(0.7f, 0.7f, 0.65f, 1.0f));

        // From the front left and above, casting its shadow behind the
        // figure and to the right.
        GameObject* lightObject = CreateObjectFromCode<GameObject>();
        lightObject->AddComponentInternal(CreateObjectFromCode<Transform>());
        lightObject->GetTransform().SetRotation(EulerToQuaternion(Vector3f(Deg2Rad(50.0f), Deg2Rad(30.0f), 0.0f), kOrderDefault));
        light = static_cast<Light*>(AddComponentInternal(*lightObject, TypeOf<Light>(), nullptr));
        light->SetType(kLightDirectional);
        light->SetColor(ColorRGBAf(0.9f, 0.85f, 0.8f, 1.0f));
        light->SetIntensity(1.0f);
        light->SetShadowType(1);
        lightObject->Activate();
        objects.Add(lightObject);

        target = CreateObjectFromCode<RenderTexture>();
        target->SetWidth(kShadowedFrameWidth);
        target->SetHeight(kShadowedFrameHeight);
        target->SetDepthFormat(2);
        if (!target->Create())
        {
            objects.Park();
            return;
        }
        // The scene lives as long as the program; the target's surfaces go
        // while the device still does.
        AtBenchmarkProgramEnd(
            [](void* scene)
            {
                const BenchmarkFrameDeviceScope frameDevice;
                ShadowedFrameScene& self = *static_cast<ShadowedFrameScene*>(scene);
                // The camera lets go of its target first, as a released
                // target it still renders into is an error.
                if (self.camera != nullptr)
                    self.camera->SetTargetTexture(nullptr);
                self.target->Release();
            },
            this);
        GameObject* cameraObject = CreateObjectFromCode<GameObject>();
        cameraObject->AddComponentInternal(CreateObjectFromCode<Transform>());
        cameraObject->GetTransform().SetPosition(Vector3f(3.5f, 2.9f, -2.9f));
        cameraObject->GetTransform().SetRotation(EulerToQuaternion(Vector3f(Deg2Rad(25.0f), Deg2Rad(-45.0f), 0.0f), kOrderDefault));
        camera = static_cast<Camera*>(AddComponentInternal(*cameraObject, TypeOf<Camera>(), nullptr));
        camera->SetClearFlags(kCameraClearSolidColor);
        camera->SetTargetTexture(target);
        camera->SetCullingMask(1u << kShadowedFrameLayer);
        camera->SetRenderingPath(kRenderingPathForward);
        camera->SetBackgroundColor(ColorRGBAf(0.1f, 0.1f, 0.15f, 1.0f));
        cameraObject->Activate();
        objects.Add(cameraObject);
        objects.Park();
        ready = true;
    }

    void AddRenderer(Mesh* mesh, Shader* shader, const ColorRGBAf& color)
    {
        Material* material = Material::CreateMaterial(shader, 0);
        material->SetColor(FastPropertyName("_Color"), color);
        GameObject* gameObject = CreateObjectFromCode<GameObject>();
        gameObject->AddComponentInternal(CreateObjectFromCode<Transform>());
        gameObject->SetLayer(kShadowedFrameLayer);
        gameObject->Activate();
        static_cast<MeshFilter*>(AddComponentInternal(*gameObject, TypeOf<MeshFilter>(), nullptr))->SetMesh(mesh);
        MeshRenderer* renderer = static_cast<MeshRenderer*>(AddComponentInternal(*gameObject, TypeOf<MeshRenderer>(), nullptr));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material->GetInstanceID(), 0);
        objects.Add(gameObject);
    }

    void Frame()
    {
        // The render manager's current camera, as its walk sets it: the
        // camera-sized temporaries (depth texture, screen-space target) take
        // its size.
        GetRenderManager().SetCurrentCameraAndStack(camera, nullptr);
        CullResults results;
        camera->Cull(results, kCullFlagNeedsLighting | kCullFlagNeedsReflectionProbes);
        camera->Render(results, kRenderFlagSetRenderTarget, &DefaultPerformRenderFunction::Instance());
        GetRenderManager().SetCurrentCameraAndStack(nullptr, nullptr);
        frame.device->GetApi().glFinish();
    }
};

// Whether a forward loop of the frame (the opaque one; the transparent one
// gathers no receivers) had its main light shadowed by a map its receivers
// sampled: a frame with shadows on that drew no map would measure nothing of
// what it is meant to.
// With cascades on, that is the screen-space texture.
bool s_LoopSampledShadowMap = false;
void ObserveShadowedLoop(const ForwardShaderRenderLoop& loop)
{
    s_LoopSampledShadowMap = s_LoopSampledShadowMap || (loop.mainShadow.light != nullptr && loop.mainShadow.shadowBinding.textureID != 0 &&
                                                        loop.mainShadow.screenSpaceShadowTexture != nullptr);
}

bool FrameDrewShadowMap(ShadowedFrameScene& scene)
{
    s_LoopSampledShadowMap = false;
    GetForwardLoopObserverServices().observe = &ObserveShadowedLoop;
    scene.Frame();
    GetForwardLoopObserverServices().observe = nullptr;
    return s_LoopSampledShadowMap;
}

// The render buffer pool the frame's shadow map and screen-space target come
// from, made for the benchmark's run where there is none and removed after.
class ShadowedFrameRenderBuffers
{
public:
    ShadowedFrameRenderBuffers() : m_Made(GetRenderBufferManager() == nullptr)
    {
        if (m_Made)
            CreateRenderBufferManager();
    }
    ~ShadowedFrameRenderBuffers()
    {
        if (m_Made)
            DestroyRenderBufferManager();
    }
    ShadowedFrameRenderBuffers(const ShadowedFrameRenderBuffers&) = delete;
    ShadowedFrameRenderBuffers& operator=(const ShadowedFrameRenderBuffers&) = delete;

private:
    bool m_Made;
};

void RunShadowedFrame(benchmark::State& state, bool shadows)
{
    const BenchmarkFrameDeviceScope frameDevice;
    const BenchmarkJobQueuesScope jobs;
    const ShadowedFrameRenderBuffers renderBuffers;
    ShadowedFrameScene& scene = ShadowedFrameScene::Get();
    if (!BenchmarkForwardFrame::SceneReady(state, scene.ready))
        return;
    const BenchmarkSceneObjects::Active active(scene.objects);
    scene.light->SetShadowType(shadows ? 1 : 0);
    if (FrameDrewShadowMap(scene) != shadows)
    {
        state.SkipWithError(shadows ? "the shadowed frame drew no shadow map" : "the unshadowed frame drew a shadow map");
        return;
    }
    const BenchmarkHeapTrimmingOff trimming;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        scene.Frame();
    const double perFrame = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                            static_cast<double>(std::max<int64_t>(1, state.iterations()));
    if (!shadows)
        scene.unshadowedSeconds = perFrame;
    else if (scene.unshadowedSeconds > 0.0)
        state.counters["ratio"] = perFrame / scene.unshadowedSeconds;
}

// The baseline first: the shadowed frame divides by its time.
void BM_CameraRenderMannequinFrameBaselineShadowsOff(benchmark::State& state)
{
    RunShadowedFrame(state, false);
}
BENCHMARK(BM_CameraRenderMannequinFrameBaselineShadowsOff)->Unit(benchmark::kMillisecond);

void BM_CameraRenderMannequinFrameShadowed(benchmark::State& state)
{
    RunShadowedFrame(state, true);
}
BENCHMARK(BM_CameraRenderMannequinFrameShadowed)->Unit(benchmark::kMillisecond);
} // namespace
