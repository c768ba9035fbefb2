/*
 * Checks the field control factory along its whole path: settings text becomes a list of maps,
 * read_config turns these with a type code and a bit width into a configuration, and create turns
 * that into a widget. The table test flattens the configuration into text by setting name,
 * compares the settings a row mentions, and then checks the class of the widget made. The other
 * tests build one kind of control at a time and look at its behaviour: clicks, shown text, painted
 * colour, font. Tests share no state, since each builds its own configuration and owns its
 * widgets.
 */
#include "core/global_names.h"
#include "registers/field_control_factory.h"
#include "widgets/check_box.h"
#include "widgets/label.h"
#include "widgets/status_button.h"
#include "widgets/value_control.h"

#include <QImage>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>

#include <memory>

namespace {

using Settings = CQvFieldControlFactory::SettingList;

// "k=v,k=v|k=v": one map per "|" part.
Settings parse_settings(const QString &text)
{
    Settings settings;
    // Empty parts are skipped, so an empty text gives an empty list and not a list holding one
    // empty map.
    for (const QString &part : text.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        QMap<QString, QString> map;
        for (const QString &pair : part.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            // The value is everything after the first "=", so it may itself contain "=". A pair
            // without "=" gets an empty value, and a repeated key keeps its last value.
            map.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        }
        settings << map;
    }
    return settings;
}

// Red/green/blue in decimal, such as 255/0/51. Alpha is left out, so two colours differing only in
// opacity compare equal here.
QString colour_text(const QColor &colour)
{
    return QStringLiteral("%1/%2/%3").arg(colour.red()).arg(colour.green()).arg(colour.blue());
}

// Keeps the list's own order, as value:name pairs with a space between them, so a row also pins
// the order in which entries were read.
QString entries_text(const QvEntryList &entries)
{
    QStringList parts;
    for (const auto &entry : entries) {
        parts << QString::number(entry.first) + QLatin1Char(':') + entry.second;
    }
    return parts.join(QLatin1Char(' '));
}

// Every setting of a configuration as text, by name.
QMap<QString, QString> describe(const SQvFieldControlConfig &c)
{
    QStringList buttons;
    // Buttons are written name:value, the reverse of entries, which are value:name. Rows must
    // follow suit: "off:0 on:1" against "0:low 1:high".
    for (const auto &button : c.buttons) {
        buttons << button.first + QLatin1Char(':') + QString::number(button.second);
    }
    // The keys are the words rows use in their expected column, so renaming one means changing
    // those rows. Fractional numbers pass through QString::number with its default six significant
    // digits: 63.75 survives, while a longer expected number would not match.
    return {
        {"legal", c.legal ? "true" : "false"},
        {"unit", c.unit},
        {"checked", QString::number(c.checked_value)},
        {"unchecked", QString::number(c.unchecked_value)},
        {"integer", c.integer_spin ? "true" : "false"},
        {"start", QString::number(c.start)},
        {"int_interval", QString::number(c.int_interval)},
        {"int_min", QString::number(c.int_minimum)},
        {"int_max", QString::number(c.int_maximum)},
        {"interval", QString::number(c.interval)},
        {"min", QString::number(c.minimum)},
        {"max", QString::number(c.maximum)},
        {"complement", c.complement ? "true" : "false"},
        {"value_type", c.value_type},
        {"prefix", c.prefix ? "true" : "false"},
        {"formula", c.formula},
        {"end", QString::number(c.end)},
        {"round", c.round},
        {"entries", entries_text(c.entries)},
        {"combo_start", QString::number(c.combo_start)},
        {"combo_end", QString::number(c.combo_end)},
        {"signed", c.is_signed ? "true" : "false"},
        {"buttons", buttons.join(QLatin1Char(' '))},
        {"format", QString::number(c.display_format)},
        {"edit_range", c.edit_range ? "true" : "false"},
        {"edit_min", QString::number(c.edit_minimum)},
        {"edit_max", QString::number(c.edit_maximum)},
        {"size", QString::number(c.size)},
        {"coloured", c.coloured ? "true" : "false"},
        {"on", colour_text(c.on_centre) + QLatin1Char(' ') + colour_text(c.on_edge)},
        {"off", colour_text(c.off_centre) + QLatin1Char(' ') + colour_text(c.off_edge)},
    };
}

// Lets a row name its type by word or by number. Digits are used as they are, so codes without a
// word can be tested; a word absent from g_control_types becomes 11, the code that the "no type"
// row expects to be illegal.
qint32 type_code(const QString &type)
{
    bool number = false;
    const int code = type.toInt(&number);
    return number ? code : g_control_types.value(type, 11);
}

}  // namespace

