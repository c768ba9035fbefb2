#ifndef QV_TESTS_WIDGETS_LAYOUT_TEST_SUPPORT_H
#define QV_TESTS_WIDGETS_LAYOUT_TEST_SUPPORT_H

// Fixtures shared by the tests of the bar builder and the tool bar.

#include "core/file_check.h"

#include <QFile>
#include <QString>
#include <QTest>

inline QString fixture(const QString &name)
{
    return QStringLiteral(QV_TEST_DATA_DIR "/") + name;
}

// Rows (file, digest) of layout files that must build nothing: a digest
// that belongs to another file, a missing file and a file that is neither
// XML nor an enciphered layout.
inline void add_unusable_layout_rows(const QString &layout)
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("digest");
    QTest::newRow("digest of another file") << layout << get_file_md5(fixture(QStringLiteral("not_a_layout.xml")));
    QTest::newRow("digest in upper case") << layout << get_file_md5(layout).toUpper();
    QTest::newRow("missing file") << fixture(QStringLiteral("no_such_layout.xml")) << QString();
    QTest::newRow("neither xml nor enciphered") << fixture(QStringLiteral("not_a_layout.xml")) << QString();
}

// Writes a small layout into a file; true when written.
inline bool write_layout(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

#endif
