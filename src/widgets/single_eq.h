#ifndef QV_WIDGETS_SINGLE_EQ_H
#define QV_WIDGETS_SINGLE_EQ_H

#include <QMap>
#include <QObject>
#include <QString>

#include <initializer_list>

// Class names (exact meta-object names) of the controls a band editor can
// read and write, to the kind it treats them as: 0 CQvDspDoubleSpinBox,
// 1 CQvComboBox, 2 CQvDoubleSpinSliderBox, 3 CQvCircleBox, 4 CQvButtonGroup,
// 5 QPushButton, 6 QLineEdit, 7 QGroupBox, 8 CQvCheckBox. A derived class
// is not in the map.
extern const QMap<QString, int> g_eq_control_kinds;

// Ties six controls of a DSP page into one equaliser band: 1 the band
// switch (on when its value is 1), 2 the filter type (0 HighPass and
// 1 LowPass have a slope), 3 to 5 further band parameters, 6 the slope in
// dB per octave. The page creates and owns the controls and hands them
// over; the editor reads and writes each as a double whatever its class,
// and reports a change of the band (m_update_signal), of its type
// (m_type_signal) and of what may change its slope count
// (m_check_oct_nums_signal).
class CQvSingleEQ : public QObject
{
    Q_OBJECT

public:
    explicit CQvSingleEQ(QObject *parent = nullptr, const QString &name = QString());

    // Each registers one control (false for a null one): connects its change
    // signal and reads its value. A second registration connects again.
    bool set_control_1(QObject *control);
    bool set_control_2(QObject *control);
    bool set_control_3(QObject *control);
    bool set_control_4(QObject *control);
    bool set_control_5(QObject *control);
    bool set_control_6(QObject *control);

    // Writes the value into the control; the stored value follows when the
    // control took it (false for a missing control).
    bool set_value_1(const double &value);
    bool set_value_2(const double &value);
    bool set_value_3(const double &value);
    bool set_value_4(const double &value);
    bool set_value_5(const double &value);
    bool set_value_6(const double &value);

    // Read from the control and stored.
    double value_1();
    double value_2();
    double value_3();
    double value_4();
    double value_5();
    double value_6();

    QString name() const;
    bool is_signal_enabled() const;
    void set_signal_enabled(bool enabled);

    // True once all six controls are registered.
    bool is_ready();

    // Second-order slope count of the band in dB per octave: 0 while the
    // band is off, 12 for a type without slope, else the slope read from
    // control 6. False, with count untouched, until all six controls exist.
    bool count_oct_nums(qint32 &count);

    // Writes a value into a control of a known kind; false for null.
    static bool set_control_value(QObject *control, double value);
    // The value of a control of a known kind; 0 for null or an unknown kind.
    static double control_value(QObject *control);

signals:
    void m_update_signal();
    void m_type_signal();
    void m_check_oct_nums_signal();

public slots:
    void emit_update();
    void emit_type();
    void emit_check_oct_nums();

private:
    using Emitter = void (CQvSingleEQ::*)();

    void init(const QString &name);
    // Connects the control's change signal for its kind to the emitter,
    // dropping the signal's arguments; false for a null control only.
    bool connect_control(QObject *control, Emitter emitter);
    bool set_control(int index, QObject *control, std::initializer_list<Emitter> emitters);
    bool set_value(int index, double value);
    double read_value(int index);

    QString m_name;
    bool m_ready = false;
    bool m_signal_enabled = true;
    QObject *m_controls[6] = {};
    double m_values[6] = {};
};

#endif
