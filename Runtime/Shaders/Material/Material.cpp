/*
 * Stores a material's values twice: in the saved maps that are serialized with the object, and in
 * a property sheet inside a reference-counted block that render code can hold. The sheet is built
 * from the shader's defaults with the saved values on top. Before a change, a block that others
 * still hold is copied, and the block copied from is kept as a spare for the next copy. Changes
 * that affect render state only set a dirty flag; hashes and state blocks are computed again when
 * the data is acquired through the building path or a pass is set. Float, colour and vector
 * setters remember where their last write landed so that a repeated write skips the look-ups, and
 * code that clears or rebuilds the sheet has to forget that memory.
 */
#include "Runtime/Shaders/Material/Material.h"

#include <algorithm>
#include <type_traits>

#include "Runtime/BaseClasses/ObjectRegistryGeneration.h"
#include "Runtime/GfxDevice/InstancingMode.h"
#include "Runtime/GfxDevice/ShaderKeywords.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Graphics/Texture/TextureSheetView.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/PassApplication.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderAssetServices.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Utilities/StringFormat.h"

VELTO_IMPLEMENT_OBJECT_CLASS(Material, Material::kPersistentTypeID, "")

namespace
{
Shader* ResolveMaterialShader(PPtr<Shader> shader)
{
    return shader.Get();
}

// The shader a property change last resolved on this thread, for the
// material and the shader id it was asked for, with the registry generation
// read before the look-up. Scripts set one material's values many times in a
// row; while the registry is unchanged the id still names that shader.
struct ChangedMaterialShader
{
    const Material* material = nullptr;
    InstanceID shaderID = kInstanceIDNone;
    uint64_t generation = 0;
    Shader* shader = nullptr;
};
// One slot per thread needs no lock. It holds a single answer, so changes that alternate between
// two materials look the shader up every time.
thread_local ChangedMaterialShader t_ChangedMaterialShader;

Shader* ResolveShaderForChange(const Material& material, PPtr<Shader> shaderPointer)
{
    ChangedMaterialShader& last = t_ChangedMaterialShader;
    // Taken before the look-up on purpose: if the registry changes during it, the answer is filed
    // under the older number and the next call looks again.
    const uint64_t generation = GetObjectRegistryGeneration();
    // A null shader is not accepted as a remembered answer, so a shader that is not loaded yet is
    // looked up on each change until it resolves.
    if (last.shader != nullptr && last.material == &material && last.shaderID == shaderPointer.GetInstanceID() &&
        last.generation == generation)
        return last.shader;
    Shader* shader = ResolveMaterialShader(shaderPointer);
    last = ChangedMaterialShader{&material, shaderPointer.GetInstanceID(), generation, shader};
    return shader;
}

// The shadow-caster pass a property change last found on this thread, with
// the runtime shader, its passes' version and the services it was asked
// through. While the version stands the runtime shader's passes are the same
// ones, so the pass found is still one of them.
struct ChangedMaterialShadowCaster
{
    const Prismal::IntShader* runtime = nullptr;
    uint64_t passesVersion = 0;
    const ShaderAssetServices* services = nullptr;
    Prismal::Pass* pass = nullptr;
};
thread_local ChangedMaterialShadowCaster t_ChangedMaterialShadowCaster;

// The runtime shader must not be null, since its version is read straight away. A null pass is
// remembered like any other answer: the test compares what was asked, not what was found, so a
// shader without a shadow caster is searched once per version.
Prismal::Pass* FindShadowCasterPassForChange(Prismal::IntShader* runtime)
{
    ChangedMaterialShadowCaster& last = t_ChangedMaterialShadowCaster;
    const ShaderAssetServices* services = &GetShaderAssetServices();
    if (last.runtime == runtime && last.passesVersion == runtime->GetPassesVersion() && last.services == services)
        return last.pass;
    int32_t passIndex = 0;
    Prismal::Pass* pass = Shader::FindShadowCasterPass(runtime, passIndex);
    last = ChangedMaterialShadowCaster{runtime, runtime->GetPassesVersion(), services, pass};
    return pass;
}

// The runtime shader's property table, built again after its passes or the
// services that find its shadow caster changed.
inline const ShaderPropertyIndexTable& PropertyTableForChange(Prismal::IntShader& runtime)
{
    // The table belongs to the runtime shader and is shared by its materials, so the first
    // material that needs it after a change pays for the build and the others find it ready.
    ShaderPropertyIndexTable& table = runtime.GetPropertyIndexTable();
    const ShaderAssetServices* services = &GetShaderAssetServices();
    if (table.IsBuiltFor(services))
        return table;
    Prismal::Pass* shadowCaster = FindShadowCasterPassForChange(&runtime);
    // The shadow caster's state properties are handed over beside the shader's own, because a
    // change to one of them also has to mark the state dirty. Without a shadow caster the list is
    // null.
    table.Build(runtime.GetDefaultProperties(), services, runtime.GetStatePropertyNames(),
                shadowCaster != nullptr ? &shadowCaster->GetState().GetStatePropertyNames() : nullptr);
    return table;
}

Texture* ResolveMaterialTexture(PPtr<Texture> texture)
{
    return texture.Get();
}

bool SheetHoldsAnyKind(const ShaderPropertySheet& sheet, FastPropertyName name)
{
    return sheet.HasProperty(name);
}

// The four components read one at a time (volatile keeps the compiler from
// making them one wide read): a caller that has just stored them one by one
// is read from its stores, where a wide read waits for them to reach the
// cache.
ColorRGBAf ReadColorComponents(const ColorRGBAf& value)
{
    const volatile float* components = &value.r;
    return ColorRGBAf(components[0], components[1], components[2], components[3]);
}
} // namespace

Material::Material(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode)
{
}

// PrepareForDestruction normally leaves both pointers null and nothing remains to do here. A
// material destroyed without that step gives back its two references now.
Material::~Material()
{
    ReleaseSpareMaterialData();
    if (m_SharedMaterialData != nullptr)
    {
        m_SharedMaterialData->ReleaseOwnerReference();
        m_SharedMaterialData = nullptr;
    }
}

void Material::ReleaseSpareMaterialData()
{
    SharedMaterialData* spare = m_SpareMaterialData;
    if (spare == nullptr)
        return;
    // The members are cleared before the reference goes, so the material no longer names a block
    // that the release below may destroy. A stamp of 0 means that no layout is known to match.
    m_SpareMaterialData = nullptr;
    m_SpareLayoutStamp = 0;
    // Holders that still have it count their references alone from here.
    spare->SetKeptAsSpare(false);
    spare->ReleaseOwnerReference();
}

// Guarantees a block, but an empty one: the built flag is not set here, so creating the block does
// not count as building the sheet.
SharedMaterialData& Material::EnsureSharedMaterialData()
{
    if (m_SharedMaterialData == nullptr)
    {
        m_SharedMaterialData = SharedMaterialData::Create(kMemMaterial);
        // A block made by cloning gets the same call, so the material's blocks are set up alike
        // whichever way they were made.
        m_SharedMaterialData->CountOwnerThreadApart();
    }
    return *m_SharedMaterialData;
}

