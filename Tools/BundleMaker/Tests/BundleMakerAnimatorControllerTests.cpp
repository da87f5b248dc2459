/*
 * Turns a JSON description of an animator controller into a data folder, loads the controller back
 * and checks it at three depths: the constant field by field, a playable that runs it, and the
 * refusals for bad input. Text flows from the clip and controller strings through Description()
 * and the JSON parser into Make(), and LoadNamed() then finds the result by name. That order
 * matters, since nothing can be loaded before Make() has run. The refusal test stops earlier, at
 * MakeDataFolderFiles(), and looks only at the error text.
 */
#include <string>
#include <vector>

#include "Runtime/Animation/Clip/AnimationClip.h"
#include "Runtime/Animation/Clip/ClipSetBindings.h"
#include "Runtime/Animation/Controller/AnimatorController.h"
#include "Runtime/Animation/Data/ControllerConstant.h"
#include "Runtime/Animation/Data/StateMachine.h"
#include "Runtime/Animation/Data/TransitionChecks.h"
#include "Runtime/Animation/Data/ValueArray.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Utilities/Crc32.h"
#include "Tools/BundleMaker/DescriptionJson.h"
#include "Tools/BundleMaker/Kinds/AnimatorControllerKind.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"

namespace animator_controller_kind_tests
{
using namespace gestalo;

// Hashes the characters without the terminating zero. The constant stores names as these hashes,
// so expected values are computed here from the readable name instead of being written as numbers.
uint32_t ID(const char* name)
{
    return ComputeCrc32(name, std::char_traits<char>::length(name));
}

// Two clips of one moving position each.
const char* const kClips = R"(
    {"kind": "AnimationClip", "name": "IdleClip", "curves": [{"path": "Arm", "kind": "position", "keys": [[0, 0, 0, 0], [1, 0, 1, 0]]}]},
    {"kind": "AnimationClip", "name": "WaveClip", "curves": [{"path": "Arm", "kind": "position", "keys": [[0, 0, 0, 0], [0.5, 1, 0, 0]]}]},
    {"kind": "AnimationClip", "name": "OldClip", "legacy": true})";

// A bool "Waving" takes "Idle" to "Wave" and back when it clears.
const char* const kWavingController = R"(
    {"kind": "AnimatorController", "name": "Waver",
     "parameters": [{"name": "Waving", "type": "bool"}, {"name": "Speed", "type": "float", "default": 0.5},
                    {"name": "Count", "type": "int", "default": 3}, {"name": "Jump", "type": "trigger"}],
     "layers": [{"name": "Base Layer", "stateMachine": {"defaultState": "Idle",
         "states": [{"name": "Idle", "clip": "IdleClip", "loop": true},
                    {"name": "Wave", "clip": "WaveClip", "speed": 2},
                    {"name": "Blend", "blendTree": {"parameter": "Speed", "children": [{"clip": "WaveClip", "threshold": 0},
                                                                                        {"clip": "IdleClip", "threshold": 1}]}}],
         "transitions": [{"from": "Idle", "to": "Wave", "duration": 0.25, "conditions": [{"parameter": "Waving", "mode": "if"}]},
                         {"from": "Wave", "to": "Idle", "exitTime": 0.75, "duration": 0.1,
                          "conditions": [{"parameter": "Waving", "mode": "ifNot"}, {"parameter": "Count", "mode": "equals", "threshold": 3}]},
                         {"any": true, "to": "Blend", "conditions": [{"parameter": "Jump", "mode": "if"}]}]}},
         {"name": "Top", "weight": 0.5, "blending": "additive", "stateMachine": {"states": [{"name": "Rest"}]}}]})";

