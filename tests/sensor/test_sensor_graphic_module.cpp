// The sensor layout editor: adding, resizing and deleting cards, slot and
// channel allocation with renumbering, CS pin picks, the emitted field map,
// the widget configurations for the C source and the conflict check.

#include "sensor/sensor_delete_btn.h"
#include "sensor/sensor_graphic_module.h"
#include "sensor/sensor_touch_widget.h"
#include "widgets/dialog_seam.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

#include "support/test_paths.h"

using FieldMap = QMap<QString, quint32>;

namespace {

// The first five templates hold no placeholder, so they are complete keys, and the checks below
// index them as 0 to 4; keep them in front. The others are filled with numbers: "P%0_C%1" with pin
// 3 and channel 1 must come out as "P3_C1".
const std::array<QString, 16> k_templates = {
    QStringLiteral("IE_CH"),    QStringLiteral("IE_WEAR"), QStringLiteral("IE_UNWEAR"), QStringLiteral("IE_EN"),
    QStringLiteral("IE_START"), QStringLiteral("S%0_NUM"), QStringLiteral("S%0_Y"),     QStringLiteral("S%0_CONT"),
    QStringLiteral("S%0_BIT"),  QStringLiteral("S%0_IDX"), QStringLiteral("S%0_EN"),    QStringLiteral("S%0_START"),
    QStringLiteral("P%0_C%1"),  QStringLiteral("C%0_A"),   QStringLiteral("C%0_B"),     QStringLiteral("C%0_M")};

// Spells the expected key by hand instead of filling a template, so a page that fills its
// templates wrongly cannot agree with the test by accident. slot_key("NUM", 0) gives "S0_NUM".
QString slot_key(const char *name, int slot)
{
    return QStringLiteral("S%1_%2").arg(slot).arg(QLatin1String(name));
}

// Pin comes first and channel second. Swapped arguments would go unnoticed where both are equal,
// as in P0_C0, so checks with unequal numbers carry the weight.
QString pin_key(int pin, int channel)
{
    return QStringLiteral("P%1_C%2").arg(pin).arg(channel);
}

QString channel_key(const char *name, int channel)
{
    return QStringLiteral("C%1_%2").arg(channel).arg(QLatin1String(name));
}

// The keys every emitted map holds for a page of n channels, and nothing
// else: in-ear keys, slot keys of the n slider slots, channel keys and one
// pin key per pin and channel.
QStringList missing_or_extra_keys(const FieldMap &map, int n)
{
    // For n = 8 the set holds 5 in-ear keys, 7 * 8 slot keys, 3 * 8 channel keys and 8 * 8 pin
    // keys, 149 in all. The extra slot n of the in-ear detector gets no slot keys.
    QSet<QString> expected;
    for (int k = 0; k < 5; ++k)
        expected.insert(k_templates[k]);
    for (int slot = 0; slot < n; ++slot) {
        for (const char *name : {"NUM", "Y", "CONT", "BIT", "IDX", "EN", "START"})
            expected.insert(slot_key(name, slot));
    }
    for (int channel = 0; channel < n; ++channel) {
        for (const char *name : {"A", "B", "M"})
            expected.insert(channel_key(name, channel));
        for (int pin = 0; pin < n; ++pin)
            expected.insert(pin_key(pin, channel));
    }
    QStringList wrong;
    // Missing keys come out in the order of a QSet, which is not fixed, so callers compare the
    // result only with an empty list.
    for (const QString &key : expected) {
        if (!map.contains(key))
            wrong << QStringLiteral("missing ") + key;
    }
    // The reverse pass catches keys with a wrong number, such as a slot key for slot n, which the
    // first pass would let through.
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (!expected.contains(it.key()))
            wrong << QStringLiteral("extra ") + it.key();
    }
    return wrong;
}

// One recorded dialog request. The fields are copies, so a test can read them long after the
// request itself is gone.
struct SBox
{
    CQvDialogSeam::EKind kind;
    QString title;
    QString text;
};

// A page of n channels with the boxes answered and recorded, and its
// emitted maps recorded.
class CPage
{
public:
    // The handler goes in before the page is built, so a box raised during construction is
    // recorded as well. The count is narrowed to quint8, so n must lie within 0 to 255.
    explicit CPage(int n)
    {
        // Answering Ok at once keeps a modal box from blocking the test. The lambda holds this,
        // which stays valid because the class can be neither copied nor moved.
        m_previous = CQvDialogSeam::set_handler([this](const CQvDialogSeam::SRequest &request) {
            boxes.append({request.kind, request.title, request.text});
            return QVariant(int(QMessageBox::Ok));
        });
        page = std::make_unique<CQvSensorGraphicModule>(nullptr, quint8(n), k_templates);
        // Connected once the page exists, so maps holds what is emitted after construction. The
        // connection has no context object and lasts until the page is destroyed.
        QObject::connect(page.get(), &CQvSensorGraphicModule::m_sig_update_fld,
                         [this](const FieldMap &map) { maps.append(map); });
    }
    // The page goes first, while the handler and both record lists still exist to receive anything
    // it sends on its way out. Two pages alive at once must end in reverse order, so that each
    // puts back the handler it found.
    ~CPage()
    {
        page.reset();
        CQvDialogSeam::set_handler(m_previous);
    }

    // Drives the real button by its object name, so the page's own signal path is tested. The name
    // must exist, because the result of the search is used unchecked.
    void click(const char *tile) { page->findChild<QPushButton *>(QLatin1String(tile))->click(); }
    void add_1d() { click("linear_sld_btn"); }
    void add_2d() { click("twodim_sld_btn"); }
    void add_ring() { click("ring_sld_btn"); }
    void add_button() { click("button_btn"); }
    void add_in_ear() { click("in_ear_btn"); }

