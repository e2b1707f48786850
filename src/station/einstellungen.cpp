#include "station/einstellungen.h"

#include "base/data_paths.h"

#include <QSettings>

namespace {

// A whole number from `min` to `max`; anything else (a fraction, a unit,
// text) is refused rather than read half.
void ganzzahl(const QSettings& ini, const char* schluessel, long long min, long long max, long long& wert,
              QStringList& fehler)
{
    const QString name = QString::fromLatin1(schluessel);
    if (!ini.contains(name))
        return;
    const QVariant v = ini.value(name);
    // A value with a comma comes back as a list.
    const QString text = v.typeId() == QMetaType::QStringList ? v.toStringList().join(QLatin1Char(',')) : v.toString();
    bool ok = false;
    const long long zahl = text.trimmed().toLongLong(&ok);
    if (!ok || zahl < min || zahl > max) {
        fehler << QStringLiteral("Einstellung \"%1\" in \"Daten\\Einstellungen.ini\": \"%2\" ist keine ganze Zahl "
                                 "von %3 bis %4 (Voreinstellung %5).")
                      .arg(name, text)
                      .arg(min)
                      .arg(max)
                      .arg(wert);
        return;
    }
    wert = zahl;
}

} // namespace

Einstellungslesung Einstellungen_lesen(const std::filesystem::path& basis)
{
    Einstellungslesung r;
    const auto datei = basis / pfad::Einstellungen;
    if (!std::filesystem::exists(datei))
        return r;
    const QSettings ini(QString::fromStdString(datei.string()), QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) {
        r.fehler << QStringLiteral("\"Daten\\Einstellungen.ini\" kann nicht gelesen werden. Es gelten die "
                                   "Voreinstellungen.");
        return r;
    }
    long long tage = r.werte.tara_gueltig_tage;
    ganzzahl(ini, "Tara/GueltigTage", 1, 3650, tage, r.fehler);
    r.werte.tara_gueltig_tage = static_cast<int>(tage);
    ganzzahl(ini, "Mindestlast/A", 0, 1000000, r.werte.mindestlast.a, r.fehler);
    ganzzahl(ini, "Mindestlast/B", 0, 1000000, r.werte.mindestlast.b, r.fehler);
    return r;
}
