// The delivered regio_relay with its Linux layer, against interface folders
// in a temporary directory: finding, opening and locking interfaces, I/O
// control failures on files that are no driver, whether the open device is
// still there, and the library's shape.

#include <QtTest>

#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QProcess>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "bridge/regio_relay.h"
#include "support/test_paths.h"

namespace {

// The bytes all differ from their neighbours and the second field starts with a zero digit, so a
// wrong byte order or a lost leading zero changes the folder name.
const GUID k_class = {0xA1B2C3D4u, 0x0E0F, 0xBEEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
// The class as lower-case text: the three numbers with 8, 4 and 4 digits, then the bytes of Data4
// in order, two before the last dash and six after it.
const char *const k_class_folder = "a1b2c3d4-0e0f-beef-0123-456789abcdef";

QString library_path()
{
    return qv_program_dir() + QStringLiteral("/libregio_relay.so");
}

// Whether another opener could take the exclusive lock of the file now.
bool lockable(const QString &path)
{
    // Without O_CREAT a missing file is not made by the question. It simply counts as not
    // lockable.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A flock lock belongs to the opened file and not to the process, so this second open
    // conflicts with the library's lock although both are in one process. LOCK_NB answers at once
    // instead of waiting, and closing the descriptor gives the lock back.
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return locked;
}

// The names in a folder, hidden ones included.
QStringList entries(const QString &folder)
{
    // QDir::System is needed for dangling links, which Qt otherwise leaves out of the list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QString run_tool(const QString &tool, const QStringList &arguments)
{
    QProcess process;
    process.start(tool, arguments);
    // A tool that cannot be started, runs longer than 30 seconds or reports an error gives an
    // empty string, which callers take as no answer.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QString();
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

}  // namespace

// The tests call the library through the resolved pointers. Each has its own base directory, which
// the library finds through an environment variable, and makes the class folder and its files
// before calling relay_init.
class CQvBridgeLinuxTest : public QObject
{
    Q_OBJECT

private:
    // Loaded once for all tests. The library keeps the open device between calls, so cleanup() has
    // to let go of it.
    QLibrary library{library_path()};
    qv_init_fn relay_init = nullptr;
    qv_uninit_fn relay_uninit = nullptr;
    qv_read_regs_fn relay_read_regs = nullptr;
    qv_write_regs_fn relay_write_regs = nullptr;
    qv_send_ioctl_fn relay_send_ioctl = nullptr;
    qv_check_device_fn relay_check_device = nullptr;

    // A pointer, because each test gets a new directory, and deleting the object removes it with
    // its contents.
    QTemporaryDir *base = nullptr;
    QString folder;  // the class folder under the base

    // The class folder must exist already. A failed check in here ends only this helper, not the
    // test that called it.
    void make_file(const QString &name, const QByteArray &content = "keep")
    {
        QFile file(folder + '/' + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), qint64(content.size()));
    }

    // The marker for a file that cannot be opened keeps it apart from a file that is merely empty.
    QByteArray content(const QString &name)
    {
        QFile file(folder + '/' + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(library.load(), qPrintable(library.errorString()));
        relay_init = reinterpret_cast<qv_init_fn>(library.resolve("qv_init"));
        relay_uninit = reinterpret_cast<qv_uninit_fn>(library.resolve("qv_uninit"));
        relay_read_regs = reinterpret_cast<qv_read_regs_fn>(library.resolve("qv_read_regs"));
        relay_write_regs = reinterpret_cast<qv_write_regs_fn>(library.resolve("qv_write_regs"));
        relay_send_ioctl = reinterpret_cast<qv_send_ioctl_fn>(library.resolve("qv_send_ioctl"));
        relay_check_device = reinterpret_cast<qv_check_device_fn>(library.resolve("qv_check_device"));
        // A name that cannot be resolved gives a null pointer. Failing here keeps the tests from
        // calling through one.
        QVERIFY(relay_init && relay_uninit && relay_read_regs && relay_write_regs && relay_send_ioctl
                && relay_check_device);
    }

    void init()
    {
        base = new QTemporaryDir;
        QVERIFY(base->isValid());
        // Only the name is set here. Tests make the folder themselves, since one of them needs it
        // to be missing.
        folder = base->path() + '/' + k_class_folder;
        // The variable names the base, and the library adds the class folder itself. It must be
        // set before relay_init does its search.
        qputenv(QV_BRIDGE_DEVICE_DIR_ENV, QFile::encodeName(base->path()));
    }

    void cleanup()
    {
        // The device is released before its directory goes away. This is also fine for tests that
        // have nothing open.
        relay_uninit();
        qunsetenv(QV_BRIDGE_DEVICE_DIR_ENV);
        delete base;
        base = nullptr;
    }

    void missing_class_folder_is_an_unavailable_list()
    {
        const SQvBridgeConfig cfg = {1, 1, 2};
        // A missing class folder and one without a usable interface give different results: this
        // one here, QV_BRIDGE_INVALID_PARAM in the next test.
        QCOMPARE(relay_init(&k_class, &cfg), int32_t(QV_BRIDGE_INVALID_HANDLE));
        QVERIFY(!QFileInfo::exists(folder));  // nothing made on the way
    }

    void no_interface_that_opens_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("empty folder") << "";
        QTest::newRow("sub-folder") << "dir";
        QTest::newRow("dangling link") << "dangling";
        QTest::newRow("link into a missing folder") << "deep";
        QTest::newRow("locked by another opener") << "locked";
    }
    void no_interface_that_opens()
    {
        QFETCH(QString, kind);
        QVERIFY(QDir().mkpath(folder));
        int holder = -1;
        if (kind == "dir") {
            QVERIFY(QDir(folder).mkdir("dev0"));
        } else if (kind == "dangling") {
            // An open that was allowed to create files would follow this link and make the ghost
            // file in the base.
            QVERIFY(QFile::link(base->path() + "/ghost", folder + "/dev0"));
        } else if (kind == "deep") {
            QVERIFY(QFile::link(base->path() + "/nowhere/ghost", folder + "/dev0"));
        } else if (kind == "locked") {
            make_file("dev0");
            // The descriptor has to stay open until relay_init has returned, as closing it would
            // release the lock.
            holder = ::open(QFile::encodeName(folder + "/dev0").constData(), O_RDWR | O_CLOEXEC);
            QVERIFY(holder >= 0);
            QCOMPARE(::flock(holder, LOCK_EX | LOCK_NB), 0);
        }
        // Taken once the set-up is done, so that any difference found later comes from relay_init.
        const QStringList before = entries(base->path());

        const SQvBridgeConfig cfg = {1, 1, 2};
        QCOMPARE(relay_init(&k_class, &cfg), int32_t(QV_BRIDGE_INVALID_PARAM));
        if (holder >= 0)
            ::close(holder);

        // Interfaces are opened, never created.
        QCOMPARE(entries(base->path()), before);
        QVERIFY(!QFileInfo::exists(base->path() + "/ghost"));
        QVERIFY(!QFileInfo::exists(base->path() + "/nowhere"));
        const SQvWinDriverCommRegOperateCfg req = {0, 1, 0, 4, 0, 0, 1};
        quint32 value = 0;
        QCOMPARE(relay_read_regs(&req, &value), int32_t(QV_BRIDGE_INVALID_HANDLE));
    }

    void first_interface_in_name_order_is_held_exclusively()
    {
        QVERIFY(QDir().mkpath(folder));
        // The files are made in reverse order, so taking the first one made would give dev_b. The
        // sub-folder sorts before both and has to be passed over.
        make_file("dev_b");
        make_file("dev_a");
        QVERIFY(QDir(folder).mkdir("0_not_a_device"));

        const SQvBridgeConfig cfg = {0, 1, 2};
        QCOMPARE(relay_init(&k_class, &cfg), int32_t(QV_BRIDGE_OK));
        QVERIFY(!lockable(folder + "/dev_a"));  // ours: a second opener is refused
        QVERIFY(lockable(folder + "/dev_b"));
        QCOMPARE(content("dev_a"), QByteArray("keep"));  // not truncated

        // A second init lets go of the first handle before it looks again.
        QCOMPARE(relay_init(&k_class, &cfg), int32_t(QV_BRIDGE_OK));
        // If the old lock were still held during the search, dev_a would be refused and dev_b
        // taken instead.
        QVERIFY(!lockable(folder + "/dev_a"));
        QVERIFY(lockable(folder + "/dev_b"));

        QCOMPARE(relay_uninit(), int32_t(QV_BRIDGE_OK));
        QVERIFY(lockable(folder + "/dev_a"));
        QCOMPARE(relay_uninit(), int32_t(QV_BRIDGE_OK));
        QCOMPARE(entries(folder), QStringList({"0_not_a_device", "dev_a", "dev_b"}));
    }

    void interface_held_elsewhere_is_skipped()
    {
        QVERIFY(QDir().mkpath(folder));
        make_file("dev_a");
        make_file("dev_b");
        const int holder = ::open(QFile::encodeName(folder + "/dev_a").constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(holder >= 0);
        QCOMPARE(::flock(holder, LOCK_EX | LOCK_NB), 0);

        const SQvBridgeConfig cfg = {0, 1, 2};
        // The result is kept and compared only after the holder is closed, so that a failed
        // comparison does not leave the descriptor open.
        const int32_t result = relay_init(&k_class, &cfg);
        ::close(holder);
        QCOMPARE(result, int32_t(QV_BRIDGE_OK));
        QVERIFY(!lockable(folder + "/dev_b"));
    }

    // The open device is there while its path still names the node that
    // was opened: a node removed (the device pulled out) or made anew under
    // the same path (plugged again) is not the open device.
    void check_follows_the_node_behind_the_path()
    {
        QVERIFY(QDir().mkpath(folder));
        make_file("dev_a");
        QCOMPARE(relay_check_device(), int32_t(QV_BRIDGE_INVALID_HANDLE));
        const SQvBridgeConfig cfg = {1, 1, 2};
        QCOMPARE(relay_init(&k_class, &cfg), int32_t(QV_BRIDGE_OK));
        QCOMPARE(relay_check_device(), int32_t(QV_BRIDGE_OK));

        // The library's handle stays valid after the file is removed, so the handle alone could
        // not tell that the node is gone. The path has to be looked up.
        QVERIFY(QFile::remove(folder + "/dev_a"));
        QCOMPARE(relay_check_device(), int32_t(QV_BRIDGE_INVALID_HANDLE));
        make_file("dev_a");
        // The new file has the same name and content but is another node. The old one still exists
        // while the library holds it open, so the two cannot be taken for one another.
        QCOMPARE(relay_check_device(), int32_t(QV_BRIDGE_INVALID_HANDLE));
        QCOMPARE(content("dev_a"), QByteArray("keep"));

        QCOMPARE(relay_init(&k_class, &cfg), int32_t(QV_BRIDGE_OK));
        QCOMPARE(relay_check_device(), int32_t(QV_BRIDGE_OK));
        QCOMPARE(relay_uninit(), int32_t(QV_BRIDGE_OK));
        QCOMPARE(relay_check_device(), int32_t(QV_BRIDGE_INVALID_HANDLE));
    }

    void calls_on_a_file_that_is_no_driver()
    {
        QVERIFY(QDir().mkpath(folder));
        make_file("dev0", "0123456789abcdef");

        // Mode 1: every call reaches ioctl, which a plain file refuses.
        SQvBridgeConfig cfg = {1, 0x80042001u, 0x40042002u};
        QCOMPARE(relay_init(&k_class, &cfg), int32_t(QV_BRIDGE_OK));
        const SQvWinDriverCommRegOperateCfg req = {0x34, 1, 0, 4, 0, 0x40, 2};
        quint32 values[2] = {0x102, 0xABC};
        QCOMPARE(relay_read_regs(&req, values), int32_t(QV_BRIDGE_READ_ERROR));
        // The values put in before the failed read are still there, so they also serve as the
        // words of the write that follows.
        QCOMPARE(values[0], 0x102u);
        QCOMPARE(values[1], 0xABCu);
        QCOMPARE(relay_write_regs(&req, values), int32_t(QV_BRIDGE_WRITE_ERROR));
        const quint8 in[3] = {1, 2, 3};
        quint8 out[2] = {0xEE, 0xEE};
        QCOMPARE(relay_send_ioctl(0xC0042003u, 3, 2, in, out), int32_t(QV_BRIDGE_IOCTL_ERROR));
        QCOMPARE(out[0], quint8(0xEE));

        // Mode 0: registers never reach the file; pass-through still does.
        cfg.mode = 0;
        QCOMPARE(relay_init(&k_class, &cfg), int32_t(QV_BRIDGE_OK));
        QCOMPARE(relay_read_regs(&req, values), int32_t(QV_BRIDGE_OK));
        // The zeros replace 0x102 and 0xABC, so mode 0 does fill the buffer even though nothing
        // was asked of the file.
        QCOMPARE(values[0], 0u);
        QCOMPARE(values[1], 0u);
        QCOMPARE(relay_write_regs(&req, values), int32_t(QV_BRIDGE_OK));
        QCOMPARE(relay_send_ioctl(0xC0042003u, 3, 2, in, out), int32_t(QV_BRIDGE_IOCTL_ERROR));

        // Neither the refused calls nor the writes of mode 0 have put any bytes into the file.
        QCOMPARE(content("dev0"), QByteArray("0123456789abcdef"));
    }

    void only_the_exports_and_no_project_library()
    {
        const QString symbols = run_tool("nm", {"-D", "--defined-only", library_path()});
        if (symbols.isEmpty())
            QSKIP("nm is not available");
        QStringList functions;
        for (const QString &line : symbols.split('\n', Qt::SkipEmptyParts)) {
            const QStringList fields = line.simplified().split(' ');
            // A line for a function has three fields: address, type and name. T or t marks code,
            // so data and weak symbols are not counted.
            if (fields.size() == 3 && fields[1].compare("T", Qt::CaseInsensitive) == 0)
                functions << fields[2];
        }
        functions.sort();
        QCOMPARE(functions, QStringList({"qv_check_device", "qv_init", "qv_read_regs", "qv_send_ioctl", "qv_uninit",
                                         "qv_write_regs"}));

        const QString dynamic = run_tool("readelf", {"-d", library_path()});
        // Without nm the test is skipped, but once nm has run a missing answer from readelf is a
        // failure.
        QVERIFY(!dynamic.isEmpty());
        QStringList needed;
        for (const QString &line : dynamic.split('\n')) {
            if (!line.contains("(NEEDED)"))
                continue;
            // The library name stands in square brackets, so a line ending in [libc.so.6] gives
            // libc.so.6.
            const int open = line.indexOf('[');
            needed << line.mid(open + 1, line.indexOf(']') - open - 1);
        }
        QVERIFY(!needed.isEmpty());
        // Accepts the C and C++ runtime, the sanitizer libraries and the loader, such as libc.so.6
        // or ld-linux-x86-64.so.2. The pattern is anchored at both ends, so a Qt library or one of
        // the project's own fails the test.
        const QRegularExpression runtime(
            "^(libc|libm|libstdc\\+\\+|libgcc_s|libasan|libubsan|ld-linux[-a-z0-9_]*)\\.so(\\.[0-9]+)*$");
        for (const QString &name : needed)
            QVERIFY2(runtime.match(name).hasMatch(), qPrintable(name));
    }
};

QTEST_GUILESS_MAIN(CQvBridgeLinuxTest)
#include "test_bridge_linux.moc"
