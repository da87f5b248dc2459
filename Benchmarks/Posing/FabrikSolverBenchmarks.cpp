/*
 * Two implementations of one chain solve are timed here: the FabrikSolver object and
 * PlainFabrikChain, which runs on local arrays. Each keeps its chains in function statics, so
 * bones are built once and every update starts from the pose the last one left. Before the plain
 * solve is timed, fresh chains of both kinds are run side by side, and a difference in position
 * skips the benchmark. The bone points and targets are repeated in several places and must stay
 * equal for that comparison to hold.
 */
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/RotationHelpers.h"
#include "App/Posing/Limits/HingeRotationLimit.h"
#include "App/Posing/Limits/RotationLimitBase.h"
#include "App/Posing/Solvers/FabrikSolver.h"
#include "Benchmarks/Posing/PosingBenchmarkEnvironment.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Mono/ScriptComponent/Tests/ScriptComponentMakeTestSupport.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

// One FabrikSolver::Update of a bent five-bone chain at the default 4
// iterations (the target alternating between two reachable points) in three
// forms: positions only (rotation limits not applied), work rotations carried
// with no limit on any bone (the defaults, as a spine runs), and hinges on
// the three middle bones. Beside them the transform work no update can avoid,
// through the same managed Transform API: every bone's position and rotation
// read, every bone's rotation written.

namespace
{
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

// The first form switches rotation limits off in the solver. The other two leave them on and
// differ only in whether the bones carry limit components.
enum class FabrikBenchForm
{
    kPositionsOnly,
    kNoLimits,
    kHinges
};

// A hinge component on the bone's game object, as a figure carries it.
void AddFabrikBenchHinge(VeltoEngine::Transform& bone)
{
    const managed::Class* klass = managed::ClassOf<Posing::HingeRotationLimit>::Get();
    // The managed transform's cached pointer leads to the native Transform, whose game object
    // receives the component.
    MonoBehaviour& behaviour = AddScriptComponentForTests(static_cast<Transform*>(bone.GetCachedPtr())->GetGameObject(), klass);
    managed::Ref<Posing::HingeRotationLimit> hinge = managed::Cast<Posing::HingeRotationLimit>(behaviour.GetInstance().Get());
    hinge->minAngle = -60.0f;
    hinge->maxAngle = 60.0f;
}

struct FabrikChainFixture
{
    managed::Ref<Posing::TransformArray> bones;
    managed::Ref<Posing::FabrikSolver> solver;

    explicit FabrikChainFixture(FabrikBenchForm form)
    {
        bones = posingbench::MakeBenchmarkChain(
            {Vector3f(0, 0, 0), Vector3f(1, 0.2f, 0), Vector3f(1.8f, 0.9f, 0.1f), Vector3f(2.5f, 1.6f, 0), Vector3f(3, 2.4f, -0.2f)});
        // The hinges must be on the bones before SetBones, because the solver's set-up takes over
        // the limits it finds there.
        if (form == FabrikBenchForm::kHinges)
            for (int32_t i = 1; i <= 3; ++i)
                AddFabrikBenchHinge(*(*bones)[i]);
        solver = managed::New<Posing::FabrikSolver>();
        solver->applyRotationLimits = form != FabrikBenchForm::kPositionsOnly;
        solver->SetBones(bones.Get(), (*bones)[0].Get());
    }
};

// The first call builds all three chains, whichever form is asked for. Callers fetch their chain
// before the timing loop, so this cost is not measured.
FabrikChainFixture& FabrikChain(FabrikBenchForm form)
{
    static FabrikChainFixture positionsOnly(FabrikBenchForm::kPositionsOnly);
    static FabrikChainFixture noLimits(FabrikBenchForm::kNoLimits);
    static FabrikChainFixture hinges(FabrikBenchForm::kHinges);
    if (form == FabrikBenchForm::kPositionsOnly)
        return positionsOnly;
    return form == FabrikBenchForm::kNoLimits ? noLimits : hinges;
}

void RunFabrikUpdates(benchmark::State& state, FabrikBenchForm form)
{
    FabrikChainFixture& chain = FabrikChain(form);
    if (!chain.solver->get_IsInitialized())
    {
        state.SkipWithError("the chain did not set up");
        return;
    }
    const Vector3 targets[2] = {Vector3(1.5f, 2.5f, 1), Vector3(2.5f, -0.5f, -1.5f)};
    // Flipping between 0 and 1 gives each update a target other than the one just solved, so the
    // chain has to move every time.
    int flip = 0;
    for (auto _ : state)
    {
        chain.solver->targetPosition = targets[flip];
        flip ^= 1;
        chain.solver->Update();
    }
}

void BM_FabrikUpdatePositionsOnly(benchmark::State& state)
{
    RunFabrikUpdates(state, FabrikBenchForm::kPositionsOnly);
}
BENCHMARK(BM_FabrikUpdatePositionsOnly);

void BM_FabrikUpdateNoLimits(benchmark::State& state)
{
    RunFabrikUpdates(state, FabrikBenchForm::kNoLimits);
}
BENCHMARK(BM_FabrikUpdateNoLimits);

void BM_FabrikUpdateHinges(benchmark::State& state)
{
    RunFabrikUpdates(state, FabrikBenchForm::kHinges);
}
BENCHMARK(BM_FabrikUpdateHinges);

// The solve of an update with work rotations, straight on local arrays: the
// same steps as FabrikSolver's (capture, 4 forward and backward passes with
// the limits, write), for a chain whose first bone has no parent and no
// target transform, weight 1, no tolerance and no straight-chain offset.
class PlainFabrikChain
{
public:
    // Must equal the number of points given to MakeBenchmarkChain, since the arrays and loops are
    // sized by it.
    static constexpr int kBones = 5;

