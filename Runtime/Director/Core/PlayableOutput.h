#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/ScriptingObjectHandle.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableTraversal.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/dynamic_array.h"

class PlayableOutput;

// Called once per phase with every output that asked for it there.
using DirectorPhaseCallback = void (*)(const dynamic_array<PlayableOutput*>& outputs, int32_t phase);
struct DirectorPhaseCallbackRequest
{
    DirectorPhaseCallback callback = nullptr;
    int32_t phase = 0;
};
using HPlayableOutput = DirectorHandle<PlayableOutput>;

// A sink of a playable graph: one source playable (and the port its target
// reads), a weight, and the target the concrete output drives.
class PlayableOutput : public ListElement
{
public:
    PlayableOutput(uint32_t nameHash, PlayableGraph* graph);
    // Lets the user data go, for an output destroyed without its contents.
    virtual ~PlayableOutput();
    PlayableOutput(const PlayableOutput&) = delete;
    PlayableOutput& operator=(const PlayableOutput&) = delete;

    virtual void OnDestroy() {}
    // The managed PlayableOutput class of the core class record (null while
    // the record has none).
    virtual ScriptingClass GetScriptingClass() const;
    bool IsOfScriptingClass(ScriptingClass klass) const { return klass == GetScriptingClass(); }
    // The playable kind this output takes as its source (kind 3 feeds any).
    virtual int32_t GetAcceptedPlayableKind() const = 0;
    // False, changing nothing, for a playable of a foreign kind.
    virtual bool SetSourcePlayable(Playable* playable);
    virtual void OnObjectReleased(void*) {}
    virtual void SetSourceOutputPort(int port) { m_SourceOutputPort = port; }
    virtual void Rebind() = 0;
    // Appends the {callback, phase} pairs this output asks for.
    virtual void CollectPhaseCallbacks(dynamic_array<DirectorPhaseCallbackRequest>& list) const = 0;
    virtual void OnPrepareFrame(PlayableFrameInfo&) {}

    // The source while its handle is valid and its destroy is not pending.
    Playable* GetSourcePlayable() const;
    // The source while its handle is valid, pending destroy or not.
    Playable* GetSourcePlayableEvenIfPending() const { return m_Source.Get(); }
    void ClearDanglingSource();
    void RebindIfNeeded();
    void SetNeedsRebind() { m_NeedsRebind = 1; }
    bool NeedsRebind() const { return m_NeedsRebind != 0; }
    // The flattened walk of this output's tree, kept between frames.
    PlayableFlatWalk& GetWalk() { return m_Walk; }

    float GetWeight() const { return m_Weight; }
    void SetWeight(float weight) { m_Weight = weight; }
    int GetSourceOutputPort() const { return m_SourceOutputPort; }
    uint32_t GetNameHash() const { return m_NameHash; }
    PlayableGraph* GetGraph() const { return m_Graph; }
    HPlayableOutput GetOutputHandle();
    // The managed object held for the output's target, by a strong GC
    // handle; null lets the one held go.
    void SetUserData(ScriptingObjectPtr userData);
    // Borrowed: the GC handle keeps it alive.
    ScriptingObjectPtr GetUserData() const { return m_UserData.GetStrongObject(); }
    // Run by the graph before the destructor: OnDestroy, then the handle node
    // goes back to its list, invalidating every handle at once, and the user
    // data is let go.
    void DestroyContents();

private:
    DirectorHandleNode* m_HandleNode = nullptr;
    PlayableGraph* m_Graph = nullptr;
    HPlayable m_Source;
    float m_Weight = 1.0f;
    uint32_t m_NameHash = 0;
    int32_t m_SourceOutputPort = 0;
    ScriptingObjectHandle m_UserData;
    uint8_t m_NeedsRebind = 0;
    PlayableFlatWalk m_Walk;
};

// One output's share of a graph evaluation: names the output in the frame
// record and prepares it, then walks its source's tree with a copy of the
// record, from output port `port`.
// Answers whether every playable reached was native; raises the output's
// rebind when the walk saw changed connections.
bool RunOutputPass(PlayableOutput& output, PlayableFrameInfo& frameInfo, int port);
