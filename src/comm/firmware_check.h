#ifndef QV_COMM_FIRMWARE_CHECK_H
#define QV_COMM_FIRMWARE_CHECK_H

#include <QString>
#include <QStringList>

#include "comm/comm_types.h"

// Outcome of the firmware identity check of one login answer.
struct SQvFirmwareCheckResult
{
    // The identity text with its NUL characters turned into blanks.
    QString version_text;
    // The firmware accepted: the table is empty or an entry's version
    // matched the identity text (both trimmed).
    bool matched = false;
    // On a match: the version to announce, the NUL-separated part before
    // the last one, or the whole trimmed text when there is no NUL.
    QString reported_version;
    // An entry to take as the chosen one: the matching entry, or on no
    // match the first image listed for the chip's MCU type.
    bool has_chosen = false;
    SQvFirmwareEntry chosen;
    // No match: the chip's MCU type, and whether the table offers an image
    // for it (then the user is asked to upgrade).
    QString mcu_type;
    bool known_mcu = false;
    // The table's MCU types in order of first appearance.
    QStringList mcu_types;
};

// The firmware identity check of the bridge's login answer against the
// launcher's firmware table. Pure: it reads the answer and the table only.
class CQvFirmwareCheck
{
public:
    // The identity text: one character per answer word from word 4 up to
    // len - 1 (low 16 bits of each word).
    static QString identity_text(const SQvCommRxParam &answer);

    // The MCU type of an identity text (NULs already blanks): its second
    // blank-separated field when the bridge speaks the frame library
    // (extra 4), its first otherwise.
    static QString mcu_type_of(const QString &version_text, quint16 extra);

    static SQvFirmwareCheckResult check(const QvFirmwareTable &table, const SQvCommRxParam &answer);
};

#endif
