#pragma once

#include <cstdint>

#include "App/Manipulation/Controllers/PartDragController.h"
#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/ClassLibrary/Stack.h"

namespace Manipulation
{
using GameObjectList = managed::Collections::Generic::List<managed::Ref<VeltoEngine::GameObject>>;
using ChainPositionArray = managed::Array<VeltoEngine::Vector3>;

// Moves a part freely with the finger and takes its dependants along: a
// chain of five objects trailing at falling shares of each step, followers
// A and B taking the part's motion and C and D the partner's (vertically
// only while their reference stands above its floor), and four segment
// followers. The figure rig takes the joints after every step; one undo
// step puts everything back.
class PartDragController06 final : public PartDragController
{
    MANAGED_CLASS(PartDragController06, PartDragController)

public:
    static constexpr float kRingGain = 10.0f;
    static constexpr int32_t kChainLength = 5;
    // The first chain object's share of the part's step, and how much less
    // each next one takes.
    static constexpr float kFirstChainShare = 0.7f;
    static constexpr float kChainShareDrop = 0.2f;
    // A reference part at or below its floor passes no vertical motion on;
    // parts named with the low-floor keyword stand on the higher one.
    static constexpr float kKeywordFloor = -1.843f;
    static constexpr float kFloor = -2.153f;
    // A follower sinks by this share of its reference's motion towards +x.
    static constexpr float kSidewaysSink = -0.3f;

    PartDragController06();

    void PressBegan();
    void BeginDragAt(float x, float y);
    void PressMoved();
    void DragTo(float x, float y);
    void EndDrag();
    void OnFrameChanged() override;
    void Undo() override;

    managed::Ref<PositionStack> undoPartPositions;
    managed::Ref<PositionStack> undoFollowerAPositions;
    managed::Ref<PositionStack> undoChainPositions;
    managed::Ref<PositionStack> undoFollowerBPositions;
    managed::Ref<PositionStack> undoFollowerCPositions;
    managed::Ref<PositionStack> undoFollowerDPositions;
    managed::Ref<PositionStack> undoSegment1Positions;
    managed::Ref<PositionStack> undoSegment2Positions;
    managed::Ref<PositionStack> undoSegment3Positions;
    managed::Ref<PositionStack> undoSegment4Positions;
    managed::Ref<RotationStack> undoOwnRotations;
    managed::Ref<RotationStack> undoPartnerRotations;
    VeltoEngine::Vector3 startPartPosition{0.0f, 0.0f, 0.0f};
    managed::Ref<ChainPositionArray> startChainPositions;
    VeltoEngine::Vector3 startFollowerAPosition{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 startFollowerBPosition{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 startFollowerCPosition{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 startFollowerDPosition{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 lastPartPosition{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 lastPartnerPosition{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 startSegment1Position{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 startSegment2Position{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 startSegment3Position{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 startSegment4Position{0.0f, 0.0f, 0.0f};
    VeltoEngine::Quaternion startOwnRotation{0.0f, 0.0f, 0.0f, 1.0f};
    VeltoEngine::Quaternion startPartnerRotation{0.0f, 0.0f, 0.0f, 1.0f};
    managed::Ref<VeltoEngine::GameObject> part;
    managed::Ref<VeltoEngine::GameObject> partner;
    managed::Ref<GameObjectList> chain;
    managed::Ref<VeltoEngine::GameObject> followerA;
    managed::Ref<VeltoEngine::GameObject> followerB;
    managed::Ref<VeltoEngine::GameObject> followerC;
    managed::Ref<VeltoEngine::GameObject> followerD;
    managed::Ref<VeltoEngine::GameObject> segmentFollower1;
    managed::Ref<VeltoEngine::GameObject> segmentFollower2;
    managed::Ref<VeltoEngine::GameObject> segmentFollower3;
    managed::Ref<VeltoEngine::GameObject> segmentFollower4;
    managed::Ref<VeltoEngine::GameObject> rigObject;
    VeltoEngine::Vector3 stepDirection{0.0f, 0.0f, 0.0f};
    float stepX = 0.0f;
    float stepZ = 0.0f;
    float stepY = 0.0f;

private:
    void Start();
    void OnDisable();
    // The press after the touch test, with the touch point.
    void BeginAt(float x, float y);
    // The step after its gate, with the touch point.
    void StepTo(float x, float y);
    void CaptureRig();
    // The chain holds the five objects its snapshot has room for.
    bool ChainIsWhole();
    void FollowSegment(const managed::Ref<VeltoEngine::GameObject>& holder);
    // The follower takes the reference's step (stepX, stepY, stepZ).
    void FollowHeight(const managed::Ref<VeltoEngine::GameObject>& follower, const managed::Ref<VeltoEngine::GameObject>& reference);
    void TakeStarts();
    // The edit test and recording: when the part left its start, every
    // start value goes on its stack and one undo step is recorded.
    bool RecordIfMoved();
};
} // namespace Manipulation
