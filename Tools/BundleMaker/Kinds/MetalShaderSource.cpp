/*
 * Turns one stage of a GLSL text into Metal source plus a record of its constants, textures and
 * vertex channels, and packs the result into a byte blob. MakeMetalStageProgram drives the work:
 * the text is preprocessed for the stage and variant, its interface declarations are split from
 * the code, and these fill the translator's tables before any code is translated. The translator
 * then rewrites the code token by token, and helper functions receive as extra parameters what
 * GLSL gives them as globals. Failures return false with a phrase in error. MakeMetalProgramBlob
 * runs afterwards on the finished program.
 */
#include "Tools/BundleMaker/Kinds/MetalShaderSource.h"

#include <cctype>
#include <cstring>
#include <map>
#include <set>

#include "Runtime/GfxDevice/GlslShaderSections.h"

// The texts are the tool's own (Tools/BundleMaker/Shaders): one declaration
// per line, the stages in "#ifdef VERTEX" / "#ifdef FRAGMENT" blocks, the
// variants chosen by "#ifdef", "#ifndef", "#else" and "#endif". Anything
// else the translation does not know is refused, so a new text that needs
// more fails the making instead of shipping a program that would not build.
namespace
{
constexpr uint32_t kMetalBlobMagic = 0xF00DCAFEu;
constexpr uint32_t kMetalBlobVersion = 2;
// Nine 4-byte words: MakeMetalProgramBlob writes four filled ones and five zeros. Adding a word
// there means raising this too, since the source offset is computed from it.
constexpr uint32_t kMetalBlobHeaderSize = 36;
// Program inputs are numbered from this target, the first attribute.
constexpr int32_t kFirstAttributeTarget = 13;

// The result is a view into the caller's characters, so it must not outlive them. The casts to
// unsigned char matter because isspace is undefined for negative values.
std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

bool IsIdentifierChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Empty lines are kept, but a newline at the very end adds none: "a\n\nb\n" gives "a", "" and "b".
// The views point into the text.
std::vector<std::string_view> Lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The stage's lines with the variant's conditionals resolved: the other
// stages' blocks, the version and precision lines dropped.
bool PreprocessStage(std::string_view text, std::string_view stage, const std::vector<std::string>& defines, std::vector<std::string>& out,
                     std::string& error)
{
    std::set<std::string, std::less<>> defined(defines.begin(), defines.end());
    // The stage name counts as a define, so "#ifdef VERTEX" goes through the same test as a
    // variant's keyword.
    defined.insert(std::string(stage));
    static constexpr std::string_view kStages[] = {"VERTEX", "FRAGMENT", "GEOMETRY", "HULL", "DOMAIN"};
    // Per open conditional: whether its lines are kept, and whether the
    // enclosing ones keep theirs.
    struct Open
    {
        bool taking;
        bool outer;
    };
    std::vector<Open> open;
    // Looking at the innermost conditional is enough, because its outer flag already sums up all
    // those around it. With none open, lines are kept.
    const auto taking = [&] { return open.empty() || (open.back().taking && open.back().outer); };
    for (std::string_view line : Lines(text))
    {
        const std::string_view trimmed = Trimmed(line);
        if (trimmed.starts_with("#"))
        {
            std::string_view directive = Trimmed(trimmed.substr(1));
            const size_t space = directive.find_first_of(" \t");
            const std::string_view word = directive.substr(0, space);
            const std::string_view argument = space == std::string_view::npos ? std::string_view() : Trimmed(directive.substr(space));
            if (word == "ifdef" || word == "ifndef")
            {
                // Another stage's name is forced to undefined even if the caller's defines hold
                // it, so one stage's block can never leak into another's.
                bool isDefined = defined.count(argument) != 0;
                for (std::string_view other : kStages)
                    if (argument == other && argument != stage)
                        isDefined = false;
                // Must be read before the push, while the enclosing conditional is still the
                // innermost one.
                const bool outer = taking();
                open.push_back({word == "ifdef" ? isDefined : !isDefined, outer});
                continue;
            }
            if (word == "else")
            {
                if (open.empty())
                    return error = "an \"#else\" without its \"#if\"", false;
                // Only taking flips; outer stays. An "#else" inside a dropped block therefore
                // remains dropped, whichever way its own condition went.
                open.back().taking = !open.back().taking;
                continue;
            }
            if (word == "endif")
            {
                if (open.empty())
                    return error = "an \"#endif\" without its \"#if\"", false;
                open.pop_back();
                continue;
            }
            if (word == "version")
                continue;
            // Lines no variant of this stage keeps are not translated: an
            // "#if" there only nests, anything else is dropped.
            if (!taking())
            {
                // The entry is pushed so that the matching "#endif" closes this "#if" and not the
                // block around it. With outer false, an "#else" in between cannot switch lines on
                // either.
                if (word == "if")
                    open.push_back({false, false});
                continue;
            }
            return error = "the preprocessor line \"" + std::string(trimmed) + "\", which the Metal translation does not carry over", false;
        }
        if (!taking())
            continue;
        if (trimmed.starts_with("precision "))
            continue;
        // The untrimmed line is stored, so the indentation survives into the Metal source.
        out.emplace_back(line);
    }
    // The check comes after the loop because a block left open would otherwise silently swallow
    // the rest of the text.
    if (!open.empty())
        return error = "an \"#if\" without its \"#endif\"", false;
    return true;
}

// One GLSL value type with its Metal spelling, its place in the constant struct and the
// description copied into MetalStageValue. Size and alignment must match what Metal gives the type
// named in metal, or the offsets reported for the constants would miss the struct's members.
struct TypeInfo
{
    const char* glsl;
    const char* metal;
    // Layout in a constant struct.
    int32_t size;
    // A power of two in bytes. A vec3 takes 16 bytes at alignment 16, so a float after it starts
    // 16 bytes on, not 12.
    int32_t alignment;
    // 0 for the float types and matrices, 1 for the int types, 2 for bool.
    int32_t dataType;
    // Vectors are one row of several columns: a vec3 has 1 and 3, a mat3 has 3 and 3.
    int32_t rows;
    int32_t columns;
    bool isMatrix;
};

// A mat3 is three columns padded to 16 bytes each, hence 48. A type absent from this table is
// refused as a uniform, input or output, though function bodies may still use it.
constexpr TypeInfo kValueTypes[] = {
    {"float", "float", 4, 4, 0, 1, 1, false},   {"vec2", "float2", 8, 8, 0, 1, 2, false},    {"vec3", "float3", 16, 16, 0, 1, 3, false},
    {"vec4", "float4", 16, 16, 0, 1, 4, false}, {"int", "int", 4, 4, 1, 1, 1, false},        {"ivec2", "int2", 8, 8, 1, 1, 2, false},
    {"ivec3", "int3", 16, 16, 1, 1, 3, false},  {"ivec4", "int4", 16, 16, 1, 1, 4, false},   {"bool", "bool", 1, 1, 2, 1, 1, false},
    {"mat2", "float2x2", 16, 8, 0, 2, 2, true}, {"mat3", "float3x3", 48, 16, 0, 3, 3, true}, {"mat4", "float4x4", 64, 16, 0, 4, 4, true},
};

struct SamplerInfo
{
    const char* glsl;
    const char* metal;
    int32_t dimension;
    // True makes texture() compile to a depth comparison instead of a plain sample.
    bool compare;
};

constexpr SamplerInfo kSamplerTypes[] = {
    {"sampler2D", "texture2d<float>", 2, false},
    {"sampler2DShadow", "depth2d<float>", 2, true},
    {"sampler3D", "texture3d<float>", 3, false},
    {"samplerCube", "texturecube<float>", 4, false},
};

// Names the code's tokens turn into, the types included.
const std::map<std::string, std::string, std::less<>>& TypeRenames()
{
    // Built on the first call and shared afterwards. Each translation copies the entries into its
    // own map, so names added for one stage do not reach the next.
    static const std::map<std::string, std::string, std::less<>> renames = []
    {
        std::map<std::string, std::string, std::less<>> made;
        for (const TypeInfo& type : kValueTypes)
            made[type.glsl] = type.metal;
        // These may appear in code but have no row in the value table, so they can't be part of a
        // stage's interface.
        made["uvec2"] = "uint2", made["uvec3"] = "uint3", made["uvec4"] = "uint4";
        made["bvec2"] = "bool2", made["bvec3"] = "bool3", made["bvec4"] = "bool4";
        made["mod"] = "fmod", made["inversesqrt"] = "rsqrt", made["dFdx"] = "dfdx", made["dFdy"] = "dfdy";
        return made;
    }();
    return renames;
}

// A declaration line of the stage's interface: qualifiers, type, name, array.
struct Declaration
{
    std::string storage; // "uniform", "in", "out"
    // -1 means that no layout gave a number; a fragment output then goes to color 0.
    int32_t location = -1;
    std::string type;
    std::string name;
    // 0 means no array. The constant layout counts it as one element.
    int32_t arraySize = 0;
};

// Returns false for anything that is not a one-line declaration, and the caller then keeps the
// line as code. For example, "layout(location = 1) out highp vec4 extra;" gives storage "out",
// location 1, type "vec4" and name "extra". On false the declaration may be partly filled and
// should be dropped.
bool ParseDeclaration(std::string_view line, Declaration& declaration)
{
    std::string_view text = Trimmed(line);
    const size_t comment = text.find("//");
    if (comment != std::string_view::npos)
        text = Trimmed(text.substr(0, comment));
    if (!text.ends_with(";"))
        return false;
    text = Trimmed(text.substr(0, text.size() - 1));
    if (text.starts_with("layout"))
    {
        const size_t open = text.find('('), close = text.find(')');
        if (open == std::string_view::npos || close == std::string_view::npos || close < open)
            return false;
        const std::string_view inside = text.substr(open + 1, close - open - 1);
        const size_t equals = inside.find('=');
        if (equals == std::string_view::npos)
            return false;
        declaration.location = std::atoi(std::string(Trimmed(inside.substr(equals + 1))).c_str());
        text = Trimmed(text.substr(close + 1));
    }
    std::vector<std::string> words;
    size_t at = 0;
    while (at < text.size())
    {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
            ++at;
        size_t end = at;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])))
            ++end;
        if (end > at)
            words.emplace_back(text.substr(at, end - at));
        at = end;
    }
    std::vector<std::string> kept;
    // Precision and interpolation words are skipped here so that the count below sees just
    // storage, type and name.
    for (const std::string& word : words)
        if (word != "highp" && word != "mediump" && word != "lowp" && word != "flat" && word != "smooth")
            kept.push_back(word);
    // Exactly three words are required. "const float k = 2.0;" has more and starts otherwise, so
    // it stays in the code and is translated there.
    if (kept.size() != 3 || (kept[0] != "uniform" && kept[0] != "in" && kept[0] != "out"))
        return false;
    declaration.storage = kept[0];
    declaration.type = kept[1];
    declaration.name = kept[2];
    const size_t bracket = declaration.name.find('[');
    if (bracket != std::string::npos)
    {
        // "weights[4]" is split into the name "weights" and the size 4. The bracket must touch the
        // name, or the word count above would already have failed.
        declaration.arraySize = std::atoi(declaration.name.c_str() + bracket + 1);
        declaration.name.resize(bracket);
    }
    return true;
}

