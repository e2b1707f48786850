// Several gates, one yard, as two running stations see it:
//   - a plain first weighing at "Tor Nord" until the store holds its ticket
//     (the delivery time every weighing has),
//   - a close at "Tor Süd" of a visit weighed in at "Tor Nord" until the
//     visit has left Nord's yard list (target: median below 5 s).
// Both stations are wired as the program wires them (journal flush thread,
// delivery thread, the link to the other gates). Needs WAAGE_TEST_PG; skips
// without it.
#include "../../tests/e2e/tor_kern.h"
#include "../../tests/store/pg_test_ort.h"
#include "../../tests/temp_dir.h"
#include "weighing/yard_list.h"

#include <QSqlQuery>
#include <QVariant>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

using namespace tor_kern;

struct Anlage {
    Zentrale_Ort zentrale;
    TempDir nord_ordner, sued_ordner;
    std::unique_ptr<Torkern> nord, sued;
    int nummer = 0;

    explicit Anlage(const std::string& url)
    {
        zentrale.postgres = true;
        zentrale.url = test_pg_schema(url, "torbench");
        nord = std::make_unique<Torkern>(nord_ordner.pfad(), "Tor Nord", zentrale.url);
        sued = std::make_unique<Torkern>(sued_ordner.pfad(), utf8_nach_cp1252("Tor Süd"), zentrale.url);
    }
    bool im_store(const std::string& kennzeichen)
    {
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("torbench_blick"), false);
        if (!db.isValid() || !db.isOpen())
            db = Zentrale_oeffnen(zentrale, QStringLiteral("torbench_blick"));
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM wiegescheine WHERE kennzeichen = ?"));
        q.addBindValue(QString::fromStdString(kennzeichen));
        return q.exec() && q.next() && q.value(0).toLongLong() > 0;
    }
    bool bei_nord(const std::string& kennzeichen)
    {
        const auto hof = zeilen_lesen(nord_ordner.pfad() / pfad::Hofliste);
        return Hofliste_Erstwaegung(hof, kennzeichen).has_value();
    }
};

std::unique_ptr<Anlage> anlage_;

Anlage* anlage()
{
    auto& a = anlage_;
    if (!a) {
        const auto url = test_pg_url();
        if (!url)
            return nullptr;
        a = std::make_unique<Anlage>(*url);
    }
    return a.get();
}

template <class P>
bool bis(P bedingung, int ms = 30000)
{
    QElapsedTimer uhr;
    uhr.start();
    while (!bedingung()) {
        if (uhr.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}

void BM_Erstwaegung_bis_Zentrale(benchmark::State& state)
{
    Anlage* a = anlage();
    if (!a) {
        state.SkipWithError("WAAGE_TEST_PG ist nicht gesetzt");
        return;
    }
    for (auto _ : state) {
        const std::string k = "L " + std::to_string(++a->nummer);
        const auto start = std::chrono::steady_clock::now();
        a->nord->erst(k, 12000);
        if (!bis([&] { return a->im_store(k); })) {
            state.SkipWithError("nie angekommen");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_Erstwaegung_bis_Zentrale)->UseManualTime()->Iterations(1)->Repetitions(15)
    ->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

void BM_Abschluss_bis_Hofliste_der_anderen(benchmark::State& state)
{
    Anlage* a = anlage();
    if (!a) {
        state.SkipWithError("WAAGE_TEST_PG ist nicht gesetzt");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const std::string k = "F " + std::to_string(++a->nummer);
        a->nord->erst(k, 12000);
        std::optional<Offener_Besuch> besuch;
        bis([&] {
            for (const auto& b : a->sued->st->torverbund().besuche())
                if (b.kennzeichen == k)
                    besuch = b;
            return besuch.has_value();
        });
        if (!besuch) {
            state.SkipWithError("nie als offener Besuch gesehen");
            return;
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        a->sued->zweit(k, 30000, besuch);
        if (!bis([&] { return !a->bei_nord(k); })) {
            state.SkipWithError("nie aus der Hofliste");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_Abschluss_bis_Hofliste_der_anderen)->UseManualTime()->Iterations(1)->Repetitions(15)
    ->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The stations end while the event loop's application still lives.
    anlage_.reset();
    return 0;
}
