// URL normalisation, redirect resolution and percent-decoding.

#include <cctype>

#include "Host/ManagedRuntime/ClassLibrary/ClassLibraryExceptions.h"
#include "Host/ManagedRuntime/Exception.h"
#include "ScriptingApi/VeltoWebRequest/VeltoWebRequestModule.h"

namespace VeltoEngine
{
// One pass from left to right, with the `space` sequence tried before the escape. With escape '%'
// and space "+", the input "a+b%41" becomes "a bA". An empty `space` turns the replacement off.
std::vector<uint8_t> UrlTranscoder::DecodeBytes(const std::vector<uint8_t>& input, uint8_t escape, const std::string& space)
{
    std::vector<uint8_t> out;
    // Each branch writes one byte and consumes at least one, so the output never outgrows the
    // input and one allocation is enough.
    out.reserve(input.size());
    size_t i = 0;
    while (i < input.size())
    {
        // The length test has to precede std::equal, which reads space.size() bytes of input. The
        // subtraction cannot wrap because the loop keeps i below the size.
        if (!space.empty() && input.size() - i >= space.size() && std::equal(space.begin(), space.end(), input.begin() + static_cast<std::ptrdiff_t>(i)))
        {
            out.push_back(' ');
            i += space.size();
        }
        else if (input[i] == escape && i + 2 < input.size())
        {
            // Both digits are known to exist here. An escape too near the end, as in "100%" or
            // "%4", falls through to the last branch and is copied as it stands.
            out.push_back(HexPairToByte(input, i + 1));
            i += 3;
        }
        else
        {
            out.push_back(input[i]);
            ++i;
        }
    }
    return out;
}

// Reads two hexadecimal digits of either case, high digit first: "4A" gives 4 * 16 + 10 = 74. A
// pair that does not fit in the input gives 0.
uint8_t UrlTranscoder::HexPairToByte(const std::vector<uint8_t>& bytes, size_t offset)
{
    // The bound on offset is tested first, so offset + 1 cannot wrap in the second test.
    if (offset > 2147483645u || offset + 1 >= bytes.size())
        return 0;
    int value = 0;
    for (size_t k = 0; k < 2; ++k)
    {
        const int b = bytes[offset + k];
        int digit = b;
        if (b >= '0' && b <= '9')
            digit = b - '0';
        else if (b >= 'A' && b <= 'F')
            digit = b - 'A' + 10;
        else if (b >= 'a' && b <= 'f')
            digit = b - 'a' + 10;
        // A letter beyond F keeps its character code as the digit: 'G' is 71, so the pair yields
        // '?'. DecodeBytes still skips all three bytes, and "%G1" becomes a single '?'.
        if (digit > 15)
            return '?';
        value = value * 16 + digit;
    }
    return static_cast<uint8_t>(value);
}

// All bytes are decoded before the text is read as UTF-8, because one character may be spread over
// several escapes: %C3%A9 is two bytes but one letter.
std::string UrlTranscoder::DecodeUrlText(const std::string& text)
{
    const std::vector<uint8_t> decoded = DecodeUrlBytes(std::vector<uint8_t>(text.begin(), text.end()));
    // Through the managed string so that invalid sequences become U+FFFD as
    // the class library's UTF-8 decoding makes them.
    managed::Ref<managed::String> asText = managed::String::Create(reinterpret_cast<const char*>(decoded.data()), decoded.size());
    // The UTF-8 result is a temporary that lives until the end of this statement, long enough for
    // the returned std::string to copy it.
    return managed::String::ToUTF8(asText.Get()).c_str();
}

void UrlTranscoder::Describe(managed::ClassBuilder<UrlTranscoder>& d)
{
    d.Name("VeltoEngine", "UrlTranscoder", kVeltoWebRequestModuleAssembly).Flags(managed::kTypeSealed);
}
MANAGED_CLASS_DEFINE(UrlTranscoder)
} // namespace VeltoEngine

