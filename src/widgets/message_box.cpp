/*
 * Puts a picture, a text and a row of standard buttons into a grid and turns the click that ends
 * the box into a standard-button value. A click travels from the button box to on_button_clicked,
 * which remembers the button and then ends the window. show_error reads the remembered button once
 * the run is over, which is how it tells a click from a plain close. The button words are set at
 * construction and again after each language change.
 */
#include "widgets/message_box.h"

#include "core/path_util.h"
#include "widgets/dialog_seam.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString k_info_picture = QStringLiteral(".\\Resource\\msg_info.png");
const QString k_error_picture = QStringLiteral(".\\Resource\\msgbox_error.png");
const int k_picture_size = 35;
const int k_spacing = 10;
}  // namespace

CQvMessageBox::CQvMessageBox(QWidget *parent, const QString &title, const QString &text,
                             QDialogButtonBox::StandardButtons buttons, QDialogButtonBox::StandardButton default_button,
                             const QString &icon_path)
    : CQvCustomWindow(parent)
{
    setWindowIcon(QIcon(qv_local_path(icon_path)));
    setWindowTitle(title);
    setMinimumSize(300, 130);

    m_button_box = new QDialogButtonBox(this);
    m_button_box->setStandardButtons(buttons);
    // Has to follow setStandardButtons, which creates the buttons this looks up.
    set_default_button(default_button);
    // Null unless Yes is among the buttons asked for. setStyle takes no ownership, so the style
    // stays the application's.
    if (QPushButton *yes = m_button_box->button(QDialogButtonBox::Yes))
        yes->setStyle(QApplication::style());

    m_picture_label = new QLabel(this);
    m_picture_label->setPixmap(QPixmap(qv_local_path(k_info_picture)));
    m_picture_label->setFixedSize(k_picture_size, k_picture_size);
    // Stretches a picture of any size to the fixed 35 by 35 square; its proportions are not kept.
    m_picture_label->setScaledContents(true);

    m_text_label = new QLabel(this);
    m_text_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A link in the text opens in the desktop's own handler, and the label then emits no
    // linkActivated.
    m_text_label->setOpenExternalLinks(true);
    m_text_label->setText(text);

    m_grid = new QGridLayout;
    m_grid->addWidget(m_picture_label, 0, 0, 2, 1, Qt::AlignTop);
    m_grid->addWidget(m_text_label, 0, 1, 2, 1);
    // The picture and the text both span rows 0 and 1, so rowCount() and columnCount() are 2 here:
    // the buttons go to row 2, across both columns. Adding them earlier would change both numbers.
    m_grid->addWidget(m_button_box, m_grid->rowCount(), 0, 1, m_grid->columnCount());
    m_grid->setSizeConstraint(QLayout::SetNoConstraint);
    m_grid->setHorizontalSpacing(k_spacing);
    m_grid->setVerticalSpacing(k_spacing);
    m_grid->setContentsMargins(k_spacing, k_spacing, k_spacing, k_spacing);
    window_layout()->addLayout(m_grid);

    translate_buttons();
    connect(m_button_box, SIGNAL(clicked(QAbstractButton *)), this, SLOT(on_button_clicked(QAbstractButton *)));
}

QDialogButtonBox::StandardButton CQvMessageBox::show_error(QWidget *parent, const QString &title, const QString &text,
                                                           QDialogButtonBox::StandardButtons buttons,
                                                           QDialogButtonBox::StandardButton default_button,
                                                           const QString &icon_path)
{
    // Held through a guard: the box goes with its parent should that be
    // destroyed while the box runs.
    QPointer<CQvMessageBox> box = new CQvMessageBox(parent, title, text, buttons, default_button, icon_path);
    // Replaces the info picture that the constructor has set.
    box->set_picture(k_error_picture);
    const int result =
        CQvDialogSeam::exec_message_box(box, text, static_cast<int>(buttons), static_cast<int>(default_button));
    if (!box)
        return QDialogButtonBox::NoButton;
    QDialogButtonBox::StandardButton answer = QDialogButtonBox::NoButton;
    // No standard button has the value -1, so this result cannot be mistaken for a click.
    if (result == -1)
        answer = QDialogButtonBox::Cancel;
    else
        answer = box->standard_button(box->clicked_button());
    // Deleted only after the answer is known, since standard_button asks the button box, which
    // goes with the window.
    delete box;
    return answer;
}

void CQvMessageBox::translate_buttons()
{
    // QT_TR_NOOP only marks the words for translation; tr() looks them up at each call, so the
    // same table serves whichever language is current.
    const struct
    {
        QDialogButtonBox::StandardButton which;
        const char *text;
    } texts[] = {
        {QDialogButtonBox::Yes, QT_TR_NOOP("Yes")},
        {QDialogButtonBox::No, QT_TR_NOOP("No")},
        {QDialogButtonBox::Ok, QT_TR_NOOP("Ok")},
        {QDialogButtonBox::Cancel, QT_TR_NOOP("Cancel")},
    };
    for (const auto &entry : texts) {
        if (QPushButton *button = m_button_box->button(entry.which))
            button->setText(tr(entry.text));
    }
}

void CQvMessageBox::changeEvent(QEvent *event)
{
    // The queued call has this window as its context, so it is dropped if the box is destroyed
    // before the event loop reaches it.
    if (event->type() == QEvent::LanguageChange) {
        // The button box gets the same event after this window and puts
        // Qt's own words back; ours go on once it is through.
        QMetaObject::invokeMethod(
            this, [this] { translate_buttons(); }, Qt::QueuedConnection);
        return;
    }
    QWidget::changeEvent(event);
}

void CQvMessageBox::on_button_clicked(QAbstractButton *button)
{
    // Stored before done, because ending the window lets show_error go on to read it.
    m_clicked_button = button;
    done(standard_button(button));
}

void CQvMessageBox::set_default_button(QPushButton *button)
{
    // A null or foreign button leaves the earlier default in place, so m_default_button is either
    // null or was a button of this box when set.
    if (!button || !m_button_box->buttons().contains(button))
        return;
    m_default_button = button;
    button->setDefault(true);
    button->setFocus(Qt::OtherFocusReason);
}

void CQvMessageBox::set_default_button(QDialogButtonBox::StandardButton button)
{
    // For NoButton, or a button the box lacks, the lookup gives null and the other overload
    // changes nothing.
    set_default_button(m_button_box->button(button));
}

QDialogButtonBox::StandardButton CQvMessageBox::standard_button(QAbstractButton *button) const
{
    // Gives NoButton for null, which is what a box closed without a click passes in.
    return m_button_box->standardButton(button);
}

void CQvMessageBox::set_title(const QString &title)
{
    setWindowTitle(title);
}

void CQvMessageBox::set_text(const QString &text)
{
    m_text_label->setText(text);
}

void CQvMessageBox::set_picture(const QString &file_path)
{
    m_picture_label->setPixmap(QPixmap(qv_local_path(file_path)));
}

void CQvMessageBox::set_widget(QWidget *widget)
{
    // The label is hidden and not deleted, so set_text and text_label() still have an object to
    // work on. The layout makes the new widget a child of the window, which then owns it.
    m_text_label->hide();
    m_grid->addWidget(widget, 0, 1, 2, 1);
}
