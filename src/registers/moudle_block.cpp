/*
 * Builds one titled block that can be folded, from a list of control descriptions. The form layout
 * gets two rows: a header grid with fold button, title and line, and a content widget whose grid
 * holds the controls. create_controls picks the widget for each description by its type text and
 * keeps the controls an owner needs in maps by name. Everything is made without a parent; the page
 * takes it over when the owner places the form layout. From then on the page may delete the parts,
 * so they are held in pointers that turn null and are tested before use.
 */
#include "registers/moudle_block.h"

#include <limits>

#include "core/convert.h"
#include "core/global_consts.h"
#include "core/global_names.h"
#include "widgets/check_box.h"
#include "widgets/double_spin_box.h"
#include "widgets/int_spin_box.h"
#include "widgets/label.h"
#include "widgets/line_edit.h"
#include "widgets/push_button.h"
#include "widgets/widget_pictures.h"

#include <QComboBox>
#include <QFont>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QToolButton>

namespace {

// The numbers that g_block_control_types gives for a type text. create_controls switches on them,
// so the two have to agree.
enum EQvBlockControl : int {
    QV_BLOCK_CHECK = 0,
    QV_BLOCK_INT_SPIN = 1,
    QV_BLOCK_DOUBLE_SPIN = 2,
    QV_BLOCK_LABEL = 3,
    QV_BLOCK_EDIT = 4,
    QV_BLOCK_COMBO = 5,
    QV_BLOCK_BUTTON = 6,
};

// Fixed widths in pixels, used only for a control whose "limit" flag is set.
constexpr int k_spin_width = 160;
constexpr int k_edit_width = 160;
constexpr int k_combo_width = 260;
constexpr int k_button_width = 80;

bool flag_of(const QString &text)
{
    // The text is raised to upper case first, so "true" and "True" count the same as "TRUE".
    return text.toUpper() == g_text_true;
}

// A decimal text; one that is no number gives 0.
qint32 signed_decimal(const QString &text)
{
    bool ok = false;
    const int number = text.toInt(&ok, 10);
    return ok ? qint32(number) : 0;
}

quint32 unsigned_decimal(const QString &text)
{
    // A negative text or one beyond 32 bits fails the conversion too, and gives 0.
    bool ok = false;
    const uint number = text.toUInt(&ok, 10);
    return ok ? quint32(number) : 0u;
}

quint32 unsigned_hexadecimal(const QString &text)
{
    // Read in base 16 whatever the display format is: "10" gives 16.
    bool ok = false;
    const uint number = text.toUInt(&ok, 16);
    return ok ? quint32(number) : 0u;
}

}  // namespace

CQvMoudleBlock::CQvMoudleBlock(QWidget *parent, const QString &title, const QList<SQvBlockControlInfo> &controls)
    : QWidget(parent)
{
    qv_init_widget_pictures();
    create_block(title, controls);
}

CQvMoudleBlock::~CQvMoudleBlock()
{
    // Once the owner placed the form layout, the layouts and widgets are
    // the page's; only a block that was never placed still owns them.
    if (!m_form_layout.isNull() && m_form_layout->parent() != nullptr) {
        return;
    }
    // Deleting a layout does not delete the widgets placed in it, hence the loop below. A form
    // layout that is already gone is null here, which delete accepts.
    delete m_form_layout.data();  // with the header layout in it
    const QList<QPointer<QWidget>> widgets = {m_fold_button.data(), m_title_label.data(), m_line.data(),
                                              m_content.data()};
    for (const QPointer<QWidget> &widget : widgets) {
        // A widget with a parent is deleted by that parent. Deleting the content takes its grid,
        // the captions and the controls with it, since they are its children.
        if (!widget.isNull() && widget->parentWidget() == nullptr) {
            delete widget.data();
        }
    }
}

void CQvMoudleBlock::create_block(const QString &title, const QList<SQvBlockControlInfo> &controls)
{
    m_form_layout = new QFormLayout;
    create_header(title);
    create_controls(controls);
    // The form layout has no parent widget yet, so the rows only list their items; the widgets get
    // their parent when the owner places the layout.
    m_form_layout->addRow(m_header_layout);
    m_form_layout->addRow(m_content);
}

