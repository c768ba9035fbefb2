#ifndef QV_WIDGETS_RETURN_KEY_H
#define QV_WIDGETS_RETURN_KEY_H

class QKeyEvent;

// True when the key event is the Return key of the main keyboard block or
// the Enter key of the keypad. Controls that commit on Return use this one
// test so that they all treat the two keys alike; a null event is no key.
bool is_return_key(const QKeyEvent *event);

#endif
