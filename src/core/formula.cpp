#include "core/formula.h"

#include "core/convert.h"
#include "core/global_consts.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr double k_e = 2.718281828459045;

// Operator precedence by character: table of 88 entries from '%' (37) to
// '|' (124); everything else, "(" included, has precedence 0.
constexpr int k_precedence_base = '%';
constexpr int k_precedence_size = 88;

constexpr signed char precedence_entry(int c)
{
    switch (c) {
    case '|': return 1;
    case '^': return 2;
    case '&': return 3;
    case '<':
    case '>': return 4;
    case '+':
    case '-': return 5;
    case '*':
    case '/':
    case '%':
    case 'd': return 6;
    case 'l':
    case 'p':
    case 'r': return 7;
    default: return 0;
    }
}

struct SPrecedenceTable
{
    signed char entries[k_precedence_size] = {};
    constexpr SPrecedenceTable()
    {
        for (int i = 0; i < k_precedence_size; ++i)
            entries[i] = precedence_entry(k_precedence_base + i);
    }
};

constexpr SPrecedenceTable k_precedence;

int precedence(char c)
{
    const int index = static_cast<unsigned char>(c) - k_precedence_base;
    return (index >= 0 && index < k_precedence_size) ? k_precedence.entries[index] : 0;
}

bool is_operator_char(ushort c)
{
    switch (c) {
    case '%':
    case '&':
    case '*':
    case '+':
    case '-':
    case '/':
    case '<':
    case '>':
    case '^':
    case 'd':
    case 'l':
    case 'p':
    case 'r':
    case '|': return true;
    default: return false;
    }
}

bool is_ascii_digit(ushort c)
{
    return c >= '0' && c <= '9';
}

// A digit of another script at i (a full-width, Arabic-Indic or
// superscript digit, also one beyond the basic plane): skipped like a
// letter it would join the digits around it into another number.
bool is_foreign_digit(const QString &text, int i)
{
    const QChar c = text.at(i);
    if (c.unicode() < 0x80)
        return false;
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return QChar::digitValue(QChar::surrogateToUcs4(c, text.at(i + 1))) >= 0;
    return c.digitValue() >= 0;
}

// Truncation toward zero to a signed 32-bit value; a double outside the
// range (or not a number) becomes the smallest value instead of being
// converted with undefined behaviour.
qint32 to_int32(double v)
{
    if (v > -2147483649.0 && v < 2147483648.0)
        return static_cast<qint32>(v);
    return std::numeric_limits<qint32>::min();
}

// The same for signed 64 bits.
qint64 to_int64(double v)
{
    if (v >= -9223372036854775808.0 && v < 9223372036854775808.0)
        return static_cast<qint64>(v);
    return std::numeric_limits<qint64>::min();
}

const char *error_message(EQvFormulaError error)
{
    switch (error) {
    case QV_FORMULA_LOGIC_FLOAT: return "Logical operators forbids floating point operands.";
    case QV_FORMULA_SHIFT_FLOAT: return "Shift operator forbids floating point operands.";
    case QV_FORMULA_REMAINDER_FLOAT: return "Remainder operator forbids floating point operands.";
    case QV_FORMULA_LOG_OPERANDS: return "Logarithms operator antilogarithm or base has wrong.";
    case QV_FORMULA_DIVIDE_BY_ZERO: return "Divide by zero or remainder by zero.";
    }
    return "";
}

void report_error(const char *message, const QString &expression)
{
    const QByteArray text = expression.toUtf8();
    std::cout << message << std::endl;
    std::cout << "Error expression:\t\"";
    std::cout.write(text.constData(), text.size());
    std::cout << "\"" << std::endl;
}

// The text of the round call that starts at p: up to the ")" that closes
// "round(", or, when none does, the rest of the text after "round(".
QString extract_round_call(const QString &text, int p)
{
    int depth = 1;
    for (int i = p + 6; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')') && --depth == 0)
            return text.mid(p, i - p + 1);
    }
    return text.mid(p + 6);
}

