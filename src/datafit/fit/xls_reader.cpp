#include "datafit/fit/xls_reader.h"

#include "datafit/fit/byte_reader.h"
#include "datafit/fit/compound_file.h"
#include "datafit/fit/import_limits.h"

#include <QHash>
#include <QPair>
#include <QTextCodec>
#include <QVector>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

// Record types.
constexpr quint16 k_formula = 0x0006;
constexpr quint16 k_eof = 0x000A;
constexpr quint16 k_filepass = 0x002F;
constexpr quint16 k_continue = 0x003C;
constexpr quint16 k_codepage = 0x0042;
constexpr quint16 k_datemode = 0x0022;
constexpr quint16 k_xf = 0x00E0;
constexpr quint16 k_format = 0x041E;
constexpr quint16 k_boundsheet = 0x0085;
constexpr quint16 k_mulrk = 0x00BD;
constexpr quint16 k_rstring = 0x00D6;
constexpr quint16 k_sst = 0x00FC;
constexpr quint16 k_labelsst = 0x00FD;
constexpr quint16 k_dimensions = 0x0200;
constexpr quint16 k_number = 0x0203;
constexpr quint16 k_label = 0x0204;
constexpr quint16 k_boolerr = 0x0205;
constexpr quint16 k_string = 0x0207;
constexpr quint16 k_rk = 0x027E;
constexpr quint16 k_bof = 0x0809;

constexpr quint16 k_biff8 = 0x0600;
constexpr quint16 k_biff5 = 0x0500;
constexpr quint16 k_globals = 0x0005;
constexpr quint16 k_worksheet = 0x0010;

// Records, and shared strings, read between two looks at the stop flag.
constexpr quint32 k_records_per_look = 4096;

// The largest sheet the formats can describe.
constexpr quint32 k_max_rows = 1048576;
constexpr quint32 k_max_columns = 16384;

