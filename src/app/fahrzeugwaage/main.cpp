// Start-up: command line, the seven windows, the message loop.
#include "app/exit_codes.h"
#include "app/fahrzeugwaage/befehlszeile.h"
#include "app/fahrzeugwaage/eichpruefung.h"
#include "base/cp1252.h"
#include "base/data_paths.h"
#include "base/random.h"
#include "base/text_lines.h"
#include "files/text_file.h"
#include "gui/Programm.h"
#include "gui/Unit_Haupt.h"
#include "gui/pdf_export.h"
#include "gui/programmkennung.h"
#include "station/einstellungen.h"
#include "gui/single_start.h"
#include "operators/password_hash.h"
#include "platform/clock.h"
#include "platform/ende_signal.h"
#include "platform/printer_qt.h"
#include "platform/qt_dialogs.h"
#include "platform/qt_serial_line.h"
#include "setup/first_start.h"
#include "store/zentrale_ort.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

QString wert(const Aufruf& aufruf, const std::string& name)
{
    const std::string* w = aufruf.wert(name);
    return w ? QString::fromStdString(*w) : QString();
}

// --pdf: the stored ticket as one PDF page, drawn offscreen. Qt's own notes
// about the session are no business of this command's caller.
int pdf_schreiben(const Aufruf& aufruf, int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType art, const QMessageLogContext&, const QString& text) {
        if (art == QtCriticalMsg || art == QtFatalMsg)
            std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    });
    QGuiApplication app(argc, argv);
    // With the platform loaded the page needs no further plugin. Qt's PDF
    // engine would load every image format plugin to ask for JPEG, which the
    // logo, drawn lossless, never uses.
    QCoreApplication::setLibraryPaths({});
    const std::string* bediener = aufruf.wert("--bediener");
    const std::string name =
        bediener ? u32_nach_cp1252(QString::fromLocal8Bit(bediener->c_str()).toStdU32String()) : std::string("?");
    // The minimum loads of the station in the current folder, as the program run there prints.
    const Einstellungslesung einstellungen = Einstellungen_lesen(".");
    if (const auto rc = Einstellungen_pruefen(einstellungen, stderr))
        return *rc;
    try {
        Wiegeschein_als_pdf(std::filesystem::path(aufruf.argumente[0]), std::filesystem::path(aufruf.argumente[1]), name,
                            QDateTime::currentDateTime(),
                            [](const std::string& w) { std::fprintf(stderr, "fahrzeugwaage: Warnung: %s\n", w.c_str()); },
                            einstellungen.werte.mindestlast);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "fahrzeugwaage: Zu wenig Arbeitsspeicher f\xC3\xBCr die PDF-Datei.\n");
        return rueckgabe::pdf_nicht_geschrieben;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fahrzeugwaage: %s\n", e.what());
        return rueckgabe::pdf_nicht_geschrieben;
    }
    return rueckgabe::ok;
}

} // namespace