const TypeInfo* FindValueType(std::string_view name)
{
    for (const TypeInfo& type : kValueTypes)
        if (name == type.glsl)
            return &type;
    return nullptr;
}

const SamplerInfo* FindSamplerType(std::string_view name)
{
    for (const SamplerInfo& type : kSamplerTypes)
        if (name == type.glsl)
            return &type;
    return nullptr;
}

// Gives -1 for a name the shared table does not hold, which makes the translation of a vertex
// stage fail.
int32_t VertexChannelOf(std::string_view name)
{
    for (const GlslVertexInputName& input : kVertexInputAttributeNames)
        if (name == input.name)
            return input.channel;
    return -1;
}

// The translation of one stage's code: identifiers renamed, the calls that
// differ in Metal rewritten with their arguments translated first.
class CodeTranslator
{
public:
    // Whole identifiers to their replacement. Declared names are added after the type names and
    // overwrite an equal entry.
    std::map<std::string, std::string, std::less<>> renames;
    // Looked up by an argument's translated text, which works because sampler names are not given
    // an entry in renames.
    std::map<std::string, const SamplerInfo*, std::less<>> samplers;
    // Has to be complete before the first Translate, since a call to a missing helper would be
    // copied without the extra arguments.
    std::set<std::string, std::less<>> helpers;
    // The arguments every helper call passes on (", input, VGlobals, ...").
    std::string helperArguments;

