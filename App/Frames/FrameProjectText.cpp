/*
 * Turns a project's frames into one text and back, and tests sound names against a list of
 * folders. The text is line based: frame count, entry count, sound, then one '#'-sectioned line
 * for each entry from 1 on; entry 0, the start pose, is counted but not written. Reading parses
 * and checks the whole text into temporary lists, reports the header, and only then replaces the
 * caller's lists behind their entry 0. The snapshot list and the text list run in step, index by
 * index.
 */
#include "App/Frames/FrameProjectText.h"

#include <cerrno>
#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "App/Frames/FramesTexts.h"
#include "App/Frames/ProjectTextPieces.h"
#include "Host/ManagedRuntime/ClassLibrary/ClassLibraryExceptions.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"

namespace Frames
{
using managed::Ref;
using managed::String;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

namespace
{
[[noreturn]] void RaiseNotANumber()
{
    managed::Raise<managed::FormatException>("The project text holds a value that is not a number.");
}

float ParseNumber(std::string_view text)
{
    // The copy gives strtof a terminated string; the view alone may run on into the rest of its
    // line.
    const std::string piece(TrimProjectBlanks(text));
    if (piece.empty())
        RaiseNotANumber();
    char* end = nullptr;
    errno = 0;
    const float value = std::strtof(piece.c_str(), &end);
    // In "1.5x" strtof stops at the x, short of the end, so the piece is refused rather than read
    // as 1.5.
    if (end != piece.c_str() + piece.size())
        RaiseNotANumber();
    // ERANGE is also set for values too small for a float; those keep their tiny or zero result,
    // and just a magnitude such as 1e39 counts as overflow.
    if (errno == ERANGE && std::isinf(value))
        managed::RaiseOverflowException();
    return value;
}

int32_t ParseInteger(std::string_view text)
{
    const std::string piece(TrimProjectBlanks(text));
    // Refuses "1.0" and "1e3" at once. Signs may stand anywhere for this test: "1-2" passes it and
    // is caught below, where strtoll stops at the minus.
    if (piece.empty() || piece.find_first_not_of("+-0123456789") != std::string::npos)
        RaiseNotANumber();
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(piece.c_str(), &end, 10);
    if (end != piece.c_str() + piece.size())
        RaiseNotANumber();
    // 2147483648 fits a long long without ERANGE, so the 32-bit range needs its own test before
    // the cast.
    if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
        managed::RaiseOverflowException();
    return static_cast<int32_t>(value);
}

// The numbers of a ','-separated section; an empty section holds none.
std::vector<float> Numbers(std::string_view section)
{
    std::vector<float> numbers;
    if (section.empty())
        return numbers;
    for (std::string_view piece : SplitProjectText(section, ','))
        numbers.push_back(ParseNumber(piece));
    return numbers;
}

// Makes a section with too few numbers an index error instead of a read past the vector.
float At(const std::vector<float>& numbers, size_t index)
{
    if (index >= numbers.size())
        managed::RaiseIndexOutOfRangeException();
    return numbers[index];
}

std::string Utf8(const Ref<String>& text)
{
    return String::ToUTF8(text.Get()).c_str();
}

// The whole text as UTF-8, NULs included.
std::string WholeUtf8(const String* text)
{
    const core::string utf8 = String::ToUTF8(text);
    // Passing the size keeps a NUL from ending the copy, so RefuseControlBytes gets to see it.
    return std::string(utf8.c_str(), utf8.size());
}

// A project text holds printable text and line ends only: a NUL or another
// control byte would be cut or taken apart by the writer and the next reader.
void RefuseControlBytes(const std::string& text)
{
    int32_t line = 1;
    for (const char c : text)
    {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and be
        // refused as below 0x20, and with them all non-ASCII text. A tab is refused.
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '\n')
            ++line;
        else if ((u < 0x20 && c != '\r') || u == 0x7F)
            managed::Raise<managed::FormatException>(
                ("The project text holds the control byte " + std::to_string(u) + " in line " + std::to_string(line) + ".").c_str());
    }
}

// The text's lines without their ends, as a line reader gives them: a final
// line end starts no further line.
class LineReader
{
public:
    explicit LineReader(const std::string& text)
    {
        size_t start = 0;
        while (start < text.size())
        {
            // "a\r\n\nb\n" gives "a", "" and "b": empty lines in between count, and one '\r'
            // before the line end is dropped.
            const size_t end = text.find('\n', start);
            std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            m_Lines.push_back(std::move(line));
            start = end == std::string::npos ? text.size() : end + 1;
        }
    }
    size_t Remaining() const { return m_Lines.size() - m_Next; }
    // The next line; a missing line is an index error.
    std::string_view Next()
    {
        if (m_Next >= m_Lines.size())
            managed::RaiseIndexOutOfRangeException();
        // The view points into m_Lines and is valid only while the reader lives.
        return m_Lines[m_Next++];
    }

private:
    std::vector<std::string> m_Lines;
    size_t m_Next = 0;
};

// One frame line into the snapshot; answers the frame's text.
std::string ReadFrameLine(std::string_view line, bool turnReference, FrameSnapshot& frame)
{
    const Ref<String> format = String::Create(FramesTexts::kFrameTextNumberFormat);
    std::string text;
    const std::vector<std::string_view> sections = SplitProjectText(line, '#');
    // The text holds as many sections as the line, so that writing it and
    // reading it back gives the same text.
    for (size_t s = 0; s < sections.size() && s < 5; ++s)
    {
        const std::string_view section = sections[s];
        if (s > 0)
            text += '#';
        // The position decides the meaning: bones, part positions, part rotations, reference
        // rotation, edited flag. Sections after the fifth are ignored.
        switch (s)
        {
        case 0:
        {
            // The bones then stay as the new snapshot has them.
            if (section.empty())
                break;
            const std::vector<std::string_view> items = SplitProjectText(section, '*');
            for (size_t k = 0; k < items.size(); ++k)
            {
                // Each item needs six numbers, three for the position and three Euler angles;
                // further ones are ignored.
                const std::vector<float> n = Numbers(items[k]);
                const Vector3 position(At(n, 0), At(n, 1), At(n, 2));
                const Quaternion rotation = Quaternion::Euler(At(n, 3), At(n, 4), At(n, 5));
                (*frame.bonePositions)[static_cast<int32_t>(k)] = position;
                (*frame.boneRotations)[static_cast<int32_t>(k)] = rotation;
                // No comma is added between neighbouring vectors here; CleanFrameText puts one in
                // on writing, where a closing bracket meets an opening one.
                text += Utf8(position.ToString(format.Get()));
                text += Utf8(rotation.get_eulerAngles().ToString(format.Get()));
                if (k + 1 < items.size())
                    text += '*';
            }
            break;
        }
        case 1:
        {
            const std::vector<float> n = Numbers(section);
            // Seven numbers fill parts 0 and 1, then raise the index error because the third
            // position is incomplete.
            for (size_t k = 0; k < n.size(); k += 3)
            {
                const Vector3 position(At(n, k), At(n, k + 1), At(n, k + 2));
                (*frame.partPositions)[static_cast<int32_t>(k / 3)] = position;
                text += Utf8(position.ToString(format.Get()));
            }
            break;
        }
        case 2:
        {
            const std::vector<float> n = Numbers(section);
            for (size_t k = 0; k < n.size(); k += 4)
            {
                const Quaternion rotation(At(n, k), At(n, k + 1), At(n, k + 2), At(n, k + 3));
                (*frame.partRotations)[static_cast<int32_t>(k / 4)] = rotation;
                text += Utf8(rotation.ToString(format.Get()));
            }
            break;
        }
        case 3:
        {
            const std::vector<float> n = Numbers(section);
            // Unlike the sections before it, this one may not be empty when present: four numbers
            // are required.
            Quaternion reference(At(n, 0), At(n, 1), At(n, 2), At(n, 3));
            if (turnReference)
            {
                // The turn comes before the text is made, so snapshot and text agree; a y angle of
                // 30 becomes 300. Reading the saved result with turnReference set again would turn
                // it once more.
                const Vector3 euler = reference.get_eulerAngles();
                reference = Quaternion::Euler(euler.x, euler.y + 270.0f, euler.z);
            }
            frame.referenceRotation = reference;
            text += Utf8(reference.ToString());
            break;
        }
        default:
        {
            // An empty fifth section (a line whose flag was neither 1 nor 0
            // when it was read) holds no flag.
            if (TrimProjectBlanks(section).empty())
                break;
            // A 2 is a valid integer but matches neither branch: the snapshot keeps its flag and
            // the text ends in an empty section, which the test above accepts on the next read.
            const int32_t edited = ParseInteger(section);
            if (edited == 1)
            {
                frame.edited = true;
                text += '1';
            }
            else if (edited == 0)
            {
                frame.edited = false;
                text += '0';
            }
            break;
        }
        }
    }
    return text;
}
} // namespace

