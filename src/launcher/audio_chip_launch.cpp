#include "launcher/audio_chip_launch.h"

CQvAudioChipLaunch::CQvAudioChipLaunch(QWidget *parent, const QString &name, const QString &version,
                                       const QString &edition, const QString &user_mode, const QString &extra)
    : CQvChipLaunch(parent, name, version, edition, user_mode, extra, 64, 1)
{
}

CQvAudioChipLaunch::~CQvAudioChipLaunch() = default;
