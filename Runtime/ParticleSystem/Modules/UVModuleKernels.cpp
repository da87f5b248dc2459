// The texture sheet's frame loops. One template body, instantiated per time
// mode, layout and the forms of `frameOverTime` (lifetime mode only) and
// `startFrame`, so every choice is made once per update. The sprite-list and
// whole-sheet layouts store the same value and share their instances; the
// single-row layout has one instance with a fixed row and one with a random
// row per particle.

#include <emmintrin.h>

#include "Runtime/ParticleSystem/MinMaxCurveEvaluation.h"
#include "Runtime/ParticleSystem/Modules/UVModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
enum SheetLayout : int
{
    kSheetWhole = 0,     // sprite list and whole sheet
    kSheetFixedRow = 1,  // one row, `rowIndex`
    kSheetRandomRow = 2, // one row per particle
};

// Values that stay the same for a whole update, spread over four lanes by MakeConstants. The
// fixed-row layout reads rowStart and rowEnd, while the random-row layout works out its own from
// rows and rowShare.
struct SheetConstants
{
    __m128 m;
    SpeedScaleOffset speed;
    __m128 rowShare; // F
    __m128 rows;     // float(tilesY)
    __m128 rowStart; // fixed row
    __m128 rowEnd;
};

// Separate caches for the max and min curves, so that evaluating one does not disturb the other's.
// Only the general form uses them.
struct SheetCurveCaches
{
    AnimationCurve::Cache max;
    AnimationCurve::Cache min;
};

template <MinMaxCurveForm Form> inline __m128 EvaluateForm(const MinMaxCurve& curve, __m128 t, __m128 r, SheetCurveCaches& caches)
{
    if constexpr (Form == kMinMaxCurveFormGeneral)
        return EvaluateGeneral4(curve, t, r, &caches.max, &caches.min);
    else
        return EvaluateMinMaxCurve4<Form>(curve, t, r);
}

// x - f, f = x truncated and lowered by 1 where above x.
inline __m128 Floor4(__m128 x)
{
    // Truncation goes towards zero, so negatives need the correction: -1.25 truncates to -1, which
    // is above x, and becomes -2. Holds only for values within the int32 range.
    const __m128 truncated = _mm_cvtepi32_ps(_mm_cvttps_epi32(x));
    return _mm_sub_ps(truncated, _mm_and_ps(_mm_cmpgt_ps(truncated, x), _mm_set1_ps(1.0f)));
}
inline __m128 Frac4(__m128 x)
{
    // Takes negatives upwards: -1.25 gives 0.75. A tiny negative such as -1e-9 has floor -1 and
    // rounds to exactly 1.
    return _mm_sub_ps(x, Floor4(x));
}

// |velocity + animatedVelocity| from q = x^2 + (y^2 + z^2), the reciprocal
// square-root estimate refined twice; 0 at rest.
inline __m128 Speed4(const ParticleSystemParticles& p, size_t i)
{
    const __m128 vx = _mm_add_ps(_mm_loadu_ps(p.velocity.x.data() + i), _mm_loadu_ps(p.animatedVelocity.x.data() + i));
    const __m128 vy = _mm_add_ps(_mm_loadu_ps(p.velocity.y.data() + i), _mm_loadu_ps(p.animatedVelocity.y.data() + i));
    const __m128 vz = _mm_add_ps(_mm_loadu_ps(p.velocity.z.data() + i), _mm_loadu_ps(p.animatedVelocity.z.data() + i));
    const __m128 q = _mm_add_ps(_mm_mul_ps(vx, vx), _mm_add_ps(_mm_mul_ps(vy, vy), _mm_mul_ps(vz, vz)));
    const __m128 half = _mm_set1_ps(0.5f), threeHalves = _mm_set1_ps(1.5f);
    __m128 r = _mm_rsqrt_ps(q);
    // A Newton step for 1 / sqrt(q): r x (1.5 - 0.5 x q x r x r).
    r = _mm_mul_ps(r, _mm_sub_ps(threeHalves, _mm_mul_ps(_mm_mul_ps(half, q), _mm_mul_ps(r, r))));
    r = _mm_mul_ps(r, _mm_sub_ps(threeHalves, _mm_mul_ps(_mm_mul_ps(half, q), _mm_mul_ps(r, r))));
    // q times 1 / sqrt(q) is sqrt(q). At q = 0 the estimate is infinite and the product NaN, so
    // the mask forces those lanes to 0.
    return _mm_andnot_ps(_mm_cmpeq_ps(q, _mm_setzero_ps()), _mm_mul_ps(q, r));
}

