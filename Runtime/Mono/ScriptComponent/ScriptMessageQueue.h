#pragma once

#include <cstddef>

// Messages by name that native code (plug-ins, the platform's components)
// sends to a game object found by its name: a method name and one text
// argument. Any thread queues; the main thread delivers them in arrival
// order once a frame (player-loop system "PostLateUpdate/ProcessWebSendMessages").

// The most messages that wait for delivery; a message past the bound is
// dropped, and the first one dropped since the last delivery logs an error.
constexpr size_t kScriptMessageQueueCapacity = 4096;

// Any thread. Null texts count as empty. False when the message was dropped.
bool QueueScriptMessage(const char* objectName, const char* methodName, const char* text);

// Main thread. Takes the waiting messages out under the queue's lock, then
// sends each to the first active game object of that name
// (SendScriptMessage with the text as a managed string), printing
// "SendMessage: object %s not found!\n" or
// "SendMessage: object %s does not have receiver for function %s!\n" when it
// cannot be delivered. A message a receiver queues waits for the next
// delivery.
void DeliverQueuedScriptMessages();

size_t GetQueuedScriptMessageCount();
// Drops every waiting message (clean-up and tests).
void ClearQueuedScriptMessages();
