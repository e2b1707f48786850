/*
 * Feeds beams, load and weighing events into `ablauf_` and derives from its state both the release
 * for weighing and the outputs of the I/O module. Beams arrive through the module's callback, the
 * weight through `Takt`; `schalten` then sends what differs from the outputs last set. A beam
 * change alone switches nothing until the next call of `schalten`, usually from `Takt`. The camera
 * works independently of the module: pictures are fetched after a ticket is stored and cleared
 * away by age.
 */
#include "station/tor.h"

#include "base/cp1252.h"
#include "base/data_paths.h"
#include "files/text_file.h"
#include "journal/journal.h"
#include "platform/clock.h"
#include "platform/dialogs.h"

#include <QUrl>
#include <system_error>

namespace {

std::string cp(const std::string& utf8)
{
    return utf8_nach_cp1252(utf8);
}

} // namespace

Tor::Tor(const Stationseinstellungen& e, Anschluss a) : e_(e), a_(std::move(a))
{
    // Refers to the copy in `e_`, not to the constructor's argument, so the callback below can go
    // on using it after the constructor has ended.
    const EinAus_Einstellungen& m = e_.einaus;
    if (m.da && a_.einaus_bauen) {
        EinAus_Ort ort;
        ort.adresse = m.adresse;
        ort.port = m.port;
        ort.einheit = m.einheit;
        // A negative number means the beam does not exist. The order A front, A back, B front, B
        // back must match the one in `eingaenge`, which assigns the values by position.
        for (int n : {m.a_vorne_frei, m.a_hinten_frei, m.b_vorne_frei, m.b_hinten_frei})
            if (n >= 0)
                ort.eingaenge.push_back(n);
        // The start state is nullopt because nobody knows yet how the outputs stand.
        ort.sicher = Torausgaenge_schritte(spulen(), std::nullopt, kTor_sicher);
        status_ = QStringLiteral("Ein-/Ausgänge: Verbindung wird aufgebaut");
        modul_ = a_.einaus_bauen(ort);
        modul_->bei_zustand = [this, &m](bool da, const std::string& grund) {
            ablauf_.Modul(da);
            if (da) {
                status_ = QStringLiteral("Ein-/Ausgänge: bereit");
                // The module has just been put to the safe state.
                gemeldet_ = kTor_sicher;
                soll_ = kTor_sicher;
                a_.journal(ereignis::EinAus_zurueck, cp(m.adresse + ":" + std::to_string(m.port)));
            } else {
                status_ = QStringLiteral("Ein-/Ausgänge: nicht erreichbar (%1)").arg(QString::fromUtf8(grund.c_str()));
                // While the module is away its outputs are unknown, so the last set state no
                // longer serves for comparison.
                gemeldet_.reset();
                a_.journal(ereignis::EinAus_gestoert, cp(m.adresse + ":" + std::to_string(m.port) + ": " + grund));
            }
            // Has to come after `gemeldet_` is updated, or the new outputs would be compared with
            // a state from before the interruption.
            schalten();
            if (a_.geaendert)
                a_.geaendert();
        };
        modul_->bei_eingaengen = [this](const std::vector<bool>& werte) { eingaenge(werte); };
    }
    if ((!e_.kamera.a_url.empty() || !e_.kamera.b_url.empty()) && a_.kamera_bauen)
        kamera_ = a_.kamera_bauen();
}

Tor::~Tor() = default;

Torspulen Tor::spulen() const
{
    const EinAus_Einstellungen& m = e_.einaus;
    return {m.einfahrt_rot, m.einfahrt_gruen, m.ausfahrt_rot, m.ausfahrt_gruen, m.schranke};
}

std::filesystem::path Tor::Bilddatei(const std::filesystem::path& schein)
{
    std::filesystem::path p = schein;
    return p.replace_extension(".jpg");
}

