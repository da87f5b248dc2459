/*
 * Registers three field renamings directly and leaves those of the state, state machine and avatar
 * records to their own static routines, all in one run per process.
 */
#include <mutex>

#include "Runtime/Animation/Data/AvatarConstant.h"
#include "Runtime/Animation/Data/BlobTransfer.h"
#include "Runtime/Animation/Data/StateMachine.h"
#include "Runtime/Serialize/FieldRenamingTable.h"

namespace gestalo
{
void RegisterAnimationFieldRenames()
{
    // Concurrent first callers wait here until the whole list is entered; later calls return
    // without registering anything again.
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       RegisterFieldRenaming("ControllerConstant", "m_HumanLayerCount", "m_LayerCount");
                       RegisterFieldRenaming("ControllerConstant", "m_HumanLayerArray", "m_LayerArray");
                       RegisterFieldRenaming("LayerConstant", "m_StateMachineMotionSetIndex", "m_StateMachineSynchronizedLayerIndex");
                       // These records keep their own lists, so a renaming added there needs no
                       // change here.
                       StateConstant::RegisterRenames();
                       StateMachineConstant::RegisterRenames();
                       AvatarConstant::RegisterRenames();
                   });
}
} // namespace gestalo
