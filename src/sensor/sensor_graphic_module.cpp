/*
 * Keeps a page of touch-widget cards in step with the channels they use and with the
 * register-field values sent out for them. Adding a card goes through add_card, which claims a
 * slot and channels from m_slot_list and m_channel_list before it builds anything. Resizing or
 * deleting a card changes the widgets first, then renumber_widgets packs slots and channels from
 * 0, and then update_flds reads the labels, boxes and combos back and emits the whole map. That
 * order matters, because the slot and channel numbers update_flds uses are parsed from the texts
 * renumber_widgets writes.
 */
#include "sensor/sensor_graphic_module.h"

#include "core/path_util.h"
#include "sensor/sensor_button.h"
#include "sensor/sensor_delete_btn.h"
#include "sensor/sensor_in_ear.h"
#include "sensor/sensor_ring_sld.h"
#include "sensor/sensor_sld1d.h"
#include "sensor/sensor_sld2d.h"
#include "sensor/sensor_widget_tables.h"
#include "ui_sensor_graphic_module.h"
#include "widgets/dialog_seam.h"

#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>

#include <functional>

namespace {

const QString k_tips = QStringLiteral("Tips");
const QString k_no_channels = QStringLiteral("No enough channels!");
const QString k_one_in_ear = QStringLiteral("Only support one in ear detect!");
// The "%0" here is replaced as plain text in update_cs_occupation, not filled in by arg().
const QString k_cs_occupied = QStringLiteral("cs%0 is occupied, please select another cs");
const QString k_warning = QStringLiteral("Warning");
const QString k_cs_conflict = QStringLiteral("cs conflict, please check");
// Cannot collide with a recorded pin: update_cs_occupation stores only pins below m_channel_count,
// a quint8, so the largest possible one is 254.
const quint8 k_free_channel = 255;
// Used only to place things in add_card: the scroll area ends two of these widths before the
// card's right edge, which leaves room for the delete button.
const int k_delete_size = 20;

// The # selectors match the object names add_card sets on the card, labels, touch widget and
// delete button; a name changed in one place only loses its styling.
const QString k_page_style =
    QStringLiteral("QWidget#display_widget{border:0px solid rgb(255, 170, 0);border-radius:10px;"
                   "background-color:rgb(220, 220, 220);}"
                   "QWidget#sld_widget{background:transparent;}"
                   "QPushButton#delete_button{border:0px solid red;border-radius:10px;background-color:red;}"
                   "QLabel#type_label,QLabel#title_label{background:transparent;}"
                   "QScrollArea{background-color:rgb(240, 240, 240);border:none;border-radius:10px;}"
                   "QScrollBar:horizontal{height:10px;min-height:10px;background:transparent;}"
                   "QScrollBar::handle:horizontal{background:rgba(0,0,0,25%);border-radius:5px;}"
                   "QScrollBar::handle:horizontal:hover{background:rgba(0,0,0,50%);}"
                   "QScrollBar:vertical{width:10px;background:transparent;}"
                   "QScrollBar::handle:vertical{background:rgba(0,0,0,25%);border-radius:5px;}"
                   "QScrollBar::handle:vertical:hover{background:rgba(0,0,0,50%);}"
                   "QScrollBar::add-line,QScrollBar::sub-line{height:0px;width:0px;}"
                   "QScrollBar::add-page,QScrollBar::sub-page{background:rgba(0,0,0,10%);border-radius:2px;}");

// The number after the last `separator` of a text ("CH5" -> 5); false when
// it is not an unsigned decimal number.
bool number_after(const QString &text, const QString &separator, quint32 &number)
{
    // A text without the separator is parsed whole, so "5" also gives 5. On failure toUInt sets
    // number to 0, whatever the caller had in it.
    bool ok = false;
    number = text.split(separator).last().toUInt(&ok);
    return ok;
}

// The slot number of a title "SLD%0:".
quint32 slot_of_title(const QString &title)
{
    // "SLD3:" splits to "3:" and then to "3", giving 3. A text with no number there gives 0, which
    // is also a real slot, so titles must keep this form.
    return title.split(QStringLiteral("SLD")).last().split(QLatin1Char(':')).first().toUInt();
}

void set_value_quietly(QSpinBox *spin_box, int value)
{
    // Without the blocker setValue would emit valueChanged, and the card's count handler would run
    // again from inside itself.
    const QSignalBlocker blocker(spin_box);
    spin_box->setValue(value);
}

QFont title_font()
{
    return QFont(QStringLiteral("times"), 15, QFont::Bold);
}

QFont row_font()
{
    return QFont(QStringLiteral("times"), 10, QFont::Normal);
}

}  // namespace

