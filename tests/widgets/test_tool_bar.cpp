/*
 * Checks that CQvToolBar turns an XML layout into tool bars and named controls, and that changes
 * to those controls reach the window. Most tests build from one shared fixture layout on a
 * CQvTestHostWindow, find controls by name and act on them. The host window keeps each report in
 * its calls list with name, value and sender, and the tests compare that list with what the action
 * should have sent. The slider tests write a small layout of their own through CSliderBar, so that
 * each row can choose range and interval. Pictures come from a resource file registered before the
 * first tool bar is built.
 */
#include "control_host_window.h"
#include "layout_test_support.h"
#include "spin_box_test_support.h"
#include "core/file_check.h"
#include "widgets/bar_builder.h"
#include "widgets/double_spin_box.h"
#include "widgets/double_spin_slider_box.h"
#include "widgets/line_edit.h"
#include "widgets/switch_button.h"
#include "widgets/tool_bar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QResource>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The names the host window is given for its control map. The layout also has controls that are
// left out here, such as cmb_unbound and btn_half, and changes to those must reach nobody.
const QStringList k_host_slots = {QStringLiteral("cmb_comm_mode"), QStringLiteral("cmb_device_addr"),
                                  QStringLiteral("txt_drv_path"),  QStringLiteral("chk_auto"),
                                  QStringLiteral("sld_gain"),      QStringLiteral("switch_connect"),
                                  QStringLiteral("btn_init"),      QStringLiteral("menu_view")};

// Initialised before main(), so fixture() must work without an application object.
const QString k_layout = fixture(QStringLiteral("control_layout.xml"));

// A tool bar of one bound slider "sld_gain" with the given settings (the
// attributes of its Setting element), its window and the control; gain is
// null where the layout could not be written.
struct CSliderBar
{
    // The setting is pasted into the XML as it stands, so it must be well-formed attributes with
    // their quotes; the unit is added here to make the set complete.
    explicit CSliderBar(const QByteArray &setting) : window(k_host_slots)
    {
        const QString path = dir.filePath(QStringLiteral("controls.xml"));
        if (!write_layout(path, "<Controls><Bar><Item name=\"sld_gain\" type=\"slider\" enable=\"true\"><Setting "
                                    + setting + " unit=\"V\"/></Item></Bar></Controls>"))
            return;
        tool_bar = std::make_unique<CQvToolBar>(&window, path, QString());
        // The cast also gives null if the control is missing or of another class, so a test has to
        // check gain before using it.
        gain = qobject_cast<CQvDoubleSpinSliderBox *>(tool_bar->control(QStringLiteral("sld_gain")));
    }

    // The order of the members counts: they are destroyed from the last to the first, so the tool
    // bar object goes before the window it was built on, and the directory goes last.
    QTemporaryDir dir;
    CQvTestHostWindow window;
    std::unique_ptr<CQvToolBar> tool_bar;
    // Not owned: the control is a child widget of one of the tool bars.
    CQvDoubleSpinSliderBox *gain = nullptr;
};

}  // namespace

class TestToolBar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void builds_tool_bars_in_file_order_data();
    void builds_tool_bars_in_file_order();
    void creates_each_control_kind_data();
    void creates_each_control_kind();
    void combo_entries_icons_and_current_entry();
    void slider_settings_need_one_complete_child();
    void a_slider_move_reports_the_number_its_spin_box_shows_data();
    void a_slider_move_reports_the_number_its_spin_box_shows();
    void bound_controls_report_their_values();
    void window_without_control_map_gets_unbound_controls();
    void enabling_leaves_the_connect_switch_alone();
    void connect_switch_missing_changes_nothing();
    void view_entry_hides_and_shows_a_tool_bar();
    void look_ups_by_missing_names();
    void unusable_layout_builds_nothing_data();
    void unusable_layout_builds_nothing();
    void a_move_of_either_part_reports_once_the_number_shown_data();
    void a_move_of_either_part_reports_once_the_number_shown();
};

