// Files written whole: the file becomes exactly the bytes, or stays as it
// was, also when the disk fills up in the middle of the write. A save
// changes the bytes only: owner, group, mode and every name of the file
// stay; a file in a folder its user may not change is written in place.

#include <QtTest>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QElapsedTimer>

#include <array>
#include <cstring>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include <grp.h>
#include <sched.h>
#include <linux/capability.h>
#include <fcntl.h>
#include <poll.h>
#include <csignal>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <linux/filter.h>
#include <linux/fs.h>
#include <linux/seccomp.h>
#include <sys/socket.h>
#include <cstddef>

#include "core/regular_file.h"
#include "core/whole_file.h"
#include "support/child_process.h"
#include "support/file_size_limit.h"
#include "support/open_watch.h"
#include "support/small_disk.h"
#include "support/system_call.h"
#include "support/wait_until.h"

class CTestWholeFile : public QObject
{
    Q_OBJECT

private slots:
    void saved_data();
    void saved();
    void full_disk_keeps_the_old_file_data();
    void full_disk_keeps_the_old_file();
    void no_place_for_the_file();
    void the_file_stays_the_same_file_data();
    void the_file_stays_the_same_file();
    void full_disk_in_place_keeps_the_old_file_data();
    void full_disk_in_place_keeps_the_old_file();
    void a_disk_without_room_for_a_copy_data();
    void a_disk_without_room_for_a_copy();
    void a_user_who_may_write_the_file_only_data();
    void a_user_who_may_write_the_file_only();
    void two_savers_at_once_leave_one_whole_file_data();
    void two_savers_at_once_leave_one_whole_file();
    void a_file_size_limit_ends_no_save_data();
    void a_file_size_limit_ends_no_save();
    void a_lock_another_program_keeps_data();
    void a_lock_another_program_keeps();
    void a_save_keeps_the_file_s_attributes_data();
    void a_save_keeps_the_file_s_attributes();
    void the_lock_holder_s_later_save_lands_in_the_named_file_data();
    void the_lock_holder_s_later_save_lands_in_the_named_file();
    void a_lease_another_program_holds_data();
    void a_lease_another_program_holds();
    void a_read_while_the_file_is_saved_data();
    void a_read_while_the_file_is_saved();
    void a_program_that_only_reads_the_file_reads_one_whole_file_data();
    void a_program_that_only_reads_the_file_reads_one_whole_file();
    void a_program_that_opens_the_file_while_the_copy_is_written_data();
    void a_program_that_opens_the_file_while_the_copy_is_written();
    void a_name_taken_during_the_save_data();
    void a_name_taken_during_the_save();
    void a_new_file_another_program_makes_during_the_save_data();
    void a_new_file_another_program_makes_during_the_save();
    void a_link_another_program_makes_during_the_save_data();
    void a_link_another_program_makes_during_the_save();
    void a_change_of_the_file_while_its_copy_is_written_data();
    void a_change_of_the_file_while_its_copy_is_written();
    void a_new_file_where_the_file_system_has_no_second_names_data();
    void a_new_file_where_the_file_system_has_no_second_names();
    void a_save_keeps_the_file_s_flags_data();
    void a_save_keeps_the_file_s_flags();
    void a_write_in_place_that_fails_keeps_the_old_file_data();
    void a_write_in_place_that_fails_keeps_the_old_file();
    void a_save_in_a_folder_that_hands_down_its_group();
    void a_save_keeps_the_set_id_bits_data();
    void a_save_keeps_the_set_id_bits();
    void a_save_keeps_the_file_s_capabilities_data();
    void a_save_keeps_the_file_s_capabilities();
    void a_change_another_program_makes_while_the_file_is_written_in_place_data();
    void a_change_another_program_makes_while_the_file_is_written_in_place();
    void a_failed_save_keeps_what_a_write_takes_data();
    void a_failed_save_keeps_what_a_write_takes();
    void a_save_whose_length_cannot_be_set_keeps_what_a_write_takes_data();
    void a_save_whose_length_cannot_be_set_keeps_what_a_write_takes();
    void a_save_in_a_user_namespace_keeps_what_a_write_takes_data();
    void a_save_in_a_user_namespace_keeps_what_a_write_takes();
    void a_save_in_a_user_namespace_keeps_the_file_s_group_data();
    void a_save_in_a_user_namespace_keeps_the_file_s_group();
};

namespace {

QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray bytes_of(int size, int seed = 0)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 7 + i / 251 + seed);
    return bytes;
}

struct stat status_of(const QString &path)
{
    struct stat status
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        status.st_mode = 0;
    return status;
}

// True once the thread tid pauses between tries of the save, which it does
// only after it met the other program's lock: its current system call is a
// sleep. The holder lets go then, never after a guessed time.
bool pauses_for_the_lock(pid_t tid)
{
    return qv_sleeps(tid);
}

// A save of bytes_of(100) as path on a thread of its own, while the test
// (another program) holds the file. Joined at the latest as it goes.
class CSaveOnItsThread
{
public:
    explicit CSaveOnItsThread(const QString &path)
        : m_thread([this, path] {
              m_id.store(pid_t(::syscall(SYS_gettid)));
              m_result = qv_write_whole_file(path, bytes_of(100), &m_error);
              m_done.store(true);
          })
    {
    }
    CSaveOnItsThread(const CSaveOnItsThread &) = delete;
    CSaveOnItsThread &operator=(const CSaveOnItsThread &) = delete;
    ~CSaveOnItsThread() { join(); }

    // True once the save pauses for the other program's lock.
    bool pauses() const
    {
        return qv_wait_without_events([this] { return m_id.load() != 0 && pauses_for_the_lock(m_id.load()); },
                                      20000);
    }
    // True once the save has ended.
    bool ends() const
    {
        return qv_wait_without_events([this] { return m_done.load(); }, 20000);
    }
    void join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    // Its outcome, once joined.
    EQvWholeFileResult result() const { return m_result; }
    int error() const { return m_error; }

private:
    std::atomic<pid_t> m_id{0};
    std::atomic<bool> m_done{false};
    EQvWholeFileResult m_result = EQvWholeFileResult::CannotWrite;
    int m_error = 0;
    std::thread m_thread;  // last: it starts once the rest is there
};

// The kinds of lock another program takes on its open file to write it,
// as rows of the column "kind" (flock, a record lock, a lock of an open
// file) and a flag: each kind with the flag `plain`, then each with the
// other value, its row named with `suffix`.
void add_write_lock_rows(const char *flag, bool plain, const char *suffix)
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>(flag);
    const QList<QPair<QString, QString>> kinds{{QStringLiteral("flock"), QStringLiteral("flock")},
                                               {QStringLiteral("a record lock"), QStringLiteral("record")},
                                               {QStringLiteral("a lock of an open file"), QStringLiteral("open file")}};
    for (const bool flagged : {plain, !plain}) {
        for (const auto &kind : kinds) {
            const QString name = flagged == plain ? kind.first : kind.first + QLatin1String(suffix);
            QTest::newRow(qPrintable(name)) << kind.second << flagged;
        }
    }
}

// Takes (or lets go) that lock of the row's kind on fd, waiting for it
// while another holds it.
bool lock_to_write(int fd, const QString &kind, bool take)
{
    if (kind == QLatin1String("flock"))
        return ::flock(fd, take ? LOCK_EX : LOCK_UN) == 0;
    struct flock whole
    {
    };
    whole.l_whence = SEEK_SET;
    whole.l_type = take ? F_WRLCK : F_UNLCK;
    return ::fcntl(fd, kind == QLatin1String("record") ? F_SETLKW : F_OFD_SETLKW, &whole) == 0;
}

// Writes bytes as the whole of the file open as fd.
bool write_over(int fd, const QByteArray &bytes)
{
    return ::pwrite(fd, bytes.constData(), size_t(bytes.size()), 0) == ssize_t(bytes.size())
           && ::ftruncate(fd, bytes.size()) == 0;
}

// The user a test plays: one that is not root. A root test process runs
// the player in a child process under user and group 65534; any other
// process plays itself.
constexpr uid_t k_other = 65534;

uid_t player()
{
    return ::geteuid() == 0 ? k_other : ::geteuid();
}

// The player's part: its result comes back as the child's exit code (0 to
// 100). 125: the child could not become the player or could not reach the
// folder.
int as_player(const QString &folder, const std::function<int()> &part)
{
    if (::geteuid() != 0)
        return part();
    const pid_t child = ::fork();
    if (child < 0)
        return 126;
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(k_other) != 0 || ::setuid(k_other) != 0)
            ::_exit(125);
        if (::access(QFile::encodeName(folder).constData(), X_OK) != 0)
            ::_exit(125);
        ::_exit(part());
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 127;
}

// A file or folder that belongs to the player (nothing changes when the
// test plays itself).
bool give_to_player(const QString &path)
{
    return ::geteuid() != 0 || ::lchown(QFile::encodeName(path).constData(), k_other, k_other) == 0;
}

// A folder of the player's in dir, which others may enter (empty where it
// cannot be made).
QString players_folder(const QTemporaryDir &dir)
{
    const QString folder = dir.filePath(QStringLiteral("theirs"));
    const bool made = QDir(dir.path()).mkdir(QStringLiteral("theirs"))
                      && ::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0 && give_to_player(folder);
    return made ? folder : QString();
}

// A file of the player's that holds bytes, named file in a folder of
// theirs in dir, with the group and mode given (root makes it so): its
// path, empty where it cannot be made.
QString players_file(const QTemporaryDir &dir, const QString &file, const QByteArray &bytes, gid_t group, mode_t mode)
{
    const QString folder = players_folder(dir);
    if (folder.isEmpty())
        return QString();
    const QString path = folder + QLatin1Char('/') + file;
    const QByteArray name = QFile::encodeName(path);
    const bool made = put(path, bytes) && ::chown(name.constData(), k_other, group) == 0
                      && ::chmod(name.constData(), mode) == 0;
    return made ? path : QString();
}

// A group that no user namespace of these tests maps.
constexpr gid_t k_unmapped_group = 4242;

