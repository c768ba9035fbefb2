#ifndef QV_TESTS_DATAFIT_XLSX_FIXTURE_H
#define QV_TESTS_DATAFIT_XLSX_FIXTURE_H

// Writes small .xlsx workbooks for the import tests and benchmarks: the
// least set of parts a spreadsheet reader needs (content types, workbook,
// its relationships, one worksheet, optional shared strings).

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>
#include <quazip.h>
#include <quazipfile.h>

struct SXlsxFixture
{
    // The worksheet's <sheetData> content, and its <dimension> (empty: none).
    QByteArray sheet_data;
    QString dimension;
    QStringList shared_strings;
    // When set, the shared strings part as it stands (shared_strings unused).
    QByteArray raw_shared_strings;
    // Where the workbook's relationship points; the sheet part is written there.
    QString sheet_target = QStringLiteral("worksheets/sheet1.xml");
    // The last word of that relationship's type.
    QByteArray sheet_type = "worksheet";
    // Parts stored as they are instead of compressed, so that their bytes
    // can be found (and tampered with) in the file.
    bool stored = false;
    // The styles part's number formats and cell formats (the content of
    // <numFmts> and <cellXfs>); no styles part when both are empty.
    QByteArray number_formats;
    QByteArray cell_formats;
    // The workbook counts its dates from 1904.
    bool date1904 = false;
    // Sheets listed before the data sheet (their tabs to its left): the
    // last word of the relationship type ("chartsheet", "dialogsheet"), the
    // target and the part's content.
    struct SLeadingSheet
    {
        QByteArray type;
        QString target;
        QByteArray part;
    };
    QList<SLeadingSheet> leading_sheets;

    static QByteArray escape(const QString &text) { return text.toHtmlEscaped().toUtf8(); }

    bool write(const QString &path) const
    {
        QuaZip zip(path);
        return write_to(zip);
    }

    // The archive's bytes; empty when it could not be written.
    QByteArray bytes() const
    {
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        QuaZip zip(&buffer);
        return write_to(zip) ? buffer.data() : QByteArray();
    }

    bool write_to(QuaZip &zip) const
    {
        if (!zip.open(QuaZip::mdCreate))
            return false;
        const int method = stored ? 0 : 8;
        auto put = [&zip, method](const QString &name, const QByteArray &data) {
            QuaZipFile file(&zip);
            if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(name), nullptr, 0, method))
                return false;
            const bool ok = file.write(data) == data.size();
            file.close();
            return ok && file.getZipError() == 0;
        };
        QByteArray types = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                           "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                           "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>";
        QByteArray workbook = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                              "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                              "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                              + QByteArray(date1904 ? "<workbookPr date1904=\"1\"/>" : "")
                              + "<sheets>";
        QByteArray rels = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
        for (int i = 0; i < leading_sheets.size(); ++i) {
            const QByteArray id = "rId" + QByteArray::number(i + 1);
            workbook += "<sheet name=\"Lead" + QByteArray::number(i + 1) + "\" sheetId=\"" + QByteArray::number(i + 2)
                        + "\" r:id=\"" + id + "\"/>";
            rels += "<Relationship Id=\"" + id + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                    "relationships/" + leading_sheets.at(i).type + "\" Target=\"" + escape(leading_sheets.at(i).target)
                    + "\"/>";
        }
        workbook += "<sheet name=\"Data\" sheetId=\"1\" r:id=\"rId7\"/></sheets></workbook>";
        rels += "<Relationship Id=\"rId7\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                "relationships/" + sheet_type + "\" Target=\""
                + escape(sheet_target) + "\"/></Relationships>";
        QByteArray sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
        if (!dimension.isEmpty())
            sheet += "<dimension ref=\"" + escape(dimension) + "\"/>";
        sheet += "<sheetData>" + sheet_data + "</sheetData></worksheet>";
        bool ok = put(QStringLiteral("[Content_Types].xml"), types) && put(QStringLiteral("xl/workbook.xml"), workbook)
                  && put(QStringLiteral("xl/_rels/workbook.xml.rels"), rels)
                  && put(QDir::cleanPath(QStringLiteral("xl/") + sheet_target), sheet);
        for (const SLeadingSheet &lead : leading_sheets) {
            if (ok)
                ok = put(QDir::cleanPath(QStringLiteral("xl/") + lead.target), lead.part);
        }
        if (ok && (!number_formats.isEmpty() || !cell_formats.isEmpty())) {
            ok = put(QStringLiteral("xl/styles.xml"),
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                     "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                     "<numFmts>"
                         + number_formats
                         + "</numFmts><cellStyleXfs><xf numFmtId=\"14\"/></cellStyleXfs>"
                           "<cellXfs>"
                         + cell_formats + "</cellXfs></styleSheet>");
        }
        if (ok && !raw_shared_strings.isEmpty()) {
            ok = put(QStringLiteral("xl/sharedStrings.xml"), raw_shared_strings);
        } else if (ok && !shared_strings.isEmpty()) {
            QByteArray sst = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                             "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
            for (const QString &s : shared_strings)
                sst += "<si><t>" + escape(s) + "</t></si>";
            sst += "</sst>";
            ok = put(QStringLiteral("xl/sharedStrings.xml"), sst);
        }
        zip.close();
        return ok && zip.getZipError() == 0;
    }

    // A sheet of numbers: one row per entry, columns A, B, ... from the row's values.
    static QByteArray number_rows(const QList<QList<double>> &rows)
    {
        QByteArray data;
        for (int r = 0; r < rows.size(); ++r) {
            data += "<row r=\"" + QByteArray::number(r + 1) + "\">";
            for (int c = 0; c < rows.at(r).size(); ++c) {
                const QByteArray ref = QByteArray(1, char('A' + c)) + QByteArray::number(r + 1);
                data += "<c r=\"" + ref + "\"><v>" + QByteArray::number(rows.at(r).at(c), 'g', 17) + "</v></c>";
            }
            data += "</row>";
        }
        return data;
    }
};

#endif
