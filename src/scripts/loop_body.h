#ifndef QV_SCRIPTS_LOOP_BODY_H
#define QV_SCRIPTS_LOOP_BODY_H

#include "core/convert.h"
#include "scripts/child_run.h"
#include "scripts/script_language.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QtGlobal>

#include <functional>

// The body of a repeat statement, shared by both script languages: the
// owned body statements, the body index and the remaining passes, and the
// run of the body pass after pass. The outcome travels from each body
// statement to the next, and from the last one to the first of the next
// pass. The loop ends (and clears its body) after its last pass, on a
// break (reported as continue) and on a stop or a statement that cannot
// start (reported as stop); end receives the type to report.
template <class Statement, class Context>
class CQvLoopBody
{
public:
    // owner: the repeat statement; on_child_end: its handler of a body
    // statement's end; end: ends the repeat with a type (0 or 2).
    CQvLoopBody(QObject *owner, std::function<void(Context *)> on_child_end, std::function<void(int)> end)
        : m_child(owner, std::move(on_child_end)), m_end(std::move(end))
    {
    }
    ~CQvLoopBody() { clear(); }
    CQvLoopBody(const CQvLoopBody &) = delete;
    CQvLoopBody &operator=(const CQvLoopBody &) = delete;

    static constexpr int break_type = 1;
    static constexpr int stop_type = 2;

    const QList<Statement *> &statements() const { return m_body; }
    Statement *last() const { return m_body.isEmpty() ? nullptr : m_body.last(); }
    int index() const { return m_index; }
    quint32 remaining() const { return m_remaining; }
    // False once the count of the repeat line was beyond 32 bits.
    bool count_fits() const { return m_count_fits; }
    void set_remaining(quint32 passes) { m_remaining = passes; }

    // Takes the parameters of a repeat line and its body lines: "count" (the
    // passes, masked to the loop's width) and "repeat" (one body line without
    // its first TAB, handed to parse_line; a refused line clears the body).
    // False for a null map or a refused line.
    template <class LineParser>
    bool take_params(const QMap<QString, QString> *params, quint32 passes_mask, LineParser parse_line)
    {
        if (params == nullptr)
            return false;
        auto it = params->constFind(QStringLiteral("count"));
        if (it != params->constEnd())
            m_remaining = qv_script_number_or_flag(it.value(), &m_count_fits) & passes_mask;
        it = params->constFind(QStringLiteral("repeat"));
        if (it != params->constEnd() && !parse_line(it.value())) {
            clear();
            return false;
        }
        return true;
    }

    // Takes a body statement and connects its end report.
    void append(Statement *statement)
    {
        m_body.append(statement);
        m_child.adopt(statement);
    }

    // Starts the first body statement with the repeat's outcome. False when
    // no pass remains, the body is empty or the first statement cannot start.
    bool start(const Context *own)
    {
        if (m_remaining == 0 || m_body.isEmpty())
            return false;
        m_index = 0;
        return m_child.start(m_body.first(), own);
    }

    // A body statement ended.
    void on_child_end(Context *context)
    {
        const int type = static_cast<int>(context->type);
        if (type == stop_type)
            finish(stop_type);
        else if (type == break_type)
            finish(0);
        else
            run_next(context);
    }

    // Starts the next body statement, or the next pass, with the outcome of
    // the one that ended.
    void run_next(Context *context)
    {
        ++m_index;
        if (m_index >= m_body.size()) {
            --m_remaining;
            if (m_remaining == 0) {
                finish(0);
                return;
            }
            m_index = 0;
        }
        if (!m_child.start(m_body.at(m_index), context))
            finish(stop_type);
    }

    // Body index 0, no passes left; the body stays.
    void reset_counters()
    {
        m_index = 0;
        m_remaining = 0;
        m_count_fits = true;
    }

    // Destroys the body statements: body index 0, no passes left.
    void clear()
    {
        m_child.forget();
        const QList<Statement *> body = m_body;
        m_body.clear();
        qDeleteAll(body);
        m_index = 0;
        m_remaining = 0;
    }

    // The running body statement waits for a job not handed to the queue.
    bool waits_in_order() const
    {
        Statement *running = m_child.running();
        return running != nullptr && running->waits_in_order();
    }

private:
    void finish(int type)
    {
        clear();
        m_end(type);
    }

    QList<Statement *> m_body;
    int m_index = 0;
    quint32 m_remaining = 0;
    bool m_count_fits = true;
    CQvChildRun<Statement, Context> m_child;
    std::function<void(int)> m_end;
};

#endif