[[gnu::always_inline]] inline void Material::CopyHeldMaterialData()
{
    // Needs current data. The two blocks trade roles: with A current and held by a render node,
    // the write goes to B and A becomes the spare; if B is held at the next write and A has been
    // let go, A is filled again and no memory is allocated.
    SharedMaterialData* current = m_SharedMaterialData;
    // The copy goes into the spare when nobody but the material holds it any
    // more (read with acquire ordering: what its holders did before letting
    // go happened before it is written); otherwise into a new block, and the
    // spare's holders destroy it. The data copied from becomes the spare
    // with the material's reference, which is kept.
    // docs/decisions/runtime-shaders-material.md#a-copied-material-data-is-kept
    // While the current sheet keeps the stamp it had when it was copied from
    // the spare, its layout is the spare's: only the values are copied.
    // docs/decisions/runtime-shaders-material.md#a-copy-into-the-spare-knows
    SharedMaterialData* copy = m_SpareMaterialData;
    if (copy != nullptr && copy->HasOneReferenceAcquire()) [[likely]]
    {
        // Two sheets that were never stamped would both show 0 and seem equal, so 0 is ruled out
        // as a match and takes the full copy.
        if (current->properties.GetPlacesStamp() == m_SpareLayoutStamp && m_SpareLayoutStamp != 0) [[likely]]
            copy->CopyFromSameSheetLayout(*current);
        else
            copy->CopyFrom(*current);
        // This block is about to become the current data, whose count consists of the holders'
        // references only, so it must stop counting as a spare first.
        copy->SetKeptAsSpare(false);
    }
    else
        copy = CloneHeldMaterialData();
    current->SetKeptAsSpare(true);
    // Overwriting the pointer loses no reference: the former spare is either the new current block
    // or was released by CloneHeldMaterialData.
    m_SpareMaterialData = current;
    m_SharedMaterialData = copy;
    // Both sheets have the same layout at this moment. If the current sheet still shows this stamp
    // at the next copy, nothing moved in between and copying the values is enough.
    m_SpareLayoutStamp = copy->properties.StampPlaces();
}

// Reached when there is no spare or when somebody still holds it. It leaves the spare slot empty,
// and the caller then fills it with the block that was cloned.
[[gnu::noinline]] SharedMaterialData* Material::CloneHeldMaterialData()
{
    ReleaseSpareMaterialData();
    SharedMaterialData* copy = m_SharedMaterialData->Clone();
    copy->CountOwnerThreadApart();
    return copy;
}

// Every write to the block has to come after this call. It may put another block in
// m_SharedMaterialData, so references and sheet pointers taken earlier must be fetched again.
// Without data it does nothing.
void Material::UnshareMaterialData()
{
    // Read with acquire ordering: a holder on another thread that let go
    // just now read the data before, so the write that follows in place comes
    // after its reads (the current data is never the spare: its count is all
    // holders').
    SharedMaterialData* current = m_SharedMaterialData;
    if (current == nullptr || current->GetRefCountAcquire() == 1)
        return;
    CopyHeldMaterialData();
}

// An installed service decides when there is one; otherwise the device's own answer is used.
bool IsGPUInstancingAvailable()
{
    const MaterialServices& services = GetMaterialServices();
    return services.isInstancingSupported != nullptr ? services.isInstancingSupported() : IsInstancingSupported();
}

// Falls back to the error shader when the material's own cannot be resolved, so the result is null
// only when there is no error shader either. Code that must tell a missing shader apart calls
// ResolveMaterialShader directly.
Shader* Material::GetShader() const
{
    Shader* shader = ResolveMaterialShader(m_Shader);
    return shader != nullptr ? shader : Shader::GetErrorShader();
}

// Saved values survive the switch: those whose names exist in the new shader's sheet are applied
// to it again, and the rest wait in the saved maps. The custom render queue and the render type
// override are dropped.
void Material::SetShader(Shader* shader)
{
    m_Shader = PPtr<Shader>(shader);
    ResetForShader();
}

int32_t Material::GetPassCount() const
{
    Shader* shader = GetShader();
    if (shader == nullptr || shader->GetParsedShader() == nullptr)
        return 0;
    Prismal::IntShader& runtime = *shader->GetParsedShader();
    // The active index is 0 even when the list is empty, so it may only be used once a subshader
    // is known to exist.
    if (runtime.GetSubShaderCount() == 0)
        return 0;
    return runtime.GetSubShader(runtime.GetActiveSubShaderIndex()).GetPassCount();
}

// Asks for the material's own shader and not the error shader. With a missing or unsupported
// shader nearly every name would be reported, which would bury the useful messages.
bool Material::ArePropertyWarningsSuppressed() const
{
    Shader* shader = ResolveMaterialShader(m_Shader);
    return shader == nullptr || !shader->IsSupported();
}

// The result is a size in bytes: the base class's figure plus, once the sheet is built, the
// sheet's data and the block around it.
uint64_t Material::QueryNullDefault() const
{
    uint64_t size = NamedObject::QueryNullDefault();
    if (m_SharedMaterialData != nullptr && (m_SharedMaterialData->flags & SharedMaterialData::kPropertiesBuilt) != 0)
        size += m_SharedMaterialData->properties.GetDataSize() + sizeof(SharedMaterialData);
    return size;
}

// Building

void Material::AddMissingSavedProperties(const ShaderPropertySheet& defaults)
{
    m_SavedProperties.AddMissingFromSheet(defaults);
}

// Only names the sheet already holds are written. A value saved for another shader stays in the
// saved maps and does not add a property to this sheet.
void Material::ApplySavedPropertiesToSheet(ShaderPropertySheet& properties) const
{
    for (const auto& [name, value] : m_SavedProperties.m_Floats)
    {
        if (properties.FindFloatProperty(name) >= 0)
            properties.SetFloat(name, kShaderPropFlagNone, value);
    }
    for (const auto& [name, value] : m_SavedProperties.m_Colors)
    {
        if (properties.FindVectorProperty(name) >= 0)
            properties.SetVector(name, Vector4f(value.r, value.g, value.b, value.a), kShaderPropFlagNone);
    }
    for (const auto& [name, env] : m_SavedProperties.m_TexEnvs)
    {
        if (properties.FindTextureProperty(name) < 0)
            continue;
        const float scale[2] = {env.m_Scale.x, env.m_Scale.y};
        const float offset[2] = {env.m_Offset.x, env.m_Offset.y};
        Texture* texture = ResolveMaterialTexture(env.m_Texture);
        if (texture != nullptr)
        {
            TextureSheetView view(*texture);
            properties.SetTextureWithScaleAndOffset(TexturePropertyNames(name), &view, scale, offset);
        }
        else
        {
            // Scale and offset are written even without a texture, so a texture assigned later
            // finds the saved tiling in place.
            properties.SetTextureWithScaleAndOffset(TexturePropertyNames(name), nullptr, scale, offset);
        }
    }
}

