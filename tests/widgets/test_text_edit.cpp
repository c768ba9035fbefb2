/*
 * Checks the text pane CQvTextEdit from construction through its context menu, the Ctrl+S signal
 * and coloured appending to the bytes it saves. Saving runs without a user: a SeamFixture installs
 * a handler in CQvDialogSeam that answers the path request and records each dialog and message
 * box, so the tests can count them and compare their texts. A test makes the fixture first, then
 * calls on_save(), then reads the target file or lists its temporary directory. The handler is
 * shared static state, so fixtures must follow one another and not overlap.
 */
#include "support/file_size_limit.h"
#include "widgets/dialog_seam.h"
#include "widgets/text_edit.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

// Answers the save dialog with a fixed path and records every request.
class SeamFixture
{
public:
    // The lambda captures this, so the fixture must stay at one address for as long as its handler
    // is installed. The answer is captured by value and does not depend on the caller's string.
    explicit SeamFixture(const QString &answer)
    {
        CQvDialogSeam::set_handler([this, answer](const CQvDialogSeam::SRequest &req) -> QVariant {
            // Recorded before it is answered, so a dialog that is then cancelled counts as well.
            requests.append(req);
            if (req.kind == CQvDialogSeam::EKind::SaveFile)
                return answer;
            // Requests other than a save dialog get Ok at once, so a warning box does not wait for
            // a user.
            return int(QMessageBox::Ok);
        });
    }
    // Installs an empty handler, whoever set the present one: with two fixtures alive, the first
    // to go would take the handler from the other.
    ~SeamFixture() { CQvDialogSeam::set_handler({}); }

    // Kept in order of asking: after a failed save the dialog is at 0 and the warning box at 1.
    QList<CQvDialogSeam::SRequest> requests;
};

// Qt Test runs the private slots in turn; a slot with a partner named *_data runs once for each
// row that the partner adds.
class TestTextEdit : public QObject
{
    Q_OBJECT

private slots:
    void construction_data();
    void construction();
    void own_menu_at_cursor();
    void ctrl_s_data();
    void ctrl_s();
    void coloured_append();
    void save_bytes_data();
    void save_bytes();
    void save_cancelled();
    void save_failure_data();
    void save_failure();
    void full_disk_keeps_the_old_file_data();
    void full_disk_keeps_the_old_file();
};

void TestTextEdit::construction_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("expected_name");
    QTest::addColumn<int>("policy");

    // The filter decides the menu policy: without one the pane keeps Qt's default menu, with one
    // it uses its own. An empty name is replaced by a default name.
    QTest::newRow("empty name, no filter") << ""
                                           << ""
                                           << "QvDefault" << int(Qt::DefaultContextMenu);
    QTest::newRow("named, txt filter") << "Log"
                                       << "(*.txt)"
                                       << "Log" << int(Qt::CustomContextMenu);
}

void TestTextEdit::construction()
{
    QFETCH(QString, name);
    QFETCH(QString, filter);
    QFETCH(QString, expected_name);
    QFETCH(int, policy);

    CQvTextEdit edit(nullptr, name, filter, QString(), QString());
    QCOMPARE(edit.name(), expected_name);
    QCOMPARE(edit.file_filter(), filter);
    QCOMPARE(int(edit.contextMenuPolicy()), policy);

    const QMenu *menu = edit.findChild<QMenu *>();
    QVERIFY(menu);
    QCOMPARE(menu->width(), 174);
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts << action->text();
    // The order matters beyond looks, as own_menu_at_cursor() triggers these actions by index.
    QCOMPARE(texts, QStringList({"Select All", "Clear All", "Save"}));
    QCOMPARE(menu->actions().at(0)->shortcut(), QKeySequence(QKeySequence::SelectAll));

    // Changing the filter later keeps the menu policy the pane was built with.
    edit.set_file_filter(filter.isEmpty() ? "(*.log)" : "");
    QCOMPARE(int(edit.contextMenuPolicy()), policy);
}

void TestTextEdit::own_menu_at_cursor()
{
    CQvTextEdit edit(nullptr, "pane", "(*.txt)");
    edit.resize(200, 100);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    QCursor::setPos(300, 250);  // far from the point of the event

    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), edit.mapToGlobal(QPoint(5, 5)));
    // Sent to the viewport, where a scroll area receives its mouse and menu events; from there it
    // is passed to the pane, whose own menu policy then applies.
    QApplication::sendEvent(edit.viewport(), &event);

    QMenu *menu = edit.findChild<QMenu *>();
    // Waits with the event loop running, so the menu may also open a little after the event was
    // handled.
    QTRY_VERIFY(menu->isVisible());
    // The menu opens at the mouse cursor (the style may nudge it a pixel or two).
    QVERIFY((menu->pos() - QCursor::pos()).manhattanLength() <= 4);
    menu->hide();

    edit.setPlainText("abc");
    // Triggering an action does not need an open menu, so the entries are tested by their effect
    // on the text after the menu is hidden.
    menu->actions().at(0)->trigger();
    QCOMPARE(edit.textCursor().selectedText(), QString("abc"));
    menu->actions().at(1)->trigger();
    QVERIFY(edit.toPlainText().isEmpty());
}

