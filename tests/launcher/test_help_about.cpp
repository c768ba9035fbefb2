/*
 * Tests the launcher's about window: its version line, the size it takes from the header picture,
 * what is painted on that picture, its two buttons and its closing when another window becomes
 * active. Before each test init writes three one-colour pictures into a temporary directory, and
 * make builds a window from their paths, so the colour of a pixel tells which picture was drawn
 * there. Requests to open a link go through the dialog seam, where a test can put a handler of its
 * own.
 */
#include "launcher/help_about.h"
#include "widgets/dialog_seam.h"

#include <QtTest>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

// Writes a picture of one colour and returns its path.
QString write_picture(const QTemporaryDir &dir, const QString &name, int width, int height, QColor colour)
{
    QPixmap picture(width, height);
    picture.fill(colour);
    const QString path = dir.filePath(name);
    picture.save(path, "PNG");
    return path;
}

}  // namespace

class TestHelpAbout : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void version_line_data();
    void version_line();
    void header_and_size();
    void missing_header_gives_width_zero();
    void copy_and_web_buttons();
    void closes_when_deactivated();

private:
    CQvHelpAbout *make(const QString &mode, const QString &header);

    QTemporaryDir dir;
    QString header;
    QString logo;
    QString corner;
};

void TestHelpAbout::init()
{
    header = write_picture(dir, "head.png", 520, 120, Qt::darkBlue);
    logo = write_picture(dir, "logo.png", 40, 40, Qt::yellow);
    corner = write_picture(dir, "corner.png", 30, 50, Qt::green);
}

void TestHelpAbout::cleanup()
{
    // This also runs after a failed check has left a test early. A handler left in place would
    // write into that test's list, which is gone by then.
    CQvDialogSeam::set_handler(nullptr);
}

// The window has no parent, so the caller owns it. The header path is a parameter so that a test
// can name a picture that does not exist.
CQvHelpAbout *TestHelpAbout::make(const QString &mode, const QString &header_path)
{
    return new CQvHelpAbout(nullptr, "VERBOLAN", mode, "0.1.0", header_path, logo, corner, "A running line.", logo,
                            logo, QString(), "https://www.qelvan.example/");
}

void TestHelpAbout::version_line_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("line");
    QTest::newRow("User") << "User"
                          << "GUI User 0.1.0";
    QTest::newRow("DEBUG") << "DEBUG"
                           << "GUI Debug 0.1.0";
    // Only the first letter of the mode is a capital in the line, whatever the input: "DEBUG"
    // gives "Debug" and "user" gives "User".
    QTest::newRow("lower case") << "user"
                                << "GUI User 0.1.0";
    QTest::newRow("empty mode") << ""
                                << "GUI  0.1.0";
}

void TestHelpAbout::version_line()
{
    QFETCH(QString, mode);
    QFETCH(QString, line);
    QScopedPointer<CQvHelpAbout> about(make(mode, header));
    QCOMPARE(about->version(), line);
    const QList<QLabel *> labels = about->findChildren<QLabel *>();
    QVERIFY(std::any_of(labels.begin(), labels.end(), [&](QLabel *label) { return label->text() == line; }));
}

void TestHelpAbout::header_and_size()
{
    QScopedPointer<CQvHelpAbout> about(make("User", header));
    QCOMPARE(about->width_of_header(), quint16(520));
    // The width is the header picture's 520; the height of 300 does not follow the picture's 120.
    QCOMPARE(about->size(), QSize(520, 300));
    QCOMPARE(about->minimumSize(), about->maximumSize());
    QCOMPARE(about->header()->size(), QSize(520, 120));
    QCOMPARE(about->windowFlags() & (Qt::FramelessWindowHint | Qt::CustomizeWindowHint),
             Qt::FramelessWindowHint | Qt::CustomizeWindowHint);

    // Name and version are painted on the header, the corner picture sits
    // 15 pixels from the right edge at the bottom.
    const QImage painted = about->header()->pixmap(Qt::ReturnByValue).toImage();
    QCOMPARE(QColor(painted.pixel(15 + 5, 30 + 5)), QColor(Qt::yellow));
    // With 15 free columns, 505 to 519, column 504 is the last of the corner picture. Column 506
    // lies in the margin and shows the header.
    QCOMPARE(QColor(painted.pixel(520 - 15 - 1, 120 - 1)), QColor(Qt::green));
    QCOMPARE(QColor(painted.pixel(520 - 14, 120 - 1)), QColor(Qt::darkBlue));
    bool white = false;
    // No picture is white, so a white pixel can only come from the painted text. An area is
    // searched because the font decides where the strokes fall.
    for (int x = 85; x < 400 && !white; ++x)
        for (int y = 30; y < 75 && !white; ++y)
            white = QColor(painted.pixel(x, y)) == QColor(Qt::white);
    QVERIFY(white);

    // The copy-right line is empty until the launcher fills it in.
    QVERIFY(about->copy_right()->text().isEmpty());
    about->set_copy_right_text("(c) holder");
    QCOMPARE(about->copy_right()->text(), QString("(c) holder"));
}

void TestHelpAbout::missing_header_gives_width_zero()
{
    QScopedPointer<CQvHelpAbout> about(make("User", dir.filePath("no_such_header.png")));
    QCOMPARE(about->width_of_header(), quint16(0));
    QCOMPARE(about->width(), 0);
    QVERIFY(about->header()->pixmap(Qt::ReturnByValue).isNull());
}

void TestHelpAbout::copy_and_web_buttons()
{
    QScopedPointer<CQvHelpAbout> about(make("User", header));
    // Text left over from before must not satisfy the check below.
    QApplication::clipboard()->clear();
    about->copy_tool()->click();
    QCOMPARE(QApplication::clipboard()->text(), QString("GUI User 0.1.0"));
    QCOMPARE(about->copy_tool()->iconSize(), QSize(17, 20));

    QList<CQvDialogSeam::SRequest> asked;
    CQvDialogSeam::set_handler([&](const CQvDialogSeam::SRequest &request) {
        asked << request;
        return QVariant(true);
    });
    about->web_tool()->click();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().kind, CQvDialogSeam::EKind::OpenUrl);
    QCOMPARE(QUrl(asked.first().text), QUrl("https://www.qelvan.example/"));
    QCOMPARE(about->web_tool()->size(), QSize(80, 24));
}

void TestHelpAbout::closes_when_deactivated()
{
    QScopedPointer<CQvHelpAbout> about(make("User", header));
    QWidget main_window;
    main_window.show();
    // The second round shows that a window closed this way can be shown again and closes again.
    for (int round = 0; round < 2; ++round) {
        about->show();
        QApplication::setActiveWindow(about.data());
        QTRY_VERIFY(about->isActiveWindow());
        QVERIFY(about->isVisible());
        QApplication::setActiveWindow(&main_window);
        QTRY_VERIFY(!about->isVisible());
    }
}

QTEST_MAIN(TestHelpAbout)
#include "test_help_about.moc"
