// The data-fitting launcher: start-up, window, help entries and the user
// guides, run in a scratch program folder with copies of the delivered
// files (the generated digest table names them).

#include "core/file_check.h"
#include "core/global_function.h"
#include "core/global_consts.h"
#include "core/path_util.h"
#include "datafit/document_digests.h"
#include "datafit/k58340_launch.h"
#include "datafit/data_input.h"
#include "datafit/fitting_widget.h"
#include "datafit/formula_widget.h"
#include "datafit/k58340_main_widget.h"
#include "launcher/launcher_consts.h"
#include "support/wait_until.h"
#include "widgets/bar_builder.h"
#include "widgets/dialog_seam.h"
#include "widgets/line_edit.h"
#include "widgets/text_edit.h"

#include <algorithm>

#include <QAction>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include "datafit/data_table_model.h"
#include "fit/xlsx_fixture.h"
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QThreadPool>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <memory>

#include "support/test_paths.h"

namespace {

const QString cn_guide = QStringLiteral("Document/UG_Verbolan_GUI_User's_Guide_CN_V0.1.pdf");
const QString en_guide = QStringLiteral("Document/UG_Verbolan_GUI_User's_Guide_EN_V0.1.pdf");
const QString bar_layout = QStringLiteral("Layout/qv_bar_layout.XML");
const QString program_dir = qv_program_dir();

}  // namespace

class TestK58340Launch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void delivered_files_match_digests();
    void start_up_builds_the_window();
    void start_up_without_bar_layout_reports_it_data();
    void start_up_without_bar_layout_reports_it();
    void guide_entries_data();
    void guide_entries();
    void help_entry_without_viewer_is_reported_data();
    void help_entry_without_viewer_is_reported();
    void every_picture_the_program_names_loads();
    void point_edits_show_whole_values_and_three_ranges();
    void ranges_added_later_show_whole_rows();
    void close_during_work_data();
    void close_during_work();
    void close_during_a_large_import_data();
    void close_during_a_large_import();
    void the_window_answers_while_a_file_is_read_data();
    void the_window_answers_while_a_file_is_read();

private:
    // Copies a file of the program folder into the scratch folder.
    void deliver(const QString &relative);
    QString log_text() const;
    QAction *menu_action(const QString &text) const;

    QString m_start_dir;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CQvK58340Launch> m_launcher;
    QMap<QString, QString> m_saved_digests;
    QList<QUrl> m_opened;
    bool m_viewer = true;  // whether the desktop opens what it is asked to
    QString m_open_file;   // what the file dialog answers
};

void TestK58340Launch::initTestCase()
{
    m_start_dir = QDir::currentPath();
    m_saved_digests = g_document_digests;
    CQvDialogSeam::set_handler([this](const CQvDialogSeam::SRequest &request) -> QVariant {
        if (request.kind == CQvDialogSeam::EKind::OpenUrl) {
            m_opened << QUrl(request.text);
            return m_viewer;
        }
        if (request.kind == CQvDialogSeam::EKind::OpenFile)
            return m_open_file;
        return QVariant();
    });
}

void TestK58340Launch::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir::setCurrent(m_dir->path()));
    m_opened.clear();
    m_viewer = true;
}

void TestK58340Launch::cleanup()
{
    m_launcher.reset();
    QDir::setCurrent(m_start_dir);
    m_dir.reset();
    g_document_digests = m_saved_digests;
}

void TestK58340Launch::deliver(const QString &relative)
{
    QVERIFY(QDir().mkpath(QFileInfo(relative).path()));
    QVERIFY2(QFile::copy(program_dir + QLatin1Char('/') + relative, relative), qPrintable(relative));
}

QString TestK58340Launch::log_text() const
{
    return m_launcher->log_view->toPlainText();
}

QAction *TestK58340Launch::menu_action(const QString &text) const
{
    for (QAction *menu : m_launcher->menuBar()->actions()) {
        if (menu->menu() == nullptr)
            continue;
        for (QAction *action : menu->menu()->actions()) {
            if (action->text() == text)
                return action;
        }
    }
    return nullptr;
}