void TestToolBar::initTestCase()
{
    // Pictures under ":/image/Resource/Image/" for the icon and switch items.
    QVERIFY(QResource::registerResource(fixture(QStringLiteral("tool_bar_icons.rcc"))));
}

void TestToolBar::builds_tool_bars_in_file_order_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("plain") << k_layout;
    // Held to the same expectations as the plain file, so the enciphered layout must yield the
    // same bars, controls and order.
    QTest::newRow("enciphered") << fixture(QStringLiteral("control_layout_enciphered.xml"));
}

void TestToolBar::builds_tool_bars_in_file_order()
{
    QFETCH(QString, file);
    CQvTestHostWindow window(k_host_slots);
    // The digest is taken from the file as it is stored, so for the enciphered row it covers the
    // enciphered bytes.
    CQvToolBar tool_bar(&window, file, get_file_md5(file));
    QVERIFY(tool_bar.is_loaded());
    QCOMPARE(tool_bar.bar_names(), QStringList({"IICCfg", "ADBCfg"}));

    const QList<QToolBar *> bars = tool_bar.tool_bars();
    QCOMPARE(bars.size(), 2);
    QCOMPARE(bars.at(0)->windowTitle(), QStringLiteral("IICCfg"));
    QCOMPARE(bars.at(1)->windowTitle(), QStringLiteral("ADBCfg"));
    for (QToolBar *bar : bars) {
        // The bars are children of the window, not of the CQvToolBar object that made them.
        QCOMPARE(bar->parent(), &window);
        QVERIFY(!bar->isMovable());
        QCOMPARE(window.toolBarArea(bar), Qt::TopToolBarArea);
    }
    // The object does not attach itself to the window, so whoever creates it must keep it alive
    // and delete it.
    QVERIFY(tool_bar.parent() == nullptr);

    // Labels and controls in file order; the 40-pixel spacer ends the last bar only.
    QCOMPARE(bars.at(0)->actions().size(), 15);
    // A label is stored as a control of its own under the item's name with "_lbl" added, and it
    // stands directly before its control.
    QCOMPARE(bars.at(0)->widgetForAction(bars.at(0)->actions().at(0)), tool_bar.control("cmb_comm_mode_lbl"));
    QCOMPARE(bars.at(0)->widgetForAction(bars.at(0)->actions().at(1)), tool_bar.control("cmb_comm_mode"));
    QCOMPARE(bars.at(1)->actions().size(), 5);
    QWidget *spacer = bars.at(1)->widgetForAction(bars.at(1)->actions().last());
    QVERIFY(spacer);
    // The spacer is not among the controls, so code that goes through controls() does not meet it.
    QVERIFY(!tool_bar.controls().values().contains(spacer));
    QCOMPARE(spacer->minimumHeight(), 40);
    QCOMPARE(spacer->maximumHeight(), 40);
}

void TestToolBar::creates_each_control_kind_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("label");  // "-": no label before the control

    QTest::newRow("combo") << "cmb_comm_mode"
                           << "QComboBox" << true << "Mode:";
    QTest::newRow("combo enabled in capitals") << "cmb_device_addr"
                                               << "QComboBox" << true << "Address:";
    QTest::newRow("combo without enabled") << "cmb_unbound"
                                           << "QComboBox" << false << "Unbound:";
    QTest::newRow("text") << "txt_drv_path"
                          << "CQvLineEdit" << true << "Driver:";
    QTest::newRow("check box") << "chk_auto"
                               << "QCheckBox" << true << "-";
    QTest::newRow("slider") << "sld_gain"
                            << "CQvDoubleSpinSliderBox" << true << "Gain:";
    // An empty label differs from "-": the label widget is there, just without text.
    QTest::newRow("slider without enable") << "sld_plain"
                                           << "CQvDoubleSpinSliderBox" << false << "";
    QTest::newRow("switch ignores enabled") << "switch_connect"
                                            << "CQvSwitchButton" << true << "-";
    QTest::newRow("push button") << "btn_init"
                                 << "QPushButton" << true << "-";
    // Push button is the fallback, both for an unknown type and for an item with one picture only.
    QTest::newRow("one picture is a push button") << "btn_half"
                                                  << "QPushButton" << true << "-";
    QTest::newRow("unknown type is a push button") << "btn_reset"
                                                   << "QPushButton" << false << "-";
}

