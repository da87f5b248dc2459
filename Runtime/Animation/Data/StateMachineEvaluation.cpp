#include "Runtime/Animation/Data/StateMachineEvaluation.h"

#include <cmath>

namespace gestalo
{
const BlendTreeConstant* GetStateBlendTree(const StateConstant& state, uint32_t motionSet)
{
    if (motionSet >= state.m_BlendTreeConstantIndexCount)
        return nullptr;
    const int32_t index = state.m_BlendTreeConstantIndexArray[motionSet];
    if (index < 0 || static_cast<uint32_t>(index) >= state.m_BlendTreeCount || state.m_BlendTreeConstantArray[index].IsNull())
        return nullptr;
    return state.m_BlendTreeConstantArray[index].Get();
}

float GetStateSpeed(const ValueArrayConstant& constant, const StateConstant& state, const StateMachineInput& input,
                    StateMachineMemory& memory, bool current)
{
    float modifier = 1.0f;
    const int32_t slot = FindValueIndex(&constant, state.m_SpeedParamID);
    if (slot >= 0 && input.values != nullptr)
    {
        const ValueConstant& parameter = constant.m_ValueArray[slot];
        if (parameter.m_Type == kFloatValue && parameter.m_Index < input.values->m_FloatCount)
            modifier = input.values->m_FloatValues[parameter.m_Index];
    }
    (current ? memory.m_CurrentStateSpeedModifier : memory.m_NextStateSpeedModifier) = modifier;
    return input.speed * modifier * std::fabs(state.m_Speed);
}
} // namespace gestalo
