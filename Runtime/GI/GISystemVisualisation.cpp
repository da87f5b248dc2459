/*
 * Draws one GI system's debug texture over a renderer and can walk from system to system on a
 * timer. Render drives it: it may call Step to pick the next renderer and system, then
 * RefreshTexture rebuilds the texture only when GetGIDebugTextureKey gives a different key, and
 * the result is drawn. The settings and the cached texture live in one lazily made instance, which
 * Destroy drops and a later Get makes anew.
 */
#include "Runtime/GI/GISystemVisualisation.h"

#include <memory>
#include <vector>

#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/GI/EnlightenRuntimeManager.h"
#include "Runtime/GI/EnlightenSceneMapping.h"
#include "Runtime/GI/GIDebugView.h"
#include "Runtime/GI/GIRuntimeModule.h"
#include "Runtime/GI/HLRTManager.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Utilities/SpookyHash.h"

namespace
{
std::unique_ptr<GISystemVisualisation>& State()
{
    static std::unique_ptr<GISystemVisualisation> state;
    return state;
}
} // namespace

GISystemVisualisation& GISystemVisualisation::Get()
{
    if (!State())
        State() = std::make_unique<GISystemVisualisation>();
    return *State();
}

GISystemVisualisation* GISystemVisualisation::Find()
{
    return State().get();
}

void GISystemVisualisation::Destroy()
{
    State().reset();
}

void GISystemVisualisation::Render(EnlightenRuntimeManager* manager, double now)
{
    if (manager == nullptr)
        manager = GetEnlightenRuntimeManager();
    if (!IsWorldPlaying() || manager == nullptr)
        return;
    if ((stepping & 0xFF) != 0 && (stepping >> 8) == 0 && now > nextStepTime)
    {
        // Counted from now rather than from the missed deadline: due at 10 but rendered at 17 with
        // a period of 2, the next step comes after 19 instead of in a burst.
        nextStepTime = now + stepPeriod;
        if (const LightmapSettings* settings = GetLightmapSettings())
            Step(1, settings->GetEnlightenSceneMapping());
    }
    Object* target = renderer != kInstanceIDNone ? InstanceIDToObjectIfLoaded(renderer) : nullptr;
    if (target == nullptr)
        return;
    RefreshTexture(*manager);
    Texture2D* shown = texture.Get();
    if (shown == nullptr)
        return;
    const int32_t previous = shown->GetFilterMode();
    shown->SetFilterMode(filterMode);
    // The debug draw's (1, 0, 0, 0): fitted to the screen at scale 1.
    DrawGIDebugTextureOverRenderer(*target, *shown, kind, 1.0f);
    shown->SetFilterMode(previous);
}

void GISystemVisualisation::Step(int32_t n, const EnlightenSceneMapping& mapping)
{
    struct Candidate
    {
        InstanceID renderer;
        Hash128 system;
    };
    std::vector<Candidate> candidates;
    const auto& renderers = mapping.GetRenderers();
    for (size_t i = 0; i < renderers.size(); ++i)
    {
        const EnlightenRendererInformation& record = renderers[i];
        const InstanceID id = record.renderer.GetInstanceID();
        const EnlightenSystemInformation* system = mapping.FindRendererSystem(id);
        // A system enters the list once, through its first renderer, so a step moves to another
        // system rather than to a sibling renderer. Renderers without a system each enter with a
        // default hash.
        if (system == nullptr)
            candidates.push_back({id, Hash128()});
        else if (mapping.GetSystemFirstRenderer(record.systemId) == &record)
            candidates.push_back({id, system->inputSystemHash});
    }
    if (candidates.empty())
        return;
    const int32_t count = static_cast<int32_t>(candidates.size());
    // n % count lies strictly between -count and count, so with index in range one correction is
    // enough: count 5, index 4, n 3 gives 7, then 2; index 0, n -6 gives -1, then 4.
    int32_t next = n % count + index;
    if (next >= count)
        next -= count;
    else if (next < 0)
        next += count;
    // The index may stem from a longer list. With index 9, n 1 and only 4 candidates, 10 - 4 = 6
    // is still past the end and becomes 3.
    next = next < 0 ? 0 : (next > count - 1 ? count - 1 : next);
    // Kept even if the renderer is not loaded, so the next step moves past it while the old target
    // stays selected.
    index = next;
    if (InstanceIDToObjectIfLoaded(candidates[static_cast<size_t>(next)].renderer) != nullptr)
    {
        renderer = candidates[static_cast<size_t>(next)].renderer;
        systemId = candidates[static_cast<size_t>(next)].system;
    }
}

void GISystemVisualisation::RefreshTexture(EnlightenRuntimeManager& manager)
{
    const Hash128 key = GetGIDebugTextureKey(manager, systemId, kind);
    if (key == textureKey)
        return;
    textureKey = Hash128();
    texture.Reset();
    texture = CreateGIDebugTexture(manager, systemId, kind);
    // Stored even when no texture came back, so a failed build is not repeated every render but
    // waits until the key changes.
    textureKey = key;
}

Hash128 GetGIDebugTextureKey(const EnlightenRuntimeManager& manager, const Hash128& kitId, int32_t kind)
{
    Hash128 key = kitId;
    // The two words act as both seed and result, so the kind is mixed into the system's id and the
    // counter below into both.
    SpookyHash::Hash128(&kind, sizeof(kind), &key.u64[0], &key.u64[1]);
    int32_t counter = 0;
    if (kind == 1 || kind == 2)
        counter = manager.GetAlbedoSubmissionCount();
    else if (kind == 3 || kind == 4 || kind == 7)
        counter = manager.GetOutputUploadCount();
    else
        return key;
    SpookyHash::Hash128(&counter, sizeof(counter), &key.u64[0], &key.u64[1]);
    return key;
}

GITextureReference CreateGIDebugTexture(EnlightenRuntimeManager& manager, const Hash128& kitId, int32_t kind)
{
    const LightmapSettings* settings = GetLightmapSettings();
    if (settings == nullptr)
        return GITextureReference();
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    GIRuntimeTextureSources sources;
    // The callbacks capture manager and mapping by reference, so sources must not outlive either.
    sources.findSystem = [&manager](const Hash128& hash) { return manager.FindSystemData(hash); };
    sources.mapping = &mapping;
    sources.outputTexture = [&manager, &mapping](const Hash128& inputHash, int32_t index) -> Texture2D*
    {
        // The job names its system by input hash, while the manager looks up output textures by
        // radiosity hash; the mapping translates.
        const EnlightenSystemInformation* system = mapping.FindSystemByInputHash(inputHash);
        return system != nullptr ? manager.GetSystemOutputTexture(system->radiositySystemHash, index) : nullptr;
    };
    sources.copyInputLighting = [&manager](const Hash128& hash, void* buffer, int32_t bytes)
    { return manager.CopySystemInputLighting(hash, buffer, bytes); };
    CreateEnlightenRuntimeTextureJob job;
    job.kind = kind;
    job.systemHash = kitId;
    const EnlightenSystemInformation* system = mapping.FindSystemByInputHash(kitId);
    if (system != nullptr && (kind == 3 || kind == 4))
        job.sourceTexture = manager.GetSystemOutputTexture(system->radiositySystemHash, kind == 3 ? 0 : 1);
    return BuildRuntimeTexture(sources, job);
}