void CQvMoudleBlock::create_header(const QString &title)
{
    m_title_label = new CQvLabel(nullptr, QString(), QStringLiteral("Normal"));
    m_line = new QFrame;
    m_header_layout = new QGridLayout;
    m_fold_button = new QToolButton;

    m_fold_button->setIcon(QIcon(g_icon_fold));
    m_fold_button->setToolTip(QStringLiteral("Collapse/Expand"));
    m_fold_button->setFixedSize(20, 20);
    // The connection ends with this block. If the block is deleted while the page lives on, the
    // button stays visible but folds nothing.
    connect(m_fold_button.data(), &QToolButton::clicked, this, &CQvMoudleBlock::fold_on_clicked);

    m_title_label->setText(title);
    m_title_label->setFont(QFont(QStringLiteral("times"), 13, QFont::Bold, false));
    m_title_label->set_style_sheet(QStringLiteral("color:purple"));

    m_line->setFrameShape(QFrame::HLine);
    m_line->setFrameShadow(QFrame::Plain);

    m_header_layout->addWidget(m_fold_button, 0, 0);
    m_header_layout->addWidget(m_title_label, 0, 1);
    // The line runs under both the button and the title: row 1, from column 0, two columns wide.
    m_header_layout->addWidget(m_line, 1, 0, 1, 2);
}

void CQvMoudleBlock::add_caption(const SQvBlockControlInfo &info)
{
    // Column col - 1 does not exist for a control in column 0.
    if (info.col == 0) {
        return;
    }
    // The caption takes the cell to the left, so a control in column 1 has its caption in column
    // 0. The file has to leave that cell free.
    auto *caption = new QLabel(info.title + QLatin1Char(':'));
    m_grid_layout->addWidget(caption, int(info.row), int(info.col) - 1);
}

void CQvMoudleBlock::add_full(QWidget *control, const SQvBlockControlInfo &info)
{
    // The casts lose nothing for descriptions from CQvModuleGenerator, which refuses positions and
    // spans above 255.
    m_grid_layout->addWidget(control, int(info.row), int(info.col), int(info.rows), int(info.cols));
}

void CQvMoudleBlock::stretch()
{
    // Columns 1 and 3 share the spare width, which suits two pairs of caption and control in a
    // row: captions in 0 and 2, controls in 1 and 3. Calling this again for each control changes
    // nothing more.
    m_grid_layout->setColumnStretch(1, 1);
    m_grid_layout->setColumnStretch(3, 1);
}

