#include "datafit/fit/sheet_reader.h"
#include "datafit/fit/number_text.h"

#include "datafit/fit/import_limits.h"
#include "datafit/fit/xls_reader.h"
#include "core/regular_file.h"

#include <QBuffer>
#include <QDate>
#include <QFile>
#include <QHash>
#include <QPair>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <quazip.h>
#include <quazipfile.h>
#include <unzip.h>

namespace {

// The largest sheet either format can describe.
constexpr qint32 k_max_rows = 1048576;
constexpr qint32 k_max_columns = 16384;

constexpr int k_read_chunk = 64 * 1024;
// Bytes of an .xls file read between two looks at the stop flag.
constexpr qint64 k_file_piece = 8 * 1024 * 1024;

// XML tokens read between two looks at the stop flag.
constexpr quint32 k_tokens_per_look = 4096;
// Bytes of an unpacked part looked through between two looks at it.
constexpr qint64 k_run_look = 4 * 1024 * 1024;

enum class EPart { read, missing, broken, too_large };

// Reads one entry of the archive whole, its name compared without regard to
// case (spreadsheet writers differ in it). An entry larger than the limit is
// too large; a read error, a size other than the recorded one or a checksum
// mismatch makes it broken. A read given up (`stop`) ends as broken.
EPart read_part(QuaZip *zip, const QString &name, QByteArray *bytes, const QFutureInterfaceBase *stop)
{
    bytes->clear();
    if (!zip->setCurrentFile(name, QuaZip::csInsensitive))
        return EPart::missing;
    QuaZipFileInfo64 info;
    if (!zip->getCurrentFileInfo(&info))
        return EPart::broken;
    if (info.uncompressedSize > static_cast<quint64>(SQvImportLimits::max_part_bytes))
        return EPart::too_large;
    QuaZipFile file(zip);
    if (!file.open(QIODevice::ReadOnly))
        return EPart::broken;
    bytes->reserve(static_cast<int>(std::min<quint64>(info.uncompressedSize, 16 * 1024 * 1024)));
    QByteArray chunk(k_read_chunk, Qt::Uninitialized);
    bool ok = true;
    bool too_large = false;
    while (ok && !qv_import_stopped(stop)) {
        const qint64 n = file.read(chunk.data(), chunk.size());
        if (n == 0)
            break;
        too_large = n > 0 && bytes->size() + n > SQvImportLimits::max_part_bytes;
        ok = n > 0 && !too_large;
        if (ok)
            bytes->append(chunk.constData(), static_cast<int>(n));
    }
    file.close();
    if (!ok || qv_import_stopped(stop) || file.getZipError() != UNZ_OK
        || static_cast<quint64>(bytes->size()) != info.uncompressedSize) {
        bytes->clear();
        return too_large ? EPart::too_large : EPart::broken;
    }
    return EPart::read;
}

// True when no run of the text between two "<" is longer than the limit:
// then no token the XML reader builds (a text, a tag with its attributes)
// can be longer either. False too once the read is given up (`stop`,
// looked at every k_run_look bytes).
bool xml_runs_bounded(const QByteArray &xml, const QFutureInterfaceBase *stop)
{
    const char *p = xml.constData();
    const char *const end = p + xml.size();
    const char *look = p;
    while (p < end) {
        if (p >= look) {
            if (qv_import_stopped(stop))
                return false;
            look = p + k_run_look;
        }
        const void *found = std::memchr(p, '<', static_cast<size_t>(end - p));
        const char *next = found ? static_cast<const char *>(found) : end;
        if (next - p > SQvImportLimits::max_xml_run)
            return false;
        p = next + 1;
    }
    return true;
}

// A part read and checked, ready for the XML reader; false when it is
// missing (with *missing set), larger than an import reads (with
// *too_large set, when given) or unusable.
bool load_xml_part(QuaZip *zip, const QString &name, QByteArray *bytes, bool *missing, bool *too_large = nullptr,
                   const QFutureInterfaceBase *stop = nullptr)
{
    const EPart state = read_part(zip, name, bytes, stop);
    *missing = state == EPart::missing;
    if (too_large != nullptr)
        *too_large = state == EPart::too_large;
    return state == EPart::read && xml_runs_bounded(*bytes, stop);
}

// Resolves a relationship target of the workbook to an archive path.
QString resolve_target(const QString &target)
{
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    QString path = QStringLiteral("xl/") + target;
    // Collapse "dir/../" pieces, which some writers use.
    QStringList parts;
    for (const QString &part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            parts.isEmpty() ? void() : parts.removeLast();
        else if (part != QLatin1String("."))
            parts.append(part);
    }
    return parts.join(QLatin1Char('/'));
}

// The reader of one XML part. It looks at the stop flag every
// k_tokens_per_look tokens, of whatever kind (elements of any name, their
// ends, texts, comments): a sheet may hold tens of millions of elements
// that are no value. A read given up ends as an error of the reader.
//
// The reader takes the part from a device over its bytes, which it decodes
// a block at a time as it goes: given the bytes at once, it decodes them
// all before its first token (seconds for a part of a few hundred MB, with
// no look at the stop flag).
struct SPartXml
{
    SPartXml(const QByteArray &bytes, const QFutureInterfaceBase *stop_flag) : stop(stop_flag)
    {
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        xml.setDevice(&buffer);
    }

