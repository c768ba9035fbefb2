/*
 * Keeps a list of titles beside a set of pages and shows the page whose title is clicked. m_pages,
 * the tabs and the tree entries are filled in the same order, and a click relies on it: the index
 * found in m_pages is used directly as the tab index. Construction sets the members, creates and
 * fills the widgets, places them in the grid and connects them last. Pages added later go through
 * the same three lists, after which the tree's width is measured again.
 */
#include "widgets/tree_widget.h"

#include "widgets/tab.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QMap>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <utility>

namespace {
struct SToggleTexts
{
    QString text;
    QString tool_tip;
};

// Hide-button texts, keyed by whether the tree is hidden.
const QMap<bool, SToggleTexts> g_tree_toggle_texts = {
    {true, {QStringLiteral(">"), QStringLiteral("Show DSP directory")}},
    {false, {QStringLiteral("<"), QStringLiteral("Hide DSP directory")}},
};

const int k_hide_button_width = 10;
// Pixels added to the widest title by fit_tree_width.
const int k_tree_extra_width = 60;
}  // namespace

// The order matters: init_connections skips a widget that is still null, so connecting before
// init_ui would leave the clicks without effect.
CQvTreeWidget::CQvTreeWidget(QWidget *parent, const QString &name, const QList<SQvTreePage> &pages) : QWidget(parent)
{
    init_members(name, pages);
    init_ui();
    init_connections();
}

// Runs first because create_widgets makes only what is null here and derives the tab's name from
// m_name.
void CQvTreeWidget::init_members(const QString &name, const QList<SQvTreePage> &pages)
{
    m_tree_hidden = false;
    m_name = name;
    m_hide_button = nullptr;
    m_tree = nullptr;
    m_grid = nullptr;
    m_tab = nullptr;
    m_pages = pages;
}

void CQvTreeWidget::init_ui()
{
    create_widgets();
    fill_tabs();
    fill_tree();
    place_widgets();
    fit_tree_width();
}

void CQvTreeWidget::init_connections()
{
    if (m_hide_button)
        connect(m_hide_button, &QToolButton::clicked, this, &CQvTreeWidget::slot_btn_hide_tree_on_clicked);
    if (m_tree)
        connect(m_tree, &QTreeWidget::itemClicked, this, &CQvTreeWidget::slot_tree_item_on_clicked);
}

// Reads m_tree_hidden, so the flag must be up to date before the call: true gives ">", false gives
// "<". The button must exist.
void CQvTreeWidget::apply_toggle_texts()
{
    const SToggleTexts texts = g_tree_toggle_texts.value(m_tree_hidden);
    m_hide_button->setText(texts.text);
    m_hide_button->setToolTip(texts.tool_tip);
}

// The widgets are created without a parent and get this one when place_widgets puts them into the
// grid.
void CQvTreeWidget::create_widgets()
{
    if (!m_hide_button) {
        m_hide_button = new QToolButton;
        apply_toggle_texts();
        m_hide_button->setFixedWidth(k_hide_button_width);
        m_hide_button->setStyleSheet(QStringLiteral("background: transparent"));
    }
    if (!m_tree)
        m_tree = new QTreeWidget;
    if (!m_grid) {
        m_grid = new QGridLayout(this);
        m_grid->setContentsMargins(10, 10, 10, 10);
    }
    if (!m_tab) {
        // A name "dsp" gives "dsp.tab"; an empty name stays empty instead of becoming ".tab".
        const QString tab_name = m_name.isEmpty() ? QString() : QStringLiteral("%1.tab").arg(m_name);
        m_tab = new CQvTab(nullptr, tab_name, 25, 25, QStringLiteral("North"), QStringLiteral("Rounded"));
    }
}

void CQvTreeWidget::fill_tabs()
{
    if (!m_tab || !m_tab->tabBar())
        return;
    for (const SQvTreePage &page : std::as_const(m_pages))
        m_tab->addTab(page.page, page.title);
    // With the bar hidden, the user changes pages through the tree.
    m_tab->tabBar()->hide();
}

