#include "Runtime/ParticleSystem/Modules/InitialModule.h"

InitialModule::InitialModule(MemLabelId label)
    : ParticleSystemModule(true), startLifetime(label), startSpeed(label), startColor(label), startSize(label), startSizeY(label),
      startSizeZ(label), startRotationX(label), startRotationY(label), startRotation(label), gravityModifier(label)
{
    ResetDefaults();
}

void InitialModule::ResetDefaults()
{
    enabled = true;
    startLifetime.Reset(kMinMaxCurveScalar, 5.0f);
    startSpeed.Reset(kMinMaxCurveScalar, 5.0f);
    startColor.Reset(kMinMaxGradientColor);
    startSize.Reset(kMinMaxCurveScalar, 1.0f);
    startSizeY.Reset(kMinMaxCurveScalar, 1.0f);
    startSizeZ.Reset(kMinMaxCurveScalar, 1.0f);
    startRotationX.Reset(kMinMaxCurveScalar, 0.0f);
    startRotationY.Reset(kMinMaxCurveScalar, 0.0f);
    startRotation.Reset(kMinMaxCurveScalar, 0.0f);
    gravityModifier.Reset(kMinMaxCurveScalar, 0.0f);
    randomizeRotationDirection = 0.0f;
    maxNumParticles = 1000;
    size3D = false;
    rotation3D = false;
    emitOverrides = EmitOverrides();
    legacyInheritVelocity = 0.0f;
}
