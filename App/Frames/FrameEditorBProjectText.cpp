// The second editor's project text reader and cleaner, and the file write
// that replaces a project only once the new one is complete. The reader
// works on fresh lists and reports a damaged text instead of raising, so a
// refused file never costs the user the animation in the editor.
#include "App/Frames/FrameEditorBProjectText.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "App/Frames/FramesTexts.h"
#include "App/Frames/ProjectTextPieces.h"
#include "Host/ManagedRuntime/ClassLibrary/FileSystem.h"
#include "Host/ManagedRuntime/ClassLibrary/ClassLibraryExceptions.h"
#include "Host/ManagedRuntime/ClassLibrary/Streams.h"
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Vector.h"

namespace Frames
{
using managed::Ref;
using managed::String;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;
namespace Texts = FrameEditorBProjectTexts;

namespace
{
// Raised inside the reader only; the read turns it into the result's error.
struct ProjectTextError
{
    std::string reason;
};

// The reason must not be empty: ImportProject takes an empty error for success.
[[noreturn]] void Refuse(std::string reason)
{
    throw ProjectTextError{std::move(reason)};
}

// A finite number in the invariant form (sign, digits, decimal point,
// exponent).
float ReadNumber(std::string_view piece)
{
    std::string_view text = TrimProjectBlanks(piece);
    // from_chars accepts no leading plus sign, so one is removed here: "+1.5" reads as 1.5, while
    // "++1" is refused.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    float value = 0.0f;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole piece must be used up, so "1.5x" is refused although its start is a number.
    // from_chars also accepts "inf" and "nan", which the last test turns away.
    if (text.empty() || failure != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        Refuse(std::string("\"").append(piece).append("\" is not a number"));
    return value;
}

// Works like ReadNumber but for whole numbers: "3.0" is refused because reading stops at the
// point, and so is a value that does not fit 32 bits.
int32_t ReadInteger(std::string_view piece)
{
    std::string_view text = TrimProjectBlanks(piece);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int32_t value = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || failure != std::errc() || end != text.data() + text.size())
        Refuse("\"" + std::string(piece) + "\" is not an integer");
    return value;
}

std::vector<float> Numbers(std::string_view section)
{
    std::vector<float> numbers;
    // An empty section means no numbers. Without this test its empty piece would reach ReadNumber
    // and be refused, and a figure without parts could not be read.
    if (section.empty())
        return numbers;
    for (std::string_view piece : SplitProjectText(section, ','))
        numbers.push_back(ReadNumber(piece));
    return numbers;
}

std::string Utf8(const Ref<String>& text)
{
    return String::ToUTF8(text.Get()).c_str();
}

// The text's lines without their ends; a final line end starts no further
// line.
std::vector<std::string_view> Lines(std::string_view text)
{
    // The views point into the caller's text, which must outlive them. "3\n4\r\n" gives "3" and
    // "4"; an empty line in the middle is kept and counts, so error lines match the file.
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size())
    {
        const size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        start = end == std::string_view::npos ? text.size() : end + 1;
    }
    return lines;
}

// Fills the bones in order and rebuilds the section alongside. Bones beyond the last item keep the
// values the new record came with.
void AppendBones(std::string_view section, FrameSnapshot& record, String* format, std::string& line)
{
    const std::vector<std::string_view> items = SplitProjectText(section, '*');
    for (size_t k = 0; k < items.size(); ++k)
    {
        // A figure of exactly 100 bones writes a separator after its last
        // item: the empty piece after it is no item.
        if (items[k].empty() && k + 1 == items.size() && k > 0)
            break;
        // A section whose only item is empty is not skipped above, since k is 0, and is refused
        // here for having no numbers. Numbers after the sixth are ignored.
        const std::vector<float> n = Numbers(items[k]);
        if (n.size() < 6)
            Refuse("a bone item holds fewer than six numbers");
        // Tested before the arrays are written: item index 99 is the last that fits.
        if (k >= static_cast<size_t>(FrameSnapshot::kBoneCapacity))
            Refuse("more than 100 bone items");
        const Vector3 position(n[0], n[1], n[2]);
        const Vector3 euler(n[3], n[4], n[5]);
        (*record.bonePositions)[static_cast<int32_t>(k)] = position;
        (*record.boneRotations)[static_cast<int32_t>(k)] = Quaternion::Euler(euler);
        // The angles are written as they were read, not converted back from the quaternion, so a
        // round trip does not change them.
        line += Utf8(position.ToString(format));
        line += Utf8(euler.ToString(format));
        // With 100 items and the empty piece after them there are 101 pieces, so the last item
        // still gets its separator and the rebuilt line keeps that form.
        if (k + 1 < items.size())
            line += FrameEditorTexts::kItemSeparator;
    }
}

void AppendPositions(std::string_view section, FrameSnapshot& record, String* format, std::string& line)
{
    const std::vector<float> n = Numbers(section);
    // An incomplete triple refuses the text: 7 numbers are not taken as two positions and a rest.
    // No numbers at all pass and leave the parts untouched.
    if (n.size() % 3 != 0)
        Refuse("the part positions do not come in threes");
    if (n.size() / 3 > static_cast<size_t>(FrameSnapshot::kPartCapacity))
        Refuse("more than 50 part positions");
    for (size_t t = 0; t < n.size() / 3; ++t)
    {
        // Part t takes three numbers from 3 * t on, so part 2 reads numbers 6, 7 and 8.
        const Vector3 position(n[3 * t], n[3 * t + 1], n[3 * t + 2]);
        (*record.partPositions)[static_cast<int32_t>(t)] = position;
        line += Utf8(position.ToString(format));
    }
}

void AppendRotations(std::string_view section, FrameSnapshot& record, String* format, std::string& line)
{
    const std::vector<float> n = Numbers(section);
    if (n.size() % 4 != 0)
        Refuse("the part rotations do not come in fours");
    if (n.size() / 4 > static_cast<size_t>(FrameSnapshot::kPartCapacity))
        Refuse("more than 50 part rotations");
    for (size_t t = 0; t < n.size() / 4; ++t)
    {
        // Part rotations are stored as four quaternion components, unlike the bones' Euler angles,
        // so they go in without conversion.
        const Quaternion rotation(n[4 * t], n[4 * t + 1], n[4 * t + 2], n[4 * t + 3]);
        (*record.partRotations)[static_cast<int32_t>(t)] = rotation;
        line += Utf8(rotation.ToString(format));
    }
}

// One cleaned frame line into the record; answers the line rebuilt.
std::string ReadFrameLine(std::string_view text, FrameSnapshot& record, std::vector<int32_t>& flags)
{
    const Ref<String> format = String::Create(FrameEditorTexts::kNumberFormat);
    const std::vector<std::string_view> sections = SplitProjectText(text, FrameEditorTexts::kSectionSeparator);
    std::string line;
    // Sections after the fifth are ignored. A line with fewer sections is accepted, and the record
    // keeps its initial values for those not given.
    for (size_t j = 0; j < sections.size() && j < 5; ++j)
    {
        const std::string_view section = sections[j];
        switch (j)
        {
        case 0:
            AppendBones(section, record, format.Get(), line);
            break;
        case 1:
            AppendPositions(section, record, format.Get(), line);
            break;
        case 2:
            AppendRotations(section, record, format.Get(), line);
            break;
        case 3:
        {
            const std::vector<float> n = Numbers(section);
            // Unlike the part sections, extra numbers are tolerated here and only the first four
            // count.
            if (n.size() < 4)
                Refuse("the figure rotation holds fewer than four numbers");
            record.referenceRotation = Quaternion(n[0], n[1], n[2], n[3]);
            line += Utf8(record.referenceRotation.ToString());
            break;
        }
        default:
        {
            const int32_t flag = ReadInteger(section);
            // Each integer is reported to the caller, but only 1 and 0 set the edited mark. With
            // another value, such as 7, the mark keeps its initial state and the rebuilt line ends
            // after the separator.
            flags.push_back(flag);
            if (flag == 1)
            {
                record.edited = true;
                line += '1';
            }
            else if (flag == 0)
            {
                record.edited = false;
                line += '0';
            }
            break;
        }
        }
        // Separators follow sections 0 to 3, so a full line has four of them and none at its end.
        if (j < 4)
            line += FrameEditorTexts::kSectionSeparator;
    }
    return line;
}

void ReplaceAll(std::string& text, std::string_view what, std::string_view by)
{
    // An empty search text is found at every position, and the loop below would not end.
    if (what.empty())
        return;
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text is not replaced again.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + by.size()))
        text.replace(at, what.size(), by);
}
} // namespace