    explicit PlainFabrikChain(FabrikBenchForm form)
    {
        m_Bones = posingbench::MakeBenchmarkChain(
            {Vector3f(0, 0, 0), Vector3f(1, 0.2f, 0), Vector3f(1.8f, 0.9f, 0.1f), Vector3f(2.5f, 1.6f, 0), Vector3f(3, 2.4f, -0.2f)});
        for (int i = 0; i < kBones; ++i)
            m_Transforms[i] = (*m_Bones)[i].Get();
        if (form == FabrikBenchForm::kHinges)
            for (int32_t i = 1; i <= 3; ++i)
                AddFabrikBenchHinge(*(*m_Bones)[i]);
        for (int i = 0; i < kBones; ++i)
        {
            // Asking for the base type finds a limit of any kind. A null entry in m_Limits means
            // the bone turns freely, and the later steps test for that.
            m_LimitRefs[i] = m_Transforms[i]->GetComponent<Posing::RotationLimitBase>();
            m_Limits[i] = Posing::IsPresent(m_LimitRefs[i].Get()) ? m_LimitRefs[i].Get() : nullptr;
            // As the solver's set-up does: the limit stops acting on its own.
            if (m_Limits[i] != nullptr)
                m_Limits[i]->Disable();
        }
    }

    VeltoEngine::Transform& Bone(int i) { return *m_Transforms[i]; }

    void Update(Vector3 target)
    {
        Capture();
        // The root is read before the passes because Forward drags m_Position[0] away from it, and
        // Backward needs the original point to pin the chain again.
        const Vector3 root = m_Transforms[0]->get_position();
        for (int iteration = 0; iteration < 4; ++iteration)
        {
            Forward(target);
            Backward(root);
        }
        // Writing runs from root to tip because moving or turning a bone carries its children
        // along; each child is then set to its own world position. The last bone has no next bone
        // to aim at, so its rotation is not written.
        for (int i = 0; i < kBones; ++i)
        {
            m_Transforms[i]->set_position(m_Position[i]);
            if (i + 1 < kBones)
                m_Transforms[i]->set_rotation(m_Rotation[i]);
        }
    }

private:
    // World rotation of the parent; the first bone has none, so identity makes its local and world
    // rotations the same.
    Quaternion ParentRotation(int i) const { return i > 0 ? m_Rotation[i - 1] : Quaternion::get_identity(); }

    void Capture()
    {
        for (int i = 0; i < kBones; ++i)
        {
            m_Position[i] = m_Transforms[i]->get_position();
            m_Rotation[i] = m_Transforms[i]->get_rotation();
        }
        // A second loop is needed because each bone reads its neighbours' captured values.
        // Lengths, axes and offsets are taken afresh on every update and then stay fixed through
        // its passes.
        for (int i = 0; i < kBones; ++i)
        {
            if (i + 1 < kBones)
            {
                const Vector3 toNext = m_Position[i + 1] - m_Position[i];
                m_Length[i] = Vector3::Magnitude(toNext);
                m_Axis[i] = Quaternion::Inverse(m_Rotation[i]) * toNext;
            }
            const Vector3 parentPosition = i > 0 ? m_Position[i - 1] : Vector3::get_zero();
            m_LocalOffset[i] = Quaternion::Inverse(ParentRotation(i)) * (m_Position[i] - parentPosition);
        }
    }

    // Limits work on local rotations, so the world rotation is taken into the parent's frame and
    // back. The parent's entry in m_Rotation must be current, and the bone must have a limit. An
    // unchanged result returns the input itself, free of round-trip rounding.
    Quaternion Limited(int i, Quaternion rotation, bool& changed)
    {
        const Quaternion parent = ParentRotation(i);
        const Quaternion limitedLocal = m_Limits[i]->GetLimitedRotation(Quaternion::Inverse(parent) * rotation, changed);
        return changed ? parent * limitedLocal : rotation;
    }

