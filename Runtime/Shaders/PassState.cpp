/*
 * Holds the programs of a pass, one counted reference per stage, and picks from them the
 * sub-programs for a keyword set. SetProgram fills the stages and gathers each program's
 * unsupported variants into m_Unsupported. SelectPrograms then asks each program for a variant,
 * works round those that fail and falls back on the error shader when nothing usable is left.
 * m_Lock guards m_Unsupported, and the programs are shared with other holders through their
 * reference counts.
 */
#include "Runtime/Shaders/PassState.h"

#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderProgram.h"

namespace Prismal
{
namespace
{
constexpr int32_t kMaxSelectRetries = 10;
} // namespace

void BuildPassState(PassState& state, const SerializedShaderState& serialized, dynamic_array<int32_t>& passPropertyNames)
{
    state.Build(serialized, passPropertyNames);
}

bool IsPassStateBlendSupported(const PassState& state)
{
    return state.IsBlendSupported();
}

void CollectStatePropertyNames(PassState& state, const ShaderPropertySheet& defaults, dynamic_array<int32_t>& shaderNames)
{
    state.CollectStatePropertyNames(defaults, shaderNames);
}

PassState::~PassState()
{
    for (Program*& program : m_Programs)
    {
        if (program != nullptr)
            program->Release();
        program = nullptr;
    }
}

void PassState::MergeUnsupportedFrom(const Program& program)
{
    // The pass's lock comes first and the program's second; code that needs both must keep this
    // order, or two threads could block each other.
    ReadWriteSpinLock::AutoWriteLock passLock(m_Lock);
    ReadWriteSpinLock::AutoReadLock programLock(program.GetLock());
    for (const ShaderKeywordSet& keywords : program.GetUnsupportedVariants())
        AddUniqueKeywordSet(m_Unsupported, keywords);
}

void PassState::SetProgram(int32_t stage, Program* program)
{
    if (stage < 0 || stage >= kShaderProgramSlotCount || program == nullptr)
        return;
    if (!program->IsValid())
    {
        m_Invalid = true;
        return;
    }
    MergeUnsupportedFrom(*program);
    // The new reference is taken before the old one is dropped, so setting the same program again
    // cannot destroy it in between.
    program->AddRef();
    if (m_Programs[stage] != nullptr)
        m_Programs[stage]->Release();
    m_Programs[stage] = program;
}

void PassState::RemoveUnsupportedVariantsFromPrograms()
{
    // Works on a copy so that m_Lock is not held while the programs drop their variants.
    dynamic_array<ShaderKeywordSet> unsupported(kMemTempAlloc);
    {
        ReadWriteSpinLock::AutoReadLock lock(m_Lock);
        unsupported = m_Unsupported;
    }
    if (unsupported.empty())
        return;
    for (Program* program : m_Programs)
    {
        if (program == nullptr)
            continue;
        program->RemoveVariants(unsupported);
        // One stage left without variants makes the whole pass invalid, even if the other stages
        // still have some.
        if (program->GetVariantCount() == 0)
            m_Invalid = true;
    }
}

// Answers variant 0 of each stage of the error shader's first pass in its active sub-shader.
// Without such a pass the entries stay null, yet the shader is still queued and result returned
// unchanged, so a caller must expect null stages.
int32_t PassState::UseErrorShaderPrograms(Shader* shader, SubProgram* out[kShaderProgramSlotCount], int32_t result)
{
    for (int32_t s = 0; s < kShaderProgramSlotCount; ++s)
        out[s] = nullptr;
    Shader* errorShader = Shader::GetErrorShader();
    IntShader* runtime = errorShader != nullptr ? errorShader->GetParsedShader() : nullptr;
    if (runtime != nullptr)
    {
        const int32_t active = runtime->GetActiveSubShaderIndex();
        if (active >= 0 && active < runtime->GetSubShaderCount() && runtime->GetSubShader(active).GetPassCount() > 0)
        {
            Pass& pass = runtime->GetSubShader(active).GetPass(0);
            for (int32_t s = 0; s < kShaderProgramSlotCount; ++s)
            {
                Program* program = pass.GetState().GetProgram(s);
                if (program == nullptr || program->GetVariantCount() == 0)
                    continue;
                SubProgram* variant = program->GetVariant(0);
                variant->EnsureGpuProgram();
                out[s] = variant;
            }
        }
    }
    if (result == kSelectProgramsRecheck)
        Shader::QueueRecheckSupport(shader);
    else
        Shader::QueueUseDefaultShader(shader);
    return result;
}

int32_t PassState::SelectPrograms(Shader* shader, Pass* pass, SubProgram* out[kShaderProgramSlotCount], const ShaderKeywordSet& keywords)
{
    // Bit s stands for slot s: programs in slots 1 and 2 give 2 | 4 = 6.
    uint32_t stageMask = 0;
    for (int32_t s = 0; s < kShaderProgramSlotCount; ++s)
        if (m_Programs[s] != nullptr)
            stageMask |= 1u << s;

    // Counts failures over the whole call and is not reset by the outer loop, so the limit of 10
    // bounds all restarts together.
    int32_t retries = 0;
    bool failed = false;
    for (;;)
    {
        for (int32_t s = 0; s < kShaderProgramSlotCount; ++s)
        {
            if (m_Programs[s] == nullptr)
            {
                out[s] = nullptr;
                continue;
            }
            ShaderKeywordSet failedSet;
            int32_t status = kVariantSelectOK;
            out[s] = m_Programs[s]->SelectVariant(shader, pass, keywords, stageMask, &failedSet, status);
            if (status != kVariantSelectFailed)
                continue;
            if (retries >= kMaxSelectRetries)
            {
                failed = true;
                continue;
            }
            // The stages have to agree on one keyword set, so both the requested and the failed
            // set are recorded in every program, not just in the one that failed.
            for (Program* program : m_Programs)
            {
                if (program == nullptr)
                    continue;
                program->AddMissingVariant(keywords);
                program->AddMissingVariant(failedSet);
            }
            for (int32_t k = 0; k < kShaderProgramSlotCount; ++k)
                out[k] = nullptr;
            ++retries;
            // The loop's increment turns this into 0, so the stages already chosen are chosen
            // again with the new records.
            s = -1;
        }
        if (retries == 0)
            break;

        for (Program* program : m_Programs)
            if (program != nullptr)
                MergeUnsupportedFrom(*program);
        dynamic_array<ShaderKeywordSet> unsupported(kMemTempAlloc);
        {
            ReadWriteSpinLock::AutoReadLock lock(m_Lock);
            unsupported = m_Unsupported;
        }
        bool holds = false;
        for (Program* program : m_Programs)
            holds = holds || (program != nullptr && program->HoldsAnyVariantOf(unsupported));
        // The entries in out may point at variants about to be removed, so after the removal they
        // are either selected afresh or replaced by the error shader's.
        if (holds)
        {
            RemoveUnsupportedVariantsFromPrograms();
            if (m_Invalid)
                failed = true;
            if (retries < kMaxSelectRetries && !failed)
                continue;
            return UseErrorShaderPrograms(shader, out, kSelectProgramsRecheck);
        }
        if (failed || m_Invalid)
            return UseErrorShaderPrograms(shader, out, kSelectProgramsRecheck);
        break;
    }

    if (out[kShaderSlotVertex] != nullptr)
        return kSelectProgramsOK;
    SubProgram* fragment = out[kShaderSlotFragment];
    // Without a vertex stage, a GLSL fragment program is refused. If no retry was needed the
    // shader goes to the default one; after a retry its support is checked again.
    if (fragment != nullptr && fragment->GetGpuProgram() != nullptr && fragment->GetGpuProgram()->m_KindWord == kGpuProgramKindGLSL)
        return UseErrorShaderPrograms(shader, out, retries == 0 ? kSelectProgramsUseDefault : kSelectProgramsRecheck);
    return kSelectProgramsOK;
}
} // namespace Prismal
