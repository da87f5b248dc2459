#pragma once

#include <cstddef>

class MinMaxCurve;
class ParticleSystemParticles;

// Values that the collision, trigger and sub-emitter steps read alike.

// The record's value at time 0 for the random fraction f: the constant, the
// constants' blend, the upper curve at 0 (the polynomial's constant term when
// its form is ready, else the curve at 0 times `scalar`) or the two curves'
// blend at 0.
float EvaluateMinMaxCurveAtZero(const MinMaxCurve& curve, float f);

// A particle's contact radius: its working size (`noiseSize` when kept, else
// `size`; the largest axis with 3D sizes) times halfRadiusScale.
float ParticleContactRadius(const ParticleSystemParticles& particles, size_t index, float halfRadiusScale);
