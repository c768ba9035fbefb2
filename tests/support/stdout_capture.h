#ifndef QV_TESTS_STDOUT_CAPTURE_H
#define QV_TESTS_STDOUT_CAPTURE_H

#include <QByteArray>
#include <QString>

#include <cstdio>

// Captures what the process writes to its standard output (file descriptor
// 1: printf, std::cout and direct writes alike), or to another descriptor
// given to the constructor (2 for standard error), from construction until
// stop(), and returns it as UTF-8 text:
//
//     CQvStdoutCapture capture;
//     calc_expression("1+");
//     QCOMPARE(capture.stop(), QString("Illegal arithmetic expression.\n..."));
//
// Captures may nest. When the object goes out of scope without stop() (a
// failed check returned early), the captured text is written on to the real
// standard output so that nothing is lost.
class CQvStdoutCapture
{
public:
    explicit CQvStdoutCapture(int fd = 1);
    ~CQvStdoutCapture();
    CQvStdoutCapture(const CQvStdoutCapture &) = delete;
    CQvStdoutCapture &operator=(const CQvStdoutCapture &) = delete;

    // Ends the capture and returns the text; later calls return the same.
    QString stop();

    bool active() const { return m_saved_fd >= 0; }

private:
    void end_capture();

    int m_fd = 1;
    int m_saved_fd = -1;
    std::FILE *m_file = nullptr;
    QByteArray m_bytes;
};

#endif
