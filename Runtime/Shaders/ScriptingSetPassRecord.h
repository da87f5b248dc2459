#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/InstanceID.h"

// What a scripted Material.SetPass leaves for the immediate-mode GL calls:
// the instance id of the shader it applied (0 before any) and the vertex
// channel mask the pass application returned (-1: none). The mask goes back
// to -1 when that shader is destroyed or rebuilt from its parsed form.
//
// Threads: main thread.
struct ScriptingSetPassRecord
{
    InstanceID shaderInstanceID = 0;
    int32_t channelMask = -1;
};

const ScriptingSetPassRecord& GetScriptingSetPassRecord();
void StoreScriptingSetPassShader(InstanceID shaderInstanceID);
void StoreScriptingSetPassChannelMask(int32_t channelMask);
// Called by the shader whose runtime form goes away.
void ForgetScriptingSetPassShader(InstanceID shaderInstanceID);
