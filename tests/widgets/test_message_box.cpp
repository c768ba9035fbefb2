/*
 * Checks CQvMessageBox in two ways: built directly and inspected through its parts, and opened
 * through the static show_error call. For show_error, SeamFixture installs a handler in
 * CQvDialogSeam that answers in place of a user and stores what it saw of the box; the test then
 * compares the returned button and the stored data. The handler is set through static calls and
 * would outlive a test, so the fixture removes it in its destructor. Picture checks load files by
 * relative path and depend on initTestCase having set the current directory.
 */
#include "widgets/dialog_seam.h"
#include "widgets/message_box.h"
#include "widgets/title_bar.h"

#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "support/test_paths.h"

namespace {
using Button = QDialogButtonBox::StandardButton;

// Answers every custom box with a fixed answer and records the requests.
class SeamFixture
{
public:
    // The handler captures this, so the fixture must stay alive while boxes are opened. Declare it
    // before the call that opens a box: with no handler the box waits in its own modal loop.
    explicit SeamFixture(int answer)
    {
        CQvDialogSeam::set_handler([this, answer](const CQvDialogSeam::SRequest &req) -> QVariant {
            requests.append(req);
            if (auto *box = qobject_cast<CQvMessageBox *>(req.dialog)) {
                // The state of the box is copied while the handler runs, so that later checks need
                // not touch the dialog pointer kept in the request. focusWidget() is tested first
                // because two null pointers would otherwise count as a match.
                focus_is_default = box->focusWidget() && box->focusWidget() == box->default_button();
                default_text = box->default_button() ? box->default_button()->text() : QString();
                picture = box->picture_label()->pixmap(Qt::ReturnByValue).toImage();
            }
            return answer;
        });
    }
    // An empty handler switches the seam off; show_error_modal relies on this and checks it with
    // has_handler().
    ~SeamFixture() { CQvDialogSeam::set_handler({}); }

    QList<CQvDialogSeam::SRequest> requests;
    bool focus_is_default = false;
    QString default_text;
    QImage picture;
};

QImage picture_of(const QString &file)
{
    return QPixmap(QStringLiteral("Resource/") + file).toImage();
}
}  // namespace

class TestMessageBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void construction();
    void default_button_data();
    void default_button();
    void show_error_results_data();
    void show_error_results();
    void show_error_request();
    void show_error_modal_data();
    void show_error_modal();
    void set_widget_takes_text_place();
    void language_change_retranslates();
};

void TestMessageBox::initTestCase()
{
    // If this fails, Qt Test runs none of the test functions, so no picture is looked up in the
    // wrong directory.
    QVERIFY(QDir::setCurrent(qv_source_dir() + QStringLiteral("/resources/program")));
}

void TestMessageBox::construction()
{
    // The file named last is the window icon, not the picture inside the box. Its path has a
    // backslash and must load all the same.
    CQvMessageBox box(nullptr, "Tips", "<a href='x'>text</a>",
                      QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Ok | QDialogButtonBox::Cancel
                          | QDialogButtonBox::Apply,
                      QDialogButtonBox::NoButton, "Resource\\close.png");
    QCOMPARE(box.windowTitle(), QString("Tips"));
    QCOMPARE(box.title_bar()->title_label()->text(), QString("Tips"));
    QVERIFY(!box.windowIcon().isNull());
    QCOMPARE(box.minimumSize(), QSize(300, 130));
    QCOMPARE(box.text_label()->text(), QString("<a href='x'>text</a>"));
    QVERIFY(box.text_label()->openExternalLinks());
    QCOMPARE(box.picture_label()->size(), QSize(35, 35));
    // No picture was asked for, so the box falls back to msg_info.png.
    QCOMPARE(box.picture_label()->pixmap(Qt::ReturnByValue).toImage(), picture_of("msg_info.png"));

    // Our own words on the four usual buttons; others keep Qt's.
    QDialogButtonBox *buttons = box.button_box();
    QCOMPARE(buttons->button(QDialogButtonBox::Yes)->text(), QString("Yes"));
    QCOMPARE(buttons->button(QDialogButtonBox::No)->text(), QString("No"));
    QCOMPARE(buttons->button(QDialogButtonBox::Ok)->text(), QString("Ok"));
    QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QString("Cancel"));
    QCOMPARE(buttons->button(QDialogButtonBox::Apply)->text(), QString("Apply"));
    QVERIFY(!box.clicked_button());

    box.set_title("Other");
    QCOMPARE(box.title_bar()->title_label()->text(), QString("Other"));
    box.set_text("changed");
    QCOMPARE(box.text_label()->text(), QString("changed"));
    box.set_picture("Resource\\msgbox_error.png");
    QCOMPARE(box.picture_label()->pixmap(Qt::ReturnByValue).toImage(), picture_of("msgbox_error.png"));
}