void TestToolBar::creates_each_control_kind()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, enabled);
    QFETCH(QString, label);

    CQvTestHostWindow window(k_host_slots);
    CQvToolBar tool_bar(&window, k_layout, QString());
    QWidget *control = tool_bar.control(name);
    QVERIFY(control);
    // Compares the exact class name, where a cast would also accept a subclass.
    QCOMPARE(QString::fromLatin1(control->metaObject()->className()), kind);
    QCOMPARE(control->isEnabled(), enabled);
    // The parent must be one of the reported bars. A parent of another kind casts to null, which
    // the list does not contain.
    QVERIFY(tool_bar.tool_bars().contains(qobject_cast<QToolBar *>(control->parent())));

    auto *title = qobject_cast<QLabel *>(tool_bar.control(name + QStringLiteral("_lbl")));
    QCOMPARE(title != nullptr, label != QLatin1String("-"));
    if (title != nullptr) {
        QCOMPARE(title->text(), label);
        // The font is checked just for labels with text; the empty one only has to exist.
        if (!label.isEmpty()) {
            QCOMPARE(title->font().weight(), int(QFont::Bold));
            QCOMPARE(title->font().pointSize(), 8);
        }
    }
}

void TestToolBar::combo_entries_icons_and_current_entry()
{
    CQvTestHostWindow window(k_host_slots);
    CQvToolBar tool_bar(&window, k_layout, QString());

    auto *mode = qobject_cast<QComboBox *>(tool_bar.control(QStringLiteral("cmb_comm_mode")));
    QCOMPARE(mode->count(), 3);
    QVERIFY(mode->itemIcon(0).isNull());
    QVERIFY(!mode->itemIcon(1).isNull());
    QVERIFY(mode->itemIcon(2).isNull());
    QCOMPARE(mode->currentText(), QStringLiteral("ADB"));
    QCOMPARE(mode->sizeAdjustPolicy(), QComboBox::AdjustToContents);
    // The delegate a combo box makes for itself is not a QStyledItemDelegate, so the tool bar must
    // have set this one.
    QVERIFY(qobject_cast<QStyledItemDelegate *>(mode->itemDelegate()));

    // A default that names no entry leaves the first one current.
    auto *address = qobject_cast<QComboBox *>(tool_bar.control(QStringLiteral("cmb_device_addr")));
    QCOMPARE(address->currentText(), QStringLiteral("0x58"));

    QCOMPARE(qobject_cast<CQvLineEdit *>(tool_bar.control(QStringLiteral("txt_drv_path")))->text(),
             QStringLiteral("/dev/qv0"));
    auto *check = qobject_cast<QCheckBox *>(tool_bar.control(QStringLiteral("chk_auto")));
    QCOMPARE(check->text(), QStringLiteral("Auto"));
    QVERIFY(check->isChecked());
    QCOMPARE(check->toolTip(), QStringLiteral("Read back"));

    auto *connect_switch = qobject_cast<CQvSwitchButton *>(tool_bar.control(QStringLiteral("switch_connect")));
    QCOMPARE(connect_switch->size(), QSize(65, 30));
    QCOMPARE(connect_switch->toolTip(), QStringLiteral("Connect"));
    QVERIFY(!connect_switch->pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(qobject_cast<QPushButton *>(tool_bar.control(QStringLiteral("btn_half")))->text(), QStringLiteral("Half"));
}

void TestToolBar::slider_settings_need_one_complete_child()
{
    CQvTestHostWindow window(k_host_slots);
    CQvToolBar tool_bar(&window, k_layout, QString());

    auto *gain = qobject_cast<CQvDoubleSpinSliderBox *>(tool_bar.control(QStringLiteral("sld_gain")));
    QCOMPARE(gain->interval(), 0.5);
    QCOMPARE(gain->minimum(), -5.0);
    QCOMPARE(gain->maximum(), 5.0);
    QCOMPARE(gain->initial_value(), 2.0);
    QCOMPARE(gain->unit(), QStringLiteral("dB"));
    QCOMPARE(gain->layout_kind(), 2u);
    QVERIFY(gain->layout());
    // The qualified call reads the double of Qt's own class, whatever value() of the derived class
    // returns.
    QCOMPARE(gain->spin_box()->QDoubleSpinBox::value(), 2.0);

    // Without children, or with a child that lacks "unit": the defaults.
    for (const char *name : {"sld_plain", "sld_partial"}) {
        auto *slider = qobject_cast<CQvDoubleSpinSliderBox *>(tool_bar.control(QString::fromLatin1(name)));
        QCOMPARE(slider->interval(), 0.5);
        QCOMPARE(slider->minimum(), 0.0);
        QCOMPARE(slider->maximum(), 10.0);
        QCOMPARE(slider->initial_value(), 0.0);
        QVERIFY(slider->layout() == nullptr);
    }
    // An incomplete setting affects the range only; the item's enabled state is still applied.
    QVERIFY(tool_bar.control(QStringLiteral("sld_partial"))->isEnabled());
}

void TestToolBar::a_slider_move_reports_the_number_its_spin_box_shows_data()
{
    QTest::addColumn<QByteArray>("setting");
    // A slider position counted in intervals from the minimum; -1 stands for the slider's own
    // maximum.
    QTest::addColumn<int>("position");

    // The range is no whole number of intervals: position 20 is 10.0 and 21 would be 10.5, past
    // the maximum of 10.3.
    QTest::addRow("0.5 from 0 to 10.3, to its top") << QByteArray("start=\"0\" min=\"0\" max=\"10.3\" interval=\"0.5\"")
                                                     << -1;
    // Here position 184 is 18.45, and 185 would be 18.55, past the maximum of 18.513.
    QTest::addRow("0.1 from 0.05 to 18.513, to its top")
        << QByteArray("start=\"0.05\" min=\"0.05\" max=\"18.513\" interval=\"0.1\"") << -1;
    // Position 32 is 0.05 + 32 * 0.1 = 3.25, which the spin box rounds to one decimal, so the
    // report must be rounded as well.
    QTest::addRow("0.1 from 0.05 to 18.513, to 3.25 shown 3.3")
        << QByteArray("start=\"0.05\" min=\"0.05\" max=\"18.513\" interval=\"0.1\"") << 32;
}

// A tool-bar slider moved by hand reports the number the control then shows
// (its spin box's), the one a step of the spin box to that place reports:
// never a grid value beyond the maximum or one the spin box rounds.
void TestToolBar::a_slider_move_reports_the_number_its_spin_box_shows()
{
    QFETCH(QByteArray, setting);
    QFETCH(int, position);

    const CSliderBar bar(setting);
    CQvDoubleSpinSliderBox *gain = bar.gain;
    QVERIFY(gain);
    const CQvTestHostWindow &window = bar.window;
    gain->slider()->setValue(position < 0 ? gain->slider()->maximum() : position);
    // One report only: bringing the spin box into line with the slider must not send a second one.
    QCOMPARE(window.calls.size(), 1);
    const double reported = window.calls.last().value.toDouble();
    const double shown = gain->spin_box()->QDoubleSpinBox::value();
    // Compares with == on purpose, as QCOMPARE treats nearly equal doubles as equal. The 17 digits
    // in the message are enough to tell any two doubles apart.
    QVERIFY2(reported == shown, qPrintable(QStringLiteral("slider at %1 reported %2, the spin box shows \"%3\" (%4), maximum %5")
                                               .arg(gain->slider()->value())
                                               .arg(reported, 0, 'g', 17)
                                               .arg(gain->spin_box()->text())
                                               .arg(shown, 0, 'g', 17)
                                               .arg(gain->maximum(), 0, 'g', 17)));
}

void TestToolBar::bound_controls_report_their_values()
{
    CQvTestHostWindow window(k_host_slots);
    CQvToolBar tool_bar(&window, k_layout, QString());
    // Filled in step with the actions and compared at the end, so a report that is missing,
    // doubled or out of order shows up.
    QList<QPair<QString, QVariant>> expected;

    auto *mode = qobject_cast<QComboBox *>(tool_bar.control(QStringLiteral("cmb_comm_mode")));
    // The layout starts this box on "ADB" at index 1, so choosing index 0 is a real change. The
    // report carries the entry's text, not its index.
    mode->setCurrentIndex(0);
    expected.append({"cmb_comm_mode", QVariant(QStringLiteral("IIC"))});

    // Not in the control map: reports to nobody.
    qobject_cast<QComboBox *>(tool_bar.control(QStringLiteral("cmb_unbound")))->setCurrentIndex(1);
    QTest::mouseClick(tool_bar.control(QStringLiteral("btn_half")), Qt::LeftButton);

    auto *path = qobject_cast<CQvLineEdit *>(tool_bar.control(QStringLiteral("txt_drv_path")));
    path->setText(QStringLiteral("/dev/qv1"));
    // Called directly in place of a user finishing the edit. Setting the text and finishing must
    // give one report between them.
    path->on_finished();
    expected.append({"txt_drv_path", QVariant(QStringLiteral("/dev/qv1"))});

    // The box starts checked, so the click reports false.
    QTest::mouseClick(tool_bar.control(QStringLiteral("chk_auto")), Qt::LeftButton);
    expected.append({"chk_auto", QVariant(false)});

    auto *gain = qobject_cast<CQvDoubleSpinSliderBox *>(tool_bar.control(QStringLiteral("sld_gain")));
    // Both parts of a spin-slider report, each change once.
    gain->slider()->setValue(16);
    expected.append({"sld_gain", QVariant(3.0)});
    gain->spin_box()->setValue(3.5);
    expected.append({"sld_gain", QVariant(3.5)});
    // The slider follows the spin box, (3.5 + 5) / 0.5 = 17, without sending a report for its own
    // move.
    QCOMPARE(gain->slider()->value(), 17);

    QTest::mouseClick(tool_bar.control(QStringLiteral("switch_connect")), Qt::LeftButton);
    expected.append({"switch_connect", QVariant(true)});

    tool_bar.control(QStringLiteral("btn_init"))->setEnabled(true);
    QTest::mouseClick(tool_bar.control(QStringLiteral("btn_init")), Qt::LeftButton);
    // A button that is not checkable passes false with its click, and that is the value reported.
    expected.append({"btn_init", QVariant(false)});

    QCOMPARE(window.calls.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const auto &call = window.calls.at(i);
        QCOMPARE(call.name, expected.at(i).first);
        QCOMPARE(call.value, expected.at(i).second);
        // QVariant comparison may convert between types, so the types are compared separately.
        QCOMPARE(call.value.type(), expected.at(i).second.type());
    }
    QCOMPARE(window.calls.first().sender, mode);
    // Either part's change reaches the window from the spin-slider itself.
    QCOMPARE(window.calls.at(3).sender, static_cast<QObject *>(gain));
    QCOMPARE(window.calls.at(4).sender, static_cast<QObject *>(gain));
}

void TestToolBar::window_without_control_map_gets_unbound_controls()
{
    QMainWindow window;
    CQvToolBar tool_bar(&window, k_layout, QString());
    QCOMPARE(tool_bar.tool_bars().size(), 2);
    auto *mode = qobject_cast<QComboBox *>(tool_bar.control(QStringLiteral("cmb_comm_mode")));
    // A plain main window still gets its bars. Changing a control works as usual, with nobody to
    // report to.
    mode->setCurrentIndex(0);
    QCOMPARE(mode->currentText(), QStringLiteral("IIC"));

    CQvToolBar no_window(nullptr, k_layout, QString());
    // The loaded state tells that the layout was read, not that widgets exist: without a window
    // nothing is built.
    QVERIFY(no_window.is_loaded());
    QVERIFY(no_window.controls().isEmpty());
    QVERIFY(no_window.tool_bars().isEmpty());
}

void TestToolBar::enabling_leaves_the_connect_switch_alone()
{
    CQvTestHostWindow window(k_host_slots);
    CQvToolBar tool_bar(&window, k_layout, QString());

    tool_bar.set_controls_enabled(false);
    for (auto it = tool_bar.controls().cbegin(); it != tool_bar.controls().cend(); ++it) {
        // The connect switch is left out in both directions: it stays enabled here, and further
        // down it stays disabled while the rest is enabled again.
        QCOMPARE(it.value()->isEnabled(), it.key() == QLatin1String("switch_connect"));
    }
    tool_bar.set_connect_switch_enabled(false);
    QVERIFY(!tool_bar.control(QStringLiteral("switch_connect"))->isEnabled());
    tool_bar.set_controls_enabled(true);
    for (auto it = tool_bar.controls().cbegin(); it != tool_bar.controls().cend(); ++it) {
        QCOMPARE(it.value()->isEnabled(), it.key() != QLatin1String("switch_connect"));
    }
    tool_bar.set_connect_switch_enabled(true);
    QVERIFY(tool_bar.control(QStringLiteral("switch_connect"))->isEnabled());
}

void TestToolBar::connect_switch_missing_changes_nothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("controls.xml"));
    QVERIFY(write_layout(path,
                         "<Controls><Bar><Item name=\"btn_init\" title=\"Init\" enabled=\"true\"/></Bar></Controls>"));

    CQvTestHostWindow window(k_host_slots);
    CQvToolBar tool_bar(&window, path, QString());
    tool_bar.set_connect_switch_enabled(false);
    // Looking for the absent switch must not add an empty entry under its name. The single key
    // also shows that the button's title does not become a separate label.
    QCOMPARE(tool_bar.controls().keys(), QStringList({"btn_init"}));
    QVERIFY(tool_bar.control(QStringLiteral("btn_init"))->isEnabled());
}