    // Walks the code once and appends to out. Replaced text is not scanned again, so "uv" turned
    // into "input.uv" is not renamed a second time. With uv a fragment input, "texture(tex, uv)"
    // becomes "tex.sample(samplertex, input.uv)".
    std::string Translate(std::string_view code) const
    {
        std::string out;
        size_t at = 0;
        while (at < code.size())
        {
            const char c = code[at];
            if (c == '/' && at + 1 < code.size() && code[at + 1] == '/')
            {
                // Comments are copied untouched, so words in them are neither renamed nor taken
                // for calls. The newline is left for the next pass.
                const size_t end = code.find('\n', at);
                const size_t stop = end == std::string_view::npos ? code.size() : end;
                out.append(code.substr(at, stop - at));
                at = stop;
                continue;
            }
            if (!IsIdentifierChar(c) || std::isdigit(static_cast<unsigned char>(c)))
            {
                // Numbers pass whole, so "1.0e2" keeps its letters.
                if (std::isdigit(static_cast<unsigned char>(c)) ||
                    (c == '.' && at + 1 < code.size() && std::isdigit(static_cast<unsigned char>(code[at + 1]))))
                {
                    size_t end = at;
                    while (end < code.size() && (IsIdentifierChar(code[end]) || code[end] == '.'))
                        ++end;
                    out.append(code.substr(at, end - at));
                    at = end;
                    continue;
                }
                out += c;
                ++at;
                continue;
            }
            size_t end = at;
            while (end < code.size() && IsIdentifierChar(code[end]))
                ++end;
            const std::string_view word = code.substr(at, end - at);
            // A member after '.' keeps its name.
            if (!out.empty() && out.back() == '.')
            {
                out.append(word);
                at = end;
                continue;
            }
            // Blanks between a name and its parenthesis are looked past but not consumed;
            // "texture" without a parenthesis is treated as an ordinary identifier.
            size_t open = end;
            while (open < code.size() && (code[open] == ' ' || code[open] == '\t'))
                ++open;
            if (open < code.size() && code[open] == '(' && IsRewrittenCall(word))
            {
                std::vector<std::string> arguments;
                // The arguments come back already translated, so the loop resumes behind the
                // closing parenthesis and the whole call is replaced at once.
                const size_t close = SplitArguments(code, open, arguments);
                out += RewriteCall(word, arguments);
                at = close + 1;
                continue;
            }
            if (word == "highp" || word == "mediump" || word == "lowp")
            {
                // The blanks after the qualifier go with it: "highp vec4 c" becomes "float4 c".
                at = end;
                while (at < code.size() && (code[at] == ' ' || code[at] == '\t'))
                    ++at;
                continue;
            }
            const auto renamed = renames.find(word);
            out += renamed != renames.end() ? renamed->second : std::string(word);
            at = end;
        }
        return out;
    }

private:
    bool IsRewrittenCall(std::string_view word) const
    {
        static constexpr std::string_view kCalls[] = {"texture",     "textureLod",       "textureSize", "lessThan", "lessThanEqual",
                                                      "greaterThan", "greaterThanEqual", "equal",       "notEqual"};
        for (std::string_view call : kCalls)
            if (word == call)
                return true;
        return helpers.count(word) != 0;
    }

