// The script editor of the quick-setting page: tabs of scripts with the
// tools new, load, save, run and stop, the cursor position, and the
// comments in green.
#include "scripts/quick_setting.h"

#include "comm/comm_operate.h"
#include "core/global_consts.h"
#include "core/path_util.h"
#include "core/regular_file.h"
#include "core/whole_file.h"
#include "scripts/interpreter.h"
#include "scripts/interpreter_help.h"
#include "scripts/quick_setting_items.h"
#include "scripts/script_codec.h"
#include "scripts/text_highlight.h"
#include "widgets/dialog_seam.h"
#include "widgets/tab.h"
#include "widgets/text_edit.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QTextCodec>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

#include <memory>

namespace {

const QString k_file_filter = QStringLiteral("Txt file(*.txt)");
const QString k_comment_pattern = QStringLiteral("\\/\\/[^\n]*");
const QString k_comment_colour = QStringLiteral("Green");
const QString k_modified_mark = QStringLiteral("*");
const QString k_error_title = QStringLiteral("Error");

QString file_title(const QString &path)
{
    return path == g_script_new_file ? path : QFileInfo(path).fileName();
}

// An absolute path with every link in it resolved, as far as it exists: a
// file not written yet has its folder's.
QString resolved_path(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? info.absolutePath() : folder) + QLatin1Char('/') + info.fileName();
}

// True when a tab's path is the path, spelled another way or not (a link
// in it resolved).
bool same_path(const SQvScriptFile *file, const QString &path)
{
    if (file->path == g_script_new_file || path == g_script_new_file)
        return false;
    return file->path == path || resolved_path(file->path) == resolved_path(path);
}

// The editor's text as it was loaded or typed, lines joined by line feeds:
// the one text that is shown, saved and run. Unlike toPlainText it keeps
// no-break spaces as they are.
QString script_text(const QTextEdit *editor)
{
    return CQvTextEdit::shown_text(editor->document());
}

// A line break within a paragraph shows as a new line: it becomes one, so
// that every line the editor shows is a line of the script, highlighted,
// counted, saved and run as one. Shift+Return is taken as Return (see
// eventFilter); a line separator that comes in otherwise (pasted, dropped,
// from an input method) is made a paragraph break in the same edit block,
// so that one undo takes back both. A separator that an undo brings back
// (the redo steps tell) stays: making it a break again would leave the
// undo nothing to take back. Save and Run take it as a line end all the
// same.
void break_lines_at_separators(QTextEdit *editor)
{
    QTextDocument *document = editor->document();
    struct SState
    {
        int from = -1;  // the text added by the last change
        int to = -1;
        bool breaking = false;
    };
    auto state = std::make_shared<SState>();
    QObject::connect(document, &QTextDocument::contentsChange, editor, [state](int at, int, int added) {
        state->from = at;
        state->to = at + added;
    });
    QObject::connect(document, &QTextDocument::contentsChanged, editor, [state, document] {
        const int from = state->from;
        const int to = state->to;
        state->from = state->to = -1;
        if (state->breaking || from < 0 || document->availableRedoSteps() > 0)
            return;
        QList<int> separators;
        for (QTextBlock block = document->findBlock(from); block.isValid() && block.position() < to;
             block = block.next()) {
            const QString text = block.text();
            for (int at = text.indexOf(QChar::LineSeparator); at >= 0; at = text.indexOf(QChar::LineSeparator, at + 1))
                separators << block.position() + at;
        }
        if (separators.isEmpty())
            return;
        state->breaking = true;
        QTextCursor cursor(document);
        cursor.joinPreviousEditBlock();
        for (const int at : qAsConst(separators)) {
            cursor.setPosition(at);
            cursor.setPosition(at + 1, QTextCursor::KeepAnchor);
            cursor.insertBlock();
        }
        cursor.endEditBlock();
        state->breaking = false;
    });
}

}  // namespace

