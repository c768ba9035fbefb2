// Writes the user guides of the data-fitting tool as PDF files.
//
//   qv_guide_maker <bar layout> <guide source folder> <English pdf> <Chinese pdf>
//
// Builds the real launcher window (run it with QT_QPA_PLATFORM=offscreen),
// loads the sample table of the source folder, picks two point ranges on
// the chart, generates the formulas, grabs the window at each step and
// prints guide_en.html and guide_cn.html, with those screenshots and the
// formula and code texts of the run, to PDF.
// The bar layout is used without a digest check; the working folder
// receives the log of the run. Qt's runtime files go to XDG_RUNTIME_DIR,
// which the build points at a folder of the build tree.

#include "datafit/code_widget.h"
#include "datafit/data_input.h"
#include "datafit/document_digests.h"
#include "datafit/fitting_widget.h"
#include "datafit/formula_widget.h"
#include "datafit/k58340_launch.h"
#include "datafit/k58340_main_widget.h"
#include "widgets/chart.h"
#include "widgets/dialog_seam.h"
#include "widgets/line_edit.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QMap>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include "datafit/data_table_model.h"
#include <QTextDocument>
#include <QTextStream>
#include <QThread>
#include <QtCharts/QLineSeries>

#include <cstdio>
#include <cstdlib>
#include <memory>

// The guide maker's own table: only the bar layout, without a digest.
QMap<QString, QString> g_document_digests;

namespace {

void fail(const QString &text)
{
    QTextStream(stderr) << "qv_guide_maker: " << text << Qt::endl;
    std::exit(1);
}

// Lets queued signals (the log lines among them) and layouts settle.
void settle()
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 300) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
}

QStringList read_lines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        fail(QStringLiteral("cannot read %1").arg(path));
    QStringList lines;
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    while (!stream.atEnd()) {
        const QString line = stream.readLine().trimmed();
        if (!line.isEmpty())
            lines << line;
    }
    return lines;
}

// Writes the sample table ("X:Y0 Y1" per line) into the data page, as an
// import would, and lets the page rebuild its lines.
void load_table(CQvDataInput *page, const QString &path)
{
    auto *table = page->findChild<CQvDataTableModel *>();
    if (table == nullptr)
        fail(QStringLiteral("the data table is missing"));
    const QStringList lines = read_lines(path);
    table->set_row_count(lines.size());
    for (int row = 0; row < lines.size(); ++row) {
        const QStringList parts = lines.at(row).split(QLatin1Char(':'));
        const QStringList ys = parts.value(1).split(QLatin1Char(' '));
        table->set_text(row, 0, parts.value(0));
        for (int column = 0; column < ys.size() && column + 1 < table->columnCount(); ++column)
            table->set_text(row, column + 1, ys.at(column));
    }
    page->on_tableWidget_data_cellChanged(0, 0);
}

CQvLineEdit *point_edit(CQvFittingWidget *page, const QString &name)
{
    auto *edit = page->findChild<CQvLineEdit *>(name);
    if (edit == nullptr)
        fail(QStringLiteral("no point edit %1").arg(name));
    return edit;
}

// Clicks the point edit (which takes the focus mark), then picks the data
// point nearest to `near` on the series of data line 0.
void pick(CQvK58340MainWidget *main_page, const QString &edit_name, const QPointF &near)
{
    CQvLineEdit *edit = point_edit(main_page->fitting_page(), edit_name);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(4, 4), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(4, 4), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &release);
    const QList<QtCharts::QLineSeries *> series = main_page->chart_view()->series_list();
    if (series.isEmpty())
        fail(QStringLiteral("the chart has no series"));
    main_page->select_point(series.first(), near);
}

// The text of the first plain-text pane of a page, ready for a <pre> block.
QString pane_text(const QWidget *page)
{
    const auto *pane = page->findChild<QPlainTextEdit *>();
    if (pane == nullptr || pane->toPlainText().isEmpty())
        fail(QStringLiteral("an empty result pane"));
    return pane->toPlainText().replace(QLatin1Char('\t'), QStringLiteral("    ")).toHtmlEscaped();
}

// Writes the guide; `texts` replaces each "{{KEY}}" of the source by its text.
void write_pdf(const QString &html_path, const QString &out_path, const QMap<QString, QImage> &shots,
               const QMap<QString, QString> &texts, const QString &family, const QString &title)
{
    QFile file(html_path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1").arg(html_path));
    QString html = QString::fromUtf8(file.readAll());
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        html.replace(QStringLiteral("{{%1}}").arg(it.key()), it.value());

    QTextDocument document;
    QFont font(family);
    font.setPointSizeF(10);
    document.setDefaultFont(font);
    document.setDefaultStyleSheet(
        QStringLiteral("h1 { font-size: 20pt; color: #1f5fa8; margin-top: 0px; } h2 { font-size: 14pt; color: #1f5fa8; "
                       "margin-top: 16px; margin-bottom: 6px; }"
                       "h3 { font-size: 11pt; } pre, code { font-family: 'DejaVu Sans Mono'; font-size: 9pt; }"
                       "td, th { padding: 3px; } th { background-color: #dde6f2; } .caption { color: #555555; }"));
    for (auto it = shots.cbegin(); it != shots.cend(); ++it)
        document.addResource(QTextDocument::ImageResource, QUrl(it.key()), it.value());
    document.setHtml(html);

    QPdfWriter writer(out_path);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Verbolan"));
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(16, 16, 16, 16), QPageLayout::Millimeter);
    document.print(&writer);
    if (!QFileInfo(out_path).isFile() || QFileInfo(out_path).size() == 0)
        fail(QStringLiteral("cannot write %1").arg(out_path));
}

