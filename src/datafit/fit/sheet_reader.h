#ifndef QV_DATAFIT_FIT_SHEET_READER_H
#define QV_DATAFIT_FIT_SHEET_READER_H

#include <QByteArray>
#include <QString>
#include <QVector>

class QFutureInterfaceBase;
class QIODevice;

// Reads the first worksheet of a spreadsheet file (.xlsx or .xls) straight
// from the file: no spreadsheet application is needed. The result is the
// worksheet's used range as a sparse list of cells, each with the text form
// of its value (numbers as the shortest text that reads back the same value,
// texts as they stand).
//
// The readers trust nothing in the file: a damaged or hostile file is
// refused with a reason, never read past its bytes, and the memory an
// import takes stays within the bounds of import_limits.h.
class CQvSheetReader
{
public:
    struct SCell
    {
        qint32 row = 0;     // absolute, counted from 0
        qint32 column = 0;  // absolute, counted from 0
        QString text;
    };

    struct SSheet
    {
        // The used range: its first row and column and its size.
        qint32 first_row = 0;
        qint32 first_column = 0;
        qint32 row_count = 0;
        qint32 column_count = 0;
        // The cells that hold a value, sorted by row, then column, one per
        // position. Cells of the used range that are missing here are empty.
        QVector<SCell> cells;
    };

    // Where a read stopped: the file is no workbook that can be opened, the
    // workbook has no first worksheet, or that worksheet's content cannot
    // be read (damaged); or the table is beyond the bounds of
    // import_limits.h: more values than an import takes, or more bytes than
    // it reads (an .xls file, an .xlsx worksheet or its texts unpacked); or
    // the import was given up meanwhile (`stop`, see qv_import_stopped); or
    // the file was not read whole (cut, grown or written while it was read,
    // or a read failed: the reason is the message that says so).
    enum class EFailure { Workbook, FirstSheet, Content, TooManyValues, TooManyBytes, Stopped, NotWhole };

    // How a number format shows its number: as itself, or as a date, a time
    // of day or both.
    enum class EDateForm : quint8 { None, Date, Time, DateTime };

    // Reads the file; the format is chosen by its content (a zip archive is
    // taken as .xlsx, an OLE2 compound file as .xls). Returns false with a
    // reason in error_text, and where it stopped in *failure when given,
    // when the file is not a readable spreadsheet.
    static bool read_first_sheet(const QString &path, SSheet *sheet, QString *error_text, EFailure *failure = nullptr,
                                 const QFutureInterfaceBase *stop = nullptr);
    // The same for the bytes of a file.
    static bool read_first_sheet_bytes(const QByteArray &bytes, SSheet *sheet, QString *error_text,
                                       EFailure *failure = nullptr, const QFutureInterfaceBase *stop = nullptr);

    // An .xlsx archive from a device (opened for reading if it is not).
    static bool read_xlsx(QIODevice *device, SSheet *sheet, QString *error_text, EFailure *failure = nullptr,
                          const QFutureInterfaceBase *stop = nullptr);

    // The form of a number format: a built-in one by its number when `code`
    // is empty, else the format code ("yyyy-mm-dd", "h:mm AM/PM", "0.00").
    static EDateForm date_form(int id, const QString &code);
    // The text a cell of that form shows for its number (days since the
    // workbook's first day, the fraction the time of day): "2024-01-02",
    // "12:30:00", "2024-01-02 12:30:00"; "#######" for a number outside the
    // dates a spreadsheet shows.
    static QString date_text(double serial, bool date1904, EDateForm form);

    // Parses an A1-style cell reference ("C12" -> row 11, column 2).
    static bool parse_cell_ref(const QString &ref, qint32 *row, qint32 *column);

    // The text form of a numeric cell value: plain fixed notation, the
    // fewest digits that read back as the same value (plain_number_text).
    static QString number_text(double value);

    // Sorts the cells, keeps the last of several at one position, and sets
    // the used range: the sheet's own record of it (when it has one) joined
    // with the bounding box of the cells.
    static void settle_used_range(SSheet *sheet, bool has_dimension, qint32 r0, qint32 c0, qint32 r1, qint32 c1);
};

#endif
