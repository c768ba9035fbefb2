/*
 * Turns short request names into packed frames and sends them over the USB link. qv_bridge_request
 * parses a name, fills the parameter struct for its kind and passes the result of the matching
 * pack call straight to exchange; qv_bridge_outcome puts the answer into text, and
 * qv_bridge_back_in_step compares such texts with what the board holds. The addresses in the names
 * have known contents once qv_stock_bridge_board has filled the board.
 */
#include "support/comm/bridge_requests.h"

#include <QByteArray>

#include "comm/bridge_framing.h"
#include "comm/usb_comm.h"
#include "support/comm/sim_bridge_board.h"

namespace {

// Describes the request to exchange. The kinds used here are 0 for a register read, 1 for a
// register write, 2 for SoC, 3 for boot and 4 for global; only register requests give data_bytes.
SQvBridgeAdapterState state_of(quint8 ui_protocol, quint8 kind, quint8 data_bytes = 0)
{
    SQvBridgeAdapterState state;
    state.ui_protocol = ui_protocol;
    state.operate_kind = kind;
    state.data_bytes = data_bytes;
    return state;
}

}  // namespace

bool qv_bridge_request(CQvBridgeFraming *framing, CQvUsbComm *usb, quint8 ui, const QString &name, quint16 timeout,
                       SQvCommRxParam *answer)
{
    // "read 34/10*4" splits into kind read, first 0x34, second 0x10 and count 4. Addresses are
    // hexadecimal, the count is decimal; an absent address becomes 0, an absent count 1.
    const QString kind = name.section(' ', 0, 0);
    const QString target = name.section(' ', 1);
    const quint32 first = target.section('/', 0, 0).toUInt(nullptr, 16);
    const quint32 second = target.section('/', 1).section('*', 0, 0).toUInt(nullptr, 16);
    const QString count = target.section('*', 1);
    // A word still at 0xDEAD afterwards was not filled in by this request, so leftovers from an
    // earlier answer can't pass for new data.
    for (quint32 &word : answer->data)
        word = 0xDEAD;
    answer->len = 0;
    if (kind == "read" || kind == "write") {
        SQvRegAdapterParam param;
        param.ui_protocol = ui;
        param.dev_addr = static_cast<quint16>(first);
        param.timeout = timeout;
        SQvRegBaseParam reg;
        reg.kind = kind == "write" ? 1 : 0;
        reg.addr_bytes = 2;
        reg.data_bytes = 2;
        reg.count = count.isEmpty() ? 1 : count.toUInt();
        reg.address = second;
        if (reg.kind == 1)
            reg.data = QList<quint32>{0x5A5A};
        return framing->exchange(usb, framing->pack_register_request(reg, param, answer), state_of(ui, reg.kind, 2),
                                 answer);
    }
    if (kind == "soc") {
        SQvSocBaseParam soc;
        soc.address = first;
        soc.count = 2;
        return framing->exchange(usb, framing->pack_soc_command(soc, qv_bridge_soc_param(timeout), ui, answer),
                                 state_of(ui, 2), answer);
    }
    if (kind == "global") {
        SQvGlobalAdapterParam param;
        param.ui_protocol = ui;
        param.module = static_cast<quint16>(first);
        param.event = static_cast<quint16>(second);
        param.timeout = timeout;
        return framing->exchange(usb, framing->pack_global_command(QList<quint32>(), param, answer), state_of(ui, 4),
                                 answer);
    }
    // Any other kind ends up here, not just boot. The frame format is fixed at 1, so ui has no
    // effect.
    SQvBootAdapterParam param;
    param.ui_protocol = 1;
    param.timeout = timeout;
    SQvBootBaseParam boot;
    boot.command = static_cast<quint16>(first);
    boot.address = second;
    boot.word = first == 0xE4 ? 1 : 0;
    return framing->exchange(usb, framing->pack_boot_command(boot, param, answer), state_of(1, 3), answer);
}

QString qv_bridge_outcome(CQvBridgeFraming *framing, CQvUsbComm *usb, quint8 ui, const QString &name, quint16 timeout,
                          QString *message)
{
    SQvCommRxParam answer;
    const bool ok = qv_bridge_request(framing, usb, ui, name, timeout, &answer);
    // Copied before the result is looked at, so the caller gets the message on success as well.
    if (message != nullptr)
        *message = answer.message;
    if (!ok)
        return QStringLiteral("failed");
    QString outcome = QStringLiteral("ok");
    for (int i = 0; i < answer.len; ++i)
        outcome += QStringLiteral(" %1").arg(answer.data[i], 0, 16);
    return outcome;
}

bool qv_bridge_back_in_step(CQvBridgeFraming *framing, CQvUsbComm *usb, CQvSimBridgeBoard *board, quint8 ui,
                            QStringList *outcomes)
{
    // The two registers must hold different values, as 0x1111 and 0x2222 do, so that a late answer
    // to the previous read shows up as a wrong value. A failed read only restarts the run: one
    // failure and then three good reads give true after four.
    int own_in_a_row = 0;
    for (int i = 0; i < 10 && own_in_a_row < 3; ++i) {
        const quint32 address = 0x40 + quint32(i % 2);
        QString message;
        const QString outcome =
            qv_bridge_outcome(framing, usb, ui, QStringLiteral("read 34/%1").arg(address, 0, 16), 300, &message);
        const bool ok = outcome != QStringLiteral("failed");
        *outcomes << (ok ? outcome : message);
        // The board's present value is formatted like the outcome, in hexadecimal without leading
        // zeros, so the texts compare directly.
        if (ok && outcome != QStringLiteral("ok %1").arg(board->register_value(0x34, address), 0, 16))
            return false;
        own_in_a_row = ok ? own_in_a_row + 1 : 0;
    }
    return own_in_a_row == 3;
}

SQvSocAdapterParam qv_bridge_soc_param(quint16 timeout)
{
    SQvSocAdapterParam param;
    param.word = 1;
    param.module = 2;
    param.event = 0x11;
    param.dev_addr = 0x34;
    param.timeout = timeout;
    return param;
}

void qv_stock_bridge_board(CQvSimBridgeBoard *board)
{
    board->set_register_value(0x34, 0x40, 0x1111);
    board->set_register_value(0x34, 0x41, 0x2222);
    board->set_register_value(0x36, 0x40, 0x2222);
    // The offsets keep the two blocks apart: register 0x03 holds 0x103, register 0x13 holds 0x113.
    for (quint32 i = 0; i < 4; ++i) {
        board->set_register_value(0x34, i, 0x100 + i);
        board->set_register_value(0x34, 0x10 + i, 0x110 + i);
    }
    board->set_soc_word(0x20000000, 0xA0);
    board->set_soc_word(0x20000004, 0xA1);
    board->set_soc_word(0x20001000, 0xB0);
    board->set_soc_word(0x20001004, 0xB1);
    board->set_reply(0x20, 0x01, 0x11, QByteArray::fromHex("aabb"));
    board->set_reply(0x20, 0x02, 0x11, QByteArray::fromHex("ccdd"));
}