void TestToolBar::view_entry_hides_and_shows_a_tool_bar()
{
    CQvTestHostWindow window(k_host_slots);
    CQvToolBar tool_bar(&window, k_layout, QString());
    // Completes the path of a view entry: the menu action tells the window, and the window passes
    // title and state to the tool bar object. That object is captured by reference, so the
    // callback is valid only while it lives.
    window.toolbar_visibility = [&tool_bar](const QString &title, bool visible) {
        tool_bar.set_toolbar_visible(title, visible);
    };
    CQvBarLayout bars(&window, fixture(QStringLiteral("bar_layout.xml")), QString());
    // The entries follow the order of the bar names, so entry 1 belongs to the second bar, ADBCfg.
    bars.add_view_actions(tool_bar.bar_names());

    QMenu *view = window.menuBar()->actions().at(2)->menu();
    QCOMPARE(view->actions().size(), 2);
    QToolBar *adb = tool_bar.tool_bars().at(1);
    view->actions().at(1)->trigger();
    // The window is not shown in this test, so isVisible() would be false for both bars.
    // isHidden() tells whether a bar itself was hidden.
    QVERIFY(adb->isHidden());
    QVERIFY(!tool_bar.tool_bars().at(0)->isHidden());
    view->actions().at(1)->trigger();
    QVERIFY(!adb->isHidden());

    tool_bar.set_toolbar_visible(QStringLiteral("IICCfg"), false);
    QVERIFY(tool_bar.tool_bars().at(0)->isHidden());
    tool_bar.set_toolbar_enabled(QStringLiteral("ADBCfg"), false);
    QVERIFY(!adb->isEnabled());
    QVERIFY(tool_bar.set_control_visible(QStringLiteral("btn_init"), false));
    // A widget in a QToolBar is shown and hidden through its action, so the action is what gets
    // checked; action 1 of this bar belongs to btn_init.
    QVERIFY(!adb->actions().at(1)->isVisible());
}

