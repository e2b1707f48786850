/*
 * Turns a stored ticket into PDF bytes and the logo into PNG bytes, both wholly in memory. Ticket
 * texts are converted from UTF-8 to CP1252, parsed into a Wiegeschein and painted with notes on
 * cancellation, replacement and order. A mutex lets one thread paint a ticket at a time.
 */
#include "office/http/pdf.h"

#include "base/cp1252.h"
#include "platform/logo.h"
#include "platform/printer_qt.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>

std::string Pdfwerkstatt::erzeugen(const Schein& schein, const Mindestlasten& mindestlast)
{
    const Wiegeschein w = Wiegeschein_aus_Text(utf8_nach_cp1252(schein.kopf.datei), utf8_nach_cp1252(schein.inhalt));
    const std::string bediener = schein.kopf.bediener.empty() ? "?" : utf8_nach_cp1252(schein.kopf.bediener);
    // Qt's painting of one document at a time; the page is small.
    std::lock_guard lock(mutex_);
    // The office's PDF is a copy of the ticket.
    Seitenvermerke v;
    v.duplikat = true;
    // The time, user and reason of a cancellation exist only when storno is set, so they are read
    // inside this test.
    if (schein.kopf.storno) {
        v.storniert = true;
        v.storno_zeit = utf8_nach_cp1252(schein.kopf.storno->zeit);
        v.storno_bediener = utf8_nach_cp1252(schein.kopf.storno->bediener);
        v.storno_grund = utf8_nach_cp1252(schein.kopf.storno->grund);
    }
    v.ersatz_fuer = utf8_nach_cp1252(schein.kopf.ersatz_fuer);
    v.auftrag = utf8_nach_cp1252(schein.auftrag);
    v.baustelle = utf8_nach_cp1252(schein.baustelle);
    const QByteArray pdf = Wiegeschein_pdf(w, bediener, QDateTime::currentDateTime(), v, mindestlast);
    return pdf.toStdString();
}

std::string Logo_png()
{
    QByteArray png;
    QBuffer puffer(&png);
    puffer.open(QIODevice::WriteOnly);
    Waagenlogo().toImage().save(&puffer, "PNG");
    return png.toStdString();
}
