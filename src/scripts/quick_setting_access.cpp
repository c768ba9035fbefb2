// Single and block register access of the quick-setting page: Read and
// Write turn the settings into one job; its register lines are gathered in
// the communication thread as the answers come and shown in the log view
// when the job has ended.
#include "scripts/quick_setting.h"

#include "comm/comm_operate.h"
#include "comm/job_owner.h"
#include "scripts/plain_text_append.h"
#include "scripts/quick_access.h"
#include "scripts/quick_setting_items.h"
#include "scripts/register_lines.h"
#include "scripts/script_comm.h"
#include "scripts/script_log.h"
#include "widgets/dialog_seam.h"
#include "widgets/line_edit.h"
#include "widgets/text_edit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace {

// Register lines a job logs: its last ones, as many as the log view shows.
constexpr quint64 k_logged_lines = 65535;

// The skip count of a job of lines register lines: the running number of
// the first line that is logged.
qint32 skip_count(quint64 lines)
{
    return lines > k_logged_lines ? qint32(lines - (k_logged_lines - 1)) : 0;
}

}  // namespace

QGroupBox *CQvQuickSetting::create_access_group()
{
    auto *group = new QGroupBox;
    auto *outer = new QGridLayout(group);
    auto *rows = new QGridLayout;
    auto *buttons = new QGridLayout;
    rows->setVerticalSpacing(2);
    rows->setColumnStretch(0, 1);
    rows->setColumnStretch(1, 3);
    rows->setColumnStretch(2, 3);
    rows->setColumnStretch(3, 1);
    for (int r = 0; r < quick_setting_access_rows.size(); ++r) {
        const SQvRowItem &row = quick_setting_access_rows.at(r);
        if (row.label.isEmpty()) {
            int column = 1;
            for (const QString &key : row.c) {
                if (QPushButton *button = m_buttons.value(key))
                    buttons->addWidget(button, 0, column++);
            }
            continue;
        }
        auto *label = new QLabel(row.label);
        QFont font(QStringLiteral("times"), 9);
        font.setWeight(75);
        label->setFont(font);
        label->setFixedWidth(100);
        rows->addWidget(label, r, 0);
        const int span = row.a.size() < 2 ? 2 : 1;
        int column = 1;
        for (const QString &key : row.a) {
            if (CQvLineEdit *edit = m_edits.value(key)) {
                rows->addWidget(edit, r, column, 1, span);
                column += span;
            }
        }
        for (const QString &key : row.b) {
            if (QCheckBox *check = m_checks.value(key))
                rows->addWidget(check, r, column++);
        }
    }
    outer->addLayout(rows, 0, 0);
    outer->addLayout(buttons, 1, 0);
    return group;
}

QList<SQvCommStep> CQvQuickSetting::split_block_access(quint16 count) const
{
    SQvCommStep prototype;
    prototype.delay = 0;
    prototype.addr_bytes = m_addr_bytes;
    prototype.data_bytes = m_data_bytes;
    prototype.check_answer = &quick_setting_check_answer;
    prototype.kind = QV_STEP_READ_REGS;
    prototype.address = qv_width_value(m_start_addr, m_addr_bytes);
    // As many registers per step as a frame and one request of the link
    // carry.
    const quint32 per_frame = qv_registers_per_frame(frame_size, m_frame_overhead, m_data_bytes);
    const int comm_type = m_comm != nullptr ? m_comm->get_comm_type() : -1;
    return qv_split_block_access(prototype, count, qv_registers_per_request(comm_type, prototype, per_frame),
                                 word_interval());
}

qint32 CQvQuickSetting::word_interval() const
{
    SQvCommStep step;
    step.kind = QV_STEP_READ_REGS;
    step.addr_bytes = m_addr_bytes;
    step.data_bytes = m_data_bytes;
    step.count = 1;
    step.address = qv_width_value(m_start_addr, m_addr_bytes);
    return qv_script_word_interval(m_comm, step, m_params, address_interval());
}

SQvCommQueueParam *CQvQuickSetting::build_access_job(bool read)
{
    if (qv_registers_per_frame(frame_size, m_frame_overhead, m_data_bytes) == 0)
        return nullptr;

    auto *job = new SQvCommQueueParam;
    job->quiet = true;
    job->parent = QV_PARENT_QUICK_SETTING;
    job->by_signal = 1;
    job->adapter_params = m_params;
    job->owner = this;
    job->owner_guard = m_job_owner;
    auto *lines = new SAccessLines;
    lines->addr_interval = word_interval();
    job->user = lines;

    const quint64 repeat = m_repeat && m_repeat_count > 0 ? quint64(m_repeat_count) : 1;

    SQvCommStep single;
    single.delay = 0;
    single.addr_bytes = m_addr_bytes;
    single.data_bytes = m_data_bytes;
    single.check_answer = &quick_setting_check_answer;
    single.count = 1;
    // What a request carries at the register's widths: the lines, made from
    // the steps, show what the chip got.
    single.address = qv_width_value(m_start_addr, m_addr_bytes);

    if (read && m_compare) {
        single.kind = QV_STEP_READ_REGS;
        single.expected.append(m_compare_value);
        job->steps.reserve(int(repeat));
        for (quint64 i = 0; i < repeat; ++i)
            job->steps.append(single);
        lines->skip = skip_count(repeat);
    } else if (read) {
        const quint16 block = quint16(m_continue && m_block_count > 0 ? m_block_count : 1);
        const QList<SQvCommStep> steps = split_block_access(block);
        job->steps.reserve(int(quint64(steps.size()) * repeat));
        for (quint64 i = 0; i < repeat; ++i)
            job->steps.append(steps);
        lines->skip = skip_count(quint64(block) * repeat);
    } else {
        single.kind = QV_STEP_WRITE_REGS;
        single.data.append(qv_width_value(m_write_data, m_data_bytes));
        job->steps.reserve(int(repeat));
        for (quint64 i = 0; i < repeat; ++i)
            job->steps.append(single);
        lines->skip = skip_count(repeat);
    }
    return job;
}