    int cards() const { return page->entries().size(); }
    QString title(int card) const { return page->entries().at(card).title_label->text(); }
    // Reads the text shown in the card's rows and not the page's channel list, so rows left stale
    // by a renumbering show up.
    QStringList channels(int card) const
    {
        QStringList texts;
        for (QLineEdit *edit : *page->entries().at(card).channel_edits)
            texts << edit->text();
        return texts;
    }
    // The row counts within the card, not over the page: combo(1, 0) is the first channel of the
    // second card, which may be CH3.
    QComboBox *combo(int card, int row) const { return page->entries().at(card).cs_combos->at(row); }
    // Null for an in-ear card, which has spin3 to spin5 instead.
    QSpinBox *spin1(int card) const { return page->settings().at(card).spin1; }
    QSpinBox *spin2(int card) const { return page->settings().at(card).spin2; }
    // Relies on the title label being a direct child of the card.
    QWidget *card_widget(int card) const { return page->entries().at(card).title_label->parentWidget(); }
    // The cards behind the deleted one move down by one index, so a test that deletes several must
    // count from the changed list or start at the end.
    void delete_card(int card) { card_widget(card)->findChild<CQvSensorDeleteBtn *>()->click(); }
    // Without any emission this is an empty map, and value() on an absent key gives 0. A check for
    // 0 therefore proves little unless missing_or_extra_keys has shown that the key is there.
    FieldMap last_map() const { return maps.isEmpty() ? FieldMap() : maps.last(); }
    QStringList box_texts() const
    {
        QStringList texts;
        for (const SBox &box : boxes)
            texts << box.text;
        return texts;
    }

    // Declared before the record lists, so it would be destroyed after them by default; the
    // destructor resets it by hand for that reason.
    std::unique_ptr<CQvSensorGraphicModule> page;
    QList<SBox> boxes;
    QList<FieldMap> maps;

private:
    CQvDialogSeam::Handler m_previous;
};

// Builds the exact list type that QCOMPARE needs on both sides. Values must fit 0 to 255; in a
// channel list 255 stands for a free channel and anything lower is the recorded pin.
QList<quint8> bytes(std::initializer_list<int> values)
{
    QList<quint8> list;
    for (int v : values)
        list << quint8(v);
    return list;
}

// repeated(255, 8) is the channel list of an empty page with eight channels. A count of 0 gives an
// empty list.
QList<quint8> repeated(int value, int count)
{
    QList<quint8> list;
    for (int i = 0; i < count; ++i)
        list << quint8(value);
    return list;
}

}  // namespace

// Qt Test runs the slots in the order of their declaration, and a slot with a _data partner once
// per row. Each test builds its own page, so no cards carry over from one to the next.
class TestSensorGraphicModule : public QObject
{
    Q_OBJECT

private slots:
    void form_and_start_state();
    void tile_pictures();
    void first_cards_take_slots_and_channels();
    void field_map_of_cards_data();
    void field_map_of_cards();
    void in_ear_holds_last_slot();
    void adding_refused_data();
    void adding_refused();
    void channel_count_changes();
    void two_dim_growth();
    void deleting_renumbers();
    void last_card_deleted_clears_map();
    void pin_pick_marks_pin();
    void occupied_pin_is_recorded();
    void widget_cfgs();
    void cs_conflict();
    void card_layout();
    void large_chips_data();
    void large_chips();
};

void TestSensorGraphicModule::form_and_start_state()
{
    CPage p(8);
    CQvSensorGraphicModule &page = *p.page;
    QCOMPARE(page.windowTitle(), QString("Form"));
    // The slot list is one longer than the channel count: slots 0 to 7 serve sliders and buttons,
    // and slot 8 is kept for the in-ear detector.
    QCOMPARE(page.slot_list(), repeated(0, 9));
    QCOMPARE(page.channel_list(), repeated(255, 8));
    QVERIFY(page.entries().isEmpty());
    QVERIFY(page.settings().isEmpty());
    QVERIFY(p.maps.isEmpty());
    const QList<QPair<QString, QString>> tiles = {{"linear_sld", "Slider_1d"},
                                                  {"twodim_sld", "Slider_2d"},
                                                  {"ring_sld", "Slider_ring"},
                                                  {"button", "Button"},
                                                  {"in_ear", "In Ear Detect"}};
    // The control, button and label of a tile share one name stem. CPage finds the buttons by
    // these same names, so renaming one breaks its click helpers too.
    for (const auto &tile : tiles) {
        auto *control = page.findChild<QWidget *>(tile.first + "_control");
        auto *button = page.findChild<QPushButton *>(tile.first + "_btn");
        auto *label = page.findChild<QLabel *>(tile.first + "_lbl");
        QVERIFY(control && button && label);
        QCOMPARE(control->minimumSize(), QSize(165, 135));
        QCOMPARE(button->maximumSize(), QSize(144, 92));
        QCOMPARE(button->iconSize(), QSize(141, 88));
        QVERIFY(button->text().isEmpty());
        QCOMPARE(label->text(), tile.second);
        QCOMPARE(label->alignment(), Qt::AlignCenter);
    }
    QCOMPARE(page.findChild<QScrollArea *>("cs_control_scroll")->maximumWidth(), 210);
    auto *cards = page.findChild<QWidget *>("cs_display_v_lay");
    QVERIFY(cards);
    auto *layout = qobject_cast<QVBoxLayout *>(cards->layout());
    QVERIFY(layout);
    QCOMPARE(layout->objectName(), QString("verticalLayout_9"));
    QCOMPARE(layout->direction(), QBoxLayout::BottomToTop);
    QVERIFY(page.styleSheet().contains("QWidget#display_widget"));
    QVERIFY(page.styleSheet().contains("QPushButton#delete_button"));
}

