/*
 * Checks how a list of chip registers becomes the read and write steps of a request: which
 * registers are left out, where a run is cut into bursts, and which address, widths and data a
 * step carries. CRegisterSet turns a short text into register objects, build_steps() makes steps
 * from them, and describe() turns the steps back into text, so that a table row shows input and
 * outcome side by side. Steps hold pointers to the registers they were built from, so a
 * CRegisterSet has to live as long as its steps are looked at.
 */
#include "registers/chip_register.h"
#include "registers/reg_request_builder.h"

#include <QObject>
#include <QStringList>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// Registers from a compact text: "base+addr:flags=value", base, flags and
// value optional, numbers in hexadecimal; flags nc (not continuable),
// nr (not readable), nw (not writable).
class CRegisterSet
{
public:
    // Takes a token apart from its right end. For "80+10:nr=2" the value 2 is cut off first, then
    // the flag nr, then the base 0x80, and 10 is left as the address. The value has to go before
    // the flags: cut at the colon first, the flag would read "nr=2" and the value would be lost.
    explicit CRegisterSet(const QString &text)
    {
        for (const QString &token : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            QString rest = token;
            quint32 value = 0;
            if (rest.contains(QLatin1Char('='))) {
                value = rest.section(QLatin1Char('='), 1).toUInt(nullptr, 16);
                rest = rest.section(QLatin1Char('='), 0, 0);
            }
            QStringList flags;
            if (rest.contains(QLatin1Char(':'))) {
                flags = rest.section(QLatin1Char(':'), 1).split(QLatin1Char(','));
                rest = rest.section(QLatin1Char(':'), 0, 0);
            }
            quint32 base = 0;
            if (rest.contains(QLatin1Char('+'))) {
                base = rest.section(QLatin1Char('+'), 0, 0).toUInt(nullptr, 16);
                rest = rest.section(QLatin1Char('+'), 1);
            }
            auto reg = std::make_unique<CQvChipRegister>(nullptr, nullptr, false, QString(), QString());
            reg->set_base_addr(base);
            reg->set_addr(rest.toUInt(nullptr, 16));
            reg->set_value(value, false);
            reg->set_continuable(!flags.contains(QStringLiteral("nc")));
            reg->set_readable(!flags.contains(QStringLiteral("nr")));
            reg->set_writable(!flags.contains(QStringLiteral("nw")));
            // The pointer is listed before std::move empties reg; the other way round a null
            // pointer would be listed. The register itself stays where it is on the heap, so the
            // pointer remains valid while the vector grows.
            list.append(reg.get());
            owned.push_back(std::move(reg));
        }
    }

    // count consecutive registers from address 0.
    explicit CRegisterSet(int count)
    {
        for (int i = 0; i < count; ++i) {
            auto reg = std::make_unique<CQvChipRegister>(nullptr, nullptr, false, QString(), QString());
            reg->set_addr(quint32(i));
            list.append(reg.get());
            owned.push_back(std::move(reg));
        }
    }

    // Address and data widths in bits of every register.
    void set_bits(int addr_bits, int data_bits)
    {
        // Changes the registers already in the set, so it has to be called before build_steps(),
        // which reads the widths from them.
        for (CQvChipRegister *reg : list) {
            reg->set_addr_bits(quint8(addr_bits));
            reg->set_data_bits(quint8(data_bits));
        }
    }

    // The registers in the order of the text, in the form build_steps() takes. The pointers do not
    // own anything and are valid as long as the set exists.
    QList<CQvChipRegister *> list;

private:
    std::vector<std::unique_ptr<CQvChipRegister>> owned;
};

