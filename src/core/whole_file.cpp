#include "core/whole_file.h"

#include "core/file_identity.h"
#include "core/file_opens.h"
#include "core/process_setup.h"

#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QPair>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Symbolic links followed before the name counts as a loop, as the system
// counts them.
constexpr int k_max_links = 40;
// Largest piece handed to one write (the system takes less than 2 GiB at a
// time anyway).
constexpr qint64 k_write_piece = qint64(1) << 30;
// How long a save in place waits for a lock that another program holds on
// the file.
constexpr qint64 k_lock_wait_ms = 5000;

using Result = EQvWholeFileResult;
// A file's extended attributes: names and values, by name.
using SAttributes = QList<QPair<QByteArray, QByteArray>>;

// The flags a user gives a file (chattr) that a copy of it takes in its
// place. Not immutable or append-only: a file that has one refuses the
// save's open for writing. Nor what the file system keeps of its own
// layout (extents, inline data, encryption).
constexpr int k_carried_flags = FS_SECRM_FL | FS_UNRM_FL | FS_COMPR_FL | FS_SYNC_FL | FS_NODUMP_FL | FS_NOATIME_FL
                                | FS_JOURNAL_DATA_FL | FS_NOTAIL_FL | FS_NOCOMP_FL | FS_NOCOW_FL | FS_DAX_FL;

// What a replacing copy takes of the old file beyond its owner and mode:
// its extended attributes and its flags (k_carried_flags; -1 where its file
// system keeps no flags).
struct SKept
{
    SAttributes attributes;
    int flags = -1;

    bool operator==(const SKept &other) const
    {
        return attributes == other.attributes && flags == other.flags;
    }
};

struct SOutcome
{
    Result result = Result::Saved;
    int error = 0;
    SQvFileIdentity file;  // the file saved
};

SOutcome failed(Result result, int error)
{
    SOutcome outcome;
    outcome.result = result;
    outcome.error = error == 0 ? EIO : error;
    return outcome;
}