// Does nothing but forget the last write when neither the material's shader nor the error shader
// has a parsed form. In that case the built flag stays as it was and there may still be no data
// block.
void Material::BuildProperties()
{
    // The build can give the data another shader and another sheet.
    ForgetLastWrite();
    Shader* shader = GetShader();
    if (shader == nullptr || shader->GetParsedShader() == nullptr)
        return;
    Prismal::IntShader& runtime = *shader->GetParsedShader();
    EnsureSharedMaterialData();
    UnshareMaterialData();
    SharedMaterialData& data = *m_SharedMaterialData;
    if (runtime.GetDefaultProperties() != nullptr)
    {
        // Defaults go in first and saved values on top: with a default of 0.5 and a saved 0.2 the
        // sheet ends at 0.2. Reversing the steps would lose the saved values.
        data.properties.CopyFrom(*runtime.GetDefaultProperties());
        // The setters update a saved value only where an entry exists, so the shader's properties
        // need entries here for later changes to be saved.
        AddMissingSavedProperties(*runtime.GetDefaultProperties());
    }
    else
    {
        data.properties.Clear(true);
    }
    ApplySavedPropertiesToSheet(data.properties);
    data.shader = shader;
    // Has to be set before the hashes are computed, because UpdateStateHashes leaves them at 0 for
    // data that is not built.
    data.flags |= SharedMaterialData::kPropertiesBuilt;
    data.ownerInstanceID = GetInstanceID();
    // The local data reference must not be used from here on: this call and SetTexture both
    // unshare, which can replace the block it refers to.
    UpdateStateHashes();
    // These textures belong to the shader and are set last, so they win over a texture the
    // material saved under the same name.
    for (const auto& [name, texture] : shader->GetNonModifiableTextures())
    {
        FastPropertyName propertyName;
        propertyName.Init(name.c_str());
        SetTexture(propertyName, texture.Get());
    }
}

// Saved values are untouched. With the built flag cleared, the next build fills the sheet from
// them again.
void Material::ClearProperties()
{
    ForgetLastWrite();
    if (m_SharedMaterialData == nullptr)
        return;
    UnshareMaterialData();
    m_SharedMaterialData->properties.Clear(true);
    m_SharedMaterialData->flags &= static_cast<uint8_t>(~SharedMaterialData::kPropertiesBuilt);
}

// Built data has already had the defaults merged in by BuildProperties, so there is nothing to
// add. A missing shader is not replaced by the error shader here, which keeps the error shader's
// names out of the saved maps.
void Material::SyncSavedPropertiesWithShader()
{
    if (m_SharedMaterialData != nullptr && (m_SharedMaterialData->flags & SharedMaterialData::kPropertiesBuilt) != 0)
        return;
    Shader* shader = ResolveMaterialShader(m_Shader);
    if (shader == nullptr || shader->GetParsedShader() == nullptr || shader->GetParsedShader()->GetDefaultProperties() == nullptr)
        return;
    AddMissingSavedProperties(*shader->GetParsedShader()->GetDefaultProperties());
}

void Material::UpdateStateHashes()
{
    EnsureSharedMaterialData();
    UnshareMaterialData();
    SharedMaterialData& data = *m_SharedMaterialData;
    // Cleared ahead of the early returns. A material without a usable shader ends with hashes of 0
    // and a clean flag, so it is not computed again on each acquire.
    data.flags &= static_cast<uint8_t>(~SharedMaterialData::kStateDirty);
    data.shadowCasterHash = 0;
    data.stateHash = 0;
    Shader* shader = ResolveMaterialShader(m_Shader);
    if (shader == nullptr || (data.flags & SharedMaterialData::kPropertiesBuilt) == 0)
        return;
    Prismal::IntShader* runtime = shader->GetParsedShader();
    if (runtime == nullptr)
        return;
    const ShaderPropertySheet* global = GetGlobalShaderProperties();
    int32_t shadowCasterIndex = 0;
    if (Prismal::Pass* shadowCaster = Shader::FindShadowCasterPass(runtime, shadowCasterIndex))
    {
        // Works on a copy, because the instancing keywords added below are only for this hash and
        // must not appear among the material's own keywords.
        ShaderKeywordSet keywords = data.keywords;
        const bool instancing = IsGPUInstancingAvailable();
        // At most one of the two keywords is added. The procedural one is considered when the
        // material has instancing turned off or the pass has no plain instancing variant.
        if (instancing && data.HasFlag(SharedMaterialData::kInstancingVariantsEnabled) && shadowCaster->HasInstancingVariant())
            keywords.Enable(kInstancingOnKeyword);
        else if (instancing && shadowCaster->HasProceduralInstancingVariant())
            keywords.Enable(kProceduralInstancingOnKeyword);
        data.shadowCasterHash = shadowCaster->ComputeProgramValuesHash(shader, keywords, data.properties);
    }
    data.stateHash = ComputeStatePropertyHash(runtime->GetStatePropertyNames(), &data.properties, global);
    // The blocks are made from the same two sheets, in the same order, as the hash that serves as
    // their key. Passing other sheets here would file blocks under a key that does not describe
    // them.
    runtime->CreateStateBlocksForKey(static_cast<int32_t>(data.stateHash), &data.properties, global);
}

void Material::MarkStateDirty()
{
    if (m_SharedMaterialData == nullptr)
        return;
    // The flag lives in the shared block, so setting it is a write like any other and other
    // holders must not see it change.
    UnshareMaterialData();
    m_SharedMaterialData->flags |= SharedMaterialData::kStateDirty;
}

// For setters that do not need the table entry themselves. They call it after the sheet was
// written, so the look-up already sees built data.
void Material::NotePropertyChanged(FastPropertyName name)
{
    NotePropertyChanged(name, FindChangeEntry(name));
}

void Material::NotePropertyChanged(FastPropertyName name, const PropertyChangeEntry& change)
{
    // Resolved by the entry's look-up when there was built data (nothing
    // between the two steps creates or destroys objects).
    Shader* shader = change.resolved ? change.shader : ResolveShaderForChange(*this, m_Shader);
    // Without built data there is no state to mark: the next build computes the hashes from the
    // saved values anyway.
    if (shader == nullptr || m_SharedMaterialData == nullptr || (m_SharedMaterialData->flags & SharedMaterialData::kPropertiesBuilt) == 0)
        return;
    UnshareMaterialData();
    m_SharedMaterialData->shader = shader;
    Prismal::IntShader* runtime = shader->GetParsedShader();
    if (runtime == nullptr)
        return;
    // The entry found for the write is the table's answer when it came from
    // this same runtime shader.
    const bool drivesState = change.runtime == runtime ? change.entry != nullptr && change.entry->drivesState
                                                       : PropertyTableForChange(*runtime).DrivesState(name);
    // Properties that do not drive state leave the flag alone, so changing them costs no new
    // hashes or state blocks.
    if (drivesState)
        m_SharedMaterialData->flags |= SharedMaterialData::kStateDirty;
}

Material::PropertyChangeEntry Material::FindChangeEntry(FastPropertyName name) const
{
    // The shader as the change step resolves it, by id: the built data's
    // pointer can name a shader destroyed since (when no class start-up
    // replaced it), and the sheet checks every index it is given.
    if (m_SharedMaterialData == nullptr)
        return PropertyChangeEntry{};
    Shader* shader = ResolveShaderForChange(*this, m_Shader);
    Prismal::IntShader* runtime = shader != nullptr ? shader->GetParsedShader() : nullptr;
    // Marked as resolved although there is no runtime shader, so that NotePropertyChanged uses
    // this answer and does not repeat the look-up.
    if (runtime == nullptr)
        return PropertyChangeEntry{shader, true, nullptr, nullptr};
    return PropertyChangeEntry{shader, true, runtime, PropertyTableForChange(*runtime).Find(name)};
}

