// The script editor of the quick-setting page: tabs, load and save (UTF-8
// and GBK text, line ends, failures), closing, cursor position, comment
// colour, and Run and Stop against the communication queue with the
// simulated bridge board.
#include "dialog_answers.h"
#include "support/idle_pipe.h"
#include "script_view.h"

#include "comm/comm_operate.h"
#include "scripts/interpreter.h"
#include "scripts/interpreter_help.h"
#include "scripts/quick_setting.h"
#include "scripts/script_log.h"
#include "scripts/text_highlight.h"
#include "support/comm/comm_drain.h"
#include "support/comm/queue_rig.h"
#include "support/file_size_limit.h"
#include "widgets/line_edit.h"
#include "widgets/tab.h"
#include "widgets/text_edit.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCodec>
#include <QTextCursor>
#include <QTextLayout>
#include <QToolButton>
#include <QtTest>

#include <cerrno>
#include <memory>

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr int k_wait_ms = 10000;

QByteArray read_file(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool write_file(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

class CQvScriptEditorTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CQvQueueRig> rig;
    CQvSimBridgeBoard *board = nullptr;
    CQvCommOperate *comm = nullptr;
    std::unique_ptr<CQvQuickSetting> page;
    std::unique_ptr<CQvDialogAnswers> dialogs;
    std::unique_ptr<QTemporaryDir> folder;

    void tool(const QString &key) { page->tool_button(key)->click(); }
    CQvTab *tabs() const { return page->script_tabs(); }
    QString title(int index) const { return tabs()->tabText(index); }
    CQvTextEdit *editor(int index) const { return page->script_files().at(index)->editor; }
    QString path(const QString &name) const { return folder->filePath(name); }

    // Loads the file through the Load tool.
    void load(const QString &file)
    {
        dialogs->answers << file;
        tool(QStringLiteral("load_file"));
    }

    // Types text at the end of the current script.
    void type(const QString &text)
    {
        auto *edit = static_cast<CQvTextEdit *>(tabs()->currentWidget());
        QTextCursor cursor = edit->textCursor();
        cursor.movePosition(QTextCursor::End);
        edit->setTextCursor(cursor);
        edit->insertPlainText(text);
    }

    // Writes the bytes to script.txt and loads it; gives the file's path.
    QString load_bytes(const QByteArray &bytes)
    {
        const QString file = path(QStringLiteral("script.txt"));
        if (write_file(file, bytes))
            load(file);
        return file;
    }

    // Puts the text in place of the current script's, as a paste over all
    // of it does.
    void replace_text(const QString &text)
    {
        QTextCursor cursor(static_cast<CQvTextEdit *>(tabs()->currentWidget())->document());
        cursor.select(QTextCursor::Document);
        cursor.insertText(text);
    }

    // Types a character at the end and takes it back: the script is
    // modified, its text as it was.
    void type_and_take_back()
    {
        type(QStringLiteral("x"));
        static_cast<CQvTextEdit *>(tabs()->currentWidget())->textCursor().deletePreviousChar();
    }

    // The box of a save refused for characters GBK cannot encode.
    static QString gbk_refusal(const QString &file)
    {
        return QStringLiteral("Error|The script holds characters that %1 cannot encode: %2 was not written.")
            .arg(QString::fromLatin1(QTextCodec::codecForName("GBK")->name()), file);
    }

    void link(bool chip)
    {
        QVERIFY(rig->link(k_wait_ms));
        comm->set_chip_connected(chip);
    }

    void set_script(const QString &text)
    {
        tool(QStringLiteral("new_file"));
        editor(page->script_files().size() - 1)->setPlainText(text);
    }

    // The green stretches (start, length) of a line of the current script.
    QList<QPair<int, int>> green_ranges(int line) const
    {
        QTextDocument *document = static_cast<CQvTextEdit *>(tabs()->currentWidget())->document();
        QList<QPair<int, int>> ranges;
        for (const QTextLayout::FormatRange &range : document->findBlockByNumber(line).layout()->formats()) {
            if (range.format.foreground().color() == QColor(QStringLiteral("Green")))
                ranges << qMakePair(range.start, range.length);
        }
        return ranges;
    }

    // Saves a new script under the name.
    QString save_as(const QString &name)
    {
        const QString file = path(name);
        dialogs->answers << file;
        tool(QStringLiteral("save_file"));
        return file;
    }

private slots:
    void init()
    {
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
        rig = std::make_unique<CQvQueueRig>();
        board = rig->board();
        comm = rig->make_comm();
        page = std::make_unique<CQvQuickSetting>(nullptr, comm, 42, 10);
        dialogs = std::make_unique<CQvDialogAnswers>();
    }

    void cleanup()
    {
        dialogs.reset();
        rig->close_comm();
        comm = nullptr;
        page.reset();
        rig.reset();
        folder.reset();
    }

    void new_tabs_and_their_marks()
    {
        tool(QStringLiteral("new_file"));
        tool(QStringLiteral("new_file"));
        QCOMPARE(tabs()->count(), 2);
        QCOMPARE(title(0), QStringLiteral("new file"));
        QCOMPARE(title(1), QStringLiteral("new file"));
        QCOMPARE(tabs()->tabToolTip(1), QStringLiteral("new file"));
        QCOMPARE(tabs()->currentIndex(), 1);
        QCOMPARE(editor(0)->toPlainText(), interpreter_help_text);
        QVERIFY(!page->script_files().at(0)->modified);

        type(QStringLiteral("\nprint_a"));
        QCOMPARE(title(1), QStringLiteral("*new file"));
        type(QStringLiteral("b"));
        QCOMPARE(title(1), QStringLiteral("*new file"));
        QCOMPARE(title(0), QStringLiteral("new file"));

        // Saving gives only that tab its file's name.
        const QString file = path(QStringLiteral("first.txt"));
        dialogs->answers << file;
        tool(QStringLiteral("save_file"));
        QCOMPARE(title(1), QStringLiteral("first.txt"));
        QCOMPARE(tabs()->tabToolTip(1), file);
        QCOMPARE(title(0), QStringLiteral("new file"));
        QCOMPARE(read_file(file), (interpreter_help_text + QStringLiteral("\nprint_ab")).toLatin1());
        QCOMPARE(dialogs->asked.size(), 1);
        QCOMPARE(dialogs->asked.first().kind, CQvDialogSeam::EKind::SaveFile);
        QCOMPARE(dialogs->asked.first().title, QStringLiteral("Save"));
        QCOMPARE(dialogs->asked.first().filter, QStringLiteral("Txt file(*.txt)"));

        // Ctrl+S saves again once the text changed, without asking.
        type(QStringLiteral("c"));
        QCOMPARE(title(1), QStringLiteral("*first.txt"));
        QTest::keyClick(editor(1), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(title(1), QStringLiteral("first.txt"));
        QVERIFY(read_file(file).endsWith("print_abc"));
        QCOMPARE(dialogs->asked.size(), 1);
    }

    void gbk_text_survives_a_load_and_a_save()
    {
        const QByteArray bytes = QTextCodec::codecForName("GBK")->fromUnicode(QStringLiteral(
            "// \u5BC4\u5B58\u5668\u6D4B\u8BD5\nread_regs_0x10_1\t// \u6CE8\u91CA\nprint_\u5B8C\u6210\n"));
        const QString file = path(QStringLiteral("gbk.txt"));
        QVERIFY(write_file(file, bytes));
        load(file);
        QCOMPARE(tabs()->count(), 1);
        QCOMPARE(title(0), QStringLiteral("gbk.txt"));
        QCOMPARE(tabs()->tabToolTip(0), file);
        QVERIFY(editor(0)->toPlainText().startsWith(QStringLiteral("// \u5BC4\u5B58\u5668\u6D4B\u8BD5\n")));
        QCOMPARE(dialogs->asked.first().kind, CQvDialogSeam::EKind::OpenFile);
        QCOMPARE(dialogs->asked.first().title, QStringLiteral("Load"));
        QCOMPARE(dialogs->asked.first().filter, QStringLiteral("Txt file(*.txt)"));

        // Not modified: Save writes nothing.
        QVERIFY(QFile::remove(file));
        tool(QStringLiteral("save_file"));
        QVERIFY(!QFile::exists(file));

        type(QStringLiteral("x"));
        QTextCursor cursor = editor(0)->textCursor();
        cursor.deletePreviousChar();
        QCOMPARE(title(0), QStringLiteral("*gbk.txt"));
        tool(QStringLiteral("save_file"));
        QCOMPARE(read_file(file), bytes);
        QCOMPARE(title(0), QStringLiteral("gbk.txt"));
    }

    void files_keep_their_bytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");     // the editor's text
        QTest::addColumn<QByteArray>("added");  // the bytes of "\nprint_" U+5B8C typed at the end

        QTextCodec *gbk = QTextCodec::codecForName("GBK");
        const QString typed = QStringLiteral("print_\u5B8C");
        QTest::newRow("UTF-8 em dash") << QByteArray("// a \xE2\x80\x94 b\nprint_x\n")
                                       << QStringLiteral("// a \u2014 b\nprint_x\n") << "\n" + typed.toUtf8();
        QTest::newRow("UTF-8 with its byte-order mark") << QByteArray("\xEF\xBB\xBFprint_\xE4\xBD\xA0\n")
                                                        << QStringLiteral("print_\u4F60\n") << "\n" + typed.toUtf8();
        QTest::newRow("UTF-8, mark and CRLF") << QByteArray("\xEF\xBB\xBF// \xC3\xA9\r\nprint_a\r\n")
                                              << QStringLiteral("// \u00E9\nprint_a\n") << "\r\n" + typed.toUtf8();
        QTest::newRow("UTF-8 no-break space") << QByteArray("print_a\xC2\xA0"
                                                            "b\n")
                                              << QStringLiteral("print_a\u00A0b\n") << "\n" + typed.toUtf8();
        QTest::newRow("ASCII with CRLF") << QByteArray("print_a\r\nprint_b") << QStringLiteral("print_a\nprint_b")
                                         << "\r\n" + gbk->fromUnicode(typed);
        QTest::newRow("ASCII with CR") << QByteArray("print_a\rprint_b\r") << QStringLiteral("print_a\nprint_b\n")
                                       << "\r" + gbk->fromUnicode(typed);
        QTest::newRow("GBK with CRLF") << gbk->fromUnicode(QStringLiteral("// \u6CE8\u91CA\r\nprint_a\r\n"))
                                       << QStringLiteral("// \u6CE8\u91CA\nprint_a\n")
                                       << "\r\n" + gbk->fromUnicode(typed);
        // Not UTF-8: a sequence cut at the end.
        QTest::newRow("GBK that starts as UTF-8")
            << QByteArray("print_\xE2\x80") << gbk->toUnicode(QByteArray("print_\xE2\x80"))
            << "\n" + gbk->fromUnicode(typed);
    }

    // A loaded file is written back as it was read (encoding, byte-order
    // mark, line ends); what is typed goes in alike.
    void files_keep_their_bytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QFETCH(QByteArray, added);
        const QString file = path(QStringLiteral("script.txt"));
        QVERIFY(write_file(file, bytes));
        load(file);
        QCOMPARE(tabs()->count(), 1);
        // toPlainText shows a no-break space as a blank.
        QCOMPARE(editor(0)->toPlainText(), QString(shown).replace(QChar::Nbsp, QLatin1Char(' ')));

        type(QStringLiteral("x"));
        editor(0)->textCursor().deletePreviousChar();
        tool(QStringLiteral("save_file"));
        QCOMPARE(title(0), QStringLiteral("script.txt"));
        QCOMPARE(read_file(file), bytes);

        type(QStringLiteral("\nprint_\u5B8C"));
        tool(QStringLiteral("save_file"));
        QCOMPARE(read_file(file), bytes + added);
        QVERIFY(dialogs->boxes().isEmpty());
    }

    void untouched_lines_keep_their_bytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");  // the editor's text
        QTest::newRow("CRLF, LF, CRLF") << QByteArray("print_a\r\nprint_b\nprint_c\r\n")
                                        << QStringLiteral("print_a\nprint_b\nprint_c\n");
        QTest::newRow("LF, CRLF, LF") << QByteArray("print_a\nprint_b\r\nprint_c\n")
                                      << QStringLiteral("print_a\nprint_b\nprint_c\n");
        QTest::newRow("CR first, then CRLF")
            << QByteArray("print_a\rprint_b\r\nprint_c\r") << QStringLiteral("print_a\nprint_b\nprint_c\n");
        QTest::newRow("CR first, then LF")
            << QByteArray("print_a\r// x\nprint_b\n") << QStringLiteral("print_a\n// x\nprint_b\n");
        QTest::newRow("last end a CR") << QByteArray("print_a\nprint_b\r") << QStringLiteral("print_a\nprint_b\n");
        QTest::newRow("empty lines of each end") << QByteArray("\r\n\n\r\r\n\n\r") << QStringLiteral("\n\n\n\n\n\n");
        QTest::newRow("LF CR is two ends") << QByteArray("print_a\n\rprint_b") << QStringLiteral("print_a\n\nprint_b");
        QTest::newRow("UTF-8, mixed ends")
            << QByteArray("// \xC3\xA9\rprint_a\r\nprint_b\n") << QStringLiteral("// \u00E9\nprint_a\nprint_b\n");
        QTest::newRow("UTF-8 paragraph separator")
            << QByteArray("// \xC3\xA9\xE2\x80\xA9print_a\n") << QStringLiteral("// \u00E9\nprint_a\n");
        // The line separator shows as a line break: in UTF-8 it is a line end.
        QTest::newRow("UTF-8 line separator")
            << QByteArray("// \xC3\xA9\xE2\x80\xA8print_a\r\n") << QStringLiteral("// \u00E9\nprint_a\n");
        QTest::newRow("GBK, mixed ends") << QTextCodec::codecForName("GBK")->fromUnicode(
            QStringLiteral("// \u6CE8\u91CA\rprint_a\r\nprint_b\n"))
                                         << QStringLiteral("// \u6CE8\u91CA\nprint_a\nprint_b\n");
        // The first byte of a pair with nothing after it: shown as a
        // replacement character, written back as it was.
        QTest::newRow("GBK pair cut at the end")
            << QByteArray("print_a\n// caf\xE9") << QStringLiteral("print_a\n// caf\uFFFD");
        QTest::newRow("GBK pair cut before a line end")
            << QByteArray("// caf\xE9\r\nprint_a\n") << QStringLiteral("// caf\uFFFD\nprint_a\n");
        QTest::newRow("GBK four bytes") << QByteArray("// \x81\x30\x81\x30\nprint_a")
                                        << QStringLiteral("// \uFFFD0\uFFFD0\nprint_a");
    }

    // Load, type a character, delete it, save: the file is written back as
    // it was, every line with its own end. A carriage return is a line end
    // of its own (as in any editor) and stays one.
    void untouched_lines_keep_their_bytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        const QString file = load_bytes(bytes);
        QCOMPARE(editor(0)->toPlainText(), shown);
        QCOMPARE(editor(0)->document()->blockCount(), shown.count(QLatin1Char('\n')) + 1);

        type_and_take_back();
        QCOMPARE(title(0), QStringLiteral("*script.txt"));
        tool(QStringLiteral("save_file"));
        QVERIFY(dialogs->boxes().isEmpty());
        QCOMPARE(title(0), QStringLiteral("script.txt"));
        QCOMPARE(read_file(file), bytes);

        // So does a character typed in the middle and taken out again.
        QTextCursor cursor(editor(0)->document());
        cursor.setPosition(1);
        cursor.insertText(QStringLiteral("y"));
        cursor.deletePreviousChar();
        tool(QStringLiteral("save_file"));
        QCOMPARE(read_file(file), bytes);
    }

    void edited_lines_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");  // the editor's text after the edit
        QTest::addColumn<QByteArray>("saved");
        QTest::newRow("edited line keeps its end")
            << QByteArray("a\r\nb\nc\r\n") << QStringLiteral("a\nbb\nc\n") << QByteArray("a\r\nbb\nc\r\n");
        QTest::newRow("new line takes the most used end")
            << QByteArray("a\nb\r\nc\r\n") << QStringLiteral("a\nnew\nb\nc\n") << QByteArray("a\nnew\r\nb\r\nc\r\n");
        QTest::newRow("most used end, the first of equal counts")
            << QByteArray("a\rb\nc\rd\n") << QStringLiteral("a\nb\nc\nd\nnew\n") << QByteArray("a\rb\nc\rd\nnew\r");
        QTest::newRow("no end in the file: LF") << QByteArray("a") << QStringLiteral("a\nb") << QByteArray("a\nb");
        QTest::newRow("line split: the second part keeps the end")
            << QByteArray("a\r\nbc\nd\r\n") << QStringLiteral("a\nb\nc\nd\n") << QByteArray("a\r\nb\r\nc\nd\r\n");
        QTest::newRow("lines joined: the second one's end")
            << QByteArray("a\rb\nc\n") << QStringLiteral("ab\nc\n") << QByteArray("ab\nc\n");
        QTest::newRow("line removed") << QByteArray("a\rb\r\nc\n") << QStringLiteral("a\nc\n") << QByteArray("a\rc\n");
        QTest::newRow("last end removed") << QByteArray("a\r\nb\r\n") << QStringLiteral("a\nb") << QByteArray("a\r\nb");
        QTest::newRow("line after the last")
            << QByteArray("a\rb") << QStringLiteral("a\nb\nc") << QByteArray("a\rb\rc");
        QTest::newRow("edits far apart keep the lines between")
            << QByteArray("a\r\nb\nc\r\nd\ne\r\n") << QStringLiteral("A\nb\nc\nd\nE\n")
            << QByteArray("A\r\nb\nc\r\nd\nE\r\n");
        QTest::newRow("repeated lines") << QByteArray("x\ny\r\nx\ry\n") << QStringLiteral("x\ny\nz\nx\ny\n")
                                        << QByteArray("x\ny\r\nz\nx\ry\n");
        // A lone CR and an LF after it would read back as one line end: the
        // CR becomes CR LF.
        QTest::newRow("empty line after a CR, the line between removed")
            << QByteArray("x\ry\r\n\nz") << QStringLiteral("x\n\nz") << QByteArray("x\r\n\nz");
        QTest::newRow("line emptied after a CR")
            << QByteArray("a\rb\nc") << QStringLiteral("a\n\nc") << QByteArray("a\r\n\nc");
        QTest::newRow("new empty line after a CR")
            << QByteArray("a\rb\nc\n") << QStringLiteral("a\n\nb\nc\n") << QByteArray("a\r\n\nb\nc\n");
        QTest::newRow("cut pair kept beside an edited line")
            << QByteArray("// caf\xE9\r\nprint_a\n") << QStringLiteral("// caf\uFFFD\nprint_b\n")
            << QByteArray("// caf\xE9\r\nprint_b\n");
        const QByteArray separated("\xC3\xA9\xE2\x80\xA9");  // U+00E9 U+2029
        QTest::newRow("UTF-8 paragraph separator kept beside an edited line")
            << separated + "a\nb\n"
            << QStringLiteral("\u00E9\na\nbb\n") << separated + "a\nbb\n";
    }

    // An edited line keeps its end, a new one takes the file's most used
    // end; the lines that stayed keep their bytes, also at the next save.
    void edited_lines()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(QByteArray, saved);
        const QString file = load_bytes(bytes);
        replace_text(text);
        QCOMPARE(editor(0)->toPlainText(), text);
        tool(QStringLiteral("save_file"));
        QVERIFY(dialogs->boxes().isEmpty());
        QCOMPARE(read_file(file), saved);

        type_and_take_back();
        tool(QStringLiteral("save_file"));
        QCOMPARE(read_file(file), saved);
    }

    // More changed lines than the line search looks for: the lines are then
    // paired from the end of the changed stretch; with every other line of
    // a long file edited, each line still keeps its own end.
    void many_edits_keep_the_line_ends()
    {
        const QByteArray ends[] = {"\r\n", "\n", "\r"};
        QByteArray bytes;
        QByteArray saved;
        QString text;
        for (int i = 0; i < 3000; ++i) {
            const QByteArray line = "print_" + QByteArray::number(i);
            const QByteArray edited = i % 2 == 0 ? line + "x" : line;
            bytes += line + ends[i % 3];
            saved += edited + ends[i % 3];
            text += QString::fromLatin1(edited) + QLatin1Char('\n');
        }
        const QString file = load_bytes(bytes);
        replace_text(text);
        tool(QStringLiteral("save_file"));
        QVERIFY(dialogs->boxes().isEmpty());
        QCOMPARE(read_file(file), saved);
    }

    void a_large_paste_keeps_the_lines_around_it_data()
    {
        QTest::addColumn<QByteArray>("unreadable");  // put at the end of line 100
        QTest::newRow("readable lines") << QByteArray();
        QTest::newRow("an unreadable byte in an untouched line") << QByteArray("\xE9");
    }

    // 200 lines whose ends alternate CR LF and LF; line 1 edited and 1,100
    // lines pasted after line 150: every other line keeps its bytes and
    // its end, the pasted lines take the file's first most used end.
    void a_large_paste_keeps_the_lines_around_it()
    {
        QFETCH(QByteArray, unreadable);
        QList<QByteArray> lines;
        for (int i = 0; i < 200; ++i)
            lines << "print_" + QByteArray::number(i) + (i == 99 ? unreadable : QByteArray())
                         + (i % 2 == 0 ? "\r\n" : "\n");
        const QString file = load_bytes(lines.join());
        CQvTextEdit *edit = editor(0);

        QTextCursor cursor(edit->document()->findBlockByNumber(0));
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.insertText(QStringLiteral("print_first"));
        QString pasted;
        QByteArray pasted_bytes;
        for (int i = 0; i < 1100; ++i) {
            pasted += QStringLiteral("print_pasted_%1\n").arg(i);
            pasted_bytes += "print_pasted_" + QByteArray::number(i) + "\r\n";
        }
        edit->setTextCursor(QTextCursor(edit->document()->findBlockByNumber(150)));
        QGuiApplication::clipboard()->setText(pasted);
        edit->paste();
        tool(QStringLiteral("save_file"));
        QVERIFY(dialogs->boxes().isEmpty());
        QCOMPARE(read_file(file), "print_first\r\n" + lines.mid(1, 149).join() + pasted_bytes + lines.mid(150).join());
    }

    // Edits scattered over a file of 6,000 lines, far more changed lines
    // than the search for equal lines once took: lines inserted, removed
    // and edited, each beside untouched lines. Every untouched line keeps
    // its bytes and its end, an edited line its end; new lines take the
    // file's most used end.
    void scattered_edits_keep_the_untouched_lines()
    {
        const QByteArray ends[] = {"\r\n", "\n", "\r\n", "\r"};
        QByteArray bytes;
        QByteArray saved;
        QStringList text;
        for (int i = 0; i < 6000; ++i) {
            const QByteArray line = "print_" + QByteArray::number(i);
            const QByteArray &end = ends[i % 4];
            bytes += line + end;
            switch (i % 9) {
            case 2:  // removed
                break;
            case 4:  // edited
                saved += line + "x" + end;
                text << QString::fromLatin1(line + "x");
                break;
            case 7:  // a new line before it
                saved += "print_new_" + QByteArray::number(i) + "\r\n" + line + end;
                text << QStringLiteral("print_new_%1").arg(i) << QString::fromLatin1(line);
                break;
            default:
                saved += line + end;
                text << QString::fromLatin1(line);
            }
        }
        const QString file = load_bytes(bytes);
        replace_text(text.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        tool(QStringLiteral("save_file"));
        QVERIFY(dialogs->boxes().isEmpty());
        QCOMPARE(read_file(file), saved);
    }

    void a_large_move_keeps_every_line_data()
    {
        QTest::addColumn<QByteArray>("comment");  // in every seventh line
        QTest::addColumn<QByteArray>("mark");     // before the first line
        QTest::newRow("CR LF and LF mixed") << QByteArray() << QByteArray();
        QTest::newRow("unreadable bytes in lines moved and not") << QByteArray(" // caf\xE9") << QByteArray();
        QTest::newRow("UTF-8 with its byte-order mark") << QByteArray(" // caf\xC3\xA9") << QByteArray("\xEF\xBB\xBF");
    }

    // 9,000 lines of a script of 19,100 cut and pasted at its end: every
    // line, moved or not, keeps its bytes and its end.
    void a_large_move_keeps_every_line()
    {
        QFETCH(QByteArray, comment);
        QFETCH(QByteArray, mark);
        QList<QByteArray> lines;
        for (int i = 0; i < 19100; ++i) {
            QByteArray line = i % 5 == 4 ? QByteArray("delay_10") : "write_regs_0x" + QByteArray::number(i, 16);
            if (i % 7 == 3)
                line += comment;
            lines << line + (i % 3 == 0 ? "\r\n" : "\n");
        }
        const QString file = load_bytes(mark + lines.join());
        CQvTextEdit *edit = editor(0);
        QTextCursor cursor(edit->document()->findBlockByNumber(5000));
        cursor.setPosition(edit->document()->findBlockByNumber(14000).position(), QTextCursor::KeepAnchor);
        edit->setTextCursor(cursor);
        edit->cut();
        edit->moveCursor(QTextCursor::End);
        edit->paste();
        QCOMPARE(edit->document()->blockCount(), 19101);
        tool(QStringLiteral("save_file"));
        QVERIFY2(dialogs->boxes().isEmpty(), qPrintable(dialogs->boxes().join(QLatin1Char('\n'))));
        QCOMPARE(read_file(file),
                 mark + lines.mid(0, 5000).join() + lines.mid(14000).join() + lines.mid(5000, 9000).join());
    }

    // Bytes the encoding cannot read are never dropped: an edit of their
    // line is refused like a character the encoding lacks.
    void an_edited_line_with_unreadable_bytes_is_refused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("GBK pair cut at the end") << QByteArray("print_a\n// caf\xE9");
        QTest::newRow("GBK pair cut before a line feed") << QByteArray("print_a\n// caf\xE9\nprint_b");
    }

    void an_edited_line_with_unreadable_bytes_is_refused()
    {
        QFETCH(QByteArray, bytes);
        const QString file = load_bytes(bytes);
        QTextCursor cursor = editor(0)->document()->find(QStringLiteral("caf"));
        QVERIFY(!cursor.isNull());
        cursor.insertText(QStringLiteral("CAF"));
        tool(QStringLiteral("save_file"));
        QCOMPARE(dialogs->boxes(), QStringList{gbk_refusal(file)});
        QCOMPARE(read_file(file), bytes);
        QCOMPARE(title(0), QStringLiteral("*script.txt"));
    }

    // A character the file's encoding lacks is not written as "?": the save
    // is refused and the file and the mark stay.
    void characters_the_encoding_lacks_are_refused()
    {
        const QByteArray bytes =
            QTextCodec::codecForName("GBK")->fromUnicode(QStringLiteral("// \u6CE8\u91CA\nprint_a"));
        const QString file = path(QStringLiteral("gbk.txt"));
        QVERIFY(write_file(file, bytes));
        load(file);
        type(QStringLiteral("\nprint_\U0001F600"));
        tool(QStringLiteral("save_file"));
        QCOMPARE(dialogs->boxes(), QStringList{gbk_refusal(file)});
        QCOMPARE(read_file(file), bytes);
        QCOMPARE(title(0), QStringLiteral("*gbk.txt"));

        // A UTF-8 file takes it.
        const QString other = path(QStringLiteral("utf8.txt"));
        QVERIFY(write_file(other, "// \xC3\xA9\n"));
        load(other);
        type(QStringLiteral("print_\U0001F600"));
        tool(QStringLiteral("save_file"));
        QCOMPARE(read_file(other), QByteArray("// \xC3\xA9\nprint_\xF0\x9F\x98\x80"));
        QCOMPARE(title(1), QStringLiteral("utf8.txt"));
    }

    void a_saved_script_reads_back_as_its_text_data()
    {
        QTest::addColumn<QByteArray>("bytes");  // the file loaded; none: a new script
        QTest::addColumn<QString>("text");      // the script saved
        QTest::addColumn<QByteArray>("saved");

        QTextCodec *gbk = QTextCodec::codecForName("GBK");
        const QByteArray mark("\xEF\xBB\xBF");
        const QString special = QStringLiteral("// \u4E13\u4E1A");  // GBK d7 a8 d2 b5: UTF-8 too
        const QString one = QStringLiteral("print_a // \u4E00");      // GBK d2 bb: UTF-8 too
        const QString chinese = QStringLiteral("// \u4E2D\u6587");    // GBK d6 d0 ce c4: not UTF-8
        QTest::newRow("new, GBK that reads as UTF-8") << QByteArray() << special << mark + special.toUtf8();
        QTest::newRow("new, one such character") << QByteArray() << one << mark + one.toUtf8();
        QTest::newRow("new, GBK") << QByteArray() << chinese << gbk->fromUnicode(chinese);
        QTest::newRow("new, both in one file")
            << QByteArray() << chinese + QLatin1Char('\n') + special
            << gbk->fromUnicode(chinese + QLatin1Char('\n') + special);
        QTest::newRow("new, ASCII") << QByteArray() << QStringLiteral("print_a") << QByteArray("print_a");
        QTest::newRow("new, a character GBK lacks")
            << QByteArray() << QStringLiteral("print_\U0001F600") << mark + QByteArray("print_\xF0\x9F\x98\x80");
        QTest::newRow("new, a byte-order mark typed first")
            << QByteArray() << QStringLiteral("\uFEFFprint_a") << mark + mark + "print_a";
        QTest::newRow("GBK file that stays GBK")
            << gbk->fromUnicode(chinese + QStringLiteral("\r\nprint_a\r\n"))
            << chinese + QStringLiteral("\nprint_a\n") + special
            << gbk->fromUnicode(chinese + QStringLiteral("\r\nprint_a\r\n") + special);
        QTest::newRow("GBK file edited into UTF-8")
            << gbk->fromUnicode(chinese + QStringLiteral("\r\nprint_a\n")) << special + QStringLiteral("\nprint_a\n")
            << mark + (special + QStringLiteral("\r\nprint_a\n")).toUtf8();
        QTest::newRow("UTF-8 file, a byte-order mark typed first")
            << QByteArray("// \xC3\xA9\n") << QStringLiteral("\uFEFF// \u00E9\n")
            << mark + mark + "// \xC3\xA9\n";
    }

    // What a save writes is read back by a load as the text that was saved.
    // A file keeps its encoding while its bytes read back so; GBK bytes
    // that would read as UTF-8 are written as UTF-8 with a byte-order mark.
    void a_saved_script_reads_back_as_its_text()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(QByteArray, saved);
        QString file;
        if (bytes.isNull()) {
            tool(QStringLiteral("new_file"));
            replace_text(text);
            file = save_as(QStringLiteral("script.txt"));
        } else {
            file = load_bytes(bytes);
            replace_text(text);
            tool(QStringLiteral("save_file"));
        }
        QVERIFY(dialogs->boxes().isEmpty());
        QCOMPARE(read_file(file), saved);
        QCOMPARE(title(0), QStringLiteral("script.txt"));

        // Loaded in a second page, the file shows the text.
        CQvQuickSetting other(nullptr, comm, 42, 10);
        dialogs->answers << file;
        other.tool_button(QStringLiteral("load_file"))->click();
        QCOMPARE(other.script_files().size(), 1);
        QCOMPARE(other.script_files().first()->editor->document()->toRawText(),
                 QString(text).replace(QLatin1Char('\n'), QChar::ParagraphSeparator));

        // The next save writes the same bytes.
        type_and_take_back();
        tool(QStringLiteral("save_file"));
        QCOMPARE(read_file(file), saved);
    }

    void loading_an_open_file_selects_its_tab()
    {
        const QString file = path(QStringLiteral("open.txt"));
        QVERIFY(write_file(file, "print_a"));
        load(file);
        type(QStringLiteral("\nprint_b"));
        tool(QStringLiteral("new_file"));
        QCOMPARE(tabs()->currentIndex(), 1);
        load(file);
        QCOMPARE(tabs()->count(), 2);
        QCOMPARE(tabs()->currentIndex(), 0);
        QCOMPARE(editor(0)->toPlainText(), QStringLiteral("print_a\nprint_b"));
        QCOMPARE(title(0), QStringLiteral("*open.txt"));
    }

    void a_file_has_one_tab_under_any_path_data()
    {
        QTest::addColumn<QString>("kind");  // of the second path of the file
        QTest::newRow("another spelling") << QStringLiteral("spelling");
        QTest::newRow("a symbolic link") << QStringLiteral("symbolic");
        QTest::newRow("a hard link") << QStringLiteral("hard");
    }

    // A file loaded through another path of it selects the tab it is open
    // in, with the edits there.
    void a_file_has_one_tab_under_any_path()
    {
        QFETCH(QString, kind);
        QVERIFY(QDir(folder->path()).mkdir(QStringLiteral("sub")));
        const QString file = path(QStringLiteral("sub/open.txt"));
        QVERIFY(write_file(file, "print_a"));
        QString other = path(QStringLiteral("sub/../sub/./open.txt"));
        if (kind == QLatin1String("symbolic")) {
            other = path(QStringLiteral("link.txt"));
            QVERIFY(QFile::link(file, other));
        } else if (kind == QLatin1String("hard")) {
            other = path(QStringLiteral("hard.txt"));
            QCOMPARE(::link(QFile::encodeName(file).constData(), QFile::encodeName(other).constData()), 0);
        }
        load(file);
        type(QStringLiteral("\nprint_b"));
        tool(QStringLiteral("new_file"));
        load(other);
        QCOMPARE(tabs()->count(), 2);
        QCOMPARE(tabs()->currentIndex(), 0);
        QCOMPARE(editor(0)->toPlainText(), QStringLiteral("print_a\nprint_b"));
        QVERIFY(dialogs->boxes().isEmpty());
    }

    void a_file_moved_on_disk_keeps_its_tab_data()
    {
        QTest::addColumn<bool>("saved");  // the tab's file as saved from it, else as loaded
        QTest::addColumn<QString>("moved_to");
        QTest::newRow("loaded, renamed") << false << QStringLiteral("renamed.txt");
        QTest::newRow("loaded, moved to another folder") << false << QStringLiteral("sub/open.txt");
        QTest::newRow("saved, renamed") << true << QStringLiteral("renamed.txt");
    }

    // The file of a tab with changes not saved is renamed or moved on disk,
    // then loaded under its new name: its tab comes to the front with the
    // changes, under the new name, and a save writes the file there; the
    // old name is not made anew.
    void a_file_moved_on_disk_keeps_its_tab()
    {
        QFETCH(bool, saved);
        QFETCH(QString, moved_to);
        QVERIFY(QDir(folder->path()).mkdir(QStringLiteral("sub")));
        const QString file = path(QStringLiteral("open.txt"));
        const QString moved = path(moved_to);
        if (saved) {
            tool(QStringLiteral("new_file"));
            replace_text(QStringLiteral("print_a"));
            dialogs->answers << file;
            tool(QStringLiteral("save_file"));
            QCOMPARE(read_file(file), QByteArray("print_a"));
        } else {
            QVERIFY(write_file(file, "print_a"));
            load(file);
        }
        type(QStringLiteral("\nprint_b"));
        QVERIFY(QFile::rename(file, moved));
        tool(QStringLiteral("new_file"));
        load(moved);
        QCOMPARE(tabs()->count(), 2);
        QCOMPARE(tabs()->currentIndex(), 0);
        QCOMPARE(editor(0)->toPlainText(), QStringLiteral("print_a\nprint_b"));
        QCOMPARE(title(0), QStringLiteral("*") + QFileInfo(moved).fileName());
        tool(QStringLiteral("save_file"));
        QCOMPARE(read_file(moved), QByteArray("print_a\nprint_b"));
        QVERIFY(!QFileInfo::exists(file));
        QCOMPARE(title(0), QFileInfo(moved).fileName());
        QVERIFY(dialogs->boxes().isEmpty());
    }

    void a_new_file_in_the_place_of_a_gone_one_has_its_own_tab_data()
    {
        QTest::addColumn<bool>("renamed_over");  // the tab's file replaced by a copy, else deleted
        QTest::newRow("the tab's file deleted") << false;
        QTest::newRow("the tab's file replaced by a copy") << true;
    }

    // The file of a tab goes (deleted, or replaced by a copy as other
    // editors save), and a new file is made that the file system gives the
    // number of the gone file (as it does at once on most disks). Loading
    // the new file shows it in a tab of its own: the tab of the gone file
    // keeps its name and its text, and a save of it writes no other file.
    void a_new_file_in_the_place_of_a_gone_one_has_its_own_tab()
    {
        QFETCH(bool, renamed_over);
        const QString gone = path(QStringLiteral("gone.txt"));
        const QString fresh = path(QStringLiteral("fresh.txt"));
        QVERIFY(write_file(gone, "print_gone"));
        load(gone);
        type(QStringLiteral("\nprint_edit"));
        struct stat was
        {
        };
        QCOMPARE(::stat(QFile::encodeName(gone).constData(), &was), 0);
        // A new file is born later than the gone one, on a clock that
        // moves in steps: the step is waited for.
        const auto born_after = [&was] {
            timespec now{};
            ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
            return now.tv_sec > was.st_ctim.tv_sec
                   || (now.tv_sec == was.st_ctim.tv_sec && now.tv_nsec > was.st_ctim.tv_nsec);
        };
        QVERIFY(QTest::qWaitFor(born_after, k_wait_ms));
        if (renamed_over) {
            const QString copy = path(QStringLiteral("gone.txt.new"));
            QVERIFY(write_file(copy, "print_copy"));
            QVERIFY(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(gone).constData()) == 0);
        } else {
            QVERIFY(QFile::remove(gone));
        }
        QVERIFY(write_file(fresh, "print_fresh"));
        struct stat now
        {
        };
        QCOMPARE(::stat(QFile::encodeName(fresh).constData(), &now), 0);
        if (now.st_dev != was.st_dev || now.st_ino != was.st_ino)
            QSKIP("this file system gave the new file a number of its own");

        load(fresh);
        QCOMPARE(tabs()->count(), 2);
        QCOMPARE(tabs()->currentIndex(), 1);
        QCOMPARE(editor(1)->toPlainText(), QStringLiteral("print_fresh"));
        QCOMPARE(title(1), QStringLiteral("fresh.txt"));
        QCOMPARE(title(0), QStringLiteral("*gone.txt"));
        QCOMPARE(editor(0)->toPlainText(), QStringLiteral("print_gone\nprint_edit"));
        tabs()->setCurrentIndex(0);
        tool(QStringLiteral("save_file"));
        QCOMPARE(read_file(fresh), QByteArray("print_fresh"));
        QCOMPARE(read_file(gone), QByteArray("print_gone\nprint_edit"));
        QVERIFY(dialogs->boxes().isEmpty());
    }

    void saving_onto_an_open_file_keeps_one_tab_data()
    {
        QTest::addColumn<bool>("edited");  // the file's tab holds changes not saved
        QTest::addColumn<int>("answer");   // to the question then
        QTest::newRow("the file's tab as loaded") << false << 0;
        QTest::newRow("changes not saved, replaced") << true << int(QMessageBox::Yes);
        QTest::newRow("changes not saved, kept") << true << int(QMessageBox::No);
    }

    // A new script saved under the name of a file open in another tab (here
    // spelled another way) replaces the file, and that tab goes: a load
    // then finds the script as saved, and Run runs it. Changes not saved in
    // that tab go only when the engineer says so; No writes nothing.
    void saving_onto_an_open_file_keeps_one_tab()
    {
        QFETCH(bool, edited);
        QFETCH(int, answer);
        const QString file = path(QStringLiteral("open.txt"));
        QVERIFY(write_file(file, "print_old\n"));
        load(file);
        if (edited)
            type(QStringLiteral("print_edit"));
        tool(QStringLiteral("new_file"));
        replace_text(QStringLiteral("print_new"));
        dialogs->answers << path(QStringLiteral("./open.txt"));
        if (edited)
            dialogs->answers << answer;
        tool(QStringLiteral("save_file"));
        const QStringList asked =
            edited ? QStringList{QStringLiteral("Save|%1 is open in another tab with changes not saved. Replace it "
                                                "with this script?")
                                     .arg(QFileInfo(path(QStringLiteral("./open.txt"))).absoluteFilePath())}
                   : QStringList();
        QCOMPARE(dialogs->boxes(), asked);
        if (answer == int(QMessageBox::No)) {
            QCOMPARE(read_file(file), QByteArray("print_old\n"));
            QCOMPARE(tabs()->count(), 2);
            QCOMPARE(title(0), QStringLiteral("*open.txt"));
            QCOMPARE(title(1), QStringLiteral("*new file"));
            return;
        }
        QCOMPARE(read_file(file), QByteArray("print_new"));
        QCOMPARE(tabs()->count(), 1);
        QCOMPARE(title(0), QStringLiteral("open.txt"));
        load(file);
        QCOMPARE(tabs()->count(), 1);
        QCOMPARE(editor(0)->toPlainText(), QStringLiteral("print_new"));
        QCOMPARE(title(0), QStringLiteral("open.txt"));
    }

    void a_file_that_is_no_file_opens_no_tab_data()
    {
        QTest::addColumn<bool>("through_a_link");
        QTest::newRow("a pipe nobody writes") << false;
        QTest::newRow("a link to a pipe nobody writes") << true;
    }

    // A pipe chosen to be loaded opens no tab and is said as a file that
    // cannot be read: the load does not wait for something to write it. A
    // load that waits is let go by a writer once the bound is out, and then
    // opens a tab.
    void a_file_that_is_no_file_opens_no_tab()
    {
        QFETCH(bool, through_a_link);
        const QString pipe = path(QStringLiteral("pipe.txt"));
        CQvIdlePipe idle(pipe, k_wait_ms);
        QVERIFY(idle.made());
        const QString chosen = through_a_link ? path(QStringLiteral("link.txt")) : pipe;
        if (through_a_link)
            QVERIFY(QFile::link(pipe, chosen));
        load(chosen);
        idle.done();
        QCOMPARE(tabs()->count(), 0);
        QCOMPARE(dialogs->boxes(), QStringList{QStringLiteral("Error|Open the file %1 error").arg(chosen)});
    }

    // A file that cannot be read opens no tab.
    void unreadable_file_opens_no_tab()
    {
        const QString file = path(QStringLiteral("missing.txt"));
        load(file);
        QCOMPARE(tabs()->count(), 0);
        QCOMPARE(dialogs->boxes(), QStringList{QStringLiteral("Error|Open the file %1 error").arg(file)});
        QCOMPARE(dialogs->asked.last().kind, CQvDialogSeam::EKind::Critical);
    }

    // A script that cannot be written keeps its mark and its tab.
    void unwritable_file_keeps_the_tab()
    {
        const QString file = path(QStringLiteral("no/such/folder/a.txt"));
        tool(QStringLiteral("new_file"));
        type(QStringLiteral("\nprint_a"));
        dialogs->answers << file;
        tool(QStringLiteral("save_file"));
        QCOMPARE(dialogs->boxes(),
                 QStringList{QStringLiteral("Error|An error was encountered while writing to %1").arg(file)});
        QCOMPARE(title(0), QStringLiteral("*new file"));
        QCOMPARE(page->script_files().at(0)->path, QStringLiteral("new file"));

        dialogs->asked.clear();
        dialogs->answers << int(QMessageBox::Yes) << file;
        emit tabs()->tabCloseRequested(0);
        QCOMPARE(tabs()->count(), 1);
        QCOMPARE(dialogs->boxes().size(), 2);
        QCOMPARE(title(0), QStringLiteral("*new file"));
    }

    void a_full_disk_keeps_the_file_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("room");  // bytes a file may hold
        // Under the save file's buffer the bytes are held back until the
        // commit, where a short write went unnoticed.
        QTest::newRow("a few lines") << 3 << 40;
        QTest::newRow("many thousand lines") << 2000 << 4096;
    }

    // A disk that fills while a script is written: the save is refused, the
    // file keeps what it held and the tab its mark; once there is room the
    // next save writes the script.
    void a_full_disk_keeps_the_file()
    {
        QFETCH(int, lines);
        QFETCH(int, room);
        const QByteArray bytes("print_a\r\nprint_b\n");
        const QString file = load_bytes(bytes);
        QStringList more;
        for (int i = 0; i < lines; ++i)
            more << QStringLiteral("write_regs_0x%1_1_0x5A").arg(i % 256, 0, 16);
        type(more.join(QLatin1Char('\n')));
        {
            CQvFileSizeLimit disk{rlim_t(room)};
            QVERIFY(disk.ok());
            tool(QStringLiteral("save_file"));
        }
        // The file was reached: the box says why its bytes did not fit.
        QCOMPARE(dialogs->boxes(),
                 QStringList{QStringLiteral("Error|Cannot write %1: %2.").arg(file, qt_error_string(EFBIG))});
        QCOMPARE(read_file(file), bytes);
        QCOMPARE(title(0), QStringLiteral("*script.txt"));
        QCOMPARE(QDir(folder->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("script.txt")});

        tool(QStringLiteral("save_file"));
        QCOMPARE(read_file(file), bytes + more.join(QStringLiteral("\r\n")).toLatin1());
        QCOMPARE(title(0), QStringLiteral("script.txt"));
    }

    void closing_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<QVariantList>("answers");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("written");

        QTest::newRow("unmodified") << false << QVariantList{} << true << false;
        QTest::newRow("cancel") << true << QVariantList{int(QMessageBox::Cancel)} << false << false;
        QTest::newRow("no") << true << QVariantList{int(QMessageBox::No)} << true << false;
        QTest::newRow("yes, path cancelled")
            << true << QVariantList{int(QMessageBox::Yes), QString()} << false << false;
        QTest::newRow("yes, path chosen")
            << true << QVariantList{int(QMessageBox::Yes), QStringLiteral("@")} << true << true;
    }

    void closing()
    {
        QFETCH(bool, modified);
        QFETCH(QVariantList, answers);
        QFETCH(bool, closed);
        QFETCH(bool, written);

        const QString file = path(QStringLiteral("closed.txt"));
        tool(QStringLiteral("new_file"));
        tool(QStringLiteral("new_file"));
        tabs()->setCurrentIndex(0);
        if (modified)
            type(QStringLiteral("\nprint_z"));
        for (const QVariant &answer : answers)
            dialogs->answers << (answer == QStringLiteral("@") ? QVariant(file) : answer);
        emit tabs()->tabCloseRequested(0);

        QCOMPARE(tabs()->count(), closed ? 1 : 2);
        QCOMPARE(page->script_files().size(), closed ? 1 : 2);
        QCOMPARE(QFile::exists(file), written);
        if (modified) {
            QCOMPARE(dialogs->asked.first().kind, CQvDialogSeam::EKind::Question);
            QCOMPARE(dialogs->asked.first().title, QStringLiteral("Save"));
            QCOMPARE(dialogs->asked.first().text, QStringLiteral("Save file \"new file\" ?"));
        } else {
            QVERIFY(dialogs->asked.isEmpty());
        }
        if (written)
            QVERIFY(read_file(file).endsWith("print_z"));
    }

    void cursor_position()
    {
        tool(QStringLiteral("new_file"));
        QTextCursor cursor = editor(0)->textCursor();
        cursor.movePosition(QTextCursor::Start);
        cursor.movePosition(QTextCursor::NextBlock, QTextCursor::MoveAnchor, 2);
        editor(0)->setTextCursor(cursor);
        QCOMPARE(page->label(QStringLiteral("line_num"))->text(), QStringLiteral("Line: 3"));
        QCOMPARE(page->label(QStringLiteral("col_num"))->text(), QStringLiteral("Col: 1"));
        cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 4);
        editor(0)->setTextCursor(cursor);
        QCOMPARE(page->label(QStringLiteral("col_num"))->text(), QStringLiteral("Col: 5"));
    }

    // Only "//" to the end of the line is green.
    void comments_are_green()
    {
        tool(QStringLiteral("new_file"));
        editor(0)->setPlainText(QStringLiteral("read_regs_0x10_1 // first\nprint_a/b\n// whole line"));
        QTextDocument *document = editor(0)->document();
        QCOMPARE(green_ranges(0), (QList<QPair<int, int>>{{17, 8}}));
        QCOMPARE(green_ranges(1), (QList<QPair<int, int>>{}));
        QCOMPARE(green_ranges(2), (QList<QPair<int, int>>{{0, 13}}));
        QCOMPARE(document->findBlockByNumber(0).layout()->formats().size(), 1);
    }

    void a_line_break_is_a_line_everywhere_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Shift+Return") << QStringLiteral("Shift+Return");
        QTest::newRow("Shift+Enter") << QStringLiteral("Shift+Enter");
        QTest::newRow("pasted line separator") << QStringLiteral("paste");
        QTest::newRow("line separator from an input method") << QStringLiteral("input method");
    }

    // A line break that is not a new paragraph (Shift+Return, or a line
    // separator pasted) starts a line like Return: what shows as a line is
    // highlighted, saved and run as one.
    void a_line_break_is_a_line_everywhere()
    {
        QFETCH(QString, how);
        link(true);
        board->set_register_value(1, 0x10, 0x77);
        set_script(QStringLiteral("// old value"));
        CQvTextEdit *edit = editor(0);
        QTextCursor cursor = edit->textCursor();
        cursor.movePosition(QTextCursor::End);
        edit->setTextCursor(cursor);
        const QString write = QStringLiteral("write_regs_0x10_1_0xFF");
        if (how == QLatin1String("paste")) {
            QGuiApplication::clipboard()->setText(QChar(QChar::LineSeparator) + write);
            edit->paste();
        } else if (how == QLatin1String("input method")) {
            QInputMethodEvent input;
            input.setCommitString(QChar(QChar::LineSeparator) + write);
            QCoreApplication::sendEvent(edit, &input);
        } else {
            QTest::keyClick(edit, how == QLatin1String("Shift+Return") ? Qt::Key_Return : Qt::Key_Enter,
                            Qt::ShiftModifier);
            QTest::keyClicks(edit, write);
        }
        QCOMPARE(edit->document()->blockCount(), 2);
        QCOMPARE(green_ranges(0), (QList<QPair<int, int>>{{0, 12}}));
        QCOMPARE(green_ranges(1), (QList<QPair<int, int>>{}));
        QCOMPARE(page->label(QStringLiteral("line_num"))->text(), QStringLiteral("Line: 2"));

        const QString file = save_as(QStringLiteral("break.txt"));
        QVERIFY(dialogs->boxes().isEmpty());
        QCOMPARE(read_file(file), QByteArray("// old value\nwrite_regs_0x10_1_0xFF"));

        tool(QStringLiteral("run_file"));
        QTRY_VERIFY_WITH_TIMEOUT(!page->interpreter()->is_running(), k_wait_ms);
        QCOMPARE(board->register_value(1, 0x10), 0xFFu);
        QVERIFY(dialogs->boxes().isEmpty());

        // Undo takes the break back whole: no line separator comes back.
        for (int i = 0; i < 10 && edit->document()->isUndoAvailable(); ++i)
            edit->undo();
        QVERIFY(!edit->document()->isUndoAvailable());
        QCOMPARE(edit->document()->toRawText(), QStringLiteral("// old value"));
    }

    // Run takes the text as it is saved: a no-break space is not the blank
    // that the end of a statement may have.
    void run_takes_the_text_as_saved()
    {
        link(true);
        board->set_register_value(1, 0x10, 0x77);
        set_script(QStringLiteral("write_regs_0x10_1_0xFF\u00A0"));
        tool(QStringLiteral("run_file"));
        QCOMPARE(dialogs->boxes().size(), 1);
        QVERIFY(dialogs->boxes().first().startsWith(QStringLiteral("Error|")));
        QVERIFY(!page->interpreter()->is_running());
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        QCOMPARE(board->register_value(1, 0x10), 0x77u);
    }

    void run_refused_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::addColumn<bool>("chip");
        QTest::addColumn<bool>("tab");
        QTest::newRow("no tab") << true << true << false;
        QTest::newRow("no link") << false << true << true;
        QTest::newRow("no chip connection") << true << false << true;
    }

    void run_refused()
    {
        QFETCH(bool, linked);
        QFETCH(bool, chip);
        QFETCH(bool, tab);
        if (linked)
            link(chip);
        else
            comm->set_chip_connected(chip);
        if (tab)
            set_script(QStringLiteral("print_a"));
        tool(QStringLiteral("run_file"));
        QVERIFY(qv_drain_comm(comm));
        QVERIFY(!page->interpreter()->is_running());
        QVERIFY(page->log_view()->toPlainText().isEmpty());
        QVERIFY(dialogs->asked.isEmpty());
    }

    // Write or Read with repeat 3 on the chip's DSP data register 0x72
    // (address register 0x70, as the chip's settings name them to the
    // queue): the three accesses are one job without the address write, so
    // one whose answer is lost or late is not sent again alone (a fourth
    // word would land, or the words shown would come from the next
    // addresses); the job ends there and says so.
    void a_repeated_access_on_a_pointer_register_is_not_sent_again_alone_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("delay_ms");
        QTest::addColumn<QList<quint32>>("memory");
        QTest::addColumn<QString>("line");
        const QList<quint32> written{0x1111, 0x1111, 0x8102, 0x8103, 0x8104};
        const QList<quint32> untouched{0x8100, 0x8101, 0x8102, 0x8103, 0x8104};
        // Late: against the page's time-out of 200 ms.
        for (const int delay_ms : {-1, 1000}) {
            const char *how = delay_ms < 0 ? "lost" : "late";
            QTest::addRow("Write, %s", how) << "write_reg" << delay_ms << written << "1 Write: 0x72=0x1111";
            QTest::addRow("Read, %s", how) << "read_reg" << delay_ms << untouched << "1 Read: 0x72=0x8100";
        }
    }

    void a_repeated_access_on_a_pointer_register_is_not_sent_again_alone()
    {
        QFETCH(QString, button);
        QFETCH(int, delay_ms);
        QFETCH(QList<quint32>, memory);
        QFETCH(QString, line);
        link(true);
        for (quint32 address = 0x8100; address < 0x8105; ++address)
            board->set_dsp_word(address, quint16(address));
        board->set_dsp_port(1, 0x70, 0x72);
        comm->add_pointer_register(1, 0x72, 0x70);
        page->set_reg_data_bytes(2);
        page->line_edit(QStringLiteral("time_out"))->set_value(200);
        // The page's own Write of the address register first.
        page->line_edit(QStringLiteral("reg_addr"))->set_value(0x70);
        page->line_edit(QStringLiteral("reg_data"))->set_value(0x8100);
        page->push_button(QStringLiteral("write_reg"))->click();
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        QTRY_COMPARE_WITH_TIMEOUT(board->dsp_pointer(), 0x8100u, k_wait_ms);
        page->log_view()->clear();

        page->line_edit(QStringLiteral("reg_addr"))->set_value(0x72);
        page->line_edit(QStringLiteral("reg_data"))->set_value(0x1111);
        page->check_box(QStringLiteral("active_repeat"))->click();
        page->line_edit(QStringLiteral("repeat"))->set_value(3);
        board->fault_dsp_data_answer(2, delay_ms);
        page->push_button(button)->click();
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        QTRY_VERIFY_WITH_TIMEOUT(page->log_view()->toPlainText().contains(g_script_end_banner), k_wait_ms);
        QList<quint32> words;
        for (quint32 address = 0x8100; address < 0x8105; ++address)
            words << board->dsp_word(address);
        QCOMPARE(words, memory);
        // The first access only: the second failed, the third never went.
        const QString shown = page->log_view()->toPlainText();
        QVERIFY2(shown.contains(line) && !shown.contains(QStringLiteral("\n2 ")), qPrintable(shown));
        QVERIFY(rig->log()->records().contains(
            "2|1|Communication failed: step 2 of 3 may not be sent again without the step it depends on, which its "
            "job does not hold."));
        QVERIFY(dialogs->asked.isEmpty());
    }

    void run_and_stop()
    {
        link(true);
        board->set_register_value(1, 0x10, 0x5A);
        set_script(interpreter_help_text + QStringLiteral("\nprint_hello\nread_regs_0x10_1_0x5A\nprint_end"));
        tool(QStringLiteral("run_file"));
        QTRY_VERIFY_WITH_TIMEOUT(!page->interpreter()->is_running(), k_wait_ms);
        QCOMPARE(
            script_view_lines(*page->log_view()),
            (QStringList{QStringLiteral("Started"), QStringLiteral("hello"), QStringLiteral("Read: 0x10=0x5A (Equal)"),
                         QStringLiteral("end"), QStringLiteral("Finished")}));

        // A second Run while one runs changes nothing; Stop ends the run
        // when the running statement has ended.
        set_script(QStringLiteral("delay_300\nprint_late"));
        tool(QStringLiteral("run_file"));
        QVERIFY(page->interpreter()->is_running());
        set_script(QStringLiteral("print_other"));
        tool(QStringLiteral("run_file"));
        QVERIFY(page->interpreter()->is_running());
        QCOMPARE(page->interpreter()->statement_count(), 2);
        tool(QStringLiteral("stop_file"));
        QVERIFY(page->interpreter()->stop_flag());
        QTRY_VERIFY_WITH_TIMEOUT(!page->interpreter()->is_running(), k_wait_ms);
        const QStringList lines = script_view_lines(*page->log_view());
        QVERIFY2(!lines.contains(QStringLiteral("late")) && !lines.contains(QStringLiteral("other")),
                 qPrintable(lines.join(QLatin1Char('|'))));
        QCOMPARE(lines.count(QStringLiteral("Started")), 1);
        QVERIFY(dialogs->asked.isEmpty());
    }

    void parse_error_is_shown_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("syntax error") << QStringLiteral("print_a\n\nnot a statement")
                                      << QStringLiteral("Syntax error: line-3.");
        // The page's registers have 1-byte addresses and values.
        QTest::newRow("address wider than the page's")
            << QStringLiteral("print_a\nwrite_regs_0x1234_1_0x5")
            << QStringLiteral("Line 2, \"write_regs_0x1234_1_0x5\": the address 0x1234 does not fit in 1 byte.");
    }

    void parse_error_is_shown()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        link(true);
        board->set_register_value(1, 0x34, 0x77);
        set_script(text);
        tool(QStringLiteral("run_file"));
        QCOMPARE(dialogs->boxes(), QStringList{QStringLiteral("Error|") + error});
        QCOMPARE(dialogs->asked.first().kind, CQvDialogSeam::EKind::Critical);
        QVERIFY(!page->interpreter()->is_running());
        QVERIFY(!script_view_lines(*page->log_view()).contains(QStringLiteral("a")));
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        QCOMPARE(board->register_value(1, 0x34), 0x77u);
    }

    void highlighter_on_its_own()
    {
        QTextDocument document;
        document.documentLayout();  // a document reports changes once it has a layout
        CQvTextHighlight highlight(&document, QStringLiteral("x+"), QStringLiteral("red"));
        document.setPlainText(QStringLiteral("axxbx"));
        QList<QPair<int, int>> ranges;
        for (const QTextLayout::FormatRange &range : document.firstBlock().layout()->formats()) {
            QCOMPARE(range.format.foreground().color(), QColor(Qt::red));
            ranges << qMakePair(range.start, range.length);
        }
        QCOMPARE(ranges, (QList<QPair<int, int>>{{1, 2}, {4, 1}}));
    }
};

QTEST_MAIN(CQvScriptEditorTest)
#include "test_script_editor.moc"