void TestK58340Launch::delivered_files_match_digests()
{
    QCOMPARE(g_document_digests.keys(), QStringList({cn_guide, en_guide, bar_layout}));
    for (auto it = g_document_digests.cbegin(); it != g_document_digests.cend(); ++it) {
        const QString path = program_dir + QLatin1Char('/') + it.key();
        QVERIFY2(check_file_md5(path, it.value()), qPrintable(path));
        QCOMPARE(it.value().size(), 32);
    }
    for (const QString &guide : {cn_guide, en_guide}) {
        QFile file(program_dir + QLatin1Char('/') + guide);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(5), QByteArray("%PDF-"));
        QVERIFY(file.size() > 50000);  // text and screenshots
    }
    // The pictures the window reads from the program folder, and the
    // licence folder of the Help menu.
    for (const QString &picture : {QStringLiteral("launch.ico"), QStringLiteral("debug.ico"),
                                   QStringLiteral("clear.ico"), QStringLiteral("save.ico")})
        QVERIFY2(!QIcon(program_dir + QStringLiteral("/Resource/") + picture).pixmap(16, 16).isNull(),
                 qPrintable(picture));
    QVERIFY(!QDir(program_dir + QStringLiteral("/OpenSourceSoftwareLicenses")).entryList(QDir::Files).isEmpty());
}

void TestK58340Launch::start_up_builds_the_window()
{
    deliver(bar_layout);
    m_launcher.reset(create_launcher());

    QCOMPARE(m_launcher->windowTitle(), QStringLiteral("VERBOLAN User 0.1.0"));
    QCOMPARE(m_launcher->size(), QSize(1150, 555));
    const QRect screen = QGuiApplication::screens().first()->geometry();
    QVERIFY(qAbs(m_launcher->geometry().center().x() - screen.center().x()) <= 1);
    QVERIFY(qAbs(m_launcher->geometry().center().y() - screen.center().y()) <= 1);
    QVERIFY(m_launcher->started);
    QCOMPARE(m_launcher->first_release_year, QStringLiteral("2023"));

    QCOMPARE(m_launcher->central_pages.size(), 1);
    QCOMPARE(m_launcher->central_pages.first().title, QStringLiteral("Verbolan"));
    QVERIFY(m_launcher->central_pages.first().icon.isEmpty());
    QVERIFY(m_launcher->main_widget() != nullptr);
    QCOMPARE(m_launcher->central_pages.first().page, static_cast<QWidget *>(m_launcher->main_widget()));
    QCOMPARE(m_launcher->central_tabs->count(), 1);
    QCOMPARE(m_launcher->cn_guide_path(), cn_guide);
    QCOMPARE(m_launcher->en_guide_path(), en_guide);

    for (const QString &name : {QStringLiteral("menu_help_chinese_instruction"),
                                QStringLiteral("menu_help_english_instruction"), QStringLiteral("menu_file_exit"),
                                QStringLiteral("menu_help_about"), QStringLiteral("menu_help_oss_licenses")})
        QVERIFY2(m_launcher->has_control_slot(name), qPrintable(name));

    auto *copy_right =
        qobject_cast<QLabel *>(m_launcher->bar_layout->status_widgets.value(QStringLiteral("lbl_copy_right")));
    QVERIFY(copy_right != nullptr);
    const QString year = QDate::currentDate().toString(QStringLiteral("yyyy"));
    QCOMPARE(copy_right->text(), QStringLiteral("\u00a92023-%1 %2").arg(year, g_copy_right_holder));

    QTRY_VERIFY(log_text().contains(
        QStringLiteral("Welcome to start the application: Name-VERBOLAN Version-0.1.0 Release-User.")));
    QVERIFY(!log_text().contains(QStringLiteral("Failed")));
    for (const QString &entry :
         {QStringLiteral("Exit"), QStringLiteral("About"), QStringLiteral("User's Guide (Chinese)"),
          QStringLiteral("User's Guide (English)"), QStringLiteral("Open Source Software Licenses")})
        QVERIFY2(menu_action(entry) != nullptr, qPrintable(entry));
}

void TestK58340Launch::start_up_without_bar_layout_reports_it_data()
{
    QTest::addColumn<bool>("present");
    QTest::newRow("missing") << false;
    QTest::newRow("changed") << true;
}

