/*
 * Asks the terminal for stored weighings one number at a time and collects the answers in a map.
 * lesen fills the queue, weiter moves the next number into frage_, and stellen hands it to the
 * link. The signals of Waagen drive the rest: Sendetakt counts the waiting and Antwort picks out
 * the matching reply.
 */
#include "station/alibileser.h"

#include "station/waagen.h"

#include <QTimer>

Alibileser::Alibileser(Waagen& waagen, Alibiformat format, QObject* eltern)
    : QObject(eltern), waagen_(waagen), format_(std::move(format))
{
    connect(&waagen_, &Waagen::Sendetakt, this, &Alibileser::Sendetakt);
    connect(&waagen_, &Waagen::Antwort_erhalten, this, &Alibileser::Antwort);
}

void Alibileser::lesen(const std::vector<std::string>& nummern)
{
    // A run still open is dropped without a `fertig` of its own.
    antworten_.clear();
    offen_.clear();
    frage_.clear();
    for (const std::string& n : nummern)
        offen_.push_back(Alibinummer(n));
    if (waagen_.Stand.Simulation) {
        // After the caller has connected: the answer never comes inside its call.
        QTimer::singleShot(0, this, [this] {
            beenden_mit(Alibiantwort::Leitung, "kein W\xE4geterminal angeschlossen (Simulation)");
        });
        return;
    }
    weiter();
}

void Alibileser::weiter()
{
    if (offen_.empty()) {
        emit fertig(antworten_);
        return;
    }
    frage_ = offen_.front();
    offen_.pop_front();
    gewartet_ = 0;
    gestellt_ = false;
    stellen();
}

void Alibileser::stellen()
{
    // A zero or store command of the operator goes first; the question follows it.
    if (gestellt_ || !waagen_.Verbindung.Kommando.empty())
        return;
    // gestellt_ keeps the same question from being sent again in the next cycle.
    waagen_.Verbindung.Kommando = Alibi_Lesebefehl(format_, frage_);
    gestellt_ = true;
}

void Alibileser::Sendetakt()
{
    if (frage_.empty())
        return;
    if (waagen_.Verbindung.Leitung_verloren()) {
        beenden_mit(Alibiantwort::Leitung, "keine Verbindung zum W\xE4geterminal");
        return;
    }
    // Cycles spent behind an operator's command count too; the fifth one gives up.
    if (++gewartet_ > kWartezyklen) {
        beenden_mit(Alibiantwort::Keine_Antwort, {});
        return;
    }
    stellen();
}

void Alibileser::Antwort(const std::string& nutzlast)
{
    if (frage_.empty())
        return;
    Alibiantwort a;
    // Weight replies arrive here as well; one that does not fit the question leaves it waiting.
    if (!Alibiantwort_lesen(format_, nutzlast, frage_, a))
        return;
    antworten_[frage_] = a;
    frage_.clear();
    weiter();
}

void Alibileser::beenden_mit(Alibiantwort::Art art, const std::string& text)
{
    // The numbers still open get the same answer: the terminal does not answer now.
    if (!frage_.empty())
        antworten_[frage_] = {art, {}, text};
    for (const std::string& n : offen_)
        antworten_[n] = {art, {}, text};
    // Cleared before the signal, so laeuft() already returns false in its receivers.
    offen_.clear();
    frage_.clear();
    emit fertig(antworten_);
}
