// Fuzz target of the particle curve readers.
//
// Input: a record of an AnimationCurve, a MinMaxCurve and a MinMaxGradient
// stored with its tree (Runtime/Serialize/Fuzz/TreeAndBytesInput.h). The
// type-converting reader reads it under the stored tree and the binary reader
// reads the bytes; after each read every value is evaluated once: the curve
// at a time, the record four particles at a time and its integral range, the
// gradient's lookup tables.
// Setting VELTO_FUZZ_WRITE_SEEDS=<folder> writes the seed corpus made by the
// writers there and exits.

#include <cstdint>

#include "Runtime/Logging/LogHooks.h"
#include "Runtime/ParticleSystem/IntegratedCurves.h"
#include "Runtime/ParticleSystem/MinMaxCurveEvaluation.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/Serialize/Fuzz/TreeAndBytesInput.h"
#include "Runtime/Utilities/Fuzz/FuzzSupport.h"

namespace
{
struct ParticleCurveFuzzRecord
{
    AnimationCurve curve{kMemDefault};
    MinMaxCurve minMaxCurve{kMemDefault};
    MinMaxGradient gradient{kMemDefault};

    static const char* GetTypeString() { return "ParticleCurveFuzzRecord"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(minMaxCurve, "minMaxCurve");
        transfer.Transfer(gradient, "gradient");
    }
};

ParticleCurveFuzzRecord MakeRecord(uint16_t curveMode, uint16_t gradientMode)
{
    ParticleCurveFuzzRecord record;
    Keyframe keys[3] = {Keyframe(0.0f, 0.0f), Keyframe(0.4f, 2.0f), Keyframe(1.0f, 1.0f)};
    record.curve.SetKeys(keys, 3);
    record.minMaxCurve.Reset(curveMode, 2.0f);
    if (record.minMaxCurve.UsesMaxCurve())
        record.minMaxCurve.EditMaxCurve().SetKeys(keys, 3);
    record.minMaxCurve.RebuildPolynomialCurves();
    record.gradient.Reset(gradientMode);
    return record;
}

void WriteParticleCurveSeeds(const char* folder)
{
    const struct
    {
        const char* name;
        uint16_t curveMode, gradientMode;
    } seeds[] = {{"constant", kMinMaxCurveScalar, kMinMaxGradientColor},
                 {"curve", kMinMaxCurveCurve, kMinMaxGradientGradient},
                 {"two-curves", kMinMaxCurveTwoCurves, kMinMaxGradientTwoGradients},
                 {"two-constants", kMinMaxCurveTwoScalars, kMinMaxGradientTwoColors}};
    for (const auto& seed : seeds)
    {
        ParticleCurveFuzzRecord record = MakeRecord(seed.curveMode, seed.gradientMode);
        TypeTree tree;
        BuildTypeTree(record, tree);
        const std::vector<uint8_t> bytes = WriteBinary(record);
        WriteFuzzSeed(folder, seed.name, MakeTreeAndBytesSeed(0, tree, bytes));
        TypeTree older = tree;
        // The record's MinMaxCurve node stored as version 1.
        for (TypeTreeNode& node : older.Nodes())
            if (node.m_Version == 2)
                node.m_Version = 1;
        WriteFuzzSeed(folder, std::string(seed.name) + "-version-1", MakeTreeAndBytesSeed(0, older, bytes));
    }
}

void Use(const ParticleCurveFuzzRecord& record)
{
    volatile float sink = record.curve.Evaluate(0.5f);
    const __m128 t = _mm_setr_ps(-0.5f, 0.25f, 0.5f, 1.5f);
    const __m128 r = _mm_setr_ps(0.0f, 0.5f, 1.0f, 0.25f);
    alignas(16) float values[4];
    _mm_store_ps(values, EvaluateMinMaxCurve4(SelectMinMaxCurveForm(record.minMaxCurve), record.minMaxCurve, t, r));
    sink = values[0];
    float lo = 0.0f, hi = 0.0f;
    GetIntegralRange(record.minMaxCurve, lo, hi);
    GetDoubleIntegralRange(record.minMaxCurve, lo, hi);
    record.minMaxCurve.GetRange(lo, hi);
    sink = lo + hi;
    GradientLookupTable upper, lower;
    record.gradient.BuildLookupTables(upper, lower);
    (void)sink;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteFuzzSeedsAndExitWhenAsked(&WriteParticleCurveSeeds);
    SetConsoleHook(&SilenceFuzzConsole, nullptr);
    RegisterDefaultSafeReadConverters();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadTreeAndBytesInput<ParticleCurveFuzzRecord>(data, size, &Use);
    return 0;
}