void TestK58340Launch::start_up_without_bar_layout_reports_it()
{
    QFETCH(bool, present);
    if (present) {
        deliver(bar_layout);
        QFile file(bar_layout);
        QVERIFY(file.open(QIODevice::Append));
        file.write("<!-- edited -->\n");
    }
    m_launcher.reset(create_launcher());

    QTRY_VERIFY(log_text().contains(QStringLiteral(
        "Failed to start the application: missing configuration file in \"Layout/qv_bar_layout.XML\".")));
    QVERIFY(!log_text().contains(QStringLiteral("Welcome")));
    QVERIFY(m_launcher->main_widget() == nullptr);
    QCOMPARE(m_launcher->size(), QSize(1150, 555));
}

void TestK58340Launch::guide_entries_data()
{
    QTest::addColumn<QString>("entry");  // menu text
    QTest::addColumn<QString>("guide");  // relative path
    QTest::addColumn<QString>("other_entry");
    QTest::addColumn<QString>("damage");  // unlisted, deleted, edited or none
    QTest::addColumn<QString>("user_mode");
    QTest::addColumn<QString>("failure");  // expected error line, empty when it opens

    const QString chinese = QStringLiteral("User's Guide (Chinese)");
    const QString english = QStringLiteral("User's Guide (English)");
    QTest::newRow("chinese opens") << chinese << cn_guide << english << "none"
                                   << "User" << QString();
    QTest::newRow("english opens") << english << en_guide << chinese << "none"
                                   << "User" << QString();
    QTest::newRow("chinese not listed") << chinese << cn_guide << english << "unlisted"
                                        << "User"
                                        << "Failed to open the chinese instruction: File path is empty.";
    QTest::newRow("english deleted") << english << en_guide << chinese << "deleted"
                                     << "User"
                                     << "Failed to open the english instruction: File is not exist.";
    QTest::newRow("chinese edited") << chinese << cn_guide << english << "edited"
                                    << "User"
                                    << "Failed to open the chinese instruction: File has been modified.";
    QTest::newRow("chinese edited, debug mode") << chinese << cn_guide << english << "edited"
                                                << "DEBUG"
                                                << "Failed to open the chinese instruction: File has been modified.";
}

void TestK58340Launch::guide_entries()
{
    QFETCH(QString, entry);
    QFETCH(QString, guide);
    QFETCH(QString, other_entry);
    QFETCH(QString, damage);
    QFETCH(QString, user_mode);
    QFETCH(QString, failure);

    deliver(bar_layout);
    deliver(cn_guide);
    deliver(en_guide);
    if (damage == QLatin1String("unlisted")) {
        g_document_digests.remove(guide);
    } else if (damage == QLatin1String("deleted")) {
        QVERIFY(QFile::remove(guide));
    } else if (damage == QLatin1String("edited")) {
        QFile file(guide);
        QVERIFY(file.open(QIODevice::Append));
        file.write("\n");
    }
    m_launcher.reset(new CQvK58340Launch(nullptr, QStringLiteral("VERBOLAN"), QStringLiteral("0.1.0"),
                                         QStringLiteral("Normal"), user_mode, QString()));
    QTRY_VERIFY(log_text().contains(QStringLiteral("Welcome")));

    QAction *action = menu_action(entry);
    QVERIFY(action != nullptr);
    action->trigger();
    if (failure.isEmpty()) {
        QCOMPARE(m_opened, QList<QUrl>({QUrl::fromLocalFile(QFileInfo(guide).absoluteFilePath())}));
    } else {
        QTRY_VERIFY(log_text().contains(failure));
        QVERIFY(m_opened.isEmpty());
    }

    // The other guide is untouched and opens.
    m_opened.clear();
    menu_action(other_entry)->trigger();
    QCOMPARE(m_opened.size(), 1);
    QVERIFY(m_opened.first().toLocalFile().endsWith(QStringLiteral(".pdf")));
    QVERIFY(m_opened.first().toLocalFile() != QFileInfo(guide).absoluteFilePath());
}

void TestK58340Launch::help_entry_without_viewer_is_reported_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("line");
    QTest::newRow("English guide") << "User's Guide (English)"
                                   << "Failed to open the english instruction: No viewer can open the file.";
    // Once only a line on standard error.
    QTest::newRow("licences") << "Open Source Software Licenses"
                              << "Failed to open the open source software licenses: No viewer can open the folder.";
}

