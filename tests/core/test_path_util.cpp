/*
 * Checks two path helpers with tables: one turns paths written with backslashes and Windows
 * library names into the form of the running platform, the other decides whether a folder counts
 * as a system folder and is refused for saving. The folder rows expect the same answer on every
 * platform, while the library rows depend on the build.
 */
#include "core/path_util.h"

#include "core/global_consts.h"

#include <QtTest>

class CTestPathUtil : public QObject
{
    Q_OBJECT

private slots:
    void local_path_data();
    void local_path();
    void system_save_folder_data();
    void system_save_folder();
};

void CTestPathUtil::local_path_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("log folder") << ".\\Log"
                                << "./Log";
    // The input comes from a program constant, so a change of that constant has to be followed
    // here.
    QTest::newRow("layout file") << g_bar_layout_path << "Layout/qv_bar_layout.XML";
    QTest::newRow("two levels up") << "..\\..\\Resource\\refresh.ico"
                                   << "../../Resource/refresh.ico";
    QTest::newRow("already local") << "./Resource/close.png"
                                   << "./Resource/close.png";
    // A resource path must come back unchanged.
    QTest::newRow("resource") << g_icon_clear << g_icon_clear;
    QTest::newRow("empty") << ""
                           << "";
#ifdef Q_OS_WIN
    QTest::newRow("bridge library") << g_bridge_library_path << "./regio_relay.dll";
#else
    // Outside Windows a library gets the lib prefix as well as .so, and its folder stays in front.
    QTest::newRow("bridge library") << g_bridge_library_path << "./libregio_relay.so";
    // The library suffix is recognised in upper case too.
    QTest::newRow("library without folder") << "qelvan.DLL"
                                            << "libqelvan.so";
    // A name that already starts with lib gets no second prefix.
    QTest::newRow("library named lib") << "bin\\libfoo.dll"
                                       << "bin/libfoo.so";
#endif
}

void CTestPathUtil::local_path()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(qv_local_path(text), expected);
}

void CTestPathUtil::system_save_folder_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("refused");

    QTest::newRow("C:/ itself") << "C:/" << true;
    QTest::newRow("Windows folder") << "C:/Windows" << true;
    QTest::newRow("below Program Files") << "C:/Program Files/Tool" << true;
    QTest::newRow("Program Files (x86)") << "C:/Program Files (x86)" << true;
    QTest::newRow("other drive") << "D:/Program Files" << false;
    QTest::newRow("lower-case windows") << "c:/windows" << false;
    // The drive part counts even in the middle of a path.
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
    // Names are compared as whole folders, so /lib covers /lib/x86_64-linux-gnu but not /lib64.
    QTest::newRow("lib64 is not below lib") << "/lib64" << false;
    QTest::newRow("similar name") << "/usrdata" << false;
    QTest::newRow("home") << "/home/user/data" << false;
    QTest::newRow("tmp") << "/tmp" << false;
    // For these names only the first folder below the root decides.
    QTest::newRow("system name deeper down") << "/home/user/etc" << false;
}

void CTestPathUtil::system_save_folder()
{
    QFETCH(QString, folder);
    QFETCH(bool, refused);
    QCOMPARE(is_system_save_folder(folder), refused);
}

QTEST_GUILESS_MAIN(CTestPathUtil)
#include "test_path_util.moc"
