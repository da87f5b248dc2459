/*
 * Turns a text script of timed input into FeedEvent records and plays them into the running
 * application. LoadEventFeed reads the script and ParseEventFeed checks it line by line, carrying
 * the touches that are down, the number of external screens and the last time from line to line,
 * so one bad line refuses the whole feed. EventFeedSource then walks the list with m_Next:
 * TakeInitialScreen can take the leading screen events first, and each Poll repeats held keys and
 * applies the events that are due. Apply relies on what parsing has proved, such as how many
 * values an event carries.
 */
#include "Host/iOS/EventFeed.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include "Host/iOS/Application.h"
#include "Host/iOS/GameController.h"
#include "Host/iOS/HostFiles.h"
#include "Host/iOS/HostNumbers.h"
#include "Host/iOS/KeyCommand.h"
#include "Host/iOS/Screen.h"
#include "Host/iOS/SystemKeyboard.h"
#include "Host/iOS/SystemLog.h"
#include "Host/iOS/Window.h"

namespace ios
{

namespace
{
// Added to the current time wherever a due time is tested, so an event whose time differs from the
// clock only by floating-point rounding fires now and not one poll later.
constexpr double kFeedTimeSlack = 1e-9;
// The largest touch id, selection location or length a line may give, and how
// far from the origin a touch may be (in points).
constexpr int kMaximumFeedInteger = 1000000;
// Applied with both signs: x and y may each run from minus this to plus this.
constexpr double kMaximumFeedLocation = 1000000.0;
// The largest magnitude of a sensor value, and the scripted controller ids.
constexpr double kMaximumFeedSensorValue = 1000.0;
// Ids run from 1 to this number; 0 is refused.
constexpr int kMaximumFeedController = 16;

// Splits a line into words; a double-quoted word keeps its spaces and
// understands \" \\ \n \t. A '#' at the start of a word begins a comment.
bool SplitFeedWords(const std::string& line, std::vector<std::string>* words, std::vector<bool>* quoted, std::string* reason)
{
    // The two output lists grow together, so quoted[n] always describes words[n]. A quote or a '#'
    // is special only where a word starts: ab#c is one word, and so is ab"c.
    size_t i = 0;
    while (i < line.size())
    {
        if (std::isspace(static_cast<unsigned char>(line[i])))
        {
            ++i;
            continue;
        }
        if (line[i] == '#')
            break;
        std::string word;
        if (line[i] == '"')
        {
            ++i;
            bool closed = false;
            while (i < line.size())
            {
                char c = line[i++];
                if (c == '"')
                {
                    closed = true;
                    break;
                }
                if (c == '\\')
                {
                    // A backslash as the last character leaves the loop with closed still false,
                    // so the line is reported as unterminated text and not as an unknown escape.
                    if (i >= line.size())
                        break;
                    const char escaped = line[i++];
                    if (escaped == 'n')
                        c = '\n';
                    else if (escaped == 't')
                        c = '\t';
                    else if (escaped == '"' || escaped == '\\')
                        c = escaped;
                    else
                    {
                        *reason = std::string("unknown escape \\") + escaped;
                        return false;
                    }
                }
                word.push_back(c);
            }
            if (!closed)
            {
                *reason = "unterminated quoted text";
                return false;
            }
            words->push_back(word);
            quoted->push_back(true);
            // The closing quote ends the word at once, so "a"b with no space between gives two
            // words: a, marked quoted, and b, marked unquoted.
            continue;
        }
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
            word.push_back(line[i++]);
        words->push_back(word);
        quoted->push_back(false);
    }
    return true;
}

// NumberReason recognises this text by its opening words, "is out of range", so the two must
// change together. Whole limits print without a fraction: 1 and 16 give "is out of range (1 to
// 16)". The buffer holds the longest pair of doubles this format can print.
std::string RangeText(double minimum, double maximum)
{
    char text[96];
    std::snprintf(text, sizeof(text), "is out of range (%.17g to %.17g)", minimum, maximum);
    return text;
}

// A whole finite number from minimum to maximum; false with why (see
// ParseWholeNumber, or "is out of range (A to B)").
bool ParseFeedNumber(const std::string& text, double minimum, double maximum, double* value, std::string* why)
{
    double number = 0.0;
    if (!ParseWholeNumber(text, &number, why))
        return false;
    if (number < minimum || number > maximum)
    {
        *why = RangeText(minimum, maximum);
        return false;
    }
    *value = number;
    return true;
}

bool ParseFeedInteger(const std::string& text, int minimum, int maximum, int* value, std::string* why)
{
    // The number is read as a long and compared with the limits before it is narrowed, so the cast
    // to int below cannot change its value. The output is written only on success.
    long number = 0;
    if (!ParseWholeInteger(text, &number, why))
        return false;
    if (number < minimum || number > maximum)
    {
        *why = RangeText(minimum, maximum);
        return false;
    }
    *value = static_cast<int>(number);
    return true;
}

// The reason for a number that was refused: the event's own wording (wants)
// when the word is no number at all, or out of range and wants names the
// range; else what is wrong with the word.
std::string NumberReason(const std::string& name, const std::string& word, const std::string& why, const std::string& wants,
                         bool wantsNamesTheRange = false)
{
    // Searching backwards from position 0 can match only at the start, which makes this a "starts
    // with" test.
    const bool outOfRange = why.rfind("is out of range", 0) == 0;
    if (why.empty() || why == "is not a number" || why == "is not a whole number" || (wantsNamesTheRange && outOfRange))
        return wants;
    // Example: "rotate 9" passes wantsNamesTheRange, so the answer is the event's own sentence
    // about 1 to 4. A touch with id=-1 does not pass it, because its sentence names no range, so
    // the answer names the id, the word and the limits 0 to 1000000.
    return name + " " + QuotedWord(word) + " " + why;
}

// "key=value" arguments; each key at most once, only the allowed ones.
bool ParseFeedArguments(const std::vector<std::string>& words, size_t first, const std::set<std::string>& allowed,
                        std::map<std::string, std::string>* arguments, std::string* reason)
{
    // The first '=' splits the word, so a value may itself contain '='. An empty value such as
    // "id=" is refused as not name=value, while "=5" gets past that test with an empty key and is
    // refused as an unknown argument.
    for (size_t i = first; i < words.size(); ++i)
    {
        const size_t equals = words[i].find('=');
        const std::string key = words[i].substr(0, equals);
        if (equals == std::string::npos || equals + 1 == words[i].size())
        {
            *reason = "argument \"" + words[i] + "\" is not name=value";
            return false;
        }
        if (allowed.count(key) == 0)
        {
            *reason = "unknown argument \"" + key + "\"";
            return false;
        }
        // emplace leaves an existing entry alone and reports that it did, which is how a repeated
        // key is found.
        if (!arguments->emplace(key, words[i].substr(equals + 1)).second)
        {
            *reason = "argument \"" + key + "\" given twice";
            return false;
        }
    }
    return true;
}

// Serves both "screen" and "screen-connect", so words[1] supplies the name for the message. The
// size must come first, as the third word; the optional rate is written into the same spec
// afterwards and replaces only its frame rate.
bool ParseScreenArguments(const std::vector<std::string>& words, FeedEvent* event, std::string* reason)
{
    std::string why;
    if (words.size() < 3 || !ParseScreenSpec(words[2], &event->screen, &why))
    {
        *reason = words.size() < 3 || why.empty() ? "wants WxH@S (points and scale)" : words[1] + " " + QuotedWord(words[2]) + " " + why;
        return false;
    }
    std::map<std::string, std::string> arguments;
    if (!ParseFeedArguments(words, 3, {"rate"}, &arguments, reason))
        return false;
    if (arguments.count("rate"))
    {
        int rate = 0;
        if (!ParseFeedInteger(arguments["rate"], 1, 1000, &rate, &why))
        {
            static const char* const kWants = "rate wants a whole number of frames per second from 1 to 1000";
            *reason = NumberReason("rate", arguments["rate"], why, kWants, true);
            return false;
        }
        event->screen.maximumFramesPerSecond = rate;
    }
    return true;
}

// Checks a touch line against the touches that earlier lines left down, so that what is played
// later is a consistent sequence: an id must begin before it moves or ends, and cannot begin twice
// without ending.
bool ParseTouchArguments(const std::vector<std::string>& words, FeedEvent* event, std::set<int>* down, std::string* reason)
{
    static const std::map<std::string, TouchPhase> kPhases = {
        {"began", TouchPhase::kBegan}, {"moved", TouchPhase::kMoved}, {"ended", TouchPhase::kEnded}, {"cancelled", TouchPhase::kCancelled}};
    if (words.size() < 3 || kPhases.count(words[2]) == 0)
    {
        *reason = "touch wants began, moved, ended or cancelled";
        return false;
    }
    std::map<std::string, std::string> arguments;
    if (!ParseFeedArguments(words, 3, {"id", "x", "y"}, &arguments, reason))
        return false;
    // Only three names are allowed and none may repeat, so a count of three proves that id, x and
    // y are all present. The lookups with [] below therefore never create an empty entry.
    if (arguments.size() != 3)
    {
        *reason = "touch wants id=N x=X y=Y";
        return false;
    }
    TouchReport& touch = event->touch;
    touch.phase = kPhases.at(words[2]);
    static const char* const kNotANumber = "touch wants a whole id and numeric x and y";
    std::string why;
    if (!ParseFeedInteger(arguments["id"], 0, kMaximumFeedInteger, &touch.id, &why))
    {
        *reason = NumberReason("id", arguments["id"], why, kNotANumber);
        return false;
    }
    // Each pair ties an argument name to the field it fills, so the loop writes straight into the
    // event's location.
    for (const auto& [name, coordinate] : {std::pair<const char*, double*>{"x", &touch.location.x}, {"y", &touch.location.y}})
    {
        if (!ParseFeedNumber(arguments[name], -kMaximumFeedLocation, kMaximumFeedLocation, coordinate, &why))
        {
            *reason = NumberReason(name, arguments[name], why, kNotANumber);
            return false;
        }
    }
    // The insert both tests and records: it fails when the id is already in the set.
    if (touch.phase == TouchPhase::kBegan && !down->insert(touch.id).second)
    {
        *reason = "touch " + std::to_string(touch.id) + " begins while it is down";
        return false;
    }
    if (touch.phase != TouchPhase::kBegan && down->count(touch.id) == 0)
    {
        *reason = "touch " + std::to_string(touch.id) + " is not down";
        return false;
    }
    // Forgetting the id lets a later line begin it again. After began, ended and moved for id 1,
    // the last line is refused with "touch 1 is not down".
    if (touch.phase == TouchPhase::kEnded || touch.phase == TouchPhase::kCancelled)
        down->erase(touch.id);
    return true;
}

// Arguments of one event; the event name is words[1].
// Sensor and controller lines (see EventFeed.h).
bool ParseFeedValues(const std::vector<std::string>& words, size_t first, size_t count, double limit, const std::string& wants,
                     std::vector<double>* values, std::string* reason)
{
    // The count must match exactly, so extra words are refused as well as missing ones. In "0.5
    // gyro 1 2 3" the values start at word 2 and three are wanted, which makes five words. Apply
    // indexes the values without checking because of this test.
    if (words.size() != first + count)
    {
        *reason = wants;
        return false;
    }
    values->clear();
    for (size_t i = first; i < words.size(); ++i)
    {
        double value = 0.0;
        std::string why;
        if (!ParseFeedNumber(words[i], -limit, limit, &value, &why))
        {
            *reason = NumberReason("value", words[i], why, wants, true);
            return false;
        }
        values->push_back(value);
    }
    return true;
}

// Handles the sensor and controller events. The known flag separates the two kinds of false: with
// known true the event was recognised but its arguments are wrong and reason says why; with known
// false the name belongs to no event here and reason is left untouched.
bool ParseDeviceFeedEvent(const std::vector<std::string>& words, FeedEvent* event, std::string* reason, bool* known)
{
    using Kind = FeedEvent::Kind;
    const std::string& name = words[1];
    *known = true;
    if (name == "accelerometer" || name == "gyro")
    {
        event->kind = name == "gyro" ? Kind::kGyro : Kind::kAccelerometer;
        return ParseFeedValues(words, 2, 3, kMaximumFeedSensorValue, name + " wants three values from -1000 to 1000", &event->values,
                               reason);
    }
    if (name == "motion")
    {
        event->kind = Kind::kMotion;
        static const char* const kWants = "motion wants gravity, user or rate and three values, or attitude and four (-1000 to 1000)";
        if (words.size() < 3 || (words[2] != "gravity" && words[2] != "user" && words[2] != "rate" && words[2] != "attitude"))
        {
            *reason = kWants;
            return false;
        }
        event->text = words[2];
        // Attitude takes four values and the other parts take three; Apply reads the fourth only
        // for attitude.
        return ParseFeedValues(words, 3, words[2] == "attitude" ? 4 : 3, kMaximumFeedSensorValue, kWants, &event->values, reason);
    }
    const std::string idWants = name + " wants a controller number from 1 to 16";
    // The three controller events share this check of the id, which is stored in number. It asks
    // only for at least three words, so each branch below still checks its own exact count.
    if (name == "controller-connect" || name == "controller-disconnect" || name == "controller")
    {
        std::string why;
        if (words.size() < 3 || !ParseFeedInteger(words[2], 1, kMaximumFeedController, &event->number, &why))
        {
            *reason = words.size() < 3 ? idWants : NumberReason("controller", words[2], why, idWants, true);
            return false;
        }
    }
    if (name == "controller-connect")
    {
        event->kind = Kind::kControllerConnect;
        static const char* const kWants =
            "controller-connect wants a number, extended, gamepad or micro, a vendor name and optionally wired or wireless";
        // The link word is optional, so five or six words are accepted. A vendor name with spaces
        // has to be quoted to count as one word.
        if (words.size() < 5 || words.size() > 6 || (words[3] != "extended" && words[3] != "gamepad" && words[3] != "micro") ||
            (words.size() == 6 && words[5] != "wired" && words[5] != "wireless"))
        {
            *reason = kWants;
            return false;
        }
        // The profile travels in the length field, which this event does not otherwise use; Apply
        // casts it back to a GCController::Profile.
        event->length = words[3] == "extended" ? GCController::kExtendedGamepad
                        : words[3] == "gamepad"  ? GCController::kGamepad
                                                 : GCController::kMicroGamepad;
        event->text = words[4];
        // The single value is 1 for wired and 0 for wireless, and a line without the link word
        // counts as wired. Apply turns it back into a flag by comparing with zero.
        event->values = {words.size() == 6 && words[5] == "wireless" ? 0.0 : 1.0};
        return true;
    }
    if (name == "controller-disconnect")
    {
        event->kind = Kind::kControllerDisconnect;
        if (words.size() != 3)
            *reason = idWants;
        return words.size() == 3;
    }
    if (name == "controller")
    {
        event->kind = Kind::kController;
        static const std::set<std::string> kElements = {"leftx", "lefty", "rightx", "righty", "up", "right", "down", "left", "l1",
                                                        "r1",    "l2",    "r2",     "a",      "b",  "x",     "y",    "pause"};
        if (words.size() < 4 || kElements.count(words[3]) == 0)
        {
            *reason = "controller wants a number and an element (leftx, lefty, rightx, righty, up, right, down, left, l1, r1, l2, r2, a, "
                      "b, x, y, "
                      "pause)";
            return false;
        }
        event->text = words[3];
        if (words[3] == "pause")
        {
            // Pause leaves the values empty, and Apply then passes 0 for it; the other elements
            // carry exactly one value.
            if (words.size() != 4)
                *reason = "controller pause takes no value";
            return words.size() == 4;
        }
        return ParseFeedValues(words, 4, 1, 1.0, "controller " + words[3] + " wants one value from -1 to 1", &event->values, reason);
    }
    *known = false;
    return false;
}

// Fills the event from the words after the time. It reads words[1] unchecked, so ParseFeedLineHead
// must have accepted the line first. The touch set and the screen count belong to the caller and
// carry the effect of each accepted line to the next one.
bool ParseFeedEvent(const std::vector<std::string>& words, const std::vector<bool>& quoted, FeedEvent* event, std::set<int>* touchesDown,
                    int* externalScreens, std::string* reason)
{
    using Kind = FeedEvent::Kind;
    static const std::map<std::string, Kind> kBareEvents = {
        {"resign", Kind::kResign},       {"activate", Kind::kActivate},           {"background", Kind::kBackground},
        {"foreground", Kind::kForeground}, {"memory-warning", Kind::kMemoryWarning}, {"quit", Kind::kQuit}};
    const std::string& name = words[1];
    auto bare = kBareEvents.find(name);
    if (bare != kBareEvents.end())
    {
        event->kind = bare->second;
        if (words.size() != 2)
            *reason = name + " takes no arguments";
        return words.size() == 2;
    }
    if (name == "touch")
    {
        event->kind = Kind::kTouch;
        return ParseTouchArguments(words, event, touchesDown, reason);
    }
    if (name == "key" || name == "keyup")
    {
        event->kind = name == "key" ? Kind::kKey : Kind::kKeyUp;
        if (words.size() != 3 || !ParseKeyName(words[2], &event->keyInput, &event->keyModifierFlags))
        {
            *reason = words.size() == 3 ? "unknown key \"" + words[2] + "\"" : name + " wants one key name";
            return false;
        }
        return true;
    }
    if (name == "text" || name == "paste")
    {
        event->kind = name == "text" ? Kind::kText : Kind::kPaste;
        // The quotes are required even for a single word: text "hello" is taken and text hello is
        // refused. An empty pair of quotes is accepted and gives an empty text.
        if (words.size() != 3 || !quoted[2])
        {
            *reason = name + " wants one double-quoted text";
            return false;
        }
        event->text = words[2];
        return true;
    }
    if (name == "select")
    {
        event->kind = Kind::kSelect;
        static const char* const kWants = "select wants a location and a length (UTF-16 units)";
        if (words.size() != 4)
        {
            *reason = kWants;
            return false;
        }
        std::string why;
        if (!ParseFeedInteger(words[2], 0, kMaximumFeedInteger, &event->number, &why))
        {
            *reason = NumberReason("location", words[2], why, kWants);
            return false;
        }
        if (!ParseFeedInteger(words[3], 0, kMaximumFeedInteger, &event->length, &why))
        {
            *reason = NumberReason("length", words[3], why, kWants);
            return false;
        }
        return true;
    }
    if (name == "backspace")
    {
        event->kind = Kind::kBackspace;
        if (words.size() != 2)
            *reason = "backspace takes no arguments";
        return words.size() == 2;
    }
    if (name == "keyboard")
    {
        static const std::map<std::string, int> kKeyboardKeys = {
            {"done", kFeedKeyboardDone}, {"cancel", kFeedKeyboardCancel}, {"return", kFeedKeyboardReturn}, {"dismiss", kFeedKeyboardDismiss}};
        event->kind = Kind::kKeyboard;
        if (words.size() != 3 || kKeyboardKeys.count(words[2]) == 0)
        {
            *reason = "keyboard wants done, cancel, return or dismiss";
            return false;
        }
        event->number = kKeyboardKeys.at(words[2]);
        return true;
    }
    if (name == "rotate")
    {
        event->kind = Kind::kRotate;
        static const char* const kWants = "rotate wants an orientation from 1 to 4";
        std::string why;
        if (words.size() != 3 || !ParseFeedInteger(words[2], 1, 4, &event->number, &why))
        {
            *reason = words.size() != 3 ? kWants : NumberReason("orientation", words[2], why, kWants, true);
            return false;
        }
        return true;
    }
    if (name == "screen" || name == "screen-connect")
    {
        event->kind = name == "screen" ? Kind::kScreen : Kind::kScreenConnect;
        if (!ParseScreenArguments(words, event, reason))
            return false;
        // Counted only once the line has parsed, so that a later screen-disconnect can be checked
        // against the screens connected at that point of the script.
        if (event->kind == Kind::kScreenConnect)
            ++*externalScreens;
        return true;
    }
    if (name == "screen-disconnect")
    {
        event->kind = Kind::kScreenDisconnect;
        const std::string wants = "screen-disconnect wants the index of a connected screen (1 to " + std::to_string(*externalScreens) + ")";
        std::string why;
        // With no external screen the upper limit would be 0, below the lower one. std::max keeps
        // the range valid at 1 to 1, and the second test then refuses index 1 because it exceeds
        // the count of 0.
        if (words.size() != 3 || !ParseFeedInteger(words[2], 1, std::max(1, *externalScreens), &event->number, &why) ||
            event->number > *externalScreens)
        {
            *reason = words.size() != 3 ? wants : NumberReason("index", words[2], why, wants, true);
            return false;
        }
        // Later lines see the smaller count: after two connects, "screen-disconnect 2" is accepted
        // once, and a second one is refused because only index 1 remains.
        --*externalScreens;
        return true;
    }
    if (name == "capture")
    {
        event->kind = Kind::kCaptureFrame;
        if (words.size() != 3 || words[2] != "frame")
        {
            *reason = "capture wants \"frame\"";
            return false;
        }
        return true;
    }
    // Names not matched above go to the device parser; only when it does not know the name either
    // is the event reported as unknown.
    bool known = false;
    const bool parsed = ParseDeviceFeedEvent(words, event, reason, &known);
    if (known)
        return parsed;
    *reason = "unknown event \"" + name + "\"";
    return false;
}

// The time and the event name of a line that has words: both present, the
// time a number of seconds that does not go back, nothing after "quit".
bool ParseFeedLineHead(const std::vector<std::string>& words, const std::vector<bool>& quoted, bool afterQuit, double lastTime, FeedEvent* event,
                       std::string* reason)
{
    // Blank and comment lines never reach this function, so they may still follow "quit".
    if (afterQuit)
    {
        *reason = "event after quit";
        return false;
    }
    // A quoted time or event name is refused even when its text would be valid, so quoting is left
    // to arguments.
    if (words.size() < 2 || quoted[0] || quoted[1])
    {
        *reason = "wants a time and an event";
        return false;
    }
    std::string why;
    if (!ParseWholeNumber(words[0], &event->time, &why) || event->time < 0.0)
    {
        *reason = NumberReason("time", words[0], why, "time " + QuotedWord(words[0]) + " is not a number of seconds");
        return false;
    }
    if (event->time > kMaximumFeedTime)
    {
        *reason = "time " + QuotedWord(words[0]) + " is out of range (0 to " + std::to_string(static_cast<long>(kMaximumFeedTime)) + " seconds)";
        return false;
    }
    // Equal times are allowed, and such events play in the order of their lines.
    if (event->time < lastTime)
    {
        *reason = "time goes back";
        return false;
    }
    return true;
}

// Keys that are spelled out as words. A row has either a pointer to one of the shared key strings
// or a literal text, and the other is null. The pointer is followed only when a key name is
// parsed, so building the table does not depend on those strings being constructed before it. The
// flags are added to the modifiers given on the line: "enter" is a return with the numeric pad
// flag.
const struct
{
    const char* name;
    const std::string* input;
    const char* text;
    int64_t flags;
} kNamedKeys[] = {
    {"space", nullptr, " ", 0},
    {"tab", nullptr, "\t", 0},
    {"return", nullptr, "\r", 0},
    {"enter", nullptr, "\r", kKeyModifierNumericPad},
    {"backspace", nullptr, "\b", 0},
    {"escape", &kKeyInputEscape, nullptr, 0},
    {"up", &kKeyInputUpArrow, nullptr, 0},
    {"down", &kKeyInputDownArrow, nullptr, 0},
    {"left", &kKeyInputLeftArrow, nullptr, 0},
    {"right", &kKeyInputRightArrow, nullptr, 0},
};

// Applies the events that go to the system keyboard and passes on its answer, which Apply logs
// when false. The keyboard event itself falls out of the first switch and is decided by the key
// number in the second, where dismiss is the default case.
bool ApplyKeyboardEvent(const FeedEvent& event)
{
    SystemKeyboard& keyboard = SystemKeyboard::Main();
    switch (event.kind)
    {
    case FeedEvent::Kind::kPaste:
        return keyboard.Paste(event.text);
    case FeedEvent::Kind::kSelect:
        return keyboard.Select(static_cast<size_t>(event.number), static_cast<size_t>(event.length));
    case FeedEvent::Kind::kBackspace:
        return keyboard.Backspace();
    default:
        break;
    }
    switch (event.number)
    {
    case kFeedKeyboardDone:
        return keyboard.TapDone();
    case kFeedKeyboardCancel:
        return keyboard.TapCancel();
    case kFeedKeyboardReturn:
        return keyboard.PressReturn();
    default:
        return keyboard.Dismiss();
    }
}
} // namespace

// Reads "modifier+modifier+key" from left to right. "ctrl+shift+a" collects control and shift and
// ends with the input "A". The outputs are written only when the name is accepted.
bool ParseKeyName(const std::string& name, std::string* input, int64_t* modifierFlags)
{
    static const std::map<std::string, int64_t> kModifiers = {
        {"shift", kKeyModifierShift}, {"ctrl", kKeyModifierControl},         {"alt", kKeyModifierAlternate},        {"cmd", kKeyModifierCommand},
        {"capslock", kKeyModifierAlphaShift}, {"numpad", kKeyModifierNumericPad}, {"keypad", kKeyModifierNumericPad}};
    int64_t flags = 0;
    std::string rest = name;
    // The loop stops when one character is left or a '+' stands first, so the plus key itself can
    // be named: "cmd++" takes off "cmd+" and leaves "+" as the key.
    for (size_t plus; rest.size() > 1 && (plus = rest.find('+')) != std::string::npos && plus > 0;)
    {
        auto modifier = kModifiers.find(rest.substr(0, plus));
        if (modifier == kModifiers.end())
            return false;
        flags |= modifier->second;
        rest = rest.substr(plus + 1);
    }
    // A modifier may stand alone as the key, giving an empty input with its flag set. The numeric
    // pad names are left out because they only qualify another key, so "numpad" alone is refused
    // while "numpad+5" works.
    if (auto modifier = kModifiers.find(rest); modifier != kModifiers.end() && modifier->second != kKeyModifierNumericPad)
    {
        input->clear();
        *modifierFlags = flags | modifier->second;
        return true;
    }
    for (const auto& key : kNamedKeys)
    {
        if (rest == key.name)
        {
            *input = key.input != nullptr ? *key.input : key.text;
            *modifierFlags = flags | key.flags;
            return true;
        }
    }
    // Only one visible character is accepted here; a space or tab has to be given by its name from
    // the table.
    if (rest.size() != 1 || !std::isgraph(static_cast<unsigned char>(rest[0])))
        return false;
    char c = rest[0];
    // Keeps letter case and the shift flag in step: "A" and "shift+a" both give "A" with shift.
    // Characters without case stay as written, so "shift+1" gives "1" with shift.
    if (std::isupper(static_cast<unsigned char>(c)))
        flags |= kKeyModifierShift;
    else if ((flags & kKeyModifierShift) != 0 && std::islower(static_cast<unsigned char>(c)))
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    *input = std::string(1, c);
    *modifierFlags = flags;
    return true;
}

// Collects the events in a local list and hands it over only when every line is good, so on
// failure the caller's list is unchanged and the error begins with the file name.
bool ParseEventFeed(const std::string& text, const std::string& fileName, std::vector<FeedEvent>* events, std::string* error)
{
    if (text.size() > kMaximumFeedBytes)
    {
        *error = fileName + ": is larger than the feed limit of " + std::to_string(kMaximumFeedBytes) + " bytes";
        return false;
    }
    std::vector<FeedEvent> parsed;
    std::set<int> touchesDown;
    int externalScreens = 0;
    double lastTime = 0.0;
    bool quit = false;
    size_t start = 0;
    // The bound includes text.size(), so the piece after a final newline is visited as an empty
    // line and skipped. Moving start to end + 1 then passes the size and ends the loop, for an
    // empty text too.
    for (int lineNumber = 1; start <= text.size(); ++lineNumber)
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        // Checked before the line is copied; a trailing carriage return still counts towards the
        // length here.
        if (end - start > kMaximumFeedLineBytes)
        {
            *error = fileName + ":" + std::to_string(lineNumber) + ": is longer than the line limit of " + std::to_string(kMaximumFeedLineBytes) +
                     " bytes";
            return false;
        }
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();

        std::vector<std::string> words;
        std::vector<bool> quoted;
        std::string reason;
        FeedEvent event;
        event.line = lineNumber;
        bool ok = SplitFeedWords(line, &words, &quoted, &reason);
        // start has already moved on, and the loop header still counts the line, so skipped lines
        // keep the numbers in later messages right.
        if (ok && words.empty())
            continue;
        // The order matters: the head check proves that there are two words before ParseFeedEvent
        // reads the name, and it keeps a line with a bad time from changing the touch and screen
        // state.
        if (ok)
            ok = ParseFeedLineHead(words, quoted, quit, lastTime, &event, &reason) &&
                 ParseFeedEvent(words, quoted, &event, &touchesDown, &externalScreens, &reason);
        if (!ok)
        {
            *error = fileName + ":" + std::to_string(lineNumber) + ": " + reason;
            return false;
        }
        lastTime = event.time;
        quit = event.kind == FeedEvent::Kind::kQuit;
        parsed.push_back(event);
    }
    *events = std::move(parsed);
    return true;
}

