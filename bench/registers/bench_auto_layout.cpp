// The register layout with a large register map: loading it until the
// module tab and the register bar exist (beside a bare streaming pass over
// the same files into plain records, the yardstick of the load), the first
// showing of its largest group page, writing a Read All answer into every
// register, and a Write All of every register with its answers.
#include "core/global_function.h"
#include "core/log_operate.h"
#include "registers/auto_layout.h"
#include "registers/chip_reg_group.h"
#include "registers/chip_register.h"
#include "registers/register_bar.h"
#include "widgets/tab.h"

#include "big_register_map.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QPushButton>
#include <QPair>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>
#include <QXmlStreamReader>

#include <memory>

namespace {

using namespace qv_bench;

class CQvBigMap
{
public:
    QTemporaryDir folder;
    QStringList paths;
    CQvLogOperate writer{nullptr, false, QStringLiteral("bench"), QStringLiteral("1"),
                         folder.path() + QStringLiteral("/Log")};
    CQvGlobalFunction services{nullptr, &writer, false};
    QMap<QString, quint16> adapter_params;

    // registers in all, a quarter in each module.
    explicit CQvBigMap(int registers = k_modules * k_groups * k_group_registers)
    {
        for (int m = 0; m < k_modules; ++m) {
            const QString path = folder.path() + QStringLiteral("/m%1.xml").arg(m);
            QFile file(path);
            if (file.open(QIODevice::WriteOnly)) {
                file.write(module_file(m, registers / k_modules).toUtf8());
            }
            paths << path;
        }
    }

    std::unique_ptr<CQvAutoLayout> make_layout()
    {
        return std::make_unique<CQvAutoLayout>(
            nullptr, nullptr, &adapter_params, 42, 10, 1, 2, 3, 0, &services, QStringLiteral(".\\Resource\\fold.ico"),
            QStringLiteral(".\\Resource\\unfold.ico"), QStringLiteral(".\\Resource\\set.ico"),
            QStringLiteral(".\\Resource\\download.ico"), QStringLiteral(".\\Resource\\upload.ico"), 1, 1);
    }
};

// A layout with the map loaded and its module tab on screen.
std::unique_ptr<CQvAutoLayout> shown_layout(CQvBigMap &map)
{
    std::unique_ptr<CQvAutoLayout> layout = map.make_layout();
    QString message;
    layout->load_reg_cfg(map.paths, {}, message, true, false);
    CQvTab *modules = layout->get_module_tab();
    modules->resize(1000, 700);
    modules->show();
    QCoreApplication::processEvents();
    return layout;
}

void drain_log()
{
    // The log writer's thread takes what was logged between iterations.
    QCoreApplication::processEvents();
}

// The yardstick of the load: the same files read and parsed by a bare
// QXmlStreamReader pass into plain records, with nothing more (no objects,
// pages or links, no digest, no enciphered form, no nesting limit).
struct SBareSegment
{
    QString reg;
    uint bitr = 0;
    uint bitf = 0;
    uint len = 0;
};

struct SBareField
{
    QString name;
    QString block;
    QString type;
    uint len = 8;
    QVector<SBareSegment> segments;
    QVector<QVector<QPair<QString, QString>>> settings;
};

struct SBareRegister
{
    QString name;
    QString group;
    uint addr = 0;
    uint default_value = 0;
};

struct SBareGroup
{
    QString name;
    QString description;
    QStringList blocks;
};

struct SBareModule
{
    QMap<QString, QString> basic;
    QVector<SBareGroup> groups;
    QVector<SBareRegister> registers;
    QVector<SBareField> fields;
};

uint bare_number(const QStringRef &text)
{
    bool ok = false;
    const uint value = text.startsWith(QLatin1String("0x")) ? text.mid(2).toUInt(&ok, 16) : text.toUInt(&ok, 10);
    return ok ? value : 0;
}

SBareModule bare_stream_pass(const QString &path)
{
    SBareModule module;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return module;
    }
    QXmlStreamReader reader(file.readAll());
    enum class Section { other, basic, groups, registers, fields };
    Section section = Section::other;
    int depth = 0;  // 1 the root, 2 a section, 3 an entry, 4 an entry's child
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::EndElement) {
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement) {
            continue;
        }
        ++depth;
        const QStringRef name = reader.name();
        const QXmlStreamAttributes attributes = reader.attributes();
        if (depth == 2) {
            section = name == QLatin1String("BasicCfg")    ? Section::basic
                      : name == QLatin1String("Groups")    ? Section::groups
                      : name == QLatin1String("Registers") ? Section::registers
                      : name == QLatin1String("Fields")    ? Section::fields
                                                           : Section::other;
        } else if (depth == 3 && section == Section::basic) {
            const QString key = name.toString();
            module.basic.insert(key, reader.readElementText(QXmlStreamReader::IncludeChildElements));
            --depth;
        } else if (depth == 3 && section == Section::groups) {
            SBareGroup group;
            group.name = attributes.value(QLatin1String("name")).toString();
            group.description = attributes.value(QLatin1String("description")).toString();
            module.groups.append(group);
        } else if (depth == 4 && section == Section::groups && !module.groups.isEmpty()) {
            module.groups.last().blocks.append(attributes.value(QLatin1String("name")).toString());
        } else if (depth == 3 && section == Section::registers) {
            SBareRegister reg;
            for (const QXmlStreamAttribute &attribute : attributes) {
                const QStringRef key = attribute.name();
                if (key == QLatin1String("name")) {
                    reg.name = attribute.value().toString();
                } else if (key == QLatin1String("group")) {
                    reg.group = attribute.value().toString();
                } else if (key == QLatin1String("addr")) {
                    reg.addr = bare_number(attribute.value());
                } else if (key == QLatin1String("default")) {
                    reg.default_value = bare_number(attribute.value());
                }
            }
            module.registers.append(reg);
        } else if (depth == 3 && section == Section::fields) {
            SBareField field;
            for (const QXmlStreamAttribute &attribute : attributes) {
                const QStringRef key = attribute.name();
                if (key == QLatin1String("name")) {
                    field.name = attribute.value().toString();
                } else if (key == QLatin1String("block")) {
                    field.block = attribute.value().toString();
                } else if (key == QLatin1String("type")) {
                    field.type = attribute.value().toString();
                } else if (key == QLatin1String("len")) {
                    field.len = bare_number(attribute.value());
                }
            }
            module.fields.append(field);
        } else if (depth == 4 && section == Section::fields && !module.fields.isEmpty()) {
            SBareField &field = module.fields.last();
            if (name == QLatin1String("Reg")) {
                SBareSegment segment;
                segment.reg = attributes.value(QLatin1String("name")).toString();
                segment.bitr = bare_number(attributes.value(QLatin1String("bitr")));
                segment.bitf = bare_number(attributes.value(QLatin1String("bitf")));
                segment.len = bare_number(attributes.value(QLatin1String("len")));
                field.segments.append(segment);
            } else if (name == QLatin1String("Det")) {
                QVector<QPair<QString, QString>> settings;
                for (const QXmlStreamAttribute &attribute : attributes) {
                    settings.append({attribute.name().toString(), attribute.value().toString()});
                }
                field.settings.append(settings);
            }
        }
    }
    return module;
}