// One kind of card: its type text, channels taken when added, channel
// spin boxes, "Continue Slide Enable", widget, and sizes.
struct CQvSensorGraphicModule::SCardType
{
    // The on_..._clicked slots fill this by position in braces, so the order of the fields must
    // stay the same as in those calls.
    QString text;
    quint8 channels;
    bool in_ear;
    bool two_dim;
    // Also the boxes' starting value, so it has to agree with channels: 3 for 3 on a 1-D slider,
    // and 2 for X plus 2 for Y against 4 on a 2-D one.
    int spin_min;
    bool slide_check;
    QSize card_size;
    QSize scroll_size;
    // add_card casts the result without a check: two_dim needs a CQvSensorSld2d, and every other
    // kind a CQvSensorCountWidget.
    std::function<CQvSensorTouchWidget *(QWidget *card, quint8 start, quint8 cs_count)> make;
};

namespace {

template <typename T>
std::function<CQvSensorTouchWidget *(QWidget *, quint8, quint8)> maker()
{
    // Wraps the constructor of T, so that add_card can create the right widget without knowing its
    // class.
    return [](QWidget *card, quint8 start, quint8 cs_count) { return new T(card, start, cs_count); };
}

}  // namespace

CQvSensorGraphicModule::CQvSensorGraphicModule(QWidget *parent, quint8 channel_count,
                                               const std::array<QString, 16> &templates)
    : QWidget(parent), m_ui(new Ui_CQvGraphicModule), m_channel_count(channel_count), m_templates(templates)
{
    // Creates the buttons and the layout used below, so it must come first. The click slots have
    // no connect call here; their names follow Qt's connect-by-name pattern (on_button_btn_clicked
    // for button_btn), so a button and its slot should be renamed together.
    m_ui->setupUi(this);
    // n + 1 slots, the last for the in-ear detector, and n channels, taken
    // from the default tables and continued with their values.
    for (int i = 0; i <= channel_count; ++i)
        m_slot_list.append(i < g_sensor_slot_defaults.size() ? g_sensor_slot_defaults.at(i) : quint8(0));
    for (int i = 0; i < channel_count; ++i)
        m_channel_list.append(i < g_sensor_channel_defaults.size() ? g_sensor_channel_defaults.at(i) : k_free_channel);
    m_ui->linear_sld_btn->setIcon(QIcon(qv_local_path(g_sensor_tile_linear_slider)));
    m_ui->twodim_sld_btn->setIcon(QIcon(qv_local_path(g_sensor_tile_twodim_slider)));
    m_ui->ring_sld_btn->setIcon(QIcon(qv_local_path(g_sensor_tile_ring_slider)));
    m_ui->button_btn->setIcon(QIcon(qv_local_path(g_sensor_tile_button)));
    m_ui->in_ear_btn->setIcon(QIcon(qv_local_path(g_sensor_tile_in_ear)));
    // Cards are appended to this layout, so with this direction a newer card appears above the
    // older ones, while m_entries keeps the order of adding.
    m_ui->verticalLayout_9->setDirection(QBoxLayout::BottomToTop);
    setStyleSheet(k_page_style);
}