// Each position is the fraction of start frame plus m times T, where T is the curve value, the
// mapped speed or the age in seconds. The row layouts then squeeze that fraction into one row's
// share of the sheet.
template <int TimeMode, MinMaxCurveForm FrameForm, MinMaxCurveForm StartForm, int Layout>
void SheetLoop(const UVModule& module, const ParticleSystemParticles& p, const SheetConstants& k, float* out)
{
    // Rounded up to whole groups: 5 particles process 8 slots. The particle arrays and the output
    // must have room for the padding.
    const size_t count = (p.GetParticleCount() + 3) & ~size_t(3);
    const float* age = p.agePercent.data();
    const uint32_t* seeds = p.randomSeed.data();
    SheetCurveCaches frameCaches, startCaches;
    const __m128 zero = _mm_setzero_ps();
    const __m128 hundredth = _mm_set1_ps(0.01f);
    for (size_t i = 0; i < count; i += 4)
    {
        __m128 T;
        if constexpr (TimeMode == kUVTimeLifetime)
        {
            // Forms that ignore time or the random draw get zeros, which saves the loads and the
            // random generation.
            const __m128 t = MinMaxCurveFormReadsTime(FrameForm) ? _mm_mul_ps(_mm_loadu_ps(age + i), hundredth) : zero;
            const __m128 r =
                MinMaxCurveFormReadsDraw(FrameForm) ? ParticleRandomFirst4(seeds + i, UVModule::kFrameOverTimeRandomOffset) : zero;
            T = EvaluateForm<FrameForm>(module.frameOverTime, t, r, frameCaches);
        }
        else if constexpr (TimeMode == kUVTimeSpeed)
        {
            const __m128 t = _mm_add_ps(_mm_mul_ps(Speed4(p, i), _mm_set1_ps(k.speed.scale)), _mm_set1_ps(k.speed.offset));
            // Speeds outside the range stay on its first or last position instead of wrapping.
            T = _mm_min_ps(_mm_max_ps(t, zero), _mm_set1_ps(1.0f));
        }
        else
        {
            // Age fraction over reciprocal lifetime: 25 percent with a reciprocal of 0.5 gives 0.5
            // seconds.
            const __m128 seconds = _mm_div_ps(_mm_mul_ps(_mm_loadu_ps(age + i), hundredth), _mm_loadu_ps(p.invStartLifetime.data() + i));
            // Negative ages count as 0, and so does a NaN, because _mm_max_ps then returns its
            // second operand.
            T = _mm_max_ps(seconds, zero);
        }
        const __m128 r2 = MinMaxCurveFormReadsDraw(StartForm) ? ParticleRandomFirst4(seeds + i, UVModule::kStartFrameRandomOffset) : zero;
        // The start frame is taken at time zero, so a curve contributes only its beginning and the
        // value does not drift with age.
        const __m128 S = EvaluateForm<StartForm>(module.startFrame, zero, r2, startCaches);
        const __m128 P = Frac4(_mm_add_ps(S, _mm_mul_ps(k.m, T)));
        if constexpr (Layout == kSheetWhole)
            _mm_storeu_ps(out + i, P);
        else if constexpr (Layout == kSheetFixedRow)
            _mm_storeu_ps(out + i, _mm_add_ps(k.rowStart, _mm_mul_ps(_mm_sub_ps(k.rowEnd, k.rowStart), P)));
        else
        {
            // The row comes from the particle's seed and a fixed offset, so it stays the same from
            // update to update while the seed does. With 4 rows, R = 0.6 gives floor(2.4) = 2 and
            // the span 0.5 to 0.75; P = 0.5 then stores 0.625.
            const __m128 R = ParticleRandomFirst4(seeds + i, UVModule::kRowRandomOffset);
            const __m128 rowStart = _mm_mul_ps(Floor4(_mm_mul_ps(k.rows, R)), k.rowShare);
            const __m128 rowEnd = _mm_add_ps(k.rowShare, rowStart);
            _mm_storeu_ps(out + i, _mm_add_ps(rowStart, _mm_mul_ps(_mm_sub_ps(rowEnd, rowStart), P)));
        }
    }
}

