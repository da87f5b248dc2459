#pragma once

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Math/AnimationCurve.h"

// A curve of up to three keys spanning [0, 1] as two cubics: segment 0 at t
// for t <= split, segment 1 at (t - split) above it. Coefficients are those of
// t cubed, t squared, t and 1, with the build's factor already multiplied in.
struct PolynomialCurve
{
    struct alignas(16) Segment
    {
        float coeff[4];
    };

    Segment segments[2];
    float split;

    PolynomialCurve();

    // At most 3 keys; with more than one key none weighted; with two or more
    // keys the first within 1e-4 of time 0 and the last within 1e-4 of 1.
    static bool IsCurveSupported(const AnimationCurve& curve);
    // False (and the polynomial unchanged) for an unsupported curve.
    static bool BuildFromCurve(PolynomialCurve& polynomial, const AnimationCurve& curve, float factor);

    // The value at t, unclamped (outside [0, 1] the segment's cubic extends).
    float Evaluate(float t) const;
};

// The cubic of keys k0 to k1 in local time from k0 (coefficients of u cubed,
// u squared, u, 1), as the curve's segment cache computes it.
void CurveSegmentCubic(const Keyframe& k0, const Keyframe& k1, float out[4]);

// One curve of a MinMaxCurve with its polynomial form.
struct MinMaxCurveStorage
{
    AnimationCurve curve;
    PolynomialCurve polynomial;

    explicit MinMaxCurveStorage(MemLabelId label) : curve(label) {}
};

enum MinMaxCurveState : uint16_t
{
    kMinMaxCurveScalar = 0,
    kMinMaxCurveCurve = 1,
    kMinMaxCurveTwoCurves = 2,
    kMinMaxCurveTwoScalars = 3,
};

// The polynomial-ready bit of MinMaxCurve::flags.
inline constexpr uint8_t kMinMaxCurvePolynomialReady = 1u;

// The value of a module parameter: a constant (`scalar`), a curve over the
// normalised age times `scalar`, a random blend between two such curves, or a
// random blend between `minScalar` and `scalar`. Curve storage is created
// when a mode first needs it, under the record's memory label.
class MinMaxCurve
{
public:
    explicit MinMaxCurve(MemLabelId label, uint16_t mode = kMinMaxCurveScalar, float value = 1.0f);
    MinMaxCurve(const MinMaxCurve& other);
    MinMaxCurve& operator=(const MinMaxCurve& other);
    ~MinMaxCurve();

    // Mode and both scalars set; existing curves flat (at 1 when the scalar's
    // magnitude exceeds 1e-6, else 0); in the curve modes the used curves
    // become the 0-to-1 ramp; the polynomial form rebuilt.
    void Reset(uint16_t mode, float value);
    // Builds the polynomial of every used curve (creating its storage);
    // false in the constant modes. Callers store the result in bit 0.
    bool BuildPolynomialCurves();
    // BuildPolynomialCurves with its result stored in bit 0.
    void RebuildPolynomialCurves();

    // Two flat keys at 0 and 1, at 1 when |minScalar| (|scalar|) exceeds 1e-6,
    // else at 0. Both need the storage to exist.
    void ResetMinCurve();
    void ResetMaxCurve();

    MinMaxCurveStorage& GetOrCreateCurveStorage();
    MinMaxCurveStorage& GetOrCreateMinCurveStorage();
    MinMaxCurveStorage* GetMaxStorage() const { return m_MaxStorage; }
    MinMaxCurveStorage* GetMinStorage() const { return m_MinStorage; }
    // The curves, creating their storage when missing.
    AnimationCurve& EditMaxCurve() { return GetOrCreateCurveStorage().curve; }
    AnimationCurve& EditMinCurve() { return GetOrCreateMinCurveStorage().curve; }

    bool IsPolynomialReady() const { return (flags & kMinMaxCurvePolynomialReady) != 0; }
    bool UsesMaxCurve() const { return minMaxState == kMinMaxCurveCurve || minMaxState == kMinMaxCurveTwoCurves; }
    bool UsesMinCurve() const { return minMaxState == kMinMaxCurveTwoCurves; }
    MemLabelId GetMemoryLabel() const { return m_Label; }

    // The value for one particle at time t with random value r, as the
    // four-particle forms compute it (MinMaxCurveEvaluation.h).
    float Evaluate(float t, float r) const;

    // (min, max) of the values the record can give over t in [0, 1].
    void GetRange(float& outMin, float& outMax) const;
    // True in the constant modes; in the curve modes when every used curve
    // passes SegmentedPolynomialCurve::CheckCurve, so that its integrals
    // exist in closed form.
    bool SupportsClosedForm() const;

    // Stored as "MinMaxCurve", version 2: "minMaxState" (UInt16), alignment,
    // "scalar", "minScalar", "maxCurve", "minCurve". A curve the mode does not
    // use is described, written and read as a temporary empty curve. Version-1
    // data of mode 3 held its constants as the curves' first keys. Every
    // transfer ends by rebuilding the polynomial form.
    static const char* GetTypeString() { return "MinMaxCurve"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

private:
    // The fields in the record's order: label, state, flags, scalars, storages.
    MemLabelId m_Label;

public:
    uint16_t minMaxState;
    uint8_t flags;
    float minScalar;
    float scalar;

private:
    void FreeStorages();

    MinMaxCurveStorage* m_MinStorage;
    MinMaxCurveStorage* m_MaxStorage;
};

template <class TransferFunction> void MinMaxCurve::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(minMaxState, "minMaxState");
    transfer.Align();
    transfer.Transfer(scalar, "scalar");
    transfer.Transfer(minScalar, "minScalar");

    AnimationCurve temporary(kMemTempAlloc);
    if constexpr (TransferFunction::kIsReading)
    {
        if (transfer.IsStoredVersionAtMost(1) && minMaxState == kMinMaxCurveTwoScalars)
        {
            transfer.Transfer(temporary, "minCurve");
            minScalar = temporary.GetKeyCount() != 0 ? temporary.GetKey(0).value * scalar : 0.0f;
            transfer.Transfer(temporary, "maxCurve");
            scalar = temporary.GetKeyCount() != 0 ? temporary.GetKey(0).value * scalar : 0.0f;
        }
    }
    {
        AnimationCurve unused(kMemTempAlloc);
        transfer.Transfer(UsesMaxCurve() ? EditMaxCurve() : unused, "maxCurve");
    }
    {
        AnimationCurve unused(kMemTempAlloc);
        transfer.Transfer(UsesMinCurve() ? EditMinCurve() : unused, "minCurve");
    }
    RebuildPolynomialCurves();
}
