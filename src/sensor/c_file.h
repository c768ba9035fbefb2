#ifndef QV_SENSOR_C_FILE_H
#define QV_SENSOR_C_FILE_H

#include "sensor/sensor_widget_cfg.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class CQvAutoLayout;
class CQvChipRegField;
class QIODevice;

// CS pin number to its name in the generated source ("QV_CS0".."QV_CS11").
extern const QMap<quint8, QString> g_cs_pin_names;
// The ten threshold fields, named for slider 0.
extern const QStringList g_threshold_fields;
// Widget type id to its (structure member, field named for slider 0) pairs,
// in the order of the lines written.
extern const QMap<qint32, QList<QPair<QString, QString>>> g_widget_threshold_members;

// Writer of the slider configuration C source: one function,
// qv_widget_cfg, that fills the touch IC's init structure with the scan
// period and, for every widget of the sensor layout, its type, CS pins and
// thresholds, and hands it to qv_param_init. The scan period and the
// thresholds are the current values of the register fields ("SCANPERIOD",
// and the threshold fields with "SLD<position>" for the widget at that
// position); types and pins come from the layout editor's widget
// configurations.
//
// Made for one save: the fields are looked up at construction and read
// while the file is written, so the register layout must outlive the
// writer. The file is written whole (qv_write_whole_file); a logical
// failure (unknown widget type, no widget, a pin without a name, a missing
// field) writes nothing, so a source saved before stays as it was, and
// save reports it.
class CQvCFile : public QObject
{
    Q_OBJECT

public:
    using MemberList = QList<QPair<QString, QString>>;

    CQvCFile(QObject *parent, CQvAutoLayout *layout, const QList<SQvSensorWidgetCfg> &widgets);

    // Writes the whole file; false with the error text set on failure. A
    // file whose header name (below) cannot stand in the include line is
    // refused before anything is written.
    bool save(const QString &path);
    // The header the include line names: the file name (after the last
    // "/") without its last two characters, followed by ".h".
    static QString header_name(const QString &path);
    QString get_error_text() const { return error_text; }

    // The steps of save, on any open device.
    bool write_note(QIODevice *device, const QString &path);
    bool write_function(QIODevice *device);
    bool write_widgets(QIODevice *device);
    bool write_button(QIODevice *device, quint8 position, const SQvSensorWidgetCfg &cfg, const MemberList &members);
    bool write_one_d_slider(QIODevice *device, quint8 position, const SQvSensorWidgetCfg &cfg,
                            const MemberList &members);
    bool write_two_d_slider(QIODevice *device, quint8 position, const SQvSensorWidgetCfg &cfg,
                            const MemberList &members);
    bool write_circle_slider(QIODevice *device, quint8 position, const SQvSensorWidgetCfg &cfg,
                             const MemberList &members);

    // The names looked up for the widget list: "SCANPERIOD", then the
    // threshold fields of every position.
    QStringList field_names() const;
    QMap<QString, CQvChipRegField *> get_field_map() const { return field_map; }

private:
    void read_fields();
    bool write_block(QIODevice *device, quint8 position, const QString &type_name, const SQvSensorWidgetCfg &cfg,
                     const MemberList &members, bool two_d);
    bool write_pins(QIODevice *device, quint8 position, const char *member, const QList<quint8> &pins);

    QString error_text;
    CQvAutoLayout *layout = nullptr;
    QMap<QString, CQvChipRegField *> field_map;
    QList<SQvSensorWidgetCfg> widgets;
};

#endif