// Properties

ShaderPropertySheet* Material::PrepareSheetForChange()
{
    // Building comes before unsharing, since the build can create or replace the block. The result
    // is null when no shader could be built from, and the pointer is good only until the data is
    // next unshared.
    BuildIfNeeded();
    if (m_SharedMaterialData == nullptr)
        return nullptr;
    UnshareMaterialData();
    return &m_SharedMaterialData->properties;
}

void Material::ReportMissingProperty(const char* format, FastPropertyName name) const
{
    if (!ArePropertyWarningsSuppressed())
        ErrorStringObject(Format(format, name.GetName()).c_str(), GetInstanceID());
}

[[gnu::always_inline]] inline bool Material::LastPointersReach(const SharedMaterialData& data, uint64_t savedStamp) const
{
    // The key and the property places stamp were checked: the write reaches
    // the places the last one did (docs/decisions/runtime-shaders-material.md#a-material-remembers-its-last-float).
    // The pointers to them hold while the sheet's and the saved map's stamps
    // stand.
    const LastPropertyWrite& last = m_LastWrite;
    if (data.properties.GetPlacesStamp() != last.sheetStamp) [[unlikely]]
        return false;
    if (savedStamp != last.savedStamp) [[unlikely]]
        return false;
    return true;
}

[[gnu::always_inline]] inline bool Material::WritesAtLastPointers(const SharedMaterialData& data) const
{
    // The count is asked every time (a holder on another thread takes its
    // reference without the material).
    if (!data.HasOneReferenceAcquire()) [[unlikely]]
        return false;
    // A colour property in linear space has to be converted before it is stored, so its raw bytes
    // cannot be copied over the value. Properties that are not colours carry kNoConvertingSpace.
    if (static_cast<int32_t>(GetActiveColorSpace()) == m_LastWrite.convertingSpace) [[unlikely]]
        return false;
    return true;
}

namespace
{
// The stamp of a saved map's places, given one when it has none.
template <class Saved> [[gnu::always_inline]] inline uint64_t StampSavedPlaces(Saved& saved)
{
    // A stamp of 0 means the map's places have none yet. Giving it one lets a later comparison
    // notice that entries have moved.
    if (saved.GetPlacesStamp() == 0) [[unlikely]]
        saved.SetPlacesStamp(TakePropertyPlacesStamp());
    return saved.GetPlacesStamp();
}
} // namespace

// Requires built data and a valid position in m_LastWrite. Pointers and stamps are recorded
// together, because a pointer may be used only while the stamp taken with it still matches.
template <class Saved> [[gnu::always_inline]] inline void Material::KeepLastPointers(Saved* saved, typename Saved::mapped_type* savedValue)
{
    LastPropertyWrite& last = m_LastWrite;
    ShaderPropertySheet& sheet = m_SharedMaterialData->properties;
    last.sheetStamp = sheet.StampPlaces();
    last.value = sheet.GetWritableValue(last.position);
    last.convertingSpace = sheet.IsColor(last.position) ? static_cast<int32_t>(kLinearColorSpace) : kNoConvertingSpace;
    if (saved != nullptr)
    {
        last.savedStamp = StampSavedPlaces(*saved);
        // When the name has no saved entry the pointer goes to a scratch buffer in the record
        // itself. The quick path can then store to both places without testing for null.
        last.saved = savedValue != nullptr ? static_cast<void*>(savedValue) : static_cast<void*>(last.unsaved);
    }
    else
    {
        // A vector has no saved form: its write checks no saved stamp.
        last.savedStamp = 0;
        last.saved = last.unsaved;
    }
}

void Material::RememberWrite(FastPropertyName name, LastWriteKind kind, int32_t position, int32_t savedIndex,
                             const PropertyChangeEntry& change)
{
    LastPropertyWrite& last = m_LastWrite;
    // Only a write that reached built data through a runtime shader's table
    // is one a later write can repeat; the stamp is read after the write's
    // own look-ups (a table they built moved it).
    if (position < 0 || change.runtime == nullptr || !IsBuilt() || m_SharedMaterialData->shader != change.shader ||
        change.shader->GetParsedShader() != change.runtime || !change.runtime->GetPropertyIndexTable().IsBuiltFor(&GetShaderAssetServices()))
    {
        // Forgetting is the fallback for every doubtful case: the next write then takes the full
        // way and records its places afresh.
        ForgetLastWrite();
        return;
    }
    last.key = LastWriteKey(name, kind);
    last.stamp = ShaderPropertyIndexTable::GetPlacesStamp();
    last.position = position;
    // Kept with the places so that a repeated write can mark the state dirty without asking the
    // table again.
    last.drivesState = change.entry != nullptr && change.entry->drivesState;
    if (kind == kLastWriteFloat)
    {
        VeltoPropertySheet::FloatMap& floats = m_SavedProperties.m_Floats;
        last.savedOffset = VeltoPropertySheet::FloatMap::OffsetOfIndex(savedIndex);
        KeepLastPointers(&floats, floats.FindAtOffset(last.savedOffset, name));
    }
    else if (kind == kLastWriteColor)
    {
        VeltoPropertySheet::ColorMap& colors = m_SavedProperties.m_Colors;
        last.savedOffset = VeltoPropertySheet::ColorMap::OffsetOfIndex(savedIndex);
        KeepLastPointers(&colors, colors.FindAtOffset(last.savedOffset, name));
    }
    else
    {
        // An offset that stands for no saved entry; the vector path of WriteAtLastPlace does not
        // look at it.
        last.savedOffset = ~0u;
        KeepLastPointers(static_cast<VeltoPropertySheet::ColorMap*>(nullptr), nullptr);
    }
}

// A write at the places the last write found, once the sheet still holds the
// name there: the saved entry (checked by its key: entries move as others
// are added or removed; found again when it moved), a copy of the data first
// while anybody else holds it, the value (converted for a colour in linear
// space), the state marked when the property drives it; then, without a
// copy, the pointers to both places kept again.
template <class Saved, class Value>
[[gnu::always_inline]] inline void Material::WriteAtLastPlace(Saved* saved, FastPropertyName name, const Value& value)
{
    // Callers have confirmed with HoldsAt that the sheet still has this name and kind at the
    // position. Only the pointers and the saved offset may be out of date.
    const int32_t position = m_LastWrite.position;
    typename Saved::mapped_type* place = nullptr;
    if constexpr (!std::is_same_v<Value, Vector4f>)
    {
        place = saved->FindAtOffset(m_LastWrite.savedOffset, name);
        if (place == nullptr)
        {
            // The entry has moved or was never there. The new offset is kept for the next write;
            // if the name has no saved entry, the place stays null and only the sheet is written.
            m_LastWrite.savedOffset = Saved::OffsetOfIndex(saved->IndexOf(name));
            place = saved->FindAtOffset(m_LastWrite.savedOffset, name);
        }
        if (place != nullptr)
            *place = value;
    }
    // The copy holds the same descriptors: read before it is made.
    const uint32_t descriptor = m_SharedMaterialData->properties.GetDescriptor(position);
    if (!m_SharedMaterialData->HasOneReferenceAcquire())
        CopyHeldMaterialData();
    // Fetched after the possible copy, since before it the member still named the block that
    // others hold.
    SharedMaterialData& data = *m_SharedMaterialData;
    if (m_LastWrite.drivesState)
        data.flags |= SharedMaterialData::kStateDirty;
    if constexpr (std::is_same_v<Value, float>)
        data.properties.SetFloatWithDescriptor(position, descriptor, value);
    else if constexpr (std::is_same_v<Value, ColorRGBAf>)
        data.properties.SetVectorWithDescriptor(position, descriptor, Vector4f(value.r, value.g, value.b, value.a));
    else
        data.properties.SetVectorWithDescriptor(position, descriptor, value);
    // After a copy, those of the copy: the same places in its memory, under
    // the stamp the copy was given.
    KeepLastPointers(saved, place);
}

