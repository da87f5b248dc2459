/*
 * Chooses for each camera which levels of every LOD group are visible and how far a transition has
 * gone. UpdateGroup turns a group's relative heights into switch distances and a fade entry per
 * level; CalculateCameraLODs scales the group's distance from the camera, and SelectLevels
 * compares the two. Masks and fades are kept in a state per camera, indexed by group, because
 * animated transitions continue from the previous result. Index 0 means no group. Update has to
 * run before the calculation for the groups to follow their changed transforms.
 */
#include "Runtime/Graphics/LOD/LODSelectionManager.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/LOD/LODGroup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/Utilities/VersionedIndexPool.h"

namespace
{
constexpr float kMinimumWorldSize = 1e-6f;
constexpr float kMinimumFadeWidth = 1e-5f;
// Cullings of one camera closer together share one result.
constexpr double kRecomputeInterval = 0.001;
constexpr float kPi = 3.14159265358979323846f;

VersionedIndexPool& ManagerIndexPool()
{
    static VersionedIndexPool pool(kMemRenderer);
    return pool;
}

LODSelectionManager* s_Manager = nullptr;

// An entry of a group's fades is either one of the kLODFade codes or the bits of a float
// transition width; this reads it as the width.
float AsFloat(uint32_t bits)
{
    return std::bit_cast<float>(bits);
}

bool IsAnimatedCode(uint32_t code)
{
    return code == kLODFadeAnimated || code == kLODFadeAnimatedBeyondPositionRange;
}

// The animated transition towards the level of bit b; false when it does
// not apply (the caller shows the level alone).
bool AnimateLevels(uint32_t code, uint32_t b, float step, uint8_t& mask, float& fade)
{
    // Written as a negation so that a NaN step is refused along with zero and negative ones.
    if (!(step > 0.0f))
        return false;
    if (code == kLODFadeAnimatedBeyondPositionRange)
    {
        // From the finer level: the fade runs from 1 down.
        if (mask == (b >> 1))
        {
            // Say b is 0b010 and the last result was 0b001: both bits are set and the fade starts
            // at 1. With a step of 0.25, four more calls bring it to 0 and leave 0b010 alone.
            // Level 0 is never given this code, so b >> 1 is not 0 here.
            mask = static_cast<uint8_t>(b | (b >> 1));
            fade = 1.0f;
            return true;
        }
        if (mask == static_cast<uint8_t>(b | (b >> 1)))
        {
            fade -= step;
            if (fade <= 0.0f)
            {
                mask = static_cast<uint8_t>(b);
                fade = 0.0f;
            }
            return true;
        }
    }
    // From the coarser level: the fade runs from 0 up.
    if (b == 0x80)
        return false;
    // For b of 0x80 the doubled value would truncate to 0 and match an empty mask, which is why
    // that case has already left.
    if (mask == static_cast<uint8_t>(2 * b))
    {
        mask = static_cast<uint8_t>(b | (2 * b));
        fade = 0.0f;
        return true;
    }
    if (mask == static_cast<uint8_t>(b | (2 * b)))
    {
        fade += step;
        if (fade >= 1.0f)
        {
            mask = static_cast<uint8_t>(b);
            fade = 0.0f;
        }
        return true;
    }
    // Any other previous mask, such as one several levels away or this level already alone, has no
    // transition to start or continue.
    return false;
}

// The group of the game object of a changed transform, or null.
LODGroup* GroupOfTransform(const TransformAccess& access)
{
    const Transform* transform = access.hierarchy->mainThreadOnlyTransformPointers[access.index];
    GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr ? gameObject->QueryComponent<LODGroup>() : nullptr;
}

// The local reference point carried up the hierarchy to world space.
void UpdateReferencePointsJob(void* userData, const TransformAccess* transforms, size_t count)
{
    LODSelectionManager& manager = *static_cast<LODSelectionManager*>(userData);
    for (size_t i = 0; i < count; ++i)
    {
        const LODGroup* group = GroupOfTransform(transforms[i]);
        // A changed transform may belong to an object without a group, or to a group that has not
        // joined the manager.
        if (group == nullptr || group->GetLODGroupIndex() == 0 || group->GetLODGroupIndex() >= manager.GetGroupCount())
            continue;
        const Matrix4x4f world = CalculateGlobalMatrix(*transforms[i].hierarchy, transforms[i].index);
        // Each group writes only the entry of its own index, so batches running in parallel do not
        // touch the same point.
        manager.SetWorldReferencePoint(group->GetLODGroupIndex(), world.MultiplyPoint3(group->GetLocalReferencePoint()));
    }
}
} // namespace

