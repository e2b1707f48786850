/*
 * Chains two steps behind the journal: each line reported as written goes to the flush, and a
 * finished flush nudges the delivery up to the number it reached. A failed flush is reported back
 * to the journal.
 */
#include "station/zustellung.h"

#include "journal/journal.h"
#include "platform/journal_sicherer.h"
#include "station/Ereignisbuch.h"
#include "store/zentrale_lieferer.h"

Zustellung::Zustellung(Ereignisbuch& buch, std::string station) : buch_(buch), station_(std::move(station))
{
    sicherer_ = std::make_unique<Journal_Sicherer>(buch.basis() / kJournalDatei);
    Journal_Sicherer* sicherer = sicherer_.get();
    connect(&buch, &Ereignisbuch::geschrieben, sicherer, [sicherer](long long nr) { sicherer->sichern(nr); });
    // Until zentrale_starten has run there is no delivery, and the report is dropped.
    connect(sicherer, &Journal_Sicherer::gesichert, this, [this](qlonglong bis) {
        if (anbindung_)
            anbindung_->anstossen(bis);
    });
    connect(sicherer, &Journal_Sicherer::fehlgeschlagen, &buch, &Ereignisbuch::sicherung_fehlgeschlagen);
}

Zustellung::~Zustellung()
{
    anbindung_.reset();
    sicherer_.reset();
}

void Zustellung::zentrale_starten(const Zentrale_Ort& ort)
{
    if (anbindung_)
        return;
    const std::filesystem::path basis = buch_.basis().empty() ? std::filesystem::path(".") : buch_.basis();
    // The delivery gets an absolute folder and the last number journalled so far; a second call
    // changes nothing.
    anbindung_ = std::make_unique<Zentrale_Anbindung>(ort, std::filesystem::absolute(basis), station_,
                                                      buch_.letzte_nr());
    connect(anbindung_.get(), &Zentrale_Anbindung::status, &buch_, &Ereignisbuch::status_setzen);
}