// An entry of the Help menu that the desktop opens nothing for says so in
// the log, in red.
void TestK58340Launch::help_entry_without_viewer_is_reported()
{
    QFETCH(QString, entry);
    QFETCH(QString, line);
    deliver(bar_layout);
    deliver(cn_guide);
    deliver(en_guide);
    m_launcher.reset(create_launcher());
    QTRY_VERIFY(log_text().contains(QStringLiteral("Welcome")));
    m_viewer = false;
    QAction *action = menu_action(entry);
    QVERIFY(action != nullptr);
    action->trigger();
    QCOMPARE(m_opened.size(), 1);
    QTRY_VERIFY(log_text().contains(line));
    // In the error colour.
    const QTextBlock block = m_launcher->log_view->document()->find(line).block();
    QVERIFY(block.isValid());
    QCOMPARE(block.begin().fragment().charFormat().foreground().color(), QColor(QStringLiteral("red")));
}

namespace {

// The picture paths named in the program's source code: resource paths
// (":/...") and paths into the program folder's "Resource" folder. A
// constant of a header counts when some code of the program uses it.
QStringList named_picture_paths(const QStringList &folders)
{
    // A string literal: "..." holding ":/...", ".\\Resource\\..." (as
    // written in C++) or "./Resource/..." and ending in a picture suffix.
    const QRegularExpression literal(
        QStringLiteral("\"((?::/|\\.\\\\\\\\Resource\\\\\\\\|\\./Resource/)[^\"]+\\.(?:ico|png|jpe?g|bmp|gif|svg))\""),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression constant(
        QStringLiteral("const\\s+QString\\s+(\\w+)\\s*=\\s*QStringLiteral\\(\\s*\"([^\"]+)\"\\s*\\)"));

    QMap<QString, QString> sources;  // file path -> text
    for (const QString &folder : folders) {
        QDirIterator it(qv_source_dir() + QStringLiteral("/src/") + folder,
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly))
                sources.insert(file.fileName(), QString::fromUtf8(file.readAll()));
        }
    }
    QStringList paths;
    for (auto source = sources.cbegin(); source != sources.cend(); ++source) {
        QMap<QString, QString> header_constants;  // path -> constant name
        if (source.key().endsWith(QLatin1String(".h"))) {
            auto defined = constant.globalMatch(source.value());
            while (defined.hasNext()) {
                const QRegularExpressionMatch match = defined.next();
                header_constants.insert(match.captured(2), match.captured(1));
            }
        }
        auto found = literal.globalMatch(source.value());
        while (found.hasNext()) {
            const QString text = found.next().captured(1);
            const QString name = header_constants.value(text);
            if (!name.isEmpty()) {
                const QRegularExpression use(QStringLiteral("\\b%1\\b").arg(name));
                bool used = false;
                for (auto other = sources.cbegin(); other != sources.cend() && !used; ++other)
                    used = other.key() != source.key() && other.value().contains(use);
                if (!used)
                    continue;
            }
            QString path = text;
            path.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));  // the C++ escape
            if (!paths.contains(path))
                paths << path;
        }
    }
    return paths;
}

}  // namespace

// Every picture the program names loads: resource paths from the pictures
// compiled in (registered as the program registers them, by building its
// window), program-folder paths from the delivered program folder.
void TestK58340Launch::every_picture_the_program_names_loads()
{
    deliver(bar_layout);
    m_launcher.reset(create_launcher());

    const QStringList folders = QStringLiteral(QV_PROGRAM_FOLDERS).split(QLatin1Char(','));
    QVERIFY(folders.contains(QStringLiteral("datafit")));
    QStringList paths = named_picture_paths(folders);
    // Icons that the delivered layout files name come from the resources.
    for (const QString &layout : QDir(program_dir + QStringLiteral("/Layout")).entryList(QDir::Files)) {
        QFile file(program_dir + QStringLiteral("/Layout/") + layout);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QRegularExpression icon(QStringLiteral("\\bico(?:_on|_off)?\\s*=\\s*\"([^\"]+)\""));
        auto found = icon.globalMatch(QString::fromUtf8(file.readAll()));
        while (found.hasNext())
            paths << g_image_folder + found.next().captured(1);
    }
    // The scan finds what is known to be there.
    QVERIFY(paths.contains(g_icon_unfold));
    QVERIFY(paths.contains(g_image_help_logo));
    QVERIFY(paths.contains(QStringLiteral(".\\Resource\\launch.ico")));

    QStringList failed;
    for (const QString &path : qAsConst(paths)) {
        const QString file =
            path.startsWith(QLatin1Char(':')) ? path : program_dir + QLatin1Char('/') + qv_local_path(path);
        if (QImage(file).isNull())
            failed << path;
    }
    QVERIFY2(failed.isEmpty(),
             qPrintable(QStringLiteral("pictures that do not load: ") + failed.join(QStringLiteral(", "))));
}