// Adds two helpers to the shared fixture: one wraps asset entries into a whole description, the
// other finds a made asset by its name, so the tests do not depend on the path ID an asset was
// given.
class BundleMakerAnimatorControllerTest : public BundleMakerTest
{
protected:
    // Probes the path IDs in turn and returns the first object that loads as T and bears the name.
    // The result is null when none matches, so callers assert on it before use.
    template <class T> T* LoadNamed(const char* name)
    {
        // The search covers path IDs 1 to 63. An asset stored at 64 or above would be reported as
        // not found, so a much larger description needs a higher bound.
        for (int64_t pathID = 1; pathID < 64; ++pathID)
            if (T* object = LoadAt<T>("sharedassets0.assets", pathID); object != nullptr && std::string(object->GetName()) == name)
                return object;
        return nullptr;
    }

    // The entries are pasted between the brackets of "assets" as they stand, so several of them
    // must already be joined by commas, with no comma at the end. The single scene with one empty
    // object gives the assets a first scene whose shared assets file they land in.
    static std::string Description(const std::string& assets)
    {
        return R"({"scenes": [{"path": "Assets/A.velto", "objects": [{}]}], "assets": [)" + assets + "]}";
    }
};

TEST_F(BundleMakerAnimatorControllerTest, ADescribedControllerLoadsBackWithItsNamesClipsImageLengthAndBindingSetAndItsTransitionsFire)
{
    DataFolderDescription description;
    std::string error;
    ASSERT_TRUE(ParseDataFolderDescriptionJson(Description(std::string(kClips) + "," + kWavingController).c_str(), "controller.json",
                                               description, error))
        << error;
    Make(description);

    AnimatorController* controller = LoadNamed<AnimatorController>("Waver");
    ASSERT_NE(controller, nullptr);
    const ControllerConstant* constant = controller->GetControllerConstant(true);
    ASSERT_NE(constant, nullptr) << "the loaded constant passes the controller's check";
    // Compares the size kept by the controller with the one measured from the loaded image. The
    // const_cast is there because the measuring function wants a non-const reference.
    EXPECT_EQ(controller->GetControllerSize(), uint32_t(BlobImageSize(*const_cast<ControllerConstant*>(constant))));

    // The clips in order of first use, each once.
    const dynamic_array<PPtr<AnimationClip>>& clips = controller->GetAnimationClips();
    // Three clips are described but two are listed. "Idle" brings in IdleClip as 0 and "Wave"
    // brings in WaveClip as 1; the blend tree names both again without adding entries, and no
    // state uses OldClip. The clip IDs checked further down are positions in this list.
    ASSERT_EQ(clips.size(), 2u);
    ASSERT_NE(clips[0].Get(), nullptr);
    EXPECT_STREQ(clips[0]->GetName(), "IdleClip");
    EXPECT_STREQ(clips[1]->GetName(), "WaveClip");

    // Parameters by the CRC-32 of their names, with their defaults.
    const ValueArrayConstant& values = *constant->m_Values;
    // The order is that of the description: Waving 0, Speed 1, Count 2, Jump 3. This position
    // differs from m_Index, which counts within the array for the value's type.
    ASSERT_EQ(values.m_Count, 4u);
    EXPECT_EQ(values.m_ValueArray[0].m_ID, ID("Waving"));
    EXPECT_EQ(values.m_ValueArray[0].m_Type, uint32_t(kBoolValue));
    EXPECT_EQ(values.m_ValueArray[1].m_Type, uint32_t(kFloatValue));
    EXPECT_EQ(values.m_ValueArray[3].m_Type, uint32_t(kTriggerValue));
    // Waving holds boolean slot 0, so the trigger Jump gets slot 1 although it is the fourth
    // parameter.
    EXPECT_EQ(values.m_ValueArray[3].m_Index, 1u) << "triggers share the boolean values";
    // Speed and Count are the first of their types, so their defaults sit at index 0 of their own
    // arrays.
    EXPECT_EQ(constant->m_DefaultValues->m_FloatValues[0], 0.5f);
    EXPECT_EQ(constant->m_DefaultValues->m_IntValues[0], 3);
    // Waving is described without a "default" and reads false.
    EXPECT_FALSE(constant->m_DefaultValues->m_BoolValues[0]);

    ASSERT_EQ(constant->m_LayerCount, 2u);
    ASSERT_EQ(constant->m_StateMachineCount, 2u);
    EXPECT_EQ(constant->m_LayerArray[0]->m_Binding, ID("Base Layer"));
    // "Base Layer" gives no weight and gets 1, while "Top" states 0.5.
    EXPECT_EQ(constant->m_LayerArray[0]->m_DefaultWeight, 1.0f);
    EXPECT_EQ(constant->m_LayerArray[1]->m_DefaultWeight, 0.5f);
    EXPECT_EQ(constant->m_LayerArray[1]->m_LayerBlendingMode, 1);
    // The second layer points at the second state machine, so layers and machines pair up by index
    // here.
    EXPECT_EQ(constant->m_LayerArray[1]->m_StateMachineIndex, 1u);

    const StateMachineConstant& machine = *constant->m_StateMachineArray[0];
    ASSERT_EQ(machine.m_StateCount, 3u);
    // The default state is stored as a position in the state array, and "Idle" is the first state
    // described.
    EXPECT_EQ(machine.m_DefaultState, 0u);
    const StateConstant& idle = *machine.m_StateConstantArray[0];
    const StateConstant& wave = *machine.m_StateConstantArray[1];
    EXPECT_EQ(wave.m_NameID, ID("Wave"));
    // A path ID hashes the layer's name, a dot and the state's name. For a state directly in the
    // layer's machine the path and the full path are the same string, so both hashes agree.
    EXPECT_EQ(wave.m_PathID, ID("Base Layer.Wave"));
    EXPECT_EQ(wave.m_FullPathID, ID("Base Layer.Wave"));
    EXPECT_EQ(wave.m_Speed, 2.0f);
    EXPECT_TRUE(idle.m_Loop);
    // A state with a plain clip also gets a blend tree, whose first node carries the clip. Its
    // clip ID 1 is WaveClip in the list above.
    ASSERT_EQ(wave.m_BlendTreeCount, 1u);
    EXPECT_EQ(wave.m_BlendTreeConstantArray[0]->m_NodeArray[0]->m_ClipID, 1u);
    const BlendTreeConstant& blend = *machine.m_StateConstantArray[2]->m_BlendTreeConstantArray[0];
    // The two children make three nodes: node 0 is the root, which holds the hash of the blend
    // parameter, and nodes 1 and 2 are the children in the order described. Their clip IDs run 1,
    // 0 because WaveClip comes first in the tree but second in the clip list.
    ASSERT_EQ(blend.m_NodeCount, 3u);
    EXPECT_EQ(blend.m_NodeArray[0]->m_BlendEventID, ID("Speed"));
    EXPECT_EQ(blend.m_NodeArray[1]->m_ClipID, 1u);
    EXPECT_EQ(blend.m_NodeArray[2]->m_ClipID, 0u);

    // Transitions from their states, the any state's apart.
    ASSERT_EQ(idle.m_TransitionCount, 1u);
    const TransitionConstant& toWave = *idle.m_TransitionConstantArray[0];
    // Destinations are state positions too: Idle 0, Wave 1, Blend 2.
    EXPECT_EQ(toWave.m_DestinationState, 1u);
    // The description gives this transition no "exitTime", which must read as having none rather
    // than as an exit time of zero.
    EXPECT_FALSE(toWave.m_HasExitTime);
    EXPECT_EQ(toWave.m_TransitionDuration, 0.25f);
    ASSERT_EQ(toWave.m_ConditionCount, 1u);
    // The mode word becomes a number: "if" is 1 here, and in the transition back "ifNot" is 2 and
    // "equals" is 6.
    EXPECT_EQ(toWave.m_ConditionConstantArray[0]->m_ConditionMode, 1u);
    EXPECT_EQ(toWave.m_ConditionConstantArray[0]->m_EventID, ID("Waving"));
    ASSERT_EQ(wave.m_TransitionCount, 1u);
    const TransitionConstant& back = *wave.m_TransitionConstantArray[0];
    EXPECT_TRUE(back.m_HasExitTime);
    EXPECT_EQ(back.m_ExitTime, 0.75f);
    ASSERT_EQ(back.m_ConditionCount, 2u);
    EXPECT_EQ(back.m_ConditionConstantArray[0]->m_ConditionMode, 2u);
    EXPECT_EQ(back.m_ConditionConstantArray[1]->m_ConditionMode, 6u);
    // Count is an integer parameter, yet the threshold 3 is kept as a float.
    EXPECT_EQ(back.m_ConditionConstantArray[1]->m_EventThreshold, 3.0f);
    // The "any" transition is held by the machine, not by a state. That is why "Idle" and "Wave"
    // count one transition each above.
    ASSERT_EQ(machine.m_AnyStateTransitionCount, 1u);
    EXPECT_EQ(machine.m_AnyStateTransitionConstantArray[0]->m_DestinationState, 2u);

    // The transition checks read the made constant: "Waving" set takes
    // "Idle" towards "Wave", clear it does not.
    EXPECT_EQ(FindStateByID(machine, ID("Base Layer.Wave")), 1);
    // The parameter values live in a working copy laid out like the controller's own values, so
    // the loop can change them without writing to the loaded constant.
    memory::HeapAllocator allocator(kMemTempAlloc);
    ValueArray* current = CreateValueArray(constant->m_Values.Get(), allocator);
    // Starting from the defaults leaves the boolean written in the loop as the only value that
    // differs from a fresh controller.
    ValueArrayCopy(*constant->m_DefaultValues, *current);
    // The record points at the working values, so a write to them in the loop is seen by the next
    // check without refilling the record.
    TransitionTimeRecord time;
    time.values = current;
    // The times describe a step from 0.1 to 0.2. The transition tested has no exit time, so its
    // condition alone decides the outcome.
    time.previousTime = 0.1f;
    time.time = 0.2f;
    for (const bool waving : {false, true})
    {
        // Slot 0 is Waving, as its place among the boolean values showed above.
        current->m_BoolValues[0] = waving;
        // A new result for each pass keeps a find from one pass out of the next.
        TransitionCheckResult result;
        CheckTransition(toWave, time, result, values);
        EXPECT_EQ(result.found, waving);
    }
    // The values go back to the allocator that made them. The loop uses only EXPECT, which does
    // not return from the test, so a failed check there still reaches this line.
    allocator.Deallocate(current);

    // Loading built the binding set of its clips.
    const ClipSetBindings* bindings = controller->GetClipSetBindings();
    ASSERT_NE(bindings, nullptr);
    // The set holds the two clips the controller lists, in the same order, so entry 0 must point
    // at the very object that clip 0 resolves to.
    ASSERT_EQ(bindings->clipSet->m_ClipCount, 2u);
    EXPECT_EQ(bindings->clipSet->m_Entries[0].m_Clip, clips[0].Get());
    EXPECT_TRUE(bindings->clipSet->m_Entries[1].m_HasTables);

    // Every name and path is in the table.
    for (const char* name : {"Waving", "Speed", "Count", "Jump", "Base Layer", "Top", "Idle", "Wave", "Blend", "Base Layer.Idle",
                             "Base Layer.Wave", "Base Layer.Blend", "Rest", "Top.Rest"})
        EXPECT_EQ(controller->LookupTOS(ID(name)), name);
}

