#ifndef QV_TESTS_REGISTERS_LOG_RECORDER_H
#define QV_TESTS_REGISTERS_LOG_RECORDER_H

#include "core/global_function.h"
#include "core/log_operate.h"

#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>

// A services object with a log writer in a temporary folder and a record of
// what reaches print_log, as "level|shown|text".
class CQvLogRecorder
{
public:
    CQvLogRecorder()
        : writer(nullptr, false, QStringLiteral("test"), QStringLiteral("1"), folder.path() + QStringLiteral("/Log")),
          services(nullptr, &writer, false),
          spy(&services, &CQvGlobalFunction::m_print_log)
    {
    }

    CQvGlobalFunction *global() { return &services; }

    // The records so far, then forgotten.
    QStringList take()
    {
        QStringList records;
        for (const QList<QVariant> &record : qAsConst(spy)) {
            records << QString::number(static_cast<int>(record.at(1).value<EQvLogType>())) + QLatin1Char('|') +
                           (record.at(2).toBool() ? QStringLiteral("1|") : QStringLiteral("0|")) +
                           record.at(0).toString();
        }
        spy.clear();
        return records;
    }

private:
    QTemporaryDir folder;
    CQvLogOperate writer;
    CQvGlobalFunction services;
    QSignalSpy spy;
};

#endif
