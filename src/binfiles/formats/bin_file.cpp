/*
 * Loads and saves bin files made of a check sum, a header and a body. Loading runs from read_file
 * through read_item, which checks the sum, finds the header version, parses the fields and
 * validates them; the body then goes to CQvRegBin or CQvSocAppBin. Saving runs the other way:
 * build_bin has the body packed and completes the header, and pack_item joins them behind the sum.
 * Both directions take the field order from m_field_names and widths and codes from a header
 * dictionary. The outcome text stays in message until a later call overwrites it.
 */
#include "binfiles/formats/bin_file.h"

#include "binfiles/formats/bin_bytes.h"
#include "binfiles/formats/bin_param.h"
#include "binfiles/formats/reg_bin.h"
#include "binfiles/formats/soc_app_bin.h"
#include "core/number_syntax.h"
#include "core/regular_file.h"
#include "core/whole_file.h"


#include <algorithm>

const QString g_bin_header_version = QStringLiteral("v1.0.0");
const QList<int> g_bin_valid_types = {0x00, 0x10, 0x11, 0x12, 0x20, 0x21, 0x1000, 0x2000};

namespace {

// One field of a header layout. The constructor turns the rows into a dictionary keyed by name,
// while the order of the rows decides where a field lies: header_ver starts at byte 4, behind the
// 4-byte check_sum.
struct SHeaderField
{
    const char *name;
    // Bytes the field takes in the file; the rows of the v1.0.0 layout add up to 60.
    int width;
    // How the field is converted: 0 is passed over, 10 and 11 are numbers with the low or the high
    // byte first, 20 and 21 are dotted versions in the same two orders, 30 is text, and 40 is
    // filler that is written as zeros and ignored on reading.
    int code;
};

// The "v1.0.0" header, in layout order.
constexpr SHeaderField k_v1_fields[] = {
    {"check_sum", 4, 0},   {"header_ver", 4, 21}, {"data_type", 4, 10},     {"data_ver", 4, 10},
    {"data_len", 4, 10},   {"ui_ver", 4, 21},     {"ui_chip_model", 8, 30}, {"addr_bytes", 4, 10},
    {"data_bytes", 4, 10}, {"dev_addr", 4, 10},   {"reserved", 16, 30},
};

const QString k_little = QStringLiteral("little");
const QString k_big = QStringLiteral("big");
const QString k_num = QStringLiteral("num");
const QString k_ascii = QStringLiteral("ascii");

// Finds the member behind a field name, so that parse_header and pack_header can loop over names.
// Null means that the header keeps no number under that name. The pointer leads into header and
// must not outlive it.
qint32 *int_field(SQvBinHeader &header, const QString &name)
{
    if (name == QLatin1String("data_type"))
        return &header.data_type;
    if (name == QLatin1String("data_ver"))
        return &header.data_ver;
    if (name == QLatin1String("data_len"))
        return &header.data_len;
    if (name == QLatin1String("addr_bytes"))
        return &header.addr_bytes;
    if (name == QLatin1String("data_bytes"))
        return &header.data_bytes;
    if (name == QLatin1String("dev_addr"))
        return &header.dev_addr;
    return nullptr;
}

// The text counterpart of int_field. check_sum is found by neither of them, because the sum is
// worked out from the bytes and not kept in the header record.
QString *text_field(SQvBinHeader &header, const QString &name)
{
    if (name == QLatin1String("header_ver"))
        return &header.header_ver;
    if (name == QLatin1String("ui_ver"))
        return &header.ui_ver;
    if (name == QLatin1String("ui_chip_model"))
        return &header.ui_chip_model;
    if (name == QLatin1String("reserved"))
        return &header.reserved;
    return nullptr;
}

QString hex8(qint32 value)
{
    // The cast to unsigned keeps a negative value at eight digits: -1 gives FFFFFFFF and 0x10
    // gives 00000010. The callers put the "0x" in front themselves, so it stays in lower case.
    return QStringLiteral("%1").arg(static_cast<quint32>(value), 8, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

CQvBinFile::CQvBinFile()
{
    bin_header_dict dict;
    for (const SHeaderField &field : k_v1_fields) {
        const QString name = QString::fromLatin1(field.name);
        dict.insert(name, {field.width, field.code});
        // The list keeps the layout order that the dictionary is not relied on for: parse_header
        // advances its offset along it and pack_header appends in it. A name missing here would be
        // neither read nor written.
        m_field_names.append(name);
    }
    m_header_version = g_bin_header_version;
    m_dicts.insert(m_header_version, dict);
    // The current layout is kept at hand because a file's check sum and version have to be read
    // before the dictionary for that version can be looked up.
    m_dict = m_dicts.value(m_header_version);
    m_data_version = CQvRegBin().data_version();
}

CQvBinFile::~CQvBinFile() = default;

// Looks the version text up exactly as written, so it has to match a key such as "v1.0.0",
// including the "v". An unknown version gives an empty dictionary, which the callers take as
// failure.
bin_header_dict CQvBinFile::header_dictionary(const QString &version)
{
    const bin_header_dict dict = m_dicts.value(version);
    if (dict.isEmpty())
        message = QStringLiteral("Can not support bin header version: %1").arg(version);
    else
        message = QStringLiteral("Get bin header dictionary OK");
    return dict;
}

quint64 CQvBinFile::header_size(const bin_header_dict &dict)
{
    if (dict.isEmpty()) {
        message = QStringLiteral("Get bin header size error");
        return 0;
    }
    quint64 size = 0;
    // A missing or negative width counts as 0, so it cannot shorten the total. The v1.0.0
    // dictionary gives 60.
    for (const QList<int> &entry : dict)
        size += static_cast<quint64>(std::max(0, entry.value(0)));
    message = QStringLiteral("Get bin header size OK");
    return size;
}

int CQvBinFile::field_width(const QString &name, const bin_header_dict &dict) const
{
    // A name the dictionary lacks gives an empty entry and so a width of 0, which the callers
    // treat as an absent field.
    return dict.value(name).value(0);
}

// Sums all the bytes passed in, wrapping at 32 bits, and returns the low width bytes of the sum
// with the least significant first. A width of 0 or less gives an empty array.
QByteArray CQvBinFile::check_sum_bytes(const QByteArray &bytes, int width)
{
    return value_to_byte_list(byte_sum(bytes.constData(), bytes.size()), width, k_little);
}

bool CQvBinFile::verify_check_sum(const QByteArray &item, const bin_header_dict &dict)
{
    const int width = field_width(QStringLiteral("check_sum"), dict);
    // The sum covers everything behind its own field, header fields as well as body. With a 4-byte
    // field and the bytes 01 02 03 after it, the field has to hold 06 00 00 00. A field wider than
    // the item is not summed at all and leaves the array empty, which fails below.
    const QByteArray sum =
        width > 0 && width <= item.size()
            ? value_to_byte_list(byte_sum(item.constData() + width, item.size() - width), width, k_little)
            : QByteArray();
    if (sum.isEmpty() && width <= 0) {
        message = QStringLiteral("Get check sum list error!");
        return false;
    }
    if (sum.isEmpty() || sum != item.left(width)) {
        message = QStringLiteral("Check sum is not valid!");
        return false;
    }
    message = QStringLiteral("Convert data to byte list OK!");
    return true;
}

// Converts version text to exactly width bytes, or to an empty array with the reason in message.
// Empty text is refused, so a caller that allows an empty field has to fill it in itself, as
// pack_header does for "reserved".
QByteArray CQvBinFile::version_to_bytes(const QString &text, int width, const QString &endian, const QString &type)
{
    if (type != k_num && type != k_ascii) {
        message = QStringLiteral("Input header version type error : %1").arg(type);
        return QByteArray();
    }
    if (text.isEmpty()) {
        message = QStringLiteral("Input header version is not valid!");
        return QByteArray();
    }
    if (endian != k_little && endian != k_big) {
        message = QStringLiteral("Input header version endian error : %1").arg(endian);
        return QByteArray();
    }
    const QString too_long = QStringLiteral("Version is too long : %1\nMax length of version is %2");
    QByteArray bytes;
    if (type == k_num) {
        // Only a leading "v" or "V" is dropped. With width 4, "v1.0.0" becomes 1, 0, 0 and is
        // padded to 1, 0, 0, 0; the big order then stores 00 00 00 01 and the little order 01 00
        // 00 00.
        const QString rest = text.toLower().startsWith(QLatin1Char('v')) ? text.mid(1) : text;
        QStringList parts = rest.split(QLatin1Char('.'));
        if (parts.size() > width) {
            message = too_long.arg(rest).arg(width);
            return QByteArray();
        }
        // Padding comes before the reversal, so the added zeros stand for the last numbers of the
        // version in both byte orders.
        while (parts.size() < width)
            parts.append(QStringLiteral("0"));
        if (endian == k_big)
            std::reverse(parts.begin(), parts.end());
        // Every number comes back as it was written, or the text is refused:
        // a byte holds a decimal number up to 255 (blanks and a "+" around
        // its digits read as the number, as they always did).
        const SQvNumberSyntax part_syntax{SQvNumberSyntax::Decimal | SQvNumberSyntax::Blanks, 0xFF, 0};
        for (const QString &part : parts) {
            quint64 value = 0;
            if (!part_syntax.read(part, &value)) {
                message = QStringLiteral("Version is not valid : %1\nEach number of a version is 0 to 255").arg(rest);
                return QByteArray();
            }
            bytes.append(static_cast<char>(value));
        }
    } else {
        // Text is never empty here, so a width of 0 or less is refused as well and the padding
        // length below cannot become negative.
        if (text.size() > width) {
            message = too_long.arg(text).arg(width);
            return QByteArray();
        }
        // One byte per character: a character above 0xFF has no byte of its own and is stored as
        // zero, which bytes_to_version later leaves out. build_bin therefore refuses such chip
        // names beforehand.
        for (const QChar c : text)
            bytes.append(static_cast<char>(c.unicode() < 0x100 ? c.unicode() : 0));
        bytes.append(QByteArray(width - bytes.size(), '\0'));
        if (endian == k_big)
            std::reverse(bytes.begin(), bytes.end());
    }
    message = QStringLiteral("Get bin version list OK");
    return bytes;
}

// The reverse of version_to_bytes. width does not limit what is read, since all of bytes is
// converted; it only tells whether a numeric version fills its field, which decides about the
// trailing zero.
QString CQvBinFile::bytes_to_version(const QByteArray &bytes, int width, const QString &endian, const QString &type)
{
    if (bytes.isEmpty()) {
        message = QStringLiteral("Input version list is empty!");
        return QString();
    }
    if (endian != k_big && endian != k_little) {
        message = QStringLiteral("Input header version endian error : %1").arg(endian);
        return QString();
    }
    if (type != k_num && type != k_ascii) {
        message = QStringLiteral("Input header version type error : %1").arg(type);
        return QString();
    }
    QByteArray ordered = bytes;
    if (endian == k_big)
        std::reverse(ordered.begin(), ordered.end());
    if (type == k_num) {
        QStringList parts;
        for (char c : ordered)
            parts.append(QString::number(static_cast<unsigned char>(c)));
        if (parts.size() == width && parts.last() == QLatin1String("0"))
            parts.removeLast();
        return QStringLiteral("v") + parts.join(QLatin1Char('.'));
    }
    QString text;
    for (char c : ordered) {
        // Zero bytes are left out wherever they stand, not only at the end, so a field of zeros
        // gives an empty text.
        if (c != '\0')
            text.append(QChar(static_cast<unsigned char>(c)));
    }
    return text;
}

// Checks the sum and reads the version by the current layout, because the item's own layout is not
// known yet. A further header version can be recognised only if it keeps check_sum and header_ver
// at the same place and width.
QString CQvBinFile::read_header_version(const QByteArray &item)
{
    if (item.isEmpty()) {
        message = QStringLiteral("Can not analysis bin data format!\nWhich should be list instance!");
        return QString();
    }
    if (!verify_check_sum(item, m_dict))
        return QString();
    // Set in advance for the width check below; bytes_to_version replaces it once the field can be
    // read.
    message = QStringLiteral("Length of header version error");
    const int offset = field_width(QStringLiteral("check_sum"), m_dict);
    const int width = field_width(QStringLiteral("header_ver"), m_dict);
    if (width <= 0 || offset + width > item.size())
        return QString();
    // The order and type are fixed here and have to agree with code 21, which the layout gives
    // header_ver; otherwise the text would not match a dictionary key.
    return bytes_to_version(item.mid(offset, width), width, k_big, k_num);
}

// Cuts bytes into fields in the order of m_field_names. Failure gives a default header, which
// read_item recognises by its empty header_ver.
SQvBinHeader CQvBinFile::parse_header(const bin_header_dict &dict, const QByteArray &bytes)
{
    SQvBinHeader header;
    quint64 needed = 0;
    // The whole length is checked before the first cut, so no field is taken from a shortened
    // chunk.
    for (const QString &name : m_field_names)
        needed += static_cast<quint64>(std::max(0, field_width(name, dict)));
    if (dict.isEmpty() || bytes.isEmpty() || needed > static_cast<quint64>(bytes.size())) {
        message = QStringLiteral("Get bin header information fail!");
        return SQvBinHeader();
    }
    int offset = 0;
    for (const QString &name : m_field_names) {
        const QList<int> entry = dict.value(name);
        const int width = std::max(0, entry.value(0));
        const int code = entry.value(1);
        const QByteArray chunk = bytes.mid(offset, width);
        // The offset moves on for fields that are not stored as well, such as check_sum; without
        // that the fields behind them would be read from the wrong place.
        offset += width;
        qint32 *number = int_field(header, name);
        QString *text = text_field(header, name);
        switch (code) {
        case 0:
        case 40: break;
        case 10:
        case 11:
            // The detour through an unsigned 32-bit value keeps the bit pattern: FF FF FF FF
            // becomes -1.
            if (number)
                *number = static_cast<qint32>(
                    static_cast<quint32>(byte_list_to_value(chunk, width, code == 10 ? k_little : k_big)));
            break;
        case 20:
        case 21:
            if (text)
                *text = bytes_to_version(chunk, width, code == 20 ? k_little : k_big, k_num);
            break;
        case 30:
            if (text)
                *text = bytes_to_version(chunk, width, k_little, k_ascii);
            break;
        default:
            message = QStringLiteral("Can not support bin type %1 of bin item %2").arg(code).arg(name);
            return SQvBinHeader();
        }
    }
    return header;
}

// Produces the header fields without the check sum, which pack_item puts in front once the other
// bytes are known. Either all fields are packed or the result is empty; a partly packed header is
// not returned.
QByteArray CQvBinFile::pack_header(const bin_header_dict &dict, const SQvBinHeader &header)
{
    // The field lookups return pointers to changeable members, so they work on a copy of the
    // constant header.
    SQvBinHeader values = header;
    QByteArray bytes;
    for (const QString &name : m_field_names) {
        if (name == QLatin1String("check_sum"))
            continue;
        const QList<int> entry = dict.value(name);
        const int width = entry.value(0);
        const int code = entry.value(1);
        const qint32 *number = int_field(values, name);
        const QString *text = text_field(values, name);
        QByteArray field;
        switch (code) {
        case 10:
        case 11:
            field =
                value_to_byte_list(number ? static_cast<quint32>(*number) : 0u, width, code == 10 ? k_little : k_big);
            break;
        case 20:
        case 21: field = version_to_bytes(text ? *text : QString(), width, code == 20 ? k_little : k_big, k_num); break;
        case 30:
            // version_to_bytes refuses empty text, yet "reserved" is empty whenever the chip name
            // fits into the 8 characters of ui_chip_model. Zeros stand in for it and read back as
            // empty. An empty ui_chip_model or ui_ver has no such exception and makes the packing
            // fail.
            if (name == QLatin1String("reserved") && values.reserved.isEmpty())
                field = QByteArray(std::max(0, width), '\0');
            else
                field = version_to_bytes(text ? *text : QString(), width, k_little, k_ascii);
            break;
        case 40: field = QByteArray(std::max(0, width), '\0'); break;
        default:
            message = QStringLiteral("Data type of %1 Can not support in current bin header version %2")
                          .arg(code)
                          .arg(header.header_ver);
            return QByteArray();
        }
        // A field without bytes would shift the ones behind it, so it ends the packing; the reason
        // is in message if the conversion gave one.
        if (field.isEmpty())
            return QByteArray();
        bytes.append(field);
    }
    return bytes;
}

// Builds a complete item from a header and a body. data_len is taken from the header as it stands,
// so the caller has to set it to the body's size first, as build_bin does.
QByteArray CQvBinFile::pack_item(const SQvBinHeader &header, const QByteArray &body)
{
    const bin_header_dict dict = header_dictionary(header.header_ver);
    if (dict.isEmpty())
        return QByteArray();
    const QByteArray fields = pack_header(dict, header);
    if (fields.isEmpty())
        return QByteArray();
    const int width = field_width(QStringLiteral("check_sum"), dict);
    if (width <= 0) {
        message = QStringLiteral("Get check sum list error!");
        return QByteArray();
    }
    // One buffer: room for the check sum, the fields and the body; the sum
    // is written last.
    QByteArray item;
    item.reserve(width + fields.size() + body.size());
    item.append(QByteArray(width, '\0'));
    item.append(fields);
    item.append(body);
    // The sum has to be taken after the fields and the body are in place, and it starts behind its
    // own field, the same span that verify_check_sum uses. As width is positive, the result has
    // exactly width bytes and fits the space kept for it.
    const QByteArray sum = value_to_byte_list(byte_sum(item.constData() + width, item.size() - width), width, k_little);
    std::copy(sum.begin(), sum.end(), item.begin());
    return item;
}

// A header that could not be parsed has no version text, so this tells a filled header from a
// default one.
bool CQvBinFile::validate_header_ver(const SQvBinItem &item)
{
    if (item.header.header_ver.isEmpty()) {
        message = QStringLiteral("Header information dictionary error!");
        return false;
    }
    return true;
}

// Runs the checks in a fixed order and stops at the first that fails, so message names that one. A
// later success text replaces the earlier ones, and the final text appears only when all steps
// have passed.
bool CQvBinFile::validate_item(const SQvBinItem &item)
{
    const SQvBinHeader &header = item.header;
    // 1. chip name
    if (item.valid_chip_lst.isEmpty()) {
        message = QStringLiteral("Input valid chip list error!");
        return false;
    }
    if (!validate_header_ver(item))
        return false;
    // The name was split on saving: a 10-character name has 8 characters in ui_chip_model and 2 in
    // reserved, and joined again it has to equal an entry of the list. A header without a chip
    // model is accepted for any chip.
    if (!header.ui_chip_model.isEmpty()) {
        const QString name = header.ui_chip_model + header.reserved;
        if (!item.valid_chip_lst.contains(name)) {
            message = QStringLiteral("Chip name \"%1\" in %2 can not be loaded by current UI").arg(name, item.bin_name);
            return false;
        }
    }
    message = QStringLiteral("Validate chip name OK!");
    // 2. data type
    if (!validate_header_ver(item))
        return false;
    if (!g_bin_valid_types.contains(header.data_type)) {
        message = QStringLiteral("Can not support data type 0x%1 in %2").arg(hex8(header.data_type), item.bin_name);
        return false;
    }
    message = QStringLiteral("Validate data type OK!");
    // 3. data version
    if (!validate_header_ver(item))
        return false;
    // Version 1 is the one accepted unless set_any_data_version has lifted the limit.
    if (header.data_ver != 1 && !m_any_data_version) {
        message = QStringLiteral("Can not get bin data version from %1").arg(item.bin_name);
        return false;
    }
    message = QStringLiteral("Validate data version OK!");
    // 4. data length
    if (!validate_header_ver(item))
        return false;
    if (item.data.isEmpty()) {
        message = QStringLiteral("Bin data list is empty!");
        return false;
    }
    // The length must match exactly, so both a cut-off file and one with extra bytes at its end
    // are refused.
    if (header.data_len != item.data.size()) {
        message = QStringLiteral("Real bin data length is %1\nlength got from bin header is %2")
                      .arg(item.data.size())
                      .arg(header.data_len);
        return false;
    }
    message = QStringLiteral("Validate data length OK!");
    // 5. and 6. register widths, for register items only
    const bool regs = header.data_type == g_bin_type_regs || header.data_type == g_bin_type_reg_block;
    // One width comparison with its texts, so that address and data widths go through the same
    // loop.
    struct SWidthStep
    {
        // Width the caller expects.
        qint32 configured;
        // Width found in the file's header.
        qint32 stored;
        const char *unchecked;
        const char *missing;
        const char *differs;
        const char *ok;
    };
    const SWidthStep steps[] = {
        {item.reg_addr_bytes, header.addr_bytes, "Address bytes will not be validated!",
         "Address bytes can't get from bin header information!",
         "Address bytes is %1 in bin file, not equal to configure: %2", "Validate address bytes OK!"},
        {item.reg_bytes, header.data_bytes, "Data bytes will not be validated!",
         "Data bytes can't get from bin header information!",
         "Data bytes is %1 in bin file, not equal to configure: %2", "Validate data bytes OK!"},
    };
    for (const SWidthStep &step : steps) {
        if (!validate_header_ver(item))
            return false;
        if (regs) {
            if (step.configured == 0) {
                message = QString::fromLatin1(step.unchecked);
                return false;
            }
            if (step.stored == 0) {
                message = QString::fromLatin1(step.missing);
                return false;
            }
            if (step.configured != step.stored) {
                message = QString::fromLatin1(step.differs).arg(step.stored).arg(step.configured);
                return false;
            }
        }
        // Reached without a comparison for items that are not register data, whose widths play no
        // part.
        message = QString::fromLatin1(step.ok);
    }
    message = QStringLiteral("Validate bin information OK!");
    return true;
}

// Reads the file named by "bin_name" and decodes it into param, which serves both as input and as
// output. The name is checked before the disk is touched.
bool CQvBinFile::load_bin(QVariantMap &param)
{
    const QString name = param.value(QStringLiteral("bin_name")).toString();
    if (param.isEmpty() || name.isEmpty())
        return false;
    QByteArray bytes;
    if (!read_file(name, bytes))
        return false;
    return load_bin_data(bytes, param);
}

bool CQvBinFile::load_bin_data(const QByteArray &bytes, QVariantMap &param)
{
    // The name is required even though the bytes are already in memory, because read_item refuses
    // parameters without it and the messages quote it.
    const QString name = param.value(QStringLiteral("bin_name")).toString();
    if (param.isEmpty() || name.isEmpty())
        return false;
    if (bytes.isEmpty()) {
        message = QStringLiteral("Bin file %1 is empty!").arg(name);
        return false;
    }
    SQvBinItem item;
    if (!read_item(bytes, param, item))
        return false;
    // Both versions are noted once the header is valid and before the body is decoded, so they
    // stay noted even when the body reader then fails.
    record_loaded_version(item.header_version, item.header.data_type, item.header.data_ver);
    m_data_version = item.header.data_ver;

    switch (item.header.data_type) {
    case g_bin_type_regs: {
        CQvRegBin reg_bin;
        const bool ok = reg_bin.read_reg_body(item.data, param);
        // The body reader keeps its own message; it is copied because the reader ends with this
        // block.
        message = reg_bin.message;
        return ok;
    }
    case g_bin_type_soc_app: {
        CQvSocAppBin app_bin;
        const bool ok = app_bin.read_app_body(item.header.data_ver, item.data, param);
        message = app_bin.message();
        return ok;
    }
    // This type has no body reader here: the load succeeds with param unchanged, and message keeps
    // the text of the validation.
    case g_bin_type_total: return true;
    default:
        // A type can pass validate_item and still end here, since g_bin_valid_types lists more
        // types than this switch decodes.
        message = QStringLiteral("Can not analysis bin data type 0x%1!").arg(hex8(item.header.data_type));
        return false;
    }
}

// Takes an item apart and validates it, without decoding the body. The result is gathered in
// loaded and handed over at the very end, so a failed call leaves item in its default state and
// not half filled.
bool CQvBinFile::read_item(const QByteArray &bytes, const QVariantMap &param, SQvBinItem &item)
{
    item = SQvBinItem();
    // Nothing is read from an item shorter than the current header.
    if (static_cast<quint64>(bytes.size()) < header_size(m_dict)) {
        message = QStringLiteral("Get bin file data list error!");
        return false;
    }
    const QString version = read_header_version(bytes);
    if (version.isEmpty())
        return false;
    // From here on the layout belongs to the version found in the file, so the size is worked out
    // and compared with the available bytes again.
    const bin_header_dict dict = header_dictionary(version);
    if (dict.isEmpty())
        return false;
    const quint64 size = header_size(dict);
    if (size == 0)
        return false;
    if (size > static_cast<quint64>(bytes.size())) {
        message = QStringLiteral("Get bin file data list error!");
        return false;
    }
    // The size is no larger than bytes.size() at this point, so the cast to int loses nothing.
    const int header_bytes = static_cast<int>(size);
    SQvBinItem loaded;
    loaded.header_version = version;
    loaded.header_size = header_bytes;
    loaded.data = bytes.mid(header_bytes);
    loaded.header = parse_header(dict, bytes.left(header_bytes));
    if (loaded.header.header_ver.isEmpty())
        return false;

    // Set before the parameters are read, as the text for a missing name or chip list;
    // validate_item replaces it afterwards.
    message =
        QStringLiteral("Failed to obtain the number of register address bytes and the number of register data bytes.");
    if (loaded.header.data_type != g_bin_type_reg_block) {
        loaded.reg_addr_bytes = param.value(QStringLiteral("reg_addr_bytes")).toInt();
        loaded.reg_bytes = param.value(QStringLiteral("reg_bytes")).toInt();
    }
    const QString name = param.value(QStringLiteral("bin_name")).toString();
    const QStringList chips = param.value(QStringLiteral("valid_chip_lst")).toStringList();
    if (param.isEmpty() || name.isEmpty() || chips.isEmpty())
        return false;
    loaded.bin_name = name;
    loaded.valid_chip_lst = chips;
    if (!validate_item(loaded))
        return false;
    item = loaded;
    return true;
}

void CQvBinFile::record_loaded_version(const QString &header_version, int data_type, int data_version)
{
    if (!m_loaded_versions.contains(header_version)) {
        // The record covers one header version at a time: an item with another one discards what
        // was noted before. Under the same version, a later load of a data type replaces that
        // type's entry and keeps the others.
        m_loaded_versions.clear();
        m_loaded_versions.insert(header_version, QMap<int, int>());
    }
    m_loaded_versions[header_version].insert(data_type, data_version);
}

// The item is built completely in memory first, so a packing error leaves an existing file
// untouched.
bool CQvBinFile::save_bin(const QString &file_name, const QString &ui_version, const QString &chip_name,
                          const QMap<int, QVariantMap> &items)
{
    QByteArray item;
    if (!build_bin(ui_version, chip_name, items, item))
        return false;
    return write_file(file_name, item);
}

bool CQvBinFile::build_bin(const QString &ui_version, const QString &chip_name, const QMap<int, QVariantMap> &items,
                           QByteArray &item)
{
    item.clear();
    if (items.isEmpty()) {
        message = QStringLiteral("Input save bin data parameter error!");
        return false;
    }
    // A total bin is refused as a whole, even if other items are given along with it.
    if (items.contains(g_bin_type_total)) {
        message = QStringLiteral("Total bin type");
        return false;
    }
    // The header keeps one byte per character of the first 16 and reads a
    // zero byte as padding: a name it cannot keep would give a file that
    // its own launcher refuses to load (the load compares the whole name).
    if (chip_name.size() > 16) {
        message = QStringLiteral("Chip name \"%1\" can not be stored in a bin file: it has more than 16 characters.")
                      .arg(chip_name);
        return false;
    }
    for (const QChar c : chip_name) {
        if (c.unicode() == 0 || c.unicode() > 0xFF) {
            message = QStringLiteral("Chip name \"%1\" can not be stored in a bin file: its first 16 characters "
                                     "must be Latin-1 characters other than zero.")
                          .arg(chip_name);
            return false;
        }
    }
    // QMap is walked in ascending type order and item starts empty in each round. It therefore
    // ends as the packed bytes of the last entry, or empty when that entry could not be packed,
    // and this decides the return value.
    for (auto it = items.constBegin(); it != items.constEnd(); ++it) {
        item.clear();
        SQvBinPackRecord record;
        if (!make_pack_record(it.key(), it.value(), record))
            continue;
        record.header.ui_ver = ui_version;
        // A name of 10 characters is stored as 8 here and 2 in reserved; the two fields hold 8 and
        // 16 bytes, and validate_item joins them again.
        record.header.ui_chip_model = chip_name.left(8);
        record.header.reserved = chip_name.size() > 8 ? chip_name.mid(8, 8) : QString();
        // Taken from the finished body, because the load compares this number with the bytes
        // behind the header.
        record.header.data_len = record.data.size();
        item = pack_item(record.header, record.data);
    }
    return !item.isEmpty();
}

// Fills only the version and type fields of the header; the widths and the device address come
// from make_pack_record, and the names and the length from build_bin. Nothing is written to header
// unless all three values are present.
bool CQvBinFile::header_from_map(const QVariantMap &values, SQvBinHeader &header)
{
    if (values.isEmpty()) {
        message = QStringLiteral("Input save bin data parameter error!");
        return false;
    }
    // An empty version text counts as missing: no item is packed with a
    // header version nobody chose.
    if (values.value(QStringLiteral("header_ver")).toString().isEmpty()) {
        message = QStringLiteral("Can not get bin header version from input save bin parameter!");
        return false;
    }
    // Presence is tested and not the value, because 0 is a valid data type.
    if (!values.contains(QStringLiteral("data_type"))) {
        message = QStringLiteral("Can not get bin data type from input save bin parameter!");
        return false;
    }
    if (!values.contains(QStringLiteral("data_ver"))) {
        message = QStringLiteral("Can not get bin data version from input save bin parameter!");
        return false;
    }
    header.header_ver = values.value(QStringLiteral("header_ver")).toString();
    header.data_type = param_to_i32(values.value(QStringLiteral("data_type")));
    header.data_ver = param_to_i32(values.value(QStringLiteral("data_ver")));
    return true;
}

// Produces the body and the header fields that depend on its type. data_type selects the packer,
// while the type stored in the header comes from values. On failure record may be partly filled
// and is not to be used.
bool CQvBinFile::make_pack_record(int data_type, const QVariantMap &values, SQvBinPackRecord &record)
{
    switch (data_type) {
    case g_bin_type_regs: {
        if (!header_from_map(values, record.header))
            return false;
        CQvRegBin reg_bin;
        SQvRegBinParam param;
        const bool ok = reg_bin.reg_param_from_map(values, param);
        message = reg_bin.message;
        if (!ok)
            return false;
        if (!reg_bin.pack_reg_body(param, record.data)) {
            message = reg_bin.message;
            return false;
        }
        // The widths are stored with the body because validate_item compares them with the
        // caller's configuration on loading.
        record.header.addr_bytes = param.addr_bytes;
        record.header.data_bytes = param.data_bytes;
        record.header.dev_addr = param.dev_addr;
        return true;
    }
    case g_bin_type_soc_app: {
        if (!header_from_map(values, record.header))
            return false;
        CQvSocAppBin app_bin;
        const bool ok = app_bin.app_param_from_map(values, record);
        message = app_bin.message();
        return ok;
    }
    default:
        // Register blocks, data bins and the rest have no packer here.
        message = QStringLiteral("Unsupported Bin data type");
        return false;
    }
}

// Compares the noted versions of loaded items with the current ones. Agreement, or nothing loaded
// so far, returns the current versions; a difference returns an empty map with the reason in
// message.
QMap<QString, QMap<int, int>> CQvBinFile::compare_data_version()
{
    message = QStringLiteral("The data version is the same.");
    QMap<QString, QMap<int, int>> current;
    current.insert(m_header_version,
                   {{g_bin_type_regs, m_data_version}, {g_bin_type_soc_app, CQvSocAppBin().data_version()}});
    if (m_loaded_versions.isEmpty()) {
        message = QStringLiteral("There is no old data version information.");
        return current;
    }
    if (!m_loaded_versions.contains(m_header_version)) {
        message = QStringLiteral("The version number of the loaded header is different from the current one.");
        return {};
    }
    const QMap<int, int> &now = current[m_header_version];
    const QMap<int, int> loaded = m_loaded_versions.value(m_header_version);
    // Only types that were loaded are compared, so a current type without a loaded counterpart
    // does not count as a difference.
    for (auto it = loaded.constBegin(); it != loaded.constEnd(); ++it) {
        if (!now.contains(it.key())) {
            message =
                QStringLiteral("Unable to obtain the version number of the data of type %1 bin file.").arg(it.key());
            return {};
        }
        if (now.value(it.key()) != it.value()) {
            message = QStringLiteral("The version number of the data of the type %1 bin file is different from the "
                                     "current version number.")
                          .arg(it.key());
            return {};
        }
    }
    return current;
}

// Reads at most g_bin_max_file_bytes and sets bytes only on success, so a failed read leaves the
// caller's array as it was.
bool CQvBinFile::read_file(const QString &file_name, QByteArray &bytes)
{
    if (file_name.isEmpty()) {
        message = QStringLiteral("The input name of the saved bin file is an isEmpty string!");
        return false;
    }
    QByteArray read;
    SQvFileReadFailure failure;
    if (qv_read_regular_file(file_name, g_bin_max_file_bytes, &read, &failure) != EQvFileRead::Read) {
        // The size limit has its own text because it can name the actual size and the limit; other
        // failures get the general description.
        message = failure.result == EQvFileRead::TooLarge
                      ? QStringLiteral("Bin file %1 is too large: %2 bytes, a bin file may hold at most %3 bytes.")
                            .arg(file_name)
                            .arg(failure.size)
                            .arg(g_bin_max_file_bytes)
                      : qv_file_read_text(file_name, failure, QStringLiteral("Read bin file %1 error!").arg(file_name));
        return false;
    }
    bytes = read;
    message = QStringLiteral("Read bin file %1 OK!").arg(file_name);
    return true;
}

bool CQvBinFile::write_file(const QString &file_name, const QByteArray &bytes)
{
    if (file_name.isEmpty()) {
        message = QStringLiteral("The input name of the saved bin file is an isEmpty string!");
        return false;
    }
    int error = 0;
    const EQvWholeFileResult saved = qv_write_whole_file(file_name, bytes, &error);
    if (saved != EQvWholeFileResult::Saved) {
        // The system error number is used only for the result that says the file cannot be
        // written; other failures get a plain text.
        message = saved == EQvWholeFileResult::CannotWrite ? qv_whole_file_write_text(file_name, error)
                                                           : QStringLiteral("Write bin file %1 error!").arg(file_name);
        return false;
    }
    message = QStringLiteral("Save bin file %1 OK!").arg(file_name);
    return true;
}

int CQvBinFile::data_version() const
{
    return m_data_version;
}

void CQvBinFile::set_data_version(int version)
{
    m_data_version = version;
}

// Lifts or restores the data version limit of validate_item for later loads; the remaining checks
// are not affected.
void CQvBinFile::set_any_data_version(bool any)
{
    m_any_data_version = any;
}

// Stops at the first unknown type and names it; an empty list passes.
bool CQvBinFile::check_type_list(const QList<int> &types)
{
    for (int type : types) {
        if (!g_bin_valid_types.contains(type)) {
            message = QStringLiteral("The list of saved or loaded bin files contains unknown bin types: %1").arg(type);
            return false;
        }
    }
    message = QStringLiteral("The type list of the bin file is correct.");
    return true;
}

bool CQvBinFile::get_bin_param(const QString &key, const QVariantMap &param, QVariant &value)
{
    if (param.isEmpty()) {
        message = QStringLiteral("Input parsing multi register bin file data parameter is null");
        return false;
    }
    if (key.isEmpty()) {
        message = QStringLiteral("The string input for the param key is isEmpty!");
        return false;
    }
    // Asking for the key itself keeps a stored empty value apart from a missing one. value is
    // changed only when the key is found.
    if (!param.contains(key)) {
        message = QStringLiteral("Can not get %1 from bin parameter!").arg(key);
        return false;
    }
    value = param.value(key);
    message = QStringLiteral("Get register bin parameter OK!");
    return true;
}
