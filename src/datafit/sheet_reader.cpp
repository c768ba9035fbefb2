/*
 * Reads the first sheet of a spreadsheet file into a flat list of text cells and the range they
 * span. read_first_sheet looks at the leading bytes and hands the path to read_xlsx, which streams
 * XML entries out of a zip archive, or to read_xls, which asks freexl cell by cell. Both reset the
 * caller's sheet, append cells with zero-based positions and finish in settle_range, which orders
 * the cells and derives the range. Shared strings must be loaded before an xlsx worksheet, whose
 * cells may refer to them by index. A reader that fails returns false with a message in
 * error_text.
 */
#include "datafit/sheet_reader.h"
#include "datafit/number_text.h"

#include <QFile>
#include <QHash>
#include <QVariant>
#include <QXmlStreamReader>

#include <algorithm>
#include <freexl.h>
#include <limits>
#include <quazip.h>
#include <quazipfile.h>

namespace {

// The largest sheet either format can describe.
constexpr qint32 k_max_rows = 1048576;
constexpr qint32 k_max_columns = 16384;

// Opens one entry of the archive for streaming; the name is compared
// without regard to case, as spreadsheet writers differ in it.
bool open_entry(QuaZip *zip, QuaZipFile *file, const QString &name)
{
    // The file object opens whichever entry is current in its archive, so the entry has to be
    // selected before the open below.
    if (!zip->setCurrentFile(name, QuaZip::csInsensitive))
        return false;
    file->setZip(zip);
    return file->open(QIODevice::ReadOnly);
}

// Resolves a relationship target of the workbook to an archive path.
QString resolve_target(const QString &target)
{
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    QString path = QStringLiteral("xl/") + target;
    // Collapse "dir/../" pieces, which some writers use.
    QStringList parts;
    // For "../xl/worksheets/sheet1.xml" the pieces are xl, .., xl, worksheets and sheet1.xml; the
    // ".." drops the first xl and "xl/worksheets/sheet1.xml" remains. A ".." with nothing left to
    // drop is ignored.
    for (const QString &part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            parts.isEmpty() ? void() : parts.removeLast();
        else if (part != QLatin1String("."))
            parts.append(part);
    }
    return parts.join(QLatin1Char('/'));
}

// The archive path of the first worksheet: the first <sheet> of the
// workbook, through its relationship; the usual name when either part is
// missing.
QString first_sheet_path(QuaZip *zip)
{
    QString rel_id;
    {
        // The inner block closes the workbook entry before the relationships are opened, as the
        // archive reads one entry at a time.
        QuaZipFile file;
        if (open_entry(zip, &file, QStringLiteral("xl/workbook.xml"))) {
            QXmlStreamReader xml(&file);
            while (!xml.atEnd() && rel_id.isEmpty()) {
                if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("sheet")) {
                    for (const QXmlStreamAttribute &attr : xml.attributes()) {
                        // name() leaves out the namespace prefix, so "r:id" matches whatever its
                        // prefix is, while "sheetId" does not.
                        if (attr.name() == QLatin1String("id"))
                            rel_id = attr.value().toString();
                    }
                    // A first sheet without an id ends the search; going on would pick up the id
                    // of a later sheet.
                    if (rel_id.isEmpty())
                        break;
                }
            }
        }
    }
    if (!rel_id.isEmpty()) {
        QuaZipFile file;
        if (open_entry(zip, &file, QStringLiteral("xl/_rels/workbook.xml.rels"))) {
            QXmlStreamReader xml(&file);
            while (!xml.atEnd()) {
                if (xml.readNext() == QXmlStreamReader::StartElement
                    && xml.name() == QLatin1String("Relationship")
                    && xml.attributes().value(QLatin1String("Id")) == rel_id) {
                    return resolve_target(xml.attributes().value(QLatin1String("Target")).toString());
                }
            }
        }
    }
    return QStringLiteral("xl/worksheets/sheet1.xml");
}

// Reads the text of the current <si> or <is> element: the <t> of a plain
// string, or all <t> runs of a rich one (phonetic runs left out).
QString read_string_item(QXmlStreamReader &xml)
{
    QString text;
    // Counts the open elements, beginning with the item the caller has just entered, so the loop
    // ends once that item's end tag is consumed.
    int depth = 1;
    int phonetic_depth = 0;
    while (depth > 0 && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (xml.name() == QLatin1String("rPh"))
                phonetic_depth = depth;
            else if (xml.name() == QLatin1String("t") && phonetic_depth == 0) {
                // readElementText also consumes the end tag, so no EndElement arrives to undo the
                // increment above; the decrement does it instead.
                text += xml.readElementText();
                --depth;
            }
            break;
        case QXmlStreamReader::EndElement:
            if (depth == phonetic_depth)
                phonetic_depth = 0;
            --depth;
            break;
        default:
            break;
        }
    }
    return text;
}

