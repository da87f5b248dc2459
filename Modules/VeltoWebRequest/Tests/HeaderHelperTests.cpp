/*
 * Checks how request headers are admitted, how response statuses are classified, how redirects are
 * limited and which texts the error codes have. A table of names and values runs through
 * SetRequestHeader as one test per row, while the other tests drive a HeaderHelper, StatusHelper
 * or RedirectHelper directly. Nothing is shared between tests, since each builds its own helpers.
 * Within a test the order of calls matters: defaults depend on the headers already set, and a
 * redirect limit is judged against the redirects already counted.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "Modules/VeltoWebRequest/Http/HeaderHelper.h"
#include "Modules/VeltoWebRequest/Http/StatusHelper.h"
#include "Modules/VeltoWebRequest/WebRequestErrors.h"
#include "Runtime/Misc/EngineVersion.h"

namespace
{

// One row of the table below. The `what` text becomes part of the test's name, so GoogleTest needs
// it to be unique and made only of letters, digits and underscores.
struct HeaderCase
{
    const char* what;
    // A std::string, like the value, so that a row can hold bytes a C string cannot, such as a NUL
    // in the middle.
    std::string name;
    std::string value;
    int64_t expected;
};

class HeaderChecks : public ::testing::TestWithParam<HeaderCase>
{
};

// Builds a string from a counted list of bytes. A literal passed as a char pointer would end at
// its first NUL, whereas the row with '\0' in fourth place keeps its fifth byte, the closing
// quote.
std::string Bytes(std::initializer_list<char> bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Some rows fix the order of the checks by breaking two rules at once. An empty name with the
// value "\r" reports the name, so names are judged before values; "Host" with "a\nb" reports the
// value, so values are judged before reserved names. The rows also show that the Sec- and Proxy-
// prefixes match in any case, while "content-length" passes where "Content-Length" is refused.
const HeaderCase kHeaderCases[] = {
    {"LowerCaseContentLengthIsAccepted", "content-length", "12", kWebErrorNone},
    {"ExactContentLengthIsReserved", "Content-Length", "12", kWebErrorCannotOverrideSystemHeaders},
    {"EngineVersionIsReserved", "X-Velto-Version", "1", kWebErrorCannotOverrideSystemHeaders},
    {"SecPrefixIsReserved", "Sec-Fetch-Mode", "cors", kWebErrorCannotOverrideSystemHeaders},
    {"SecPrefixInLowerCaseIsReserved", "sec-websocket-key", "x", kWebErrorCannotOverrideSystemHeaders},
    {"ProxyPrefixInUpperCaseIsReserved", "PROXY-Authorization", "x", kWebErrorCannotOverrideSystemHeaders},
    {"NameWithSpace", "My Header", "x", kWebErrorHeaderNameContainsInvalidCharacters},
    {"NameWithColon", "My:Header", "x", kWebErrorHeaderNameContainsInvalidCharacters},
    {"EmptyNameIsCheckedBeforeTheValue", "", "\r", kWebErrorHeaderNameContainsInvalidCharacters},
    {"NameWithHighByte", "X-\x80", "x", kWebErrorHeaderNameContainsInvalidCharacters},
    {"CommentAllowedForUserAgent", "User-Agent", "Tool/1.0 (Linux; x86)", kWebErrorNone},
    {"NestedCommentAllowed", "User-Agent", "a (b (c) d)", kWebErrorNone},
    {"CommentRefusedForAcceptLanguage", "Accept-Language", "en (main)", kWebErrorHeaderValueContainsInvalidCharacters},
    {"CommentRefusedForFromInAnyCase", "from", "(x)", kWebErrorHeaderValueContainsInvalidCharacters},
    {"ParenthesisInQuotesIsNoComment", "Accept-Language", "\"(en)\"", kWebErrorNone},
    {"UnbalancedQuote", "X-Test", "\"open", kWebErrorHeaderValueContainsInvalidCharacters},
    {"LoneClosingParenthesis", "X-Test", "a)", kWebErrorHeaderValueContainsInvalidCharacters},
    {"UnclosedComment", "X-Test", "(a", kWebErrorHeaderValueContainsInvalidCharacters},
    {"FoldedLineWithSpace", "X-Test", "a\r\n b", kWebErrorNone},
    {"FoldedLineWithTab", "X-Test", "a\r\n\tb", kWebErrorNone},
    {"LineBreakFollowedByLetter", "X-Test", "a\r\nInjected: 1", kWebErrorHeaderValueContainsInvalidCharacters},
    {"FinalCR", "X-Test", "a\r", kWebErrorHeaderValueContainsInvalidCharacters},
    {"CRLFAtTheEnd", "X-Test", "a\r\n", kWebErrorHeaderValueContainsInvalidCharacters},
    {"BareLF", "X-Test", "a\nb", kWebErrorHeaderValueContainsInvalidCharacters},
    {"HighByte", "X-Test", "caf\xC3\xA9", kWebErrorHeaderValueContainsInvalidCharacters},
    {"DeleteByte", "X-Test", "a\x7F", kWebErrorHeaderValueContainsInvalidCharacters},
    {"BackslashOutsideQuotes", "X-Test", "a\\b", kWebErrorHeaderValueContainsInvalidCharacters},
    {"QuotedPairOfVisibleByte", "X-Test", "\"a\\\"b\"", kWebErrorNone},
    {"QuotedPairBeforeLF", "X-Test", "\"a\\\nInjected: 1\"", kWebErrorHeaderValueContainsInvalidCharacters},
    {"QuotedPairBeforeCR", "X-Test", "\"a\\\r\n\"", kWebErrorHeaderValueContainsInvalidCharacters},
    {"QuotedPairBeforeNUL", "X-Test", Bytes({'"', 'a', '\\', '\0', '"'}), kWebErrorHeaderValueContainsInvalidCharacters},
    {"BackslashAtTheEnd", "X-Test", "\"a\\", kWebErrorHeaderValueContainsInvalidCharacters},
    {"EmptyValue", "X-Test", "", kWebErrorNone},
    {"InvalidValueOfReservedNameIs33", "Host", "a\nb", kWebErrorHeaderValueContainsInvalidCharacters},
};

TEST_P(HeaderChecks, GiveTheirCode)
{
    const HeaderCase& c = GetParam();
    HeaderHelper headers;
    EXPECT_EQ(SetRequestHeader(headers, c.name, c.value, true), c.expected);
    // A refused header must leave the helper untouched, so the count is checked along with the
    // code: one entry after success, none after an error.
    EXPECT_EQ(headers.GetCount(), c.expected == kWebErrorNone ? 1u : 0u);
}

// The lambda names each test after its row, giving for example
// SetRequestHeader/HeaderChecks.GiveTheirCode/NameWithSpace instead of a bare index.
INSTANTIATE_TEST_SUITE_P(SetRequestHeader, HeaderChecks, ::testing::ValuesIn(kHeaderCases),
                         [](const ::testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.what); });

TEST(HeaderHelper, ReplaceKeepsTheSecondValueAndOtherwiseJoinsWithAComma)
{
    HeaderHelper headers;
    ASSERT_EQ(SetRequestHeader(headers, "X-A", "first", true), kWebErrorNone);
    // Differs from the first name only in case, so it must reach the same entry. The value is
    // replaced, but the entry keeps its first spelling, "X-A".
    ASSERT_EQ(SetRequestHeader(headers, "x-a", "second", true), kWebErrorNone);
    ASSERT_EQ(SetRequestHeader(headers, "X-B", "first", false), kWebErrorNone);
    ASSERT_EQ(SetRequestHeader(headers, "X-B", "second", false), kWebErrorNone);
    // Four calls leave two entries. The assertion also guards the access to entry 0 that follows.
    ASSERT_EQ(headers.GetCount(), 2u);
    EXPECT_EQ(std::string_view(headers.GetEntry(0).name), "X-A");
    EXPECT_EQ(std::string_view(*headers.GetHeader("X-A")), "second");
    EXPECT_EQ(std::string_view(*headers.GetHeader("X-B")), "first,second");
    EXPECT_EQ(headers.GetHeader("X-C"), nullptr);
}

TEST(HeaderHelper, DefaultsAddContentTypeOnlyForAnUploadWithoutOne)
{
    HeaderHelper noUpload;
    // A null content type means that there is no upload, so no Content-Type is added. An empty
    // string means an upload that names no type, which gets application/octet-stream further down.
    ApplyDefaultHeaders(noUpload, nullptr);
    EXPECT_EQ(noUpload.GetHeader("Content-Type"), nullptr);
    ASSERT_NE(noUpload.GetHeader("X-Velto-Version"), nullptr);
    EXPECT_EQ(std::string_view(*noUpload.GetHeader("X-Velto-Version")), GetEngineVersionString());

    HeaderHelper plainUpload;
    ApplyDefaultHeaders(plainUpload, "");
    EXPECT_EQ(std::string_view(*plainUpload.GetHeader("Content-Type")), "application/octet-stream");

    HeaderHelper typedUpload;
    ApplyDefaultHeaders(typedUpload, "text/plain");
    EXPECT_EQ(std::string_view(*typedUpload.GetHeader("content-type")), "text/plain");

    HeaderHelper emptyByCaller;
    // An empty value still counts as a header that is present, so the "text/plain" of the upload
    // must not replace it.
    ASSERT_EQ(SetRequestHeader(emptyByCaller, "Content-Type", "", true), kWebErrorNone);
    ApplyDefaultHeaders(emptyByCaller, "text/plain");
    EXPECT_EQ(std::string_view(*emptyByCaller.GetHeader("Content-Type")), "");
}

TEST(HeaderHelper, DefaultsReplaceAnEngineVersionAlreadyThere)
{
    HeaderHelper headers;
    // Stored in lower case to show that the default finds the entry whatever its case. Were the
    // version added beside it the count would be 2, and were it joined the value would begin with
    // "old,".
    headers.SetHeader("x-velto-version", "old", true);
    ApplyDefaultHeaders(headers, nullptr);
    EXPECT_EQ(headers.GetCount(), 1u);
    EXPECT_EQ(std::string_view(*headers.GetHeader("X-Velto-Version")), GetEngineVersionString());
}

TEST(StatusHelper, StatusTextsAndUnknownCodes)
{
    EXPECT_STREQ(GetHttpStatusText(200), "OK");
    EXPECT_STREQ(GetHttpStatusText(418), "I'm a teapot");
    EXPECT_STREQ(GetHttpStatusText(511), "Network Authentication Required");
    // Gaps between known codes, such as 306 and 425, get the same fallback text as values outside
    // the range, so callers receive a string rather than null.
    for (int64_t code : {306, 425, 999, 0, -1})
        EXPECT_STREQ(GetHttpStatusText(code), "Unknown HTTP status") << code;
}

TEST(StatusHelper, RedirectsAndFinalResponses)
{
    struct Case
    {
        int64_t code;
        bool withLocation;
        bool redirect;
        bool final;
    };
    // Only 300 depends on the Location header here: without it the response is neither a redirect
    // nor final. 301 is a redirect even without one, whereas 304, 306 and 309 are final even with
    // one. The 1xx codes are neither, because another response follows them.
    const Case cases[] = {
        {300, false, false, false}, {300, true, true, false}, {301, false, true, false},
        {302, true, true, false},   {304, true, false, true}, {306, true, false, true},
        {307, true, true, false},   {308, true, true, false}, {309, true, false, true},
        {100, false, false, false}, {101, false, false, false}, {200, false, false, true},
        {404, false, false, true},
    };
    for (const Case& c : cases)
    {
        StatusHelper status;
        status.SetStatusCode(c.code);
        // The name is in lower case, so the row {300, true} also shows that the lookup of Location
        // ignores case.
        if (c.withLocation)
            status.GetHeaders().SetHeader("location", "/next", false);
        EXPECT_EQ(status.IsRedirect(), c.redirect) << c.code;
        EXPECT_EQ(status.IsFinalResponse(), c.final) << c.code;
        EXPECT_EQ(status.IsHttpError(), c.code >= 400) << c.code;
    }
}

TEST(RedirectHelper, LimitBounds)
{
    RedirectHelper redirects;
    EXPECT_EQ(redirects.GetLimit(), 32u);
    EXPECT_EQ(redirects.SetRedirectLimit(128), kWebErrorNone);
    // One above the highest limit accepted. The refusal leaves the earlier 128 in force, as the
    // next check shows.
    EXPECT_EQ(redirects.SetRedirectLimit(129), kWebErrorRedirectLimitInvalid);
    EXPECT_EQ(redirects.GetLimit(), 128u);
    // A limit of -1 is not an error but the request for no limit, and is stored as kNoLimit.
    EXPECT_EQ(redirects.SetRedirectLimit(-1), kWebErrorNone);
    EXPECT_EQ(redirects.GetLimit(), RedirectHelper::kNoLimit);
}

TEST(RedirectHelper, LimitBelowTheRedirectsFollowedIsRefused)
{
    RedirectHelper redirects;
    EXPECT_EQ(redirects.CountRedirect(301), kWebErrorNone);
    // A status that is no redirect passes through without being counted, so the count after the
    // three calls is 2.
    EXPECT_EQ(redirects.CountRedirect(200), kWebErrorNone);
    EXPECT_EQ(redirects.CountRedirect(302), kWebErrorNone);
    EXPECT_EQ(redirects.GetCount(), 2u);
    // Two redirects have been followed, so a limit of 1 is already broken and is refused. A limit
    // of 2 is just met and accepted, but leaves no room: the 307 that follows would be the third.
    EXPECT_EQ(redirects.SetRedirectLimit(1), kWebErrorRedirectLimitInvalid);
    EXPECT_EQ(redirects.SetRedirectLimit(2), kWebErrorNone);
    EXPECT_EQ(redirects.CountRedirect(307), kWebErrorTooManyRedirects);
}

TEST(RedirectHelper, LimitZeroFailsTheFirstRedirect)
{
    RedirectHelper redirects;
    ASSERT_EQ(redirects.SetRedirectLimit(0), kWebErrorNone);
    // 304 is not counted as a redirect, so it passes even with a limit of zero, and 301 is the
    // first to fail.
    EXPECT_EQ(redirects.CountRedirect(304), kWebErrorNone);
    EXPECT_EQ(redirects.CountRedirect(301), kWebErrorTooManyRedirects);
}

TEST(WebRequestErrors, TextsCoverTwoToThirtyEight)
{
    EXPECT_EQ(GetWebErrorString(0), nullptr);
    EXPECT_EQ(GetWebErrorString(1), nullptr);
    EXPECT_EQ(GetWebErrorString(39), nullptr);
    // Walks the whole range so that an error code added without its text fails here, with the code
    // printed.
    for (int64_t code = 2; code <= 38; ++code)
        EXPECT_NE(GetWebErrorString(code), nullptr) << code;
    EXPECT_STREQ(GetWebErrorString(34), "Cannot override system-specified headers");
    EXPECT_FALSE(IsWebError(1));
    EXPECT_TRUE(IsWebError(2));
}

} // namespace
