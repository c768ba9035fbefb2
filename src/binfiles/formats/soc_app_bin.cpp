/*
 * Packs and unpacks the body of an application bin, in which a few numeric fields precede the
 * image. pack_app_param turns a version text and an image into a save map, and app_param_from_map
 * turns such a map into a pack record. When loading, read_app_body splits the body with
 * parse_app_body, compares versions through check_app_version if the caller's map asks for it, and
 * then writes the fields into that map. Both directions take the field widths from one table keyed
 * by data version and refuse a version it lacks.
 */
#include "binfiles/formats/soc_app_bin.h"

#include "binfiles/formats/bin_bytes.h"
#include "binfiles/formats/bin_param.h"
#include "core/regular_file.h"

#include <QFile>

// An entry here is what makes a data version supported. The widths of version 1 add up to 12, so
// its image begins at offset 12 of the body.
const QMap<int, QMap<QString, int>> g_soc_app_widths = {
    {1,
     {{QStringLiteral("version_bytes"), 4},
      {QStringLiteral("start_addr_bytes"), 4},
      {QStringLiteral("data_size_bytes"), 4}}},
};

namespace {

// A list of byte values from a variant: a QList<int> as is, otherwise any
// sequence whose elements are numbers. Empty when neither.
QList<int> int_list_from_variant(const QVariant &value)
{
    if (value.userType() == qMetaTypeId<QList<int>>())
        return value.value<QList<int>>();
    if (!value.canConvert<QVariantList>())
        return QList<int>();
    QList<int> list;
    const QSequentialIterable iterable = value.value<QSequentialIterable>();
    for (const QVariant &element : iterable) {
        bool ok = false;
        const int number = element.toInt(&ok);
        // One element that is no number empties the result: 1, "x", 3 gives an empty list, not 1,
        // 3.
        if (!ok)
            return QList<int>();
        list.append(number);
    }
    return list;
}

}  // namespace

// Copies the global table, so an object must not be created while another source file's globals
// are still being initialised: the table might not exist yet.
CQvSocAppBin::CQvSocAppBin() : m_widths(g_soc_app_widths) { }

int CQvSocAppBin::data_version() const
{
    return m_data_version;
}

QString CQvSocAppBin::message() const
{
    return m_message;
}

bool CQvSocAppBin::pack_app_param(QVariantMap &values, int data_type, quint32 dev_addr, quint32 addr_bytes,
                                  quint32 data_bytes, const QMap<QString, QMap<int, int>> &versions,
                                  const QString &app_version, quint32 start_addr, const QByteArray &image)
{
    const QString header_ver = versions.isEmpty() ? QString() : versions.firstKey();
    // Each lookup falls back to a default, so an empty table or an unlisted type ends in 0 without
    // a separate check.
    const int data_ver = versions.value(header_ver).value(data_type, 0);

    CQvBinFile converter;
    const QByteArray numbers =
        converter.version_to_bytes(app_version, 4, QStringLiteral("little"), QStringLiteral("num"));
    // An empty result is how the converter reports a refused version text; its message is passed
    // on as our own.
    if (numbers.isEmpty()) {
        m_message = converter.message;
        return false;
    }
    SQvSocAppImage app;
    // The bytes were requested as "little" and are combined as "big". The two orders belong
    // together: changing just one changes how the number is put together.
    app.app_ver = static_cast<quint32>(byte_list_to_value(numbers, 4, QStringLiteral("big")));
    app.start_addr = start_addr;
    // Taken before add_app_header puts the fields in front, so the size counts the image bytes
    // alone.
    app.data_size = static_cast<quint32>(image.size());
    app.data = image;
    // A data version of 0 (none in the table) is refused here.
    if (!add_app_header(app, data_ver))
        return false;

    // The map is filled only after the last step that can fail, so a refused call leaves values
    // unchanged.
    values.insert(QStringLiteral("header_ver"), header_ver);
    values.insert(QStringLiteral("data_type"), static_cast<uint>(data_type));
    values.insert(QStringLiteral("data_ver"), data_ver);
    values.insert(QStringLiteral("addr_bytes"), addr_bytes);
    values.insert(QStringLiteral("data_bytes"), data_bytes);
    values.insert(QStringLiteral("dev_addr"), dev_addr);
    // app.data is by now the complete body, fields included, not the bare image.
    values.insert(QStringLiteral("data_list"), QVariant::fromValue(byte_array_to_list(app.data)));
    return true;
}

bool CQvSocAppBin::add_app_header(SQvSocAppImage &image, int data_version)
{
    if (!m_widths.contains(data_version)) {
        m_message = QStringLiteral("The soc app bin data version is not supported: %1.").arg(data_version);
        return false;
    }
    const QMap<QString, int> widths = m_widths.value(data_version);
    // The fields are put in front in one go: version, start address, size.
    QByteArray fields;
    // The fields go in backwards: each is inserted at position 0, ahead of those before it, so the
    // version, inserted last, ends up first. The order must match the offsets read in
    // parse_app_body.
    if (!insert_value_bytes(fields, image.data_size, widths.value(QStringLiteral("data_size_bytes")), 0, true)
        || !insert_value_bytes(fields, image.start_addr, widths.value(QStringLiteral("start_addr_bytes")), 0, true)
        || !insert_value_bytes(fields, image.app_ver, widths.value(QStringLiteral("version_bytes")), 0, true))
        return false;
    // Reached only when all three fields were built, so a failure leaves image.data without a
    // partial header.
    image.data.prepend(fields);
    return true;
}