LODSelectionManager::LODSelectionManager()
    : m_Groups(kMemRenderer), m_FreeGroups(kMemRenderer), m_CameraStates(kMemRenderer)
{
    // The stored index is one less than the pool's value, and the destructor adds the one back
    // when releasing it.
    m_ManagerIndex = ManagerIndexPool().Acquire() - 1;
    // Fills slot 0, so the first index AddGroup returns is 1.
    m_Groups.push_back(LODGroupData());
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    m_PositionRotationSystem =
        dispatch.RegisterSystem("kSystemLODGroupPositionRotation", kTransformChangePosition | kTransformChangeRotation);
    m_ScaleSystem = dispatch.RegisterSystem("kSystemLODGroupScale", kTransformChangeScale);
}

LODSelectionManager::~LODSelectionManager()
{
    for (LODCameraState* state : m_CameraStates)
        delete state;
    m_CameraStates.clear();
    ManagerIndexPool().Release(m_ManagerIndex + 1);
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    dispatch.UnregisterSystem(&m_PositionRotationSystem);
    dispatch.UnregisterSystem(&m_ScaleSystem);
}

uint32_t LODSelectionManager::GetManagerCount()
{
    return ManagerIndexPool().GetCount();
}

uint32_t LODSelectionManager::AddGroup()
{
    if (!m_FreeGroups.empty())
    {
        // A recycled index needs no clearing, since RemoveGroup has reset its data and its entry
        // in every camera state.
        const uint32_t index = m_FreeGroups.back();
        m_FreeGroups.pop_back();
        return index;
    }
    const uint32_t index = static_cast<uint32_t>(m_Groups.size());
    m_Groups.push_back(LODGroupData());
    // Existing states stay as long as the group list.
    for (LODCameraState* state : m_CameraStates)
    {
        state->masks.push_back(0);
        state->fades.push_back(0.0f);
    }
    return index;
}

// Call it once per AddGroup: a second call would put the index on the free list twice, and two
// later groups would share it.
void LODSelectionManager::RemoveGroup(uint32_t index)
{
    if (index == 0 || index >= m_Groups.size())
        return;
    m_Groups[index] = LODGroupData();
    for (LODCameraState* state : m_CameraStates)
    {
        state->masks[index] = 0;
        state->fades[index] = 0.0f;
    }
    m_FreeGroups.push_back(index);
}

void LODSelectionManager::SetForcedMask(uint32_t index, uint8_t mask)
{
    if (index != 0 && index < m_Groups.size())
        m_Groups[index].forcedMask = mask;
}

void LODSelectionManager::SetWorldReferencePoint(uint32_t index, const Vector3f& point)
{
    if (index != 0 && index < m_Groups.size())
        m_Groups[index].worldReferencePoint = point;
}

void LODSelectionManager::UpdateGroup(uint32_t index, const LODGroupLevels& levels, const Vector3f& worldPoint, float worldSize)
{
    if (index == 0 || index >= m_Groups.size())
        return;
    LODGroupData& data = m_Groups[index];
    // The forced mask comes from SetForcedMask, not from the levels, so it has to survive the
    // rebuild of the entry.
    const uint8_t forced = data.forcedMask;
    data = LODGroupData();
    data.forcedMask = forced;
    data.worldReferencePoint = worldPoint;
    data.worldSize = worldSize;
    data.group = levels.group;
    const uint32_t n = std::min(levels.count, kMaximumLODLevels);
    data.lodCount = n;
    const bool billboard = n > 0 && levels.billboardLastLevel;
    uint32_t positionRange = 0;
    // Levels below positionRange fade by position. Of 4 levels these are the first 3, or the first
    // 2 with a billboard last level, which leaves level 2 free to cross-fade into the billboard.
    if (levels.fadeMode == kLODFadeModeByPosition)
        positionRange = billboard ? std::max(n, 2u) - 2 : n - (n > 0 ? 1 : 0);
    const float s = worldSize;
    for (uint32_t j = 0; j < n; ++j)
    {
        // Relative height is size over distance, so size 2 and height 0.5 switch at distance 4.
        data.distances[j] = s / levels.heights[j];
        data.cullDistance = std::max(data.cullDistance, data.distances[j]);
        data.fades[j] = 0;
        if (!(std::fabs(s) > kMinimumWorldSize))
            continue;
        bool stop = false;
        if (j < positionRange)
        {
            if (levels.fadeMode == kLODFadeModeByPosition)
                data.fades[j] = kLODFadeByPosition;
            continue;
        }
        if (levels.fadeMode == kLODFadeModeNone)
            continue;
        if (levels.animateCrossFading)
        {
            // The level at positionRange has no cross-fading level before it, so it animates only
            // when reached from its coarser side; the levels after it animate from either side.
            data.fades[j] = j > positionRange ? kLODFadeAnimatedBeyondPositionRange : kLODFadeAnimated;
            stop = j >= kMaximumLODLevels - 1;
        }
        else if (j >= kMaximumLODLevels - 1)
            stop = true;
        else if (levels.fadeWidths[j] > kMinimumFadeWidth)
        {
            const float previous = j == 0 ? 1.0f : levels.heights[j - 1];
            // The width is a share of the height gap to the level before. With size 3, heights 1
            // and 0.5 and width 0.5, the fade starts at 3 / 0.75 = 4 and the switch is at 6, so 2
            // is stored.
            const float start = s / (levels.heights[j] + levels.fadeWidths[j] * (previous - levels.heights[j]));
            data.fades[j] = std::bit_cast<uint32_t>(std::max(0.0f, data.distances[j] - start));
        }
        if (stop)
        {
            // The eighth level has no level after it to fade to.
            data.fades[j] = 0;
            if (levels.hasRenderers[j])
                EmitLog(Format("Cross-fading from LOD%d to Culled is disabled.", static_cast<int>(j)).c_str(), kLogModeScriptingWarning,
                        __FILE__, __LINE__, levels.instanceID);
            break;
        }
    }
}

