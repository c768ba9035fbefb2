// Random walks over every spin box kind (integer, double, spin-slider, DSP)
// in several locales: chip values set as the register pages set them,
// numbers typed in the locale's form (and in others), Return, focus loss,
// emptied fields, step keys and the wheel. After every commit the box shows
// the number of the raw value it holds (outside its range by its own
// number), records the text it shows, has reported the raw value it holds,
// and a number typed stands for the raw value it shows or the nearer grid
// value; a commit without an edit changes and reports nothing. Seeded, so
// every run walks the same way.

#include "control_recorder.h"
#include "spin_box_test_support.h"
#include "widgets/double_spin_box.h"
#include "widgets/double_spin_slider_box.h"
#include "widgets/dsp_double_spin_box.h"
#include "widgets/int_spin_box.h"

#include <QRandomGenerator>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

enum class EKind { Int, Double, Slider, Dsp };

struct SWalk
{
    EKind kind;
    quint32 start;
    double interval;
    double minimum;
    double maximum;
    QString forward;
    QString reverse;
    bool complement;
    QString unit;
};

// One box under walk, whatever its kind: what the walk does to it and what
// it checks.
class CQvWalkedBox
{
public:
    explicit CQvWalkedBox(const SWalk &walk) : m_walk(walk)
    {
        switch (walk.kind) {
        case EKind::Int:
            m_int = new CQvIntSpinBox(nullptr, QStringLiteral("w"), true, walk.forward, walk.reverse, 8,
                                      walk.complement, walk.start, qint32(walk.interval), qint32(walk.minimum),
                                      qint32(walk.maximum), walk.start, false);
            m_owner.reset(m_int);
            m_spin = m_int;
            if (!walk.unit.isEmpty())
                m_int->configure({{walk.unit, QStringLiteral("unit")}});
            QObject::connect(m_int, &CQvIntSpinBox::m_value_changed, &m_context, [this](SQvControlSignal *r) {
                take_report(r->value);
            });
            break;
        case EKind::Double:
            m_double = new CQvDoubleSpinBox(nullptr, QStringLiteral("w"), true, walk.forward, walk.reverse, walk.start,
                                            walk.interval, walk.minimum, walk.maximum, walk.start, false);
            m_owner.reset(m_double);
            m_spin = m_double;
            QObject::connect(m_double, &CQvDoubleSpinBox::m_value_changed, &m_context, [this](SQvControlSignal *r) {
                take_report(r->value);
            });
            break;
        case EKind::Slider:
            m_slider = new CQvDoubleSpinSliderBox(walk.interval, walk.minimum, walk.maximum, walk.start, walk.start,
                                                  QStringLiteral("w"), true, QString(), nullptr);
            m_owner.reset(m_slider);
            m_double = m_slider->spin_box();
            m_spin = m_double;
            QObject::connect(m_slider, &CQvDoubleSpinSliderBox::m_value_changed, &m_context,
                             [this](SQvControlSignal *r) { take_report(r->value); });
            break;
        case EKind::Dsp:
            m_dsp = new CQvDspDoubleSpinBox(nullptr, walk.interval, walk.minimum, walk.maximum, walk.minimum, walk.unit,
                                            false);
            m_owner.reset(m_dsp);
            m_spin = m_dsp;
            QObject::connect(m_dsp, &CQvDspDoubleSpinBox::m_value_changed, &m_context, [this](double v) {
                m_known_number = v;
                ++m_reports;
            });
            break;
        }
        if (m_dsp)
            m_known_number = m_dsp->value();
        else
            m_known = raw();
    }

    QAbstractSpinBox *spin() const { return m_spin; }
    int reports() const { return m_reports; }
    QSlider *slider() const { return m_slider ? m_slider->slider() : nullptr; }
    bool is_dsp() const { return m_dsp != nullptr; }
    int decimals() const { return m_int ? 0 : m_dsp ? m_dsp->decimals() : m_double->decimals(); }

    quint32 raw() const { return m_int ? m_int->value() : m_slider ? m_slider->value() : m_double->value(); }
    double dsp_value() const { return m_dsp->value(); }
    quint32 raw_maximum() const { return m_int ? m_int->raw_maximum() : m_double->raw_maximum(); }
    bool in_range(quint32 raw_value) const { return raw_value >= m_walk.start && raw_value <= raw_maximum(); }
    bool outside() const { return m_int ? m_int->is_outside_range() : m_double->is_outside_range(); }
    double shown_from_raw(quint32 raw_value) const
    {
        return m_int ? double(m_int->shown_from_raw(raw_value)) : m_double->shown_from_raw(raw_value);
    }
    quint32 raw_from_shown(double number) const
    {
        return m_int ? m_int->raw_from_shown(qint32(number)) : m_double->raw_from_shown(number);
    }
    double spin_minimum() const { return m_spin->property("minimum").toDouble(); }
    double spin_maximum() const { return m_spin->property("maximum").toDouble(); }

    // A chip value, set as the register pages set it: the signal flag off.
    void set_chip(quint32 raw_value, double dsp_number)
    {
        if (m_dsp) {
            m_dsp->set_signal_enabled(false);
            m_dsp->setValue(dsp_number);
            m_dsp->set_signal_enabled(true);
            m_known_number = m_dsp->value();
            return;
        }
        CQvValueControl *control = m_int ? static_cast<CQvValueControl *>(m_int)
                                   : m_slider ? static_cast<CQvValueControl *>(m_slider)
                                              : static_cast<CQvValueControl *>(m_double);
        control->set_signal_enabled(false);
        control->set_value(raw_value);
        control->set_signal_enabled(true);
        m_known = raw();
    }

    // A chip value read while the engineer may be typing (hold_value).
    void hold_chip(quint32 raw_value)
    {
        CQvValueControl *control = m_int ? static_cast<CQvValueControl *>(m_int)
                                   : m_slider ? static_cast<CQvValueControl *>(m_slider)
                                              : static_cast<CQvValueControl *>(m_double);
        control->set_signal_enabled(false);
        control->hold_value(raw_value);
        control->set_signal_enabled(true);
    }

    // The text without the unit.
    QString number_text() const { return text_before_unit(m_spin->text(), m_walk.unit); }

    // A number as the box shows it.
    QString number_as_shown(double number) const
    {
        const QLocale locale;
        QString text = m_int ? locale.toString(qint64(number))
                             : locale.toString(QString::number(number, 'f', decimals()).toDouble() + 0.0, 'f',
                                               decimals());
        return text.remove(locale.groupSeparator());
    }

    // The number of the raw value held, as the box shows it in its range.
    QString held_as_shown() const
    {
        return number_as_shown(qBound(spin_minimum(), shown_from_raw(raw()), spin_maximum()));
    }

    void check_commit(const QString &action, QStringList &wrong) const
    {
        if (m_dsp) {
            if (m_known_number != m_dsp->value())
                wrong << QStringLiteral("%1: holds %2, reported %3").arg(action, m_dsp->text()).arg(m_known_number);
            return;
        }
        const quint32 held = raw();
        if (m_known != held)
            wrong << QStringLiteral("%1: holds raw %2 (%3), reported %4").arg(action).arg(held).arg(m_spin->text()).arg(
                m_known);
        const QString text = number_text();
        if (outside() == in_range(held))
            wrong << QStringLiteral("%1: raw %2 outside the range is %3").arg(action).arg(held).arg(
                outside() ? QStringLiteral("not") : QStringLiteral("flagged"));
        if (!outside() && text != held_as_shown())
            wrong << QStringLiteral("%1: raw %2 shows %3, not %4").arg(action).arg(held).arg(text, held_as_shown());
        if (outside() && m_int && m_walk.forward.isEmpty()) {
            const qint64 whole = (qint64(held) - qint64(m_walk.start)) * qint64(m_walk.interval) + qint64(m_walk.minimum);
            if (text != QLocale().toString(whole).remove(QLocale().groupSeparator()))
                wrong << QStringLiteral("%1: raw %2 outside shows %3").arg(action).arg(held).arg(text);
        }
        const QString record = m_int ? m_int->value_text() : m_slider ? QString() : m_double->value_text();
        if (!m_slider && record != text && !(m_walk.complement && m_int->QSpinBox::value() < 0))
            wrong << QStringLiteral("%1: records %2, shows %3").arg(action, record, text);
        if (m_slider && !outside() && m_slider->slider()->value() != int(held))
            wrong << QStringLiteral("%1: slider at %2 for raw %3").arg(action).arg(m_slider->slider()->value()).arg(held);
    }

