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
// (admits): a device that came after it never sees it.
//
// A chip connection ends when the engineer disconnects the chip or the link
// it was made on ends. The connection clock, one for the process, moves at
// every such end on any link, and a job records it when it is made
// (SQvCommQueueParam::asked_at): a job that needs the chip connection and
// was made before the connection in use ended was asked for on a
// connection that is gone (connection_ended_since), however soon the chip
// was connected again. Any thread.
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
    // At once, whichever generation is current. A connection that was
    // there ends (the connection clock moves).
    void set_chip_connected(bool connected);
    // The flag only, at once: a connection that was there ends without the
    // clock moving (the end was recorded by the call this one repeats).
    void repeat_chip_connected(bool connected) { m_chip_connected.store(connected); }

    // The connection clock now.
    static quint64 connection_clock() { return s_connection_clock.load(); }
    // A chip connection on this link ended after the clock read asked.
    bool connection_ended_since(quint64 asked) const { return m_connection_ended.load() > asked; }

private:
    // The flag cleared; a connection that was there ends: the clock moves
    // and this link records the new reading.
    void end_chip_connection();

    static std::atomic<quint64> s_connection_clock;
    QMutex m_lock;
    std::atomic<quint64> m_generation{1};
    std::atomic<quint64> m_device{1};
    std::atomic<bool> m_link_up{false};
    std::atomic<bool> m_chip_connected{false};
    // The clock's reading at the last end of a chip connection here; 0:
    // none ended.
    std::atomic<quint64> m_connection_ended{0};
};

#endif
