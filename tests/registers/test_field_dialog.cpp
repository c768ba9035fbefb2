/*
 * Checks how a dialog built from a chip field block lays out its controls, shows register values,
 * keeps its titles and follows the mouse, and how the flow window around it looks and closes. The
 * tests on a block build an SBlockRig, which makes a register and a linked field per type name,
 * then call defer_layout so that the block has rows before a dialog takes it. The dialog or window
 * is then read through its layout, its flags or the fields' controls. Dragging is driven by
 * hand-made mouse events, and neither it nor the test without a block needs a rig.
 */
#include "register_rig.h"
#include "registers/chip_flow_dlg.h"
#include "registers/chip_fld_block.h"
#include "registers/dialog.h"
#include "widgets/check_box.h"
#include "widgets/double_spin_box.h"
#include "widgets/int_spin_box.h"
#include "widgets/label.h"
#include "widgets/title_bar.h"
#include "widgets/value_control.h"

#include <QApplication>
#include <QFormLayout>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// A block with one field per type name given ("" for no type), each in a
// register of its own.
struct SBlockRig
{
    // The destructor's body deletes the block before the members go, so the registers' rig
    // outlives the block.
    CQvRegisterRig regs;
    CQvChipFldBlock *block = nullptr;
    // Kept in the order of the types given, so the field at index i is named "F" plus i and
    // first() is F0.
    QList<CQvChipRegField *> fields;

    explicit SBlockRig(const QStringList &types)
    {
        block = new CQvChipFldBlock(nullptr, regs.log.global(), QString(), QString());
        QMap<QString, QString> names{{QStringLiteral("name"), QStringLiteral("SHDN_BIAS")}};
        block->set_attributes(&names);
        int i = 0;
        for (const QString &type : types) {
            QList<QMap<QString, QString>> settings;
            QString kind = type;
            // "Spin.5" exists only in these tests: it becomes a "Spin" field with an interval of
            // 0.5, which is what makes its row a CQvDoubleSpinBox instead of a CQvIntSpinBox.
            if (type == QStringLiteral("Spin.5")) {
                kind = QStringLiteral("Spin");
                settings << QMap<QString, QString>{{QStringLiteral("interval"), QStringLiteral("0.5")}};
            }
            CQvChipRegister *reg = regs.make_register(QStringLiteral("R%1").arg(i), quint32(i));
            CQvChipRegField *field = regs.make_field(QStringLiteral("F%1").arg(i), kind, 4, settings);
            CQvRegisterRig::link(field, reg, 0, 0, 4);
            block->add_field(field);
            fields << field;
            ++i;
        }
    }

    ~SBlockRig() { delete block; }
};

