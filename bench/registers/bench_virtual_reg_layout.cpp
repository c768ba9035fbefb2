// Reading a virtual register file: registers, fields that name them and
// sub-fields that name the fields, at growing sizes. The time per register
// should stay flat (linear growth); the bare DOM parse of the same file is
// the reference, measured in the same run.
#include "core/xml_operate.h"
#include "registers/virtual_reg_layout.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

namespace {

// count registers, one field in each and one sub-field in each field.
QString write_file(const QTemporaryDir &dir, int count)
{
    QStringList text;
    text << QStringLiteral("<V><VirtualRegisters>");
    for (int i = 0; i < count; ++i)
        text << QStringLiteral("<R name=\"R%1\"/>").arg(i);
    text << QStringLiteral("</VirtualRegisters><VirtualFields>");
    for (int i = 0; i < count; ++i)
        text << QStringLiteral("<F name=\"F%1\" len=\"8\"><VirtualRegister name=\"R%1\"/></F>").arg(i);
    text << QStringLiteral("</VirtualFields><VirtualSubFields>");
    for (int i = 0; i < count; ++i)
        text << QStringLiteral("<S name=\"S%1\"><Fld name=\"F%1\" bitr=\"0\" len=\"4\"/></S>").arg(i);
    text << QStringLiteral("</VirtualSubFields></V>");
    const QString path = dir.filePath(QStringLiteral("virtual_%1.xml").arg(count));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text.join(QLatin1Char('\n')).toUtf8());
    return path;
}

void BM_virtual_reg_file(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = write_file(dir, int(state.range(0)));
    for (auto _ : state) {
        CQvVirtualRegLayout layout(nullptr, false, false, 1, nullptr);
        if (!layout.parse_virtual_reg_cfg({path}, {}, nullptr))
            state.SkipWithError("file refused");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_virtual_reg_file)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);

// The reference: the same file read into a DOM and nothing more.
void BM_virtual_reg_file_dom_only(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = write_file(dir, int(state.range(0)));
    for (auto _ : state) {
        CQvXmlOperate xml(path);
        if (!xml.load_xml())
            state.SkipWithError("file refused");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_virtual_reg_file_dom_only)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);

}  // namespace
