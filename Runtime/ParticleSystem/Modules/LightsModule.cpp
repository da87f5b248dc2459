/*
 * Gives selected particles a light that follows them, built as a private copy of one template
 * light's render data. Selection marks particles with a bit as they are emitted; the update then
 * turns the marked ones into positioned, coloured and scaled copies, and the culling callback
 * appends those copies to the visible lights. Copies are reference counted and move between an
 * active and a free list, so a copy that culling still holds isn't overwritten by the next update.
 * The template has to be set and the particles selected before an update can produce lights.
 */
#include "Runtime/ParticleSystem/Modules/LightsModule.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Camera/Culling/VisibleLight.h"
#include "Runtime/Camera/Light/LightRenderData.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/ParticleSystem/Modules/ColorBySpeedModule.h"
#include "Runtime/ParticleSystem/Modules/ColorModule.h"
#include "Runtime/ParticleSystem/Modules/ParticleRandom.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemUpdateData.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
// Separate offsets give the range and intensity curves independent random values from the same
// particle seed.
constexpr uint32_t kRangeCurveOffset = static_cast<uint32_t>(-1432315862);
constexpr uint32_t kIntensityCurveOffset = 1532700938u;
constexpr float kLightThreshold = 0.000001f;

bool IsAreaLight(int32_t type)
{
    return type == kLightRectangle || type == kLightDisc;
}
} // namespace

// ResetDefaults also releases lights and so tests templateLightData, which must therefore hold a
// valid value before this body runs.
LightsModule::LightsModule(MemLabelId label)
    : rangeCurve(label), intensityCurve(label), activeLights(kMemParticles), freeLights(kMemParticles)
{
    enabled = false;
    ResetDefaults();
}

LightsModule::~LightsModule()
{
    ReleaseLights();
}

void LightsModule::ResetDefaults()
{
    enabled = false;
    ratio = 0.0f;
    randomDistribution = true;
    useParticleColor = true;
    sizeAffectsRange = true;
    alphaAffectsIntensity = true;
    rangeCurve.Reset(kMinMaxCurveScalar, 1.0f);
    intensityCurve.Reset(kMinMaxCurveScalar, 1.0f);
    maxLights = 20;
    selectionCarry = 0.0f;
    ReleaseLights();
}

// Each word after the first is derived from the one before it, so one seed fixes the whole random
// sequence. Clearing the carry makes the evenly spaced selection repeat as well.
void LightsModule::SeedSelection(uint32_t seed)
{
    selectionRandom.x = seed;
    selectionRandom.y = selectionRandom.x * kRandomSeedMultiplier + 1u;
    selectionRandom.z = selectionRandom.y * kRandomSeedMultiplier + 1u;
    selectionRandom.w = selectionRandom.z * kRandomSeedMultiplier + 1u;
    selectionCarry = 0.0f;
}

// Writes a bit for each slot from first to the particle count, marked or not, so a reused slot
// can't keep the bit of its former particle.
void LightsModule::SelectParticles(ParticleSystemParticles& particles, size_t first, size_t newCount)
{
    if (!particles.usesLightBits)
        particles.AddLightBits();
    const size_t count = particles.GetParticleCount();
    for (size_t i = first; i < count; ++i)
    {
        bool marked = false;
        // A ratio of 0 short-circuits before the draw, so the generator doesn't advance.
        if (randomDistribution)
            marked = ratio != 0.0f && RandomBitsToFloat(selectionRandom.Next()) <= ratio;
        else if (i - first < newCount)
        {
            // The carry outlives the call, so the spacing holds even when particles are emitted
            // one at a time. With a ratio of 0.25 it runs 0.25, 0.5, 0.75, 1.0: the fourth
            // particle is marked and the carry returns to 0. Slots past newCount are cleared
            // without advancing it.
            selectionCarry += ratio;
            if (selectionCarry >= 1.0f)
            {
                marked = true;
                selectionCarry -= 1.0f;
            }
        }
        particles.lightBits.Set(i, marked);
    }
}