// At the window's first size the point edits show the longest value of the
// table (10 characters at least) and three range rows are fully shown.
void TestK58340Launch::point_edits_show_whole_values_and_three_ranges()
{
    deliver(bar_layout);
    m_launcher.reset(create_launcher());
    CQvK58340MainWidget *page = m_launcher->main_widget();
    QVERIFY(page != nullptr);
    auto *table = page->data_page()->findChild<CQvDataTableModel *>();
    QVERIFY(table != nullptr);
    const QStringList longest{QStringLiteral("-1700.123456"), QStringLiteral("0000000000")};
    const QList<QStringList> rows{{"-1700.123456", "1.025", "2.5"}, {"1800", "2.518", "3"}, {"1900", "3.689", "4"}};
    table->set_row_count(rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows.at(r).size(); ++c)
            table->set_text(r, c, rows.at(r).at(c));
    }
    page->data_page()->on_tableWidget_data_cellChanged(0, 0);
    page->fitting_page()->on_pbtn_add_clicked();
    page->fitting_page()->on_pbtn_add_clicked();
    page->tab_widget()->setCurrentIndex(1);
    m_launcher->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_launcher.get()));

    auto *area = page->fitting_page()->findChild<QScrollArea *>(QStringLiteral("scrollArea"));
    QVERIFY(area != nullptr);
    QList<QWidget *> controls;
    for (int range = 1; range <= 3; ++range) {
        for (const char *prefix : {"edit_x1_", "edit_y1_", "edit_x2_", "edit_y2_"})
            controls << page->fitting_page()->findChild<QWidget *>(QLatin1String(prefix) + QString::number(range));
        controls << page->fitting_page()->findChild<QWidget *>(QStringLiteral("spin_degree%1").arg(range));
    }
    QVERIFY(!controls.contains(nullptr));
    auto shown_whole = [area](QWidget *widget) {
        return area->viewport()->rect().contains(QRect(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size()));
    };
    // The layouts run from posted events: wait until they have placed the rows.
    qv_wait_until([&] { return std::all_of(controls.cbegin(), controls.cend(), shown_whole); }, 5000);
    for (QWidget *widget : qAsConst(controls)) {
        const QString name = widget->objectName();
        QVERIFY2(shown_whole(widget), qPrintable(name));
        auto *edit = qobject_cast<CQvLineEdit *>(widget);
        if (edit == nullptr)
            continue;
        for (const QString &text : longest) {
            edit->set_shown_text(text);
            edit->setCursorPosition(0);
            const int start = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
            edit->setCursorPosition(text.size());
            const int end = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
            // Scrolled text would put the end nearer than its width.
            QVERIFY2(end - start >= edit->fontMetrics().horizontalAdvance(text) - 1,
                     qPrintable(name + QLatin1Char(' ') + text));
        }
    }
}

namespace {

// Lets the window take a new size and its layouts follow: the posted
// resize and layout requests are handled until none is left.
void settle_layouts()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

}  // namespace

