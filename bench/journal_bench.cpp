// What the journal of money writes costs each write on this machine's disk: the entry written "En
// cours" (a full sync) before the request leaves, then its outcome written when the answer comes
// (another). Built for Linux and for Windows; scripts/bench runs the Linux one, scripts/bench-journal-wine
// the Windows one under Wine. Prints "name=value" lines, medians in milliseconds.
//
//   journal_bench [--writes N] [--folder DIR]   N writes (200) into a fresh journal in DIR (a
//                                                temporary folder: the disk the user's data is on)
#include "journal/journal_entry.h"
#include "journal/money_journal.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const auto option = [&arguments](const QString& name, const QString& otherwise) {
        const qsizetype at = arguments.indexOf(name);
        return at >= 0 && at + 1 < arguments.size() ? arguments[at + 1] : otherwise;
    };
    const int writes = std::max(1, option(QStringLiteral("--writes"), QStringLiteral("200")).toInt());
    QTemporaryDir folder(option(QStringLiteral("--folder"), QDir::tempPath()) + QStringLiteral("/journal-bench-XXXXXX"));
    if (!folder.isValid()) {
        std::fprintf(stderr, "journal_bench: no temporary folder.\n");
        return 1;
    }
    MoneyJournal journal(folder.filePath(QStringLiteral("savo_vodariz_journal.sqlite")));
    if (!journal.isAvailable()) {
        std::fprintf(stderr, "journal_bench: the journal cannot be opened: %s\n", qPrintable(journal.problem()));
        return 1;
    }

    JournalEntry facts;
    facts.kind = JournalEntry::Kind::Deposit;
    facts.manager = QStringLiteral("admin");
    facts.service = QStringLiteral("https://tontine.example.com");
    facts.cardId = 3;
    facts.clientId = 7;
    facts.cardCode = QStringLiteral("A12");
    facts.clientName = QStringLiteral("Awa Diallo");
    std::vector<double> begun, settled, whole;
    QElapsedTimer clock;
    for (int i = 0; i < writes; ++i) {
        facts.amount = 1000 + i;
        clock.start();
        const qint64 number = journal.begin(facts);
        const double begin = double(clock.nsecsElapsed()) / 1e6;
        clock.start();
        if (!journal.settle(number, JournalEntry::State::Recorded)) {
            std::fprintf(stderr, "journal_bench: entry %lld did not move.\n", static_cast<long long>(number));
            return 1;
        }
        const double settle = double(clock.nsecsElapsed()) / 1e6;
        begun.push_back(begin);
        settled.push_back(settle);
        whole.push_back(begin + settle);
    }
    std::printf("journal_writes=%d\njournal_begin_ms=%.3f\njournal_settle_ms=%.3f\njournal_write_ms=%.3f\n", writes,
                median(begun), median(settled), median(whole));
    return 0;
}