// In a child process of root's: becomes the player, a member of the count
// groups at groups, and makes a user namespace of its own, whose maps are
// still to be written. 0 once done; 125 where it could not become the
// player, 124 where it could not make the namespace.
int player_in_a_new_user_namespace(int count, const gid_t *groups)
{
    if (::setgroups(size_t(count), groups) != 0 || ::setgid(k_other) != 0 || ::setuid(k_other) != 0)
        return 125;
    // A changed user leaves the process's own files to root: it may write
    // its maps once it may be dumped again.
    if (::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0) != 0 || ::unshare(CLONE_NEWUSER) != 0)
        return 124;
    return 0;
}

// The extended attributes of the file at path, by name (empty where it
// has none or they cannot be read).
QMap<QByteArray, QByteArray> attributes_of(const QString &path)
{
    QMap<QByteArray, QByteArray> attributes;
    const QByteArray name = QFile::encodeName(path);
    QByteArray list(65536, '\0');
    const ssize_t size = ::listxattr(name.constData(), list.data(), size_t(list.size()));
    if (size <= 0)
        return attributes;
    list.truncate(int(size));
    for (const QByteArray &attribute : list.split('\0')) {
        if (attribute.isEmpty())
            continue;
        QByteArray value(65536, '\0');
        const ssize_t got = ::getxattr(name.constData(), attribute.constData(), value.data(), size_t(value.size()));
        value.truncate(int(qMax<ssize_t>(got, 0)));
        attributes.insert(attribute, value);
    }
    return attributes;
}

// A POSIX access list as the system keeps it in an attribute: version 2,
// then entries of a tag, the permissions and an id.
QByteArray access_list_bytes(const QList<std::array<quint32, 3>> &entries)
{
    QByteArray bytes;
    const auto put_le = [&bytes](quint32 value, int width) {
        for (int i = 0; i < width; ++i)
            bytes += char((value >> (8 * i)) & 0xFF);
    };
    put_le(2, 4);
    for (const auto &entry : entries) {
        put_le(entry[0], 2);
        put_le(entry[1], 2);
        put_le(entry[2], 4);
    }
    return bytes;
}

constexpr quint32 k_no_id = 0xFFFFFFFF;

// The flags (chattr) of the file at path; -1 where its file system keeps
// none.
int flags_of(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    int flags = -1;
    if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0)
        flags = -1;
    if (fd >= 0)
        ::close(fd);
    return flags;
}

// Gives the file at path the flag as well; false where its file system
// keeps no such flag.
bool give_flag(const QString &path, int flag)
{
    int flags = flags_of(path);
    if (flags < 0)
        return false;
    flags |= flag;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const bool set = fd >= 0 && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    if (fd >= 0)
        ::close(fd);
    return set;
}

// A save of bytes_of(100) as path, held as it opens its new copy beside
// the file ("<path>.XXXXXX").
struct SHeldSave
{
    bool watched = false;  // the system holds openings (else: skip the test)
    bool held = false;     // the save was held as it opened its copy
    bool ended = false;    // it ended after it was let go
    EQvWholeFileResult result = EQvWholeFileResult::CannotWrite;
};

// Runs the save on a thread of its own; while it is held, `during` runs on
// the test's thread (another program's doing), then the save goes on.
SHeldSave save_held_at_the_copy(const QString &path, const std::function<void()> &during)
{
    SHeldSave save;
    CQvOpenWatch held(
        QFileInfo(path).path(), [&](const QString &opened) { return opened.startsWith(path + QLatin1Char('.')); },
        nullptr);
    save.watched = held.ok();
    if (!save.watched)
        return save;
    std::atomic<bool> done{false};
    EQvWholeFileResult result = EQvWholeFileResult::CannotWrite;
    std::thread saver([&] {
        result = qv_write_whole_file(path, bytes_of(100));
        done.store(true);
    });
    const bool copying = qv_wait_without_events([&] { return held.acted() || done.load(); }, 20000);
    save.held = copying && held.acted() && !done.load();
    if (save.held)
        during();
    held.release();
    save.ended = qv_wait_without_events([&done] { return done.load(); }, 20000);
    saver.join();
    save.result = result;
    return save;
}

}  // namespace

void CTestWholeFile::saved_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("empty") << 0;
    QTest::newRow("small") << 100;
    QTest::newRow("past the save file's buffer") << 70000;
}

void CTestWholeFile::saved()
{
    QFETCH(int, size);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.bin"));
    QVERIFY(put(path, "an earlier file"));
    QVERIFY(qv_save_whole_file(path, bytes_of(size)));
    QCOMPARE(read(path), bytes_of(size));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.bin")});
}

void CTestWholeFile::full_disk_keeps_the_old_file_data()
{
    QTest::addColumn<int>("size");
    // Under the save file's buffer: held back and flushed at the end, where
    // a short flush used to go unnoticed.
    QTest::newRow("held back") << 100;
    QTest::newRow("written at once") << 70000;
}

void CTestWholeFile::full_disk_keeps_the_old_file()
{
    QFETCH(int, size);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.bin"));
    const QByteArray earlier("an earlier file");
    QVERIFY(put(path, earlier));
    bool saved = true;
    bool opened = false;
    {
        CQvFileSizeLimit full(48);
        QVERIFY(full.ok());
        saved = qv_save_whole_file(path, bytes_of(size), &opened);
    }
    QVERIFY(!saved);
    QVERIFY(opened);  // a failure of the write, not of the opening
    QCOMPARE(read(path), earlier);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.bin")});
}

void CTestWholeFile::no_place_for_the_file()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    bool opened = true;
    QVERIFY(!qv_save_whole_file(dir.filePath(QStringLiteral("folder")), "x", &opened));
    QVERIFY(!opened);
    QVERIFY(!qv_save_whole_file(dir.filePath(QStringLiteral("missing/out.bin")), "x", &opened));
    QVERIFY(!opened);
    QVERIFY(!qv_save_whole_file(QString(), "x"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("folder")});
}

// The saved file is the file it was: the same owner, group and mode, and
// every name of it, each time with the new bytes.
void CTestWholeFile::the_file_stays_the_same_file_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("size");
    QTest::newRow("another user's file") << "other owner" << 100;
    QTest::newRow("another user's file, past the save buffer") << "other owner" << 70000;
    QTest::newRow("an unusual mode") << "mode" << 100;
    QTest::newRow("a second hard link") << "hard link" << 100;
    QTest::newRow("a second hard link, past the save buffer") << "hard link" << 70000;
    QTest::newRow("a symbolic link") << "symbolic link" << 100;
    QTest::newRow("a chain of relative links") << "link chain" << 100;
    QTest::newRow("a link to no file yet") << "dangling link" << 100;
    QTest::newRow("a name of 255 bytes") << "long name" << 100;
}

void CTestWholeFile::the_file_stays_the_same_file()
{
    QFETCH(QString, kind);
    QFETCH(int, size);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    const QString file = dir.filePath(kind == QLatin1String("long name") ? QStringLiteral("sub/") + QString(251, 'n') + QStringLiteral(".bin")
                                                                          : QStringLiteral("sub/out.bin"));
    const QString link = dir.filePath(QStringLiteral("link.bin"));
    QString saved = file;
    if (kind != QLatin1String("dangling link"))
        QVERIFY(put(file, "an earlier file"));
    if (kind == QLatin1String("other owner")) {
        if (::geteuid() != 0)
            QSKIP("only root can give a file to another user");
        QCOMPARE(::chown(QFile::encodeName(file).constData(), k_other, k_other), 0);
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0640), 0);
    } else if (kind == QLatin1String("mode")) {
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0604), 0);
    } else if (kind == QLatin1String("hard link")) {
        QCOMPARE(::link(QFile::encodeName(file).constData(), QFile::encodeName(link).constData()), 0);
        saved = link;
    } else if (kind == QLatin1String("symbolic link") || kind == QLatin1String("dangling link")) {
        QCOMPARE(::symlink("sub/out.bin", QFile::encodeName(link).constData()), 0);
        saved = link;
    } else if (kind == QLatin1String("link chain")) {
        QCOMPARE(::symlink("out.bin", QFile::encodeName(dir.filePath(QStringLiteral("sub/inner.bin"))).constData()),
                 0);
        QCOMPARE(::symlink("sub/inner.bin", QFile::encodeName(link).constData()), 0);
        saved = link;
    }
    const struct stat before = status_of(file);

    QCOMPARE(qv_write_whole_file(saved, bytes_of(size)), EQvWholeFileResult::Saved);
    QCOMPARE(read(file), bytes_of(size));
    QCOMPARE(read(saved), bytes_of(size));
    const struct stat after = status_of(file);
    QVERIFY(S_ISREG(after.st_mode));
    if (kind != QLatin1String("dangling link")) {
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_gid, before.st_gid);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_nlink, before.st_nlink);
    }
    if (kind.endsWith(QLatin1String("link")) && kind != QLatin1String("hard link"))
        QVERIFY(S_ISLNK(status_of(link).st_mode));
    // Nothing was left beside the file.
    QStringList names = QDir(dir.filePath(QStringLiteral("sub"))).entryList(QDir::Files | QDir::System);
    names.removeAll(QStringLiteral("inner.bin"));
    QCOMPARE(names, QStringList{QFileInfo(file).fileName()});
}

void CTestWholeFile::full_disk_in_place_keeps_the_old_file_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("room");
    QTest::newRow("held back") << 100 << 48;
    QTest::newRow("written at once") << 70000 << 48;
    // A limit on the file size cuts a write short even where the file
    // does not grow.
    QTest::newRow("as long as the old file") << 15 << 8;
}

// A file with two names is written in place: the room for the new bytes is
// taken before any old byte is overwritten.
void CTestWholeFile::full_disk_in_place_keeps_the_old_file()
{
    QFETCH(int, size);
    QFETCH(int, room);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.bin"));
    const QString link = dir.filePath(QStringLiteral("link.bin"));
    const QByteArray earlier("an earlier file");
    QVERIFY(put(path, earlier));
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);
    EQvWholeFileResult result = EQvWholeFileResult::Saved;
    int error = 0;
    {
        CQvFileSizeLimit full{rlim_t(room)};
        QVERIFY(full.ok());
        result = qv_write_whole_file(link, bytes_of(size), &error);
    }
    QCOMPARE(result, EQvWholeFileResult::CannotWrite);
    QCOMPARE(error, EFBIG);
    QCOMPARE(read(path), earlier);
    QCOMPARE(status_of(path).st_size, off_t(earlier.size()));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), (QStringList{QStringLiteral("link.bin"), QStringLiteral("out.bin")}));

    // Room again: a shorter file is cut to its length.
    QCOMPARE(qv_write_whole_file(link, "short"), EQvWholeFileResult::Saved);
    QCOMPARE(read(path), QByteArray("short"));
}

