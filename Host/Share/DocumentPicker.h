#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Utilities/Seam.h"

// The platform's native document picker and share sheet, as the app's file
// picker and share sheet call them (C calling convention, texts
// zero-terminated UTF-8; a text array ends with a null entry and is the
// caller's). Results go back as messages by name to the helper objects of
// Host/Share/SharingObjectNames.h, through the message sender installed here
// (the engine's VeltoSendMessage in the player).
//
// Here the picker answers from a programmed queue of answers, one per
// operation, after a short delay on a thread of its own; exported files are
// copied into the outbox's "export" folder by their file names. The share
// sheet writes a folder "sheet_<n>" into the outbox and answers at once.
extern "C" {
void PickerPickFiles(const char* const* typeIdentifiers, int32_t count);
void PickerPickMultipleFiles(const char* const* typeIdentifiers, int32_t count);
void PickerExportFiles(const char* const* paths, int32_t count);
int32_t PickerCanPickMultipleFiles();
// Non-zero while an operation's answer is pending, and after the answer was
// sent while the messages sent wait for their delivery: the file picker's
// watchdog takes a 0 for a picker closed without an answer, so it must not
// see one while the answer is still on its way. (Asked on the thread that
// delivers the messages.)
int32_t PickerIsBusy();
// The type identifier of a file-name extension (without its "."), from a
// fixed table ("public.data" for any other); a new text the caller frees
// with free(). Null for a null extension.
char* PickerConvertExtension(const char* extension);

void ShareSheetShare(const char* const* paths, int32_t count, const char* subject, const char* text, const char* link);
}

namespace sharepicker
{
using MessageSender = void (*)(const char* objectName, const char* methodName, const char* text);
// Null drops the messages.

// The seam the sources above are installed through (null: the default stated
// there).
struct DocumentPickerMessageServices
{
    MessageSender send = nullptr;
    // How many sent messages wait for their delivery; null: a message sent
    // counts as delivered.
    size_t (*waiting)() = nullptr;
};
VELTO_SEAM_SHARED(DocumentPickerMessageServices, GetDocumentPickerMessageServices, "")

// The next operation's answer: the message and its text. An empty message
// closes the picker without sending anything (a dismissed picker). With no
// answer programmed, an export answers "OnFilesExported" with "1" when it
// copied a file and "0" otherwise, and a pick is cancelled.
void QueueAnswer(const std::string& message, const std::string& text);
// Answers from a setting: "Message=text" entries separated by ';' (the
// player reads the environment variable VELTO_PICKER_ANSWERS).
void QueueAnswersFromSetting(const std::string& setting);
// How long an operation stays open before it answers (default 20 ms).
void SetAnswerDelayMilliseconds(int milliseconds);
void SetCanPickMultipleFiles(bool can);
// Waits until every open operation has answered.
void WaitForAnswers();

// The share sheet's answer: 1 sends "1" and the target text, 2 sends "2",
// 0 sends nothing (a dialog never closed).
void SetShareSheetAnswer(int result, const std::string& target);

// Answers, delay, switches and sender back to their defaults.
void Reset();
} // namespace sharepicker
