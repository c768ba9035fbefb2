// The bridge firmware part of the communication object: the user's answer
// to an upgrade question, the enter-boot job, the boot sequence of a bridge
// in its boot loader (boot information, plain start, download, verify and
// start) and the choice of a firmware by the launcher.

#include "comm/comm_operate.h"

#include <QMetaMethod>
#include <QMutexLocker>
#include <QScopedValueRollback>

#include <algorithm>

#include "comm/firmware_image.h"

namespace {

// Enter-boot command: the bridge restarts into its boot loader.
constexpr quint16 k_enter_boot_module = 0x30;
constexpr quint16 k_enter_boot_event = 1;

constexpr quint16 k_boot_information = 0xE0;
constexpr quint16 k_boot_start = 0xE5;

// Boot frames and their time-out in milliseconds.
constexpr quint16 k_boot_ui_protocol = 1;
constexpr quint16 k_boot_timeout = 3000;

// Answer words of the boot information before the boot loader's text.
constexpr int k_boot_text_word = 7;
// Filler of the boot loader's text.
constexpr quint32 k_boot_text_filler = 255;

// Plain starts tried before the image is verified.
constexpr quint8 k_plain_starts = 3;
// Downloads counted before the next boot sequence gives up.
constexpr quint8 k_download_attempts = 2;

// The first entry of the whole table with this version; null when none.
const SQvFirmwareEntry *find_version(const QvFirmwareTable &table, const QString &name)
{
    for (const auto &pair : table) {
        const auto entry = std::find_if(pair.second.cbegin(), pair.second.cend(),
                                        [&name](const SQvFirmwareEntry &e) { return e.version == name; });
        if (entry != pair.second.cend())
            return &*entry;
    }
    return nullptr;
}

SQvCommStep boot_step(quint16 command)
{
    SQvCommStep step;
    step.kind = QV_STEP_CONTROL_BOOT;
    step.delay = 0;
    step.boot_command = command;
    return step;
}

}  // namespace

SQvFirmwareEntry CQvCommOperate::chosen_firmware() const
{
    QMutexLocker locker(&m_fw_lock);
    return SQvFirmwareEntry{m_fw_version, m_fw_file, m_fw_md5};
}

void CQvCommOperate::choose_firmware(const SQvFirmwareEntry &entry)
{
    QMutexLocker locker(&m_fw_lock);
    m_fw_version = entry.version;
    m_fw_file = entry.file;
    m_fw_md5 = entry.md5;
}

void CQvCommOperate::request_message(EQvMessageType type, const QString &title, const QString &text,
                                     SQvCommRxParam *answer)
{
    // The launcher deletes the records it receives; with nobody to receive
    // one, none is made.
    if (isSignalConnected(QMetaMethod::fromSignal(&CQvCommOperate::m_message_request)))
        emit m_message_request(new SQvMessageParam{type, title, text}, answer);
}

bool CQvCommOperate::check_firmware_file(SQvFirmwareImage *image)
{
    const SQvFirmwareEntry chosen = chosen_firmware();
    const QString reason = CQvFirmwareImage::check_file(chosen.file, chosen.md5, image);
    if (reason.isEmpty())
        return true;
    log(QStringLiteral("Failed to upgrade firmware: %1.").arg(reason), EQvLogType::Error, true);
    request_message(QV_MESSAGE_ERROR, QStringLiteral("Error"), reason, nullptr);
    return false;
}

void CQvCommOperate::firmware_not_matched()
{
    emit m_comm_schedule_changed(0);
    emit m_comm_status_changed(false, QStringLiteral("Firmware not match"));
}

void CQvCommOperate::end_upgrade()
{
    m_upgrade_requested = false;
    m_upgrade_attempts = 0;
    m_next_firmware.clear();
}

void CQvCommOperate::give_up_upgrade()
{
    end_upgrade();
    m_return_expected = false;
    m_cut_board_expected = false;
    do_reset(true);
    log(QStringLiteral("Failed to upgrade firmware: Maximum number of times exceeded."), EQvLogType::Error, true);
    request_message(QV_MESSAGE_ERROR, QStringLiteral("Error"),
                    QStringLiteral("Failed to upgrade firmware.\nPlease contact a professional for help."), nullptr);
}

void CQvCommOperate::message_on_changed(EQvMessageValue value, SQvCommRxParam *answer)
{
    if (!in_comm_thread()) {
        const bool has_answer = answer != nullptr;
        const SQvCommRxParam copy = has_answer ? *answer : SQvCommRxParam();
        QMetaObject::invokeMethod(
            this,
            [this, value, copy, has_answer]() {
                SQvCommRxParam own = copy;
                message_on_changed(value, has_answer ? &own : nullptr);
            },
            Qt::QueuedConnection);
        return;
    }
    // An answer to anything but the open question (one asked for a device
    // that has gone since, or one asked again meanwhile) does nothing.
    if (answer == nullptr || !question_is_open(answer->question))
        return;
    if (!m_idle.load()) {
        // Acted on when the running job and those waiting have ended.
        m_waiting_answer = SWaitingAnswer{true, value, *answer};
        return;
    }
    act_on_answer(value);
}

