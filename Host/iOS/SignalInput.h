#pragma once

#include "Host/iOS/RunLoop.h"

namespace ios
{

// Turns SIGINT and SIGTERM into the application's terminate path: the
// handler only raises a flag, and the run loop's next pass calls Terminate on
// the main thread. The previous handlers come back when the source is removed
// (Uninstall).
class SignalInput : public InputSource
{
public:
    void Install();
    void Uninstall();

    bool Poll(double now) override;
    bool ArrivesUnannounced() const override { return true; }
    // Readable once a signal has come (the handler writes to a pipe).
    int WaitDescriptor() const override;
};

} // namespace ios
