/*
 * Runs a pose update over arrays shared by all steps: chains hold the nodes, effectors pull on
 * them, and mappings carry the result to bones. OnUpdate drops updates with no weight or
 * non-finite goals, then calls ReadPose, Solve and WritePose, raising the handlers in between.
 * Solve recurses from chain 0 through child indices, so it relies on the loop-free tree that
 * CheckValid tests for. An iterations value of 0 or less leaves out the iteration loop and the
 * spine and bone mappings, while the bend step and the limb mappings still run.
 */
#include "App/Posing/FullBody/FullBodySolverBase.h"

#include <vector>

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Object.h"

namespace Posing
{
using managed::Ref;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

// Registers the fields and methods with the managed runtime under their names as strings. The
// private helpers are left out, and the protected OnInitialize and OnUpdate are registered with
// kMethodFamily instead of kMethodPublic.
void FullBodySolverBase::Describe(managed::ClassBuilder<FullBodySolverBase>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "FullBodySolverBase", kAppAssembly).Serializable().Implements<IBodyChainLookup>();
    d.Field("iterations", &FullBodySolverBase::iterations, kFieldPublic);
    d.Field("chains", &FullBodySolverBase::chains, kFieldPublic);
    d.Field("effectors", &FullBodySolverBase::effectors, kFieldPublic);
    d.Field("spineMapping", &FullBodySolverBase::spineMapping, kFieldPublic);
    d.Field("boneMappings", &FullBodySolverBase::boneMappings, kFieldPublic);
    d.Field("limbMappings", &FullBodySolverBase::limbMappings, kFieldPublic);
    // The six handlers are flagged as not serialized, unlike the settings above, so subscriptions
    // have to be made again at run time.
    d.Field("beforeRead", &FullBodySolverBase::beforeRead, kFieldPublic | kFieldNotSerialized);
    d.Field("beforeSolve", &FullBodySolverBase::beforeSolve, kFieldPublic | kFieldNotSerialized);
    d.Field("beforeIteration", &FullBodySolverBase::beforeIteration, kFieldPublic | kFieldNotSerialized);
    d.Field("afterIteration", &FullBodySolverBase::afterIteration, kFieldPublic | kFieldNotSerialized);
    d.Field("beforeBend", &FullBodySolverBase::beforeBend, kFieldPublic | kFieldNotSerialized);
    d.Field("beforeWrite", &FullBodySolverBase::beforeWrite, kFieldPublic | kFieldNotSerialized);
    d.Method<&FullBodySolverBase::CheckValid>("CheckValid", kMethodPublic | kMethodVirtual).Params({"log"});
    d.Method<&FullBodySolverBase::CollectPoints>("CollectPoints", kMethodPublic | kMethodVirtual);
    d.Method<&FullBodySolverBase::FindPoint>("FindPoint", kMethodPublic | kMethodVirtual).Params({"transform"});
    d.Method<&FullBodySolverBase::FixTransforms>("FixTransforms", kMethodPublic | kMethodVirtual);
    d.Method<&FullBodySolverBase::StoreDefaultLocalState>("StoreDefaultLocalState", kMethodPublic | kMethodVirtual);
    d.Method<&FullBodySolverBase::OnInitialize>("OnInitialize", kMethodFamily | kMethodVirtual);
    d.Method<&FullBodySolverBase::OnUpdate>("OnUpdate", kMethodFamily | kMethodVirtual);
    d.Method<&FullBodySolverBase::ReadPose>("ReadPose", kMethodPublic | kMethodVirtual);
    d.Method<&FullBodySolverBase::Solve>("Solve", kMethodPublic | kMethodVirtual);
    d.Method<&FullBodySolverBase::ApplyBendConstraints>("ApplyBendConstraints", kMethodPublic | kMethodVirtual);
    d.Method<&FullBodySolverBase::WritePose>("WritePose", kMethodPublic | kMethodVirtual);
    d.Method<Ref<FullBodyEffector>(Transform*), &FullBodySolverBase::GetEffector>("GetEffector").Params({"bone"});
    d.Method<&FullBodySolverBase::GetChain>("GetChain", kMethodPublic | kMethodVirtual).Params({"bone"});
}
MANAGED_CLASS_DEFINE(FullBodySolverBase)

