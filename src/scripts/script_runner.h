#ifndef QV_SCRIPTS_SCRIPT_RUNNER_H
#define QV_SCRIPTS_SCRIPT_RUNNER_H

#include "scripts/child_run.h"
#include "scripts/script_language.h"
#include "scripts/script_log.h"

#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTextEdit>

#include <functional>

// The top level of an interpreter, shared by both script languages and
// inherited by both interpreters: the parse loop over the lines, the list of
// top-level statements, their run one after another, the banners, the stop
// flag and the end of a run. Statement is the language's statement base,
// Context its outcome record.
//
// The stop flag is looked at when a top-level statement ends, so a block in
// progress runs to its own end first. A Stop that finds the running
// statement waiting for a job that has not been handed to the queue (it
// waits for its turn on the chip registers) ends the run at once: the job
// goes with its statement and never reaches the chip. A job handed over is
// answered by the queue, whatever becomes of it, and its statement logs it
// before the run ends; whether a job was handed over is recorded by the
// statement as it hands it (CQvStatementCore), never guessed from the
// queue's state, which a job on its way to the queue does not show yet.
template <class Statement, class Context>
class CQvScriptRunner
{
public:
    using LineParser = std::function<bool(const QString &)>;

    // owner: the interpreter (a QObject on the GUI thread, its first base);
    // on_end: its handler of a top-level statement's end.
    CQvScriptRunner(QObject *owner, QObject *comm, QTextEdit *log_view, std::function<void(Context *)> on_end)
        : m_comm(comm), m_log_view(log_view), m_child(owner, std::move(on_end))
    {
    }
    virtual ~CQvScriptRunner() { discard(); }
    CQvScriptRunner(const CQvScriptRunner &) = delete;
    CQvScriptRunner &operator=(const CQvScriptRunner &) = delete;

    QObject *comm() const { return m_comm; }
    QTextEdit *log_view() const { return m_log_view; }
    // From run_script until finish_script.
    bool is_running() const { return m_running; }
    int statement_count() const { return m_statements.size(); }
    // The index of the running top-level statement.
    int statement_index() const { return m_index; }

    // The stop flag: the run ends when the running top-level statement ends
    // (a loop or an if runs to its own end first), or at once when the
    // statement running (inside a block too) waits for a job still waiting
    // for its turn, which then never goes out.
    bool stop_flag() const { return m_stop; }
    void set_stop_flag(bool stop)
    {
        m_stop = stop;
        if (stop && m_running && waits_in_order())
            finish_script();
    }

    // Starts the run: clears the log view, writes the start banner and runs
    // the first statement. False when there is nothing to run or a run is in
    // progress.
    bool run_script()
    {
        if (m_running || m_statements.isEmpty())
            return false;
        if (m_log_view != nullptr) {
            m_log_view->clear();
            qv_script_banner(m_log_view, g_script_start_banner);
        }
        m_running = true;
        m_index = 0;
        if (!m_child.start(m_statements.first(), nullptr))
            finish_script();
        return true;
    }

    // Starts the next top-level statement with the outcome of the last one.
    void run_next(Context *context)
    {
        ++m_index;
        if (m_index < m_statements.size()) {
            if (!m_child.start(m_statements.at(m_index), context))
                finish_script();
            return;
        }
        finish_script();
    }

