// Start-up: command line, the seven windows, the message loop.
#include "gui/Programm.h"
#include "gui/Unit_Haupt.h"
#include "base/cp1252.h"
#include "base/data_paths.h"
#include "setup/first_start.h"
#include "base/random.h"
#include "gui/single_start.h"
#include "base/text_lines.h"
#include "export/command_line.h"
#include "files/text_file.h"
#include "operators/password_hash.h"
#include "platform/clock.h"
#include "platform/ende_signal.h"
#include "platform/qt_serial_line.h"
#include "platform/printer_qt.h"
#include "platform/qt_dialogs.h"
#include "gui/pdf_export.h"
#include "platform/zentrale_aufruf.h"
#include "store/zentrale_ort.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>

namespace {

// Kept in step by hand: neither the parser in main nor the exit codes are derived from this text.
// It also describes options such as --pdf and --export, which main's parser does not know because
// the calls ahead of it deal with them.
constexpr const char* kHilfe =
    "Aufruf: fahrzeugwaage [Optionen]\n"
    "\n"
    "Fahrzeugwaage mit den Waagen \"A\" und \"B\". Die Daten liegen in den Ordnern\n"
    "\"Daten\" und \"Wiegescheine\" im aktuellen Arbeitsordner.\n"
    "\n"
    "Optionen:\n"
    "  --erstbediener NAME  Name des ersten Bedieners, wenn die Passwortdatei neu\n"
    "                       angelegt wird (sonst WAAGE_ERSTBEDIENER, sonst \"Admin\")\n"
    "  --schnittstelle GERÄT\n"
    "                       Betrieb mit dem Wägeterminal an dieser seriellen Schnittstelle\n"
    "                       (/dev/ttyS0, /dev/ttyUSB0, ein Pseudo-Terminal); ohne sie\n"
    "                       werden beide Waagen simuliert\n"
    "  --arbeitsordner ORDNER  Arbeitsordner statt des aktuellen Ordners; \"~/\" ist\n"
    "                       der Heimatordner. Fehlt er, wird er angelegt.\n"
    "  --export VON BIS     alle Wiegescheine, deren letzte Wägung von VON bis BIS\n"
    "                       (beide eingeschlossen) war, als CSV-Tabelle ausgeben;\n"
    "                       Daten als TT.MM.JJJJ oder JJJJ-MM-TT\n"
    "  --tagessummen VON BIS  je Tag, Kunde und Material die Zahl der Zweitwägungen\n"
    "                       und die Summe ihrer Nettogewichte als CSV-Tabelle\n"
    "  --ausgabe DATEI      die Tabelle in DATEI schreiben statt auf die Standardausgabe\n"
    "  --help               diese Hilfe\n"
    "  --pdf TICKETDATEI ZIELDATEI [--bediener NAME]\n"
    "                       schreibt den gespeicherten Wiegeschein als eine PDF-Seite,\n"
    "                       genau wie gedruckt (Bediener \"?\" ohne --bediener), und\n"
    "                       endet; ohne Anzeige, ohne Fenster, ohne die Datenordner\n"
    "  --version            Version\n"
    "  --zentrale URL       die zentrale Datenbank: postgresql://... (libpq-Adresse);\n"
    "                       ohne sie die Datei Daten/Zentrale.sqlite. Ein Passwort\n"
    "                       gehört nicht hierher (sichtbar für andere), sondern in\n"
    "                       WAAGE_ZENTRALE oder ~/.pgpass\n"
    "  --station NAME       Name dieser Waage in der Zentrale (sonst WAAGE_STATION,\n"
    "                       sonst der Rechnername)\n"
    "  --journal-pruefen [--arbeitsordner ORDNER]\n"
    "                       prüft die Kette von Daten/Journal.txt und nennt die erste\n"
    "                       Zeile, die sie bricht\n"
    "  --abgleich [--zentrale URL] [--arbeitsordner ORDNER] [--station NAME]\n"
    "                       liefert alle noch nicht gelieferten Journaleinträge und\n"
    "                       alle Wiegescheine, die der Zentrale fehlen, ohne Fenster\n"
    "\n"
    "Umgebung:\n"
    "  WAAGE_ERSTBEDIENER   Name des ersten Bedieners\n"
    "  WAAGE_ERSTPASSWORT   Passwort des ersten Bedieners; ohne sie wird beim Anlegen\n"
    "                       der Passwortdatei ein Passwort erzeugt und einmal angezeigt\n"
    "  WAAGE_SCHNITTSTELLE  wie --schnittstelle\n"
    "  WAAGE_ZENTRALE       wie --zentrale\n"
    "  WAAGE_STATION        wie --station\n"
    "\n"
    "Die Tabellen sind UTF-8 mit Semikolon und CR LF, wie sie eine Tabellenkalkulation\n"
    "mit Doppelklick öffnet. Ein Programm je Arbeitsordner: ein zweiter Start im selben\n"
    "Ordner wird abgelehnt; --pdf, --export, --tagessummen, --help und --version gehen\n"
    "immer.\n"
    "\n"
    "Rückgabewerte:\n"
    "  0  in Ordnung\n"
    "  1  Tabelle geschrieben, aber unlesbare Wiegescheine übersprungen (je eine\n"
    "     Warnung auf der Fehlerausgabe)\n"
    "  2  falscher Aufruf\n"
    "  3  Arbeitsordner, Ordner \"Wiegescheine\" oder Ausgabedatei nicht nutzbar\n"
    "  4  das Programm läuft in diesem Arbeitsordner schon\n"
    "  1  (--journal-pruefen) das Journal ist gebrochen\n"
    "  5  (--abgleich) die Zentrale ist nicht erreichbar oder nimmt nichts an\n";

// Returns the exit code for a wrong call, 2 in the help text, so that main can report and leave in
// one return statement. The message is converted to the encoding of the locale for the error
// output.
int fehler(const QString& text)
{
    std::fprintf(stderr, "fahrzeugwaage: %s\nHilfe: fahrzeugwaage --help\n", text.toLocal8Bit().constData());
    return 2;
}

} // namespace