bool LoadEventFeed(const std::string& path, std::vector<FeedEvent>* events, std::string* error)
{
    std::string text;
    std::string why;
    if (!ReadRegularFile(path, kMaximumFeedBytes, "feed", &text, &why))
    {
        *error = path + ": " + why;
        return false;
    }
    // The path doubles as the file name, so parse errors and read errors start the same way.
    return ParseEventFeed(text, path, events, error);
}

// Looks through the whole script at once, so the sensors it will drive are declared before the
// first event plays. A feed without sensor events declares nothing.
EventFeedSource::EventFeedSource(std::vector<FeedEvent> events) : m_Events(std::move(events))
{
    using Kind = FeedEvent::Kind;
    const auto has = [this](Kind kind)
    { return std::any_of(m_Events.begin(), m_Events.end(), [kind](const FeedEvent& event) { return event.kind == kind; }); };
    if (has(Kind::kAccelerometer) || has(Kind::kGyro) || has(Kind::kMotion))
        MotionSensors::DeclareScripted(has(Kind::kAccelerometer), has(Kind::kGyro), has(Kind::kMotion));
}

bool EventFeedSource::CapturesFrames() const
{
    // Looks at the whole list, including events already played, so the answer does not change as
    // the feed advances.
    return std::any_of(m_Events.begin(), m_Events.end(), [](const FeedEvent& event) { return event.kind == FeedEvent::Kind::kCaptureFrame; });
}