bool read_shared_strings(QuaZip *zip, QStringList *strings, QString *error_text)
{
    QuaZipFile file;
    if (!open_entry(zip, &file, QStringLiteral("xl/sharedStrings.xml")))
        return true;  // a workbook without texts has no such part
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        // An item with empty text is appended too: cells refer to strings by position, and a
        // skipped item would shift those after it.
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si"))
            strings->append(read_string_item(xml));
    }
    if (xml.hasError()) {
        *error_text = QStringLiteral("broken shared strings: ") + xml.errorString();
        return false;
    }
    return true;
}

// Turns "A1:C5" into the zero-based corners (0, 0) and (4, 2); a single reference gives both
// corners the same cell. Reversed corners are refused, so sizes computed from a good range are at
// least 1. On failure some outputs may already be written, so callers must go by the result.
bool parse_range(const QString &ref, qint32 *r0, qint32 *c0, qint32 *r1, qint32 *c1)
{
    const QStringList ends = ref.split(QLatin1Char(':'));
    if (ends.size() > 2)
        return false;
    if (!CQvSheetReader::parse_cell_ref(ends.first(), r0, c0))
        return false;
    if (ends.size() == 1) {
        *r1 = *r0;
        *c1 = *c0;
        return true;
    }
    return CQvSheetReader::parse_cell_ref(ends.last(), r1, c1) && *r1 >= *r0 && *c1 >= *c0;
}

