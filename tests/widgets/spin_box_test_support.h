#ifndef QV_TESTS_WIDGETS_SPIN_BOX_TEST_SUPPORT_H
#define QV_TESTS_WIDGETS_SPIN_BOX_TEST_SUPPORT_H

// Small user actions shared by the spin-box tests.

#include "control_recorder.h"
#include "input_method_typing.h"
#include "widgets/line_edit.h"

#include "support/default_locale.h"

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

// One wheel notch per step, up for positive notches.
inline void turn_wheel(QWidget *widget, int notches)
{
    const QPoint at(2, 2);
    QWheelEvent event(QPointF(at), QPointF(widget->mapToGlobal(at)), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

// The text field of a spin box (its CQvLineEdit child).
inline CQvLineEdit *text_field(QWidget *box)
{
    return box->findChild<CQvLineEdit *>();
}

inline void double_click_text(QWidget *box)
{
    QTest::mouseDClick(text_field(box), Qt::LeftButton);
}

// Replaces the text as the user would and presses Return on the box.
inline void type_and_return(QWidget *box, const QString &text)
{
    text_field(box)->selectAll();
    type_like_a_user(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

// Finishes an edit with Return, or by leaving the box.
inline void finish_edit(QWidget *box, bool focus_out)
{
    if (focus_out) {
        QFocusEvent event(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(box, &event);
    } else {
        QTest::keyClick(box, Qt::Key_Return);
    }
}

// Clears the text field as the user would.
inline void empty_text_field(QWidget *box)
{
    text_field(box)->selectAll();
    QTest::keyClick(text_field(box), Qt::Key_Delete);
}

// Text written in the C form ("-700.5", "12a"), in a locale's digits,
// minus sign and decimal point; other characters stay.
inline QString in_locale_form(const QString &c_form, const QLocale &locale)
{
    QString text;
    for (const QChar c : c_form) {
        if (c.isDigit())
            text += QChar(locale.zeroDigit().unicode() + c.digitValue());
        else if (c == QLatin1Char('.'))
            text += locale.decimalPoint();
        else if (c == QLatin1Char('-'))
            text += locale.negativeSign();
        else
            text += c;
    }
    return text;
}

// Types the text and presses Return: the box then shows shown, holds raw
// and reported raw last, with the text shown.
template <typename Box>
void check_typed_number(Box *box, const QString &typed, const QString &shown, quint32 raw)
{
    CQvControlRecorder recorder(box);
    type_and_return(box, typed);
    QCOMPARE(box->text(), shown);
    QCOMPARE(box->value(), raw);
    QVERIFY(!recorder.seen.isEmpty());
    QCOMPARE(recorder.seen.last(), seen(raw, shown));
}

#endif
