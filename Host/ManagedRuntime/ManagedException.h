#pragma once

#include "Host/ManagedRuntime/Ref.h"

namespace managed
{

class Exception;

// A managed exception on its way up through managed C++ frames. It is thrown
// by Raise (Exception.h) and caught only at the invoke boundary (Invoke.h);
// engine code never sees it.
class ManagedException
{
public:
    explicit ManagedException(Ref<Exception> exception) noexcept : m_Exception(static_cast<Ref<Exception>&&>(exception)) {}

    const Ref<Exception>& GetException() const noexcept { return m_Exception; }

private:
    Ref<Exception> m_Exception;
};

} // namespace managed
