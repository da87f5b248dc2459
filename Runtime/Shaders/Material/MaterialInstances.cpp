/*
 * Creates materials, copies them and hands out the shared default ones. CreateMaterialObject gives
 * a new material its id, reset and awake; CreateMaterial and CreateCopy then set the shader on
 * both the material and its shared data before BuildProperties. They and CopySettingsFrom unshare
 * the data before writing, so a render node holding the old block keeps it unchanged. The defaults
 * are made on first request and kept in file-level pointers until CleanupClass. InitializeClass
 * also connects shaders back to the materials that use them.
 */
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/PreloadManager/UnusedAssetCollector.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderAssetServices.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Utilities/Crc32.h"

namespace
{
constexpr HideFlags kDefaultMaterialHideFlags = 61;

// Null until the matching getter first succeeds. Only CleanupClass clears them, so callers in
// between get the same object.
Material* s_DefaultMaterial = nullptr;
Material* s_StencilWriteMaterial = nullptr;
Material* s_MissingMaterial = nullptr;
Material* s_DefaultRendererMaterial = nullptr;

// The id is assigned first so that Reset and AwakeAfterLoad already run on an object that has one.
Material* CreateMaterialObject(AwakeFromLoadMode loadMode, MemLabelId label)
{
    Material* material = static_cast<Material*>(ProduceObject<Material>(label, kCreateObjectDefault));
    Object::AssignNewInstanceID(material);
    material->Reset();
    material->AwakeAfterLoad(loadMode);
    return material;
}

Material* CreateDefaultMaterialFor(const char* shaderName)
{
    Shader* shader = nullptr;
    // With no script mapper, or a name it does not find, the error shader stands in. The getters
    // keep the resulting material, so the name is not looked up again on later calls.
    if (ScriptMapper* mapper = GetScriptMapperPtr())
        shader = mapper->FindShader(shaderName);
    if (shader == nullptr)
        shader = Shader::GetErrorShader();
    return Material::CreateMaterial(shader, kDefaultMaterialHideFlags);
}

void CreateMissingMaterialWhenGraphicsStart()
{
    Material::GetMissingMaterial();
}

// Shaders reach the materials through their asset services: a dying shader
// hands its materials to the error shader.
class MaterialShaderAssetServices final : public ShaderAssetServices
{
public:
    void ReplaceShaderInAllMaterials(Shader* shader) override { Material::ReplaceShaderInAllMaterials(shader); }
};
MaterialShaderAssetServices s_MaterialShaderAssetServices;

// Hashes the raw bytes of the value, so T must have no padding, and a pointer inside it would add
// an address instead of the data behind it.
template <class T> uint32_t CrcValue(uint32_t state, const T& value)
{
    return Crc32Update(state, &value, sizeof(value));
}
} // namespace

Material* Material::CreateMaterial(Shader* shader, HideFlags hideFlags)
{
    Material* material = CreateMaterialObject(kAwakeCreatedFromCode, kMemBaseObject);
    material->SetHideFlags(hideFlags);
    material->SetName(shader != nullptr ? shader->GetName() : "");
    material->m_Shader = PPtr<Shader>(shader);
    material->EnsureSharedMaterialData();
    material->UnshareMaterialData();
    // The shared data has its own shader pointer beside m_Shader, and IsBuilt tests that one, so
    // both are set before the build. The unshare above must come first because this is a write to
    // the data.
    material->m_SharedMaterialData->shader = shader;
    material->BuildProperties();
    return material;
}