void TestToolBar::look_ups_by_missing_names()
{
    CQvTestHostWindow window(k_host_slots);
    CQvToolBar tool_bar(&window, k_layout, QString());
    QVERIFY(tool_bar.control(QStringLiteral("cmb_nothing")) == nullptr);
    // An unknown control name is reported by the return value, whereas an unknown bar name is
    // passed over in silence and must leave the existing bars as they are.
    QVERIFY(!tool_bar.set_control_visible(QStringLiteral("cmb_nothing"), false));
    tool_bar.set_toolbar_visible(QStringLiteral("NoSuchBar"), false);
    tool_bar.set_toolbar_enabled(QStringLiteral("NoSuchBar"), false);
    for (QToolBar *bar : tool_bar.tool_bars()) {
        QVERIFY(!bar->isHidden());
        QVERIFY(bar->isEnabled());
    }
}

void TestToolBar::unusable_layout_builds_nothing_data()
{
    // The shared helper supplies the rows, and the test reads a file and a digest from each.
    add_unusable_layout_rows(k_layout);
}

void TestToolBar::unusable_layout_builds_nothing()
{
    QFETCH(QString, file);
    QFETCH(QString, digest);
    CQvTestHostWindow window(k_host_slots);
    CQvToolBar tool_bar(&window, file, digest);
    QVERIFY(!tool_bar.is_loaded());
    QVERIFY(tool_bar.bar_names().isEmpty());
    QVERIFY(tool_bar.tool_bars().isEmpty());
    QVERIFY(tool_bar.controls().isEmpty());
    // Searches the window itself, in case a bar was made there but not listed by the object.
    QVERIFY(window.findChildren<QToolBar *>().isEmpty());
    // On an object without controls these calls must simply do nothing; getting past them is the
    // check.
    tool_bar.set_controls_enabled(false);
    tool_bar.set_connect_switch_enabled(false);
}


