// The sensor launcher: register groups of the data graph page, its reading
// loop and the recording of values.

#include "sensor/sensor_base_launch.h"

void CQvSensorBaseLaunch::build_graph_lists(const SQvSensorGraphConfig &config, QList<SQvGraphChartInfo> &charts,
                                            QList<SQvGraphStatusInfo> &statuses)
{
    Q_UNUSED(config)
    charts.clear();
    statuses.clear();
}

void CQvSensorBaseLaunch::tab_changed_handler(int index)
{
    CQvChipLaunch::tab_changed_handler(index);
}

void CQvSensorBaseLaunch::comm_finished_handler(bool ok, SQvCommRxParam *answer)
{
    CQvChipLaunch::comm_finished_handler(ok, answer);
}

void CQvSensorBaseLaunch::clear_cache(QVariant value)
{
    Q_UNUSED(value)
}

bool CQvSensorBaseLaunch::close_graph_module(QVariant value)
{
    Q_UNUSED(value)
    return true;
}

void CQvSensorBaseLaunch::update_graph_regs(QVariant value)
{
    Q_UNUSED(value)
}

void CQvSensorBaseLaunch::write_record_header() {}

QString CQvSensorBaseLaunch::build_record_line(const QMap<quint16, QList<quint32>> &snapshot, const QString &time)
{
    Q_UNUSED(snapshot)
    Q_UNUSED(time)
    return QString();
}