// Ranges added once the window shows keep every column in sight (the
// degree once scrolled out of view), and a tall window shows all of them.
void TestK58340Launch::ranges_added_later_show_whole_rows()
{
    deliver(bar_layout);
    m_launcher.reset(create_launcher());
    CQvK58340MainWidget *page = m_launcher->main_widget();
    m_launcher->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_launcher.get()));
    page->tab_widget()->setCurrentIndex(1);
    for (int i = 0; i < 3; ++i)
        page->fitting_page()->on_pbtn_add_clicked();

    auto *area = page->fitting_page()->findChild<QScrollArea *>(QStringLiteral("scrollArea"));
    QVERIFY(area != nullptr);
    // Whether every widget of the ranges lies inside the area's viewport.
    const auto shown = [page, area](int ranges, bool whole) {
        for (int range = 1; range <= ranges; ++range) {
            for (const QString &name :
                 {QStringLiteral("edit_x1_%1"), QStringLiteral("edit_y2_%1"), QStringLiteral("spin_degree%1")}) {
                const QWidget *widget = page->fitting_page()->findChild<QWidget *>(name.arg(range));
                const QRect place(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size());
                const QRect viewport = area->viewport()->rect();
                const bool inside = whole ? viewport.contains(place)
                                          : place.left() >= viewport.left() && place.right() <= viewport.right();
                if (!inside)
                    return false;
            }
        }
        return true;
    };
    // At the first size: three rows high, every column in sight.
    settle_layouts();
    QVERIFY(shown(3, true));
    QVERIFY(shown(4, false));
    m_launcher->resize(1550, 950);
    settle_layouts();
    QVERIFY(shown(4, true));
}

void TestK58340Launch::close_during_work_data()
{
    // The work, and the signal in the middle of it whose arrival sends the
    // close (through the event loop, as the window system's close comes).
    QTest::addColumn<QString>("work");
    QTest::addColumn<QString>("close_at");
    QTest::newRow("generate, at the click") << "generate"
                                            << "click";
    QTest::newRow("generate, while the values are calculated") << "generate"
                                                               << "calculate";
    QTest::newRow("generate, while the table takes the values") << "generate"
                                                                << "table";
    QTest::newRow("table rebuilt after an edit") << "edit"
                                                 << "click";
    QTest::newRow("row menu up") << "row menu"
                                 << "click";
    QTest::newRow("column menu up") << "column menu"
                                    << "click";
    QTest::newRow("import, while the file is read") << "import"
                                                    << "click";
    QTest::newRow("import, while the rows are shown") << "import"
                                                      << "table";
}