namespace VeltoEngineInternal
{
namespace
{
// A URL split into its parts; `hierarchical` when "//" follows the scheme.
struct ParsedUrl
{
    // Stored in lower case and without its ':', so the comparisons with scheme names can be exact.
    std::string scheme;
    // Host and optional port, also in lower case. It is empty for a URL without "//" and for a
    // file URL that names no host.
    std::string authority;
    std::string path;
    // Query and fragment keep their leading mark, so joining the parts rebuilds the URL, and a
    // bare "?" stays distinct from no query at all.
    std::string query;    // with its '?'
    std::string fragment; // with its '#'
    bool hierarchical = false;
};

std::string Lower(std::string text)
{
    // The cast matters: std::tolower is undefined for a negative char, which a UTF-8 byte can be.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Cuts the text from `from` on: "/a?b#c" gives "/a", "?b" and "#c". A '?' after the '#' belongs to
// the fragment. Parts that are absent are not cleared, so the caller passes a fresh ParsedUrl.
void SplitTail(const std::string& text, size_t from, ParsedUrl& url)
{
    size_t end = text.find_first_of("?#", from);
    url.path = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
    if (end != std::string::npos && text[end] == '?')
    {
        const size_t hash = text.find('#', end);
        url.query = text.substr(end, hash == std::string::npos ? std::string::npos : hash - end);
        // Without a '#' this is npos, which skips the fragment step below.
        end = hash;
    }
    if (end != std::string::npos)
        url.fragment = text.substr(end);
}

// Succeeds only for text with a scheme of two or more characters. An opaque form such as "data:x"
// parses too, with "x" as its path and `hierarchical` false. After a failure `url` may be partly
// filled and must not be used.
bool ParseAbsolute(const std::string& text, ParsedUrl& url)
{
    size_t i = 0;
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '+' || text[i] == '-' || text[i] == '.'))
        ++i;
    // One letter before ':' is a drive, not a scheme.
    if (i >= text.size() || text[i] != ':' || i < 2)
        return false;
    // Control characters are refused anywhere in the text. A space is let through, since
    // EscapePart later writes it as %20.
    for (char c : text)
        if (static_cast<unsigned char>(c) <= 32 && c != ' ')
            return false;
    url = ParsedUrl();
    url.scheme = Lower(text.substr(0, i));
    size_t from = i + 1;
    // For text that ends at the colon, `from` equals the size; compare accepts that position and
    // simply finds no match.
    if (text.compare(from, 2, "//") == 0)
    {
        url.hierarchical = true;
        const size_t end = text.find_first_of("/?#", from + 2);
        url.authority = Lower(text.substr(from + 2, end == std::string::npos ? std::string::npos : end - from - 2));
        from = end == std::string::npos ? text.size() : end;
        if (url.authority.empty() && url.scheme != "file")
            return false;
    }
    SplitTail(text, from, url);
    // Gives Resolve a path with a slash to work from even when the URL ends after its host.
    if (url.hierarchical && url.path.empty())
        url.path = "/";
    return true;
}

// Uses the segments as a stack: "/a/b/../c/." drops b and gives "/a/c/". A ".." with nothing left
// to drop is ignored, so "/../x" gives "/x". The result always begins with '/'.
std::string RemoveDotSegments(const std::string& path)
{
    std::vector<std::string> segments;
    size_t start = path.empty() || path[0] != '/' ? 0 : 1;
    bool trailing = false;
    // Equality is allowed so that a path ending in '/' yields a last empty segment, which puts the
    // final slash back.
    while (start <= path.size())
    {
        size_t end = path.find('/', start);
        const std::string segment = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Overwritten in each round, so after the loop it tells about the last segment alone. A
        // path ending in "." or ".." names a directory and needs the slash: "/a/b/.." gives "/a/".
        trailing = segment == "." || segment == "..";
        if (segment == "..")
        {
            if (!segments.empty())
                segments.pop_back();
        }
        else if (segment != ".")
            segments.push_back(segment);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    std::string out;
    for (const std::string& segment : segments)
        out += "/" + segment;
    if (trailing || out.empty())
        out += "/";
    return out;
}

// `reference` against the hierarchical `base`.
ParsedUrl Resolve(const ParsedUrl& base, const std::string& reference)
{
    ParsedUrl url;
    url.scheme = base.scheme;
    url.hierarchical = true;
    // A reference starting with "//" brings its own host and takes just the scheme from the base;
    // parsing it again applies the host checks.
    if (reference.compare(0, 2, "//") == 0)
    {
        ParsedUrl full;
        if (!ParseAbsolute(base.scheme + ":" + reference, full))
            managed::Raise<managed::FormatException>("Invalid URI: The hostname could not be parsed.");
        return full;
    }
    url.authority = base.authority;
    SplitTail(reference, 0, url);
    // With no path of its own, the reference keeps the base's path. "?q" replaces the query, while
    // "#f" or an empty reference keeps it. The base's fragment is never carried over.
    if (url.path.empty())
    {
        url.path = base.path;
        if (reference.empty() || reference[0] == '#')
            url.query = base.query;
        return url;
    }
    if (url.path[0] != '/')
    {
        // Replaces what follows the base's last slash: "../x" against "/a/first" first becomes
        // "/a/../x", and removing the dot segments leaves "/x".
        const size_t slash = base.path.rfind('/');
        url.path = (slash == std::string::npos ? std::string("/") : base.path.substr(0, slash + 1)) + url.path;
    }
    url.path = RemoveDotSegments(url.path);
    return url;
}

// '%' is deliberately absent from the escaped set, so an escape already in the text is not escaped
// twice. Other bytes are written as two upper-case digits: a space, 32, gives 2 and 0, hence %20.
std::string EscapePart(const std::string& text)
{
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    // With a signed char the UTF-8 bytes would be negative and kHex would be indexed out of its
    // range.
    for (unsigned char c : text)
    {
        if (c <= 32 || c >= 127 || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' || c == '{' || c == '|' || c == '}')
        {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
        else
            out += static_cast<char>(c);
    }
    return out;
}

std::string AbsoluteText(const ParsedUrl& url)
{
    std::string text = url.scheme + ":";
    if (url.hierarchical)
        text += "//" + url.authority;
    return text + EscapePart(url.path) + EscapePart(url.query) + EscapePart(url.fragment);
}

// Expects the lower-case authority that ParseAbsolute produces. The port is cut off first, so
// "localhost:80" compares as "localhost". An empty host means the local machine.
bool IsLoopbackHost(const std::string& authority)
{
    const std::string host = authority.substr(0, authority.rfind(':') == std::string::npos ? authority.size() : authority.rfind(':'));
    return host.empty() || host == "localhost" || host == "127.0.0.1" || host == "[::1]";
}

// `completed` tells that the URL was built with the help of the base. When it is false, `target`
// itself starts with the scheme, which the index arithmetic below relies on.
std::string ComposeUrlText(const ParsedUrl& url, const std::string& target, bool completed)
{
    using VeltoEngine::UrlTranscoder;
    if (url.scheme == "file")
    {
        // A file URL naming another host is handed back exactly as written.
        if (!IsLoopbackHost(url.authority))
            return target;
        std::string path = url.path;
        if (path.find('%') != std::string::npos)
            path = UrlTranscoder::DecodeUrlText(path);
        if (!path.empty() && path[0] != '/')
            path = "/" + path;
        return "file://" + path;
    }
    // The character tested is the one right after the colon; the size check makes sure it exists.
    // Schemes not followed by '/' keep their text without any escaping.
    if (!completed && target.size() >= url.scheme.size() + 2 && target[url.scheme.size() + 1] != '/')
    {
        std::string text = url.scheme + ":";
        if (url.scheme == VeltoEngine::Networking::WebRequestTexts::kArchiveScheme)
        {
            std::string path = url.path;
            if (path.find('%') != std::string::npos)
                path = UrlTranscoder::DecodeUrlText(path);
            if (path.compare(0, 6, "file:/") == 0 && path.size() > 6 && path[6] != '/')
                return text + "file://" + path.substr(5);
            return text + path;
        }
        return text + url.path + url.query + url.fragment;
    }
    if (target.find('%') != std::string::npos)
        return target;
    return AbsoluteText(url);
}

bool IsLabelChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-';
}
} // namespace

bool WebRequestUtils::IsBareHost(const std::string& text)
{
    // Dot-separated labels ending in a label of letters (or "localhost"),
    // then an optional port and an optional path, query or fragment.
    size_t i = 0;
    size_t labels = 0;
    size_t lastStart = 0;
    while (true)
    {
        const size_t start = i;
        while (i < text.size() && IsLabelChar(text[i]))
            ++i;
        // An empty label ends the check, which covers empty text, a leading dot, two dots in a row
        // and a dot at the end.
        if (i == start)
            return false;
        ++labels;
        lastStart = start;
        if (i < text.size() && text[i] == '.')
        {
            ++i;
            continue;
        }
        break;
    }
    const std::string last = text.substr(lastStart, i - lastStart);
    bool letters = last.size() >= 2;
    for (char c : last)
        letters = letters && std::isalpha(static_cast<unsigned char>(c));
    if (!((labels >= 2 && letters) || (labels == 1 && Lower(last) == "localhost")))
        return false;
    if (i < text.size() && text[i] == ':')
    {
        // Steps over the colon; at least one digit has to follow.
        const size_t start = ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            ++i;
        if (i == start)
            return false;
    }
    return i == text.size() || text[i] == '/' || text[i] == '?' || text[i] == '#';
}

// Tries the readings of `target` in a fixed order: a leading slash, a bare host, an absolute URL,
// then a relative path. Empty text returns before the base is looked at; for any other target a
// base that does not parse raises, even if the target is absolute.
std::string WebRequestUtils::NormalizeUrl(const std::string& target, const std::string& baseUrl)
{
    if (target.empty())
        return std::string();
    ParsedUrl base;
    if (!ParseAbsolute(baseUrl, base))
        managed::Raise<managed::FormatException>("Invalid URI: The format of the URI could not be determined.");
    ParsedUrl url;
    bool resolved = false;
    bool completed = false;
    if (target[0] == '/')
    {
        url = Resolve(base, target);
        resolved = completed = true;
    }
    // Must come before ParseAbsolute, which would take "localhost:80" for a URL with the scheme
    // "localhost".
    if (!resolved && IsBareHost(target))
    {
        if (!ParseAbsolute(base.scheme + "://" + target, url))
            managed::Raise<managed::FormatException>("Invalid URI: The hostname could not be parsed.");
        resolved = completed = true;
    }
    bool parseFailed = false;
    // Text starting with a dot cannot hold a scheme and goes straight to the relative case.
    // `parseFailed` then stays false, which selects the second message below.
    if (!resolved && target[0] != '.')
    {
        resolved = ParseAbsolute(target, url);
        parseFailed = !resolved;
    }
    if (!resolved)
    {
        // A relative text: anything but a scheme-like start resolves.
        if (target.find("://") != std::string::npos)
            managed::Raise<managed::FormatException>(parseFailed ? "Invalid URI: The format of the URI could not be determined."
                                                                 : "Invalid URI: The URI could not be resolved.");
        url = Resolve(base, target);
        completed = true;
    }
    return ComposeUrlText(url, target, completed);
}

// Null arguments count as empty text. An absolute location is used without looking at the base,
// while an empty one gives the base without its fragment. Unlike NormalizeUrl, this does not try a
// bare host: such text is resolved as a relative path.
managed::Ref<managed::String> WebRequestUtils::RedirectTo(managed::String* baseUri, managed::String* location)
{
    const std::string base = baseUri != nullptr ? managed::String::ToUTF8(baseUri).c_str() : "";
    const std::string target = location != nullptr ? managed::String::ToUTF8(location).c_str() : "";
    ParsedUrl url;
    if (!target.empty() && target[0] != '/' && ParseAbsolute(target, url))
        return managed::String::Create(AbsoluteText(url));
    ParsedUrl parsedBase;
    // Resolve needs a base with an authority and a path made of segments, so an opaque base is
    // refused.
    if (!ParseAbsolute(base, parsedBase) || !parsedBase.hierarchical)
        managed::Raise<managed::FormatException>("Invalid URI: The format of the URI could not be determined.");
    return managed::String::Create(AbsoluteText(Resolve(parsedBase, target)));
}

void WebRequestUtils::Describe(managed::ClassBuilder<WebRequestUtils>& d)
{
    d.Name("VeltoEngineInternal", "WebRequestUtils", VeltoEngine::kVeltoWebRequestModuleAssembly).Flags(managed::kTypeSealed);
    // The one method described for managed code; NormalizeUrl and IsBareHost are left to C++
    // callers.
    d.Method<&WebRequestUtils::RedirectTo>("RedirectTo", managed::kMethodPublic | managed::kMethodStatic).Params({"baseUri", "location"});
}
MANAGED_CLASS_DEFINE(WebRequestUtils)
} // namespace VeltoEngineInternal