// Steps as "R10x3" (read 3 from 0x10) or "W10x2[5,6]" (write with data).
QString describe(const QList<SQvCommStep> &steps)
{
    // Addresses and data words are in hexadecimal but the count is in decimal. A step of another
    // kind than a register read is shown as W, and a step without data has no brackets.
    QStringList parts;
    for (const SQvCommStep &step : steps) {
        QString text = QString(step.kind == QV_STEP_READ_REGS ? QStringLiteral("R") : QStringLiteral("W"))
                       + QString::number(step.address, 16).toUpper() + QLatin1Char('x') + QString::number(step.count);
        if (!step.data.isEmpty()) {
            QStringList words;
            for (quint32 word : step.data) {
                words << QString::number(word, 16).toUpper();
            }
            text += QLatin1Char('[') + words.join(QLatin1Char(',')) + QLatin1Char(']');
        }
        parts << text;
    }
    return parts.join(QLatin1Char(' '));
}

// Fixed blocks of the tables, by letter: A, B and C name no registers and
// carry no data; D carries the data word 0x55.
SQvRegBlock fixed_block(QChar letter)
{
    // The address comes from the letter: A gives 0xA << 4 = 0xA0 and D gives 0xD0. This keeps the
    // blocks apart from the registers of the tables, which lie at 0x10 and 0x12.
    SQvRegBlock block;
    block.reg_count = 1;
    block.start_addr = quint32(letter.unicode() - 'A' + 0xA) << 4;
    if (letter == QLatin1Char('D')) {
        block.data = {0x55};
    }
    return block;
}

}  // namespace

class CQvRegRequestBuilderTest : public QObject
{
    Q_OBJECT

private slots:
    // A burst takes registers as long as the overhead and their data bytes together stay within
    // max_burst: in the first row 10 + 3 is within 42, so one step is enough. Addresses are in
    // hexadecimal in the registers, skip and steps columns.
    void builds_steps_data()
    {
        QTest::addColumn<QString>("registers");
        QTest::addColumn<bool>("read");
        QTest::addColumn<int>("overhead");
        QTest::addColumn<int>("max_burst");
        QTest::addColumn<int>("addr_step");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("skip");
        QTest::addColumn<QString>("steps");

        QTest::newRow("consecutive run") << "10 11 12" << true << 10 << 42 << 1 << ""
                                         << ""
                                         << "R10x3";
        // A register marked nc neither joins the step before it nor lets the next register into
        // its own, so three neighbouring addresses make three steps.
        QTest::newRow("not continuable stands alone") << "10 11:nc 12" << true << 10 << 42 << 1 << ""
                                                      << ""
                                                      << "R10x1 R11x1 R12x1";
        QTest::newRow("not continuable first") << "10:nc 11 12" << true << 10 << 42 << 1 << ""
                                               << ""
                                               << "R10x1 R11x2";
        QTest::newRow("gap") << "10 12" << true << 10 << 42 << 1 << ""
                             << ""
                             << "R10x1 R12x1";
        // Neighbours are addr_step apart. With 2 the addresses 10, 12 and 14 form one run, while
        // the row above, with 1, has a gap between 10 and 12.
        QTest::newRow("address step 2") << "10 12 14" << true << 10 << 42 << 2 << ""
                                        << ""
                                        << "R10x3";
        // The overhead leaves 12 - 10 = 2 bytes for data, so five registers of one byte go out as
        // 2, 2 and 1.
        QTest::newRow("burst of 12") << "10 11 12 13 14" << true << 10 << 12 << 1 << ""
                                     << ""
                                     << "R10x2 R12x2 R14x1";
        // Not even one register fits, as 10 + 1 is more than 5. They still get a step each and are
        // not dropped.
        QTest::newRow("burst below overhead and data") << "10 11 12" << true << 10 << 5 << 1 << ""
                                                       << ""
                                                       << "R10x1 R11x1 R12x1";
        // The sum counts modulo 256: 255 + 6 = 261 becomes 5, which is within 42, so the run stays
        // whole. Without the wrap 255 alone would be over the limit and six steps of one register
        // would come out.
        QTest::newRow("overhead wraps at 256") << "0 1 2 3 4 5" << true << 255 << 42 << 1 << ""
                                               << ""
                                               << "R0x6";
        // A read drops the nr register, and the hole it leaves is a gap like any other, so 10 and
        // 12 cannot share a step. The same flag has no effect on the write in the next row, where
        // nw is what counts.
        QTest::newRow("unreadable splits a read") << "10 11:nr 12" << true << 10 << 42 << 1 << ""
                                                  << ""
                                                  << "R10x1 R12x1";
        QTest::newRow("unreadable is written") << "10=1 11:nr=2 12=3" << false << 10 << 42 << 1 << ""
                                               << ""
                                               << "W10x3[1,2,3]";
        QTest::newRow("unwritable splits a write") << "10=1 11:nw=2 12=3" << false << 10 << 42 << 1 << ""
                                                   << ""
                                                   << "W10x1[1] W12x1[3]";
        // The filter is matched against the address without its base. 80+10 passes because of its
        // 0x10, though it goes out as 0x90, while F and 20 do not start with 0x1. Registers 11 and
        // 1F both pass but are not neighbours, hence the separate step.
        QTest::newRow("filter ignores the base") << "F 10 11 1F 20 80+10 80+11" << true << 10 << 42 << 1 << "^0x1"
                                                 << ""
                                                 << "R10x2 R1Fx1 R90x2";
        // The text that is matched has capital digits, 0x1A, so a filter in small letters finds
        // nothing.
        QTest::newRow("filter is case-sensitive") << "1A 1B" << true << 10 << 42 << 1 << "0x1a"
                                                  << ""
                                                  << "";
        // A lone "(" is no valid regular expression. The result is then empty and not unfiltered,
        // so a mistyped filter cannot cause a write to the whole list.
        QTest::newRow("invalid filter lets nothing through") << "10 11" << false << 10 << 42 << 1 << "("
                                                             << ""
                                                             << "";
        // The second 11 finds no register left to remove and is ignored.
        QTest::newRow("skip one register twice") << "10 11 12" << true << 10 << 42 << 1 << ""
                                                 << "11 11"
                                                 << "R10x1 R12x1";
        // One entry removes one register, so it takes two entries to remove both registers at
        // address 11.
        QTest::newRow("skip both of two equal addresses") << "10 11 11 12" << true << 10 << 42 << 1 << ""
                                                          << "11 11"
                                                          << "R10x1 R12x1";
        // The entry takes out the first match, the nc one, and leaves 10, 11 and 12 as one run.
        // Had the second match gone instead, the nc register would have split the run into three
        // steps.
        QTest::newRow("skip the first of two equal addresses") << "10 11:nc 11 12" << true << 10 << 42 << 1 << ""
                                                               << "11"
                                                               << "R10x3";
        // Skip entries are bus addresses, base plus address: 80 + 10 = 90 removes the first
        // register. The filter differs in this, as it leaves the base out.
        QTest::newRow("skip a bus address") << "80+10 80+11" << true << 10 << 42 << 1 << ""
                                            << "90"
                                            << "R91x1";
        QTest::newRow("no registers") << "" << true << 10 << 42 << 1 << ""
                                      << ""
                                      << "";
    }

