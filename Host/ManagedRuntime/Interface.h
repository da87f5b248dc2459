#pragma once

namespace managed
{

// Base of every managed interface: no data, only pure virtual functions. A
// class lists its interfaces after its object base, never first, so that the
// object header stays at offset 0.
class Interface
{
protected:
    Interface() = default;
    ~Interface() = default;
};

} // namespace managed
