#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Utilities/dynamic_array.h"

class LODGroup;

// The most levels a LOD group has.
constexpr uint32_t kMaximumLODLevels = 8;

// A level's fade parameter, read as a float or as one of these codes: 0 no
// fade; a positive float the width of the cross-fade band; negative zero a
// fade by the position inside the level; the animated cross-fade, and the
// animated cross-fade of a level beyond the position-fade range.
constexpr uint32_t kLODFadeByPosition = 0x80000000u;
constexpr uint32_t kLODFadeAnimated = 0x80000001u;
constexpr uint32_t kLODFadeAnimatedBeyondPositionRange = 0x80000003u;

// Group fade modes.
enum LODFadeMode : int32_t
{
    kLODFadeModeNone = 0,
    kLODFadeModeCrossFade = 1,
    kLODFadeModeByPosition = 2,
};

// One group as the selection uses it, rebuilt by UpdateGroup.
struct LODGroupData
{
    Vector3f worldReferencePoint{0, 0, 0};
    float worldSize = 0.0f;
    // The largest level distance.
    float cullDistance = 0.0f;
    uint32_t lodCount = 0;
    // World size over the level's screen-relative transition height.
    float distances[kMaximumLODLevels] = {};
    uint32_t fades[kMaximumLODLevels] = {};
    const LODGroup* group = nullptr;
    // Not 0: every camera shows exactly these levels, without fade.
    uint8_t forcedMask = 0;
};

// What UpdateGroup reads of a group's component.
struct LODGroupLevels
{
    InstanceID instanceID = kInstanceIDNone;
    const LODGroup* group = nullptr;
    int32_t fadeMode = kLODFadeModeNone;
    bool animateCrossFading = false;
    // The last level is a billboard (one renderer that counts as one).
    bool billboardLastLevel = false;
    uint32_t count = 0;
    float heights[kMaximumLODLevels] = {};
    float fadeWidths[kMaximumLODLevels] = {};
    bool hasRenderers[kMaximumLODLevels] = {};
};

// One camera's current levels and fades, by group index.
struct LODCameraState
{
    InstanceID camera = kInstanceIDNone;
    double lastUpdate = 0.0;
    dynamic_array<uint8_t> masks;
    dynamic_array<float> fades;
};

// The camera's values the selection reads.
struct CameraLODParameters
{
    bool orthographic = false;
    Vector3f position{0, 0, 0};
    // Degrees.
    float fieldOfView = 60.0f;
    float orthographicSize = 5.0f;
};

// What a camera's cull gets: per group index, the mask of visible levels and
// the fade.
struct LODCameraResult
{
    const uint8_t* masks = nullptr;
    const float* fades = nullptr;
    uint32_t groupCount = 0;
};

// Decides, per camera and frame, which level (or which two adjacent levels,
// while cross-fading) each LOD group shows, from the camera's distance to the
// group's reference point, its field of view or orthographic size, the LOD
// bias and the maximum LOD level. Group 0 is no group. The groups' transforms
// are followed through two transform-change systems; Update applies their
// changes.
//
// Threads: main thread; the position jobs of Update write the reference
// points of distinct groups while the main thread waits.
class LODSelectionManager
{
public:
    LODSelectionManager();
    ~LODSelectionManager();
    LODSelectionManager(const LODSelectionManager&) = delete;
    LODSelectionManager& operator=(const LODSelectionManager&) = delete;

    // Managers made so far (the culling's LOD data sets); this one is 0.
    static uint32_t GetManagerCount();
    uint32_t GetManagerIndex() const { return m_ManagerIndex; }

    // A free group index (a released one first); every camera state grows
    // with it (mask 0, fade 0).
    uint32_t AddGroup();
    // The index's data is cleared and the index given back.
    void RemoveGroup(uint32_t index);
    uint32_t GetGroupCount() const { return static_cast<uint32_t>(m_Groups.size()); }
    const LODGroupData& GetGroupData(uint32_t index) const { return m_Groups[index]; }
    void SetForcedMask(uint32_t index, uint8_t mask);
    void SetWorldReferencePoint(uint32_t index, const Vector3f& point);

    // Rebuilds the group's distances and fade parameters. A cross-fade or an
    // animated fade towards culled asked of the eighth level (index 7) logs
    // "Cross-fading from LOD%d to Culled is disabled." (a warning naming the
    // group) and that level does not fade.
    void UpdateGroup(uint32_t index, const LODGroupLevels& levels, const Vector3f& worldPoint, float worldSize);

    // Applies the groups' pending transform changes (culling calls it before
    // each camera's cull).
    void Update();

    // The camera's levels at the time now (seconds), stepping animated fades
    // by deltaTime / 0.5; cullings of one camera within a millisecond share
    // one result.
    LODCameraResult CalculateCameraLODs(InstanceID camera, const CameraLODParameters& parameters, float deltaTime, double now);
    // Drops the states of cameras not updated for more than 0.5 seconds.
    void ExpireCameraStates(double now);
    void RemoveCamera(InstanceID camera);
    size_t GetCameraStateCount() const { return m_CameraStates.size(); }

    void SetLODBias(float bias) { m_LODBias = bias; }
    float GetLODBias() const { return m_LODBias; }
    void SetMaximumLODLevel(uint32_t level) { m_MaximumLODLevel = level; }
    uint32_t GetMaximumLODLevel() const { return m_MaximumLODLevel; }

    TransformChangeSystemHandle GetPositionRotationSystem() const { return m_PositionRotationSystem; }
    TransformChangeSystemHandle GetScaleSystem() const { return m_ScaleSystem; }

    // Both the time an idle camera's state is kept and the duration of an
    // animated cross-fade.
    static constexpr float kStateLifetime = 0.5f;

private:
    void SelectLevels(const LODGroupData& group, float distance, uint8_t& mask, float& fade, float step) const;

    uint32_t m_ManagerIndex = 0;
    dynamic_array<LODGroupData> m_Groups;
    dynamic_array<uint32_t> m_FreeGroups;
    float m_LODBias = 1.0f;
    uint32_t m_MaximumLODLevel = 0;
    dynamic_array<LODCameraState*> m_CameraStates;
    TransformChangeSystemHandle m_PositionRotationSystem = kInvalidTransformChangeSystem;
    TransformChangeSystemHandle m_ScaleSystem = kInvalidTransformChangeSystem;
};

// The process's manager: null before the LOD module starts and after it shuts
// down.
LODSelectionManager* GetLODSelectionManager();
void CreateLODSelectionManager();
void DestroyLODSelectionManager();
