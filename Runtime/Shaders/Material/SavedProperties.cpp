/*
 * Fills a material's saved property maps from a shader's default sheet or from another record, and
 * lists their entries in name order. Both merges rest on the maps keeping the value of a key
 * already present, so a saved value wins over a default or a copied one. The maps are ordered by
 * property id, which can differ from run to run, so the listing functions sort copies by text.
 */
#include "Runtime/Shaders/Material/SavedProperties.h"

#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
template <class Value> std::vector<std::pair<FastPropertyName, Value>> SortedByText(const SavedPropertyMap<Value>& map)
{
    std::vector<std::pair<FastPropertyName, Value>> entries(map.begin(), map.end());
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return std::strcmp(a.first.GetName(), b.first.GetName()) < 0; });
    return entries;
}
} // namespace

bool VeltoPropertySheet::AddMissingFromSheet(const ShaderPropertySheet& defaults)
{
    bool added = false;
    // emplace reports false for a key already present, so only real additions turn the result
    // true.
    for (int32_t i = defaults.GetKindBegin(kShaderPropFloat); i < defaults.GetKindEnd(kShaderPropFloat); ++i)
        added |= m_Floats.emplace(defaults.GetName(i), defaults.GetFloat(i)).second;
    const int32_t vectorBegin = defaults.GetKindBegin(kShaderPropVector);
    for (int32_t i = vectorBegin; i < defaults.GetKindEnd(kShaderPropVector); ++i)
    {
        if (!defaults.IsTextureCompanion(i))
            added |= m_Colors.emplace(defaults.GetName(i), defaults.GetColor(i)).second;
    }
    for (int32_t i = defaults.GetKindBegin(kShaderPropTexture); i < defaults.GetKindEnd(kShaderPropTexture); ++i)
    {
        // Checked before the scale and offset are worked out; past this point the entry is new, so
        // added can be set without looking at emplace's result.
        if (m_TexEnvs.count(defaults.GetName(i)) != 0)
            continue;
        VeltoTexEnv env;
        const TextureBindingRecord& record = defaults.GetTextureRecordAtOffset(defaults.GetDataOffset(i));
        // The record's index counts from the first vector, not from the start of the sheet: with
        // vectorBegin 4 and index 2 the companion is property 6. A negative index, or one past the
        // vectors, leaves scale (1, 1) and offset (0, 0).
        const int32_t scaleOffset = vectorBegin + record.scaleOffsetIndex;
        if (record.scaleOffsetIndex >= 0 && scaleOffset < defaults.GetKindEnd(kShaderPropVector))
        {
            const Vector4f& st = *defaults.GetValueAtOffset<Vector4f>(defaults.GetDataOffset(scaleOffset));
            // A vector (2, 3, 0.5, 0) becomes scale (2, 3) and offset (0.5, 0).
            env.m_Scale = Vector2f(st.x, st.y);
            env.m_Offset = Vector2f(st.z, st.w);
        }
        m_TexEnvs.emplace(defaults.GetName(i), env);
        added = true;
    }
    return added;
}

void VeltoPropertySheet::AddMissingFrom(const VeltoPropertySheet& other)
{
    m_TexEnvs.insert(other.m_TexEnvs.begin(), other.m_TexEnvs.end());
    m_Floats.insert(other.m_Floats.begin(), other.m_Floats.end());
    m_Colors.insert(other.m_Colors.begin(), other.m_Colors.end());
}

std::vector<std::pair<FastPropertyName, VeltoTexEnv>> VeltoPropertySheet::GetSortedTexEnvs() const
{
    return SortedByText(m_TexEnvs);
}

std::vector<std::pair<FastPropertyName, float>> VeltoPropertySheet::GetSortedFloats() const
{
    return SortedByText(m_Floats);
}

std::vector<std::pair<FastPropertyName, ColorRGBAf>> VeltoPropertySheet::GetSortedColors() const
{
    return SortedByText(m_Colors);
}
