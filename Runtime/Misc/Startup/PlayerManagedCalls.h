#pragma once

// The player's calls into the managed Application class. Each does nothing
// (and answers as if there were no managed code) while the core scripting
// records are not filled or the method is missing.
//
// Threads: main thread only.

void CallApplicationFocusChanged(bool focus);
void CallApplicationLowMemory();
// True unless managed code refuses the quit.
bool CallApplicationWantsToQuit();
void CallApplicationQuit();
void CallApplicationBeforeRender();
