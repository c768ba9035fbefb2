#include "scripts/serial.h"

#include "comm/uart_comm.h"
#include "core/global_consts.h"
#include "core/regular_file.h"
#include "scripts/plain_text_append.h"
#include "scripts/script_codec.h"
#include "widgets/dialog_seam.h"
#include "widgets/text_edit.h"

#include <QDebug>
#include <QFile>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QThread>
#include <QVBoxLayout>

#include <cstring>
#include <memory>

namespace {

const QString k_sent_colour = QStringLiteral("Grey");
const QString k_answer_colour = QStringLiteral("Black");
const QString k_refused_colour = QStringLiteral("Red");

// The bytes up to the first zero byte.
QByteArray up_to_zero(const char *data, int size)
{
    const void *zero = std::memchr(data, 0, size_t(size));
    return QByteArray(data, zero != nullptr ? int(static_cast<const char *>(zero) - data) : size);
}

}  // namespace

CQvSerial::CQvSerial(QWidget *parent, CQvUartComm *link)
    : QWidget(parent),
      m_link(link),
      m_output(new CQvTextEdit(this, QString(), g_filter_txt, g_icon_clear, g_icon_save)),
      m_input(new CQvTextEdit(this, QString(), g_filter_txt, g_icon_clear, g_icon_save)),
      m_send(new QPushButton(QStringLiteral("Send"), this)),
      m_open_file(new QPushButton(QStringLiteral("Open file"), this)),
      m_file_path(new QLineEdit(this))
{
    m_file_path->setEnabled(false);
    create_layout();
    connect(m_send, &QPushButton::clicked, this, &CQvSerial::btn_send_on_clicked);
    connect(m_open_file, &QPushButton::clicked, this, &CQvSerial::btn_open_file_on_clicked);
}

void CQvSerial::create_layout()
{
    auto *rows = new QVBoxLayout(this);

    auto *output_row = new QWidget(this);
    auto *output_layout = new QHBoxLayout(output_row);
    output_layout->addWidget(m_output, 0);

    auto *input_row = new QWidget(this);
    auto *input_layout = new QHBoxLayout(input_row);
    input_layout->addWidget(m_input, 99);
    input_layout->addWidget(m_send, 1);

    auto *file_row = new QWidget(this);
    auto *file_layout = new QHBoxLayout(file_row);
    file_layout->addWidget(m_open_file, 10);
    file_layout->addWidget(m_file_path, 90);

    rows->addWidget(output_row, 98);
    rows->addWidget(input_row, 1);
    rows->addWidget(file_row, 1);
}

void CQvSerial::btn_send_on_clicked()
{
    if (m_input == nullptr || m_link == nullptr) {
        qDebug() << "CQvSerial::btn_send_on_clicked failed";
        return;
    }
    const QStringList parts = m_input->toPlainText().split(QLatin1Char('\n'), Qt::KeepEmptyParts, Qt::CaseSensitive);
    auto request = std::make_unique<SQvUartTxParam>();
    request->timeout = m_answer_wait_ms;
    for (const QString &part : parts) {
        QThread::msleep(5);
        if (part.isEmpty())
            continue;
        const QByteArray bytes = part.toLatin1();
        if (bytes.size() > max_line_bytes) {
            qv_append_plain_text(
                m_output, QStringLiteral("Line not sent: %1 bytes, at most %2.").arg(bytes.size()).arg(max_line_bytes),
                k_refused_colour);
            continue;
        }
        // The link sends a line as text: a zero character would end it there,
        // without its line end, and glue the rest of the line to the next.
        if (bytes.contains('\0')) {
            qv_append_plain_text(m_output, QStringLiteral("Line not sent: it holds a zero character."),
                                 k_refused_colour);
            continue;
        }
        qv_append_plain_text(m_output, QString::fromLatin1(bytes), k_sent_colour);
        request->len = quint16(bytes.size());
        std::memcpy(request->data, bytes.constData(), size_t(bytes.size()));

        // The link drops what the device sent before the line (a late
        // answer, or what it said while nobody asked), so that it is not
        // shown as the line's answer.
        const SQvUartRxParam *answer = m_link->send_data_with_return(request.get());
        if (answer == nullptr)
            continue;
        // A line that failed (not sent, no answer in its time, the port
        // closed or lost) says why in red. The link keeps its last answer
        // when a send fails: only bytes that this send received are shown,
        // and bytes that may hold an earlier line's answer follow the
        // link's warning, in its colour: they are not shown as this line's
        // answer.
        if (!answer->ok) {
            qv_append_plain_text(m_output, answer->message, k_refused_colour);
            if (!answer->unsure)
                continue;
        }
        const QByteArray received = up_to_zero(reinterpret_cast<const char *>(answer->data), answer->len);
        // Answers are in the system's encoding; GBK is for script files.
        qv_append_plain_text(m_output, QString::fromLocal8Bit(received),
                             answer->ok ? k_answer_colour : k_refused_colour);
    }
}

void CQvSerial::btn_open_file_on_clicked()
{
    if (m_input == nullptr || m_file_path == nullptr) {
        qDebug() << "CQvSerial::btn_open_file_on_clicked failed";
        return;
    }
    const QString path =
        CQvDialogSeam::open_file_name(this, QStringLiteral("Load"), QString(), QStringLiteral("Txt file(*.txt)"));
    if (path.isEmpty())
        return;
    m_file_path->setText(path);
    // Only a regular file: a pipe would hold the window until something
    // writes it.
    QByteArray bytes;
    SQvFileReadFailure failure;
    if (qv_read_regular_file(path, g_text_file_max_bytes, &bytes, &failure) != EQvFileRead::Read) {
        // The input stays as it was; the output says why.
        qv_append_plain_text(
            m_output, qv_file_read_text(path, failure, QStringLiteral("Open the file %1 error").arg(path)),
            k_refused_colour);
        return;
    }
    const QString text = qv_script_decode(bytes);
    m_input->clear();
    m_input->setPlainText(text);
}
