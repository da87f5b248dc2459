/*
 * Sets up and steers a full-body solve for a biped with five chains and nine effectors.
 * SetToReferences fills chains, effectors, constraints and mappings from a bone set, and
 * CheckValid confirms the layout. In a solve, ReadPose copies targets and lets the hands pull the
 * body, then ApplyBendConstraints and WritePose follow; each does its own part before calling the
 * base step. A fixed order ties the arrays together: limbs 0 to 3 are left arm, right arm, left
 * leg and right leg, and the accessors compute array positions from it.
 */
#include "App/Posing/FullBody/FullBodySolver.h"

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/Object.h"

void managed::ClassOf<Posing::EffectorKind>::Describe(ClassBuilder<Posing::EffectorKind>& d)
{
    // The values 0 to 8 serve directly as indices into the nine effectors.
    d.Name(Posing::kPosingNamespace, "EffectorKind", Posing::kAppAssembly).Defines(0, 8);
}
MANAGED_ENUM_DEFINE(Posing::EffectorKind)

namespace Posing
{
using managed::Ref;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

namespace
{
// Chain 0 is the body, chains 1 to 4 are the limbs.
constexpr int32_t kBipedChainCount = 5;
// Index 0 is the body, 1 to 4 are the limb starts and 5 to 8 the limb ends, both in limb order.
constexpr int32_t kBipedEffectorCount = 9;
constexpr int32_t kBipedLimbCount = 4;

// Builds a new array in list order. A null bone keeps its place as an empty entry, and an empty
// list gives an array of length 0, not null.
Ref<TransformArray> BipedBones(std::initializer_list<Transform*> bones)
{
    Ref<TransformArray> array = managed::NewArray<Ref<Transform>>(static_cast<int32_t>(bones.size()));
    int32_t i = 0;
    for (Transform* bone : bones)
        (*array)[i++] = bone;
    return array;
}

// Compares with the engine's own equality instead of raw pointers. A set without a spine array
// holds no bone.
bool BipedSpineHolds(BipedBoneSet& set, Transform* bone)
{
    if (!set.spine)
        return false;
    for (const Ref<Transform>& spineBone : *set.spine)
        if (VeltoEngine::Object::op_Equality(spineBone.Get(), bone))
            return true;
    return false;
}

// The bone above an arm that its mapping swings: the upper arm's parent,
// unless that is a spine bone (the spine mapping turns those).
Ref<Transform> BipedArmParent(BipedBoneSet& set, Transform* upperArm)
{
    if (!IsPresent(upperArm))
        return nullptr;
    Ref<Transform> parent = upperArm->get_parent();
    if (BipedSpineHolds(set, parent.Get()))
        return nullptr;
    return parent;
}

int32_t BipedKindIndex(EffectorKind kind)
{
    return static_cast<int32_t>(kind);
}
} // namespace

void LimbOrientation::Describe(managed::ClassBuilder<LimbOrientation>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "LimbOrientation", kAppAssembly).Serializable();
    d.Field("upperAxis", &LimbOrientation::upperAxis, kFieldPublic);
    d.Field("lowerAxis", &LimbOrientation::lowerAxis, kFieldPublic);
    d.Field("lastAxis", &LimbOrientation::lastAxis, kFieldPublic);
}
MANAGED_CLASS_DEFINE(LimbOrientation)

void LimbOrientations::Describe(managed::ClassBuilder<LimbOrientations>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "LimbOrientations", kAppAssembly).Flags(kTypeSealed).Serializable();
    d.Field("leftArm", &LimbOrientations::leftArm, kFieldPublic);
    d.Field("rightArm", &LimbOrientations::rightArm, kFieldPublic);
    d.Field("leftLeg", &LimbOrientations::leftLeg, kFieldPublic);
    d.Field("rightLeg", &LimbOrientations::rightLeg, kFieldPublic);
}
MANAGED_CLASS_DEFINE(LimbOrientations)

