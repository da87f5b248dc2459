/*
 * Runs the destructor by hand and returns the memory once fetch_sub yields 1.
 */
#include "Modules/VeltoWebRequest/Handlers/CertificateHandler.h"

#include "Runtime/Allocator/Memory.h"

void CertificateHandler::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    this->~CertificateHandler();
    VELTO_FREE(kMemWebRequest, this);
}
