#ifndef QV_TESTS_SEAM_SCRIPT_H
#define QV_TESTS_SEAM_SCRIPT_H

#include <QList>
#include <QVariant>

#include <functional>

#include "widgets/dialog_seam.h"

// Answers the dialog seam from a list, in order (an empty answer once the
// list is used up), and keeps every request; an answer function, when set,
// answers instead of the list. Installed until it goes:
//
//     SQvSeamScript seam;
//     seam.answers = {int(QMessageBox::Yes), QString("log.txt")};
//     seam.install();
struct SQvSeamScript
{
    QList<CQvDialogSeam::SRequest> asked;
    QList<QVariant> answers;
    std::function<QVariant(const CQvDialogSeam::SRequest &)> answer;

    void install()
    {
        CQvDialogSeam::set_handler([this](const CQvDialogSeam::SRequest &request) {
            asked << request;
            if (answer)
                return answer(request);
            return answers.isEmpty() ? QVariant() : answers.takeFirst();
        });
        m_installed = true;
    }
    ~SQvSeamScript()
    {
        if (m_installed)
            CQvDialogSeam::set_handler(CQvDialogSeam::Handler());
    }

private:
    bool m_installed = false;
};

#endif
