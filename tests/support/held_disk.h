#ifndef QV_TESTS_HELD_DISK_H
#define QV_TESTS_HELD_DISK_H

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// A disk whose speed the test decides, under one regular file of this
// program: while it is armed for the file (its device and inode), every
// write(2) of the program to that file goes through it. It holds a write
// until the test lets the disk go (a disk that hangs), or takes a piece at
// a time with a pause before each (a slow disk). Every other write passes
// straight to the system.
//
//     CQvHeldDisk::instance().hold(path);   // writes to path wait
//     ...
//     CQvHeldDisk::instance().slow(8192, 10);   // or: .release()
//
// This header defines write(2) for the whole test program: include it in
// one source file of a test program only. A held write waits at most a
// minute, so that a test that fails leaves nothing hanging.
class CQvHeldDisk
{
public:
    static CQvHeldDisk &instance()
    {
        static CQvHeldDisk disk;
        return disk;
    }

    // Holds the writes to the file at path from now on.
    bool hold(const QString &path)
    {
        struct stat status
        {
        };
        if (::stat(QFile::encodeName(path).constData(), &status) != 0)
            return false;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_device = status.st_dev;
        m_inode = status.st_ino;
        m_piece = 0;
        m_armed.store(true);
        return true;
    }

    // Takes the held writes, and those after them, piece bytes at a time,
    // each after a pause.
    void slow(size_t piece, int pause_ms)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_piece = std::max<size_t>(piece, 1);
        m_pause_ms = pause_ms;
        m_changed.notify_all();
    }

    // The disk works as every disk again.
    void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_armed.store(false);
        m_changed.notify_all();
    }

    // write(2): the disk's part, then the system's.
    ssize_t write(int fd, const void *data, size_t size)
    {
        if (m_armed.load() && held(fd)) {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait_for(lock, std::chrono::minutes(1), [this] { return !m_armed.load() || m_piece > 0; });
            if (m_armed.load() && m_piece > 0) {
                const size_t piece = std::min(size, m_piece);
                const int pause_ms = m_pause_ms;
                lock.unlock();
                std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
                size = piece;
            }
        }
        return ::syscall(SYS_write, fd, data, size);
    }

private:
    bool held(int fd)
    {
        struct stat status
        {
        };
        if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
            return false;
        std::lock_guard<std::mutex> lock(m_mutex);
        return status.st_dev == m_device && status.st_ino == m_inode;
    }

    std::atomic<bool> m_armed{false};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    size_t m_piece = 0;  // 0: held
    int m_pause_ms = 0;
};

extern "C" ssize_t write(int fd, const void *data, size_t size)
{
    return CQvHeldDisk::instance().write(fd, data, size);
}

#endif
