/*
 * Sets up a tab widget from texts and a page list, and keeps its own copy of the current index.
 * Qt's currentChanged runs into current_on_changed, which stores the index and passes it on; the
 * corner button's click hands that stored index to the refresh handler. The constructor creates
 * the button first, because init_ui places it and init_connections wires it.
 */
#include "widgets/tab.h"

#include "core/path_util.h"

#include <QFont>
#include <QIcon>
#include <QPushButton>
#include <QSize>

#include <cstdio>

namespace {
const QString k_refresh_icon = QStringLiteral("..\\..\\Resource\\refresh.ico");

void print_invalid_value(const QString &text)
{
    std::printf("ValueError: Set tab position with an invalid value '%s'", text.toUtf8().constData());
    // The message has no line end, so without the flush it could stay in the buffer.
    std::fflush(stdout);
}
}  // namespace

CQvTab::CQvTab(QWidget *parent, const QString &name, int icon_width, int icon_height, const QString &position,
               const QString &shape, const QString &spare, const QList<SQvTabPage> &pages, bool with_refresh_button,
               RefreshHandler refresh_handler)
    : QTabWidget(parent), m_name(name)
{
    Q_UNUSED(spare)
    create_refresh_button(with_refresh_button, refresh_handler);
    init_ui(icon_width, icon_height, position, shape, pages);
    // Connected last, so the change Qt reports when the first page is added above is not
    // forwarded. The stored index starts at 0, which is that page.
    init_connections();
}

void CQvTab::create_refresh_button(bool with_button, RefreshHandler handler)
{
    // Without the button the handler is dropped as well and refresh_button() stays null.
    if (!with_button)
        return;
    m_refresh_button = new QPushButton(this);
    m_refresh_button->setToolTip(QStringLiteral("Refresh current page"));
    m_refresh_button->setIcon(QIcon(qv_local_path(k_refresh_icon)));
    m_refresh_handler = handler;
}

void CQvTab::init_ui(int icon_width, int icon_height, const QString &position, const QString &shape,
                     const QList<SQvTabPage> &pages)
{
    setAutoFillBackground(true);
    setAttribute(Qt::WA_StyledBackground, true);
    // The user can drag tabs into another order, while m_pages keeps the order of adding.
    setMovable(true);
    setFont(QFont(QStringLiteral("times"), 10, 75, false));
    set_icon_size(icon_width, icon_height);
    set_tab_position(position);
    set_tab_shape(shape);
    add_pages(pages);
    if (m_refresh_button)
        setCornerWidget(m_refresh_button, Qt::TopRightCorner);
}

void CQvTab::init_connections()
{
    connect(this, &QTabWidget::currentChanged, this, &CQvTab::current_on_changed);
    if (m_refresh_button)
        connect(m_refresh_button, SIGNAL(clicked()), this, SLOT(on_clicked()));
}

void CQvTab::set_tab_position(const QString &position)
{
    // Makes the comparison ignore case: "West" becomes "WEST".
    const QString upper = position.toUpper();
    if (upper == QLatin1String("NORTH"))
        setTabPosition(QTabWidget::North);
    else if (upper == QLatin1String("SOUTH"))
        setTabPosition(QTabWidget::South);
    else if (upper == QLatin1String("WEST"))
        setTabPosition(QTabWidget::West);
    else if (upper == QLatin1String("EAST"))
        setTabPosition(QTabWidget::East);
    else
        print_invalid_value(position);
}

void CQvTab::set_tab_shape(const QString &shape)
{
    const QString upper = shape.toUpper();
    if (upper == QLatin1String("ROUNDED"))
        setTabShape(QTabWidget::Rounded);
    else if (upper == QLatin1String("TRIANGULAR"))
        setTabShape(QTabWidget::Triangular);
    else
        print_invalid_value(shape);
}

void CQvTab::add_pages(const QList<SQvTabPage> &pages)
{
    for (const SQvTabPage &entry : pages) {
        // Pages go behind the tabs already there: with two tabs present the next one gets index 2,
        // and its icon is set by that index.
        const int index = addTab(entry.page, entry.title);
        if (!entry.icon.isEmpty())
            setTabIcon(index, QIcon(qv_local_path(entry.icon)));
        m_pages.append(entry);
    }
}

void CQvTab::set_pages(const QList<SQvTabPage> &pages)
{
    // Removing the last tab reports index -1 and adding the first page reports 0, both forwarded
    // as m_value_changed. With an empty list the stored index stays -1.
    clear();
    m_pages.clear();
    add_pages(pages);
}

void CQvTab::set_icon_size(int width, int height)
{
    setIconSize(QSize(width, height));
}

bool CQvTab::set_refresh_handler(RefreshHandler handler)
{
    m_refresh_handler = handler;
    return true;
}

void CQvTab::current_on_changed(int index)
{
    m_current_index = index;
    emit m_value_changed(index);
}

// A null handler makes the click do nothing. The handler can receive -1 when there are no tabs.
void CQvTab::on_clicked()
{
    if (m_refresh_handler)
        m_refresh_handler(m_current_index);
}