CQvSensorGraphicModule::~CQvSensorGraphicModule()
{
    // Frees only the struct of pointers; the widgets belong to the page and go with it through
    // Qt's parent ownership.
    delete m_ui;
}

void CQvSensorGraphicModule::on_linear_sld_btn_clicked()
{
    add_card(
        {g_sensor_type_slider_1d, 3, false, false, 3, true, QSize(920, 170), QSize(660, 150), maker<CQvSensorSld1d>()});
}

void CQvSensorGraphicModule::on_twodim_sld_btn_clicked()
{
    add_card(
        {g_sensor_type_slider_2d, 4, false, true, 2, true, QSize(920, 500), QSize(660, 480), maker<CQvSensorSld2d>()});
}

void CQvSensorGraphicModule::on_ring_sld_btn_clicked()
{
    add_card({g_sensor_type_slider_ring, 3, false, false, 3, true, QSize(920, 320), QSize(660, 300),
              maker<CQvSensorRingSld>()});
}

void CQvSensorGraphicModule::on_button_btn_clicked()
{
    add_card(
        {g_sensor_type_button, 1, false, false, 1, false, QSize(920, 320), QSize(660, 300), maker<CQvSensorButton>()});
}

void CQvSensorGraphicModule::on_in_ear_btn_clicked()
{
    // This test has to be made here: allocate_channels picks the last slot for an in-ear card
    // without looking whether that slot itself is taken.
    if (m_slot_list.last() != 0) {
        CQvDialogSeam::information(this, k_tips, k_one_in_ear, QMessageBox::Ok);
        return;
    }
    add_card(
        {g_sensor_type_in_ear, 1, true, false, 1, false, QSize(920, 170), QSize(660, 150), maker<CQvSensorInEar>()});
}

