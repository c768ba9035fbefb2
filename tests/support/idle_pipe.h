#ifndef QV_TESTS_IDLE_PIPE_H
#define QV_TESTS_IDLE_PIPE_H

#include <QFile>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A named pipe that nobody writes, for a reader that must not wait for it.
// A reader that waits all the same is let go once the bound is out (a
// writer opens and closes the pipe), so that a test fails instead of
// hanging. Call done() when the reading returned.
//
//     CQvIdlePipe pipe(path, 10000);
//     QVERIFY(pipe.made());
//     load(path);
//     pipe.done();
class CQvIdlePipe
{
public:
    CQvIdlePipe(const QString &path, int bound_ms) : m_name(QFile::encodeName(path))
    {
        m_made = ::mkfifo(m_name.constData(), 0600) == 0;
        if (!m_made)
            return;
        m_writer = std::thread([this, bound_ms] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_changed.wait_for(lock, std::chrono::milliseconds(bound_ms), [this] { return m_done; }))
                return;
            const int fd = ::open(m_name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        });
    }
    ~CQvIdlePipe() { done(); }
    CQvIdlePipe(const CQvIdlePipe &) = delete;
    CQvIdlePipe &operator=(const CQvIdlePipe &) = delete;

    bool made() const { return m_made; }
    void done()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_changed.notify_all();
        if (m_writer.joinable())
            m_writer.join();
    }

private:
    QByteArray m_name;
    bool m_made = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_done = false;
    std::thread m_writer;
};

#endif