QWidget *CQvQuickSetting::create_editor_pane()
{
    auto *pane = new QWidget;
    m_editor_layout = new QGridLayout(pane);
    m_editor_layout->setVerticalSpacing(2);

    auto *tools = new QGridLayout;
    for (int i = 0; i < quick_setting_tool_items.size(); ++i) {
        const SQvToolItem &item = quick_setting_tool_items.at(i);
        auto *button = new QToolButton;
        button->setIcon(QIcon(qv_local_path(item.icon)));
        button->setToolTip(item.tooltip);
        m_tools.insert(item.key, button);
        connect(button, &QToolButton::clicked, this, &CQvQuickSetting::tool_on_clicked);
        tools->addWidget(button, 0, i);
        tools->setColumnStretch(i + 1, 100);
    }

    auto *status = new QGridLayout;
    status->setColumnStretch(0, 98);
    status->setColumnStretch(1, 1);
    status->setColumnStretch(2, 1);
    QLabel *line = m_labels.value(QStringLiteral("line_num"));
    QLabel *column = m_labels.value(QStringLiteral("col_num"));
    status->addWidget(line, 0, 1, Qt::AlignRight);
    status->addWidget(column, 0, 2, Qt::AlignRight);

    m_editor_layout->addLayout(tools, 0, 0);
    m_editor_layout->addWidget(m_tabs, 1, 0, 98, 1);
    m_editor_layout->addLayout(status, 99, 0);
    return pane;
}

void CQvQuickSetting::tool_on_clicked(bool checked)
{
    Q_UNUSED(checked)
    const QObject *from = sender();
    if (from == m_tools.value(QStringLiteral("new_file")))
        new_file();
    else if (from == m_tools.value(QStringLiteral("load_file")))
        load_file();
    else if (from == m_tools.value(QStringLiteral("save_file")))
        save_file();
    else if (from == m_tools.value(QStringLiteral("run_file")))
        run_file();
    else if (from == m_tools.value(QStringLiteral("stop_file")))
        stop_script();
}

SQvScriptFile *CQvQuickSetting::open_script_tab(const QString &path, bool *is_new)
{
    if (SQvScriptFile *open = file_of_path(path)) {
        m_tabs->setCurrentWidget(open->editor);
        *is_new = false;
        return open;
    }

    auto *file = new SQvScriptFile;
    file->path = path;
    file->editor = new CQvTextEdit(nullptr, QString(), QString(), g_icon_clear, g_icon_save);
    file->highlighter = new CQvTextHighlight(file->editor->document(), k_comment_pattern, k_comment_colour);
    break_lines_at_separators(file->editor);
    file->editor->installEventFilter(this);
    QFont font(QStringLiteral("Courier New"), 10);
    font.setWeight(50);
    font.setFixedPitch(true);
    font.setStyleHint(QFont::Monospace);
    file->editor->setFont(font);
    file->editor->setTabStopDistance(4 * QFontMetricsF(font).horizontalAdvance(QLatin1Char(' ')));

    connect(file->editor, &QTextEdit::cursorPositionChanged, this, &CQvQuickSetting::cursor_on_changed);
    connect(file->editor, &CQvTextEdit::sig_save, this, &CQvQuickSetting::save_file);
    m_files.append(file);

    file->editor->setTextColor(QColor(QStringLiteral("Black")));
    file->editor->append(interpreter_help_text);

    m_tabs->add_pages({SQvTabPage{file->editor, file_title(path), QString()}});
    const int index = m_tabs->indexOf(file->editor);
    m_tabs->setTabToolTip(index, path);
    m_tabs->setCurrentIndex(index);
    *is_new = true;
    return file;
}

bool CQvQuickSetting::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool line_break = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                                && (key->modifiers() & Qt::ShiftModifier) != 0;
        if (line_break && file_of_editor(watched) != nullptr) {
            QKeyEvent plain(QEvent::KeyPress, key->key(), key->modifiers() & ~Qt::ShiftModifier, key->text(),
                            key->isAutoRepeat(), ushort(key->count()));
            QCoreApplication::sendEvent(watched, &plain);
            return true;
        }
    }
    return QSplitter::eventFilter(watched, event);
}

SQvScriptFile *CQvQuickSetting::file_of_editor(const QObject *editor) const
{
    for (SQvScriptFile *file : m_files) {
        if (file->editor == editor)
            return file;
    }
    return nullptr;
}

