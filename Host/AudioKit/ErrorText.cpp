/*
 * Turns a numeric result code into a fixed English sentence by direct lookup. The position of a
 * string in the table is its code, and kLastResultCode sets both the table's size and the range
 * check in ErrorText, so the two move together. Codes inside the range without a meaning of their
 * own share one placeholder text, while codes outside it get a different one. Nothing here is
 * written after start-up, so the lookup needs no lock and can run on any thread.
 */
#include "Host/AudioKit/AudioKit.h"

namespace audiokit
{
namespace
{
// Codes the kit does not answer keep one text.
const char* const kErrorTexts[kLastResultCode + 1] = {
    "No errors.",                                                                              // 0
    "Unassigned error code.",                                                                  // 1
    "Unassigned error code.",                                                                  // 2
    "Unassigned error code.",                                                                  // 3
    "Unassigned error code.",                                                                  // 4
    "Unassigned error code.",                                                                  // 5
    "Unassigned error code.",                                                                  // 6
    "Unassigned error code.",                                                                  // 7
    "Unassigned error code.",                                                                  // 8
    "Unassigned error code.",                                                                  // 9
    "Channel allocation failed: every channel is in use.",                                     // 10
    "Unassigned error code.",                                                                  // 11
    "Unassigned error code.",                                                                  // 12
    "Unassigned error code.",                                                                  // 13
    "Unassigned error code.",                                                                  // 14
    "Unassigned error code.",                                                                  // 15
    "Unassigned error code.",                                                                  // 16
    "Unassigned error code.",                                                                  // 17
    "Unassigned error code.",                                                                  // 18
    "The file could not be read.",                                                             // 19
    "Unassigned error code.",                                                                  // 20
    "Unassigned error code.",                                                                  // 21
    "End of file unexpectedly reached while trying to read essential data (truncated data?).", // 22
    "File not found.",                                                                         // 23
    "Unassigned error code.",                                                                  // 24
    "Unsupported file or audio format.",                                                       // 25
    "Unassigned error code.",                                                                  // 26
    "Unassigned error code.",                                                                  // 27
    "Unassigned error code.",                                                                  // 28
    "Unassigned error code.",                                                                  // 29
    "Unassigned error code.",                                                                  // 30
    "Unassigned error code.",                                                                  // 31
    "Unassigned error code.",                                                                  // 32
    "An error occured that wasn't supposed to.  Contact support.",                             // 33
    "Unassigned error code.",                                                                  // 34
    "A floating-point argument is not a finite number.",                                       // 35
    "The handle is no longer valid.",                                                          // 36
    "An invalid parameter was passed to this function.",                                       // 37
    "The position is outside the sound.",                                                      // 38
    "Unassigned error code.",                                                                  // 39
    "Unassigned error code.",                                                                  // 40
    "Unassigned error code.",                                                                  // 41
    "Unassigned error code.",                                                                  // 42
    "Not enough memory or resources.",                                                         // 43
    "Unassigned error code.",                                                                  // 44
    "Unassigned error code.",                                                                  // 45
    "The system is already initialised.",                                                      // 46
    "Unassigned error code.",                                                                  // 47
    "Unassigned error code.",                                                                  // 48
    "Unassigned error code.",                                                                  // 49
    "Unassigned error code.",                                                                  // 50
    "Unassigned error code.",                                                                  // 51
    "Unassigned error code.",                                                                  // 52
    "Unassigned error code.",                                                                  // 53
    "The sound is still opening: the operation is not ready.",                                 // 54
    "Unassigned error code.",                                                                  // 55
    "Unassigned error code.",                                                                  // 56
    "Unassigned error code.",                                                                  // 57
    "Unassigned error code.",                                                                  // 58
    "Unassigned error code.",                                                                  // 59
    "The output device could not be initialised.",                                             // 60
    "Unassigned error code.",                                                                  // 61
    "Unassigned error code.",                                                                  // 62
    "Unassigned error code.",                                                                  // 63
    "Unassigned error code.",                                                                  // 64
    "Unassigned error code.",                                                                  // 65
    "Unassigned error code.",                                                                  // 66
    "Unassigned error code.",                                                                  // 67
    "Unassigned error code.",                                                                  // 68
    "Unassigned error code.",                                                                  // 69
    "Unassigned error code.",                                                                  // 70
    "Unassigned error code.",                                                                  // 71
    "Unassigned error code.",                                                                  // 72
    "Unassigned error code.",                                                                  // 73
    "Unassigned error code.",                                                                  // 74
    "Unassigned error code.",                                                                  // 75
    "Unassigned error code.",                                                                  // 76
    "Unassigned error code.",                                                                  // 77
    "Unassigned error code.",                                                                  // 78
    "The system is not initialised.",                                                          // 79
    "The operation is not supported.",                                                         // 80
    "Unassigned error code.",                                                                  // 81
    "Unassigned error code.",                                                                  // 82
    "Unassigned error code.",                                                                  // 83
    "Unassigned error code.",                                                                  // 84
    "Unassigned error code.",                                                                  // 85
    "Unassigned error code.",                                                                  // 86
    "Unassigned error code.",                                                                  // 87
    "Unassigned error code.",                                                                  // 88
    "Unassigned error code.",                                                                  // 89
    "The channel was taken by a newer play.",                                                  // 90
    "Unassigned error code.",                                                                  // 91
    "Unassigned error code.",                                                                  // 92
    "Unassigned error code.",                                                                  // 93
    "Unassigned error code.",                                                                  // 94
    "Unassigned error code.",                                                                  // 95
};
} // namespace

// The returned pointer refers to a string literal: it stays valid for the whole run, and the
// caller must neither free nor change it. The text is for people to read, not for telling codes
// apart, since codes 1 and 2, for example, give the same sentence. Compare the number itself when
// a decision depends on the result.
const char* ErrorText(int result)
{
    // The code is a signed int, so both ends need checking before it can serve as an index.
    // kLastResultCode itself is valid because the table has one entry more than that number, hence
    // > and not >=. Thus -1 and kLastResultCode + 1 both give "Unknown error.", whereas 24 lies in
    // range and gives "Unassigned error code.".
    if (result < 0 || result > kLastResultCode)
        return "Unknown error.";
    // Code 0 gives "No errors." and 23 gives "File not found.". This holds only while the rows
    // stay in order: a row inserted above the one for 23 would move that text to 24 and shift
    // every later code, and the numbers beside the rows are comments that the build does not
    // check. To give a code its own text, replace its row in place. When kLastResultCode grows,
    // add a row for each new code, because an array entry without an initialiser is a null pointer
    // and would be returned as such.
    return kErrorTexts[result];
}
} // namespace audiokit