bool CQvSocAppBin::parse_app_body(int data_version, const QByteArray &body, SQvSocAppImage &image)
{
    if (!m_widths.contains(data_version)) {
        m_message = QStringLiteral("The soc app bin data version is not supported: %1.").arg(data_version);
        return false;
    }
    const QMap<QString, int> widths = m_widths.value(data_version);
    const int version_bytes = widths.value(QStringLiteral("version_bytes"));
    const int start_bytes = widths.value(QStringLiteral("start_addr_bytes"));
    const int size_bytes = widths.value(QStringLiteral("data_size_bytes"));
    const int fields = version_bytes + start_bytes + size_bytes;
    // Keeps the three reads below inside the body. With version 1, 11 bytes are refused, while 12
    // are accepted and give an empty image.
    if (body.size() < fields) {
        m_message = QStringLiteral("The soc app bin body is too short!");
        return false;
    }
    const char *p = body.constData();
    image.app_ver = static_cast<quint32>(read_le(p, version_bytes));
    image.start_addr = static_cast<quint32>(read_le(p + version_bytes, start_bytes));
    image.data_size = static_cast<quint32>(read_le(p + version_bytes + start_bytes, size_bytes));
    // The image is all that follows the fields; its length does not depend on data_size.
    image.data = body.mid(fields);
    return true;
}

bool CQvSocAppBin::app_param_from_map(const QVariantMap &values, SQvBinPackRecord &record)
{
    if (values.isEmpty()) {
        m_message = QStringLiteral("Input register bin parameter error!");
        return false;
    }
    const QString missing =
        first_missing_key(values, {{"addr_bytes", "Can not get register address bytes from parameter!"},
                                   {"data_bytes", "Can not get register data bytes from parameter!"},
                                   {"dev_addr", "Can not get device address from parameter!"},
                                   {"data_list", "Can not get data list from parameter!"}});
    if (!missing.isEmpty()) {
        m_message = missing;
        return false;
    }
    record.header.addr_bytes = param_to_i32(values.value(QStringLiteral("addr_bytes")));
    record.header.data_bytes = param_to_i32(values.value(QStringLiteral("data_bytes")));
    record.header.dev_addr = param_to_i32(values.value(QStringLiteral("dev_addr")));
    // pack_app_param has already put the fields in front of the image, so the list becomes the
    // record's data without a further header.
    record.data = list_to_byte_array(int_list_from_variant(values.value(QStringLiteral("data_list"))));
    m_message = QStringLiteral("Get input soc app bin parameter OK!");
    return true;
}

bool CQvSocAppBin::check_app_version(const QByteArray &image, const QString &path, quint64 start_addr, quint64 ver_addr,
                                     int ver_bytes)
{
    const QString outside = QStringLiteral("The version address is outside the image!");
    const quint64 size = static_cast<quint64>(image.size());
    // The order of the tests keeps the unsigned subtractions from wrapping: ver_addr is at least
    // start_addr before they are subtracted, and the offset is at most size before it is taken
    // from size. With start 0x1000, an image of 0x100 bytes and a 4-byte version, 0x10FC passes (4
    // bytes left), but 0x10FD does not (3 left).
    if (ver_addr < start_addr || ver_bytes < 0 || ver_addr - start_addr > size
        || static_cast<quint64>(ver_bytes) > size - (ver_addr - start_addr)) {
        m_message = outside;
        return false;
    }
    const int offset = static_cast<int>(ver_addr - start_addr);
    const quint64 image_version = read_le(image.constData() + offset, ver_bytes);

    QFile file(path);
    if (!qv_open_regular_file(file)) {
        m_message = QStringLiteral("Load bin file %1 error!").arg(path);
        return false;
    }
    // Only the part of the file up to the end of the version is read; a shorter result means that
    // the file ends before it.
    const QByteArray head = file.read(offset + ver_bytes);
    if (head.size() < offset + ver_bytes) {
        m_message = outside;
        return false;
    }
    const quint64 file_version = read_le(head.constData() + offset, ver_bytes);
    // When the versions match, the message keeps whatever it held before.
    if (image_version != file_version)
        m_message = QStringLiteral("The version number of the loaded file is not equal to the current version number.");
    return true;
}

bool CQvSocAppBin::read_app_body(int data_version, const QByteArray &body, QVariantMap &param)
{
    SQvSocAppImage image;
    if (!parse_app_body(data_version, body, image))
        return false;
    const QString dict_key = QStringLiteral("app_info_dict");
    if (param.contains(dict_key)) {
        // The start address for the comparison comes from this dictionary, not from the one
        // decoded out of the body.
        const QVariantMap info = param.value(dict_key).toMap();
        const quint64 start_addr = info.value(QStringLiteral("start_addr")).toULongLong();
        const QString path = info.value(QStringLiteral("path")).toString();
        // Without both keys no comparison takes place, and the body is accepted as parsed.
        if (info.contains(QStringLiteral("ver_addr")) && info.contains(QStringLiteral("ver_addr_bytes"))
            && !check_app_version(image.data, path, start_addr, info.value(QStringLiteral("ver_addr")).toULongLong(),
                                  info.value(QStringLiteral("ver_addr_bytes")).toInt()))
            return false;
    }
    // Written after parsing and the version check, so a failed load adds none of these keys to
    // param.
    param.insert(QStringLiteral("app_ver"), image.app_ver);
    param.insert(QStringLiteral("start_addr"), image.start_addr);
    param.insert(QStringLiteral("data_sizes"), image.data_size);
    param.insert(QStringLiteral("data_list"), QVariant::fromValue(byte_array_to_list(image.data)));
    return true;
}
