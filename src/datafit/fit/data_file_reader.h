#ifndef QV_DATAFIT_FIT_DATA_FILE_READER_H
#define QV_DATAFIT_FIT_DATA_FILE_READER_H

#include "datafit/fit/import_result.h"

#include <QByteArray>
#include <QString>

class QFutureInterfaceBase;

// The outcome of reading one data file: the log line to report (empty when
// there is none), its level (0 information, 1 warning, 2 error) and, on
// success, the table.
struct SQvImportOutcome
{
    bool ok = false;
    QString message;
    int level = 0;
    SQvImportResult result;
};

// Reads measurement tables for the data page. Pure code: no widgets, no
// state, safe on any thread (the import tasks call it from the pool).
//
// Text files, in UTF-8 (with or without its byte order mark) or in UTF-16
// or UTF-32 with its byte order mark, hold one record per line,
// "X:Y0 Y1 ...", lines ending with LF, CR or CR LF (CRs in a row before an
// LF are one line end): X and the Y values are decimal numbers, the
// Y values are separated by white space, and the first line fixes their
// number. A value that is not a finite number refuses the line.
// Spreadsheets give their first worksheet's used range (sheets of other
// kinds before it, charts and dialogs, are passed over), every cell a plain
// decimal number, column 0 X and column j the data line j - 1.
//
// A text file that cannot be read gives "Open the file %0 error". A
// spreadsheet that cannot be read gives "Failed to get active workbook" (no
// workbook: not a spreadsheet, unreadable, damaged or protected), "Failed
// to get the first worksheet" (a workbook without one) or "Failed to obtain
// the content of the entire worksheet" (a worksheet damaged). A table
// beyond the bounds of import_limits.h says which bound and how far it
// goes: "The data table is too large: an import takes at most 8388608
// values." (a text file adds " LINE:" and the lines read before), or "The
// data file %1 is too large: an import reads at most 256 MB of its table."
// A number cell formatted as a date or a time reads as its date or time,
// which is no plain number.
//
// A read whose import is given up meanwhile (`stop`, see
// qv_import_stopped) ends soon after with an outcome of no table and no
// message.
class CQvDataFileReader
{
public:
    static SQvImportOutcome read_txt_file(const QString &path, const QFutureInterfaceBase *stop = nullptr);
    // The same for the file's bytes; `path` only fills the messages.
    static SQvImportOutcome read_txt_data(const QByteArray &content, const QString &path,
                                          const QFutureInterfaceBase *stop = nullptr);
    static SQvImportOutcome read_sheet_file(const QString &path, const QFutureInterfaceBase *stop = nullptr);
    // The same for the file's bytes; `path` only fills the messages.
    static SQvImportOutcome read_sheet_data(const QByteArray &content, const QString &path,
                                            const QFutureInterfaceBase *stop = nullptr);

    // True when the whole line is an accepted record of a text data file.
    static bool is_record_line(const QString &line);
    // True when a spreadsheet cell's text is a plain decimal number.
    static bool is_number_cell(const QString &text);
};

#endif