// Entries are made loose and put into the tree by the caller.
QTreeWidgetItem *CQvTreeWidget::make_entry(const QString &title, const QString &tool_tip)
{
    auto *item = new QTreeWidgetItem(QStringList(title));
    // Replaces the default flags, so entries cannot be dragged, dropped on or checked.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setData(0, Qt::DisplayRole, title);
    item->setData(0, Qt::ToolTipRole, tool_tip);
    return item;
}

void CQvTreeWidget::fill_tree()
{
    if (!m_tree)
        return;
    m_tree->setContextMenuPolicy(Qt::NoContextMenu);
    m_tree->headerItem()->setText(0, QString());
    m_tree->headerItem()->setHidden(true);
    QList<QTreeWidgetItem *> entries;
    for (const SQvTreePage &page : std::as_const(m_pages))
        entries.append(make_entry(page.title, page.tool_tip));
    m_tree->insertTopLevelItems(0, entries);
}

void CQvTreeWidget::place_widgets()
{
    if (!m_grid)
        return;
    // The button has a column of its own, so it stays reachable while the tree is hidden.
    m_grid->addWidget(m_tree, 0, 0);
    m_grid->addWidget(m_hide_button, 0, 1);
    m_grid->addWidget(m_tab, 0, 2);
}

// Fixes the width to the widest title plus the extra: titles of 70 and 90 pixels give 150. An
// empty tree keeps the width it has. Called again after pages are added, since a longer title
// would otherwise be cut off.
void CQvTreeWidget::fit_tree_width()
{
    if (!m_tree || m_tree->topLevelItemCount() == 0)
        return;
    const auto text_width = [](const QTreeWidgetItem *item) {
        const QVariant stored = item->data(0, Qt::FontRole);
        // An entry without a font of its own is measured in the application's default font.
        const QFont font = stored.isValid() ? qvariant_cast<QFont>(stored) : QFont();
        return QFontMetrics(font).boundingRect(item->text(0)).width();
    };
    int width = text_width(m_tree->topLevelItem(0));
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        width = std::max(width, text_width(m_tree->topLevelItem(i)));
    m_tree->setFixedWidth(width + k_tree_extra_width);
}

// Tab, tree entry and m_pages must all grow together, each at its end, or later clicks would open
// the wrong page.
bool CQvTreeWidget::add_page(const QString &title, QWidget *page, const QString &tool_tip)
{
    if (!m_tree || !m_tab)
        return false;
    QTreeWidgetItem *entry = make_entry(title, tool_tip);
    m_tab->addTab(page, title);
    m_tree->addTopLevelItem(entry);
    m_pages.append(SQvTreePage{page, title, QString(), QString()});
    fit_tree_width();
    return true;
}

// Adds the tabs one by one but the entries and records in bulk; the order is the same in all
// three. An empty list changes nothing and still returns true.
bool CQvTreeWidget::add_pages(const QList<SQvTreePage> &pages)
{
    if (!m_tree || !m_tab)
        return false;
    QList<QTreeWidgetItem *> entries;
    for (const SQvTreePage &page : pages) {
        entries.append(make_entry(page.title, page.tool_tip));
        m_tab->addTab(page.page, page.title);
    }
    m_pages.append(pages);
    m_tree->addTopLevelItems(entries);
    fit_tree_width();
    return true;
}

void CQvTreeWidget::slot_tree_item_on_clicked(QTreeWidgetItem *item, int column)
{
    Q_UNUSED(column)
    if (!item)
        return;
    const QVariant title = item->data(0, Qt::DisplayRole);
    for (int i = 0; i < m_pages.size(); ++i) {
        // The search runs to the end, so with equal titles the last one decides: for A, B, A a
        // click on either A shows index 2. A title not found leaves the current page.
        if (QVariant(m_pages.at(i).title) == title && m_tab)
            m_tab->setCurrentIndex(i);
    }
}

void CQvTreeWidget::slot_btn_hide_tree_on_clicked()
{
    // Flipped first, because both the visibility and the button's texts below are taken from the
    // new state.
    m_tree_hidden = !m_tree_hidden;
    if (m_tree && m_hide_button) {
        m_tree->setVisible(!m_tree_hidden);
        apply_toggle_texts();
    }
}