void CTestWholeFile::a_disk_without_room_for_a_copy_data()
{
    QTest::addColumn<int>("had");  // KiB; 0: no file yet
    QTest::addColumn<int>("size");  // KiB
    QTest::addColumn<int>("result");
    QTest::newRow("room for what it grows by") << 40 << 44 << int(EQvWholeFileResult::Saved);
    QTest::newRow("a shorter file") << 40 << 30 << int(EQvWholeFileResult::Saved);
    QTest::newRow("no room for what it grows by") << 40 << 80 << int(EQvWholeFileResult::CannotWrite);
    QTest::newRow("a new file without room") << 0 << 80 << int(EQvWholeFileResult::CannotWrite);
}

// A disk of 64 KiB: a file that it cannot hold twice is written in its own
// place; one that it cannot hold at all is not written, and the old bytes
// stay, with nothing left beside them.
void CTestWholeFile::a_disk_without_room_for_a_copy()
{
    QFETCH(int, had);
    QFETCH(int, size);
    QFETCH(int, result);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.bin"));
    const QByteArray earlier = bytes_of(had * 1024, 5);
    const QByteArray bytes = bytes_of(size * 1024, 9);
    const int got = qv_on_small_disk(dir.path(), 64 * 1024, [&] {
        if (had > 0 && !put(path, earlier))
            return 1;
        const ino_t inode = status_of(path).st_ino;
        int error = 0;
        if (int(qv_write_whole_file(path, bytes, &error)) != result)
            return 2;
        const bool saved = result == int(EQvWholeFileResult::Saved);
        if (!saved && error != ENOSPC)
            return 3;
        if (read(path) != (saved ? bytes : had > 0 ? earlier : QByteArray("<missing>")))
            return 4;
        if (had > 0 && status_of(path).st_ino != inode)
            return 5;
        if (QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size() != (had > 0 || saved ? 1 : 0))
            return 6;
        return 0;
    });
    if (got == k_qv_no_small_disk)
        QSKIP("no file system of a set size can be mounted here");
    QCOMPARE(got, 0);
}

// A user who is not root: their file in a folder they may not change is
// saved in place; a file their mode does not let them write, and a new
// file in such a folder, are refused, and nothing changes.
void CTestWholeFile::a_user_who_may_write_the_file_only_data()
{
    QTest::addColumn<bool>("folder_theirs");
    QTest::addColumn<bool>("file_there");
    QTest::addColumn<int>("file_mode");
    QTest::addColumn<int>("result");
    QTest::newRow("their file in a folder they may not change")
        << false << true << 0644 << int(EQvWholeFileResult::Saved);
    QTest::newRow("their read-only file in their folder") << true << true << 0444 << int(EQvWholeFileResult::CannotReplace);
    QTest::newRow("a new file in a folder they may not change")
        << false << false << 0 << int(EQvWholeFileResult::CannotReplace);
}

void CTestWholeFile::a_user_who_may_write_the_file_only()
{
    QFETCH(bool, folder_theirs);
    QFETCH(bool, file_there);
    QFETCH(int, file_mode);
    QFETCH(int, result);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("shared"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("shared")));
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString path = folder + QStringLiteral("/settings.xml");
    const QByteArray earlier("an earlier file");
    if (file_there) {
        QVERIFY(put(path, earlier));
        QVERIFY(give_to_player(path));
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(file_mode)), 0);
    }
    if (folder_theirs)
        QVERIFY(give_to_player(folder));
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), folder_theirs ? 0755 : 0555), 0);
    const struct stat before = status_of(path);

    const int got = as_player(folder, [&] { return int(qv_write_whole_file(path, bytes_of(100))); });
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    if (got == 125)
        QSKIP("no user to play who may not change the folder");
    QCOMPARE(got, result);
    const bool saved = result == int(EQvWholeFileResult::Saved);
    QCOMPARE(read(path), saved ? bytes_of(100) : file_there ? earlier : QByteArray("<missing>"));
    if (file_there) {
        const struct stat after = status_of(path);
        QCOMPARE(after.st_uid, player());
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_ino, before.st_ino);
    }
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::System), file_there ? QStringList{"settings.xml"} : QStringList());
}

void CTestWholeFile::two_savers_at_once_leave_one_whole_file_data()
{
    QTest::addColumn<bool>("in_place");
    QTest::newRow("replaced") << false;
    QTest::newRow("in place") << true;
}

// Two programs save one file at the same time, one a longer file than the
// other: each time the file is one of the two, whole.
void CTestWholeFile::two_savers_at_once_leave_one_whole_file()
{
    QFETCH(bool, in_place);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.bin"));
    QVERIFY(put(path, "an earlier file"));
    if (in_place)
        QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(dir.filePath("link.bin")).constData()), 0);
    const QByteArray longer = bytes_of(3 << 20, 1);
    const QByteArray shorter = bytes_of(1 << 20, 2);
    for (int round = 0; round < 8; ++round) {
        EQvWholeFileResult first = EQvWholeFileResult::CannotWrite;
        EQvWholeFileResult second = EQvWholeFileResult::CannotWrite;
        std::thread one([&] { first = qv_write_whole_file(path, longer); });
        std::thread two([&] { second = qv_write_whole_file(path, shorter); });
        one.join();
        two.join();
        QCOMPARE(first, EQvWholeFileResult::Saved);
        QCOMPARE(second, EQvWholeFileResult::Saved);
        const QByteArray now = read(path);
        QVERIFY2(now == longer || now == shorter, qPrintable(QString::number(now.size())));
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), in_place ? 2 : 1);
}

void CTestWholeFile::a_file_size_limit_ends_no_save_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a new file") << "new";
    QTest::newRow("a file with one name") << "one name";
    QTest::newRow("a file with two names") << "two names";
}

// A save that passes the process's file-size limit fails with the system's
// reason and leaves the old file, with nothing beside it. It runs as a
// program of its own would: with the signal's default disposition (the
// helper for the limit ignores it), which would end the program at the
// write that passes the limit.
void CTestWholeFile::a_file_size_limit_ends_no_save()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.bin"));
    const QByteArray earlier("an earlier file");
    if (kind != QLatin1String("new"))
        QVERIFY(put(path, earlier));
    if (kind == QLatin1String("two names"))
        QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(dir.filePath("link.bin")).constData()),
                 0);
    const int outcome = qv_in_child_process([&] {
        if (!qv_lower_file_size_limit(1000))
            return 90;
        int error = 0;
        if (qv_write_whole_file(path, bytes_of(5000), &error) != EQvWholeFileResult::CannotWrite)
            return 1;
        return error == EFBIG ? 0 : 2;
    });
    QCOMPARE(outcome, 0);
    QCOMPARE(read(path), kind == QLatin1String("new") ? QByteArray("<missing>") : earlier);
    QStringList names{QStringLiteral("out.bin")};
    if (kind == QLatin1String("new"))
        names.clear();
    else if (kind == QLatin1String("two names"))
        names.prepend(QStringLiteral("link.bin"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), names);
}

void CTestWholeFile::a_lock_another_program_keeps_data()
{
    QTest::addColumn<QString>("kind");  // of the lock: flock, a record lock, a lock of an open file
    QTest::addColumn<bool>("let_go");
    QTest::addColumn<bool>("linked");  // a second name: saved in place, else by a new file
    QTest::newRow("kept for the whole wait") << "flock" << false << true;
    QTest::newRow("let go while the save waits") << "flock" << true << true;
    QTest::newRow("a record lock kept for the whole wait") << "record" << false << true;
    QTest::newRow("a lock of an open file kept for the whole wait") << "open file" << false << true;
    QTest::newRow("a lock of an open file let go while the save waits") << "open file" << true << true;
    QTest::newRow("one name, kept for the whole wait") << "flock" << false << false;
    QTest::newRow("one name, let go while the save waits") << "flock" << true << false;
    QTest::newRow("one name, a record lock kept for the whole wait") << "record" << false << false;
    QTest::newRow("one name, a lock of an open file kept for the whole wait") << "open file" << false << false;
}

// A save, in place or by a new file, meets a shared lock that another
// program keeps on the file: it waits a bounded time, then refuses with a
// word on the lock and leaves the file as it was; a lock let go meanwhile
// lets it save.
void CTestWholeFile::a_lock_another_program_keeps()
{
    QFETCH(QString, kind);
    QFETCH(bool, let_go);
    QFETCH(bool, linked);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.bin"));
    const QByteArray earlier("an earlier file");
    QVERIFY(put(path, earlier));
    const struct stat before = status_of(path);
    if (linked)
        QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(dir.filePath("link.bin")).constData()),
                 0);
    // Another open file of the file: its lock is not the saver's. A record
    // lock of this process stands for another program's: locks of open
    // files, as the saver's would be, meet it all the same.
    const int other = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(other >= 0);
    struct flock shared
    {
    };
    shared.l_type = F_RDLCK;
    shared.l_whence = SEEK_SET;
    if (kind == QLatin1String("flock"))
        QCOMPARE(::flock(other, LOCK_SH), 0);
    else
        QCOMPARE(::fcntl(other, kind == QLatin1String("record") ? F_SETLK : F_OFD_SETLK, &shared), 0);

    QElapsedTimer timer;
    timer.start();
    CSaveOnItsThread saver(path);
    if (let_go) {
        QVERIFY(saver.pauses());
        if (kind == QLatin1String("flock")) {
            ::flock(other, LOCK_UN);
        } else {
            shared.l_type = F_UNLCK;
            ::fcntl(other, F_OFD_SETLK, &shared);
        }
    }
    const bool ended = saver.ends();
    const qint64 took = timer.elapsed();
    ::close(other);  // lets a saver that still waits go
    saver.join();
    QVERIFY2(ended, "the save waited for the lock without end");
    if (let_go) {
        QCOMPARE(saver.result(), EQvWholeFileResult::Saved);
        QCOMPARE(read(path), bytes_of(100));
        return;
    }
    const int error = saver.error();
    QCOMPARE(saver.result(), EQvWholeFileResult::CannotWrite);
    QCOMPARE(error, EWOULDBLOCK);
    QVERIFY2(took >= 1000, qPrintable(QString::number(took)));
    QCOMPARE(read(path), earlier);
    // The lock holder's file is still the one the name stands for.
    QCOMPARE(status_of(path).st_ino, before.st_ino);
    QCOMPARE(qv_whole_file_write_text(QStringLiteral("out.bin"), error),
             QStringLiteral("Cannot write out.bin: another program keeps the file locked."));
}

