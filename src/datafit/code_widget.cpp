/*
 * Shows the generated C function in a text box and reports how the generation went. The owner
 * fills the public inputs first; slot_gen_code then checks them, passes them to
 * gen_piecewise_code, shows the lines and emits one log message on whichever path it leaves. The
 * text box is the only place the code is kept, so has_code_text and clear_code_text work directly
 * on it.
 */
#include "datafit/code_widget.h"

#include <QGroupBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "datafit/fit/code_text.h"

CQvCodeWidget::CQvCodeWidget(QWidget *parent) : QWidget(parent)
{
    // Creates m_text, which the other methods use without a null check.
    setup_form();
    m_reverse = false;
    m_formula_lst.clear();
    m_bounds.clear();
}

void CQvCodeWidget::setup_form()
{
    if (objectName().isEmpty()) {
        setObjectName(QStringLiteral("CQvCodeWidget"));
    }
    resize(294, 485);
    setWindowTitle(QStringLiteral("Form"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);  // a tab page: the tab widget has the margins
    outer->setObjectName(QStringLiteral("verticalLayout_2"));
    auto *group = new QGroupBox(QStringLiteral("Generate Code"), this);
    group->setObjectName(QStringLiteral("groupBox"));
    outer->addWidget(group);
    auto *inner = new QVBoxLayout(group);
    inner->setObjectName(QStringLiteral("verticalLayout"));
    m_text = new QPlainTextEdit(group);
    m_text->setObjectName(QStringLiteral("plainTextEdit"));
    m_text->setMinimumHeight(40);  // room for the range area at the window's first size
    // A long formula stays on one line and scrolls sideways.
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    inner->addWidget(m_text);

    QMetaObject::connectSlotsByName(this);
}

void CQvCodeWidget::clear_code_text()
{
    m_text->clear();
}

bool CQvCodeWidget::has_code_text() const
{
    return !m_text->toPlainText().isEmpty();
}

void CQvCodeWidget::slot_clear_code()
{
    clear_code_text();
}

void CQvCodeWidget::slot_gen_code(int line)
{
    // Cleared before the checks, so that a refused request leaves an empty box and not the
    // function of an earlier one.
    m_text->clear();
    if (m_formula_lst.isEmpty() || m_bounds.isEmpty()) {
        emit sig_print_log(QStringLiteral("Please generate a formula."), EQvLogType::Warning);
        return;
    }
    // Formula and range belong together by index, so with unequal counts some entry would have no
    // partner.
    if (m_formula_lst.size() != m_bounds.size()) {
        emit sig_print_log(QStringLiteral("The number of formulas and ranges is not equal."), EQvLogType::Error);
        return;
    }
    const QStringList code = gen_piecewise_code(line, m_formula_lst, m_bounds, m_reverse, m_float_reach);
    for (const QString &source_line : code) {
        m_text->appendPlainText(source_line);
    }
    // A function that misses its formula by more than the data's own last
    // digit (in float arithmetic, far from x = 0) stands for no formula:
    // that is no success.
    int worst = -1;
    // The size of m_float_reach is not checked above, so the loop stops at the shorter list.
    for (int i = 0; i < m_float_reach.size() && i < m_formula_lst.size(); ++i) {
        // Only ranges marked beyond_data compete, and a tie keeps the earlier one. With deviations
        // 0.2 (marked), 0.9 (not marked) and 0.5 (marked), worst ends at 2, which the message
        // shows as range 3.
        if (m_float_reach.at(i).beyond_data
            && (worst < 0 || m_float_reach.at(i).deviation > m_float_reach.at(worst).deviation))
            worst = i;
    }
    // The code stays in the box in this case too; the warning takes the place of the success
    // message.
    if (worst >= 0) {
        emit sig_print_log(
            QStringLiteral("Generated code, but in float arithmetic it misses the fitted values by up to "
                           "%1 (range %2, at %3%4 = %5), more than the data's digits.")
                .arg(m_float_reach.at(worst).deviation, 0, 'g', 3)
                .arg(worst + 1)
                .arg(m_reverse ? QStringLiteral("y") : QStringLiteral("x"))
                .arg(line)
                .arg(m_float_reach.at(worst).at, 0, 'g', 10),
            EQvLogType::Warning);
        return;
    }
    emit sig_print_log(QStringLiteral("Generated code successfuly."), EQvLogType::Info);
}
