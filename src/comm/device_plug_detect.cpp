/*
 * Turns datagrams from a kernel event socket, or from a socket the caller supplies, into plug
 * signals. Both constructors end in listen(), which stores the descriptor and ties a read notifier
 * to read_datagrams(); if setup fails, no notifier exists and the object emits nothing. Each
 * activation drains the socket, drops netlink datagrams that did not come from port 0, and lets
 * CQvUeventParser decide whether a signal follows. The object owns the descriptor until
 * destruction, even after reading has stopped.
 */
#include "comm/device_plug_detect.h"

#include <QDebug>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/netlink.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "comm/uevent_parser.h"

namespace {

// The kernel's group of device events.
constexpr unsigned k_kernel_group = 1;
// Larger than any device event the kernel sends.
constexpr int k_datagram_bytes = 8192;

int open_uevent_socket()
{
    // Non-blocking mode is what lets the loop in read_datagrams() end with EAGAIN; close-on-exec
    // keeps the descriptor out of programs this process starts.
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
    if (fd < 0)
        return -1;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_pid = 0;  // the kernel picks our port
    address.nl_groups = k_kernel_group;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Returns a reference to the one function-local static, so set_maker() replaces exactly what
// make() reads. Nothing locks it.
CQvDevicePlugDetect::FQvMaker &installed_maker()
{
    static CQvDevicePlugDetect::FQvMaker installed;
    return installed;
}

}  // namespace

CQvDevicePlugDetect::FQvMaker CQvDevicePlugDetect::set_maker(FQvMaker maker)
{
    // Copied out before the slot is overwritten, so that a caller can later put the previous maker
    // back.
    FQvMaker previous = installed_maker();
    installed_maker() = std::move(maker);
    return previous;
}

CQvDevicePlugDetect *CQvDevicePlugDetect::make()
{
    if (installed_maker())
        return installed_maker()();
    return new CQvDevicePlugDetect(nullptr);
}

CQvDevicePlugDetect::CQvDevicePlugDetect(QObject *parent) : QObject(parent)
{
    const int fd = open_uevent_socket();
    if (fd < 0) {
        qDebug().noquote() << QStringLiteral("CQvDevicePlugDetect: no device events (%1)")
                                  .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    listen(fd, true);
}

// Ownership passes at the call: the descriptor is closed even when its flags cannot be set. A
// negative one leaves the object silent.
CQvDevicePlugDetect::CQvDevicePlugDetect(int socket_fd, QObject *parent) : QObject(parent)
{
    if (socket_fd < 0)
        return;
    // The existing flags are read first because F_SETFL replaces the whole set. On a blocking
    // socket, the drain loop would stall the thread once the queue was empty.
    const int flags = ::fcntl(socket_fd, F_GETFL);
    if (flags < 0 || ::fcntl(socket_fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        ::close(socket_fd);
        return;
    }
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    const bool netlink = ::getsockname(socket_fd, reinterpret_cast<sockaddr *>(&address), &length) == 0
                         && address.ss_family == AF_NETLINK;
    listen(socket_fd, netlink);
}

CQvDevicePlugDetect::~CQvDevicePlugDetect()
{
    // The notifier goes before the descriptor is closed, so it never watches a closed or reused
    // number.
    delete m_notifier;
    m_notifier = nullptr;
    if (m_fd >= 0)
        ::close(m_fd);
}

quint32 CQvDevicePlugDetect::netlink_port() const
{
    if (!m_netlink || m_fd < 0)
        return 0;
    sockaddr_nl address{};
    socklen_t length = sizeof(address);
    if (::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return 0;
    return address.nl_pid;
}

void CQvDevicePlugDetect::listen(int socket_fd, bool netlink)
{
    m_fd = socket_fd;
    m_netlink = netlink;
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this]() { read_datagrams(); });
}

bool CQvDevicePlugDetect::peer_closed() const
{
    // Zero bytes are the end of a stream; on a datagram or packet socket
    // they are an empty datagram, and the peer is gone only once the socket
    // hangs up with nothing left to read.
    int type = 0;
    socklen_t length = sizeof(type);
    if (::getsockopt(m_fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_STREAM)
        return true;
    // The zero timeout makes this a query that cannot block.
    pollfd state{m_fd, POLLIN, 0};
    if (::poll(&state, 1, 0) <= 0 || (state.revents & POLLHUP) == 0)
        return false;
    // A hang-up can be reported while datagrams still wait. With 40 bytes queued the answer is
    // false and the loop reads on.
    int waiting = 0;
    return ::ioctl(m_fd, FIONREAD, &waiting) != 0 || waiting <= 0;
}

void CQvDevicePlugDetect::read_datagrams()
{
    static thread_local char buffer[k_datagram_bytes];
    for (;;) {
        sockaddr_nl sender{};
        iovec part{buffer, sizeof(buffer)};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        if (m_netlink) {
            message.msg_name = &sender;
            message.msg_namelen = sizeof(sender);
        }
        // Each call takes one datagram; bytes beyond the buffer's 8192 are cut off.
        const ssize_t received = ::recvmsg(m_fd, &message, 0);
        if (received < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return;
            // ENOBUFS: events were lost while we were busy; the next ones come.
            if (errno == ENOBUFS)
                continue;
            qDebug().noquote() << QStringLiteral("CQvDevicePlugDetect: device events stop (%1)")
                                      .arg(QString::fromLocal8Bit(std::strerror(errno)));
            // An error that persists would otherwise wake the notifier again and again. m_fd stays
            // set, so is_listening() still returns true.
            m_notifier->setEnabled(false);
            return;
        }
        if (received == 0 && !m_netlink && peer_closed()) {
            // The other end of the caller's socket is gone.
            m_notifier->setEnabled(false);
            return;
        }
        // Only the kernel (port 0) sends device events; anything a process
        // sends to our port is not one.
        if (m_netlink && (message.msg_namelen < sizeof(sender) || sender.nl_pid != 0))
            continue;
        switch (CQvUeventParser::plug_event(buffer, received)) {
        case EQvPlugEvent::Arrival: emit m_device_plug(true); break;
        case EQvPlugEvent::Removal: emit m_device_plug(false); break;
        case EQvPlugEvent::None: break;
        }
    }
}
