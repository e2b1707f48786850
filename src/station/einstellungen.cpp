/*
 * Reads the station's INI file into a settings struct, section by section, and collects German
 * messages about bad values instead of failing. The struct starts with its defaults, and a number,
 * time, date or URL that fails its check leaves the default standing. Messages go to two lists:
 * one for values that only warn, one for those that decide what may be billed, and the second is
 * appended to the first at the end. The calibration section has to be read after the minimum
 * loads, because its Min replaces them.
 */
#include "station/einstellungen.h"

#include "base/data_paths.h"

#include <QDate>
#include <QSettings>
#include <QTime>
#include <QUrl>

namespace {

// A whole number from `min` to `max`; anything else (a fraction, a unit,
// text) is refused rather than read half.
void ganzzahl(const QSettings& ini, const char* schluessel, long long min, long long max, long long& wert,
              QStringList& fehler)
{
    const QString name = QString::fromLatin1(schluessel);
    // A missing key is no error: `wert` keeps the default the caller passed in. A key with nothing
    // after the equals sign does exist, so it goes on and is refused as not being a number.
    if (!ini.contains(name))
        return;
    const QVariant v = ini.value(name);
    // A value with a comma comes back as a list.
    const QString text = v.typeId() == QMetaType::QStringList ? v.toStringList().join(QLatin1Char(',')) : v.toString();
    bool ok = false;
    // Blanks around the number are allowed. A value too large for 64 bits already fails here
    // through `ok`, before the range is looked at.
    const long long zahl = text.trimmed().toLongLong(&ok);
    if (!ok || zahl < min || zahl > max) {
        // `wert` is still untouched at this point, so %5 shows the value that stays in force, for
        // instance 502 for a bad port.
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

// Goes through the 64-bit version so that the range is checked before the value is narrowed. The
// cast loses nothing as long as `max` fits an int, which callers have to keep to.
void ganzzahl(const QSettings& ini, const char* schluessel, long long min, long long max, int& wert, QStringList& fehler)
{
    long long w = wert;
    ganzzahl(ini, schluessel, min, max, w, fehler);
    wert = static_cast<int>(w);
}

// A missing key and an empty value both come out as an empty string, so callers cannot tell them
// apart and treat them alike.
std::string text(const QSettings& ini, const char* schluessel)
{
    const QVariant v = ini.value(QString::fromLatin1(schluessel));
    return (v.typeId() == QMetaType::QStringList ? v.toStringList().join(QLatin1Char(',')) : v.toString())
        .trimmed()
        .toStdString();
}

void einaus_lesen(const QSettings& ini, EinAus_Einstellungen& e, QStringList& fehler)
{
    // One key under "EinAus/" is enough to say that a module is meant. Without one the station
    // simply has no module, and no message is due.
    bool irgendwas = false;
    for (const QString& k : ini.allKeys())
        irgendwas = irgendwas || k.startsWith(QLatin1String("EinAus/"));
    if (!irgendwas)
        return;
    e.adresse = text(ini, "EinAus/Adresse");
    if (e.adresse.empty()) {
        fehler << QStringLiteral("Einstellung \"EinAus/Adresse\" in \"Daten\\Einstellungen.ini\" fehlt: ohne sie "
                                 "bleiben Ampeln und Schranke aus.");
        return;
    }
    // From here on the module counts as present. A bad number below gives a message and keeps its
    // default, but does not switch the module off again.
    e.da = true;
    ganzzahl(ini, "EinAus/Port", 1, 65535, e.port, fehler);
    ganzzahl(ini, "EinAus/Einheit", 0, 247, e.einheit, fehler);
    // Pairs each key with the field it fills. A field not named in the file stays at -1, which the
    // range 0 to 65535 cannot produce, so unset remains distinct from address 0.
    const std::pair<const char*, int*> nummern[] = {
        {"EinAus/Einfahrt_Rot", &e.einfahrt_rot},     {"EinAus/Einfahrt_Gruen", &e.einfahrt_gruen},
        {"EinAus/Ausfahrt_Rot", &e.ausfahrt_rot},     {"EinAus/Ausfahrt_Gruen", &e.ausfahrt_gruen},
        {"EinAus/Schranke", &e.schranke},             {"EinAus/A_Vorne_Frei", &e.a_vorne_frei},
        {"EinAus/A_Hinten_Frei", &e.a_hinten_frei},   {"EinAus/B_Vorne_Frei", &e.b_vorne_frei},
        {"EinAus/B_Hinten_Frei", &e.b_hinten_frei}};
    for (const auto& [schluessel, wert] : nummern)
        ganzzahl(ini, schluessel, 0, 65535, *wert, fehler);
    ganzzahl(ini, "EinAus/Belegt_ab", 0, 1000000, e.belegt_ab_kg, fehler);
}

void kamera_lesen(const QSettings& ini, Kamera_Einstellungen& k, QStringList& fehler)
{
    const std::pair<const char*, std::string*> urls[] = {{"Kamera/A_Url", &k.a_url}, {"Kamera/B_Url", &k.b_url}};
    for (const auto& [schluessel, wert] : urls) {
        const std::string url = text(ini, schluessel);
        if (url.empty())
            continue;
        // Strict mode refuses malformed text that Qt's tolerant mode would try to repair. A
        // refused URL leaves its field empty, and the other camera is handled independently.
        const QUrl u(QString::fromStdString(url), QUrl::StrictMode);
        if (!u.isValid() || (u.scheme() != QLatin1String("http") && u.scheme() != QLatin1String("https"))
            || u.host().isEmpty()) {
            // The URL is not shown: it may carry a password.
            fehler << QStringLiteral("Einstellung \"%1\" in \"Daten\\Einstellungen.ini\" ist keine http- oder "
                                     "https-Adresse; diese Kamera bleibt aus.")
                          .arg(QString::fromLatin1(schluessel));
            continue;
        }
        *wert = url;
    }
    k.benutzer = text(ini, "Kamera/Benutzer");
    k.passwort = ini.value(QStringLiteral("Kamera/Passwort")).toString().toStdString();
    ganzzahl(ini, "Kamera/AufbewahrungTage", 1, 36500, k.aufbewahrung_tage, fehler);
    ganzzahl(ini, "Kamera/Zeitlimit_ms", 100, 30000, k.zeitlimit_ms, fehler);
}

void sicherung_lesen(const QSettings& ini, Sicherung_Einstellungen& s, QStringList& fehler)
{
    s.ziel = text(ini, "Sicherung/Ziel");
    const QString uhrzeit = QString::fromStdString(text(ini, "Sicherung/Uhrzeit"));
    if (!uhrzeit.isEmpty()) {
        // "14:30" gives 14 * 60 + 30 = 870 minutes. "25:00" is no valid time, so the default of
        // 120 stays and a message is added.
        const QTime t = QTime::fromString(uhrzeit, QStringLiteral("H:mm"));
        if (t.isValid())
            s.uhrzeit_min = t.hour() * 60 + t.minute();
        else
            fehler << QStringLiteral("Einstellung \"Sicherung/Uhrzeit\" in \"Daten\\Einstellungen.ini\": \"%1\" ist "
                                     "keine Uhrzeit hh:mm (Voreinstellung 02:00).")
                          .arg(uhrzeit);
    }
    ganzzahl(ini, "Sicherung/Aufbewahren", 1, 3650, s.aufbewahren, fehler);
}

// [Eichung]: what decides what may be billed (Min, the lapse) stops the
// tables on a bad value like a bad minimum load; Max, e and the read-back
// only warn.
void Eichung_lesen(const QSettings& ini, Stationseinstellungen& w, QStringList& fehler_abrechnung, QStringList& fehler)
{
    Eichdaten& d = w.eichung;
    const std::pair<const char*, long long*> werte[] = {{"Eichung/A_Max", &d.a.max}, {"Eichung/A_e", &d.a.e},
                                                        {"Eichung/B_Max", &d.b.max}, {"Eichung/B_e", &d.b.e}};
    for (const auto& [schluessel, wert] : werte)
        ganzzahl(ini, schluessel, 1, 1000000, *wert, fehler);
    // A value that passes is at least 1, so the test for > 0 below holds and it replaces the
    // general minimum load: with Mindestlast/A=200 and Eichung/A_Min=400, 400 is left.
    ganzzahl(ini, "Eichung/A_Min", 1, 1000000, d.a.min, fehler_abrechnung);
    ganzzahl(ini, "Eichung/B_Min", 1, 1000000, d.b.min, fehler_abrechnung);
    // The minimum load is the scale's Min once that is set.
    if (d.a.min > 0)
        w.mindestlast.a = d.a.min;
    if (d.b.min > 0)
        w.mindestlast.b = d.b.min;
    // The expiry date is stored twice, in the calibration data and with the minimum loads, and
    // both have to hold the same number.
    const QString bis = QString::fromStdString(text(ini, "Eichung/GueltigBis"));
    if (!bis.isEmpty()) {
        // The German form is tried first, then ISO. 31.12.2027 and 2027-12-31 both end as 2027 *
        // 10000 + 12 * 100 + 31 = 20271231, a number that compares in date order.
        QDate t = QDate::fromString(bis, QStringLiteral("dd.MM.yyyy"));
        if (!t.isValid())
            t = QDate::fromString(bis, Qt::ISODate);
        if (t.isValid())
            d.gueltig_bis = w.mindestlast.eichfrist_bis = t.year() * 10000 + t.month() * 100 + t.day();
        else
            fehler_abrechnung << QStringLiteral("Einstellung \"Eichung/GueltigBis\" in \"Daten\\Einstellungen.ini\": "
                                                "\"%1\" ist kein Datum TT.MM.JJJJ.")
                                     .arg(bis);
    }
    // An absent or empty entry keeps the preset command; the same goes for the two answer codes
    // below.
    const std::string befehl = text(ini, "Eichung/Lesebefehl");
    if (!befehl.empty())
        d.alibi.lesebefehl = befehl;
    const std::pair<const char*, std::string*> codes[] = {{"Eichung/Antwort", &d.alibi.antwort},
                                                         {"Eichung/Antwort_fehlt", &d.alibi.antwort_fehlt}};
    for (const auto& [schluessel, wert] : codes)
        if (const std::string c = text(ini, schluessel); !c.empty())
            *wert = c;
    const std::pair<const char*, Alibifeld*> felder[] = {{"Eichung/Feld_Nummer", &d.alibi.nummer},
                                                        {"Eichung/Feld_Gewicht", &d.alibi.gewicht},
                                                        {"Eichung/Feld_Waage", &d.alibi.waage},
                                                        {"Eichung/Feld_Zeit", &d.alibi.stempel}};
    // An absent field is no error and keeps its preset span. Only a text that `Alibifeld_lesen`
    // turns down gives a message.
    for (const auto& [schluessel, feld] : felder) {
        const std::string t = text(ini, schluessel);
        if (!t.empty() && !Alibifeld_lesen(t, *feld))
            fehler << QStringLiteral("Einstellung \"%1\" in \"Daten\\Einstellungen.ini\": \"%2\" ist keine "
                                     "Zeichenspanne wie \"6-15\".")
                          .arg(QString::fromLatin1(schluessel), QString::fromStdString(t));
    }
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
        // With the file unreadable the minimum loads are unknown too, so billing has to stop on
        // this message as well. The early return keeps it from being appended to `fehler` a second
        // time.
        r.fehler_mindestlast = r.fehler;
        return r;
    }
    long long tage = r.werte.tara_gueltig_tage;
    ganzzahl(ini, "Tara/GueltigTage", 1, 3650, tage, r.fehler);
    r.werte.tara_gueltig_tage = static_cast<int>(tage);
    // 0 passes here, whereas the Min values in [Eichung] start at 1.
    ganzzahl(ini, "Mindestlast/A", 0, 1000000, r.werte.mindestlast.a, r.fehler_mindestlast);
    ganzzahl(ini, "Mindestlast/B", 0, 1000000, r.werte.mindestlast.b, r.fehler_mindestlast);
    einaus_lesen(ini, r.werte.einaus, r.fehler);
    kamera_lesen(ini, r.werte.kamera, r.fehler);
    sicherung_lesen(ini, r.werte.sicherung, r.fehler);
    // Starting from 0 means that a missing or bad entry leaves weighing without an order allowed.
    long long pflicht = 0;
    ganzzahl(ini, "Auftraege/Pflicht", 0, 1, pflicht, r.fehler);
    r.werte.auftrag_pflicht = pflicht == 1;
    Eichung_lesen(ini, r.werte, r.fehler_mindestlast, r.fehler);
    // `fehler` ends up with the messages of both lists, and `fehler_mindestlast` remains a subset
    // of it.
    r.fehler << r.fehler_mindestlast;
    return r;
}
