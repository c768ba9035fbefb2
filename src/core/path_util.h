#ifndef QV_CORE_PATH_UTIL_H
#define QV_CORE_PATH_UTIL_H

#include <QString>

// Turns a Windows-form path text as it stands in the constants
// (".\Log", "Layout\qv_bar_layout.XML", ".\regio_relay.dll") into a path
// for file access on this platform: backslashes become slashes, and away
// from Windows a ".dll" file name becomes the shared-library name
// ("./libregio_relay.so"). Resource paths (":/...") pass unchanged.
QString qv_local_path(const QString &text);

// True when a save dialog must refuse the folder (an absolute path): "C:/"
// itself or any path containing "C:/Program Files", "C:/Program Files (x86)"
// or "C:/Windows" (case-sensitive); on this platform also "/" itself and the
// system folders /bin, /boot, /etc, /lib, /proc, /sbin, /sys and /usr with
// everything below them.
bool is_system_save_folder(const QString &folder);

#endif