int open_file(const QByteArray &name, int flags, mode_t mode = 0)
{
    int fd = -1;
    do {
        fd = ::open(name.constData(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

void close_file(int fd)
{
    // A close interrupted by a signal has closed the descriptor on Linux.
    ::close(fd);
}

// The folder part of a name ("." for a bare name).
QByteArray folder_of(const QByteArray &name)
{
    const int slash = name.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : name.left(slash);
}

// The file a name stands for: the name itself, or the end of its symbolic
// links (also a link that leads nowhere yet: the save makes its target).
bool follow_links(QByteArray &name, int *error)
{
    for (int hops = 0; hops <= k_max_links; ++hops) {
        QByteArray target(4096, '\0');
        const ssize_t size = ::readlink(name.constData(), target.data(), size_t(target.size()));
        if (size < 0)
            return true;  // not a link (or nothing there): the name itself
        if (size >= target.size()) {
            *error = ENAMETOOLONG;
            return false;
        }
        target.truncate(int(size));
        name = target.startsWith('/') ? target : folder_of(name) + '/' + target;
    }
    *error = ELOOP;
    return false;
}

// Writes every byte at offset 0 onwards; false with *error when the file
// took less (*written, when given: how many it took).
bool write_all(int fd, const QByteArray &bytes, int *error, qint64 *written = nullptr)
{
    const char *data = bytes.constData();
    const qint64 size = bytes.size();
    qint64 ignored = 0;
    qint64 &done = written != nullptr ? *written : ignored;
    done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, data + done, size_t(qMin(size - done, k_write_piece)), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *error = n < 0 ? errno : ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

// The bytes reach the disk; a file system that cannot sync counts as done.
bool sync_file(int fd, int *error)
{
    if (::fdatasync(fd) == 0 || errno == EINVAL || errno == EROFS)
        return true;
    *error = errno;
    return false;
}

// A name beside the file that nothing holds: "<name>.XXXXXX", the file's
// own name shortened where it leaves no room for the ending (a name may
// have at most 255 bytes).
QByteArray temporary_name(const QByteArray &name)
{
    static const char k_letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const int slash = name.lastIndexOf('/');
    QByteArray temporary = name.left(slash + 1) + name.mid(slash + 1).left(200) + '.';
    for (int i = 0; i < 6; ++i)
        temporary += k_letters[QRandomGenerator::global()->bounded(int(sizeof k_letters) - 1)];
    return temporary;
}

// The names of the open file's extended attributes (none where its file
// system keeps none). False with *error when they cannot be listed.
bool attribute_names(int fd, QList<QByteArray> *names, int *error)
{
    names->clear();
    for (int tries = 0; tries < 8; ++tries) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0 && (errno == ENOTSUP || errno == ENOSYS))
            return true;
        if (size <= 0) {
            *error = size < 0 ? errno : 0;
            return size == 0;
        }
        QByteArray list(int(size), '\0');
        const ssize_t got = ::flistxattr(fd, list.data(), size_t(list.size()));
        if (got < 0 && errno == ERANGE)
            continue;  // it grew meanwhile
        if (got < 0) {
            *error = errno;
            return false;
        }
        list.truncate(int(got));
        for (const QByteArray &attribute : list.split('\0')) {
            if (!attribute.isEmpty())
                names->append(attribute);
        }
        return true;
    }
    *error = ERANGE;
    return false;
}

// The value of the open file's attribute; false with *error when it cannot
// be read (ENODATA: the file has none of that name).
bool attribute_value(int fd, const QByteArray &name, QByteArray *value, int *error)
{
    for (int tries = 0; tries < 8; ++tries) {
        const ssize_t size = ::fgetxattr(fd, name.constData(), nullptr, 0);
        if (size < 0) {
            *error = errno;
            return false;
        }
        value->resize(int(size));
        const ssize_t got = size == 0 ? 0 : ::fgetxattr(fd, name.constData(), value->data(), size_t(size));
        if (got < 0 && errno == ERANGE)
            continue;
        if (got < 0) {
            *error = errno;
            return false;
        }
        value->truncate(int(got));
        return true;
    }
    *error = ERANGE;
    return false;
}

// The open file's extended attributes with their values, by name; false
// with *error when one cannot be read.
bool attributes_of(int fd, SAttributes *attributes, int *error)
{
    attributes->clear();
    QList<QByteArray> names;
    if (!attribute_names(fd, &names, error))
        return false;
    std::sort(names.begin(), names.end());
    for (const QByteArray &name : qAsConst(names)) {
        QByteArray value;
        if (!attribute_value(fd, name, &value, error))
            return false;
        attributes->append(qMakePair(name, value));
    }
    return true;
}

// The attribute that holds a file's capabilities.
constexpr char k_capability[] = "security.capability";
// The number the system gives its first user namespace (the inode of
// /proc/self/ns/user there).
constexpr ino_t k_first_user_namespace = 0xEFFFFFFDu;

// The ids a map of this process's user namespace (/proc/self/uid_map or
// gid_map) maps, as ranges of a first id and a count; false where it
// cannot be read.
bool read_id_map(const char *file, QList<QPair<quint64, quint64>> *ranges)
{
    QFile map(QString::fromLatin1(file));
    if (!map.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : map.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() != 3)
            continue;
        bool first_read = false;
        bool count_read = false;
        const quint64 first = fields[0].toULongLong(&first_read);
        const quint64 count = fields[2].toULongLong(&count_read);
        if (!first_read || !count_read)
            return false;
        ranges->append(qMakePair(first, count));
    }
    return true;
}

// A number the system tells in a file of its own (the overflow ids); false
// where it cannot be read.
bool read_number(const char *file, quint32 *number)
{
    QFile source(QString::fromLatin1(file));
    bool read = false;
    if (source.open(QIODevice::ReadOnly))
        *number = source.readAll().trimmed().toUInt(&read);
    return read;
}

// This process as a saver of files: which owners and groups of files it
// can tell, and on which files its capabilities act. In the system's first
// user namespace every id is its own, and a capability acts on every file.
// In another one (a rootless container, say) an id that the namespace does
// not map shows as the overflow id, which a mapped id of that number cannot
// be told from (it counts as not mapped either); a capability acts only on
// a file whose owner and group it maps; a write takes the set-ID bits of a
// file whatever the writer holds (keeping them takes CAP_FSETID of the
// first namespace); and a capability that it sets is stored as one of its
// namespace, which it reads back as the one it set (a capability of the
// whole system, say) though it is not. A process that cannot tell which
// namespace it is in (no /proc) counts as one of another namespace that
// maps no id.
struct SSaver
{
    bool first_namespace = false;
    quint64 capabilities = 0;  // the effective set
    QList<QPair<quint64, quint64>> users;
    QList<QPair<quint64, quint64>> groups;
    bool overflow_known = false;
    quint32 overflow_user = 0;
    quint32 overflow_group = 0;

    static SSaver of_this_process()
    {
        SSaver saver;
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
        if (::syscall(SYS_capget, &header, data) == 0)
            saver.capabilities = quint64(data[0].effective) | quint64(data[1].effective) << 32;
        struct stat space
        {
        };
        saver.first_namespace = ::stat("/proc/self/ns/user", &space) == 0 && space.st_ino == k_first_user_namespace;
        if (!saver.first_namespace) {
            saver.overflow_known = read_id_map("/proc/self/uid_map", &saver.users)
                                   && read_id_map("/proc/self/gid_map", &saver.groups)
                                   && read_number("/proc/sys/kernel/overflowuid", &saver.overflow_user)
                                   && read_number("/proc/sys/kernel/overflowgid", &saver.overflow_group);
        }
        return saver;
    }

    // Whether this process holds the capability in its effective set.
    bool holds(int capability) const
    {
        return capability >= 0 && capability < 64 && (capabilities & (quint64(1) << capability)) != 0;
    }

    // Whether an id as this process sees it is the file's own one.
    bool tells(quint32 id, const QList<QPair<quint64, quint64>> &mapped, quint32 overflow) const
    {
        if (first_namespace)
            return true;
        return overflow_known && id != overflow
               && std::any_of(mapped.cbegin(), mapped.cend(), [id](const QPair<quint64, quint64> &range) {
                      return id >= range.first && id - range.first < range.second;
                  });
    }
    bool tells_user(uid_t user) const
    {
        return tells(user, users, overflow_user);
    }
    bool tells_group(gid_t group) const
    {
        return tells(group, groups, overflow_group);
    }

    // Whether the capability, held, acts on a file of that owner and group.
    bool acts_on(int capability, uid_t owner, gid_t group) const
    {
        return holds(capability) && tells_user(owner) && tells_group(group);
    }

    // Whether this process may change the mode of a file of that owner: as
    // the owner, or with CAP_FOWNER where the owner is mapped.
    bool owns(uid_t owner) const
    {
        return tells_user(owner) && (owner == ::geteuid() || holds(CAP_FOWNER));
    }

    // Whether this process is a member of the group (its effective group or
    // one of its supplementary groups).
    bool member_of(gid_t group) const
    {
        if (!tells_group(group))
            return false;
        if (::getegid() == group)
            return true;
        const int count = ::getgroups(0, nullptr);
        if (count <= 0)
            return false;
        std::vector<gid_t> all(size_t(count), 0);
        const int got = qMax(::getgroups(count, all.data()), 0);
        return std::find(all.begin(), all.begin() + got, group) != all.begin() + got;
    }

    // Whether the set-group-ID bit of a file of that owner and group stays
    // where this process changes its mode: as a member of the group, or with
    // CAP_FSETID acting on the file.
    bool keeps_set_group_id(uid_t owner, gid_t group) const
    {
        return member_of(group) || acts_on(CAP_FSETID, owner, group);
    }

    // Whether an extended attribute this process sets is stored with the
    // value it reads back: not a capability, outside the first namespace.
    bool stores_as_read(const QByteArray &name) const
    {
        return first_namespace || name != k_capability;
    }
};

// Gives the new file (to) exactly the extended attributes of the old one
// (from, *wanted: what they were): its POSIX access list among them. What
// the new file took from its folder (a default access list) and the old one
// has not goes. False with *error when one cannot be set or removed, or
// would not be stored as it was read (EPERM; see SSaver::stores_as_read).
bool copy_attributes(int from, int to, const SSaver &saver, SAttributes *wanted, int *error)
{
    QList<QByteArray> present;
    if (!attributes_of(from, wanted, error) || !attribute_names(to, &present, error))
        return false;
    for (const QPair<QByteArray, QByteArray> &attribute : qAsConst(*wanted)) {
        if (!saver.stores_as_read(attribute.first)) {
            *error = EPERM;
            return false;
        }
    }
    for (const QByteArray &name : qAsConst(present)) {
        const bool kept = std::any_of(wanted->cbegin(), wanted->cend(),
                                      [&name](const QPair<QByteArray, QByteArray> &attribute) {
                                          return attribute.first == name;
                                      });
        if (!kept && ::fremovexattr(to, name.constData()) != 0 && errno != ENODATA) {
            *error = errno;
            return false;
        }
    }
    for (const QPair<QByteArray, QByteArray> &attribute : qAsConst(*wanted)) {
        const QByteArray &name = attribute.first;
        const QByteArray &value = attribute.second;
        QByteArray now;
        int ignored = 0;
        if (present.contains(name) && attribute_value(to, name, &now, &ignored) && now == value)
            continue;  // given already (a label the system sets, say)
        if (::fsetxattr(to, name.constData(), value.constData(), size_t(value.size()), 0) != 0) {
            *error = errno;
            return false;
        }
    }
    return true;
}

// The open file's flags that a copy takes (*flags: -1 where its file
// system keeps none); false with *error when they cannot be read.
bool flags_of(int fd, int *flags, int *error)
{
    int all = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &all) == 0) {
        *flags = all & k_carried_flags;
        return true;
    }
    if (errno == ENOTTY || errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL) {
        *flags = -1;
        return true;
    }
    *error = errno;
    return false;
}

