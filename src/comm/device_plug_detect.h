#ifndef QV_COMM_DEVICE_PLUG_DETECT_H
#define QV_COMM_DEVICE_PLUG_DETECT_H

#include <QObject>

#include <functional>

class QSocketNotifier;

// Tells the communication object that some USB device or disk came or
// went, so that the adapter logs in to or out of its link. On this
// platform it listens to the kernel's device events on a netlink socket
// (NETLINK_KOBJECT_UEVENT, the kernel's group, which needs no privileges)
// read through a socket notifier in the thread that owns it. Only the
// kernel's own datagrams count. One device gives one event: see
// CQvUeventParser::plug_event.
//
// Connect m_device_plug to the communication object's device_on_changed
// with a queued connection.
//
// Launchers make their detector through make(): by default one on the
// kernel's device events; the tests install a maker of detectors on a
// socket of their own (set_maker), so that no test listens to the machine.
class CQvDevicePlugDetect : public QObject
{
    Q_OBJECT

public:
    using FQvMaker = std::function<CQvDevicePlugDetect *()>;
    // Installs the maker that make() calls (an empty one: the default) and
    // returns the one installed before. GUI thread.
    static FQvMaker set_maker(FQvMaker maker);
    // A new detector without a parent, from the installed maker.
    static CQvDevicePlugDetect *make();

    // Listens to the kernel's device events. Without a netlink socket (a
    // system that offers none) it stays silent.
    explicit CQvDevicePlugDetect(QObject *parent = nullptr);
    // Listens on a datagram socket of the caller's instead, which it takes
    // over and closes (one end of a socket pair in tests). A netlink socket
    // is read as the kernel's: only the kernel's own datagrams count.
    CQvDevicePlugDetect(int socket_fd, QObject *parent);
    ~CQvDevicePlugDetect() override;

    // A socket is being listened to.
    bool is_listening() const { return m_fd >= 0; }
    // The port the kernel gave the netlink socket; 0 without one.
    quint32 netlink_port() const;

signals:
    // true for an arrival, false for a completed removal.
    void m_device_plug(bool plugged);

private:
    void listen(int socket_fd, bool netlink);
    void read_datagrams();
    // After a read of zero bytes: whether the caller's socket lost its peer
    // (the end of a stream, or a hang-up with nothing left to read) rather
    // than carried an empty datagram.
    bool peer_closed() const;

    int m_fd = -1;
    bool m_netlink = false;
    QSocketNotifier *m_notifier = nullptr;
};

#endif