FullBodySolverBase::FullBodySolverBase()
    : chains(managed::NewArray<Ref<BodyChain>>(0)),
      effectors(managed::NewArray<Ref<FullBodyEffector>>(0)),
      spineMapping(managed::New<SpineMapping>()),
      boneMappings(managed::NewArray<Ref<BoneMapping>>(0)),
      limbMappings(managed::NewArray<Ref<LimbMapping>>(0))
{
    // Starts at full weight; at 0, OnUpdate would leave the pose alone.
    targetWeight = 1.0f;
}

// Walks the array in order, so the lowest index wins when two effectors sit on the same bone.
Ref<FullBodyEffector> FullBodySolverBase::GetEffector(Transform* bone)
{
    for (int32_t i = 0; i < EffectorCount(); ++i)
        if (VeltoEngine::Object::op_Equality(EffectorAt(i).bone.Get(), bone))
            return (*effectors)[i];
    return nullptr;
}

Ref<BodyChain> FullBodySolverBase::GetChain(Transform* bone)
{
    for (int32_t c = 0; c < ChainCount(); ++c)
    {
        BodyChain& chain = ChainAt(c);
        // Searches the nodes chain by chain, so for a bone used by two chains the lower chain
        // index is returned.
        for (const Ref<IkNode>& node : *chain.nodes)
            if (VeltoEngine::Object::op_Equality(node->transform.Get(), bone))
                return (*chains)[c];
    }
    return nullptr;
}

// Gathers the nodes in the order they are first met. Chains with nodes A, B and B, C give A, B, C.
Ref<PointBaseArray> FullBodySolverBase::CollectPoints()
{
    std::vector<IkNode*> collected;
    for (int32_t c = 0; c < ChainCount(); ++c)
        for (const Ref<IkNode>& node : *ChainAt(c).nodes)
        {
            bool seen = false;
            // Compares node objects, not their bones, so two separate nodes on one bone are both
            // kept. The linear search costs quadratic time in the number of nodes.
            for (IkNode* earlier : collected)
                seen = seen || earlier == node.Get();
            if (!seen)
                collected.push_back(node.Get());
        }
    Ref<PointBaseArray> points = managed::NewArray<Ref<IkPointBase>>(static_cast<int32_t>(collected.size()));
    for (size_t i = 0; i < collected.size(); ++i)
        (*points)[static_cast<int32_t>(i)] = collected[i];
    return points;
}

// Uses the same search order as GetChain but returns the node itself, or null when no chain has
// one on the bone.
Ref<IkPointBase> FullBodySolverBase::FindPoint(Transform* bone)
{
    for (int32_t c = 0; c < ChainCount(); ++c)
        for (const Ref<IkNode>& node : *ChainAt(c).nodes)
            if (VeltoEngine::Object::op_Equality(node->transform.Get(), bone))
                return node;
    return nullptr;
}

void FullBodySolverBase::StoreDefaultLocalState()
{
    // The spine mapping is used without a null check here and in the other steps, so it must
    // exist. The two mapping arrays may be null.
    spineMapping->StoreDefaultLocalState();
    if (limbMappings)
        for (const Ref<LimbMapping>& mapping : *limbMappings)
            mapping->StoreDefaultLocalState();
    if (boneMappings)
        for (const Ref<BoneMapping>& mapping : *boneMappings)
            mapping->StoreDefaultLocalState();
}

void FullBodySolverBase::FixTransforms()
{
    spineMapping->FixTransforms();
    if (limbMappings)
        for (const Ref<LimbMapping>& mapping : *limbMappings)
            mapping->FixTransforms();
    if (boneMappings)
        for (const Ref<BoneMapping>& mapping : *boneMappings)
            mapping->FixTransforms();
}

