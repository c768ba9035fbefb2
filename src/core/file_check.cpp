#include "core/file_check.h"

#include "core/regular_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {
constexpr qint64 k_md5_chunk = 10240;
}

QString get_file_md5(const QString &path)
{
    QFile file(path);
    if (!qv_open_regular_file(file))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Md5);
    bool whole = false;
    const auto read = [&] {
        // The size is taken first once the file is held for reading (a save
        // in place may change it while the reader waits): at most that many
        // bytes are read, so a file that grows meanwhile does not keep the
        // loop going.
        qint64 expected = file.size();
        QByteArray chunk;
        while (expected > 0) {
            chunk = file.read(qMin(k_md5_chunk, expected));
            if (chunk.isEmpty())
                break;
            hash.addData(chunk);
            expected -= chunk.size();
        }
        whole = expected == 0 && file.error() == QFileDevice::NoError && file.read(1).isEmpty();
    };
    // A file cut, grown or written meanwhile was not read whole: its digest
    // is none.
    if (qv_read_open_file_by(file, read) != EQvFileRead::Read || !whole)
        return QString();
    file.close();
    return QString::fromLatin1(hash.result().toHex());
}

QString get_bytes_md5(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

bool check_file_md5(const QString &path, const QString &expected)
{
    return get_file_md5(path) == expected;
}

QStringList find_files(const QString &folder, const QString &pattern)
{
    const QDir dir(folder);
    const QRegularExpression regex(pattern);
    if (!dir.exists() || !regex.isValid())
        return QStringList();
    QStringList found;
    const QStringList entries = dir.entryList();
    for (const QString &entry : entries) {
        const QString path = folder + QLatin1Char('/') + entry;
        if (regex.match(path).hasMatch())
            found.append(path);
    }
    return found;
}