// Drops only the module's own reference; a copy that culling still holds lives on until that
// reference goes too.
void LightsModule::ReleaseCopies()
{
    for (dynamic_array<LightRenderData*>* list : {&activeLights, &freeLights})
    {
        for (LightRenderData* copy : *list)
            copy->Release();
        list->clear();
    }
}

void LightsModule::ReleaseLights()
{
    if (templateLightData != nullptr)
        templateLightData->Release();
    templateLightData = nullptr;
    ReleaseCopies();
}

void LightsModule::UpdateTemplate()
{
    Light* templateLight = light.Get();
    if (templateLight == nullptr)
    {
        UseTemplate(nullptr, kInstanceIDNone);
        return;
    }
    UseTemplate(templateLight->GetSharedRenderData(), templateLight->GetInstanceID());
}

// A null template leaves the copies and the remembered ID in place, so they are reused if the same
// light comes back.
void LightsModule::UseTemplate(LightRenderData* data, InstanceID lightInstanceID)
{
    // Taken before the old reference is dropped: when both pointers are the same data, releasing
    // first could destroy it.
    if (data != nullptr)
        data->AddRef();
    if (templateLightData != nullptr)
        templateLightData->Release();
    templateLightData = data;
    if (data == nullptr)
        return;
    // Compares the light's ID rather than the data pointer, so new render data from the same light
    // keeps the copies.
    if (lightInstanceID != templateInstanceID)
    {
        ReleaseCopies();
        templateInstanceID = lightInstanceID;
    }
}

// Compacts the active list in place; kept never passes i, so no unread entry is overwritten. With
// reference counts 2, 1, 2 the first and third copies stay active and the second becomes free.
void LightsModule::RecycleLights()
{
    size_t kept = 0;
    for (size_t i = 0; i < activeLights.size(); ++i)
    {
        LightRenderData* copy = activeLights[i];
        // A count of 1 means that only this module still refers to the copy, so it may be
        // rewritten.
        if (copy->GetRefCount() == 1)
            freeLights.push_back(copy);
        else
            activeLights[kept++] = copy;
    }
    activeLights.resize_uninitialized(kept);
}

