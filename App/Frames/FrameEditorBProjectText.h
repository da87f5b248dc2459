#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "App/Frames/FrameEditorB.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"

// The second editor's project text: the frame count, the number of frame
// records (frame 0 included), the sound line, then one cleaned frame line per
// record from 1 (five '#'-separated sections: bone items of six numbers
// joined by '*', part positions in threes, part rotations in fours, the
// figure rotation, the edited flag). Plain functions over the lists, so that
// files from outside are read the same way in the editor and its tests.
namespace Frames
{
// What a read gives: the header, and fresh lists holding the kept frame 0
// and one new record and line per frame line, each line rebuilt in the form
// StoreFrame writes. `error` is empty on success; otherwise it says why the
// text was refused and `errorLine` is the 1-based line it stopped at.
struct ProjectTextB
{
    int32_t frameCount = 0;
    int32_t recordCount = 0;
    managed::Ref<managed::String> sound;
    managed::Ref<SnapshotList> frames;
    managed::Ref<LineList> lines;
    // The fifth section's integer of each frame line read, in order.
    std::vector<int32_t> flags;
    std::string error;
    int32_t errorLine = 0;
};

// The frame line cleaned to bare numbers (the four replacements of
// FrameEditorBProjectTexts::kCleanSteps).
managed::Ref<managed::String> CleanFrameLine(const managed::String* line);

// Reads the whole text; `startPose` and `startLine` become record 0 and line
// 0 of the result. Never raises for a damaged text: the refusal is in
// `error`, and the caller's lists are untouched either way.
ProjectTextB ReadProjectTextB(const std::string& text, FrameSnapshot* startPose, managed::String* startLine);

// Writes the text as the file at the path through the file module's atomic
// write: a failure leaves the file at the path as it was, removes the
// temporary file and raises System.IO.IOException.
void WriteProjectFileReplacing(managed::String* path, const std::string& text);
} // namespace Frames