// Gives the new file (to) exactly the flags the old one has (wanted, as
// flags_of tells them): what it took from its folder and the old one has
// not goes. False with *error when it does not take them all (a flag the
// user may not give, one the file system does not keep).
bool copy_flags(int to, int wanted, int *error)
{
    if (wanted < 0)
        return true;
    int all = 0;
    if (::ioctl(to, FS_IOC_GETFLAGS, &all) != 0) {
        *error = errno;
        return false;
    }
    if ((all & k_carried_flags) == wanted)
        return true;
    all = (all & ~k_carried_flags) | wanted;
    if (::ioctl(to, FS_IOC_SETFLAGS, &all) != 0 || ::ioctl(to, FS_IOC_GETFLAGS, &all) != 0) {
        *error = errno;
        return false;
    }
    if ((all & k_carried_flags) != wanted) {
        *error = EOPNOTSUPP;  // taken without a word, but not kept
        return false;
    }
    return true;
}

// What the open file has that a copy takes (SKept); false with *error when
// it cannot be read.
bool kept_of(int fd, SKept *kept, int *error)
{
    return attributes_of(fd, &kept->attributes, error) && flags_of(fd, &kept->flags, error);
}

// Gives the copy (to), its bytes written, what a write takes from a file
// whose writer may not keep it (the set-ID bits of its mode, a capability
// attribute): the old file's (from, old) attributes once more (*kept: what
// they were), then its mode (last: it settles the access list's mask).
// Then checks them back with the copy's owner and group and flags: a bit
// the system drops without a word (set-group-ID of a group the user is not
// in) or anything else the copy did not keep makes it false (EPERM).
bool settle_copy(int from, int to, const struct stat &old, const SSaver &saver, SKept *kept, int *error)
{
    if (!copy_attributes(from, to, saver, &kept->attributes, error))
        return false;
    if (::fchmod(to, old.st_mode & 07777) != 0) {
        *error = errno;
        return false;
    }
    struct stat now
    {
    };
    SKept given;
    if (::fstat(to, &now) != 0) {
        *error = errno;
        return false;
    }
    if (!kept_of(to, &given, error))
        return false;
    if (now.st_uid != old.st_uid || now.st_gid != old.st_gid || (now.st_mode & 07777) != (old.st_mode & 07777)
        || !(given == *kept)) {
        *error = EPERM;
        return false;
    }
    return true;
}

