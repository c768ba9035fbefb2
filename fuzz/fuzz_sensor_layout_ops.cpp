// Drives the sensor layout editor with a sequence of operations taken from
// the input: add a card of a type, delete card k, set a count box of a
// card, toggle a check box, pick pin p on a row. The page's channel count
// (1 to 16) is the first byte. The editor reads no file; what must hold
// after every operation is its own bookkeeping: slider cards in slots 0, 1,
// ... in card order, the in-ear detector in the last slot, taken channels
// one run from channel 0, and every emitted field map complete.
#include "sensor/sensor_delete_btn.h"
#include "sensor/sensor_graphic_module.h"
#include "widgets/dialog_seam.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QSpinBox>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Positions matter: the page gets the whole array, while check_map() reads entries 0 to 4 as they
// stand and fills %0 in 5 to 11 and 13 to 15 with the channel. Entry 12 takes two numbers, and
// check_map() spells its keys out by hand, so a change to it has to be made there too.
const std::array<QString, 16> k_templates = {
    QStringLiteral("IE0"),     QStringLiteral("IE1"),    QStringLiteral("IE2"),    QStringLiteral("IE3"),
    QStringLiteral("IE4"),     QStringLiteral("S%0_5"),  QStringLiteral("S%0_6"),  QStringLiteral("S%0_7"),
    QStringLiteral("S%0_8"),   QStringLiteral("S%0_9"),  QStringLiteral("S%0_10"), QStringLiteral("S%0_11"),
    QStringLiteral("P%0_C%1"), QStringLiteral("C%0_13"), QStringLiteral("C%0_14"), QStringLiteral("C%0_15")};

// abort() ends the process with a signal, which libFuzzer reports as a crash, keeping the input.
[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "sensor layout invariant broken: %s\n", what);
    std::abort();
}

// A function, not an assert: its arguments are evaluated in every build, and check_page() relies
// on that when it counts channels inside a call.
void check(bool condition, const char *what)
{
    if (!condition)
        fail(what);
}

// Builds the full key set for n channels and compares: 5 fixed keys, 10 per channel and one per
// pair of pin and channel. For n = 2 that is 5 + 20 + 4 = 29 keys.
void check_map(const QMap<QString, quint32> &map, int n)
{
    QSet<QString> expected;
    for (int k = 0; k < 5; ++k)
        expected.insert(k_templates[k]);
    for (int i = 0; i < n; ++i) {
        for (int k = 5; k <= 11; ++k)
            expected.insert(QString(k_templates[k]).replace(QStringLiteral("%0"), QString::number(i)));
        for (int k = 13; k <= 15; ++k)
            expected.insert(QString(k_templates[k]).replace(QStringLiteral("%0"), QString::number(i)));
        for (int pin = 0; pin < n; ++pin)
            expected.insert(QStringLiteral("P%1_C%2").arg(pin).arg(i));
    }
    check(map.size() == expected.size(), "field map has missing or extra keys");
    // Map keys are unique, so with equal sizes, finding every key among the expected ones proves
    // that none is missing either.
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        check(expected.contains(it.key()), "field map has an unexpected key");
}

// Recounts sliders and channels from the cards alone, in card order, then holds the page's slot
// and channel lists against those counts.
void check_page(const CQvSensorGraphicModule &page, int n)
{
    const QList<SQvSensorWidgetEntry> &entries = page.entries();
    check(entries.size() == page.settings().size(), "entries and settings differ in length");
    check(page.slot_list().size() == n + 1, "slot list length");
    check(page.channel_list().size() == n, "channel list length");
    int sliders = 0;
    int channel = 0;
    bool in_ear = false;
    for (const SQvSensorWidgetEntry &entry : entries) {
        const bool is_in_ear = entry.type_label->text() == QLatin1String("In Ear Detect");
        check(!(is_in_ear && in_ear), "two in-ear detectors");
        in_ear = in_ear || is_in_ear;
        // The in-ear card takes no slider number. With n = 4, the cards slider, in-ear, slider are
        // titled SLD0, SLD4, SLD1.
        const int slot = is_in_ear ? n : sliders++;
        check(entry.title_label->text() == QStringLiteral("SLD%1:").arg(slot), "card title");
        check(entry.channel_edits->size() == entry.cs_combos->size(), "edits and combos differ in number");
        check(!entry.channel_edits->isEmpty(), "card without channels");
        // The count runs on from card to card: after a card with three channels the next one
        // starts at CH3.
        for (QLineEdit *edit : *entry.channel_edits)
            check(edit->text() == QStringLiteral("CH%1").arg(channel++), "channel numbering");
        for (QComboBox *combo : *entry.cs_combos)
            check(combo->count() == n, "combo items");
    }
    // Every card has at least one channel, so this bound also keeps the number of sliders within
    // the n slider slots.
    check(channel <= n, "more channels taken than the chip has");
    for (int i = 0; i < n; ++i) {
        const bool taken = i < channel;
        // 255 marks a free channel.
        check((page.channel_list().at(i) != 255) == taken, "taken channels not one run from 0");
        check((page.slot_list().at(i) == 1) == (i < sliders), "slider slots not one run from 0");
    }
    check(page.slot_list().at(n) == (in_ear ? 1 : 0), "in-ear slot");

    QList<SQvSensorWidgetCfg> cfgs;
    check(page.get_widget_cfgs(&cfgs) == !entries.isEmpty(), "widget configurations result");
    check(cfgs.size() == entries.size(), "widget configurations count");
    for (int i = 0; i < cfgs.size(); ++i)
        check(cfgs.at(i).x_cs.size() + cfgs.at(i).y_cs.size() == entries.at(i).channel_edits->size(),
              "widget configuration pins");
}

