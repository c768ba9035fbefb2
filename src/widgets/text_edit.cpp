/*
 * Extends a text pane with coloured appending, a context menu and saving. The constructor's order
 * matters: init_menu stores the filter that init_view tests and creates the actions that
 * init_connections wires. A save goes from on_save through the file dialog to write_file, which
 * turns the document into text with shown_text, into bytes with file_bytes, and hands them to the
 * whole-file writer. Ctrl+S takes another path: it only emits sig_save.
 */
#include "widgets/text_edit.h"

#include "core/global_consts.h"
#include "core/path_util.h"
#include "core/whole_file.h"
#include "widgets/dialog_seam.h"
#include "widgets/widget_pictures.h"

#include <QAction>
#include <QColor>
#include <QCursor>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

namespace {
const int k_context_menu_width = 174;
}

CQvTextEdit::CQvTextEdit(QWidget *parent, const QString &name, const QString &file_filter, const QString &clear_icon,
                         const QString &save_icon)
    : QTextEdit(parent)
{
    // The menu's pictures may be the compiled-in ones.
    qv_init_widget_pictures();
    init_menu(name, file_filter, clear_icon, save_icon);
    init_view();
    init_connections();
}

CQvTextEdit::~CQvTextEdit()
{
    // The menu is also a Qt child of the pane; deleting it here removes it from the children, so
    // it is not deleted twice.
    delete m_context_menu;
}

void CQvTextEdit::init_menu(const QString &name, const QString &file_filter, const QString &clear_icon,
                            const QString &save_icon)
{
    m_name = name.isEmpty() ? g_text_default_state : name;
    m_file_filter = file_filter;
    m_context_menu = new QMenu(this);
    m_context_menu->setFixedWidth(k_context_menu_width);
    m_select_action = m_context_menu->addAction(g_text_select_all);
    m_select_action->setShortcut(QKeySequence::SelectAll);
    m_clear_action = m_context_menu->addAction(QIcon(qv_local_path(clear_icon)), g_text_clear_all);
    m_save_action = m_context_menu->addAction(QIcon(qv_local_path(save_icon)), g_text_save);
}

void CQvTextEdit::init_view()
{
    // With an empty filter the policy stays at Qt's default and QTextEdit shows its own menu
    // instead of this one.
    if (!m_file_filter.isEmpty())
        setContextMenuPolicy(Qt::CustomContextMenu);
    QScrollBar *bar = verticalScrollBar();
    bar->setValue(bar->maximum());
}

void CQvTextEdit::init_connections()
{
    connect(this, SIGNAL(customContextMenuRequested(QPoint)), this, SLOT(show_context_menu(QPoint)));
    connect(m_select_action, SIGNAL(triggered()), this, SLOT(on_select()));
    connect(m_clear_action, SIGNAL(triggered()), this, SLOT(on_clear()));
    connect(m_save_action, SIGNAL(triggered()), this, SLOT(on_save()));
}

void CQvTextEdit::append_text(const QString &text, const QString &colour_name)
{
    const bool coloured = !colour_name.isEmpty();
    // Read before the colour is changed. append writes the new paragraph in the current format, so
    // the colour has to be set ahead of it.
    const QColor previous = textColor();
    if (coloured) {
        QColor colour;
        colour.setNamedColor(colour_name);
        setTextColor(colour);
    }
    append(text);
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End, QTextCursor::MoveAnchor);
    setTextCursor(cursor);
    // The colour goes back on the cursor at its new place: set back before
    // the move, the end of the coloured line would lend its colour to the
    // next line appended.
    if (coloured)
        setTextColor(previous);
}

void CQvTextEdit::show_context_menu(const QPoint &pos)
{
    Q_UNUSED(pos)
    m_context_menu->move(QCursor::pos());
    m_context_menu->show();
}

void CQvTextEdit::on_select()
{
    selectAll();
}

void CQvTextEdit::on_clear()
{
    clear();
}

QString CQvTextEdit::shown_text(const QTextDocument *document)
{
    // The raw text keeps the separator characters, which the loop swaps one for one: a, U+2029, b,
    // U+2028, c becomes "a\nb\nc", of the same length.
    QString text = document->toRawText();
    for (QChar &c : text) {
        // The document's own marks of a line break and of a frame's ends.
        if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator || c == QChar(0xFDD0) || c == QChar(0xFDD1))
            c = QLatin1Char('\n');
    }
    return text;
}

QByteArray CQvTextEdit::file_bytes(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    for (const char byte : bytes) {
        // In UTF-8 every byte of a character beyond ASCII is 0x80 or above, so the first such byte
        // decides: U+00E9 is C3 A9 and is saved as EF BB BF C3 A9. The cast matters where char is
        // signed, as C3 would be -61 and fail the test. Empty text gives no bytes at all.
        if (static_cast<unsigned char>(byte) >= 0x80)
            return QByteArray("\xEF\xBB\xBF") + bytes;
    }
    return bytes;
}

bool CQvTextEdit::write_file(const QString &path, QString *failure) const
{
    int error = 0;
    const EQvWholeFileResult saved = qv_write_whole_file(path, file_bytes(shown_text(document())), &error);
    // Filled on success too, so callers must go by the return value and not by the text.
    if (failure != nullptr) {
        *failure = saved == EQvWholeFileResult::CannotWrite
                       ? qv_whole_file_write_text(path, error)
                       : QStringLiteral("An error was encountered while writing to %1").arg(path);
    }
    return saved == EQvWholeFileResult::Saved;
}

void CQvTextEdit::on_save()
{
    const QString file_name = CQvDialogSeam::save_file_name(this, g_text_save, QString(), m_file_filter);
    if (file_name.isEmpty())
        return;
    QString failure;
    if (!write_file(file_name, &failure))
        CQvDialogSeam::warning(nullptr, QStringLiteral("Write file error!"), failure, QMessageBox::Ok);
}

void CQvTextEdit::keyPressEvent(QKeyEvent *event)
{
    // The modifiers must be Ctrl alone; Ctrl+Shift+S goes on to QTextEdit.
    if (event->key() == Qt::Key_S && event->modifiers() == Qt::ControlModifier) {
        emit sig_save();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

QString CQvTextEdit::name() const
{
    return m_name;
}

QString CQvTextEdit::file_filter() const
{
    return m_file_filter;
}

// Changes only the filter the save dialog gets. Which context menu appears was settled in the
// constructor.
void CQvTextEdit::set_file_filter(const QString &filter)
{
    m_file_filter = filter;
}

void CQvTextEdit::set_style_sheet(const QString &style_sheet)
{
    setStyleSheet(style_sheet);
}

void CQvTextEdit::set_enabled(bool enabled)
{
    setEnabled(enabled);
}
