#ifndef QV_TESTS_SCRIPTS_DIALOG_ANSWERS_H
#define QV_TESTS_SCRIPTS_DIALOG_ANSWERS_H

#include "widgets/dialog_seam.h"

#include <QList>
#include <QVariant>

// Answers every dialog and message box in place of a user while it lives,
// and records what was asked. Answers are taken in order; when none is left
// a box answers Ok and a file dialog is cancelled.
//
//     CQvDialogAnswers dialogs;
//     dialogs.answers << QStringLiteral("/tmp/x/a.txt");  // the next file dialog
//     ...
//     QCOMPARE(dialogs.asked.size(), 1);
class CQvDialogAnswers
{
public:
    CQvDialogAnswers()
    {
        m_previous = CQvDialogSeam::set_handler([this](const CQvDialogSeam::SRequest &request) -> QVariant {
            asked.append(request);
            if (!answers.isEmpty())
                return answers.takeFirst();
            switch (request.kind) {
            case CQvDialogSeam::EKind::OpenFile:
            case CQvDialogSeam::EKind::SaveFile:
            case CQvDialogSeam::EKind::Directory: return QString();
            default: return int(QMessageBox::Ok);
            }
        });
    }
    ~CQvDialogAnswers() { CQvDialogSeam::set_handler(m_previous); }
    CQvDialogAnswers(const CQvDialogAnswers &) = delete;
    CQvDialogAnswers &operator=(const CQvDialogAnswers &) = delete;

    QList<QVariant> answers;
    QList<CQvDialogSeam::SRequest> asked;

    // The message boxes asked, as "title|text".
    QStringList boxes() const
    {
        QStringList list;
        for (const CQvDialogSeam::SRequest &request : asked) {
            if (request.kind != CQvDialogSeam::EKind::OpenFile && request.kind != CQvDialogSeam::EKind::SaveFile)
                list << request.title + QLatin1Char('|') + request.text;
        }
        return list;
    }

private:
    CQvDialogSeam::Handler m_previous;
};

#endif
