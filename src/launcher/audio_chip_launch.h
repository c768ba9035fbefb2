#ifndef QV_LAUNCHER_AUDIO_CHIP_LAUNCH_H
#define QV_LAUNCHER_AUDIO_CHIP_LAUNCH_H

#include "launcher/chip_launch.h"

// The launcher of the audio chips: the launcher base with its USB HID
// settings fixed (64-byte reports, 1 ms follow-up wait) and nothing of its
// own. Its start-up is the base's generic chip start-up.
class CQvAudioChipLaunch : public CQvChipLaunch
{
    Q_OBJECT

public:
    CQvAudioChipLaunch(QWidget *parent, const QString &name, const QString &version, const QString &edition,
                       const QString &user_mode, const QString &extra);
    ~CQvAudioChipLaunch() override;
};

#endif