    // After a commit of the field text typed: the value stands for the
    // number typed (the raw value held when it shows as that number), or is
    // the nearer grid value; the DSP box holds the nearer grid value.
    void check_typed(const QString &field, const QString &action, QStringList &wrong) const
    {
        const QLocale locale;
        bool ok = false;
        const QString number = text_before_unit(field, m_walk.unit);
        const double n = m_int ? double(read_shown_number<qint32>(number, locale, &ok))
                               : read_shown_number<double>(number, locale, &ok);
        if (!ok || n < spin_minimum() || n > spin_maximum())
            return;
        if (m_dsp) {
            const double steps = (n - m_walk.minimum) / m_walk.interval;
            const double whole = std::trunc(steps);
            double grid = n;
            if (steps != whole) {
                const double lower = m_walk.minimum + whole * m_walk.interval;
                const double upper = m_walk.minimum + (whole + 1) * m_walk.interval;
                grid = 2 * n > lower + upper ? upper : lower;
            }
            const QString want = number_as_shown(qBound(spin_minimum(), grid, spin_maximum()));
            if (number_as_shown(m_dsp->value()) != want)
                wrong << QStringLiteral("%1: holds %2, not %3").arg(action, m_dsp->text(), want);
            return;
        }
        if (held_as_shown() == number_as_shown(n) || (outside() && number_text() == number))
            return;
        // Otherwise the nearer of the grid values around it; a tie keeps
        // either.
        const quint32 below = raw_from_shown(n);
        double best = 1e300;
        QList<quint32> nearest;
        for (qint64 c = qint64(below) - 1; c <= qint64(below) + 2; ++c) {
            if (c < 0 || c > 4294967295LL || !in_range(quint32(c)))
                continue;
            const double distance = std::fabs(shown_from_raw(quint32(c)) - n);
            if (distance < best)
                nearest.clear();
            if (distance <= best) {
                best = distance;
                nearest << quint32(c);
            }
        }
        if (!nearest.isEmpty() && !nearest.contains(raw()))
            wrong << QStringLiteral("%1: field %2 gives raw %3 (%4)").arg(action, field).arg(raw()).arg(m_spin->text());
    }

private:
    void take_report(quint32 value)
    {
        m_known = value;
        ++m_reports;
    }

    SWalk m_walk;
    std::unique_ptr<QWidget> m_owner;
    QAbstractSpinBox *m_spin = nullptr;
    CQvIntSpinBox *m_int = nullptr;
    CQvDoubleSpinBox *m_double = nullptr;
    CQvDoubleSpinSliderBox *m_slider = nullptr;
    CQvDspDoubleSpinBox *m_dsp = nullptr;
    QObject m_context;
    // The raw value (DSP: the number) last reported or given.
    quint32 m_known = 0;
    double m_known_number = 0;
    int m_reports = 0;
};

}  // namespace

Q_DECLARE_METATYPE(SWalk)

class TestSpinBoxBase : public QObject
{
    Q_OBJECT

private slots:
    void random_walks_keep_the_raw_value_shown_data();
    void random_walks_keep_the_raw_value_shown();
    void a_step_goes_on_from_the_number_typed_data();
    void a_step_goes_on_from_the_number_typed();
    void a_number_typed_beyond_the_range_commits_its_nearer_end_data();
    void a_number_typed_beyond_the_range_commits_its_nearer_end();
    void a_separator_out_of_its_place_makes_no_number_data();
    void a_separator_out_of_its_place_makes_no_number();
    void a_box_hidden_while_typed_into_commits_as_focus_loss_does_data();
    void a_box_hidden_while_typed_into_commits_as_focus_loss_does();
    void an_entry_taken_back_after_a_reading_arrived_writes_nothing_data();
    void an_entry_taken_back_after_a_reading_arrived_writes_nothing();
    void a_step_after_an_entry_taken_back_goes_on_from_the_reading_data();
    void a_step_after_an_entry_taken_back_goes_on_from_the_reading();
    void a_step_over_the_number_typed_again_goes_on_from_it_data();
    void a_step_over_the_number_typed_again_goes_on_from_it();
    void an_entry_left_without_a_number_shows_a_reading_at_an_end_data();
    void an_entry_left_without_a_number_shows_a_reading_at_an_end();
    void the_spin_slider_takes_the_top_its_spin_box_shows_data();
    void the_spin_slider_takes_the_top_its_spin_box_shows();
    void the_spin_slider_keeps_the_raw_its_spin_box_holds_data();
    void the_spin_slider_keeps_the_raw_its_spin_box_holds();
    void the_spin_slider_built_below_its_start_shows_its_value_data();
    void the_spin_slider_built_below_its_start_shows_its_value();
    void the_spin_slider_configured_again_shows_its_value_data();
    void the_spin_slider_configured_again_shows_its_value();
    void the_spin_slider_built_for_a_chip_value_holds_that_raw_data();
    void the_spin_slider_built_for_a_chip_value_holds_that_raw();
    void the_spin_slider_set_up_again_at_a_chip_value_reports_only_that_value_data();
    void the_spin_slider_set_up_again_at_a_chip_value_reports_only_that_value();
};

void TestSpinBoxBase::random_walks_keep_the_raw_value_shown_data()
{
    QTest::addColumn<SWalk>("walk");
    QTest::addColumn<QString>("locale");

    const QList<QPair<const char *, SWalk>> walks = {
        {"int, step 5", {EKind::Int, 0, 5, 0, 100, {}, {}, false, {}}},
        {"int, 32-bit ends", {EKind::Int, 0, 1, -2147483648.0, 2147483647, {}, {}, false, {}}},
        {"int, step 1000 to the top", {EKind::Int, 0, 1000, 0, 2147483647, {}, {}, false, QStringLiteral("mV")}},
        {"int, 8-bit complement", {EKind::Int, 0, 1, -128, 127, {}, {}, true, {}}},
        {"int, falling from start 10", {EKind::Int, 10, -2, 10, -10, {}, {}, false, {}}},
        {"int, val/2", {EKind::Int, 0, 1, 0, 10, QStringLiteral("val/2"), QStringLiteral("val*2"), false, {}}},
        {"double, 1/2048", {EKind::Double, 0, 0.00048828125, 0, 2097151.99951171875, {}, {}, false, {}}},
        {"double, 1/4096 from -8", {EKind::Double, 0, 0.000244140625, -8, 7.999755859375, {}, {}, false, {}}},
        {"double, 0.1234567", {EKind::Double, 0, 0.1234567, 0, 1000, {}, {}, false, {}}},
        {"double, 0.4 to 255", {EKind::Double, 0, 0.4, 0, 255, {}, {}, false, {}}},
        {"double, val/4096", {EKind::Double, 0, 0.01, 0, 1, QStringLiteral("val/4096"), QStringLiteral("val*4096"),
                              false, {}}},
        {"slider, 0.1 from 0.05", {EKind::Slider, 0, 0.1, 0.05, 10.05, {}, {}, false, {}}},
        {"slider, 1/2048 from start 3", {EKind::Slider, 3, 0.00048828125, 0, 1, {}, {}, false, {}}},
        {"dsp, 0.5 dB", {EKind::Dsp, 0, 0.5, 0, 10, {}, {}, false, QStringLiteral(" dB")}},
        {"dsp, 1/2048", {EKind::Dsp, 0, 0.00048828125, -1, 1, {}, {}, false, {}}},
        {"dsp, 0.1234567", {EKind::Dsp, 0, 0.1234567, 0, 100, {}, {}, false, {}}},
    };
    // The machine's locale; a decimal comma; a minus sign of its own with
    // spaces between groups; a point with apostrophes between groups; a
    // comma with narrow no-break spaces between groups; digits of their own.
    for (const QString &locale : {QString(), QStringLiteral("de_DE"), QStringLiteral("sv_SE"), QStringLiteral("de_CH"),
                                  QStringLiteral("fr_FR"), QStringLiteral("ar_EG")}) {
        for (const auto &walk : walks) {
            QTest::addRow("%s, %s", walk.first, locale.isEmpty() ? "system" : qPrintable(locale))
                << walk.second << locale;
        }
    }
}