int main(int argc, char** argv)
{
    // The command line is read before the window system is asked for, so
    // --help, --version and the functions without a window need no display.
    const Aufruf aufruf = Aufruf_lesen(argc, argv);
    if (aufruf.fehler.empty() && aufruf.funktion == Funktion::Version)
        return Version_zeigen(argc, argv);
    if (aufruf.fehler.empty() && aufruf.funktion == Funktion::Eichpruefung)
        return Eichpruefung_ausfuehren(aufruf, argc, argv);
    if (const auto rc = Ohne_Fenster_ausfuehren(aufruf))
        return *rc;
    if (aufruf.funktion == Funktion::Pdf)
        return pdf_schreiben(aufruf, argc, argv);

    // A store address that cannot work is refused before any window opens.
    const std::string zentrale_angabe = Zentrale_Angabe(aufruf, stderr);
    try {
        Zentrale_Ort_bestimmen(zentrale_angabe, ".");
    } catch (const std::invalid_argument& e) {
        return Aufruffehler(aufruf, e.what());
    }

    Instanzsperre sperre;  // held until the program ends; taken in the working folder, whose files
    // decide below whether the first operator's settings are used
    if (const auto abbruch = Start_im_Arbeitsordner(wert(aufruf, "--arbeitsordner"), sperre, argc, argv))
        return *abbruch == Startabbruch::Laeuft_schon ? rueckgabe::laeuft_schon : rueckgabe::datei;

    Erstbediener erst;
    QString name = QStringLiteral("Admin");
    if (aufruf.wert("--erstbediener"))
        name = wert(aufruf, "--erstbediener");
    else if (qEnvironmentVariableIsSet("WAAGE_ERSTBEDIENER"))
        name = qEnvironmentVariable("WAAGE_ERSTBEDIENER");
    erst.name = Trim_beide(u32_nach_cp1252(name.toStdU32String()));
    // The first operator's settings are used only when the set-up writes a new
    // password file; otherwise they cannot refuse the start.
    const bool passwortdatei_neu = Einrichtung_noetig({}) && !datei_existiert(pfad::Passworte);
    if (passwortdatei_neu && (erst.name.size() < 2 || erst.name.size() > kMaxNamenLaenge))
        return Aufruffehler(aufruf, "der Name des ersten Bedieners muss 2 bis " + std::to_string(kMaxNamenLaenge) +
                                        " Zeichen lang sein");
    if (passwortdatei_neu && qEnvironmentVariableIsSet("WAAGE_ERSTPASSWORT")) {
        const std::string pw = u32_nach_cp1252(qEnvironmentVariable("WAAGE_ERSTPASSWORT").toStdU32String());
        if (Trim_beide(pw).size() < 2 || pw.size() > kMaxPasswortLaenge)
            return Aufruffehler(aufruf, "WAAGE_ERSTPASSWORT muss 2 bis " + std::to_string(kMaxPasswortLaenge) +
                                            " Zeichen lang sein");
        erst.passwort = pw;
    }

    QApplication app(argc, argv);
    // No display name: X11 would append it to every window's caption.
    QApplication::setApplicationName(QStringLiteral("fahrzeugwaage"));
    QApplication::setApplicationVersion(QStringLiteral(WAAGE_VERSION));
    // Computed once at start: what runs is what the journal names.
    const Programmkennung kennung = Programmkennung_dieses_Programms();
    // The toolkit's own dialogs (the print dialog) speak German like the rest.
    QTranslator qt_deutsch;
    if (qt_deutsch.load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qt_deutsch);

    QtDialogs dialogs;
    SystemClock uhr;
    StandardZufall zufall;
    Umgebung umgebung;
    umgebung.dialogs = &dialogs;
    umgebung.uhr = &uhr;
    umgebung.zufall = &zufall;
    QtSerialLine leitung;
    umgebung.leitung = &leitung;
    umgebung.schnittstelle = aufruf.wert("--schnittstelle")
                                 ? *aufruf.wert("--schnittstelle")
                                 : qEnvironmentVariable("WAAGE_SCHNITTSTELLE").toLocal8Bit().toStdString();
    QtTicketPrinter drucker;
    umgebung.drucker = &drucker;
    umgebung.erstbediener = erst;
    umgebung.zentrale = zentrale_angabe;
    umgebung.station = utf8_nach_cp1252(Station_bestimmen(wert(aufruf, "--station").toStdString()));
    umgebung.zentrale_liefern = true;
    umgebung.kennung = kennung;
    umgebung.konsole = [](const QString& text) {
        std::fprintf(stdout, "%s\n", text.toLocal8Bit().constData());
        std::fflush(stdout);
    };

    // The main window's close question decides when the program ends.
    QApplication::setQuitOnLastWindowClosed(false);
    Programm programm(std::move(umgebung));
    QObject::connect(programm.Form_Haupt, &TForm_Haupt::Programmende, &app, &QApplication::quit);
    Ende_bei_Signal(&app);
    programm.Form_Haupt->show();
    programm.Form_Haupt->Timer1.start();
    return QApplication::exec();
}