void TestMessageBox::default_button_data()
{
    // Button sets and single buttons travel as plain int and are turned back into StandardButtons
    // and Button in the test.
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("made_default");

    QTest::newRow("Yes of Yes|Cancel") << int(QDialogButtonBox::Yes | QDialogButtonBox::Cancel)
                                       << int(QDialogButtonBox::Yes) << int(QDialogButtonBox::Yes);
    QTest::newRow("Cancel of Ok|Cancel") << int(QDialogButtonBox::Ok | QDialogButtonBox::Cancel)
                                         << int(QDialogButtonBox::Cancel) << int(QDialogButtonBox::Cancel);
    // No is not part of Yes|Cancel, so the request is dropped and no other button becomes the
    // default in its place.
    QTest::newRow("No, not in the box") << int(QDialogButtonBox::Yes | QDialogButtonBox::Cancel)
                                        << int(QDialogButtonBox::No) << int(QDialogButtonBox::NoButton);
    QTest::newRow("none asked") << int(QDialogButtonBox::Ok) << int(QDialogButtonBox::NoButton)
                                << int(QDialogButtonBox::NoButton);
}

void TestMessageBox::default_button()
{
    QFETCH(int, buttons);
    QFETCH(int, requested);
    QFETCH(int, made_default);

    CQvMessageBox box(nullptr, "t", "x", QDialogButtonBox::StandardButtons(buttons), Button(requested));
    // button(NoButton) gives null, so in the rows without a default the loop below demands that
    // isDefault() is false for each button. Keep the box hidden here: QDialogButtonBox may pick a
    // default button by itself when it is shown.
    QPushButton *expected = box.button_box()->button(Button(made_default));
    QCOMPARE(box.default_button(), expected);
    for (QAbstractButton *button : box.button_box()->buttons()) {
        auto *push = qobject_cast<QPushButton *>(button);
        QCOMPARE(push->isDefault(), push == expected);
    }
    // focusWidget() names the child that was last given the focus inside the box, so it can be
    // checked without showing the window.
    if (expected)
        QCOMPARE(box.focusWidget(), expected);
    else
        QVERIFY(!box.focusWidget());  // no focus was moved

    // A button of another box is refused as well.
    CQvMessageBox other(nullptr, "t", "x", QDialogButtonBox::Ok);
    // The earlier default must survive the refused call, also when there was none.
    box.set_default_button(other.button_box()->button(QDialogButtonBox::Ok));
    QCOMPARE(box.default_button(), expected);
}

void TestMessageBox::show_error_results_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("result");

    QTest::newRow("Yes clicked") << int(QDialogButtonBox::Yes) << int(QDialogButtonBox::Yes);
    QTest::newRow("Cancel clicked") << int(QDialogButtonBox::Cancel) << int(QDialogButtonBox::Cancel);
    QTest::newRow("closed without a button") << int(QDialogButtonBox::NoButton) << int(QDialogButtonBox::NoButton);
    // Ok is not one of Yes|Cancel, so show_error does not pass it on and returns NoButton.
    QTest::newRow("answer not in the box") << int(QDialogButtonBox::Ok) << int(QDialogButtonBox::NoButton);
    // A box that could not run counts as Cancel, unlike the unknown answer above, so the caller
    // does not get the default Yes.
    QTest::newRow("box could not run") << -1 << int(QDialogButtonBox::Cancel);
}

void TestMessageBox::show_error_results()
{
    QFETCH(int, answer);
    QFETCH(int, result);

    SeamFixture seam(answer);
    const Button got = CQvMessageBox::show_error(
        nullptr, "Error", "failed", QDialogButtonBox::Yes | QDialogButtonBox::Cancel, QDialogButtonBox::Yes);
    QCOMPARE(int(got), result);
}

