/*
 * Replaces the maker of plug detectors with one that hands each detector one end of a socket pair
 * and keeps the other. Events built by uevent() then go through send() to the newest detector.
 */
#include "support/comm/plug_feed.h"

#include <sys/socket.h>
#include <unistd.h>

namespace {

const QByteArray k_usb_path = "/devices/pci0000:00/0000:00:14.0/usb1/1-2";

}  // namespace

CQvPlugFeed::CQvPlugFeed()
{
    m_previous = CQvDevicePlugDetect::set_maker([this]() {
        int fds[2];
        // SOCK_SEQPACKET keeps message boundaries, so one send arrives as one datagram. Without a
        // pair the detector gets -1 and no peer is recorded.
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0)
            return new CQvDevicePlugDetect(-1, nullptr);
        m_peers << fds[1];
        return new CQvDevicePlugDetect(fds[0], nullptr);
    });
}

CQvPlugFeed::~CQvPlugFeed()
{
    // The maker captures this object, so it is replaced before the object goes.
    CQvDevicePlugDetect::set_maker(m_previous);
    for (int fd : qAsConst(m_peers))
        ::close(fd);
}

bool CQvPlugFeed::send(const QByteArray &datagram)
{
    if (m_peers.isEmpty())
        return false;
    // MSG_NOSIGNAL turns a closed far end into a failed send instead of a SIGPIPE that would end
    // the test.
    const ssize_t sent = ::send(m_peers.last(), datagram.constData(), size_t(datagram.size()), MSG_NOSIGNAL);
    return sent == ssize_t(datagram.size());
}

bool CQvPlugFeed::send(bool arrival)
{
    return send(usb_device_event(arrival ? "add" : "remove"));
}

QByteArray CQvPlugFeed::uevent(const QByteArray &action, const QByteArray &devpath, const QList<QByteArray> &variables)
{
    QByteArray datagram = action + '@' + devpath;
    // The zero byte is appended as a single char because appending a C string stops at its first
    // zero.
    datagram.append('\0');
    datagram += "ACTION=" + action;
    datagram.append('\0');
    datagram += "DEVPATH=" + devpath;
    datagram.append('\0');
    for (const QByteArray &variable : variables) {
        datagram += variable;
        datagram.append('\0');
    }
    datagram += "SEQNUM=4711";
    datagram.append('\0');
    return datagram;
}

QByteArray CQvPlugFeed::usb_device_event(const QByteArray &action)
{
    return uevent(action, k_usb_path,
                  {"SUBSYSTEM=usb", "MAJOR=189", "MINOR=3", "DEVNAME=bus/usb/001/004", "DEVTYPE=usb_device",
                   "PRODUCT=5d17/1001/1000", "TYPE=0/0/0", "BUSNUM=001", "DEVNUM=004"});
}
