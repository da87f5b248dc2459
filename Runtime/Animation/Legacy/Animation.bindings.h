#pragma once

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

// The internal calls of the legacy VeltoEngine.Animation component and its
// VeltoEngine.AnimationState, acting on the native component and its states.
// An object that is no Animation answers as a component without states: no
// state by name or index (count 0), no default clip, play and cross-fade
// change nothing, animate-physics false. A missing component (or mixing
// transform) raises the empty System.NullReferenceException; an
// AnimationState without its native state raises
// System.NullReferenceException "GetRef".

// Play mode 1: the play of the named state; any other: a cross-fade to it
// with fade length 0 in that mode. True both ways.
bool Animation_Play(ScriptingObjectPtr self, ScriptingStringPtr animation, int32_t mode);
void Animation_CrossFade(ScriptingObjectPtr self, ScriptingStringPtr animation, float fadeLength, int32_t mode);
// False without a default clip; with one not among the states, logs "Default
// clip could not be found in attached animations list." (the component as
// context) and false.
bool Animation_PlayDefaultAnimation(ScriptingObjectPtr self, int32_t mode);
ScriptingObjectRef Animation_GetState(ScriptingObjectPtr self, ScriptingStringPtr name);
// An index outside the states raises VeltoEngine.VeltoException "Animation
// State out of bounds!".
ScriptingObjectRef Animation_GetStateAtIndex(ScriptingObjectPtr self, int32_t index);
int32_t Animation_GetStateCount(ScriptingObjectPtr self);
bool Animation_get_animatePhysics(ScriptingObjectPtr self);

// The time becomes the value times the state's length.
void AnimationState_set_normalizedTime(ScriptingObjectPtr self, float value);
void AnimationState_set_speed(ScriptingObjectPtr self, float value);
void AnimationState_set_layer(ScriptingObjectPtr self, int32_t value);
void AnimationState_AddMixingTransform(ScriptingObjectPtr self, ScriptingObjectPtr mix, bool recursive);
