#ifndef QV_TESTS_WIDGETS_INPUT_METHOD_TYPING_H
#define QV_TESTS_WIDGETS_INPUT_METHOD_TYPING_H

// Typing as the user does: ASCII characters as key clicks, any other
// character (a full-width digit of a Chinese input method, an Arabic-Indic
// digit) as the text an input method commits.

#include <QApplication>
#include <QInputMethodEvent>
#include <QTest>

inline void type_like_a_user(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(widget, c.toLatin1());
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QApplication::sendEvent(widget, &commit);
        }
    }
}

#endif
