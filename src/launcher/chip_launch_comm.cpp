// Communication control of a chip launcher: the communication object and
// plug detection, the status-bar and tool-bar controls of the link, link
// and device-address switches, the adb paths, the message boxes the
// communication object asks for and the wired/wireless adb dialogue.
//
// The communication object lives in its own thread. What the launcher asks
// of it beyond posting jobs (link settings, the adb services) runs in that
// thread too, and the answer comes back to the GUI thread as a queued call,
// so that the window never waits for a link.

#include "launcher/chip_launch.h"

#include "comm/comm_adapter.h"
#include "comm/comm_operate.h"
#include "comm/device_plug_detect.h"
#include "core/convert.h"
#include "core/global_function.h"
#include "core/global_names.h"
#include "registers/auto_layout.h"
#include "registers/register_bar.h"
#include "scripts/quick_setting.h"
#include "widgets/bar_builder.h"
#include "widgets/dialog_seam.h"
#include "widgets/line_edit.h"
#include "widgets/switch_button.h"
#include "widgets/tab.h"
#include "widgets/tool_bar.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include <memory>

namespace {

// These numbers are compared with link_kind, which is looked up in g_protocol_types, so they must
// agree with that table. A link_kind of -1 matches none of them.
constexpr int k_link_iic = 0;
constexpr int k_link_adb = 2;
constexpr int k_link_win = 5;

// The driver bridge's interface class as the four words of driver_config:
// Data1, Data2 and Data3 joined, then the eight bytes of Data4, most
// significant byte first.
GUID guid_of(const std::array<quint32, 7> &words)
{
    // Only words 0 to 3 are read here; init_comm passes words 4 to 6 on as the bridge
    // configuration.
    GUID guid{};
    guid.Data1 = words[0];
    // The high half goes to Data2 and the low half to Data3: 0x12345678 gives 0x1234 and 0x5678.
    guid.Data2 = quint16(words[1] >> 16);
    guid.Data3 = quint16(words[1] & 0xFFFFu);
    // The shifts run 24, 16, 8, 0, so words[2] = 0xA1B2C3D4 fills Data4[0] to Data4[3] with A1,
    // B2, C3, D4. In the same pass words[3] fills Data4[4] to Data4[7].
    for (int i = 0; i < 4; ++i) {
        guid.Data4[i] = quint8(words[2] >> (24 - 8 * i));
        guid.Data4[4 + i] = quint8(words[3] >> (24 - 8 * i));
    }
    return guid;
}

// The texts come in list order, so comparing the result with a stored list tells
// update_device_addr_list whether a refill would change anything.
QStringList item_texts(const QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// A device address typed or chosen as hexadecimal text, "0x" allowed; the
// low 8 bits.
quint8 hex_address(const QString &text)
{
    QString digits = text.trimmed();
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        digits = digits.mid(2);
    // "0x1A4" loses its prefix, is read as 0x1A4 and becomes 0xA4. Text that is not hexadecimal
    // gives 0, which is what toUInt returns on failure.
    return quint8(digits.toUInt(nullptr, 16) & 0xFFu);
}

// A box with a title bar and no window buttons.
void strip_window_buttons(QMessageBox *box)
{
    // This replaces all window flags rather than adding to them. Qt hides a visible widget when
    // its flags change, so it must be called before the box is shown.
    box->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

}  // namespace

// The call makes two queued hops and returns at once, so done runs after the caller has left.
// Callers therefore capture values by copy, and done must look again at any state that may have
// changed meanwhile. Without a communication object neither function runs, so a caller that relies
// on done must test comm first.
template <typename R>
void CQvChipLaunch::in_comm_thread(std::function<R(CQvCommOperate *)> work, std::function<void(R)> done)
{
    if (!comm)
        return;
    // The local copy keeps the lambda from reading the member comm in the other thread.
    CQvCommOperate *target = comm;
    // The launcher outlives the communication object (its destructor ends
    // that thread first), so the answer always finds it; once the launcher
    // is gone, posted answers are dropped with it.
    QMetaObject::invokeMethod(
        target,
        [this, target, work, done]() {
            // The result is copied into the second lambda, so work must return something that
            // stays valid outside the communication thread, not a pointer into the adapter.
            R result = work(target);
            QMetaObject::invokeMethod(
                this, [done, result]() { done(result); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

// The driver words, the firmware table, the register address step, the USB values and the bridge
// path are handed over in the constructor call, so the tool must have set them before this runs.
// The result is true in every case.
bool CQvChipLaunch::init_comm(QString *message)
{
    plug_detect = CQvDevicePlugDetect::make();
    const std::array<quint32, 7> &words = driver_config;
    SQvBridgeConfig config{qint32(words[4]), words[5], words[6]};
    comm = new CQvCommOperate(nullptr, global_function, comm_list, reg_addr_step, usb_report_size, usb_follow_up_wait,
                              bridge_library_path, guid_of(words), config);

    // Log-in and log-out run in the communication thread.
    connect(plug_detect, &CQvDevicePlugDetect::m_device_plug, comm, &CQvCommOperate::device_on_changed,
            Qt::QueuedConnection);
    // These connections use Qt's automatic type: a signal emitted in the communication thread is
    // queued to the launcher's thread. The slots may touch widgets for that reason; a direct
    // connection would run them in the wrong thread.
    connect(comm, &CQvCommOperate::m_fw_changed, this, &CQvChipLaunch::firmware_on_changed);
    connect(comm, &CQvCommOperate::m_dev_changed, this, &CQvChipLaunch::device_on_changed);
    connect(comm, &CQvCommOperate::m_comm_status_changed, this, &CQvChipLaunch::comm_status_on_changed);
    connect(comm, &CQvCommOperate::m_comm_schedule_changed, this, &CQvChipLaunch::comm_schedule_on_changed);
    connect(comm, &CQvCommOperate::m_comm_finished, this, &CQvChipLaunch::comm_on_finished);
    connect(comm, &CQvCommOperate::m_synchronize_regs, this, &CQvChipLaunch::synchronize_regs_status);
    connect(comm, &CQvCommOperate::m_message_request, this, &CQvChipLaunch::message_on_handled);
    // The launcher is given as context object, so the virtual hook also runs in the launcher's
    // thread.
    connect(comm, &CQvCommOperate::sig_is_booting, this, [this]() { booting_handler(); });
    connect(comm, &CQvCommOperate::sig_wire_enter_in_wireless_mode, this,
            &CQvChipLaunch::slot_wire_enter_in_wireless_mode);
    // This is the opposite direction: jobs and the answers to questions go out as signals, so that
    // they are handled in the thread the communication object lives in.
    connect(this, &CQvChipLaunch::m_start_comm, comm, &CQvCommOperate::start_comm);
    connect(this, &CQvChipLaunch::m_message_changed, comm, &CQvCommOperate::message_on_changed);
    if (message)
        message->clear();
    return true;
}

bool CQvChipLaunch::ended_job_on_current_link() const
{
    const SQvJobEnd *end = CQvCommOperate::ended_job();
    // A job that ran under generation 3 no longer counts once a plug event has raised the
    // generation to 4. An end handled without a communication object does not count either.
    return end == nullptr || (comm != nullptr && end->link_generation == comm->link_generation());
}

// The controls are found by their layout names. A control that is missing or of another class
// gives a null pointer, which is why the methods using these members test them first. It has to
// follow init_comm and init_quick_setting, because the initial link and device address are passed
// to those objects here if they exist.
bool CQvChipLaunch::init_status_bar()
{
    if (!bar_layout || !tool_bar)
        return false;
    const QMap<QString, QWidget *> &status = bar_layout->status_widgets;
    lbl_comm_status = qobject_cast<QLabel *>(status.value(QStringLiteral("lbl_comm_status")));
    progress_comm_status = qobject_cast<QProgressBar *>(status.value(QStringLiteral("progress_comm_status")));
    if (progress_comm_status)
        progress_comm_status->setMaximum(100);
    lbl_firmware = qobject_cast<QLabel *>(status.value(QStringLiteral("lbl_firmware")));
    lbl_mode_status = qobject_cast<QLabel *>(status.value(QStringLiteral("lbl_mode_status")));

    const QMap<QString, QWidget *> &controls = tool_bar->controls();
    switch_connect = qobject_cast<CQvSwitchButton *>(controls.value(QStringLiteral("switch_connect")));
    cmb_comm_mode = qobject_cast<QComboBox *>(controls.value(QStringLiteral("cmb_comm_mode")));
    if (cmb_comm_mode) {
        // The preselected entry becomes the link in use, which gives comm_mode_on_changed a name
        // to go back to when it refuses the first switch.
        link_name = cmb_comm_mode->currentText();
        // A name the table lacks leaves the link without a number.
        link_kind = g_protocol_types.value(link_name, -1);
        if (comm && link_kind >= 0)
            comm->change_comm_type(link_kind);
        // The frame size is looked up by link_kind, so this must come after the link number is
        // set.
        update_comm_limit();
    }
    cmb_adb_type = qobject_cast<QComboBox *>(controls.value(QStringLiteral("cmb_adb_type")));
    if (cmb_adb_type) {
        adb_type_name = cmb_adb_type->currentText();
        adb_type = g_platform_types.value(adb_type_name, -1);
    }
    cmb_device_addr = qobject_cast<QComboBox *>(controls.value(QStringLiteral("cmb_device_addr")));
    if (cmb_device_addr) {
        // The text is kept besides the number because a refused switch has to find the same entry
        // in the list again.
        m_device_addr_text = cmb_device_addr->currentText();
        const quint16 address = quint16(text_to_value(m_device_addr_text));
        adapter_params.insert(QStringLiteral("dev_addr"), address);
        // This is a snapshot of the addresses from the layout. The adb links put other entries
        // into the box, and update_device_addr_list restores these when the link changes back.
        device_addrs = item_texts(cmb_device_addr);
        // The page takes 8 bits while adapter_params keeps 16: 0x1A4 is stored there as it is and
        // reaches the page as 0xA4.
        if (quick_setting)
            quick_setting->set_device_addr(quint8(address));
    }
    txt_drv_path = qobject_cast<CQvLineEdit *>(controls.value(QStringLiteral("txt_drv_path")));
    txt_chip_path = qobject_cast<CQvLineEdit *>(controls.value(QStringLiteral("txt_chip_path")));
    txt_push_path = qobject_cast<QLineEdit *>(controls.value(QStringLiteral("txt_push_path")));
    // The path edits start disabled; update_device_addr_list enables the group that suits the adb
    // type once it fills the address list.
    set_path_edits_enabled(false, false);
    return true;
}

// Status display.

void CQvChipLaunch::comm_status_on_changed(bool ok, const QString &status)
{
    if (!lbl_comm_status)
        return;
    lbl_comm_status->setText(QLatin1Char(' ') + status);
    lbl_comm_status->setStyleSheet(QStringLiteral("color:") + (ok ? QStringLiteral("Green") : QStringLiteral("Red")));
}

void CQvChipLaunch::comm_schedule_on_changed(uchar progress)
{
    if (progress_comm_status)
        progress_comm_status->setValue(progress);
}

void CQvChipLaunch::firmware_on_changed(const QString &firmware)
{
    if (lbl_firmware)
        lbl_firmware->setText(QStringLiteral("Fw: ") + firmware);
}

void CQvChipLaunch::update_mode_status(bool connected)
{
    if (!lbl_mode_status)
        return;
    // The text stays empty when disconnected and for a link other than the three named here, so
    // the label is then cleared.
    QString text;
    if (connected) {
        if (link_kind == k_link_iic) {
            text = QStringLiteral("IIC");
        } else if (link_kind == k_link_win) {
            text = QStringLiteral("WIN");
        } else if (link_kind == k_link_adb) {
            // An adb mode of 1 is what counts as wireless; wifi_on_clicked makes the same test
            // before it starts a connection.
            const bool wireless = comm && comm->adapter() && comm->adapter()->get_adb_mode() == 1;
            text = wireless ? QStringLiteral("Wireless ADB") : QStringLiteral("ADB");
        }
    }
    lbl_mode_status->setText(text);
}

void CQvChipLaunch::device_on_changed(bool plugged, ushort protocol)
{
    if (plugged) {
        // The list is refreshed without sending the paths again. On the adb link of type 0 the
        // answer comes later, so the hook below can run before the new list is in the box.
        update_device_addr_list(false);
        // On the other links the last stored protocol is left as it was.
        if (link_kind == k_link_iic)
            adapter_params.insert(QStringLiteral("ui_protocol"), protocol);
    } else {
        if (lbl_firmware)
            lbl_firmware->clear();
        if (lbl_mode_status)
            lbl_mode_status->clear();
        if (progress_comm_status)
            progress_comm_status->setValue(0);
        if (switch_connect)
            switch_connect->set_on(false);
    }
    // The hook comes last in both cases, so a tool finds the status widgets and adapter_params
    // already updated.
    device_changed_handler(plugged, protocol);
}

// The device-address list and the adb paths.

void CQvChipLaunch::set_path_edits_enabled(bool drv_and_chip, bool push)
{
    // The two groups belong to different adb types: driver and chip paths to type 0, the push path
    // to type 1. Both are off on the other links.
    if (txt_drv_path)
        txt_drv_path->setEnabled(drv_and_chip);
    if (txt_chip_path)
        txt_chip_path->setEnabled(drv_and_chip);
    if (txt_push_path)
        txt_push_path->setEnabled(push);
}

void CQvChipLaunch::refill_device_addrs(const QStringList &texts)
{
    // Clearing and filling the box changes its current entry. With the flag down,
    // device_addr_on_changed ignores those changes instead of taking them for a switch made by the
    // user. The box must exist; the callers test it.
    device_addr_enabled = false;
    cmb_device_addr->clear();
    cmb_device_addr->addItems(texts);
    device_addr_enabled = true;
    // Adb entries can be longer than plain addresses, so the box is resized to its contents after
    // each refill.
    cmb_device_addr->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cmb_device_addr->adjustSize();
}

void CQvChipLaunch::update_device_addr_list(bool send_paths)
{
    // The list has three sources: the layout's addresses off the adb link, qcom_device_addrs for
    // adb type 1, and the adapter's chip directories for type 0. Another adb type leaves the box
    // alone.
    if (!cmb_device_addr)
        return;
    if (link_kind != k_link_adb) {
        // An unchanged list is not filled in again, because a refill would lose the current
        // selection.
        if (device_addrs == item_texts(cmb_device_addr))
            return;
        refill_device_addrs(device_addrs);
        set_path_edits_enabled(false, false);
        return;
    }
    if (adb_type == 1) {
        if (qcom_device_addrs.isEmpty() || qcom_device_addrs == item_texts(cmb_device_addr))
            return;
        refill_device_addrs(qcom_device_addrs);
        set_path_edits_enabled(false, true);
        return;
    }
    if (adb_type != 0 || !comm)
        return;
    // An empty map means that no paths are sent. With send_paths both keys are inserted even if
    // their texts are empty, so the test in the communication thread still sees a filled map.
    QMap<QString, QString> paths;
    if (send_paths) {
        paths.insert(QStringLiteral("drv_dir"), txt_drv_path ? txt_drv_path->text() : QString());
        paths.insert(QStringLiteral("chip_dir"), txt_chip_path ? txt_chip_path->text() : QString());
    }
    // The count is noted when the question is asked: if it was 3 and a link switch has made it 4
    // when the answer arrives, the answer is dropped.
    const quint32 switches = m_link_switches;
    in_comm_thread<QStringList>(
        [paths](CQvCommOperate *target) {
            if (!paths.isEmpty()) {
                // A captured copy is const inside the lambda, while set_comm_param takes a pointer
                // to a map it may change, so a second copy is made.
                QMap<QString, QString> settings = paths;
                target->set_comm_param(&settings);
            }
            // The adapter returns a pointer to its list. The list is copied here, in the adapter's
            // own thread, before the result travels to the GUI thread.
            const QStringList *found = target->adapter() ? target->adapter()->get_chip_dir_list() : nullptr;
            return found ? *found : QStringList();
        },
        [this, switches](QStringList dirs) {
            // A list asked for before the engineer switched the link again
            // is the adb link's no more.
            if (switches != m_link_switches)
                return;
            // The box is tested again because this runs later than the first test. An empty answer
            // keeps the present entries.
            if (!cmb_device_addr || dirs.isEmpty() || dirs == item_texts(cmb_device_addr))
                return;
            refill_device_addrs(dirs);
            set_path_edits_enabled(true, false);
        });
}

void CQvChipLaunch::send_path(const QString &key, const QString &text, const QString &accepted)
{
    // The text accepted is a log template whose %1 takes the path. The outcome is known only when
    // the communication thread answers, so the log line and the list update wait for it.
    in_comm_thread<bool>(
        [key, text](CQvCommOperate *target) {
            QMap<QString, QString> settings{{key, text}};
            return target->set_comm_param(&settings);
        },
        [this, text, accepted](bool ok) {
            if (ok) {
                // The path has just been set, so the list is read again without sending the paths
                // a second time.
                update_device_addr_list(false);
                print_log(accepted.arg(text), EQvLogType::Info);
            } else if (cmb_device_addr) {
                // After a refusal the address list is emptied, with the flag down so that the
                // clearing is not handled as an address switch.
                device_addr_enabled = false;
                cmb_device_addr->clear();
                device_addr_enabled = true;
            }
        });
}

void CQvChipLaunch::drv_path_on_changed(QVariant value)
{
    // Until started is set, changes that come from building and filling the controls are ignored.
    if (!started || !comm)
        return;
    send_path(QStringLiteral("drv_dir"), value.toString(), QStringLiteral("Set adb access drive path to: %1."));
}

void CQvChipLaunch::chip_path_on_changed(QVariant value)
{
    if (!started || !comm)
        return;
    send_path(QStringLiteral("chip_dir"), value.toString(), QStringLiteral("Set adb access chip path to: %1."));
}

// Connecting, link and device-address switches.

void CQvChipLaunch::connect_on_clicked(QVariant value)
{
    if (!started)
        return;
    const bool connect_now = value.toBool();
    print_log(QStringLiteral("Clicked the \"%1\" button.")
                  .arg(connect_now ? QStringLiteral("Connect") : QStringLiteral("Disconnect")),
              EQvLogType::Info);
    // The label and the tool's hook come before the device check, so the box below only informs:
    // it does not hold back the connect hook.
    update_mode_status(connect_now);
    connect_handler(connect_now);
    if (!connect_now || !comm)
        return;
    const bool device_open = comm->adapter() && comm->adapter()->is_device_open();
    // Either sign is enough for the warning: the communication object reports no device, or the
    // adapter is missing or has none open.
    if (comm->is_device_absent() || !device_open) {
        CQvDialogSeam::warning(nullptr, QStringLiteral("Tips"),
                               QStringLiteral("No valid device is detected.\nPlease check whether the device is "
                                              "plugged in or reset the device."),
                               QMessageBox::Ok);
    }
}

void CQvChipLaunch::comm_mode_on_changed(QVariant value)
{
    if (!started || !link_switch_enabled)
        return;
    // Setting the box back after a refusal changes its entry and can call this method again. The
    // flag makes that inner call return at once, and each way out must raise it again or later
    // switches would be ignored.
    link_switch_enabled = false;
    const QString name = value.toString();
    if (!g_protocol_types.contains(name)) {
        print_log(QStringLiteral("Failed to switch communication: unregistered communication \"%1\".").arg(name),
                  EQvLogType::Error);
        link_switch_enabled = true;
        return;
    }
    const int kind = g_protocol_types.value(name);
    QString reason;
    // The check runs before any state changes, so a refusal only has to put the box back to
    // link_name.
    if (!comm_switch_check(kind, reason)) {
        if (cmb_comm_mode)
            cmb_comm_mode->setCurrentText(link_name);
        print_log(QStringLiteral("Failed to switch communication \"%1\": %2. Reset to the last communication \"%3\".")
                      .arg(name, reason, link_name),
                  EQvLogType::Warning);
        link_switch_enabled = true;
        return;
    }
    // The line is logged before link_name is overwritten, since it names the old link too.
    print_log(QStringLiteral("Switched communication from \"%1\" to \"%2\".").arg(link_name, name), EQvLogType::Info);
    link_name = name;
    link_kind = kind;
    // The count must go up before update_device_addr_list notes it: lists asked for on the earlier
    // link are then dropped, while the one requested below is accepted.
    ++m_link_switches;
    if (comm) {
        // The communication object changes link first, so that the list query posted next and the
        // tool's hook meet the new link. The hook comes last, when the frame limit is up to date.
        comm->change_comm_type(kind);
        update_device_addr_list(true);
        update_comm_limit();
        comm_switched_handler(kind);
    }
    link_switch_enabled = true;
}

void CQvChipLaunch::device_addr_on_changed(QVariant value)
{
    if (!started || !device_addr_enabled)
        return;
    // The flag serves as in comm_mode_on_changed: setting the old entry back must not count as
    // another switch. It is raised again on every way out.
    device_addr_enabled = false;
    const QString text = value.toString();
    // The check gets this 8-bit number even on the adb link, where the text itself is what is
    // sent.
    const quint8 address = hex_address(text);
    // The address in effect is read before anything is stored, for the log lines and for finding
    // the old entry. A missing key reads as 0.
    const quint16 current = adapter_params.value(QStringLiteral("dev_addr"));
    QString reason;
    if (!device_addr_check(address, reason)) {
        if (cmb_device_addr) {
            // The remembered text is tried first, then the stored number written as hexadecimal.
            // If the list holds neither, the selection stays where it is.
            int index = cmb_device_addr->findText(m_device_addr_text);
            if (index < 0)
                index = cmb_device_addr->findText(value_to_hex_text(8, current, true));
            if (index >= 0)
                cmb_device_addr->setCurrentIndex(index);
        }
        print_log(QStringLiteral("Failed to switch device address \"%1\": %2. Reset to the last device address \"%3\".")
                      .arg(text, reason, value_to_hex_text(8, current, true)),
                  EQvLogType::Warning);
        device_addr_enabled = true;
        return;
    }
    m_device_addr_text = text;
    if (link_kind == k_link_adb) {
        // The adb type decides under which key the text is sent. For another type the key stays
        // empty, nothing is sent, and the hook runs at the end of the method.
        const QString key = adb_type == 0   ? QStringLiteral("dev_addr")
                            : adb_type == 1 ? QStringLiteral("call_cmd")
                                            : QString();
        if (!key.isEmpty() && comm) {
            // The hook follows the adb link's answer.
            in_comm_thread<bool>(
                [key, text](CQvCommOperate *target) {
                    QMap<QString, QString> settings{{key, text}};
                    return target->set_comm_param(&settings);
                },
                [this, text](bool ok) {
                    if (ok)
                        print_log(QStringLiteral("Set adb access device address to: %1.").arg(text), EQvLogType::Info);
                    // The hook runs whether or not the link accepted the address; only the log
                    // line depends on the answer.
                    device_addr_switched_handler();
                });
            // The flag does not wait for the answer, so the user can choose again at once. Queued
            // calls run in the order they were posted, so the later choice is applied last.
            device_addr_enabled = true;
            return;
        }
    } else {
        print_log(QStringLiteral("Switched device address from \"%1\" to \"%2\".")
                      .arg(value_to_hex_text(8, current, true), text),
                  EQvLogType::Info);
        // The address is stored before the hook runs, so that the hook already reads the new one
        // from adapter_params.
        adapter_params.insert(QStringLiteral("dev_addr"), address);
        if (quick_setting)
            quick_setting->set_device_addr(address);
    }
    device_addr_switched_handler();
    device_addr_enabled = true;
}

void CQvChipLaunch::update_comm_limit()
{
    // A link without an entry in the table keeps the previous limit.
    if (!link_frame_sizes.contains(link_kind))
        return;
    // The register bar and the quick-setting page get the same value as comm_limit, so that all
    // three split their transfers alike.
    comm_limit = link_frame_sizes.value(link_kind);
    if (auto_layout) {
        if (CQvRegisterBar *bar = auto_layout->get_register_bar())
            bar->set_max_burst_bytes(comm_limit);
    }
    if (quick_setting)
        quick_setting->frame_size = comm_limit;
}

void CQvChipLaunch::update_quick_setting_params()
{
    if (!quick_setting)
        return;
    if (auto_layout) {
        quick_setting->set_reg_addr_bytes(auto_layout->get_addr_bytes());
        quick_setting->set_reg_data_bytes(auto_layout->get_data_bytes());
    }
    const QString addr_endian = QStringLiteral("addr_endian");
    const QString data_endian = QStringLiteral("data_endian");
    // The key is tested first because value() would return 0 for a missing one and overwrite the
    // page's own setting.
    if (adapter_params.contains(addr_endian))
        quick_setting->set_reg_addr_endian(adapter_params.value(addr_endian));
    if (adapter_params.contains(data_endian))
        quick_setting->set_reg_data_endian(adapter_params.value(data_endian));
}

// Message boxes the communication object asks for.

void CQvChipLaunch::message_on_handled(SQvMessageParam *message, SQvCommRxParam *answer)
{
    // The launcher takes over the request and frees it on every return. The answer record is only
    // passed on, not freed here.
    std::unique_ptr<SQvMessageParam> request(message);
    if (!request)
        return;
    if (message_box_open) {
        // The open box's event loop brought it: it comes next.
        waiting_messages.append(
            SWaitingMessage{*request, answer != nullptr, answer != nullptr ? *answer : SQvCommRxParam()});
        return;
    }
    message_box_open = true;
    show_message(*request, answer);
    // Each entry is taken off the list before its box opens, because that box's event loop may
    // append more. If B and C wait and D arrives while B is shown, the order is B, C, D.
    while (!waiting_messages.isEmpty()) {
        SWaitingMessage next = waiting_messages.takeFirst();
        show_message(next.message, next.has_answer ? &next.answer : nullptr);
    }
    // The flag falls only when the list is empty; lowering it between two boxes would let a new
    // request overtake the waiting ones.
    message_box_open = false;
}

void CQvChipLaunch::show_message(const SQvMessageParam &request, SQvCommRxParam *answer)
{
    message_begin_handler(request.type);
    // Only a question replaces this value, so the end hook can tell an answered question from a
    // plain notice.
    EQvMessageValue value = QV_MESSAGE_NO_ANSWER;
    switch (request.type) {
    case QV_MESSAGE_QUESTION: {
        const int button =
            CQvDialogSeam::question(nullptr, request.title, request.text, QMessageBox::Yes | QMessageBox::No);
        // Anything but Yes counts as declined.
        value = button == QMessageBox::Yes ? QV_MESSAGE_ACCEPTED : QV_MESSAGE_DECLINED;
        // The answer is sent for a refusal as well, since the asker is told the result only
        // through this signal. It goes out before the end hook runs.
        emit m_message_changed(value, answer);
        break;
    }
    case QV_MESSAGE_ERROR: CQvDialogSeam::critical(nullptr, request.title, request.text, QMessageBox::Ok); break;
    default: CQvDialogSeam::information(nullptr, request.title, request.text, QMessageBox::Ok); break;
    }
    message_end_handler(request.type, value);
}

// Wireless adb.

void CQvChipLaunch::wifi_on_clicked(QVariant)
{
    if (!started || !global_function)
        return;
    print_log(QStringLiteral("Clicked the \"Wireless ADB\" button."), EQvLogType::Info);
    if (!comm)
        return;
    if (link_kind != k_link_adb) {
        print_log(QStringLiteral("Failed to connect to wireless ADB: unsupported communication mode."),
                  EQvLogType::Warning);
        return;
    }
    if (comm->adapter() && comm->adapter()->get_adb_mode() == 1) {
        print_log(QStringLiteral("It is already wireless ADB mode. Wifi click invalid."), EQvLogType::Warning);
        return;
    }
    // A second click during an attempt is ignored. The flag set next stays up until wifi_finished,
    // which every way through wifi_connected must reach, or the button would stay without effect.
    if (wifi_connecting)
        return;
    wifi_connecting = true;
    in_comm_thread<bool>(
        [](CQvCommOperate *target) { return target->adapter() && target->adapter()->connect_wireless_adb(); },
        [this](bool connected) { wifi_connected(connected); });
}

void CQvChipLaunch::wifi_connected(bool connected)
{
    if (!connected) {
        print_log(QStringLiteral("Wireless ADB connection failed.\nPlease confirm whether phone and pc are in the "
                                 "same wifi environment."),
                  EQvLogType::Warning);
        wifi_finished();
        return;
    }
    QMessageBox tips(QMessageBox::Information, QStringLiteral("Tips"),
                     QStringLiteral("Please unplug the USB cable for wireless debugging."), QMessageBox::Yes);
    strip_window_buttons(&tips);
    // The user has to confirm before the wireless check starts; any other result ends the attempt.
    const int answer = CQvDialogSeam::exec_message_box(&tips, tips.text(), QMessageBox::Yes, QMessageBox::Yes);
    if (answer != QMessageBox::Yes) {
        wifi_finished();
        return;
    }
    // The box is made on the heap because the check answers after this method has returned, and
    // one box serves all retries. The closing function given below deletes it.
    auto *error_box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Error"), QString(), QMessageBox::Ok);
    strip_window_buttons(error_box);
    connect_wireless_adb(error_box, [this, error_box]() {
        delete error_box;
        wifi_finished();
    });
}

void CQvChipLaunch::wifi_finished()
{
    // This must be cleared before the wire choice is taken up, since
    // slot_wire_enter_in_wireless_mode would otherwise only put the choice off again.
    wifi_connecting = false;
    if (!wire_choice_pending)
        return;
    // The devices are counted afresh, as the cable may have been unplugged during the attempt:
    // with two found the question is asked, with one it is dropped.
    in_comm_thread<bool>(
        [](CQvCommOperate *target) {
            QStringList devices;
            return target->adapter() && target->adapter()->find_adb_devices(&devices) && devices.size() > 1;
        },
        [this](bool both) {
            wire_choice_pending = false;
            if (both)
                slot_wire_enter_in_wireless_mode();
        });
}

void CQvChipLaunch::connect_wireless_adb(QMessageBox *box)
{
    connect_wireless_adb(box, std::function<void()>());
}

void CQvChipLaunch::connect_wireless_adb(QMessageBox *box, std::function<void()> done)
{
    // Calling an empty std::function throws, and the one-argument overload passes one, so the call
    // is wrapped in a test.
    auto finish = [done]() {
        if (done)
            done();
    };
    if (!comm) {
        // The callback must run here too, because callers delete their box in it, and
        // in_comm_thread would drop the work without calling anything.
        finish();
        return;
    }
    struct SCheck
    {
        bool ok = false;
        bool final_failure = false;
        QString error;
    };
    // The check is filled in the communication thread and read only after the answer is queued, so
    // the two threads do not use it at the same time.
    in_comm_thread<std::shared_ptr<SCheck>>(
        [](CQvCommOperate *target) {
            auto check = std::make_shared<SCheck>();
            check->ok = target->check_wireless_adb(&check->error, &check->final_failure);
            return check;
        },
        [this, box, done, finish](std::shared_ptr<SCheck> check) {
            if (check->ok) {
                // The status label shows a link only while connected, so it is left alone when the
                // connect switch is off.
                if (switch_connect && switch_connect->is_on())
                    update_mode_status(true);
                print_log(QStringLiteral("Wireless ADB connection successful."), EQvLogType::Info);
                finish();
                return;
            }
            if (!check->error.isEmpty())
                print_log(check->error, EQvLogType::Error);
            // Without a box there is nobody to ask: one check only.
            if (!box || (check->final_failure && check->error.isEmpty())) {
                // A final failure without a text ends quietly, as there is nothing to show.
                finish();
                return;
            }
            // The user paces the retries: Retry checks again, Cancel or
            // closing the box ends them.
            const QMessageBox::StandardButtons buttons =
                check->final_failure ? QMessageBox::StandardButtons(QMessageBox::Ok)
                                     : QMessageBox::StandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
            // Text and buttons are set in each round because the same box is reused and the kind
            // of failure may differ from the last one.
            box->setText(check->error);
            box->setStandardButtons(buttons);
            box->setModal(true);
            const QMessageBox::StandardButton default_button =
                check->final_failure ? QMessageBox::Ok : QMessageBox::Retry;
            const int answer = CQvDialogSeam::exec_message_box(box, check->error, int(buttons), int(default_button));
            // A retry passes done on instead of calling it, so it runs once, after the last round.
            // The new round is only posted to the communication thread, so repeated retries do not
            // nest.
            if (!check->final_failure && answer == QMessageBox::Retry)
                connect_wireless_adb(box, done);
            else
                finish();
        });
}

void CQvChipLaunch::slot_wire_enter_in_wireless_mode()
{
    if (wifi_connecting) {
        // During a wireless attempt the question is put off; wifi_finished asks it afterwards if
        // it still applies.
        wire_choice_pending = true;
        return;
    }
    // The open box runs an event loop that can deliver the signal again, and a second box must not
    // open over the first.
    if (wireless_box)
        return;
    wireless_box = new QMessageBox(QMessageBox::Information, QStringLiteral("Tips"),
                                   QStringLiteral("Wire and wireless both detected.\nPlease select ADB mode."),
                                   QMessageBox::Yes | QMessageBox::No);
    // The standard buttons only get new labels: Yes stands for Wire and No for Wireless, which is
    // how the answer is read below.
    wireless_box->button(QMessageBox::Yes)->setText(QStringLiteral("Wire"));
    wireless_box->button(QMessageBox::No)->setText(QStringLiteral("Wireless"));
    strip_window_buttons(wireless_box);
    wireless_box->setModal(true);
    const int answer = CQvDialogSeam::exec_message_box(wireless_box, wireless_box->text(),
                                                       int(QMessageBox::Yes | QMessageBox::No), int(QMessageBox::Yes));
    delete wireless_box;
    // The member is reset before the answer is acted on, so that a later signal can open a new
    // box.
    wireless_box = nullptr;
    wire_or_wireless_answered(answer == QMessageBox::No);
}

void CQvChipLaunch::wire_or_wireless_answered(bool wireless)
{
    if (wireless) {
        auto *error_box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Error"), QString(), QMessageBox::Ok);
        strip_window_buttons(error_box);
        // The box is needed through all retries and is deleted when the last round ends.
        connect_wireless_adb(error_box, [error_box]() { delete error_box; });
        return;
    }
    // The label waits until the link has handled the change, because update_mode_status reads the
    // adb mode from the adapter.
    in_comm_thread<bool>([](CQvCommOperate *target) { return target->enter_wired_adb(); },
                         [this](bool) { update_mode_status(true); });
}

bool CQvChipLaunch::build_register_page()
{
    if (!auto_layout)
        return false;
    CQvRegisterBar *bar = auto_layout->get_register_bar();
    CQvTab *module_tab = auto_layout->get_module_tab();
    // All parts are tested before anything is made, so a failure leaves central_pages unchanged.
    if (!bar || !module_tab)
        return false;
    auto *page = new QWidget();
    register_page = page;
    auto *grid = new QGridLayout(page);
    // Adding the widgets to the page's layout makes the page their parent, so they are deleted
    // with it. The toggle sits between the register bar and the module tabs.
    grid->addWidget(bar, 0, 0);
    grid->addWidget(reg_toggle, 0, 1);
    grid->addWidget(module_tab, 0, 2);
    central_pages.append(SQvTabPage{page, QStringLiteral("Registers"), QString()});
    // The page is added only if init_quick_setting has already made it, and it follows the
    // Registers page.
    if (quick_setting)
        central_pages.append(SQvTabPage{quick_setting.data(), QStringLiteral("QuickSetting"), QString()});
    return true;
}