    bool going() const { return !xml.atEnd() && !xml.hasError(); }

    QXmlStreamReader::TokenType next()
    {
        if (tokens++ % k_tokens_per_look == 0 && qv_import_stopped(stop)) {
            xml.raiseError(QStringLiteral("stopped"));
            return QXmlStreamReader::Invalid;
        }
        return xml.readNext();
    }

    QBuffer buffer;
    QXmlStreamReader xml;
    const QFutureInterfaceBase *stop;
    quint32 tokens = 0;
};

// What the workbook part says: the archive path of the first worksheet
// (the first <sheet> whose relationship is of the worksheet type: a chart
// sheet, a dialog sheet or a macro sheet before it is passed over; the
// usual name when either part is missing, or the first <sheet> not passed
// over names no relationship that is there), whether the workbook part is
// there at all, whether it lists sheets that are all of other types, and
// whether its dates count from 1904. False when a part that is there
// cannot be read.
struct SWorkbook
{
    QString sheet_path = QStringLiteral("xl/worksheets/sheet1.xml");
    bool present = false;
    bool no_worksheet = false;
    bool date1904 = false;
};

// True when a relationship type names a worksheet: its last word, in the
// types of either form of the format ("http://.../relationships/worksheet").
bool is_worksheet_type(const QStringRef &type)
{
    const int slash = type.lastIndexOf(QLatin1Char('/'));
    return type.mid(slash + 1) == QLatin1String("worksheet");
}

bool read_workbook(QuaZip *zip, SWorkbook *workbook, const QFutureInterfaceBase *stop)
{
    QByteArray bytes;
    bool missing = false;
    QStringList rel_ids;  // of each <sheet>, in tab order; empty for none
    if (load_xml_part(zip, QStringLiteral("xl/workbook.xml"), &bytes, &missing, nullptr, stop)) {
        workbook->present = true;
        SPartXml part(bytes, stop);
        const QXmlStreamReader &xml = part.xml;
        while (part.going()) {
            if (part.next() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("workbookPr")) {
                const QStringRef value = xml.attributes().value(QLatin1String("date1904"));
                workbook->date1904 = value == QLatin1String("1") || value == QLatin1String("true");
            } else if (xml.name() == QLatin1String("sheet")) {
                QString rel_id;
                for (const QXmlStreamAttribute &attr : xml.attributes()) {
                    if (attr.name() == QLatin1String("id"))
                        rel_id = attr.value().toString();
                }
                rel_ids.append(rel_id);
            }
        }
    } else if (!missing) {
        return false;
    }
    if (rel_ids.isEmpty() || rel_ids.first().isEmpty())
        return true;
    if (!load_xml_part(zip, QStringLiteral("xl/_rels/workbook.xml.rels"), &bytes, &missing, nullptr, stop))
        return missing;
    // Each relationship the sheets name: whether it is a worksheet, and
    // its target.
    const QSet<QString> wanted(rel_ids.cbegin(), rel_ids.cend());
    QHash<QString, QPair<bool, QString>> relations;
    SPartXml part(bytes, stop);
    const QXmlStreamReader &xml = part.xml;
    while (part.going()) {
        if (part.next() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("Relationship"))
            continue;
        const QString id = xml.attributes().value(QLatin1String("Id")).toString();
        if (wanted.contains(id) && !relations.contains(id)) {
            relations.insert(id, qMakePair(is_worksheet_type(xml.attributes().value(QLatin1String("Type"))),
                                           xml.attributes().value(QLatin1String("Target")).toString()));
        }
    }
    for (const QString &rel_id : qAsConst(rel_ids)) {
        const auto relation = relations.constFind(rel_id);
        if (rel_id.isEmpty() || relation == relations.cend())
            return true;
        if (relation->first) {
            workbook->sheet_path = resolve_target(relation->second);
            return true;
        }
    }
    workbook->no_worksheet = true;
    return true;
}

// The form of each cell format (<xf> of <cellXfs>, in order) of the styles
// part; none when the part is missing. False when it is there but cannot
// be read.
bool read_cell_formats(QuaZip *zip, QVector<CQvSheetReader::EDateForm> *forms, const QFutureInterfaceBase *stop)
{
    QByteArray bytes;
    bool missing = false;
    if (!load_xml_part(zip, QStringLiteral("xl/styles.xml"), &bytes, &missing, nullptr, stop))
        return missing;
    QHash<int, QString> codes;  // the workbook's own number formats
    SPartXml part(bytes, stop);
    const QXmlStreamReader &xml = part.xml;
    bool in_cell_formats = false;
    while (part.going()) {
        const QXmlStreamReader::TokenType token = part.next();
        if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("cellXfs")) {
            in_cell_formats = false;
        } else if (token == QXmlStreamReader::StartElement) {
            const auto name = xml.name();
            if (name == QLatin1String("numFmt")) {
                const int id = xml.attributes().value(QLatin1String("numFmtId")).toInt();
                codes.insert(id, xml.attributes().value(QLatin1String("formatCode")).toString());
            } else if (name == QLatin1String("cellXfs")) {
                in_cell_formats = true;
            } else if (name == QLatin1String("xf") && in_cell_formats) {
                const int id = xml.attributes().value(QLatin1String("numFmtId")).toInt();
                forms->append(CQvSheetReader::date_form(id, codes.value(id)));
            }
        }
    }
    return !xml.hasError();
}

