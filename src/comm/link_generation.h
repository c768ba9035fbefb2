#ifndef QV_COMM_LINK_GENERATION_H
#define QV_COMM_LINK_GENERATION_H

#include <QMutex>
#include <QtGlobal>

#include <atomic>

// Which link the queue works on, and which device the requests are made
// for. The link generation moves whenever the link in use ends: the queue
// moves it at a reset, a link switch and a log-in on a link that was down,
// and the adapter as a link gives the answer that its device is lost
// (device_lost), in the thread that hears it, before any device that comes
// next can be opened. Whether the link is up, and whether the chip is
// connected, belong to the generation they were set on: a move clears both,
// under the lock that setting them for a generation takes, so neither
// outlives the link it was found on.
//
// The device generation moves only where the device behind the links may
// change: a device lost, a link switch. A request carries the device
// generation it was made for, and the adapter sends none of an earlier one
// (admits): a device that came after it never sees it. Any thread.
class CQvLinkGeneration
{
public:
    quint64 current() const { return m_generation.load(); }
    // The link ends: a new number, the link down, the chip not connected.
    // The new number.
    quint64 next();
    // The device behind the links may have changed: the link ends (next)
    // and the device generation moves.
    void device_lost();
    // Read it before the link generation that goes with it: a device lost
    // in between moves both, so the pair never names two devices.
    quint64 device() const { return m_device.load(); }
    // A request made for this device generation may reach the device: it is
    // the current one, or 0 (a request made outside any job).
    bool admits(quint64 device) const { return device == 0 || device == m_device.load(); }

    bool link_up() const { return m_link_up.load(); }
    // The link is up on this generation: false, the flag untouched, when
    // the generation has moved on.
    bool set_link_up(quint64 generation);

    bool chip_connected() const { return m_chip_connected.load(); }
    // The chip connection on this generation only: false, the flag
    // untouched, when the generation has moved on.
    bool set_chip_connected(bool connected, quint64 generation);
    // At once, whichever generation is current.
    void set_chip_connected(bool connected) { m_chip_connected.store(connected); }

private:
    QMutex m_lock;
    std::atomic<quint64> m_generation{1};
    std::atomic<quint64> m_device{1};
    std::atomic<bool> m_link_up{false};
    std::atomic<bool> m_chip_connected{false};
};

#endif