// Consumes the screen events at the very head of the feed whose time is exactly 0; the last of
// them wins. It stops at the first other event, so a screen line that follows a touch at time 0 is
// left for Poll. Advancing m_Next keeps the taken events from being applied again, and spec is
// untouched when none is found.
bool EventFeedSource::TakeInitialScreen(ScreenSpec* spec)
{
    bool found = false;
    while (m_Next < m_Events.size() && m_Events[m_Next].time == 0.0 && m_Events[m_Next].kind == FeedEvent::Kind::kScreen)
    {
        *spec = m_Events[m_Next].screen;
        found = true;
        ++m_Next;
    }
    return found;
}

// The earlier of the next scripted event and the next key repeat. Once the script has run out and
// no key is held, this is kDistantFuture.
double EventFeedSource::NextInputTime() const
{
    double next = IsFinished() ? kDistantFuture : m_Events[m_Next].time;
    for (const HeldKey& held : m_HeldKeys)
        next = std::min(next, held.nextRepeat);
    return next;
}

bool EventFeedSource::Poll(double now)
{
    // An applied event runs application code that may drop the last other reference to this
    // source; this one keeps the object alive until the loop is done.
    Ref<EventFeedSource> keepAlive(this);
    // Repeats come before new events, so a key pressed during this poll is not repeated in it, and
    // a repeat that is due together with the key's release is still delivered.
    bool any = RepeatHeldKeys(now);
    while (m_Next < m_Events.size() && m_Events[m_Next].time <= now + kFeedTimeSlack)
    {
        // The event is copied and m_Next advanced before Apply, so if applying it leads back into
        // Poll, the same event is not played twice.
        const FeedEvent event = m_Events[m_Next++];
        Apply(event, now);
        any = true;
    }
    return any;
}