SQvScriptFile *CQvQuickSetting::file_of_path(const QString &path, const SQvScriptFile *other_than) const
{
    // First the file itself, whatever path names it (a link, a second hard
    // link, a new name after a move), as the tab read or wrote it last;
    // then the tab's own path (a file not made yet, gone, or replaced by
    // another program since).
    const SQvFileIdentity named =
        path == g_script_new_file ? SQvFileIdentity() : SQvFileIdentity::of_path(path);
    if (named.known) {
        for (SQvScriptFile *file : m_files) {
            if (file != other_than && file->path != g_script_new_file && file->identity == named)
                return file;
        }
    }
    for (SQvScriptFile *file : m_files) {
        if (file != other_than && same_path(file, path))
            return file;
    }
    return nullptr;
}

SQvScriptFile *CQvQuickSetting::current_file() const
{
    return file_of_editor(m_tabs->currentWidget());
}

void CQvQuickSetting::new_file()
{
    bool is_new = false;
    SQvScriptFile *file = open_script_tab(g_script_new_file, &is_new);
    connect(file->editor, &QTextEdit::textChanged, this, &CQvQuickSetting::file_on_changed);
}

void CQvQuickSetting::load_file()
{
    const QString chosen = CQvDialogSeam::open_file_name(this, QStringLiteral("Load"), QString(), k_file_filter);
    if (chosen.isEmpty())
        return;
    const QString path = QFileInfo(chosen).absoluteFilePath();
    if (SQvScriptFile *open = file_of_path(path)) {
        // Already open, under this path or another one of the file: its tab
        // comes to the front with its edits. A file moved or renamed since
        // (its tab's path names it no more) is known by the path it has now.
        if (SQvFileIdentity::of_path(open->path) != open->identity)
            set_script_path(open, path);
        m_tabs->setCurrentWidget(open->editor);
        return;
    }

    // A file that cannot be read opens no tab: a tab under its name would
    // hold the help text, and a later save would write that over the file.
    QFile source(path);
    SQvFileReadFailure failure;
    QByteArray bytes;
    SQvFileIdentity identity;
    if (qv_open_regular_file(source, &failure)) {
        identity = SQvFileIdentity::of_descriptor(source.handle());
        qv_read_open_file(source, g_text_file_max_bytes, &bytes, &failure);
        source.close();
    }
    if (failure.result != EQvFileRead::Read) {
        CQvDialogSeam::critical(this, k_error_title,
                                qv_file_read_text(path, failure, QStringLiteral("Open the file %1 error").arg(path)),
                                QMessageBox::Ok);
        return;
    }
    SQvScriptFormat format;
    const QString text = qv_script_decode_file(bytes, &format);

    bool is_new = false;
    SQvScriptFile *file = open_script_tab(path, &is_new);
    if (is_new) {
        // The format keeps the file's lines with their bytes and line ends:
        // the editor's document knows only its own line breaks.
        file->format = format;
        file->identity = identity;
        // As plain text: a comment holding "<b>" is not read as markup.
        file->editor->setPlainText(text);
        connect(file->editor, &QTextEdit::textChanged, this, &CQvQuickSetting::file_on_changed);
    }
}