void FullBodySolver::Describe(managed::ClassBuilder<FullBodySolver>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "FullBodySolver", kAppAssembly).Flags(kTypeSealed).Serializable().Implements<IEffectorLookup>();
    d.Field("rootNode", &FullBodySolver::rootNode, kFieldPublic);
    d.Field("torsoStiffness", &FullBodySolver::torsoStiffness, kFieldPublic);
    d.Field("verticalBodyPull", &FullBodySolver::verticalBodyPull, kFieldPublic);
    d.Field("horizontalBodyPull", &FullBodySolver::horizontalBodyPull, kFieldPublic);
    // Worked out by ApplyBendConstraints and used by WritePose, so there is nothing to store.
    d.Field("bodyShift", &FullBodySolver::bodyShift, kFieldPrivate | kFieldNotSerialized);
    d.Method<&FullBodySolver::SetToReferences>("SetToReferences").Params({"references", "rootNode"});
    d.Method<&FullBodySolver::DetectRootNode>("DetectRootNode", kMethodPublic | kMethodStatic).Params({"references"});
    d.Method<&FullBodySolver::CheckValid>("CheckValid", kMethodPublic | kMethodVirtual).Params({"log"});
    d.Method<&FullBodySolver::ReadPose>("ReadPose", kMethodPublic | kMethodVirtual);
    d.Method<&FullBodySolver::ApplyBendConstraints>("ApplyBendConstraints", kMethodPublic | kMethodVirtual);
    d.Method<&FullBodySolver::WritePose>("WritePose", kMethodPublic | kMethodVirtual);
    d.Method<Ref<FullBodyEffector>(EffectorKind), &FullBodySolver::GetEffector>("GetEffector").Params({"kind"});
    d.Property<&FullBodySolver::get_BodyEffector>("BodyEffector");
    d.Property<&FullBodySolver::get_LimbStartEffector1>("LimbStartEffector1");
    d.Property<&FullBodySolver::get_LimbStartEffector2>("LimbStartEffector2");
    d.Property<&FullBodySolver::get_LimbStartEffector3>("LimbStartEffector3");
    d.Property<&FullBodySolver::get_LimbStartEffector4>("LimbStartEffector4");
    d.Property<&FullBodySolver::get_LimbEndEffector1>("LimbEndEffector1");
    d.Property<&FullBodySolver::get_LimbEndEffector2>("LimbEndEffector2");
    d.Property<&FullBodySolver::get_LimbEndEffector3>("LimbEndEffector3");
    d.Property<&FullBodySolver::get_LimbEndEffector4>("LimbEndEffector4");
    d.Method<&FullBodySolver::GetChainOfEffector>("GetChainOfEffector").Params({"kind"});
    d.Method<&FullBodySolver::GetChainOfLimb>("GetChainOfLimb").Params({"limb"});
    d.Method<&FullBodySolver::GetBendConstraintOfLimb>("GetBendConstraintOfLimb").Params({"limb"});
    d.Method<&FullBodySolver::GetLimbEndEffector>("GetLimbEndEffector").Params({"limb"});
    d.Method<&FullBodySolver::GetLimbMapping>("GetLimbMapping").Params({"limb"});
    d.Method<&FullBodySolver::GetLimbMappingOfEffector>("GetLimbMappingOfEffector").Params({"kind"});
    d.Property<&FullBodySolver::get_LeftArmChain>("LeftArmChain");
    d.Property<&FullBodySolver::get_RightArmChain>("RightArmChain");
    d.Property<&FullBodySolver::get_LeftLegChain>("LeftLegChain");
    d.Property<&FullBodySolver::get_RightLegChain>("RightLegChain");
    d.Property<&FullBodySolver::get_LeftArmMapping>("LeftArmMapping");
    d.Property<&FullBodySolver::get_RightArmMapping>("RightArmMapping");
    d.Property<&FullBodySolver::get_LeftLegMapping>("LeftLegMapping");
    d.Property<&FullBodySolver::get_RightLegMapping>("RightLegMapping");
    d.Property<&FullBodySolver::get_SpineMapping>("SpineMapping");
    d.Property<&FullBodySolver::get_HeadMapping>("HeadMapping");
    d.Property<&FullBodySolver::get_FirstBoneMapping>("FirstBoneMapping");
    d.Method<&FullBodySolver::SetEffectorWeights>("SetEffectorWeights").Params({"kind", "positionWeight", "rotationWeight"});
    d.Method<&FullBodySolver::SetLimbChainWeights>("SetLimbChainWeights").Params({"limb", "pullWeight", "reachStrength"});
    d.Method<&FullBodySolver::SetLimbOrientations>("SetLimbOrientations").Params({"orientations"});
    d.Method<&FullBodySolver::SetLimbOrientation>("SetLimbOrientation").Params({"limb", "orientation"});
    d.Method<&FullBodySolver::GetBodyPull>("GetBodyPull");
    d.Method<&FullBodySolver::GetHandPull>("GetHandPull", kMethodPublic | kMethodStatic).Params({"hand", "arm", "offset"});
    d.Method<&FullBodySolver::PullBody>("PullBody", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(FullBodySolver)

FullBodySolver::FullBodySolver() = default;

// Can be called again on a solver already set up: chains, effectors and limb mappings are kept
// where the array lengths fit, and their bones are reassigned. The body chain's distance
// constraints are made new each time.
void FullBodySolver::SetToReferences(BipedBoneSet* references, Transform* givenRootNode)
{
    BipedBoneSet& set = *Ref<BipedBoneSet>(references);
    root = set.root;
    // Settled before the chains, because the body chain, the body effector and the limb-end planes
    // all use it. Detection can return null; the field is then empty and CheckValid refuses the
    // solver.
    rootNode = IsPresent(givenRootNode) ? Ref<Transform>(givenRootNode) : DetectRootNode(references);

    // Only an array of the wrong length is replaced, which drops the settings of its chains. In
    // one that fits, just the empty slots are filled.
    if (!chains || chains->GetLength() != kBipedChainCount)
        chains = managed::NewArray<Ref<BodyChain>>(kBipedChainCount);
    for (Ref<BodyChain>& chain : *chains)
        if (!chain)
            chain = managed::New<BodyChain>();
    BodyChain& body = ChainAt(0);
    body.pinWeight = 0.0f;
    // The root node is the body chain's one bone; CheckValid insists on exactly one node here.
    body.SetBones(BipedBones({rootNode.Get()}).Get());
    body.childIndices = managed::NewArray<int32_t>(4);
    // Gives 1, 2, 3 and 4, the indices of the limb chains.
    for (int32_t i = 0; i < 4; ++i)
        (*body.childIndices)[i] = i + 1;
    // Three bones each, from limb start to limb end. The limb accessors count on this order of
    // chains.
    ChainAt(1).SetBones(BipedBones({set.leftUpperArm.Get(), set.leftLowerArm.Get(), set.leftHand.Get()}).Get());
    ChainAt(2).SetBones(BipedBones({set.rightUpperArm.Get(), set.rightLowerArm.Get(), set.rightHand.Get()}).Get());
    ChainAt(3).SetBones(BipedBones({set.leftUpperLeg.Get(), set.leftLowerLeg.Get(), set.leftFoot.Get()}).Get());
    ChainAt(4).SetBones(BipedBones({set.rightUpperLeg.Get(), set.rightLowerLeg.Get(), set.rightFoot.Get()}).Get());

    if (!effectors || effectors->GetLength() != kBipedEffectorCount)
    {
        effectors = managed::NewArray<Ref<FullBodyEffector>>(kBipedEffectorCount);
    }
    for (Ref<FullBodyEffector>& effector : *effectors)
        if (!effector)
            effector = managed::New<FullBodyEffector>();
    struct KindBones
    {
        Transform* bone;
        Transform* plane1;
        Transform* plane2;
    };
    // Rows follow the EffectorKind values. In rows 5 to 8 the first plane bone is the limb's own
    // start and the second the opposite one, so a hand or foot is carried relative to its own
    // shoulder or hip.
    const KindBones kinds[kBipedEffectorCount] = {
        {rootNode.Get(), nullptr, nullptr},
        {set.leftUpperArm.Get(), nullptr, nullptr},
        {set.rightUpperArm.Get(), nullptr, nullptr},
        {set.leftUpperLeg.Get(), nullptr, nullptr},
        {set.rightUpperLeg.Get(), nullptr, nullptr},
        {set.leftHand.Get(), set.leftUpperArm.Get(), set.rightUpperArm.Get()},
        {set.rightHand.Get(), set.rightUpperArm.Get(), set.leftUpperArm.Get()},
        {set.leftFoot.Get(), set.leftUpperLeg.Get(), set.rightUpperLeg.Get()},
        {set.rightFoot.Get(), set.rightUpperLeg.Get(), set.leftUpperLeg.Get()},
    };
    for (int32_t i = 0; i < kBipedEffectorCount; ++i)
    {
        FullBodyEffector& effector = EffectorAt(i);
        const bool isEnd = i >= 5;
        effector.bone = kinds[i].bone;
        // Only the body effector has children: the two thighs, which move along with it.
        effector.childBones = i == 0 ? BipedBones({set.leftUpperLeg.Get(), set.rightUpperLeg.Get()}) : BipedBones({});
        effector.planeBone1 = kinds[i].plane1;
        effector.planeBone2 = kinds[i].plane2;
        // The root node completes the plane for hands and feet. The other effectors have all three
        // plane bones cleared, which makes Initiate treat them as ordinary ones.
        effector.planeBone3 = isEnd ? rootNode.Get() : nullptr;
    }

    // The two diagonals, from shoulder to opposite hip, must stay first: ReadPose writes the
    // torso's give into entries 0 and 1 only. The other two span the shoulders and the hips.
    body.distanceConstraints = managed::NewArray<Ref<ChainDistanceConstraint>>(4);
    (*body.distanceConstraints)[0] = managed::New<ChainDistanceConstraint>(set.leftUpperArm.Get(), set.rightUpperLeg.Get(), 0.0f, 1.0f);
    (*body.distanceConstraints)[1] = managed::New<ChainDistanceConstraint>(set.rightUpperArm.Get(), set.leftUpperLeg.Get(), 0.0f, 1.0f);
    (*body.distanceConstraints)[2] = managed::New<ChainDistanceConstraint>(set.leftUpperArm.Get(), set.rightUpperArm.Get(), 0.0f, 0.0f);
    (*body.distanceConstraints)[3] = managed::New<ChainDistanceConstraint>(set.leftUpperLeg.Get(), set.rightUpperLeg.Get(), 0.0f, 0.0f);

    // The pelvis goes in front, so three spine bones give four entries. WritePose relies on entry
    // 0 when it shifts the figure.
    const int32_t spineCount = set.spine ? set.spine->GetLength() : 0;
    Ref<TransformArray> spineBones = managed::NewArray<Ref<Transform>>(spineCount + 1);
    (*spineBones)[0] = set.pelvis;
    for (int32_t i = 0; i < spineCount; ++i)
        (*spineBones)[i + 1] = (*set.spine)[i];
    if (!spineMapping)
        spineMapping = managed::New<SpineMapping>();
    spineMapping->SetBones(spineBones.Get(), set.leftUpperArm.Get(), set.rightUpperArm.Get(), set.leftUpperLeg.Get(), set.rightUpperLeg.Get());

    // The head is optional: without one the array is empty and get_FirstBoneMapping returns null.
    const int32_t headMappings = IsPresent(set.head.Get()) ? 1 : 0;
    if (!boneMappings || boneMappings->GetLength() != headMappings)
    {
        boneMappings = managed::NewArray<Ref<BoneMapping>>(headMappings);
        for (Ref<BoneMapping>& mapping : *boneMappings)
        {
            mapping = managed::New<BoneMapping>();
            // Set on new mappings only, so a weight tuned later survives another set-up with a
            // head.
            mapping->maintainRotationWeight = 0.0f;
        }
    }
    if (boneMappings->GetLength() > 0)
    {
        Ref<BoneMapping>& head = (*boneMappings)[0];
        if (!head)
        {
            head = managed::New<BoneMapping>();
            head->maintainRotationWeight = 0.0f;
        }
        head->bone = set.head;
    }

    if (!limbMappings || limbMappings->GetLength() != kBipedLimbCount)
    {
        limbMappings = managed::NewArray<Ref<LimbMapping>>(kBipedLimbCount);
        for (int32_t i = 0; i < kBipedLimbCount; ++i)
        {
            (*limbMappings)[i] = managed::New<LimbMapping>();
            // Entries 2 and 3 are the legs. A new array starts them with a weight of 1, while the
            // arms keep the default; an array that already fits keeps its weights.
            if (i >= 2)
                (*limbMappings)[i]->maintainRotationWeight = 1.0f;
        }
    }
    for (Ref<LimbMapping>& mapping : *limbMappings)
        if (!mapping)
            mapping = managed::New<LimbMapping>();
    (*limbMappings)[0]->SetBones(set.leftUpperArm.Get(), set.leftLowerArm.Get(), set.leftHand.Get(),
                                 BipedArmParent(set, set.leftUpperArm.Get()).Get());
    (*limbMappings)[1]->SetBones(set.rightUpperArm.Get(), set.rightLowerArm.Get(), set.rightHand.Get(),
                                 BipedArmParent(set, set.rightUpperArm.Get()).Get());
    (*limbMappings)[2]->SetBones(set.leftUpperLeg.Get(), set.leftLowerLeg.Get(), set.leftFoot.Get(), nullptr);
    (*limbMappings)[3]->SetBones(set.rightUpperLeg.Get(), set.rightLowerLeg.Get(), set.rightFoot.Get(), nullptr);

    // Outside play only the assignments above are made. Initialize comes last so that it finds the
    // finished layout.
    if (VeltoEngine::Application::get_isPlaying())
        Initialize(set.root.Get());
}

// Picks the last spine bone, in array order, that lies above the hips but below the midpoint to
// the shoulders. The first spine bone is the fallback when no later one qualifies.
Ref<Transform> FullBodySolver::DetectRootNode(BipedBoneSet* references)
{
    BipedBoneSet& set = *Ref<BipedBoneSet>(references);
    // The limb positions below are read without further checks, so an incomplete set stops here.
    if (!set.IsComplete())
        return nullptr;
    const int32_t count = set.spine ? set.spine->GetLength() : 0;
    if (count == 0)
        return nullptr;
    // A single spine bone leaves no choice, wherever it sits.
    if (count == 1)
        return (*set.spine)[0];
    const Vector3 hips = Vector3::Lerp(set.leftUpperLeg->get_position(), set.rightUpperLeg->get_position(), 0.5f);
    const Vector3 shoulders = Vector3::Lerp(set.leftUpperArm->get_position(), set.rightUpperArm->get_position(), 0.5f);
    const Vector3 axis = shoulders - hips;
    const float length = Vector3::Magnitude(axis);
    int32_t index = 0;
    // Example with hips at height 1.0 and shoulders at 1.5: spine bones at 1.1, 1.2 and 1.4 lie at
    // 0.2, 0.4 and 0.8 of the way, so index ends at 1, the bone at 1.2. Bone 0 is not tested,
    // being the default already.
    for (int32_t i = 1; i < count; ++i)
    {
        const Vector3 projected = Vector3::Project((*set.spine)[i]->get_position() - hips, axis);
        // The positive dot product rejects bones below the hips along the torso axis. The length
        // ratio has no sign and would accept them.
        if (Vector3::Dot(Vector3::Normalize(projected), Vector3::Normalize(axis)) > 0.0f && Vector3::Magnitude(projected) / length < 0.5f)
            index = i;
    }
    return (*set.spine)[index];
}

bool FullBodySolver::CheckValid(bool log)
{
    // Before the parts' checks: without a root node the body chain has no
    // bone, and its own warning would hide what is missing.
    if (!IsPresent(rootNode.Get()))
    {
        if (log)
            LogWarningText(KitTexts::kFullBodyMissingRootNode);
        return false;
    }
    if (!FullBodySolverBase::CheckValid(log))
        return false;
    // Evaluation stops at the first failure, so chain 0 is looked at only once the counts are
    // right.
    bool biped = ChainCount() == kBipedChainCount && EffectorCount() == kBipedEffectorCount && limbMappings &&
                 limbMappings->GetLength() == kBipedLimbCount && ChainAt(0).nodes->GetLength() == 1;
    // Testing biped in the loop condition also keeps the loop from indexing chains when the counts
    // above were wrong.
    for (int32_t c = 1; biped && c < kBipedChainCount; ++c)
        biped = ChainAt(c).nodes->GetLength() == 3;
    if (!biped)
    {
        if (log)
            LogWarningText(KitTexts::kFullBodyNotBiped);
        return false;
    }
    return true;
}

// Gives null for an index outside the present chains instead of reading past the array.
Ref<BodyChain> FullBodySolver::ChainOrNull(int32_t index)
{
    if (index < 0 || index >= ChainCount())
        return nullptr;
    return (*chains)[index];
}

Ref<FullBodyEffector> FullBodySolver::GetEffector(EffectorKind kind)
{
    // An enum variable can hold any integer, so the index is checked against the array as it
    // stands.
    const int32_t index = BipedKindIndex(kind);
    if (index < 0 || index >= EffectorCount())
        return nullptr;
    return (*effectors)[index];
}

Ref<BodyChain> FullBodySolver::GetChainOfEffector(EffectorKind kind)
{
    const int32_t index = BipedKindIndex(kind);
    if (index < 0 || index >= kBipedEffectorCount)
        return nullptr;
    // Start and end effector of a limb share its chain: 1 and 5 both give chain 1, 4 and 8 both
    // give chain 4. The body, 0, gives chain 0.
    return ChainOrNull(index == 0 ? 0 : (index - 1) % 4 + 1);
}

Ref<BodyChain> FullBodySolver::GetChainOfLimb(int32_t limb)
{
    if (limb < 0 || limb >= kBipedLimbCount)
        return nullptr;
    // Chain 0 is the body, hence the shift by one.
    return ChainOrNull(limb + 1);
}

Ref<LimbBendConstraint> FullBodySolver::GetBendConstraintOfLimb(int32_t limb)
{
    Ref<BodyChain> chain = GetChainOfLimb(limb);
    return chain ? chain->bendConstraint : nullptr;
}

Ref<FullBodyEffector> FullBodySolver::GetLimbEndEffector(int32_t limb)
{
    if (limb < 0 || limb >= kBipedLimbCount)
        return nullptr;
    // Limb ends begin at index 5, so limb 2, the left leg, gives effector 7, the left foot.
    return GetEffector(static_cast<EffectorKind>(limb + 5));
}

Ref<LimbMapping> FullBodySolver::GetLimbMapping(int32_t limb)
{
    if (limb < 0 || limb >= kBipedLimbCount || !limbMappings || limb >= limbMappings->GetLength())
        return nullptr;
    return (*limbMappings)[limb];
}

Ref<LimbMapping> FullBodySolver::GetLimbMappingOfEffector(EffectorKind kind)
{
    const int32_t index = BipedKindIndex(kind);
    // Starts at 1 because the body effector belongs to no limb.
    if (index < 1 || index >= kBipedEffectorCount)
        return nullptr;
    // Kind 6, the right hand, gives 5 % 4 = 1, the right arm.
    return GetLimbMapping((index - 1) % 4);
}

Ref<BoneMapping> FullBodySolver::get_FirstBoneMapping()
{
    if (!boneMappings || boneMappings->GetLength() == 0)
        return nullptr;
    return (*boneMappings)[0];
}

void FullBodySolver::SetEffectorWeights(EffectorKind kind, float positionWeight, float rotationWeight)
{
    Ref<FullBodyEffector> effector = GetEffector(kind);
    effector->positionWeight = ClampWeight(positionWeight);
    effector->rotationWeight = ClampWeight(rotationWeight);
}

// Unlike the effector weights, these two are stored as given, without clamping.
void FullBodySolver::SetLimbChainWeights(int32_t limb, float pullWeight, float reachStrength)
{
    Ref<BodyChain> chain = GetChainOfLimb(limb);
    chain->pullWeight = pullWeight;
    chain->reachStrength = reachStrength;
}

void FullBodySolver::SetLimbOrientations(LimbOrientations* orientations)
{
    const Ref<LimbOrientations> given(orientations);
    SetLimbOrientation(0, given->leftArm);
    SetLimbOrientation(1, given->rightArm);
    SetLimbOrientation(2, given->leftLeg);
    SetLimbOrientation(3, given->rightLeg);
}

void FullBodySolver::SetLimbOrientation(int32_t limb, LimbOrientation orientation)
{
    Ref<LimbBendConstraint> bend = GetBendConstraintOfLimb(limb);
    Ref<LimbMapping> mapping = GetLimbMapping(limb);
    Vector3 upper = orientation.upperAxis;
    Vector3 lower = orientation.lowerAxis;
    Vector3 last = orientation.lastAxis;
    // Limbs 0 and 1, the arms, take the axes reversed: (0, 0, 1) is applied as (0, 0, -1). The
    // legs take them as given.
    if (limb < 2)
    {
        upper = -upper;
        lower = -lower;
        last = -last;
    }
    // The bend constraint and the mapping have to agree on the axes, so both are set from the same
    // values; the mapping takes none for the last bone.
    bend->SetLimbOrientation(upper, lower, last);
    mapping->SetLimbOrientation(upper, lower);
}

// Measures how far the hand's target lies beyond the straightened arm. The offset moves the
// shoulder first, which lets one hand account for the pull of the other.
Vector3 FullBodySolver::GetHandPull(FullBodyEffector* hand, BodyChain* arm, Vector3 offset)
{
    const Ref<FullBodyEffector> effector(hand);
    const Ref<BodyChain> chain(arm);
    const Vector3 start = (*chain->nodes)[0]->transform->get_position() + offset;
    const Vector3 toTarget = effector->position - start;
    const float distance = Vector3::Magnitude(toTarget);
    // The first two nodes carry the lengths of the upper and the lower arm.
    const float reach = (*chain->nodes)[0]->length + (*chain->nodes)[1]->length;
    // At or within reach nothing pulls (also a target on the shoulder of an
    // arm of no length, which would divide zero by zero).
    if (distance <= reach)
        return Vector3::get_zero();
    // A target 0.8 away with a reach of 0.6 gives a vector of length 0.2 toward the target.
    return toTarget / distance * (distance - reach);
}

Vector3 FullBodySolver::GetBodyPull()
{
    FullBodyEffector& left = *GetEffector(EffectorKind::LeftHand);
    FullBodyEffector& right = *GetEffector(EffectorKind::RightHand);
    const Vector3 a = GetHandPull(&left, ChainOrNull(1).Get(), Vector3::get_zero()) * ClampWeight(left.positionWeight);
    // The left hand's weighted pull is the offset here, so the right hand adds only what is still
    // out of reach after it. With both targets 0.2 too far in the same direction and both weights
    // 1, the sum is 0.2, not 0.4.
    const Vector3 b = GetHandPull(&right, ChainOrNull(2).Get(), a) * ClampWeight(right.positionWeight);
    return a + b;
}

void FullBodySolver::PullBody()
{
    // Without iterations the body is not pulled, and with both factors at zero there is nothing to
    // add.
    if (iterations < 1 || (verticalBodyPull == 0.0f && horizontalBodyPull == 0.0f))
        return;
    const Vector3 pull = GetBodyPull();
    Vector3 up = root->get_up();
    Vector3 vertical = Vector3::get_zero();
    if (verticalBodyPull != 0.0f)
        vertical = Vector3::Project(pull, up) * verticalBodyPull;
    Vector3 horizontal = Vector3::get_zero();
    if (horizontalBodyPull != 0.0f)
    {
        Vector3 across = pull;
        // Turns across into a unit vector perpendicular to up. With up along y, a pull of (0.3,
        // 0.1, 0) splits into (0, 0.1, 0) and (0.3, 0, 0), each scaled by its own factor.
        Vector3::OrthoNormalize(up, across);
        horizontal = Vector3::Project(pull, across) * horizontalBodyPull;
    }
    FullBodyEffector& body = *GetEffector(EffectorKind::Body);
    // Added to the offset already there, so a body offset set by the caller stays in effect.
    body.positionOffset = body.positionOffset + (vertical + horizontal);
}

void FullBodySolver::ReadPose()
{
    // Targets first: PullBody measures to the hands' positions, which would otherwise still be the
    // old ones.
    for (int32_t i = 0; i < EffectorCount(); ++i)
        EffectorAt(i).CopyTarget();
    PullBody();
    // A stiffness of 1 leaves no give, 0.25 leaves 0.75; the clamp covers stiffness values outside
    // 0 to 1.
    const float give = ClampWeight(1.0f - torsoStiffness);
    BodyChain& body = ChainAt(0);
    // Reaches the two torso diagonals only, and copes with a body chain that has no constraints or
    // fewer than two.
    for (int32_t i = 0; i < 2 && body.distanceConstraints && i < body.distanceConstraints->GetLength(); ++i)
        (*body.distanceConstraints)[i]->compressElasticity = give;
    // Comes last, so the body's offset and the elasticity are in place when the base step runs.
    FullBodySolverBase::ReadPose();
}

void FullBodySolver::ApplyBendConstraints()
{
    // With no iterations the body effector is applied as one plain shift. At positionWeight 0 this
    // is just its offset.
    if (iterations <= 0)
    {
        FullBodyEffector& body = *GetEffector(EffectorKind::Body);
        const Vector3 toTarget = body.position - (body.bone->get_position() + body.positionOffset);
        bodyShift = Vector3::Lerp(body.positionOffset, toTarget, body.positionWeight);
        // The body and the four limb starts move together; the hands and feet, 5 to 8, are not
        // touched here.
        for (int32_t i = 0; i < 5; ++i)
        {
            IkNode& node = *EffectorAt(i).get_Node();
            node.workPosition = node.workPosition + bodyShift;
        }
    }
    else
    {
        // Limb i has chain i + 1 and end effector i + 5. The plane's turn, left there by the
        // effector's Update, must reach the bend constraint before the base step below.
        for (int32_t i = 0; i < kBipedLimbCount; ++i)
            ChainAt(i + 1).bendConstraint->rotationOffset = EffectorAt(i + 5).planeRotationOffset;
    }
    FullBodySolverBase::ApplyBendConstraints();
}

void FullBodySolver::WritePose()
{
    // Also for a negative count, which the bend step treats as none.
    if (iterations <= 0)
    {
        // Moves the actual bone by the shift that ApplyBendConstraints worked out under the same
        // condition, so that step has to run first.
        Transform& pelvis = *(*spineMapping->spineBones)[0];
        pelvis.set_position(pelvis.get_position() + bodyShift);
    }
    FullBodySolverBase::WritePose();
}
} // namespace Posing
