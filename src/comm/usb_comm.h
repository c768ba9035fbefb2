#ifndef QV_COMM_USB_COMM_H
#define QV_COMM_USB_COMM_H

#include <QDeadlineTimer>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>

#include "comm/comm_types.h"
#include "comm/hid_device_interface.h"
#include "core/global_function.h"

// One recognised bridge board. Kinds: 0 the bridge runs its application,
// 1 the bridge runs its boot loader, 2 another bridge.
struct SQvUsbBridgeEntry
{
    qint32 kind = 3;
    quint16 vendor_id = 0;
    quint16 product_id = 0;
    quint16 release = 0;  // release number (bcdDevice)
};

// The recognised boards in search order. Boards with release 0x2001 speak
// the frame library's format.
inline const QList<SQvUsbBridgeEntry> usb_bridge_table = {
    {0, 0x0483, 0x5750, 0x1000}, {0, 0x5D17, 0x1001, 0x1000}, {0, 0x5D17, 0x1001, 0x2001}, {0, 0x5D17, 0x1002, 0x2001},
    {1, 0x0483, 0x5750, 0x0100}, {1, 0x5D17, 0x1000, 0x0100}, {2, 0x0451, 0x0310, 0x0100},
};

// Release number of the boards that speak the frame library's format.
constexpr quint16 QV_USB_LIBRARY_RELEASE = 0x2001;

// Result code of the USB bridge link -> message. 2 and 7 are never set.
inline const QMap<int, QString> usb_result_map = {
    {0, QStringLiteral("Usb device found")}, {1, QStringLiteral("Usb device lost")},
    {2, QStringLiteral("Usb send OK")},      {3, QStringLiteral("Usb sending timeout")},
    {4, QStringLiteral("Usb received OK")},  {5, QStringLiteral("Usb receiving timeout")},
    {6, QStringLiteral("Usb invalid args")}, {7, QStringLiteral("Usb communicating...")},
};

// The probe of CQvUsbComm (see set_probe_maker).
struct SQvUsbProbe
{
    SQvUsbHidTxParam *tx = nullptr;  // the send record (the link deletes it); null: no probe
    QvReplyJudge judge;              // what its answer may be
    // What it asks, as the maker names it (see QvUsbQuestionTeller); 0
    // names nothing.
    quint32 question = 0;
};
// Makes the probe for the exchange in hand.
using QvUsbProbeMaker = std::function<SQvUsbProbe()>;
// Names what the exchange in hand asks when its answer is fixed
// information of the board, the same to every asking on one open board
// (the question the probe asks); 0 for every other exchange.
using QvUsbQuestionTeller = std::function<quint32()>;

// The link to the USB HID bridge board that carries I2C and SPI traffic to
// the chip. It finds the board among the HID devices by usb_bridge_table,
// sends frames as 65-byte output reports (report ID 0, 64 data bytes; the
// bytes after the end of a frame are zero), reads the answer as up to four
// 64-byte input reports with a time-out, and reports plug and loss of the
// board. It reaches the devices through the process-wide
// CQvHidDeviceInterface. One answer record, valid until the next
// operation; plug and loss answers, and the answers of send_data, are also
// emitted. A child of the communication adapter, in the adapter's thread.
class CQvUsbComm : public QObject
{
    Q_OBJECT

public:
    // max_payload: the largest answer expected (up to 64 one report is
    // read, above 64 up to four); next_timeout: milliseconds of each
    // further report's read. The launchers pass 64 and 1.
    CQvUsbComm(QObject *parent, CQvGlobalFunction *global, quint16 max_payload, quint16 next_timeout);
    ~CQvUsbComm() override;