void TestToolBar::a_move_of_either_part_reports_once_the_number_shown_data()
{
    QTest::addColumn<QByteArray>("setting");
    QTest::addColumn<QString>("typed");  // typed into the spin box first, when not empty
    QTest::addColumn<QString>("move");
    QTest::addColumn<QString>("shown");  // the spin box's text after the move

    const QByteArray quarter = "start=\"3\" min=\"0\" max=\"10\" interval=\"0.25\"";
    const QByteArray half = "start=\"3.5\" min=\"0\" max=\"10.3\" interval=\"0.5\"";
    // A negative interval runs the scale downwards: position 0 is 10 and each further position is
    // 0.5 less, so a step up lowers the number.
    const QByteArray falling = "start=\"5\" min=\"10\" max=\"0\" interval=\"-0.5\"";
    const QByteArray tenth = "start=\"0.05\" min=\"0.05\" max=\"18.513\" interval=\"0.1\"";
    QTest::addRow("slider key, 0.25") << quarter << QString() << "slider right" << "3.25";
    // One wheel notch moves the slider three positions, the usual scroll amount: 5 - 3 * 0.5 =
    // 3.5.
    QTest::addRow("slider wheel, falling") << falling << QString() << "slider wheel" << "3.5";
    QTest::addRow("slider end, 0.1 to 18.513") << tenth << QString() << "slider end" << "18.5";
    QTest::addRow("spin box up, 0.25") << quarter << QString() << "up" << "3.25";
    // Page Up makes ten steps in a spin box: 5 - 10 * 0.5 = 0.
    QTest::addRow("spin box page up, falling") << falling << QString() << "page up" << "0.0";
    // One step leads from 0.05 to 0.15, which is shown with one decimal as 0.2.
    QTest::addRow("spin box wheel, 0.1 to 18.513") << tenth << QString() << "spin wheel" << "0.2";
    QTest::addRow("off the grid, Return, 0.25") << quarter << "3.27" << "return" << "3.25";
    // A typed number goes to the nearest grid value: 4.33 is 0.17 away from 4.5 but 0.33 from 4.0.
    QTest::addRow("off the grid, focus loss, 0.5") << half << "4.33" << "focus out" << "4.5";
    // 3.3 goes to 3.5, the number the control started with, so this row expects no report at all.
    QTest::addRow("rounded to the number shown, Return, 0.5") << half << "3.3" << "return" << "3.5";
    // The typed 150 is first limited to the end at 10, then the step leads to 9.5. Just the 9.5
    // may be reported.
    QTest::addRow("beyond the range, then a step, falling") << falling << "150" << "up" << "9.5";
    QTest::addRow("beyond the range, Return, 0.1 to 18.513") << tenth << "150" << "return" << "18.5";
}

