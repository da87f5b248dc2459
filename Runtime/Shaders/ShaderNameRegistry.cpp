/*
 * Resolves shader names to shaders, either through the project's map held by the ScriptMapper
 * manager or through a caller's list of instance ids. A map look-up tries the name as given and
 * turns to the legacy table only when that finds nothing, while the list search accepts both
 * spellings in one pass. The map is held in two forms, by shader and by name; the first alone is
 * transferred, so the second depends on a rebuild after reading. FindDependencyShader sits on top
 * of both routes and builds shaders that ask for it.
 */
#include "Runtime/Shaders/ShaderNameRegistry.h"

#include <utility>
#include <vector>

VELTO_IMPLEMENT_OBJECT_CLASS(ScriptMapper, ScriptMapper::kPersistentTypeID, "")
VELTO_IMPLEMENT_OBJECT_TRANSFER(ScriptMapper)

// Old names of built-in shaders and their current names; eight old names
// begin with a blank, which is part of the name.
const LegacyShaderName kLegacyShaderNameTable[kLegacyShaderNameCount] = {
    {"Diffuse", "Legacy Shaders/Diffuse"},
    {"Bumped Specular", "Legacy Shaders/Bumped Specular"},
    {"Bumped Diffuse", "Legacy Shaders/Bumped Diffuse"},
    {"VertexLit", "Legacy Shaders/VertexLit"},
    {"Parallax Specular", "Legacy Shaders/Parallax Specular"},
    {"Parallax Diffuse", "Legacy Shaders/Parallax Diffuse"},
    {"Specular", "Legacy Shaders/Specular"},
    {"Diffuse Detail", "Legacy Shaders/Diffuse Detail"},
    {"Decal", "Legacy Shaders/Decal"},
    {"Reflective/Bumped Diffuse", "Legacy Shaders/Reflective/Bumped Diffuse"},
    {"Reflective/VertexLit", "Legacy Shaders/Reflective/VertexLit"},
    {"Reflective/Parallax Specular", "Legacy Shaders/Reflective/Parallax Specular"},
    {"Reflective/Parallax Diffuse", "Legacy Shaders/Reflective/Parallax Diffuse"},
    {"Reflective/Specular", "Legacy Shaders/Reflective/Specular"},
    {"Reflective/Diffuse", "Legacy Shaders/Reflective/Diffuse"},
    {"Reflective/Bumped VertexLit", "Legacy Shaders/Reflective/Bumped VertexLit"},
    {"Reflective/Bumped Specular", "Legacy Shaders/Reflective/Bumped Specular"},
    {"Reflective/Bumped Unlit", "Legacy Shaders/Reflective/Bumped Unlit"},
    {"Self-Illumin/Bumped Diffuse", "Legacy Shaders/Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/Parallax Specular", "Legacy Shaders/Self-Illumin/Parallax Specular"},
    {"Self-Illumin/Parallax Diffuse", "Legacy Shaders/Self-Illumin/Parallax Diffuse"},
    {"Self-Illumin/Specular", "Legacy Shaders/Self-Illumin/Specular"},
    {"Self-Illumin/Diffuse", "Legacy Shaders/Self-Illumin/Diffuse"},
    {"Self-Illumin/Bumped Specular", "Legacy Shaders/Self-Illumin/Bumped Specular"},
    {"Self-Illumin/VertexLit", "Legacy Shaders/Self-Illumin/VertexLit"},
    {"Transparent/Bumped Diffuse", "Legacy Shaders/Transparent/Bumped Diffuse"},
    {"Transparent/VertexLit", "Legacy Shaders/Transparent/VertexLit"},
    {"Transparent/Parallax Specular", "Legacy Shaders/Transparent/Parallax Specular"},
    {"Transparent/Parallax Diffuse", "Legacy Shaders/Transparent/Parallax Diffuse"},
    {"Transparent/Specular", "Legacy Shaders/Transparent/Specular"},
    {"Transparent/Diffuse", "Legacy Shaders/Transparent/Diffuse"},
    {"Transparent/Bumped Specular", "Legacy Shaders/Transparent/Bumped Specular"},
    {"Transparent/Cutout/VertexLit", "Legacy Shaders/Transparent/Cutout/VertexLit"},
    {"Transparent/Cutout/Soft Edge Unlit", "Legacy Shaders/Transparent/Cutout/Soft Edge Unlit"},
    {"Transparent/Cutout/Specular", "Legacy Shaders/Transparent/Cutout/Specular"},
    {"Transparent/Cutout/Diffuse", "Legacy Shaders/Transparent/Cutout/Diffuse"},
    {"Transparent/Cutout/Bumped Specular", "Legacy Shaders/Transparent/Cutout/Bumped Specular"},
    {"Transparent/Cutout/Bumped Diffuse", "Legacy Shaders/Transparent/Cutout/Bumped Diffuse"},
    {"RenderFX/Skybox Cubed", "Skybox/Cubemap"},
    {"RenderFX/Skybox", "Skybox/6 Sided"},
    {" VertexLit", "Legacy Shaders/VertexLit"},
    {" Diffuse", "Legacy Shaders/Diffuse"},
    {" Glossy", "Legacy Shaders/Specular"},
    {" Bumped", "Legacy Shaders/Bumped Diffuse"},
    {" BumpedSpecular", "Legacy Shaders/Bumped Specular"},
    {"ParallaxBump/Diffuse", "Legacy Shaders/Parallax Diffuse"},
    {"ParallaxBump/Specular", "Legacy Shaders/Parallax Specular"},
    {"Alpha/VertexLit", "Legacy Shaders/Transparent/VertexLit"},
    {"Alpha/Diffuse", "Legacy Shaders/Transparent/Diffuse"},
    {"Alpha/Glossy", "Legacy Shaders/Transparent/Specular"},
    {"Alpha/Bumped", "Legacy Shaders/Transparent/Bumped Diffuse"},
    {"Alpha/BumpedSpecular", "Legacy Shaders/Transparent/Bumped Specular"},
    {"ParallaxBump/AlphaDiffuse", "Legacy Shaders/Transparent/Parallax Diffuse"},
    {"ParallaxBump/AlphaSpecular", "Legacy Shaders/Transparent/Parallax Specular"},
    {"Reflective/Glossy", "Legacy Shaders/Reflective/Specular"},
    {"Reflective/Bumped", "Legacy Shaders/Reflective/Bumped Diffuse"},
    {"Reflective/BumpedSpecular", "Legacy Shaders/Reflective/Bumped Specular"},
    {"ParallaxBump/ReflectDiffuse", "Legacy Shaders/Reflective/Parallax Diffuse"},
    {"ParallaxBump/ReflectSpecular", "Legacy Shaders/Reflective/Parallax Specular"},
    {"Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Lightmapped/VertexLit", "Legacy Shaders/Lightmapped/VertexLit"},
    {"Lightmapped/Diffuse", "Legacy Shaders/Lightmapped/Diffuse"},
    {"Lightmapped/Specular", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped Diffuse", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/Bumped Specular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Diffuse Fast", "Legacy Shaders/Diffuse Fast"},
    {"Self-Illumin/Glossy", "Legacy Shaders/Self-Illumin/Specular"},
    {"Self-Illumin/Bumped", "Legacy Shaders/Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/BumpedSpecular", "Legacy Shaders/Self-Illumin/Bumped Specular"},
    {"ParallaxBump/IlluminDiffuse", "Legacy Shaders/Self-Illumin/Parallax Diffuse"},
    {"ParallaxBump/IlluminSpecular", "Legacy Shaders/Self-Illumin/Parallax Specular"},
    {" DiffuseDetail", "Legacy Shaders/Diffuse Detail"},
    {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
    {" Decal", "Legacy Shaders/Decal"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", "Nature/Terrain/Diffuse"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass"},
};

namespace
{
// A shader whose hide flags hold all of these does not replace an earlier
// shader of the same name.
constexpr uint32_t kShaderMapHiddenFlags = 0x3D;
} // namespace

// A multimap keeps equal keys in insertion order, and m_ObjectToName is walked by ascending id, so
// the order here decides which duplicate FindShaderInMap prefers. Ids 10 and 20 both named "A" are
// indexed as 10, then 20, and the search ends on 20 when both are visible.
void NameToObjectMap::RebuildNameIndex()
{
    m_NameToObject.clear();
    for (const auto& [shader, name] : m_ObjectToName)
        m_NameToObject.emplace(name, shader);
}

// The body is defined in this source file, so other files can link only against the transfer types
// instantiated explicitly below; a new transfer type needs its own line there.
template <class TransferFunction> void NameToObjectMap::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::kIsRemappingPPtrs)
    {
        // Keys change, so the map is rebuilt in the new order.
        std::vector<std::pair<PPtr<Shader>, core::string>> entries(m_ObjectToName.begin(), m_ObjectToName.end());
        // The entries were copied out beforehand because a std::map key is const and its place in
        // the tree depends on the id, so it cannot be remapped where it stands.
        m_ObjectToName.clear();
        for (auto& entry : entries)
        {
            transfer.Transfer(entry.first, "first");
            // If two references remap to the same id, emplace keeps the first entry and the later
            // name is dropped.
            m_ObjectToName.emplace(entry.first, std::move(entry.second));
        }
    }
    else
    {
        TRANSFER(m_ObjectToName);
        if constexpr (TransferFunction::kIsReading)
        {
            // Without a field actually read there are no new names to index, so the existing index
            // is left alone.
            if (transfer.DidReadLastField())
                RebuildNameIndex();
        }
    }
}