void TestSensorGraphicModule::tile_pictures()
{
    const QStringList names = {"Linear slider.png", "Twodim slider.png", "Ring slider.png", "button.png",
                               "In ear detect.png"};
    // Checks the picture files by themselves first. Their size equals the icon size of the tiles,
    // 141 by 88, so they are shown without scaling.
    for (const QString &name : names) {
        QImageReader reader(qv_source_dir() + QStringLiteral("/resources/program/Resource/") + name);
        QVERIFY2(reader.canRead(), qPrintable(name));
        QCOMPARE(reader.size(), QSize(141, 88));
    }
    // Read from the program folder's Resource folder, as the program runs.
    const QString previous = QDir::currentPath();
    // The page finds its pictures relative to the current directory, so the change must come
    // before the page is built. That directory belongs to the whole process and is put back for
    // the tests that follow.
    QVERIFY(QDir::setCurrent(qv_program_dir()));
    {
        CPage p(4);
        for (const char *tile : {"linear_sld_btn", "twodim_sld_btn", "ring_sld_btn", "button_btn", "in_ear_btn"})
            QVERIFY2(!p.page->findChild<QPushButton *>(tile)->icon().isNull(), tile);
    }
    QVERIFY(QDir::setCurrent(previous));
}

void TestSensorGraphicModule::first_cards_take_slots_and_channels()
{
    CPage p(8);
    p.add_1d();
    QCOMPARE(p.cards(), 1);
    QCOMPARE(p.title(0), QString("SLD0:"));
    QCOMPARE(p.page->entries().at(0).type_label->text(), QString("Slider_1d"));
    QCOMPARE(p.channels(0), (QStringList{"CH0", "CH1", "CH2"}));
    QCOMPARE(p.combo(0, 0)->count(), 8);
    QCOMPARE(p.combo(0, 0)->itemText(7), QString("CS7"));
    QCOMPARE(p.page->slot_list(), bytes({1, 0, 0, 0, 0, 0, 0, 0, 0}));
    // The zeros are recorded pins, not empty entries: the three taken channels start on CS0, and
    // the five free ones stay at 255.
    QCOMPARE(p.page->channel_list(), bytes({0, 0, 0, 255, 255, 255, 255, 255}));
    QCOMPARE(p.page->settings().at(0).name, QString("SLD0:"));
    QCOMPARE(p.maps.size(), 1);

    // The second card takes the lowest free slot and continues after the last taken channel: slot
    // 1 and CH3, since the slider holds CH0 to CH2.
    p.add_button();
    QCOMPARE(p.cards(), 2);
    QCOMPARE(p.title(1), QString("SLD1:"));
    QCOMPARE(p.channels(1), QStringList{"CH3"});
    QCOMPARE(p.page->slot_list(), bytes({1, 1, 0, 0, 0, 0, 0, 0, 0}));
    QCOMPARE(p.page->channel_list(), bytes({0, 0, 0, 0, 255, 255, 255, 255}));
    QCOMPARE(p.maps.size(), 2);
    QCOMPARE(missing_or_extra_keys(p.last_map(), 8), QStringList());
    QVERIFY(p.boxes.isEmpty());
}

void TestSensorGraphicModule::field_map_of_cards_data()
{
    QTest::addColumn<QString>("tile");
    // The values must stand in the order of the names array in the test, which pairs them by
    // index. The 2-D card splits its four channels into NUM 2 and Y 2, while the other kinds count
    // theirs in NUM alone and leave Y at 0.
    QTest::addColumn<QList<int>>("slot_values");  // NUM, Y, CONT, BIT, IDX, EN, START of slot 0
    QTest::addColumn<int>("channels");
    QTest::newRow("1-D") << "linear_sld_btn" << QList<int>{3, 0, 0, 2, 1, 1, 0} << 3;
    QTest::newRow("2-D") << "twodim_sld_btn" << QList<int>{2, 2, 0, 4, 2, 1, 0} << 4;
    QTest::newRow("ring") << "ring_sld_btn" << QList<int>{3, 0, 0, 8, 3, 1, 0} << 3;
    QTest::newRow("button") << "button_btn" << QList<int>{1, 0, 0, 1, 0, 1, 0} << 1;
}

void TestSensorGraphicModule::field_map_of_cards()
{
    QFETCH(QString, tile);
    QFETCH(QList<int>, slot_values);
    QFETCH(int, channels);
    CPage p(8);
    p.click(qPrintable(tile));
    FieldMap map = p.last_map();
    QCOMPARE(missing_or_extra_keys(map, 8), QStringList());
    const char *names[] = {"NUM", "Y", "CONT", "BIT", "IDX", "EN", "START"};
    for (int k = 0; k < 7; ++k)
        QCOMPARE(int(map.value(slot_key(names[k], 0))), slot_values.at(k));
    // One card must leave the other slots at zero; a value written to the wrong slot would show
    // here.
    for (int slot = 1; slot < 8; ++slot) {
        for (const char *name : names)
            QCOMPARE(map.value(slot_key(name, slot)), 0u);
    }
    for (int k = 0; k < 5; ++k)
        QCOMPARE(map.value(k_templates[k]), 0u);
    for (int channel = 0; channel < 8; ++channel) {
        // The first card fills channels from 0 upwards, so a ring with 3 channels holds 0, 1 and
        // 2, and channels 3 to 7 must read zero.
        const bool taken = channel < channels;
        QCOMPARE(map.value(channel_key("A", channel)), taken ? 1u : 0u);
        QCOMPARE(map.value(channel_key("B", channel)), taken ? 1u : 0u);
        QCOMPARE(map.value(channel_key("M", channel)), taken ? 3u : 0u);
        // A new card's combos show CS0.
        for (int pin = 0; pin < 8; ++pin)
            QCOMPARE(map.value(pin_key(pin, channel)), taken && pin == 0 ? 1u : 0u);
    }

    // The slide check box takes part where the card has one.
    QCheckBox *check = p.page->settings().at(0).check_box;
    // A button has no slide to continue, so its setting holds a null check box and the rest is
    // skipped.
    QCOMPARE(check != nullptr, tile != "button_btn");
    if (check) {
        const int before = p.maps.size();
        check->setChecked(true);
        // One toggle must emit exactly one map.
        QCOMPARE(p.maps.size(), before + 1);
        QCOMPARE(p.last_map().value(slot_key("CONT", 0)), 1u);
    }
}

