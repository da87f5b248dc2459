#include <cstdint>

#include <gtest/gtest.h>

#include "Runtime/Animation/Data/StateMachineEvaluation.h"
#include "Runtime/Animation/Data/Tests/BlobTestSupport.h"

using namespace gestalo;
using namespace gestalo::blobtest;

TEST(StateMachineEvaluation, AStatesSpeedIsTheControllersTimesItsParameterTimesItsOwnMagnitude)
{
    CountingAllocator allocator;
    ValueArrayConstant* constant = MakeConstant(allocator, {{1, kFloatValue, 0}, {2, kIntValue, 0}});
    ValueArray* values = CreateValueArray(constant, allocator);
    values->m_FloatValues[0] = -0.5f;
    values->m_IntValues[0] = 4;
    StateMachineInput input;
    input.values = values;
    input.speed = 2.0f;
    StateMachineMemory memory;
    StateConstant state;
    state.m_Speed = -3.0f;

    struct Case
    {
        uint32_t parameter;
        bool current;
        float speed, modifier;
    } cases[] = {{1, true, -3.0f, -0.5f}, {1, false, -3.0f, -0.5f}, {0, true, 6.0f, 1.0f}, {2, false, 6.0f, 1.0f}};
    for (const Case& c : cases)
    {
        state.m_SpeedParamID = c.parameter;
        memory.m_CurrentStateSpeedModifier = memory.m_NextStateSpeedModifier = 9.0f;
        EXPECT_EQ(GetStateSpeed(*constant, state, input, memory, c.current), c.speed) << c.parameter;
        EXPECT_EQ(c.current ? memory.m_CurrentStateSpeedModifier : memory.m_NextStateSpeedModifier, c.modifier);
        EXPECT_EQ(c.current ? memory.m_NextStateSpeedModifier : memory.m_CurrentStateSpeedModifier, 9.0f) << "the other stays";
    }
}

TEST(StateMachineEvaluation, AStatesBlendTreeForAMotionSetIsFoundThroughItsIndexList)
{
    CountingAllocator allocator;
    StateConstant state;
    BlobArrayResize4(state.m_BlendTreeConstantIndexArray, state.m_BlendTreeConstantIndexCount, allocator, 3);
    state.m_BlendTreeConstantIndexArray[0] = 0;
    state.m_BlendTreeConstantIndexArray[1] = -1;
    state.m_BlendTreeConstantIndexArray[2] = 5;
    BlobArrayResize8(state.m_BlendTreeConstantArray, state.m_BlendTreeCount, allocator, 1);
    BlendTreeConstant* tree = NewBlobRecord<BlendTreeConstant>(allocator);
    state.m_BlendTreeConstantArray[0].Set(tree);
    EXPECT_EQ(GetStateBlendTree(state, 0), tree);
    EXPECT_EQ(GetStateBlendTree(state, 1), nullptr) << "no tree in this motion set";
    EXPECT_EQ(GetStateBlendTree(state, 2), nullptr) << "an index past the trees";
    EXPECT_EQ(GetStateBlendTree(state, 3), nullptr) << "a motion set past the list";
}