void CQvSensorGraphicModule::add_card(const SCardType &type)
{
    quint8 free_count = 0;
    quint8 start = 0;
    quint8 slot = 0;
    // Claimed before any widget exists, so a refusal, which already shows its own box, leaves
    // nothing to undo.
    if (!allocate_channels(type.channels, free_count, start, slot, true, type.in_ear))
        return;

    auto *card = new QWidget(this);
    card->setObjectName(QStringLiteral("display_widget"));
    card->setFixedSize(type.card_size);

    auto *title_label = new QLabel(QStringLiteral("SLD%1:").arg(slot), card);
    title_label->setObjectName(QStringLiteral("title_label"));
    title_label->setFont(title_font());
    title_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    title_label->setFixedSize(80, 30);
    title_label->move(10, 10);
    auto *type_label = new QLabel(type.text, card);
    type_label->setObjectName(QStringLiteral("type_label"));
    type_label->setFont(title_font());
    type_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    type_label->setFixedSize(120, 30);
    type_label->move(90, 10);
    // The title is hidden but still kept, because update_flds recognises the in-ear card by the
    // slot number in it. With 16 channels that text is "SLD16:".
    if (type.in_ear) {
        title_label->hide();
        type_label->move(30, 10);
    }

    int row_top = 50;
    // Each call moves row_top on by 30, so the rows stand at 50, 80 and 110 and the check box
    // lands below the last one. The range is set before the value, since a spin box clamps a value
    // to its current range.
    auto add_spin_row = [&](const QString &caption, int minimum, int maximum) {
        auto *label = new QLabel(caption, card);
        label->setFont(row_font());
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setGeometry(40, row_top, 110, 25);
        auto *spin_box = new QSpinBox(card);
        spin_box->setFont(row_font());
        spin_box->setAlignment(Qt::AlignLeft);
        spin_box->setRange(minimum, maximum);
        spin_box->setValue(minimum);
        spin_box->setGeometry(150, row_top, 60, 25);
        row_top += 30;
        return spin_box;
    };

    SQvSensorWidgetSetting setting;
    setting.name = title_label->text();
    if (type.in_ear) {
        setting.spin3 = add_spin_row(QStringLiteral("Channel Num"), 1, 2);
        setting.spin4 = add_spin_row(QStringLiteral("Wear Num"), 1, 2);
        setting.spin5 = add_spin_row(QStringLiteral("Unwear Num"), 1, 2);
    } else if (type.two_dim) {
        setting.spin1 = add_spin_row(QStringLiteral("Channel Num X"), type.spin_min, m_channel_count);
        setting.spin2 = add_spin_row(QStringLiteral("Channel Num Y"), type.spin_min, m_channel_count);
    } else {
        setting.spin1 = add_spin_row(QStringLiteral("Channel Num"), type.spin_min, m_channel_count);
    }
    if (type.slide_check) {
        setting.check_box = new QCheckBox(QStringLiteral("Continue Slide Enable"), card);
        setting.check_box->setFont(row_font());
        setting.check_box->setGeometry(40, row_top, 180, 25);
    }

    // The widget starts at the first channel just claimed; m_channel_count also serves as its
    // number of CS pins.
    CQvSensorTouchWidget *widget = type.make(card, start, m_channel_count);
    widget->setObjectName(QStringLiteral("sld_widget"));
    auto *scroll = new QScrollArea(card);
    scroll->setFixedSize(type.scroll_size);
    // For a card 920 wide and a scroll area 660 wide this gives 920 - 40 - 660 = 220, just right
    // of the spin boxes, which end at 210.
    scroll->move(type.card_size.width() - 2 * k_delete_size - type.scroll_size.width(), 10);
    if (!type.two_dim)
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes ownership of the widget, and the card owns the scroll area, so
    // deleting the card removes everything on it.
    scroll->setWidget(widget);

    auto *delete_button = new CQvSensorDeleteBtn(card);
    delete_button->setObjectName(QStringLiteral("delete_button"));
    delete_button->move(type.card_size.width() - 5 - k_delete_size, 5);

    m_ui->verticalLayout_9->addWidget(card);
    // The entry holds pointers to the widget's own lists, so after a rebuild it shows the new
    // edits and combos. It must be removed before the card is destroyed.
    m_entries.append({title_label, type_label, widget->channel_edits(), widget->cs_combos()});
    // Appended together with the entry: the two lists are matched by index, so they must grow and
    // shrink in step.
    m_settings.append(setting);
    update_flds();

    // Connected only now, so the starting values set above do not trigger a rebuild. The card is
    // the context object, which ends these connections when it is destroyed.
    if (type.two_dim) {
        auto *sld2d = static_cast<CQvSensorSld2d *>(widget);
        QSpinBox *x_spin = setting.spin1;
        QSpinBox *y_spin = setting.spin2;
        connect(x_spin, QOverload<int>::of(&QSpinBox::valueChanged), card,
                [this, sld2d, x_spin, y_spin](int value) { x_channel_num_on_changed(sld2d, x_spin, y_spin, value); });
        connect(y_spin, QOverload<int>::of(&QSpinBox::valueChanged), card,
                [this, sld2d, x_spin, y_spin](int value) { y_channel_num_on_changed(sld2d, x_spin, y_spin, value); });
    } else {
        auto *counted = static_cast<CQvSensorCountWidget *>(widget);
        QSpinBox *spin_box = type.in_ear ? setting.spin3 : setting.spin1;
        connect(spin_box, QOverload<int>::of(&QSpinBox::valueChanged), card,
                [this, counted, spin_box](int value) { channel_num_on_changed(counted, spin_box, value); });
    }
    connect(delete_button, &QPushButton::clicked, card,
            [this, card, title_label](bool) { delete_btn_on_clicked(card, title_label); });
    connect(widget, &CQvSensorTouchWidget::m_sig_cs_changed, this, &CQvSensorGraphicModule::update_cs_occupation);
    if (setting.check_box)
        connect(setting.check_box, &QCheckBox::stateChanged, this, &CQvSensorGraphicModule::update_flds);
    // Wear and unwear counts take no channels, so they go straight to update_flds without a
    // rebuild or renumbering.
    if (type.in_ear) {
        connect(setting.spin4, QOverload<int>::of(&QSpinBox::valueChanged), this, &CQvSensorGraphicModule::update_flds);
        connect(setting.spin5, QOverload<int>::of(&QSpinBox::valueChanged), this, &CQvSensorGraphicModule::update_flds);
    }
}