void TestSpinBoxBase::random_walks_keep_the_raw_value_shown()
{
    QFETCH(SWalk, walk);
    QFETCH(QString, locale);

    std::unique_ptr<CQvDefaultLocale> in;
    if (!locale.isEmpty())
        in = std::make_unique<CQvDefaultLocale>(locale);
    CQvWalkedBox box(walk);
    QAbstractSpinBox *spin = box.spin();
    QRandomGenerator random(qHash(QString::fromLatin1(QTest::currentDataTag())));
    const QLocale shown_locale;

    auto random_raw = [&]() -> quint32 {
        if (box.is_dsp())
            return random.bounded(200u);
        const quint32 top = box.raw_maximum();
        switch (random.bounded(5)) {
        case 0: return walk.start;
        case 1: return top;
        case 2: return top + 1 + random.bounded(3u);
        case 3: return walk.start > 0 ? walk.start - 1 : 4294967295u - random.bounded(3u);
        default: return walk.start + random.bounded(qMin<quint32>(top - walk.start, 1u << 30) + 1);
        }
    };
    auto random_text = [&]() -> QString {
        const double lo = box.spin_minimum();
        const double hi = box.spin_maximum();
        const int decimals = box.decimals();
        switch (random.bounded(6)) {
        case 0:
            return box.is_dsp() ? box.number_as_shown(walk.minimum + random.bounded(200) * walk.interval)
                                : box.number_as_shown(box.shown_from_raw(random_raw()));
        case 1: return shown_locale.toString(lo + random.generateDouble() * (hi - lo), 'f', random.bounded(decimals + 1));
        // In the C form, and with group separators.
        case 2: return QString::number(lo + random.generateDouble() * (hi - lo), 'f', random.bounded(decimals + 1));
        case 3: return shown_locale.toString(lo + random.generateDouble() * (hi - lo), 'f', 0);
        case 4: return shown_locale.toString(hi + 1 + random.generateDouble() * 100, 'f', decimals);
        default: return QStringList{QString(), QStringLiteral("-"), QStringLiteral("."), QStringLiteral(",")}.at(
            random.bounded(4));
        }
    };

    QStringList wrong;
    QStringList done;
    // Text typed and not committed stays until a commit.
    bool pending = false;
    for (int n = 0; n < 300 && wrong.size() < 5; ++n) {
        const int wrong_before = wrong.size();
        const QString shown_before = spin->text();
        const int reports_before = box.reports();
        QString action;
        bool commit = true;
        const int kind = random.bounded(10);
        if (kind == 0) {
            const quint32 raw = random_raw();
            // A DSP value off the grid now and then.
            box.set_chip(raw, walk.minimum + (raw % 200 + (raw % 3 == 0 ? 0.3 : 0)) * walk.interval);
            const QString shown = spin->text();
            const quint32 held = box.is_dsp() ? 0 : box.raw();
            const double held_number = box.is_dsp() ? box.dsp_value() : 0;
            const int reports = box.reports();
            finish_edit(spin, random.bounded(2) == 0);
            action = QStringLiteral("chip %1 and a commit").arg(raw);
            if (spin->text() != shown || box.reports() != reports
                || (box.is_dsp() ? box.dsp_value() != held_number : box.raw() != held))
                wrong << QStringLiteral("%1: %2 became %3").arg(action, shown, spin->text());
        } else if (kind <= 3) {
            const QString typed = random_text();
            text_field(spin)->selectAll();
            type_like_a_user(spin, typed);
            const QString field = text_field(spin)->text();
            const int finish = random.bounded(3);
            action = QStringLiteral("'%1' typed").arg(typed);
            if (finish == 2) {
                commit = false;
                pending = true;
            } else {
                finish_edit(spin, finish == 1);
                action += finish == 1 ? QStringLiteral(", focus out") : QStringLiteral(", Return");
                if (field != shown_before)
                    box.check_typed(field, action, wrong);
            }
        } else if (kind == 4) {
            empty_text_field(spin);
            const bool focus_out = random.bounded(2) == 0;
            finish_edit(spin, focus_out);
            action = focus_out ? QStringLiteral("emptied, focus out") : QStringLiteral("emptied, Return");
        } else if (kind == 5) {
            double_click_text(spin);
            turn_wheel(spin, random.bounded(2) == 0 ? 1 : -2);
            double_click_text(spin);
            action = QStringLiteral("wheel");
        } else {
            static const Qt::Key keys[] = {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown};
            QTest::keyClick(spin, keys[random.bounded(4)]);
            action = QStringLiteral("step key");
        }
        // A step the box does not take (at an end) leaves what was typed.
        if (pending && kind >= 5 && spin->text() == shown_before && box.reports() == reports_before)
            commit = false;
        if (commit) {
            pending = false;
            box.check_commit(action, wrong);
        }
        done << action + QStringLiteral(" -> ") + spin->text();
        if (wrong.size() > wrong_before)
            wrong.last() += QStringLiteral(" [") + done.mid(qMax(0, done.size() - 4)).join(QStringLiteral("; ")) + "]";
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("\n"))));
}

// Hide: the box is on screen and is hidden with the focus still in it (its
// page left by a click that takes no focus, its window closed). UpButton,
// DownButton: a click on a step button of the box on screen.
enum class EStep { Up, Down, PageUp, PageDown, Wheel, WheelDown, UpButton, DownButton, Return, Enter, FocusOut, Hide };

Q_DECLARE_METATYPE(EStep)

namespace {

// Clicks the middle of a step button, where the style puts it.
void click_step_button(QAbstractSpinBox *spin, bool up)
{
    QStyleOptionSpinBox option;
    option.initFrom(spin);
    option.subControls = QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField | QStyle::SC_SpinBoxUp
                         | QStyle::SC_SpinBoxDown;
    option.buttonSymbols = spin->buttonSymbols();
    option.frame = spin->hasFrame();
    const QRect button = spin->style()->subControlRect(QStyle::CC_SpinBox, &option,
                                                       up ? QStyle::SC_SpinBoxUp : QStyle::SC_SpinBoxDown, spin);
    QTest::mouseClick(spin, Qt::LeftButton, Qt::NoModifier, button.center());
}

// Ends an edit of the box with the step or commit.
void end_edit(QAbstractSpinBox *spin, EStep end)
{
    switch (end) {
    case EStep::Up: QTest::keyClick(spin, Qt::Key_Up); break;
    case EStep::Down: QTest::keyClick(spin, Qt::Key_Down); break;
    case EStep::PageUp: QTest::keyClick(spin, Qt::Key_PageUp); break;
    case EStep::PageDown: QTest::keyClick(spin, Qt::Key_PageDown); break;
    case EStep::Wheel:
    case EStep::WheelDown:
        double_click_text(spin);
        turn_wheel(spin, end == EStep::Wheel ? 1 : -1);
        double_click_text(spin);
        break;
    case EStep::UpButton:
    case EStep::DownButton: click_step_button(spin, end == EStep::UpButton); break;
    case EStep::Return: QTest::keyClick(spin, Qt::Key_Return); break;
    case EStep::Enter: QTest::keyClick(spin, Qt::Key_Enter, Qt::KeypadModifier); break;
    case EStep::FocusOut: finish_edit(spin, true); break;
    case EStep::Hide: spin->window()->hide(); break;
    }
}

// The box on screen with the focus in it (for a click on a step button,
// and for Hide to hide a box the focus is in).
bool on_screen(EStep end)
{
    return end == EStep::Hide || end == EStep::UpButton || end == EStep::DownButton;
}

// Shows held as a chip value, types the text over it (no text: empties the
// field) and ends the edit with the step or commit; returns how many
// reports the end made.
int type_then(CQvWalkedBox &box, quint32 held, const QString &typed, EStep end)
{
    QAbstractSpinBox *spin = box.spin();
    box.set_chip(held, 0);
    if (on_screen(end)) {
        spin->window()->show();
        spin->setFocus();
    }
    text_field(spin)->selectAll();
    if (typed.isEmpty())
        QTest::keyClick(text_field(spin), Qt::Key_Delete);
    else
        type_like_a_user(spin, typed);
    const int reports = box.reports();
    end_edit(spin, end);
    return box.reports() - reports;
}

}  // namespace


void TestSpinBoxBase::a_step_goes_on_from_the_number_typed_data()
{
    QTest::addColumn<SWalk>("walk");
    QTest::addColumn<quint32>("held");
    // The number typed in the locale's form (no text: an emptied field).
    QTest::addColumn<QString>("typed");
    QTest::addColumn<EStep>("step");
    QTest::addColumn<quint32>("raw");

    const SWalk int_5{EKind::Int, 0, 5, 0, 100, {}, {}, false, {}};
    const SWalk int_1000{EKind::Int, 0, 1000, 0, 2147483647, {}, {}, false, QStringLiteral("mV")};
    const SWalk int_complement{EKind::Int, 0, 1, -128, 127, {}, {}, true, {}};
    const SWalk int_32{EKind::Int, 0, 1, -2147483648.0, 2147483647, {}, {}, false, {}};
    const SWalk half{EKind::Double, 0, 0.5, 0, 100, {}, {}, false, {}};
    const SWalk step_2048{EKind::Double, 0, 0.00048828125, 0, 2097151.99951171875, {}, {}, false, {}};
    const SWalk from_minus_8{EKind::Double, 0, 0.000244140625, -8, 7.999755859375, {}, {}, false, {}};
    const SWalk slider{EKind::Slider, 3, 0.00048828125, 0, 1, {}, {}, false, {}};

    for (const char *locale : {"C", "de_DE", "fr_FR", "ar_EG"}) {
        const QLocale shown{QString::fromLatin1(locale)};
        auto number = [&shown](double n, int decimals) {
            return shown.toString(n, 'f', decimals).remove(shown.groupSeparator());
        };
        auto row = [locale](const char *name) -> QTestData & { return QTest::addRow("%s, %s", name, locale); };
        row("int, 50 over 10, Up") << int_5 << 2u << number(50, 0) << EStep::Up << 11u;
        row("int, held at the top, 50, Up") << int_5 << 20u << number(50, 0) << EStep::Up << 11u;
        row("int, 20000 over 5000000, Page Down") << int_1000 << 5000000u << number(20000, 0) << EStep::PageDown << 10u;
        row("int, -5 over 0, Up") << int_complement << 128u << number(-5, 0) << EStep::Up << 124u;
        row("int, 32-bit minimum typed, Up") << int_32 << 2147483648u << number(-2147483648.0, 0) << EStep::Up << 1u;
        row("int, 47 snaps to 45, Down") << int_5 << 2u << number(47, 0) << EStep::Down << 8u;
        row("int, emptied, Up") << int_5 << 2u << QString() << EStep::Up << 3u;
        row("double, 30.2 snaps to 30, Down") << half << 10u << number(30.2, 1) << EStep::Down << 59u;
        row("double, 20 by the wheel") << half << 10u << number(20, 1) << EStep::Wheel << 41u;
        row("double, 1000.000488281, Up")
            << step_2048 << 2048000u << number(1000.000488281, 9) << EStep::Up << 2048002u;
        row("double, -7.99975586 over 0, Page Up")
            << from_minus_8 << 32768u << number(-7.999755859375, 9) << EStep::PageUp << 11u;
        row("slider, 0.5 over its start, Down") << slider << 3u << number(0.5, 9) << EStep::Down << 1023u;
        // A number typed next to the first grid value snaps to the second
        // one: the step down goes on from there, it is not refused.
        row("int, 4 snaps to 5 over the top, Down") << int_5 << 20u << number(4, 0) << EStep::Down << 0u;
        row("int, 4 snaps to 5 by the wheel down") << int_5 << 20u << number(4, 0) << EStep::WheelDown << 0u;
        row("double, 0.4 snaps to 0.5, Page Down") << half << 10u << number(0.4, 1) << EStep::PageDown << 0u;
    }
}

