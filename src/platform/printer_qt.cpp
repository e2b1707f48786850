/*
 * Puts a finished ticket page, a list of texts and lines placed in device dots, on paper or into a
 * PDF. Both routes meet in Wiegeschein_malen: printing runs from QtTicketPrinter::drucken through
 * Wiegeschein_ausgeben onto a QPrinter, the PDF from Wiegeschein_pdf through
 * Wiegeschein_pdf_schreiben onto a QPdfWriter. Because positions are dots and not lengths, both
 * devices must run at 600 dpi, or the layout would shrink or grow. QtTicketPrinter::dialog has to
 * come before drucken, since it creates the printer that drucken uses.
 */
#include "platform/printer_qt.h"

#include "base/cp1252.h"
#include "platform/logo.h"
#include "tickets/ticket_druck.h"

#include <QBuffer>
#include <QPainter>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <stdexcept>

namespace {

// Ticket strings hold one byte per character (ä is E4), which is not valid UTF-8, so they are
// decoded by code page first.
QString text(const std::string& cp1252)
{
    return QString::fromStdU32String(cp1252_nach_u32(cp1252));
}

// Where a job goes, for the messages.
QString ziel(const QPrinter& drucker)
{
    if (drucker.outputFormat() == QPrinter::PdfFormat)
        return QStringLiteral("die PDF-Datei \"%1\"").arg(drucker.outputFileName());
    return QStringLiteral("den Drucker \"%1\"").arg(drucker.printerName());
}

// Exception texts are plain bytes; UTF-8 here matches the escaped umlauts in the literal messages
// below.
std::string utf8(const QString& s)
{
    return s.toStdString();
}

} // namespace

// Runs before each job and after the dialog, where the operator can change the page settings. It
// must also precede QPainter::begin, because Qt ignores a new resolution while a painter is
// active.
void Drucker_einrichten(QPrinter& drucker)
{
    drucker.setFullPage(false);
    drucker.setResolution(600);
    drucker.setPageOrientation(QPageLayout::Portrait);
}

void Wiegeschein_malen(QPainter& maler, const Wiegeschein_Seite& seite, const QImage& logo)
{
    // The logo keeps its pixels: stored losslessly, stretched without smoothing.
    maler.setRenderHint(QPainter::LosslessImageRendering, true);
    maler.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const Rechteck& r = seite.logo;
    // QRect wants width and height, the page stores edges: links 100 and rechts 500 give a width
    // of 400. A null logo leaves the rectangle blank and the rest still prints.
    if (!logo.isNull())
        maler.drawImage(QRect(r.links, r.oben, r.rechts - r.links, r.unten - r.oben), logo, logo.rect());

    // If the named font is not installed, the hint steers Qt to a fixed-pitch substitute.
    QFont schrift(QString::fromLatin1(kSchriftart));
    schrift.setStyleHint(QFont::TypeWriter);
    maler.setPen(QPen(Qt::black));
    for (const Seitenelement& e : seite.elemente) {
        if (e.art == Seitenelement::Art::Linie) {
            // For a line, groesse is the pen width in dots. The flat cap ends it exactly on its
            // end points; a square cap on a width of 6 would stick out 3 dots at both ends.
            maler.setPen(QPen(Qt::black, e.groesse, Qt::SolidLine, Qt::FlatCap));
            maler.drawLine(e.x, e.y, e.x2, e.y2);
            continue;
        }
        // For text, groesse is in points and Qt scales it by the device resolution: 10 points at
        // 600 dpi are about 83 dots.
        schrift.setPointSize(e.groesse);
        maler.setFont(schrift);
        if (e.winkel != 0) {
            // A stamp over the page: dark grey and see-through, so what lies
            // beneath stays readable.
            maler.save();
            // Moving the origin first makes the text turn about its own top left corner, not the
            // page's. Qt turns clockwise for positive angles, so the minus sign makes a winkel of
            // 45 rise to the right. Without save and restore, later elements would be turned as
            // well.
            maler.translate(e.x, e.y);
            maler.rotate(-e.winkel);
            maler.setPen(QPen(QColor(0, 0, 0, 120)));
            // Only the rectangle's corner matters; its size keeps drawText from clipping long
            // text.
            maler.drawText(QRect(0, 0, 1'000'000, 1'000'000), Qt::AlignTop | Qt::AlignLeft | Qt::TextSingleLine,
                           text(e.text));
            maler.restore();
            continue;
        }
        maler.setPen(QPen(Qt::black));
        // The top left of the text cell sits on the point.
        maler.drawText(QRect(e.x, e.y, 1'000'000, 1'000'000), Qt::AlignTop | Qt::AlignLeft | Qt::TextSingleLine,
                       text(e.text));
    }
}

