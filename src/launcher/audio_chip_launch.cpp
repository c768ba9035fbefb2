/*
 * Hands the window's arguments to CQvChipLaunch with 64 and 1 added, and leaves all teardown to
 * the base.
 */
#include "launcher/audio_chip_launch.h"

CQvAudioChipLaunch::CQvAudioChipLaunch(QWidget *parent, const QString &name, const QString &version,
                                       const QString &edition, const QString &user_mode_arg, const QString &extra)
    : CQvChipLaunch(parent, name, version, edition, user_mode_arg, extra, 64, 1)
{
}

CQvAudioChipLaunch::~CQvAudioChipLaunch() = default;