bool CQvSensorGraphicModule::allocate_channels(quint8 count, quint8 &free_count, quint8 &start_channel, quint8 &slot,
                                               bool occupy, bool in_ear)
{
    // For a slider this cannot reach the in-ear slot while channels are left: each card takes at
    // least one channel, so n slider slots are full only when all n channels are.
    const int free_slot = m_slot_list.indexOf(0);
    if (in_ear)
        slot = static_cast<quint8>(m_slot_list.size() - 1);
    else if (free_slot >= 0)
        slot = static_cast<quint8>(free_slot);

    const int start = m_channel_list.indexOf(k_free_channel);
    bool ok = start >= 0;
    if (ok) {
        start_channel = static_cast<quint8>(start);
        // Counts everything from the first free channel to the end, which is right only while the
        // taken channels form an unbroken run from 0. With 16 channels and 5 taken, start is 5 and
        // free_count 11.
        free_count = static_cast<quint8>(m_channel_list.size() - start);
        if (occupy) {
            ok = free_count >= count && free_slot >= 0 && slot < m_slot_list.size();
            if (ok) {
                // 0 marks the channel as taken, as any value but 255 does, until
                // update_cs_occupation records a pin.
                for (int i = start; i < start + count; ++i)
                    m_channel_list[i] = 0;
                m_slot_list[slot] = 1;
            }
        } else {
            for (int i = start; i < m_channel_list.size(); ++i)
                m_channel_list[i] = 0;
        }
    }
    if (!ok)
        CQvDialogSeam::information(this, k_tips, k_no_channels, QMessageBox::Ok);
    return ok;
}

bool CQvSensorGraphicModule::renumber_widgets()
{
    // Everything is released first and then claimed again in card order, which leaves no gaps.
    // Cards with 3, 4 and 1 channels get CH0-2, CH3-6 and CH7; when the middle one is deleted, the
    // last moves to CH3 and from slot 2 to slot 1.
    for (quint8 &entry : m_slot_list)
        entry = 0;
    for (quint8 &entry : m_channel_list)
        entry = k_free_channel;
    for (const SQvSensorWidgetEntry &entry : qAsConst(m_entries)) {
        // Taken from the type text, since the title is what is being rewritten here.
        const bool in_ear = entry.type_label->text().contains(g_sensor_type_in_ear);
        quint8 free_count = 0;
        quint8 start = 0;
        quint8 slot = 0;
        // The count comes from the edits that exist, so a resized widget must be rebuilt before
        // this runs.
        const int count = entry.channel_edits->size();
        if (!allocate_channels(static_cast<quint8>(count), free_count, start, slot, true, in_ear))
            continue;
        entry.title_label->setText(QStringLiteral("SLD%1:").arg(slot));
        for (int k = 0; k < count; ++k)
            entry.channel_edits->at(k)->setText(QStringLiteral("CH%1").arg(start + k));
    }
    return true;
}

int CQvSensorGraphicModule::resize_channels(int current, int wanted)
{
    if (wanted == current)
        return -1;
    // Shrinking needs no claim; the channels given up return to the free run in the renumbering
    // that follows.
    if (wanted < current)
        return wanted;
    quint8 free_count = 0;
    quint8 start = 0;
    quint8 slot = 0;
    const int growth = wanted - current;
    // Query mode does not use the count passed in, so the cap at 255 only keeps the cast in range.
    // It marks the rest of the channels as taken, so a result other than -1 must be followed by
    // renumber_widgets.
    if (!allocate_channels(static_cast<quint8>(qMin(growth, 255)), free_count, start, slot, false, false))
        return -1;
    // With 2 channels free, a card going from 3 to 8 needs 5 more and gets 3 + 2 = 5 in total. The
    // free channels need not lie next to the card, as renumbering moves the cards behind it.
    return free_count < growth ? current + free_count : wanted;
}

