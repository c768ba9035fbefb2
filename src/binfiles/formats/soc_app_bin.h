#ifndef QV_BINFILES_FORMATS_SOC_APP_BIN_H
#define QV_BINFILES_FORMATS_SOC_APP_BIN_H

#include "binfiles/formats/bin_file.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariantMap>

// Current data version of SoC application bins (data type 0x21).
constexpr qint32 g_soc_app_data_version = 1;

// Field widths of the application body by data version: "version_bytes",
// "start_addr_bytes", "data_size_bytes".
extern const QMap<int, QMap<QString, int>> g_soc_app_widths;

// One image with its body fields; data is the image (while packing, the
// body being built).
struct SQvSocAppImage
{
    quint32 app_ver = 0;
    quint32 start_addr = 0;
    quint32 data_size = 0;
    QByteArray data;
};

// Body of a SoC application bin: application version, start address in
// chip memory and image size (4 bytes each, little-endian), then the image.
// One object per operation.
class CQvSocAppBin
{
public:
    CQvSocAppBin();

    int data_version() const;
    QString message() const;

    // Builds the body and fills the save parameter map of data type
    // data_type. Fails when versions has no data version for the type or
    // the version text is refused.
    bool pack_app_param(QVariantMap &values, int data_type, quint32 dev_addr, quint32 addr_bytes, quint32 data_bytes,
                        const QMap<QString, QMap<int, int>> &versions, const QString &app_version, quint32 start_addr,
                        const QByteArray &image);
    // Puts version, start address and size in front of image.data.
    bool add_app_header(SQvSocAppImage &image, int data_version);
    bool parse_app_body(int data_version, const QByteArray &body, SQvSocAppImage &image);
    // The header widths, device address and body of a save parameter map.
    bool app_param_from_map(const QVariantMap &values, SQvBinPackRecord &record);
    // Compares the version at ver_addr inside the image with the same bytes
    // of the reference file (both begin at start_addr). A difference only
    // sets the message; an address outside image or file is refused.
    bool check_app_version(const QByteArray &image, const QString &path, quint64 start_addr, quint64 ver_addr,
                           int ver_bytes);
    // Decodes a loaded body into "app_ver", "start_addr", "data_sizes" and
    // "data_list", checking the version against "app_info_dict" when given.
    bool read_app_body(int data_version, const QByteArray &body, QVariantMap &param);

private:
    QString m_message;
    int m_data_version = g_soc_app_data_version;
    QMap<int, QMap<QString, int>> m_widths;
};

#endif