// The copy's sheet holds the current sheet's properties at the same places
// and the saved values stay where they are: the kept saved pointer is
// written, the value pointer taken again at the same offset in the copy's
// values (known before the copy, so the store's address does not wait for
// it).
template <class Value> [[gnu::always_inline]] inline void Material::WriteThroughCopy(const Value& value)
{
    // Callers have checked that the remembered pointers still reach and that no colour conversion
    // is due, as the value's bytes are stored unchanged.
    LastPropertyWrite& last = m_LastWrite;
    if constexpr (!std::is_same_v<Value, Vector4f>)
        std::memcpy(last.saved, &value, sizeof(value));
    const size_t offset = static_cast<size_t>(last.value - m_SharedMaterialData->properties.GetWritableData());
    CopyHeldMaterialData();
    SharedMaterialData& data = *m_SharedMaterialData;
    if (last.drivesState)
        data.flags |= SharedMaterialData::kStateDirty;
    // CopyHeldMaterialData has just stored the new sheet's stamp in m_SpareLayoutStamp, so it can
    // be taken from there. The saved map did not move and its stamp stays valid.
    last.sheetStamp = m_SpareLayoutStamp;
    last.value = data.properties.GetWritableData() + offset;
    std::memcpy(last.value, &value, sizeof(value));
}

// The first write to a name takes the full way and records its places. A second write to that name
// matches the key and becomes two small stores, while a write to another name misses and replaces
// the record.
void Material::SetFloat(FastPropertyName name, float value)
{
    // The same steps as the full way, at the places the last write found.
    const LastPropertyWrite& last = m_LastWrite;
    if (last.key != LastWriteKey(name, kLastWriteFloat) || last.stamp != ShaderPropertyIndexTable::GetPlacesStamp()) [[unlikely]]
        return SetFloatTheFullWay(name, value);
    // Used without a null check: a key is recorded only when built data exists, and it must be
    // forgotten before that data is released.
    SharedMaterialData& data = *m_SharedMaterialData;
    if (!LastPointersReach(data, m_SavedProperties.m_Floats.GetPlacesStamp())) [[unlikely]]
        return SetFloatAtLastPlace(name, value);
    if (!WritesAtLastPointers(data)) [[unlikely]]
        return SetFloatThroughCopy(name, value);
    if (last.drivesState)
        data.flags |= SharedMaterialData::kStateDirty;
    std::memcpy(last.saved, &value, sizeof(value));
    std::memcpy(last.value, &value, sizeof(value));
}

// Two reasons lead here: somebody else holds the block, or the value needs converting. The second
// is sorted out first, because WriteThroughCopy stores raw bytes.
[[gnu::noinline]] void Material::SetFloatThroughCopy(FastPropertyName name, float value)
{
    if (static_cast<int32_t>(GetActiveColorSpace()) == m_LastWrite.convertingSpace)
        return SetFloatAtLastPlace(name, value);
    WriteThroughCopy(value);
}

// Something moved since the last write. When the sheet still has this float at the remembered
// position, only the pointers are renewed; otherwise the name is looked up from the start.
[[gnu::noinline]] void Material::SetFloatAtLastPlace(FastPropertyName name, float value)
{
    if (!m_SharedMaterialData->properties.HoldsAt(m_LastWrite.position, kShaderPropFloat, name))
        return SetFloatTheFullWay(name, value);
    WriteAtLastPlace(&m_SavedProperties.m_Floats, name, value);
}

[[gnu::noinline]] void Material::SetFloatTheFullWay(FastPropertyName name, float value)
{
    VeltoPropertySheet::FloatMap& floats = m_SavedProperties.m_Floats;
    const int32_t savedIndex = floats.IndexOf(name);
    // Saved before the sheet is prepared: if that step has to build the sheet, it already picks up
    // the new value. A name without a saved entry is not added.
    if (savedIndex >= 0)
        *floats.FindAt(savedIndex, name) = value;
    ShaderPropertySheet* sheet = PrepareSheetForChange();
    // Asked after the sheet is prepared, because without a data block the look-up returns an
    // unresolved entry. The entry then serves three steps: the position hint, the dirty mark and
    // the record for the next write.
    const PropertyChangeEntry change = FindChangeEntry(name);
    const int32_t written = sheet != nullptr ? sheet->SetFloatAtHint(change.IndexInKind(kShaderPropFloat), name, value) : -1;
    NotePropertyChanged(name, change);
    RememberWrite(name, kLastWriteFloat, written, savedIndex, change);
}

// Reading can build the sheet, which is why the method is not const. A missing name gives 0 and a
// console message, unless the shader itself is missing or unsupported.
float Material::GetFloat(FastPropertyName name)
{
    BuildIfNeeded();
    if (m_SharedMaterialData != nullptr)
    {
        const ShaderPropertySheet& sheet = m_SharedMaterialData->properties;
        const int32_t index = sheet.FindFloatPropertyIndex(name);
        if (index >= 0)
            return sheet.GetFloat(index);
    }
    ReportMissingProperty("Material doesn't have a float or range property '%s'", name);
    return 0.0f;
}

void Material::SetColor(FastPropertyName name, const ColorRGBAf& value)
{
    const LastPropertyWrite& last = m_LastWrite;
    if (last.key != LastWriteKey(name, kLastWriteColor) || last.stamp != ShaderPropertyIndexTable::GetPlacesStamp()) [[unlikely]]
        return SetColorTheFullWay(name, value);
    SharedMaterialData& data = *m_SharedMaterialData;
    if (!LastPointersReach(data, m_SavedProperties.m_Colors.GetPlacesStamp())) [[unlikely]]
        return SetColorAtLastPlace(name, value);
    if (!WritesAtLastPointers(data)) [[unlikely]]
        return SetColorThroughCopy(name, value);
    if (last.drivesState)
        data.flags |= SharedMaterialData::kStateDirty;
    // Read once into a local so that the saved entry and the sheet are given the same components.
    const ColorRGBAf color = ReadColorComponents(value);
    std::memcpy(last.saved, &color, sizeof(color));
    std::memcpy(last.value, &color, sizeof(color));
}

[[gnu::noinline]] void Material::SetColorThroughCopy(FastPropertyName name, const ColorRGBAf& value)
{
    if (static_cast<int32_t>(GetActiveColorSpace()) == m_LastWrite.convertingSpace)
        return SetColorAtLastPlace(name, value);
    WriteThroughCopy(ReadColorComponents(value));
}

