#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "App/Frames/FrameEditorA.h"

// The first editor's project text: the frame count, the number of stored
// frame entries, the sound line, then one line per frame of five
// '#'-separated sections (bone items of six numbers separated by '*', part
// positions in threes, part rotations in fours, the reference rotation, the
// edited flag). Plain functions over the editor's two lists, so that files
// from outside are read the same way in the editor, its tests and the
// fuzzer.
namespace Frames
{
struct ProjectTextHeader
{
    int32_t frameCount = 0;
    int32_t entryCount = 0;
    managed::Ref<managed::String> sound;
};

// A frame text in the written form: each pair of adjacent bracketed texts
// joined by a comma, then every bracket and space removed.
managed::Ref<managed::String> CleanFrameText(const managed::String* text);

// The whole project text; each entry 1.. of `texts` is cleaned and stored
// back first (entries past the frame count too).
managed::Ref<managed::String> WriteProjectText(int32_t frameCount, FrameEditorA::SnapshotList* frames, FrameEditorA::TextList* texts,
                                               const managed::String* soundLine);

// Reads a project text into the lists: entry 0 of each is kept, the rest
// replaced by one fresh entry per stored frame line, each frame's text
// rebuilt from what was read. `turnReference` turns each reference rotation
// by 270 degrees of yaw (the built-in projects). The text is read whole
// before the lists change: a refused text leaves them as they were. A number
// that does not parse, a control byte (NUL among them; only line ends may
// stand between the lines), an entry count outside 2..FrameLimit + 1 or a
// frame count outside 1..entries - 1 raise System.FormatException
// (System.OverflowException past the 32-bit range), a missing line or a
// short item or section System.IndexOutOfRangeException. `onHeader` sees
// the first three lines once the whole text has been read.
ProjectTextHeader ReadProjectText(const managed::String* text, bool turnReference, FrameEditorA::SnapshotList* frames,
                                  FrameEditorA::TextList* texts, const std::function<void(const ProjectTextHeader&)>& onHeader = {});

// Whether a project's sound line names a sound inside the app's own folders:
// a relative name none of whose ".." steps leads out of the folder it starts
// in, or an absolute path under one of `folders` (the persistent data folder
// of the app). Backslashes count as separators too.
bool SoundNameStaysInAppFolders(const std::string& name, const std::vector<std::string>& folders);
} // namespace Frames