void LODSelectionManager::Update()
{
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    // Moving or rotating changes only the reference point, which the jobs can write directly. A
    // scale change also alters the size and with it every switch distance, so those groups are
    // rebuilt in full below.
    if (m_PositionRotationSystem != kInvalidTransformChangeSystem)
        dispatch.ProcessChangesInJobs(uint64_t{1} << m_PositionRotationSystem, &UpdateReferencePointsJob, this);
    if (m_ScaleSystem == kInvalidTransformChangeSystem)
        return;
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    dispatch.GetChangedTransforms(m_ScaleSystem, changed);
    for (const TransformAccess& access : changed)
        if (LODGroup* group = GroupOfTransform(access))
            group->UpdateGroupData();
}

void LODSelectionManager::SelectLevels(const LODGroupData& group, float distance, uint8_t& mask, float& fade, float step) const
{
    // Tested first, so a forced mask overrides the distance, the level limit and any transition in
    // progress.
    if (group.forcedMask != 0)
    {
        mask = group.forcedMask;
        fade = 0.0f;
        return;
    }
    const uint32_t count = group.lodCount;
    if (m_MaximumLODLevel >= count || distance >= group.cullDistance)
    {
        // Fading to culled borrows the bit after the last level, so it needs at most 7 levels.
        // With 3 levels the mask goes from 0b0100 through 0b1100 to 0b1000, a bit that no
        // renderer's mask contains.
        const bool animatedLast = count >= 1 && count <= 7 && IsAnimatedCode(group.fades[count - 1]);
        if (!animatedLast)
        {
            mask = 0;
            fade = 0.0f;
            return;
        }
        // The last level fades out towards culled.
        const uint8_t culled = static_cast<uint8_t>(1u << count);
        const uint8_t last = static_cast<uint8_t>(culled >> 1);
        if (step > 0.0f && mask == last)
        {
            mask = static_cast<uint8_t>(culled | last);
            fade = 1.0f;
            return;
        }
        if (step > 0.0f && mask == static_cast<uint8_t>(culled | last))
        {
            fade -= step;
            if (fade > 0.0f)
                return;
        }
        // The culled bit is kept instead of 0 so that, when the camera returns, AnimateLevels
        // finds it as the coarser neighbour and fades the last level back in.
        mask = culled;
        fade = 0.0f;
        return;
    }
    uint32_t bit = 1u << std::min(m_MaximumLODLevel, kMaximumLODLevels - 1);
    for (uint32_t j = m_MaximumLODLevel; j < count; ++j, bit <<= 1)
    {
        // Levels are tried from finer to coarser, and the first whose switch distance is still
        // ahead wins.
        if (!(distance < group.distances[j]))
            continue;
        const uint32_t code = group.fades[j];
        const float width = AsFloat(code);
        // The codes are excluded before the width is used, because their bits are not a distance.
        if (code != kLODFadeByPosition && !IsAnimatedCode(code) && width > 0.0f)
        {
            if (width > group.distances[j] - distance)
            {
                mask = static_cast<uint8_t>(bit | (bit << 1));
                // With a switch distance of 6 and a width of 2, distance 5 shows both levels at
                // fade 0.5; at 4 or nearer the level stands alone.
                fade = (group.distances[j] - distance) / width;
            }
            else
            {
                mask = static_cast<uint8_t>(bit);
                fade = 0.0f;
            }
        }
        else if (code == kLODFadeByPosition)
        {
            // The fade runs from 0 at the previous switch distance to 1 at this one: between 2 and
            // 4, distance 3 gives 0.5. Level 0 starts at the world size, the distance where the
            // relative height is 1.
            const float start = j == 0 ? group.worldSize : group.distances[j - 1];
            mask = static_cast<uint8_t>(bit);
            fade = (distance - start) / (group.distances[j] - start);
        }
        else if (!IsAnimatedCode(code) || !AnimateLevels(code, bit, step, mask, fade))
        {
            mask = static_cast<uint8_t>(bit);
            fade = 0.0f;
        }
        return;
    }
    // Reached when the only levels that extend this far are finer than the limit allows.
    mask = 0;
    fade = 0.0f;
}

