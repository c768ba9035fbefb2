/*
 * Draws a window's title row and turns mouse actions on it into window actions. The constructor
 * flags decide which buttons are created, and a null pointer stands for an absent one throughout.
 * All buttons share on_clicked, which finds the action by comparing the sender. Title, icon and
 * the maximize button's look follow the window through eventFilter; the bar does not install
 * itself as a filter, so its user has to do that.
 */
#include "widgets/title_bar.h"

#include "core/path_util.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QWindow>

namespace {
const int k_bar_height = 30;
const int k_button_size = 30;
const int k_icon_size = 20;
const char *const k_maximize_property = "maximizeProperty";
const QString k_minimize_icon = QStringLiteral(".\\Resource\\minus.png");
const QString k_maximize_icon = QStringLiteral(".\\Resource\\maximize.png");
const QString k_close_icon = QStringLiteral(".\\Resource\\close.png");
}  // namespace

CQvTitleBar::CQvTitleBar(QWidget *parent, bool with_minimize, bool with_maximize, bool with_close)
    : QWidget(parent), m_with_minimize(with_minimize), m_with_maximize(with_maximize), m_with_close(with_close)
{
    // Labels and buttons must exist before init_layout places them.
    init_ui();
    init_layout();
}

void CQvTitleBar::init_ui()
{
    setFixedHeight(k_bar_height);

    m_icon_label = new QLabel(this);
    m_icon_label->setFixedSize(k_icon_size, k_icon_size);
    m_icon_label->setScaledContents(true);

    m_title_label = new QLabel(this);
    m_title_label->setContentsMargins(8, 0, 0, 0);
    m_title_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    if (m_with_minimize)
        m_minimize_button = init_button(QStringLiteral("minimizeButton"), tr("Minimize"), k_minimize_icon);
    if (m_with_maximize)
        m_maximize_button = init_button(QStringLiteral("maximizeButton"), tr("Maximize"), k_maximize_icon);
    if (m_with_close)
        m_close_button = init_button(QStringLiteral("closeButton"), tr("Close"), k_close_icon);
}

QPushButton *CQvTitleBar::init_button(const QString &object_name, const QString &tool_tip, const QString &icon_file)
{
    auto *button = new QPushButton(this);
    button->setFixedSize(k_button_size, k_button_size);
    // The object name lets a style sheet address one button, as in #closeButton.
    button->setObjectName(object_name);
    button->setToolTip(tool_tip);
    button->setIcon(QIcon(qv_local_path(icon_file)));
    button->setFlat(true);
    connect(button, SIGNAL(clicked(bool)), this, SLOT(on_clicked()));
    return button;
}

void CQvTitleBar::init_layout()
{
    auto *outer = new QHBoxLayout(this);
    outer->setMargin(0);
    auto *inner_widget = new QWidget(this);
    outer->addWidget(inner_widget);

    // Adding the labels and buttons to this layout makes them children of inner_widget, no longer
    // of the bar itself.
    auto *inner = new QHBoxLayout(inner_widget);
    inner->setContentsMargins(7, 0, 0, 0);
    inner->setSpacing(0);
    inner->addWidget(m_icon_label);
    inner->addWidget(m_title_label);
    // The stretch takes the free width and so pushes the buttons to the right end.
    inner->addStretch();
    for (QPushButton *button : {m_minimize_button, m_maximize_button, m_close_button}) {
        if (button)
            inner->addWidget(button);
    }
}

void CQvTitleBar::set_buttons_shown(bool with_minimize, bool with_maximize, bool with_close)
{
    m_with_minimize = with_minimize;
    m_with_maximize = with_maximize;
    m_with_close = with_close;
}

void CQvTitleBar::on_clicked()
{
    // Null when the slot is called directly and not by a signal; the call then does nothing. Past
    // this test an absent button's null pointer cannot match the sender.
    auto *button = qobject_cast<QPushButton *>(sender());
    QWidget *top = window();
    if (!button || !top->isTopLevel())
        return;
    if (button == m_minimize_button) {
        top->showMinimized();
    } else if (button == m_maximize_button) {
        if (top->isMaximized())
            top->showNormal();
        else
            top->showMaximized();
    } else if (button == m_close_button) {
        top->close();
    }
}

// Emits the button's own signal, so that on_clicked sees the maximize button as sender and toggles
// the window as for a click. Without that button a double click does nothing.
void CQvTitleBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    Q_UNUSED(event)
    if (m_maximize_button)
        emit m_maximize_button->clicked(false);
}

void CQvTitleBar::mousePressEvent(QMouseEvent *event)
{
    // The system moves the window with the mouse from here on. A platform
    // that cannot (offscreen, some window managers) refuses and nothing
    // happens.
    QWidget *top = window();
    if (top->isTopLevel()) {
        // Null until the window has been created on the platform.
        if (QWindow *handle = top->windowHandle())
            handle->startSystemMove();
    }
    // An ignored press goes on to the parent widget.
    event->ignore();
}

// Returning true ends the event here: for these four kinds the watched object's own handler does
// not run. A watched object that is no widget has no title or icon to copy, so only the maximize
// button is updated.
bool CQvTitleBar::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::WindowTitleChange:
        if (widget)
            m_title_label->setText(widget->windowTitle());
        else
            update_maximize();
        return true;
    case QEvent::WindowIconChange:
        // The pixmap can be smaller than the 20 x 20 label, which then stretches it.
        if (widget)
            m_icon_label->setPixmap(widget->windowIcon().pixmap(m_icon_label->size(), QIcon::Normal, QIcon::Off));
        else
            update_maximize();
        return true;
    case QEvent::WindowStateChange:
    case QEvent::Resize: update_maximize(); return true;
    default: return QWidget::eventFilter(watched, event);
    }
}

void CQvTitleBar::update_maximize()
{
    QWidget *top = window();
    if (!top->isTopLevel() || !m_maximize_button)
        return;
    if (top->isMaximized()) {
        m_maximize_button->setToolTip(tr("Restore"));
        // A dynamic property that style sheet rules can test, with "restore" for a maximized
        // window and "maximize" otherwise.
        m_maximize_button->setProperty(k_maximize_property, QStringLiteral("restore"));
    } else {
        m_maximize_button->setProperty(k_maximize_property, QStringLiteral("maximize"));
        m_maximize_button->setToolTip(tr("Maximize"));
    }
    // Qt does not apply style sheet rules again when a dynamic property changes. Setting the style
    // forces that, so it has to follow setProperty.
    m_maximize_button->setStyle(QApplication::style());
}
