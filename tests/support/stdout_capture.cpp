/*
 * Redirects a file descriptor into a temporary file with dup2, then puts the saved copy back and
 * reads the file into memory. m_saved_fd doubles as the state: it is -1 after the end and after a
 * failed start, so stop() then just returns the bytes held.
 */
#include "stdout_capture.h"

#include <QByteArray>

#include <iostream>
#include <unistd.h>

namespace {
void flush_all()
{
    std::cout.flush();
    std::fflush(stdout);
    std::fflush(stderr);
}
}  // namespace

CQvStdoutCapture::CQvStdoutCapture(int fd) : m_fd(fd)
{
    flush_all();
    m_file = std::tmpfile();
    if (!m_file)
        return;
    m_saved_fd = ::dup(m_fd);
    if (m_saved_fd < 0 || ::dup2(::fileno(m_file), m_fd) < 0) {
        if (m_saved_fd >= 0)
            ::close(m_saved_fd);
        m_saved_fd = -1;
        std::fclose(m_file);
        m_file = nullptr;
    }
}

CQvStdoutCapture::~CQvStdoutCapture()
{
    if (!active())
        return;
    end_capture();
    if (!m_bytes.isEmpty()) {
        std::FILE *out = m_fd == STDERR_FILENO ? stderr : stdout;
        std::fwrite(m_bytes.constData(), 1, static_cast<size_t>(m_bytes.size()), out);
        std::fflush(out);
    }
}

QString CQvStdoutCapture::stop()
{
    if (active())
        end_capture();
    return QString::fromUtf8(m_bytes);
}

void CQvStdoutCapture::end_capture()
{
    flush_all();
    ::dup2(m_saved_fd, m_fd);
    ::close(m_saved_fd);
    m_saved_fd = -1;
    // Writes through the duplicated descriptor moved the shared file offset to the end, so reading
    // has to start over.
    std::rewind(m_file);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, m_file)) > 0)
        m_bytes.append(buffer, static_cast<int>(n));
    std::fclose(m_file);
    m_file = nullptr;
}
