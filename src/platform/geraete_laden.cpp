#include "platform/geraete_laden.h"

#include "platform/geraete_modul.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QObject>
#include <QTimer>

#include <memory>
#include <mutex>
#include <utility>

#ifndef WAAGE_GERAETE_ORDNER
#error "WAAGE_GERAETE_ORDNER: the module's installed folder relative to the program's, set in CMakeLists.txt"
#endif

namespace {

const char* const kDateiname = "waage-geraete.so";

struct Ladung {
    const Geraetemodul_Eintrag* eintrag = nullptr;
    std::string fehler; // why not, in German (UTF-8)
};

Ladung stoerung(const char* was, const QString& einzelheit)
{
    // The reason stays short, as it stands under the scales; the detail
    // (paths, the loader's own words) goes to the program's output.
    qWarning("Gerätemodul %s %s: %s", kDateiname, was, qPrintable(einzelheit));
    return {nullptr, std::string("Gerätemodul ") + kDateiname + " " + was};
}

// Loaded for the rest of the process: the adapters' code lives in it.
Ladung laden(const QStringList& orte)
{
    QString datei;
    for (const QString& ort : orte)
        if (QFileInfo(ort).isAbsolute() && QFileInfo::exists(ort)) {
            datei = ort;
            break;
        }
    if (datei.isEmpty())
        return stoerung("fehlt", QStringLiteral("gesucht: ") + orte.join(QStringLiteral(", ")));
    QLibrary bibliothek(datei);
    if (!bibliothek.load())
        return stoerung("nicht ladbar", bibliothek.errorString());
    const auto einstieg = reinterpret_cast<Geraetemodul_Einstieg>(bibliothek.resolve(kGeraetemodul_Einstieg));
    const Geraetemodul_Eintrag* eintrag = einstieg ? einstieg() : nullptr;
    if (!eintrag)
        return stoerung("passt nicht zu diesem Programm", datei + QStringLiteral(": kein Einstieg ")
                                                              + QLatin1String(kGeraetemodul_Einstieg));
    if (eintrag->version != kGeraetemodul_Version || !eintrag->einaus || !eintrag->kamera)
        return stoerung("passt nicht zu diesem Programm",
                        QStringLiteral("%1: Version %2, erwartet %3").arg(datei).arg(eintrag->version).arg(kGeraetemodul_Version));
    return {eintrag, {}};
}

class Modulzugang {
public:
    explicit Modulzugang(QStringList orte) : orte_(std::move(orte)) {}

    const Ladung& geladen()
    {
        std::call_once(einmal_, [this] { ladung_ = laden(orte_.isEmpty() ? Geraetemodul_Orte() : orte_); });
        return ladung_;
    }

private:
    QStringList orte_;
    std::once_flag einmal_;
    Ladung ladung_;
};

// Without the module: a module that never answers, told once its handlers are set.
class EinAus_ohne_Modul final : public EinAusModul {
public:
    explicit EinAus_ohne_Modul(std::string grund)
    {
        QTimer::singleShot(0, &kontext_, [this, grund = std::move(grund)] {
            if (bei_zustand)
                bei_zustand(false, grund);
        });
    }
    void setzen(const Spulenfolge&) override {}

private:
    QObject kontext_;
};

// Without the module: every picture fails with the reason, never at once.
class Kamera_ohne_Modul final : public Kamera {
public:
    explicit Kamera_ohne_Modul(std::string grund) : grund_(std::move(grund)) {}
    void holen(const Kamera_Auftrag&, std::function<void(const std::string&, const std::string&)> fertig) override
    {
        QTimer::singleShot(0, &kontext_, [fertig = std::move(fertig), grund = grund_] { fertig({}, grund); });
    }

private:
    std::string grund_;
    QObject kontext_;
};

} // namespace

QStringList Geraetemodul_Orte()
{
    // Without the application object its folder is unknown; the working
    // folder is never a place to load code from.
    if (!QCoreApplication::instance())
        return {};
    const QDir programm(QCoreApplication::applicationDirPath());
    const QString name = QLatin1String(kDateiname);
    return {programm.absoluteFilePath(name),
            QDir::cleanPath(programm.absoluteFilePath(QStringLiteral(WAAGE_GERAETE_ORDNER "/") + name))};
}

Geraete_Bauer Geraete_aus_Modul(QStringList orte)
{
    auto modul = std::make_shared<Modulzugang>(std::move(orte));
    Geraete_Bauer b;
    b.einaus = [modul](const EinAus_Ort& ort) -> std::unique_ptr<EinAusModul> {
        const Ladung& l = modul->geladen();
        if (l.eintrag)
            return l.eintrag->einaus(ort);
        return std::make_unique<EinAus_ohne_Modul>(l.fehler);
    };
    b.kamera = [modul]() -> std::unique_ptr<Kamera> {
        const Ladung& l = modul->geladen();
        if (l.eintrag)
            return l.eintrag->kamera();
        return std::make_unique<Kamera_ohne_Modul>(l.fehler);
    };
    return b;
}