// A number typed and not committed, then a step (key, Page key, wheel):
// the step goes on from the typed number as a commit takes it, and the
// raw value stepped to is the one shown and reported.
void TestSpinBoxBase::a_step_goes_on_from_the_number_typed()
{
    QFETCH(SWalk, walk);
    QFETCH(quint32, held);
    QFETCH(QString, typed);
    QFETCH(EStep, step);
    QFETCH(quint32, raw);

    const CQvDefaultLocale in(QString::fromLatin1(QTest::currentDataTag()).section(QStringLiteral(", "), -1));
    CQvWalkedBox box(walk);
    type_then(box, held, typed, step);
    QCOMPARE(box.raw(), raw);
    QStringList wrong;
    box.check_commit(QStringLiteral("step"), wrong);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("\n"))));
}

void TestSpinBoxBase::a_number_typed_beyond_the_range_commits_its_nearer_end_data()
{
    QTest::addColumn<SWalk>("walk");
    QTest::addColumn<quint32>("held");
    // In the C form; typed in the locale's.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<EStep>("finish");
    QTest::addColumn<quint32>("raw");

    const SWalk int_5{EKind::Int, 0, 5, 0, 100, {}, {}, false, {}};
    const SWalk falling{EKind::Int, 10, -2, 10, -10, {}, {}, false, {}};
    const SWalk half{EKind::Double, 0, 0.5, 0, 100, {}, {}, false, {}};
    const SWalk int_mv{EKind::Int, 0, 5, 0, 100, {}, {}, false, QStringLiteral("mV")};
    const SWalk slider_half{EKind::Slider, 0, 0.5, 0, 100, {}, {}, false, {}};

    for (const char *locale : {"C", "de_DE", "fr_FR", "ar_EG"}) {
        auto row = [locale](const char *name) -> QTestData & { return QTest::addRow("%s, %s", name, locale); };
        // Beyond the range: the nearer end, however the edit ends.
        row("int 0..100, 150, Return") << int_5 << 2u << "150" << EStep::Return << 20u;
        row("int 0..100, 150, keypad Enter") << int_5 << 2u << "150" << EStep::Enter << 20u;
        row("int 0..100, 150, focus out") << int_5 << 2u << "150" << EStep::FocusOut << 20u;
        row("int 0..100, 150, Down") << int_5 << 2u << "150" << EStep::Down << 19u;
        row("int 0..100, 150, Up") << int_5 << 2u << "150" << EStep::Up << 20u;
        row("int 0..100, -50, Return") << int_5 << 2u << "-50" << EStep::Return << 0u;
        row("int 0..100, 5000000000, Return") << int_5 << 2u << "5000000000" << EStep::Return << 20u;
        row("int 0..100, 20 digits, Return") << int_5 << 2u << "12345678901234567890" << EStep::Return << 20u;
        row("int 0..100, -20 digits, focus out") << int_5 << 2u << "-12345678901234567890" << EStep::FocusOut << 0u;
        row("int 10..-10, 150, Return") << falling << 12u << "150" << EStep::Return << 10u;
        row("int 10..-10, -50, focus out") << falling << 12u << "-50" << EStep::FocusOut << 20u;
        row("double 0..100, 120, Return") << half << 10u << "120" << EStep::Return << 200u;
        row("double 0..100, 700.5, focus out") << half << 10u << "700.5" << EStep::FocusOut << 200u;
        row("int 0..100, 150 mV, Return") << int_mv << 2u << "150mV" << EStep::Return << 20u;
        row("double 0..100, 120, Page Down") << half << 10u << "120" << EStep::PageDown << 190u;
        row("double 0..100, -0.5, Return") << half << 10u << "-0.5" << EStep::Return << 0u;
        row("double 0..100, -0.5, Down") << half << 10u << "-0.5" << EStep::Down << 0u;
        row("double 0..100, -0.5, focus out") << half << 1u << "-0.5" << EStep::FocusOut << 0u;
        row("double over 125 outside, 150, Return") << half << 250u << "150" << EStep::Return << 200u;
        // The spin-slider reports where the step ends, not also the end of
        // the range the step takes first.
        row("spin-slider 0..100, 120, Return") << slider_half << 10u << "120" << EStep::Return << 200u;
        row("spin-slider 0..100, 120, Down") << slider_half << 10u << "120" << EStep::Down << 199u;
        row("spin-slider 0..100, 120, Page Down") << slider_half << 10u << "120" << EStep::PageDown << 190u;
        row("spin-slider 0..100, 120, the wheel down") << slider_half << 10u << "120" << EStep::WheelDown << 199u;
        row("spin-slider 0..100, 120, the down button") << slider_half << 10u << "120" << EStep::DownButton << 199u;
        row("spin-slider 0..100, -0.5, Up") << slider_half << 10u << "-0.5" << EStep::Up << 1u;
        // No number: the value held before the typing.
        row("int, 5'000, Return") << int_5 << 2u << "5'000" << EStep::Return << 2u;
        row("int, 5e3, keypad Enter") << int_5 << 2u << "5e3" << EStep::Enter << 2u;
        row("int, 12a, focus out") << int_5 << 2u << "12a" << EStep::FocusOut << 2u;
        row("int, 12a, Down") << int_5 << 2u << "12a" << EStep::Down << 1u;
        row("double, 12a, Return") << half << 10u << "12a" << EStep::Return << 10u;
        row("double, 5'000, Up") << half << 10u << "5'000" << EStep::Up << 11u;
        row("double over 125 outside, 12a, Return") << half << 250u << "12a" << EStep::Return << 250u;
        row("spin-slider, 12a, Down") << slider_half << 10u << "12a" << EStep::Down << 9u;
    }
}

// A number typed beyond the range commits the nearer end of the range,
// shown and reported once; text that is no number commits nothing and shows
// the value held before the typing again. A step goes on from there. The
// prefix that keyboard tracking took while the text was typed stays no
// value.
void TestSpinBoxBase::a_number_typed_beyond_the_range_commits_its_nearer_end()
{
    QFETCH(SWalk, walk);
    QFETCH(quint32, held);
    QFETCH(QString, typed);
    QFETCH(EStep, finish);
    QFETCH(quint32, raw);

    const CQvDefaultLocale in(QString::fromLatin1(QTest::currentDataTag()).section(QStringLiteral(", "), -1));
    CQvWalkedBox box(walk);
    const int reports = type_then(box, held, in_locale_form(typed, QLocale()), finish);
    QCOMPARE(box.raw(), raw);
    QVERIFY2(reports <= 1, "reported more than once");
    QStringList wrong;
    box.check_commit(QStringLiteral("commit"), wrong);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("\n"))));
}

void TestSpinBoxBase::a_box_hidden_while_typed_into_commits_as_focus_loss_does_data()
{
    QTest::addColumn<SWalk>("walk");
    QTest::addColumn<quint32>("held");
    // In the C form; typed in the locale's.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<quint32>("raw");

    const SWalk int_5{EKind::Int, 0, 5, 0, 100, {}, {}, false, {}};
    const SWalk half{EKind::Double, 0, 0.5, 0, 100, {}, {}, false, {}};
    const SWalk slider_tenths{EKind::Slider, 0, 0.1, 0, 25.5, {}, {}, false, {}};

    for (const char *locale : {"C", "de_DE", "fr_FR", "ar_EG"}) {
        auto row = [locale](const char *name) -> QTestData & { return QTest::addRow("%s, %s", name, locale); };
        row("int steps of 5, 7 nearer 5") << int_5 << 2u << "7" << 1u;
        row("int steps of 5, 9 nearer 10") << int_5 << 0u << "9" << 2u;
        row("int 0..100, 150 beyond the range") << int_5 << 2u << "150" << 20u;
        row("int, 12a no number") << int_5 << 2u << "12a" << 2u;
        row("double half steps, 40.3 nearer 40.5") << half << 20u << "40.3" << 81u;
        row("double half steps, 120 beyond the range") << half << 10u << "120" << 200u;
        row("spin-slider tenths, 12.34 nearer 12.3") << slider_tenths << 5u << "12.34" << 123u;
    }
}