void TestTextEdit::ctrl_s_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("signals_expected");
    QTest::addColumn<QString>("typed");

    // With Shift added the key neither saves nor types. A bare S is ordinary text, which also
    // proves that the simulated key reaches the pane.
    QTest::newRow("Ctrl+S") << int(Qt::ControlModifier) << 1 << "";
    QTest::newRow("Ctrl+Shift+S") << int(Qt::ControlModifier | Qt::ShiftModifier) << 0 << "";
    QTest::newRow("plain S") << int(Qt::NoModifier) << 0 << "s";
}

void TestTextEdit::ctrl_s()
{
    QFETCH(int, modifiers);
    QFETCH(int, signals_expected);
    QFETCH(QString, typed);

    CQvTextEdit edit;
    QSignalSpy spy(&edit, &CQvTextEdit::sig_save);
    QTest::keyClick(&edit, Qt::Key_S, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(spy.count(), signals_expected);
    QCOMPARE(edit.toPlainText(), typed);
}

void TestTextEdit::coloured_append()
{
    CQvTextEdit edit;
    const QColor before = edit.textColor();
    edit.append_text("first", "red");
    edit.append_text("second");
    // A name that is no colour must leave nothing behind, which the plain line after it shows at
    // block 3. The colour of this line itself is not checked.
    edit.append_text("third", "no-such-colour");
    edit.append_text("fourth");

    // Each append makes a paragraph of its own, so block numbers follow the calls from 0. A cursor
    // reports the format of the character before it, hence the move to the end of the block, where
    // that is the line's last character.
    const auto colour_of = [&edit](int block) {
        QTextCursor cursor(edit.document()->findBlockByNumber(block));
        cursor.movePosition(QTextCursor::EndOfBlock);
        return cursor.charFormat().foreground().color();
    };
    QCOMPARE(colour_of(0), QColor(Qt::red));
    QCOMPARE(colour_of(1), before);
    // Guards the line above: were the default colour itself red, the comparison with it would
    // prove nothing.
    QVERIFY(colour_of(1) != QColor(Qt::red));
    QCOMPARE(colour_of(3), before);
    QCOMPARE(edit.textColor(), before);
    QVERIFY(edit.textCursor().atEnd());
}

void TestTextEdit::save_bytes_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("bytes");

    // The newline separates lines and does not end the last one, so two lines of one letter give
    // three bytes.
    QTest::newRow("two lines") << QStringList({"a", "b"}) << QByteArray("a\nb");
    QTest::newRow("empty document") << QStringList() << QByteArray();
    // Beyond ASCII the UTF-8 mark goes first: readers of local 8-bit text
    // (the terminal) would take the bytes for GBK without it.
    QTest::newRow("utf-8 with its mark") << QStringList({QString::fromUtf8("Grüße"), QString::fromUtf8("€ 5")})
                                         << QByteArray("\xef\xbb\xbf"
                                                       "Gr\xc3\xbc\xc3\x9f"
                                                       "e\n\xe2\x82\xac 5");
    QTest::newRow("blank line kept") << QStringList({"x", "", "y"}) << QByteArray("x\n\ny");
    // What the pane shows is what the file holds: a no-break space is not
    // made a plain one; a line break within a paragraph ends a line.
    QTest::newRow("no-break space kept") << QStringList({QString::fromUtf8("10\u00a0mV")})
                                         << QByteArray("\xef\xbb\xbf"
                                                       "10\xc2\xa0mV");
    // The separator becomes a plain newline, after which nothing beyond ASCII is left, so no mark
    // is expected.
    QTest::newRow("break within a paragraph") << QStringList({QString::fromUtf8("a\u2028b")}) << QByteArray("a\nb");
}