    void builds_steps()
    {
        QFETCH(QString, registers);
        QFETCH(bool, read);
        QFETCH(int, overhead);
        QFETCH(int, max_burst);
        QFETCH(int, addr_step);
        QFETCH(QString, filter);
        QFETCH(QString, skip);
        QFETCH(QString, steps);

        CRegisterSet set(registers);
        QList<quint32> skip_list;
        for (const QString &address : skip.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            skip_list << address.toUInt(nullptr, 16);
        }
        // The two widths of 1 are for fixed blocks, and the null pointers at the end say that
        // there are none here. Numbers are plain int in the table and are narrowed to 16 bits for
        // the call.
        const QList<SQvCommStep> built =
            CQvRegRequestBuilder::build_steps(set.list, 1, 1, quint16(overhead), quint16(max_burst), filter,
                                              quint16(addr_step), read, skip_list, nullptr, nullptr);
        QCOMPARE(describe(built), steps);
        // The text does not show the registers a step refers to, so these are checked apart: as
        // many as the step counts, with the first one's base plus address equal to the step's
        // address.
        for (const SQvCommStep &step : built) {
            QCOMPARE(step.registers.size(), int(step.count));
            QCOMPARE(step.registers.first()->get_base_addr() + step.registers.first()->get_addr(), step.address);
        }
    }