// Drives the loaded controller in small time steps and follows the current and next state slots of
// layer 0 through one whole transition.
TEST_F(BundleMakerAnimatorControllerTest, TheMadeControllerPlaysAndTheWavingParameterMovesItIntoWaveWithinTheTransition)
{
    DataFolderDescription description;
    std::string error;
    ASSERT_TRUE(ParseDataFolderDescriptionJson(Description(std::string(kClips) + "," + kWavingController).c_str(), "controller.json",
                                               description, error))
        << error;
    Make(description);
    AnimatorController* controller = LoadNamed<AnimatorController>("Waver");
    ASSERT_NE(controller, nullptr);

    DirectorManager manager;
    PlayableGraph* graph = manager.CreateGraph("Waving");
    AnimatorControllerPlayable* playable = NewGraphPlayable<AnimatorControllerPlayable>(*graph, manager, manager);
    // The controller is assigned before the first query and update, as the states checked below
    // come from it.
    playable->SetAnimatorController(controller);
    ASSERT_TRUE(playable->IsValid());
    AnimatorStateInfoRecord info;
    // Before the first update the layer already stands in its default state.
    ASSERT_TRUE(playable->GetAnimatorStateInfo(0, kCurrentStateSlot, info));
    EXPECT_EQ(info.fullPathHash, ID("Base Layer.Idle"));
    playable->UpdateStateMachines(0.1f);
    EXPECT_FALSE(playable->IsInTransition(0)) << "nothing fires while the parameter is clear";

    // Parameters are addressed by the hash of their name, the same one the constant stores.
    EXPECT_EQ(playable->SetBool(ID("Waving"), true), kParameterDone);
    playable->UpdateStateMachines(0.05f);
    // One update after the change is enough to start the transition. The target shows in the next
    // slot while it runs and moves to the current slot once it ends.
    ASSERT_TRUE(playable->IsInTransition(0));
    ASSERT_TRUE(playable->GetAnimatorStateInfo(0, kNextStateSlot, info));
    EXPECT_EQ(info.fullPathHash, ID("Base Layer.Wave"));
    // The transition lasts a quarter of the one-second "Idle" state.
    float elapsed = 0.0f;
    // The limit on elapsed ends the loop even if the transition does not finish; about 1.0 is then
    // above the bound below and the test fails instead of hanging.
    while (playable->IsInTransition(0) && elapsed < 1.0f)
    {
        playable->UpdateStateMachines(0.05f);
        elapsed += 0.05f;
    }
    // The duration 0.25 is a share of the state's length: 0.25 times 1 second is 0.25 seconds, or
    // at most five steps of 0.05. The small margin takes up the rounding of repeated float
    // additions.
    EXPECT_LE(elapsed, 0.25f + 1e-4f);
    ASSERT_TRUE(playable->GetAnimatorStateInfo(0, kCurrentStateSlot, info));
    EXPECT_EQ(info.fullPathHash, ID("Base Layer.Wave"));
    // Captures what is logged while the graphs are destroyed. The graph and playable pointers must
    // not be used after that call.
    LogCapture quiet;
    manager.DestroyAllGraphs();
}

