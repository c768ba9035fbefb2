#ifndef QV_DATAFIT_FIT_XLS_READER_H
#define QV_DATAFIT_FIT_XLS_READER_H

#include "datafit/fit/sheet_reader.h"

#include <QByteArray>
#include <QString>

// Reads the cell values of the first worksheet of an .xls workbook (BIFF8,
// or BIFF5 in its "Book" stream) from the bytes of the file: the compound
// file's workbook stream, the globals (sheet list, shared strings, code
// page, password protection) and the worksheet's cell records (numbers,
// RK and MULRK numbers, labels, shared-string labels, formulas with a
// cached number, text, boolean or error, booleans and errors). Every
// record length, offset and index is checked against the bytes, every loop
// ends with the bytes, and the memory used is bounded by the size of the
// file; a damaged file only gives false. Pure code: no state, any thread.
class CQvXlsReader
{
public:
    // Numbers in cells formatted as dates or times (by the workbook's
    // cell formats, XF and FORMAT records) get the text of the date or
    // time. `failure`, when given, says where a failed read stopped; the
    // read ends (EFailure::Stopped) once `stop` is given up.
    static bool read_first_sheet(const QByteArray &bytes, CQvSheetReader::SSheet *sheet, QString *error_text,
                                 CQvSheetReader::EFailure *failure = nullptr,
                                 const QFutureInterfaceBase *stop = nullptr);
};

#endif
