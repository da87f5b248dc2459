#pragma once

#include "Runtime/Director/Core/PlayableOutput.h"
#include "Runtime/Utilities/Seam.h"

class Animator;

// What the Animator and its outputs need of the per-frame evaluation: the two
// phase steps every animation output announces (begin: state machines, root
// motion and events; end: pose and write-back) and the evaluation of one
// Animator at once through its outputs (withFirstPhase: the begin step runs
// too). By default the evaluation of AnimatorEvaluation.h; tests put doubles
// in (a null entry: no phase callback, no immediate evaluation).
struct AnimatorEvaluationServices
{
    DirectorPhaseCallback beginPhase = nullptr;
    DirectorPhaseCallback endPhase = nullptr;
    void (*evaluateNow)(Animator& animator, bool withFirstPhase) = nullptr;
};
VELTO_SEAM_DEFAULT(AnimatorEvaluationServices, GetAnimatorEvaluationServices, "(tests)")
