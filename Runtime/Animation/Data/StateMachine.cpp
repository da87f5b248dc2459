/*
 * Registers the field names that older state and state machine data used, so that records stored
 * under them still fill today's fields.
 */
#include "Runtime/Animation/Data/StateMachine.h"

#include "Runtime/Serialize/FieldRenamingTable.h"

namespace gestalo
{
void StateConstant::RegisterRenames()
{
    RegisterFieldRenaming("StateConstant", "m_ID", "m_PathID");
    RegisterFieldRenaming("StateConstant", "m_MotionSetCount", "m_SynchronizedLayerCount");
}

void StateMachineConstant::RegisterRenames()
{
    RegisterFieldRenaming("StateMachineConstant", "m_MotionSetCount", "m_SynchronizedLayerCount");
}
} // namespace gestalo