// The runtime folder the build gives (made again should it be gone), with
// the mode Qt asks of it: without one Qt makes "runtime-<user>" in the
// machine's temporary folder.
void prepare_runtime_folder()
{
    const QString folder = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    if (folder.isEmpty())
        return;
    if (!QDir().mkpath(folder)
        || !QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
                                              | QFile::WriteUser | QFile::ExeUser))
        fail(QStringLiteral("cannot prepare the runtime folder %1").arg(folder));
}

}  // namespace

int main(int argc, char *argv[])
{
    prepare_runtime_folder();
    QApplication app(argc, argv);
    if (argc != 5)
        fail(QStringLiteral("usage: qv_guide_maker <bar layout> <guide sources> <English pdf> <Chinese pdf>"));
    const QString layout = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const QString sources = QString::fromLocal8Bit(argv[2]);
    const QString en_pdf = QString::fromLocal8Bit(argv[3]);
    const QString cn_pdf = QString::fromLocal8Bit(argv[4]);

    g_document_digests.insert(layout, QString());
    // Nothing here should ask; answer with the defaults should anything do.
    CQvDialogSeam::set_handler([](const CQvDialogSeam::SRequest &) { return QVariant(); });

    std::unique_ptr<CQvK58340Launch> launcher(create_launcher());
    launcher->setAttribute(Qt::WA_DeleteOnClose, false);
    launcher->show();
    CQvK58340MainWidget *main_page = launcher->main_widget();
    if (main_page == nullptr)
        fail(QStringLiteral("the launcher did not start"));
    settle();

    QMap<QString, QImage> shots;
    load_table(main_page->data_page(), sources + QStringLiteral("/sample_table.txt"));
    settle();
    shots.insert(QStringLiteral("shot_data.png"), launcher->grab().toImage());

    // Two point ranges on line Y0: 200..800 mV of degree 2, 800..1400 mV of degree 1.
    main_page->tab_widget()->setCurrentIndex(1);
    CQvFittingWidget *fitting = main_page->fitting_page();
    fitting->on_pbtn_add_clicked();
    if (auto *spin = fitting->findChild<QSpinBox *>(QStringLiteral("spin_degree1")))
        spin->setValue(2);
    settle();
    pick(main_page, QStringLiteral("edit_x1_1"), QPointF(205, 1.9));
    pick(main_page, QStringLiteral("edit_x2_1"), QPointF(790, 8.0));
    pick(main_page, QStringLiteral("edit_x1_2"), QPointF(810, 8.2));
    settle();
    shots.insert(QStringLiteral("shot_ranges.png"), launcher->grab().toImage());
    pick(main_page, QStringLiteral("edit_x2_2"), QPointF(1390, 19.0));

    fitting->get_formula_widget()->on_pbtn_gen_formula_clicked();
    // The formulas, the calculated values and their chart lines are made on
    // the thread pool.
    QElapsedTimer generating;
    generating.start();
    while (fitting->get_formula_widget()->is_generating()) {
        if (generating.elapsed() > 60000)
            fail(QStringLiteral("Generate did not end"));
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
    settle();
    shots.insert(QStringLiteral("shot_formula.png"), launcher->grab().toImage());

    if (auto *tabs = fitting->findChild<QTabWidget *>(QStringLiteral("tabWidget")))
        tabs->setCurrentIndex(1);
    settle();
    shots.insert(QStringLiteral("shot_code.png"), launcher->grab().toImage());

    main_page->tab_widget()->setCurrentIndex(0);
    settle();
    shots.insert(QStringLiteral("shot_calculated.png"), launcher->grab().toImage());

    const QMap<QString, QString> texts = {
        {QStringLiteral("FORMULA_TEXT"), pane_text(fitting->get_formula_widget())},
        {QStringLiteral("CODE_TEXT"), pane_text(fitting->get_code_widget())},
    };
    write_pdf(sources + QStringLiteral("/guide_en.html"), en_pdf, shots, texts, QStringLiteral("DejaVu Sans"),
              QStringLiteral("Verbolan User's Guide"));
    write_pdf(sources + QStringLiteral("/guide_cn.html"), cn_pdf, shots, texts, QStringLiteral("Noto Sans CJK SC"),
              QStringLiteral("Verbolan 用户指南"));

    launcher->close();
    return 0;
}
