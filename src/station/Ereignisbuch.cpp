/*
 * Builds the texts of gate events and appends them to the journal with time and operator. Events
 * reach the file through melden_fuer, which then emits `geschrieben` so that the flush can follow
 * elsewhere. leitung and status_setzen remember what they last saw and report changes only, so
 * callers may repeat the same state freely. A failed write or flush at most opens a box.
 */
#include "station/Ereignisbuch.h"

#include "base/cp1252.h"
#include "base/text_lines.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "journal/journal.h"
#include "store/zentrale_lieferer.h"

#include <QDateTime>
#include <stdexcept>

// A weighing line without a readable weight is entered as 0 kg.
std::string Wiegung_text(const std::filesystem::path& schein, const std::string& kennzeichen, char waage,
                         const std::string& zeile, const std::string& daten, bool live)
{
    const std::u8string name = schein.filename().u8string();
    // The length is tested first because substr throws when it starts beyond the end; short data
    // gives an empty number.
    const std::string nummer = daten.size() > 10 ? Trim_beide(daten.substr(10, 5)) : std::string();
    return Wiegeereignis_text(utf8_nach_cp1252(std::string(name.begin(), name.end())), kennzeichen, waage,
                              Gewicht_kg_aus_Waegezeile(zeile).value_or(0), nummer, live);
}

std::string Fremdabschluss_text(const std::string& station, const std::string& schein)
{
    // Only the literal is converted, so `station` and `schein` have to come in as Windows-1252
    // already.
    return utf8_nach_cp1252(", Erstwägung an Station \"") + station + "\", Wiegeschein \"" + schein + "\"";
}

void Vor_Betriebsart_einfuegen(std::string& text, const std::string& zusatz)
{
    // `zusatz` brings its own leading ", ": "X, live" and ", Y" give "X, Y, live". The text must
    // contain a ", ", or insert throws.
    text.insert(text.rfind(", "), zusatz);
}

std::string Ereignis_text(const char* was_utf8, const std::string& detail_cp1252)
{
    return utf8_nach_cp1252(was_utf8) + ": " + detail_cp1252;
}

// `uhr` is kept by reference and must outlive this object. `dialogs` and `bediener` are called
// anew at each use, so a new login counts from the next event on.
Ereignisbuch::Ereignisbuch(std::filesystem::path basis, const std::string& station, const Clock& uhr,
                           std::function<Dialogs&()> dialogs, std::function<std::string()> bediener)
    : basis_(std::move(basis)), uhr_(uhr), dialogs_(std::move(dialogs)), bediener_(std::move(bediener))
{
    // A line is written at once and flushed to the disk by a thread of its
    // own: the flush would cost a weighing milliseconds. Only flushed lines
    // go to the store.
    journal_ = std::make_unique<Journal>(basis_ / kJournalDatei, station, Sicherung::spaeter);
}

// Defined here because the header only declares Journal, and the unique_ptr needs the full type to
// delete it.
Ereignisbuch::~Ereignisbuch() = default;

bool Ereignisbuch::melden(const char* art, const std::string& text)
{
    return melden_fuer(bediener_(), art, text);
}

bool Ereignisbuch::melden_fuer(const std::string& bediener, const char* art, const std::string& text)
{
    const QString zeit = uhr_.jetzt().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    try {
        const Journalzeile z = journal_->schreiben(zeit.toStdString(), bediener, art, text);
        emit geschrieben(z.nr);
        return true;
    } catch (const std::exception& e) {
        // The event has happened; only its record is missing. Without a data
        // folder the start has said so already, once is enough.
        if (ordner_existiert(basis_ / "Daten"))
            dialogs_().fehler(QString::fromUtf8(e.what()));
        return false;
    }
}

void Ereignisbuch::sichern_jetzt()
{
    try {
        datei_sichern(journal_->datei());
    } catch (const std::exception& e) {
        sicherung_fehlgeschlagen(QString::fromUtf8(e.what()));
    }
}

void Ereignisbuch::leitung(bool da)
{
    // leitung_da_ is empty before the first call, and an empty optional is neither equal to false
    // nor to true. So a line that is there from the start is not journalled, while one missing
    // from the start is.
    if (da && leitung_da_ == false)
        melden(ereignis::Leitung_zurueck);
    else if (!da && leitung_da_ != false)
        melden(ereignis::Leitung_verloren);
    leitung_da_ = da;
}

void Ereignisbuch::sicherung_fehlgeschlagen(const QString& text)
{
    // The failure comes later than the event, in whatever the operator does
    // by then: a box that does not stop it.
    if (ordner_existiert(basis_ / "Daten"))
        dialogs_().fehler_ohne_warten(text);
}

std::optional<Zentrale_Ort> Ereignisbuch::zentrale_ort(const std::string& zentrale)
{
    Zentrale_Ort ort;
    try {
        ort = Zentrale_Ort_bestimmen(zentrale, basis_.empty() ? "." : basis_);
    } catch (const std::invalid_argument& e) {
        status_setzen(QStringLiteral("Zentrale: Adresse ungültig"), QString::fromUtf8(e.what()));
        return std::nullopt;
    }
    // Made absolute so that a later change of the working directory cannot lead to another file.
    if (!ort.postgres)
        ort.sqlite_datei = std::filesystem::absolute(ort.sqlite_datei);
    return ort;
}

long long Ereignisbuch::letzte_nr() const
{
    return journal_->letzte_nr();
}

void Ereignisbuch::status_setzen(const QString& text, const QString& ganz)
{
    statustext_ = text;
    statusganz_ = ganz.isEmpty() ? text : ganz;
    // A reason in `ganz` marks a disturbance. It is journalled again only when the short text
    // differs, not when just the reason changes.
    if (!ganz.isEmpty() && text != gestoert_) {
        gestoert_ = text;
        // Drops the part up to the first colon: "Zentrale: Adresse ungültig" is entered as
        // "Adresse ungültig: " and the reason. Without a colon indexOf gives -1 and the whole text
        // stays.
        melden(ereignis::Zentrale_gestoert,
               utf8_nach_cp1252((text.mid(text.indexOf(QLatin1Char(':')) + 1).trimmed() + QStringLiteral(": ")
                                 + ganz.simplified())
                                    .toStdString()));
    } else if (ganz.isEmpty() && !gestoert_.isEmpty() && text == Zentrale_status_verbunden()) {
        // Only the connected status ends a disturbance; another status without a reason leaves it
        // open.
        gestoert_.clear();
        melden(ereignis::Zentrale_zurueck);
    }
    emit status(text, statusganz_);
}