// Writes a new file beside name, whole on the disk (*copy: its name), for
// put_copy to put in name's place. old: the file there now (null when
// there is none), open as old_fd; its owner, group, extended attributes
// (its access list among them), flags and mode go to the new file (*kept:
// the attributes and flags it took; see settle_copy). *replaceable is
// false when the file cannot be replaced this way (the folder may not be
// changed, the owner, group, mode, an attribute or a flag not kept, an
// owner or group this process cannot tell (SSaver: it would give the copy
// another one), no room for a second copy): nothing has changed then.
SOutcome write_copy(const QByteArray &name, const struct stat *old, int old_fd, const SSaver &saver,
                    const QByteArray &bytes, QByteArray *copy, SKept *kept, bool *replaceable)
{
    *replaceable = true;
    if (old != nullptr && (!saver.tells_user(old->st_uid) || !saver.tells_group(old->st_gid))) {
        *replaceable = false;
        return failed(Result::CannotReplace, EPERM);
    }
    QByteArray &temporary = *copy;
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 100; ++tries) {
        temporary = temporary_name(name);
        // A new file takes the mode new files get here; a replacement is
        // hidden from others until it has the old file's mode.
        fd = open_file(temporary, O_WRONLY | O_CREAT | O_EXCL, old != nullptr ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        const int error = errno;
        *replaceable = false;
        return failed(error == ENOSPC || error == EDQUOT ? Result::CannotWrite : Result::CannotReplace, error);
    }
    const auto drop = [&](Result result, int error) {
        close_file(fd);
        ::unlink(temporary.constData());
        return failed(result, error);
    };
    if (old != nullptr) {
        // The owner and group first where the copy did not take them (a
        // folder that hands down its group gives it its own; a change of
        // owner drops some attributes), the attributes (a default access
        // list of the folder goes before the bytes come) and the flags
        // (some are given to empty files only) before the first byte.
        struct stat made
        {
        };
        int error = 0;
        bool taken = ::fstat(fd, &made) == 0;
        if (!taken)
            error = errno;
        if (taken && (made.st_uid != old->st_uid || made.st_gid != old->st_gid)
            && ::fchown(fd, made.st_uid != old->st_uid ? old->st_uid : uid_t(-1),
                        made.st_gid != old->st_gid ? old->st_gid : gid_t(-1))
                   != 0) {
            taken = false;
            error = errno;
        }
        taken = taken && copy_attributes(old_fd, fd, saver, &kept->attributes, &error)
                && flags_of(old_fd, &kept->flags, &error) && copy_flags(fd, kept->flags, &error);
        if (!taken) {
            *replaceable = false;
            return drop(Result::CannotReplace, error);
        }
    }
    int error = 0;
    if (!write_all(fd, bytes, &error) || !sync_file(fd, &error)) {
        // No room for a second copy: the old file may still take the bytes
        // in its own place.
        if (old != nullptr && (error == ENOSPC || error == EDQUOT || error == EFBIG))
            *replaceable = false;
        return drop(Result::CannotWrite, error);
    }
    if (old != nullptr && !settle_copy(old_fd, fd, *old, saver, kept, &error)) {
        *replaceable = false;
        return drop(Result::CannotReplace, error);
    }
    SOutcome written;
    written.file = SQvFileIdentity::of_descriptor(fd);
    if (::close(fd) != 0 && errno != EINTR) {
        error = errno;
        ::unlink(temporary.constData());
        return failed(Result::CannotWrite, error);
    }
    return written;
}

// Puts the whole copy that write_copy wrote (written) in name's place.
// *replaceable is false when it cannot take the name: the copy is gone
// then, and nothing has changed.
SOutcome put_copy(const QByteArray &copy, const QByteArray &name, const SOutcome &written, bool *replaceable)
{
    if (::rename(copy.constData(), name.constData()) != 0) {
        const int error = errno;
        ::unlink(copy.constData());
        *replaceable = false;
        return failed(Result::CannotReplace, error);
    }
    return written;
}

// Gives the whole copy that write_copy wrote (written) of a file that had
// no name yet that name, only while nothing has it: a file another program
// made there meanwhile stays (*taken becomes true; the copy is gone then).
// Where the file system takes no such rename, a second name of the copy,
// which never replaces one either, takes the name, and the copy's own goes.
// Where it keeps no second names either (some network and user-space file
// systems: refused, not supported or not implemented), the name is looked at once more and, still free, taken by a
// plain rename: as any program makes a file there, a file made in the
// instant between the look and the rename is replaced.
SOutcome put_new(const QByteArray &copy, const QByteArray &name, const SOutcome &written, bool *taken)
{
    *taken = false;
    int result = ::renameat2(AT_FDCWD, copy.constData(), AT_FDCWD, name.constData(), RENAME_NOREPLACE);
    if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
        result = ::link(copy.constData(), name.constData());
        if (result == 0) {
            ::unlink(copy.constData());
        } else if (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS) {
            struct stat there
            {
            };
            if (::lstat(name.constData(), &there) == 0)
                errno = EEXIST;
            else if (errno == ENOENT)
                result = ::rename(copy.constData(), name.constData());
        }
    }
    if (result == 0)
        return written;
    const int error = errno;
    ::unlink(copy.constData());
    *taken = error == EEXIST;
    return failed(Result::CannotReplace, error);
}

// A file that does not exist yet: written beside its name, then named
// (put_new; *taken: the name was taken meanwhile).
SOutcome write_new(const QByteArray &name, const QByteArray &bytes, bool *taken)
{
    *taken = false;
    bool replaceable = true;
    QByteArray copy;
    SKept none;
    const SOutcome written = write_copy(name, nullptr, -1, SSaver(), bytes, &copy, &none, &replaceable);
    return written.result == Result::Saved ? put_new(copy, name, written, taken) : written;
}

// Room for size bytes in the open file whose size is now `had`, taken
// before the first byte is overwritten: the blocks of the whole length (a
// longer file, or holes of a sparse one), and a file size the process may
// write (a limit on it cuts a write short wherever it falls). A failed
// reservation may have grown the file (cut_back).
bool make_room(int fd, off_t had, qint64 size, int *error)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && quint64(size) > limit.rlim_cur) {
        *error = EFBIG;
        return false;
    }
    if (size == 0)
        return true;
    // The system call itself: the library's stand-in for file systems
    // without it writes bytes, and may not read a file open for writing.
    int result = -1;
    do {
        result = ::fallocate(fd, 0, 0, off_t(size));
    } while (result != 0 && errno == EINTR);
    if (result == 0)
        return true;
    const int failure = errno;
    if (failure == EOPNOTSUPP || failure == ENOSYS || failure == EINVAL) {
        // The file system takes no reservation: the free space must do (one
        // that tells no size, a file system of the system's own, cannot say).
        struct statvfs space
        {
        };
        if (size <= had || ::fstatvfs(fd, &space) != 0 || space.f_blocks == 0
            || quint64(space.f_bavail) * quint64(space.f_frsize) >= quint64(size - had))
            return true;
        *error = ENOSPC;
        return false;
    }
    *error = failure;
    return false;
}