// The edit of a box ends as a focus loss ends it when the box is hidden
// with a number typed and not committed: the number snaps to its grid, or
// beyond the range commits the nearer end, and the box shows, holds and
// has reported that raw value once (a field marked instant writes what it
// reports).
void TestSpinBoxBase::a_box_hidden_while_typed_into_commits_as_focus_loss_does()
{
    QFETCH(SWalk, walk);
    QFETCH(quint32, held);
    QFETCH(QString, typed);
    QFETCH(quint32, raw);

    const CQvDefaultLocale in(QString::fromLatin1(QTest::currentDataTag()).section(QStringLiteral(", "), -1));
    CQvWalkedBox box(walk);
    const int reports = type_then(box, held, in_locale_form(typed, QLocale()), EStep::Hide);
    QStringList wrong;
    if (box.raw() != raw)
        wrong << QStringLiteral("holds raw %1, a focus loss commits %2").arg(box.raw()).arg(raw);
    if (reports > 1)
        wrong << QStringLiteral("reported %1 times").arg(reports);
    box.check_commit(QStringLiteral("hide"), wrong);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("\n"))));
}

void TestSpinBoxBase::a_separator_out_of_its_place_makes_no_number_data()
{
    QTest::addColumn<SWalk>("walk");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<quint32>("held");
    // As typed, in no locale's form.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<EStep>("finish");
    QTest::addColumn<quint32>("raw");

    const SWalk int_5{EKind::Int, 0, 5, 0, 100, {}, {}, false, {}};
    const SWalk half{EKind::Double, 0, 0.5, 0, 100, {}, {}, false, {}};
    // A decimal mark of another locale is a group separator here, where no
    // group of three digits follows it: the text is no number, and the
    // value held before the typing stays (not 1.5 read as 15).
    QTest::newRow("double, de_DE, 1.5, Return") << half << "de_DE" << 4u << "1.5" << EStep::Return << 4u;
    QTest::newRow("double, de_DE, 1.5, focus out") << half << "de_DE" << 4u << "1.5" << EStep::FocusOut << 4u;
    QTest::newRow("double, de_DE, .5, Return") << half << "de_DE" << 4u << ".5" << EStep::Return << 4u;
    QTest::newRow("double, C, 1,5, Return") << half << "C" << 4u << "1,5" << EStep::Return << 4u;
    QTest::newRow("double, C, 1,5, Up") << half << "C" << 4u << "1,5" << EStep::Up << 5u;
    QTest::newRow("int, de_DE, 1.5, Return") << int_5 << "de_DE" << 4u << "1.5" << EStep::Return << 4u;
    QTest::newRow("int, C, 1,5, Return") << int_5 << "C" << 4u << "1,5" << EStep::Return << 4u;
    // Separators in their places stay a number beyond the range.
    QTest::newRow("double, de_DE, 5.000, Return") << half << "de_DE" << 4u << "5.000" << EStep::Return << 200u;
    QTest::newRow("int, C, 5,000, Return") << int_5 << "C" << 4u << "5,000" << EStep::Return << 20u;
}

void TestSpinBoxBase::a_separator_out_of_its_place_makes_no_number()
{
    QFETCH(SWalk, walk);
    QFETCH(QString, locale);
    QFETCH(quint32, held);
    QFETCH(QString, typed);
    QFETCH(EStep, finish);
    QFETCH(quint32, raw);

    const CQvDefaultLocale in(locale);
    CQvWalkedBox box(walk);
    type_then(box, held, typed, finish);
    QCOMPARE(box.raw(), raw);
}

void TestSpinBoxBase::an_entry_taken_back_after_a_reading_arrived_writes_nothing_data()
{
    QTest::addColumn<SWalk>("walk");
    QTest::addColumn<bool>("focus_out");
    const SWalk int_5{EKind::Int, 0, 5, 0, 100, {}, {}, false, {}};
    const SWalk half{EKind::Double, 0, 0.5, 0, 100, {}, {}, false, {}};
    const SWalk slider_tenths{EKind::Slider, 0, 0.1, 0, 25.5, {}, {}, false, {}};
    QTest::newRow("int, focus out") << int_5 << true;
    QTest::newRow("int, Return") << int_5 << false;
    QTest::newRow("double, focus out") << half << true;
    QTest::newRow("spin-slider, focus out") << slider_tenths << true;
    // Its spin box shows one decimal: 0.05 + raw 9 * 0.1 shows as 1.0.
    QTest::newRow("spin-slider tenths from 0.05, focus out")
        << SWalk{EKind::Slider, 0, 0.1, 0.05, 10.05, {}, {}, false, {}} << true;
    QTest::newRow("spin-slider tenths from 0.05, Return")
        << SWalk{EKind::Slider, 0, 0.1, 0.05, 10.05, {}, {}, false, {}} << false;
}

// The box holds raw 4. The engineer deletes the last character; while the
// entry is open a reading brings raw 9 from the chip (held behind the
// entry). Ctrl+Z takes the entry back: the text is raw 4's again, which
// nobody typed. Ending the edit must report nothing (raw 4 back to the
// chip would undo what the chip holds) and keep raw 9.
void TestSpinBoxBase::an_entry_taken_back_after_a_reading_arrived_writes_nothing()
{
    QFETCH(SWalk, walk);
    QFETCH(bool, focus_out);
    CQvWalkedBox box(walk);
    box.set_chip(4, 0);
    CQvLineEdit *field = text_field(box.spin());
    const QString old_text = field->text();
    field->end(false);
    QTest::keyClick(field, Qt::Key_Backspace);
    box.hold_chip(9);
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(field->text(), old_text);
    const int reports = box.reports();
    finish_edit(box.spin(), focus_out);
    QCOMPARE(box.reports() - reports, 0);
    QCOMPARE(box.raw(), 9u);
}

void TestSpinBoxBase::a_step_after_an_entry_taken_back_goes_on_from_the_reading_data()
{
    QTest::addColumn<SWalk>("walk");
    QTest::newRow("int") << SWalk{EKind::Int, 0, 5, 0, 100, {}, {}, false, {}};
    QTest::newRow("double") << SWalk{EKind::Double, 0, 0.5, 0, 100, {}, {}, false, {}};
    QTest::newRow("spin-slider") << SWalk{EKind::Slider, 0, 0.1, 0, 25.5, {}, {}, false, {}};
}

// As above, but the edit ends with a step up: it goes on from the reading
// (raw 9 to 10), not from raw 4 the undo showed again.
void TestSpinBoxBase::a_step_after_an_entry_taken_back_goes_on_from_the_reading()
{
    QFETCH(SWalk, walk);
    CQvWalkedBox box(walk);
    box.set_chip(4, 0);
    CQvLineEdit *field = text_field(box.spin());
    field->end(false);
    QTest::keyClick(field, Qt::Key_Backspace);
    box.hold_chip(9);
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    const int reports = box.reports();
    QTest::keyClick(box.spin(), Qt::Key_Up);
    QCOMPARE(box.raw(), 10u);
    QCOMPARE(box.reports() - reports, 1);
}

void TestSpinBoxBase::a_step_over_the_number_typed_again_goes_on_from_it_data()
{
    QTest::addColumn<SWalk>("walk");
    QTest::addColumn<quint32>("held");
    QTest::addColumn<quint32>("reading");
    QTest::addColumn<EStep>("step");
    QTest::addColumn<quint32>("raw");

    struct SKind
    {
        const char *name;
        SWalk walk;
        quint32 top;
    };
    // The spin-slider's spin box rounds its grid values to one decimal
    // (0.05 + raw 10 * 0.1 shows as 1.1).
    const SKind kinds[] = {
        {"int", {EKind::Int, 0, 5, 0, 100, {}, {}, false, {}}, 20u},
        {"double", {EKind::Double, 0, 0.5, 0, 100, {}, {}, false, {}}, 200u},
        {"spin-slider", {EKind::Slider, 0, 0.1, 0.05, 25.55, {}, {}, false, {}}, 255u},
    };
    const QPair<EStep, const char *> ups[] = {{EStep::Wheel, "wheel"}, {EStep::UpButton, "up button"}};
    const QPair<EStep, const char *> downs[] = {{EStep::WheelDown, "wheel"}, {EStep::DownButton, "down button"}};
    for (const SKind &kind : kinds) {
        for (const auto &up : ups) {
            QTest::addRow("%s, a reading at the top, %s", kind.name, up.second)
                << kind.walk << 10u << kind.top << up.first << 11u;
            QTest::addRow("%s, a reading beyond the range, %s", kind.name, up.second)
                << kind.walk << 10u << kind.top + 10 << up.first << 11u;
        }
        for (const auto &down : downs) {
            QTest::addRow("%s at its top, a reading beyond the range, %s", kind.name, down.second)
                << kind.walk << kind.top << kind.top + 10 << down.first << kind.top - 1;
        }
    }
}