void Wiegeschein_ausgeben(QPrinter& drucker, const Wiegeschein_Seite& seite, const QImage& logo)
{
    // A PDF job needs no installed printer, so isValid counts only for native output and the file
    // name is checked instead.
    if (drucker.outputFormat() == QPrinter::NativeFormat && !drucker.isValid())
        throw DruckFehler("Es ist kein Drucker eingerichtet.");
    if (drucker.outputFormat() == QPrinter::PdfFormat && drucker.outputFileName().isEmpty())
        throw DruckFehler("F\xC3\xBCr den Druck in eine PDF-Datei fehlt der Dateiname.");
    QPainter maler;
    if (!maler.begin(&drucker))
        throw DruckFehler(utf8(QStringLiteral("Der Druckauftrag an %1 kann nicht gestartet werden.").arg(ziel(drucker))));
    Wiegeschein_malen(maler, seite, logo);
    // A job can start well and still break while it is being finished, so the printer state is
    // asked after end, not before.
    if (!maler.end() || drucker.printerState() == QPrinter::Error)
        throw DruckFehler(utf8(QStringLiteral("Der Druckauftrag an %1 ist fehlgeschlagen.").arg(ziel(drucker))));
}

// Margins count in points: 10 points are 10/72 inch, about 83 dots at 600 dpi, and the page's
// point (0, 0) lies that far inside the sheet.
QPageLayout Wiegeschein_Seitenlayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                       QPageLayout::Point);
}

void Wiegeschein_pdf_schreiben(QIODevice& ziel, const Wiegeschein_Seite& seite, const QImage& logo,
                               const QString& titel)
{
    if (!ziel.isWritable())
        throw DruckFehler("Das Ziel der PDF-Datei ist nicht zum Schreiben ge\xC3\xB6" "ffnet.");
    QPdfWriter pdf(&ziel);
    pdf.setResolution(600);
    pdf.setPageLayout(Wiegeschein_Seitenlayout());
    pdf.setCreator(QStringLiteral("fahrzeugwaage"));
    pdf.setTitle(titel);
    // Declared after the writer, so it is destroyed first when an exception leaves early; a paint
    // device has to outlive its active painter.
    QPainter maler;
    if (!maler.begin(&pdf))
        throw DruckFehler("Die PDF-Seite kann nicht angelegt werden.");
    Wiegeschein_malen(maler, seite, logo);
    if (!maler.end())
        throw DruckFehler("Die PDF-Seite kann nicht geschrieben werden.");
}

QByteArray Wiegeschein_pdf(const Wiegeschein& schein, const std::string& bediener, const QDateTime& zeit,
                           const Seitenvermerke& vermerke, const Mindestlasten& mindestlast)
{
    if (schein.zeilen.size() < kZeileErstwaegung)
        throw std::invalid_argument("Wiegeschein \"" + schein.name + "\" hat weniger als "
                                    + std::to_string(kZeileErstwaegung) + " Zeilen.");
    // The layout needs only the logo's pixel size; the image itself is used later, when the page
    // is drawn.
    const QImage logo = Waagenlogo().toImage();
    const Wiegeschein_Seite seite = Wiegeschein_Seite_aus_Schein(
        schein, bediener,
        Druckzeit_Text(zeit.date().day(), zeit.date().month(), zeit.date().year(), zeit.time().hour(),
                       zeit.time().minute(), zeit.time().second()),
        vermerke, mindestlast, logo.width(), logo.height());
    QByteArray daten;
    QBuffer puffer(&daten);
    // Must be open before the call below, which throws on a target that is not writable. The
    // buffer fills `daten` directly, and the PDF is complete once that call has returned.
    puffer.open(QIODevice::WriteOnly);
    Wiegeschein_pdf_schreiben(puffer, seite, logo, text(schein.name));
    return daten;
}

// Defined here and not in the header, where QPrinter is only declared: unique_ptr needs the full
// type to delete it.
QtTicketPrinter::QtTicketPrinter() = default;
QtTicketPrinter::~QtTicketPrinter() = default;

bool QtTicketPrinter::dialog(QWidget* eltern)
{
    if (!drucker_)
        drucker_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrintDialog dialog(drucker_.get(), eltern);
    // Printer and copies; printing into a PDF file too, for a station
    // without a printer. No page range, no selection: a ticket is one page.
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintCollateCopies);
    dialog.setMinMax(1, 1);
    dialog.setFromTo(1, 1);
    // After a cancel the printer object stays, so drucken would not refuse; the caller has to heed
    // the false.
    return dialog.exec() == QDialog::Accepted;
}

void QtTicketPrinter::drucken(const Wiegeschein_Seite& seite, const QImage& logo)
{
    if (!drucker_)
        throw DruckFehler("Es ist kein Drucker gew\xC3\xA4hlt.");
    Drucker_einrichten(*drucker_);
    Wiegeschein_ausgeben(*drucker_, seite, logo);
}