void TestSensorGraphicModule::in_ear_holds_last_slot()
{
    CPage p(8);
    p.add_in_ear();
    // The detector takes slot 8, the last one, although slot 0 is free. Its title label is hidden
    // but still carries the text, which later serves as the name in the widget configurations.
    QCOMPARE(p.title(0), QString("SLD8:"));
    QVERIFY(p.page->entries().at(0).title_label->isHidden());
    QCOMPARE(p.page->slot_list(), bytes({0, 0, 0, 0, 0, 0, 0, 0, 1}));
    FieldMap map = p.last_map();
    QCOMPARE(missing_or_extra_keys(map, 8), QStringList());
    QCOMPARE(map.value("IE_CH"), 1u);
    QCOMPARE(map.value("IE_WEAR"), 1u);
    QCOMPARE(map.value("IE_UNWEAR"), 1u);
    QCOMPARE(map.value("IE_EN"), 1u);
    QCOMPARE(map.value("IE_START"), 0u);
    // The detector reports through the IE keys alone; no slider slot may look enabled because of
    // it.
    QCOMPARE(map.value(slot_key("EN", 0)), 0u);

    // A second one is refused.
    p.add_in_ear();
    QCOMPARE(p.cards(), 1);
    QCOMPARE(p.boxes.size(), 1);
    QCOMPARE(p.boxes.first().kind, CQvDialogSeam::EKind::Information);
    QCOMPARE(p.boxes.first().title, QString("Tips"));
    QCOMPARE(p.boxes.first().text, QString("Only support one in ear detect!"));

    // Cards after it take slots from 0 and the channels after its channel.
    p.add_1d();
    // Slots and channels run apart here: the slider gets slot 0 because the detector sits in slot
    // 8, yet starts at channel 1 because CH0 is taken.
    QCOMPARE(p.title(1), QString("SLD0:"));
    QCOMPARE(p.channels(1), (QStringList{"CH1", "CH2", "CH3"}));
    map = p.last_map();
    QCOMPARE(map.value(slot_key("START", 0)), 1u);
    QCOMPARE(map.value(slot_key("EN", 0)), 1u);
    QCOMPARE(map.value(slot_key("EN", 1)), 0u);

    // Its counts reach the map.
    const SQvSensorWidgetSetting &setting = p.page->settings().at(0);
    QVERIFY(setting.spin3 && setting.spin4 && setting.spin5 && !setting.spin1 && !setting.check_box);
    setting.spin4->setValue(2);
    QCOMPARE(p.last_map().value("IE_WEAR"), 2u);
    setting.spin5->setValue(2);
    QCOMPARE(p.last_map().value("IE_UNWEAR"), 2u);
    // This count changes the channel layout, unlike the two before it. The detector grows from one
    // channel to two, so the slider behind it moves from CH1 to CH2 and its START from 1 to 2.
    setting.spin3->setValue(2);
    QCOMPARE(p.channels(0), (QStringList{"CH0", "CH1"}));
    QCOMPARE(p.channels(1), (QStringList{"CH2", "CH3", "CH4"}));
    map = p.last_map();
    QCOMPARE(map.value("IE_CH"), 2u);
    QCOMPARE(map.value(slot_key("START", 0)), 2u);
    QCOMPARE(missing_or_extra_keys(map, 8), QStringList());

    // Deleting the detector frees its slot and keys.
    p.delete_card(0);
    // The slider is now card 0 and closes the gap, moving from CH2 back to CH0.
    QCOMPARE(p.page->slot_list().last(), quint8(0));
    QCOMPARE(p.channels(0), (QStringList{"CH0", "CH1", "CH2"}));
    QCOMPARE(p.last_map().value("IE_EN"), 0u);
    QCOMPARE(p.last_map().value("IE_CH"), 0u);
    p.add_in_ear();
    // The detector returns to slot 8 but takes its channel by order of adding, which is now CH3
    // behind the slider.
    QCOMPARE(p.title(1), QString("SLD8:"));
    QCOMPARE(p.channels(1), QStringList{"CH3"});
}