void CQvMoudleBlock::create_controls(const QList<SQvBlockControlInfo> &controls)
{
    m_content = new QWidget;
    // Installed on the content at once, so each widget added to the grid becomes a child of the
    // content.
    m_grid_layout = new QGridLayout(m_content);

    for (const SQvBlockControlInfo &info : controls) {
        // The type has to match a key exactly, letter case included. An unknown one is skipped and
        // the others are still made; m_error keeps the last such type.
        const auto kind = g_block_control_types.constFind(info.type);
        if (kind == g_block_control_types.constEnd()) {
            m_error = QStringLiteral("%0 is a error control type, it can not be created.").arg(info.type);
            continue;
        }
        const bool enabled = flag_of(info.enabled);
        const bool limit = flag_of(info.limit);
        switch (kind.value()) {
        case QV_BLOCK_CHECK: {
            // Read as signed and then stored as raw bits, so "-1" sets all 32 bits.
            const quint32 value = quint32(signed_decimal(info.default_value));
            auto *box = new CQvCheckBox(nullptr, info.title, 1, value, QString());
            box->setFont(g_font_caption);
            box->set_value(value);
            box->setToolTip(info.tooltip);
            add_full(box, info);
            stretch();
            m_check_boxes.insert(info.name, box);
            break;
        }
        case QV_BLOCK_INT_SPIN: {
            // The bounds are raw 32-bit numbers read as signed here: a min of 0xFFFFFFF6 becomes
            // -10.
            auto *box = new CQvIntSpinBox(nullptr, QString(), flag_of(info.editable), QString(), QString(), 8, false,
                                          info.start, qint32(info.single), qint32(info.min), qint32(info.max),
                                          unsigned_decimal(info.default_value), false);
            box->setMinimumWidth(30);
            box->setToolTip(info.tooltip);
            box->setFont(g_font_caption);
            add_caption(info);
            m_grid_layout->addWidget(box, int(info.row), int(info.col));
            stretch();
            if (limit) {
                box->setFixedWidth(k_spin_width);
            }
            box->set_enabled(enabled);
            m_int_spin_boxes.insert(info.name, box);
            break;
        }
        case QV_BLOCK_DOUBLE_SPIN: {
            auto *box =
                new CQvDoubleSpinBox(nullptr, QString(), true, QString(), QString(), 0, 0.5, 0.0, 10.0, 0, false);
            add_full(box, info);
            break;
        }
        case QV_BLOCK_LABEL: {
            auto *label = new CQvLabel(nullptr, QString(), QStringLiteral("Normal"));
            label->set_value(0);
            add_full(label, info);
            break;
        }
        case QV_BLOCK_EDIT: {
            // The format name may be in any letter case; an unknown one gives format 0.
            const qint32 format = g_display_formats.value(info.cfg_type.toUpper(), 0);
            // The bounds are numbers of the edit's own kind: an unsigned
            // edit's top of 0x80000000 or more is no negative number (which
            // would replace every number typed).
            const bool is_signed = flag_of(info.is_signed);
            // For a raw 0xFFFFFFFF a signed edit gets -1, an unsigned one 4294967295.
            const auto bound = [is_signed](quint32 raw) { return is_signed ? qint64(qint32(raw)) : qint64(raw); };
            // A max that is not above min means no upper bound: min 16 with max 0 gives the
            // largest qint64 as the top, while min 0 with max 100 gives 100.
            const qint64 maximum = info.max > info.min ? bound(info.max) : std::numeric_limits<qint64>::max();
            auto *edit = new CQvLineEdit(nullptr, info.name, QString(), unsigned_hexadecimal(info.default_value),
                                         format, quint8(info.bits & 0xFFu), is_signed, flag_of(info.select_all),
                                         flag_of(info.prefix), bound(info.min) < maximum, bound(info.min), maximum);
            edit->setToolTip(info.tooltip);
            add_caption(info);
            add_full(edit, info);
            stretch();
            if (limit) {
                edit->setFixedWidth(k_edit_width);
            }
            edit->set_enabled(enabled);
            m_line_edits.insert(info.name, edit);
            break;
        }
        case QV_BLOCK_COMBO: {
            // Left without items here; the owner finds the box by its name and fills it.
            auto *box = new QComboBox;
            box->setToolTip(info.tooltip);
            add_caption(info);
            add_full(box, info);
            stretch();
            if (limit) {
                box->setFixedWidth(k_combo_width);
            }
            box->setEnabled(enabled);
            m_combo_boxes.insert(info.name, box);
            break;
        }
        case QV_BLOCK_BUTTON:
        // A number in the type table without a case of its own also becomes a button.
        default: {
            auto *button = new CQvPushButton(nullptr, info.name, info.title, info.tooltip, info.enabled);
            button->setFlat(info.name.isEmpty());
            add_full(button, info);
            if (limit) {
                button->setFixedWidth(k_button_width);
            }
            button->set_enabled(enabled);
            m_push_buttons.insert(info.name, button);
            break;
        }
        }
    }
}

bool CQvMoudleBlock::set_enabled(bool enabled)
{
    // False tells the caller that the page has already deleted the content. Only the content is
    // switched, so the block can still be folded while its controls are disabled.
    if (m_content.isNull()) {
        return false;
    }
    m_content->setEnabled(enabled);
    return true;
}

void CQvMoudleBlock::fold_on_clicked(bool checked)
{
    Q_UNUSED(checked)
    m_folded = !m_folded;
    // Button and content are tested apart, as the page may have deleted either. The header stays
    // visible when folded, so the button can open the block again.
    if (!m_fold_button.isNull()) {
        m_fold_button->setIcon(QIcon(m_folded ? g_icon_unfold : g_icon_fold));
    }
    if (!m_content.isNull()) {
        m_content->setVisible(!m_folded);
    }
}

QFormLayout *CQvMoudleBlock::get_form_layout() const
{
    // Placing this layout in a page gives it a parent, which is how the destructor knows that the
    // page owns the parts.
    return m_form_layout.data();
}

QGridLayout *CQvMoudleBlock::get_header_layout() const
{
    return m_header_layout.data();
}

QGridLayout *CQvMoudleBlock::get_grid_layout() const
{
    return m_grid_layout.data();
}

QWidget *CQvMoudleBlock::get_content() const
{
    // Null once the page has deleted it, as with the other getters here; a caller that keeps the
    // plain pointer gets no such notice.
    return m_content.data();
}

QToolButton *CQvMoudleBlock::get_fold_button() const
{
    return m_fold_button.data();
}

CQvLabel *CQvMoudleBlock::get_title_label() const
{
    return m_title_label.data();
}