// Cuts the open file back to the length it had where it has grown (a
// reservation of make_room, a write that failed half way).
void cut_back(int fd, off_t had)
{
    struct stat now
    {
    };
    if (::fstat(fd, &now) != 0 || now.st_size == had)
        return;
    int cut = -1;
    do {
        cut = ::ftruncate(fd, had);
    } while (cut != 0 && errno == EINTR);
}

// The attributes the system takes away from a file that is written by a
// user who may not keep them.
const char *const k_taken_by_writing[] = {k_capability};

// What a write (or a change of length) may take away from a file: the
// set-ID bits of its mode, and the attributes k_taken_by_writing.
struct SWriteTaken
{
    mode_t mode = 0;  // the whole mode, permission bits too
    uid_t owner = 0;
    gid_t group = 0;
    SAttributes attributes;
};

// The set-ID bits that the system takes from a regular file (as it is:
// file) when this process (saver) writes it or changes its length: none for
// a writer that may keep them (CAP_FSETID, of the first user namespace);
// else the set-user-ID bit, and the set-group-ID bit where the group may
// run the file or the writer may not keep it (SSaver::keeps_set_group_id).
mode_t set_id_taken(const SSaver &saver, const SWriteTaken &file)
{
    const mode_t mode = file.mode;
    if ((mode & (S_ISUID | S_ISGID)) == 0 || (saver.first_namespace && saver.holds(CAP_FSETID)))
        return 0;
    mode_t taken = mode & S_ISUID;
    if ((mode & S_ISGID) != 0 && ((mode & S_IXGRP) != 0 || !saver.keeps_set_group_id(file.owner, file.group)))
        taken |= S_ISGID;
    return taken;
}

// The open file's mode, owner and attributes k_taken_by_writing as they are
// now; false with *error where they cannot be read.
bool write_taken_of(int fd, SWriteTaken *state, int *error)
{
    struct stat now
    {
    };
    if (::fstat(fd, &now) != 0) {
        *error = errno;
        return false;
    }
    state->mode = now.st_mode & 07777;
    state->owner = now.st_uid;
    state->group = now.st_gid;
    state->attributes.clear();
    for (const char *name : k_taken_by_writing) {
        QByteArray value;
        int failure = 0;
        if (attribute_value(fd, name, &value, &failure))
            state->attributes.append(qMakePair(QByteArray(name), value));
        else if (failure != ENODATA && failure != ENOTSUP) {
            *error = failure;
            return false;
        }
    }
    return true;
}

// Whether this process (saver) can give the file (before: as it is before
// the write) back what a write will take of it: the set-ID bits the system
// takes (set_id_taken) only as the file's owner (or with CAP_FOWNER), the
// set-group-ID bit only where it keeps it (a member of the group, or with
// CAP_FSETID), and a capability only with CAP_SETFCAP acting on the file
// and stored as it was (see SSaver). False with *error (EPERM) where it
// cannot, before a byte is written.
bool can_give_back(const SSaver &saver, const SWriteTaken &before, int *error)
{
    const mode_t taken = set_id_taken(saver, before);
    const bool mode_given = taken == 0
                            || (saver.owns(before.owner)
                                && ((taken & S_ISGID) == 0 || saver.keeps_set_group_id(before.owner, before.group)));
    const bool attributes_given = std::all_of(
        before.attributes.cbegin(), before.attributes.cend(), [&](const QPair<QByteArray, QByteArray> &attribute) {
            return saver.acts_on(CAP_SETFCAP, before.owner, before.group)
                   && saver.stores_as_read(attribute.first);
        });
    if (!mode_given || !attributes_given) {
        *error = EPERM;
        return false;
    }
    return true;
}

// Gives the open file back what a write took of it (before: as it was
// before the write), and checks it back: the set-ID bits that the system
// takes from a written file (set_id_taken) and that are gone now, and an
// attribute k_taken_by_writing that is gone now. Everything else stays as
// it is now: a change another program made meanwhile (its permission bits,
// a set-ID bit the system would not have taken, an attribute's new value)
// is kept. Nothing is asked of the system where the write took nothing.
// False with *error where the file does not take it back (a user who may
// not change the file's mode or that attribute; EPERM for a bit the system
// drops without a word).
bool give_back(int fd, const SSaver &saver, const SWriteTaken &before, int *error)
{
    SWriteTaken now;
    if (!write_taken_of(fd, &now, error))
        return false;
    const auto missing = [&now](const QByteArray &name) {
        return std::none_of(now.attributes.begin(), now.attributes.end(),
                            [&name](const QPair<QByteArray, QByteArray> &had) { return had.first == name; });
    };
    SAttributes lost;
    for (const QPair<QByteArray, QByteArray> &attribute : before.attributes) {
        if (missing(attribute.first))
            lost.append(attribute);
    }
    const mode_t bits = set_id_taken(saver, before) & ~now.mode;
    for (const QPair<QByteArray, QByteArray> &attribute : lost) {
        if (::fsetxattr(fd, attribute.first.constData(), attribute.second.constData(), size_t(attribute.second.size()),
                        0)
            != 0) {
            *error = errno;
            return false;
        }
    }
    if (bits != 0 && ::fchmod(fd, now.mode | bits) != 0) {
        *error = errno;
        return false;
    }
    if (lost.isEmpty() && bits == 0)
        return true;
    SWriteTaken after;
    if (!write_taken_of(fd, &after, error))
        return false;
    for (const QPair<QByteArray, QByteArray> &attribute : lost) {
        if (!after.attributes.contains(attribute)) {
            *error = EPERM;
            return false;
        }
    }
    if ((after.mode & bits) != bits) {
        *error = EPERM;
        return false;
    }
    return true;
}