    // Writes the frame and reads the answer; deletes the record. Returns the
    // answer without emitting it. A record with a frame above 256 bytes is
    // refused with "Usb invalid args".
    //
    // Every answer belongs to its own request. The board answers its
    // requests in the order they came, and the link records each request
    // whose answer has not come when its exchange ends (none came in time,
    // only part of it, or only another reply) as owed, in that order; only
    // an answer that comes, whole, ends the record of the oldest, and no
    // wait forgets one. Before the frame goes out the link waits for the
    // answers owed and drops each whole, up to twice the longer of the two
    // exchanges' time-outs for each, counted from the end of the owed
    // exchange's time-out: long enough for a board that is slow rather
    // than gone. With a reply meter an owed answer is dropped whole (the
    // reports of it that came before it was given up count: its rest
    // completes it), and reports that start no frame are dropped while the
    // wait goes on; without one, its further reports are dropped as they
    // follow its first. A report is the start of a frame or a part of the
    // frame held: no report inside a frame (register data that look like
    // an answer) is taken as anybody's answer; a whole frame that no judge
    // takes (another's, or broken) ends no record. Answers still owed when the frame has gone out
    // come before the exchange's own and are dropped as they come, within
    // the exchange's time-out; when they take all of it, the exchange has
    // no answer (code 5) and its own is owed behind them.
    //
    // The board answers in order, so a record ends with its own answer, or
    // when the own answer of a later request has come (its answer is then
    // lost), or never: no wait, however long, ends one. An answer taken
    // for an older record proves only that the board is alive. A wait
    // that ends without the answer it waited for leaves every record
    // owed; when the board has sent anything since the oldest of them went
    // out (so it may have lost that answer rather than be slow), the link
    // asks it something whose answer no request's can be taken for (the
    // probe, see set_probe_maker), within the exchange's time-out: its
    // answer ends every record before it, and when it does not come in
    // time it is owed like any other. The answers of two probes cannot be
    // told apart: another is asked only once the owed one is past its wait
    // and the board has sent anything since it went out, and an answer
    // that either may have had is placed on the older, in front of the
    // records between them (their answers may still come); the newer is
    // then in doubt (its answer may have been that one), and none is
    // asked past it. Instead the link asks again at once while the newest
    // probe is in doubt with requests' answers owed before it: the next
    // answer, placed on that probe, ends their records, and a probe with
    // only probes before it leaves no request's answer in doubt (a
    // request's answer is told from theirs). So a board that lost the
    // answers of any number of requests and probes is heard once it
    // answers again: requests fail until then, and none has another's
    // answer. Nor is it
    // asked while an owed answer that could be taken for its own may still
    // come, recorded or let go (the link keeps 256 records; the answers
    // owed before them are counted): that answer is waited for first, to
    // the end of the wait it would have had, and the probe's answer is
    // then placed past it. As that answer may come later still (the
    // probe's may have been it), as many answers as the probe's was placed
    // past that the probe's judge takes end no record after it, until an
    // answer that judge refuses ends a record. An exchange
    // that asks the probe's own question is asked its probe too, unless an
    // earlier asking of that question is owed; the answers to that
    // question are the same to every asking, and one placed on an earlier
    // asking may serve the exchange (see set_question_teller). When the board
    // has sent nothing since, it is silent rather than slow: until it
    // sends again what it owes is not waited for, and each exchange costs
    // only its own time-out; once it sends, its answers are dropped in
    // order until the exchange's own. So each request has its own answer or none, whatever
    // the board's latency and whatever the frames hold, and each exchange
    // costs a bounded wait: the waits for the answers owed that come, one
    // wait for one that does not, the probe's time-out and its own. Input
    // reports waiting while nothing is owed (the rest of an answer longer
    // than was read, filler) are dropped before the frame goes out: they
    // are no part of this exchange's answer.
    SQvUsbHidRxParam *send_and_receive(SQvUsbHidTxParam *p_tx_param);
    // Drops the answer held and reads the next one, for what is left of the
    // last exchange's time-out (counted from the end of its frame): after a
    // reply that was not the request's own (one nobody asked for: it ends
    // no record). False (code 5) when none comes in that time, no board is
    // open or the board is lost; the exchange's own answer is then owed.
    bool receive_next();
    // Reads one more report of the answer of the last exchange, after the
    // reports it holds, for what is left of that exchange's time-out (at
    // least the further reports' time-out): for a reply frame longer than
    // was read. False (the answer as it was) when the answer is full, no
    // board is open or no report comes in time; in that last case the rest
    // is owed, after the reports held.
    bool receive_more();
    // The answer taken by the last exchange shows nothing of whose it is
    // (a frame its codec cannot read): the exchange fails on it, and its
    // own answer is owed, as after a time-out (once).
    void owe_exchange_answer();
    // The frame format of the answers of the exchanges that follow (an
    // empty meter: none known). The meter of an exchange whose answer
    // becomes owed is kept with its record to judge that answer when it
    // comes; it must stay callable until then.
    void set_reply_meter(QvReplyMeter meter) { m_reply_meter = std::move(meter); }
    // The maker of the judges of what the answers of the exchanges that
    // follow may be (empty: anything). The link calls it during an exchange
    // only, when it needs that exchange's judge: to keep it with the
    // exchange's record when its answer becomes owed, and to place a whole
    // answer that comes while answers are owed; it returns an empty judge
    // for an exchange it cannot judge. Such an answer that the oldest owed
    // request's judge refuses belongs to the first later request (owed, or
    // the exchange in hand) whose judge takes it, and the owed answers
    // before that one are lost (the board answers in order); one that no
    // judge takes is nobody's and is dropped. A judge kept must stay
    // callable as long as the meter.
    void set_reply_judge(QvReplyJudgeMaker maker) { m_reply_judge_maker = std::move(maker); }
    bool has_reply_judge() const { return bool(m_reply_judge_maker); }
    // The maker of the probe: a request the link sends of its own, in the
    // frame format of the exchange in hand, whose answer shows itself (its
    // judge, set by the maker, refuses every other answer it can tell
    // from its own): a harmless question such as the board's identity.
    // The link calls it during an exchange only, before the exchange's
    // frame goes out; it returns the send record, or none when it has no
    // probe for that exchange (one whose own answer could be taken for the
    // probe's without being the same question's). Without a maker the link
    // never asks, and an answer lost for good leaves its record owed.
    void set_probe_maker(QvUsbProbeMaker maker) { m_probe_maker = std::move(maker); }
    bool has_probe_maker() const { return bool(m_probe_maker); }
    // The teller of what the exchanges that follow ask (see
    // QvUsbQuestionTeller; empty: nothing fixed). The link calls it during
    // an exchange only. The answers to a question of fixed information
    // differ in nothing but whose they are: an answer that the judges place
    // on an owed asking of the exchange's own question (the probe's, or an
    // earlier request's), while no owed answer between that asking and the
    // exchange may be it unless it asks the same, is an answer to that
    // question whichever asking it belongs to. It serves the exchange, and
    // the exchange's own answer is owed in its place. So a request that
    // asks what the probe asked is answered though the probe's answer was
    // lost, and a resent request though the try before it lost its answer.
    void set_question_teller(QvUsbQuestionTeller teller) { m_question_teller = std::move(teller); }
    bool has_question_teller() const { return bool(m_question_teller); }