// Turns the start frame's form and the layout, known only at run time, into template arguments, so
// SheetLoop has no such branches inside its loop.
template <int TimeMode, MinMaxCurveForm FrameForm>
void WithStartAndLayout(const UVModule& module, const ParticleSystemParticles& p, const SheetConstants& k, int layout, float* out)
{
    WithMinMaxCurveForm(SelectMinMaxCurveForm(module.startFrame),
                        [&](auto start)
                        {
                            constexpr MinMaxCurveForm S = decltype(start)::value;
                            switch (layout)
                            {
                            case kSheetWhole:
                                SheetLoop<TimeMode, FrameForm, S, kSheetWhole>(module, p, k, out);
                                break;
                            case kSheetFixedRow:
                                SheetLoop<TimeMode, FrameForm, S, kSheetFixedRow>(module, p, k, out);
                                break;
                            default:
                                SheetLoop<TimeMode, FrameForm, S, kSheetRandomRow>(module, p, k, out);
                                break;
                            }
                        });
}

int SelectLayout(const UVModule& module)
{
    // Sprite mode takes precedence: animationType and the row settings have no effect on a sprite
    // list.
    if (module.mode == kUVModeSprites || module.animationType != 1)
        return kSheetWhole;
    return module.randomRow ? kSheetRandomRow : kSheetFixedRow;
}

SheetConstants MakeConstants(const UVModule& module, float m)
{
    SheetConstants k;
    k.m = _mm_set1_ps(m);
    k.speed = SpeedRangeToScaleOffset(module.speedRange.x, module.speedRange.y);
    const float tilesX = static_cast<float>(module.tilesX);
    const float rows = static_cast<float>(module.tilesY);
    // One row's share of the sheet, 1 / rows up to rounding: 4 x 4 tiles give 4 x (1 / 16) = 0.25.
    const float share = tilesX * (1.0f / (tilesX * rows));
    k.rowShare = _mm_set1_ps(share);
    k.rows = _mm_set1_ps(rows);
    int32_t row = module.rowIndex;
    // rowIndex is transferred without a clamp, so it is limited here too and the loop does not
    // rely on CheckConsistency having run.
    if (row > module.tilesY - 1)
        row = module.tilesY - 1;
    if (row < 0)
        row = 0;
    // Takes the fixed row through the same floor as a random one: row 2 of 4 gives 0.5, then
    // floor(4 x 0.5) = 2 and a start of 0.5.
    const __m128 fixedR = _mm_set1_ps(share * static_cast<float>(row));
    k.rowStart = _mm_mul_ps(Floor4(_mm_mul_ps(k.rows, fixedR)), k.rowShare);
    k.rowEnd = _mm_add_ps(k.rowShare, k.rowStart);
    return k;
}
} // namespace

void UVModule::Update(const ParticleSystemParticles& particles, float* sheetPositions) const
{
    if (timeMode == kUVTimeLifetime)
        UpdateLifetime(particles, sheetPositions);
    else if (timeMode == kUVTimeSpeed)
        UpdateSpeed(particles, sheetPositions);
    else
        UpdateFps(particles, sheetPositions);
}

void UVModule::UpdateLifetime(const ParticleSystemParticles& particles, float* sheetPositions) const
{
    const SheetConstants k = MakeConstants(*this, cycles);
    const int layout = SelectLayout(*this);
    WithMinMaxCurveForm(SelectMinMaxCurveForm(frameOverTime), [&](auto frame)
                        { WithStartAndLayout<kUVTimeLifetime, decltype(frame)::value>(*this, particles, k, layout, sheetPositions); });
}

void UVModule::UpdateSpeed(const ParticleSystemParticles& particles, float* sheetPositions) const
{
    // Speed is clamped to 1 inclusive, so a whole number of cycles would wrap the fastest
    // particles to the first frame. The factor keeps them just below: 1 cycle ends at 0.999999.
    const SheetConstants k = MakeConstants(*this, cycles * 0.999999f);
    // This time mode does not read frameOverTime, so the constant form only fills the template
    // parameter and avoids needless instances. The same goes for UpdateFps.
    WithStartAndLayout<kUVTimeSpeed, kMinMaxCurveFormConstant>(*this, particles, k, SelectLayout(*this), sheetPositions);
}

void UVModule::UpdateFps(const ParticleSystemParticles& particles, float* sheetPositions) const
{
    // Frames per second over the number of tiles gives sheets per second: 30 fps on 4 x 4 tiles is
    // 1.875, so after 0.5 seconds the position is 0.9375, tile 15 counted from 0.
    const SheetConstants k = MakeConstants(*this, fps / static_cast<float>(tilesX * tilesY));
    WithStartAndLayout<kUVTimeFps, kMinMaxCurveFormConstant>(*this, particles, k, SelectLayout(*this), sheetPositions);
}