    // The arguments of the call whose '(' is at `open`, translated; the
    // position of its ')'.
    size_t SplitArguments(std::string_view code, size_t open, std::vector<std::string>& arguments) const
    {
        // The call's own parenthesis raises the depth to 1, so only commas at that depth separate
        // arguments. "f(a, max(b, c))" yields "a" and "max(b, c)".
        int depth = 0;
        size_t start = open + 1;
        size_t at = open;
        for (; at < code.size(); ++at)
        {
            const char c = code[at];
            if (c == '(' || c == '[')
                ++depth;
            else if (c == ')' || c == ']')
            {
                if (--depth == 0)
                    break;
            }
            else if (c == ',' && depth == 1)
            {
                // Recursion into Translate is what rewrites calls nested in arguments, such as a
                // texture read inside a helper call.
                arguments.push_back(Translate(Trimmed(code.substr(start, at - start))));
                start = at + 1;
            }
        }
        const std::string_view last = Trimmed(code.substr(start, at - start));
        // An empty list adds no argument, which lets RewriteCall tell "f()" from "f(x)" and place
        // its commas accordingly.
        if (!last.empty() || !arguments.empty())
            arguments.push_back(Translate(last));
        // If the call never closes, the last index is returned, so the caller's step past it ends
        // its loop.
        return at < code.size() ? at : code.size() - 1;
    }

