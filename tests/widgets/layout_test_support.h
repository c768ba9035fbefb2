#ifndef QV_TESTS_WIDGETS_LAYOUT_TEST_SUPPORT_H
#define QV_TESTS_WIDGETS_LAYOUT_TEST_SUPPORT_H

// Fixtures shared by the tests of the bar builder and the tool bar.

#include "core/file_check.h"
#include "core/text_cipher.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include "support/test_paths.h"

inline QString fixture(const QString &name)
{
    return qv_test_data_dir() + QStringLiteral("/") + name;
}

// A layout whose first menu holds elements nested `depth` deep, plain or
// enciphered, written once per test program; its path.
inline QString deep_layout(int depth, bool enciphered)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("deep_%1_%2.xml").arg(depth).arg(enciphered));
    if (!QFile::exists(path)) {
        QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Layout><Menu><Menu name=\"File\">";
        for (int i = 0; i < depth; ++i)
            text += "<Action name=\"a\">";
        for (int i = 0; i < depth; ++i)
            text += "</Action>";
        text += "</Menu></Menu></Layout>\n";
        if (enciphered) {
            QString cipher;
            cipher_text(true, QString::fromUtf8(text), cipher);
            text = cipher.toLatin1();
        }
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            return QString();
    }
    return path;
}

// Rows (file, digest) of layout files that must build nothing: a digest
// that belongs to another file, a missing file, a file that is neither XML
// nor an enciphered layout, and elements nested far deeper than any layout
// needs (plain, enciphered, and put in place of a layout whose digest is
// given).
inline void add_unusable_layout_rows(const QString &layout)
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("digest");
    QTest::newRow("digest of another file") << layout << get_file_md5(fixture(QStringLiteral("not_a_layout.xml")));
    QTest::newRow("digest in upper case") << layout << get_file_md5(layout).toUpper();
    QTest::newRow("missing file") << fixture(QStringLiteral("no_such_layout.xml")) << QString();
    QTest::newRow("neither xml nor enciphered") << fixture(QStringLiteral("not_a_layout.xml")) << QString();
    QTest::newRow("nested 30000 deep") << deep_layout(30000, false) << QString();
    QTest::newRow("nested 30000 deep, enciphered") << deep_layout(30000, true) << QString();
    QTest::newRow("deep file under the layout's digest") << deep_layout(30000, false) << get_file_md5(layout);
}

// Writes a small layout into a file; true when written.
inline bool write_layout(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

#endif
