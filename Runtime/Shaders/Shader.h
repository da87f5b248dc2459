#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

class Texture;
class ShaderPropertySheet;
namespace Prismal
{
class IntShader;
class Pass;
} // namespace Prismal

// The shader asset: its parsed form and the running platform's unpacked
// program data until the first build, then its runtime shader. A shader that
// nothing can serve shares the error shader's runtime shader (the default
// runtime shader). Main thread only.
class Shader : public NamedObject
{
    VELTO_DECLARE_OBJECT_CLASS(Shader, NamedObject)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    static constexpr int32_t kPersistentTypeID = 48;

    Shader(MemLabelId label, ObjectCreationMode mode);
    ~Shader() override;

    void PrepareForDestruction() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void AfterReload() override;
    const char* GetName() const override { return GetNameString().c_str(); }
    // Sets the shader name (not the object's base name).
    void SetName(const char* name) override;

    // The parsed form's name while it exists and is not empty, else the
    // shader name.
    const core::string& GetNameString() const;

    // Builds when asked to or when there is no runtime shader yet.
    Shader* EnsureBuilt();
    void BuildFromParsedForm();
    void UpdateCachedPassInfo();
    bool NeedsBuild() const { return m_NeedsBuild; }

    Prismal::IntShader* GetParsedShader() const { return m_RuntimeShader; }
    SerializedShader* GetParsedForm() const { return m_ParsedForm; }
    bool IsSupported() const;
    int32_t GetActiveSubShaderIndex() const;
    int32_t FindSubShaderWithTag(int32_t tag, int32_t value) const;
    // Allocated under the label; null without a runtime shader.
    ShaderPropertySheet* CreateDefaultPropertySheet(MemLabelId label) const;
    // First pass of the runtime shader whose LightMode is SHADOWCASTER.
    static Prismal::Pass* FindShadowCasterPass(Prismal::IntShader* runtimeShader, int32_t& passIndex);
    // Null (index 0) for a subshader that casts no shadows; its own
    // shadow-caster pass, else the shader's.
    Prismal::Pass* GetShadowCasterPass(int32_t subShader, int32_t& passIndex) const;

    // The current platform's program data and one entry of it (false when
    // the data is empty, the index is not below the count, or the table does
    // not fit the data).
    const dynamic_array<uint8_t>& GetProgramData() const { return m_ProgramData; }
    dynamic_array<uint8_t>& GetProgramData() { return m_ProgramData; }
    bool GetProgramDataEntry(uint32_t index, const uint8_t*& bytes, uint32_t& size) const;

    std::vector<PPtr<Shader>>& GetDependencies() { return m_Dependencies; }
    bool IsBaked() const { return m_ShaderIsBaked; }
    void SetBaked(bool baked) { m_ShaderIsBaked = baked; }
    std::map<core::string, PPtr<Texture>>& GetNonModifiableTextures() { return m_NonModifiableTextures; }

    static Shader* GetErrorShader();
    static Shader* PeekErrorShader();
    static Shader* GetClearShader();
    static Prismal::IntShader* GetDefaultRuntimeShader();
    static int32_t GetGlobalMaximumLOD();
    static void SetGlobalMaximumLOD(int32_t lod);

    // Queue a shader whose programs failed while drawing; the next
    // ProcessPendingUnsupported downgrades or re-checks it.
    static void QueueUseDefaultShader(Shader* shader);
    static void QueueRecheckSupport(Shader* shader);
    static void ProcessPendingUnsupported();
    static void CleanupClass();

private:
    void UnpackProgramData(const dynamic_array<uint32_t>& platforms, const dynamic_array<uint32_t>& offsets,
                           const dynamic_array<uint32_t>& compressedLengths, const dynamic_array<uint32_t>& decompressedLengths,
                           const dynamic_array<uint8_t>& compressedBlob);
    // The name messages use: the shader's, the object's, or "<unknown shader>".
    const char* GetMessageName() const;
    void DestroyOwnRuntimeShader();
    // Every change of the runtime shader moves the property places stamp.
    void SetRuntimeShader(Prismal::IntShader* runtime);
    void UseDefaultRuntimeShader();
    void ReleaseParsedForm();

    Prismal::IntShader* m_RuntimeShader = nullptr;
    Prismal::Pass* m_ShadowCasterPass = nullptr;
    int32_t m_ShadowCasterPassIndex = 0;
    core::string m_ShaderName;
    dynamic_array<uint8_t> m_ProgramData{kMemDynamicArray};
    std::vector<PPtr<Shader>> m_Dependencies;
    bool m_ShaderIsBaked = false;
    bool m_NeedsBuild = false;
    SerializedShader* m_ParsedForm = nullptr;
    std::map<core::string, PPtr<Texture>> m_NonModifiableTextures;
};

void RegisterClass_Shader(const char* moduleName);
