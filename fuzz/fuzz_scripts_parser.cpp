// Feeds arbitrary text to the parsers of both script languages, read as
// UTF-8 and as a script file is read (GBK). What must
// hold: a refused script (a syntax error, or a read or write whose number
// does not fit the widths) names a line that exists and is not skipped
// (neither empty nor a comment) and leaves no statement behind; an accepted
// script holds at most one top-level statement per line, and no character
// beyond ASCII outside its print texts (so no digit of another script in a
// number); both interpreters are ready for the next parse afterwards. (The
// script file's codec has a target of its own: fuzz_scripts_file.)
#include "scripts/interpreter.h"
#include "scripts/pd_interpreter.h"
#include "scripts/script_codec.h"
#include "scripts/script_language.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTextEdit>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "script parser invariant broken: %s\n", what);
    std::abort();
}

void check(bool condition, const char *what)
{
    if (!condition)
        fail(what);
}

template <class Interpreter>
void check_parse(Interpreter &interpreter, const QString &text)
{
    const QStringList lines = qv_script_lines(text);
    QString error;
    const bool ok = interpreter.parse_script(text, &error);
    check(!interpreter.is_running(), "a parse started a run");
    if (ok) {
        check(error.isEmpty(), "an accepted script has an error text");
        check(interpreter.statement_count() <= lines.size(), "more statements than lines");
        // Numbers are ASCII digits: an accepted line other than a print
        // holds no other character.
        for (const QString &line : lines) {
            QString statement;
            if (!qv_prepare_script_line(line, &statement))
                continue;
            int first = 0;
            while (first < statement.size() && statement.at(first) == QLatin1Char('\t'))
                ++first;
            if (statement.midRef(first).startsWith(QLatin1String("print_")))
                continue;
            for (const QChar c : statement)
                check(c.unicode() < 0x80, "an accepted statement holds a character beyond ASCII");
        }
    } else {
        // A syntax error, or a read or write whose number does not fit the
        // widths.
        static const QRegularExpression form(QStringLiteral("^(?:Syntax error: line-(\\d+)|Line (\\d+), \".*\": the "
                                                            "(?:last register's )?(?:address|value) 0x[0-9A-F]+ does "
                                                            "not fit in \\d+ bytes?)\\.$"),
                                             QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch match = form.match(error);
        check(match.hasMatch(), "error text of another form");
        const int line = (match.capturedLength(1) > 0 ? match.captured(1) : match.captured(2)).toInt();
        check(line >= 1 && line <= lines.size(), "error names no line of the script");
        check(qv_prepare_script_line(lines.at(line - 1), nullptr), "error names a skipped line");
        check(interpreter.statement_count() == 0, "statements left after a syntax error");
    }
    interpreter.finish_script();
    check(interpreter.statement_count() == 0 && !interpreter.stop_flag(), "not ready after the end of a run");
}

QTextEdit *g_view = nullptr;
CQvInterpreter *g_full = nullptr;
CQvPDInterpreter *g_reduced = nullptr;
QvAdapterParams g_params;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_scripts_parser";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv);
    g_view = new QTextEdit;
    g_full = new CQvInterpreter(nullptr, nullptr, 1, 1, 1, &g_params, g_view);
    g_reduced = new CQvPDInterpreter(nullptr, nullptr, 1, 1, &g_params, g_view);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 8192)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));
    for (const QString &text : {QString::fromUtf8(bytes), qv_script_decode(bytes)}) {
        check_parse(*g_full, text);
        check_parse(*g_reduced, text);
    }
    g_view->clear();
    return 0;
}
