#ifndef QV_TESTS_SENSOR_REF_LAUNCH_H
#define QV_TESTS_SENSOR_REF_LAUNCH_H

#include "sensor/sensor_base_launch.h"

class CQvSensorGraphicModule;

#include <QMap>
#include <QString>

// The files of the reference chip family (data/ of this folder) by their
// path relative to the program folder, with their expected MD5 digests;
// generated when the tests are built.
extern const QMap<QString, QString> g_sensor_ref_digests;

// The reference sensor launcher of the tests: the family "QSR30" of three
// capacitive sensor chips, "QSR301" (4 channels), "QSR302" (8) and
// "QSR303" (2), each with a register map per user mode
// ("Config/<chip>/<mode>/<chip>_regs.xml"), a sensor configuration
// ("Config/<chip>/<chip>_sensor_cfg.xml") and the family's bar and control
// layouts and user guides. Its files are found through g_sensor_ref_digests
// from the working folder, which must hold a copy of data/.
//
// Start it as a chip launcher's creator does: start_log, the chip-choice
// dialog (a launcher named after a chip skips the choice), then
// start_application; start() does the three.
//
// Its JSON register files carry fixed texts ("HW", "SOC", sensor "sx",
// "1.0", "reg", "0x01") with two registers per file. QSR301's user map also
// holds SCANPERIOD, TOUCH_TIME_PERIOD, the thresholds of slider 0 a button
// needs and the layout editor fields "S0_NUM" and "C0_A".
class CQvSensorRefLaunch : public CQvSensorBaseLaunch
{
    Q_OBJECT

public:
    static const QString family;

    explicit CQvSensorRefLaunch(const QString &name = family, const QString &user_mode = QStringLiteral("User"),
                                QWidget *parent = nullptr);
    ~CQvSensorRefLaunch() override;

    bool start();

    // The layout editor page of the chip's channels, its field values
    // going to update_fld; made once, owned by the launcher.
    CQvSensorGraphicModule *create_layout_editor();
};

#endif