bool CQvCommOperate::question_is_open(quint64 number) const
{
    return number != 0 && number == m_question.number && m_question.plug == m_plug;
}

void CQvCommOperate::act_on_waiting_answer()
{
    if (!m_waiting_answer.waiting || !m_idle.load())
        return;
    const SWaitingAnswer waiting = m_waiting_answer;
    m_waiting_answer = SWaitingAnswer();
    if (question_is_open(waiting.answer.question))
        act_on_answer(waiting.value);
}

void CQvCommOperate::act_on_answer(EQvMessageValue value)
{
    // The jobs it posts are for the device the question was asked for.
    const QScopedValueRollback<quint64> made_for(m_made_for, m_question.device);
    m_question = SQuestion();
    m_waiting_answer = SWaitingAnswer();
    if (value != QV_MESSAGE_ACCEPTED || !check_firmware_file(nullptr)) {
        end_upgrade();
        m_cut_board_expected = false;
        firmware_not_matched();
        return;
    }
    m_upgrade_requested = true;
    // Where the board is now, as its last plug answer found it (the record
    // that came with the question may be older than that).
    switch (m_board) {
    case EBoard::BootLoader: run_boot_sequence(); break;
    case EBoard::Application:
        // A firmware chosen while the question was open sent the board to
        // its boot loader already: the download follows there.
        if (!m_return_expected)
            post_enter_boot_job();
        break;
    case EBoard::Absent:
        // The board whose download was cut is downloaded when it is back
        // in its boot loader.
        break;
    }
}

bool CQvCommOperate::select_firmware(const QString &name)
{
    if (!in_comm_thread()) {
        // The result as the communication thread will find it; the choice
        // itself is made there, also of the version chosen now (a choice
        // still on its way there may come before it).
        SQvFirmwareEntry chosen = chosen_firmware();
        bool passes = true;
        if (name != chosen.version) {
            if (const SQvFirmwareEntry *entry = find_version(m_fw_table, name))
                chosen = *entry;
            passes = CQvFirmwareImage::check_file(chosen.file, chosen.md5, nullptr).isEmpty();
        }
        // The choice is for the board there now.
        const quint64 device = m_link->device();
        QMetaObject::invokeMethod(
            this,
            [this, name, device]() {
                const QScopedValueRollback<quint64> made_for(m_made_for, device);
                select_firmware(name);
            },
            Qt::QueuedConnection);
        return passes;
    }
    if (name == m_fw_version)
        return true;
    if (const SQvFirmwareEntry *entry = find_version(m_fw_table, name))
        choose_firmware(*entry);
    if (!check_firmware_file(nullptr)) {
        firmware_not_matched();
        return false;
    }
    if (m_upgrade_requested && (m_return_expected || question_is_open(m_question.number))) {
        // An upgrade is on its way (the board sent away by it, or the
        // question after a failed download open): a boot sequence still to
        // come downloads this entry; a board that comes back running the
        // one downloaded before gets this one next (check_firmware).
        m_next_firmware = name;
        return true;
    }
    m_upgrade_requested = true;
    post_enter_boot_job();
    return true;
}

void CQvCommOperate::post_enter_boot_job()
{
    SQvCommQueueParam *job = new_own_job();
    SQvCommStep step;
    step.kind = QV_STEP_CONTROL_GLOBAL;
    step.delay = 0;
    step.global_param.module = k_enter_boot_module;
    step.global_param.event = k_enter_boot_event;
    job->steps.append(step);
    // The bridge restarts into its boot loader: the same device comes back.
    job->error_handler = &CQvCommOperate::enter_boot_error;
    m_return_expected = true;
    start_comm(job, true);
}

SQvCommQueueParam *CQvCommOperate::new_boot_job()
{
    SQvCommQueueParam *job = new_own_job();
    job->adapter_params = QvAdapterParams{{QStringLiteral("ui_protocol"), k_boot_ui_protocol},
                                          {QStringLiteral("timeout"), k_boot_timeout}};
    return job;
}