void Tor::eingaenge(const std::vector<bool>& werte)
{
    // In the order they were asked for: only the named ones.
    const EinAus_Einstellungen& m = e_.einaus;
    std::size_t i = 0;
    // The index advances just for beams that exist. With A front and B back configured and the
    // values {true, false}, A front is true, A back and B front count as true, and B back is
    // false. A value missing from the list becomes nullopt, unknown.
    auto naechster = [&](int nummer) -> std::optional<bool> {
        if (nummer < 0)
            return true; // no beam there: nothing to break
        return i < werte.size() ? std::optional<bool>(werte[i++]) : std::nullopt;
    };
    // The calls share the index and must run in this order; separate declarators guarantee that,
    // function arguments would not.
    const auto av = naechster(m.a_vorne_frei), ah = naechster(m.a_hinten_frei);
    const auto bv = naechster(m.b_vorne_frei), bh = naechster(m.b_hinten_frei);
    const Wiegefreigabe vorher = freigabe();
    if (waage_ == 'B')
        ablauf_.Lichtschranken(bv, bh);
    else
        ablauf_.Lichtschranken(av, ah);
    // The beams of both scales are kept, so `Takt` can change scale without waiting for the next
    // reading.
    letzte_ = {av, ah, bv, bh};
    if (!(freigabe() == vorher) && a_.geaendert)
        a_.geaendert();
}

void Tor::Takt(char waage, std::optional<double> gewicht_kg)
{
    if (!modul_)
        return;
    waage = waage == 'B' ? 'B' : 'A';
    if (waage != waage_) {
        waage_ = waage;
        const Wiegefreigabe vorher = freigabe();
        // Before the first reading the stored values are empty and there is nothing to hand over.
        if (letzte_[0].has_value() || letzte_[2].has_value())
            ablauf_.Lichtschranken(waage == 'B' ? letzte_[2] : letzte_[0], waage == 'B' ? letzte_[3] : letzte_[1]);
        if (!(freigabe() == vorher) && a_.geaendert)
            a_.geaendert();
    }
    // An unknown weight counts as a load. With a threshold of 200 kg, 200 is still empty, 201 is
    // loaded, and so is nullopt.
    ablauf_.Last(!gewicht_kg || *gewicht_kg > e_.einaus.belegt_ab_kg);
    schalten();
}

void Tor::Waegung_begonnen()
{
    ablauf_.Waegung_begonnen();
    schalten();
}

void Tor::Waegung_abgebrochen()
{
    ablauf_.Waegung_abgebrochen();
    schalten();
}

Wiegefreigabe Tor::freigabe() const
{
    if (!modul_)
        return {};
    return Wiegefreigabe_bestimmen(ablauf_.lage());
}

void Tor::schalten()
{
    if (!modul_)
        return;
    const Torausgaenge neu = Torausgaenge_bestimmen(ablauf_.lage());
    // Nothing can be sent now; the wanted state is just noted for `ausgaenge`, without a journal
    // line.
    if (!ablauf_.lage().modul_erreichbar) {
        soll_ = neu;
        return;
    }
    // Lets `Takt` call this on every tick without repeating module commands or journal lines.
    if (gemeldet_ && *gemeldet_ == neu)
        return;
    soll_ = neu;
    // The module stands at what was last set, or safe since it came back.
    modul_->setzen(Torausgaenge_schritte(spulen(), gemeldet_, neu));
    gemeldet_ = neu;
    a_.journal(ereignis::Tor_geschaltet, cp(Torausgaenge_text(neu)));
    if (a_.geaendert)
        a_.geaendert();
}

