#ifndef QV_TESTS_TOTAL_BIN_H
#define QV_TESTS_TOTAL_BIN_H

#include "binfiles/formats/bin_packer.h"

#include <QByteArray>
#include <QString>

// A valid total bin (data type 0x2000) of the chip that wraps two
// application bins of the image: a container of this chip that holds
// neither a register bin nor an application image of its own. Empty when
// the packer refuses.
inline QByteArray qv_total_bin(const QString &chip, const QByteArray &image)
{
    const auto header = [&](qint32 data_type, qint32 data_len) {
        SQvPackerHeader h;
        h.header_ver = QStringLiteral("v1.0.0");
        h.data_type = data_type;
        h.data_ver = 1;
        h.data_len = data_len;
        h.ui_ver = QStringLiteral("0.1.0");
        h.ui_chip_model = chip;
        h.addr_bytes = 1;
        h.data_bytes = 1;
        return h;
    };
    SQvPackerAppBin app;
    static_cast<SQvPackerHeader &>(app) = header(0x21, 12 + image.size());
    app.app_version = QStringLiteral("v1.2.3");
    app.download_addr = 0x100;
    app.app_size = quint32(image.size());
    app.data = image;
    SQvPackerHeader total = header(0x2000, 0);
    QByteArray bytes;
    CQvBinPacker packer;
    if (packer.pack(total, {}, {}, {app, app}, {}, bytes) != 0)
        return QByteArray();
    return bytes;
}

#endif