void CTestWholeFile::a_save_keeps_the_file_s_attributes_data()
{
    QTest::addColumn<bool>("linked");       // a second name: saved in place, else by a new file
    QTest::addColumn<bool>("access_list");  // the file has one
    QTest::addColumn<bool>("folder_list");  // its folder gives new files one
    QTest::newRow("one name") << false << true << false;
    QTest::newRow("two names") << true << true << false;
    QTest::newRow("one name, no access list in a folder that gives one") << false << false << true;
    QTest::newRow("one name, its own access list in a folder that gives another") << false << true << true;
}

// A save keeps the file's extended attributes and its access list, and
// gives it none it did not have, whichever way it writes.
void CTestWholeFile::a_save_keeps_the_file_s_attributes()
{
    QFETCH(bool, linked);
    QFETCH(bool, access_list);
    QFETCH(bool, folder_list);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.bin"));
    QVERIFY(put(path, QByteArray("an earlier file")));
    const QByteArray name = QFile::encodeName(path);
    if (::setxattr(name.constData(), "user.origin", "bench 7", 7, 0) != 0) {
        if (errno == ENOTSUP)
            QSKIP("The temporary folder's file system keeps no user attributes.");
        QFAIL(qPrintable(qt_error_string(errno)));
    }
    // The owner may read and write, the user 65534 read, the owner's group
    // read; the mask lets group entries read and write.
    const QByteArray own = access_list_bytes({{0x01, 6, k_no_id},
                                        {0x02, 4, 65534},
                                        {0x04, 4, k_no_id},
                                        {0x10, 6, k_no_id},
                                        {0x20, 0, k_no_id}});
    if (access_list
        && ::setxattr(name.constData(), "system.posix_acl_access", own.constData(), size_t(own.size()), 0) != 0)
        QSKIP("The temporary folder's file system keeps no access lists.");
    if (linked)
        QCOMPARE(::link(name.constData(), QFile::encodeName(dir.filePath("link.bin")).constData()), 0);
    if (folder_list) {
        const QByteArray given = access_list_bytes({{0x01, 7, k_no_id},
                                              {0x04, 5, k_no_id},
                                              {0x08, 7, 65534},
                                              {0x10, 7, k_no_id},
                                              {0x20, 5, k_no_id}});
        QCOMPARE(::setxattr(QFile::encodeName(dir.path()).constData(), "system.posix_acl_default", given.constData(),
                            size_t(given.size()), 0),
                 0);
    }
    const QMap<QByteArray, QByteArray> before = attributes_of(path);
    const mode_t mode = status_of(path).st_mode;
    QCOMPARE(before.contains("system.posix_acl_access"), access_list);

    QCOMPARE(qv_write_whole_file(path, bytes_of(100)), EQvWholeFileResult::Saved);
    QCOMPARE(read(path), bytes_of(100));
    QCOMPARE(attributes_of(path), before);
    QCOMPARE(status_of(path).st_mode, mode);
}

void CTestWholeFile::the_lock_holder_s_later_save_lands_in_the_named_file_data()
{
    // held: as the save comes, else taken only while the other program writes
    add_write_lock_rows("held", true, ", taken only to write");
}

// Another program keeps the file open and takes a lock whenever it writes
// it. A save that met its lock waits for it; one that came between two of
// its writes meets no lock. Either way the program's next save, made under
// its lock through the file it keeps open, is the file's content after: it
// must not go into a file that no name shows any more.
void CTestWholeFile::the_lock_holder_s_later_save_lands_in_the_named_file()
{
    QFETCH(QString, kind);
    QFETCH(bool, held);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.bin"));
    QVERIFY(put(path, QByteArray("an earlier file")));
    const int other = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    QVERIFY(other >= 0);
    QVERIFY(lock_to_write(other, kind, true));
    if (!held) {
        // Its first save, under its lock; the lock goes with it.
        QVERIFY(write_over(other, "the other program's first save"));
        QVERIFY(lock_to_write(other, kind, false));
    }

    CSaveOnItsThread saver(path);
    if (held) {
        QVERIFY(saver.pauses());
        QVERIFY(lock_to_write(other, kind, false));  // let go while the save waits
    }
    const bool ended = saver.ends();
    saver.join();
    QVERIFY(ended);
    QCOMPARE(saver.result(), EQvWholeFileResult::Saved);
    QCOMPARE(read(path), bytes_of(100));

    // The other program's own later save, under its lock.
    const QByteArray later("the other program's later save");
    QVERIFY(lock_to_write(other, kind, true));
    QVERIFY(write_over(other, later));
    QVERIFY(lock_to_write(other, kind, false));
    ::close(other);
    QCOMPARE(read(path), later);
}

void CTestWholeFile::a_read_while_the_file_is_saved_data()
{
    QTest::addColumn<bool>("two_names");  // saved in place for that, else for the reader's open
    QTest::newRow("one name") << false;
    QTest::newRow("two names") << true;
}

// A save of this program comes between two pieces of a read of the file
// and is written in place. It waits for the reader, which then reads the
// saved file: the read takes one whole file, never the start of the old
// one and the rest of the new one.
void CTestWholeFile::a_read_while_the_file_is_saved()
{
    QFETCH(bool, two_names);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("table.bin"));
    const QByteArray earlier = bytes_of(100000);
    const QByteArray later = bytes_of(100000, 1);
    QVERIFY(put(path, earlier));
    if (two_names)
        QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(dir.filePath("link.bin")).constData()), 0);
    std::atomic<bool> done{false};
    EQvWholeFileResult saved = EQvWholeFileResult::CannotWrite;
    std::atomic<pid_t> saver_id{0};
    std::thread saver;
    int pieces = 0;
    const auto save_between = [&] {
        if (++pieces != 2)
            return false;
        saver = std::thread([&] {
            saver_id.store(pid_t(::syscall(SYS_gettid)));
            saved = qv_write_whole_file(path, later);
            done.store(true);
        });
        // The save is done, or waits for the reader.
        qv_wait_without_events(
            [&] { return done.load() || (saver_id.load() != 0 && pauses_for_the_lock(saver_id.load())); }, 20000);
        return false;
    };
    QFile file(path);
    QVERIFY(qv_open_regular_file(file));
    QByteArray bytes("untouched");
    SQvFileReadFailure failure;
    const EQvFileRead result = qv_read_open_file_in_pieces(file, 1 << 20, 4096, save_between, &bytes, &failure);
    const bool ended = qv_wait_without_events([&done] { return done.load(); }, 20000);
    if (saver.joinable())
        saver.join();
    QVERIFY(ended);
    QCOMPARE(saved, EQvWholeFileResult::Saved);
    QCOMPARE(read(path), later);
    QCOMPARE(result, EQvFileRead::Read);
    QVERIFY2(bytes == earlier || bytes == later, "the read took parts of two files");
}

void CTestWholeFile::a_program_that_only_reads_the_file_reads_one_whole_file_data()
{
    QTest::addColumn<bool>("mapped");  // reads through a read-only mapping, else through its open
    QTest::newRow("through its open") << false;
    QTest::newRow("through a read-only mapping") << true;
}

// Another program (a viewer, a flashing tool, a compiler) has the file open
// only to read it, without a lock, and is half way through when the file is
// saved. It cannot write the file, so no later write of its own can be lost:
// the save has no reason to write over the bytes it is reading, and what it
// reads is one whole file (the one it opened), never the start of the old
// file and the rest of the new one.
void CTestWholeFile::a_program_that_only_reads_the_file_reads_one_whole_file()
{
    QFETCH(bool, mapped);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("image.bin"));
    const QByteArray earlier = bytes_of(1 << 20);
    const QByteArray later = bytes_of(1 << 20, 1);
    QVERIFY(put(path, earlier));
    const int other = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(other >= 0);
    void *map = nullptr;
    if (mapped) {
        map = ::mmap(nullptr, size_t(earlier.size()), PROT_READ, MAP_SHARED, other, 0);
        QVERIFY(map != MAP_FAILED);
        ::close(other);
    }
    const int half = earlier.size() / 2;
    QByteArray seen(earlier.size(), '\0');
    const auto take = [&](int from, int size) {
        if (mapped)
            memcpy(seen.data() + from, static_cast<const char *>(map) + from, size_t(size));
        else
            QCOMPARE(::pread(other, seen.data() + from, size_t(size), off_t(from)), ssize_t(size));
    };
    take(0, half);
    QCOMPARE(qv_write_whole_file(path, later), EQvWholeFileResult::Saved);
    take(half, earlier.size() - half);
    if (mapped)
        ::munmap(map, size_t(earlier.size()));
    else
        ::close(other);
    QCOMPARE(read(path), later);
    QVERIFY2(seen == earlier || seen == later,
             qPrintable(QStringLiteral("the other program read parts of two files (first half %1, second half %2)")
                            .arg(seen.left(half) == earlier.left(half) ? "old" : "new",
                                 seen.mid(half) == earlier.mid(half) ? "old" : "new")));
}

void CTestWholeFile::a_lease_another_program_holds_data()
{
    QTest::addColumn<bool>("two_names");  // saved in place, else by a new copy
    QTest::addColumn<bool>("let_go");     // when the holder is asked to
    QTest::newRow("one name, held for the whole wait") << false << false;
    QTest::newRow("one name, let go when asked") << false << true;
    QTest::newRow("two names, held for the whole wait") << true << false;
    QTest::newRow("two names, let go when asked") << true << true;
}