// A failure in place: one that left the old bytes alone and says nothing
// of room or of the disk (a file that cannot be written at a place, such
// as a file of the system's own) means the file cannot be written in place
// at all.
SOutcome failed_in_place(int error, bool touched)
{
    const bool writing = error == ENOSPC || error == EDQUOT || error == EFBIG || error == EIO;
    return failed(touched || writing ? Result::CannotWrite : Result::CannotReplace, error);
}

// Takes a lock of the open file (type F_WRLCK, F_RDLCK, or F_UNLCK to let
// go) over length bytes from start (0: to the end, however far the file
// grows): the kind that meets the record locks of other programs (fcntl) as
// well as other locks of open files; false while one of them holds a part
// of the range. A system or file system without such locks lets the file
// go.
bool lock_range(int fd, short type, off_t start, off_t length)
{
    struct flock range
    {
    };
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = start;
    range.l_len = length;
    return ::fcntl(fd, F_OFD_SETLK, &range) == 0 || (errno != EAGAIN && errno != EACCES && errno != EINTR);
}

// Tries take(&failure) until it succeeds, within the bounded time a save
// waits for other programs' locks and leases together with the time it
// has waited before (*waited_ms, which grows by this wait; EWOULDBLOCK
// then). A try fails with failure 0 while another program holds the file
// (*met becomes true), with an error number when it cannot succeed.
template <typename Take>
bool wait_to_take(const Take &take, qint64 *waited_ms, bool *met, int *error)
{
    QElapsedTimer waited;
    waited.start();
    const qint64 before = *waited_ms;
    unsigned long pause_ms = 1;
    for (;;) {
        int failure = 0;
        const bool taken = take(&failure);
        *waited_ms = before + waited.elapsed();
        if (taken)
            return true;
        if (failure != 0) {
            *error = failure;
            return false;
        }
        *met = true;
        if (*waited_ms >= k_lock_wait_ms) {
            *error = EWOULDBLOCK;
            return false;
        }
        QThread::msleep(pause_ms);
        pause_ms = qMin<unsigned long>(pause_ms * 2, 50);
    }
}

// Takes the file for this saver alone: a flock of *holder and a write lock
// of the whole open file fd. Savers in place take turns, so that two of
// them leave one whole file; a lock that another program keeps (a flock
// or a record lock) is waited for (wait_to_take). *holder may be a
// descriptor of the file that only reads; where the file system grants
// its exclusive flock only to one that writes (NFS), fd takes it and
// becomes *holder.
bool lock_for_writing(int *holder, int fd, qint64 *waited_ms, bool *met, int *error)
{
    bool flocked = false;
    return wait_to_take(
        [&](int *failure) {
            if (!flocked) {
                flocked = ::flock(*holder, LOCK_EX | LOCK_NB) == 0;
                if (!flocked && errno == EBADF && *holder != fd) {
                    *holder = fd;
                    flocked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
                }
                if (!flocked) {
                    if (errno != EWOULDBLOCK && errno != EINTR)
                        *failure = errno;
                    return false;
                }
            }
            return lock_range(fd, F_WRLCK, 0, 0);
        },
        waited_ms, met, error);
}

// Opens the regular file at name for writing without waiting for a reader
// (a pipe put there meanwhile is told by its status). A lease that another
// program holds on the file makes the open fail at once while the holder
// is asked to let go: it is tried again as a lock is (wait_to_take), then
// refused as a lock (EWOULDBLOCK). The file is opened to be read as well
// where the user may read it: the save's write lock of it can then become
// a read lock in one step (see alone_at_the_end).
int open_for_writing(const QByteArray &name, qint64 *waited_ms, bool *met, int *error)
{
    int fd = -1;
    const bool opened = wait_to_take(
        [&](int *failure) {
            fd = open_file(name, O_RDWR | O_NONBLOCK);
            if (fd < 0 && errno == EACCES)
                fd = open_file(name, O_WRONLY | O_NONBLOCK);
            if (fd < 0 && errno != EWOULDBLOCK)
                *failure = errno;
            return fd >= 0;
        },
        waited_ms, met, error);
    return opened ? fd : -1;
}