// Stops at the first failure, so at most one problem is found per call. The chains are checked
// before the effectors and mappings, which are given this solver to check against.
bool FullBodySolverBase::CheckValid(bool log)
{
    // Stays null when log is false, and that null is passed on to each check below.
    Ref<IkLogCallback> warning;
    if (log)
        warning = IkLogCallback::Create(static_cast<IkSolverBase*>(this), &IkSolverBase::LogWarning);
    if (!chains)
    {
        IkLog::ReportToCallback(warning.Get(), KitTexts::kFullBodyNoChainArray);
        return false;
    }
    if (chains->GetLength() == 0)
    {
        IkLog::ReportToCallback(warning.Get(), KitTexts::kFullBodyNoChains);
        return false;
    }
    for (const Ref<BodyChain>& chain : *chains)
        if (!chain->CheckValid(warning.Get()))
            return false;
    // Runs after the chains' own checks, since it reads the child indices of each of them.
    if (!ChainTreeIsValid(warning.Get()))
        return false;
    for (int32_t i = 0; i < EffectorCount(); ++i)
        if (!EffectorAt(i).CheckValid(this, warning.Get()))
            return false;
    if (!spineMapping->CheckValid(this, warning.Get()))
        return false;
    if (limbMappings)
        for (const Ref<LimbMapping>& mapping : *limbMappings)
            if (!mapping->CheckValid(this, warning.Get()))
                return false;
    if (boneMappings)
        for (const Ref<BoneMapping>& mapping : *boneMappings)
            if (!mapping->CheckValid(this, warning.Get()))
                return false;
    return true;
}

bool FullBodySolverBase::ChainTreeIsValid(IkLogCallback* warning)
{
    // Range first: the walk below uses each child index directly to index marks and chains.
    const int32_t count = ChainCount();
    for (int32_t c = 0; c < count; ++c)
    {
        const Ref<managed::Array<int32_t>>& children = ChainAt(c).childIndices;
        if (!children)
            continue;
        for (int32_t child : *children)
            if (child < 0 || child >= count)
            {
                IkLog::ReportToCallback(warning, KitTexts::kFullBodyChildOutOfRange);
                return false;
            }
    }
    // Depth first from every chain: a chain met again on the current path
    // closes a loop, which the recursive steps would follow forever.
    enum class Mark
    {
        New,
        OnPath,
        Done
    };
    // New means not reached yet, OnPath means still on the stack, Done means all descendants were
    // walked. Example: if 0 lists 1 and 1 lists 0, the walk marks both OnPath, meets 0 again and
    // fails.
    std::vector<Mark> marks(static_cast<size_t>(count), Mark::New);
    // Each entry pairs a chain with the position of its next child to look at, which replaces
    // recursion.
    std::vector<std::pair<int32_t, int32_t>> stack;
    for (int32_t start = 0; start < count; ++start)
    {
        if (marks[static_cast<size_t>(start)] != Mark::New)
            continue;
        marks[static_cast<size_t>(start)] = Mark::OnPath;
        stack.emplace_back(start, 0);
        while (!stack.empty())
        {
            // These are references into the top entry, so next++ below advances the stored
            // position. Pushing or popping can invalidate them, so neither name may be used after
            // that.
            auto& [chain, next] = stack.back();
            const Ref<managed::Array<int32_t>>& children = ChainAt(chain).childIndices;
            if (!children || next >= children->GetLength())
            {
                marks[static_cast<size_t>(chain)] = Mark::Done;
                stack.pop_back();
                continue;
            }
            const int32_t child = (*children)[next++];
            if (marks[static_cast<size_t>(child)] == Mark::OnPath)
            {
                IkLog::ReportToCallback(warning, KitTexts::kFullBodyChainLoop);
                return false;
            }
            // A child already Done is skipped, not rejected: with 0 listing 1 and 2, and 2 listing
            // 1, the tree passes although 1 is reached twice.
            if (marks[static_cast<size_t>(child)] == Mark::New)
            {
                marks[static_cast<size_t>(child)] = Mark::OnPath;
                stack.emplace_back(child, 0);
            }
        }
    }
    return true;
}

