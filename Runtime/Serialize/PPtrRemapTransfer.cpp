/*
 * Passes each visited pointer's id to the functor, together with the top of the flag stack that
 * the constructor starts.
 */
#include "Runtime/Serialize/PPtrRemapTransfer.h"

PPtrRemapTransfer::PPtrRemapTransfer(TransferFlags flags, bool writeBack) : m_Flags(flags), m_WriteBack(writeBack), m_MetaFlags(kMemTempAlloc)
{
    m_MetaFlags.reserve(4);
    // This bottom entry must stay, as PushMetaFlags and GetMetaFlags read back() without checking
    // for an empty stack.
    m_MetaFlags.push_back(kNoFieldMetaFlags);
}

int32_t PPtrRemapTransfer::RemapInstanceID(int32_t instanceID)
{
    if (m_Functor == nullptr)
        return instanceID;
    const int32_t result = m_Functor->GenerateInstanceID(instanceID, GetMetaFlags());
    return m_WriteBack ? result : instanceID;
}
