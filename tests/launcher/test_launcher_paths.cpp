/*
 * Checks find_file_path, which looks up a name in a table of paths and digests. Each row gives the
 * table's keys, the name, the case rule and the expected outcome; the test builds the map, calls
 * the function once and checks the return value and both outputs.
 */
#include "launcher/launcher_paths.h"

#include <QtTest>

class TestLauncherPaths : public QObject
{
    Q_OBJECT

private slots:
    void find_file_path_data();
    void find_file_path();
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
    QTest::newRow("case-sensitive search misses") << layouts << "qv_bar_layout.xml" << true << false << "";
    QTest::newRow("case-sensitive exact case")
        << layouts << "qv_bar_layout.XML" << true << true << "Layout/qv_bar_layout.XML";
    // QMap sorts its keys, so the "a/" entry is met first although it is listed second. The name
    // need only be a part of the key, so "old_" before it does not matter.
    QTest::newRow("first key in sorted order wins")
        << QStringList{"b/qv_bar_layout.xml", "a/old_qv_bar_layout.xml"} << "qv_bar_layout.xml" << false << true
        << "a/old_qv_bar_layout.xml";
    QTest::newRow("not in the table") << layouts << "qv_monitor_cfg.xml" << false << false << "";
    // Every key contains the empty text, so a plain search for a part would find the first one.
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

    // A failed search must leave both outputs alone; this preset text would show a write.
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

QTEST_GUILESS_MAIN(TestLauncherPaths)
#include "test_launcher_paths.moc"