// The box holds a raw value; the engineer types the number it shows again
// and a reading at or beyond the top of the range is held behind that
// entry. A step by the wheel or a step button goes on from the number
// typed, as a step key does, and reports where it ends: the step is
// neither refused (as if the box stood at the reading) nor taken from the
// end the reading stands for.
void TestSpinBoxBase::a_step_over_the_number_typed_again_goes_on_from_it()
{
    QFETCH(SWalk, walk);
    QFETCH(quint32, held);
    QFETCH(quint32, reading);
    QFETCH(EStep, step);
    QFETCH(quint32, raw);

    CQvWalkedBox box(walk);
    box.set_chip(held, 0);
    QAbstractSpinBox *spin = box.spin();
    spin->window()->show();
    spin->setFocus();
    CQvLineEdit *field = text_field(spin);
    const QString shown = field->text();
    field->selectAll();
    type_like_a_user(spin, shown);
    box.hold_chip(reading);
    end_edit(spin, step);
    QVERIFY2(box.raw() == raw, qPrintable(QStringLiteral("typed \"%1\" again, after the step raw %2 (\"%3\")")
                                              .arg(shown)
                                              .arg(box.raw())
                                              .arg(spin->text())));
    QStringList wrong;
    box.check_commit(QStringLiteral("step"), wrong);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("\n"))));
}

void TestSpinBoxBase::an_entry_left_without_a_number_shows_a_reading_at_an_end_data()
{
    QTest::addColumn<SWalk>("walk");
    QTest::addColumn<quint32>("held");
    QTest::addColumn<quint32>("reading");
    // What is left in the text field: no number.
    QTest::addColumn<QString>("left");
    QTest::addColumn<EStep>("end");

    struct SGrid
    {
        const char *name;
        SWalk walk;
        quint32 reading;
    };
    // Grid values at an end that lie a hair (or a rounded digit) beyond the
    // range the spin box holds: 7 * 0.1 is 0.7000000000000001 over a
    // maximum of 0.7; 0.05 shows as 0.1, the spin box's minimum; 0.125 +
    // 20 * 0.25 is 5.125, over a maximum of 5.
    const SGrid grids[] = {
        {"double 0 to 0.7 by 0.1, a reading at the top", {EKind::Double, 0, 0.1, 0, 0.7, {}, {}, false, {}}, 7u},
        {"double -0.3 to 0.3 by 0.1, a reading at the top", {EKind::Double, 0, 0.1, -0.3, 0.3, {}, {}, false, {}}, 6u},
        {"double from 0.05 by 0.1, a reading at the bottom",
         {EKind::Double, 0, 0.1, 0.05, 25.55, {}, {}, false, {}},
         0u},
        {"double 0.125 to 5 by 0.25, a reading at the top", {EKind::Double, 0, 0.25, 0.125, 5, {}, {}, false, {}}, 20u},
        {"spin-slider from 0.05 by 0.1, a reading at the bottom",
         {EKind::Slider, 0, 0.1, 0.05, 25.55, {}, {}, false, {}},
         0u},
        {"spin-slider -0.3 to 0.3 by 0.1, a reading at the top",
         {EKind::Slider, 0, 0.1, -0.3, 0.3, {}, {}, false, {}},
         6u},
    };
    const QPair<EStep, const char *> ends[] = {
        {EStep::Return, "Return"}, {EStep::FocusOut, "focus out"}, {EStep::Hide, "hidden"}};
    for (const SGrid &grid : grids) {
        for (const auto &end : ends) {
            QTest::addRow("%s, emptied, %s", grid.name, end.second)
                << grid.walk << 3u << grid.reading << QString() << end.first;
        }
    }
    // A grid value a hair below zero (-0.9 + 3 * 0.3) shows as 0.0.
    const SWalk below_zero{EKind::Double, 0, 0.3, -0.9, 0.9, {}, {}, false, {}};
    QTest::newRow("double -0.9 to 0.9 by 0.3, a reading a hair below 0, a lone minus, Return")
        << below_zero << 1u << 3u << QStringLiteral("-") << EStep::Return;
    QTest::newRow("double -0.9 to 0.9 by 0.3, a reading a hair below 0, emptied, focus out")
        << below_zero << 1u << 3u << QString() << EStep::FocusOut;
}

// The box holds a raw value; the engineer types a number, a reading is held
// behind it, and the engineer leaves no number in the field (emptied, or a
// lone minus) and ends the edit. The box then shows the reading, known
// already: nothing is reported (an instant field would write the old
// number, or the reading back over a chip that moved on), also where the
// reading's grid value lies at an end the spin box rounds or bounds.
void TestSpinBoxBase::an_entry_left_without_a_number_shows_a_reading_at_an_end()
{
    QFETCH(SWalk, walk);
    QFETCH(quint32, held);
    QFETCH(quint32, reading);
    QFETCH(QString, left);
    QFETCH(EStep, end);

    CQvWalkedBox box(walk);
    box.set_chip(held, 0);
    QAbstractSpinBox *spin = box.spin();
    spin->window()->show();
    spin->setFocus();
    CQvLineEdit *field = text_field(spin);
    field->selectAll();
    type_like_a_user(spin, QStringLiteral("9"));
    box.hold_chip(reading);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    type_like_a_user(spin, left);
    const int reports = box.reports();
    end_edit(spin, end);
    QVERIFY2(box.reports() == reports && box.raw() == reading,
             qPrintable(QStringLiteral("reading %1 held: %2 reports, the box holds raw %3 and shows \"%4\"")
                            .arg(reading)
                            .arg(box.reports() - reports)
                            .arg(box.raw())
                            .arg(spin->text())));
    QCOMPARE(box.number_text(), box.held_as_shown());
}

void TestSpinBoxBase::the_spin_slider_takes_the_top_its_spin_box_shows_data()
{
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("interval");
    QTest::addColumn<double>("maximum");
    // A step, or Return over an emptied field with a reading of the top
    // held behind the number typed.
    QTest::addColumn<EStep>("step");

    // The top grid value lies beyond the maximum (0.05 + 185 * 0.1 is
    // 18.55 over 18.513); the spin box shows it as the maximum rounded to
    // its decimals (18.5), halfway between two grid values.
    const struct
    {
        const char *name;
        double minimum, interval, maximum;
    } grids[] = {
        {"0.05 to 18.513 by 0.1", 0.05, 0.1, 18.513},
        {"0.05 to 5.634 by 0.1", 0.05, 0.1, 5.634},
        {"0.025 to 0.852 by 0.05", 0.025, 0.05, 0.852},
        {"0.05 to 0.62 by 0.1", 0.05, 0.1, 0.62},
        {"0.05 to 0.72 by 0.1", 0.05, 0.1, 0.72},
        {"-0.95 to -0.88 by 0.1", -0.95, 0.1, -0.88},
        {"0.005 to 0.032 by 0.01", 0.005, 0.01, 0.032},
        {"0.05 to 2.5 by 0.1", 0.05, 0.1, 2.5},
    };
    const QPair<EStep, const char *> steps[] = {
        {EStep::Up, "Up"}, {EStep::UpButton, "Up button"}, {EStep::PageUp, "Page Up"}};
    for (const auto &grid : grids) {
        for (const auto &step : steps) {
            QTest::addRow("%s, %s", grid.name, step.second)
                << grid.minimum << grid.interval << grid.maximum << step.first;
        }
        QTest::addRow("%s, beyond the top, a reading of the top, emptied, Return", grid.name)
            << grid.minimum << grid.interval << grid.maximum << EStep::Return;
    }
}