    // "max_payload" (a number text) replaces the largest answer expected.
    // False for a null map.
    bool set_comm_param(QMap<QString, QString> *p_param);
    void set_timeout(quint16 timeout);
    // Closes an open board; every member as after construction.
    void reset();

    bool is_device_open() const { return m_handle != nullptr; }
    // Answers of the board's requests that have not come and are not taken
    // as lost (see send_and_receive), oldest first.
    int owed_answers() const { return int(m_owed.size()) + m_owed_unrecorded; }
    bool answer_owed() const { return !m_owed.empty() || m_owed_unrecorded > 0; }
    // The board's last wait for owed answers heard nothing, and it has sent
    // nothing since: what it owes is not waited for.
    bool board_silent() const { return m_silent; }
    int result() const { return m_result; }
    quint16 max_payload() const { return m_max_payload; }
    quint16 timeout() const { return m_timeout; }
    SQvUsbHidRxParam *rx_param() { return &m_rx_param; }

public slots:
    // send_and_receive reporting by sig_comm_changed (word-mode byte kept).
    void send_data(SQvUsbHidTxParam *p_tx_param);
    // Waits 50 ms, then detect_plug(true, mode_change).
    bool log_in(bool mode_change = false);
    // detect_plug(false, false).
    bool log_out();
    // Plugged: searches a board when none is open; with one open, answers
    // again with the mode-change flag when it still answers; one that no
    // longer answers is closed (its loss reported, without the flag) and a
    // board searched. Not plugged: reports the loss of an open board that
    // no longer answers.
    void detect_plug(bool plugged, bool mode_change = false);

signals:
    void sig_comm_changed(SQvUsbHidRxParam *p_rx_param);

private:
    // Where a whole answer that came while answers are owed belongs.
    enum class EOwedPlace { Incomplete, Owed, Own, Nobody };
    // Lists the devices and opens the first recognised one; the entry of
    // the opened board, or kind 3.
    SQvUsbBridgeEntry find_device();
    // Writes the frame in reports; false when a write fails.
    bool write_frame(const SQvUsbHidTxParam *p_tx_param);
    // Reads the answer's reports, the first within first_timeout_ms; sets
    // m_result (4, 5) unless the board is lost.
    bool receive(int first_timeout_ms);
    // Writes the frame and reads its answer (steps shared by
    // send_and_receive and send_data); false when the write failed.
    bool exchange_frame(SQvUsbHidTxParam *p_tx_param);
    // Before a frame goes out: waits for the answers owed (see
    // send_and_receive) and drops them; own_timeout_ms is the exchange's.
    void settle_owed_answers(int own_timeout_ms);
    // After the frame went out: drops the answers owed as they come, until
    // the exchange's deadline. Owed when none is owed any more, Own when
    // the exchange's own answer came among them (in m_rx_param), Nobody
    // when the deadline passed first.
    EOwedPlace drop_owed_answers_before_own();
    // One report of the oldest owed answer, in order: Incomplete until the
    // answer is whole; then Owed when it ended the record of an owed answer
    // (see set_reply_judge), Own when it is the answer of the exchange in
    // hand (own_sent: its frame went out; the answer is then in
    // m_rx_param), Nobody when it was dropped as nobody's.
    EOwedPlace take_owed_report(const quint8 *report, bool own_sent);
    // The whole answer held (m_owed_frame) placed as take_owed_report says.
    EOwedPlace place_owed_answer(bool own_sent);
    // A wait for owed answers ended on its bound with answers owed: the
    // probe when the board has sent anything since the oldest owed request
    // went out, else the board is silent.
    void owed_answers_not_come(int own_timeout_ms);
    // Asks the probe, and again while the newest probe's answer is in
    // doubt with requests' answers owed before it (within
    // k_probes_per_exchange of the exchange's time-outs). While that doubt
    // stays, requests are not sent and fail.
    void probe_board(int timeout_ms);
    // Sends the probe (when there is one) and drops the answers owed as
    // they come, up to the probe's answer (which ends every record) or the
    // end of its time-out (then it is owed). False when none went out or
    // the board is going.
    bool ask_probe(int timeout_ms);
    // Drops the answers owed as they come, in order, until none is owed,
    // the bound has passed, the board keeps sending reports that end no
    // answer, or (probe_request not 0) that probe's answer may have come;
    // false when the board is going (nothing it owed is owed any more).
    bool drop_owed_answers_until(const QDeadlineTimer &bound, quint64 probe_request = 0);
    // The probe of that request number is no longer owed, or in doubt.
    bool probe_answer_may_have_come(quint64 probe_request) const;
    // Records a request whose answer the link owes, after the others.
    void add_owed(quint64 request, quint16 timeout, const QDeadlineTimer &deadline, QvReplyJudge judge,
                  quint32 question, bool probe_like);
    // The question of fixed information the exchange in hand asks (0: none).
    quint32 exchange_question() const { return m_question_teller ? m_question_teller() : 0; }
    // The whole answer held, which the judges placed on an owed asking of
    // the question asked, in front of the records from after on, is an
    // answer to the question of fixed information the exchange in hand asks
    // (see set_question_teller).
    bool answers_exchange_question(quint32 asked, size_t after,
                                   const std::function<bool(const QvReplyJudge &)> &takes) const;
    // The exchange in hand takes the first held bytes of the whole answer
    // held, an answer to its own question, and its own answer is owed in
    // its place: Own.
    EOwedPlace serve_exchange(int held);
    // The oldest owed answer came or is lost: its record ends.
    void end_oldest_owed();
    // Out of step: drops every report until none has come for the
    // exchange's time-out (then the next report starts a frame). False
    // while still out of step.
    bool regain_step();
    // An owed probe's answer may still come in its wait or has not been
    // heard past (the board sent nothing since the probe went out): a
    // second probe's answer could be taken for it. (It ends with its
    // answer, or as lost with the first later answer that cannot be its
    // own.) One in doubt does not hold the next: an answer goes to the
    // oldest owed asking that takes it.
    bool probe_awaited() const;
    // The newest owed answer is a probe's in doubt, and answers of
    // requests are owed before it.
    bool newest_probe_in_doubt() const;
    // The whole answer held, placed on an older record, may have been the
    // answer of each owed probe from after on that takes it: those are in
    // doubt.
    void doubt_later_probes(size_t after, const std::function<bool(const QvReplyJudge &)> &takes);
    // The answer of an asking of this question of fixed information is
    // owed (never for 0).
    bool question_owed(quint32 question) const;
    // The request number of the oldest owed answer.
    quint64 oldest_owed_request() const;
    // Drops the reports that follow a dropped answer's first one.
    void drop_answer_rest();
    // The last exchange's answer may still come: it becomes the newest owed
    // answer; with rest_of_answer only the rest of the answer held.
    void owe_answer(bool rest_of_answer);
    // The board sent a report: recorded with the requests sent so far.
    void heard_board();
    // Reads one report into the answer's next 64 bytes; false when none came.
    bool read_report(int timeout_ms);
    // Reads and drops the input reports waiting now, without waiting.
    void drop_waiting_reports();
    // The open board answers its manufacturer string.
    bool device_answers();
    void close_device();
    void report(bool ok, bool plug);
    void report_found();
    // The open board is closed and reported lost.
    void report_lost();
    // A refused record: code 6, failed answer (not emitted).
    void refuse_record(SQvUsbHidTxParam *p_tx_param);
    QString result_text() const { return usb_result_map.value(m_result); }