void TestSensorGraphicModule::adding_refused_data()
{
    // In each row the last tile is the one refused; those before it must succeed. The card count
    // and channel list describe the page after the refusal.
    QTest::addColumn<int>("n");
    QTest::addColumn<QStringList>("tiles");
    QTest::addColumn<int>("cards");
    QTest::addColumn<QList<quint8>>("channel_list");
    QTest::newRow("1-D with 2 free") << 8 << QStringList{"linear_sld_btn", "linear_sld_btn", "linear_sld_btn"} << 2
                                     << bytes({0, 0, 0, 0, 0, 0, 255, 255});
    // The ring and two buttons take 3 + 1 + 1 = 5 of 8 channels. Three are left, one short of the
    // four a new 2-D card needs.
    QTest::newRow("2-D with 3 free") << 8 << QStringList{"ring_sld_btn", "button_btn", "button_btn", "twodim_sld_btn"}
                                     << 3 << bytes({0, 0, 0, 0, 0, 255, 255, 255});
    QTest::newRow("button when full") << 4 << QStringList{"twodim_sld_btn", "button_btn"} << 1 << bytes({0, 0, 0, 0});
    QTest::newRow("in-ear when full") << 3 << QStringList{"ring_sld_btn", "in_ear_btn"} << 1 << bytes({0, 0, 0});
    QTest::newRow("1-D on 2 channels") << 2 << QStringList{"linear_sld_btn"} << 0 << bytes({255, 255});
    QTest::newRow("button without channels") << 0 << QStringList{"button_btn"} << 0 << QList<quint8>();
    QTest::newRow("in-ear without channels") << 0 << QStringList{"in_ear_btn"} << 0 << QList<quint8>();
}

void TestSensorGraphicModule::adding_refused()
{
    QFETCH(int, n);
    QFETCH(QStringList, tiles);
    QFETCH(int, cards);
    QFETCH(QList<quint8>, channel_list);
    CPage p(n);
    for (int i = 0; i < tiles.size() - 1; ++i)
        p.click(qPrintable(tiles.at(i)));
    // A refusal must leave no trace, so slots and map count are saved just before the last click
    // and compared after it.
    const QList<quint8> slots_before = p.page->slot_list();
    const int maps_before = p.maps.size();
    QVERIFY(p.boxes.isEmpty());
    p.click(qPrintable(tiles.last()));
    QCOMPARE(p.cards(), cards);
    QCOMPARE(p.page->channel_list(), channel_list);
    QCOMPARE(p.page->slot_list(), slots_before);
    QCOMPARE(p.maps.size(), maps_before);
    QCOMPARE(p.box_texts(), QStringList{"No enough channels!"});
    QCOMPARE(p.boxes.first().title, QString("Tips"));
    // Counts the card widgets themselves, so a card that was built but never listed in entries()
    // is caught too.
    QCOMPARE(p.page->findChildren<QWidget *>("display_widget").size(), cards);
}

void TestSensorGraphicModule::channel_count_changes()
{
    CPage p(8);
    p.add_1d();
    p.add_1d();
    // The lower limit is the size a new 1-D card starts with, and the upper one is the channel
    // count of the page, whatever the other cards hold.
    QCOMPARE(p.page->settings().at(0).spin1->minimum(), 3);
    QCOMPARE(p.page->settings().at(0).spin1->maximum(), 8);

    // 3 -> 6 with 2 free grows to 5 and the box shows 5.
    p.spin1(0)->setValue(6);
    QCOMPARE(p.spin1(0)->value(), 5);
    QCOMPARE(p.channels(0), (QStringList{"CH0", "CH1", "CH2", "CH3", "CH4"}));
    QCOMPARE(p.channels(1), (QStringList{"CH5", "CH6", "CH7"}));
    QCOMPARE(p.page->channel_list(), repeated(0, 8));
    QVERIFY(p.boxes.isEmpty());
    FieldMap map = p.last_map();
    QCOMPARE(map.value(slot_key("NUM", 0)), 5u);
    // START is the number of channels held by the cards in front, here the 5 of the grown slider.
    QCOMPARE(map.value(slot_key("START", 1)), 5u);
    QCOMPARE(missing_or_extra_keys(map, 8), QStringList());

    // Growing with nothing free: the box, the old count, a map all the same.
    const int maps_before = p.maps.size();
    p.spin1(1)->setValue(4);
    QCOMPARE(p.box_texts(), QStringList{"No enough channels!"});
    QCOMPARE(p.spin1(1)->value(), 3);
    QCOMPARE(p.channels(1).size(), 3);
    // Setting the spin box back to 3 must not count as a second change, so exactly one map is
    // added.
    QCOMPARE(p.maps.size(), maps_before + 1);
    QCOMPARE(p.page->channel_list(), repeated(0, 8));

    // Shrinking frees channels at the end and moves the next card down.
    p.spin1(0)->setValue(3);
    QCOMPARE(p.channels(0), (QStringList{"CH0", "CH1", "CH2"}));
    QCOMPARE(p.channels(1), (QStringList{"CH3", "CH4", "CH5"}));
    QCOMPARE(p.page->channel_list(), bytes({0, 0, 0, 0, 0, 0, 255, 255}));
    map = p.last_map();
    // Keys of freed channels stay in the map with value 0 and are not dropped, so a receiver can
    // clear the old settings.
    QCOMPARE(map.value(channel_key("M", 6)), 0u);
    QCOMPARE(map.value(pin_key(0, 6)), 0u);
    QCOMPARE(map.value(slot_key("START", 1)), 3u);

    // A growth that fits is taken as asked.
    p.spin1(1)->setValue(5);
    QCOMPARE(p.spin1(1)->value(), 5);
    QCOMPARE(p.channels(1), (QStringList{"CH3", "CH4", "CH5", "CH6", "CH7"}));

    // A rebuilt card starts its combos at CS0.
    p.combo(0, 2)->setCurrentIndex(6);
    p.spin1(0)->setValue(3);  // same count: nothing is rebuilt
    QCOMPARE(p.combo(0, 2)->currentIndex(), 6);
    QCOMPARE(p.last_map().value(pin_key(6, 2)), 1u);
    // The two sliders hold 3 + 5 = 8 channels, so the second must give one up before the first can
    // grow to 4 and be rebuilt.
    p.spin1(1)->setValue(4);
    p.spin1(0)->setValue(4);
    QCOMPARE(p.combo(0, 2)->currentIndex(), 0);
}

