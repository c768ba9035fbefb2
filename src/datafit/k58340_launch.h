#ifndef QV_DATAFIT_K58340_LAUNCH_H
#define QV_DATAFIT_K58340_LAUNCH_H

#include "launcher/chip_launch.h"

#include <QMap>
#include <QString>
#include <QVariant>

class CQvK58340MainWidget;

// The year the data-fitting tool was first released ("2023"); the
// copy-right label counts from it.
extern const QString g_first_release_year;
// The two help entries of the bar layout and the launcher operations they
// run: "menu_help_chinese_instruction" and "menu_help_english_instruction".
extern const QMap<QString, CQvChipLaunch::control_slot> g_help_menu_slots;

// The main window of the data-fitting tool: a launcher that talks to no
// chip. Construction runs the whole start-up (log, bar layout, copy-right
// label, the one central page "Verbolan") and centres the 1150 x 555
// window. The two user-guide entries of the Help menu open a guide only
// when it is present and unchanged.
class CQvK58340Launch : public CQvChipLaunch
{
    Q_OBJECT

public:
    CQvK58340Launch(QWidget *parent, const QString &name, const QString &version, const QString &edition,
                    const QString &user_mode, const QString &extra);
    ~CQvK58340Launch() override;

    // True when the whole start-up succeeded.
    bool start_application();

    CQvK58340MainWidget *main_widget() const;
    QString cn_guide_path() const;
    QString en_guide_path() const;

public slots:
    // The value of the menu action is not used.
    void chinese_instruction_on_clicked(QVariant value = QVariant());
    void english_instruction_on_clicked(QVariant value = QVariant());

private:
    void init_instructions();
    void merge_menu_slots();
    void init_window();
    // Opens a user guide after checking that it is listed, present and
    // unchanged; `language` names it in the failure lines.
    void open_instruction(const QString &path, const QString &md5, const QString &language);

    CQvK58340MainWidget *m_main_widget = nullptr;
    QString m_cn_guide_path;
    QString m_cn_guide_md5;
    QString m_en_guide_path;
    QString m_en_guide_md5;
};

// The launcher that the program runs: "VERBOLAN", "0.1.0", "Normal",
// "User", no extra text, without parent.
CQvK58340Launch *create_launcher();

#endif
