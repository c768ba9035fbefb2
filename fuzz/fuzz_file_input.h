#ifndef QV_FUZZ_FUZZ_FILE_INPUT_H
#define QV_FUZZ_FUZZ_FILE_INPUT_H

// For fuzz programs that hand their input to a reader of files and build
// widgets from it: an offscreen application with Qt's messages silenced,
// and the input written to a file in a private temporary folder.

#include <QApplication>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

inline QTemporaryDir *qv_fuzz_folder = nullptr;

inline void qv_fuzz_quiet(QtMsgType, const QMessageLogContext &, const QString &) { }

// Call from LLVMFuzzerInitialize with the program's name.
inline void qv_fuzz_start_offscreen(const char *name)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char *argv[] = {const_cast<char *>(name), nullptr};
    new QApplication(argc, argv);
    qInstallMessageHandler(qv_fuzz_quiet);
    qv_fuzz_folder = new QTemporaryDir;
    // A run that ends normally leaves no folder behind.
    std::atexit([] {
        delete qv_fuzz_folder;
        qv_fuzz_folder = nullptr;
    });
}

// The path of a file (named name in the folder) that holds the input.
inline QString qv_fuzz_write_input(const char *name, const uint8_t *data, size_t size)
{
    const QString path = qv_fuzz_folder->filePath(QLatin1String(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size)) {
        std::abort();
    }
    return path;
}

#endif