    // Ends the run: the statements are destroyed, the stop flag cleared, the
    // end banner written.
    void finish_script()
    {
        discard();
        m_stop = false;
        if (m_log_view != nullptr)
            qv_script_banner(m_log_view, g_script_end_banner);
    }

protected:
    // Builds the statement list, line by line, with the interpreter's line
    // parser. On the first bad line: "Syntax error: line-%0." (or, for a
    // statement refused through the refusal slot, the line, the statement
    // and the reason) and the end of the run. A text beyond the bounds of
    // script_language.h (lines, characters of a line, statements) is
    // refused the same way with a message that names the bound. Refused
    // while a run is in progress.
    bool parse_lines(const QString &text, QString *error, const LineParser &parse_line)
    {
        if (m_running) {
            if (error != nullptr)
                *error = QStringLiteral("A script is running.");
            return false;
        }
        discard();
        QString refusal;
        // Bounds first, so that an oversized text is refused before any
        // statement is made (each one is a widget of about 1.5 KB).
        const int line_count = text.count(QLatin1Char('\n')) + 1;
        if (line_count > g_script_max_lines) {
            refusal = QStringLiteral("The script has %1 lines: a script may hold at most %2 lines.")
                          .arg(line_count)
                          .arg(g_script_max_lines);
        }
        QString statement;
        int statements = 0;
        int start = 0;
        for (int i = 0; refusal.isEmpty() && start <= text.size(); ++i) {
            int end = text.indexOf(QLatin1Char('\n'), start);
            if (end < 0)
                end = text.size();
            if (end - start > g_script_max_line_length) {
                refusal = QStringLiteral("Line %1 is too long: a line may hold at most %2 characters.")
                              .arg(i + 1)
                              .arg(g_script_max_line_length);
                break;
            }
            const QString line = text.mid(start, end - start);
            start = end + 1;
            if (!qv_prepare_script_line(line, &statement))
                continue;
            if (++statements > g_script_max_statements) {
                refusal = QStringLiteral("Line %1: a script may hold at most %2 statements.")
                              .arg(i + 1)
                              .arg(g_script_max_statements);
                break;
            }
            m_width_refusal.clear();
            if (!parse_line(statement))
                refusal = m_width_refusal.isEmpty() ? QStringLiteral("Syntax error: line-%1.").arg(i + 1)
                                                    : width_error(i + 1, statement, m_width_refusal);
        }
        m_width_refusal.clear();
        if (refusal.isEmpty())
            return true;
        if (error != nullptr)
            *error = refusal;
        finish_script();
        return false;
    }

    // The refusal slot of the statements the interpreter creates: a read or
    // write whose address or value does not fit the bytes its request
    // carries it in says so there, and parse_lines names its line.
    QString *refusal_slot() { return &m_width_refusal; }

    // Appends an accepted statement and connects its end report.
    void append(Statement *statement)
    {
        m_statements.append(statement);
        m_child.adopt(statement);
    }

    QString &block_key() { return m_block_key; }
    Statement *last_statement() const { return m_statements.isEmpty() ? nullptr : m_statements.last(); }

    // A top-level statement has ended.
    void statement_ended(Context *context, int stop_type)
    {
        if (context == nullptr || static_cast<int>(context->type) == stop_type || m_stop) {
            finish_script();
            return;
        }
        run_next(context);
    }

private:
    // "Line %0, \"%1\": %2." with the line's number, its statement text
    // without the block's TABs and the reason.
    static QString width_error(int line, QString statement, const QString &why)
    {
        while (statement.startsWith(QLatin1Char('\t')))
            statement.remove(0, 1);
        return QStringLiteral("Line %1, \"%2\": %3.").arg(line).arg(statement, why);
    }

    void discard()
    {
        m_child.forget();
        const QList<Statement *> statements = m_statements;
        m_statements.clear();
        // Every statement is a widget with a polish request posted at its
        // birth, and a deleted object with a posted event scans the whole
        // posted-event list: delivered in one pass first, the requests
        // leave nothing to scan for, and a list of thousands of statements
        // that never met the event loop (a refused parse) goes in linear time.
        if (!statements.isEmpty())
            QCoreApplication::sendPostedEvents(nullptr, QEvent::PolishRequest);
        qDeleteAll(statements);
        m_index = 0;
        m_block_key.clear();
        m_running = false;
    }

    bool waits_in_order() const
    {
        Statement *running = m_child.running();
        return running != nullptr && running->waits_in_order();
    }

    QObject *m_comm;
    QTextEdit *m_log_view;
    bool m_stop = false;
    bool m_running = false;
    int m_index = 0;
    QString m_block_key;
    QString m_width_refusal;
    QList<Statement *> m_statements;
    CQvChildRun<Statement, Context> m_child;
};

#endif
