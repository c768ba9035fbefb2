/*
 * Runs a condition read and then one of two lists of child statements, one child at a time. Each
 * end report comes back from the event loop through m_child into grammar_on_executed, which picks
 * the branch or starts its next line. m_branch_key and m_branch_index hold the position between
 * reports. The condition is set and checked first, then branch lines arrive by further set_params
 * calls, and execute needs both.
 */
#include "scripts/if_grammar.h"

#include "scripts/grammar_factory.h"
#include "scripts/script_language.h"

namespace {

const QString condition_key = QStringLiteral("condition");
const QString if_key = QStringLiteral("if");
const QString else_key = QStringLiteral("else");

QMap<QString, QList<CQvGrammar *>> empty_children()
{
    return {{condition_key, {}}, {if_key, {}}, {else_key, {}}};
}

}  // namespace

CQvIfGrammar::CQvIfGrammar(QWidget *parent, QObject *comm, quint8 addr_bytes, quint8 data_bytes, qint32 addr_interval,
                           QvAdapterParams *adapter_params, QTextEdit *log_view)
    : CQvGrammar(parent, comm, addr_bytes, data_bytes, addr_interval, adapter_params, log_view),
      m_children(empty_children()),
      m_child(this, [this](SQvContextParam *context) { grammar_on_executed(context); })
{
}

CQvIfGrammar::~CQvIfGrammar()
{
    // The children are created without a Qt parent, so they have to be deleted here.
    destroy_children();
}

bool CQvIfGrammar::set_params(QMap<QString, QString> *params)
{
    if (params == nullptr)
        return false;
    auto it = params->constFind(condition_key);
    if (it != params->constEnd())
        m_condition = it.value();
    bool result = true;
    it = params->constFind(if_key);
    if (it != params->constEnd() && !parse_branch_line(it.value(), if_key)) {
        reset_branches();
        result = false;
    }
    it = params->constFind(else_key);
    if (it != params->constEnd() && !parse_branch_line(it.value(), else_key)) {
        reset_branches();
        result = false;
    }
    return result;
}

bool CQvIfGrammar::parse_branch_line(const QString &text, const QString &branch)
{
    QStringList groups;
    const int kind = qv_match_statement(text, &groups);
    // Relies on the kinds from delay to break being adjacent in the enum; repeat and if lie
    // outside the range, so blocks cannot nest in a branch.
    if (kind < QV_LINE_DELAY || kind > QV_LINE_BREAK)
        return false;
    CQvGrammar *statement = CQvGrammarFactory::create(kind, groups, setup());
    if (statement == nullptr)
        return false;
    m_children[branch].append(statement);
    m_child.adopt(statement);
    if (auto *read = qobject_cast<CQvReadGrammar *>(statement))
        connect(read, &CQvReadGrammar::m_emit_read_grammar_comm, this, &CQvIfGrammar::m_emit_read_grammar_signal);
    return true;
}

bool CQvIfGrammar::check_params()
{
    QStringList groups;
    if (qv_match_statement(m_condition, &groups) != QV_LINE_READ)
        return false;
    // The condition's values go nowhere: its result messages are not relayed.
    CQvGrammar *read = CQvGrammarFactory::create(QV_LINE_READ, groups, setup());
    if (read == nullptr)
        return false;
    m_children[condition_key].append(read);
    m_child.adopt(read);
    return true;
}

bool CQvIfGrammar::execute()
{
    const QList<CQvGrammar *> &condition = m_children[condition_key];
    // An if without any if line does not start, even when it has an else branch.
    if (condition.isEmpty() || m_children[if_key].isEmpty())
        return false;
    return m_child.start(condition.first(), &m_context);
}

void CQvIfGrammar::grammar_on_executed(SQvContextParam *context)
{
    if (context == nullptr)
        return;
    // Stop and break are tested before the ok flag, so a return or break in a branch ends the if
    // whatever that flag holds.
    if (context->type == QV_CONTEXT_STOP) {
        m_context.type = QV_CONTEXT_STOP;
    } else if (context->type == QV_CONTEXT_BREAK) {
        m_context.type = QV_CONTEXT_BREAK;
    } else if (!m_branch_key.isEmpty()) {
        // A branch statement ended.
        if (context->ok != 0) {
            run_next(context);
            return;
        }
        // An unequal read in a branch ends the script, while the same result from the condition
        // only selects the else branch.
        m_context.type = QV_CONTEXT_STOP;
    } else if (context->ok != 0) {
        // The condition compared equal.
        m_branch_key = if_key;
        run_next(context);
        return;
    } else if (!m_children[else_key].isEmpty()) {
        m_branch_key = else_key;
        run_next(context);
        return;
    } else {
        m_context.type = QV_CONTEXT_CONTINUE;
    }
    end();
}

void CQvIfGrammar::run_next(SQvContextParam *context)
{
    const QList<CQvGrammar *> branch = m_children.value(m_branch_key);
    const int i = m_branch_index;
    // Advanced before the child starts. With two branch lines, the reports of the condition, the
    // first and the second line find index 0, 1 and 2; index 2 is past the list and ends the if
    // with continue.
    ++m_branch_index;
    if (i < branch.size()) {
        if (m_child.start(branch.at(i), context))
            return;
        m_context.type = QV_CONTEXT_STOP;
    } else {
        m_context.type = QV_CONTEXT_CONTINUE;
    }
    end();
}

void CQvIfGrammar::end()
{
    // Deleting the children at this point relies on their reports being queued: the child that
    // ended has already returned from its emitting call.
    reset_branches();
    emit m_execute_finished(&m_context);
}

void CQvIfGrammar::reset_branches()
{
    // Drops a report still in the queue, which would otherwise reach an if that has been reset.
    m_child.forget();
    if (!m_in_loop)
        destroy_children();
    m_branch_key.clear();
    m_branch_index = 0;
}

void CQvIfGrammar::destroy_children()
{
    // The member is emptied before the deletion, so it holds no dangling pointers while the
    // destructors run.
    const QMap<QString, QList<CQvGrammar *>> children = m_children;
    m_children = empty_children();
    for (const QList<CQvGrammar *> &list : children)
        qDeleteAll(list);
}

bool CQvIfGrammar::waits_in_order() const
{
    // The if posts no job itself, so the running child answers; between two children the result is
    // false.
    CQvGrammar *running = m_child.running();
    return running != nullptr && running->waits_in_order();
}