// Works as a chain of early exits: each of the three calls at the top gives an exit code when the
// command line was its business and nullopt otherwise. They must stay ahead of the parser, which
// would refuse their options as unknown. Whatever passes the whole chain is a start with windows.
int main(int argc, char** argv)
{
    // The journal check and the delivery to the store need no window either.
    if (const auto rc = Zentrale_Aufruf(argc, argv))
        return *rc;

    // The office exports need no window at all.
    if (const auto rc = Export_Aufruf(argc, argv))
        return *rc;

    // The command line is read before the window system is asked for, so
    // --help and --version work without a display.
    if (const auto ergebnis = pdf_befehl(argc, argv))
        return *ergebnis;
    // The program name stays in as the first element, because the parser skips that one without
    // looking at it.
    QStringList argumente;
    for (int i = 0; i < argc; ++i)
        argumente << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    const QCommandLineOption hilfe(QStringLiteral("help"));
    const QCommandLineOption version(QStringLiteral("version"));
    const QCommandLineOption erstbediener(QStringLiteral("erstbediener"), QString(), QStringLiteral("NAME"));
    const QCommandLineOption schnittstelle(QStringLiteral("schnittstelle"), QString(), QStringLiteral("GERAET"));
    const QCommandLineOption arbeitsordner(QStringLiteral("arbeitsordner"), QString(), QStringLiteral("ORDNER"));
    const QCommandLineOption zentrale(QStringLiteral("zentrale"), QString(), QStringLiteral("URL"));
    const QCommandLineOption station(QStringLiteral("station"), QString(), QStringLiteral("NAME"));
    parser.addOptions({hilfe, version, erstbediener, schnittstelle, arbeitsordner, zentrale, station});
    // parse, unlike process, neither prints nor ends the program and needs no application object,
    // so a wrong call gets its German message and exit code 2 here. Unknown options are reported
    // before missing values.
    if (!parser.parse(argumente)) {
        if (!parser.unknownOptionNames().isEmpty())
            return fehler(QStringLiteral("unbekannte Option \"%1\"").arg(parser.unknownOptionNames().first()));
        // An option that takes a value uses up the next argument, so the value can only be missing
        // when the option stands last: "fahrzeugwaage --station" ends up in the test after this
        // one.
        if (argumente.last() == QStringLiteral("--arbeitsordner"))
            return fehler(QStringLiteral("Option \"--arbeitsordner\" braucht einen Ordner"));
        if (argumente.last() == QStringLiteral("--zentrale") || argumente.last() == QStringLiteral("--station"))
            return fehler(QStringLiteral("Option \"%1\" braucht einen Wert").arg(argumente.last()));
        // For a missing value the parser offers only its message text, which quotes the option, so
        // the option's name is searched for there.
        return fehler(parser.errorText().contains(QStringLiteral("schnittstelle"))
                          ? QStringLiteral("Option \"--schnittstelle\" braucht ein Gerät")
                          : QStringLiteral("Option \"--erstbediener\" braucht einen Namen"));
    }
    // Tested ahead of --help and --version: "--help abc" is a wrong call and ends with 2.
    if (!parser.positionalArguments().isEmpty())
        return fehler(QStringLiteral("unerwartetes Argument \"%1\"").arg(parser.positionalArguments().first()));
    // With both --help and --version given, only the help is printed.
    if (parser.isSet(hilfe)) {
        std::fputs(kHilfe, stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("fahrzeugwaage %s\n", WAAGE_VERSION);
        return 0;
    }

    // A store address that cannot work is refused before any window opens.
    const std::string zentrale_angabe = Zentrale_Angabe(
        parser.isSet(zentrale) ? std::optional<std::string>(parser.value(zentrale).toStdString()) : std::nullopt, stderr);
    // Called only for its check: an unusable address shows up as invalid_argument, whose UTF-8
    // text becomes the message. What is passed on later is the text in zentrale_angabe.
    try {
        Zentrale_Ort_bestimmen(zentrale_angabe, ".");
    } catch (const std::invalid_argument& e) {
        return fehler(QString::fromUtf8(e.what()));
    }

    // Declared ahead of app and programm and so destroyed after them: the lock outlasts everything
    // that works in the folder.
    Instanzsperre sperre;  // held until the program ends; taken in the working folder, whose files
    // decide below whether the first operator's settings are used
    if (const auto rc = Start_im_Arbeitsordner(parser.value(arbeitsordner), sperre, argc, argv))
        return *rc;

    Erstbediener erst;
    // The order is option, variable, "Admin". A source that is set but empty still counts:
    // --erstbediener "" does not fall back to the variable, and the length test refuses it when a
    // password file is due.
    QString name = QStringLiteral("Admin");
    if (parser.isSet(erstbediener))
        name = parser.value(erstbediener);
    else if (qEnvironmentVariableIsSet("WAAGE_ERSTBEDIENER"))
        name = qEnvironmentVariable("WAAGE_ERSTBEDIENER");
    // Converted before the length is tested, so that size counts characters: "Jörg" is 4 bytes in
    // cp1252 but 5 in UTF-8. Blanks around the name do not count.
    erst.name = Trim_beide(u32_nach_cp1252(name.toStdU32String()));
    // The first operator's settings are used only when the set-up writes a new
    // password file; otherwise they cannot refuse the start.
    const bool passwortdatei_neu = Einrichtung_noetig({}) && !datei_existiert(pfad::Passworte);
    // Both limits are allowed lengths. passwortdatei_neu comes from relative paths, so it holds
    // only for the folder that is current after Start_im_Arbeitsordner.
    if (passwortdatei_neu && (erst.name.size() < 2 || erst.name.size() > kMaxNamenLaenge))
        return fehler(QStringLiteral("der Name des ersten Bedieners muss 2 bis %1 Zeichen lang sein")
                          .arg(kMaxNamenLaenge));
    if (passwortdatei_neu && qEnvironmentVariableIsSet("WAAGE_ERSTPASSWORT")) {
        // The lower limit applies to the trimmed password, the upper one to the password as given:
        // an "a" between blanks has length 1 and is refused, and blanks at the ends count towards
        // the maximum.
        const std::string pw = u32_nach_cp1252(qEnvironmentVariable("WAAGE_ERSTPASSWORT").toStdU32String());
        if (Trim_beide(pw).size() < 2 || pw.size() > kMaxPasswortLaenge)
            return fehler(QStringLiteral("WAAGE_ERSTPASSWORT muss 2 bis %1 Zeichen lang sein")
                              .arg(kMaxPasswortLaenge));
        // Without the variable erst.passwort stays unset, which is the sign for the set-up to
        // generate a password.
        erst.passwort = pw;
    }

    // From here on a display is needed, so the refusals above also work without one. Qt's own
    // switches such as -platform do not get this far, since the parser rejects them as unknown.
    QApplication app(argc, argv);
    // No display name: X11 would append it to every window's caption.
    QApplication::setApplicationName(QStringLiteral("fahrzeugwaage"));
    QApplication::setApplicationVersion(QStringLiteral(WAAGE_VERSION));
    // The toolkit's own dialogs (the print dialog) speak German like the rest.
    QTranslator qt_deutsch;
    // When no translation is found the start goes on and the toolkit's dialogs keep their own
    // language. Qt does not take over the translator, so it has to live as long as the event loop.
    if (qt_deutsch.load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qt_deutsch);

    QtDialogs dialogs;
    SystemClock uhr;
    StandardZufall zufall;
    // Holds bare pointers to the objects around it and owns none of them. Each of these must be
    // declared before programm, so that it is destroyed after programm and the pointers stay valid
    // for its whole life.
    Umgebung umgebung;
    umgebung.dialogs = &dialogs;
    umgebung.uhr = &uhr;
    umgebung.zufall = &zufall;
    QtSerialLine leitung;
    umgebung.leitung = &leitung;
    // The option goes before the variable. With neither the text is empty, the case in which, by
    // the help text, both scales are simulated. The device name is passed on in the encoding of
    // the locale.
    umgebung.schnittstelle = parser.isSet(schnittstelle) ? parser.value(schnittstelle).toLocal8Bit().toStdString()
                                                         : qEnvironmentVariable("WAAGE_SCHNITTSTELLE").toLocal8Bit().toStdString();
    QtTicketPrinter drucker;
    umgebung.drucker = &drucker;
    umgebung.erstbediener = erst;
    umgebung.zentrale = zentrale_angabe;
    // Without --station the parser returns an empty text, which leaves the choice of the name to
    // Station_bestimmen.
    umgebung.station = utf8_nach_cp1252(Station_bestimmen(parser.value(station).toStdString()));
    umgebung.zentrale_liefern = true;
    umgebung.konsole = [](const QString& text) {
        std::fprintf(stdout, "%s\n", text.toLocal8Bit().constData());
        // Standard output is buffered when it goes to a file or a pipe; the flush makes each line
        // appear at once.
        std::fflush(stdout);
    };

    // The main window's close question decides when the program ends.
    QApplication::setQuitOnLastWindowClosed(false);
    // Built after app, because widgets need an application object, and destroyed before it.
    // umgebung is moved from here, so settings have to be filled in above this line.
    Programm programm(std::move(umgebung));
    // Closing the last window no longer ends the event loop, so this signal is what turns the main
    // window's decision into quit. Without the connection the process would go on running with no
    // window.
    QObject::connect(programm.Form_Haupt, &TForm_Haupt::Programmende, &app, &QApplication::quit);
    Ende_bei_Signal(&app);
    programm.Form_Haupt->show();
    // The timer's ticks are delivered by the event loop, so the first one comes only after exec
    // has begun.
    programm.Form_Haupt->Timer1.start();
    // Blocks until quit; its exit code becomes that of the process, and the objects above are then
    // destroyed in reverse order.
    return QApplication::exec();
}