TEST_F(BundleMakerAnimatorControllerTest, DescriptionsTheControllerCannotTakeAreRefusedNamingTheMember)
{
    // Pairs the controller's parameters with a fragment the error must contain. The raw strings
    // let the fragments keep the quotes of the member path, such as "layers"[0]."stateMachine".
    struct Case
    {
        const char* parameters;
        const char* reason;
    };
    const Case cases[] = {
        {R"({"layers": [{"name": "L", "stateMachine": {"states": [{"name": "A", "clip": "Missing"}]}}]})",
         R"("layers"[0]."stateMachine"."states"[0]."clip": no animation clip "Missing" is made before the controller)"},
        {R"({"layers": [{"name": "L", "stateMachine": {"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "C"}]}}]})",
         R"("layers"[0]."stateMachine"."transitions"[0]."to": no state "C" in the layer)"},
        {R"({"layers": [{"name": "L", "stateMachine": {"defaultState": "Z", "states": [{"name": "A"}]}}]})",
         R"("layers"[0]."stateMachine"."defaultState": no state "Z")"},
        {R"({"layers": [{"name": "L", "stateMachine": {"states": [{"name": "A"}],
             "transitions": [{"from": "A", "to": "A", "conditions": [{"parameter": "Nope", "mode": "if"}]}]}}]})",
         R"("layers"[0]."stateMachine"."transitions"[0]."conditions"[0]."parameter": no parameter "Nope")"},
        {R"({"parameters": [{"name": "F", "type": "float"}], "layers": [{"name": "L", "stateMachine": {"states": [{"name": "A"}],
             "transitions": [{"from": "A", "to": "A", "conditions": [{"parameter": "F", "mode": "if"}]}]}}]})",
         R"("conditions"[0]."mode": "if" does not test the parameter "F")"},
        {R"({"parameters": [{"name": "P", "type": "string"}], "layers": []})", R"("parameters"[0]."type": "float", "int", "bool" or "trigger")"},
        {R"({"parameters": [{"name": "P", "type": "int", "default": 0.5}]})", R"("parameters"[0]."default": an integer)"},
        {R"({"parameters": [{"name": "P", "type": "bool"}, {"name": "P", "type": "int"}]})", R"("parameters"[1]."name": a second parameter)"},
        {R"({"layers": []})", R"("layers": a non-empty array)"},
        {R"({"layers": [{"name": "L", "stateMachine": {"states": [{"name": "A"}, {"name": "A"}]}}]})", R"("states"[1]."name": a second state)"},
        {R"({"layers": [{"name": "L", "stateMachine": {"states": [{"name": "A", "clip": "IdleClip", "blendTree": {}}]}}]})", "not both"},
        {R"({"layers": [{"name": "L", "stateMachine": {"states": [{"name": "A", "blendTree": {"parameter": "X", "children": []}}]}}]})",
         R"("blendTree"."parameter": no float parameter "X")"},
        {R"({"layers": [{"name": "L", "blending": "mix", "stateMachine": {"states": [{"name": "A"}]}}]})",
         R"("layers"[0]."blending": "override" or "additive")"},
        {R"({"layers": [{"name": "L", "stateMachine": {"states": [{"name": "A"}], "transitions": [{"to": "A"}]}}]})",
         R"("transitions"[0]: a transition leaves "from" a state or "any" state)"},
        {R"({"layers": [{"name": "L", "stateMachine": {"states": [{"name": "A", "mirror": true}]}}]})",
         R"("states"[0]."mirror": unknown member)"},
        {R"({"states": []})", R"(unknown parameter "states")"},
        {R"({"layers": [{"name": "L"}]})", R"("layers"[0]."stateMachine" is required)"},
        {R"({"layers": [{"name": "L", "stateMachine": {"states": [{"name": "A", "clip": "OldClip"}]}}]})",
         R"("states"[0]."clip": "OldClip" is a legacy clip)"},
    };
    // Each case starts from a new description, so a broken controller does not stay behind for the
    // next one.
    for (const Case& c : cases)
    {
        DataFolderDescription description;
        std::string error;
        // The clips must be present, since some cases refer to them: the one with both a clip and
        // a blend tree names IdleClip, and the legacy case needs OldClip to exist to be refused
        // for being legacy.
        ASSERT_TRUE(ParseDataFolderDescriptionJson(Description(kClips).c_str(), "clips.json", description, error)) << error;
        // The controller is appended directly as an entry, with its parameters as raw JSON text,
        // so the refusal comes from making the files and not from the parser call above.
        description.assets.push_back({kAnimatorControllerKind, "Broken", 0, c.parameters, ""});
        std::vector<MadeFile> files;
        LogCapture quiet;
        EXPECT_FALSE(MakeDataFolderFiles(description, "test", ArchiveMode::kNone, files, error)) << c.parameters;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The three clips take entries 0 to 2, which makes the controller assets[3].
        EXPECT_EQ(error.rfind("test: assets[3]", 0), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.parameters << "\n" << error;
    }
}
} // namespace animator_controller_kind_tests
