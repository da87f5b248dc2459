#pragma once

#include "Host/ManagedRuntime/Exception.h"

namespace VeltoEngine
{
// The engine core's exception for engine-state errors (result code
// 0x80004003).
class VeltoException : public managed::SystemException
{
    MANAGED_CLASS(VeltoException, managed::SystemException)

public:
    VeltoException() { SetHResult(kResultCode); }
    explicit VeltoException(managed::String* message) : managed::SystemException(message) { SetHResult(kResultCode); }

    static constexpr int32_t kResultCode = static_cast<int32_t>(0x80004003);
    static constexpr const char* kDefaultMessage = "An error occurred in the engine.";

protected:
    core::string GetDefaultMessage() override { return core::string(kDefaultMessage); }
};

// Raises a VeltoException with the UTF-8 message.
[[noreturn]] void RaiseVeltoException(const char* message);
} // namespace VeltoEngine