[[gnu::noinline]] void Material::SetColorAtLastPlace(FastPropertyName name, const ColorRGBAf& value)
{
    if (!m_SharedMaterialData->properties.HoldsAt(m_LastWrite.position, kShaderPropVector, name))
        return SetColorTheFullWay(name, value);
    WriteAtLastPlace(&m_SavedProperties.m_Colors, name, ReadColorComponents(value));
}

[[gnu::noinline]] void Material::SetColorTheFullWay(FastPropertyName name, const ColorRGBAf& value)
{
    const ColorRGBAf color = ReadColorComponents(value);
    const Vector4f vector(color.r, color.g, color.b, color.a);
    VeltoPropertySheet::ColorMap& colors = m_SavedProperties.m_Colors;
    const int32_t savedIndex = colors.IndexOf(name);
    if (savedIndex >= 0)
        *colors.FindAt(savedIndex, name) = color;
    // The saved colour is already up to date here, so a build started by this call uses it.
    ShaderPropertySheet* sheet = PrepareSheetForChange();
    const PropertyChangeEntry change = FindChangeEntry(name);
    const int32_t written = sheet != nullptr ? sheet->SetVectorAtHint(change.IndexInKind(kShaderPropVector), name, vector) : -1;
    NotePropertyChanged(name, change);
    RememberWrite(name, kLastWriteColor, written, savedIndex, change);
}

ColorRGBAf Material::GetColor(FastPropertyName name)
{
    BuildIfNeeded();
    if (m_SharedMaterialData != nullptr)
    {
        const ShaderPropertySheet& sheet = m_SharedMaterialData->properties;
        const int32_t index = sheet.FindVectorPropertyIndex(name);
        if (index >= 0)
            return sheet.GetColor(index);
    }
    ReportMissingProperty("Material doesn't have a color property '%s'", name);
    return ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
}

// The value lives in the sheet alone, so the next rebuild replaces it with the shader's default or
// a saved colour of that name.
void Material::SetVector(FastPropertyName name, const Vector4f& value)
{
    // A vector has no saved form: no saved stamp is checked (0 is kept).
    const LastPropertyWrite& last = m_LastWrite;
    if (last.key != LastWriteKey(name, kLastWriteVector) || last.stamp != ShaderPropertyIndexTable::GetPlacesStamp()) [[unlikely]]
        return SetVectorTheFullWay(name, value);
    SharedMaterialData& data = *m_SharedMaterialData;
    if (!LastPointersReach(data, 0)) [[unlikely]]
        return SetVectorAtLastPlace(name, value);
    if (!WritesAtLastPointers(data)) [[unlikely]]
        return SetVectorThroughCopy(name, value);
    if (last.drivesState)
        data.flags |= SharedMaterialData::kStateDirty;
    std::memcpy(last.value, &value, sizeof(value));
}

[[gnu::noinline]] void Material::SetVectorThroughCopy(FastPropertyName name, const Vector4f& value)
{
    // The sheet may hold this name as a colour even though the caller sets a vector. In linear
    // space such a write has to go through the descriptor, which the raw copy below would bypass.
    if (static_cast<int32_t>(GetActiveColorSpace()) == m_LastWrite.convertingSpace)
        return SetVectorAtLastPlace(name, value);
    WriteThroughCopy(value);
}

[[gnu::noinline]] void Material::SetVectorAtLastPlace(FastPropertyName name, const Vector4f& value)
{
    if (!m_SharedMaterialData->properties.HoldsAt(m_LastWrite.position, kShaderPropVector, name))
        return SetVectorTheFullWay(name, value);
    WriteAtLastPlace(static_cast<VeltoPropertySheet::ColorMap*>(nullptr), name, value);
}

[[gnu::noinline]] void Material::SetVectorTheFullWay(FastPropertyName name, const Vector4f& value)
{
    ShaderPropertySheet* sheet = PrepareSheetForChange();
    const PropertyChangeEntry change = FindChangeEntry(name);
    const int32_t written = sheet != nullptr ? sheet->SetVectorAtHint(change.IndexInKind(kShaderPropVector), name, value) : -1;
    NotePropertyChanged(name, change);
    RememberWrite(name, kLastWriteVector, written, -1, change);
}

void Material::SetColorComponent(FastPropertyName name, int32_t component, float value)
{
    // Four components exist; another index would write past the value.
    CheckOrReturn(component >= 0 && component < 4,
                  Format("Material.SetColorComponent: component %d of '%s' is not one of 0 to 3", component, name.GetName()).c_str());
    auto saved = m_SavedProperties.m_Colors.find(name);
    if (saved != m_SavedProperties.m_Colors.end())
    {
        // Component 0 is red and 3 is alpha, so 2 changes only blue. The table of addresses avoids
        // stepping from one member to the next by pointer arithmetic.
        float* components[4] = {&saved->second.r, &saved->second.g, &saved->second.b, &saved->second.a};
        *components[component] = value;
    }
    if (ShaderPropertySheet* sheet = PrepareSheetForChange())
        sheet->SetVectorComponent(name, component, Vector4f(0.0f, 0.0f, 0.0f, 0.0f), kShaderPropFlagNone, value);
    NotePropertyChanged(name);
}

// Matrices and the arrays below have no saved map, so these values last only until the sheet is
// built again.
void Material::SetMatrix(FastPropertyName name, const Matrix4x4f& value)
{
    if (ShaderPropertySheet* sheet = PrepareSheetForChange())
        sheet->SetMatrix(name, value, kShaderPropFlagNone);
    NotePropertyChanged(name);
}

void Material::SetFloatArray(FastPropertyName name, const float* values, int32_t count)
{
    if (ShaderPropertySheet* sheet = PrepareSheetForChange())
        sheet->SetArray(name, kShaderPropFloat, values, count);
    NotePropertyChanged(name);
}

void Material::SetVectorArray(FastPropertyName name, const Vector4f* values, int32_t count)
{
    if (ShaderPropertySheet* sheet = PrepareSheetForChange())
        sheet->SetArray(name, kShaderPropVector, values, count);
    NotePropertyChanged(name);
}

void Material::SetMatrixArray(FastPropertyName name, const Matrix4x4f* values, int32_t count)
{
    if (ShaderPropertySheet* sheet = PrepareSheetForChange())
        sheet->SetArray(name, kShaderPropMatrix, values, count);
    NotePropertyChanged(name);
}

void Material::SetTexture(FastPropertyName name, Texture* texture)
{
    auto saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved != m_SavedProperties.m_TexEnvs.end())
        saved->second.m_Texture = PPtr<Texture>(texture);
    // Looks for the material's own shader, not the error shader. While it is missing, the texture
    // goes to the saved entry only and reaches the sheet in a later build.
    Shader* shader = ResolveMaterialShader(m_Shader);
    if (shader != nullptr && shader->GetParsedShader() != nullptr)
    {
        if (ShaderPropertySheet* sheet = PrepareSheetForChange())
        {
            if (texture != nullptr)
            {
                TextureSheetView view(*texture);
                sheet->SetTexture(TexturePropertyNames(name), &view);
            }
            else
            {
                sheet->SetTexture(TexturePropertyNames(name), nullptr);
            }
        }
    }
    NotePropertyChanged(name);
    // Called last, when the saved entry and the sheet both have the new texture. The hook is
    // optional.
    if (GetMaterialServices().notifyTextureStreaming != nullptr)
        GetMaterialServices().notifyTextureStreaming(*this);
}

