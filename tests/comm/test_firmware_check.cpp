// The firmware identity check of the bridge's login answer against a
// launcher's firmware table.

#include <QtTest>

#include "comm/firmware_check.h"

namespace {

// A login answer: four prefix words, then one word per identity byte.
SQvCommRxParam login_answer(const QByteArray &identity, quint16 extra = 3)
{
    // The remaining fields of the answer keep the values the struct starts with; a row varies only
    // the identity text and extra.
    SQvCommRxParam answer;
    answer.ok = true;
    answer.extra = extra;
    answer.data[0] = 0x02;
    answer.data[1] = 0x01;
    // An identity longer than the word array can take after the four prefix words is cut, so the
    // loop cannot write past data.
    const int count = qMin(identity.size(), QV_RX_DATA_WORDS - 4);
    // Going through quint8 keeps a byte of 0x80 or more from being sign-extended into a large word
    // value.
    for (int i = 0; i < count; ++i)
        answer.data[4 + i] = static_cast<quint8>(identity.at(i));
    // The length counts the prefix as well, so an empty identity gives 4, not 0.
    answer.len = static_cast<quint16>(4 + count);
    return answer;
}

// Builds a table from (type, versions) pairs. Order and repeated types are kept, and a type with
// an empty version list still gets its pair, because the checks below depend on all three.
QvFirmwareTable table_of(const QList<QPair<QString, QStringList>> &pairs)
{
    QvFirmwareTable table;
    for (const auto &pair : pairs) {
        QList<SQvFirmwareEntry> entries;
        for (const QString &version : pair.second)
            entries << SQvFirmwareEntry{version, QStringLiteral("%1.bin").arg(version), QString()};
        table << qMakePair(pair.first, entries);
    }
    return table;
}

using Pairs = QList<QPair<QString, QStringList>>;

}  // namespace

// The declaration has to stand outside the unnamed namespace, and the alias keeps the commas of
// the template type out of the macro's argument. It lets QFETCH and addColumn carry the pairs.
Q_DECLARE_METATYPE(Pairs)

class CQvFirmwareCheckTest : public QObject
{
    Q_OBJECT

private slots:
    void identity_against_the_table()
    {
        QFETCH(Pairs, pairs);
        QFETCH(QByteArray, identity);
        QFETCH(quint16, extra);
        QFETCH(bool, matched);
        QFETCH(QString, reported);
        QFETCH(QString, chosen);
        QFETCH(bool, known);
        QFETCH(QString, mcu);

        const SQvFirmwareCheckResult result = CQvFirmwareCheck::check(table_of(pairs), login_answer(identity, extra));
        QCOMPARE(result.matched, matched);
        QCOMPARE(result.reported_version, reported);
        // An empty chosen column stands for no offered entry, so one column checks both the flag
        // and the version.
        QCOMPARE(result.has_chosen, !chosen.isEmpty());
        QCOMPARE(result.chosen.version, chosen);
        QCOMPARE(result.known_mcu, known);
        QCOMPARE(result.mcu_type, mcu);
        // NULs separate parts of the identity and must not survive in the text that is kept.
        QVERIFY(!result.version_text.contains(QChar(0)));
    }