// Appends an element's text to `text`, refusing a cell text beyond the
// limit (the reader then stops with an error).
void append_text(QXmlStreamReader &xml, QString *text)
{
    const QString part = xml.readElementText();
    if (text->size() + part.size() > SQvImportLimits::max_cell_text) {
        xml.raiseError(QStringLiteral("cell text too long"));
        return;
    }
    text->append(part);
}

// Reads the text of the current <si> or <is> element: the <t> of a plain
// string, or all <t> runs of a rich one (phonetic runs left out).
QString read_string_item(SPartXml &part)
{
    QXmlStreamReader &xml = part.xml;
    QString text;
    int depth = 1;
    int phonetic_depth = 0;
    while (depth > 0 && part.going()) {
        switch (part.next()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (xml.name() == QLatin1String("rPh"))
                phonetic_depth = depth;
            else if (xml.name() == QLatin1String("t") && phonetic_depth == 0) {
                append_text(xml, &text);
                --depth;
            }
            break;
        case QXmlStreamReader::EndElement:
            if (depth == phonetic_depth)
                phonetic_depth = 0;
            --depth;
            break;
        default: break;
        }
    }
    return text;
}

// The shared strings with the given indices (sorted, each once), in that
// order; the others are read past without being kept.
bool read_shared_strings(QuaZip *zip, const QVector<int> &wanted, QVector<QString> *texts, QString *error_text,
                         bool *too_large, const QFutureInterfaceBase *stop)
{
    QByteArray bytes;
    bool missing = false;
    if (!load_xml_part(zip, QStringLiteral("xl/sharedStrings.xml"), &bytes, &missing, too_large, stop)) {
        *error_text = missing ? QStringLiteral("no shared strings")
                      : *too_large ? QStringLiteral("shared strings too large")
                                   : QStringLiteral("broken shared strings");
        return false;
    }
    texts->resize(wanted.size());
    SPartXml part(bytes, stop);
    const QXmlStreamReader &xml = part.xml;
    int index = 0;
    int next = 0;
    while (part.going() && next < wanted.size()) {
        if (part.next() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si")) {
            const QString text = read_string_item(part);
            if (index == wanted.at(next))
                (*texts)[next++] = text;
            ++index;
        }
    }
    if (xml.hasError()) {
        *error_text = QStringLiteral("broken shared strings: ") + xml.errorString();
        return false;
    }
    if (next < wanted.size()) {
        *error_text = QStringLiteral("bad shared string index");
        return false;
    }
    return true;
}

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

