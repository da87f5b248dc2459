/*
 * Builds the per-instance layout of the programs a batcher applied last and answers queries about
 * it. Rebuild gathers the distinct programs and has the layout derive itself from them;
 * m_HasLayout then gates the queries, so a layout that cannot hold one instance looks the same as
 * none.
 */
#include "Runtime/Camera/RenderLoops/InstancingState.h"

#include "Runtime/Shaders/InstancingLayout.h"
#include "Runtime/Shaders/ShaderProgram.h"

PassInstancingState::PassInstancingState() : m_Layout(new InstancingLayout())
{
}

PassInstancingState::~PassInstancingState()
{
    delete m_Layout;
}

void PassInstancingState::Reset()
{
    InstancingState::Reset();
    m_Layout->Reset();
    m_HasLayout = false;
}

void PassInstancingState::Rebuild(Prismal::SubProgram* const programs[kShaderProgramSlotCount], Shader*)
{
    // A program that serves several stages counts once.
    const GpuProgramParameters* stages[InstancingLayout::kStageCount] = {};
    int32_t count = 0;
    for (int32_t slot = 0; slot < kShaderProgramSlotCount && count < InstancingLayout::kStageCount; ++slot)
    {
        if (programs == nullptr || programs[slot] == nullptr)
            continue;
        const GpuProgramParameters* parameters = &programs[slot]->GetParameters();
        bool seen = false;
        for (int32_t i = 0; i < count; ++i)
            seen |= stages[i] == parameters;
        // Distinct entries are packed to the front: slots A, A, B give stages A, B, with null in
        // the rest.
        if (!seen)
            stages[count++] = parameters;
    }
    m_Layout->Build(stages, InstancingLayout::kStageCount);
    m_HasLayout = m_Layout->GetMaxInstanceCount() >= 1;
}

uint32_t PassInstancingState::GetInstancedBuiltins() const
{
    return m_HasLayout ? m_Layout->GetBuiltinMask() : 0;
}

bool PassInstancingState::IsPropertyBlockCompatible(const ShaderPropertySheet* block) const
{
    // A null block has no values to fit, so an existing layout accepts it.
    return m_HasLayout && (block == nullptr || m_Layout->CanInstance(*block));
}

InstancingState* CreateInstancingState()
{
    if (GetInstancingStateServices().make != nullptr)
        if (InstancingState* state = GetInstancingStateServices().make())
            return state;
    // Also reached when a factory is set but returns null.
    return new PassInstancingState();
}