Texture* Material::GetTexture(FastPropertyName name)
{
    // The answer comes from the saved map, yet the build is needed first because it adds entries
    // for the shader's textures that were not saved before.
    BuildIfNeeded();
    auto saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved != m_SavedProperties.m_TexEnvs.end())
        return ResolveMaterialTexture(saved->second.m_Texture);
    ReportMissingProperty("Material doesn't have a texture property '%s'", name);
    return nullptr;
}

void Material::SetTextureScaleAndOffset(FastPropertyName name, const Vector2f& scale, const Vector2f& offset)
{
    auto saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved != m_SavedProperties.m_TexEnvs.end())
    {
        saved->second.m_Scale = scale;
        saved->second.m_Offset = offset;
    }
    if (ShaderPropertySheet* sheet = PrepareSheetForChange())
    {
        const float scaleValues[2] = {scale.x, scale.y};
        const float offsetValues[2] = {offset.x, offset.y};
        sheet->SetTextureScaleAndOffset(TexturePropertyNames(name), scaleValues, offsetValues);
    }
    NotePropertyChanged(name);
}

// Scale is in x and y, offset in z and w. The sheet is asked first and the saved map second; a
// name that neither has is reported and gives scale 1 and offset 0.
Vector4f Material::GetTextureScaleAndOffset(FastPropertyName name)
{
    BuildIfNeeded();
    if (m_SharedMaterialData != nullptr)
    {
        const ShaderPropertySheet& sheet = m_SharedMaterialData->properties;
        const int32_t textureOffset = sheet.FindTextureProperty(name);
        if (textureOffset >= 0)
        {
            const TextureBindingRecord& record = sheet.GetTextureRecordAtOffset(textureOffset);
            // A negative index means the texture has no scale and offset stored in the sheet, so
            // the neutral values are returned.
            if (record.scaleOffsetIndex < 0)
                return Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
            // The index counts from the first vector, while positions run over the whole sheet:
            // with vectors beginning at position 5, index 2 is position 7.
            const int32_t position = sheet.GetKindBegin(kShaderPropVector) + record.scaleOffsetIndex;
            return *sheet.GetValueAtOffset<Vector4f>(sheet.GetDataOffset(position));
        }
    }
    auto saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved != m_SavedProperties.m_TexEnvs.end())
        return Vector4f(saved->second.m_Scale.x, saved->second.m_Scale.y, saved->second.m_Offset.x, saved->second.m_Offset.y);
    ReportMissingProperty("Material doesn't have a texture property '%s'", name);
    return Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
}

void Material::SetTextureScale(FastPropertyName name, const Vector2f& scale)
{
    // The offset is read back and passed on unchanged: with (1, 1, 0.5, 0) stored, a new scale of
    // (2, 2) gives (2, 2, 0.5, 0).
    const Vector4f current = GetTextureScaleAndOffset(name);
    SetTextureScaleAndOffset(name, scale, Vector2f(current.z, current.w));
}

void Material::SetTextureOffset(FastPropertyName name, const Vector2f& offset)
{
    const Vector4f current = GetTextureScaleAndOffset(name);
    SetTextureScaleAndOffset(name, Vector2f(current.x, current.y), offset);
}

void Material::SetTextureScaleOffsetComponent(FastPropertyName name, int32_t component, float value)
{
    CheckOrReturn(component >= 0 && component < 4,
                  Format("Material.SetTextureScaleOffsetComponent: component %d of '%s' is not one of 0 to 3", component, name.GetName())
                      .c_str());
    auto saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved != m_SavedProperties.m_TexEnvs.end())
    {
        // Components 0 and 1 are the scale and 2 and 3 the offset, the same order
        // GetTextureScaleAndOffset returns.
        float* components[4] = {&saved->second.m_Scale.x, &saved->second.m_Scale.y, &saved->second.m_Offset.x, &saved->second.m_Offset.y};
        *components[component] = value;
    }
    if (ShaderPropertySheet* sheet = PrepareSheetForChange())
        sheet->SetTextureScaleOrOffsetComponent(TexturePropertyNames(name), component, value);
    NotePropertyChanged(name);
}

bool Material::HasProperty(FastPropertyName name)
{
    BuildIfNeeded();
    return m_SharedMaterialData != nullptr && SheetHoldsAnyKind(m_SharedMaterialData->properties, name);
}

// Keywords and tags

void Material::WriteKeywordsFromSet()
{
    // The string is the form that is saved and the set is the form rendering uses. Each change to
    // the set must be written back here, or the next rebuild from the string undoes it.
    m_ShaderKeywords = ShaderKeywordSet::ToString(m_SharedMaterialData->keywords);
}

void Material::RebuildKeywordsFromString()
{
    // Writes the block directly, so callers must have made sure that it exists and is not shared.
    m_SharedMaterialData->keywords = ShaderKeywordSet::FromString(m_ShaderKeywords.c_str());
}

void Material::EnableKeyword(const core::string& keyword)
{
    EnsureSharedMaterialData();
    UnshareMaterialData();
    const int32_t index = ShaderKeyword::Find(keyword.c_str());
    // An unchanged keyword ends here, which avoids rewriting the string and computing the state
    // again.
    if (m_SharedMaterialData->keywords.IsEnabled(index))
        return;
    m_SharedMaterialData->keywords.Enable(index);
    WriteKeywordsFromSet();
    // Keywords are part of the shadow caster's hash, so it is out of date after the change.
    MarkStateDirty();
}

void Material::DisableKeyword(const core::string& keyword)
{
    EnsureSharedMaterialData();
    UnshareMaterialData();
    const int32_t index = ShaderKeyword::Find(keyword.c_str());
    if (!m_SharedMaterialData->keywords.IsEnabled(index))
        return;
    m_SharedMaterialData->keywords.Disable(index);
    WriteKeywordsFromSet();
    MarkStateDirty();
}

bool Material::IsKeywordEnabled(const char* keyword) const
{
    const int32_t index = ShaderKeyword::Find(keyword);
    return m_SharedMaterialData != nullptr && m_SharedMaterialData->keywords.IsEnabled(index);
}

void Material::SetTagOverrideEntry(ShaderTagID tag, ShaderTagID value)
{
    auto& overrides = m_SharedMaterialData->tagOverrides;
    // The list is kept sorted with one entry per tag. With tags 3 and 9, setting 5 finds the place
    // of 9 and inserts before it, while setting 9 replaces its value.
    MaterialTagOverride* place =
        std::lower_bound(overrides.begin(), overrides.end(), tag, [](const MaterialTagOverride& entry, ShaderTagID id) { return entry.tag < id; });
    if (place != overrides.end() && place->tag == tag)
        place->value = value;
    else
        overrides.insert(place, MaterialTagOverride{tag, value});
}