LODCameraResult LODSelectionManager::CalculateCameraLODs(InstanceID camera, const CameraLODParameters& parameters, float deltaTime,
                                                        double now)
{
    LODCameraState* state = nullptr;
    for (LODCameraState* candidate : m_CameraStates)
        if (candidate->camera == camera)
            state = candidate;
    // A new state is computed whatever the time (a first cull within the
    // first millisecond would otherwise show nothing).
    const bool created = state == nullptr;
    if (created)
    {
        state = new LODCameraState();
        state->camera = camera;
        state->masks.resize_initialized(m_Groups.size(), 0);
        state->fades.resize_initialized(m_Groups.size(), 0.0f);
        m_CameraStates.push_back(state);
    }
    const double since = now - state->lastUpdate;
    // A repeated cull at nearly the same time reuses the result, so an animated fade is not
    // stepped twice. A clock that has gone backwards forces a new calculation.
    if (created || since < 0.0 || since > kRecomputeInterval)
    {
        state->lastUpdate = now;
        // The field of view is in degrees and is halved here: 60 gives tan(30 degrees), about
        // 0.577.
        const float t = parameters.orthographic ? parameters.orthographicSize : std::tan(parameters.fieldOfView * kPi / 360.0f);
        // A larger bias shortens the measured distance: at 60 degrees, a group 10 away measures
        // about 11.5 with bias 1 and 5.8 with bias 2, so finer levels last longer.
        const float scale = 2.0f * t / m_LODBias;
        // The step is a fraction of kStateLifetime, so a full transition takes that much delta
        // time.
        const float step = deltaTime / kStateLifetime;
        state->fades[0] = 0.0f;
        for (size_t g = 1; g < m_Groups.size(); ++g)
        {
            const LODGroupData& group = m_Groups[g];
            // Distance does not change apparent size in an orthographic view, so all groups get
            // the same value there.
            const float distance =
                parameters.orthographic ? scale : scale * Magnitude(group.worldReferencePoint - parameters.position);
            // The mask and fade are passed in holding the previous result, which the animated
            // transitions read before replacing it.
            SelectLevels(group, distance, state->masks[g], state->fades[g], step);
        }
    }
    // The pointers lead into the camera's state. They end with it on removal or expiry, and adding
    // a group can move the arrays.
    return LODCameraResult{state->masks.data(), state->fades.data(), static_cast<uint32_t>(m_Groups.size())};
}

void LODSelectionManager::ExpireCameraStates(double now)
{
    for (size_t i = 0; i < m_CameraStates.size();)
    {
        LODCameraState* state = m_CameraStates[i];
        if (now - state->lastUpdate > kStateLifetime)
        {
            delete state;
            // The last state takes the freed slot and i stays put, so the moved state is examined
            // as well.
            m_CameraStates[i] = m_CameraStates.back();
            m_CameraStates.pop_back();
        }
        else
            ++i;
    }
}

void LODSelectionManager::RemoveCamera(InstanceID camera)
{
    for (size_t i = 0; i < m_CameraStates.size(); ++i)
        if (m_CameraStates[i]->camera == camera)
        {
            delete m_CameraStates[i];
            m_CameraStates[i] = m_CameraStates.back();
            m_CameraStates.pop_back();
            // Stopping at the first match is enough, as CalculateCameraLODs creates a state only
            // for a camera that has none.
            return;
        }
}

LODSelectionManager* GetLODSelectionManager()
{
    return s_Manager;
}

void CreateLODSelectionManager()
{
    if (s_Manager == nullptr)
        s_Manager = new LODSelectionManager();
}

void DestroyLODSelectionManager()
{
    // Deleting null does nothing, so this may be called without a manager; clearing the pointer
    // lets a later create start anew.
    delete s_Manager;
    s_Manager = nullptr;
}