// The map is transferred from other files too (a stored map read on its own).
template void NameToObjectMap::Transfer(StreamBinaryWriter&);
template void NameToObjectMap::Transfer(StreamBinaryReader&);
template void NameToObjectMap::Transfer(PPtrRemapTransfer&);
template void NameToObjectMap::Transfer(TypeTreeBuilder&);
template void NameToObjectMap::Transfer(SafeReader&);

ScriptMapper::ScriptMapper(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode, kManagerSlot)
{
}

// The map is left out only when the flag is set and m_PreloadShaders is false; with the flag
// clear, or with preloading on, both fields are transferred. The test uses the value
// m_PreloadShaders has on entry, because that field follows the map. Sequential binary data relies
// on this field order.
template <class TransferFunction> void ScriptMapper::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    const bool skipShaders = (transfer.GetFlags() & kTransferFlagShaderMapOnlyWhenPreloaded) != 0 && !m_PreloadShaders;
    if (!skipShaders)
        TRANSFER(m_Shaders);
    TRANSFER(m_PreloadShaders);
}

// Walks the candidates in index order and lets each later one replace the result unless it is
// fully hidden. With visible 10 and hidden 20 the result is 10; with hidden 10 and visible 20 it
// is 20; a hidden shader on its own is still found. An unknown name gives null.
Shader* ScriptMapper::FindShaderInMap(const core::string& name)
{
    Shader* result = nullptr;
    // Copied first: resolving may load a shader, which may change the map.
    std::vector<PPtr<Shader>> candidates;
    const auto range = m_Shaders.m_NameToObject.equal_range(name);
    for (auto it = range.first; it != range.second; ++it)
        candidates.push_back(it->second);
    for (const PPtr<Shader>& candidate : candidates)
    {
        Shader* shader = candidate.Get();
        // A reference that no longer resolves is passed over, so it cannot mask another shader of
        // the same name.
        if (shader == nullptr)
            continue;
        // The whole mask must be present to count as hidden: flags 0x3C give 0x3C and still
        // replace the result, while 0x3D and 0x7D both give 0x3D and do not.
        if (result == nullptr || (shader->GetHideFlags() & kShaderMapHiddenFlags) != kShaderMapHiddenFlags)
            result = shader;
    }
    return result;
}

