/*
 * Holds one shared record of the last stored shader id and channel mask; the setters overwrite it
 * field by field and readers get a reference to the live object.
 */
#include "Runtime/Shaders/ScriptingSetPassRecord.h"

namespace
{
ScriptingSetPassRecord s_ScriptingSetPassRecord;
} // namespace

const ScriptingSetPassRecord& GetScriptingSetPassRecord()
{
    return s_ScriptingSetPassRecord;
}

void StoreScriptingSetPassShader(InstanceID shaderInstanceID)
{
    s_ScriptingSetPassRecord.shaderInstanceID = shaderInstanceID;
}

void StoreScriptingSetPassChannelMask(int32_t channelMask)
{
    s_ScriptingSetPassRecord.channelMask = channelMask;
}

void ForgetScriptingSetPassShader(InstanceID shaderInstanceID)
{
    // The id stays; another shader's mask is left alone.
    if (s_ScriptingSetPassRecord.shaderInstanceID == shaderInstanceID)
        s_ScriptingSetPassRecord.channelMask = -1;
}