    SQvHidHandle *m_handle = nullptr;
    CQvHidDeviceInterface *m_devices = nullptr;  // the interface m_handle came from
    CQvGlobalFunction *m_global;
    qint32 m_result = 1;
    SQvUsbHidRxParam m_rx_param;
    quint16 m_timeout = 0;
    // The end of the last exchange's time-out, from the end of its frame.
    QDeadlineTimer m_deadline;
    // What the link records of each request whose answer it owes.
    struct SOwedAnswer
    {
        quint64 request = 0;      // the request's number (m_requests_sent when it went out)
        quint16 timeout = 0;      // its exchange's time-out
        QDeadlineTimer deadline;  // and that time-out's end
        QvReplyMeter meter;       // the frame format of its answer (empty: none known)
        QvReplyJudge judge;       // what its answer may be (empty: anything)
        quint32 question = 0;     // the question of fixed information it asks (0: none)
        bool probe = false;       // the link's probe
        bool probe_like = false;  // a probe's judge may take its answer
        bool passed = false;      // probe-like, and past its wait when the probe went out
        // A probe whose answer may have come: an answer it takes was placed
        // on an older record after it went out.
        bool in_doubt = false;
    };
    // The end of the wait the record's answer would have had.
    static QDeadlineTimer wait_bound(const SOwedAnswer &owed);
    // The latest end of the waits of the owed answers, recorded or let go,
    // that a probe's answer could be taken for and that no probe passed
    // (an expired timer when there are none).
    QDeadlineTimer probe_like_bound() const;
    // Frames written since the link was made, counted when each went out.
    quint64 m_requests_sent = 0;
    // The board sent a report after request number m_heard_after went out
    // (0: after none): it is alive, nothing more.
    quint64 m_heard_after = 0;
    // The request of the last exchange.
    quint64 m_exchange_request = 0;
    // Answers owed, oldest first; each ends when its answer came whole,
    // when a later request's own answer came, or when the board is gone.
    std::deque<SOwedAnswer> m_owed;
    // Answers owed in front of m_owed's first whose records were let go
    // when the list was full: they are measured and numbered as that first.
    int m_owed_unrecorded = 0;
    // One of them may be taken for a probe's answer, until the end of the
    // latest wait such an answer would have had (m_unrecorded_probe_like_bound).
    bool m_unrecorded_probe_like = false;
    QDeadlineTimer m_unrecorded_probe_like_bound;
    // How many of them were probe-like and past their wait when a probe
    // went out (at most m_owed_unrecorded): their answers may still come,
    // and a probe's answer placed past them may be one of theirs.
    int m_unrecorded_passed = 0;
    // A probe's answer was placed past owed answers it could be (past their
    // wait): it may have been one of theirs, and as many answers as it was
    // placed past, theirs or the probe's own, may still come in front of
    // every record. An answer the probe's judge takes (m_late_judge) then
    // ends no record while any is left; an answer that ends a record, and
    // that judge refuses, ends them all (the board answers in order).
    int m_late_answers = 0;
    QvReplyJudge m_late_judge;
    quint32 m_late_question = 0;  // the question the probe asked
    // A frame was dropped that no request took, or held to the longest a
    // frame can be without a length to trust: where the next frame starts
    // is not known until the board has been quiet for a read time-out.
    bool m_out_of_step = false;
    // What came of the oldest owed answer: its first m_owed_held bytes
    // (whole reports).
    quint8 m_owed_frame[QV_USB_FRAME_BYTES] = {};
    int m_owed_held = 0;
    // A wait for owed answers ended with answers owed, and the board has
    // sent nothing since the oldest of their requests went out: it is
    // silent, not slow.
    bool m_silent = false;
    QvReplyMeter m_reply_meter;
    QvReplyJudgeMaker m_reply_judge_maker;
    QvUsbProbeMaker m_probe_maker;
    QvUsbQuestionTeller m_question_teller;
    quint16 m_max_payload;
    quint16 m_next_timeout;
    quint8 m_report[QV_USB_REPORT_BYTES] = {};
    const quint16 m_initial_max_payload;
    const quint16 m_initial_next_timeout;
};

#endif
