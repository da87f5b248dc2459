#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/Material/SavedProperties.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Shaders/ShaderPropertyIndexTable.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/Seam.h"

class Shader;
class Texture;
class ShaderPassContext;
class ShaderPropertySheet;
class UnusedAssetCollectorContext;
namespace Prismal
{
class IntShader;
class Pass;
}

// A material: a shader bound to saved property values and keywords. The
// saved form is what its file holds; the built form (SharedMaterialData) is
// what the device reads, handed to render nodes as counted references and
// copied before every change while anybody else holds it. Main thread, except
// IsSharedMaterialDataReady and AcquireSharedMaterialData.
class Material : public NamedObject
{
    VELTO_DECLARE_OBJECT_CLASS(Material, NamedObject)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    static constexpr int32_t kPersistentTypeID = 21;

    Material(MemLabelId label, ObjectCreationMode mode);
    ~Material() override;

    void PrepareForDestruction() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    // The built sheet's storage and the shared data object, when built.
    uint64_t QueryNullDefault() const override;

    // Shader and passes.
    Shader* GetShader() const;
    PPtr<Shader> GetShaderPPtr() const { return m_Shader; }
    void SetShader(Shader* shader);
    int32_t GetPassCount() const;
    // Applies the pass with the material's keywords added to the context's
    // for the call. Answers the vertex channel mask; 0xFFFFFFFF (draw
    // nothing, no device state set) when the pass or subshader does not exist.
    uint32_t SetPass(int32_t passIndex, ShaderPassContext& passContext, int32_t subShaderIndex = 0);
    uint32_t SetPassDirect(Prismal::Pass& pass, ShaderPassContext& passContext, Shader* shader, int32_t passIndex);

    // Properties.
    void SetFloat(FastPropertyName name, float value);
    float GetFloat(FastPropertyName name);
    void SetColor(FastPropertyName name, const ColorRGBAf& value);
    ColorRGBAf GetColor(FastPropertyName name);
    void SetVector(FastPropertyName name, const Vector4f& value);
    void SetColorComponent(FastPropertyName name, int32_t component, float value);
    void SetMatrix(FastPropertyName name, const Matrix4x4f& value);
    void SetFloatArray(FastPropertyName name, const float* values, int32_t count);
    void SetVectorArray(FastPropertyName name, const Vector4f* values, int32_t count);
    void SetMatrixArray(FastPropertyName name, const Matrix4x4f* values, int32_t count);
    void SetTexture(FastPropertyName name, Texture* texture);
    Texture* GetTexture(FastPropertyName name);
    void SetTextureScaleAndOffset(FastPropertyName name, const Vector2f& scale, const Vector2f& offset);
    // Scale x, scale y, offset x, offset y.
    Vector4f GetTextureScaleAndOffset(FastPropertyName name);
    void SetTextureScale(FastPropertyName name, const Vector2f& scale);
    void SetTextureOffset(FastPropertyName name, const Vector2f& offset);
    void SetTextureScaleOffsetComponent(FastPropertyName name, int32_t component, float value);
    bool HasProperty(FastPropertyName name);

    // Keywords and tags.
    void EnableKeyword(const core::string& keyword);
    void DisableKeyword(const core::string& keyword);
    bool IsKeywordEnabled(const char* keyword) const;
    const core::string& GetShaderKeywords() const { return m_ShaderKeywords; }
    void SetTagOverride(ShaderTagID tag, ShaderTagID value);

    // Shared data for render nodes.
    SharedMaterialData* AcquireSharedMaterialDataBuilt()
    {
        // Built data whose state is current: one more reference.
        SharedMaterialData* data = m_SharedMaterialData;
        if (data == nullptr || (data->flags & (SharedMaterialData::kPropertiesBuilt | SharedMaterialData::kStateDirty)) !=
                                   SharedMaterialData::kPropertiesBuilt || data->shader == nullptr)
            return AcquireSharedMaterialDataBuiltSlow();
        data->AddRef();
        return data;
    }
    bool IsSharedMaterialDataReady() const;
    SharedMaterialData* AcquireSharedMaterialData() const;
    // The current shared data, without a reference (null before the first
    // reset, awake or read).
    SharedMaterialData* PeekSharedMaterialData() const { return m_SharedMaterialData; }

