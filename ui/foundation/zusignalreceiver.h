#ifndef ZUSIGNALRECEIVER_H
#define ZUSIGNALRECEIVER_H

#include <cstdint>

class ZuSignalReceiver;

// The block shared by a receiver and every slot bound to it. Its receiver turns null when the receiver is
// destroyed, so slots see that their receiver is gone; the block itself lives until the receiver and all its
// slots have dropped their references. The count is changed with interlocked operations.
class ZuReceiverGuard
{
public:
    ZuSignalReceiver* receiver() const { return m_receiver; }
    void addRef();
    // One reference less; the block is deleted at 0.
    void release();
    int32_t refCount() const { return m_refCount; }

private:
    friend class ZuSignalReceiver;
    explicit ZuReceiverGuard(ZuSignalReceiver* receiver) : m_receiver(receiver) {}

    ZuSignalReceiver* m_receiver;
    volatile long m_refCount = 1;
};

// The part of an object that receives signals: slots bound to it are skipped once it is destroyed. A copy
// gets a guard of its own (slots stay with the original). The owning object's thread (the GUI thread).
class ZuSignalReceiver
{
public:
    ZuSignalReceiver();
    ZuSignalReceiver(const ZuSignalReceiver&);
    ZuSignalReceiver& operator=(const ZuSignalReceiver&) { return *this; }
    virtual ~ZuSignalReceiver();

    ZuReceiverGuard* receiverGuard() const { return m_guard; }

private:
    ZuReceiverGuard* m_guard;
};

#endif // ZUSIGNALRECEIVER_H