// Writes the bytes over the open file, locked for writing, which must still
// be the file that the name stands for: one that lost its name (moved away
// or deleted, a folder or another file in its place) would take the bytes
// where nobody sees them.
SOutcome write_in_place(const QByteArray &name, int fd, const SSaver &saver, const QByteArray &bytes)
{
    int error = 0;
    struct stat now
    {
    };
    if (::fstat(fd, &now) != 0)
        return failed(Result::CannotWrite, errno);
    struct stat named
    {
    };
    if (now.st_nlink == 0 || ::stat(name.constData(), &named) != 0)
        return failed(Result::CannotReplace, ENOENT);
    if (SQvFileIdentity::of(named) != SQvFileIdentity::of(now))
        return failed(Result::CannotReplace, EEXIST);
    // What the write may take from the file's mode and attributes is given
    // back after it, whether it fails or not.
    // A file whose set-ID bits or capability this user could not give back
    // is not written at all.
    SWriteTaken before;
    if (!write_taken_of(fd, &before, &error))
        return failed(Result::CannotReplace, error);
    if (!can_give_back(saver, before, &error))
        return failed(Result::CannotWrite, error);
    // A write that fails leaves the file its old length (make_room may have
    // grown it already) and gives back what it took; where that cannot be
    // given back, its error is told. Bytes it overwrote before it failed
    // stay (the old ones are kept nowhere), as do blocks it gave holes of a
    // sparse file.
    const auto undo = [&](int failure, bool touched) {
        cut_back(fd, now.st_size);
        int given = 0;
        if (!give_back(fd, saver, before, &given))
            return failed(Result::CannotWrite, given);
        return failed_in_place(failure, touched);
    };
    if (!make_room(fd, now.st_size, bytes.size(), &error))
        return undo(error, false);
    qint64 written = 0;
    if (!write_all(fd, bytes, &error, &written))
        return undo(error, written > 0);
    int cut = -1;
    do {
        cut = ::ftruncate(fd, off_t(bytes.size()));
    } while (cut != 0 && errno == EINTR);
    // A length that cannot be set (a flag another program gave meanwhile)
    // fails the save with the new bytes in the file, what the write took
    // given back as after any failed write.
    if (cut != 0) {
        error = errno;
        int given = 0;
        return failed(Result::CannotWrite, give_back(fd, saver, before, &given) ? error : given);
    }
    // Written whole: a mode bit or attribute that cannot be given back fails
    // the save, with the new bytes in the file.
    if (!give_back(fd, saver, before, &error) || !sync_file(fd, &error))
        return failed(Result::CannotWrite, error);
    SOutcome saved;
    saved.file = SQvFileIdentity::of_descriptor(fd);
    return saved;
}

// A descriptor that only reads the file a save writes: kept open for the
// whole save (closing a descriptor of the file lets go every record lock
// this process holds on it, as the save's own close does at its end). It
// holds the save's flock of the file (see lock_for_writing), and its read
// lock after the descriptor that writes is let go (see alone_at_the_end).
struct SReadOpen
{
    int fd = -1;
    SReadOpen() = default;
    SReadOpen(const SReadOpen &) = delete;
    SReadOpen &operator=(const SReadOpen &) = delete;
    ~SReadOpen()
    {
        if (fd >= 0)
            close_file(fd);
    }
};

