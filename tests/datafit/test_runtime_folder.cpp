// The tests keep Qt's runtime files in a private folder of the build tree:
// without XDG_RUNTIME_DIR Qt makes "runtime-<user>" in the machine's
// temporary folder. (The guide maker's folder is checked by
// check_temp_folder.cmake.)

#include "support/test_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtTest>

namespace {

QStringList g_messages;

void keep_message(QtMsgType, const QMessageLogContext &, const QString &text)
{
    g_messages << text;
}

}  // namespace

class TestRuntimeFolder : public QObject
{
    Q_OBJECT

private slots:
    void runtime_folder_is_private_to_the_build();
};

void TestRuntimeFolder::runtime_folder_is_private_to_the_build()
{
    const QString folder = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    QVERIFY2(!folder.isEmpty(), "the tests run without XDG_RUNTIME_DIR");
    const QFileInfo info(folder);
    QVERIFY2(info.isDir(), qPrintable(folder));
    // The program folder lies in the build tree's top folder.
    const QString build = QFileInfo(qv_program_dir() + QStringLiteral("/..")).canonicalFilePath();
    QVERIFY2(info.canonicalFilePath().startsWith(build + QLatin1Char('/')), qPrintable(folder));
    QCOMPARE(info.permissions()
                 & (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup
                    | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Qt takes it as it is, without a word.
    g_messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keep_message);
    const QString used = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    qInstallMessageHandler(previous);
    QCOMPARE(QFileInfo(used).canonicalFilePath(), info.canonicalFilePath());
    QVERIFY2(g_messages.isEmpty(), qPrintable(g_messages.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TestRuntimeFolder)
#include "test_runtime_folder.moc"
