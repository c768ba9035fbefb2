#include "launcher/launcher_paths.h"

#include <QtTest>

class TestLauncherPaths : public QObject
{
    Q_OBJECT

private slots:
    void find_file_path_data();
    void find_file_path();
    void system_save_folder_data();
    void system_save_folder();
};

void TestLauncherPaths::find_file_path_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("case_sensitive");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("path");

    const QStringList layouts = {"Layout/qv_bar_layout.XML", "Layout/qv_control_layout.XML"};
    QTest::newRow("part of the key, case ignored")
        << layouts << "qv_bar_layout.xml" << false << true << "Layout/qv_bar_layout.XML";
    QTest::newRow("case-sensitive search misses")
        << layouts << "qv_bar_layout.xml" << true << false << "";
    QTest::newRow("case-sensitive exact case")
        << layouts << "qv_bar_layout.XML" << true << true << "Layout/qv_bar_layout.XML";
    QTest::newRow("first key in sorted order wins")
        << QStringList{"b/qv_bar_layout.xml", "a/old_qv_bar_layout.xml"} << "qv_bar_layout.xml" << false
        << true << "a/old_qv_bar_layout.xml";
    QTest::newRow("not in the table") << layouts << "qv_monitor_cfg.xml" << false << false << "";
    QTest::newRow("empty name") << layouts << "" << false << false << "";
    QTest::newRow("empty table") << QStringList() << "qv_bar_layout.xml" << false << false << "";
}

void TestLauncherPaths::find_file_path()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, name);
    QFETCH(bool, case_sensitive);
    QFETCH(bool, found);
    QFETCH(QString, path);

    QMap<QString, QString> digests;
    for (const QString &key : keys)
        digests.insert(key, "md5 of " + key);

    QString out_path = "untouched";
    QString out_digest = "untouched";
    QCOMPARE(::find_file_path(digests, name, &out_path, &out_digest,
                              case_sensitive ? Qt::CaseSensitive : Qt::CaseInsensitive),
             found);
    if (found) {
        QCOMPARE(out_path, path);
        QCOMPARE(out_digest, "md5 of " + path);
    } else {
        QCOMPARE(out_path, QString("untouched"));
        QCOMPARE(out_digest, QString("untouched"));
    }
}

void TestLauncherPaths::system_save_folder_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("refused");

    QTest::newRow("C:/ itself") << "C:/" << true;
    QTest::newRow("Windows folder") << "C:/Windows" << true;
    QTest::newRow("below Program Files") << "C:/Program Files/Tool" << true;
    QTest::newRow("Program Files (x86)") << "C:/Program Files (x86)" << true;
    QTest::newRow("other drive") << "D:/Program Files" << false;
    QTest::newRow("lower-case windows") << "c:/windows" << false;
    QTest::newRow("C: below a folder") << "/home/user/C:/Windows" << true;
    QTest::newRow("root") << "/" << true;
    QTest::newRow("etc") << "/etc" << true;
    QTest::newRow("below usr") << "/usr/local/share" << true;
    QTest::newRow("proc") << "/proc/self" << true;
    QTest::newRow("bin trailing slash") << "/bin/" << true;
    QTest::newRow("boot") << "/boot" << true;
    QTest::newRow("lib") << "/lib/x86_64-linux-gnu" << true;
    QTest::newRow("sbin") << "/sbin" << true;
    QTest::newRow("sys") << "/sys/class" << true;
    QTest::newRow("lib64 is not below lib") << "/lib64" << false;
    QTest::newRow("similar name") << "/usrdata" << false;
    QTest::newRow("home") << "/home/user/data" << false;
    QTest::newRow("tmp") << "/tmp" << false;
    QTest::newRow("system name deeper down") << "/home/user/etc" << false;
}

void TestLauncherPaths::system_save_folder()
{
    QFETCH(QString, folder);
    QFETCH(bool, refused);
    QCOMPARE(is_system_save_folder(folder), refused);
}

QTEST_GUILESS_MAIN(TestLauncherPaths)
#include "test_launcher_paths.moc"