void TestSensorGraphicModule::two_dim_growth()
{
    CPage p(10);
    p.add_2d();
    p.add_button();
    QCOMPARE(p.channels(0), (QStringList{"CH0", "CH1", "CH2", "CH3"}));
    QCOMPARE(p.spin1(0)->minimum(), 2);
    QCOMPARE(p.spin2(0)->minimum(), 2);

    p.spin1(0)->setValue(3);
    // A 2-D card needs X + Y channels: 3 + 2 = 5. The button behind it moves from CH4 to CH5.
    QCOMPARE(p.channels(0), (QStringList{"CH0", "CH1", "CH2", "CH3", "CH4"}));
    QCOMPARE(p.channels(1), QStringList{"CH5"});
    // The pointer is kept across the next change on purpose: the pad is resized in place, not
    // replaced.
    auto *pad = p.card_widget(0)->findChild<CQvSensorTouchWidget *>("sld_widget");
    QVERIFY(pad);
    QCOMPARE(pad->size(), QSize(420, 300));  // 3 X, 2 Y

    p.spin2(0)->setValue(4);
    QCOMPARE(p.channels(0).size(), 7);
    // Two more Y channels add 120 to the height, so 60 for each, while the width follows X and
    // stays.
    QCOMPARE(pad->size(), QSize(420, 420));  // 3 X, 4 Y
    QCOMPARE(p.channels(1), QStringList{"CH7"});
    FieldMap map = p.last_map();
    QCOMPARE(map.value(slot_key("NUM", 0)), 3u);
    QCOMPARE(map.value(slot_key("Y", 0)), 4u);
    QCOMPARE(map.value(slot_key("START", 1)), 7u);
    QCOMPARE(missing_or_extra_keys(map, 10), QStringList());

    // Two free channels left: X 3 -> 6 grows to 5.
    p.spin1(0)->setValue(6);
    // The card holds 3 + 4 = 7 and the button 1, so 2 of 10 are free and X stops at 3 + 2 = 5. The
    // card then has 5 + 4 = 9 channels and the button the last one, CH9.
    QCOMPARE(p.spin1(0)->value(), 5);
    QCOMPARE(p.channels(0).size(), 9);
    QCOMPARE(p.channels(1), QStringList{"CH9"});
    // None left: Y refused with the box, the old value back.
    p.spin2(0)->setValue(5);
    QCOMPARE(p.box_texts(), QStringList{"No enough channels!"});
    QCOMPARE(p.spin2(0)->value(), 4);
    // Y shrinks.
    p.spin2(0)->setValue(2);
    // X keeps its 5, so 5 + 2 = 7 channels remain and the button follows down to CH7.
    QCOMPARE(p.channels(0).size(), 7);
    QCOMPARE(p.channels(1), QStringList{"CH7"});
    QCOMPARE(p.last_map().value(slot_key("Y", 0)), 2u);
}

void TestSensorGraphicModule::deleting_renumbers()
{
    CPage p(8);
    p.add_1d();
    p.add_ring();
    QCOMPARE(p.title(1), QString("SLD1:"));
    QCOMPARE(p.channels(1), (QStringList{"CH3", "CH4", "CH5"}));
    // A QPointer turns null when its widget is destroyed, which lets the end of the test tell a
    // pending deletion from a finished one.
    QPointer<QWidget> first = p.card_widget(0);
    QLabel *ring_title = p.page->entries().at(1).title_label;

    p.delete_card(0);
    QCOMPARE(p.cards(), 1);
    QCOMPARE(p.page->settings().size(), 1);
    // The same label proves that the ring card was moved up and retitled, not built anew.
    QCOMPARE(p.page->entries().at(0).title_label, ring_title);
    QCOMPARE(p.title(0), QString("SLD0:"));
    QCOMPARE(p.channels(0), (QStringList{"CH0", "CH1", "CH2"}));
    QCOMPARE(p.page->slot_list(), bytes({1, 0, 0, 0, 0, 0, 0, 0, 0}));
    QCOMPARE(p.page->channel_list(), bytes({0, 0, 0, 255, 255, 255, 255, 255}));
    FieldMap map = p.last_map();
    // IDX 3 marks the ring, so slot 0 has taken over the ring's values and not kept those of the
    // deleted slider.
    QCOMPARE(map.value(slot_key("IDX", 0)), 3u);
    QCOMPARE(map.value(slot_key("EN", 1)), 0u);
    QCOMPARE(map.value(channel_key("A", 3)), 0u);
    QCOMPARE(missing_or_extra_keys(map, 8), QStringList());
    // The card itself goes when control returns to the event loop.
    QVERIFY(first);
    // The test function does not return to the event loop by itself, so the deferred deletion is
    // delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!first);
}

void TestSensorGraphicModule::last_card_deleted_clears_map()
{
    CPage p(8);
    p.add_in_ear();
    p.add_2d();
    // The higher index goes first, so index 0 still means the detector on the next line.
    p.delete_card(1);
    p.delete_card(0);
    QCOMPARE(p.cards(), 0);
    QCOMPARE(p.page->slot_list(), repeated(0, 9));
    QCOMPARE(p.page->channel_list(), repeated(255, 8));
    const FieldMap map = p.last_map();
    // The loop below would pass on an empty map. This check makes sure that every key is present
    // and was really set to zero.
    QCOMPARE(missing_or_extra_keys(map, 8), QStringList());
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        QVERIFY2(it.value() == 0, qPrintable(it.key()));
}