    // Every address on the wire is a register's own: a register whose bus
    // address its width cannot carry gets no step, and a burst ends at the
    // last address of the width, where the chip would go on from 0.
    void addresses_keep_to_the_address_width_data()
    {
        QTest::addColumn<QString>("registers");
        QTest::addColumn<int>("addr_bits");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("steps");

        // FF is the last address of 8 bits, so FE and FF go out together and 100 is dropped. Cut
        // to 8 bits it would have become address 0.
        QTest::newRow("8 bits, a register past the last address") << "FE FF 100" << 8 << true << "RFEx2";
        QTest::newRow("8 bits, its write") << "FE=1 FF=2 100=3" << 8 << false << "WFEx2[1,2]";
        QTest::newRow("8 bits, past it alone") << "100 101" << 8 << true << "";
        QTest::newRow("12 bits") << "FFE FFF 1000" << 12 << true << "RFFEx2";
        QTest::newRow("24 bits") << "FFFFFF 1000000" << 24 << true << "RFFFFFFx1";
        // Base and address have to be judged by their sum: FF00 + FF = FFFF still fits, and FF00 +
        // 100 = 10000 does not, although both parts fit in 16 bits by themselves.
        QTest::newRow("16 bits, the base puts it past") << "FF00+FF FF00+100" << 16 << true << "RFFFFx1";
        // FFFFFF00 + 100 is 2^32, which a 32-bit sum turns into 0. The outcome must not contain a
        // step for address 0, so the check cannot rely on the wrapped sum.
        QTest::newRow("32 bits, base and address past 2^32")
            << "FFFFFF00+FF FFFFFF00+100" << 32 << true << "RFFFFFFFFx1";
        // In 32-bit arithmetic 0 comes right after FFFFFFFF, so a plain "last plus one" test would
        // join them. Here 0 and 1 are registers in their own right: they are kept, but in a new
        // step.
        QTest::newRow("32 bits, a run on from the last address") << "FFFFFFFF 0 1" << 32 << true << "RFFFFFFFFx1 R0x2";
    }

    void addresses_keep_to_the_address_width()
    {
        QFETCH(QString, registers);
        QFETCH(int, addr_bits);
        QFETCH(bool, read);
        QFETCH(QString, steps);
        CRegisterSet set(registers);
        // The call below still gives widths of 1 and 1, even for the 32-bit rows, so the last
        // address must come from the registers' own width.
        set.set_bits(addr_bits, 8);
        QCOMPARE(describe(CQvRegRequestBuilder::build_steps(set.list, 1, 1, 10, 42, QString(), 1, read, {}, nullptr,
                                                            nullptr)),
                 steps);
    }

    // The chip takes every word of a burst from a data register that moves
    // a pointer as that register's: its word ends its burst, and the
    // register after it goes in the next one, for reads and writes alike.
    void a_burst_ends_at_a_data_register_that_moves_a_pointer_data()
    {
        // Address 72 is the pointer-moving register in these rows. A run may lead into it but not
        // go past it: 70 71 72 73 becomes R70x3 and R73x1, and in a write the value of 73 moves to
        // the second step along with its register.
        QTest::addColumn<QString>("registers");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("steps");

        QTest::newRow("read from it") << "72 73 74" << true << "R72x1 R73x2";
        QTest::newRow("read through it") << "70 71 72 73" << true << "R70x3 R73x1";
        QTest::newRow("write through it") << "71=1 72=2 73=3" << false << "W71x2[1,2] W73x1[3]";
        QTest::newRow("it alone") << "72" << true << "R72x1";
    }

    void a_burst_ends_at_a_data_register_that_moves_a_pointer()
    {
        QFETCH(QString, registers);
        QFETCH(bool, read);
        QFETCH(QString, steps);
        CRegisterSet set(registers);
        // Tells build_steps() which registers move a pointer. The argument comes last and can be
        // left out, as the other tests do.
        const auto moves_pointer = [](const CQvChipRegister *reg) { return reg->get_addr() == 0x72; };
        QCOMPARE(describe(CQvRegRequestBuilder::build_steps(set.list, 1, 1, 10, 42, QString(), 1, read, {}, nullptr,
                                                            nullptr, moves_pointer)),
                 steps);
    }

