#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Shaders/PassState.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderPropertyIndexTable.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

class GrabPassMap;
class Shader;
class ShaderPassContext;
class ShaderPropertySheet;

// The runtime shader: what a loaded shader becomes once it is built. Built
// and changed on the main thread only.
namespace Prismal
{
struct StateBlockOverride;
// Light-mode groups a pass can belong to (6: none).
constexpr int32_t kLightModeGroupCount = 6;
constexpr int32_t kLightModeNoGroup = 6;

// The group of a LightMode index; kLightModeNoGroup for the indices without one.
int32_t GetLightModeGroup(int32_t lightModeIndex);
// The LightMode index of a tag map: the default without a LIGHTMODE tag,
// NEVEREXECUTED for a value that is none of the LightMode values.
int32_t GetLightModeIndex(int32_t defaultIndex, const std::map<ShaderTagID, ShaderTagID>& tags);

enum PassKind : int32_t
{
    kPassKindNormal = 0,
    kPassKindUse = 1,
    kPassKindGrab = 2,
};

enum PassFlags : int32_t
{
    kPassFlagSoftVegetation = 1 << 0,
    kPassFlagOnlyDirectional = 1 << 1,
};

// A pass: its state and programs, name, tags and flags. Shared between
// subshaders (use passes, fallback copies) by a plain reference count.
class alignas(64) Pass
{
public:
    // A normal pass from its serialized form, or null when the device cannot
    // do deferred shading and the pass is a DEFERRED one.
    static Pass* Create(const SerializedPass& serialized, Shader* owner);
    static Pass* CreateGrabPass(const SerializedPass& serialized);

    void AddRef() { ++m_RefCount; }
    // At 0 the pass is destroyed and freed.
    void Release();
    int32_t GetRefCount() const { return m_RefCount; }

    // The LightMode index and the pass flags from the tags.
    void UpdateLightModeInfo();
    // Whether the device can run the pass; names what is missing on the
    // console.
    bool IsSupported(const char* shaderName) const;

    PassState& GetState() { return m_State; }
    const PassState& GetState() const { return m_State; }
    const core::string& GetName() const { return m_Name; }
    int32_t GetKind() const { return m_Kind; }
    int32_t GetPassFlags() const { return m_PassFlags; }
    const std::map<ShaderTagID, ShaderTagID>& GetTags() const { return m_Tags; }
    // The value of a tag, 0 without it.
    ShaderTagID GetTag(ShaderTagID tag) const;
    bool HasTag(ShaderTagID tag) const { return m_Tags.count(tag) != 0; }
    FastPropertyName GetGrabTextureName() const { return m_GrabTextureName; }
    dynamic_array<int32_t>& GetPropertyNames() { return m_PropertyNames; }
    bool HasInstancingVariant() const { return m_HasInstancingVariant; }
    bool HasProceduralInstancingVariant() const { return m_HasProceduralInstancingVariant; }
    int32_t GetLightModeIndex() const { return m_State.GetLightModeIndex(); }

    // Puts the pass on the device with the material's sheet and the context:
    // programs selected by the context's keywords, their values, the state
    // blocks of the key (or the override's) and the stencil reference. A grab
    // pass grabs through the prepared map, or at once without one. Answers
    // the vertex program's channel mask, -1 when nothing is to be drawn. The
    // selected sub-programs go to `out` when given (nulls for -1 without
    // programs). The pass index is the caller's and not read.
    int32_t ApplyPass(int32_t stateKey, const ShaderPropertySheet* properties, ShaderPassContext& context, Shader* shader, int32_t passIndex,
                      GrabPassMap* grabMap, SubProgram* out[kShaderProgramSlotCount], const StateBlockOverride* stateOverride);
    // XXH32 (the engine's seed) over the pass's address, the keywords and the
    // values the variants selected for them would upload from the sheet.
    uint32_t ComputeProgramValuesHash(Shader* shader, const ShaderKeywordSet& keywords, const ShaderPropertySheet& properties);
    uint32_t ComputeProgramValuesHash(Shader* shader, const ShaderPassContext& context, const ShaderPropertySheet& properties);

    // Made by Create and CreateGrabPass, freed by the last Release.
    Pass() = default;
    ~Pass() = default;

private:
    static Pass* Allocate();