// Fixes the used range: the sheet's own dimension joined with the bounding
// box of the cells that hold a value.
void settle_range(CQvSheetReader::SSheet *sheet, bool has_dimension, qint32 r0, qint32 c0, qint32 r1, qint32 c1)
{
    auto &cells = sheet->cells;
    const bool sorted = std::is_sorted(cells.begin(), cells.end(), [](const auto &a, const auto &b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    if (!sorted) {
        // Stable, so that cells given the same position twice keep the order in which they were
        // read.
        std::stable_sort(cells.begin(), cells.end(), [](const auto &a, const auto &b) {
            return a.row != b.row ? a.row < b.row : a.column < b.column;
        });
    }
    if (!cells.isEmpty()) {
        qint32 br0 = cells.first().row, br1 = cells.last().row;
        qint32 bc0 = std::numeric_limits<qint32>::max(), bc1 = -1;
        for (const auto &cell : cells) {
            bc0 = std::min(bc0, cell.column);
            bc1 = std::max(bc1, cell.column);
        }
        if (has_dimension) {
            // A declared A1:B2 with a value in D5 (row 4, column 3) grows to rows 0 to 4 and
            // columns 0 to 3, which makes 5 rows and 4 columns. A declared range wider than the
            // cells is kept.
            r0 = std::min(r0, br0);
            c0 = std::min(c0, bc0);
            r1 = std::max(r1, br1);
            c1 = std::max(c1, bc1);
        } else {
            r0 = br0;
            c0 = bc0;
            r1 = br1;
            c1 = bc1;
        }
        has_dimension = true;
    }
    if (!has_dimension) {
        // Without cells or a usable dimension the range is empty, shown by zero counts.
        sheet->first_row = sheet->first_column = sheet->row_count = sheet->column_count = 0;
        return;
    }
    sheet->first_row = r0;
    sheet->first_column = c0;
    sheet->row_count = r1 - r0 + 1;
    sheet->column_count = c1 - c0 + 1;
}

// Chooses the text by the cell's type attribute. Only a shared string index that is not a number
// or lies outside the list clears ok; a number that does not parse is kept as written, and a
// boolean other than 1 reads as false.
QString cell_text(const QString &type, const QString &value, const QString &inline_text, const QStringList &shared,
                  bool *ok)
{
    *ok = true;
    if (type == QLatin1String("s")) {
        bool index_ok = false;
        const int index = value.trimmed().toInt(&index_ok);
        if (!index_ok || index < 0 || index >= shared.size()) {
            *ok = false;
            return QString();
        }
        return shared.at(index);
    }
    if (type == QLatin1String("inlineStr"))
        return inline_text;
    if (type == QLatin1String("str") || type == QLatin1String("e") || type == QLatin1String("d"))
        return value;
    if (type == QLatin1String("b"))
        return value.trimmed() == QLatin1String("1") ? QStringLiteral("true") : QStringLiteral("false");
    // A number (type "n" or none).
    if (value.isEmpty())
        return QString();
    bool number_ok = false;
    const double number = value.trimmed().toDouble(&number_ok);
    return number_ok ? CQvSheetReader::number_text(number) : value;
}

}  // namespace

QString CQvSheetReader::number_text(double value)
{
    return plain_number_text(value);
}

// Accepts a whole reference with optional $ marks. For "$AB$7" the letters give 1, then 1 * 26 + 2
// = 28, so the result is column 27 and row 6. The outputs are written only on success.
bool CQvSheetReader::parse_cell_ref(const QString &ref, qint32 *row, qint32 *column)
{
    int i = 0;
    const int n = ref.size();
    qint64 col = 0;
    while (i < n && ref.at(i) == QLatin1Char('$'))
        ++i;
    const int letters_start = i;
    while (i < n && ref.at(i).isLetter() && ref.at(i).unicode() < 128) {
        col = col * 26 + (ref.at(i).toUpper().unicode() - 'A' + 1);
        // Checked after each letter, so a long run of letters cannot overflow. XFD comes to
        // exactly 16384 and passes; XFE does not.
        if (col > k_max_columns)
            return false;
        ++i;
    }
    if (i == letters_start)
        return false;
    if (i < n && ref.at(i) == QLatin1Char('$'))
        ++i;
    const int digits_start = i;
    qint64 r = 0;
    while (i < n && ref.at(i).isDigit() && ref.at(i).unicode() < 128) {
        r = r * 10 + (ref.at(i).unicode() - '0');
        if (r > k_max_rows)
            return false;
        ++i;
    }
    if (i != n || i == digits_start || r == 0)
        return false;
    *row = static_cast<qint32>(r - 1);
    *column = static_cast<qint32>(col - 1);
    return true;
}

bool CQvSheetReader::read_xlsx(const QString &path, SSheet *sheet, QString *error_text)
{
    *sheet = SSheet();
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip)) {
        *error_text = QStringLiteral("not a readable zip archive");
        return false;
    }
    QStringList shared;
    if (!read_shared_strings(&zip, &shared, error_text))
        return false;

    QuaZipFile file;
    // The path is found before the worksheet is opened, because the search opens other entries of
    // the same archive.
    const QString sheet_path = first_sheet_path(&zip);
    if (!open_entry(&zip, &file, sheet_path)) {
        *error_text = QStringLiteral("no first worksheet");
        return false;
    }

    QXmlStreamReader xml(&file);
    bool has_dimension = false;
    qint32 r0 = 0, c0 = 0, r1 = 0, c1 = 0;
    qint32 row = -1;
    qint32 next_column = 0;
    bool saw_worksheet = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto name = xml.name();
        if (name == QLatin1String("worksheet")) {
            saw_worksheet = true;
        } else if (name == QLatin1String("dimension")) {
            // An unusable dimension is no error: the range then comes from the cells alone, and
            // any corner values already written are ignored.
            has_dimension = parse_range(xml.attributes().value(QLatin1String("ref")).toString(), &r0, &c0, &r1, &c1);
        } else if (name == QLatin1String("row")) {
            const QStringRef r = xml.attributes().value(QLatin1String("r"));
            bool ok = false;
            const int number = r.toInt(&ok);
            if (!r.isEmpty() && (!ok || number < 1 || number > k_max_rows)) {
                *error_text = QStringLiteral("bad row number");
                return false;
            }
            // A row without a number follows the previous one: after number 5, stored as 4, it
            // becomes 5. The start value of -1 makes a first such row 0.
            row = r.isEmpty() ? row + 1 : number - 1;
            if (row >= k_max_rows) {
                *error_text = QStringLiteral("too many rows");
                return false;
            }
            next_column = 0;
        } else if (name == QLatin1String("c")) {
            if (row < 0)
                row = 0;
            SCell cell;
            // When present, the reference sets both the row and the column of the cell, and the
            // enclosing row's number is not consulted.
            const QStringRef ref = xml.attributes().value(QLatin1String("r"));
            if (ref.isEmpty()) {
                cell.row = row;
                cell.column = next_column;
                if (cell.column >= k_max_columns) {
                    *error_text = QStringLiteral("too many columns");
                    return false;
                }
            } else if (!parse_cell_ref(ref.toString(), &cell.row, &cell.column)) {
                *error_text = QStringLiteral("bad cell reference");
                return false;
            }
            // Advanced before the value is looked at, so a blank formatted cell still takes up its
            // column. After C1, a cell without a reference lands in column 3.
            next_column = cell.column + 1;
            const QString type = xml.attributes().value(QLatin1String("t")).toString();
            QString value;
            QString inline_text;
            bool has_value = false;
            int depth = 1;
            while (depth > 0 && !xml.atEnd()) {
                const auto token = xml.readNext();
                if (token == QXmlStreamReader::StartElement) {
                    if (xml.name() == QLatin1String("v")) {
                        // This call and read_string_item both consume the end tag of their
                        // element, so depth stays unchanged in these branches; other children are
                        // counted until they close.
                        value = xml.readElementText();
                        has_value = true;
                    } else if (xml.name() == QLatin1String("is")) {
                        inline_text = read_string_item(xml);
                        has_value = true;
                    } else {
                        ++depth;
                    }
                } else if (token == QXmlStreamReader::EndElement) {
                    --depth;
                }
            }
            if (!has_value)
                continue;  // a formatted cell without a value
            bool ok = true;
            cell.text = cell_text(type, value, inline_text, shared, &ok);
            if (!ok) {
                *error_text = QStringLiteral("bad shared string index");
                return false;
            }
            sheet->cells.append(cell);
        }
    }
    // atEnd also becomes true on an error, so a truncated entry leaves the loop like a finished
    // one and is told apart here. The flag refuses well-formed XML that holds no worksheet.
    if (xml.hasError() || !saw_worksheet) {
        *error_text = QStringLiteral("broken worksheet");
        return false;
    }
    settle_range(sheet, has_dimension, r0, c0, r1, c1);
    return true;
}