    // The internal steps.
    void UnshareMaterialData();
    void BuildProperties();
    void ClearProperties();
    void NotePropertyChanged(FastPropertyName name);
    void UpdateStateHashes();
    void MarkStateDirty();
    void SyncSavedPropertiesWithShader();
    void ResetForShader();
    bool IsBuilt() const
    {
        return m_SharedMaterialData != nullptr && (m_SharedMaterialData->flags & SharedMaterialData::kPropertiesBuilt) != 0 &&
               m_SharedMaterialData->shader != nullptr;
    }
    void BuildIfNeeded()
    {
        if (!IsBuilt())
            BuildProperties();
    }

    // Fields.
    int32_t GetCustomRenderQueue() const { return m_CustomRenderQueue; }
    void SetCustomRenderQueue(int32_t queue) { m_CustomRenderQueue = queue; }
    InstanceID GetOwnerRendererID() const { return m_OwnerRendererID; }
    bool GetEnableInstancingVariants() const { return m_EnableInstancingVariants; }
    void SetEnableInstancingVariants(bool enable) { m_EnableInstancingVariants = enable; }
    bool GetDoubleSidedGI() const { return m_DoubleSidedGI; }
    void SetDoubleSidedGI(bool value) { m_DoubleSidedGI = value; }
    uint32_t GetLightmapFlags() const { return m_LightmapFlags; }
    void SetLightmapFlags(uint32_t flags) { m_LightmapFlags = flags; }
    VeltoPropertySheet& GetSavedProperties() { return m_SavedProperties; }
    const VeltoPropertySheet& GetSavedProperties() const { return m_SavedProperties; }

    // Every loaded material whose built shader is this one (null matches
    // null) takes the error shader, if it was ever loaded, instead.
    static void ReplaceShaderInAllMaterials(Shader* shader);
    // Missing properties are not reported for a material without a shader
    // or with an unsupported one.
    bool ArePropertyWarningsSuppressed() const;

    // Instances and default materials.
    static Material* CreateMaterial(Shader* shader, HideFlags hideFlags);
    static Material* CreateCopy(Material& source, HideFlags hideFlags);
    // The renderer's own copy (its instance id and name given; the name is
    // the object the edit-mode error names).
    static Material* GetInstantiatedMaterial(Material* material, Object& renderer, uint32_t flags);
    static void CopySettingsFrom(Material& destination, Material& source);
    static Material* GetDefaultMaterial();
    static Material* GetStencilWriteMaterial();
    static Material* GetMissingMaterial();
    static Material* GetDefaultRendererMaterial();
    uint32_t ComputeCRC() const;
    void MarkDependenciesReachable(UnusedAssetCollectorContext& collector) const;

