#ifndef QV_CORE_REGULAR_FILE_H
#define QV_CORE_REGULAR_FILE_H

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>

class QFile;

// The one way in for a file that the engineer names: a file picked in a
// dialog, typed in a field or listed in a layout is opened only as a
// regular file (also at the end of its links), and without waiting for
// anything but another program that writes it (below). A named pipe would
// hold the caller until another program opens its other end, a device
// could give bytes without end or act on being opened, a folder or a
// socket has no bytes to read: these are refused at once.
//
// A read takes the file only while no other program writes it: while it
// reads, it holds a shared lock of the kinds that writers take (flock, and
// a read lock of the whole open file, which meets record locks), and no
// descriptor may have the file open for writing (a write through a shared
// mapping moves none of the file's times, so nothing else would tell it).
// A writer's lock or open, and a lease that another program holds on the
// file (the open is refused while the holder is asked to let go), are
// waited for 5 seconds at most in all, then the file is refused
// (CannotOpen, EWOULDBLOCK). A program that opened the file for writing
// while it was read (a save of this program waits for the reader's lock)
// is waited for in the same way, and the file read again after it. Where the system cannot tell the opens (a file of another
// user, a file system without leases: see core/file_opens.h), a read is
// checked by the file's size and times and by the locks only.

// How the read of a whole file ended.
enum class EQvFileRead {
    Read,
    // No file has the name.
    Missing,
    // A folder, a named pipe, a device or a socket: refused, nothing read.
    NotRegular,
    // The file is there but could not be opened (no access, a lease that
    // another program holds, ...) or is held by a writer (EWOULDBLOCK):
    // the system's error number tells.
    CannotOpen,
    // The file holds more than the reader takes: nothing is read.
    TooLarge,
    // The file was not read whole: it was cut or grew while it was read,
    // or a read failed.
    NotWhole,
    // The reader gave the read up between two pieces: nothing is kept.
    Stopped,
};

// What a read that failed met.
struct SQvFileReadFailure
{
    EQvFileRead result = EQvFileRead::Read;
    // The system's error number (CannotOpen, and a NotWhole of a failed
    // read; 0 otherwise).
    int error = 0;
    // TooLarge: the size met and the bound.
    qint64 size = 0;
    qint64 limit = 0;
};

// The most that any reader takes in one piece of memory.
constexpr qint64 g_file_read_max_bytes = qint64(1) << 30;
// The largest text file that the engineer names (register pairs, scripts,
// words) that is read: far beyond any chip's registers or script.
constexpr qint64 g_text_file_max_bytes = qint64(64) << 20;

// Reads the regular file at path whole into *bytes, at most limit bytes
// (g_file_read_max_bytes at most): Read, or why not, with *bytes left as
// it was. failure, when given, gets the details.
EQvFileRead qv_read_regular_file(const QString &path, qint64 limit, QByteArray *bytes,
                                 SQvFileReadFailure *failure = nullptr);

// A reader's message for a read that failed: the reader's own text for a
// file that cannot be opened at all (missing, no regular file, no access),
// and for a file too large or not read whole a text that says so:
//   "File %1 is too large: %2 bytes, at most %3 bytes are read."
//   "File %1 changed while it was read: it was not read whole."
// A file held by another program (CannotOpen, EWOULDBLOCK) is said too:
//   "File %1 is held by another program that may be writing it: it was not read."
QString qv_file_read_text(const QString &path, const SQvFileReadFailure &failure, const QString &cannot_open_text);

// Opens the file named by file.fileName() for reading when it is a regular
// file, as qv_read_regular_file does, for a reader that takes the file in
// pieces. False, with nothing open, for anything else or a file that
// cannot be opened; failure, when given, tells which. A reader that gives
// the read up (`stopped`, when given, says so) ends a wait for another
// program's lease at once: Stopped.
bool qv_open_regular_file(QFile &file, SQvFileReadFailure *failure = nullptr,
                          const std::function<bool()> &stopped = std::function<bool()>());

// Reads a file that qv_open_regular_file opened whole, from its start, as
// qv_read_regular_file does: for a reader that also asks the open file
// something (which file it is).
EQvFileRead qv_read_open_file(QFile &file, qint64 limit, QByteArray *bytes, SQvFileReadFailure *failure = nullptr);

// The same read in pieces of at most `piece` bytes, with a look at
// `stopped` before each: for a reader that a stop must reach while a large
// file is read, or while another program holds the file (the wait for it
// ends at once). Stopped, with *bytes left as it was, when it says so.
EQvFileRead qv_read_open_file_in_pieces(QFile &file, qint64 limit, qint64 piece, const std::function<bool()> &stopped,
                                        QByteArray *bytes, SQvFileReadFailure *failure = nullptr);

// For a reader that takes a file qv_open_regular_file opened in its own
// way, in pieces (seeking in it, through a library): runs `read`, then
// checks that the file is still the one it was when `read` began, whole:
// the same file, of the same size, not written meanwhile. Read when it is;
// NotWhole otherwise, and whatever `read` made of the bytes is not to be
// used; a file that a writer holds is waited for before `read` runs, then
// refused without running it (CannotOpen, EWOULDBLOCK: also when a program
// opened it for writing while `read` ran and has it open still), or at once, without running it,
// when `stopped` (when given) tells that the reader gave the read up
// (Stopped). A failed read is the reader's own to report.
EQvFileRead qv_read_open_file_by(QFile &file, const std::function<void()> &read, SQvFileReadFailure *failure = nullptr,
                                 const std::function<bool()> &stopped = std::function<bool()>());

#endif
