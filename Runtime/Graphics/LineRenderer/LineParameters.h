#pragma once

#include <cstdint>

#include "Runtime/Allocator/SharedObject.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

// The parameters of one line renderer, shared with the geometry jobs of the
// cameras that draw it. A block whose count is 1 is written in place; any
// other writer first takes a private copy (Unshare). Counts are atomic: a job
// may drop its reference on a job thread while the main thread writes a copy.
class LineParameters : public ThreadSharedObject<LineParameters>
{
public:
    static constexpr int kMaxCornerOrCapVertices = 90;

    // Curve and gradient constructed under the label, then Reset; count 1.
    explicit LineParameters(MemLabelId label);
    ~LineParameters() = default;

    // A new block under the label (count 1, default values).
    static LineParameters* Create(MemLabelId label);

    // Width multiplier 1; width curve one key (0, 1); gradient white, alpha 1
    // at times 0 and 1; no corner or cap vertices; alignment 0 (face the
    // camera); texture mode 0; shadow bias 0.5; no lighting data.
    void Reset();

    // Width multiplier <= 0 or NaN -> 0; corner and cap vertices clamped to
    // 0..90; shadow bias <= 0 -> 0.
    void CheckConsistency();

    // The block itself when its count is 1; otherwise a copy of every field
    // under the block's own label with count 1, after which one reference on
    // the old block is dropped.
    static LineParameters* Unshare(LineParameters* block);

    float widthMultiplier;
    AnimationCurve widthCurve;
    Gradient colorGradient;
    int32_t numCornerVertices;
    int32_t numCapVertices;
    int32_t alignment; // 0: face the camera; otherwise along the transform's Z
    int32_t textureMode;
    float shadowBias;
    bool generateLightingData; // vertices also carry a normal and a tangent

    // Stored as "LineParameters", version 3. Version 1 kept a start and an
    // end width and colour, which become the multiplier, a two-key curve and
    // a two-key gradient; versions 1 and 2 had no shadow bias (0).
    static const char* GetTypeString() { return "LineParameters"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

private:
    template <class TransferFunction> void TransferVersion1(TransferFunction& transfer);

    LineParameters(MemLabelId label, const LineParameters& source);
};

template <class TransferFunction> void LineParameters::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    transfer.Transfer(widthMultiplier, "widthMultiplier");
    transfer.Transfer(widthCurve, "widthCurve");
    transfer.Transfer(colorGradient, "colorGradient");
    transfer.Transfer(numCornerVertices, "numCornerVertices");
    transfer.Transfer(numCapVertices, "numCapVertices");
    transfer.Transfer(alignment, "alignment");
    transfer.Transfer(textureMode, "textureMode");
    transfer.Transfer(shadowBias, "shadowBias");
    transfer.Transfer(generateLightingData, "generateLightingData");
    transfer.Align();
    if (transfer.IsStoredVersionAtMost(1))
        TransferVersion1(transfer);
    if (transfer.IsStoredVersionAtMost(2))
        shadowBias = 0.0f;
}

template <class TransferFunction> void LineParameters::TransferVersion1(TransferFunction& transfer)
{
    float startWidth = 1.0f;
    float endWidth = 1.0f;
    ColorRGBA32 startColor(255, 255, 255, 255);
    ColorRGBA32 endColor(255, 255, 255, 255);
    transfer.Transfer(startWidth, "startWidth");
    transfer.Transfer(endWidth, "endWidth");
    transfer.Transfer(startColor, "m_StartColor");
    transfer.Transfer(endColor, "m_EndColor");
    const float widest = startWidth > endWidth ? startWidth : endWidth;
    widthMultiplier = widest > 1.0f ? widest : 1.0f;
    const AnimationCurve::KeyframeType keys[2] = {AnimationCurve::KeyframeType(0.0f, startWidth / widthMultiplier),
                                                  AnimationCurve::KeyframeType(1.0f, endWidth / widthMultiplier)};
    widthCurve.SetKeys(keys, 2);
    const Gradient::ColorKey colorKeys[2] = {
        {ColorRGBAf(startColor.r / 255.0f, startColor.g / 255.0f, startColor.b / 255.0f, 1.0f), 0.0f},
        {ColorRGBAf(endColor.r / 255.0f, endColor.g / 255.0f, endColor.b / 255.0f, 1.0f), 1.0f}};
    const Gradient::AlphaKey alphaKeys[2] = {{startColor.a / 255.0f, 0.0f}, {endColor.a / 255.0f, 1.0f}};
    colorGradient.SetColorKeys(colorKeys, 2);
    colorGradient.SetAlphaKeys(alphaKeys, 2);
}

// The points of one line renderer, shared the same way.
class LinePositions : public ThreadSharedObject<LinePositions>
{
public:
    explicit LinePositions(MemLabelId label) : ThreadSharedObject<LinePositions>(label), points(label) {}
    ~LinePositions() = default;

    // A new empty block under the label (count 1).
    static LinePositions* Create(MemLabelId label);
    // As LineParameters::Unshare, copying the points.
    static LinePositions* Unshare(LinePositions* block);

    dynamic_array<Vector3f> points;
};