// Chains come first, then effectors, then mappings. Each gets this solver, so a later stage that
// looks something up through it finds chains already initiated.
void FullBodySolverBase::OnInitialize()
{
    for (int32_t c = 0; c < ChainCount(); ++c)
        ChainAt(c).Initiate(this, chains.Get());
    for (int32_t i = 0; i < EffectorCount(); ++i)
        EffectorAt(i).Initiate(this);
    spineMapping->Initiate(this);
    if (boneMappings)
        for (const Ref<BoneMapping>& mapping : *boneMappings)
            mapping->Initiate(this);
    if (limbMappings)
        for (const Ref<LimbMapping>& mapping : *limbMappings)
            mapping->Initiate(this);
}

void FullBodySolverBase::OnUpdate()
{
    if (ClampWeight(targetWeight) <= 0.0f)
    {
        ClearEffectorOffsets();
        return;
    }
    if (ChainCount() == 0)
        return;
    // Stored back so that the field itself is in range for the steps below; 1.5 becomes 1.
    targetWeight = ClampWeight(targetWeight);

    IkSolverBase::Raise(beforeRead);
    // After the listeners of beforeRead, who may set goals, and before the
    // first bone is turned.
    if (!UpdateGoalsAreFinite())
    {
        ClearEffectorOffsets();
        return;
    }
    ReadPose();
    IkSolverBase::Raise(beforeSolve);
    Solve();
    IkSolverBase::Raise(beforeWrite);
    WritePose();
    // Offsets last for one update only, so a caller that wants a lasting offset has to add it
    // again before each update.
    ClearEffectorOffsets();
}

bool FullBodySolverBase::UpdateGoalsAreFinite()
{
    // Both loops stop at the first bad goal, so a single update checks no further goals once one
    // has failed.
    bool finite = true;
    for (int32_t i = 0; i < EffectorCount() && finite; ++i)
    {
        FullBodyEffector& effector = EffectorAt(i);
        // Read whatever the weights: a weight of 0 still blends by
        // multiplication, which keeps a NaN.
        const bool fromTarget = IsPresent(effector.target.Get());
        const Vector3 position = fromTarget ? effector.target->get_position() : effector.position;
        const VeltoEngine::Quaternion rotation = fromTarget ? effector.target->get_rotation() : effector.rotation;
        finite = GoalsAreFinite({position, effector.positionOffset}, {rotation});
    }
    for (int32_t c = 0; c < ChainCount() && finite; ++c)
    {
        const Ref<LimbBendConstraint>& bend = ChainAt(c).bendConstraint;
        // A bend goal counts only if its constraint is initiated and the goal is present;
        // otherwise it cannot stop the update.
        if (bend && bend->initiated && IsPresent(bend->bendGoal.Get()))
            finite = GoalsAreFinite({bend->bendGoal->get_position()}, {});
    }
    return finite;
}

void FullBodySolverBase::ClearEffectorOffsets()
{
    for (int32_t i = 0; i < EffectorCount(); ++i)
        EffectorAt(i).ClearOffset();
}

