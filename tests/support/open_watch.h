#ifndef QV_TESTS_OPEN_WATCH_H
#define QV_TESTS_OPEN_WATCH_H

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <unistd.h>

// Something that happens to a folder at the very moment a file in it is
// opened: while the watch lives, every opening of a file in the folder
// waits for the watch, and the first one whose path the test picks runs
// the test's action before it goes on. So a test changes a file's name
// exactly in the middle of a save:
//
//     CQvOpenWatch watch(folder, [](const QString &path) { return path.endsWith(".tmp"); },
//                      [&] { ::unlink(...); ::mkdir(...); });
//     if (!watch.ok())
//         QSKIP("no fanotify here");
//     ... save ...
//     QVERIFY(watch.acted());
//
// Needs fanotify with permission events, which root has. The watch's own
// thread answers every opening in the folder, also the test's own. With
// FAN_ACCESS_PERM for events, it is every read of a file in the folder that
// waits for the watch instead: the action runs before the first read of a
// picked file takes its bytes. A watch made with an empty action holds the
// picked opening instead, until release(), while every other opening goes
// on: the test acts in the meantime (acted() tells that it is held), also
// by opening files in the folder itself.
class CQvOpenWatch
{
public:
    CQvOpenWatch(const QString &folder, std::function<bool(const QString &)> picked, std::function<void()> action,
                 quint64 events = FAN_OPEN_PERM)
        : m_picked(std::move(picked)), m_action(std::move(action))
    {
        m_fd = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_LARGEFILE | O_CLOEXEC);
        if (m_fd < 0)
            return;
        if (::fanotify_mark(m_fd, FAN_MARK_ADD, events | FAN_EVENT_ON_CHILD, AT_FDCWD,
                            QFile::encodeName(folder).constData())
            != 0) {
            ::close(m_fd);
            m_fd = -1;
            return;
        }
        m_thread = std::thread([this] { answer(); });
    }
    ~CQvOpenWatch()
    {
        release();
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CQvOpenWatch(const CQvOpenWatch &) = delete;
    CQvOpenWatch &operator=(const CQvOpenWatch &) = delete;

    bool ok() const { return m_fd >= 0; }
    bool acted() const { return m_acted.load(); }
    void release() { m_release.store(true); }

private:
    void answer()
    {
        alignas(fanotify_event_metadata) char buffer[4096];
        while (!m_stop.load() || m_held >= 0) {
            if (m_held >= 0 && m_release.load()) {
                allow(m_held);
                m_held = -1;
            }
            pollfd wait{m_fd, POLLIN, 0};
            if (::poll(&wait, 1, 20) <= 0)
                continue;
            const ssize_t size = ::read(m_fd, buffer, sizeof buffer);
            if (size <= 0)
                continue;
            auto *event = reinterpret_cast<fanotify_event_metadata *>(buffer);
            ssize_t left = size;
            for (; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
                if (event->fd < 0)
                    continue;
                if (!m_acted.load() && m_picked(path_of(event->fd))) {
                    if (!m_action) {
                        m_held = event->fd;
                        m_acted.store(true);
                        continue;
                    }
                    m_action();
                    m_acted.store(true);
                }
                allow(event->fd);
            }
        }
    }

    // The watch's own open of the file goes before the opener goes on: the
    // opener sees the file open nowhere else. The answer names the event by
    // its number, which no other event waiting here has.
    void allow(int event_fd)
    {
        ::close(event_fd);
        const fanotify_response response{event_fd, FAN_ALLOW};
        (void)!::write(m_fd, &response, sizeof response);
    }

    static QString path_of(int fd)
    {
        char target[4096];
        const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
        const ssize_t size = ::readlink(link.constData(), target, sizeof target - 1);
        return size > 0 ? QFile::decodeName(QByteArray(target, int(size))) : QString();
    }

    std::function<bool(const QString &)> m_picked;
    std::function<void()> m_action;
    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_acted{false};
    std::atomic<bool> m_release{false};
    int m_held = -1;  // the event of the opening held, in the watch's thread
    std::thread m_thread;
};

#endif