QString cell_text(const QString &type, const QString &value, const QString &inline_text)
{
    if (type == QLatin1String("inlineStr"))
        return inline_text;
    if (type == QLatin1String("str") || type == QLatin1String("e") || type == QLatin1String("d"))
        return value;
    if (type == QLatin1String("b"))
        return value.trimmed() == QLatin1String("1") ? QStringLiteral("true") : QStringLiteral("false");
    // A number (type "n" or none).
    if (value.isEmpty())
        return QString();
    // A number too small to tell from 0 ("5E-331") reads as 0, as it does
    // in a text file and in a typed cell.
    bool number_ok = false;
    const double number = finite_number(value.trimmed(), &number_ok);
    return number_ok ? CQvSheetReader::number_text(number) : value;
}

// The sheet's own record of its used range.
struct SDimension
{
    bool known = false;
    qint32 r0 = 0;
    qint32 c0 = 0;
    qint32 r1 = 0;
    qint32 c1 = 0;
};

// The worksheet's cells, in file order. Cells of a shared string get their
// index in `shared` (cell position, string index) and their text later.
bool read_worksheet(const QByteArray &bytes, const QVector<CQvSheetReader::EDateForm> &forms, bool date1904,
                    CQvSheetReader::SSheet *sheet, SDimension *dimension, QVector<QPair<int, int>> *shared,
                    QString *error_text, bool *too_many, const QFutureInterfaceBase *stop)
{
    using SCell = CQvSheetReader::SCell;
    SPartXml part(bytes, stop);
    QXmlStreamReader &xml = part.xml;
    qint32 row = -1;
    qint32 next_column = 0;
    bool saw_worksheet = false;
    auto refuse = [&](const QString &reason) {
        *error_text = reason;
        return false;
    };
    while (part.going()) {
        if (part.next() != QXmlStreamReader::StartElement)
            continue;
        const auto name = xml.name();
        if (name == QLatin1String("worksheet")) {
            saw_worksheet = true;
        } else if (name == QLatin1String("dimension")) {
            dimension->known = parse_range(xml.attributes().value(QLatin1String("ref")).toString(), &dimension->r0,
                                           &dimension->c0, &dimension->r1, &dimension->c1);
        } else if (name == QLatin1String("row")) {
            const QStringRef r = xml.attributes().value(QLatin1String("r"));
            bool ok = false;
            const int number = r.toInt(&ok);
            if (!r.isEmpty() && (!ok || number < 1 || number > k_max_rows))
                return refuse(QStringLiteral("bad row number"));
            row = r.isEmpty() ? row + 1 : number - 1;
            if (row >= k_max_rows)
                return refuse(QStringLiteral("too many rows"));
            next_column = 0;
        } else if (name == QLatin1String("c")) {
            if (row < 0)
                row = 0;
            SCell cell;
            const QStringRef ref = xml.attributes().value(QLatin1String("r"));
            if (ref.isEmpty()) {
                cell.row = row;
                cell.column = next_column;
                if (cell.column >= k_max_columns)
                    return refuse(QStringLiteral("too many columns"));
            } else if (!CQvSheetReader::parse_cell_ref(ref.toString(), &cell.row, &cell.column)) {
                return refuse(QStringLiteral("bad cell reference"));
            }
            next_column = cell.column + 1;
            const QString type = xml.attributes().value(QLatin1String("t")).toString();
            const int style = xml.attributes().value(QLatin1String("s")).toInt();
            QString value;
            QString inline_text;
            bool has_value = false;
            int depth = 1;
            while (depth > 0 && part.going()) {
                const auto token = part.next();
                if (token == QXmlStreamReader::StartElement) {
                    if (xml.name() == QLatin1String("v")) {
                        value.clear();
                        append_text(xml, &value);
                        has_value = true;
                    } else if (xml.name() == QLatin1String("is")) {
                        inline_text = read_string_item(part);
                        has_value = true;
                    } else {
                        ++depth;
                    }
                } else if (token == QXmlStreamReader::EndElement) {
                    --depth;
                }
            }
            if (!has_value || xml.hasError())
                continue;  // a formatted cell without a value, or the loop ends on the error
            if (sheet->cells.size() >= SQvImportLimits::max_cells) {
                *too_many = true;
                return refuse(QStringLiteral("too many cells"));
            }
            if (type == QLatin1String("s")) {
                bool index_ok = false;
                const int index = value.trimmed().toInt(&index_ok);
                if (!index_ok || index < 0)
                    return refuse(QStringLiteral("bad shared string index"));
                shared->append({sheet->cells.size(), index});
            } else {
                cell.text = cell_text(type, value, inline_text);
                // A number shown as a date or a time is no plain number.
                const CQvSheetReader::EDateForm form = forms.value(style, CQvSheetReader::EDateForm::None);
                bool number_ok = false;
                const double number = finite_number(value.trimmed(), &number_ok);
                if (form != CQvSheetReader::EDateForm::None && number_ok
                    && (type.isEmpty() || type == QLatin1String("n")))
                    cell.text = CQvSheetReader::date_text(number, date1904, form);
            }
            sheet->cells.append(cell);
        }
    }
    if (xml.hasError() || !saw_worksheet)
        return refuse(QStringLiteral("broken worksheet"));
    return true;
}

}  // namespace