void EventFeedSource::HoldKey(const FeedEvent& event, double now)
{
    // Dropping an earlier entry for the same key keeps at most one per key and modifiers, and a
    // second press starts the delay afresh.
    ReleaseKey(event);
    m_HeldKeys.push_back({event.keyInput, event.keyModifierFlags, now + kKeyRepeatDelay});
}

void EventFeedSource::ReleaseKey(const FeedEvent& event)
{
    // Both the input and the modifiers must match: "keyup a" does not end the repeats of
    // "shift+a", which is held as "A" with shift.
    std::erase_if(m_HeldKeys, [&](const HeldKey& held) { return held.input == event.keyInput && held.modifierFlags == event.keyModifierFlags; });
}

bool EventFeedSource::RepeatHeldKeys(double now)
{
    Ref<Application> application(Application::Shared());
    bool any = false;
    // Goes by index and reads the size each time, because delivering a key may change the list,
    // which would invalidate an iterator.
    for (size_t i = 0; i < m_HeldKeys.size(); ++i)
    {
        if (m_HeldKeys[i].nextRepeat > now + kFeedTimeSlack)
            continue;
        // Each key repeats at most once per pass. If the next time is still not after now, it
        // restarts from now, so a long pause causes no burst: with an interval of 0.1, a repeat
        // due at 1.0 and polled at 5.0 is delivered once and is next due at 5.1.
        m_HeldKeys[i].nextRepeat += kKeyRepeatInterval;
        if (m_HeldKeys[i].nextRepeat <= now)
            m_HeldKeys[i].nextRepeat = now + kKeyRepeatInterval;
        // Copied, with its next time already stored, so the delivery does not depend on the entry
        // still being in the list.
        const HeldKey held = m_HeldKeys[i];
        if (application)
            application->DeliverKey(held.input, held.modifierFlags);
        any = true;
    }
    return any;
}

