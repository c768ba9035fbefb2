#ifndef QV_DATAFIT_FIT_IMPORT_LIMITS_H
#define QV_DATAFIT_FIT_IMPORT_LIMITS_H

#include <QFutureInterface>
#include <QtGlobal>

// Bounds on what the import readers take from a data file, so that no file
// can make an import exhaust the program's memory. A table beyond the
// values or bytes an import takes is refused with the bound; one beyond the
// spreadsheet formats' own limits (cell text, rows, columns, a run between
// two tags) is damaged. Each lies far above what a measurement table needs.
struct SQvImportLimits
{
    // Values of one table: the X and Y values of a text file, the cells of
    // a worksheet that hold a value.
    static constexpr qint64 max_cells = 8 * 1024 * 1024;
    // Bytes of a text data file, which is read whole.
    static constexpr int max_text_bytes = 256 * 1024 * 1024;
    // Characters of one worksheet cell's text (the spreadsheet formats'
    // own limit).
    static constexpr int max_cell_text = 32767;
    // Uncompressed bytes of one part of an .xlsx archive.
    static constexpr qint64 max_part_bytes = 256 * 1024 * 1024;
    // Characters between two tags of an .xlsx part: a text or a tag longer
    // than this cannot belong to a cell of a readable worksheet.
    static constexpr int max_xml_run = 1024 * 1024;
    // Bytes of an .xls file, which is read whole.
    static constexpr qint64 max_xls_bytes = 256 * 1024 * 1024;
};

// Whether the import a read belongs to was given up (its page closed): the
// readers look at it between pieces of their work, as often as keeps a
// close of the window within a fraction of a second, and then end without
// a table. No flag (null) is never given up.
inline bool qv_import_stopped(const QFutureInterfaceBase *stop)
{
    return stop != nullptr && stop->isCanceled();
}

#endif