void CQvQuickSetting::btn_on_clicked(bool checked)
{
    Q_UNUSED(checked)
    const QObject *from = sender();
    const bool read = from == m_buttons.value(QStringLiteral("read_reg"));
    if (!read && from != m_buttons.value(QStringLiteral("write_reg")))
        return;
    if (m_comm == nullptr)
        return;
    if (!m_comm->is_idle()) {
        CQvDialogSeam::warning(this, QStringLiteral("warning"), QStringLiteral("System busy"), QMessageBox::Ok);
        return;
    }
    // Block count and compare exclude each other; a write is one register.
    const quint32 count = read && m_continue && !m_compare && m_block_count > 0 ? quint16(m_block_count) : 1;
    const QString refusal = qv_access_width_refusal(read, m_start_addr, count, word_interval(), m_write_data,
                                                    m_addr_bytes, m_data_bytes);
    if (!refusal.isEmpty()) {
        CQvDialogSeam::warning(this, QStringLiteral("warning"), refusal, QMessageBox::Ok);
        return;
    }
    SQvCommQueueParam *job = build_access_job(read);
    if (job == nullptr) {
        CQvDialogSeam::warning(this, QStringLiteral("warning"),
                               QStringLiteral("The frame size %1 cannot carry one register.").arg(frame_size),
                               QMessageBox::Ok);
        return;
    }
    m_access_jobs.insert(static_cast<SAccessLines *>(job->user));
    // In its turn on the chip registers it reaches, as the pages' jobs.
    qv_script_send_in_order(m_comm, job, this, [this](SQvCommQueueParam *ready) {
        void *user = ready->user;
        const QString refused =
            qv_script_start_job(m_comm, ready, [this](SQvCommQueueParam *posted) { emit m_start_comm(posted, true); });
        if (refused.isEmpty())
            return;
        // Refused as it reached the queue (the queue logged why): it never
        // answers, and the page shows nothing of it, as of a job refused
        // when clicked; its record is freed here.
        const auto owned = m_access_jobs.find(static_cast<SAccessLines *>(user));
        if (owned != m_access_jobs.end()) {
            delete *owned;
            m_access_jobs.erase(owned);
        }
    });
}

bool quick_setting_check_answer(void *owner, SQvCommRxParam *answer)
{
    auto *page = static_cast<CQvQuickSetting *>(owner);
    if (page == nullptr || answer == nullptr || page->m_comm == nullptr)
        return false;
    CQvCommOperate *comm = page->m_comm;
    const SQvCommQueueParam *job = comm->current_job();
    const SQvCommStep *step = comm->current_step();
    if (job == nullptr || job->user == nullptr || step == nullptr)
        return false;
    auto *lines = static_cast<CQvQuickSetting::SAccessLines *>(job->user);
    lines->counter =
        qv_append_access_lines(&lines->text, lines->counter, lines->skip, *step, *answer, lines->addr_interval);
    return true;
}

void CQvQuickSetting::comm_on_finished(bool ok, EQvParentType parent, SQvCommRxParam *answer, void *user)
{
    if (parent != QV_PARENT_QUICK_SETTING)
        return;
    // Only the end of a job of this page: its record is freed here.
    const auto owned = m_access_jobs.find(static_cast<SAccessLines *>(user));
    if (owned == m_access_jobs.end())
        return;
    std::unique_ptr<SAccessLines> lines(*owned);
    m_access_jobs.erase(owned);
    QString text;
    text.swap(lines->text);
    if (!text.isEmpty()) {
        text.chop(1);  // the last line feed
        qv_append_plain_text(m_log_view, text);
    }
    // A job that stopped short says so: the lines show only what the chip
    // answered, and a step without an answer may have reached it.
    if (!ok) {
        const QString reason = answer != nullptr ? answer->message : QString();
        QString line = QStringLiteral("Error: the access failed");
        if (!reason.isEmpty())
            line += QStringLiteral(": ") + reason;
        qv_script_log_line(m_log_view, line, EQvLogType::Error);
    }
    qv_script_banner(m_log_view, g_script_end_banner);
}