void FullBodySolverBase::ReadPose()
{
    const bool fullBody = iterations > 0;
    for (int32_t c = 0; c < ChainCount(); ++c)
    {
        BodyChain& chain = ChainAt(c);
        if (!chain.bendConstraint || !chain.bendConstraint->initiated)
            continue;
        // The third node is taken as the limb's end. A chain with an initiated constraint
        // therefore needs at least three nodes and an effector on that node's bone, whose position
        // weight goes into the limit.
        const Ref<FullBodyEffector> end = GetEffector((*chain.nodes)[2]->transform.Get());
        chain.bendConstraint->LimitBend(targetWeight, end->positionWeight);
    }
    // Clearing is a separate pass from preparing. In one loop, a later effector's clear could wipe
    // what an earlier one had just prepared on a node they share.
    for (int32_t i = 0; i < EffectorCount(); ++i)
        EffectorAt(i).ClearNodeOffsets();
    for (int32_t i = 0; i < EffectorCount(); ++i)
        EffectorAt(i).PrepareSolve(fullBody);
    for (int32_t c = 0; c < ChainCount(); ++c)
        ChainAt(c).ReadPose(chains.Get(), fullBody);
    // Without iterations the spine and bone mappings are skipped; WritePose uses the same test, so
    // what is not read is not written either.
    if (fullBody)
    {
        spineMapping->ReadPose();
        if (boneMappings)
            for (const Ref<BoneMapping>& mapping : *boneMappings)
                mapping->ReadPose();
    }
    if (limbMappings)
        for (const Ref<LimbMapping>& mapping : *limbMappings)
            mapping->ReadPose();
}

// Updates just one group per call, end effectors or the rest, because Solve needs them at
// different moments.
void FullBodySolverBase::UpdateEffectors(bool endEffectors)
{
    for (int32_t i = 0; i < EffectorCount(); ++i)
    {
        FullBodyEffector& effector = EffectorAt(i);
        if (effector.isEndEffector == endEffectors)
            effector.Update();
    }
}

// Does nothing without a handler. The index counts from 0, so 4 iterations report 0 to 3.
void FullBodySolverBase::RaiseIteration(const Ref<SolverIterationHandler>& handler, int32_t index)
{
    // Held by value: a listener may replace the field while it runs.
    const Ref<SolverIterationHandler> held = handler;
    if (held)
        held->Invoke(index);
}

void FullBodySolverBase::Solve()
{
    // Needs at least one chain, which OnUpdate makes sure of before it gets here.
    BodyChain& rootChain = ChainAt(0);
    for (int32_t i = 0; i < iterations; ++i)
    {
        RaiseIteration(beforeIteration, i);
        // End effectors go first, so that Push and Reach work from their updated nodes.
        UpdateEffectors(true);
        rootChain.Push(chains.Get());
        rootChain.Reach(chains.Get());
        UpdateEffectors(false);
        rootChain.SolveTrigonometric(chains.Get(), false);
        rootChain.SolveEndToRoot(chains.Get());
        // The other effectors are applied a second time, since the pass from the ends to the root
        // has run since the first.
        UpdateEffectors(false);
        // Takes the total iteration count, not the current index, and the first root node's
        // present working position as the start of the pass back out.
        rootChain.SolveRootToEnd(iterations, chains.Get(), (*rootChain.nodes)[0]->workPosition);
        RaiseIteration(afterIteration, i);
    }
    IkSolverBase::Raise(beforeBend);
    // End effectors are applied once more after the last pass. With no iterations, this is their
    // only update in Solve.
    UpdateEffectors(true);
    // A virtual call, so a derived solver's override runs here, inside Solve.
    ApplyBendConstraints();
}

void FullBodySolverBase::ApplyBendConstraints()
{
    // The same recursive step as in the loop, but with true as its last argument; the iterations
    // pass false.
    ChainAt(0).SolveTrigonometric(chains.Get(), true);
}

void FullBodySolverBase::WritePose()
{
    const bool fullBody = iterations > 0;
    if (fullBody)
    {
        spineMapping->WritePose();
        if (boneMappings)
            for (const Ref<BoneMapping>& mapping : *boneMappings)
                mapping->WritePose();
    }
    // Limbs are written last and in both modes, and the flag tells them whether the full-body part
    // ran.
    if (limbMappings)
        for (const Ref<LimbMapping>& mapping : *limbMappings)
            mapping->WritePose(fullBody);
}
} // namespace Posing