bool CQvSheetReader::read_xls(const QString &path, SSheet *sheet, QString *error_text)
{
    *sheet = SSheet();
    const void *handle = nullptr;
    const QByteArray name = QFile::encodeName(path);
    if (freexl_open(name.constData(), &handle) != FREEXL_OK) {
        if (handle)
            freexl_close(handle);
        *error_text = QStringLiteral("not a readable workbook");
        return false;
    }
    // From here on the handle is closed on every return, so the checks below can leave without
    // cleaning up. A failed open has already returned above.
    struct SCloser
    {
        const void *handle;
        ~SCloser() { freexl_close(handle); }
    } closer{handle};

    unsigned int info = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED) {
        *error_text = QStringLiteral("the workbook is protected by a password");
        return false;
    }
    unsigned int sheets = 0;
    // Selecting the sheet must come before the dimension and cell calls, which work on the active
    // worksheet.
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0
        || freexl_select_active_worksheet(handle, 0) != FREEXL_OK) {
        *error_text = QStringLiteral("no first worksheet");
        return false;
    }
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK) {
        *error_text = QStringLiteral("no first worksheet");
        return false;
    }
    rows = std::min<unsigned int>(rows, k_max_rows);
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue value;
            if (freexl_get_cell_value(handle, r, c, &value) != FREEXL_OK)
                continue;
            SCell cell;
            cell.row = static_cast<qint32>(r);
            cell.column = c;
            switch (value.type) {
            case FREEXL_CELL_INT:
                cell.text = number_text(value.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                cell.text = number_text(value.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                cell.text = value.value.text_value ? QString::fromUtf8(value.value.text_value) : QString();
                break;
            // The continue belongs to the column loop, so the append after the switch is skipped.
            default:
                continue;  // empty
            }
            sheet->cells.append(cell);
        }
    }
    // No dimension is passed, so the four zeros go unused and the range is the bounding box of the
    // cells found, without empty rows or columns around them.
    settle_range(sheet, false, 0, 0, 0, 0);
    return true;
}

bool CQvSheetReader::read_first_sheet(const QString &path, SSheet *sheet, QString *error_text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *sheet = SSheet();
        *error_text = QStringLiteral("cannot open the file");
        return false;
    }
    // The content decides the format, not the file name's extension. A file shorter than eight
    // bytes just yields fewer, and the file is closed before a reader opens the path again.
    const QByteArray magic = file.read(8);
    file.close();
    if (magic.startsWith("PK\x03\x04"))
        return read_xlsx(path, sheet, error_text);
    if (magic == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
        return read_xls(path, sheet, error_text);
    *sheet = SSheet();
    *error_text = QStringLiteral("not a spreadsheet file");
    return false;
}