// Brings a frame's text into the form ReadFrameLine splits: "(1.0, 2.0)(3.0, 4.0)" becomes
// "1.0,2.0,3.0,4.0". Text that is already clean comes out unchanged, so cleaning twice does no
// harm.
Ref<String> CleanFrameText(const String* text)
{
    if (text == nullptr)
        managed::RaiseArgumentNullException("text");
    const std::string source = String::ToUTF8(text).c_str();
    std::string cleaned;
    cleaned.reserve(source.size());
    for (size_t i = 0; i < source.size(); ++i)
    {
        const char c = source[i];
        if (c == ')' && i + 1 < source.size() && source[i + 1] == '(')
            cleaned += ',';
        else if (c != '(' && c != ')' && c != ' ')
            cleaned += c;
    }
    return String::Create(cleaned);
}

// Writes the stored texts, not the snapshots, so a changed snapshot is saved only if its text was
// renewed too. Texts must hold an entry for each snapshot, and the sound line must hold no line
// end, or the frame lines after it would shift.
Ref<String> WriteProjectText(int32_t frameCount, FrameEditorA::SnapshotList* frames, FrameEditorA::TextList* texts, const String* soundLine)
{
    std::string project = std::to_string(frameCount) + "\n" + std::to_string(frames->GetCount()) + "\n";
    project += String::ToUTF8(soundLine).c_str();
    project += "\n";
    for (int32_t i = 1; i < frames->GetCount(); ++i)
    {
        Ref<String> cleaned = CleanFrameText(texts->GetItem(i).Get());
        // The caller's list is changed as well: it holds the cleaned text from here on.
        texts->SetItem(i, cleaned);
        project += Utf8(cleaned);
        project += "\n";
    }
    return String::Create(project);
}

