#pragma once
// Printing with Qt: QPrintDialog, QPrinter at 600 dpi, QPainter; and the
// same page as a PDF through QPdfWriter, which needs no print system.
#include "platform/printer.h"
#include "tickets/mindestlast.h"

#include <QByteArray>
#include <QDateTime>
#include <QPageLayout>
#include <QString>
#include <memory>
#include <string>

class QIODevice;
class QPainter;
class QPrinter;
struct Wiegeschein;

// 600 dots per inch, portrait, origin at the printable area.
void Drucker_einrichten(QPrinter& drucker);
// Draws the page; positions are device units (dots).
void Wiegeschein_malen(QPainter& maler, const Wiegeschein_Seite& seite, const QImage& logo);
// One job of one page on a set-up printer. Throws DruckFehler.
void Wiegeschein_ausgeben(QPrinter& drucker, const Wiegeschein_Seite& seite, const QImage& logo);

// The page of a PDF ticket: A4 portrait with the margins a printer set up
// for PDF has, so the PDF and the print put everything at the same place.
QPageLayout Wiegeschein_Seitenlayout();

// Writes the page as a one-page PDF at 600 dpi into `ziel`, which must be
// open for writing (a QFile, a QBuffer, a socket). Needs only a
// QGuiApplication (the offscreen platform is enough): it loads no print
// plugin and contacts no print server. `titel` becomes the document title.
// Throws DruckFehler.
void Wiegeschein_pdf_schreiben(QIODevice& ziel, const Wiegeschein_Seite& seite, const QImage& logo,
                               const QString& titel);

// One ticket of the model as a PDF in memory: the page that printing it from
// the archive gives, with `bediener` (Windows-1252) under the signature line,
// `zeit` as the print time and the program's logo. A ticket of fewer than six
// lines throws std::invalid_argument (German), a failed page DruckFehler.
// A copy: `vermerke` says what it carries ("Duplikat", the void, the replaced
// ticket); a net below the scale's `mindestlast` is marked as not billable.
QByteArray Wiegeschein_pdf(const Wiegeschein& schein, const std::string& bediener, const QDateTime& zeit,
                           const Seitenvermerke& vermerke = {}, const Mindestlasten& mindestlast = {0, 0});

class QtTicketPrinter : public TicketPrinter {
public:
    QtTicketPrinter();
    ~QtTicketPrinter() override;
    bool dialog(QWidget* eltern) override;
    void drucken(const Wiegeschein_Seite& seite, const QImage& logo) override;

private:
    // Kept from one print to the next, so the dialog offers the last choice.
    std::unique_ptr<QPrinter> drucker_;
};