void LightsModule::Update(ParticleSystemUpdateData& updateData, ParticleSystemParticles& particles, size_t first, size_t end,
                          const ColorModule* colorModule, const ColorBySpeedModule* colorBySpeedModule, bool meshRendering)
{
    // Runs before the early return so that copies are recycled even in a step that produces no
    // lights.
    RecycleLights();
    if (templateLightData == nullptr || !particles.usesLightBits)
        return;
    const LightRenderData& source = *templateLightData;
    const ParticleSystemState& state = updateData.state;
    // World-space particles already store world positions and velocities; others need the system's
    // transform.
    const bool world = updateData.readOnlyState.moveWithTransform == kParticleSpaceWorld;
    const Matrix4x4f toWorld = world ? Matrix4x4f::identity : state.localToWorld;
    // Geometric mean of the axis scales: (1, 2, 4) gives 2. The absolute value keeps a mirrored
    // axis from making the range negative.
    const float scaleFactor = std::cbrt(std::fabs(state.emitterScale.x * state.emitterScale.y * state.emitterScale.z));
    const ParticleChannel3& sizes = particles.usesNoiseSize ? particles.noiseSize : particles.size;

    for (size_t i = first; i < end && i < particles.lightBits.GetBitCount(); ++i)
    {
        if (!particles.lightBits.Get(i))
            continue;
        LightRenderData* copy = nullptr;
        if (!freeLights.empty())
        {
            // Moving a copy between the lists leaves its reference count alone. A recycled copy
            // also keeps the instance ID it got when created.
            copy = freeLights[0];
            freeLights.erase(freeLights.begin());
        }
        else
        {
            copy = LightRenderData::CreateCopy(source);
            copy->ownerInstanceID = NextLowestInstanceID();
        }
        activeLights.push_back(copy);

        const Vector3f position =
            toWorld.MultiplyPoint3(Vector3f(particles.position.x[i], particles.position.y[i], particles.position.z[i]));
        Matrix4x4f localToWorld;
        // A point light shines equally in all directions, so it needs no rotation; other types
        // face along the particle's motion.
        if (source.type == kLightPoint)
            localToWorld.SetTranslate(position);
        else
        {
            Vector3f direction(particles.velocity.x[i] + particles.animatedVelocity.x[i],
                               particles.velocity.y[i] + particles.animatedVelocity.y[i],
                               particles.velocity.z[i] + particles.animatedVelocity.z[i]);
            const float length = Magnitude(direction);
            // A particle that hardly moves has no usable direction and dividing by its length
            // could fail, so it faces along x.
            direction = length > 0.00001f ? direction / length : Vector3f(1.0f, 0.0f, 0.0f);
            direction = toWorld.MultiplyVector3(direction);
            Quaternionf rotation;
            // Looking straight along the y axis leaves the up vector unusable, so x takes its
            // place.
            if (!LookRotationToQuaternion(direction, Vector3f(0.0f, 1.0f, 0.0f), &rotation))
                LookRotationToQuaternion(direction, Vector3f(1.0f, 0.0f, 0.0f), &rotation);
            localToWorld.SetTranslateRotate(position, rotation);
        }
        copy->localToWorldNoScale = localToWorld;
        Matrix4x4f::InvertAffine(localToWorld, copy->worldToLocalNoScale);

        const uint32_t seed = particles.randomSeed[i];
        // Turns the stored inverse lifetime and percentage age into curve time. An inverse of 0.5
        // at age 25 gives lifetime 2, remaining 1.5 and t 0.25; an inverse of 0 gives t 0.
        const float lifetime = particles.invStartLifetime[i] > 0.0f ? 1.0f / particles.invStartLifetime[i] : 0.0f;
        const float remaining = lifetime * (1.0f - particles.agePercent[i] * 0.01f);
        const float t = lifetime > 0.0f ? (lifetime - remaining) / lifetime : 0.0f;
        // The random value comes from the particle's seed, so it stays the same from step to step
        // and the light doesn't flicker between the curves.
        const float rangeScale = rangeCurve.Evaluate(t, RandomFromSeed(seed, kRangeCurveOffset));
        const float intensityScale = intensityCurve.Evaluate(t, RandomFromSeed(seed, kIntensityCurveOffset));

        copy->color = source.color;
        copy->intensity = intensityScale * source.intensity;
        if (useParticleColor || alphaAffectsIntensity)
        {
            // Starts from the stored colour and applies the colour modules to a local value,
            // leaving the particle itself unchanged.
            ColorRGBA32 c = particles.color[i];
            if (colorModule != nullptr && colorModule->enabled)
                colorModule->ApplyToParticle(lifetime, remaining, seed, c);
            if (colorBySpeedModule != nullptr && colorBySpeedModule->enabled)
                colorBySpeedModule->ApplyToParticle(Vector3f(particles.velocity.x[i] + particles.animatedVelocity.x[i],
                                                             particles.velocity.y[i] + particles.animatedVelocity.y[i],
                                                             particles.velocity.z[i] + particles.animatedVelocity.z[i]),
                                                    seed, c);
            // Replaces the template's colour rather than tinting it.
            if (useParticleColor)
                copy->color = ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
            if (alphaAffectsIntensity)
                copy->intensity *= c.a / 255.0f;
        }

        float base = IsAreaLight(source.type) ? source.areaRange : source.range;
        if (sizeAffectsRange)
        {
            float sizeFactor = sizes.x[i];
            // A mesh takes the mean of three axes, other rendering that of width and height: sizes
            // (2, 8, 1) give a factor of 4 without a mesh. Without 3D sizes only x counts.
            if (particles.uses3DSize)
                sizeFactor = meshRendering ? std::cbrt(sizes.x[i] * sizes.y[i] * sizes.z[i]) : std::sqrt(sizes.x[i] * sizes.y[i]);
            base *= sizeFactor;
        }
        copy->range = (std::max(scaleFactor, 0.00001f) * rangeScale) * base;

        // Copied on every update, because a recycled copy may carry values from before the
        // template light was edited.
        copy->type = source.type;
        copy->cullingMask = source.cullingMask;
        copy->spotAngle = source.spotAngle;
        copy->shadows = source.shadows;
        copy->cookie = source.cookie;
        copy->hasCookie = source.hasCookie;
        copy->cookieBinding = source.cookieBinding;
        copy->drawHalo = source.drawHalo;
        copy->colorTemperature = source.colorTemperature;
        copy->useColorTemperature = source.useColorTemperature;
        copy->bounceIntensity = source.bounceIntensity;
    }
}

