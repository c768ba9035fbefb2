#ifndef QV_TESTS_PTY_STREAM_H
#define QV_TESTS_PTY_STREAM_H

#include <QByteArray>

#include <atomic>
#include <thread>

class CQvPtyPair;

// A device that never falls quiet: from a thread of its own it writes to
// the device end of a pair as fast as the cable takes the bytes, until it
// is destroyed. Held back anywhere on the way (its thread, or socat's relay
// between the two ends), its writes pause; longest_pause_ms() is the
// longest pause since measure() was called, so that a test can tell a
// stream that went quiet on a busy machine from one the program dropped.
//
//     CQvPtyStream stream(&pair, "log?\r\n");   // starts after that line
//     ... wait for the first answer ...
//     stream.measure();
//     ... the request under test ...
//     if (stream.longest_pause_ms() >= 30) ... the stream paused
class CQvPtyStream
{
public:
    // Starts writing at once, or once the device has read the line given
    // (at most 3 s); line() is what it read.
    explicit CQvPtyStream(CQvPtyPair *pair, const QByteArray &after_line = QByteArray());
    ~CQvPtyStream();
    CQvPtyStream(const CQvPtyStream &) = delete;
    CQvPtyStream &operator=(const CQvPtyStream &) = delete;

    void measure() { m_measuring.store(true); }
    qint64 longest_pause_ms() const { return m_longest_pause_ms.load(); }
    // Ends the stream (a write the cable does not take gives up within 3 s).
    void stop();
    QByteArray line() const;

private:
    void run(const QByteArray &after_line);

    CQvPtyPair *m_pair;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_measuring{false};
    std::atomic<qint64> m_longest_pause_ms{0};
    std::atomic<bool> m_line_read{false};
    QByteArray m_line;
    std::thread m_thread;
};

#endif
