// The sensor launcher: chip choice and the loading of the chip's modules.

#include "sensor/sensor_base_launch.h"

#include "comm/comm_operate.h"
#include "core/global_consts.h"
#include "core/global_function.h"
#include "registers/dialog.h"
#include "widgets/dialog_seam.h"
#include "widgets/push_button.h"
#include "widgets/switch_button.h"
#include "widgets/window_compositing.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QProgressDialog>
#include <QTimer>

namespace {

// Takes the launcher from choosing a chip to showing its pages. The application name either
// identifies a chip or names a family whose chips are offered as buttons, and choose_chip copies
// the matching record into the launcher before load_modules runs the handlers in loading_steps one
// after another. Step weights become percentages that drive a progress bar, and finish_loading
// then places the collected pages or reports the failure and quits. The lifecycle member carries
// the loading phase and its result between calls, which keeps a second request from loading twice.
const QString chip_dialog_style = QStringLiteral(
    "QWidget{border: 1px solid lightgray;background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 0.75, x3: 0, "
    "y3: 1, stop: 0 #70c1b8, stop: 0.75 #ffffee, stop: 1 #70c1b8);border-radius: 20px;}QPushButton{border: "
    "none;margin: 4px;background-color: #a1a1a1;width: 110px;height: 50px;font: 20px;}QPushButton:hover{border: "
    "1px solid #ffff66;margin: 0px;background-color: #e4e4e4;font: 20px;}");

const QString loading_dialog_style = QStringLiteral(
    "QWidget{background-color: rgb(255, 255, 255);}QProgressBar{border: 1px solid #FFFFFF;height: 30;background: "
    "lightgray;text-align: center;color: rgb(0, 0, 0);border-radius: 10px;}QProgressBar::chunk{border-radius: "
    "4px;background-color: cyan;width: 8px;margin: 0.8px;}");

// The static lives inside the function, so it is built at the first call, and all launchers in the
// process share it. The reference lets set_detached_starter replace the stored function.
CQvSensorBaseLaunch::FQvDetachedStarter &detached_starter()
{
    static CQvSensorBaseLaunch::FQvDetachedStarter starter;
    return starter;
}

std::function<void()> &application_quitter()
{
    static std::function<void()> quitter;
    return quitter;
}

bool contains_ignoring_case(const QStringList &list, const QString &text)
{
    return list.contains(text, Qt::CaseInsensitive);
}

}  // namespace

// Hands back the replaced starter so the caller can put it back later. Setting an empty function
// returns start_detached to QProcess.
CQvSensorBaseLaunch::FQvDetachedStarter CQvSensorBaseLaunch::set_detached_starter(FQvDetachedStarter starter)
{
    FQvDetachedStarter previous = detached_starter();
    detached_starter() = std::move(starter);
    return previous;
}

std::function<void()> CQvSensorBaseLaunch::set_application_quitter(std::function<void()> quitter)
{
    std::function<void()> previous = application_quitter();
    application_quitter() = std::move(quitter);
    return previous;
}