    // Turns the world rotations of this bone and all after it, leaving positions alone. Swing is
    // its counterpart for positions, and starts one bone later because the pivot itself stays put.
    void Turn(int from, Quaternion rotation)
    {
        for (int j = from; j < kBones; ++j)
            m_Rotation[j] = rotation * m_Rotation[j];
    }

    void Swing(int i, Quaternion rotation)
    {
        const Vector3 pivot = m_Position[i];
        for (int j = i + 1; j < kBones; ++j)
            m_Position[j] = pivot + rotation * (m_Position[j] - pivot);
    }

    // Applies one bone's limit during the forward pass while holding the chain's end in place.
    // rotateBone is the limited bone's parent, or the bone itself at the root, and is the joint
    // that turns to make up for the correction.
    void LimitForward(int rotateBone, int limitBone)
    {
        if (m_Limits[limitBone] == nullptr)
            return;
        const Vector3 endBefore = m_Position[kBones - 1];
        // Forward moves positions only, so rotations are first turned to point along the new
        // segments. The walk stops at a bone whose limit was already applied, so that result is
        // not undone: with hinges on bones 1 to 3, the call for bone 2 aligns bones 1 and 2 and
        // stops at 3.
        for (int t = rotateBone; t < kBones - 1 && !m_Applied[t]; ++t)
            m_Rotation[t] = Quaternion::FromToRotation(m_Rotation[t] * m_Axis[t], m_Position[t + 1] - m_Position[t]) * m_Rotation[t];
        bool changed = false;
        const Quaternion rotation = Limited(limitBone, m_Rotation[limitBone], changed);
        if (changed && limitBone < kBones - 1)
        {
            // The delta must be taken before the old rotation is overwritten. The limited bone
            // then has its new value, so Turn starts at the next bone while Swing pivots on this
            // one.
            const Quaternion change = Posing::QuaternionUtility::WorldDelta(m_Rotation[limitBone], rotation);
            m_Rotation[limitBone] = rotation;
            Turn(limitBone + 1, change);
            Swing(limitBone, change);
            const Vector3 pivot = m_Position[rotateBone];
            // The correction has swung the end away. Turning from rotateBone points the chain back
            // at the old end, and the shift below closes the distance that remains, so the end
            // lands where it was. Bones before rotateBone are left for the rest of the pass to
            // place.
            const Quaternion fix = Quaternion::FromToRotation(m_Position[kBones - 1] - pivot, endBefore - pivot);
            Turn(rotateBone, fix);
            Swing(rotateBone, fix);
            const Vector3 offset = endBefore - m_Position[kBones - 1];
            for (int j = rotateBone; j < kBones; ++j)
                m_Position[j] = m_Position[j] + offset;
        }
        else if (changed)
        {
            // Nothing hangs from the last bone, so no position has to follow.
            m_Rotation[limitBone] = rotation;
        }
        m_Applied[limitBone] = true;
    }

    void Forward(Vector3 target)
    {
        m_Position[kBones - 1] = Vector3::Lerp(m_Position[kBones - 1], target, 1.0f);
        // Cleared for each forward pass, because the backward pass in between changes the
        // rotations again.
        m_Applied.fill(false);
        // From tip to root, each bone is set at its captured length from the neighbour already
        // placed. The limit applied is that of the bone after it, whose parent segment has only
        // now been settled.
        for (int i = kBones - 2; i >= 0; --i)
        {
            m_Position[i] = Posing::FabrikSolver::PlaceAtLength(m_Position[i], m_Position[i + 1], m_Length[i]);
            LimitForward(i, i + 1);
        }
        // The loop reaches the limits of bones 4 down to 1; the root's own limit is left for this
        // call.
        LimitForward(0, 0);
    }

    void Backward(Vector3 root)
    {
        m_Position[0] = root;
        // Root to tip, so a bone's parent rotation is final before its limit is tested against it.
        for (int i = 0; i + 1 < kBones; ++i)
        {
            const Vector3 placed = Posing::FabrikSolver::PlaceAtLength(m_Position[i + 1], m_Position[i], m_Length[i]);
            Quaternion wanted = Quaternion::FromToRotation(m_Rotation[i] * m_Axis[i], placed - m_Position[i]) * m_Rotation[i];
            bool changed = false;
            if (m_Limits[i] != nullptr)
                wanted = Limited(i, wanted, changed);
            // Later bones turn by the same amount, which keeps their pose relative to this bone
            // until their own turn comes.
            const Quaternion change = Posing::QuaternionUtility::WorldDelta(m_Rotation[i], wanted);
            m_Rotation[i] = wanted;
            Turn(i + 1, change);
            // The next position comes from the rotation actually kept, not from placed, so a limit
            // that cut the turn short also shows in the positions.
            m_Position[i + 1] = m_Position[i] + m_Rotation[i] * m_LocalOffset[i + 1];
        }
        // Rebuilding each rotation from its forward and up directions keeps rounding from the
        // chained products out of the next pass.
        for (int i = 0; i < kBones; ++i)
            m_Rotation[i] = Quaternion::LookRotation(m_Rotation[i] * Vector3::get_forward(), m_Rotation[i] * Vector3::get_up());
    }

