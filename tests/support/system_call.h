#ifndef QV_TESTS_SYSTEM_CALL_H
#define QV_TESTS_SYSTEM_CALL_H

#include <QFile>
#include <QList>
#include <QString>

#include <sys/syscall.h>
#include <sys/types.h>

// The system call that the thread tid of this process is in now (-1 when
// it cannot be told).
inline long qv_system_call_of(pid_t tid)
{
    QFile file(QStringLiteral("/proc/self/task/%1/syscall").arg(tid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> parts = file.readAll().split(' ');
    bool ok = false;
    const long call = parts.value(0).trimmed().toLong(&ok);
    return ok ? call : -1;
}

// True while the thread tid sleeps: a wait of the program that pauses
// between its tries (for a lock, say) has begun.
inline bool qv_sleeps(pid_t tid)
{
    const long call = qv_system_call_of(tid);
    return call == SYS_clock_nanosleep || call == SYS_nanosleep;
}

#endif
