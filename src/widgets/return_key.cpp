/*
 * Compares key codes only, so held modifiers such as Shift do not matter.
 */
#include "widgets/return_key.h"

#include <QKeyEvent>

bool is_return_key(const QKeyEvent *event)
{
    if (event == nullptr) {
        return false;
    }
    const int key = event->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}