// QTest runs the private slots as tests, except that settings_data supplies the rows for settings.
// The class is declared in a source file, so its moc output has to be included at the end.
class CQvFieldControlFactoryTest : public QObject
{
    Q_OBJECT

private slots:
    // A row lists just the settings it is about; those left out of the expected column are not
    // checked. The column types must match the QFETCH types in settings().
    void settings_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("len");
        QTest::addColumn<QString>("settings");
        QTest::addColumn<bool>("sub_field");
        QTest::addColumn<QString>("expected");  // "key=value;key=value"
        QTest::addColumn<QString>("widget");    // class made, empty for none

        QTest::newRow("flag without settings") << "Flag" << 1 << "" << false << "checked=1;unchecked=0"
                                               << "CQvCheckBox";
        QTest::newRow("flag values") << "Flag" << 1 << "checked_value=3,unchecked_value=2" << false
                                     << "checked=3;unchecked=2"
                                     << "CQvCheckBox";
        // The first map has no checked_value, so the default 1 stays, although the second map says
        // 3.
        QTest::newRow("flag reads the first map only") << "Flag" << 1 << "x=0|checked_value=3" << false << "checked=1"
                                                       << "CQvCheckBox";
        // The default maximum is the largest value of the field's width: 2^8 - 1 = 255 here, 2^4 -
        // 1 = 15 in the next row.
        QTest::newRow("spin without settings")
            << "Spin" << 8 << "" << false << "integer=true;start=0;int_interval=1;int_min=0;int_max=255"
            << "CQvIntSpinBox";
        QTest::newRow("slide is a spin box") << "Slide" << 4 << "" << false << "int_max=15"
                                             << "CQvIntSpinBox";
        // A whole-number interval keeps the integer box. The unreadable max=abc counts as 0, not
        // as the default 255, so the range is -5 to 0.
        QTest::newRow("spin interval 2") << "Spin" << 8 << "interval=2,start=1,min=-5,max=abc,complement=TRUE,unit=dB"
                                         << false
                                         << "integer=true;start=1;int_interval=2;int_min=-5;int_max=0;complement=true;"
                                            "unit=dB"
                                         << "CQvIntSpinBox";
        // A floating box's default top, 2^len - 1, is cut where its raw
        // value would pass the field's width: 255 steps from the minimum.
        QTest::newRow("spin interval 0.5")
            << "Spin" << 8 << "interval=0.5,min=-1.5" << false << "integer=false;interval=0.5;min=-1.5;max=126"
            << "CQvDoubleSpinBox";
        // 2^32 - 1 does not fit a signed 32-bit maximum, so the largest int is expected in place
        // of a value wrapped to -1.
        QTest::newRow("32-bit spin keeps a positive maximum") << "Spin" << 32 << "" << false << "int_max=2147483647"
                                                              << "CQvIntSpinBox";
        QTest::newRow("16-bit spin") << "Spin" << 16 << "" << false << "int_max=65535"
                                     << "CQvIntSpinBox";
        // The same cut as for the floating spin box: 255 steps of 0.25 from 0 give 63.75, just as
        // 255 steps of 0.5 from -1.5 gave 126.
        QTest::newRow("spin slider") << "SpinSlide" << 8 << "interval=0.25,unit=V" << false
                                     << "integer=false;interval=0.25;min=0;max=63.75;unit=V"
                                     << "CQvDoubleSpinSliderBox";
        // With no unit in the settings, the label takes the "u" that settings() hands to
        // read_config.
        QTest::newRow("label without settings")
            << "Label" << 8 << "" << false << "value_type=Hexadecimal;prefix=true;end=255;entries=;unit=u"
            << "CQvLabel";
        QTest::newRow("label value type as written")
            << "Label" << 8 << "value_type=Decimal,value_prefix=false,end=9,start=2,round=2,unit=mV,complement=TRUE"
            << false << "value_type=Decimal;prefix=false;end=9;start=2;round=2;unit=mV;complement=true"
            << "CQvLabel";
        // With several maps each one becomes an entry. 0x2 is read as 2, a missing value counts as
        // 0, and the unit=V inside an entry is not taken, so the unit stays "u".
        QTest::newRow("label with three maps")
            << "Label" << 8 << "value=1,name=one,unit=V|value=0x2,name=two|name=none" << false
            << "value_type=SIGNIFICANT;entries=1:one 2:two 0:none;unit=u;end=255"
            << "CQvLabel";
        QTest::newRow("32-bit label") << "Label" << 32 << "" << false << "end=4294967295"
                                      << "CQvLabel";
        // The map with a formula supplies the range, so start=7 inside an entry is ignored and
        // combo_start is 1. Unlike an entry's value, end is not read as hexadecimal: 0x20 gives 0.
        QTest::newRow("combo entries and formula")
            << "Combo" << 8
            << "name=low,value=0x0,start=7|name=high,value=1|formula=val*2,start=1,end=0x20,signed=TRUE,unit=dB"
            << false << "entries=0:low 1:high;formula=val*2;combo_start=1;combo_end=0;signed=true;unit=dB"
            << "CQvComboBox";
        // Without a formula the start is ignored too, and the range falls back to 0 up to the full
        // 8-bit value.
        QTest::newRow("combo defaults") << "Value" << 8 << "start=7" << false
                                        << "entries=;formula=;combo_start=0;combo_end=255;signed=false"
                                        << "CQvComboBox";
        // A 20-bit field would reach 1048575, but the default end is held to 16 bits.
        QTest::newRow("combo end in 16 bits") << "Combo" << 20 << "" << false << "combo_end=65535"
                                              << "CQvComboBox";
        // The later map replaces the range along with the formula, so the end is 4 and not 3.
        QTest::newRow("combo later formula wins")
            << "Combo" << 8 << "formula=val,end=3|formula=val*3,end=4" << false << "formula=val*3;combo_end=4"
            << "CQvComboBox";
        // A map without a name makes no button, which leaves two from three maps. The value 0b1 is
        // read as binary 1.
        QTest::newRow("radio group") << "RadioGroup" << 2 << "name=off,value=0|value=1|name=on,value=0b1" << false
                                     << "buttons=off:0 on:1"
                                     << "CQvRadioGroupBox";
        QTest::newRow("edit binary") << "Edit" << 8 << "value_type=binary,signed=true,unit=V" << false
                                     << "format=4;signed=true;unit=V;edit_range=false"
                                     << "CQvLineEdit";
        // An unknown value type gives the same format, 3, as no value type at all.
        QTest::newRow("edit unknown format") << "Edit" << 8 << "value_type=octal" << false << "format=3"
                                             << "CQvLineEdit";
        QTest::newRow("edit without settings") << "Edit" << 8 << "" << false << "format=3;edit_min=0;edit_max=0"
                                               << "CQvLineEdit";
        // A named colour fills both centre and edge, and the name is matched whatever its case, as
        // Red here and BLUE in the next row show.
        QTest::newRow("status red") << "Status" << 1 << "on_color=Red,size=30,checked_value=2" << false
                                    << "on=255/0/51 255/0/51;off=0/0/0 0/0/0;size=30;checked=2;coloured=true"
                                    << "CQvStatusButton";
        // An unknown colour name leaves the default pair, whose centre and edge differ, while the
        // valid off_color is still applied.
        QTest::newRow("status purple keeps the default")
            << "Status" << 1 << "on_color=purple,off_color=BLUE" << false
            << "on=12/240/200 0/160/0;off=51/0/255 51/0/255;size=25;checked=1"
            << "CQvStatusButton";
        // Legal yet without a widget, so a null result from create does not by itself mean an
        // illegal configuration.
        QTest::newRow("memory") << "Memory" << 8 << "" << false << "legal=true"
                                << "";
        QTest::newRow("code 2") << "2" << 8 << "" << false << "legal=false"
                                << "";
        QTest::newRow("code 3") << "3" << 8 << "" << false << "legal=false"
                                << "";
        QTest::newRow("no type") << "11" << 8 << "" << false << "legal=false"
                                 << "";