// Another program holds a lease on the file: the save's opening asks it to
// let go and fails at once while it holds on. The save waits for it as for
// a lock, a bounded time, then refuses with the lock's words and leaves the
// file as it was; a lease let go meanwhile lets it save, into the file the
// holder keeps open.
void CTestWholeFile::a_lease_another_program_holds()
{
    QFETCH(bool, two_names);
    QFETCH(bool, let_go);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.bin"));
    const QByteArray earlier("an earlier file");
    QVERIFY(put(path, earlier));
    const ino_t held_file = status_of(path).st_ino;
    if (two_names)
        QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(dir.filePath("link.bin")).constData()), 0);
    // The holder tells through `held` that it holds the lease (or 'n' when
    // it cannot take one), and ends when `ended` is written or closed.
    int held[2] = {-1, -1};
    int ended[2] = {-1, -1};
    QCOMPARE(::pipe2(held, O_CLOEXEC), 0);
    QCOMPARE(::pipe2(ended, O_CLOEXEC), 0);
    const QByteArray name = QFile::encodeName(path);
    int holder_result = -1;
    std::thread holder([&] {
        holder_result = qv_in_child_process(
            [&] {
                // The request to let go comes as a signal, taken here in turn.
                sigset_t asked;
                sigemptyset(&asked);
                sigaddset(&asked, SIGIO);
                ::sigprocmask(SIG_BLOCK, &asked, nullptr);
                const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
                const bool leased = fd >= 0 && ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0;
                (void)!::write(held[1], leased ? "y" : "n", 1);
                if (!leased)
                    return 0;
                if (let_go) {
                    const timespec bound{20, 0};
                    if (::sigtimedwait(&asked, nullptr, &bound) != SIGIO)
                        return 1;
                    ::fcntl(fd, F_SETLEASE, F_UNLCK);
                }
                pollfd wait{ended[0], POLLIN, 0};
                ::poll(&wait, 1, 30000);
                return 0;
            },
            40000);
    });
    char answer = 0;
    pollfd wait{held[0], POLLIN, 0};
    const bool told = ::poll(&wait, 1, 20000) == 1 && ::read(held[0], &answer, 1) == 1;
    EQvWholeFileResult result = EQvWholeFileResult::Saved;
    int error = 0;
    QElapsedTimer timer;
    timer.start();
    if (told && answer == 'y')
        result = qv_write_whole_file(path, bytes_of(100), &error);
    const qint64 took = timer.elapsed();
    (void)!::write(ended[1], "x", 1);
    holder.join();
    for (int fd : {held[0], held[1], ended[0], ended[1]})
        ::close(fd);
    QVERIFY(told);
    if (answer != 'y')
        QSKIP("no leases here");
    QCOMPARE(holder_result, 0);
    if (let_go) {
        QCOMPARE(result, EQvWholeFileResult::Saved);
        QCOMPARE(read(path), bytes_of(100));
        QCOMPARE(status_of(path).st_ino, held_file);
        return;
    }
    QCOMPARE(result, EQvWholeFileResult::CannotWrite);
    QCOMPARE(error, EWOULDBLOCK);
    QVERIFY2(took >= 1000 && took < 20000, qPrintable(QString::number(took)));
    QCOMPARE(read(path), earlier);
    QCOMPARE(qv_whole_file_write_text(QStringLiteral("out.bin"), error),
             QStringLiteral("Cannot write out.bin: another program keeps the file locked."));
}

void CTestWholeFile::a_program_that_opens_the_file_while_the_copy_is_written_data()
{
    // waits: for the lock while the save goes on, else asks once it ended
    add_write_lock_rows("waits", false, ", waited for");
}

// Another program opens the file to save it while a save of ours writes
// its new copy beside it (the save has taken the file and its locks). The
// other program then waits for the lock, gets it after our save and writes
// its own save through the file it opened: that later save must be what
// the name shows, not go into a file that no name shows any more. One that
// waits for the lock while the save goes on gets it only once the save is
// written: its save comes after ours.
void CTestWholeFile::a_program_that_opens_the_file_while_the_copy_is_written()
{
    QFETCH(QString, kind);
    QFETCH(bool, waits);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.bin"));
    QVERIFY(put(path, QByteArray("an earlier file")));
    int other = -1;

    // The other program's save, under its lock, through the file it opened.
    const QByteArray later("the other program's later save");
    const auto save_of_other = [&] { return lock_to_write(other, kind, true) && write_over(other, later); };
    std::atomic<bool> other_saved{false};
    std::atomic<pid_t> other_id{0};
    std::thread waiter;
    bool waiting = !waits;
    const SHeldSave save = save_held_at_the_copy(path, [&] {
        other = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
        if (waits && other >= 0) {
            waiter = std::thread([&] {
                other_id.store(pid_t(::syscall(SYS_gettid)));
                other_saved.store(save_of_other());
            });
            // It waits in the lock's system call, behind the save.
            const long call = kind == QLatin1String("flock") ? SYS_flock : SYS_fcntl;
            waiting = qv_wait_without_events(
                [&] { return other_id.load() != 0 && qv_system_call_of(other_id.load()) == call; }, 20000);
        }
    });
    const bool other_ended = !waits || qv_wait_without_events([&] { return other_saved.load(); }, 20000);
    if (!other_ended)
        ::close(other);  // lets a waiter that waits for ever go
    if (waiter.joinable())
        waiter.join();
    if (!save.watched)
        QSKIP("no fanotify permission events here");
    QVERIFY(save.held);
    QVERIFY(waiting);
    QVERIFY(save.ended);
    QVERIFY(other_ended);
    QVERIFY(other >= 0);
    QCOMPARE(save.result, EQvWholeFileResult::Saved);
    if (!waits)
        QVERIFY(save_of_other());
    ::close(other);
    QCOMPARE(read(path), later);
}

void CTestWholeFile::a_name_taken_during_the_save_data()
{
    QTest::addColumn<bool>("two_names");
    QTest::addColumn<bool>("moved");
    QTest::newRow("one name: deleted, a folder put there") << false << false;
    QTest::newRow("one name: moved away, a folder put there") << false << true;
    QTest::newRow("two names: deleted, a folder put there") << true << false;
    QTest::newRow("two names: moved away, a folder put there") << true << true;
}

// The file's name is taken by a folder in the middle of the save: as the
// new copy is made (one name), or as the file is opened to be written in
// place (two names). The copy cannot take the name, and the file opened
// no longer has it: no "saved" for bytes that no name shows, and the file
// (where it still is) keeps its bytes.
void CTestWholeFile::a_name_taken_during_the_save()
{
    QFETCH(bool, two_names);
    QFETCH(bool, moved);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.bin"));
    const QString aside = dir.filePath(QStringLiteral("aside.bin"));
    const QString link = dir.filePath(QStringLiteral("link.bin"));
    const QByteArray earlier("an earlier file");
    QVERIFY(put(path, earlier));
    if (two_names)
        QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);
    const QString copy_prefix = path + QLatin1Char('.');
    EQvWholeFileResult result = EQvWholeFileResult::Saved;
    bool acted = false;
    {
        CQvOpenWatch watch(
            dir.path(),
            [&](const QString &opened) { return two_names ? opened == path : opened.startsWith(copy_prefix); },
            [&] {
                const QByteArray name = QFile::encodeName(path);
                if (moved)
                    ::rename(name.constData(), QFile::encodeName(aside).constData());
                else
                    ::unlink(name.constData());
                ::mkdir(name.constData(), 0755);
            });
        if (!watch.ok())
            QSKIP("no fanotify permission events here");
        result = qv_write_whole_file(path, bytes_of(100));
        acted = watch.acted();
    }
    QVERIFY(acted);
    QCOMPARE(result, EQvWholeFileResult::CannotReplace);
    QVERIFY(QFileInfo(path).isDir());
    if (moved)
        QCOMPARE(read(aside), earlier);
    if (two_names)
        QCOMPARE(read(link), earlier);
    QStringList names;
    if (moved)
        names << QStringLiteral("aside.bin");
    if (two_names)
        names << QStringLiteral("link.bin");
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), names);
}

void CTestWholeFile::a_new_file_another_program_makes_during_the_save_data()
{
    QTest::addColumn<QString>("kind");  // of the hold the other program keeps on the file it made
    QTest::newRow("open for writing") << "open";
    QTest::newRow("flock") << "flock";
    QTest::newRow("a record lock") << "record";
}

// A file that has no name yet is saved; while the save writes its copy,
// another program makes the file under that name and keeps it open (and
// locked) to write it. The save must not put its copy over that file: the
// other program's writes would go into a file that no name shows. Its
// later save through the file it opened is what the name shows.
void CTestWholeFile::a_new_file_another_program_makes_during_the_save()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.bin"));
    int other = -1;
    const SHeldSave save = save_held_at_the_copy(path, [&] {
        other = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        struct flock whole
        {
        };
        whole.l_whence = SEEK_SET;
        whole.l_type = F_WRLCK;
        if (other >= 0 && kind == QLatin1String("flock"))
            QCOMPARE(::flock(other, LOCK_EX | LOCK_NB), 0);
        if (other >= 0 && kind == QLatin1String("record"))
            QCOMPARE(::fcntl(other, F_SETLK, &whole), 0);
        const QByteArray first("the other program's file");
        QCOMPARE(::pwrite(other, first.constData(), size_t(first.size()), 0), ssize_t(first.size()));
    });
    if (!save.watched)
        QSKIP("no fanotify permission events here");
    QVERIFY(save.held);
    QVERIFY(save.ended);
    QVERIFY(other >= 0);
    const QByteArray later("the other program's later save");
    QCOMPARE(::pwrite(other, later.constData(), size_t(later.size()), 0), ssize_t(later.size()));
    QCOMPARE(::ftruncate(other, later.size()), 0);
    ::close(other);
    QCOMPARE(read(path), later);
}

void CTestWholeFile::a_link_another_program_makes_during_the_save_data()
{
    QTest::addColumn<bool>("target_there");  // the link leads to a file, else nowhere yet
    QTest::newRow("a link that leads nowhere yet") << false;
    QTest::newRow("a link to a file") << true;
}