void TestSensorGraphicModule::pin_pick_marks_pin()
{
    CPage p(8);
    p.add_1d();
    p.combo(0, 1)->setCurrentIndex(3);
    QVERIFY(p.boxes.isEmpty());
    // The channel list records the index picked in the combo. Row 1 of the first card is channel
    // 1, so entry 1 becomes 3.
    QCOMPARE(p.page->channel_list().at(1), quint8(3));
    const FieldMap map = p.last_map();
    // A pick moves the mark: the CS0 entry the channel began with must be cleared, or the channel
    // would claim two pins.
    for (int pin = 0; pin < 8; ++pin)
        QCOMPARE(map.value(pin_key(pin, 1)), pin == 3 ? 1u : 0u);
    QCOMPARE(map.value(pin_key(0, 0)), 1u);
    QCOMPARE(missing_or_extra_keys(map, 8), QStringList());
}

void TestSensorGraphicModule::occupied_pin_is_recorded()
{
    CPage p(8);
    p.add_ring();
    p.combo(0, 1)->setCurrentIndex(3);
    p.combo(0, 2)->setCurrentIndex(3);
    // There is one box only. The new ring has three channels on CS0 without complaint, and the
    // first pick of CS3 is free; the box comes with the second pick, which is kept all the same.
    QCOMPARE(p.box_texts(), QStringList{"cs3 is occupied, please select another cs"});
    QCOMPARE(p.boxes.first().title, QString("Tips"));
    QCOMPARE(p.page->channel_list(), bytes({0, 3, 3, 255, 255, 255, 255, 255}));
    const FieldMap map = p.last_map();
    QCOMPARE(map.value(pin_key(3, 1)), 1u);
    QCOMPARE(map.value(pin_key(3, 2)), 1u);
    QCOMPARE(map.value(pin_key(0, 2)), 0u);
    // Renumbering records pin 0 for every taken channel again.
    p.add_button();
    // Adding a card leaves earlier picks alone and records pin 0 for its own channel. Resizing one
    // renumbers the page, which resets the recorded picks of the other cards as well.
    QCOMPARE(p.page->channel_list(), bytes({0, 3, 3, 0, 255, 255, 255, 255}));
    p.spin1(1)->setValue(2);
    QCOMPARE(p.page->channel_list(), bytes({0, 0, 0, 0, 0, 255, 255, 255}));
}

void TestSensorGraphicModule::widget_cfgs()
{
    CPage p(10);
    QList<SQvSensorWidgetCfg> cfgs;
    // Without cards the call fails and leaves the list as it was.
    QVERIFY(!p.page->get_widget_cfgs(&cfgs));
    QVERIFY(cfgs.isEmpty());

    p.add_2d();
    p.spin1(0)->setValue(3);  // X 3, Y 2
    p.add_button();
    p.add_in_ear();
    // A null list is refused even though cards exist.
    QVERIFY(!p.page->get_widget_cfgs(nullptr));
    // Every pick differs, so a mixed-up order shows. Rows 0 to 2 are X and rows 3 and 4 are Y,
    // which splits the picks into {7, 1, 2} and {9, 4}.
    const QList<int> picks = {7, 1, 2, 9, 4};
    for (int k = 0; k < picks.size(); ++k)
        p.combo(0, k)->setCurrentIndex(picks.at(k));
    p.combo(1, 0)->setCurrentIndex(5);
    p.combo(2, 0)->setCurrentIndex(8);

    // The existing entry must survive, since the call appends to the list and does not clear it.
    cfgs.append(SQvSensorWidgetCfg{"kept", 9, {}, {}});
    QVERIFY(p.page->get_widget_cfgs(&cfgs));
    QCOMPARE(cfgs.size(), 4);
    QCOMPARE(cfgs.at(0).name, QString("kept"));
    QCOMPARE(cfgs.at(1).name, QString("SLD0:"));
    // This type is not the IDX of the field map: a 2-D card has IDX 2 but type 3, and a button IDX
    // 0 but type 1.
    QCOMPARE(cfgs.at(1).type, 3);
    QCOMPARE(cfgs.at(1).x_cs, bytes({7, 1, 2}));
    QCOMPARE(cfgs.at(1).y_cs, bytes({9, 4}));
    QCOMPARE(cfgs.at(2).name, QString("SLD1:"));
    QCOMPARE(cfgs.at(2).type, 1);
    QCOMPARE(cfgs.at(2).x_cs, bytes({5}));
    QVERIFY(cfgs.at(2).y_cs.isEmpty());
    // On a page of ten channels the detector's slot is 10. It comes last here because it was added
    // last.
    QCOMPARE(cfgs.at(3).name, QString("SLD10:"));
    QCOMPARE(cfgs.at(3).type, 5);
    QCOMPARE(cfgs.at(3).x_cs, bytes({8}));
}

void TestSensorGraphicModule::cs_conflict()
{
    CPage p(8);
    // Free channels are no conflict.
    QVERIFY(!p.page->check_cs_conflict());
    p.add_button();
    QVERIFY(!p.page->check_cs_conflict());
    QVERIFY(p.boxes.isEmpty());
    // A second button also records pin 0.
    p.add_button();
    // Both buttons still show their starting CS0, so the conflict exists before the user has
    // picked anything.
    QVERIFY(p.page->check_cs_conflict());
    QCOMPARE(p.boxes.size(), 1);
    QCOMPARE(p.boxes.first().kind, CQvDialogSeam::EKind::Warning);
    QCOMPARE(p.boxes.first().title, QString("Warning"));
    QCOMPARE(p.boxes.first().text, QString("cs conflict, please check"));
    p.combo(1, 0)->setCurrentIndex(4);
    QVERIFY(!p.page->check_cs_conflict());
    // Neither the pick of a free pin nor the clean check may add a box.
    QCOMPARE(p.boxes.size(), 1);
}

