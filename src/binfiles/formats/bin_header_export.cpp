/*
 * Turns the bytes of a bin file into C source text and saves it. save_header_file converts its
 * list to bytes, has build_header_text produce the complete text, and only then goes to the disk.
 * build_header_text cuts the bytes at header_info_length and passes the parts to one of two
 * writers, one for register records and one for an application image. When building or saving
 * fails, the result is false and message holds the reason.
 */
#include "binfiles/formats/bin_header_export.h"

#include "binfiles/formats/bin_bytes.h"
#include "binfiles/formats/bin_file.h"
#include "binfiles/formats/reg_bin.h"
#include "binfiles/formats/soc_app_bin.h"
#include "core/convert.h"
#include "core/whole_file.h"

#include <QStringList>

#include <algorithm>

namespace {

constexpr int k_bytes_per_line = 12;

// "\t0xHH, 0xHH, ...,\n" lines of up to twelve bytes.
void append_byte_lines(QByteArray &text, const QByteArray &bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    // Thirty bytes give lines of 12, 12 and 6; an empty array gives no line.
    for (int i = 0; i < bytes.size(); i += k_bytes_per_line) {
        const int end = std::min(i + k_bytes_per_line, bytes.size());
        text.append('\t');
        for (int j = i; j < end; ++j) {
            // Plain char may be signed, and a byte such as 0xA5 could then shift to a negative
            // index. As unsigned it picks digits[10] and digits[5], giving "0xA5".
            const auto byte = static_cast<unsigned char>(bytes.at(j));
            if (j > i)
                text.append(", ");
            const char hex[] = {'0', 'x', digits[byte >> 4], digits[byte & 0xF]};
            // hex has no terminating zero, so append needs the length.
            text.append(hex, 4);
        }
        // C allows a comma after the last initializer, so the final line needs no special case.
        text.append(",\n");
    }
}

// The text as a C name: ASCII letters in the given case, digits and "_"
// kept, every other character (one per code point) becomes "_", and a name
// that would start with a digit gets a "_" in front. Empty stays empty.
QByteArray c_name(const QString &text, bool upper)
{
    QByteArray out;
    // Walking code points turns a character outside the 16-bit range into one "_"; its two UTF-16
    // halves would give two.
    for (const uint code : text.toUcs4()) {
        if (code >= 'a' && code <= 'z')
            out.append(char(upper ? code - 'a' + 'A' : code));
        else if (code >= 'A' && code <= 'Z')
            out.append(char(upper ? code : code - 'A' + 'a'));
        else if ((code >= '0' && code <= '9') || code == '_')
            out.append(char(code));
        else
            out.append('_');
    }
    if (!out.isEmpty() && out.at(0) >= '0' && out.at(0) <= '9')
        out.prepend('_');
    return out;
}

}  // namespace

QByteArray CQvBinHeaderExport::include_guard(const QString &path)
{
    // Without a "/" lastIndexOf gives -1, and mid(0) keeps the whole path.
    QString file = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    // The ending must go before c_name turns its dot into "_", or fw.h would give FW_H_H.
    if (file.endsWith(QLatin1String(".h"), Qt::CaseInsensitive))
        file.chop(2);
    return c_name(file, true) + "_H";
}

CQvBinHeaderExport::CQvBinHeaderExport(const QString &name_arg, const QString &chip_name_arg, quint8 addr_bytes_arg,
                                       quint8 data_bytes_arg)
    : name(name_arg), chip_name(chip_name_arg), addr_bytes(addr_bytes_arg), data_bytes(data_bytes_arg)
{
}

CQvBinHeaderExport::~CQvBinHeaderExport() = default;

int CQvBinHeaderExport::header_info_length(int form)
{
    CQvBinFile bin;
    const int header = static_cast<int>(bin.header_size(bin.header_dictionary(g_bin_header_version)));
    if (form == 0)
        return header + CQvRegBin().count_width();
    if (form == 1) {
        const int version = CQvSocAppBin().data_version();
        // An unknown version must be caught here: value() would return an empty default, and the
        // sum would pass for a body without fields.
        if (!g_soc_app_widths.contains(version))
            return -1;
        int fields = 0;
        for (int width : g_soc_app_widths.value(version))
            fields += width;
        return header + fields;
    }
    return -1;
}