    std::string RewriteCall(std::string_view word, const std::vector<std::string>& arguments) const
    {
        // A missing argument reads as empty text instead of indexing past the end.
        const auto argument = [&](size_t i) { return i < arguments.size() ? arguments[i] : std::string(); };
        // Metal's operators compare vectors component by component, so the GLSL functions turn
        // into operators. The parentheses added below keep each operand whole: "lessThan(a, b +
        // c)" becomes "((a) < (b + c))".
        static const std::map<std::string_view, std::string_view> kComparisons = {{"lessThan", "<"},    {"lessThanEqual", "<="},
                                                                                  {"greaterThan", ">"}, {"greaterThanEqual", ">="},
                                                                                  {"equal", "=="},      {"notEqual", "!="}};
        const auto comparison = kComparisons.find(word);
        if (comparison != kComparisons.end())
            return "((" + argument(0) + ") " + std::string(comparison->second) + " (" + argument(1) + "))";
        if (helpers.count(word) != 0)
        {
            std::string call = std::string(word) + "(";
            for (size_t i = 0; i < arguments.size(); ++i)
                call += (i > 0 ? ", " : "") + arguments[i];
            // helperArguments begins with ", ", which is cut when the call has no arguments of its
            // own. In a vertex stage with constants and no textures, "Shade(n)" becomes "Shade(n,
            // input, VGlobals)" and "Shade()" becomes "Shade(input, VGlobals)".
            call += arguments.empty() ? helperArguments.substr(2) : helperArguments;
            return call + ")";
        }
        const std::string texture = argument(0);
        const auto sampler = samplers.find(texture);
        const bool compare = sampler != samplers.end() && sampler->second->compare;
        if (word == "textureSize")
            return "int2(" + texture + ".get_width(" + argument(1) + "), " + texture + ".get_height(" + argument(1) + "))";
        // The sampler object is the texture's name behind the word "sampler"; the parameter lists
        // in MakeMetalStageProgram must spell it the same way.
        if (word == "textureLod")
            return texture + ".sample(sampler" + texture + ", " + argument(1) + ", level(" + argument(2) + "))";
        // The shadow coordinate carries the position in xy and the reference depth in z, which
        // Metal takes separately. The argument's text is therefore written out twice.
        if (compare)
            return texture + ".sample_compare(sampler" + texture + ", (" + argument(1) + ").xy, (" + argument(1) + ").z)";
        return texture + ".sample(sampler" + texture + ", " + argument(1) + ")";
    }
};

// A top-level function of the code: its text from the return type to the
// closing brace, and where its parameter list closes.
struct CodeFunction
{
    std::string name;
    // This and the positions below are offsets into the code string that was searched, so that
    // string must stay unchanged while they are used.
    size_t begin = 0;
    size_t nameBegin = 0;
    size_t paramsOpen = 0;
    size_t paramsClose = 0;
    size_t bodyOpen = 0;
    // One past the closing brace. It stays 0 while the brace has not been found, and the caller
    // reports that as an error.
    size_t end = 0;
};

// Follows the brace depth and reads each signature backwards from a brace at depth 0. For "vec3
// Shade(vec3 n)" with "{" on the next line, begin is 0, nameBegin 5, paramsOpen 10, paramsClose 17
// and bodyOpen 19.
std::vector<CodeFunction> FindFunctions(const std::string& code)
{
    std::vector<CodeFunction> functions;
    int depth = 0;
    for (size_t at = 0; at < code.size(); ++at)
    {
        const char c = code[at];
        if (c == '{')
        {
            if (depth == 0)
            {
                // The signature ends at the ')' before the brace.
                const size_t close = code.rfind(')', at);
                const size_t open = close == std::string::npos ? close : code.rfind('(', close);
                if (open != std::string::npos)
                {
                    size_t nameEnd = open;
                    while (nameEnd > 0 && code[nameEnd - 1] == ' ')
                        --nameEnd;
                    size_t nameBegin = nameEnd;
                    while (nameBegin > 0 && IsIdentifierChar(code[nameBegin - 1]))
                        --nameBegin;
                    // The function is taken to start at the beginning of the line holding its
                    // name, so the return type has to stand on that same line.
                    size_t begin = code.rfind('\n', nameBegin);
                    begin = begin == std::string::npos ? 0 : begin + 1;
                    functions.push_back({code.substr(nameBegin, nameEnd - nameBegin), begin, nameBegin, open, close, at, 0});
                }
            }
            ++depth;
        }
        else if (c == '}' && --depth == 0 && !functions.empty())
            functions.back().end = at + 1;
    }
    return functions;
}