    static void InitializeClass();
    static void CleanupClass();

private:
    template <class TransferFunction> void TransferTags(TransferFunction& transfer);
    void ConvertTagsAfterRead(const std::map<core::string, core::string>& tags, const std::vector<core::string>& disabledPasses);
    // Inserts or replaces the tag's entry at its sorted place, whatever the value.
    void SetTagOverrideEntry(ShaderTagID tag, ShaderTagID value);
    SharedMaterialData& EnsureSharedMaterialData();
    // AcquireSharedMaterialDataBuilt when anything is to be built first.
    SharedMaterialData* AcquireSharedMaterialDataBuiltSlow();
    // UnshareMaterialData's copy, for data somebody else holds (counted with
    // acquire ordering by the caller): into the spare when nobody else holds
    // it, its sheet's values alone when its layout is known to be the
    // current's, else into a new block (CloneHeldMaterialData).
    void CopyHeldMaterialData();
    SharedMaterialData* CloneHeldMaterialData();
    // Drops the material's reference to its spare data, if it keeps one.
    void ReleaseSpareMaterialData();
    void RebuildKeywordsFromString();
    void WriteKeywordsFromSet();
    void AddMissingSavedProperties(const ShaderPropertySheet& defaults);
    void ApplySavedPropertiesToSheet(ShaderPropertySheet& properties) const;
    // Builds when needed, unshares, and answers the sheet to change (null
    // when nothing could be built).
    ShaderPropertySheet* PrepareSheetForChange();
    // The material's shader's property-table entry of a name being written:
    // where sheets built from its defaults hold it, and whether it drives state.
    struct PropertyChangeEntry
    {
        // The material's shader as the change step resolves it, when resolved.
        Shader* shader = nullptr;
        bool resolved = false;
        Prismal::IntShader* runtime = nullptr;
        const ShaderPropertyIndexTable::Entry* entry = nullptr;

        // -1 when unknown: the sheet then searches.
        int32_t IndexInKind(ShaderPropertyKind kind) const { return entry != nullptr && entry->kind == kind ? entry->indexInKind : -1; }
    };
    PropertyChangeEntry FindChangeEntry(FastPropertyName name) const;
    void NotePropertyChanged(FastPropertyName name, const PropertyChangeEntry& change);
    void ReportMissingProperty(const char* format, FastPropertyName name) const;

    // The last float, colour or vector write: its name and kind, where the
    // built sheet and the saved values held it, whether it drives state, and
    // the property places stamp it was made with. While the stamp stands no
    // property table changed, no shader changed its runtime shader (a shader
    // that goes drops its runtime shader first) and no shader services were
    // installed; the material forgets the write itself whenever its shader,
    // its built data's shader or its build changes. So a write of the same
    // name again reaches the same places. It is made there through the
    // pointers kept while the built sheet's and the saved map's own places
    // stamps stand (nothing added, removed, reserved, copied or cleared in
    // either since), and found again at the positions otherwise.
    enum LastWriteKind : uint32_t
    {
        kLastWriteFloat = 0,
        kLastWriteColor = 1,
        kLastWriteVector = 2,
    };
    static uint64_t LastWriteKey(FastPropertyName name, LastWriteKind kind)
    {
        return static_cast<uint64_t>(static_cast<uint32_t>(name.index)) | (static_cast<uint64_t>(kind) << 32);
    }
    // No colour space's value.
    static constexpr int32_t kNoConvertingSpace = -1;
    struct LastPropertyWrite
    {
        // LastWriteKey of the name and kind; no write has this one.
        uint64_t key = ~uint64_t(0);
        // One the places stamp never reaches while nothing is remembered.
        uint64_t stamp = ~uint64_t(0);
        // The sheet's and the saved map's places stamps (never ~0) the two
        // pointers below were taken under.
        uint64_t sheetStamp = ~uint64_t(0);
        uint64_t savedStamp = ~uint64_t(0);
        // The value's bytes in the built sheet.
        uint8_t* value = nullptr;
        // The saved entry's value, `unsaved` when the name has none.
        void* saved = nullptr;
        int32_t position = -1;
        // The entry's byte offset in the saved map of the kind (floats or
        // colours; FindAtOffset); ~0 for none.
        uint32_t savedOffset = ~0u;
        bool drivesState = false;
        // The colour space the value is stored converted in (linear for a
        // colour), kNoConvertingSpace when it is stored as it is.
        int32_t convertingSpace = kNoConvertingSpace;
        // Where a write of a name with no saved entry puts its saved copy.
        alignas(16) float unsaved[4] = {};
    };
    // Whether the kept pointers still reach the value and its saved entry.
    bool LastPointersReach(const SharedMaterialData& data, uint64_t savedStamp) const;
    // Whether, the pointers reaching, the write goes through them as it is:
    // nobody else holds the data and the value is stored as it is given.
    bool WritesAtLastPointers(const SharedMaterialData& data) const;
    // A write through the kept pointers while somebody else holds the data:
    // the saved value, the copy, the value at the same place in the copy,
    // whose pointer is kept with the copy's stamp.
    template <class Value> void WriteThroughCopy(const Value& value);
    // Records a write made the full way.
    void RememberWrite(FastPropertyName name, LastWriteKind kind, int32_t position, int32_t savedIndex, const PropertyChangeEntry& change);
    // Keeps the pointers to the sheet's value at the last write's position
    // and to the saved value (null: none), with both places stamps.
    template <class Saved> void KeepLastPointers(Saved* saved, typename Saved::mapped_type* savedValue);
    void ForgetLastWrite() { m_LastWrite = LastPropertyWrite{}; }
    template <class Saved, class Value> void WriteAtLastPlace(Saved* saved, FastPropertyName name, const Value& value);
    // The float, colour and vector writes the full way, at the last write's
    // places when a pointer's stamp moved or a colour is converted, and
    // through a copy when the pointers reach but the data is held (out of
    // line: a remembered write needs no frame).
    void SetFloatTheFullWay(FastPropertyName name, float value);
    void SetFloatAtLastPlace(FastPropertyName name, float value);
    void SetFloatThroughCopy(FastPropertyName name, float value);
    void SetColorTheFullWay(FastPropertyName name, const ColorRGBAf& value);
    void SetColorAtLastPlace(FastPropertyName name, const ColorRGBAf& value);
    void SetColorThroughCopy(FastPropertyName name, const ColorRGBAf& value);
    void SetVectorTheFullWay(FastPropertyName name, const Vector4f& value);
    void SetVectorAtLastPlace(FastPropertyName name, const Vector4f& value);
    void SetVectorThroughCopy(FastPropertyName name, const Vector4f& value);

