// How the reply parser's time grows with the receive buffer, for the shapes a unit (or a
// noisy line) can send: well-formed records, text with no "L", an "L" every third character,
// and records of the longest length. Each iteration parses a fresh copy of the buffer.
#include "config/ConfigState.h"
#include "config/ReplyParser.h"

#include <benchmark/benchmark.h>

#include <QString>

namespace {

QString repeatTo(const QString &unit, qsizetype bytes)
{
    QString out;
    out.reserve(bytes + unit.size());
    while (out.size() < bytes)
        out += unit;
    out.truncate(bytes);
    return out;
}

QString wellFormed(qsizetype bytes)
{
    QString unit;
    for (int line = 1; line <= 8; ++line)
        unit += QStringLiteral("L%1abcd26\r\n").arg(line);
    return repeatTo(unit, bytes);
}

QString noL(qsizetype bytes)
{
    return repeatTo(QStringLiteral("x1\r\n 7abcd"), bytes);
}

QString everyThirdL(qsizetype bytes)
{
    return repeatTo(QStringLiteral("L5\n"), bytes);
}

QString longRecords(qsizetype bytes)
{
    return repeatTo(
        QStringLiteral("L3abcd") + QString(245, QLatin1Char(' ')) + QStringLiteral("5\r\n"), bytes);
}

template <QString (*Make)(qsizetype)> void parse(benchmark::State &state)
{
    const QString input = Make(state.range(0));
    for (auto _ : state) {
        QString buffer = input;
        cid::ConfigState s;
        s.ProtCode = 5;
        s.BaudCode = 26;
        int items = cid::parseReplies(s, buffer, [](const QString &) {});
        benchmark::DoNotOptimize(items);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(parse<wellFormed>)
    ->Name("wellFormed")
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 20)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(parse<noL>)
    ->Name("noL")
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 20)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(parse<everyThirdL>)
    ->Name("everyThirdL")
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 20)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(parse<longRecords>)
    ->Name("longRecords")
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 20)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
