#include "zusignalreceiver.h"

#include <windows.h>

void ZuReceiverGuard::addRef()
{
    InterlockedIncrement(&m_refCount);
}

void ZuReceiverGuard::release()
{
    if (InterlockedDecrement(&m_refCount) == 0)
        delete this;
}

ZuSignalReceiver::ZuSignalReceiver() : m_guard(new ZuReceiverGuard(this)) {}

ZuSignalReceiver::ZuSignalReceiver(const ZuSignalReceiver&) : m_guard(new ZuReceiverGuard(this)) {}

ZuSignalReceiver::~ZuSignalReceiver()
{
    m_guard->m_receiver = nullptr;
    m_guard->release();
}
