#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "App/Frames/FrameEditorB.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "Runtime/Utilities/Seam.h"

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

// How a project file reaches the disk. The default writes the bytes as the
// whole file at the path (created or replaced) through System.IO.FileStream,
// raising System.IO.IOException when it cannot; tests put in a writer that
// fails half-way.
class ProjectFileWriteServices
{
public:
    virtual ~ProjectFileWriteServices() = default;
    virtual void WriteFile(managed::String* path, const managed::Array<uint8_t>* bytes);
};
VELTO_SEAM(ProjectFileWriteServices, GetProjectFileWriteServices, "(tests)")

// Writes the text beside the path (its name with the temporary suffix), then
// renames it over the path; a failure removes the temporary file, leaves the
// file at the path as it was and raises System.IO.IOException.
void WriteProjectFileReplacing(managed::String* path, const std::string& text);
} // namespace Frames