    managed::Ref<Posing::TransformArray> m_Bones;
    std::array<VeltoEngine::Transform*, kBones> m_Transforms{};
    std::array<managed::Ref<Posing::RotationLimitBase>, kBones> m_LimitRefs{};
    // Raw pointers for the inner loops; m_LimitRefs holds the references behind them.
    std::array<Posing::RotationLimitBase*, kBones> m_Limits{};
    std::array<Vector3, kBones> m_Position{};
    std::array<Quaternion, kBones> m_Rotation{};
    std::array<float, kBones> m_Length{};
    // Direction to the next bone in this bone's own frame, so rotating it by m_Rotation gives the
    // segment's world direction.
    std::array<Vector3, kBones> m_Axis{};
    // Position relative to the parent, in the parent's frame.
    std::array<Vector3, kBones> m_LocalOffset{};
    // Marks bones whose limit has been applied in the current forward pass.
    std::array<bool, kBones> m_Applied{};
};

// The solver and the straight solve from twin chains over the same targets;
// the straight one is a fair baseline only while the two poses agree.
bool PlainSolveMatchesTheSolver(FabrikBenchForm form)
{
    FabrikChainFixture solver(form);
    PlainFabrikChain plain(form);
    const Vector3 targets[2] = {Vector3(1.5f, 2.5f, 1), Vector3(2.5f, -0.5f, -1.5f)};
    // Neither chain is reset between updates, so a small disagreement can build up over the six
    // solves of each target.
    for (int update = 0; update < 12; ++update)
    {
        solver.solver->targetPosition = targets[update % 2];
        solver.solver->Update();
        plain.Update(targets[update % 2]);
        for (int i = 0; i < PlainFabrikChain::kBones; ++i)
        {
            const Vector3 a = (*solver.bones)[i]->get_position();
            const Vector3 b = plain.Bone(i).get_position();
            // Written as a negated less-than so that a NaN distance also counts as a mismatch.
            if (!(Vector3::Distance(a, b) < 1e-5f))
                return false;
        }
    }
    return true;
}

void RunPlainFabrikUpdates(benchmark::State& state, FabrikBenchForm form)
{
    if (!PlainSolveMatchesTheSolver(form))
    {
        state.SkipWithError("the straight solve's pose differs from the solver's");
        return;
    }
    // Only kNoLimits and kHinges are meant here, as any other form would select the hinge chain.
    // The statics keep their pose when the benchmark function is called again.
    static PlainFabrikChain noLimits(FabrikBenchForm::kNoLimits);
    static PlainFabrikChain hinges(FabrikBenchForm::kHinges);
    PlainFabrikChain& chain = form == FabrikBenchForm::kNoLimits ? noLimits : hinges;
    const Vector3 targets[2] = {Vector3(1.5f, 2.5f, 1), Vector3(2.5f, -0.5f, -1.5f)};
    int flip = 0;
    for (auto _ : state)
    {
        chain.Update(targets[flip]);
        flip ^= 1;
    }
}

void BM_FabrikPlainSolveNoLimits(benchmark::State& state)
{
    RunPlainFabrikUpdates(state, FabrikBenchForm::kNoLimits);
}
BENCHMARK(BM_FabrikPlainSolveNoLimits);

void BM_FabrikPlainSolveHinges(benchmark::State& state)
{
    RunPlainFabrikUpdates(state, FabrikBenchForm::kHinges);
}
BENCHMARK(BM_FabrikPlainSolveHinges);

// The baseline: the reads and writes of one update alone.
void BM_FabrikTransformWork(benchmark::State& state)
{
    // This is the same chain that BM_FabrikUpdatePositionsOnly solves, so the rotations written
    // here stay on it.
    FabrikChainFixture& chain = FabrikChain(FabrikBenchForm::kPositionsOnly);
    const Quaternion rotations[2] = {Quaternion::AngleAxis(10, Vector3(0, 1, 0)), Quaternion::AngleAxis(-15, Vector3(1, 0, 0))};
    int flip = 0;
    for (auto _ : state)
    {
        posingbench::ChainTransformWork(*chain.bones, rotations[flip]);
        flip ^= 1;
    }
}
BENCHMARK(BM_FabrikTransformWork);
} // namespace
