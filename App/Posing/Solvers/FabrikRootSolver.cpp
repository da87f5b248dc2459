/*
 * Solves several chains that share one root by letting them pull the root and then settling each
 * from its new place. CheckValid proves that the child lists form no loop, OnInitialize sets up
 * the chains and marks those that no other chain lists as a child, and OnUpdate relies on both.
 * Each iteration runs the forward stages of the marked chains, blends their first bones' wishes
 * into one root position, moves the root there and runs the backward stages.
 * StoreDefaultLocalState and FixTransforms save and restore the root along with the chains.
 */
#include "App/Posing/Solvers/FabrikRootSolver.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/IkLog.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Object.h"

namespace Posing
{
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

namespace
{
// The check's warning, composed only when asked and while none was shown;
// false either way.
template <class Compose> bool FailRootCheck(IkSolverBase& solver, bool log, Compose compose)
{
    if (log && !IkLog::get_warningShown())
        solver.LogWarning(managed::String::Create(compose()).Get());
    return false;
}

// How a walk of the child lists left a chain.
enum class ChainVisit : uint8_t
{
    kUnseen,
    // On the path being walked now, so meeting it again closes a loop.
    kOnPath,
    // Left with everything below it explored. Meeting it again only means that a second chain
    // lists it, which is no loop.
    kDone
};
} // namespace

void FabrikRootSolver::Describe(managed::ClassBuilder<FabrikRootSolver>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "FabrikRootSolver", kAppAssembly).Serializable();
    d.Field("iterations", &FabrikRootSolver::iterations, kFieldPublic);
    d.Field("rootHold", &FabrikRootSolver::rootHold, kFieldPublic);
    d.Field("chains", &FabrikRootSolver::chains, kFieldPublic);
    // These three are rebuilt at run time: the flag by OnUpdate, the top-chain marks by
    // OnInitialize and the rest position by StoreDefaultLocalState.
    d.Field("restingAtZeroWeight", &FabrikRootSolver::restingAtZeroWeight, kFieldPrivate | kFieldNotSerialized);
    d.Field("isTopChain", &FabrikRootSolver::isTopChain, kFieldPrivate | kFieldNotSerialized);
    d.Field("rootRestLocalPosition", &FabrikRootSolver::rootRestLocalPosition, kFieldPrivate | kFieldNotSerialized);
    d.Method<&FabrikRootSolver::CheckValid>("CheckValid", kMethodPublic | kMethodVirtual).Params({"log"});
    d.Method<&FabrikRootSolver::CollectPoints>("CollectPoints", kMethodPublic | kMethodVirtual);
    d.Method<&FabrikRootSolver::FindPoint>("FindPoint", kMethodPublic | kMethodVirtual).Params({"transform"});
    d.Method<&FabrikRootSolver::FixTransforms>("FixTransforms", kMethodPublic | kMethodVirtual);
    d.Method<&FabrikRootSolver::StoreDefaultLocalState>("StoreDefaultLocalState", kMethodPublic | kMethodVirtual);
    d.Method<&FabrikRootSolver::OnInitialize>("OnInitialize", kMethodFamily | kMethodVirtual);
    d.Method<&FabrikRootSolver::OnUpdate>("OnUpdate", kMethodFamily | kMethodVirtual);
    d.Method<&FabrikRootSolver::IsTopChain>("IsTopChain", kMethodPrivate).Params({"index"});
    d.Method<&FabrikRootSolver::ComputeRootCentroid>("ComputeRootCentroid", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(FabrikRootSolver)

FabrikRootSolver::FabrikRootSolver() : chains(managed::NewArray<managed::Ref<FabrikRootChain>>(0)) {}

// Reads the record and its component unchecked, so the checks use it only after every chain has
// passed its own test.
std::string FabrikRootSolver::ChainName(int32_t i)
{
    return managed::String::ToUTF8((*chains)[i]->chainComponent->get_name().Get()).c_str();
}

bool FabrikRootSolver::CheckValid(bool log)
{
    // Set-up has reported a missing root already; there is nothing to move.
    if (!IsPresent(root.Get()))
        return false;
    const int32_t count = ChainCount();
    if (count == 0)
        return FailRootCheck(*this, log, [] { return std::string(KitTexts::kRootNoChains); });
    // Stays null when no logging is asked, and the chains are then checked without a handler to
    // report to.
    managed::Ref<IkLogCallback> handler;
    if (log)
        handler = IkLogCallback::Create(static_cast<IkSolverBase*>(this), &IkSolverBase::LogWarning);
    for (int32_t i = 0; i < count; ++i)
    {
        const managed::Ref<FabrikRootChain>& chain = (*chains)[i];
        if (!chain)
        {
            // A record missing from the array has no component either.
            return FailRootCheck(*this, log, [] { return std::string(KitTexts::kRootChainNoComponent); });
        }
        if (!chain->CheckValid(handler.Get()))
            return false;
    }
    // Two records driving one component would run the same solver twice. Components are compared
    // rather than records, since distinct records can hold the same one.
    for (int32_t i = 0; i < count; ++i)
        for (int32_t k = 0; k < count; ++k)
            if (i != k && VeltoEngine::Object::op_Equality((*chains)[i]->chainComponent.Get(), (*chains)[k]->chainComponent.Get()))
                return FailRootCheck(*this, log, [&] { return ChainName(i) + KitTexts::kRootComponentTwice; });
    // The index check has to come first and pass: the loop search uses child indices as array
    // positions without testing them.
    return CheckChildIndices(log) && CheckNoLoops(log);
}

bool FabrikRootSolver::CheckChildIndices(bool log)
{
    const int32_t count = ChainCount();
    for (int32_t j = 0; j < count; ++j)
    {
        FabrikRootChain& chain = *(*chains)[j];
        // Composes the text for a faulty index only if the warning will be shown; the chain's name
        // and index are the same for the three range faults.
        const auto badIndex = [&](const char* fault)
        { return FailRootCheck(*this, log, [&] { return ChainName(j) + KitTexts::kRootChainBefore + std::to_string(j) + fault; }); };
        for (int32_t n = 0; n < chain.ChildCount(); ++n)
        {
            const int32_t c = chain.ChildAt(n);
            // The range tests come before the child's record is fetched below, as a bad index
            // would reach outside the array.
            if (c < 0)
                return badIndex(KitTexts::kRootChildNegative);
            if (c == j)
                return badIndex(KitTexts::kRootChildSelf);
            if (c >= count)
                return badIndex(KitTexts::kRootChildOutOfRange);
            FabrikRootChain& child = *(*chains)[c];
            // Refuses two chains that list each other, such as 0 listing 2 while 2 lists 0. The
            // child's own entries are only compared here, so it does not matter that they may not
            // have been range-checked yet.
            for (int32_t m = 0; m < child.ChildCount(); ++m)
                if (child.ChildAt(m) == j)
                    return FailRootCheck(*this, log,
                                         [&] {
                                             return KitTexts::kRootMutualBefore + ChainName(c) + KitTexts::kRootMutualBetween +
                                                    ChainName(j) + KitTexts::kRootMutualAfter;
                                         });
            // The same child twice in one list would be followed twice by the stages.
            for (int32_t m = 0; m < chain.ChildCount(); ++m)
                if (m != n && chain.ChildAt(m) == c)
                    return FailRootCheck(
                        *this, log,
                        [&]
                        { return KitTexts::kRootChildTwiceBefore + std::to_string(c) + KitTexts::kRootChildTwiceAfter + ChainName(j); });
        }
    }
    return true;
}

bool FabrikRootSolver::CheckNoLoops(bool log)
{
    // The stages follow the child lists depth first, so a loop of three or
    // more chains (two are caught above) would never end. Indices are known
    // to be in range here.
    const int32_t count = ChainCount();
    std::vector<ChainVisit> state(static_cast<size_t>(count), ChainVisit::kUnseen);
    // The walk keeps its own stack: each entry is a chain and the position of the next child to
    // look at. The depth is at most the number of chains, since a chain already on the path ends
    // the search.
    std::vector<std::pair<int32_t, int32_t>> path;
    // Every chain serves as a start, because a loop need not be reachable from the first one.
    // Chains covered by an earlier walk are skipped.
    for (int32_t start = 0; start < count; ++start)
    {
        if (state[start] != ChainVisit::kUnseen)
            continue;
        state[start] = ChainVisit::kOnPath;
        path.emplace_back(start, 0);
        while (!path.empty())
        {
            // Both names refer into the vector's last entry. Adding or removing an entry can
            // invalidate them, so neither is used after the push or the pop below.
            auto& [chain, next] = path.back();
            FabrikRootChain& record = *(*chains)[chain];
            if (next == record.ChildCount())
            {
                // Marked before the pop, because the index is read from the entry that the pop
                // removes.
                state[chain] = ChainVisit::kDone;
                path.pop_back();
                continue;
            }
            // The position advances before the child is entered, so the walk resumes with the next
            // child when it comes back.
            const int32_t child = record.ChildAt(next++);
            // With 0 listing 1, 1 listing 2 and 2 listing 0, the walk has all three on the path
            // when it meets 0 again, and the warning names chain 0.
            if (state[child] == ChainVisit::kOnPath)
                return FailRootCheck(*this, log, [&] { return KitTexts::kRootLoopBefore + ChainName(child) + KitTexts::kRootLoopAfter; });
            if (state[child] == ChainVisit::kUnseen)
            {
                state[child] = ChainVisit::kOnPath;
                path.emplace_back(child, 0);
            }
        }
    }
    return true;
}

// Accepts an empty record or a missing component, which CheckValid refuses, so the callers can
// pass over such a chain instead of failing on it.
FabrikSolver* FabrikRootSolver::ChainSolverOrNull(int32_t i)
{
    const managed::Ref<FabrikRootChain>& chain = (*chains)[i];
    if (!chain || !IsPresent(chain->chainComponent.Get()))
        return nullptr;
    return chain->chainComponent->solver.Get();
}

// Joins the chains' points in chain order. With 3 points from the first chain and 4 from the
// second, the second chain's fill places 3 to 6.
managed::Ref<PointBaseArray> FabrikRootSolver::CollectPoints()
{
    managed::Ref<PointBaseArray> points = managed::NewArray<managed::Ref<IkPointBase>>(0);
    for (int32_t i = 0; i < ChainCount(); ++i)
    {
        FabrikSolver* solver = ChainSolverOrNull(i);
        if (solver == nullptr)
            continue;
        managed::Ref<PointBaseArray> own = solver->CollectPoints();
        const int32_t start = points->GetLength();
        // Managed arrays have a fixed length, so a longer one is made for each chain and the
        // points so far are copied over.
        managed::Ref<PointBaseArray> grown = managed::NewArray<managed::Ref<IkPointBase>>(start + own->GetLength());
        for (int32_t n = 0; n < start; ++n)
            (*grown)[n] = (*points)[n];
        for (int32_t n = 0; n < own->GetLength(); ++n)
            (*grown)[start + n] = (*own)[n];
        points = grown;
    }
    return points;
}

// The first chain that knows the bone wins; if a later chain holds the same bone, its record is
// not returned.
managed::Ref<IkPointBase> FabrikRootSolver::FindPoint(Transform* bone)
{
    for (int32_t i = 0; i < ChainCount(); ++i)
    {
        FabrikSolver* solver = ChainSolverOrNull(i);
        if (solver == nullptr)
            continue;
        managed::Ref<IkPointBase> point = solver->FindPoint(bone);
        if (point)
            return point;
    }
    return nullptr;
}

void FabrikRootSolver::StoreDefaultLocalState()
{
    // Kept in the parent's space, so restoring it does not undo movement of the objects above the
    // root.
    rootRestLocalPosition = root->get_localPosition();
    for (int32_t i = 0; i < ChainCount(); ++i)
        if (FabrikSolver* solver = ChainSolverOrNull(i))
            solver->StoreDefaultLocalState();
}

// StoreDefaultLocalState must have run before, or the root would be put at a position that was
// never recorded.
void FabrikRootSolver::FixTransforms()
{
    // OnUpdate shifts the root from wherever it stands. Unless something else places it, leaving
    // this out would let the shifts of successive updates add up.
    root->set_localPosition(rootRestLocalPosition);
    for (int32_t i = 0; i < ChainCount(); ++i)
        if (FabrikSolver* solver = ChainSolverOrNull(i))
            solver->FixTransforms();
}

// Searches every child list for the index, which is why OnInitialize stores the answers instead of
// asking in each update.
bool FabrikRootSolver::IsTopChain(int32_t index)
{
    for (int32_t j = 0; j < ChainCount(); ++j)
    {
        FabrikRootChain& chain = *(*chains)[j];
        for (int32_t n = 0; n < chain.ChildCount(); ++n)
            if (chain.ChildAt(n) == index)
                return false;
    }
    return true;
}

void FabrikRootSolver::OnInitialize()
{
    const int32_t count = ChainCount();
    for (int32_t i = 0; i < count; ++i)
        (*chains)[i]->Initialize();
    // Taken once per set-up: editing a child list afterwards does not change which chains OnUpdate
    // starts from until the solver is initialized again.
    isTopChain = managed::NewArray<bool>(count);
    for (int32_t i = 0; i < count; ++i)
        (*isTopChain)[i] = IsTopChain(i);
}

// Must follow the forward stages of the same iteration, since it reads the work positions they
// leave in the chains' first bones.
Vector3 FabrikRootSolver::ComputeRootCentroid()
{
    const Vector3 rootPosition = root->get_position();
    // NaN counts as 0 (move fully), as for every weight of the kit; other
    // values act as the clamped blend below would.
    const float hold = ClampWeight(rootHold);
    // A full hold pins the root, so the pulls need not be looked at.
    if (hold >= 1.0f)
        return rootPosition;
    const int32_t count = ChainCount();
    float total = 0.0f;
    for (int32_t i = 0; i < count; ++i)
        if ((*isTopChain)[i])
            total += (*chains)[i]->pull;
    Vector3 centroid = rootPosition;
    // Without any pull the centroid stays at the root, and the division is avoided.
    if (total > 0.0f)
    {
        // Pulls summing to at most 1 count as they are: 0.5 and 0.25 move the root by half of one
        // wish plus a quarter of the other. Larger sums are scaled down: 1 and 1 give half of
        // each, so the root does not overshoot.
        const float divisor = total > 1.0f ? total : 1.0f;
        for (int32_t i = 0; i < count; ++i)
        {
            if (!(*isTopChain)[i])
                continue;
            FabrikRootChain& chain = *(*chains)[i];
            const Vector3 toFirst = (*chain.Solver().bones)[0]->workPosition - rootPosition;
            centroid = centroid + toFirst * (chain.pull / divisor);
        }
    }
    // A hold of 0.25 gives up a quarter of the move and keeps the rest.
    return Vector3::Lerp(centroid, rootPosition, hold);
}

void FabrikRootSolver::OnUpdate()
{
    // Clamped before the test, so that a NaN weight counts as 0.
    targetWeight = ClampWeight(targetWeight);
    // The chains have been told of the zero weight already, so there is nothing left to do until
    // it rises.
    if (targetWeight <= 0.0f && restingAtZeroWeight)
        return;
    const int32_t count = ChainCount();
    // Handed down before the zero test below, so that the first update at zero weight still
    // reaches the chains and they do not keep their former weight.
    for (int32_t i = 0; i < count; ++i)
        (*chains)[i]->Solver().set_TargetWeight(targetWeight);
    if (targetWeight <= 0.0f)
    {
        restingAtZeroWeight = true;
        return;
    }
    restingAtZeroWeight = false;
    for (int32_t iteration = 0; iteration < iterations; ++iteration)
    {
        // Only the top chains are started here; the stages reach the others through the child
        // lists. All forward stages finish before the root is placed, because every top chain has
        // a say in it.
        for (int32_t i = 0; i < count; ++i)
            if ((*isTopChain)[i])
                (*chains)[i]->ForwardStage(chains.Get());
        const Vector3 centroid = ComputeRootCentroid();
        // An infinite pull would carry NaN into the root and, through the
        // hierarchy, into every chain; the forward passes wrote nothing yet.
        if (!GoalsAreFinite({centroid}, {}))
            return;
        // The root moves before the backward stages, which are given the same position to build
        // the chains from.
        root->set_position(centroid);
        for (int32_t i = 0; i < count; ++i)
            if ((*isTopChain)[i])
                (*chains)[i]->BackwardStage(chains.Get(), centroid);
    }
}
} // namespace Posing