// A close of the window (which deletes itself on close) that arrives while
// long work runs: the window goes, nothing of the work runs on in it, and
// the work still in the pool ends.
void TestK58340Launch::close_during_work()
{
    QFETCH(QString, work);
    QFETCH(QString, close_at);
    deliver(bar_layout);
    QPointer<CQvK58340Launch> launcher(create_launcher());
    QVERIFY(launcher->testAttribute(Qt::WA_DeleteOnClose));
    launcher->show();
    CQvK58340MainWidget *page = launcher->main_widget();
    CQvDataInput *data = page->data_page();
    auto *table = data->findChild<CQvDataTableModel *>();
    QVERIFY(table != nullptr);

    // 200000 rows of y = 2x + 1, one range over nearly all of them.
    constexpr int rows = 200000;
    table->set_row_count(rows);
    for (int r = 0; r < rows; ++r) {
        table->set_number(r, 0, r, CQvDataTableModel::EKind::General6);
        table->set_number(r, 1, 2.0 * r + 1, CQvDataTableModel::EKind::General6);
        table->set_number(r, 2, 3.0 * r, CQvDataTableModel::EKind::General6);
    }
    data->on_tableWidget_data_cellChanged(0, 0);
    CQvFormulaWidget *formula = page->fitting_page()->get_formula_widget();
    formula->m_x1_lst[0] = 10;
    formula->m_y1_lst[0] = 21;
    formula->m_x2_lst[0] = rows - 10;
    formula->m_y2_lst[0] = 2.0 * (rows - 10) + 1;
    formula->m_x1_selected_lst[0] = formula->m_y1_selected_lst[0] = true;
    formula->m_x2_selected_lst[0] = formula->m_y2_selected_lst[0] = true;

    const auto close_soon = [launcher]() {
        QTimer::singleShot(0, launcher, [launcher]() { launcher->close(); });
    };
    if (close_at == QLatin1String("calculate"))
        connect(formula, &CQvFormulaWidget::sig_update_code_cfg, launcher, close_soon);
    else if (close_at == QLatin1String("table")) {
        // Generate puts the calculated columns in, an import replaces the table.
        connect(table, &QAbstractItemModel::columnsInserted, launcher, close_soon);
        connect(table, &QAbstractItemModel::modelReset, launcher, close_soon);
    }
    else
        close_soon();

    if (work == QLatin1String("generate")) {
        formula->on_pbtn_gen_formula_clicked();
    } else if (work == QLatin1String("edit")) {
        QVERIFY(table->setData(table->index(5, 1), QStringLiteral("7")));
    } else if (work == QLatin1String("row menu")) {
        data->slot_insert_row(3);
    } else if (work == QLatin1String("column menu")) {
        data->slot_insert_column(2);
    } else {
        QFile file(m_dir->filePath(QStringLiteral("rows.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        for (int r = 0; r < rows; ++r)
            file.write(QByteArray::number(r) + ':' + QByteArray::number(2 * r + 1) + ' ' + QByteArray::number(3 * r) + '\n');
        file.close();
        m_open_file = file.fileName();
        QMetaObject::invokeMethod(data, &CQvDataInput::on_pbtn_file_import_clicked, Qt::QueuedConnection);
    }
    QTRY_VERIFY_WITH_TIMEOUT(launcher.isNull(), 60000);
    // What the work left in the pool ends, and what it posts finds no window.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void TestK58340Launch::close_during_a_large_import_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("text file, the largest table an import takes") << "rows.txt";
    QTest::newRow("workbook") << "rows.xlsx";
}

// A close while a large file is read gives the read up: the window goes
// within a few seconds, not once the whole file is read (11 to 17 s for the
// largest text table), and nothing of the file is reported.
void TestK58340Launch::close_during_a_large_import()
{
    QFETCH(QString, name);
    const QString path = m_dir->filePath(name);
    if (name.endsWith(QLatin1String(".txt"))) {
        // 2097152 lines of X and three Y values: 8388608 values.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray chunk;
        for (int r = 0; r < 2097152; ++r) {
            chunk += QByteArray::number(r * 0.5, 'f', 1) + ':' + QByteArray::number(r * 1.25 + 0.125, 'f', 3) + ' '
                     + QByteArray::number(-r * 3.5, 'f', 1) + ' ' + QByteArray::number(1000 + r % 977 * 0.0625, 'f', 4)
                     + '\n';
            if (chunk.size() > (1 << 20)) {
                QVERIFY(file.write(chunk) == chunk.size());
                chunk.clear();
            }
        }
        QVERIFY(file.write(chunk) == chunk.size());
    } else {
        QList<QList<double>> rows;
        for (int r = 0; r < 200000; ++r)
            rows.append({r * 0.5, r * 1.25 + 0.125, -r * 3.5});
        SXlsxFixture fixture;
        fixture.sheet_data = SXlsxFixture::number_rows(rows);
        QVERIFY(fixture.write(path));
    }

    deliver(bar_layout);
    QPointer<CQvK58340Launch> launcher(create_launcher());
    launcher->show();
    CQvDataInput *data = launcher->main_widget()->data_page();
    // What the import task reports, from its pool thread too.
    QSignalSpy logs(data, &CQvDataInput::sig_print_log);
    bool reading = false;
    connect(data, &CQvDataInput::sig_show_box, launcher, [&reading](bool show) { reading = reading || show; });
    m_open_file = path;
    data->on_pbtn_file_import_clicked();
    QTRY_VERIFY_WITH_TIMEOUT(reading, 30000);

    QElapsedTimer closing;
    closing.start();
    launcher->close();
    QTRY_VERIFY_WITH_TIMEOUT(launcher.isNull(), 120000);
    const qint64 took = closing.elapsed();
    QVERIFY(QThreadPool::globalInstance()->waitForDone(120000));
    for (const QList<QVariant> &log : qAsConst(logs))
        QVERIFY2(!log.at(0).toString().startsWith(QLatin1String("Open file successfly")),
                 qPrintable(log.at(0).toString()));
    QVERIFY2(took < 3000, qPrintable(QStringLiteral("the close took %1 ms").arg(took)));
}

void TestK58340Launch::the_window_answers_while_a_file_is_read_data()
{
    // How the engineer ends the program, and the stage of the import (its
    // wait box up) at which they do.
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("stage");
    QTest::newRow("close button, while the file is read") << "close button"
                                                          << "read";
    QTest::newRow("close button, while the rows are shown") << "close button"
                                                            << "rows";
    QTest::newRow("Ctrl+Q, while the file is read") << "Ctrl+Q"
                                                    << "read";
    QTest::newRow("File menu, Exit, while the file is read") << "File menu"
                                                             << "read";
    QTest::newRow("File menu, Exit, while the rows are shown") << "File menu"
                                                               << "rows";
}

// While the wait box of an import is up, the window system's close of the
// window, the menus and the keys reach the window: the program ends as a
// close from the menu ends it, logging its close once. The box was modal to
// the whole program, which dropped all three. Everything goes through the
// window system's event path, where a modal window blocks it (QWindow's
// close() is the window manager's close button), not straight to the
// window as close() of the widget would.
void TestK58340Launch::the_window_answers_while_a_file_is_read()
{
    QFETCH(QString, way);
    QFETCH(QString, stage);
    QList<QList<double>> rows;
    for (int r = 0; r < 50000; ++r)
        rows.append({r * 0.5, r * 1.25 + 0.125});
    SXlsxFixture fixture;
    fixture.sheet_data = SXlsxFixture::number_rows(rows);
    m_open_file = m_dir->filePath(QStringLiteral("rows.xlsx"));
    QVERIFY(fixture.write(m_open_file));

    deliver(bar_layout);
    QPointer<CQvK58340Launch> launcher(create_launcher());
    launcher->show();
    QVERIFY(QTest::qWaitForWindowExposed(launcher.data()));
    QSignalSpy logs(launcher->global_function, &CQvGlobalFunction::m_print_log);
    CQvDataInput *data = launcher->main_widget()->data_page();
    auto *box = data->findChild<QMessageBox *>();
    QVERIFY(box != nullptr);

    QString box_text;  // what the box said when the engineer acted
    bool menu_open = false;
    const auto act = [&, launcher]() {
        if (launcher.isNull() || !box_text.isNull())
            return;
        box_text = box->isVisible() ? box->text() : QStringLiteral("no box");
        QWindow *window = launcher->windowHandle();
        if (way == QLatin1String("close button")) {
            window->close();
        } else if (way == QLatin1String("Ctrl+Q")) {
            // The keys go to the window with the focus, which the box asks
            // the window system not to take (on screen it took it, and with
            // it Ctrl+Q). This platform gives the focus to every window that
            // shows, so the window takes it back here as the window manager
            // leaves it. The press ends the program: no window is left for
            // the release.
            QVERIFY(box->windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
            launcher->activateWindow();
            QTest::keyPress(window, Qt::Key_Q, Qt::ControlModifier);
        } else {
            QMenuBar *bar = launcher->menuBar();
            QAction *file = nullptr;
            for (QAction *action : bar->actions())
                file = action->text() == QLatin1String("File") ? action : file;
            QVERIFY(file != nullptr && file->menu() != nullptr);
            QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                              bar->mapTo(launcher.data(), bar->actionGeometry(file).center()));
            QMenu *menu = file->menu();
            menu_open = menu->isVisible();
            QAction *exit = menu->actions().value(0);
            QVERIFY(exit != nullptr && exit->text() == QLatin1String("Exit"));
            if (menu_open)
                QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                                  menu->actionGeometry(exit).center());
        }
    };
    if (stage == QLatin1String("read")) {
        // Right after the page has shown the box.
        connect(data, &CQvDataInput::sig_show_box, launcher, [act](bool show) {
            if (show)
                act();
        });
    } else {
        // In the turn after the read table replaced the old one.
        connect(data->findChild<CQvDataTableModel *>(), &QAbstractItemModel::modelReset, launcher,
                [launcher, act]() { QTimer::singleShot(0, launcher, act); });
    }
    data->on_pbtn_file_import_clicked();

    QTRY_VERIFY_WITH_TIMEOUT(!box_text.isNull(), 30000);
    QCOMPARE(box_text, stage == QLatin1String("read") ? QStringLiteral("Opening file, please wait...")
                                                      : QStringLiteral("Processing data, please wait..."));
    if (way == QLatin1String("File menu"))
        QVERIFY(menu_open);
    QTRY_VERIFY_WITH_TIMEOUT(launcher.isNull(), 30000);
    QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
    QStringList closed;
    for (const QList<QVariant> &log : qAsConst(logs)) {
        if (log.at(0).toString().contains(QLatin1String("close"), Qt::CaseInsensitive))
            closed << log.at(0).toString();
    }
    QCOMPARE(closed, QStringList{QStringLiteral("Closed the application.")});
}

QTEST_MAIN(TestK58340Launch)
#include "test_k58340_launch.moc"