// Delivers the event at once, so a caller can read the widget's position right after the call. The
// left button is passed both as the cause and as held, for moves too.
void send_mouse(QWidget *widget, QEvent::Type type, const QPointF &screen)
{
    // Taken from the widget's position at the time of sending, which suits a top-level widget
    // without a frame. With the dialog at (100, 100), a press at (110.4, 120.5) is local (10.4,
    // 20.5).
    const QPointF local = screen - QPointF(widget->pos());
    QMouseEvent event(type, local, local, screen, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

}  // namespace

class CQvFieldDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void rows_by_type_data()
    {
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<QStringList>("rows");
        // Eleven fields give seven rows: F7 to F10 (Memory, SpinSlide, RadioGroup and no type) are
        // left out, and the rows shown keep the order of the fields.
        QTest::newRow("every kind") << QStringList{
            QStringLiteral("Flag"),
            QStringLiteral("Combo"),
            QStringLiteral("Label"),
            QStringLiteral("Status"),
            QStringLiteral("Edit"),
            QStringLiteral("Spin"),
            QStringLiteral("Spin.5"),
            QStringLiteral("Memory"),
            QStringLiteral("SpinSlide"),
            QStringLiteral("RadioGroup"),
            QString()} << QStringList{QStringLiteral("F0:CQvCheckBox"),     QStringLiteral("F1:CQvComboBox"),
                                      QStringLiteral("F2:CQvLabel"),        QStringLiteral("F3:CQvStatusButton"),
                                      QStringLiteral("F4:CQvLineEdit"),     QStringLiteral("F5:CQvIntSpinBox"),
                                      QStringLiteral("F6:CQvDoubleSpinBox")};
        // The form layout still exists here, with no rows in it.
        QTest::newRow("none shown") << QStringList{QStringLiteral("SpinSlide"), QStringLiteral("RadioGroup"), QString()}
                                    << QStringList{};
    }

    void rows_by_type()
    {
        QFETCH(QStringList, types);
        QFETCH(QStringList, rows);
        // Declared before the dialog, so the dialog is destroyed while the block it was given
        // still exists.
        SBlockRig rig(types);
        // The block's rows are made for the dialog although no page showed
        // the block yet.
        rig.block->defer_layout(QString(), QString(), true);
        CQvDialog dialog(nullptr, QStringLiteral("name"), QStringLiteral("title"), rig.block);
        auto *form = qobject_cast<QFormLayout *>(dialog.layout());
        QVERIFY(form != nullptr);
        QStringList shown;
        for (int row = 0; row < form->rowCount(); ++row) {
            auto *label = qobject_cast<CQvLabel *>(form->itemAt(row, QFormLayout::LabelRole)->widget());
            QWidget *control = form->itemAt(row, QFormLayout::FieldRole)->widget();
            shown << label->text() + QLatin1Char(':') + QString::fromLatin1(control->metaObject()->className());
            // The control has to be a direct child of the dialog, not left with a widget of the
            // block.
            QCOMPARE(control->parentWidget(), &dialog);
        }
        QCOMPARE(shown, rows);
        // The title given to the constructor is not put on the window; only set_title does that,
        // as without_a_block shows.
        QCOMPARE(dialog.windowTitle(), QString());
        QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
    }

    // A dialog opened after a read, on a block that no page showed yet,
    // shows what the registers hold, not the fields' defaults.
    void controls_show_the_values_read_before_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("flag") << QStringLiteral("Flag");
        QTest::newRow("edit") << QStringLiteral("Edit");
        QTest::newRow("spin") << QStringLiteral("Spin");
    }

    void controls_show_the_values_read_before()
    {
        QFETCH(QString, type);
        SBlockRig rig({type});
        CQvChipRegField *field = rig.fields.first();
        // The default must differ from the 0x1 put in the register below, or a control showing the
        // default would pass too.
        field->set_default(0x0);
        CQvChipRegister *reg = field->get_registers().first();
        reg->set_value(0x1, false);
        // Carries the register's value into the field; the check that follows proves the field
        // holds 0x1 before a dialog or control is involved.
        reg->refresh_fields(true);
        QCOMPARE(field->get_value(), 0x1u);
        rig.block->defer_layout(QString(), QString(), true);
        CQvDialog dialog(nullptr, QStringLiteral("name"), QStringLiteral("title"), rig.block);
        QVERIFY(field->get_value_control() != nullptr);
        QCOMPARE(field->get_value_control()->value(), 0x1u);
        // Filling the controls must leave the register as it was.
        QCOMPARE(reg->get_value(), 0x1u);
    }

    void without_a_block()
    {
        CQvDialog dialog(nullptr, QStringLiteral("n"), QStringLiteral("t"), nullptr);
        QVERIFY(dialog.layout() == nullptr);
        QCOMPARE(dialog.get_name(), QStringLiteral("n"));
        dialog.set_title(QStringLiteral("Chip"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Chip"));
        dialog.set_movable(true);
        // A reset turns moving off again and stores the new title "u", but the window title set
        // before stays "Chip".
        dialog.reset(QStringLiteral("m"), QStringLiteral("u"), nullptr);
        QVERIFY(!dialog.is_movable());
        QCOMPARE(dialog.get_title(), QStringLiteral("u"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Chip"));
    }

    void dragging_data()
    {
        QTest::addColumn<bool>("movable");
        QTest::newRow("fixed") << false;
        QTest::newRow("movable") << true;
    }

    void dragging()
    {
        QFETCH(bool, movable);
        CQvDialog dialog(nullptr, QString(), QString(), nullptr);
        dialog.move(100, 100);
        dialog.set_movable(movable);
        const QPoint start = dialog.pos();
        send_mouse(&dialog, QEvent::MouseButtonPress, QPointF(110.4, 120.5));
        // The offset kept from the press is (10.4, 20.5). Rounded upwards the points are (110,
        // 121) and (150, 141), 40 and 20 apart; rounding 120.5 down instead would move the dialog
        // by 21.
        send_mouse(&dialog, QEvent::MouseMove, QPointF(150.4, 140.6));
        // The point pressed stays under the mouse (halves rounded upwards).
        QCOMPARE(dialog.pos(), movable ? start + QPoint(40, 20) : start);
    }

    void flow_window_titles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        // For this name the window shows "&" in place of the underscore, while the inner dialog
        // keeps the plain name as both its name and its title. Other names are shown unchanged.
        QTest::newRow("shutdown and bias") << QStringLiteral("SHDN_BIAS") << QStringLiteral("SHDN&BIAS");
        QTest::newRow("other") << QStringLiteral("GAIN_BIAS") << QStringLiteral("GAIN_BIAS");
    }

    void flow_window_titles()
    {
        QFETCH(QString, name);
        QFETCH(QString, title);
        SBlockRig rig({QStringLiteral("Flag")});
        rig.block->defer_layout(QString(), QString(), true);
        CQvChipFlowDlg window(nullptr, name, rig.block, QStringLiteral(".\\Resource\\set.ico"));
        QCOMPARE(window.windowTitle(), title);
        QCOMPARE(window.get_dialog()->get_name(), name);
        QCOMPARE(window.get_dialog()->get_title(), name);
        QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(qobject_cast<CQvCheckBox *>(rig.fields.first()->get_control()) != nullptr);
        // The field's control must sit somewhere below the window, at whatever depth the inner
        // dialog puts it.
        QVERIFY(window.isAncestorOf(rig.fields.first()->get_control()));
    }

    void flow_window_closes_alone()
    {
        SBlockRig rig({QStringLiteral("Flag")});
        rig.block->defer_layout(QString(), QString(), true);
        // On the heap and deleted at the end of the test, because the window is still read after
        // its close button was clicked: closing must hide it, not delete it.
        auto *window = new CQvChipFlowDlg(nullptr, QStringLiteral("SHDN_BIAS"), rig.block, QString());
        window->resize(300, 200);
        QSignalSpy closed(window, &CQvChipFlowDlg::m_dlg_close);
        // Set up before the window is shown, so that no emission is missed. It must stay empty, or
        // closing this window could end the program.
        QSignalSpy last_window(qApp, &QGuiApplication::lastWindowClosed);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));

        // The border in the program's colour.
        const QImage picture = window->grab().toImage();
        // The leftmost column at half height lies on the border, away from the title bar at the
        // top.
        QCOMPARE(picture.pixelColor(0, picture.height() / 2), QColor(133, 215, 209));

        QPushButton *close = window->get_title_bar()->close_button();
        QVERIFY(close != nullptr);
        close->click();
        QCOMPARE(closed.size(), 1);
        QCOMPARE(closed.first().first().toString(), QStringLiteral("SHDN_BIAS"));
        QVERIFY(!window->isVisible());
        // Gives events that closing has queued a chance to run before the spy is judged.
        QCoreApplication::processEvents();
        QVERIFY(last_window.isEmpty());
        delete window;
    }
};

// The moc output is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_MAIN(CQvFieldDialogTest)
#include "test_field_dialog.moc"
