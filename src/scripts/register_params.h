#ifndef QV_SCRIPTS_REGISTER_PARAMS_H
#define QV_SCRIPTS_REGISTER_PARAMS_H

#include <QList>
#include <QMap>
#include <QString>
#include <QtGlobal>

// The parameters of a read or write statement, in both script languages:
// start address, register count and the value list (compare values of a
// read, data values of a write).
struct SQvRegisterParams
{
    quint8 count = 1;         // 1 to 5
    quint32 address = 0;      // first register
    QString value_text;       // the value list as written
    QList<quint32> values;    // read from value_text by check
    bool numbers_fit = true;  // address and count fit 32 bits

    // Takes "reg_addr", "reg_num" and the value list under values_key, each
    // when present. False for a null map.
    bool take(const QMap<QString, QString> *params, const QString &values_key);
    // Reads the value list; false when it is empty or holds a piece that is
    // not a number, or when a number of the line is beyond 32 bits.
    bool check();
    // Count 1, address 0, no value text; the values stay.
    void reset();

    // Why the statement cannot go out as written, or empty: the first
    // number that does not fit the bytes its request carries it in, the
    // address in address_bytes bytes and each value that is sent (the first
    // count) in value_bytes bytes (0: a read, no value is sent), or the
    // address of its last register (step apart from the one before) beyond
    // address_bytes. A request never carries part of a number.
    QString width_refusal(int address_bytes, int value_bytes, qint32 step) const;
};

#endif
