#ifndef QV_CORE_REGULAR_FILE_H
#define QV_CORE_REGULAR_FILE_H

class QFile;

// Opens the file named by file.fileName() for reading when it is a regular
// file (also at the end of links), without waiting: a pipe would hold the
// caller until something writes it, and a device could give bytes without
// end. False, with nothing open, for anything else or a file that cannot
// be read.
bool qv_open_regular_file(QFile &file);

#endif