QString CQvSheetReader::number_text(double value)
{
    return plain_number_text(value);
}

CQvSheetReader::EDateForm CQvSheetReader::date_form(int id, const QString &code)
{
    if (code.isEmpty()) {
        // The built-in formats of dates and times (those between 27 and 81
        // are the East Asian and Thai ones).
        if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) || (id >= 50 && id <= 58)
            || (id >= 71 && id <= 81))
            return EDateForm::Date;
        if ((id >= 18 && id <= 21) || (id >= 32 && id <= 33) || (id >= 45 && id <= 47))
            return EDateForm::Time;
        if (id == 22)
            return EDateForm::DateTime;
        return EDateForm::None;
    }
    // Texts in quotes, escaped and padding characters and bracketed parts
    // (colours, conditions, currencies) show no date; [h], [m] and [s] are
    // elapsed times. "General" is no date either.
    bool date = false;
    bool time = false;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i).toLower();
        if (c == QLatin1Char('"')) {
            const int end = code.indexOf(QLatin1Char('"'), i + 1);
            i = end < 0 ? code.size() : end;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            ++i;
        } else if (c == QLatin1Char('[')) {
            const int end = code.indexOf(QLatin1Char(']'), i + 1);
            const QString inside = code.mid(i + 1, (end < 0 ? code.size() : end) - i - 1).toLower();
            if (!inside.isEmpty() && inside.count(inside.at(0)) == inside.size()
                && QStringLiteral("hms").contains(inside.at(0)))
                time = true;
            i = end < 0 ? code.size() : end;
        } else if (code.midRef(i, 7).compare(QLatin1String("general"), Qt::CaseInsensitive) == 0) {
            i += 6;
        } else if (c == QLatin1Char('d') || c == QLatin1Char('y') || c == QLatin1Char('m')) {
            date = true;  // a month, or minutes: a date or time either way
        } else if (c == QLatin1Char('h') || c == QLatin1Char('s')) {
            time = true;
        }
    }
    if (date && time)
        return EDateForm::DateTime;
    return date ? EDateForm::Date : time ? EDateForm::Time : EDateForm::None;
}

