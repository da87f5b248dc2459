#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/ShaderKeywords.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Utilities/dynamic_array.h"

class Shader;
class ShaderPropertySheet;

namespace Prismal
{
class Pass;
class Program;
class SubProgram;

// What program selection answers for a pass.
enum SelectProgramsResult : int32_t
{
    kSelectProgramsOK = 0,
    // The error shader's programs; the shader is queued to use the default shader.
    kSelectProgramsUseDefault = 1,
    // The error shader's programs (or none); the shader's support is checked again.
    kSelectProgramsRecheck = 2,
};

// The state of a normal pass: its programs per stage (slot 0 holds none), the
// unsupported variants met while selecting, its LightMode index and program
// id. The render state blocks join it with pass application.
class PassState
{
public:
    PassState() = default;
    ~PassState();
    PassState(const PassState&) = delete;
    PassState& operator=(const PassState&) = delete;

    // A valid program is stored for the stage with a reference of its own and
    // its unsupported variants are merged into the pass's; an invalid one
    // marks the pass state invalid instead.
    void SetProgram(int32_t stage, Program* program);
    // One variant per stage for the keywords. Unusable variants are recorded
    // and avoided (up to 10 rounds); when nothing usable remains, the error
    // shader's programs are answered and the shader queued.
    int32_t SelectPrograms(Shader* shader, Pass* pass, SubProgram* out[kShaderProgramSlotCount], const ShaderKeywordSet& keywords);

    Program* GetProgram(int32_t stage) const { return m_Programs[stage]; }
    bool IsInvalid() const { return m_Invalid; }
    void SetInvalid() { m_Invalid = true; }
    int32_t GetLightModeIndex() const { return m_LightModeIndex; }
    void SetLightModeIndex(int32_t index) { m_LightModeIndex = index; }
    int32_t GetGpuProgramID() const { return m_GpuProgramID; }
    void SetGpuProgramID(int32_t id) { m_GpuProgramID = id; }
    ReadWriteSpinLock& GetLock() { return m_Lock; }
    // Read under GetLock.
    const dynamic_array<ShaderKeywordSet>& GetUnsupportedVariants() const { return m_Unsupported; }
    // Removes the listed variants from every program of the pass.
    void RemoveUnsupportedVariantsFromPrograms();

private:
    void MergeUnsupportedFrom(const Program& program);
    int32_t UseErrorShaderPrograms(Shader* shader, SubProgram* out[kShaderProgramSlotCount], int32_t result);

    Program* m_Programs[kShaderProgramSlotCount] = {};
    bool m_Invalid = false;
    dynamic_array<ShaderKeywordSet> m_Unsupported{kMemDynamicArray};
    ReadWriteSpinLock m_Lock;
    int32_t m_LightModeIndex = 0;
    int32_t m_GpuProgramID = -1;
};

// What the pass state's render-state side supplies to building and support
// checks; pass application installs its own. The defaults: the program id
// from the serialized state, blend supported unless the state is invalid, no
// state property names.
struct PassStateServices
{
    void (*build)(PassState& state, const SerializedShaderState& serialized, dynamic_array<int32_t>& passPropertyNames) = nullptr;
    bool (*isBlendSupported)(const PassState& state) = nullptr;
    void (*collectStatePropertyNames)(PassState& state, const ShaderPropertySheet& defaults, dynamic_array<int32_t>& shaderNames) = nullptr;
};
PassStateServices& GetPassStateServices();

void BuildPassState(PassState& state, const SerializedShaderState& serialized, dynamic_array<int32_t>& passPropertyNames);
bool IsPassStateBlendSupported(const PassState& state);
void CollectStatePropertyNames(PassState& state, const ShaderPropertySheet& defaults, dynamic_array<int32_t>& shaderNames);
} // namespace Prismal