// Saved values go in before the build and settings after it. The owner renderer id is not copied,
// so a copy of a renderer's instance does not count as that renderer's own in
// GetInstantiatedMaterial.
Material* Material::CreateCopy(Material& source, HideFlags hideFlags)
{
    Material* material = CreateMaterialObject(kAwakeCreatedFromCode, kMemBaseObject);
    material->SetHideFlags(hideFlags);
    material->SetName(source.GetName());
    material->m_Shader = source.m_Shader;
    material->EnsureSharedMaterialData();
    material->UnshareMaterialData();
    material->m_SharedMaterialData->shader = material->m_Shader.Get();
    VeltoPropertySheet& saved = material->m_SavedProperties;
    saved.m_TexEnvs.insert(source.m_SavedProperties.m_TexEnvs.begin(), source.m_SavedProperties.m_TexEnvs.end());
    saved.m_Floats.insert(source.m_SavedProperties.m_Floats.begin(), source.m_SavedProperties.m_Floats.end());
    saved.m_Colors.insert(source.m_SavedProperties.m_Colors.begin(), source.m_SavedProperties.m_Colors.end());
    material->BuildProperties();
    CopySettingsFrom(*material, source);
    return material;
}

void Material::CopySettingsFrom(Material& destination, Material& source)
{
    destination.BuildIfNeeded();
    destination.m_ShaderKeywords = source.m_ShaderKeywords;
    destination.m_EnableInstancingVariants = source.m_EnableInstancingVariants;
    destination.m_DoubleSidedGI = source.m_DoubleSidedGI;
    destination.m_CustomRenderQueue = source.m_CustomRenderQueue;
    destination.m_LightmapFlags = source.m_LightmapFlags;
    destination.EnsureSharedMaterialData();
    destination.UnshareMaterialData();
    SharedMaterialData& to = *destination.m_SharedMaterialData;
    // Taken after the unshare: if both arguments are the same material, the unshare may have
    // replaced its data, and an earlier reference would point at the old block.
    const SharedMaterialData& from = source.EnsureSharedMaterialData();
    to.keywords = from.keywords;
    // Equal only when a material is copied onto itself; the lists are then left alone.
    if (&to != &from)
    {
        to.tagOverrides = from.tagOverrides;
        to.disabledPassTags = from.disabledPassTags;
    }
    // The data has its own instancing flag beside m_EnableInstancingVariants, so both are copied.
    to.SetFlag(SharedMaterialData::kInstancingVariantsEnabled, from.HasFlag(SharedMaterialData::kInstancingVariantsEnabled));
}

Material* Material::GetInstantiatedMaterial(Material* material, Object& renderer, uint32_t flags)
{
    if (material == nullptr)
        material = GetDefaultRendererMaterial();
    if (material == nullptr)
        return nullptr;
    // For a material M owned by nobody, renderer 7 gets "M (Instance)" with owner 7. Passing that
    // instance back with renderer 7 returns it as it is; passing it with renderer 9 makes a new
    // one, "M (Instance) (Instance)".
    if (material->m_OwnerRendererID == renderer.GetInstanceID())
        return material;
    // Bit 0 of flags silences the message. The error does not stop the call: the instance is still
    // made.
    if ((flags & 1u) == 0 && !IsWorldPlaying())
        ErrorStringObject("Instantiating material due to calling renderer.material during edit mode. This will leak materials into the scene. "
                          "You most likely want to use renderer.sharedMaterial instead.",
                          renderer.GetInstanceID());
    // Built before the clone below, so that the instance starts from built data.
    material->BuildIfNeeded();
    Material* instance = CreateMaterialObject(kAwakeCreatedFromCode, kMemBaseObject);
    instance->SetName((core::string(material->GetName()) + " (Instance)").c_str());
    instance->m_Shader = material->m_Shader;
    instance->m_OwnerRendererID = renderer.GetInstanceID();
    // The new material may already hold data from its reset; its reference is given up before the
    // pointer is overwritten, or that block would leak.
    if (instance->m_SharedMaterialData != nullptr)
        instance->m_SharedMaterialData->ReleaseOwnerReference();
    instance->m_SharedMaterialData = material->EnsureSharedMaterialData().Clone();
    instance->m_SharedMaterialData->CountOwnerThreadApart();
    instance->m_SharedMaterialData->ownerInstanceID = instance->GetInstanceID();
    CopySettingsFrom(*instance, *material);
    // The clone brought the sheet along, so the saved values are just assigned and no build
    // follows.
    instance->m_SavedProperties = material->m_SavedProperties;
    return instance;
}

