#ifndef QV_CORE_FILE_IDENTITY_H
#define QV_CORE_FILE_IDENTITY_H

#include <QByteArray>
#include <QString>

#include <sys/stat.h>
#include <sys/types.h>

// Which file a name stood for when it was looked at: the device and inode
// of a file as the system tells files apart, whatever path names it. A
// file system gives the number of a file that is gone to the next new file
// (most do so at once): where it tells when a file was made, that time
// tells the two apart, so that an identity kept for a while does not stand
// for a newer file.
struct SQvFileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    bool known = false;
    // When the file was made, where the file system tells it.
    qint64 born_s = 0;
    quint32 born_ns = 0;
    bool born_known = false;

    // Device and inode alone: for a file that is open meanwhile (its number
    // is not given to another) or looked at again at once.
    static SQvFileIdentity of(const struct stat &status)
    {
        SQvFileIdentity identity;
        identity.device = status.st_dev;
        identity.inode = status.st_ino;
        identity.known = true;
        return identity;
    }
    // The file an open descriptor reaches, with its birth; unknown when it
    // cannot be told.
    static SQvFileIdentity of_descriptor(int fd);
    // The file a path names now (links followed), with its birth; unknown
    // when none does.
    static SQvFileIdentity of_path(const QString &path);

    bool operator==(const SQvFileIdentity &other) const
    {
        return known && other.known && device == other.device && inode == other.inode
               && (!born_known || !other.born_known || (born_s == other.born_s && born_ns == other.born_ns));
    }
    bool operator!=(const SQvFileIdentity &other) const { return !(*this == other); }
};

// How a file that this program made, and writes again by its name, could
// be opened for appending.
enum class EQvMadeFileOpen {
    Opened,
    // No file has the name (its folder may be gone too).
    Gone,
    // Something else has the name: another file, a folder, a link, a pipe
    // or a device. It is not opened (a pipe without a reader would hold
    // the writer up for ever, a device could act on the opening).
    Taken,
    // The file is there but could not be opened (errno in *error).
    Failed,
};

// Opens the regular file at name, which must be the file made (not
// through a link), for appending without waiting: *fd gets the descriptor
// (close-on-exec) when Opened. read_too: opened for reading as well where
// the file's mode lets this user.
EQvMadeFileOpen qv_open_made_file(const QByteArray &name, const SQvFileIdentity &made, bool read_too, int *fd,
                                  int *error);

#endif