// The spin-slider's spin box steps from the raw value below the top to the
// top (the raw maximum, shown as the maximum it rounds to): the control
// reports that raw value once and holds it, with the slider at its end; an
// instant field writes it, a Block Write reads it. A reading of the top,
// held behind a number typed over a value beyond the range and shown when
// the field is left empty, is known already: nothing is reported, and the
// slider stands at its end.
void TestSpinBoxBase::the_spin_slider_takes_the_top_its_spin_box_shows()
{
    QFETCH(double, minimum);
    QFETCH(double, interval);
    QFETCH(double, maximum);
    QFETCH(EStep, step);

    CQvWalkedBox box({EKind::Slider, 0, interval, minimum, maximum, {}, {}, false, {}});
    const quint32 top = box.raw_maximum();
    QVERIFY(box.shown_from_raw(top) > maximum);
    const bool over_reading = step == EStep::Return;
    box.set_chip(over_reading ? top + 3 : top - 1, 0);
    QAbstractSpinBox *spin = box.spin();
    spin->window()->show();
    spin->setFocus();
    if (over_reading) {
        text_field(spin)->selectAll();
        type_like_a_user(spin, QStringLiteral("9"));
        box.hold_chip(top);
        text_field(spin)->selectAll();
        QTest::keyClick(text_field(spin), Qt::Key_Delete);
    }
    const int before = box.reports();
    end_edit(spin, step);
    const int reports = box.reports() - before;
    QStringList wrong;
    if (over_reading && box.slider()->value() != box.slider()->maximum())
        wrong << QStringLiteral("slider at %1 of %2").arg(box.slider()->value()).arg(box.slider()->maximum());
    if (!over_reading)
        box.check_commit(QStringLiteral("to the top"), wrong);
    QVERIFY2(reports == (over_reading ? 0 : 1) && box.raw() == top && wrong.isEmpty(),
             qPrintable(QStringLiteral("%1 reports, the control holds raw %2 (top %3), the spin box shows \"%4\"; %5")
                            .arg(reports)
                            .arg(box.raw())
                            .arg(top)
                            .arg(box.spin()->text(), wrong.join(QStringLiteral("; ")))));
}

void TestSpinBoxBase::the_spin_slider_keeps_the_raw_its_spin_box_holds_data()
{
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("interval");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<quint32>("start");
    QTest::addRow("1e17 by 1 from start 5") << 1e17 << 1.0 << 1e17 + 256 << 5u;
    QTest::addRow("0.05 by 0.1 from start 3") << 0.05 << 0.1 << 18.513 << 3u;
    QTest::addRow("1/2048 from start 3") << 0.0 << 0.00048828125 << 1.0 << 3u;
    QTest::addRow("1e17 by 1") << 1e17 << 1.0 << 1e17 + 256 << 0u;
    QTest::addRow("1e16 by 0.5") << 1e16 << 0.5 << 1e16 + 64 << 0u;
    QTest::addRow("0.05 by 0.1") << 0.05 << 0.1 << 18.513 << 0u;
    QTest::addRow("1/2048") << 0.0 << 0.00048828125 << 1.0 << 0u;
    QTest::addRow("0.1234567") << 0.0 << 0.1234567 << 100.0 << 0u;
    QTest::addRow("falling 0.1") << 10.0 << -0.1 << 0.0 << 0u;
    QTest::addRow("-1e17 by 3") << -1e17 << 3.0 << -1e17 + 900 << 0u;
    QTest::addRow("1e15 by 0.01") << 1e15 << 0.01 << 1e15 + 2 << 0u;
    QTest::addRow("0.025 to 0.852 by 0.05") << 0.025 << 0.05 << 0.852 << 0u;
    QTest::addRow("falling 0.05 from 0.025") << 0.025 << -0.05 << -0.852 << 0u;
    QTest::addRow("1e-7 by 1.5e-8") << 1e-7 << 1.5e-8 << 2e-6 << 0u;
}

// Random moves (values from code, steps, slider moves, typed numbers): the
// control holds the raw value its spin box holds, the slider stands at it,
// and every report carries it.
void TestSpinBoxBase::the_spin_slider_keeps_the_raw_its_spin_box_holds()
{
    QFETCH(double, minimum);
    QFETCH(double, interval);
    QFETCH(double, maximum);
    QFETCH(quint32, start);

    CQvDoubleSpinSliderBox box(interval, minimum, maximum, start, start, QString(), false, QString(), nullptr);
    box.show();
    CQvDoubleSpinBox *spin = box.spin_box();
    QSlider *slider = box.slider();
    QList<quint32> reports;
    QObject::connect(&box, &CQvDoubleSpinSliderBox::m_value_changed,
                     [&](SQvControlSignal *signal) { reports << signal->value; });
    QRandomGenerator random(qHash(QString::fromLatin1(QTest::currentDataTag())));
    QStringList wrong;
    for (int i = 0; i < 3000 && wrong.size() < 5; ++i) {
        const quint32 top = spin->raw_maximum();
        quint32 before = box.value();
        int reported = reports.size();
        QString move;
        const int kind = int(random.bounded(8));
        // A value set from code may be reported; a report carries it.
        const bool by_code = kind == 0;
        switch (kind) {
        case 0: {
            const quint32 raw = start + random.bounded(top + 1 - start);
            box.set_value(raw);
            move = QStringLiteral("set %1").arg(raw);
            break;
        }
        case 1: {
            const int steps = int(random.bounded(7u)) - 3;
            spin->stepBy(steps);
            move = QStringLiteral("step %1").arg(steps);
            break;
        }
        case 2: {
            const int position = slider->minimum() + int(random.bounded(quint32(slider->maximum() - slider->minimum()) + 1));
            slider->setValue(position);
            move = QStringLiteral("slider %1").arg(position);
            break;
        }
        case 6: {
            // The control's range set again from code (a new top, a value in it).
            double high = maximum + (random.bounded(3u) - 1.0) * interval * random.bounded(20u);
            // The grid runs from the minimum towards the maximum.
            if ((high - minimum) / interval < 1)
                high = minimum + interval;
            const double initial = minimum + random.generateDouble() * (high - minimum);
            box.set_range(interval, minimum, high, initial);
            move = QStringLiteral("range to %1 at %2").arg(high, 0, 'g', 17).arg(initial, 0, 'g', 17);
            break;
        }
        case 4: {
            // A number between grid values, typed and committed.
            spin->setFocus();
            text_field(spin)->selectAll();
            const double number = spin->minimum() + random.generateDouble() * (spin->maximum() - spin->minimum());
            const QString typed = spin->textFromValue(number);
            type_like_a_user(spin, typed);
            QTest::keyClick(text_field(spin), Qt::Key_Return);
            move = QStringLiteral("typed between %1").arg(typed);
            break;
        }
        case 5: {
            // A reading held behind typing, then Return or an emptied field.
            spin->setFocus();
            text_field(spin)->selectAll();
            const QString typed = spin->textFromValue(spin->held_number_of(random.bounded(top + 1)));
            type_like_a_user(spin, typed);
            const quint32 reading = random.bounded(top + 1);
            box.hold_value(reading);
            // The reading is known: what the commit changes from it is reported.
            before = box.value();
            reported = reports.size();
            const bool empty = random.bounded(2) == 0;
            if (empty) {
                text_field(spin)->selectAll();
                QTest::keyClick(text_field(spin), Qt::Key_Delete);
            }
            QTest::keyClick(text_field(spin), Qt::Key_Return);
            move = QStringLiteral("typed %1 over reading %2%3").arg(typed).arg(reading).arg(empty ? ", emptied" : "");
            break;
        }
        default: {
            spin->setFocus();
            text_field(spin)->selectAll();
            const QString typed = spin->textFromValue(spin->held_number_of(random.bounded(top + 1)));
            type_like_a_user(spin, typed);
            QTest::keyClick(text_field(spin), Qt::Key_Return);
            move = QStringLiteral("typed %1").arg(typed);
            break;
        }
        }
        const quint32 now = box.value();
        const QString where = QStringLiteral("%1 (from %2): control %3, spin box %4, slider %5, shows \"%6\"")
                                  .arg(move).arg(before).arg(now).arg(spin->value()).arg(slider->value())
                                  .arg(spin->text());
        if (now != spin->value())
            wrong << where;
        else if (now <= spin->raw_maximum() && slider->value() != int(now) && spin->raw_maximum() < 100000)
            wrong << where + QStringLiteral(" (slider not at it)");
        else if (spin->held_number_of(now) != spin->QDoubleSpinBox::value())
            wrong << where + QStringLiteral(" (not the number shown)");
        else if ((!by_code && kind != 6 && (now != before) != (reports.size() != reported))
                 || (reports.size() != reported && reports.last() != now))
            wrong << where + QStringLiteral(", reports %1").arg(reports.size() - reported);
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("\n"))));
}

void TestSpinBoxBase::the_spin_slider_built_below_its_start_shows_its_value_data()
{
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("interval");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<quint32>("start");
    QTest::addColumn<quint32>("raw");

    QTest::addRow("0.05 by 0.1 from start 3, raw 0") << 0.05 << 0.1 << 18.513 << 3u << 0u;
    QTest::addRow("0.05 by 0.1 from start 3, raw 2") << 0.05 << 0.1 << 18.513 << 3u << 2u;
    QTest::addRow("1/2048 from start 3, raw 1") << 0.0 << 0.00048828125 << 1.0 << 3u << 1u;
    QTest::addRow("0 by 1 from start 10, raw 4") << 0.0 << 1.0 << 100.0 << 10u << 4u;
}