    void steps_carry_the_widths_and_new_step_values()
    {
        // The registers' own widths, not the ones given (those are for
        // fixed blocks that name no registers: low 8 bits).
        CRegisterSet set(QStringLiteral("10 11"));
        set.set_bits(16, 32);
        SQvRegBlock fixed = fixed_block(QLatin1Char('A'));
        const QList<SQvRegBlock *> prefix{&fixed};
        // Both given widths are larger than a byte to show that they are cut: 0x103 becomes 3 and
        // 0x201 becomes 1 in the fixed block's step. The registers' step has 16 / 8 = 2 and 32 / 8
        // = 4 bytes instead.
        const QList<SQvCommStep> steps = CQvRegRequestBuilder::build_steps(set.list, 0x103, 0x201, 10, 800, QString(),
                                                                           1, true, {}, &prefix, nullptr);
        QCOMPARE(steps.size(), 2);
        QCOMPARE(steps.first().addr_bytes, quint8(3));
        QCOMPARE(steps.first().data_bytes, quint8(1));
        const SQvCommStep &step = steps.last();
        QCOMPARE(step.addr_bytes, quint8(2));
        QCOMPARE(step.data_bytes, quint8(4));
        // None of the values from here to the empty expected list is passed to build_steps(), so
        // they are what a step has without being told otherwise. A change to these defaults shows
        // up here.
        QVERIFY(step.word_mode);
        QCOMPARE(step.delay, quint16(0));
        QCOMPARE(step.global_param.ui_protocol, quint16(3));
        QCOMPARE(step.global_param.timeout, quint16(500));
        QVERIFY(step.check_answer == nullptr);
        QVERIFY(step.expected.isEmpty());
        QCOMPARE(step.registers, set.list);
    }

    void filter_text_has_the_address_width()
    {
        // Two address bytes: "0x0012", so "^0x1" matches nothing.
        CRegisterSet set(QStringLiteral("12 13"));
        set.set_bits(16, 8);
        QCOMPARE(describe(CQvRegRequestBuilder::build_steps(set.list, 2, 1, 10, 42, QStringLiteral("^0x1"), 1, true, {},
                                                            nullptr, nullptr)),
                 QString());
        // 0x0012 and 0x0013 both start with 0x001, so the pair passes and forms one step. A filter
        // therefore has to be written for the address width: with one address byte "^0x1" was
        // enough to find 0x10.
        QCOMPARE(describe(CQvRegRequestBuilder::build_steps(set.list, 2, 1, 10, 42, QStringLiteral("^0x001"), 1, true,
                                                            {}, nullptr, nullptr)),
                 QStringLiteral("R12x2"));
    }

    // Registers of different widths (modules of their own) never share a
    // burst; each step goes out in its registers' widths, bits rounded up
    // to whole bytes, and counts their data bytes against the limit.
    void widths_of_each_register_data()
    {
        QTest::addColumn<QList<int>>("addr_bits");  // per register 0x10..0x13
        QTest::addColumn<QList<int>>("data_bits");
        QTest::addColumn<int>("max_burst");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("widths");  // address and data bytes per step

        QTest::newRow("one width") << QList<int>{8, 8, 8, 8} << QList<int>{8, 8, 8, 8} << 42 << "R10x4"
                                   << "1/1";
        // The four addresses are neighbours and would fit in one burst, so the change of width
        // between 11 and 12 is the sole reason for the cut.
        QTest::newRow("address widths split the run")
            << QList<int>{8, 8, 16, 16} << QList<int>{8, 8, 8, 8} << 42 << "R10x2 R12x2"
            << "1/1 2/1";
        QTest::newRow("data widths split the run")
            << QList<int>{8, 8, 8, 8} << QList<int>{8, 32, 32, 8} << 42 << "R10x1 R11x2 R13x1"
            << "1/1 1/4 1/1";
        // (12 + 7) / 8 = 2 bytes, for address and data alike. Plain division would give 1 and lose
        // the upper four bits.
        QTest::newRow("12 bits take two bytes")
            << QList<int>{12, 12, 12, 12} << QList<int>{12, 12, 12, 12} << 42 << "R10x4"
            << "2/2";
        // Two registers of 4 bytes make 10 + 8 = 18, exactly the limit, which is still allowed.
        // Counted in registers, all four would pass as 10 + 4 = 14.
        QTest::newRow("wide data fills the burst sooner")
            << QList<int>{8, 8, 8, 8} << QList<int>{32, 32, 32, 32} << 18 << "R10x2 R12x2"
            << "1/4 1/4";
    }