// A number stored in 32 bits: a 30-bit integer or the upper 30 bits of a
// double, optionally to be divided by 100.
double rk_value(quint32 rk)
{
    double value = 0;
    if (rk & 2) {
        value = static_cast<double>(static_cast<qint32>(rk) >> 2);
    } else {
        const quint64 bits = static_cast<quint64>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return (rk & 1) ? value / 100 : value;
}

QString error_text(quint8 code)
{
    switch (code) {
    case 0x00: return QStringLiteral("#NULL!");
    case 0x07: return QStringLiteral("#DIV/0!");
    case 0x0F: return QStringLiteral("#VALUE!");
    case 0x17: return QStringLiteral("#REF!");
    case 0x1D: return QStringLiteral("#NAME?");
    case 0x24: return QStringLiteral("#NUM!");
    default: return QStringLiteral("#N/A");
    }
}

QString bool_text(quint8 value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The codec of the 8-bit texts of a BIFF5 workbook: the code pages that
// workbooks use; any other is read as Western European.
QTextCodec *codec_for_codepage(quint16 codepage)
{
    QByteArray name;
    if (codepage >= 1250 && codepage <= 1258)
        name = QByteArray("windows-") + QByteArray::number(codepage);
    else if (codepage == 10000 || codepage == 32768)
        name = "Apple Roman";
    else if (codepage == 932)
        name = "Shift_JIS";
    else if (codepage == 936)
        name = "GBK";
    else if (codepage == 949)
        name = "EUC-KR";
    else if (codepage == 950)
        name = "Big5";
    QTextCodec *codec = name.isEmpty() ? nullptr : QTextCodec::codecForName(name);
    return codec ? codec : QTextCodec::codecForName("windows-1252");
}

struct SRecord
{
    quint16 type = 0;
    int data = 0;  // offset of the record's data in the stream
    int size = 0;
    int next = 0;  // offset of the following record
};

// The record at `pos`, when all of it lies inside the stream.
bool record_at(const QByteArray &stream, int pos, SRecord *record)
{
    if (pos < 0 || pos > stream.size() - 4)
        return false;
    record->type = SQvByteReader::u16(stream, pos);
    record->size = SQvByteReader::u16(stream, pos + 2);
    record->data = pos + 4;
    record->next = record->data + record->size;
    return record->next <= stream.size();
}

// The data of a record and of the CONTINUE records right after it, read as
// one sequence. Inside the characters of a text, a new CONTINUE record
// begins with a byte that says whether the characters go on in one or two
// bytes each.
class CContinuedData
{
public:
    CContinuedData(const QByteArray &stream, const SRecord &first) : m_stream(stream)
    {
        m_segments.append({first.data, first.size});
        SRecord record;
        int pos = first.next;
        while (record_at(stream, pos, &record) && record.type == k_continue) {
            m_segments.append({record.data, record.size});
            pos = record.next;
        }
    }

    bool u8(quint8 *value)
    {
        if (!ensure())
            return false;
        *value = static_cast<quint8>(m_stream.at(offset()));
        ++m_pos;
        return true;
    }

    bool u16(quint16 *value)
    {
        quint8 low = 0;
        quint8 high = 0;
        if (!u8(&low) || !u8(&high))
            return false;
        *value = static_cast<quint16>(low | (high << 8));
        return true;
    }

    bool u32(quint32 *value)
    {
        quint16 low = 0;
        quint16 high = 0;
        if (!u16(&low) || !u16(&high))
            return false;
        *value = low | (static_cast<quint32>(high) << 16);
        return true;
    }

    bool skip(qint64 count)
    {
        while (count > 0) {
            if (!ensure())
                return false;
            const int take = static_cast<int>(std::min<qint64>(count, segment_left()));
            m_pos += take;
            count -= take;
        }
        return true;
    }

    // `count` characters, one byte each (Latin-1) or two (UTF-16).
    bool chars(int count, bool two_bytes, QString *text)
    {
        text->clear();
        text->reserve(count);
        while (count > 0) {
            if (segment_left() == 0) {
                if (!next_segment() || segment_left() == 0)
                    return false;
                two_bytes = (m_stream.at(offset()) & 1) != 0;
                ++m_pos;
                continue;
            }
            const int width = two_bytes ? 2 : 1;
            const int take = std::min(count, segment_left() / width);
            if (take == 0)
                return false;  // a character cut by the record's end
            const char *data = m_stream.constData() + offset();
            if (two_bytes) {
                for (int i = 0; i < take; ++i)
                    text->append(QChar(qFromLittleEndian<quint16>(data + 2 * i)));
            } else {
                text->append(QString::fromLatin1(data, take));
            }
            m_pos += take * width;
            count -= take;
        }
        return true;
    }

    // `count` bytes of 8-bit text.
    bool bytes(int count, QByteArray *out)
    {
        out->clear();
        while (count > 0) {
            if (!ensure())
                return false;
            const int take = std::min(count, segment_left());
            out->append(m_stream.constData() + offset(), take);
            m_pos += take;
            count -= take;
        }
        return true;
    }

private:
    int offset() const { return m_segments.at(m_segment).first + m_pos; }
    int segment_left() const { return m_segments.at(m_segment).second - m_pos; }

    bool next_segment()
    {
        if (m_segment + 1 >= m_segments.size())
            return false;
        ++m_segment;
        m_pos = 0;
        return true;
    }

    // At least one byte is left in the current segment.
    bool ensure()
    {
        while (segment_left() == 0) {
            if (!next_segment())
                return false;
        }
        return true;
    }

    const QByteArray &m_stream;
    QVector<QPair<int, int>> m_segments;  // offset and size of each record's data
    int m_segment = 0;
    int m_pos = 0;
};

struct SGlobals
{
    bool biff8 = true;
    QTextCodec *codec = nullptr;
    int sheet_pos = -1;  // the first worksheet's BOF record
    int sst_pos = -1;    // the shared string table's record
    bool date1904 = false;
    // The form of each cell format (XF record, in order).
    QVector<CQvSheetReader::EDateForm> forms;
};

using EFailure = CQvSheetReader::EFailure;
using EDateForm = CQvSheetReader::EDateForm;

class CParser
{
public:
    CParser(const QByteArray &stream, CQvSheetReader::SSheet *sheet, QString *error_text,
            const QFutureInterfaceBase *stop)
        : m_stream(stream), m_sheet(sheet), m_error(error_text), m_stop(stop)
    {
    }

    bool run()
    {
        if (!read_globals())
            return false;
        m_stage = EFailure::FirstSheet;
        if (!read_worksheet() || !resolve_shared_strings())
            return false;
        CQvSheetReader::settle_used_range(m_sheet, m_has_dimension, m_r0, m_c0, m_r1, m_c1);
        return true;
    }

    // Where the read stopped.
    EFailure stage() const { return m_stage; }

private:
    bool fail(const QString &reason)
    {
        *m_error = reason;
        return false;
    }
    bool fail(EFailure stage, const QString &reason)
    {
        m_stage = stage;
        return fail(reason);
    }
    // Whether the import was given up, looked at once every
    // k_records_per_look calls; a read given up fails with EFailure::Stopped.
    bool stopped()
    {
        if (m_looks++ % k_records_per_look != 0 || !qv_import_stopped(m_stop))
            return false;
        fail(EFailure::Stopped, QStringLiteral("stopped"));
        return true;
    }

    bool read_globals()
    {
        SRecord record;
        if (!record_at(m_stream, 0, &record) || record.type != k_bof || record.size < 4)
            return fail(QStringLiteral("no workbook globals"));
        const quint16 version = SQvByteReader::u16(m_stream, record.data);
        if ((version != k_biff8 && version != k_biff5) || SQvByteReader::u16(m_stream, record.data + 2) != k_globals)
            return fail(QStringLiteral("unsupported workbook version"));
        m_globals.biff8 = version == k_biff8;
        quint16 codepage = 1252;
        QVector<quint16> xf_formats;  // the number format of each XF record
        QHash<quint16, int> codes;    // FORMAT records: format number to record

        int pos = record.next;
        while (true) {
            if (!record_at(m_stream, pos, &record))
                return fail(QStringLiteral("workbook globals cut short"));
            pos = record.next;
            if (record.type == k_eof)
                break;
            switch (record.type) {
            case k_filepass: return fail(QStringLiteral("the workbook is protected by a password"));
            case k_codepage:
                if (record.size >= 2)
                    codepage = SQvByteReader::u16(m_stream, record.data);
                break;
            case k_boundsheet:
                // The first sheet whose type is worksheet.
                if (m_globals.sheet_pos < 0 && record.size >= 6 && m_stream.at(record.data + 5) == 0) {
                    const quint32 sheet_pos = SQvByteReader::u32(m_stream, record.data);
                    if (sheet_pos < static_cast<quint32>(m_stream.size()))
                        m_globals.sheet_pos = static_cast<int>(sheet_pos);
                }
                break;
            case k_sst:
                if (m_globals.sst_pos < 0)
                    m_globals.sst_pos = record.data - 4;
                break;
            case k_datemode:
                m_globals.date1904 = record.size >= 2 && SQvByteReader::u16(m_stream, record.data) == 1;
                break;
            case k_xf:
                // One per cell format; the file's own size bounds them.
                if (record.size >= 4)
                    xf_formats.append(SQvByteReader::u16(m_stream, record.data + 2));
                break;
            case k_format:
                if (record.size >= 2)
                    codes.insert(SQvByteReader::u16(m_stream, record.data), record.data - 4);
                break;
            default: break;
            }
        }
        m_globals.codec = codec_for_codepage(codepage);
        for (const quint16 id : qAsConst(xf_formats)) {
            QString code;
            const int at = codes.value(id, -1);
            if (at >= 0 && !read_format_code(at, &code))
                return fail(EFailure::Content, QStringLiteral("bad number format"));
            m_globals.forms.append(CQvSheetReader::date_form(id, code));
        }
        if (m_globals.sheet_pos < 0)
            return fail(EFailure::FirstSheet, QStringLiteral("no first worksheet"));
        return true;
    }

    // The code of the FORMAT record at `pos`: a BIFF8 text, or in BIFF5 a
    // count byte and 8-bit characters.
    bool read_format_code(int pos, QString *code)
    {
        SRecord record;
        if (!record_at(m_stream, pos, &record))
            return false;
        SRecord text_part = record;
        text_part.data += 2;
        text_part.size -= 2;
        CContinuedData data(m_stream, text_part);
        if (m_globals.biff8)
            return read_plain_text(data, code);
        quint8 count = 0;
        QByteArray raw;
        if (!data.u8(&count) || !data.bytes(count, &raw))
            return false;
        *code = m_globals.codec->toUnicode(raw);
        return true;
    }

    // The text of a number in a cell of format `xf`: its date or time when
    // the format shows one.
    QString number_cell_text(quint16 xf, double value) const
    {
        const EDateForm form = m_globals.forms.value(xf, EDateForm::None);
        return form == EDateForm::None ? CQvSheetReader::number_text(value)
                                       : CQvSheetReader::date_text(value, m_globals.date1904, form);
    }

    // A text as LABEL, RSTRING and STRING records hold it: a 16-bit count,
    // then (BIFF8) a flags byte and one- or two-byte characters, or (BIFF5)
    // 8-bit characters of the workbook's code page.
    bool read_plain_text(CContinuedData &data, QString *text)
    {
        quint16 count = 0;
        if (!data.u16(&count))
            return false;
        if (!m_globals.biff8) {
            QByteArray raw;
            if (!data.bytes(count, &raw))
                return false;
            *text = m_globals.codec->toUnicode(raw);
            return true;
        }
        quint8 flags = 0;
        return data.u8(&flags) && data.chars(count, (flags & 1) != 0, text);
    }

    bool add_cell(quint32 row, quint32 column, const QString &text)
    {
        if (row >= k_max_rows || column >= k_max_columns)
            return fail(QStringLiteral("cell outside the sheet"));
        if (m_sheet->cells.size() >= SQvImportLimits::max_cells)
            return fail(EFailure::TooManyValues, QStringLiteral("too many cells"));
        CQvSheetReader::SCell cell;
        cell.row = static_cast<qint32>(row);
        cell.column = static_cast<qint32>(column);
        cell.text = text;
        m_sheet->cells.append(cell);
        return true;
    }

    bool read_worksheet()
    {
        SRecord record;
        if (!record_at(m_stream, m_globals.sheet_pos, &record) || record.type != k_bof || record.size < 4
            || SQvByteReader::u16(m_stream, record.data + 2) != k_worksheet)
            return fail(QStringLiteral("no first worksheet"));
        m_stage = EFailure::Content;

        int formula_cell = -1;  // a formula whose text result follows in a STRING record
        int depth = 1;          // charts embedded in the sheet are substreams of their own
        int pos = record.next;
        while (depth > 0) {
            if (stopped())
                return false;
            if (!record_at(m_stream, pos, &record))
                return fail(QStringLiteral("worksheet cut short"));
            pos = record.next;
            if (record.type == k_bof) {
                ++depth;
                continue;
            }
            if (record.type == k_eof) {
                --depth;
                continue;
            }
            if (depth > 1)
                continue;

            const int d = record.data;
            const int n = record.size;
            switch (record.type) {
            case k_dimensions: {
                quint32 first_row = 0, end_row = 0, first_column = 0, end_column = 0;
                if (m_globals.biff8 && n >= 12) {
                    first_row = SQvByteReader::u32(m_stream, d);
                    end_row = SQvByteReader::u32(m_stream, d + 4);
                    first_column = SQvByteReader::u16(m_stream, d + 8);
                    end_column = SQvByteReader::u16(m_stream, d + 10);
                } else if (!m_globals.biff8 && n >= 8) {
                    first_row = SQvByteReader::u16(m_stream, d);
                    end_row = SQvByteReader::u16(m_stream, d + 2);
                    first_column = SQvByteReader::u16(m_stream, d + 4);
                    end_column = SQvByteReader::u16(m_stream, d + 6);
                }
                // The ends are one past the last row and column; a range
                // the sheet cannot have is ignored.
                m_has_dimension = end_row > first_row && end_column > first_column && end_row <= k_max_rows
                                  && end_column <= k_max_columns;
                if (m_has_dimension) {
                    m_r0 = static_cast<qint32>(first_row);
                    m_r1 = static_cast<qint32>(end_row) - 1;
                    m_c0 = static_cast<qint32>(first_column);
                    m_c1 = static_cast<qint32>(end_column) - 1;
                }
                break;
            }
            case k_number:
                if (n < 14)
                    return fail(QStringLiteral("short number record"));
                if (!add_cell(
                        SQvByteReader::u16(m_stream, d), SQvByteReader::u16(m_stream, d + 2),
                        number_cell_text(SQvByteReader::u16(m_stream, d + 4), SQvByteReader::f64(m_stream, d + 6))))
                    return false;
                break;
            case k_rk:
                if (n < 10)
                    return fail(QStringLiteral("short number record"));
                if (!add_cell(SQvByteReader::u16(m_stream, d), SQvByteReader::u16(m_stream, d + 2),
                              number_cell_text(SQvByteReader::u16(m_stream, d + 4),
                                               rk_value(SQvByteReader::u32(m_stream, d + 6)))))
                    return false;
                break;
            case k_mulrk: {
                if (n < 6 || (n - 6) % 6 != 0)
                    return fail(QStringLiteral("bad number record"));
                const quint32 row = SQvByteReader::u16(m_stream, d);
                const quint32 first = SQvByteReader::u16(m_stream, d + 2);
                for (int k = 0; k < (n - 6) / 6; ++k) {
                    const quint16 xf = SQvByteReader::u16(m_stream, d + 4 + 6 * k);
                    const double value = rk_value(SQvByteReader::u32(m_stream, d + 4 + 6 * k + 2));
                    if (!add_cell(row, first + static_cast<quint32>(k), number_cell_text(xf, value)))
                        return false;
                }
                break;
            }
            case k_labelsst:
                if (n < 10 || !m_globals.biff8)
                    return fail(QStringLiteral("bad string record"));
                if (!add_cell(SQvByteReader::u16(m_stream, d), SQvByteReader::u16(m_stream, d + 2), QString()))
                    return false;
                m_shared.append({m_sheet->cells.size() - 1, SQvByteReader::u32(m_stream, d + 6)});
                break;
            case k_label:
            case k_rstring: {
                if (n < 8)
                    return fail(QStringLiteral("bad string record"));
                SRecord text_part = record;
                text_part.data = d + 6;
                text_part.size = n - 6;
                CContinuedData data(m_stream, text_part);
                QString text;
                if (!read_plain_text(data, &text))
                    return fail(QStringLiteral("bad string record"));
                if (!add_cell(SQvByteReader::u16(m_stream, d), SQvByteReader::u16(m_stream, d + 2), text))
                    return false;
                break;
            }
            case k_formula: {
                if (n < 14)
                    return fail(QStringLiteral("short formula record"));
                const quint32 row = SQvByteReader::u16(m_stream, d);
                const quint32 column = SQvByteReader::u16(m_stream, d + 2);
                formula_cell = -1;
                if (SQvByteReader::u16(m_stream, d + 12) != 0xFFFF) {
                    if (!add_cell(
                            row, column,
                            number_cell_text(SQvByteReader::u16(m_stream, d + 4), SQvByteReader::f64(m_stream, d + 6))))
                        return false;
                    break;
                }
                const quint8 kind = static_cast<quint8>(m_stream.at(d + 6));
                const quint8 value = static_cast<quint8>(m_stream.at(d + 8));
                if (kind == 0) {
                    // The text follows in a STRING record.
                    if (!add_cell(row, column, QString()))
                        return false;
                    formula_cell = m_sheet->cells.size() - 1;
                } else if (kind == 1) {
                    if (!add_cell(row, column, bool_text(value)))
                        return false;
                } else if (kind == 2) {
                    if (!add_cell(row, column, error_text(value)))
                        return false;
                } else if (kind == 3) {
                    if (!add_cell(row, column, QString()))
                        return false;
                }
                break;
            }
            case k_string: {
                if (formula_cell < 0)
                    break;
                CContinuedData data(m_stream, record);
                QString text;
                if (!read_plain_text(data, &text))
                    return fail(QStringLiteral("bad string record"));
                m_sheet->cells[formula_cell].text = text;
                formula_cell = -1;
                break;
            }
            case k_boolerr:
                if (n < 8)
                    return fail(QStringLiteral("short cell record"));
                if (!add_cell(SQvByteReader::u16(m_stream, d), SQvByteReader::u16(m_stream, d + 2),
                              m_stream.at(d + 7) ? error_text(static_cast<quint8>(m_stream.at(d + 6)))
                                                 : bool_text(static_cast<quint8>(m_stream.at(d + 6)))))
                    return false;
                break;
            default: break;
            }
        }
        return true;
    }

    // Only the strings that cells use are kept, so a long table of unused
    // strings costs time but no memory.
    bool resolve_shared_strings()
    {
        if (m_shared.isEmpty())
            return true;
        QVector<quint32> wanted;
        wanted.reserve(m_shared.size());
        for (const auto &use : qAsConst(m_shared))
            wanted.append(use.second);
        std::sort(wanted.begin(), wanted.end());
        wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
        QVector<QString> texts(wanted.size());

        SRecord record;
        if (m_globals.sst_pos < 0 || !record_at(m_stream, m_globals.sst_pos, &record))
            return fail(QStringLiteral("no shared string table"));
        CContinuedData data(m_stream, record);
        int next = 0;  // the next wanted index
        if (!data.skip(8))
            return fail(QStringLiteral("bad shared string table"));
        for (quint32 index = 0; next < wanted.size(); ++index) {
            if (stopped())
                return false;
            quint16 count = 0;
            quint8 flags = 0;
            quint16 runs = 0;
            quint32 extra = 0;
            QString text;
            if (!data.u16(&count) || !data.u8(&flags) || ((flags & 8) && !data.u16(&runs))
                || ((flags & 4) && !data.u32(&extra)) || !data.chars(count, (flags & 1) != 0, &text)
                || !data.skip(4 * static_cast<qint64>(runs)) || !data.skip(extra))
                return fail(QStringLiteral("shared string index out of range"));
            if (index == wanted.at(next))
                texts[next++] = text;
        }
        for (const auto &use : qAsConst(m_shared)) {
            const int at =
                static_cast<int>(std::lower_bound(wanted.cbegin(), wanted.cend(), use.second) - wanted.cbegin());
            m_sheet->cells[use.first].text = texts.at(at);
        }
        return true;
    }

    const QByteArray &m_stream;
    CQvSheetReader::SSheet *m_sheet;
    QString *m_error;
    const QFutureInterfaceBase *m_stop;
    quint32 m_looks = 0;
    EFailure m_stage = EFailure::Workbook;
    SGlobals m_globals;
    QVector<QPair<int, quint32>> m_shared;  // cell index, shared string index
    // The sheet's own record of its used range.
    bool m_has_dimension = false;
    qint32 m_r0 = 0;
    qint32 m_c0 = 0;
    qint32 m_r1 = 0;
    qint32 m_c1 = 0;
};

}  // namespace

bool CQvXlsReader::read_first_sheet(const QByteArray &bytes, CQvSheetReader::SSheet *sheet, QString *error_text,
                                    CQvSheetReader::EFailure *failure, const QFutureInterfaceBase *stop)
{
    *sheet = CQvSheetReader::SSheet();
    if (failure != nullptr)
        *failure = EFailure::Workbook;
    if (bytes.size() > SQvImportLimits::max_xls_bytes) {
        *error_text = QStringLiteral("file too large");
        if (failure != nullptr)
            *failure = EFailure::TooManyBytes;
        return false;
    }
    CQvCompoundFile file;
    QByteArray stream;
    QString reason;
    if (!file.open(bytes, error_text, stop)
        || (!file.read_stream(QStringLiteral("Workbook"), &stream, &reason)
            && !file.read_stream(QStringLiteral("Book"), &stream, error_text))) {
        if (qv_import_stopped(stop) && failure != nullptr)
            *failure = EFailure::Stopped;
        return false;
    }
    CParser parser(stream, sheet, error_text, stop);
    const bool ok = parser.run();
    if (!ok) {
        *sheet = CQvSheetReader::SSheet();
        if (failure != nullptr)
            *failure = parser.stage();
    }
    return ok;
}
