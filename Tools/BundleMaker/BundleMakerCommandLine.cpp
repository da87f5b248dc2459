/*
 * Turns the command line into one call of MakeDataFolder and its outcome into an exit code. The
 * arguments are parsed completely before the engine is initialised, so help and a bad command line
 * end without that work. The description then comes from the JSON file or from the built-in
 * default, and goes on with the text that names its source. Failures travel as a reason string up
 * to RunBundleMaker, which does the printing: errors to err, help and success to out.
 */
#include "Tools/BundleMaker/BundleMakerCommandLine.h"

#include <cstring>
#include <string>

#include "Tools/BundleMaker/BundleMaker.h"
#include "Tools/BundleMaker/BundleMakerStartup.h"
#include "Tools/BundleMaker/DescriptionJson.h"

namespace
{
constexpr const char* kBundleMakerUsage =
    "usage: BundleMaker --out DIR [--description FILE] [--archive none|stored|lz4|lz4hc|lzma] [--force]\n";
// The default named here is the initial value of BundleMakerArguments::archive, and the modes are
// the names in ParseArchiveMode's table; the three have to change together.
constexpr const char* kBundleMakerOptions =
    "Makes the player's Data folder DIR.\n"
    "  --out DIR             the folder to make (required)\n"
    "  --description FILE    the JSON description of the folder (default: the built-in one)\n"
    "  --archive MODE        how the serialized files are stored: lz4 (the default), lz4hc, lzma or stored\n"
    "                        (uncompressed) put them into the player data archive \"data.velto3d\" with\n"
    "                        \"boot.config\" beside it; none leaves every file loose\n"
    "  --force               replace DIR when it is not empty\n"
    "  -h, --help            print this and exit\n";

struct BundleMakerArguments
{
    std::string out;
    std::string description;
    // The form the player mounts first: the player data archive.
    ArchiveMode archive = ArchiveMode::kLz4;
    bool force = false;
    bool help = false;
};

// Compares the whole name, case included, so "lz4" is found and "LZ4" is not. When nothing
// matches, mode keeps the value it had.
bool ParseArchiveMode(const char* text, ArchiveMode& mode)
{
    static const struct
    {
        const char* name;
        ArchiveMode mode;
    } kModes[] = {{"none", ArchiveMode::kNone},
                  {"stored", ArchiveMode::kStored},
                  {"lz4", ArchiveMode::kLz4},
                  {"lz4hc", ArchiveMode::kLz4HC},
                  {"lzma", ArchiveMode::kLzma}};
    for (const auto& entry : kModes)
    {
        if (std::strcmp(text, entry.name) == 0)
        {
            mode = entry.mode;
            return true;
        }
    }
    return false;
}

// False with the reason when the command line is not the program's.
bool ParseBundleMakerArguments(int argc, const char* const* argv, BundleMakerArguments& arguments, std::string& reason)
{
    bool haveOut = false;
    bool haveDescription = false;
    bool haveArchive = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        // Help ends the parsing at once: arguments after it are not looked at, and --out is not
        // required. A mistake before it is still reported.
        if (option == "--help" || option == "-h")
        {
            arguments.help = true;
            return true;
        }
        const bool takesValue = option == "--out" || option == "--description" || option == "--archive";
        // Checked before any branch reads argv[++i], which keeps that read inside the array. With
        // "BundleMaker --out", argc is 2 and i is 1, so 1 + 1 >= 2 and the option is refused.
        if (takesValue && i + 1 >= argc)
        {
            reason = option + " needs a value";
            return false;
        }
        bool repeated = false;
        if (option == "--out")
        {
            repeated = haveOut;
            haveOut = true;
            arguments.out = argv[++i];
        }
        else if (option == "--description")
        {
            repeated = haveDescription;
            haveDescription = true;
            arguments.description = argv[++i];
        }
        else if (option == "--archive")
        {
            repeated = haveArchive;
            haveArchive = true;
            if (!ParseArchiveMode(argv[++i], arguments.archive))
            {
                // The call above has already advanced i, so argv[i] is the refused value and not
                // the option.
                reason = std::string("unknown archive mode \"") + argv[i] + "\"";
                return false;
            }
        }
        else if (option == "--force")
            arguments.force = true;
        else
        {
            reason = "unknown argument \"" + option + "\"";
            return false;
        }
        // Only options with a value set this; --force may be repeated without effect.
        if (repeated)
        {
            reason = option + " is given twice";
            return false;
        }
    }
    // An empty value, as in --out "", is refused like a missing option.
    if (!haveOut || arguments.out.empty())
    {
        reason = "--out DIR is required";
        return false;
    }
    return true;
}
} // namespace

int RunBundleMaker(int argc, const char* const* argv, std::FILE* out, std::FILE* err)
{
    BundleMakerArguments arguments;
    std::string reason;
    if (!ParseBundleMakerArguments(argc, argv, arguments, reason))
    {
        std::fprintf(err, "BundleMaker: %s\n%s", reason.c_str(), kBundleMakerUsage);
        return 2;
    }
    if (arguments.help)
    {
        std::fprintf(out, "%s%s", kBundleMakerUsage, kBundleMakerOptions);
        return 0;
    }
    InitializeBundleMaker();

    DataFolderDescription description;
    std::string source = "(built-in description)";
    std::string error;
    // An empty --description value counts as none and selects the built-in description.
    if (!arguments.description.empty())
    {
        source = arguments.description;
        if (!ReadDataFolderDescriptionJson(arguments.description, description, error))
        {
            std::fprintf(err, "BundleMaker: %s\n", error.c_str());
            return 1;
        }
    }
    else
        description = MakeDefaultDataFolderDescription();

    const MakeFolderResult result = MakeDataFolder(description, source, arguments.out, arguments.archive, arguments.force, error);
    if (result != MakeFolderResult::kMade)
    {
        std::fprintf(err, "BundleMaker: %s\n", error.c_str());
        // The enumerator's number is the process's exit code, so renumbering MakeFolderResult
        // changes what callers of the program see.
        return static_cast<int>(result);
    }
    std::fprintf(out, "BundleMaker: made %s\n", arguments.out.c_str());
    return 0;
}