// Covers the shader, the keyword set and the saved properties. Tags, render queue and lightmap
// flags are left out, so materials differing only in those get the same value.
uint32_t Material::ComputeCRC() const
{
    uint32_t crc = CrcValue(kCrc32Start, m_Shader.GetInstanceID());
    // A material without shared data hashes like one with an empty keyword set.
    const ShaderKeywordSet keywords = m_SharedMaterialData != nullptr ? m_SharedMaterialData->keywords : ShaderKeywordSet();
    crc = CrcValue(crc, keywords.words);
    for (const auto& [name, env] : m_SavedProperties.m_TexEnvs)
    {
        crc = CrcValue(crc, name.index);
        crc = CrcValue(crc, env.m_Scale);
        crc = CrcValue(crc, env.m_Offset);
        crc = CrcValue(crc, env.m_Texture.GetInstanceID());
    }
    for (const auto& [name, value] : m_SavedProperties.m_Floats)
    {
        crc = CrcValue(crc, name.index);
        crc = CrcValue(crc, value);
    }
    for (const auto& [name, color] : m_SavedProperties.m_Colors)
    {
        crc = CrcValue(crc, name.index);
        crc = CrcValue(crc, color);
    }
    return Crc32Finish(crc);
}

void Material::MarkDependenciesReachable(UnusedAssetCollectorContext& collector) const
{
    // Works on instance ids alone, without resolving the shader or texture pointers.
    GarbageCollectorMarkReachable(m_Shader.GetInstanceID(), collector);
    for (const auto& entry : m_SavedProperties.m_TexEnvs)
        GarbageCollectorMarkReachable(entry.second.m_Texture.GetInstanceID(), collector);
}

Material* Material::GetDefaultMaterial()
{
    if (s_DefaultMaterial == nullptr)
        s_DefaultMaterial = CreateDefaultMaterialFor("Standard");
    return s_DefaultMaterial;
}

Material* Material::GetStencilWriteMaterial()
{
    if (s_StencilWriteMaterial == nullptr)
        s_StencilWriteMaterial = CreateDefaultMaterialFor("Hidden/Internal-StencilWrite");
    return s_StencilWriteMaterial;
}

Material* Material::GetDefaultRendererMaterial()
{
    // Only a non-null answer is kept. While the pipeline gives none, each call asks again and
    // returns the default material without storing it here.
    if (s_DefaultRendererMaterial == nullptr && GetMaterialServices().renderPipelineDefaultMaterial != nullptr)
        s_DefaultRendererMaterial = GetMaterialServices().renderPipelineDefaultMaterial(0);
    return s_DefaultRendererMaterial != nullptr ? s_DefaultRendererMaterial : GetDefaultMaterial();
}

Material* Material::GetMissingMaterial()
{
    if (s_MissingMaterial == nullptr)
    {
        // Unlike the other defaults it is given no shader and no name.
        s_MissingMaterial = CreateMaterialObject(kAwakeCreatedFromCode, kMemBaseObject);
        s_MissingMaterial->SetHideFlags(kDefaultMaterialHideFlags);
    }
    return s_MissingMaterial;
}

void Material::InitializeClass()
{
    GetGlobalCallbacks().graphicsInitialized.Register(&CreateMissingMaterialWhenGraphicsStart);
    Seam<ShaderAssetServices>::Install(&s_MaterialShaderAssetServices);
}

void Material::CleanupClass()
{
    GetGlobalCallbacks().graphicsInitialized.Unregister(&CreateMissingMaterialWhenGraphicsStart);
    // Uninstalls only its own services; ones installed since by somebody else stay.
    if (&GetShaderAssetServices() == &s_MaterialShaderAssetServices)
        Seam<ShaderAssetServices>::Install(nullptr);
    // The pointers are dropped, not destroyed, so a getter called later makes a new material.
    s_DefaultMaterial = nullptr;
    s_StencilWriteMaterial = nullptr;
    s_MissingMaterial = nullptr;
    s_DefaultRendererMaterial = nullptr;
}