// round(x,n) -> (x)r(n), split at the first comma before which the inner
// text holds as many "(" as ")"; the call text itself when there is no such
// comma or it is the inner text's first character.
QString rewrite_round_call(const QString &call)
{
    static const QRegularExpression round_call(QStringLiteral("round[(](.+)[)]"),
                                               QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = round_call.match(call);
    if (!match.hasMatch())
        return call;
    const QString inner = match.captured(1);
    int balance = 0;
    for (int c = 0; c < inner.size(); ++c) {
        const QChar ch = inner.at(c);
        if (ch == QLatin1Char('('))
            ++balance;
        else if (ch == QLatin1Char(')'))
            --balance;
        else if (ch == QLatin1Char(',') && balance == 0) {
            if (c == 0)
                break;
            return QLatin1Char('(') + inner.left(c) + QLatin1String(")r(") + inner.mid(c + 1) + QLatin1Char(')');
        }
    }
    return call;
}

bool starts_round_call(const QString &text, int i)
{
    return text.at(i) == QLatin1Char('r') && text.midRef(i, 6) == QLatin1String("round(");
}

// Where the round calls of a text are: built once per text, so that every
// call is rewritten in constant or logarithmic time however deeply the calls
// nest.
struct SRoundIndex
{
    QVector<int> close;               // per "(": the ")" that closes it, or -1
    QVector<int> first_comma;         // per "(": the first comma directly inside it, or -1
    QVector<int> next_round;          // per position: the next "round(" at or after it, or -1
    QVector<int> balance;             // per position: count of "(" minus count of ")" before it
    QHash<int, QVector<int>> commas;  // balance -> commas at that balance, ascending
    int last_close = -1;              // the last ")" of the text

    explicit SRoundIndex(const QString &text)
    {
        const int n = text.size();
        close.fill(-1, n);
        first_comma.fill(-1, n);
        next_round.fill(-1, n + 1);
        balance.fill(0, n + 1);
        std::vector<int> open;
        for (int k = 0; k < n; ++k) {
            const QChar c = text.at(k);
            balance[k + 1] = balance[k];
            if (c == QLatin1Char('(')) {
                open.push_back(k);
                ++balance[k + 1];
            } else if (c == QLatin1Char(')')) {
                if (!open.empty()) {
                    close[open.back()] = k;
                    open.pop_back();
                }
                --balance[k + 1];
                last_close = k;
            } else if (c == QLatin1Char(',')) {
                if (!open.empty() && first_comma[open.back()] < 0)
                    first_comma[open.back()] = k;
                commas[balance[k]].append(k);
            }
        }
        for (int k = n - 1; k >= 0; --k)
            next_round[k] = starts_round_call(text, k) ? k : next_round[k + 1];
    }

    // The first comma at or after `from` with the given balance, or -1.
    int comma_at_balance(int value, int from) const
    {
        const auto found = commas.constFind(value);
        if (found == commas.constEnd())
            return -1;
        const auto it = std::lower_bound(found->cbegin(), found->cend(), from);
        return it == found->cend() ? -1 : *it;
    }
};

// The rewriting pass. The text is read from `src` (what is left of it) and
// written to `out` (everything before the current position); only the
// position being looked at and what follows it ever change, so each rule is
// applied once per character. A round call with a closing ")" becomes
// "(" + x + ")r(" + n + ")" by replacing "round(" now and marking the split
// comma, which turns into ")r(" when the pass reaches it.
class CPreprocessor
{
public:
    explicit CPreprocessor(const QString &text) : m_src(text) { m_out.reserve(text.size() + text.size() / 4); }

    QString run()
    {
        while (m_i < m_src.size()) {
            if (m_marked.size() > static_cast<size_t>(m_i) && m_marked[m_i]) {
                m_out += QLatin1String(")r(");
                ++m_i;
                continue;
            }
            const QChar c = m_src.at(m_i);
            switch (c.unicode()) {
            case '-':
            case '+':
                insert_zero_before_sign();
                m_out += c;
                ++m_i;
                break;
            case '<':
            case '>':
                if (next_is(c)) {
                    ++m_i;  // the pair becomes one character
                    if (m_out.isEmpty() || m_out.back() == QLatin1Char('(')) {
                        m_out += QLatin1Char('0');
                        break;  // the remaining one is looked at again
                    }
                }
                m_out += c;
                ++m_i;
                break;
            case '*':
            case '/':
                if (next_is(c)) {
                    m_out += c == QLatin1Char('*') ? QLatin1Char('p') : QLatin1Char('d');
                    m_i += 2;
                } else {
                    m_out += c;
                    ++m_i;
                }
                break;
            case 'l':
                m_out += c;
                m_i += m_src.midRef(m_i, 3) == QLatin1String("log") ? 3 : 1;
                break;
            case 'r':
                if (starts_round_call(m_src, m_i))
                    rewrite_round();
                else {
                    m_out += c;
                    ++m_i;
                }
                break;
            default:
                m_out += c;
                ++m_i;
                break;
            }
        }
        return m_out;
    }

private:
    bool next_is(QChar c) const { return m_i + 1 < m_src.size() && m_src.at(m_i + 1) == c; }

    void insert_zero_before_sign()
    {
        if (m_out.isEmpty() || m_out.back() == QLatin1Char('('))
            m_out += QLatin1Char('0');
    }

    void rewrite_round()
    {
        if (!m_index)
            m_index = std::make_unique<SRoundIndex>(m_src);
        const SRoundIndex &index = *m_index;
        const int open = m_i + 5;
        const int close = index.close.at(open);
        if (close >= 0) {
            // round(x,n) with its ")": the inner text is everything between.
            const int comma = index.first_comma.at(open);
            if (comma > open + 1 && comma < close) {
                m_out += QLatin1Char('(');
                if (m_marked.size() < static_cast<size_t>(m_src.size()))
                    m_marked.resize(static_cast<size_t>(m_src.size()), false);
                m_marked[static_cast<size_t>(comma)] = true;
                m_i += 6;
                return;
            }
        } else if (unclosed_call_changes(index)) {
            rewrite_unclosed_round();
            return;
        }
        m_out += QLatin1Char('r');  // left as it is
        ++m_i;
    }

    // A "round(" that nothing closes takes the rest of the text as its call:
    // it changes only when that rest holds a further "round(" followed by a
    // ")" and a comma between them at which "(" and ")" balance.
    bool unclosed_call_changes(const SRoundIndex &index) const
    {
        const int s = index.next_round.at(m_i + 6);
        const int e = index.last_close;
        if (s < 0 || e < s + 7)
            return false;
        const int comma = index.comma_at_balance(index.balance.at(s + 6), s + 6);
        return comma > s + 6 && comma < e;
    }

    // Rare: the whole rest is replaced, so the text is put together and
    // rewritten as it stands, and the pass goes on from the new text.
    void rewrite_unclosed_round()
    {
        QString text = m_out;
        for (int k = m_i; k < m_src.size(); ++k) {
            if (m_marked.size() > static_cast<size_t>(k) && m_marked[k])
                text += QLatin1String(")r(");
            else
                text += m_src.at(k);
        }
        const int p = m_out.size();
        const QString call = extract_round_call(text, p);
        const QString rewrite = rewrite_round_call(call);
        if (rewrite != call)
            text.replace(call, rewrite);
        m_out = text.left(p + 1);
        m_src = text.mid(p + 1);
        m_i = 0;
        m_marked.clear();
        m_index.reset();
    }

    QString m_src;
    QString m_out;
    int m_i = 0;
    std::vector<bool> m_marked;  // commas of m_src that stand for ")r("
    std::unique_ptr<SRoundIndex> m_index;
};

void push_operator(char op, std::vector<char> &stack, QStringList &tokens)
{
    while (!stack.empty() && stack.back() != '(' && precedence(stack.back()) >= precedence(op)) {
        tokens.append(QString(QLatin1Char(stack.back())));
        stack.pop_back();
    }
    stack.push_back(op);
}

// A digit starts a number token of digits and points; "e" is the constant;
// anything else is skipped. Leaves i on the last character read.
void read_number_token(const QString &text, int &i, QStringList &tokens)
{
    const ushort c = text.at(i).unicode();
    if (is_ascii_digit(c)) {
        int end = i + 1;
        while (end < text.size() && (is_ascii_digit(text.at(end).unicode()) || text.at(end) == QLatin1Char('.')))
            ++end;
        tokens.append(text.mid(i, end - i));
        i = end - 1;
    } else if (c == 'e') {
        tokens.append(QStringLiteral("e"));
    }
}

double apply_operator(char op, double a, double b)
{
    // Only the logical, shift and remainder operators ask for it.
    const auto integral_operands = [a, b] { return is_integral_value(a) && is_integral_value(b); };
    switch (op) {
    case '|':
    case '^':
    case '&': {
        if (!integral_operands())
            throw QV_FORMULA_LOGIC_FLOAT;
        const qint64 x = to_int64(a);
        const qint64 y = to_int64(b);
        return static_cast<double>(op == '|' ? (x | y) : op == '^' ? (x ^ y) : (x & y));
    }
    case '<':
        if (!integral_operands())
            throw QV_FORMULA_SHIFT_FLOAT;
        // Shifted as unsigned so that the bits leaving the top are dropped
        // without undefined behaviour.
        return static_cast<double>(static_cast<qint64>(static_cast<quint64>(to_int64(a)) << (to_int64(b) & 63)));
    case '>':
        if (!integral_operands())
            throw QV_FORMULA_SHIFT_FLOAT;
        return static_cast<double>(to_int64(a) >> (to_int64(b) & 63));
    case '+': return a + b;
    case '-': return a - b;
    case '*': return a * b;
    case '/':
        if (b == 0)
            throw QV_FORMULA_DIVIDE_BY_ZERO;
        return a / b;
    case '%': {
        const qint64 y = to_int64(b);
        if (b == 0 || y == 0)
            throw QV_FORMULA_DIVIDE_BY_ZERO;
        if (!integral_operands())
            throw QV_FORMULA_REMAINDER_FLOAT;
        if (y == -1)
            return 0;  // the smallest value by -1 would overflow
        return static_cast<double>(to_int64(a) % y);
    }
    case 'd':
        if (b == 0)
            throw QV_FORMULA_DIVIDE_BY_ZERO;
        return to_int32(a / b);
    case 'l':
        if (!(a != 1 && a > 0 && b > 0))
            throw QV_FORMULA_LOG_OPERANDS;
        return std::log10(b) / std::log10(a);
    case 'p': return std::pow(a, b);
    case 'r': return round_value(a, static_cast<qint32>(static_cast<quint32>(to_int64(b) & 0xFFFFFFFF)));
    default: return 0;
    }
}

double evaluate_reporting_errors(const QString &expression, const QStringList &tokens)
{
    try {
        return evaluate_postfix(tokens);
    } catch (EQvFormulaError error) {
        report_error(error_message(error), expression);
        return 0;
    }
}

}  // namespace