// A failure in parsing or in onHeader leaves both lists as they were. Both must already hold an
// entry 0, which is carried over.
ProjectTextHeader ReadProjectText(const String* text, bool turnReference, FrameEditorA::SnapshotList* frames, FrameEditorA::TextList* texts,
                                  const std::function<void(const ProjectTextHeader&)>& onHeader)
{
    if (text == nullptr)
        managed::RaiseArgumentNullException("text");
    const std::string whole = WholeUtf8(text);
    RefuseControlBytes(whole);
    LineReader lines(whole);
    ProjectTextHeader header;
    header.frameCount = ParseInteger(lines.Next());
    header.entryCount = ParseInteger(lines.Next());
    header.sound = String::Create(lines.Next());
    // Entry 0 is the start pose; the editor never stores more entries than
    // its frame limit and the start pose.
    if (header.entryCount < 2 || header.entryCount > FrameEditorA::kFrameLimit + 1)
        managed::Raise<managed::FormatException>(("The project text stores " + std::to_string(header.entryCount) +
                                                  " frame entries; a project holds 2 to " + std::to_string(FrameEditorA::kFrameLimit + 1) + ".")
                                                     .c_str());
    // With 4 entries stored, a frame count of 1 to 3 is accepted. The entry count is checked first
    // because this limit rests on it.
    if (header.frameCount < 1 || header.frameCount > header.entryCount - 1)
        managed::Raise<managed::FormatException>(("The project's frame count " + std::to_string(header.frameCount) + " lies outside 1 to " +
                                                  std::to_string(header.entryCount - 1) + ", the frames it stores.")
                                                     .c_str());
    // The entry count is at least 2 here, so the cast cannot wrap. Surplus lines are let through
    // and not read.
    if (lines.Remaining() < static_cast<size_t>(header.entryCount - 1))
        managed::RaiseIndexOutOfRangeException();

    // Read whole before anything in the lists changes.
    std::vector<Ref<FrameSnapshot>> readFrames;
    std::vector<Ref<String>> readTexts;
    for (int32_t j = 1; j < header.entryCount; ++j)
    {
        Ref<FrameSnapshot> frame = managed::New<FrameSnapshot>();
        const std::string frameText = ReadFrameLine(lines.Next(), turnReference, *frame.Get());
        readFrames.push_back(frame);
        readTexts.push_back(String::Create(frameText));
    }
    // The callback still finds the old lists, and an exception from it stops the replacement. An
    // empty function is skipped.
    if (onHeader)
        onHeader(header);

    // These references keep the start pose and its text alive across the clearing.
    Ref<FrameSnapshot> startPose = frames->GetItem(0);
    Ref<String> startText = texts->GetItem(0);
    frames->Clear();
    texts->Clear();
    frames->Add(startPose);
    texts->Add(startText);
    for (size_t j = 0; j < readFrames.size(); ++j)
    {
        frames->Add(readFrames[j]);
        texts->Add(readTexts[j]);
    }
    return header;
}
namespace
{
// The name's steps after folding "." and "..", or false when a ".." leads
// above its start.
bool FoldSteps(const std::string& name, std::vector<std::string>& steps)
{
    std::string step;
    // Running one past the end closes the last step, which has no separator after it. "a/../b\c"
    // gives b and c; "a/../../b" fails at the second "..".
    for (size_t i = 0; i <= name.size(); ++i)
    {
        if (i < name.size() && name[i] != '/' && name[i] != '\\')
        {
            step += name[i];
            continue;
        }
        if (step == "..")
        {
            if (steps.empty())
                return false;
            steps.pop_back();
        }
        else if (!step.empty() && step != ".")
            steps.push_back(step);
        step.clear();
    }
    return true;
}
} // namespace

// Works on the name's text alone, without looking at the disk. A name that starts with no
// separator passes if its ".." steps never climb above its start; one that starts with a separator
// must also lie in one of the folders.
bool SoundNameStaysInAppFolders(const std::string& name, const std::vector<std::string>& folders)
{
    std::vector<std::string> steps;
    const bool absolute = !name.empty() && (name[0] == '/' || name[0] == '\\');
    if (!FoldSteps(name, steps))
        return false;
    if (!absolute)
        return true;
    for (const std::string& folder : folders)
    {
        std::vector<std::string> base;
        // The size test must come before the comparison below, which reads as many steps of the
        // name as the folder has.
        if (folder.empty() || folder[0] != '/' || !FoldSteps(folder, base) || base.size() > steps.size())
            continue;
        // Whole steps are compared, so the folder "/data/app" takes in "/data/app/a.wav" but not
        // "/data/apple/a.wav", which a plain text prefix would accept.
        if (std::equal(base.begin(), base.end(), steps.begin()))
            return true;
    }
    return false;
}
} // namespace Frames
