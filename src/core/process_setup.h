#ifndef QV_CORE_PROCESS_SETUP_H
#define QV_CORE_PROCESS_SETUP_H

// What a process that writes files through the core needs of the system.
//
// A write past the process's file-size limit (ulimit -f) raises SIGXFSZ,
// whose default ends the process. The core's writers (whole files, the
// log, record files) handle the failed write (EFBIG) themselves: this
// catches the signal with a handler that does nothing, so that the write
// fails instead. A handler that the program set itself, or an ignored
// signal, is left as it is; a program started from here gets the default
// back (a handler, unlike an ignored signal, does not pass to it).
//
// SIGIO is caught the same way: it is how the system asks a lease holder
// to let go, and the core's file gates take leases for an instant to learn
// whether a file is open elsewhere (core/file_opens.h).
//
// Called at the start of main and by every core writer before it writes
// (the log writer, whole-file saves, record appenders) and before every
// lease the core takes, so that every program that links the core gets
// it, whatever it runs first.
void qv_set_up_process();

#endif
