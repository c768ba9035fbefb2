#ifndef QV_CORE_WHOLE_FILE_H
#define QV_CORE_WHOLE_FILE_H

#include "core/file_identity.h"

#include <QByteArray>
#include <QString>

// Files that are written whole (configuration texts, containers, generated
// sources): the file at path becomes exactly bytes, or keeps the bytes it
// had. A save changes the file's bytes and nothing else: its owner, group,
// mode, extended attributes (its POSIX access list among them) and flags
// (chattr: no dump, no access times and the like) stay (but for one limit:
// an attribute that the user may not list, of the trusted kind, which only
// an administrator (CAP_SYS_ADMIN) sees, is lost where a new copy replaces
// the file),
// every hard-linked name sees the new bytes, and a symbolic link stays a
// link whose target gets the bytes. What the system takes away from a file
// that is written (set-ID bits, capabilities) is given back after the
// bytes, and only that: a change of mode or attributes another program
// makes while the bytes are written stays. A save in place by a user who
// could not give it back (a capability without CAP_SETFCAP; a set-ID bit
// the write takes from a file of another owner, or set-group-ID of a group
// the user is not in) is refused before the first byte (CannotWrite,
// EPERM); one that still cannot give it back fails (CannotWrite, EPERM),
// with the new bytes written, or, where the write failed, with that
// error number instead of the write's; also one whose length cannot be set
// after its bytes (made append-only meanwhile), with what the write took
// given back where it can be.
//
// In a user namespace other than the system's first (a rootless container)
// the user's capabilities act only on a file whose owner and group the
// namespace maps, a write takes set-ID bits whatever the user holds, and a
// capability the user gives a file becomes one of the namespace: a file
// with a capability is refused there (EPERM), and one whose owner or group
// the namespace does not map (or shows as the overflow id, 65534: a mapped
// one of that number cannot be told from it) is not replaced by a new copy,
// which would take another, but written in place. A process that cannot
// tell its namespace (no /proc) counts as one in a namespace that maps no
// id.
//
// A file that does not exist yet, or that has one name and whose owner,
// group, mode, extended attributes and flags a new file can take, is written to a
// new file beside it that then takes its place: a crash in the middle
// leaves the old file. A file that cannot be replaced so (a folder the user
// may not change, more than one name, another user's file that this user
// may write, an attribute or flag the user may not set, a disk without room for a
// second copy, a lock or lease of another program that the save met: that
// program keeps the file open to write it again; a file open elsewhere for
// writing, also one opened so while the new file is written, or where the
// system cannot tell that: a program that locks the file only while it
// writes keeps it open between its writes) is written
// in place (a program that only reads the file keeps reading the old one,
// whole), after the room for what it grows by has been made sure of: a
// full disk keeps the old bytes then too, as far as the file system
// allows. Two programs that save one file at once leave one of the two
// files whole.
//
// Only a file the user may write is saved: a file whose mode or owner
// forbids the writing is refused, as opening it for writing would be.
//
// A save in place writes only while the name still stands for the file it
// opened: a file that lost its name meanwhile (moved away or deleted, a
// folder or another file in its place, also after a replacing copy could
// not take the name) is not written (CannotReplace). Every save of a file
// that exists, in place or by a new file, waits for a lock that another
// program keeps on the file (flock, or a record lock of any part of it,
// fcntl, also of an open file) or a lease it holds (fcntl F_SETLEASE,
// broken by an open for writing) 5 seconds at most in all, then refuses
// (CannotWrite, EWOULDBLOCK). A write past the process's file-size
// limit fails (CannotWrite, EFBIG); it does not end the program.

enum class EQvWholeFileResult {
    Saved,
    // The file can be neither written nor replaced (no such folder, a
    // folder or a device in its place, no access to the file, a read-only
    // file system). Nothing has changed.
    CannotReplace,
    // The file was reached, but its bytes could not all be written (no
    // room, the file-size limit, an input or output error, another
    // program's lock). It keeps its old bytes and length, except the bytes
    // a write in place overwrote before it failed.
    CannotWrite,
};

// Saves bytes as the file at path (a local path); error, when given, gets
// the system's error number of a failure (0 on success); saved, when given,
// the file that holds the bytes (unknown on a failure).
EQvWholeFileResult qv_write_whole_file(const QString &path, const QByteArray &bytes, int *error = nullptr,
                                       SQvFileIdentity *saved = nullptr);

// The same as a yes or no; opened, when given, tells whether the file could
// be reached for writing at all: a failure after that is one of the write
// (no room).
bool qv_save_whole_file(const QString &path, const QByteArray &bytes, bool *opened = nullptr);

// What a save path says when the bytes could not be written (CannotWrite),
// with the system's words for the error number: "Cannot write %1: %2." (for
// a lock that another program kept: "another program keeps the file
// locked"). A
// file that cannot be replaced (CannotReplace) is told by the save path's
// own text for a file that cannot be opened for writing.
QString qv_whole_file_write_text(const QString &path, int error);

#endif
