#pragma once

#include <string>

// Numbers read from outside text (the event feed, the platform's and the
// player's options): a word is a number only when all of it is, so a NUL byte,
// white space or anything after the digits refuses it, and a value the type
// cannot hold is told apart from a word that is no number at all.
namespace ios
{

// A finite decimal number (as strtod reads it, without leading white space).
// False with why, a phrase that follows the quoted word in a message: "holds a
// NUL byte", "is not a number", "is not a finite number" (inf, nan), "is too
// large to represent", "is too small to represent" (a non-zero value that
// rounds to zero or below the normal range).
bool ParseWholeNumber(const std::string& text, double* value, std::string* why);
// A decimal integer of the long range (optional sign). False with why: "holds
// a NUL byte", "is not a whole number", "is out of range".
bool ParseWholeInteger(const std::string& text, long* value, std::string* why);

// The word in double quotes for a message, a NUL byte shown as \0 and other
// control bytes as \xNN, at most 40 bytes of it (then "...").
std::string QuotedWord(const std::string& text);

} // namespace ios
