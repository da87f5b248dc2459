/*
 * Checks how the traversal of a playable graph reports audio nodes, and how releasing an output
 * frees kit groups. The traversal tests need no kit: callbacks write each visit into a list owned
 * by the fixture, reached through a file-level pointer, and the tests compare steps, weights and
 * ports. The release tests start a manager, give playables owned or borrowed channel groups, and
 * then release the outputs directly or by closing the kit.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Host/AudioKit/AudioKit.h"
#include "Modules/Audio/Director/AudioPlayable.h"
#include "Modules/Audio/Manager/AudioManager.h"
#include "Modules/Audio/Tests/AudioTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
using AudioPlayableTraversal::Visit;
using AudioPlayableTraversal::Visitor;

// An audio node that counts the preparations it heard, with the system.
class NamedAudioPlayable : public AudioPlayable
{
public:
    explicit NamedAudioPlayable(const char* name) : name(name) {}
    // Called while an output is being released; the count shows how often a node was reached and
    // the pointer which system it was told about.
    void PrepareForKitRelease(audiokit::System* system) override
    {
        ++prepared;
        preparedWith = system;
    }
    std::string name;
    int prepared = 0;
    audiokit::System* preparedWith = nullptr;
};

// What a callback saw of one audio node's record.
struct SeenVisit
{
    // Holds the callback kind and the node's name, such as "pre root", and serves as the key for
    // Step(). The other fields are copies as well, so a record stays readable after the walk's
    // Visit is gone.
    std::string step;
    std::string ancestor;
    int32_t port;
    float weight;
    float accumulated;
    bool severalAbove;
    bool playing;
};
// The callbacks are lambdas without captures and reach the running test's list through this
// pointer. It is valid only between SetUp and TearDown.
std::vector<SeenVisit>* s_SeenVisits = nullptr;

std::string PlayableName(const Playable* playable)
{
    // A dynamic_cast of null gives null, so the second test is needed to tell a missing node,
    // "none", from one of another class, "other".
    const NamedAudioPlayable* named = dynamic_cast<const NamedAudioPlayable*>(playable);
    return named != nullptr ? named->name : playable != nullptr ? "other" : "none";
}

void RecordAudioVisit(const char* when, Visit& visit)
{
    // nearestAudioAncestor is itself dereferenced to get the node, so it is checked first; null
    // there means no audio node lies above. The playing flag recorded is true only if both of the
    // visit's flags are.
    s_SeenVisits->push_back({std::string(when) + " " + PlayableName(visit.node),
                       PlayableName(visit.nearestAudioAncestor != nullptr ? *visit.nearestAudioAncestor : nullptr), visit.port, visit.weight,
                       visit.accumulatedWeight, visit.severalInputsAbove, visit.playing[0] && visit.playing[1]});
}

class AudioPlayableTraversalTest : public testing::Test
{
protected:
    void SetUp() override { s_SeenVisits = &m_Seen; }
    void TearDown() override { s_SeenVisits = nullptr; }
    // Starts a walk as if root had been reached through the given port, with both playing flags
    // set. Records are appended to m_Seen, so a test that walks twice clears the list in between.
    void Walk(Playable& root, int32_t port = -1)
    {
        Visitor visitor;
        visitor.preVisit = [](Visit& visit) { RecordAudioVisit("pre", visit); };
        visitor.postVisit = [](Visit& visit) { RecordAudioVisit("post", visit); };
        Visit visit;
        visit.node = &root;
        visit.port = port;
        visit.playing[0] = visit.playing[1] = true;
        AudioPlayableTraversal::Traverse(visitor, visit);
    }
    std::vector<std::string> Steps() const
    {
        std::vector<std::string> steps;
        for (const SeenVisit& seen : m_Seen)
            steps.push_back(seen.step);
        return steps;
    }
    // Returns the first record with that key. A missing one is reported as a failure, but the test
    // goes on with an empty record, static so that the reference outlives the call.
    const SeenVisit& Step(const std::string& step) const
    {
        for (const SeenVisit& seen : m_Seen)
            if (seen.step == step)
                return seen;
        static const SeenVisit none{};
        ADD_FAILURE() << "no step " << step;
        return none;
    }

    std::vector<SeenVisit> m_Seen;
};

// root (audio) <- a (not audio, weight 0.5) <- c (audio, weight 0.8, two
// outputs: x then a); root <- b (audio, weight 0.25, paused).
TEST_F(AudioPlayableTraversalTest, EachAudioNodeHearsItsPathsWeightsAncestorAndPort)
{
    NamedAudioPlayable root("root"), b("b"), c("c");
    Playable a, x;
    // Ports of -1 leave the choice to ConnectPlayables. Here a becomes root's input 0 and b its
    // input 1, which the weights set below depend on.
    ConnectPlayables(&a, &root, -1, -1);
    ConnectPlayables(&b, &root, -1, -1);
    root.SetInputWeight(0, 0.5f);
    root.SetInputWeight(1, 0.25f);
    // The second output must exist before c can be connected through it to a.
    c.SetOutputCount(2);
    ConnectPlayables(&c, &x, 0, -1);
    ConnectPlayables(&c, &a, 1, -1);
    a.SetInputWeight(0, 0.8f);
    b.Pause();

    Walk(root);
    // Neither a nor x appears, since the callbacks run for audio nodes alone, yet the walk passes
    // through a to reach c. The paused b is visited all the same; just its playing flag tells.
    EXPECT_EQ(Steps(), (std::vector<std::string>{"pre root", "pre c", "post c", "pre b", "post b", "post root"}));
    const SeenVisit& top = Step("pre root");
    EXPECT_EQ(top.ancestor, "none");
    EXPECT_EQ(top.port, -1);
    EXPECT_EQ(top.weight, 1.0f);
    EXPECT_TRUE(top.severalAbove);
    const SeenVisit& below = Step("pre c");
    EXPECT_EQ(below.ancestor, "root") << "a is no audio node";
    EXPECT_EQ(below.port, 1) << "a is c's second output";
    // The path runs through a, which is not audio: 0.5 from root to a times 0.8 from a to c gives
    // 0.4.
    EXPECT_FLOAT_EQ(below.weight, 0.4f) << "below a node that is not audio the weights multiply";
    EXPECT_FLOAT_EQ(below.accumulated, 0.4f);
    EXPECT_TRUE(below.severalAbove) << "root has two inputs";
    EXPECT_TRUE(below.playing);
    const SeenVisit& paused = Step("pre b");
    EXPECT_EQ(paused.weight, 0.25f) << "below an audio node the port weight alone";
    EXPECT_EQ(paused.port, -1);
    EXPECT_FALSE(paused.playing);
}

TEST_F(AudioPlayableTraversalTest, AFollowOneInputNodeFollowsOnlyThePortItWasReachedWith)
{
    NamedAudioPlayable node("node"), first("first"), second("second");
    ConnectPlayables(&first, &node, -1, -1);
    ConnectPlayables(&second, &node, -1, -1);
    node.SetFlag(kPlayablePassthrough, true);
    struct Case
    {
        int32_t port;
        std::vector<std::string> steps;
    };
    // The port picks the input: 1 leads to second and 0 to first. Neither -1 nor 2 names an input
    // of this node, so the walk ends at the node itself.
    const Case cases[] = {
        {1, {"pre node", "pre second", "post second", "post node"}},
        {0, {"pre node", "pre first", "post first", "post node"}},
        {-1, {"pre node", "post node"}},
        {2, {"pre node", "post node"}},
    };
    for (const Case& c : cases)
    {
        m_Seen.clear();
        Walk(node, c.port);
        EXPECT_EQ(Steps(), c.steps) << c.port;
    }
    node.SetFlag(kPlayablePassthrough, false);
    m_Seen.clear();
    Walk(node, -1);
    // Three nodes with a pre and a post visit each make six steps, although the port is again -1.
    EXPECT_EQ(Steps().size(), 6u) << "any other node follows every input";
}

// Releasing an output over a started manager.
class AudioPlayableReleaseTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAudioClassesForTests();
        m_Manager = CreateObjectFromCode<AudioManager>();
        m_Manager->AwakeAfterLoad(kAwakeCreated);
        ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
    }
    void TearDown() override { Object::DeleteInstance(m_Manager); }
    // Counts the kit's groups under the master. Compared before and after, it shows whether an
    // owned group was really released and not merely forgotten.
    int MasterGroups()
    {
        int count = 0;
        EXPECT_EQ(audiokit::kOk, m_Manager->GetChannelGroup_FMODMaster()->GetNumGroups(&count));
        return count;
    }

    MemoryOutput m_Output;
    Seam<AudioOutputServices>::ScopedOverride m_OutputSeam{&m_Output};
    LogCapture m_Log;
    AudioManager* m_Manager = nullptr;
};

TEST_F(AudioPlayableReleaseTest, OwnedGroupsAreReleasedOnceAndEveryGroupIsForgotten)
{
    AudioPlayableOutput output(nullptr);
    AudioPlayableTraversal::ReleaseOutput(output);
    EXPECT_TRUE(output.IsReleased()) << "an output without source is only marked";

    NamedAudioPlayable mixer("mixer"), clip("clip");
    ConnectPlayables(&clip, &mixer, -1, -1);
    // Taken before the owned group is created, so the count must fall back to this value.
    const int before = MasterGroups();
    ASSERT_EQ(audiokit::kOk, m_Manager->GetFMODSystem()->CreateChannelGroup("owned", &mixer.m_ChannelGroup));
    // Only the second of the two ownership flags is set; one of them is enough for the group to be
    // released. The kit close test below sets the first instead.
    mixer.m_OwnsChannelGroup[1] = 1;
    // No ownership flag is set for clip, so release may clear this pointer but must leave the
    // manager's group alone.
    clip.m_ChannelGroup = m_Manager->GetChannelGroup_FX_UseVolume(); // borrowed
    ASSERT_TRUE(output.SetSourcePlayable(&mixer));
    // The second round finds the pointers and flags already cleared and must change nothing in the
    // kit. The preparation callback is not limited to once: it runs in each round, hence round +
    // 1.
    for (int round = 0; round < 2; ++round)
    {
        AudioPlayableTraversal::ReleaseOutput(output);
        EXPECT_EQ(MasterGroups(), before) << round;
        EXPECT_EQ(mixer.m_ChannelGroup, nullptr);
        EXPECT_EQ(mixer.m_OwnsChannelGroup[0] | mixer.m_OwnsChannelGroup[1], 0);
        EXPECT_EQ(clip.m_ChannelGroup, nullptr);
        EXPECT_EQ(clip.prepared, round + 1);
        EXPECT_EQ(clip.preparedWith, m_Manager->GetFMODSystem());
    }
    EXPECT_NE(m_Manager->GetChannelGroup_FX_UseVolume(), nullptr);
    EXPECT_TRUE(m_Log.Messages().empty());
}

TEST_F(AudioPlayableReleaseTest, TheKitsCloseWalksEveryRegisteredOutput)
{
    NamedAudioPlayable source("source");
    AudioPlayableOutput listed(nullptr), unlisted(nullptr);
    ASSERT_TRUE(listed.SetSourcePlayable(&source));
    // Both outputs share one source, so the count of preparations tells how many of them were
    // walked.
    ASSERT_TRUE(unlisted.SetSourcePlayable(&source));
    ASSERT_EQ(audiokit::kOk, m_Manager->GetFMODSystem()->CreateChannelGroup("owned", &source.m_ChannelGroup));
    source.m_OwnsChannelGroup[0] = 1;
    m_Manager->AddPlayableOutput(listed);
    m_Manager->AddPlayableOutput(unlisted);
    // Taken off the list before the close, so this output must be left unmarked.
    m_Manager->RemovePlayableOutput(unlisted);
    m_Manager->CloseSoundSystem();
    EXPECT_TRUE(listed.IsReleased());
    EXPECT_FALSE(unlisted.IsReleased());
    EXPECT_EQ(source.m_ChannelGroup, nullptr);
    // One walk, through the listed output. A second would have made this 2.
    EXPECT_EQ(source.prepared, 1);
    {
        // A destroyed output leaves the manager's list.
        AudioPlayableOutput gone(nullptr);
        m_Manager->AddPlayableOutput(gone);
    }
    // Closing the kit releases the outputs but keeps them registered. The list holds exactly one
    // entry: listed comes first and the next position is the end.
    ASSERT_FALSE(m_Manager->GetPlayableOutputs().empty());
    EXPECT_EQ(m_Manager->GetPlayableOutputs().begin()->GetData(), &listed);
    EXPECT_EQ(++m_Manager->GetPlayableOutputs().begin(), m_Manager->GetPlayableOutputs().end());
}
} // namespace
