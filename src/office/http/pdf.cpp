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
    const QByteArray pdf = Wiegeschein_pdf(w, bediener, QDateTime::currentDateTime(), mindestlast);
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
