/*
 * Keeps a worker thread writing blocks of 'x' to the device end of a pair and times the gaps
 * between writes that went through whole. m_line is a plain byte array shared between threads, so
 * m_line_read is set only after it is filled and line() checks that flag first. The pair must
 * outlive the thread, which stop() joins.
 */
#include "pty_stream.h"

#include <QElapsedTimer>

#include "pty_pair.h"

namespace {

// One write: small enough to keep the cable full, large enough that the
// stream outruns any reader.
constexpr int k_chunk_bytes = 4096;

}  // namespace

CQvPtyStream::CQvPtyStream(CQvPtyPair *pair, const QByteArray &after_line) : m_pair(pair)
{
    m_thread = std::thread([this, after_line] { run(after_line); });
}

CQvPtyStream::~CQvPtyStream()
{
    stop();
}

void CQvPtyStream::stop()
{
    m_stop.store(true);
    if (m_thread.joinable())
        m_thread.join();
}

QByteArray CQvPtyStream::line() const
{
    return m_line_read.load() ? m_line : QByteArray();
}

void CQvPtyStream::run(const QByteArray &after_line)
{
    if (!after_line.isEmpty()) {
        m_line = m_pair->device_read_until(after_line, 3000);
        m_line_read.store(true);
    }
    const QByteArray chunk(k_chunk_bytes, 'x');
    QElapsedTimer since_last;
    since_last.start();
    while (!m_stop.load()) {
        const bool written = m_pair->device_write(chunk);
        // The clock restarts only after a whole write, so a write that fails after 3000 ms
        // followed by one that takes 5 ms counts as a pause of about 3005 ms.
        if (m_measuring.load())
            m_longest_pause_ms.store(qMax(m_longest_pause_ms.load(), since_last.elapsed()));
        if (written)
            since_last.start();
    }
}