// Without a quitter of its own the quit is only queued, through a zero timer, and takes effect
// once control is back in the event loop. Code after this call therefore still runs, which
// finish_loading needs for a restart.
void CQvSensorBaseLaunch::quit_application()
{
    if (application_quitter())
        application_quitter()();
    else
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

bool CQvSensorBaseLaunch::start_detached(const QString &program, const QStringList &arguments)
{
    if (detached_starter())
        return detached_starter()(program, arguments);
    return QProcess::startDetached(program, arguments);
}

// Shares are whole percents rounded down, so they can add up to less than 100: weights 1, 1, 1
// give 33, 33, 33. The 64-bit product keeps a large weight from overflowing when multiplied by
// 100, and all-zero weights give zeros instead of a division by zero.
QList<quint8> loading_step_percents(const QList<quint32> &weights)
{
    quint64 sum = 0;
    for (quint32 weight : weights)
        sum += weight;
    QList<quint8> percents;
    for (quint32 weight : weights)
        percents.append(sum == 0 ? quint8(0) : quint8(quint64(weight) * 100 / sum));
    return percents;
}

// Adds the shares of the steps before the register step to the finished part of its own share.
// With percents 10, 20, 40, index 2 and progress 50 the result is 30 + 0.5 * 40 = 50. A negative
// index means there is no register step: progress is ignored and the sum of the given shares is
// returned.
qlonglong register_progress_value(const QList<quint8> &percents, int register_index, qlonglong progress)
{
    const float share = float(progress) / 100.0f;
    if (register_index < 0) {
        quint8 sum = 0;
        for (quint8 percent : percents)
            sum = quint8(sum + percent);
        return sum;
    }
    quint8 before = 0;
    // The size check allows an index beyond the list; all the shares then count as done and the
    // step's own share is 0.
    for (int i = 0; i < register_index && i < percents.size(); ++i)
        before = quint8(before + percents.at(i));
    const quint8 own = register_index < percents.size() ? percents.at(register_index) : quint8(0);
    return qlonglong(float(before) + share * float(own));
}

// The chip has to be a whole path component, while the mode may occur anywhere in the path. Chip
// "AB1" with mode "User" selects "cfg/ab1/user/x" but not "cfg/ab12/user/x". Only the two
// arguments are lowered, so keys must hold these parts in lower case. The result follows the map's
// key order.
QStringList select_register_files(const QMap<QString, QString> &digests, const QString &chip_name,
                                  const QString &user_mode)
{
    const QString chip = chip_name.toLower();
    const QString mode = user_mode.toLower();
    QStringList paths;
    for (auto it = digests.cbegin(); it != digests.cend(); ++it) {
        const QStringList parts = it.key().split(QLatin1Char('/'), Qt::KeepEmptyParts);
        if (parts.contains(chip) && it.key().contains(mode))
            paths.append(it.key());
    }
    return paths;
}

// Hiding returns true only if a dialog was there to close, and choose_chip depends on that answer.
// Showing returns true when a new dialog was created, even if it has no candidates and is not
// shown here.
bool CQvSensorBaseLaunch::show_chip_dialog(bool show)
{
    if (!show) {
        if (!chip_dialog)
            return false;
        CQvDialog *dialog = chip_dialog.data();
        // The member is cleared before close(), so whatever closing sets off already finds no open
        // dialog.
        chip_dialog = nullptr;
        dialog->close();
        // A chip button may be the one whose click brought us here.
        dialog->deleteLater();
        return true;
    }

    candidate_chips.clear();
    QStringList names;
    QStringList families;
    for (const SQvSensorChipChoice &choice : qAsConst(chip_choices)) {
        if (!names.contains(choice.name))
            names.append(choice.name);
        if (!families.contains(choice.family))
            families.append(choice.family);
    }
    // load_modules fills reg_cfg_files, so once register files are selected the choice is not
    // offered again. A dialog that already exists is kept.
    if (!reg_cfg_files.isEmpty() || chip_dialog)
        return false;

    chip_dialog = new CQvDialog(this, QString(), QString(), nullptr);
    chip_dialog->set_movable(true);
    chip_dialog->setModal(false);
    // Rounded on a composited screen; opaque where nothing composites,
    // since a translucent window shows black there.
    qv_set_translucent_background(chip_dialog);
    chip_dialog->setStyleSheet(chip_dialog_style);
    auto *inner = new QWidget(chip_dialog);
    auto *inner_layout = new QHBoxLayout(inner);

    // A chip name is tried before a family name and needs no buttons. With chips A10 and A11 in
    // family A, the name "a10" identifies one chip, while "a" makes both candidates.
    if (contains_ignoring_case(names, app_name)) {
        chip_identified = true;
    } else if (contains_ignoring_case(families, app_name)) {
        const QString family = app_name.toUpper();
        for (const SQvSensorChipChoice &choice : qAsConst(chip_choices)) {
            if (choice.family.toUpper() == family)
                candidate_chips.append(choice.name);
        }
    }

    // Runs after the candidates are collected and before the buttons are made from them.
    chip_dialog_handler();

    if (!candidate_chips.isEmpty()) {
        auto *outer = new QHBoxLayout(chip_dialog);
        outer->addWidget(inner);
        for (const QString &name : qAsConst(candidate_chips)) {
            auto *button = new CQvPushButton(nullptr, QString(), name, QString(), g_text_true);
            inner_layout->addWidget(button, 5);
            connect(button, &QPushButton::clicked, this, &CQvSensorBaseLaunch::choose_chip);
        }
        chip_dialog->show();
    }
    return true;
}

// Serves as the slot of the chip buttons and can also be called directly. A button's text is the
// chosen chip, except that "Yes" keeps the current app_name, as does a call that no such button
// sent.
bool CQvSensorBaseLaunch::choose_chip()
{
    QString chosen = app_name;
    if (auto *button = qobject_cast<CQvPushButton *>(sender())) {
        if (button->text() != QStringLiteral("Yes"))
            chosen = button->text();
    }

    bool result = show_chip_dialog(false);
    // With no dialog to close, the choice only goes on if the chip was identified by name and
    // there are no candidates to pick from.
    if (!result && !(candidate_chips.isEmpty() && chip_identified))
        return result;
    lifecycle.chip_chosen = true;

    // The comparison ignores case, and chip_name takes the record's spelling while app_name later
    // takes the chosen text. If no record matches, the four values stay as they were.
    const QString wanted = chosen.toUpper();
    for (const SQvSensorChipChoice &choice : qAsConst(chip_choices)) {
        if (choice.name.toUpper() == wanted) {
            channel_count = choice.channel_count;
            selected_chip_id = choice.chip_id;
            chip_name = choice.name;
            chip_family = choice.family;
            break;
        }
    }
    set_chip_name(chosen);
    if (chip_chosen_check())
        result = load_modules();
    else if (comm != nullptr && comm->is_chip_connected() && lifecycle.loading == ELoadingPhase::not_started)
        // Its pages load at a good Connect, and one came before the choice.
        load_connected_chip();
    return result;
}

void CQvSensorBaseLaunch::set_chip_name(const QString &name)
{
    app_name = name;
    tag_prefix = QStringLiteral("[") + name + g_gui_tag_suffix + QStringLiteral("]");
}

// Runs the steps in list order and stops at the first one that fails. chip_name and user_mode must
// be set before, since they select the register files.
bool CQvSensorBaseLaunch::load_modules()
{
    // One loading per chip: a request while it runs joins it, one after
    // it ended has its result.
    if (lifecycle.loading != ELoadingPhase::not_started)
        return lifecycle.loading == ELoadingPhase::running || lifecycle.loading_ok;
    // The phase changes before the dialog appears, so a request arriving from here on joins this
    // loading.
    lifecycle.loading = ELoadingPhase::running;
    reg_cfg_files.append(select_register_files(file_digests, chip_name, user_mode));
    show_loading_dialog(true);

    QList<quint32> weights;
    for (const SLoadingStep &step : qAsConst(loading_steps))
        weights.append(step.weight);
    const QList<quint8> percents = loading_step_percents(weights);

    // One percentage per handler of this loading, in run order.
    loading_percents.clear();
    QString error;
    bool ok = true;
    quint8 total = 0;
    for (int i = 0; i < loading_steps.size(); ++i) {
        // The share is added before the handler runs, because progress_handler may need it while
        // that step is still working.
        loading_percents.append(percents.at(i));
        const module_handler handler = loading_steps.at(i).handler;
        // An empty handler entry fails the loading just like a handler that returns false, but
        // leaves the error text empty.
        if (!handler || !(this->*handler)(error)) {
            ok = false;
            break;
        }
        // Counts finished steps only: shares 10, 30, 60 are emitted as 10, 40, 100. The shares
        // never sum to more than 100, so eight bits are enough.
        total = quint8(total + percents.at(i));
        emit sig_loading_progress(total);
    }

    // Result and phase are stored before finish_loading, whose message box can run an event loop;
    // a request made meanwhile gets the finished result.
    lifecycle.loading_ok = ok;
    lifecycle.loading = ELoadingPhase::ended;
    show_loading_dialog(false);
    finish_loading(ok, error);
    return ok;
}

bool CQvSensorBaseLaunch::show_loading_dialog(bool show)
{
    if (!show) {
        if (loading_dialog) {
            QProgressDialog *dialog = loading_dialog.data();
            // Both pointers are cleared first, so a progress value arriving during the close is
            // dropped. The bar is a child of the dialog and is deleted with it.
            loading_dialog = nullptr;
            loading_bar = nullptr;
            dialog->close();
            delete dialog;
        }
        return true;
    }
    if (loading_dialog)
        return false;
    auto *dialog = new QProgressDialog(this);
    dialog->setLabelText(QStringLiteral("Loading, please wait..."));
    dialog->setCancelButton(nullptr);
    dialog->setFixedWidth(300);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    dialog->setStyleSheet(loading_dialog_style);
    // Keeps the dialog open and its value in place until show_loading_dialog(false) removes it.
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    // The progress goes to the bar itself: the dialog's setValue runs the
    // event loop (the dialog is modal), and with it whatever was posted
    // meanwhile, in the middle of the loading.
    auto *bar = new QProgressBar(dialog);
    dialog->setBar(bar);
    bar->setValue(0);
    loading_bar = bar;
    loading_dialog = dialog;
    dialog->show();
    return true;
}

void CQvSensorBaseLaunch::slot_loading_progress(qlonglong value)
{
    if (!loading_dialog || !loading_bar)
        return;
    loading_bar->setValue(int(value));
    // The GUI thread is busy loading: the dialog paints now, and nothing
    // else runs meanwhile.
    loading_dialog->repaint();
}

// Turns the register step's own progress, 0 to 100, into a value for the whole loading. The step
// is found by comparing handler pointers, and the first match counts; without one the index stays
// -1.
void CQvSensorBaseLaunch::progress_handler(qlonglong progress)
{
    int register_index = -1;
    for (int i = 0; i < loading_steps.size(); ++i) {
        if (loading_steps.at(i).handler == &CQvSensorBaseLaunch::init_register_module_handler) {
            register_index = i;
            break;
        }
    }
    const qlonglong value =
        loading_steps.isEmpty() ? 0 : register_progress_value(loading_percents, register_index, progress);
    slot_loading_progress(value);
}

void CQvSensorBaseLaunch::finish_loading(bool ok, const QString &error)
{
    if (ok) {
        if (central_tabs) {
            // Placing the pages shows them, and their first showing logs
            // nothing anyone asked for; only this thread's records go.
            if (global_function)
                global_function->begin_thread_quiet();
            central_tabs->set_pages(central_pages);
            pages_created_handler();
            if (global_function)
                global_function->end_thread_quiet();
        }
        if (lbl_chip_name)
            lbl_chip_name->setText(chip_name);
        // The timer is created once and then only restarted; it repaints the launcher every
        // second.
        if (!repaint_timer) {
            repaint_timer = new QTimer(this);
            connect(repaint_timer, &QTimer::timeout, this, [this]() { update(); });
        }
        repaint_timer->start(1000);
        return;
    }

    log_line(error, EQvLogType::Error);
    if (switch_connect)
        switch_connect->set_on(false);
    if (lbl_mode_status)
        lbl_mode_status->clear();

    QMessageBox box(this);
    box.setWindowTitle(QStringLiteral("Tips"));
    // The title bar is asked for without a close button, so the answer comes from the box's own
    // buttons.
    box.setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    box.setText(QStringLiteral("Create layout error.Please check and restart!"));
    auto *restart = new CQvPushButton(nullptr, QString(), QStringLiteral("Restart"), QString(), g_text_true);
    auto *close = new CQvPushButton(nullptr, QString(), QStringLiteral("Close"), QString(), g_text_true);
    box.addButton(restart, QMessageBox::YesRole);
    // As the only button with NoRole, Close is also what Qt picks when Escape is pressed.
    box.addButton(close, QMessageBox::NoRole);
    CQvDialogSeam::exec_dialog(&box);
    const bool restarting = box.clickedButton() == restart;

    // The quit comes first but by default is only queued, so the new process can still be started.
    // It gets no arguments, whatever this one was started with.
    quit_application();
    if (restarting)
        start_detached(QCoreApplication::applicationFilePath(), QStringList());
}

// Offers the chip choice after an unplug, unless a firmware update is running, and on every device
// change in user mode. Otherwise the dialog is closed. A null comm counts as no update running.
void CQvSensorBaseLaunch::device_changed_handler(bool plugged, quint16 device)
{
    Q_UNUSED(device)
    if (!plugged && !(comm && comm->is_firmware_updating()))
        show_chip_dialog(true);
    else if (user_mode.toLower() == QStringLiteral("user"))
        show_chip_dialog(true);
    else
        show_chip_dialog(false);
}

void CQvSensorBaseLaunch::message_begin_handler(EQvMessageType kind)
{
    Q_UNUSED(kind)
    show_chip_dialog(false);
}

// Brings back the choice that message_begin_handler closed, but not after an accepted answer or
// once the chip is identified.
void CQvSensorBaseLaunch::message_end_handler(EQvMessageType kind, EQvMessageValue answer)
{
    Q_UNUSED(kind)
    if (answer != QV_MESSAGE_ACCEPTED && !chip_identified)
        show_chip_dialog(true);
}