void EventFeedSource::Apply(const FeedEvent& event, double now)
{
    using Kind = FeedEvent::Kind;
    // Holds the application for the whole call, since an event may end it. With no application the
    // event is dropped, and Poll has already moved past it.
    Ref<Application> application(Application::Shared());
    if (!application)
        return;
    switch (event.kind)
    {
    case Kind::kScreen:
        Screen::Main()->SetSpec(event.screen);
        application->SetStatusBarOrientation(application->StatusBarOrientation());
        break;
    case Kind::kTouch:
        application->DeliverTouch(event.touch);
        break;
    case Kind::kKey:
        application->DeliverKey(event.keyInput, event.keyModifierFlags);
        // The repeat delay counts from the time of this poll and not from the time written in the
        // script.
        HoldKey(event, now);
        break;
    case Kind::kKeyUp:
        // Key commands report presses only: the release just ends the repeats.
        ReleaseKey(event);
        break;
    case Kind::kText:
        if (!application->DeliverText(event.text))
            Log("feed line %d: no text input is being edited; text dropped", event.line);
        break;
    case Kind::kPaste:
    case Kind::kSelect:
    case Kind::kBackspace:
    case Kind::kKeyboard:
        if (!ApplyKeyboardEvent(event))
            Log("feed line %d: no text input is being edited (or it has no such button); event dropped", event.line);
        break;
    case Kind::kResign:
        application->ResignActive();
        break;
    case Kind::kActivate:
        application->BecomeActive();
        break;
    case Kind::kBackground:
        application->EnterBackground();
        break;
    case Kind::kForeground:
        application->EnterForeground();
        break;
    case Kind::kMemoryWarning:
        application->ReceiveMemoryWarning();
        break;
    case Kind::kRotate:
        application->DeviceOrientationChanged(event.number);
        break;
    case Kind::kScreenConnect:
        Screen::Connect(event.screen);
        break;
    case Kind::kScreenDisconnect:
    {
        // The list holds references, so the screen stays alive while it is being disconnected.
        const std::vector<Ref<Screen>> screens = Screen::Screens();
        // The index was checked against the script's own count of screens; the live list may be
        // shorter, so it is checked again before it is used.
        if (static_cast<size_t>(event.number) < screens.size())
            Screen::Disconnect(screens[static_cast<size_t>(event.number)].Get());
        break;
    }
    case Kind::kCaptureFrame:
        if (m_CaptureHook)
            m_CaptureHook();
        else
            Log("feed line %d: capture frame: no frame sink", event.line);
        break;
    case Kind::kQuit:
        application->Terminate();
        break;
    case Kind::kAccelerometer:
        // Parsing guarantees three values. Sensor samples are stamped with the time of the poll
        // and not the scripted time.
        MotionSensors::PushAccelerometer({{event.values[0], event.values[1], event.values[2]}, now});
        break;
    case Kind::kGyro:
        MotionSensors::PushGyro({{event.values[0], event.values[1], event.values[2]}, now});
        break;
    case Kind::kMotion:
    {
        // A motion line changes one part of m_Motion, and the others keep their last values, so
        // each push carries the whole state: after a gravity line, a rate line sends the new rate
        // together with that gravity.
        const MotionVector vector = {event.values[0], event.values[1], event.values[2]};
        if (event.text == "gravity")
            m_Motion.gravity = vector;
        else if (event.text == "user")
            m_Motion.userAcceleration = vector;
        else if (event.text == "rate")
            m_Motion.rotationRate = vector;
        else
            m_Motion.attitude = {event.values[0], event.values[1], event.values[2], event.values[3]};
        m_Motion.timestamp = now;
        MotionSensors::PushDeviceMotion(m_Motion);
        break;
    }
    case Kind::kControllerConnect:
        GCController::ConnectScripted(event.number, static_cast<GCController::Profile>(event.length), event.text, event.values[0] != 0.0);
        break;
    case Kind::kControllerDisconnect:
        GCController::DisconnectScripted(event.number);
        break;
    case Kind::kController:
    {
        GCController* controller = GCController::Scripted(event.number);
        // A missing controller is tested first, so SetElement is never called on null; both
        // failures end in the same message.
        if (controller == nullptr || !controller->SetElement(event.text, event.values.empty() ? 0.0f : static_cast<float>(event.values[0])))
            Log("feed line %d: controller %d is not connected (or has no element %s); event dropped", event.line, event.number,
                event.text.c_str());
        break;
    }
    }
}

} // namespace ios