    PassState m_State;
    core::string m_Name;
    int32_t m_Kind = kPassKindNormal;
    int32_t m_RefCount = 1;
    int32_t m_PassFlags = 0;
    std::map<ShaderTagID, ShaderTagID> m_Tags;
    FastPropertyName m_GrabTextureName;
    dynamic_array<int32_t> m_PropertyNames{kMemDynamicArray};
    bool m_HasInstancingVariant = false;
    bool m_HasProceduralInstancingVariant = false;
};

class SubShader
{
public:
    SubShader();
    // Releases its passes.
    ~SubShader();
    SubShader(const SubShader&) = delete;
    SubShader& operator=(const SubShader&) = delete;

    // A subshader from its serialized form; null when a use pass adds no pass.
    static SubShader* Create(const SerializedSubShader& serialized, Shader* owner, dynamic_array<InstanceID>& dependencies, bool isBaked);
    // A copy sharing the other's passes, marked as a fallback copy.
    static SubShader* CreateFallbackCopy(const SubShader& other);

    // Drops unsupported passes; false when the whole subshader is unsupported.
    bool RemoveUnsupportedPasses(const char* shaderName);
    // Group mask, flags, shadow-caster pass and queue; false when the QUEUE
    // tag names no queue.
    void UpdateInfo(const char* shaderName, int32_t ownerInstanceID);
    void BuildLightModeTable();

    int32_t GetPassCount() const { return m_PassCount; }
    Pass& GetPass(int32_t index) { return *m_Passes[static_cast<size_t>(index)]; }
    const Pass& GetPass(int32_t index) const { return *m_Passes[static_cast<size_t>(index)]; }
    const dynamic_array<int16_t>& GetLightModeTable() const { return m_LightModeTable; }
    // Index of the first pass with that LightMode value id, -1 none.
    int32_t FindPassWithLightMode(ShaderTagID value) const;
    const std::map<ShaderTagID, ShaderTagID>& GetTags() const { return m_Tags; }
    ShaderTagID GetTag(ShaderTagID tag) const;
    int32_t GetLOD() const { return m_LOD; }
    uint32_t GetGroupMask() const { return m_GroupMask; }
    bool IsFallbackCopy() const { return m_FallbackCopy; }
    bool HasForwardAdd() const { return m_HasForwardAdd; }
    bool IsForwardBaseOnlyDirectional() const { return m_ForwardBaseOnlyDirectional; }
    bool HasForwardAddShadows() const { return m_ForwardAddShadows; }
    bool HasLitPasses() const { return m_LitPasses; }
    bool CastsShadows() const { return m_CastsShadows; }
    int32_t GetShadowCasterPassIndex() const { return m_ShadowCasterPass; }
    int32_t GetQueue() const { return m_Queue; }

    // Appends a pass with its reference (the caller's is handed over).
    void AddPass(Pass* pass);

private:
    void RemovePassAt(int32_t index);

    dynamic_array<Pass*> m_Passes{kMemDynamicArray};
    dynamic_array<int16_t> m_LightModeTable{kMemDynamicArray};
    int32_t m_PassCount = 0;
    std::map<ShaderTagID, ShaderTagID> m_Tags;
    int32_t m_LOD = 0;
    uint32_t m_GroupMask = 0;
    bool m_FallbackCopy = false;
    bool m_HasForwardAdd = false;
    bool m_ForwardBaseOnlyDirectional = false;
    bool m_ForwardAddShadows = false;
    bool m_LitPasses = false;
    bool m_CastsShadows = true;
    int32_t m_ShadowCasterPass = -1;
    int32_t m_Queue = -1;
};

class IntShader
{
public:
    IntShader();
    ~IntShader();
    IntShader(const IntShader&) = delete;
    IntShader& operator=(const IntShader&) = delete;

    // The runtime shader of a parsed form, or null when no subshader remains
    // (said on the console unless the form asks for silence).
    static IntShader* Create(SerializedShader& parsed, std::vector<PPtr<Shader>>& dependencies, bool isBaked, Shader* owner);
    void Build(SerializedShader& parsed, std::vector<PPtr<Shader>>& dependencies, bool isBaked, Shader* owner);
    void UpdateSubShaderInfo(const char* shaderName, int32_t ownerInstanceID);
    void RemoveUnsupportedSubShaders();