// Whichever part of a tool-bar slider moves, by whatever key, wheel or
// commit, the window gets one number for the change: the number the spin
// box then shows, never a number typed before it was put on the grid or
// the end a step went on from; a commit that shows the number held already
// sends nothing.
void TestToolBar::a_move_of_either_part_reports_once_the_number_shown()
{
    QFETCH(QByteArray, setting);
    QFETCH(QString, typed);
    QFETCH(QString, move);
    QFETCH(QString, shown);

    const CSliderBar bar(setting);
    CQvDoubleSpinSliderBox *gain = bar.gain;
    QVERIFY(gain);
    const CQvTestHostWindow &window = bar.window;
    CQvDoubleSpinBox *spin = gain->spin_box();
    QSlider *slider = gain->slider();
    // Used only to tell whether the control's value has changed by the end.
    const quint32 before = gain->value();
    if (move.endsWith(QLatin1String("wheel"))) {
        // Both wheel rows, the slider's too, start with the spin box in edit mode, which a double
        // click on its text switches on.
        double_click_text(spin);
        QVERIFY(spin->is_edit_mode());
    }
    if (!typed.isEmpty()) {
        // Selects the old text so that the typed characters replace it instead of being inserted
        // into it.
        text_field(spin)->selectAll();
        type_like_a_user(spin, typed);
    }
    // Neither entering edit mode nor typing may send anything; reports begin with the move below.
    QVERIFY(window.calls.isEmpty());

    if (move == QLatin1String("slider right")) {
        QTest::keyClick(slider, Qt::Key_Right);
    } else if (move == QLatin1String("slider end")) {
        QTest::keyClick(slider, Qt::Key_End);
    } else if (move == QLatin1String("slider wheel")) {
        turn_wheel(slider, 1);
    } else if (move == QLatin1String("spin wheel")) {
        turn_wheel(spin, 1);
    } else if (move == QLatin1String("up")) {
        QTest::keyClick(spin, Qt::Key_Up);
    } else if (move == QLatin1String("page up")) {
        QTest::keyClick(spin, Qt::Key_PageUp);
    } else {
        // Handles "return" and "focus out", and would take any other unmatched word as Return too.
        // The flag chooses to end the edit by losing the focus.
        finish_edit(spin, move == QLatin1String("focus out"));
    }

    QCOMPARE(spin->text(), shown);
    QStringList sent;
    for (const auto &call : qAsConst(window.calls)) {
        sent << QString::number(call.value.toDouble(), 'g', 17);
    }
    // An unchanged value calls for an empty list, a changed one for exactly one entry equal to the
    // spin box's number.
    const QStringList expected = gain->value() == before
                                     ? QStringList()
                                     : QStringList(QString::number(spin->QDoubleSpinBox::value(), 'g', 17));
    // Joined into one string, so a failure prints all the numbers sent; with 17 digits equal texts
    // mean equal doubles.
    QCOMPARE(sent.join(QLatin1Char(' ')), expected.join(QLatin1Char(' ')));
}


QTEST_MAIN(TestToolBar)
#include "test_tool_bar.moc"