    void widths_of_each_register()
    {
        QFETCH(QList<int>, addr_bits);
        QFETCH(QList<int>, data_bits);
        QFETCH(int, max_burst);
        QFETCH(QString, steps);
        QFETCH(QString, widths);
        CRegisterSet set(QStringLiteral("10 11 12 13"));
        // The width lists of a row need an entry for each of the four registers, as at() must not
        // be called past the end.
        for (int i = 0; i < set.list.size(); ++i) {
            set.list.at(i)->set_addr_bits(quint8(addr_bits.at(i)));
            set.list.at(i)->set_data_bits(quint8(data_bits.at(i)));
        }
        const QList<SQvCommStep> built = CQvRegRequestBuilder::build_steps(set.list, 1, 1, 10, quint16(max_burst),
                                                                           QString(), 1, true, {}, nullptr, nullptr);
        QCOMPARE(describe(built), steps);
        QStringList seen;
        for (const SQvCommStep &step : built) {
            seen << QStringLiteral("%1/%2").arg(step.addr_bytes).arg(step.data_bytes);
        }
        QCOMPARE(seen.join(QLatin1Char(' ')), widths);
    }

    void write_steps_take_the_values_cached_when_built()
    {
        CRegisterSet set(QStringLiteral("10=5 11=6"));
        const QList<SQvCommStep> steps =
            CQvRegRequestBuilder::build_steps(set.list, 1, 1, 10, 42, QString(), 1, false, {}, nullptr, nullptr);
        // Changed after the steps were built. They must still carry 5, because a write takes its
        // data from the registers at build time and a later edit does not reach a request already
        // made.
        set.list.first()->set_value(0x99, false);
        QCOMPARE(describe(steps), QStringLiteral("W10x2[5,6]"));
    }

    // Prefix blocks go out before the registers and suffix blocks after them. The letters stand
    // for the blocks of fixed_block(), so the steps show them at A0, B0, C0 and D0.
    void fixed_blocks_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("registers");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("steps");

