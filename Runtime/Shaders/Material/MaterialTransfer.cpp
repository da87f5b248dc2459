/*
 * Reads, writes and remaps a material's saved form. Transfer visits the fields in the order they
 * are stored, bringing the saved properties in line with the shader before a write and dropping
 * the remembered last write otherwise. TransferTags turns tag ids into names for writing, and
 * ConvertTagsAfterRead turns them back into ids in unshared data.
 */
#include <map>
#include <type_traits>
#include <vector>

#include "Runtime/Serialize/SafeReader.h"
#include "Runtime/Serialize/StreamBinaryReader.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SharedMaterialData.h"

VELTO_IMPLEMENT_OBJECT_TRANSFER(Material)

template <class TransferFunction> void Material::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::kIsWriting)
        SyncSavedPropertiesWithShader();
    else
        ForgetLastWrite(); // the shader and the saved values can change
    Super::Transfer(transfer);
    transfer.SetVersion(6);
    TRANSFER(m_Shader);
    // Remapping needs just the members that hold object pointers: the shader, and the textures in
    // the saved properties. Keywords, numbers and tags are skipped.
    if constexpr (TransferFunction::kIsRemappingPPtrs)
    {
        TRANSFER(m_SavedProperties);
        return;
    }
    else
    {
        // Keywords were added in version 4: an older material keeps the
        // keywords it has.
        if (!transfer.IsStoredVersionAtMost(3))
            TRANSFER(m_ShaderKeywords);
        TRANSFER(m_LightmapFlags);
        TRANSFER(m_EnableInstancingVariants);
        TRANSFER(m_DoubleSidedGI);
        transfer.Align();
        TRANSFER(m_CustomRenderQueue);
        TransferTags(transfer);
        TRANSFER(m_SavedProperties);
    }
}

// Tag names and values travel as text; in memory they are tag ids. The map
// written is ordered by name, so files never depend on the ids of one run.
template <class TransferFunction> void Material::TransferTags(TransferFunction& transfer)
{
    // Both stay empty unless writing with shared data present, so a material without it stores two
    // empty lists.
    std::map<core::string, core::string> stringTagMap;
    std::vector<core::string> disabledShaderPasses;
    if constexpr (TransferFunction::kIsWriting)
    {
        if (m_SharedMaterialData != nullptr)
        {
            for (const MaterialTagOverride& entry : m_SharedMaterialData->tagOverrides)
                stringTagMap.emplace(GetShaderTagName(entry.tag), GetShaderTagName(entry.value));
            for (ShaderTagID tag : m_SharedMaterialData->disabledPassTags)
                disabledShaderPasses.push_back(GetShaderTagName(tag));
        }
    }
    TRANSFER(stringTagMap);
    TRANSFER(disabledShaderPasses);
    if constexpr (TransferFunction::kIsReading)
        ConvertTagsAfterRead(stringTagMap, disabledShaderPasses);
}

void Material::ConvertTagsAfterRead(const std::map<core::string, core::string>& tags, const std::vector<core::string>& disabledPasses)
{
    // Tags live in the shared data, which a freshly read material may not have yet. Unsharing
    // leaves the old tags to whoever still holds the old block.
    EnsureSharedMaterialData();
    UnshareMaterialData();
    m_SharedMaterialData->tagOverrides.clear();
    for (const auto& [name, value] : tags)
    {
        // An empty value becomes id 0 without a lookup, and the entry is still stored: a tag "A"
        // with value "" gives an override of A to 0, not a missing override.
        const ShaderTagID valueID = value.empty() ? 0 : GetShaderTagID(value);
        SetTagOverrideEntry(GetShaderTagID(name), valueID);
    }
    // The stored list replaces the old one, in its stored order and with duplicates kept.
    m_SharedMaterialData->disabledPassTags.clear_dealloc();
    for (const core::string& name : disabledPasses)
        m_SharedMaterialData->disabledPassTags.push_back(GetShaderTagID(name));
}
