/*
 * Works out two values for contact handling, a curve's start value and a particle's radius, from
 * its arguments alone and without changing them.
 */
#include "Runtime/ParticleSystem/Modules/ParticleContactValues.h"

#include <algorithm>

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
float StorageAtZero(const MinMaxCurve& curve, const MinMaxCurveStorage* storage)
{
    if (storage == nullptr)
        return curve.scalar;
    // At time 0 a cubic's other terms vanish, leaving the last coefficient, which is not
    // multiplied by scalar again.
    if (curve.IsPolynomialReady())
        return storage->polynomial.segments[0].coeff[3];
    return storage->curve.Evaluate(0.0f) * curve.scalar;
}
} // namespace

float EvaluateMinMaxCurveAtZero(const MinMaxCurve& curve, float f)
{
    switch (curve.minMaxState)
    {
    case kMinMaxCurveTwoScalars:
        // Constants 2 and 6 with f = 0.25 give 3.
        return curve.minScalar + f * (curve.scalar - curve.minScalar);
    case kMinMaxCurveCurve:
        return StorageAtZero(curve, curve.GetMaxStorage());
    case kMinMaxCurveTwoCurves:
    {
        const float lower = StorageAtZero(curve, curve.GetMinStorage());
        return lower + f * (StorageAtZero(curve, curve.GetMaxStorage()) - lower);
    }
    default:
        return curve.scalar;
    }
}

float ParticleContactRadius(const ParticleSystemParticles& particles, size_t index, float halfRadiusScale)
{
    const ParticleChannel3& size = particles.usesNoiseSize ? particles.noiseSize : particles.size;
    float s = size.x[index];
    // The largest axis counts: sizes (1, 3, 2) with halfRadiusScale 0.5 give 1.5.
    if (particles.uses3DSize)
        s = std::max(s, std::max(size.y[index], size.z[index]));
    return s * halfRadiusScale;
}