        QTest::newRow("prefix in order") << "AB"
                                         << ""
                                         << "10 12" << true << "RA0x1 RB0x1 R10x1 R12x1";
        QTest::newRow("prefix and suffix") << "AB"
                                           << "C"
                                           << "10 12" << true << "RA0x1 RB0x1 R10x1 R12x1 RC0x1";
        // The third block equals the first, so its step goes to the front and not after B. It is
        // still sent twice: a repeated block is moved, not merged.
        QTest::newRow("repeated prefix block goes to its first place")
            << "ABA"
            << ""
            << "10 12" << true << "RA0x1 RA0x1 RB0x1 R10x1 R12x1";
        // A block that carries data is written even when the registers are read, so one request
        // can hold steps of both kinds.
        QTest::newRow("data block in a read is a write") << "D"
                                                         << ""
                                                         << "10" << true << "WD0x1[55] R10x1";
        QTest::newRow("data block in a write") << "D"
                                               << ""
                                               << "10=7" << false << "WD0x1[55] W10x1[7]";
        // Fixed blocks do not depend on the registers: they are sent even if the register list is
        // empty.
        QTest::newRow("only fixed blocks") << "A"
                                           << "C"
                                           << "" << true << "RA0x1 RC0x1";
        QTest::newRow("nothing at all") << ""
                                        << ""
                                        << "" << true << "";
    }

    void fixed_blocks()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, suffix);
        QFETCH(QString, registers);
        QFETCH(bool, read);
        QFETCH(QString, steps);

        // Equal letters are equal blocks, held in separate objects.
        std::vector<std::unique_ptr<SQvRegBlock>> owned;
        // Makes one object per letter, keeps it in owned and hands out plain pointers. As the
        // blocks lie on the heap, the pointers of the first call stay valid when the second call
        // makes the vector grow.
        auto blocks = [&owned](const QString &letters) {
            QList<SQvRegBlock *> list;
            for (QChar letter : letters) {
                owned.push_back(std::make_unique<SQvRegBlock>(fixed_block(letter)));
                list << owned.back().get();
            }
            return list;
        };
        const QList<SQvRegBlock *> prefix_blocks = blocks(prefix);
        const QList<SQvRegBlock *> suffix_blocks = blocks(suffix);
        CRegisterSet set(registers);
        // An empty column is passed as a null pointer and not as an empty list, which is how the
        // absence of fixed blocks is expressed here.
        const QList<SQvCommStep> built = CQvRegRequestBuilder::build_steps(
            set.list, 1, 1, 10, 42, QString(), 1, read, {}, prefix.isEmpty() ? nullptr : &prefix_blocks,
            suffix.isEmpty() ? nullptr : &suffix_blocks);
        QCOMPARE(describe(built), steps);
        // The given blocks stay as they were.
        for (const auto &block : owned) {
            // The builder gets pointers through which it could change the caller's blocks.
            // Repeated blocks in particular must not be counted up in place, so reg_count has to
            // be 1 still.
            QCOMPARE(block->reg_count, quint8(1));
        }
    }

    // The step counts 2 registers but carries three words: the values 7 and 8 of the block's
    // registers, then the block's own word 55. The register list in the call is empty, so the step
    // comes from the prefix block alone.
    void fixed_block_with_registers_writes_their_values_first()
    {
        CRegisterSet set(QStringLiteral("20=7 21=8"));
        SQvRegBlock block;
        block.reg_count = 2;
        block.start_addr = 0x20;
        block.regs = set.list;
        block.data = {0x55};
        const QList<SQvRegBlock *> prefix{&block};
        const QList<SQvCommStep> steps =
            CQvRegRequestBuilder::build_steps({}, 1, 1, 10, 42, QString(), 1, false, {}, &prefix, nullptr);
        QCOMPARE(describe(steps), QStringLiteral("W20x2[7,8,55]"));
        QCOMPARE(steps.first().registers, set.list);
    }

    // Copy b is set back to a before each further change, so that one field at a time differs.
    // Otherwise an earlier difference would hide a field that the comparison leaves out.
    void block_equality_compares_all_fields()
    {
        CRegisterSet set(QStringLiteral("10"));
        SQvRegBlock a = fixed_block(QLatin1Char('A'));
        SQvRegBlock b = a;
        QVERIFY(a == b);
        b.module_base = 1;
        QVERIFY(a != b);
        b = a;
        b.regs = set.list;
        QVERIFY(a != b);
        b = a;
        b.data = {1};
        QVERIFY(a != b);
    }

    // A step takes at most 255 registers even when the burst has room: 10 + 300 = 310 is well
    // within 800. The rest starts at address 255 = 0xFF and has 300 - 255 = 45 registers.
    void long_runs_are_cut_at_255_registers()
    {
        CRegisterSet set(300);
        // With 8 address bits the registers past 0xFF would get no step at all, and the second
        // step would not reach 45.
        set.set_bits(16, 8);  // addresses up to 0x12B
        const QList<SQvCommStep> steps =
            CQvRegRequestBuilder::build_steps(set.list, 1, 1, 10, 800, QString(), 1, true, {}, nullptr, nullptr);
        QCOMPARE(describe(steps), QStringLiteral("R0x255 RFFx45"));
    }
};

// No widgets are made in these tests, so an application object without a GUI is enough and no
// display is needed.
QTEST_GUILESS_MAIN(CQvRegRequestBuilderTest)
#include "test_reg_request_builder.moc"
