// Fuzz target of the stored force field: a ParticleSystemForceField read from
// every input by the type-converting reader (when the input's tree is read)
// and by the binary reader, then the settings it read applied to eight
// particles spread through and around the field, once as its own shape and
// once as each of the four shapes, with a vector field of two texels.
//
// Input: an object stored with its tree (TreeAndBytesInput.h's form).
// VELTO_FUZZ_WRITE_SEEDS=<folder> writes the seed corpus there and exits.

#include <cstdint>

#include "Runtime/BaseClasses/Fuzz/ObjectFuzzSupport.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/ParticleSystem/ForceField/ParticleSystemForceField.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
void WriteForceFieldSeeds(const char* folder)
{
    ParticleSystemForceField* field = CreateObjectFromCode<ParticleSystemForceField>();
    WriteObjectTreeAndBytesSeeds(folder, "field-default", *field);
    ForceFieldParameters& parameters = field->EditParameters();
    parameters.shape = kForceFieldCylinder;
    parameters.rangeStart = 0.5f;
    parameters.rangeEnd = 4.0f;
    parameters.randomTiltX = 0.25f;
    parameters.forceX.Reset(kMinMaxCurveCurve, 2.0f);
    parameters.gravityStrength.Reset(kMinMaxCurveTwoCurves, 1.0f);
    parameters.swirlSpeed.Reset(kMinMaxCurveTwoScalars, 3.0f);
    parameters.swirlAttraction.Reset(kMinMaxCurveScalar, 0.5f);
    parameters.dragStrength.Reset(kMinMaxCurveScalar, 1.0f);
    parameters.dragBySize = parameters.dragBySpeed = true;
    parameters.vectorSpeed.Reset(kMinMaxCurveScalar, 1.0f);
    parameters.vectorAttraction.Reset(kMinMaxCurveScalar, 0.5f);
    WriteObjectTreeAndBytesSeeds(folder, "field-terms", *field);
    Object::DeleteInstance(field);
}

void ApplyField(ParticleSystemForceField& field)
{
    ForceFieldParameters& parameters = field.EditParameters();
    parameters.vectorPixels.clear();
    parameters.vectorPixels.push_back(ColorRGBAf(1.0f, 0.0f, 0.0f, 0.0f));
    parameters.vectorPixels.push_back(ColorRGBAf(0.0f, -1.0f, 0.0f, 0.0f));
    parameters.vectorWidth = 2;
    parameters.vectorHeight = parameters.vectorDepth = 1;
    ParticleSystemParticles particles(kMemTempAlloc);
    particles.Resize(8);
    for (size_t i = 0; i < 8; ++i)
    {
        const float offset = static_cast<float>(i) - 3.5f;
        particles.position.x[i] = offset;
        particles.position.y[i] = 0.5f * offset;
        particles.position.z[i] = -0.25f * offset;
        particles.velocity.x[i] = particles.velocity.y[i] = particles.velocity.z[i] = 1.0f;
        particles.animatedVelocity.x[i] = particles.animatedVelocity.y[i] = particles.animatedVelocity.z[i] = 0.0f;
        particles.randomSeed[i] = 0x9E3779B9u * static_cast<uint32_t>(i + 1);
    }
    const float deltaTime[4] = {0.02f, 0.02f, 0.02f, 0.02f};
    const int32_t own = parameters.shape;
    for (int32_t shape : {own, 0, 1, 2, 3})
    {
        if (shape < kForceFieldSphere || shape > kForceFieldBox)
            continue;
        parameters.shape = shape;
        ApplyForceFieldToParticles(particles, 0, 8, Matrix4x4f::identity, Matrix4x4f::identity, parameters, deltaTime, 1.0f);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartObjectFuzzTypes({&RegisterClass_ParticleSystemForceField});
    WriteFuzzSeedsAndExitWhenAsked(&WriteForceFieldSeeds);
    SetConsoleHook(&SilenceFuzzConsole, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadObjectTreeAndBytesInput<ParticleSystemForceField>(data, size, &ApplyField);
    return 0;
}