// A file that has no name yet is saved; while the save writes its copy,
// another program puts a symbolic link at the name. The save goes as it
// would have gone had the link been there first: the link stays a link,
// and the file it leads to (made, where there is none) gets the bytes.
void CTestWholeFile::a_link_another_program_makes_during_the_save()
{
    QFETCH(bool, target_there);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.bin"));
    const QString target = dir.filePath(QStringLiteral("target.bin"));
    if (target_there)
        QVERIFY(put(target, "an earlier file"));
    bool acted = false;
    const SHeldSave save = save_held_at_the_copy(path, [&] {
        acted = ::symlink("target.bin", QFile::encodeName(path).constData()) == 0;
    });
    if (!save.watched)
        QSKIP("no fanotify permission events here");
    QVERIFY(save.held);
    QVERIFY(save.ended);
    QVERIFY(acted);
    QCOMPARE(save.result, EQvWholeFileResult::Saved);
    QVERIFY(S_ISLNK(status_of(path).st_mode));
    QCOMPARE(read(target), bytes_of(100));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList({QStringLiteral("out.bin"), QStringLiteral("target.bin")}));
}

void CTestWholeFile::a_change_of_the_file_while_its_copy_is_written_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("a second name") << "link";
    QTest::newRow("a mode") << "mode";
    QTest::newRow("an owner") << "owner";
    QTest::newRow("a flag") << "flag";
}

// While a save writes the new copy of a file with one name, the file gets
// a second name, another mode, another owner or a flag (chattr; no open
// for writing is needed for any). A save changes the bytes only: the
// second name sees the new bytes, and the mode, owner and flag given stay.
void CTestWholeFile::a_change_of_the_file_while_its_copy_is_written()
{
    QFETCH(QString, change);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.bin"));
    const QString link = dir.filePath(QStringLiteral("link.bin"));
    QVERIFY(put(path, "an earlier file"));
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    const QByteArray name = QFile::encodeName(path);
    if (change == QLatin1String("flag") && (flags_of(path) < 0 || (flags_of(path) & FS_NODUMP_FL) != 0))
        QSKIP("no file flags on this file system");
    bool acted = false;
    const SHeldSave save = save_held_at_the_copy(path, [&] {
        if (change == QLatin1String("link"))
            acted = ::link(name.constData(), QFile::encodeName(link).constData()) == 0;
        if (change == QLatin1String("mode"))
            acted = ::chmod(name.constData(), 0600) == 0;
        if (change == QLatin1String("owner"))
            acted = ::chown(name.constData(), k_other, k_other) == 0;
        if (change == QLatin1String("flag"))
            acted = give_flag(path, FS_NODUMP_FL);
    });
    if (!save.watched)
        QSKIP("no fanotify permission events here");
    QVERIFY(save.held);
    QVERIFY(save.ended);
    QVERIFY(acted);
    QCOMPARE(save.result, EQvWholeFileResult::Saved);
    QCOMPARE(read(path), bytes_of(100));
    const struct stat after = status_of(path);
    if (change == QLatin1String("link"))
        QCOMPARE(read(link), bytes_of(100));
    if (change == QLatin1String("mode"))
        QCOMPARE(after.st_mode & 07777, mode_t(0600));
    if (change == QLatin1String("owner"))
        QCOMPARE(after.st_uid, k_other);
    if (change == QLatin1String("flag"))
        QCOMPARE(flags_of(path) & FS_NODUMP_FL, FS_NODUMP_FL);
}

namespace {

const sock_filter k_allow = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);

// Makes this process's system calls answer as the filter program says (a
// seccomp filter). For a child process only.
bool with_filter(std::vector<sock_filter> program)
{
    sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
           && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter, 0, 0) == 0;
}

// Makes this process's file system answer as one that takes no rename
// with flags (EINVAL) and no second name of a file (link_error: EPERM as
// the system says it, or what a user-space file system without them
// answers), as some network and user-space file systems do. For a child
// process only.
bool without_second_names(int link_error)
{
    return with_filter({
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_renameat2, 0, 4),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[4])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 1),
        k_allow,
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EINVAL),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_link, 1, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_linkat, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | quint32(link_error)),
        k_allow,
    });
}

// Makes this process unable to give a file flags (EPERM), as a user who
// may not give a flag is (data journalling takes a privilege). For a child
// process only.
bool without_giving_flags()
{
    return with_filter({
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_ioctl, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[1])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, quint32(FS_IOC_SETFLAGS), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
        k_allow,
    });
}

// Makes this process's writes at a place of a file fail (error), as a disk
// that fails or runs out of room under the write does; or another call on
// an open file (call: its number), such as a change of its length that a
// flag given meanwhile refuses. For a child process only.
bool with_failing_writes(int error, long call = SYS_pwrite64)
{
    return with_filter({
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, quint32(call), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | quint32(error)),
        k_allow,
    });
}

}  // namespace

void CTestWholeFile::a_new_file_where_the_file_system_has_no_second_names_data()
{
    QTest::addColumn<int>("link_error");  // the file system's answer to a second name
    QTest::newRow("not permitted") << int(EPERM);
    QTest::newRow("not supported") << int(EOPNOTSUPP);
    // A user-space file system that leaves the call out.
    QTest::newRow("not implemented") << int(ENOSYS);
}

// A file that has no name yet is saved on a file system that takes no
// rename with flags and no second names (hard links): the file is made,
// as any program makes one there.
void CTestWholeFile::a_new_file_where_the_file_system_has_no_second_names()
{
    QFETCH(int, link_error);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.bin"));
    const int result = qv_in_child_process([&] {
        if (!without_second_names(link_error))
            return 99;
        int error = 0;
        return int(qv_write_whole_file(path, bytes_of(100), &error)) * 10 + qMin(error, 9);
    });
    if (result == 99)
        QSKIP("no seccomp filter here");
    QCOMPARE(result, int(EQvWholeFileResult::Saved) * 10);
    QCOMPARE(read(path), bytes_of(100));
}

void CTestWholeFile::a_save_keeps_the_file_s_flags_data()
{
    QTest::addColumn<int>("flag");
    QTest::addColumn<bool>("refused");  // saved by a process that may not give flags (written in place)
    QTest::newRow("no dump") << int(FS_NODUMP_FL) << false;
    QTest::newRow("no access times") << int(FS_NOATIME_FL) << false;
    QTest::newRow("no dump, saved by one who may not give it") << int(FS_NODUMP_FL) << true;
}

// A save changes the bytes only: a flag the engineer gave the file (chattr)
// stays with it, also one that the user who saves may not give a new file.
void CTestWholeFile::a_save_keeps_the_file_s_flags()
{
    QFETCH(int, flag);
    QFETCH(bool, refused);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.bin"));
    QVERIFY(put(path, "an earlier file"));
    if (flags_of(path) < 0)
        QSKIP("no file flags on this file system");
    if (!give_flag(path, flag))
        QSKIP("this file system keeps no such flag");
    const struct stat before = status_of(path);
    const auto save = [&] { return int(qv_write_whole_file(path, bytes_of(100))); };
    const int got = !refused ? save() : qv_in_child_process([&] { return without_giving_flags() ? save() : 99; });
    if (got == 99)
        QSKIP("no seccomp filter here");
    QCOMPARE(got, int(EQvWholeFileResult::Saved));
    QCOMPARE(read(path), bytes_of(100));
    QCOMPARE(flags_of(path) & flag, flag);
    if (refused)
        QCOMPARE(status_of(path).st_ino, before.st_ino);
}

void CTestWholeFile::a_write_in_place_that_fails_keeps_the_old_file_data()
{
    QTest::addColumn<int>("error");
    QTest::newRow("an input or output error") << int(EIO);
    QTest::newRow("no room after all") << int(ENOSPC);
}

// A file with two names is written in place, and its first write fails
// before any byte is taken: the save fails, and the file keeps its old
// bytes and its old length (no bytes that nobody wrote at its end).
void CTestWholeFile::a_write_in_place_that_fails_keeps_the_old_file()
{
    QFETCH(int, error);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.bin"));
    const QString link = dir.filePath(QStringLiteral("link.bin"));
    const QByteArray earlier("an earlier file");
    QVERIFY(put(path, earlier));
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);
    const int result = qv_in_child_process([&] {
        if (!with_failing_writes(error))
            return 99;
        return int(qv_write_whole_file(path, bytes_of(100)));
    });
    if (result == 99)
        QSKIP("no seccomp filter here");
    QCOMPARE(result, int(EQvWholeFileResult::CannotWrite));
    QCOMPARE(read(path), earlier);
}

// A file of the user's own group in a folder that gives new files its own
// group (set-group-ID): a save keeps the file's group, as it keeps its
// owner.
void CTestWholeFile::a_save_in_a_folder_that_hands_down_its_group()
{
    gid_t folder_group = ::geteuid() == 0 ? gid_t(k_other) : ::getegid();
    if (::geteuid() != 0) {
        std::vector<gid_t> groups(size_t(qMax(::getgroups(0, nullptr), 0)));
        if (!groups.empty() && ::getgroups(int(groups.size()), groups.data()) > 0) {
            for (const gid_t group : groups) {
                if (group != ::getegid())
                    folder_group = group;
            }
        }
    }
    if (folder_group == ::getegid())
        QSKIP("no second group of this user");
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("shared"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("shared")));
    const QByteArray folder_name = QFile::encodeName(folder);
    QCOMPARE(::chown(folder_name.constData(), uid_t(-1), folder_group), 0);
    QCOMPARE(::chmod(folder_name.constData(), 02775), 0);
    const QString path = folder + QStringLiteral("/settings.xml");
    QVERIFY(put(path, "an earlier file"));
    QCOMPARE(::chown(QFile::encodeName(path).constData(), uid_t(-1), ::getegid()), 0);
    QCOMPARE(status_of(path).st_gid, ::getegid());

    QCOMPARE(qv_write_whole_file(path, bytes_of(100)), EQvWholeFileResult::Saved);
    QCOMPARE(read(path), bytes_of(100));
    QCOMPARE(status_of(path).st_gid, ::getegid());
}

void CTestWholeFile::a_save_keeps_the_set_id_bits_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("linked");  // a second name: written in place
    QTest::newRow("set-user-ID") << 04755 << false;
    QTest::newRow("set-group-ID") << 02775 << false;
    QTest::newRow("set-user-ID, in place") << 04755 << true;
    QTest::newRow("set-group-ID, in place") << 02775 << true;
}