bool is_integral_value(double v)
{
    return std::fabs(v - static_cast<double>(to_int64(v))) < 1e-6;
}

QString preprocess_expression(QString text)
{
    return CPreprocessor(text).run();
}

bool tokenize_expression(const QString &text, QStringList *tokens)
{
    tokens->clear();
    std::vector<char> stack;
    for (int i = 0; i < text.size(); ++i) {
        const ushort c = text.at(i).unicode();
        if (is_operator_char(c)) {
            push_operator(static_cast<char>(c), stack, *tokens);
        } else if (c == '(') {
            stack.push_back('(');
        } else if (c == ')') {
            while (!stack.empty() && stack.back() != '(') {
                tokens->append(QString(QLatin1Char(stack.back())));
                stack.pop_back();
            }
            if (stack.empty())
                return false;  // no "(" for this ")"
            stack.pop_back();
        } else if (is_foreign_digit(text, i)) {
            return false;  // a number is ASCII digits
        } else {
            read_number_token(text, i, *tokens);
        }
    }
    while (!stack.empty()) {
        tokens->append(QString(QLatin1Char(stack.back())));
        stack.pop_back();
    }
    return true;
}

bool check_postfix(const QStringList &tokens)
{
    if (tokens.isEmpty())
        return false;
    int count = 0;
    for (const QString &token : tokens) {
        const bool value =
            !token.isEmpty() && (is_ascii_digit(token.at(0).unicode()) || token.at(0) == QLatin1Char('e'));
        count += value ? 1 : -1;
        if (count < 1)
            return false;
    }
    return count == 1;
}