    void identity_against_the_table_data()
    {
        QTest::addColumn<Pairs>("pairs");
        QTest::addColumn<QByteArray>("identity");
        QTest::addColumn<quint16>("extra");
        QTest::addColumn<bool>("matched");
        QTest::addColumn<QString>("reported");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("known");
        QTest::addColumn<QString>("mcu");

        // The explicit count keeps the final NUL: 11 characters and one NUL make 12 bytes. Without
        // the count the array would end before it.
        const QByteArray v12("QV32F1 V1.2\0", 12);
        QTest::newRow("empty table takes any board") << Pairs{} << v12 << quint16(3) << true << "QV32F1 V1.2"
                                                     << "" << false << "";
        // The last NUL closes the text and the NUL before it opens the reported part, so bytes 6
        // to 11 give V1.0.0.
        QTest::newRow("the part before the last NUL")
            << Pairs{} << QByteArray("QVM32\0V1.0.0\0", 13) << quint16(3) << true << "V1.0.0"
            << "" << false << "";
        QTest::newRow("no NUL: the whole text, trimmed")
            << Pairs{} << QByteArray("QV32F1 V1.2  ") << quint16(3) << true << "QV32F1 V1.2"
            << "" << false << "";
        QTest::newRow("nothing after the prefix") << Pairs{} << QByteArray() << quint16(3) << true << ""
                                                  << "" << false << "";
        // Blanks around either side do not prevent the match, yet the chosen version keeps the
        // table's own blanks. The reported part is empty because nothing stands between the two
        // NULs.
        QTest::newRow("trailing NULs and blanks still match")
            << Pairs{{"QV32F1", {"QV32F1 V1.1", " QV32F1 V1.2 "}}} << QByteArray("QV32F1 V1.2\0\0 ", 14) << quint16(3)
            << true << ""
            << " QV32F1 V1.2 " << false << "";
        QTest::newRow("a later pair's match replaces an earlier one")
            << Pairs{{"QV32F1", {"QV32F1 V1.2"}}, {"QV32F2", {"QV32F1 V1.2", "QV32F2 V1.0"}}} << v12 << quint16(3)
            << true << "QV32F1 V1.2"
            << "QV32F1 V1.2" << false << "";
        // Without an exact version the first entry listed for the type is offered, here V2.0 and
        // not V2.1.
        QTest::newRow("another version of a known type")
            << Pairs{{"QV48", {"QV48 V3.0"}}, {"QV32F1", {"QV32F1 V2.0", "QV32F1 V2.1"}}} << v12 << quint16(3) << false
            << ""
            << "QV32F1 V2.0" << true << "QV32F1";
        // With extra at 4 the second word, V1.2, is taken as the type, so the QV32F1 pair is
        // passed over although it names the first word.
        QTest::newRow("frame-library bridges name the type second")
            << Pairs{{"QV32F1", {"X"}}, {"V1.2", {"V1.2 V9"}}} << v12 << quint16(4) << false << ""
            << "V1.2 V9" << true << "V1.2";
        QTest::newRow("unknown type") << Pairs{{"QV48", {"QV48 V3.0"}}} << v12 << quint16(3) << false << ""
                                      << "" << false << "QV32F1";
        QTest::newRow("a type listed without images offers none")
            << Pairs{{"QV32F1", {}}, {"QV48", {"QV48 V3.0"}}} << v12 << quint16(3) << false << ""
            << "" << false << "QV32F1";
        // An empty pair does not end the search for the type.
        QTest::newRow("a later pair of the type with images")
            << Pairs{{"QV32F1", {}}, {"QV32F1", {"QV32F1 V2.0"}}} << v12 << quint16(3) << false << ""
            << "QV32F1 V2.0" << true << "QV32F1";
    }

    void types_in_order_of_first_appearance()
    {
        // QV48 comes twice but is listed once, and QV32 is listed although it has no images. The
        // answer's own type, QV16, is reported without being added to the list.
        const SQvFirmwareCheckResult result = CQvFirmwareCheck::check(
            table_of({{"QV48", {"a"}}, {"QV32", {}}, {"QV48", {"b"}}, {"QV64", {"c"}}}), login_answer("QV16 V1"));
        QCOMPARE(result.mcu_types, (QStringList{"QV48", "QV32", "QV64"}));
        QCOMPARE(result.mcu_type, QStringLiteral("QV16"));
    }

    void identity_text_stays_inside_the_answer()
    {
        SQvCommRxParam answer;
        for (int i = 0; i < QV_RX_DATA_WORDS; ++i)
            answer.data[i] = 0x10041u;  // beyond 16 bits: the low 16 bits count
        // The claimed length goes far beyond the array, so the text has to be bounded by the array
        // size less the prefix.
        answer.len = 0xFFFF;
        const QString text = CQvFirmwareCheck::identity_text(answer);
        QCOMPARE(text.size(), QV_RX_DATA_WORDS - 4);
        QCOMPARE(text.at(0), QChar(0x41));
        // A length below the four prefix words must give an empty text, not a negative or wrapped
        // count.
        answer.len = 3;
        QVERIFY(CQvFirmwareCheck::identity_text(answer).isEmpty());
    }
};

QTEST_GUILESS_MAIN(CQvFirmwareCheckTest)
#include "test_firmware_check.moc"
