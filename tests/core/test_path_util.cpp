#include "core/path_util.h"

#include "core/global_consts.h"

#include <QtTest>

class CTestPathUtil : public QObject
{
    Q_OBJECT

private slots:
    void local_path_data();
    void local_path();
};

void CTestPathUtil::local_path_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("log folder") << ".\\Log" << "./Log";
    QTest::newRow("layout file") << g_bar_layout_path << "Layout/qv_bar_layout.XML";
    QTest::newRow("two levels up") << "..\\..\\Resource\\refresh.ico" << "../../Resource/refresh.ico";
    QTest::newRow("already local") << "./Resource/close.png" << "./Resource/close.png";
    QTest::newRow("resource") << g_icon_clear << g_icon_clear;
    QTest::newRow("empty") << "" << "";
#ifdef Q_OS_WIN
    QTest::newRow("bridge library") << g_bridge_library_path << "./regio_relay.dll";
#else
    QTest::newRow("bridge library") << g_bridge_library_path << "./libregio_relay.so";
    QTest::newRow("library without folder") << "qelvan.DLL" << "libqelvan.so";
    QTest::newRow("library named lib") << "bin\\libfoo.dll" << "bin/libfoo.so";
#endif
}

void CTestPathUtil::local_path()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(qv_local_path(text), expected);
}

QTEST_GUILESS_MAIN(CTestPathUtil)
#include "test_path_util.moc"