// Whether a program (another one, or this one elsewhere) has the file at
// name open for writing, told by a read lease on a descriptor of the save's
// own that only reads (*reading): a lease on one that writes would be
// refused by any other open, a reader's too. Asked before the save opens
// the file for writing itself (that open would refuse the lease as well);
// *file tells which file was asked about. A lease another program holds on
// the file (the open is refused while its holder is asked to let go) is
// met (*met).
EQvFileOpens writers_of(const QByteArray &name, SReadOpen *reading, SQvFileIdentity *file, bool *met)
{
    reading->fd = open_file(name, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (reading->fd < 0) {
        if (errno == EWOULDBLOCK)
            *met = true;
        return EQvFileOpens::Unknown;
    }
    *file = SQvFileIdentity::of_descriptor(reading->fd);
    return qv_other_file_opens(reading->fd);
}

// Whether the file may be replaced now that its copy is whole: whether no
// program has opened it for writing since writers_of asked (one that did
// may wait for the save's lock to write it then), asked again the same
// way, just before the copy takes the name. The save's own descriptor
// that writes (*fd) would count, so the save's hold on the file goes to
// the one that only reads (reading, which holds the flock already) first:
// the write lock of the whole file becomes a read lock (which keeps every
// writer's lock out as well), the reader takes one too, and the writer is
// closed (*fd becomes -1); a writer that cannot read takes no read lock,
// and the file is not replaced then. A program that opens the file for
// writing after this answer and before the rename that follows still
// writes into a file without a name: that instant, from the lease let go
// to the rename, is as short as the system makes it (it has no rename
// that asks).
// Nor may the file have changed in what a save keeps and its copy took
// when it was written (old, kept): a second name given meanwhile would keep
// the old bytes, a mode, owner, group, extended attribute or flag would be
// undone. Where that cannot be told, the file counts as changed.
bool alone_at_the_end(int *fd, int reading, const struct stat &old, const SKept &kept)
{
    const bool held = lock_range(*fd, F_RDLCK, 0, 0) && lock_range(reading, F_RDLCK, 0, 0);
    close_file(*fd);
    *fd = -1;
    if (!held || qv_other_file_opens(reading) != EQvFileOpens::None)
        return false;
    struct stat now
    {
    };
    SKept given;
    int ignored = 0;
    return ::fstat(reading, &now) == 0 && now.st_nlink == old.st_nlink && now.st_mode == old.st_mode
           && now.st_uid == old.st_uid && now.st_gid == old.st_gid && kept_of(reading, &given, &ignored)
           && given == kept;
}

// Takes the file back for writing in place after alone_at_the_end let the
// save's descriptor that writes go: a new one (by name: it must reach the
// file that the reader holds, old), and the record lock moved from the
// reader's read lock to a write lock of the new one without an instant in
// which the whole file is free of them, so that a writer that waits for
// the whole file stays behind the save. The first byte moves first, then
// the rest: a lock of a part that leaves out the first byte may come in
// between, as it may before a save in place; the save waits for it, within
// its one bounded wait (wait_to_take). The flock stays with the reader.
int take_back_for_writing(const QByteArray &name, int reading, const struct stat &old, qint64 *waited_ms, bool *met,
                          int *error)
{
    const int fd = open_for_writing(name, waited_ms, met, error);
    if (fd < 0)
        return -1;
    struct stat now
    {
    };
    const bool known = ::fstat(fd, &now) == 0;
    *error = !known ? errno : EEXIST;
    // The reader lets go of the file's first length bytes (0: all of it),
    // and the writer takes them.
    const auto move = [&](off_t length) {
        lock_range(reading, F_UNLCK, 0, length);
        return wait_to_take([&](int *) { return lock_range(fd, F_WRLCK, 0, length); }, waited_ms, met, error);
    };
    if (!known || SQvFileIdentity::of(now) != SQvFileIdentity::of(old) || !move(1) || !move(0)) {
        close_file(fd);
        return -1;
    }
    return fd;
}

SOutcome save(const QString &path, const QByteArray &bytes)
{
    const QByteArray given = QFile::encodeName(path);
    if (given.isEmpty())
        return failed(Result::CannotReplace, ENOENT);

    // A file that another program makes at the name while its first copy is
    // written is saved as one that was there (in turn, or in place); a
    // symbolic link made there is followed as one that was there.
    QByteArray name;
    int error = 0;
    struct stat old
    {
    };
    for (int tries = 0;; ++tries) {
        name = given;
        if (!follow_links(name, &error))
            return failed(Result::CannotReplace, error);
        if (::stat(name.constData(), &old) == 0)
            break;
        if (errno != ENOENT)
            return failed(Result::CannotReplace, errno);
        bool taken = false;
        const SOutcome outcome = write_new(name, bytes, &taken);
        if (!taken || tries >= 100)
            return outcome;
    }
    if (!S_ISREG(old.st_mode))
        return failed(Result::CannotReplace, S_ISDIR(old.st_mode) ? EISDIR : EINVAL);
    const SSaver saver = SSaver::of_this_process();

    // Only a file this user may write is saved; the file stays open for a
    // save in place. What was opened is what the name stood for when it was
    // looked at (a regular file): its owner, mode and names count.
    // A lease and a lock share one bounded wait. Every save takes the file
    // for itself first, whichever way it writes: a replacing copy would
    // leave another program's lock, and that program's later writes, on a
    // file without a name. A file that another program held so (a lock or
    // a lease met, however briefly) is one that program keeps open to
    // write it again: it is written in place, so that the program's later
    // writes land in the file the name shows.
    qint64 waited_ms = 0;
    const auto refused = [&error] {
        return failed(error == EWOULDBLOCK ? Result::CannotWrite : Result::CannotReplace, error);
    };
    for (int tries = 0;; ++tries) {
        bool met = false;
        SReadOpen reading;
        SQvFileIdentity asked;
        const EQvFileOpens writers = writers_of(name, &reading, &asked, &met);
        int fd = open_for_writing(name, &waited_ms, &met, &error);
        if (fd < 0)
            return refused();
        const bool known = ::fstat(fd, &old) == 0;
        if (!known || !S_ISREG(old.st_mode)) {
            const int failure = known ? EINVAL : errno;
            close_file(fd);
            return failed(Result::CannotReplace, failure);
        }
        // The reader of the file holds the flock where it reads this file.
        int holder = reading.fd >= 0 && asked == SQvFileIdentity::of(old) ? reading.fd : fd;
        if (!lock_for_writing(&holder, fd, &waited_ms, &met, &error)) {
            close_file(fd);
            return refused();
        }
        // Another saver may have put a new file in the name's place while
        // this one waited: that file is the one to take in turn (within the
        // same wait). A save in place tells a lost name itself.
        struct stat named
        {
        };
        const bool replaced = ::stat(name.constData(), &named) == 0 && S_ISREG(named.st_mode)
                              && SQvFileIdentity::of(named) != SQvFileIdentity::of(old);
        if (replaced && old.st_nlink <= 1 && tries < 100 && waited_ms < k_lock_wait_ms) {
            close_file(fd);
            continue;
        }
        // A lock is held only while its program writes: one that keeps the
        // file open between its writes is told by its open for writing
        // (writers_of, before the copy is written and again before it takes
        // the name; where that cannot be told, or was asked of another
        // file, the file is written in place too: a save that loses another
        // program's later writes cannot be undone, one in place only lacks
        // the old bytes after a crash in its middle). A program that only
        // reads the file keeps reading the file it opened, whole.
        SOutcome outcome;
        bool replaceable = old.st_nlink == 1 && !replaced && !met && writers == EQvFileOpens::None
                           && holder == reading.fd;
        if (replaceable) {
            QByteArray copy;
            SKept kept;
            outcome = write_copy(name, &old, fd, saver, bytes, &copy, &kept, &replaceable);
            if (replaceable && outcome.result == Result::Saved) {
                if (alone_at_the_end(&fd, reading.fd, old, kept)) {
                    outcome = put_copy(copy, name, outcome, &replaceable);
                } else {
                    ::unlink(copy.constData());
                    replaceable = false;
                }
            }
        }
        if (!replaceable && fd < 0) {
            fd = take_back_for_writing(name, reading.fd, old, &waited_ms, &met, &error);
            if (fd < 0)
                return refused();
        }
        if (!replaceable)
            outcome = write_in_place(name, fd, saver, bytes);
        if (fd >= 0)
            close_file(fd);
        return outcome;
    }
}

}  // namespace

EQvWholeFileResult qv_write_whole_file(const QString &path, const QByteArray &bytes, int *error,
                                       SQvFileIdentity *saved)
{
    // A save past the file-size limit fails; it does not end the program.
    qv_set_up_process();
    const SOutcome outcome = save(path, bytes);
    if (error != nullptr)
        *error = outcome.result == Result::Saved ? 0 : outcome.error;
    if (saved != nullptr)
        *saved = outcome.file;
    return outcome.result;
}

bool qv_save_whole_file(const QString &path, const QByteArray &bytes, bool *opened)
{
    const EQvWholeFileResult result = qv_write_whole_file(path, bytes);
    if (opened != nullptr)
        *opened = result != EQvWholeFileResult::CannotReplace;
    return result == EQvWholeFileResult::Saved;
}

QString qv_whole_file_write_text(const QString &path, int error)
{
    const QString reason = error == EWOULDBLOCK ? QStringLiteral("another program keeps the file locked")
                                                : qt_error_string(error);
    return QStringLiteral("Cannot write %1: %2.").arg(path, reason);
}