QWidget *card_of(const CQvSensorGraphicModule &page, int index)
{
    return page.entries().at(index).title_label->parentWidget();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Must come before the QApplication, which picks its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static because QApplication keeps a reference to argc and uses argv for as long as it lives.
    static int argc = 1;
    static char name[] = "fuzz_sensor_layout_ops";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv);
    // No user is there to answer, so each request to the seam gets Ok.
    CQvDialogSeam::set_handler([](const CQvDialogSeam::SRequest &) { return QVariant(int(QMessageBox::Ok)); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 256)
        return 0;
    const int n = 1 + data[0] % 16;
    size_t pos = 1;
    // Past the end of the input it yields 0, so an operation cut short still runs, with zeros as
    // its remaining choices.
    const auto next = [&]() -> int { return pos < size ? data[pos++] : 0; };

    auto *page = new CQvSensorGraphicModule(nullptr, quint8(n), k_templates);
    // Without a receiver object the lambda runs directly inside the emit, so a bad map aborts in
    // the middle of the operation that sent it.
    QObject::connect(page, &CQvSensorGraphicModule::m_sig_update_fld,
                     [n](const QMap<QString, quint32> &map) { check_map(map, n); });
    while (pos < size) {
        const int op = next() % 5;
        const int cards = page->entries().size();
        if (op == 0) {
            switch (next() % 5) {
            case 0: page->on_linear_sld_btn_clicked(); break;
            case 1: page->on_twodim_sld_btn_clicked(); break;
            case 2: page->on_ring_sld_btn_clicked(); break;
            case 3: page->on_button_btn_clicked(); break;
            default: page->on_in_ear_btn_clicked(); break;
            }
        } else if (cards == 0) {
            // The other operations need a card, and a remainder by zero cards would be undefined;
            // one byte is dropped instead.
            next();
            continue;
        } else if (op == 1) {
            card_of(*page, next() % cards)->findChild<CQvSensorDeleteBtn *>()->click();
        } else if (op == 2) {
            const SQvSensorWidgetSetting &setting = page->settings().at(next() % cards);
            QSpinBox *boxes[] = {setting.spin1, setting.spin2, setting.spin3, setting.spin4, setting.spin5};
            QSpinBox *box = boxes[next() % 5];
            // From 0 to n + 2, so counts beyond the channels are tried too; the spin box clamps to
            // its own range.
            const int value = next() % (n + 3);
            if (box)
                box->setValue(value);
        } else if (op == 3) {
            QCheckBox *box = page->settings().at(next() % cards).check_box;
            if (box)
                box->toggle();
        } else {
            // The remainder below needs a non-empty list: check_page() has found, after the
            // previous operation, as many combos as channel edits and at least one.
            const QList<QComboBox *> &combos = *page->entries().at(next() % cards).cs_combos;
            QComboBox *combo = combos.at(next() % combos.size());
            // From -1, which clears the selection, to n - 1: with n = 4, byte 0 gives -1 and byte
            // 4 gives 3.
            combo->setCurrentIndex(next() % (n + 1) - 1);
        }
        // No event loop runs here, so objects given to deleteLater() go only with this call; it
        // comes before the check so that the page is examined without them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        check_page(*page, n);
        if (op == 4 && page->entries().size() > 0)
            page->check_cs_conflict();
    }
    // The page has no parent, so nothing else frees it.
    delete page;
    // Keeps pending deletions from piling up across inputs, which share one process.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