double evaluate_postfix(const QStringList &tokens)
{
    std::vector<double> stack;
    stack.reserve(static_cast<size_t>(tokens.size()));
    for (const QString &token : tokens) {
        if (token.isEmpty())
            continue;
        const ushort c = token.at(0).unicode();
        if (is_ascii_digit(c)) {
            stack.push_back(token.toDouble());  // 0 for a text such as "1.2.3"
        } else if (c == 'e' && token.size() == 1) {
            stack.push_back(k_e);
        } else if (token.size() == 1 && is_operator_char(c)) {
            if (stack.size() < 2)
                return 0;  // a list that check_postfix refuses
            const double b = stack.back();
            stack.pop_back();
            const double a = stack.back();
            stack.back() = apply_operator(static_cast<char>(c), a, b);
        }
    }
    return stack.empty() ? 0 : stack.back();
}

double calc_expression(QString expression)
{
    QStringList tokens;
    const QString text = preprocess_expression(expression);
    if (!tokenize_expression(text, &tokens) || !check_postfix(tokens)) {
        report_error("Illegal arithmetic expression.", expression);
        return 0;
    }
    const double result = evaluate_reporting_errors(expression, tokens);
    if (!std::isfinite(result)) {
        // An overflow ("2**1024") or an undefined value ("2**1024-2**1024")
        // is no number the caller can use.
        report_error("Illegal arithmetic expression.", expression);
        return 0;
    }
    return result;
}