bool CQvQuickSetting::save_script(SQvScriptFile *file)
{
    QString path = file->path;
    if (path == g_script_new_file) {
        const QString chosen = CQvDialogSeam::save_file_name(this, QStringLiteral("Save"), QString(), k_file_filter);
        if (chosen.isEmpty())
            return false;
        path = QFileInfo(chosen).absoluteFilePath();
    }
    // One file, one tab: a file open in another tab is replaced by this
    // script, and that tab goes once the script is written; edits in it
    // not saved go only when the engineer says so.
    SQvScriptFile *replaced = file_of_path(path, file);
    if (replaced != nullptr && replaced->modified) {
        const int answer = CQvDialogSeam::question(
            this, QStringLiteral("Save"),
            QStringLiteral("%1 is open in another tab with changes not saved. Replace it with this script?").arg(path),
            QMessageBox::Yes | QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return false;
    }
    QByteArray bytes;
    SQvScriptFormat written;
    const EQvScriptEncoding encoded = qv_script_encode_file(script_text(file->editor), file->format, &bytes, &written);
    if (encoded != EQvScriptEncoding::Encoded) {
        const QString encoding =
            file->format.utf8 ? QStringLiteral("UTF-8") : QString::fromLatin1(qv_script_codec()->name());
        const QString text =
            encoded == EQvScriptEncoding::Unencodable
                ? QStringLiteral("The script holds characters that %1 cannot encode: %2 was not written.").arg(encoding, path)
                : QStringLiteral("The script would not read back as it is: %1 was not written.").arg(path);
        CQvDialogSeam::critical(this, k_error_title, text, QMessageBox::Ok);
        return false;
    }
    int error = 0;
    SQvFileIdentity identity;
    const EQvWholeFileResult saved = qv_write_whole_file(path, bytes, &error, &identity);
    if (saved != EQvWholeFileResult::Saved) {
        // A file that cannot be reached keeps the page's own words; one that
        // was reached but could not take the bytes says why.
        const QString text = saved == EQvWholeFileResult::CannotWrite
                                 ? qv_whole_file_write_text(path, error)
                                 : QStringLiteral("An error was encountered while writing to %1").arg(path);
        CQvDialogSeam::critical(this, k_error_title, text, QMessageBox::Ok);
        return false;
    }
    file->identity = identity;
    file->format = written;
    file->modified = false;
    set_script_path(file, path);
    if (replaced != nullptr)
        close_script(replaced);
    return true;
}

void CQvQuickSetting::set_script_path(SQvScriptFile *file, const QString &path)
{
    file->path = path;
    const int index = m_tabs->indexOf(file->editor);
    if (index >= 0) {
        m_tabs->setTabText(index, (file->modified ? k_modified_mark : QString()) + file_title(path));
        m_tabs->setTabToolTip(index, path);
    }
}

void CQvQuickSetting::save_file()
{
    SQvScriptFile *file = current_file();
    if (file == nullptr || !file->modified)
        return;
    save_script(file);
}

void CQvQuickSetting::run_file()
{
    if (m_tabs->count() == 0 || m_comm == nullptr || !m_comm->is_link_established() || !m_comm->is_chip_connected())
        return;
    // One run at a time: a second run would start again on the statements
    // of the running one.
    if (m_interpreter->is_running())
        return;
    SQvScriptFile *file = current_file();
    if (file == nullptr)
        return;
    QString error;
    if (!m_interpreter->parse_script(script_text(file->editor), &error)) {
        CQvDialogSeam::critical(this, k_error_title, error, QMessageBox::Ok);
        return;
    }
    m_interpreter->set_stop_flag(false);
    m_interpreter->run_script();
}

void CQvQuickSetting::stop_script()
{
    m_interpreter->set_stop_flag(true);
}

void CQvQuickSetting::file_on_changed()
{
    SQvScriptFile *file = file_of_editor(sender());
    if (file == nullptr || file->modified)
        return;
    file->modified = true;
    const int index = m_tabs->indexOf(file->editor);
    if (index >= 0)
        m_tabs->setTabText(index, k_modified_mark + m_tabs->tabText(index));
}

void CQvQuickSetting::file_on_closed(int index)
{
    SQvScriptFile *file = file_of_editor(m_tabs->widget(index));
    if (file == nullptr)
        return;
    if (file->modified) {
        const int answer =
            CQvDialogSeam::question(this, QStringLiteral("Save"), QStringLiteral("Save file \"%1\" ?").arg(file->path),
                                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Yes) {
            if (!save_script(file))
                return;  // no path chosen, or not written: the script stays open
        } else if (answer != QMessageBox::No) {
            return;
        }
    }
    close_script(file);
}

void CQvQuickSetting::close_script(SQvScriptFile *file)
{
    const int index = m_tabs->indexOf(file->editor);
    if (index >= 0)
        m_tabs->removeTab(index);
    m_files.removeOne(file);
    delete file->editor;
    delete file;
}

void CQvQuickSetting::cursor_on_changed()
{
    auto *editor = qobject_cast<QTextEdit *>(sender());
    if (editor == nullptr)
        return;
    const QTextCursor cursor = editor->textCursor();
    m_labels.value(QStringLiteral("line_num"))->setText(QStringLiteral("Line: %1").arg(cursor.blockNumber() + 1));
    m_labels.value(QStringLiteral("col_num"))->setText(QStringLiteral("Col: %1").arg(cursor.columnNumber() + 1));
}
