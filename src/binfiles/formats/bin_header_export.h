#ifndef QV_BINFILES_FORMATS_BIN_HEADER_EXPORT_H
#define QV_BINFILES_FORMATS_BIN_HEADER_EXPORT_H

#include <QByteArray>
#include <QList>
#include <QString>

// Turns the bytes of a bin container file into a C header. Form 0 (register
// form): an array of { .reg, .val } records from a register bin body. Form 1
// (application form): an include guard and a byte array of the container
// header and the application image, the image's 32-bit words written from
// their most significant byte. The header is cut off by its length only,
// never parsed.
class CQvBinHeaderExport
{
public:
    CQvBinHeaderExport(const QString &name, const QString &chip_name, quint8 addr_bytes, quint8 data_bytes);
    ~CQvBinHeaderExport();

    // Text of the last failure; null after construction.
    QString message;
    // Array prefixes, written in lower case as C names (see include_guard).
    QString name;       // array prefix of the application form
    QString chip_name;  // array prefix of the register form
    quint8 addr_bytes;
    quint8 data_bytes;

    // Builds the header text and writes it in one go through a save file:
    // a failed export leaves an existing file as it was and creates none.
    bool save_header_file(int form, const QString &path, const QList<int> &bytes);
    // The text save_header_file writes (lines end with "\n").
    bool build_header_text(int form, const QString &path, const QByteArray &bytes, QByteArray &text);

    // Length of the leading part that is not data: the container header plus
    // the register count (form 0) or the application body fields (form 1);
    // -1 for any other form.
    static int header_info_length(int form);

    // The application form's include guard: the file name of the path (after
    // its last "/") less a final ".h", in upper case as a C name, and "_H":
    // fw_app.h gives FW_APP_H, out.bin OUT_BIN_H, "my fw-2.h" MY_FW_2_H.
    // Characters other than ASCII letters, digits and "_" become "_"; a name
    // that starts with a digit gets a "_" in front (2fw.h gives _2FW_H).
    static QByteArray include_guard(const QString &path);

private:
    bool append_register_form(QByteArray &text, const QByteArray &data);
    void append_application_form(QByteArray &text, const QString &path, const QByteArray &info,
                                 const QByteArray &data) const;
};

#endif
