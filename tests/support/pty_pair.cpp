/*
 * Runs socat as a child process to join two pseudo-terminals, and plays the device on one of them
 * through a non-blocking descriptor. start() has to succeed before bytes can move: until then
 * m_device_fd is -1, so device reads return nothing and a non-empty write reports false. Device
 * reads and writes wait with poll() against a deadline, so a silent or full line returns control
 * to the caller after a bounded time.
 */
#include "pty_pair.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

CQvPtyPair::CQvPtyPair() = default;

CQvPtyPair::~CQvPtyPair()
{
    if (m_device_fd >= 0)
        ::close(m_device_fd);
    if (m_socat.state() != QProcess::NotRunning) {
        m_socat.terminate();
        if (!m_socat.waitForFinished(3000)) {
            m_socat.kill();
            m_socat.waitForFinished(3000);
        }
    }
}

QString CQvPtyPair::host_path() const
{
    return m_folder.filePath(QStringLiteral("host"));
}

QString CQvPtyPair::device_path() const
{
    return m_folder.filePath(QStringLiteral("device"));
}

bool CQvPtyPair::start()
{
    if (!m_folder.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    m_socat.setProgram(QStringLiteral("socat"));
    m_socat.setArguments(
        {QStringLiteral("pty,raw,echo=0,link=") + host_path(), QStringLiteral("pty,raw,echo=0,link=") + device_path()});
    // Only socat's error output is passed on, so its own messages show up in the output of the
    // test.
    m_socat.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_socat.start();
    if (!m_socat.waitForStarted(5000)) {
        m_error = QStringLiteral("socat did not start: ") + m_socat.errorString();
        return false;
    }
    // Kept as a plain number so that end() can signal socat from another thread without touching
    // the QProcess object.
    m_pid = m_socat.processId();
    const QDeadlineTimer deadline(5000);
    // A started process does not yet mean usable links: socat creates them a little later, and
    // opening the device end before that would fail.
    while (!(QFileInfo::exists(host_path()) && QFileInfo::exists(device_path()))) {
        if (deadline.hasExpired() || m_socat.state() == QProcess::NotRunning) {
            m_error = QStringLiteral("socat made no pseudo-terminals");
            return false;
        }
        QThread::msleep(5);
    }
    // O_NOCTTY keeps the terminal from becoming the controlling one of the test, O_NONBLOCK lets
    // the loops below enforce their deadlines, and O_CLOEXEC keeps child processes from inheriting
    // the descriptor.
    m_device_fd = ::open(QFile::encodeName(device_path()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_device_fd < 0) {
        m_error = QStringLiteral("the device end does not open");
        return false;
    }
    termios settings{};
    if (::tcgetattr(m_device_fd, &settings) == 0) {
        ::cfmakeraw(&settings);
        ::tcsetattr(m_device_fd, TCSANOW, &settings);
    }
    return true;
}

QByteArray CQvPtyPair::device_read(int wait_ms)
{
    // An empty ending never matches, so this gathers bytes for the whole of wait_ms unless the
    // descriptor fails.
    return device_read_until(QByteArray(), wait_ms);
}

QByteArray CQvPtyPair::device_read_until(const QByteArray &ending, int max_ms)
{
    // Byte by byte, so that nothing after the ending is taken.
    QByteArray bytes;
    const QDeadlineTimer deadline(max_ms);
    // endsWith() is true for an empty ending, hence the separate test. With the ending "\r\n" and
    // "OK\r\nAT" arriving, the result is "OK\r\n" and "AT" stays for the next call.
    while (m_device_fd >= 0 && (ending.isEmpty() || !bytes.endsWith(ending))) {
        const int left = int(deadline.remainingTime());
        if (left <= 0)
            break;
        pollfd waiting{m_device_fd, POLLIN, 0};
        if (::poll(&waiting, 1, left) <= 0)
            continue;
        char one = 0;
        const ssize_t got = ::read(m_device_fd, &one, 1);
        if (got == 1)
            bytes.append(one);
        else if (got == 0 || (errno != EAGAIN && errno != EINTR))
            break;
    }
    return bytes;
}

bool CQvPtyPair::device_write(const QByteArray &bytes)
{
    qint64 done = 0;
    const QDeadlineTimer deadline(3000);
    while (m_device_fd >= 0 && done < bytes.size() && !deadline.hasExpired()) {
        // The terminal may take only part of the bytes: if 1000 of 4096 go through, the next round
        // offers the remaining 3096. A false result can therefore follow a partial write.
        const ssize_t put = ::write(m_device_fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (put > 0) {
            done += put;
        } else if (errno == EAGAIN || errno == EINTR) {
            pollfd waiting{m_device_fd, POLLOUT, 0};
            ::poll(&waiting, 1, 10);
        } else {
            break;
        }
    }
    return done == bytes.size();
}

bool CQvPtyPair::host_has_input(int max_ms)
{
    // A second descriptor of the program's end, only to poll it.
    const int fd = ::open(QFile::encodeName(host_path()).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    pollfd waiting{fd, POLLIN, 0};
    int ready = -1;
    do {
        ready = ::poll(&waiting, 1, max_ms);
    } while (ready < 0 && errno == EINTR);
    ::close(fd);
    // poll() also reports a hang-up or an error as ready, so POLLIN is checked on its own.
    return ready == 1 && (waiting.revents & POLLIN) != 0;
}

void CQvPtyPair::end()
{
    // Process id 0 would send the signal to the test's own process group, so nothing is sent
    // before start() has stored a real one.
    if (m_pid > 0)
        ::kill(pid_t(m_pid), SIGKILL);
}
