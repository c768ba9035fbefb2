#ifndef QV_CORE_FILE_OPENS_H
#define QV_CORE_FILE_OPENS_H

// Whether a file is open elsewhere, as the system's leases tell it. A
// lease of the kind asked for is taken on the caller's descriptor and let
// go at once; the system refuses it while a conflicting open exists. A
// program that opens the file in that moment is asked to wait an instant;
// the signal that tells the lease holder so is caught (qv_set_up_process).
enum class EQvFileOpens {
    // No other open of the kind asked for.
    None,
    // One at least: of another program, or of this one.
    Some,
    // Cannot be told: a lease needs the file's owner (or the right to
    // lease any file), and a file system that keeps leases.
    Unknown,
};

// For a descriptor open for reading only: whether any descriptor (also
// one of this process, also the one a shared mapping keeps) has the file
// open for writing. For a descriptor open for writing: whether any other
// descriptor has the file open at all.
EQvFileOpens qv_other_file_opens(int fd);

#endif