void TestSensorGraphicModule::card_layout()
{
    CPage p(8);
    p.add_1d();
    p.add_2d();
    QWidget *card = p.card_widget(1);
    QCOMPARE(card->objectName(), QString("display_widget"));
    QCOMPARE(card->size(), QSize(920, 500));
    QCOMPARE(p.card_widget(0)->size(), QSize(920, 170));
    auto *scroll = card->findChild<QScrollArea *>();
    QCOMPARE(scroll->geometry(), QRect(220, 10, 660, 480));
    QCOMPARE(scroll->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    // A 1-D card stays flat and never scrolls vertically; the pad of a 2-D card gets taller with
    // its Y count and may outgrow the area.
    QCOMPARE(p.card_widget(0)->findChild<QScrollArea *>()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(scroll->widget()->objectName(), QString("sld_widget"));
    auto *remove = card->findChild<CQvSensorDeleteBtn *>();
    QCOMPARE(remove->objectName(), QString("delete_button"));
    QCOMPARE(remove->geometry(), QRect(895, 5, 20, 20));
    QLabel *title = p.page->entries().at(1).title_label;
    QCOMPARE(title->objectName(), QString("title_label"));
    QCOMPARE(title->geometry(), QRect(10, 10, 80, 30));
    QCOMPARE(title->font().pointSize(), 15);
    QVERIFY(title->font().bold());
    QCOMPARE(p.page->entries().at(1).type_label->objectName(), QString("type_label"));
    QCOMPARE(p.page->settings().at(1).check_box->text(), QString("Continue Slide Enable"));
    // The rows read "Channel Num X" above "Channel Num Y".
    QStringList captions;
    // Only direct children count, so labels inside the scroll area stay out. The search returns
    // them in child order, not by position, which is why the heights of the spin boxes are
    // compared separately.
    for (QLabel *label : card->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (label != title && label != p.page->entries().at(1).type_label)
            captions << label->text();
    }
    QCOMPARE(captions, (QStringList{"Channel Num X", "Channel Num Y"}));
    QVERIFY(p.page->settings().at(1).spin1->y() < p.page->settings().at(1).spin2->y());
    // The newest card stands first in the bottom-to-top layout.
    auto *layout = qobject_cast<QVBoxLayout *>(p.page->findChild<QWidget *>("cs_display_v_lay")->layout());
    QCOMPARE(layout->count(), 2);
    // In a bottom-to-top layout the highest index is drawn at the top, so index 1 puts the newer
    // card above the older one.
    QCOMPARE(layout->itemAt(1)->widget(), card);
}

void TestSensorGraphicModule::large_chips_data()
{
    // Both sizes bring two-digit slot, channel and pin numbers into the titles and keys.
    QTest::addColumn<int>("n");
    QTest::newRow("12 channels") << 12;
    QTest::newRow("16 channels") << 16;
}

void TestSensorGraphicModule::large_chips()
{
    QFETCH(int, n);
    CPage p(n);
    QCOMPARE(p.page->slot_list(), repeated(0, n + 1));
    QCOMPARE(p.page->channel_list(), repeated(255, n));
    // n - 1 buttons and the in-ear detector: the detector has its own slot.
    for (int i = 0; i < n - 1; ++i)
        p.add_button();
    p.add_in_ear();
    QVERIFY(p.boxes.isEmpty());
    QCOMPARE(p.cards(), n);
    for (int i = 0; i < n - 1; ++i)
        QCOMPARE(p.title(i), QStringLiteral("SLD%1:").arg(i));
    // With n = 12 the buttons fill slots and channels 0 to 10. The detector then sits in slot 12
    // but on channel 11, so slot and channel numbers differ by one.
    QCOMPARE(p.title(n - 1), QStringLiteral("SLD%1:").arg(n));
    QCOMPARE(p.channels(n - 1), QStringList{QStringLiteral("CH%1").arg(n - 1)});
    FieldMap map = p.last_map();
    QCOMPARE(missing_or_extra_keys(map, n), QStringList());
    QCOMPARE(map.value(slot_key("EN", n - 2)), 1u);
    // Slot n - 1 stays empty, because the detector used the last channel without using a slider
    // slot.
    QCOMPARE(map.value(slot_key("EN", n - 1)), 0u);
    QCOMPARE(map.value("IE_EN"), 1u);
    QCOMPARE(map.value("IE_START"), quint32(n - 1));
    // The last pin can be picked on the last channel.
    p.combo(n - 1, 0)->setCurrentIndex(n - 1);
    QCOMPARE(p.page->channel_list().last(), quint8(n - 1));
    QCOMPARE(p.last_map().value(pin_key(n - 1, n - 1)), 1u);
    p.add_button();
    // A slider slot is still free here, so it is the lack of channels that refuses the button.
    QCOMPARE(p.box_texts(), QStringList{"No enough channels!"});

    // One 1-D slider over every channel.
    CPage wide(n);
    // This page's handler now replaces that of p, so any box from here on is recorded in wide. The
    // slider starts with 3 channels and must be able to grow to the whole page in one step.
    wide.add_1d();
    wide.spin1(0)->setValue(n);
    QCOMPARE(wide.channels(0).size(), n);
    QCOMPARE(wide.channels(0).last(), QStringLiteral("CH%1").arg(n - 1));
    QCOMPARE(missing_or_extra_keys(wide.last_map(), n), QStringList());
    QCOMPARE(wide.last_map().value(slot_key("NUM", 0)), quint32(n));
}

// Supplies main() with the application object that widgets need. The moc output is included below
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestSensorGraphicModule)
#include "test_sensor_graphic_module.moc"