QString CQvSheetReader::date_text(double serial, bool date1904, EDateForm form)
{
    // The last day spreadsheets show is 9999-12-31.
    if (!(serial >= 0 && serial < 2958466))
        return QStringLiteral("#######");
    qint64 day = static_cast<qint64>(std::floor(serial));
    int seconds = static_cast<int>(std::lround((serial - static_cast<double>(day)) * 86400.0));
    if (seconds >= 86400) {
        ++day;
        seconds -= 86400;
    }
    const QString time = QStringLiteral("%1:%2:%3")
                             .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                             .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                             .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    if (form == EDateForm::Time)
        return time;
    QString date;
    if (date1904) {
        date = QDate(1904, 1, 1).addDays(day).toString(Qt::ISODate);
    } else if (day == 60) {
        date = QStringLiteral("1900-02-29");  // the day that the 1900 system counts and the calendar has not
    } else {
        date = QDate(1899, 12, day < 60 ? 31 : 30).addDays(day).toString(Qt::ISODate);
    }
    return (form == EDateForm::DateTime || seconds != 0) ? date + QLatin1Char(' ') + time : date;
}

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

void CQvSheetReader::settle_used_range(SSheet *sheet, bool has_dimension, qint32 r0, qint32 c0, qint32 r1, qint32 c1)
{
    auto &cells = sheet->cells;
    const auto before = [](const SCell &a, const SCell &b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    };
    if (!std::is_sorted(cells.begin(), cells.end(), before))
        std::stable_sort(cells.begin(), cells.end(), before);
    // Of several values at one position the last one counts.
    int kept = 0;
    for (int i = 0; i < cells.size(); ++i) {
        if (kept > 0 && cells.at(kept - 1).row == cells.at(i).row && cells.at(kept - 1).column == cells.at(i).column)
            --kept;
        if (kept != i)
            cells[kept] = std::move(cells[i]);
        ++kept;
    }
    cells.resize(kept);

    if (!cells.isEmpty()) {
        qint32 br0 = cells.first().row, br1 = cells.last().row;
        qint32 bc0 = std::numeric_limits<qint32>::max(), bc1 = -1;
        for (const auto &cell : qAsConst(cells)) {
            bc0 = std::min(bc0, cell.column);
            bc1 = std::max(bc1, cell.column);
        }
        if (has_dimension) {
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
        sheet->first_row = sheet->first_column = sheet->row_count = sheet->column_count = 0;
        return;
    }
    sheet->first_row = r0;
    sheet->first_column = c0;
    sheet->row_count = r1 - r0 + 1;
    sheet->column_count = c1 - c0 + 1;
}

bool CQvSheetReader::read_xlsx(QIODevice *device, SSheet *sheet, QString *error_text, EFailure *failure,
                               const QFutureInterfaceBase *stop)
{
    *sheet = SSheet();
    EFailure stage = EFailure::Workbook;
    const auto refuse = [&](EFailure at, const QString &reason) {
        if (failure != nullptr)
            *failure = qv_import_stopped(stop) ? EFailure::Stopped : at;
        *error_text = reason;
        *sheet = SSheet();
        return false;
    };
    QuaZip zip(device);
    if (!zip.open(QuaZip::mdUnzip))
        return refuse(stage, QStringLiteral("not a readable zip archive"));
    SWorkbook workbook;
    if (!read_workbook(&zip, &workbook, stop))
        return refuse(stage, QStringLiteral("broken workbook"));
    if (workbook.no_worksheet)
        return refuse(EFailure::FirstSheet, QStringLiteral("no first worksheet"));
    QByteArray bytes;
    bool missing = false;
    bool too_large = false;
    if (!load_xml_part(&zip, workbook.sheet_path, &bytes, &missing, &too_large, stop)) {
        // An archive without a workbook part and without a sheet is no
        // workbook at all.
        if (missing)
            return refuse(workbook.present ? EFailure::FirstSheet : EFailure::Workbook,
                          QStringLiteral("no first worksheet"));
        if (too_large)
            return refuse(EFailure::TooManyBytes, QStringLiteral("worksheet too large"));
        return refuse(EFailure::Content, QStringLiteral("broken worksheet"));
    }
    stage = EFailure::Content;
    QVector<EDateForm> forms;
    if (!read_cell_formats(&zip, &forms, stop))
        return refuse(stage, QStringLiteral("broken styles"));
    QVector<QPair<int, int>> shared;
    SDimension dimension;
    QString reason;
    bool too_many = false;
    bool ok = read_worksheet(bytes, forms, workbook.date1904, sheet, &dimension, &shared, &reason, &too_many, stop);
    bytes.clear();
    if (ok && !shared.isEmpty()) {
        QVector<int> wanted;
        wanted.reserve(shared.size());
        for (const auto &use : qAsConst(shared))
            wanted.append(use.second);
        std::sort(wanted.begin(), wanted.end());
        wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
        QVector<QString> texts;
        ok = read_shared_strings(&zip, wanted, &texts, &reason, &too_large, stop);
        if (ok) {
            for (const auto &use : qAsConst(shared)) {
                const int at =
                    static_cast<int>(std::lower_bound(wanted.cbegin(), wanted.cend(), use.second) - wanted.cbegin());
                sheet->cells[use.first].text = texts.at(at);
            }
        }
    }
    zip.close();
    if (!ok)
        return refuse(too_many ? EFailure::TooManyValues : too_large ? EFailure::TooManyBytes : stage, reason);
    settle_used_range(sheet, dimension.known, dimension.r0, dimension.c0, dimension.r1, dimension.c1);
    return true;
}

bool CQvSheetReader::read_first_sheet_bytes(const QByteArray &bytes, SSheet *sheet, QString *error_text,
                                            EFailure *failure, const QFutureInterfaceBase *stop)
{
    *sheet = SSheet();
    if (failure != nullptr)
        *failure = EFailure::Workbook;
    if (bytes.startsWith("PK\x03\x04")) {
        QBuffer buffer;
        buffer.setData(bytes);
        if (!buffer.open(QIODevice::ReadOnly)) {
            *error_text = QStringLiteral("cannot read the bytes");
            return false;
        }
        return read_xlsx(&buffer, sheet, error_text, failure, stop);
    }
    if (bytes.startsWith(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)))
        return CQvXlsReader::read_first_sheet(bytes, sheet, error_text, failure, stop);
    *error_text = QStringLiteral("not a spreadsheet file");
    return false;
}

