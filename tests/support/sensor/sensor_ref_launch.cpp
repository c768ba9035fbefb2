#include "support/sensor/sensor_ref_launch.h"

#include <QDate>

const QString CQvSensorRefLaunch::family = QStringLiteral("QSR30");

CQvSensorRefLaunch::CQvSensorRefLaunch(const QString &name, const QString &user_mode, QWidget *parent)
    : CQvSensorBaseLaunch(parent, name, QStringLiteral("1.0.0"), QStringLiteral("Normal"), user_mode, QString(), 64,
                          1)
{
    chip_choices = {
        {4, 0x3001, QStringLiteral("QSR301"), family},
        {8, 0x3002, QStringLiteral("QSR302"), family},
        {2, 0x3003, QStringLiteral("QSR303"), family},
    };
    file_digests = g_sensor_ref_digests;
    first_release_year = QString::number(QDate::currentDate().year());
    cn_guide_path = QStringLiteral("Document/UG_QSR30_CN.pdf");
    cn_guide_md5 = file_digests.value(cn_guide_path);
    en_guide_path = QStringLiteral("Document/UG_QSR30_EN.pdf");
    en_guide_md5 = file_digests.value(en_guide_path);
}

CQvSensorRefLaunch::~CQvSensorRefLaunch() = default;

bool CQvSensorRefLaunch::start()
{
    if (!start_log())
        return false;
    show_chip_dialog(true);
    return start_application();
}
