#ifndef QV_TESTS_PLUG_FEED_H
#define QV_TESTS_PLUG_FEED_H

#include <QByteArray>
#include <QList>

#include "comm/device_plug_detect.h"

// Device events for the launchers a test starts. While a feed lives, every
// plug detector a launcher makes listens to one end of a socket pair whose
// other end the feed keeps: no launcher listens to the machine's device
// events, and the test sends the kernel's datagrams itself:
//
//     CQvPlugFeed plugs;          // before the launcher makes its detector
//     ... start the launcher ...
//     QVERIFY(plugs.send(true));  // a USB device arrives
//
// The feed restores the maker installed before it when it goes.
class CQvPlugFeed
{
public:
    CQvPlugFeed();
    ~CQvPlugFeed();
    CQvPlugFeed(const CQvPlugFeed &) = delete;
    CQvPlugFeed &operator=(const CQvPlugFeed &) = delete;

    // Detectors made so far.
    int detectors() const { return m_peers.size(); }
    // Sends the datagram to the detector made last; false without one or
    // when the send failed.
    bool send(const QByteArray &datagram);
    // The kernel's event of a USB device arriving (true) or going (false).
    bool send(bool arrival);

    // A kernel device event: "action@devpath", then ACTION, DEVPATH, the
    // variables and a sequence number, each ended by a zero byte.
    static QByteArray uevent(const QByteArray &action, const QByteArray &devpath, const QList<QByteArray> &variables);
    // The event of a whole USB device ("add" or "remove", ...).
    static QByteArray usb_device_event(const QByteArray &action);

private:
    CQvDevicePlugDetect::FQvMaker m_previous;
    QList<int> m_peers;
};

#endif