void LightsModule::SubmitVisibleLights(int lightType, AdditionalLights& lights) const
{
    if (templateLightData == nullptr || templateLightData->type != lightType)
        return;
    // A negative maximum is raised to 0 before the cast, which would otherwise turn it into a huge
    // count. Lights skipped below still use up part of the limit.
    const size_t limit = std::min(activeLights.size(), static_cast<size_t>(std::max(maxLights, 0)));
    for (size_t i = 0; i < limit; ++i)
    {
        LightRenderData& copy = *activeLights[i];
        const float reach = IsAreaLight(copy.type) ? copy.areaRange : copy.range;
        if (reach < kLightThreshold || copy.intensity < kLightThreshold)
            continue;
        // The derived spot terms of the copy's angle.
        const float half = copy.spotAngle * 0.5f * 0.017453292f;
        copy.cotanHalfSpotAngle = std::cos(half) / std::sin(half);
        copy.invCosHalfSpotAngle = 1.0f / std::cos(half);
        copy.UpdateFinalColor(false);
        // What the shaders read follows the copy's own place, range and colour.
        copy.UpdateShaderData();
        // The culling that invoked the hook takes its own reference on every
        // record appended here.
        VisibleLight& record = lights.records.emplace_back();
        // The record points at the copy itself, so the copy must outlive the culling results; the
        // extra reference also keeps RecycleLights from freeing it for reuse.
        record.lightData = &copy;
        record.lightType = copy.type;
        record.cullingMask = copy.cullingMask;
        record.position = copy.localToWorldNoScale.GetPosition();
        record.sphereCenter = record.position;
        record.sphereRadius = reach;
        record.range = reach;
        record.bounds = AABB(record.position, Vector3f(reach, reach, reach));
        record.hasCookie = copy.hasCookie ? 1 : 0;
        record.cookieBinding = copy.cookieBinding;
        record.visible = 1;
        // The whole view for each eye: the passes that draw the light are
        // not cut to a part of the screen.
        record.screenRects[0] = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
        record.screenRects[1] = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    }
}

void ParticleLightsCullingCallback(int lightType, AdditionalLights& lights)
{
    // The visitor takes a plain function and an untyped pointer, so the light list travels through
    // user and is cast back here.
    struct Submit
    {
        static void Visit(const LightsModule& module, void* user)
        {
            AdditionalLights& target = *static_cast<AdditionalLights*>(user);
            if (module.enabled)
                module.SubmitVisibleLights(target.lightType, target);
        }
    };
    // The cull results are dereferenced below, so a call without them ends here.
    if (lightType != lights.lightType || lights.cullResults == nullptr)
        return;
    GetParticleLightsModules().VisitVisibleLightsModules(*lights.cullResults, &Submit::Visit, &lights);
}

// May be called repeatedly: the check keeps the callback from being listed twice, which would
// submit each light twice.
void RegisterParticleLightsCullingCallback()
{
    auto& list = GetGlobalCallbacks().lightCulling;
    if (!list.IsRegistered(&ParticleLightsCullingCallback))
        list.Register(&ParticleLightsCullingCallback);
}