void TestTextEdit::save_bytes()
{
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, bytes);

    QTemporaryDir dir;
    const QString path = dir.filePath("out.txt");
    {
        QFile old(path);  // a longer existing file is replaced, not overwritten in place
        QVERIFY(old.open(QIODevice::WriteOnly));
        // 42 bytes, more than any row writes, so a tail left over from the old content would show
        // in the comparison.
        old.write("0123456789012345678901234567890123456789\r\n");
    }
    SeamFixture seam(path);
    CQvTextEdit edit(nullptr, "pane", "(*.txt)");
    // One line is coloured to show that formatting does not get into the saved bytes.
    for (int i = 0; i < lines.size(); ++i)
        edit.append_text(lines.at(i), i == 0 ? "blue" : "");
    // An empty pane is still saved: the dialog appears and the old content gives way to an empty
    // file.
    if (lines.isEmpty())
        edit.clear();

    edit.on_save();

    // One request means that a successful save asks for the path and shows no box afterwards.
    QCOMPARE(seam.requests.size(), 1);
    QCOMPARE(seam.requests.at(0).kind, CQvDialogSeam::EKind::SaveFile);
    QCOMPARE(seam.requests.at(0).title, QString("Save"));
    QCOMPARE(seam.requests.at(0).filter, QString("(*.txt)"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
}

void TestTextEdit::save_cancelled()
{
    QTemporaryDir dir;
    // An empty answer plays the part of a dismissed dialog.
    SeamFixture seam{QString()};
    CQvTextEdit edit(nullptr, "pane", "(*.txt)");
    edit.setPlainText("text");
    edit.on_save();
    QCOMPARE(seam.requests.size(), 1);  // the dialog only, no box
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

void TestTextEdit::save_failure_data()
{
    QTest::addColumn<QString>("target");
    // Paths are relative to the temporary directory. The first fails because its parent does not
    // exist, the second because a directory, made by the test for both rows, already has that
    // name.
    QTest::newRow("folder missing") << "missing/out.txt";
    QTest::newRow("target is a folder") << "folder";
}

void TestTextEdit::save_failure()
{
    QFETCH(QString, target);

    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("folder"));
    const QString path = dir.filePath(target);
    SeamFixture seam(path);
    CQvTextEdit edit(nullptr, "pane", "(*.txt)");
    edit.setPlainText("a\nb");
    edit.on_save();

    QCOMPARE(seam.requests.size(), 2);
    const CQvDialogSeam::SRequest &box = seam.requests.at(1);
    QCOMPARE(box.kind, CQvDialogSeam::EKind::Warning);
    QCOMPARE(box.title, QString("Write file error!"));
    QCOMPARE(box.text, "An error was encountered while writing to " + path);
    QCOMPARE(box.buttons, int(QMessageBox::Ok));
    // Nothing was written and no temporary file is left behind.
    QVERIFY(QFileInfo(dir.filePath("folder")).isDir());
    // Hidden files are listed too, since a temporary file may have a name that starts with a dot.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestTextEdit::full_disk_keeps_the_old_file_data()
{
    QTest::addColumn<int>("lines");
    // A pane text under the save file's buffer is held back until the
    // commit, where a short write went unnoticed.
    QTest::newRow("a few lines") << 3;
    QTest::newRow("many thousand lines") << 20000;
}

// A disk that fills during the save: the box, the earlier file as it was,
// no temporary file; with room again the same save goes through.
void TestTextEdit::full_disk_keeps_the_old_file()
{
    QFETCH(int, lines);
    QTemporaryDir dir;
    const QString path = dir.filePath("out.txt");
    const QByteArray earlier("an earlier file\n");
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(earlier);
    }
    QStringList text;
    for (int i = 0; i < lines; ++i)
        text << QStringLiteral("line %1 of the pane").arg(i);
    CQvTextEdit edit(nullptr, "pane", "(*.txt)");
    edit.setPlainText(text.join('\n'));
    {
        SeamFixture seam(path);
        // The earlier file has 16 bytes, so the limit is 24. Even the short row needs 56 (three
        // lines of 18 characters and two newlines), so both rows run into the limit, while the old
        // file fits under it.
        CQvFileSizeLimit disk(rlim_t(earlier.size() + 8));
        QVERIFY(disk.ok());
        edit.on_save();
        // Lifted before the checks, because such a limit applies to whatever file the process
        // writes, not just to the saved one.
        disk.lift();
        QCOMPARE(seam.requests.size(), 2);
        QCOMPARE(seam.requests.at(1).title, QString("Write file error!"));
        // Not the text of a file that cannot be opened: this one could not
        // be written.
        QCOMPARE(seam.requests.at(1).text, "Cannot write " + path + ": File too large.");
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), earlier);
    file.close();
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.txt"});

    // Made after the first fixture's block has ended, as that destructor clears the handler. The
    // new list starts empty, so a single request means the save went through without a box.
    SeamFixture seam(path);
    edit.on_save();
    QCOMPARE(seam.requests.size(), 1);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The text is plain ASCII, so the file holds it without a mark in front.
    QCOMPARE(file.readAll(), text.join('\n').toUtf8());
}

QTEST_MAIN(TestTextEdit)
#include "test_text_edit.moc"
