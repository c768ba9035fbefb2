#pragma once

#include "support/test_paths.h"

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QWidget>

// The program's own style sheet on the whole application while the object
// lives, as a launcher sets it at start-up.
class CQvProgramStyle
{
public:
    CQvProgramStyle()
    {
        QFile file(qv_source_dir() + QStringLiteral("/resources/qss/qt_stylesheet.qss"));
        if (file.open(QIODevice::ReadOnly)) {
            sheet = QString::fromUtf8(file.readAll());
        }
        qApp->setStyleSheet(sheet);
    }
    ~CQvProgramStyle() { qApp->setStyleSheet(QString()); }
    CQvProgramStyle(const CQvProgramStyle &) = delete;
    CQvProgramStyle &operator=(const CQvProgramStyle &) = delete;

    bool loaded() const { return !sheet.isEmpty(); }

private:
    QString sheet;
};

// The colour a box is painted in, as the screen shows it: a pixel inside its
// frame at the right end, where no text is drawn.
inline QColor qv_painted_background(QWidget *box)
{
    const QImage image = box->grab().toImage();
    return image.pixelColor(image.width() - 4, image.height() / 2);
}