void CQvCommOperate::run_boot_sequence()
{
    SQvCommQueueParam *job = new_boot_job();
    job->error_handler = &CQvCommOperate::boot_error;
    if (!m_upgrade_requested) {
        // A flash that may hold part of an image is checked against the
        // image it was to get, unless the boot loader names another.
        if (!m_flash_incomplete)
            choose_firmware(SQvFirmwareEntry());
        job->steps.append(boot_step(k_boot_information));
        job->end_handler = &CQvCommOperate::boot_information_end;
        start_comm(job, true);
        return;
    }
    job->end_handler = &CQvCommOperate::download_end;
    job->error_handler = &CQvCommOperate::download_error;
    if (m_upgrade_attempts > k_download_attempts) {
        delete job;
        give_up_upgrade();
        return;
    }
    SQvFirmwareImage image;
    if (check_firmware_file(&image))
        job->steps = CQvFirmwareImage::download_steps(image);
    emit sig_is_booting();
    if (job->steps.isEmpty()) {
        delete job;
        return;
    }
    // The entry chosen last is the one written.
    m_next_firmware.clear();
    // After the download the bridge restarts into the new application.
    m_return_expected = true;
    // From its erase on, the flash holds no whole image until E4 checked one.
    m_flash_incomplete = true;
    start_comm(job, true);
}

void CQvCommOperate::check_boot_information(const SQvCommRxParam &answer)
{
    QString text;
    const int end = qMin(int(answer.len), QV_RX_DATA_WORDS);
    for (int i = k_boot_text_word; i < end; ++i) {
        const quint32 word = answer.data[i];
        if (word == k_boot_text_filler || word == 0)
            continue;
        text.append(QChar(char16_t(word & 0xFFFF)));
    }

    // A pair without entries offers nothing to start or verify: it never
    // matches.
    int candidates = 0;
    for (const auto &pair : m_fw_table) {
        if (pair.second.isEmpty())
            continue;
        const bool matches = pair.first.isEmpty() ? text.isEmpty() : text.contains(pair.first);
        if (matches) {
            candidates = pair.second.size();
            choose_firmware(pair.second.first());
            break;
        }
    }

    // A flash that may hold part of an image is never started plainly: its
    // image is checked first (a failed check asks the user).
    if (candidates <= 1) {
        if (!m_fw_file.isEmpty() || m_flash_incomplete)
            post_verify_and_start();
        else
            post_start_job();
        return;
    }
    if (m_jump_count < k_plain_starts && !m_flash_incomplete) {
        post_start_job();
        ++m_jump_count;
    } else if (!m_fw_file.isEmpty() || m_flash_incomplete) {
        post_verify_and_start();
    }
}

void CQvCommOperate::post_start_job()
{
    SQvCommQueueParam *job = new_boot_job();
    job->steps.append(boot_step(k_boot_start));
    start_comm(job, true);
}

void CQvCommOperate::post_verify_and_start()
{
    SQvFirmwareImage image;
    if (!check_firmware_file(&image))
        return;
    SQvCommQueueParam *job = new_boot_job();
    job->error_handler = &CQvCommOperate::verify_error;
    job->end_handler = &CQvCommOperate::verify_end;
    job->steps = CQvFirmwareImage::verify_steps(image);
    start_comm(job, true);
}

bool CQvCommOperate::boot_information_end(void *owner, SQvCommRxParam *answer)
{
    if (owner != nullptr && answer != nullptr)
        static_cast<CQvCommOperate *>(owner)->check_boot_information(*answer);
    return true;
}

bool CQvCommOperate::download_end(void *owner, SQvCommRxParam *)
{
    if (owner == nullptr)
        return false;
    auto *self = static_cast<CQvCommOperate *>(owner);
    ++self->m_upgrade_attempts;
    // The whole image was written and checked.
    self->m_flash_incomplete = false;
    return true;
}

bool CQvCommOperate::download_error(void *owner, SQvCommRxParam *answer)
{
    if (owner == nullptr)
        return false;
    auto *self = static_cast<CQvCommOperate *>(owner);
    // Cut by the board's loss (the plug answer came first): the question
    // is that board's, when it comes back in its boot loader.
    if (self->m_board == EBoard::Absent)
        self->m_cut_board_expected = true;
    return boot_error(owner, answer);
}

bool CQvCommOperate::verify_end(void *owner, SQvCommRxParam *)
{
    if (owner != nullptr)
        static_cast<CQvCommOperate *>(owner)->m_flash_incomplete = false;
    return true;
}

bool CQvCommOperate::enter_boot_error(void *owner, SQvCommRxParam *)
{
    // The bridge did not take the command: it stays as it is.
    if (owner != nullptr)
        static_cast<CQvCommOperate *>(owner)->m_return_expected = false;
    return true;
}

bool CQvCommOperate::boot_error(void *owner, SQvCommRxParam *answer)
{
    if (owner == nullptr)
        return false;
    auto *self = static_cast<CQvCommOperate *>(owner);
    // The bridge stays in its boot loader.
    self->m_return_expected = false;
    ++self->m_upgrade_attempts;
    return self->ask_to_upgrade(self->m_fw_version, answer);
}

bool CQvCommOperate::verify_error(void *owner, SQvCommRxParam *answer)
{
    if (owner == nullptr)
        return false;
    auto *self = static_cast<CQvCommOperate *>(owner);
    return self->ask_to_upgrade(self->m_fw_version, answer);
}