bool CQvBinHeaderExport::save_header_file(int form, const QString &path, const QList<int> &bytes)
{
    QByteArray text;
    // The text is complete before the file is touched, so bad input cannot disturb an existing
    // file.
    if (!build_header_text(form, path, list_to_byte_array(bytes), text))
        return false;
    int error = 0;
    const EQvWholeFileResult saved = qv_write_whole_file(path, text, &error);
    if (saved != EQvWholeFileResult::Saved) {
        message = saved == EQvWholeFileResult::CannotWrite
                      ? qv_whole_file_write_text(path, error)
                      : QStringLiteral("Open header file ") + path + QStringLiteral(" error!");
        return false;
    }
    return true;
}

// text is assigned only on success. message is not cleared then, so it means something only after
// a false result.
bool CQvBinHeaderExport::build_header_text(int form, const QString &path, const QByteArray &bytes, QByteArray &text)
{
    if (path.isEmpty()) {
        message = QStringLiteral("The input name of the saved header file is empty!");
        return false;
    }
    const int length = header_info_length(form);
    if (length < 0) {
        message = QStringLiteral("Failed to get bin header info length!");
        return false;
    }
    if (bytes.isEmpty()) {
        message = QStringLiteral("The data list of bin file is empty!");
        return false;
    }
    if (length == 0) {
        message = QStringLiteral("The bin file header len is 0!");
        return false;
    }
    // Input shorter than length goes entirely into info and leaves data empty, which yields an
    // array without data rather than a failure.
    const QByteArray info = bytes.left(length);
    const QByteArray data = bytes.mid(length);
    QByteArray out;
    if (form == 0) {
        if (!append_register_form(out, data))
            return false;
    } else {
        append_application_form(out, path, info, data);
    }
    text = out;
    return true;
}

// The opening line is already in text when the width check fails; build_header_text passes a
// scratch array and drops it in that case.
bool CQvBinHeaderExport::append_register_form(QByteArray &text, const QByteArray &data)
{
    text.append("static qv_reg ");
    text.append(c_name(chip_name, false));
    text.append("_reg_default[] = {\n");
    // Values wider than 32 bits have no text here.
    if (addr_bytes == 0 || data_bytes == 0 || addr_bytes > 4 || data_bytes > 4) {
        message = QStringLiteral("Pack data failed!");
        return false;
    }
    const int record = addr_bytes + data_bytes;
    const char *p = data.constData();
    // Only whole records are written. With 2 address bytes and 1 value byte, 10 bytes give records
    // at 0, 3 and 6, and the last byte is ignored.
    for (int at = 0; at + record <= data.size(); at += record) {
        const auto address = static_cast<quint32>(read_le(p + at, addr_bytes));
        const auto value = static_cast<quint32>(read_le(p + at + addr_bytes, data_bytes));
        text.append("\t{ .reg = ");
        text.append(value_to_hex_text(addr_bytes * 8, address, true).toLatin1());
        text.append(", .val = ");
        text.append(value_to_hex_text(data_bytes * 8, value, true).toLatin1());
        text.append(", },\n");
    }
    text.append("};\n");
    return true;
}

void CQvBinHeaderExport::append_application_form(QByteArray &text, const QString &path, const QByteArray &info,
                                                 const QByteArray &data) const
{
    const QByteArray guard = include_guard(path);
    text.append("#ifndef " + guard + "\n");
    text.append("#define " + guard + "\n");
    text.append("\n");
    text.append("static unsigned char " + c_name(name, false) + "_para_data[] = {\n");
    text.append("\t/****head info****/\n");
    append_byte_lines(text, info);
    text.append("\t/****data****/\n");
    // Each group of four bytes (a shorter last one too) in reverse order.
    QByteArray words = data;
    // Six bytes 11 22 33 44 55 66 become 44 33 22 11 66 55. The swap works on a copy; info keeps
    // its file order.
    for (int i = 0; i < words.size(); i += 4)
        std::reverse(words.begin() + i, words.begin() + std::min(i + 4, words.size()));
    append_byte_lines(text, words);
    text.append("};\n");
    text.append("\n");
    text.append("#endif");
}