// A user who is not root saves their own file (their folder) whose mode
// has a set-ID bit, which the system takes away from a file such a user
// writes: a save changes the bytes only, the mode stays whole, whether a
// copy replaces the file or it is written in place.
void CTestWholeFile::a_save_keeps_the_set_id_bits()
{
    QFETCH(int, mode);
    QFETCH(bool, linked);
    QTemporaryDir dir;
    const QString folder = players_folder(dir);
    QVERIFY(!folder.isEmpty());
    const QString path = folder + QStringLiteral("/run.sh");
    QVERIFY(put(path, "an earlier file"));
    QVERIFY(give_to_player(path));
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
    const struct stat before = status_of(path);
    QCOMPARE(before.st_mode & 07777, mode_t(mode));
    if (linked) {
        const QByteArray second = QFile::encodeName(folder + QStringLiteral("/second.sh"));
        QCOMPARE(::link(QFile::encodeName(path).constData(), second.constData()), 0);
    }

    const int got = as_player(folder, [&] { return int(qv_write_whole_file(path, bytes_of(100))); });
    if (got == 125)
        QSKIP("no user to play");
    QCOMPARE(got, int(EQvWholeFileResult::Saved));
    QCOMPARE(read(path), bytes_of(100));
    QCOMPARE(status_of(path).st_mode & 07777, mode_t(mode));
    QCOMPARE(status_of(path).st_ino == before.st_ino, linked);
}

void CTestWholeFile::a_save_keeps_the_file_s_capabilities_data()
{
    QTest::addColumn<bool>("linked");  // a second name: written in place
    QTest::newRow("replaced") << false;
    QTest::newRow("in place") << true;
}

// A file with capabilities (an attribute the system takes away from a file
// that is written, by root too) keeps them through a save.
void CTestWholeFile::a_save_keeps_the_file_s_capabilities()
{
    QFETCH(bool, linked);
    if (::geteuid() != 0)
        QSKIP("only root gives a file capabilities");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tool"));
    QVERIFY(put(path, "an earlier file"));
    const QByteArray name = QFile::encodeName(path);
    QCOMPARE(::chmod(name.constData(), 0755), 0);
    // Revision 2: the permitted set holds the capability to bind low ports.
    const std::array<quint32, 5> capabilities{{0x02000000u, 1u << 10, 0, 0, 0}};
    const QByteArray value(reinterpret_cast<const char *>(capabilities.data()), int(sizeof capabilities));
    if (::setxattr(name.constData(), "security.capability", value.constData(), size_t(value.size()), 0) != 0)
        QSKIP("no capabilities on this file system");
    if (linked)
        QCOMPARE(::link(name.constData(), QFile::encodeName(dir.filePath(QStringLiteral("second"))).constData()), 0);
    const ino_t before = status_of(path).st_ino;

    QCOMPARE(qv_write_whole_file(path, bytes_of(100)), EQvWholeFileResult::Saved);
    QCOMPARE(read(path), bytes_of(100));
    QCOMPARE(attributes_of(path).value("security.capability"), value);
    QCOMPARE(status_of(path).st_ino == before, linked);
}

namespace {

// A message of one byte with room for one descriptor beside it, as a
// descriptor is passed over a socket.
struct SDescriptorMessage
{
    char byte = 0;
    iovec part{&byte, 1};
    alignas(cmsghdr) char room[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};

    SDescriptorMessage()
    {
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = room;
        message.msg_controllen = sizeof room;
    }
    SDescriptorMessage(const SDescriptorMessage &) = delete;
    SDescriptorMessage &operator=(const SDescriptorMessage &) = delete;
};

// Runs a save of bytes_of(100) as path in a child process whose writes at
// a place of a file wait for the test's word (a seccomp filter that asks
// the test): the save is held as it begins its first write, and `during`
// runs in the test's process then (another program's doing). The child
// saves as the player where player is true. Its result goes to *result;
// false when the system holds no such writes (the test skips) or the save
// was not held.
bool save_held_in_its_write(const QString &path, const std::function<void()> &during, int *result, bool player = false,
                            long call = SYS_pwrite64)
{
    int pair[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return false;
    std::atomic<bool> held{false};
    std::thread supervisor([&] {
        // The child's listener comes as a descriptor over the pair.
        SDescriptorMessage received;
        if (::recvmsg(pair[0], &received.message, 0) != 1 || CMSG_FIRSTHDR(&received.message) == nullptr)
            return;
        int listener = -1;
        std::memcpy(&listener, CMSG_DATA(CMSG_FIRSTHDR(&received.message)), sizeof listener);
        for (;;) {
            pollfd asked{listener, POLLIN, 0};
            if (::poll(&asked, 1, 60000) != 1 || (asked.revents & POLLIN) == 0)
                break;
            seccomp_notif request{};
            if (::ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &request) != 0)
                continue;
            if (!held.exchange(true))
                during();
            seccomp_notif_resp answer{};
            answer.id = request.id;
            answer.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
            ::ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &answer);
        }
        ::close(listener);
    });
    *result = qv_in_child_process([&] {
        std::vector<sock_filter> program{
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, quint32(call), 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
            k_allow,
        };
        sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
        if (player && ::geteuid() == 0
            && (::setgroups(0, nullptr) != 0 || ::setgid(k_other) != 0 || ::setuid(k_other) != 0))
            return 99;
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
            return 99;
        const int listener =
            int(::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &filter));
        if (listener < 0)
            return 99;
        SDescriptorMessage sent;
        cmsghdr *header = CMSG_FIRSTHDR(&sent.message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &listener, sizeof listener);
        if (::sendmsg(pair[1], &sent.message, 0) != 1)
            return 99;
        ::close(listener);
        return int(qv_write_whole_file(path, bytes_of(100)));
    });
    ::shutdown(pair[1], SHUT_RDWR);
    supervisor.join();
    ::close(pair[0]);
    ::close(pair[1]);
    return *result != 99 && held.load();
}

}  // namespace

void CTestWholeFile::a_change_another_program_makes_while_the_file_is_written_in_place_data()
{
    QTest::addColumn<int>("mode");     // the file's mode before the save
    QTest::addColumn<QString>("change");  // what the other program does while the save writes
    QTest::addColumn<bool>("owner");      // saved by the file's owner, not root
    QTest::newRow("others may no longer read it") << 0644 << QStringLiteral("chmod 0600") << false;
    QTest::newRow("set-user-ID taken away") << 04755 << QStringLiteral("chmod 0755") << false;
    QTest::newRow("an access list lets one more user write") << 0644 << QStringLiteral("acl") << false;
    // The write takes the set-user-ID bit from its owner's file: it comes
    // back, the narrower permissions stay.
    QTest::newRow("owner's set-user-ID tool, others may no longer run it")
        << 04755 << QStringLiteral("chmod 4700") << true;
}

// A file with two names is written in place, and while the save writes its
// bytes another program changes the file's mode (an engineer narrows who
// may read it, takes a set-ID bit away, gives a user write access by an
// access list). A save changes the bytes only: the change stays.
void CTestWholeFile::a_change_another_program_makes_while_the_file_is_written_in_place()
{
    QFETCH(int, mode);
    QFETCH(QString, change);
    QFETCH(bool, owner);
    // A user who is not root has set-ID bits taken by the write itself.
    if ((mode & 06000) != 0 && ::geteuid() != 0 && !owner)
        QSKIP("only a save by root keeps set-ID bits as it writes");
    if (owner && ::geteuid() != 0)
        QSKIP("only root plays another program beside the file's owner");
    QTemporaryDir dir;
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString path = dir.filePath(QStringLiteral("tool"));
    QVERIFY(put(path, "an earlier file"));
    const QByteArray name = QFile::encodeName(path);
    if (owner)
        QVERIFY(give_to_player(path));
    QCOMPARE(::chmod(name.constData(), mode_t(mode)), 0);
    QCOMPARE(::link(name.constData(), QFile::encodeName(dir.filePath(QStringLiteral("second"))).constData()), 0);
    const ino_t before = status_of(path).st_ino;
    mode_t changed = 0;
    bool done = false;
    const auto during = [&] {
        if (change == QLatin1String("acl")) {
            // user::rw- user:65534:rw- group::r-- mask::rw- other::r--
            const QByteArray list = access_list_bytes(
                {{{0x01, 6, k_no_id}}, {{0x02, 6, 65534}}, {{0x04, 4, k_no_id}}, {{0x10, 6, k_no_id}}, {{0x20, 4, k_no_id}}});
            done = ::setxattr(name.constData(), "system.posix_acl_access", list.constData(), size_t(list.size()), 0)
                   == 0;
        } else {
            done = ::chmod(name.constData(), mode_t(change.mid(6).toInt(nullptr, 8))) == 0;
        }
        changed = status_of(path).st_mode & 07777;
    };
    int result = 0;
    if (!save_held_in_its_write(path, during, &result, owner))
        QSKIP("the system holds no write here");
    if (!done)
        QSKIP("this file system takes no such change");
    QCOMPARE(result, int(EQvWholeFileResult::Saved));
    QCOMPARE(read(path), bytes_of(100));
    QCOMPARE(status_of(path).st_ino, before);
    QCOMPARE(status_of(path).st_mode & 07777, changed);
}

void CTestWholeFile::a_failed_save_keeps_what_a_write_takes_data()
{
    QTest::addColumn<int>("error");     // what the disk answers to the write
    QTest::addColumn<bool>("capability");  // else: set-group-ID of a group the user is not in
    QTest::newRow("a capability, an input or output error") << int(EIO) << true;
    QTest::newRow("a capability, no room after all") << int(ENOSPC) << true;
    QTest::newRow("set-group-ID of another group, an input or output error") << int(EIO) << false;
}

// A user who is not root saves their own tool, which root gave a capability
// or the set-group-ID bit of a group that user is not in (neither of which
// that user may give), and the disk fails the write: the save fails, and
// the file stays as it was, its capability and mode too.
void CTestWholeFile::a_failed_save_keeps_what_a_write_takes()
{
    QFETCH(int, error);
    QFETCH(bool, capability);
    if (::geteuid() != 0)
        QSKIP("only root gives a file capabilities or a group not its user's");
    const QByteArray earlier("an earlier file");
    const mode_t mode = capability ? 0755 : 02775;
    QTemporaryDir dir;
    const QString path = players_file(dir, QStringLiteral("tool"), earlier, capability ? gid_t(k_other) : 0, mode);
    QVERIFY(!path.isEmpty());
    const QString folder = QFileInfo(path).path();
    const QByteArray name = QFile::encodeName(path);
    // Revision 2: the permitted set holds the capability to bind low ports.
    const std::array<quint32, 5> capabilities{{0x02000000u, 1u << 10, 0, 0, 0}};
    const QByteArray value(reinterpret_cast<const char *>(capabilities.data()), int(sizeof capabilities));
    if (capability
        && ::setxattr(name.constData(), "security.capability", value.constData(), size_t(value.size()), 0) != 0)
        QSKIP("no capabilities on this file system");
    const QMap<QByteArray, QByteArray> attributes = attributes_of(path);

    const int got = as_player(folder, [&] {
        if (!with_failing_writes(error))
            return 99;
        return int(qv_write_whole_file(path, bytes_of(100)));
    });
    if (got == 125)
        QSKIP("no user to play");
    if (got == 99)
        QSKIP("no seccomp filter here");
    QVERIFY(got != int(EQvWholeFileResult::Saved));
    QCOMPARE(read(path), earlier);
    QCOMPARE(attributes_of(path), attributes);
    QCOMPARE(status_of(path).st_mode & 07777, mode);
}