void Material::SetTagOverride(ShaderTagID tag, ShaderTagID value)
{
    EnsureSharedMaterialData();
    UnshareMaterialData();
    // Zero or a negative value means no override and removes the entry; ResetForShader uses this
    // to clear the render type.
    if (value > 0)
    {
        SetTagOverrideEntry(tag, value);
        return;
    }
    auto& overrides = m_SharedMaterialData->tagOverrides;
    MaterialTagOverride* place =
        std::lower_bound(overrides.begin(), overrides.end(), tag, [](const MaterialTagOverride& entry, ShaderTagID id) { return entry.tag < id; });
    if (place != overrides.end() && place->tag == tag)
        overrides.erase(place);
}

// Shared data for render nodes

SharedMaterialData* Material::AcquireSharedMaterialDataBuiltSlow()
{
    BuildIfNeeded();
    // Still needed after the build, which creates no block when there is no shader to build from.
    EnsureSharedMaterialData();
    if ((m_SharedMaterialData->flags & SharedMaterialData::kStateDirty) != 0)
        UpdateStateHashes();
    // The reference is counted only after the hashes are up to date, because computing them can
    // replace the block. The caller owns this reference and has to release it.
    m_SharedMaterialData->AddRef();
    return m_SharedMaterialData;
}

bool Material::IsSharedMaterialDataReady() const
{
    const SharedMaterialData* data = m_SharedMaterialData;
    // Both flags are tested in one comparison: the data is ready when it is built and its state is
    // not dirty.
    return data != nullptr &&
           (data->flags & (SharedMaterialData::kPropertiesBuilt | SharedMaterialData::kStateDirty)) == SharedMaterialData::kPropertiesBuilt;
}

// Never builds or changes anything, so it can answer null; the caller then needs the building
// path. A block it does return carries a reference for the caller.
SharedMaterialData* Material::AcquireSharedMaterialData() const
{
    if (!IsSharedMaterialDataReady())
        return nullptr;
    m_SharedMaterialData->AddRef();
    return m_SharedMaterialData;
}

// Passes

uint32_t Material::SetPass(int32_t passIndex, ShaderPassContext& passContext, int32_t subShaderIndex)
{
    Shader* shader = GetShader();
    Prismal::IntShader* runtime = shader != nullptr ? shader->GetParsedShader() : nullptr;
    // Scripts reach this with indices of their own: one outside the shader
    // would read past its lists.
    if (runtime == nullptr || subShaderIndex < 0 || subShaderIndex >= runtime->GetSubShaderCount() || passIndex < 0 ||
        passIndex >= runtime->GetSubShader(subShaderIndex).GetPassCount())
    {
        ErrorStringObject(
            Format("Material '%s': pass %d of subshader %d does not exist; nothing is drawn", GetName(), passIndex, subShaderIndex).c_str(),
            GetInstanceID());
        // The same bits as -1, the answer Pass::ApplyPass gives when nothing is to be drawn, so
        // callers have one value to test for.
        return 0xFFFFFFFFu;
    }
    return SetPassDirect(runtime->GetSubShader(subShaderIndex).GetPass(passIndex), passContext, shader, passIndex);
}

// Takes the pass on trust: the range checks are in SetPass, and a direct caller must supply a pass
// and shader that belong together.
uint32_t Material::SetPassDirect(Prismal::Pass& pass, ShaderPassContext& passContext, Shader* shader, int32_t passIndex)
{
    BuildIfNeeded();
    EnsureSharedMaterialData();
    // The state key has to match the current values before the pass is applied, so pending changes
    // are worked in now.
    if ((m_SharedMaterialData->flags & SharedMaterialData::kStateDirty) != 0)
        UpdateStateHashes();
    return static_cast<uint32_t>(m_SharedMaterialData->ApplyPassWithKeywords(passContext, shader, pass, passIndex, nullptr, nullptr, nullptr));
}

// Object life

void Material::Reset()
{
    NamedObject::Reset();
    ForgetLastWrite();
    Shader* shader = ResolveMaterialShader(m_Shader);
    EnsureSharedMaterialData();
    UnshareMaterialData();
    m_SharedMaterialData->properties.Clear(true);
    m_SharedMaterialData->flags &= static_cast<uint8_t>(~SharedMaterialData::kPropertiesBuilt);
    // With the saved maps empty, the build at the end fills them from the shader's defaults, which
    // is what resets the values.
    m_SavedProperties.m_TexEnvs.clear();
    m_SavedProperties.m_Floats.clear();
    m_SavedProperties.m_Colors.clear();
    UnshareMaterialData();
    m_SharedMaterialData->shader = shader;
    if (shader == nullptr && Shader::GetErrorShader() == nullptr)
        return;
    m_EnableInstancingVariants = false;
    m_DoubleSidedGI = false;
    ResetForShader();
}

void Material::ResetForShader()
{
    m_CustomRenderQueue = -1;
    // Also creates the data block when there is none, which RebuildKeywordsFromString relies on
    // two steps further down.
    SetTagOverride(kTagRenderType, 0);
    UnshareMaterialData();
    // Must precede the build, whose shadow caster hash is computed from the keyword set.
    RebuildKeywordsFromString();
    BuildProperties();
}

void Material::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    NamedObject::AwakeAfterLoad(mode);
    EnsureSharedMaterialData();
    UnshareMaterialData();
    RebuildKeywordsFromString();
    UnshareMaterialData();
    // The load may have changed any saved value, so the old sheet is discarded and built anew.
    // BuildProperties forgets the last write before it can return early, so no remembered place
    // outlives this.
    m_SharedMaterialData->properties.Clear(true);
    m_SharedMaterialData->flags &= static_cast<uint8_t>(~SharedMaterialData::kPropertiesBuilt);
    // The block's flag follows the loaded setting before the build, because UpdateStateHashes
    // reads it when choosing the instancing keyword.
    if (m_EnableInstancingVariants)
        m_SharedMaterialData->flags |= SharedMaterialData::kInstancingVariantsEnabled;
    else
        m_SharedMaterialData->flags &= static_cast<uint8_t>(~SharedMaterialData::kInstancingVariantsEnabled);
    BuildProperties();
}

void Material::PrepareForDestruction()
{
    NamedObject::PrepareForDestruction();
    // Has to happen before the block goes: a key that still matched would let a setter write
    // through pointers into released memory.
    ForgetLastWrite();
    ReleaseSpareMaterialData();
    if (m_SharedMaterialData == nullptr)
        return;
    m_SharedMaterialData->flags &= static_cast<uint8_t>(~SharedMaterialData::kPropertiesBuilt);
    m_SharedMaterialData->ReleaseOwnerReference();
    // Cleared so that the destructor does not give the same reference back a second time.
    m_SharedMaterialData = nullptr;
}

void Material::ReplaceShaderInAllMaterials(Shader* shader)
{
    dynamic_array<Object*> materials(kMemTempAlloc);
    Object::FindAllObjectsOfType(TypeOf<Material>(), materials);
    for (Object* object : materials)
    {
        Material& material = static_cast<Material&>(*object);
        // Done for every material, including those without data, since a remembered write may have
        // been recorded against the shader being replaced.
        material.ForgetLastWrite();
        if (material.m_SharedMaterialData == nullptr)
            continue;
        material.UnshareMaterialData();
        // Only the block's raw pointer is exchanged. The material's own shader reference stays, so
        // later look-ups by id are not affected.
        if (material.m_SharedMaterialData->shader == shader)
            material.m_SharedMaterialData->shader = Shader::PeekErrorShader();
    }
}
