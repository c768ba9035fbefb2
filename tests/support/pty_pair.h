#ifndef QV_TESTS_PTY_PAIR_H
#define QV_TESTS_PTY_PAIR_H

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// Two pseudo-terminals joined by socat, as a serial cable between the
// program and a device: the program opens host_path() like any serial port,
// the test plays the device on the other end.
//
//     CQvPtyPair pair;
//     QVERIFY2(pair.start(), qPrintable(pair.error()));
//     ... open pair.host_path() ...
//     pair.device_write("OK\r\n");
//
// socat is started with an argument list and ended by its process id; the
// links live in a temporary folder of the pair's own. The device end is
// raw (no echo, no line editing). Device reads and writes, and end(), may
// be called from a thread of the test's own while the program's thread
// waits for an answer.
class CQvPtyPair
{
public:
    CQvPtyPair();
    ~CQvPtyPair();

    // Starts socat and opens the device end; false (see error()) when socat
    // is missing or its links do not appear within a few seconds.
    bool start();
    QString error() const { return m_error; }

    QString host_path() const;
    QString device_path() const;

    // The bytes that reach the device end within wait_ms milliseconds.
    QByteArray device_read(int wait_ms);
    // Reads until the bytes read end with the given ones (never beyond) or
    // max_ms have passed; what was read.
    QByteArray device_read_until(const QByteArray &ending, int max_ms);
    bool device_write(const QByteArray &bytes);
    // Waits, at most max_ms, until bytes wait at the program's end to be
    // read (socat carries them over in a process of its own); reads none.
    bool host_has_input(int max_ms);

    // Ends socat at once (the cable is pulled). Any thread.
    void end();

private:
    QTemporaryDir m_folder;
    QProcess m_socat;
    qint64 m_pid = 0;
    int m_device_fd = -1;
    QString m_error;
};

#endif
