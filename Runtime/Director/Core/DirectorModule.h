#pragma once

class ModuleRegistration;

// The director's share of the player: its ten player-loop systems, each
// running one entry of the director manager (nothing while there is none),
// the player's pause of every graph, and at engine clean-up the destruction
// of every graph, before the managed runtime shuts down.
void RegisterDirectorModule(ModuleRegistration& registration);

// The systems, by the player-loop names they join.
void DirectorSampleTimeSystem();             // "EarlyUpdate/DirectorSampleTime"
void DirectorFixedSampleTimeSystem();        // "FixedUpdate/DirectorFixedSampleTime"
void DirectorFixedUpdateSystem();            // "FixedUpdate/DirectorFixedUpdate"
void DirectorFixedUpdatePostPhysicsSystem(); // "FixedUpdate/DirectorFixedUpdatePostPhysics"
void DirectorUpdateSystem();                 // "Update/DirectorUpdate"
void DirectorUpdateAnimationBeginSystem();   // "PreLateUpdate/DirectorUpdateAnimationBegin"
void DirectorUpdateAnimationEndSystem();     // "PreLateUpdate/DirectorUpdateAnimationEnd"
void DirectorDeferredEvaluateSystem();       // "PreLateUpdate/DirectorDeferredEvaluate"
void DirectorLateUpdateSystem();             // "PostLateUpdate/DirectorLateUpdate"
void DirectorRenderImageSystem();            // "PostLateUpdate/DirectorRenderImage"

// The engine clean-up's step: every graph left is destroyed while its
// behaviours can still hear it.
void DestroyDirectorGraphsAtShutdown();
