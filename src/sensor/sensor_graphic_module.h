#ifndef QV_SENSOR_SENSOR_GRAPHIC_MODULE_H
#define QV_SENSOR_SENSOR_GRAPHIC_MODULE_H

#include "sensor/sensor_widget_cfg.h"
#include "sensor/sensor_widget_entry.h"
#include "sensor/sensor_widget_setting.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>

class CQvSensorCountWidget;
class CQvSensorSld2d;
class CQvSensorTouchWidget;
class QSpinBox;
class Ui_CQvGraphicModule;

// The sensor layout editor: the engineer adds touch widgets (1-D, 2-D and
// ring sliders, buttons, one in-ear detector) as cards; every card takes a
// slider slot ("SLD%0:") and a run of consecutive sensing channels, and for
// each channel the engineer picks a CS pin. After every change the page
// emits the complete map of register-field values that describes the
// layout, named by the chip's sixteen field-name templates:
//   T0..T4   in-ear detector: channel count, wear count, unwear count,
//            present, first channel
//   T5..T11  per slot (%0): channel count (X count), Y count, continuous
//            slide, type bit, type index, in use, first channel
//   T12      per CS pin (%0) and channel (%1): 1 for the chosen pin
//   T13..T15 per channel (%0): 1, 1, 3 when taken
// Free slots and channels get 0 in all their keys.
//
// The slot list has one entry per slider slot (1 = taken) plus the in-ear
// detector's slot at its end; the channel list one entry per channel (255 =
// free, otherwise the recorded CS pin).
class CQvSensorGraphicModule : public QWidget
{
    Q_OBJECT

public:
    CQvSensorGraphicModule(QWidget *parent, quint8 channel_count, const std::array<QString, 16> &templates);
    ~CQvSensorGraphicModule() override;

    // Appends one record per card in card order. False when there is no
    // card or no list.
    bool get_widget_cfgs(QList<SQvSensorWidgetCfg> *cfgs) const;
    // True, after a "Warning" box, when two taken channels carry the same
    // CS pin.
    bool check_cs_conflict();
    // Finds the slot (the last one for the in-ear detector, else the first
    // free one) and the first free channel. Occupy mode takes `count`
    // channels and the slot; query mode marks every channel from the start
    // on for a renumbering that follows. Fails with a "Tips" box when no
    // channel is free, and in occupy mode when fewer than `count` channels
    // or no slot are free.
    bool allocate_channels(quint8 count, quint8 &free_count, quint8 &start_channel, quint8 &slot, bool occupy,
                           bool in_ear);
    // Gives the cards their slots and channels again, in card order.
    bool renumber_widgets();

    quint8 channel_count() const { return m_channel_count; }
    const QList<quint8> &slot_list() const { return m_slot_list; }
    const QList<quint8> &channel_list() const { return m_channel_list; }
    const QList<SQvSensorWidgetEntry> &entries() const { return m_entries; }
    const QList<SQvSensorWidgetSetting> &settings() const { return m_settings; }

signals:
    void m_sig_update_fld(QMap<QString, quint32> fields);

public slots:
    void on_linear_sld_btn_clicked();
    void on_twodim_sld_btn_clicked();
    void update_cs_occupation(uchar channel, uchar cs);
    void on_ring_sld_btn_clicked();
    void on_button_btn_clicked();
    void on_in_ear_btn_clicked();
    void update_flds();

private:
    struct SCardType;

    void add_card(const SCardType &type);
    void channel_num_on_changed(CQvSensorCountWidget *widget, QSpinBox *spin_box, int value);
    void x_channel_num_on_changed(CQvSensorSld2d *widget, QSpinBox *x_spin_box, QSpinBox *y_spin_box, int value);
    void y_channel_num_on_changed(CQvSensorSld2d *widget, QSpinBox *x_spin_box, QSpinBox *y_spin_box, int value);
    void delete_btn_on_clicked(QWidget *card, QLabel *title_label);
    // Grows or shrinks a card to `wanted` channels (of `current`): a growth
    // beyond the free channels is cut to them; returns the count to build
    // or -1 when the card stays as it is.
    int resize_channels(int current, int wanted);
    // A count box of a card changed to `value`; `other` channels of the
    // card (the other axis of a 2-D slider) stay. Sets the box back or to
    // the count that fits, rebuilds the widget, renumbers and emits.
    void apply_channel_count(QSpinBox *spin_box, int other, int value, int current,
                             const std::function<void(int)> &rebuild);

    QString field(int index, quint32 number) const;
    QString pin_field(quint32 pin, quint32 channel) const;
    void zero_channel_fields(QMap<QString, quint32> &fields, quint32 channel) const;

    Ui_CQvGraphicModule *m_ui;
    quint8 m_channel_count;
    QList<quint8> m_slot_list;
    QList<quint8> m_channel_list;
    QList<SQvSensorWidgetEntry> m_entries;
    QList<SQvSensorWidgetSetting> m_settings;
    std::array<QString, 16> m_templates;
};

#endif