// Writes the lowest byte first whatever the host's byte order: 36 becomes the bytes 36, 0, 0, 0.
void AppendWord(std::vector<uint8_t>& blob, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        blob.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
} // namespace

// On success, program holds the source and everything bound to it. On failure it may be partly
// filled, so callers should go by the return value alone.
bool MakeMetalStageProgram(std::string_view glslText, std::string_view stage, const std::vector<std::string>& defines,
                           MetalStageProgram& program, std::string& error)
{
    // Clears what a reused object holds, since values and textures are appended below.
    program = MetalStageProgram();
    // Any stage other than "VERTEX" takes the fragment path from here on.
    const bool vertex = stage == "VERTEX";
    std::vector<std::string> lines;
    if (!PreprocessStage(glslText, stage, defines, lines, error))
        return false;

    const std::string globalsName = vertex ? "VGlobals" : "FGlobals";
    std::vector<Declaration> inputs, outputs;
    std::vector<std::pair<Declaration, const TypeInfo*>> values;
    std::vector<std::pair<Declaration, const SamplerInfo*>> samplers;
    std::string code;
    int depth = 0;
    for (const std::string& line : lines)
    {
        Declaration declaration;
        // Declarations are recognised only outside braces, so a statement in a function body can't
        // be taken for part of the interface.
        if (depth == 0 && ParseDeclaration(line, declaration))
        {
            if (declaration.storage == "uniform")
            {
                if (const SamplerInfo* sampler = FindSamplerType(declaration.type))
                    samplers.emplace_back(declaration, sampler);
                else if (const TypeInfo* type = FindValueType(declaration.type))
                    values.emplace_back(declaration, type);
                else
                    return error = "the uniform type \"" + declaration.type + "\", which the Metal translation does not know", false;
            }
            else
            {
                if (!FindValueType(declaration.type))
                    return error = "the " + declaration.storage + " type \"" + declaration.type +
                                   "\", which the Metal translation does not know",
                           false;
                (declaration.storage == "in" ? inputs : outputs).push_back(declaration);
            }
            continue;
        }
        for (char c : line)
            depth += c == '{' ? 1 : c == '}' ? -1 : 0;
        // Lines are joined with newlines again because FindFunctions looks for line starts and
        // Translate ends comments at them.
        code += line;
        code += '\n';
    }

    CodeTranslator translator;
    for (const auto& [name, metal] : TypeRenames())
        translator.renames[name] = metal;
    // The constant struct, laid out by Metal's alignment rules.
    std::string globals;
    int32_t offset = 0;
    for (const auto& [declaration, type] : values)
    {
        // Rounds up to the member's alignment: after a float the offset is 4, and a vec3 then goes
        // to (4 + 15) / 16 * 16 = 16.
        offset = (offset + type->alignment - 1) / type->alignment * type->alignment;
        MetalStageValue& value = program.values.emplace_back();
        value.name = declaration.name;
        value.dataType = type->dataType;
        value.rows = type->rows;
        value.columns = type->columns;
        value.isMatrix = type->isMatrix;
        value.arraySize = declaration.arraySize;
        value.offset = offset;
        offset += type->size * (declaration.arraySize > 0 ? declaration.arraySize : 1);
        globals += "    " + std::string(type->metal) + " " + declaration.name +
                   (declaration.arraySize > 0 ? "[" + std::to_string(declaration.arraySize) + "]" : std::string()) + ";\n";
        // The constants live in a struct passed by reference, so every use of the bare name has to
        // be qualified with it.
        translator.renames[declaration.name] = globalsName + "." + declaration.name;
    }
    if (!values.empty())
    {
        program.bufferName = globalsName;
        // The size is rounded up to 16 bytes: a mat4 and a float end at 68, giving a buffer of 80.
        program.bufferSize = (offset + 15) / 16 * 16;
    }

    // The entry's and every helper's resource parameters.
    std::string parameters, arguments;
    // Three texts grow in step here: the helpers' extra parameters, the arguments passed for them,
    // and the entry's parameters with their binding slots. The first two must keep the same order,
    // as helper calls match them by position, and both must start with ", ", which is cut off
    // where nothing precedes them.
    const std::string inputType = vertex ? "Mtl_VertexIn" : "Mtl_FragmentIn";
    parameters += ", " + inputType + " input";
    arguments += ", input";
    std::string entryParameters = inputType + " input [[ stage_in ]]";
    if (!values.empty())
    {
        parameters += ", constant " + globalsName + "_Type& " + globalsName;
        arguments += ", " + globalsName;
        entryParameters += ", constant " + globalsName + "_Type& " + globalsName + " [[ buffer(0) ]]";
    }
    for (size_t i = 0; i < samplers.size(); ++i)
    {
        const auto& [declaration, sampler] = samplers[i];
        MetalStageTexture& texture = program.textures.emplace_back();
        texture.name = declaration.name;
        // A texture and its sampler share one slot number, counted over the samplers this variant
        // keeps. A sampler removed by a conditional moves the later ones down.
        texture.index = static_cast<int32_t>(i);
        texture.dimension = sampler->dimension;
        translator.samplers[declaration.name] = sampler;
        const std::string index = std::to_string(i);
        parameters += ", " + std::string(sampler->metal) + " " + declaration.name + ", sampler sampler" + declaration.name;
        arguments += ", " + declaration.name + ", sampler" + declaration.name;
        entryParameters += ", " + std::string(sampler->metal) + " " + declaration.name + " [[ texture(" + index + ") ]], sampler sampler" +
                           declaration.name + " [[ sampler(" + index + ") ]]";
    }
    translator.helperArguments = arguments;

    // The stage structs.
    std::string inputStruct = "struct " + inputType + "\n{\n";
    std::string outputStruct;
    if (vertex)
    {
        for (const Declaration& input : inputs)
        {
            const int32_t channel = VertexChannelOf(input.name);
            if (channel < 0)
                return error = "the vertex input \"" + input.name + "\", which names no vertex channel", false;
            // The bound target is offset while the attribute number in the source is the channel
            // itself: channel 3 gets target 16 and "attribute(3)".
            program.channels.Bind(channel, kFirstAttributeTarget + channel);
            inputStruct += "    " + std::string(FindValueType(input.type)->metal) + " " + input.name + " [[ attribute(" +
                           std::to_string(channel) + ") ]];\n";
            translator.renames[input.name] = "input." + input.name;
        }
        outputStruct = "struct Mtl_VertexOut\n{\n    float4 mtl_Position [[ position ]];\n";
        for (const Declaration& output : outputs)
        {
            // Metal pairs vertex outputs with fragment inputs through the user attribute, so both
            // stages must declare an interpolated value under the same name.
            outputStruct +=
                "    " + std::string(FindValueType(output.type)->metal) + " " + output.name + " [[ user(" + output.name + ") ]];\n";
            // The variable output exists only in the entry function, so stage outputs can be
            // written from main but not from a helper.
            translator.renames[output.name] = "output." + output.name;
        }
        translator.renames["gl_Position"] = "output.mtl_Position";
    }
    else
    {
        // Declared whether or not the code reads gl_FragCoord, so the struct has a member even
        // when the stage has no inputs.
        inputStruct += "    float4 mtl_FragCoord [[ position ]];\n";
        for (const Declaration& input : inputs)
        {
            inputStruct += "    " + std::string(FindValueType(input.type)->metal) + " " + input.name + " [[ user(" + input.name + ") ]];\n";
            translator.renames[input.name] = "input." + input.name;
        }
        translator.renames["gl_FragCoord"] = "input.mtl_FragCoord";
        outputStruct = "struct Mtl_FragmentOut\n{\n";
        for (const Declaration& output : outputs)
        {
            outputStruct += "    " + std::string(FindValueType(output.type)->metal) + " " + output.name + " [[ color(" +
                            std::to_string(output.location < 0 ? 0 : output.location) + ") ]];\n";
            translator.renames[output.name] = "output." + output.name;
        }
    }
    // The GLSL statement is a keyword and Metal's is a function call, so the parentheses come with
    // the replacement: "discard;" becomes "discard_fragment();".
    translator.renames["discard"] = "discard_fragment()";
    inputStruct += "};\n\n";
    outputStruct += "};\n\n";

    // The functions: helpers take the resources as parameters, main becomes
    // the entry point that returns the output struct.
    const std::vector<CodeFunction> functions = FindFunctions(code);
    bool hasMain = false;
    // A pass of its own, because main or an earlier helper may call a function and the translator
    // must know every helper by then.
    for (const CodeFunction& function : functions)
    {
        if (function.end == 0)
            return error = "the function \"" + function.name + "\" does not close", false;
        if (function.name == "main")
            hasMain = true;
        else
            translator.helpers.insert(function.name);
    }
    if (!hasMain)
        return error = "the stage has no \"main\"", false;
    std::string body;
    // The end of the last function handled. Text between functions, such as constants, is
    // translated from here up to the next function's begin.
    size_t copied = 0;
    const std::string outputType = vertex ? "Mtl_VertexOut" : "Mtl_FragmentOut";
    for (const CodeFunction& function : functions)
    {
        body += translator.Translate(std::string_view(code).substr(copied, function.begin - copied));
        if (function.name == "main")
        {
            // Takes the body without its braces, since the entry adds its own pair around the
            // output variable and the closing return.
            const std::string inner = code.substr(function.bodyOpen + 1, function.end - 1 - (function.bodyOpen + 1));
            body += (vertex ? "vertex " : "fragment ") + outputType + " " + kMetalShaderEntryName + "(" + entryParameters + ")\n{\n    " +
                    outputType + " output;" + translator.Translate(inner) + "    return output;\n}";
        }
        else
        {
            const std::string_view declared(
                std::string_view(code).substr(function.paramsOpen + 1, function.paramsClose - function.paramsOpen - 1));
            // The name is appended untranslated and apart from its parameter list. Translated
            // together they would look like a helper call and be given arguments instead of
            // parameters. The last piece starts at the closing parenthesis, so it isn't added
            // here.
            body += translator.Translate(std::string_view(code).substr(function.begin, function.nameBegin - function.begin)) +
                    function.name + "(" + translator.Translate(declared) + (Trimmed(declared).empty() ? parameters.substr(2) : parameters) +
                    translator.Translate(std::string_view(code).substr(function.paramsClose, function.end - function.paramsClose));
        }
        copied = function.end;
    }
    body += translator.Translate(std::string_view(code).substr(copied));

    program.entryName = kMetalShaderEntryName;
    program.source = "#include <metal_stdlib>\n#include <metal_texture>\nusing namespace metal;\n\n";
    if (!values.empty())
        program.source += "struct " + globalsName + "_Type\n{\n" + globals + "};\n\n";
    // The structs have to precede the functions, whose parameters name them.
    program.source += inputStruct + outputStruct + std::string(Trimmed(body)) + "\n";
    return true;
}

// The layout is the header, the entry name with a terminating zero, then the source up to the
// blob's end without a terminator. A four-letter entry name would put the source at 36 + 4 + 1 =
// 41.
std::vector<uint8_t> MakeMetalProgramBlob(const MetalStageProgram& program)
{
    std::vector<uint8_t> blob;
    const uint32_t sourceOffset = kMetalBlobHeaderSize + static_cast<uint32_t>(program.entryName.size()) + 1;
    AppendWord(blob, kMetalBlobMagic);
    // The header size is also the offset of the entry name, which follows the header directly.
    AppendWord(blob, kMetalBlobHeaderSize);
    AppendWord(blob, kMetalBlobVersion);
    AppendWord(blob, sourceOffset);
    for (int i = 0; i < 5; ++i)
        AppendWord(blob, 0);
    blob.insert(blob.end(), program.entryName.begin(), program.entryName.end());
    blob.push_back(0);
    blob.insert(blob.end(), program.source.begin(), program.source.end());
    return blob;
}
