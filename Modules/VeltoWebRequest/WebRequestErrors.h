/*
 * Defines the result codes of web requests from a single table, so that a code's name, number and
 * text stay together. Each use passes VELTO_WEB_ERRORS a macro taking those three columns: the
 * enum below keeps the name and number, and GetWebErrorString keeps the number and text. A new row
 * therefore reaches both without further edits. Numbers must be unique, since the switch in
 * GetWebErrorString rejects a repeated case label at compile time.
 */
#pragma once

#include <cstdint>

// Result codes of a web request. 0 and 1 both mean no error; 10 is the code
// of an HTTP error response, every other code from 2 up is a network error.
#define VELTO_WEB_ERRORS(X)                                                              \
    X(kWebErrorUnknown, 2, "Unknown Error")                                              \
    X(kWebErrorSDK, 3, "Backend Initialization Error")                                   \
    X(kWebErrorUnsupportedProtocol, 4, "Unsupported Protocol")                           \
    X(kWebErrorMalformattedUrl, 5, "Malformed URL")                                      \
    X(kWebErrorCannotResolveProxy, 6, "Cannot resolve proxy")                            \
    X(kWebErrorCannotResolveHost, 7, "Cannot resolve destination host")                  \
    X(kWebErrorCannotConnectToHost, 8, "Cannot connect to destination host")             \
    X(kWebErrorAccessDenied, 9, "Access denied")                                         \
    X(kWebErrorGenericHttpError, 10, "Generic/unknown HTTP error")                       \
    X(kWebErrorWriteError, 11, "Unable to write data")                                   \
    X(kWebErrorReadError, 12, "Unable to read data")                                     \
    X(kWebErrorOutOfMemory, 13, "Out of memory")                                         \
    X(kWebErrorTimeout, 14, "Request timeout")                                           \
    X(kWebErrorHTTPPostError, 15, "Error during HTTP POST transmission")                 \
    X(kWebErrorSSLCannotConnect, 16, "Unable to complete SSL connection")                \
    X(kWebErrorAborted, 17, "Request aborted")                                           \
    X(kWebErrorTooManyRedirects, 18, "Redirect limit exceeded")                          \
    X(kWebErrorReceivedNoData, 19, "Received no data in response")                       \
    X(kWebErrorSSLNotSupported, 20, "Destination host does not support SSL")             \
    X(kWebErrorFailedToSendData, 21, "Failed to transmit data")                          \
    X(kWebErrorFailedToReceiveData, 22, "Failed to receive data")                        \
    X(kWebErrorSSLCertificateError, 23, "Destination host has an erroneous SSL certificate") \
    X(kWebErrorSSLCipherNotAvailable, 24, "Unable to load SSL Cipher for verification")  \
    X(kWebErrorSSLCACertError, 25, "SSL CA certificate error")                           \
    X(kWebErrorUnrecognizedContentEncoding, 26, "Unrecognized content-encoding")         \
    X(kWebErrorLoginFailed, 27, "Login failed")                                          \
    X(kWebErrorSSLShutdownFailed, 28, "SSL shutdown failed")                             \
    X(kWebErrorRedirectLimitInvalid, 29, "Redirect limit is invalid")                    \
    X(kWebErrorInvalidRedirect, 30, "Encountered invalid redirect (missing Location header?)") \
    X(kWebErrorCannotModifyRequest, 31, "Cannot modify request at this time")            \
    X(kWebErrorHeaderNameContainsInvalidCharacters, 32, "Header name contains invalid characters") \
    X(kWebErrorHeaderValueContainsInvalidCharacters, 33, "Header value contains invalid characters") \
    X(kWebErrorCannotOverrideSystemHeaders, 34, "Cannot override system-specified headers") \
    X(kWebErrorAlreadySent, 35, "Request already transmitted")                           \
    X(kWebErrorInvalidMethod, 36, "Invalid HTTP Method")                                 \
    X(kWebErrorNotImplemented, 37, "Not implemented")                                    \
    X(kWebErrorNoInternetConnection, 38, "No Internet Connection")

// The underlying type matches the int64_t in which requests store and return their results, and
// being unscoped the values convert to it without a cast.
enum WebError : int64_t
{
    // Success has two codes, and neither is in the table, so GetWebErrorString gives null for
    // both. A request's result starts at 0, and either value may still be replaced by the first
    // error.
    kWebErrorNone = 0,
    kWebErrorOK = 1,
// Drops the text column: the row for 14 becomes kWebErrorTimeout = 14. The helper macro is
// undefined right after use, so it does not leak into files that include this header.
#define VELTO_WEB_ERROR_ENUM(name, code, text) name = code,
    VELTO_WEB_ERRORS(VELTO_WEB_ERROR_ENUM)
#undef VELTO_WEB_ERROR_ENUM
};

// Whether a result code is an error (0 and 1 are not).
inline bool IsWebError(int64_t code)
{
    // Tests against the two success codes rather than the table's range, so a negative code or one
    // above 38 also counts as an error, though GetWebErrorString has no text for it.
    return code != kWebErrorNone && code != kWebErrorOK;
}

// The text of an error code from 2 to 38; null for any other code.
const char* GetWebErrorString(int64_t code);