    PPtr<Shader> m_Shader;
    int32_t m_CustomRenderQueue = -1;
    InstanceID m_OwnerRendererID = kInstanceIDNone;
    VeltoPropertySheet m_SavedProperties;
    core::string m_ShaderKeywords;
    bool m_EnableInstancingVariants = false;
    bool m_DoubleSidedGI = false;
    uint32_t m_LightmapFlags = 4;
    SharedMaterialData* m_SharedMaterialData = nullptr;
    // The places stamp the current data's sheet had when its data was copied
    // from the spare (never 0 while there is a spare): while the sheet keeps
    // it, its layout is the spare's, which nobody writes. Between the two
    // pointers: a copy's two pointer stores, next to each other, were made one
    // wide store, and the acquire that reads the current data right after
    // waited for it to reach the cache.
    uint64_t m_SpareLayoutStamp = 0;
    // The data the last copy was made from, with the material's reference
    // still held: the next copy's memory once its holders let go of it.
    SharedMaterialData* m_SpareMaterialData = nullptr;
    LastPropertyWrite m_LastWrite;
};

// What a material asks of modules built apart.
struct MaterialServices
{
    // Texture streaming hears of a material whose texture changed.
    void (*notifyTextureStreaming)(Material& material) = nullptr;
    // The active render pipeline's default material of a kind; null for none.
    Material* (*renderPipelineDefaultMaterial)(int32_t kind) = nullptr;
    // GPU instancing is available; null: the device's instancing decision
    // (IsInstancingSupported, known once its caps are final).
    bool (*isInstancingSupported)() = nullptr;
};
// Null restores the defaults (no streaming, no render pipeline, the device's
// instancing).
VELTO_SEAM(MaterialServices, GetMaterialServices, "VeltoTextureStreaming")

// Whether GPU instancing is available (MaterialServices::isInstancingSupported).
bool IsGPUInstancingAvailable();

void RegisterClass_Material(const char* moduleName);
