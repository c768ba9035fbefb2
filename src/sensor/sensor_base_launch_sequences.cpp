// The sensor launcher: connect and reset sequences, control commands and
// work modes, linked field controls.

#include "sensor/sensor_base_launch.h"

void CQvSensorBaseLaunch::connect_handler(bool connect)
{
    CQvChipLaunch::connect_handler(connect);
}

void CQvSensorBaseLaunch::reset_handler()
{
    CQvChipLaunch::reset_handler();
}

void CQvSensorBaseLaunch::slot_wire_enter_in_wireless_mode()
{
    CQvChipLaunch::slot_wire_enter_in_wireless_mode();
}

void CQvSensorBaseLaunch::control_button_on_clicked(QVariant value)
{
    Q_UNUSED(value)
}

void CQvSensorBaseLaunch::work_mode_on_changed(QVariant value)
{
    Q_UNUSED(value)
}

void CQvSensorBaseLaunch::linked_control_on_changed(SQvControlSignal *value)
{
    Q_UNUSED(value)
}

void CQvSensorBaseLaunch::channel_mode_on_changed(SQvControlSignal *value)
{
    Q_UNUSED(value)
}

void CQvSensorBaseLaunch::capacitance_on_changed(SQvControlSignal *value)
{
    Q_UNUSED(value)
}

void CQvSensorBaseLaunch::channel_option_on_changed(SQvControlSignal *value)
{
    Q_UNUSED(value)
}