    ShaderTagID GetTag(ShaderTagID tag, bool activeOnly) const;
    int32_t GetSubShaderRenderQueue(int32_t subShader) const;
    // A copy of the default properties under the label (one reference).
    ShaderPropertySheet* CopyDefaultProperties(MemLabelId label) const;

    int32_t GetSubShaderCount() const { return static_cast<int32_t>(m_SubShaders.size()); }
    SubShader& GetSubShader(int32_t index) { return *m_SubShaders[static_cast<size_t>(index)]; }
    const SubShader& GetSubShader(int32_t index) const { return *m_SubShaders[static_cast<size_t>(index)]; }
    int32_t GetGroupSubShader(int32_t group) const { return m_GroupSubShader[group]; }
    int32_t GetActiveSubShaderIndex() const { return m_ActiveSubShader; }
    int32_t GetRenderQueue() const { return m_RenderQueue; }
    int32_t GetMaximumLOD() const { return m_MaximumLOD; }
    void SetMaximumLOD(int32_t lod) { m_MaximumLOD = lod; }
    bool GetIgnoreProjector() const { return m_IgnoreProjector; }
    int32_t GetDisableBatching() const { return m_DisableBatching; }
    bool UsesLitPasses() const { return m_UsesLitPasses; }
    const dynamic_array<int32_t>& GetStatePropertyNames() const { return m_StatePropertyNames; }
    const ShaderPropertySheet* GetDefaultProperties() const { return m_DefaultProperties; }
    // State blocks for the key in every normal pass of every subshader.
    void CreateStateBlocksForKey(int32_t key, const ShaderPropertySheet* first, const ShaderPropertySheet* second);
    const core::string& GetName() const { return m_Name; }
    const core::string& GetCustomEditorName() const { return m_CustomEditorName; }
    const core::string& GetFallbackName() const { return m_FallbackName; }
    const std::vector<std::pair<core::string, core::string>>& GetDependencies() const { return m_Dependencies; }
    // A new number whenever the subshaders or their passes may have changed
    // (made, built, support checked, info updated); numbers come from one
    // process-wide count, so a runtime shader made at a freed one's address
    // never shows a number the old one had. Subshaders are changed through
    // these members only.
    uint64_t GetPassesVersion() const { return m_PassesVersion; }
    // The property table this shader's materials share; they build it on
    // first use and again after a change of the passes (which invalidates it).
    ShaderPropertyIndexTable& GetPropertyIndexTable() { return m_PropertyIndexTable; }

private:
    void BuildDefaultProperties(const SerializedShader& parsed);
    void AddFallbackSubShaders(Shader* fallback);
    void NotePassesChanged();

    std::vector<SubShader*> m_SubShaders;
    std::vector<SubShader*> m_RemovedSubShaders;
    int32_t m_GroupSubShader[kLightModeGroupCount] = {-1, -1, -1, -1, -1, -1};
    int32_t m_ActiveSubShader = 0;
    int32_t m_RenderQueue = 2000;
    int32_t m_MaximumLOD = -1;
    bool m_IgnoreProjector = false;
    int32_t m_DisableBatching = 0;
    bool m_UsesLitPasses = false;
    dynamic_array<int32_t> m_StatePropertyNames{kMemDynamicArray};
    ShaderPropertySheet* m_DefaultProperties = nullptr;
    core::string m_Name;
    core::string m_CustomEditorName;
    core::string m_FallbackName;
    std::vector<std::pair<core::string, core::string>> m_Dependencies;
    uint64_t m_PassesVersion = 0;
    ShaderPropertyIndexTable m_PropertyIndexTable;
};

// Destroys and frees a runtime shader made by IntShader::Create.
void DeleteIntShader(IntShader* shader);
} // namespace Prismal

// A render queue name ("Background", "Geometry", "AlphaTest", "Transparent",
// "Overlay", any case) with an optional signed decimal offset after it;
// false when the text names none or the result does not fit 32 bits.
bool ParseRenderQueue(const char* text, int32_t& queue);

// The render pipeline the engine draws with; a subshader with a
// RenderPipeline tag is used only under the pipeline of that name. Empty
// unless set.
const core::string& GetCurrentRenderPipelineName();
void SetCurrentRenderPipelineName(const char* name);