Ref<String> CleanFrameLine(const String* line)
{
    if (line == nullptr)
        managed::RaiseArgumentNullException("line");
    std::string text = String::ToUTF8(line).c_str();
    // Each step works on the result of the one before, so the order of the table matters.
    for (const auto& step : Texts::kCleanSteps)
        ReplaceAll(text, step[0], step[1]);
    return String::Create(text);
}

// Parses the header, checks it, then reads one line per record into new lists. Lines after the
// announced number of records are not looked at.
ProjectTextB ReadProjectTextB(const std::string& text, FrameSnapshot* startPose, String* startLine)
{
    ProjectTextB result;
    const std::vector<std::string_view> lines = Lines(text);
    size_t next = 0;
    const auto nextLine = [&]() -> std::string_view {
        if (next >= lines.size())
        {
            // The line reported is the first one that is not there: a text of 4 lines that should
            // have more gives 5.
            result.errorLine = static_cast<int32_t>(next) + 1;
            Refuse("the text ends early");
        }
        return lines[next++];
    };
    try
    {
        result.frameCount = ReadInteger(nextLine());
        result.recordCount = ReadInteger(nextLine());
        result.sound = String::Create(nextLine());
        // The count includes frame 0, so one real frame makes 2. It is checked first because the
        // frame count's limit is derived from it, and before the loop that relies on it.
        if (result.recordCount < 2 || result.recordCount > FrameEditorB::kMaxFrames + 1)
        {
            result.errorLine = 2;
            Refuse(result.recordCount < 2 ? Texts::kTooFewRecords : Texts::kTooManyRecords);
        }
        // With 4 records (0 to 3) the frame count may be 1, 2 or 3.
        if (result.frameCount < 1 || result.frameCount > result.recordCount - 1)
        {
            result.errorLine = 1;
            Refuse(Texts::kBadFrameCount);
        }
        result.frames = managed::New<SnapshotList>();
        result.lines = managed::New<LineList>();
        result.frames->Add(Ref<FrameSnapshot>(startPose));
        result.lines->Add(Ref<String>(startLine));
        for (int32_t i = 1; i < result.recordCount; ++i)
        {
            Ref<FrameSnapshot> record = managed::New<FrameSnapshot>();
            const std::string line = ReadFrameLine(nextLine(), *record.Get(), result.flags);
            result.frames->Add(record);
            result.lines->Add(String::Create(line));
        }
    }
    catch (const ProjectTextError& refused)
    {
        result.error = refused.reason;
        // Zero means that no line was named. next already stands behind the line just taken, so it
        // equals that line's 1-based number.
        if (result.errorLine == 0)
            result.errorLine = static_cast<int32_t>(next);
        // The half-filled lists are dropped, while the header values read so far stay. A caller
        // must therefore test error before using the lists.
        result.frames = nullptr;
        result.lines = nullptr;
        result.flags.clear();
    }
    return result;
}

void WriteProjectFileReplacing(String* path, const std::string& text)
{
    if (path == nullptr)
        managed::RaiseArgumentNullException("path");
    managed::File::WriteAllBytesReplacing(path, text.data(), text.size());
}
} // namespace Frames