        // A virtual sub-field's rules.
        QTest::newRow("sub-field spin slider") << "SpinSlide" << 8 << "" << true << "legal=false"
                                               << "";
        QTest::newRow("sub-field radio group") << "RadioGroup" << 8 << "name=a,value=1" << true << "legal=false"
                                               << "";
        // The on_color is ignored under these rules: the lamp keeps the default colours and
        // coloured is false.
        QTest::newRow("sub-field status")
            << "Status" << 1 << "on_color=red" << true << "coloured=false;on=12/240/200 0/160/0"
            << "CQvStatusButton";
        QTest::newRow("sub-field edit range")
            << "Edit" << 8 << "min=-3,max=40" << true << "edit_range=true;edit_min=-3;edit_max=40"
            << "CQvLineEdit";
        // The range is switched on even when no limits are given, and is then 0 to 0. An ordinary
        // edit field has edit_range false.
        QTest::newRow("sub-field edit without range")
            << "Edit" << 8 << "" << true << "edit_range=true;edit_min=0;edit_max=0"
            << "CQvLineEdit";
    }

    void settings()
    {
        QFETCH(QString, type);
        QFETCH(int, len);
        QFETCH(QString, settings);
        QFETCH(bool, sub_field);
        QFETCH(QString, expected);
        QFETCH(QString, widget);

        // The same rules go to both read_config and create, so the configuration and the widget
        // are made under one set.
        const SQvFieldControlRules rules =
            sub_field ? SQvFieldControlRules::virtual_sub_field() : SQvFieldControlRules();
        const SQvFieldControlConfig config = CQvFieldControlFactory::read_config(
            type_code(type), quint8(len), parse_settings(settings), QStringLiteral("u"), rules);
        const QMap<QString, QString> described = describe(config);
        for (const QString &pair : expected.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString key = pair.section(QLatin1Char('='), 0, 0);
            // Checked first so that a mistyped key fails under its own name, instead of being
            // compared with the empty text that value() returns for it.
            QVERIFY2(described.contains(key), qPrintable(key));
            // The key is put back in front so that a failure message shows which setting differs.
            QCOMPARE(key + QLatin1Char('=') + described.value(key), pair);
        }

        // The widget is made without a parent, which the check below confirms, so the unique_ptr
        // is its sole owner.
        std::unique_ptr<QWidget> control(
            CQvFieldControlFactory::create(config, QStringLiteral("F"), 0, QStringLiteral("tip"), rules));
        // className() gives the exact class, so a subclass of the expected widget would fail. No
        // widget compares as empty text.
        QCOMPARE(control ? QString::fromLatin1(control->metaObject()->className()) : QString(), widget);
        if (control) {
            QVERIFY(control->parent() == nullptr);
            QCOMPARE(control->toolTip(), QStringLiteral("tip"));
            QVERIFY(CQvFieldControlFactory::value_control(control.get()) != nullptr);
        }
    }

    // Value 2 is this box's unchecked value, so it starts unchecked although the number is not
    // zero.
    void check_box_reports_its_two_values()
    {
        const SQvFieldControlConfig config = CQvFieldControlFactory::read_config(
            1, 1, parse_settings(QStringLiteral("checked_value=3,unchecked_value=2")), QString());
        std::unique_ptr<QWidget> control(CQvFieldControlFactory::create(config, QStringLiteral("F"), 2, QString()));
        auto *box = qobject_cast<CQvCheckBox *>(control.get());
        QVERIFY(box != nullptr);
        QCOMPARE(box->text(), QStringLiteral("Enabled"));
        QVERIFY(!box->isChecked());
        box->set_value(3);
        QVERIFY(box->isChecked());
        // Attached after set_value(3), so only clicks are counted. From checked, two clicks go to
        // unchecked and back, giving two reports and the value 3; the third click leaves 2.
        QSignalSpy reports(box, &CQvCheckBox::m_value_changed);
        box->click();
        box->click();
        QCOMPARE(reports.size(), 2);
        QCOMPARE(box->value(), 3u);
        box->click();
        QCOMPARE(box->value(), 2u);
    }

    // The value 2 selects the entry of that number, so its name is shown in place of the number.
    void label_shows_entry_names()
    {
        const SQvFieldControlConfig config = CQvFieldControlFactory::read_config(
            5, 8, parse_settings(QStringLiteral("value=1,name=one|value=2,name=two|value=3,name=three")), QString());
        std::unique_ptr<QWidget> control(CQvFieldControlFactory::create(config, QStringLiteral("F"), 2, QString()));
        auto *label = qobject_cast<CQvLabel *>(control.get());
        QVERIFY(label != nullptr);
        QCOMPARE(label->text(), QStringLiteral("two"));
        QCOMPARE(label->styleSheet(), QStringLiteral("background-color:lightgray"));
    }

    void lamp_lights_in_the_named_colour()
    {
        const SQvFieldControlConfig config =
            CQvFieldControlFactory::read_config(6, 1, parse_settings(QStringLiteral("on_color=Red")), QString());
        // The value 1 equals the default checked value, so the lamp is lit and painted in the on
        // colour.
        std::unique_ptr<QWidget> control(CQvFieldControlFactory::create(config, QStringLiteral("F"), 1, QString()));
        control->resize(40, 40);
        // grab() renders the widget without showing it, so the size has to be set beforehand for
        // pixel 20,20 to fall in the middle.
        const QImage image = control->grab().toImage();
        const QColor centre = image.pixelColor(20, 20);
        QCOMPARE(colour_text(centre), QStringLiteral("255/0/51"));
    }

    void sub_field_controls_take_the_font()
    {
        const SQvFieldControlRules rules = SQvFieldControlRules::virtual_sub_field();
        // A code listed here must yield a widget under the sub-field rules, because the loop uses
        // the pointer directly.
        for (qint32 type : {1, 4, 7, 8}) {
            const SQvFieldControlConfig config = CQvFieldControlFactory::read_config(type, 8, {}, QString(), rules);
            std::unique_ptr<QWidget> control(
                CQvFieldControlFactory::create(config, QStringLiteral("F"), 0, QString(), rules));
            // The cast gives both sides the same type, which QCOMPARE requires.
            QCOMPARE(control->font().weight(), int(QFont::Normal));
            QCOMPARE(control->font().pointSize(), 8);
        }
        // The label shows the sub-field's unit.
        const SQvFieldControlConfig label_config = CQvFieldControlFactory::read_config(
            5, 8, parse_settings(QStringLiteral("value_type=SIGNIFICANT,formula=val*2")), QStringLiteral("mV"), rules);
        std::unique_ptr<QWidget> label(
            CQvFieldControlFactory::create(label_config, QStringLiteral("F"), 7, QString(), rules));
        // The formula doubles the raw 7 to 14, and the unit passed to read_config follows after a
        // space.
        QCOMPARE(qobject_cast<CQvLabel *>(label.get())->text(), QStringLiteral("14 mV"));
    }

    // The largest value of a given width, 2^len - 1, as a double. Zero width gives 0, and 32 bits
    // is the case where a signed 32-bit result would overflow.
    void full_scale()
    {
        QCOMPARE(CQvFieldControlFactory::full_scale(0), 0.0);
        QCOMPARE(CQvFieldControlFactory::full_scale(8), 255.0);
        QCOMPARE(CQvFieldControlFactory::full_scale(32), 4294967295.0);
    }
};

// Supplies main() with the application object that must exist before any widget is created.
QTEST_MAIN(CQvFieldControlFactoryTest)
#include "test_field_control_factory.moc"