void CQvSensorGraphicModule::apply_channel_count(QSpinBox *spin_box, int other, int value, int current,
                                                 const std::function<void(int)> &rebuild)
{
    // Works on the card's total. A 2-D card with X 2 and Y 3 whose X is set to 6 asks for 9; with
    // 2 channels free the total is 7, so X becomes 4.
    const int total = resize_channels(current, value + other);
    if (total < 0) {
        // Puts back the count the widget still has, so the box and the built layout agree.
        set_value_quietly(spin_box, current - other);
        update_flds();
        return;
    }
    const int count = total - other;
    if (count != value)
        set_value_quietly(spin_box, count);
    // The order is fixed: rebuild makes the new edits, renumber_widgets counts them and writes
    // their CH texts, and update_flds reads those texts.
    rebuild(count);
    renumber_widgets();
    update_flds();
}

void CQvSensorGraphicModule::channel_num_on_changed(CQvSensorCountWidget *widget, QSpinBox *spin_box, int value)
{
    // This box alone sets the card's size, so no other channels are added to it.
    apply_channel_count(spin_box, 0, value, widget->channel_total(),
                        [widget](int count) { widget->create_layout(static_cast<uchar>(count), 0); });
}

void CQvSensorGraphicModule::x_channel_num_on_changed(CQvSensorSld2d *widget, QSpinBox *x_spin_box,
                                                      QSpinBox *y_spin_box, int value)
{
    // The Y count is read once and used both for the total and for the rebuild, so only X can be
    // cut down when channels run short.
    const int y = y_spin_box->value();
    apply_channel_count(x_spin_box, y, value, widget->channel_total(),
                        [widget, y](int x) { widget->create_layout(static_cast<uchar>(x), static_cast<uchar>(y), 0); });
}

void CQvSensorGraphicModule::y_channel_num_on_changed(CQvSensorSld2d *widget, QSpinBox *x_spin_box,
                                                      QSpinBox *y_spin_box, int value)
{
    // The mirror case: X keeps its count and Y takes the cut.
    const int x = x_spin_box->value();
    apply_channel_count(y_spin_box, x, value, widget->channel_total(),
                        [widget, x](int y) { widget->create_layout(static_cast<uchar>(x), static_cast<uchar>(y), 0); });
}

void CQvSensorGraphicModule::delete_btn_on_clicked(QWidget *card, QLabel *title_label)
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).title_label != title_label)
            continue;
        // The entry goes before the renumbering, so that its slot and channels pass to the cards
        // after it and update_flds no longer reads its widgets.
        m_entries.removeAt(i);
        if (i < m_settings.size())
            m_settings.removeAt(i);
        break;
    }
    renumber_widgets();
    // Deferred because this runs inside the clicked signal of a button that is a child of the
    // card.
    card->deleteLater();
    update_flds();
}

void CQvSensorGraphicModule::update_cs_occupation(uchar channel, uchar cs)
{
    for (int i = 0; i < m_channel_list.size(); ++i) {
        if (i != channel && m_channel_list.at(i) == cs) {
            // The box only informs: the pin is still recorded below, and check_cs_conflict can
            // report the clash later. The break limits it to one box per change.
            CQvDialogSeam::information(this, k_tips,
                                       QString(k_cs_occupied).replace(QStringLiteral("%0"), QString::number(cs)),
                                       QMessageBox::Ok);
            break;
        }
    }
    // The limit on cs also keeps 255 out of the list, where it would make a taken channel look
    // free.
    if (channel < m_channel_list.size() && cs < m_channel_count)
        m_channel_list[channel] = cs;
    update_flds();
}