// Because the exact name goes first, a project shader really called "Diffuse" wins over "Legacy
// Shaders/Diffuse". A request for "Alpha/Glossy" that finds nothing is searched again as "Legacy
// Shaders/Transparent/Specular". The legacy step is also reached when the name is in the map but
// none of its references resolve.
Shader* ScriptMapper::FindShader(const core::string& name)
{
    if (Shader* shader = FindShaderInMap(name))
        return shader;
    const char* currentName = LookupLegacyShaderName(name);
    if (currentName == nullptr)
        return nullptr;
    return FindShaderInMap(core::string(currentName));
}

// Reads the slot that the constructor registers under. The result has to be tested wherever the
// manager may not exist yet, as FindDependencyShader does.
ScriptMapper* GetScriptMapperPtr()
{
    return GetManagerFromSlotAs<ScriptMapper>(ScriptMapper::kManagerSlot);
}

// Dereferences without a test, so it may be called only while the manager is in its slot.
ScriptMapper& GetScriptMapper()
{
    return *GetScriptMapperPtr();
}

// The returned pointer refers to a string literal of the table, so it stays valid and must not be
// freed. Blanks count: " Glossy" is found, "Glossy" is not.
const char* LookupLegacyShaderName(std::string_view name)
{
    // The scan covers the full declared size, so the table must have exactly as many rows as
    // kLegacyShaderNameCount; a missing row would leave a null oldName, which cannot be compared
    // with a string_view.
    for (const LegacyShaderName& entry : kLegacyShaderNameTable)
    {
        if (name == entry.oldName)
            return entry.currentName;
    }
    return nullptr;
}