// A spin-slider built for a field whose chip value lies below its start (a
// register read before the page is built): the control holds that raw value
// and its spin box shows it (its own number, outside the range), and a step
// up takes the start, reported once, as after set_value.
void TestSpinBoxBase::the_spin_slider_built_below_its_start_shows_its_value()
{
    QFETCH(double, minimum);
    QFETCH(double, interval);
    QFETCH(double, maximum);
    QFETCH(quint32, start);
    QFETCH(quint32, raw);

    CQvDoubleSpinSliderBox box(interval, minimum, maximum, start, raw, QString(), false, QString(), nullptr);
    CQvDoubleSpinBox *spin = box.spin_box();
    QList<quint32> reports;
    QObject::connect(&box, &CQvDoubleSpinSliderBox::m_value_changed,
                     [&](SQvControlSignal *signal) { reports << signal->value; });
    const QString built = QStringLiteral("built: control %1, spin box %2 (outside: %3), shows \"%4\"")
                              .arg(box.value()).arg(spin->value()).arg(spin->is_outside_range()).arg(spin->text());
    const bool held = box.value() == raw && spin->value() == raw;
    spin->stepBy(1);
    const QString stepped = QStringLiteral("step up: control %1, spin box %2, shows \"%3\", %4 reports")
                                .arg(box.value()).arg(spin->value()).arg(spin->text()).arg(reports.size());
    QVERIFY2(held && box.value() == spin->value() && reports.size() == 1 && reports.last() == box.value(),
             qPrintable(built + QStringLiteral("; ") + stepped));
}

void TestSpinBoxBase::the_spin_slider_configured_again_shows_its_value_data()
{
    QTest::addColumn<double>("interval");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("initial");
    QTest::addColumn<qint64>("raw");  // the raw value it takes; -1: the grid's top

    QTest::addRow("0.5, 0 to 10, at 3") << 0.5 << 0.0 << 10.0 << 3.0 << qint64(6);
    QTest::addRow("0.5, 0 to 10, at -1") << 0.5 << 0.0 << 10.0 << -1.0 << qint64(0);
    QTest::addRow("0.5, 0 to 10, at 11") << 0.5 << 0.0 << 10.0 << 11.0 << qint64(-1);
    QTest::addRow("0.1 from 0.05 to 18.513, at 18.6") << 0.1 << 0.05 << 18.513 << 18.6 << qint64(-1);
    QTest::addRow("0.1 from 0.05 to 18.513, at 0.1") << 0.1 << 0.05 << 18.513 << 0.1 << qint64(1);
    // A grid that ends at the last 32-bit raw value before its maximum, a
    // start beyond that raw value but within the maximum: the top, not a
    // raw value cut to its low 32 bits.
    QTest::addRow("1 from 0 to 1e10, at 5e9") << 1.0 << 0.0 << 1e10 << 5e9 << qint64(-1);
    QTest::addRow("0.001 from 0 to 1e7, at 5e6") << 0.001 << 0.0 << 1e7 << 5e6 << qint64(-1);
    QTest::addRow("0.5 from 0 to 1e10, at 9e9") << 0.5 << 0.0 << 1e10 << 9e9 << qint64(-1);
}

// A tool bar's spin-slider configured from its settings after it was built
// (a start value anywhere): the control holds the raw value of the start's
// grid step, a start outside the grid at its nearer end, as its spin box
// holds it, and a step reports the value the spin box then shows.
void TestSpinBoxBase::the_spin_slider_configured_again_shows_its_value()
{
    QFETCH(double, interval);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(double, initial);
    QFETCH(qint64, raw);

    CQvDoubleSpinSliderBox box(nullptr, 0.5, 0, 10, 0, QString(), true);
    box.set_config(interval, minimum, maximum, initial, QString(), true);
    CQvDoubleSpinBox *spin = box.spin_box();
    QList<quint32> reports;
    QObject::connect(&box, &CQvDoubleSpinSliderBox::m_value_changed,
                     [&](SQvControlSignal *signal) { reports << signal->value; });
    const QString built = QStringLiteral("configured: control %1, spin box %2 (outside: %3), shows \"%4\"")
                              .arg(box.value()).arg(spin->value()).arg(spin->is_outside_range()).arg(spin->text());
    const bool held = box.value() == spin->value() && box.value() == (raw < 0 ? spin->raw_maximum() : quint32(raw));
    spin->stepBy(1);
    spin->stepBy(-1);
    const QString stepped = QStringLiteral("step up and down: control %1, spin box %2, shows \"%3\", reports %4")
                                .arg(box.value()).arg(spin->value()).arg(spin->text()).arg(reports.size());
    QVERIFY2(held && box.value() == spin->value() && (reports.isEmpty() || reports.last() == box.value()),
             qPrintable(built + QStringLiteral("; ") + stepped));
}

void TestSpinBoxBase::the_spin_slider_built_for_a_chip_value_holds_that_raw_data()
{
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("interval");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<quint32>("start");
    QTest::addColumn<quint32>("raw");

    QTest::addRow("1e16 by 0.5, raw 1") << 1e16 << 0.5 << 1e16 + 64 << 0u << 1u;
    QTest::addRow("1e16 by 0.5, raw 3") << 1e16 << 0.5 << 1e16 + 64 << 0u << 3u;
    QTest::addRow("1e15 by 0.1, raw 7") << 1e15 << 0.1 << 1e15 + 100 << 0u << 7u;
    QTest::addRow("1e9 by 1e-7, raw 3") << 1e9 << 1e-7 << 1e9 + 1e-4 << 0u << 3u;
    QTest::addRow("-1e9 by 1e-7, raw 16") << -1e9 << 1e-7 << -1e9 + 1e-4 << 0u << 16u;
    QTest::addRow("1e17 by 1 from start 5, raw 2 below it") << 1e17 << 1.0 << 1e17 + 256 << 5u << 2u;
    QTest::addRow("1e17 by 1 from start 5, raw 7") << 1e17 << 1.0 << 1e17 + 256 << 5u << 7u;
    QTest::addRow("0 by 0.5 to 10, raw 25 above the top") << 0.0 << 0.5 << 10.0 << 0u << 25u;
}

// A spin-slider built for a register field holds the raw value the chip
// holds, at every grid size: where the decimals cannot tell neighbouring
// raw values apart it still holds that one (as its spin box does when set
// to it), and one outside start ... top is shown outside the range.
void TestSpinBoxBase::the_spin_slider_built_for_a_chip_value_holds_that_raw()
{
    QFETCH(double, minimum);
    QFETCH(double, interval);
    QFETCH(double, maximum);
    QFETCH(quint32, start);
    QFETCH(quint32, raw);

    CQvDoubleSpinSliderBox box(interval, minimum, maximum, start, raw, QString(), false, QString(), nullptr);
    CQvDoubleSpinBox *spin = box.spin_box();
    const bool outside = raw < start || raw > spin->raw_maximum();
    const QString built = QStringLiteral("built: control %1, spin box %2 (outside: %3), shows \"%4\"")
                              .arg(box.value()).arg(spin->value()).arg(spin->is_outside_range()).arg(spin->text());
    QVERIFY2(box.value() == raw && spin->value() == raw && spin->is_outside_range() == outside, qPrintable(built));
}

void TestSpinBoxBase::the_spin_slider_set_up_again_at_a_chip_value_reports_only_that_value_data()
{
    QTest::addColumn<int>("setter");
    QTest::addColumn<double>("setting");

    QTest::addRow("maximum 2 below the chip value") << 0 << 2.0;
    QTest::addRow("minimum 8 (chip value above the top)") << 1 << 8.0;
    QTest::addRow("interval 2 (chip value above the top)") << 2 << 2.0;
}

// A spin-slider built for a chip value (raw 7 of 0 ... 10 by 0.5) and set
// up again by a setter that keeps that raw value: whatever it reports on the
// way is the value it then holds, never a raw value its spin box passed
// through while its range changed.
void TestSpinBoxBase::the_spin_slider_set_up_again_at_a_chip_value_reports_only_that_value()
{
    QFETCH(int, setter);
    QFETCH(double, setting);

    CQvDoubleSpinSliderBox box(0.5, 0, 10, 0, 7, QString(), false, QString(), nullptr);
    QList<quint32> reports;
    QObject::connect(&box, &CQvDoubleSpinSliderBox::m_value_changed,
                     [&](SQvControlSignal *signal) { reports << signal->value; });
    if (setter == 0) {
        box.set_maximum(setting);
    } else if (setter == 1) {
        box.set_minimum(setting);
    } else {
        box.set_interval(setting);
    }
    QStringList reported;
    for (quint32 value : qAsConst(reports)) {
        reported << QString::number(value);
    }
    const QString state = QStringLiteral("control %1, spin box %2 shows \"%3\", reports [%4]")
                              .arg(box.value()).arg(box.spin_box()->value()).arg(box.spin_box()->text())
                              .arg(reported.join(QStringLiteral(", ")));
    QVERIFY2(box.value() == 7 && box.spin_box()->value() == 7, qPrintable(state));
    for (quint32 value : qAsConst(reports)) {
        QVERIFY2(value == box.value(), qPrintable(state));
    }
}

QTEST_MAIN(TestSpinBoxBase)
#include "test_spin_box_base.moc"