QString CQvSensorGraphicModule::field(int index, quint32 number) const
{
    // Works on a copy, as replace edits in place and the template is needed again. A template
    // "A%0" with number 3 gives "A3".
    return QString(m_templates[index]).replace(QStringLiteral("%0"), QString::number(number));
}

QString CQvSensorGraphicModule::pin_field(quint32 pin, quint32 channel) const
{
    // The second replace cannot hit the inserted pin number, which consists of digits only.
    return QString(m_templates[12])
        .replace(QStringLiteral("%0"), QString::number(pin))
        .replace(QStringLiteral("%1"), QString::number(channel));
}

void CQvSensorGraphicModule::zero_channel_fields(QMap<QString, quint32> &fields, quint32 channel) const
{
    // There are as many pins as channels, so one channel has m_channel_count of these keys.
    for (quint32 pin = 0; pin < m_channel_count; ++pin)
        fields[pin_field(pin, channel)] = 0;
}

void CQvSensorGraphicModule::update_flds()
{
    // Built from nothing on each call, so a receiver gets the full state and not a difference. A
    // key written twice keeps the later value.
    QMap<QString, quint32> fields;
    const quint32 in_ear_slot = static_cast<quint32>(m_slot_list.size() - 1);
    // A missing box counts as 0, which is how a card without a second axis gets 0 for its Y count.
    const auto spin_value = [](const QSpinBox *spin_box) -> quint32 {
        return spin_box ? static_cast<quint32>(qMax(0, spin_box->value())) : 0;
    };
    quint32 used = 0;
    const int cards = qMin(m_entries.size(), m_settings.size());
    for (int i = 0; i < cards; ++i) {
        const SQvSensorWidgetEntry &entry = m_entries.at(i);
        const SQvSensorWidgetSetting &setting = m_settings.at(i);
        const quint32 slot = slot_of_title(entry.title_label->text());
        quint32 first = 0;
        // Stays 0 when the card has no edits or the text has no number.
        if (!entry.channel_edits->isEmpty())
            number_after(entry.channel_edits->first()->text(), QStringLiteral("CH"), first);
        if (slot == in_ear_slot) {
            fields[m_templates[0]] = spin_value(setting.spin3);
            fields[m_templates[1]] = spin_value(setting.spin4);
            fields[m_templates[2]] = spin_value(setting.spin5);
            fields[m_templates[3]] = 1;
            fields[m_templates[4]] = first;
        } else {
            const QString type = entry.type_label->text();
            fields[field(5, slot)] = spin_value(setting.spin1);
            fields[field(6, slot)] = spin_value(setting.spin2);
            fields[field(7, slot)] = setting.check_box && setting.check_box->isChecked() ? 1 : 0;
            // The type label's text is the lookup key here, so it must match the table's key
            // exactly; an unknown text gives 0.
            fields[field(8, slot)] = g_sensor_widget_flags.value(type, 0);
            fields[field(9, slot)] = g_sensor_widget_orders.value(type, 0);
            fields[field(10, slot)] = 1;
            fields[field(11, slot)] = first;
        }
        const int rows = entry.channel_edits->size();
        for (int k = 0; k < rows; ++k) {
            quint32 channel = 0;
            // Skips a row whose channel cannot be read or does not exist, so no key is made for a
            // channel outside the chip's range.
            if (!number_after(entry.channel_edits->at(k)->text(), QStringLiteral("CH"), channel)
                || channel >= m_channel_count)
                continue;
            // All pins of the channel are cleared before the chosen one is set, so at most one of
            // them is 1. With no readable CS choice all stay 0.
            zero_channel_fields(fields, channel);
            quint32 pin = 0;
            if (k < entry.cs_combos->size()
                && number_after(entry.cs_combos->at(k)->currentText(), QStringLiteral("CS"), pin)
                && pin < m_channel_count)
                fields[pin_field(pin, channel)] = 1;
            fields[field(13, channel)] = 1;
            fields[field(14, channel)] = 1;
            fields[field(15, channel)] = 3;
        }
        // As channels are packed from 0, the sum is also the first free channel: cards with 3 and
        // 4 rows give 7.
        used += static_cast<quint32>(rows);
    }

    const bool in_ear_taken = m_slot_list.last() == 1;
    // The in-ear card is left out because it uses no slider slot. The others fill slots 0 upwards,
    // so this is the first free slot: 3 cards, one of them in-ear, clear the fields from slot 2
    // on.
    const int slider_cards = qMax(0, m_entries.size() - (in_ear_taken ? 1 : 0));
    for (quint32 slot = static_cast<quint32>(slider_cards); slot < in_ear_slot; ++slot) {
        for (int index = 5; index <= 11; ++index)
            fields[field(index, slot)] = 0;
    }
    if (!in_ear_taken) {
        for (int index = 0; index <= 4; ++index)
            fields[m_templates[index]] = 0;
    }
    for (quint32 channel = used; channel < m_channel_count; ++channel) {
        fields[field(13, channel)] = 0;
        fields[field(14, channel)] = 0;
        fields[field(15, channel)] = 0;
        zero_channel_fields(fields, channel);
    }
    emit m_sig_update_fld(fields);
}