QString formula_number_text(double value)
{
    if (value == 0)
        value = 0;  // no "-0"
    const QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (text.startsWith(QLatin1Char('-')))
        return QLatin1Char('(') + text + QLatin1Char(')');
    return text;
}

QString substitute_formula_value(const QString &formula, double value)
{
    QString text = formula;
    return text.replace(g_formula_value_word, formula_number_text(value));
}

namespace {

// A formula read once: its postfix steps, a value slot where "val" stood.
struct SFormulaStep
{
    enum EKind : quint8 { Number, Value, Operator } kind;
    char op;
    double number;
};

// Stands for "val" while the formula is read; never part of a formula text
// that compiles (only the characters of is_plain_formula_char do).
constexpr ushort k_value_mark = 0xE000;

bool is_plain_formula_char(ushort c)
{
    return is_ascii_digit(c) || c == '.' || c == ' ' || c == '(' || c == ')' || c == '+' || c == '-' || c == '*'
           || c == '/';
}

// The postfix steps of a formula whose "val" words stand alone, as
// preprocess_expression, tokenize_expression and check_postfix would make
// them from the formula with a number in place of each "val". False for
// any formula that may read otherwise.
bool compile_formula(const QString &formula, std::vector<SFormulaStep> *steps)
{
    const QString word = g_formula_value_word;
    QString text;
    text.reserve(formula.size());
    for (int i = 0; i < formula.size();) {
        if (!word.isEmpty() && formula.midRef(i, word.size()) == word) {
            // A digit or point next to it would join the number put in.
            const auto joins = [&formula](int at) {
                return at >= 0 && at < formula.size()
                       && (is_ascii_digit(formula.at(at).unicode()) || formula.at(at) == QLatin1Char('.'));
            };
            if (joins(i - 1) || joins(i + word.size()))
                return false;
            text += QChar(k_value_mark);
            i += word.size();
            continue;
        }
        if (!is_plain_formula_char(formula.at(i).unicode()))
            return false;
        text += formula.at(i++);
    }
    // A negative value is put in as "(-v)" and read as (0-v), which is v:
    // the mark reads as one operand either way.
    text = preprocess_expression(text);

    steps->clear();
    std::vector<char> stack;
    int depth = 0;  // values the postfix list holds, as check_postfix counts
    const auto emit_step = [&](const SFormulaStep &step) {
        depth += step.kind == SFormulaStep::Operator ? -1 : 1;
        steps->push_back(step);
        return depth >= 1;
    };
    for (int i = 0; i < text.size(); ++i) {
        const ushort c = text.at(i).unicode();
        if (c == k_value_mark) {
            if (!emit_step({SFormulaStep::Value, 0, 0}))
                return false;
        } else if (is_operator_char(c)) {
            while (!stack.empty() && stack.back() != '(' && precedence(stack.back()) >= precedence(char(c))) {
                if (!emit_step({SFormulaStep::Operator, stack.back(), 0}))
                    return false;
                stack.pop_back();
            }
            stack.push_back(char(c));
        } else if (c == '(') {
            stack.push_back('(');
        } else if (c == ')') {
            while (!stack.empty() && stack.back() != '(') {
                if (!emit_step({SFormulaStep::Operator, stack.back(), 0}))
                    return false;
                stack.pop_back();
            }
            if (stack.empty())
                return false;
            stack.pop_back();
        } else if (is_ascii_digit(c)) {
            int end = i + 1;
            while (end < text.size() && (is_ascii_digit(text.at(end).unicode()) || text.at(end) == QLatin1Char('.')))
                ++end;
            if (!emit_step({SFormulaStep::Number, 0, text.mid(i, end - i).toDouble()}))
                return false;
            i = end - 1;
        }
    }
    while (!stack.empty()) {
        if (stack.back() == '(')
            return false;  // an unclosed "(": illegal
        if (!emit_step({SFormulaStep::Operator, stack.back(), 0}))
            return false;
        stack.pop_back();
    }
    return depth == 1;
}

double run_formula(const std::vector<SFormulaStep> &steps, double value, std::vector<double> &stack)
{
    stack.clear();
    for (const SFormulaStep &step : steps) {
        switch (step.kind) {
        case SFormulaStep::Number: stack.push_back(step.number); break;
        case SFormulaStep::Value: stack.push_back(value); break;
        case SFormulaStep::Operator: {
            const double b = stack.back();
            stack.pop_back();
            stack.back() = apply_operator(step.op, stack.back(), b);
            break;
        }
        }
    }
    return stack.back();
}

}  // namespace

QVector<double> calc_formula_results(const QString &formula, const QVector<double> &values, quint8 decimals)
{
    QVector<double> results;
    results.reserve(values.size());
    std::vector<SFormulaStep> steps;
    const bool compiled = compile_formula(formula, &steps);
    std::vector<double> stack;
    stack.reserve(steps.size());
    for (double value : values) {
        if (compiled && std::isfinite(value)) {
            if (value == 0)
                value = 0;  // put in as "0", never "-0"
            try {
                const double result = run_formula(steps, value, stack);
                if (std::isfinite(result)) {
                    results.append(round_value(result, decimals));
                    continue;
                }
            } catch (EQvFormulaError) {
            }
            // A failure, or a result that is no finite number: reported
            // below, with the expression as it is evaluated.
        }
        results.append(round_value(calc_expression(substitute_formula_value(formula, value)), decimals));
    }
    return results;
}

QString calc_formula_value(QString formula, double value, quint8 decimals)
{
    const double result = calc_expression(substitute_formula_value(formula, value));
    return QString::number(round_value(result, decimals), 'f', 6);
}
