/*
 * Sets up and takes down the simulated board with the framing and its helpers, and hands out USB
 * links to it. set_up_bridge comes first, since links and requests use the objects it creates;
 * launcher_link then stocks the board with the values that the named reads find.
 */
#include "support/comm/bridge_rig.h"

#include <QStringList>
#include <QtTest>

#include "support/comm/bridge_requests.h"
#include "support/test_paths.h"

bool CQvBridgeRig::set_up_bridge()
{
    log = std::make_unique<CQvLogRecorder>();
    global_codec = std::make_unique<CQvGlobalCodec>();
    library = std::make_unique<CQvProtocolLibrary>();
    boot_codec = std::make_unique<CQvBootCodec>();
    framing = std::make_unique<CQvBridgeFraming>(log->global(), global_codec.get(), library.get(), boot_codec.get());
    board = std::make_unique<CQvSimBridgeBoard>();
    board->install();
    return library->set_library_path(qv_test_frames_library());
}

void CQvBridgeRig::tear_down_bridge()
{
    // The framing goes first because it was built on raw pointers to the library and the log.
    framing.reset();
    library.reset();
    board.reset();
    log.reset();
}

std::unique_ptr<CQvUsbComm> CQvBridgeRig::launcher_link(quint16 release)
{
    qv_stock_bridge_board(board.get());
    // The ids are set before detect_plug runs, so that detection meets the board with this
    // release.
    board->set_application_ids(0x5D17, release == 0x2001 ? 0x1002 : 0x1001, release);
    auto usb = std::make_unique<CQvUsbComm>(nullptr, log->global(), 64, 1);
    usb->detect_plug(true);
    return usb;
}

QString CQvBridgeRig::outcome(CQvUsbComm *usb, quint8 ui, const QString &name, quint16 timeout)
{
    return qv_bridge_outcome(framing.get(), usb, ui, name, timeout);
}

bool CQvBridgeRig::back_in_step(CQvUsbComm *usb, quint8 ui)
{
    QStringList outcomes;
    const bool in_step = qv_bridge_back_in_step(framing.get(), usb, board.get(), ui, &outcomes);
    if (!in_step)
        qWarning("%s", qPrintable(outcomes.join("; ")));
    return in_step;
}

// Each read gets 10 ms and must fail. The link must owe no answers beforehand, because the final
// count is compared with lost alone. With lost at 3 and first empty, the reads go to 0x40, 0x41,
// 0x40.
bool CQvBridgeRig::lose_read_answers(CQvUsbComm *usb, quint8 ui, int lost, const QString &first)
{
    board->drop_answers(lost);
    for (int i = 0; i < lost; ++i) {
        const QString name = i == 0 && !first.isEmpty() ? first : i % 2 == 0 ? "read 34/40" : "read 34/41";
        if (outcome(usb, ui, name, 10) != QStringLiteral("failed"))
            return false;
    }
    return usb->owed_answers() == lost;
}

void CQvBridgeRig::add_both_formats()
{
    QTest::addColumn<quint16>("release");
    QTest::newRow("built-in") << quint16(0x1000);
    QTest::newRow("library") << quint16(0x2001);
}