bool CQvSensorGraphicModule::get_widget_cfgs(QList<SQvSensorWidgetCfg> *cfgs) const
{
    if (!cfgs || m_entries.isEmpty())
        return false;
    // Drops the two letters in front, so "CS7" gives 7; a text with no number after them gives 0.
    const auto pin_of = [](const QComboBox *combo) {
        return static_cast<quint8>(combo->currentText().mid(2).toUInt());
    };
    for (int i = 0; i < m_entries.size(); ++i) {
        const SQvSensorWidgetEntry &entry = m_entries.at(i);
        SQvSensorWidgetCfg cfg;
        cfg.name = entry.title_label->text();
        cfg.type = g_sensor_widget_types.value(entry.type_label->text(), 0);
        // The records go behind whatever the caller's list already holds; it is not cleared.
        const QList<QComboBox *> &combos = *entry.cs_combos;
        // For this type the combos hold the X channels first and then the Y channels. The bounds
        // keep the split inside the list: with 7 combos and X 4, Y can be at most 3.
        if (cfg.type == 3 && i < m_settings.size() && m_settings.at(i).spin1 && m_settings.at(i).spin2) {
            const int x = qBound(0, m_settings.at(i).spin1->value(), combos.size());
            const int y = qBound(0, m_settings.at(i).spin2->value(), combos.size() - x);
            for (int k = 0; k < x; ++k)
                cfg.x_cs.append(pin_of(combos.at(k)));
            for (int k = x; k < x + y; ++k)
                cfg.y_cs.append(pin_of(combos.at(k)));
        } else {
            for (const QComboBox *combo : combos)
                cfg.x_cs.append(pin_of(combo));
        }
        cfgs->append(cfg);
    }
    return true;
}

bool CQvSensorGraphicModule::check_cs_conflict()
{
    for (int i = 0; i < m_channel_list.size(); ++i) {
        // Free channels all hold 255 and would otherwise match one another. The inner loop needs
        // no such test, since it compares with a value that is not 255.
        if (m_channel_list.at(i) == k_free_channel)
            continue;
        for (int j = i + 1; j < m_channel_list.size(); ++j) {
            if (m_channel_list.at(j) == m_channel_list.at(i)) {
                CQvDialogSeam::warning(this, k_warning, k_cs_conflict, QMessageBox::Ok);
                // Stops at the first pair, so several clashes still show one box.
                return true;
            }
        }
    }
    return false;
}
