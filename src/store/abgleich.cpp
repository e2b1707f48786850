#include "store/abgleich.h"

#include "base/cp1252.h"
#include "files/text_file.h"
#include "store/zentrale_lieferung.h"

#include <QCoreApplication>
#include <memory>

Abgleichausgang Abgleich_ausfuehren(const std::filesystem::path& ordner, const Zentrale_Ort& ort,
                                    const std::string& station, std::FILE* aus, std::FILE* fehler)
{
    if (!ordner_existiert(ordner / "Daten")) {
        std::fprintf(fehler, "fahrzeugwaage: Im Arbeitsordner \"%s\" gibt es keinen Ordner \"Daten\".\n",
                     ordner.string().c_str());
        return Abgleichausgang::kein_datenordner;
    }
    // Qt SQL finds its drivers through the application object.
    std::unique_ptr<QCoreApplication> app;
    int app_argc = 1;
    char name[] = "fahrzeugwaage";
    char* app_argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        app = std::make_unique<QCoreApplication>(app_argc, app_argv);

    std::fprintf(aus, "Abgleich von Station \"%s\" mit %s\n", station.c_str(),
                 ort.postgres ? Url_ohne_Passwort(ort.url).c_str() : ort.sqlite_datei.string().c_str());
    std::fflush(aus);
    try {
        Zentrale_Lieferung lieferung(ort, ordner, utf8_nach_cp1252(station), QStringLiteral("abgleich"));
        const long long ereignisse = lieferung.journal_liefern();
        std::fprintf(aus, "%lld Journaleinträge geliefert.\n", ereignisse);
        std::fflush(aus);
        const long long scheine = lieferung.scheine_abgleichen();
        std::fprintf(aus, "%lld Wiegescheine geliefert.\n", scheine);
        const long long stornos = lieferung.stornos_abgleichen(
            [fehler](const std::string& w) { std::fprintf(fehler, "fahrzeugwaage: Warnung: %s\n", w.c_str()); });
        std::fprintf(aus, "%lld Stornos geliefert.\n", stornos);
        std::fprintf(aus, "Alles geliefert.\n");
        return Abgleichausgang::geliefert;
    } catch (const ZentraleFehler& e) {
        const bool weg = e.art() == ZentraleFehler::Art::nicht_erreichbar;
        std::string kopf = weg ? "Zentrale nicht erreichbar" : "Die Zentrale lehnt ab";
        if (!e.kurz().empty())
            kopf += " (" + e.kurz() + ")";
        std::fprintf(fehler, "fahrzeugwaage: %s: %s\n", kopf.c_str(), e.what());
        return weg ? Abgleichausgang::nicht_erreichbar : Abgleichausgang::zentrale_fehler;
    }
}