bool CQvSheetReader::read_first_sheet(const QString &path, SSheet *sheet, QString *error_text, EFailure *failure,
                                      const QFutureInterfaceBase *stop)
{
    *sheet = SSheet();
    if (failure != nullptr)
        *failure = EFailure::Workbook;
    QFile file(path);
    const std::function<bool()> stopped = [stop] { return qv_import_stopped(stop); };
    // Read whole, and from one file: a file cut, grown or written while it
    // is read gives no table.
    const auto not_whole = [&](const SQvFileReadFailure &read) {
        EFailure stage = EFailure::NotWhole;
        if (read.result == EQvFileRead::Stopped) {
            stage = EFailure::Stopped;
            *error_text = QStringLiteral("stopped");
        } else if (read.result == EQvFileRead::TooLarge) {
            stage = EFailure::TooManyBytes;
            *error_text = QStringLiteral("file too large");
        } else {
            *error_text = qv_file_read_text(path, read, QStringLiteral("cannot read the file"));
        }
        if (failure != nullptr)
            *failure = stage;
        *sheet = SSheet();
        return false;
    };
    SQvFileReadFailure opened;
    if (!qv_open_regular_file(file, &opened, stopped)) {
        if (opened.result == EQvFileRead::Stopped)
            return not_whole(opened);
        *error_text = QStringLiteral("cannot open the file");
        return false;
    }
    bool ok = false;
    SQvFileReadFailure xls_read;  // of an .xls file, read whole
    const auto read_sheet = [&] {
        const QByteArray magic = file.peek(8);
        if (magic.startsWith("PK\x03\x04")) {
            // The archive is read where its directory points.
            ok = read_xlsx(&file, sheet, error_text, failure, stop);
        } else if (magic == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) {
            // Read whole: the compound file is reached at any offset.
            QByteArray bytes;
            if (qv_read_open_file_in_pieces(file, SQvImportLimits::max_xls_bytes, k_file_piece, stopped, &bytes,
                                            &xls_read)
                == EQvFileRead::Read)
                ok = CQvXlsReader::read_first_sheet(bytes, sheet, error_text, failure, stop);
        } else {
            *error_text = QStringLiteral("not a spreadsheet file");
        }
    };
    SQvFileReadFailure read;
    if (qv_read_open_file_by(file, read_sheet, &read, stopped) != EQvFileRead::Read)
        return not_whole(read);
    if (xls_read.result != EQvFileRead::Read)
        return not_whole(xls_read);
    return ok;
}