void CTestWholeFile::a_save_whose_length_cannot_be_set_keeps_what_a_write_takes_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("set-user-ID") << 04755;
    QTest::newRow("set-group-ID of the user's group") << 02775;
}

// A user who is not root saves their own set-ID tool in place (it has a
// second name), and its length cannot be set after the bytes are written
// (another program made it append-only meanwhile): the save fails, and the
// file keeps its mode.
void CTestWholeFile::a_save_whose_length_cannot_be_set_keeps_what_a_write_takes()
{
    QFETCH(int, mode);
    if (::geteuid() != 0)
        QSKIP("only root plays a user without CAP_FSETID");
    QTemporaryDir dir;
    const QString path = players_file(dir, QStringLiteral("tool"), "an earlier file", gid_t(k_other), mode_t(mode));
    QVERIFY(!path.isEmpty());
    const QString folder = QFileInfo(path).path();
    const QByteArray name = QFile::encodeName(path);
    QCOMPARE(::link(name.constData(), QFile::encodeName(folder + QStringLiteral("/second")).constData()), 0);

    const int got = as_player(folder, [&] {
        if (!with_failing_writes(EPERM, SYS_ftruncate))
            return 99;
        int error = 0;
        const int result = int(qv_write_whole_file(path, bytes_of(100), &error));
        return error == EPERM ? result : 98;
    });
    if (got == 125)
        QSKIP("no user to play");
    if (got == 99)
        QSKIP("no seccomp filter here");
    QCOMPARE(got, int(EQvWholeFileResult::CannotWrite));
    QCOMPARE(status_of(path).st_mode & 07777, mode_t(mode));
}

void CTestWholeFile::a_save_in_a_user_namespace_keeps_what_a_write_takes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("capability");   // the revision of the file's capability (0: none)
    QTest::addColumn<bool>("group_mapped"); // else a group the namespace does not map
    QTest::addColumn<bool>("as_root");      // root of its namespace, else a user without capabilities there
    QTest::addColumn<bool>("second_name");  // else the file may be replaced by a new copy
    QTest::newRow("namespace root, set-group-ID") << 02775 << 0 << false << true << true;
    QTest::newRow("namespace root, set-user-ID") << 04755 << 0 << false << true << true;
    QTest::newRow("namespace root, the namespace's capability") << 0755 << 3 << false << true << true;
    QTest::newRow("namespace root, a capability of the whole system") << 0755 << 2 << true << true << true;
    QTest::newRow("namespace root, a capability of the whole system, one name") << 0755 << 2 << true << true << false;
    QTest::newRow("a member of another group, set-group-ID") << 02775 << 0 << false << false << true;
}

// The player saves their own tool from a user namespace (a rootless
// container) that maps their user and group only; the file's group is
// neither mapped nor theirs there, or its capability is one root of the
// whole system gave; as root of that namespace, or as a user without
// capabilities there who is a member of another group it does not map
// (groups it does not map all show as one there, as the player's own
// does). With a second name the file is written in place, else it may be
// replaced by a new copy. The save keeps what a write takes (set-ID bits, a
// capability), or is refused before its first byte: the file stays as it
// was.
void CTestWholeFile::a_save_in_a_user_namespace_keeps_what_a_write_takes()
{
    QFETCH(int, mode);
    QFETCH(int, capability);
    QFETCH(bool, group_mapped);
    QFETCH(bool, as_root);
    QFETCH(bool, second_name);
    if (::geteuid() != 0)
        QSKIP("only root gives a file a group not its user's");
    constexpr gid_t k_member_of = 4343;  // the player's, mapped nowhere
    const QByteArray earlier("an earlier file");
    const gid_t group = group_mapped ? gid_t(k_other) : k_unmapped_group;
    QTemporaryDir dir;
    const QString path = players_file(dir, QStringLiteral("tool"), earlier, group, mode_t(mode));
    QVERIFY(!path.isEmpty());
    const QString folder = QFileInfo(path).path();
    const QByteArray name = QFile::encodeName(path);
    if (second_name)
        QCOMPARE(::link(name.constData(), QFile::encodeName(folder + QStringLiteral("/second")).constData()), 0);
    // The permitted set holds the capability to bind low ports: revision 2
    // for the whole system, revision 3 for the namespace whose root is the
    // player.
    const std::array<quint32, 6> capabilities{
        {capability == 3 ? 0x03000000u : 0x02000000u, 1u << 10, 0, 0, 0, k_other}};
    const QByteArray value(reinterpret_cast<const char *>(capabilities.data()), capability == 3 ? 24 : 20);
    if (capability != 0
        && ::setxattr(name.constData(), "security.capability", value.constData(), size_t(value.size()), 0) != 0)
        QSKIP("no capabilities on this file system");
    const QMap<QByteArray, QByteArray> attributes = attributes_of(path);

    const int got = qv_in_child_process([&] {
        const gid_t member_of = k_member_of;
        if (const int failed = player_in_a_new_user_namespace(as_root ? 0 : 1, &member_of); failed != 0)
            return failed;
        const auto put_text = [](const char *file, const QByteArray &text) {
            const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
            const bool written = fd >= 0 && ::write(fd, text.constData(), size_t(text.size())) == text.size();
            if (fd >= 0)
                ::close(fd);
            return written;
        };
        const QByteArray inside = as_root ? QByteArray("0") : QByteArray::number(k_other);
        const QByteArray map = inside + ' ' + QByteArray::number(k_other) + " 1\n";
        if (!put_text("/proc/self/uid_map", map) || !put_text("/proc/self/setgroups", "deny")
            || !put_text("/proc/self/gid_map", map))
            return 124;
        if (!as_root) {
            __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
            __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
            if (::syscall(SYS_capset, &header, none) != 0)
                return 124;
        }
        return int(qv_write_whole_file(path, bytes_of(100)));
    });
    if (got == 125)
        QSKIP("no user to play");
    if (got == 124)
        QSKIP("no user namespaces here");
    QCOMPARE(read(path), got == int(EQvWholeFileResult::Saved) ? bytes_of(100) : earlier);
    QCOMPARE(status_of(path).st_gid, group);
    QCOMPARE(status_of(path).st_mode & 07777, mode_t(mode));
    QCOMPARE(attributes_of(path), attributes);
}

void CTestWholeFile::a_save_in_a_user_namespace_keeps_the_file_s_group_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("read and write") << 0664;
    QTest::newRow("set-group-ID") << 02775;
}

// The player saves their own file from a user namespace whose root they
// are and which maps, beside them, a range of other groups with the one
// shown for a group it does not map among them (as a rootless container
// maps "nogroup"); the file's group is one it does not map. A save
// changes the bytes only: the file keeps its group and mode.
void CTestWholeFile::a_save_in_a_user_namespace_keeps_the_file_s_group()
{
    QFETCH(int, mode);
    if (::geteuid() != 0)
        QSKIP("only root maps another range of groups");
    constexpr gid_t k_range_outside = 100000;  // the namespace's "nogroup" outside
    QTemporaryDir dir;
    const QString path =
        players_file(dir, QStringLiteral("settings.xml"), "an earlier file", k_unmapped_group, mode_t(mode));
    QVERIFY(!path.isEmpty());

    // The save runs in a process of the player's that made the namespace;
    // its parent, root here, writes the namespace's maps.
    const int got = qv_in_child_process([&] {
        int ready[2] = {-1, -1};
        int mapped[2] = {-1, -1};
        if (::pipe(ready) != 0 || ::pipe(mapped) != 0)
            return 125;
        const pid_t saver = ::fork();
        if (saver < 0)
            return 125;
        if (saver == 0) {
            char byte = 0;
            if (player_in_a_new_user_namespace(0, nullptr) != 0)
                ::_exit(124);
            if (::write(ready[1], &byte, 1) != 1 || ::read(mapped[0], &byte, 1) != 1 || byte != 'm')
                ::_exit(124);
            ::_exit(int(qv_write_whole_file(path, bytes_of(100))));
        }
        char byte = 0;
        bool done = ::read(ready[0], &byte, 1) == 1;
        const auto put_map = [saver](const char *which, const QByteArray &text) {
            QFile map(QStringLiteral("/proc/%1/%2").arg(saver).arg(QLatin1String(which)));
            return map.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && map.write(text) == text.size();
        };
        const QByteArray own = "0 " + QByteArray::number(k_other) + " 1\n";
        done = done && put_map("uid_map", own)
               && put_map("gid_map", own + QByteArray::number(k_other) + ' ' + QByteArray::number(k_range_outside)
                                         + " 1\n");
        byte = done ? 'm' : 'x';
        const bool told = ::write(mapped[1], &byte, 1) == 1;
        int status = 0;
        while (::waitpid(saver, &status, 0) < 0 && errno == EINTR) {
        }
        return done && told && WIFEXITED(status) ? WEXITSTATUS(status) : 124;
    });
    if (got == 125)
        QSKIP("no user to play");
    if (got == 124)
        QSKIP("no user namespaces here");
    QCOMPARE(read(path), got == int(EQvWholeFileResult::Saved) ? bytes_of(100) : QByteArray("an earlier file"));
    QCOMPARE(status_of(path).st_gid, k_unmapped_group);
    QCOMPARE(status_of(path).st_mode & 07777, mode_t(mode));
}

QTEST_APPLESS_MAIN(CTestWholeFile)
#include "test_whole_file.moc"
