#ifndef QV_SCRIPTS_SERIAL_H
#define QV_SCRIPTS_SERIAL_H

#include <QWidget>

class QLineEdit;
class QPushButton;
class CQvTextEdit;
class CQvUartComm;

// A plain text terminal for a device on a serial port. The user types lines
// into the input pane, or loads them from a text file, and presses Send:
// every non-empty line goes through the serial-port link, which waits for
// the device's answer. The output pane shows each sent line in grey and each
// answer in black; a line too long for one request, or holding a zero
// character (which would end the line early on the device), is not sent and
// says so in red, and so does a line that failed (not sent, not answered in
// its time, the port closed or lost), with the link's reason. What the
// device sent before a line (a late answer, or while the page was idle) is
// not that line's answer: the link drops it first, and a device that does
// not fall quiet gets no line. Bytes that may hold an earlier line's answer
// (which the device held back, say, or sent in pieces) follow the link's
// warning, in red like it: black is kept for what the link took as the
// line's own answer.
//
// Everything runs on the GUI thread: a press of Send blocks it for 5 ms per
// line plus the link's wait for each answer (and, after a line left
// unanswered or an answer that came in pieces, up to 1.2 s for the rest).
class CQvSerial : public QWidget
{
    Q_OBJECT

public:
    // Bytes one line may have.
    static constexpr int max_line_bytes = 1024;
    // What the link waits for an answer by default, in milliseconds.
    static constexpr quint16 default_answer_wait_ms = 50;
    // The longest wait the request can carry, in milliseconds.
    static constexpr quint16 longest_answer_wait_ms = 255;

    // link: not owned; the creator opens and closes it.
    CQvSerial(QWidget *parent, CQvUartComm *link);

    // What the link waits for the start of each answer (at most 255 ms, the
    // request's one byte for it; a longer wait is kept as 255 ms; the link
    // polls in 10 ms steps). A slow device, or a test on a busy machine, may
    // need more than the default.
    void set_answer_wait(quint16 wait_ms) { m_answer_wait_ms = qMin<quint16>(wait_ms, longest_answer_wait_ms); }
    quint16 answer_wait() const { return m_answer_wait_ms; }

    void btn_send_on_clicked();
    void btn_open_file_on_clicked();

    CQvTextEdit *output_pane() const { return m_output; }
    CQvTextEdit *input_pane() const { return m_input; }
    QPushButton *send_button() const { return m_send; }
    QPushButton *open_file_button() const { return m_open_file; }
    QLineEdit *file_path() const { return m_file_path; }

private:
    void create_layout();

    CQvUartComm *m_link;
    CQvTextEdit *m_output;
    CQvTextEdit *m_input;
    QPushButton *m_send;
    QPushButton *m_open_file;
    QLineEdit *m_file_path;
    quint16 m_answer_wait_ms = default_answer_wait_ms;
};

#endif