void Tor::Waegung_gespeichert(const std::filesystem::path& schein, char waage)
{
    // The exit is served before the camera is considered, so it does not depend on a picture.
    ablauf_.Waegung_gespeichert();
    schalten();
    const std::string& url = waage == 'B' ? e_.kamera.b_url : e_.kamera.a_url;
    if (!kamera_ || url.empty() || schein.empty())
        return;
    Kamera_Auftrag auftrag;
    // Credentials written into the URL count as the own keys' would; they are
    // taken out of it and go to the camera only when it asks.
    QUrl u(QString::fromStdString(url));
    // User and password are chosen separately: a URL that names just a user is combined with the
    // password from the settings.
    auftrag.benutzer = u.userName().isEmpty() ? e_.kamera.benutzer : u.userName().toStdString();
    auftrag.passwort = u.password().isEmpty() ? e_.kamera.passwort : u.password().toStdString();
    u.setUserInfo({});
    auftrag.url = u.toString().toStdString();
    auftrag.zeitlimit_ms = e_.kamera.zeitlimit_ms;
    // The path is captured by value, because the answer may come when the caller's ticket path no
    // longer exists.
    kamera_->holen(auftrag, [this, schein](const std::string& jpeg, const std::string& fehler) {
        bild_ablegen(schein, jpeg, fehler);
    });
}

void Tor::bild_ablegen(const std::filesystem::path& schein, const std::string& jpeg, const std::string& fehler)
{
    const std::string name = schein.filename().string();
    // An empty error text means a picture arrived. A failed write fills the reason instead, so it
    // ends in the same "kein Bild" line as a camera failure.
    std::string grund = fehler;
    if (grund.empty()) {
        try {
            bytes_schreiben(Bilddatei(schein), jpeg);
            a_.journal(ereignis::Bild, Bildereignis_text(Bilddatei(schein).filename().string(), Sha256_hex(jpeg)));
            return;
        } catch (const std::exception& ex) {
            grund = ex.what();
        }
    }
    a_.journal(ereignis::Bild, name + ": " + cp("kein Bild (" + grund + ")"));
}

void Tor::Bilder_aufraeumen(const QDateTime& jetzt)
{
    if (aufgeraeumt_ == jetzt.date())
        return;
    // Set before the work starts, so a clean-up that fails is not repeated on the same day.
    aufgeraeumt_ = jetzt.date();
    const auto ordner = a_.basis / pfad::Wiegescheine;
    // Counted in full 24-hour steps back from now: with 30 days, a picture of exactly 720 hours is
    // kept and an older one goes.
    const auto grenze = std::chrono::system_clock::time_point(std::chrono::seconds(jetzt.toSecsSinceEpoch()))
                        - std::chrono::hours(24) * e_.kamera.aufbewahrung_tage;
    int geloescht = 0;
    std::error_code ec;
    // The error code form keeps a missing folder from throwing; the loop then simply has no
    // entries.
    for (std::filesystem::directory_iterator it(ordner, ec), ende; !ec && it != ende; it.increment(ec)) {
        const auto& p = it->path();
        std::error_code ec2;
        if (p.extension() != ".jpg" || it->is_symlink(ec2) || !it->is_regular_file(ec2))
            continue;
        const auto zeit = std::filesystem::last_write_time(p, ec2);
        if (ec2)
            continue;
        // File times run on their own clock and must be converted before they can be compared with
        // the limit.
        const auto system = std::chrono::file_clock::to_sys(zeit);
        if (system >= grenze)
            continue;
        try {
            datei_entfernen(p);
            ++geloescht;
        } catch (const std::exception&) {
            // A picture that cannot go now is tried again at the next day's clean-up.
        }
    }
    if (geloescht > 0)
        a_.journal(ereignis::Bilder_geloescht, Bilder_geloescht_text(geloescht, e_.kamera.aufbewahrung_tage));
}

QString Tor::Anzeigetext() const
{
    QString t = status_;
    const Wiegefreigabe f = freigabe();
    if (f.art != Wiegefreigabe::frei) {
        if (!t.isEmpty())
            t += QStringLiteral(" \u2013 ");
        // The prefix is for the locked state alone; another state that is not free shows just its
        // reason.
        t += (f.art == Wiegefreigabe::gesperrt ? QStringLiteral("„wiegen“ gesperrt: ") : QString())
             + QString::fromUtf8(f.grund.c_str());
    }
    return t;
}