void BM_bare_stream_pass(benchmark::State &state)
{
    const int registers = int(state.range(0));
    CQvBigMap map(registers);
    for (auto _ : state) {
        int read = 0;
        for (const QString &path : qAsConst(map.paths)) {
            const SBareModule module = bare_stream_pass(path);
            read += module.registers.size();
            benchmark::DoNotOptimize(module.fields.size());
        }
        if (read != registers) {
            state.SkipWithError("the files did not parse");
            break;
        }
    }
}
BENCHMARK(BM_bare_stream_pass)
    ->ArgName("registers")
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(8000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_load_register_map(benchmark::State &state)
{
    const int registers = int(state.range(0));
    CQvBigMap map(registers);
    // Once beforehand: the program has made widgets (styles, fonts) before
    // it loads a map.
    {
        std::unique_ptr<CQvAutoLayout> warm = map.make_layout();
        QString message;
        warm->load_reg_cfg(map.paths, {}, message, true, false);
    }
    drain_log();
    for (auto _ : state) {
        std::unique_ptr<CQvAutoLayout> layout = map.make_layout();
        QString message;
        const bool loaded = layout->load_reg_cfg(map.paths, {}, message, true, false);
        if (!loaded || layout->get_module_tab() == nullptr || layout->get_register_bar() == nullptr
            || layout->get_registers().size() != registers) {
            state.SkipWithError("the map did not load");
            break;
        }
        state.PauseTiming();
        layout.reset();
        drain_log();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_load_register_map)
    ->ArgName("registers")
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(8000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The module tab is on screen with its first page; the time is that of
// turning to the largest group page (all are equally large here), whose
// widgets are made as it is shown.
void BM_first_show_of_largest_group(benchmark::State &state)
{
    CQvBigMap map;
    bool filled = true;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<CQvAutoLayout> layout = shown_layout(map);
        CQvTab *modules = layout->get_module_tab();
        auto *pages = qobject_cast<CQvTab *>(modules->widget(0));
        int largest = 1;
        for (int i = 1; i < pages->count(); ++i) {
            const auto *group = qobject_cast<CQvChipRegGroup *>(pages->widget(i));
            if (group->get_registers().size()
                > qobject_cast<CQvChipRegGroup *>(pages->widget(largest))->get_registers().size()) {
                largest = i;
            }
        }
        auto *group = qobject_cast<CQvChipRegGroup *>(pages->widget(largest));
        state.ResumeTiming();
        pages->setCurrentIndex(largest);
        QCoreApplication::processEvents();
        state.PauseTiming();
        filled = filled && group->is_filled();
        modules->hide();
        layout.reset();
        drain_log();
        state.ResumeTiming();
    }
    if (!filled) {
        state.SkipWithError("the page was not filled");
    }
}
BENCHMARK(BM_first_show_of_largest_group)->Unit(benchmark::kMillisecond)->Iterations(5);

// One synchronisation record per Read All step, as the bar builds them
// (42-byte bursts), written into all 4000 registers; the module tab shows
// its first page, so that one page of controls follows the values.
void BM_read_all_synchronisation(benchmark::State &state)
{
    CQvBigMap map;
    std::unique_ptr<CQvAutoLayout> layout = shown_layout(map);
    const QList<SQvCommStep> steps = layout->get_register_bar()->build_read_steps(layout->get_registers());
    QList<SQvRegSyncRecord> records;
    quint32 seed = 1;
    for (const SQvCommStep &step : steps) {
        SQvRegSyncRecord record;
        record.step = step;
        record.answer.ok = true;
        record.answer.len = quint16(step.count);
        for (quint32 k = 0; k < step.count; ++k) {
            seed = seed * 1103515245u + 12345u;
            record.answer.data[k] = (seed >> 16) & 0xFFu;
        }
        records << record;
    }
    for (auto _ : state) {
        for (const SQvRegSyncRecord &record : qAsConst(records)) {
            layout->synchronize_registers(record, 1);
        }
        state.PauseTiming();
        drain_log();
        state.ResumeTiming();
    }
    state.counters["steps"] = double(records.size());
    layout->get_module_tab()->hide();
}
BENCHMARK(BM_read_all_synchronisation)->Unit(benchmark::kMillisecond)->Iterations(5);

// Rounds of a click of one of the register bar's buttons, the job posted
// as the bar posts it (taken and freed at once, as a queue does) and one
// synchronisation record per step written back, its answer filled by
// answer(step, record); before_round runs untimed first. The module tab
// shows its first page, so that one page of controls follows the values.
template <typename Before, typename Answer>
void run_bar_rounds(benchmark::State &state, CQvAutoLayout *layout, QPushButton *button, Before before_round,
                    Answer answer)
{
    layout->get_register_bar()->set_buttons_enabled(true);
    QList<SQvRegSyncRecord> records;
    QObject receiver;
    QObject::connect(layout->get_register_bar(),
                     QOverload<SQvCommQueueParam *, bool>::of(&CQvRegisterBar::m_start_comm), &receiver,
                     [&records, &answer](SQvCommQueueParam *job, bool) {
                         for (const SQvCommStep &step : qAsConst(job->steps)) {
                             SQvRegSyncRecord record;
                             record.step = step;
                             record.answer.ok = true;
                             answer(step, &record);
                             records << record;
                         }
                         delete job;
                     });
    for (auto _ : state) {
        state.PauseTiming();
        before_round();
        records.clear();
        state.ResumeTiming();
        button->click();
        for (const SQvRegSyncRecord &record : qAsConst(records)) {
            layout->synchronize_registers(record, 1);
        }
        // What the freed job left to do (its end) runs too.
        QCoreApplication::processEvents();
        state.PauseTiming();
        drain_log();
        state.ResumeTiming();
    }
    state.counters["steps"] = double(records.size());
    layout->get_module_tab()->hide();
}

// The register bar's Write All of all 4000 registers with its answers.
// Every fourth register's page was changed before the write.
void BM_write_all_and_answers(benchmark::State &state)
{
    CQvBigMap map;
    std::unique_ptr<CQvAutoLayout> layout = shown_layout(map);
    const QList<CQvChipRegister *> registers = layout->get_registers();
    quint32 round = 0;
    run_bar_rounds(
        state, layout.get(), layout->get_register_bar()->get_write_all_button(),
        [&registers, &round]() {
            ++round;
            for (int i = 0; i < registers.size(); i += 4) {
                registers.at(i)->set_value((quint32(i) + round) & 0xFFu, false);
            }
        },
        [](const SQvCommStep &, SQvRegSyncRecord *) {});
}
BENCHMARK(BM_write_all_and_answers)->Unit(benchmark::kMillisecond)->Iterations(5);

// The register bar's Read All of all 4000 registers with its answers.
void BM_read_all_and_answers(benchmark::State &state)
{
    CQvBigMap map;
    std::unique_ptr<CQvAutoLayout> layout = shown_layout(map);
    quint32 seed = 1;
    run_bar_rounds(
        state, layout.get(), layout->get_register_bar()->get_read_all_button(), []() {},
        [&seed](const SQvCommStep &step, SQvRegSyncRecord *record) {
            record->answer.len = quint16(step.count);
            for (quint32 k = 0; k < step.count; ++k) {
                seed = seed * 1103515245u + 12345u;
                record->answer.data[k] = (seed >> 16) & 0xFFu;
            }
        });
}
BENCHMARK(BM_read_all_and_answers)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