void TestMessageBox::show_error_request()
{
    SeamFixture seam(QDialogButtonBox::Yes);
    CQvMessageBox::show_error(nullptr, "Error", "failed", QDialogButtonBox::Yes | QDialogButtonBox::Cancel,
                              QDialogButtonBox::Yes);
    // The size comes first: a failed QCOMPARE leaves the function, which keeps at(0) from reading
    // an empty list.
    QCOMPARE(seam.requests.size(), 1);
    const CQvDialogSeam::SRequest &req = seam.requests.at(0);
    QCOMPARE(req.kind, CQvDialogSeam::EKind::CustomBox);
    QCOMPARE(req.title, QString("Error"));
    QCOMPARE(req.text, QString("failed"));
    QCOMPARE(req.buttons, int(QDialogButtonBox::Yes | QDialogButtonBox::Cancel));
    QCOMPARE(req.default_button, int(QDialogButtonBox::Yes));
    QCOMPARE(seam.default_text, QString("Yes"));
    QVERIFY(seam.focus_is_default);
    // show_error sets the error picture in place of the msg_info.png that a directly built box
    // starts with.
    QCOMPARE(seam.picture, picture_of("msgbox_error.png"));
}

void TestMessageBox::show_error_modal_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("result");

    QTest::newRow("Cancel clicked") << "cancel" << int(QDialogButtonBox::Cancel);
    // Closing by the title bar or by Escape yields NoButton even though the box has a Cancel
    // button.
    QTest::newRow("closed by the title bar") << "close" << int(QDialogButtonBox::NoButton);
    QTest::newRow("Escape") << "escape" << int(QDialogButtonBox::NoButton);
}

// Without a handler the box runs its own modal loop; a timer plays the user.
void TestMessageBox::show_error_modal()
{
    QFETCH(QString, action);
    QFETCH(int, result);

    QVERIFY(!CQvDialogSeam::has_handler());
    // Queued before show_error because that call blocks. The timer fires once the box's event loop
    // runs, when the box is the active modal widget.
    QTimer::singleShot(0, [action] {
        auto *box = qobject_cast<CQvMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (action == "cancel")
            box->button_box()->button(QDialogButtonBox::Cancel)->click();
        else if (action == "close")
            box->title_bar()->close_button()->click();
        else
            QTest::keyClick(box, Qt::Key_Escape);
    });
    const Button got = CQvMessageBox::show_error(
        nullptr, "Error", "failed", QDialogButtonBox::Yes | QDialogButtonBox::Cancel, QDialogButtonBox::Yes);
    QCOMPARE(int(got), result);
}

void TestMessageBox::set_widget_takes_text_place()
{
    CQvMessageBox box(nullptr, "t", "text");
    // Created without a parent; set_widget must make the box its parent, which then also deletes
    // it.
    auto *edit = new QLineEdit;
    box.set_widget(edit);
    // Children of a hidden window are not visible, so without showing the box the isVisible()
    // check would prove nothing.
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QVERIFY(!box.text_label()->isVisible());
    auto *grid = box.findChild<QGridLayout *>();
    QVERIFY(grid);
    int row = -1, column = -1, row_span = 0, column_span = 0;
    grid->getItemPosition(grid->indexOf(edit), &row, &column, &row_span, &column_span);
    // Row 0, column 1, two rows high and one column wide. The start values above match no real
    // cell, so a widget missing from the grid fails here.
    QCOMPARE(QList<int>({row, column, row_span, column_span}), QList<int>({0, 1, 2, 1}));
    QCOMPARE(edit->parentWidget(), &box);
}

void TestMessageBox::language_change_retranslates()
{
    CQvMessageBox box(nullptr, "t", "x", QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // A text set by hand, so that reading "Ok" afterwards proves the box has written its own words
    // again.
    box.button_box()->button(QDialogButtonBox::Ok)->setText("OK!");
    QEvent event(QEvent::LanguageChange);
    QApplication::sendEvent(&box, &event);
    // Runs posted events before the text is read, so an update made through the event queue counts
    // too.
    QCoreApplication::processEvents();
    QCOMPARE(box.button_box()->button(QDialogButtonBox::Ok)->text(), QString("Ok"));
}

QTEST_MAIN(TestMessageBox)
#include "test_message_box.moc"