// With listOnly the list is read but never changed, and the manager is not consulted. Otherwise
// the list can grow by one id, and a name that is not found leaves it untouched. Null means not
// found in either mode.
Shader* FindDependencyShader(const core::string& name, dynamic_array<InstanceID>& shaderIds, bool listOnly)
{
    Shader* result = nullptr;
    if (listOnly)
    {
        const char* currentName = LookupLegacyShaderName(name);
        // The first match in list order ends the loop, unlike the map search, where a later shader
        // of the same name can win.
        for (size_t i = 0; i < shaderIds.size() && result == nullptr; ++i)
        {
            Shader* shader = PPtr<Shader>::FromInstanceID(shaderIds[i]).Get();
            if (shader == nullptr)
                continue;
            // Building comes before the name is compared, so shaders ahead of the match in the
            // list may be built as well.
            if (shader->NeedsBuild())
                shader->EnsureBuilt();
            const core::string& shaderName = shader->GetNameString();
            // A listed shader named "Legacy Shaders/Diffuse" answers both to that name and to
            // "Diffuse". The null test has to come first, since a string_view cannot be compared
            // with a null pointer.
            if (std::string_view(shaderName) == std::string_view(name) || (currentName != nullptr && std::string_view(shaderName) == currentName))
                result = shader;
        }
        return result;
    }
    ScriptMapper* mapper = GetScriptMapperPtr();
    if (mapper == nullptr)
        return nullptr;
    result = mapper->FindShader(name);
    if (result == nullptr)
        return nullptr;
    if (result->NeedsBuild())
        result->EnsureBuilt();
    const InstanceID id = result->GetInstanceID();
    // The scan keeps ids unique: with 5 and 9 listed, a result of 9 changes nothing and a result
    // of 12 is appended.
    bool listed = false;
    for (const InstanceID listedID : shaderIds)
        listed = listed || listedID == id;
    if (!listed)
        shaderIds.push_back(id);
    return result;
}
