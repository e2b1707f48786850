// Start-up: command line, the seven windows, the message loop.
#include "app/Programm.h"
#include "app/Unit_Haupt.h"
#include "app/cp1252.h"
#include "app/random.h"
#include "app/text_lines.h"
#include "operators/password_hash.h"
#include "platform/clock.h"
#include "platform/printer_qt.h"
#include "platform/qt_dialogs.h"
#include "tickets/pdf_export.h"

#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char* kHilfe =
    "Aufruf: fahrzeugwaage [Optionen]\n"
    "\n"
    "Fahrzeugwaage mit den Waagen \"A\" und \"B\". Die Daten liegen in den Ordnern\n"
    "\"Daten\" und \"Wiegescheine\" im aktuellen Arbeitsordner.\n"
    "\n"
    "Optionen:\n"
    "  --erstbediener NAME  Name des ersten Bedieners, wenn die Passwortdatei neu\n"
    "                       angelegt wird (sonst WAAGE_ERSTBEDIENER, sonst \"Admin\")\n"
    "  --help               diese Hilfe\n"
    "  --pdf TICKETDATEI ZIELDATEI [--bediener NAME]\n"
    "                       schreibt den gespeicherten Wiegeschein als eine PDF-Seite,\n"
    "                       genau wie gedruckt (Bediener \"?\" ohne --bediener), und\n"
    "                       endet; ohne Anzeige, ohne Fenster, ohne die Datenordner\n"
    "  --version            Version\n"
    "\n"
    "Umgebung:\n"
    "  WAAGE_ERSTBEDIENER   Name des ersten Bedieners\n"
    "  WAAGE_ERSTPASSWORT   Passwort des ersten Bedieners; ohne sie wird beim Anlegen\n"
    "                       der Passwortdatei ein Passwort erzeugt und einmal angezeigt\n";

int fehler(const QString& text)
{
    std::fprintf(stderr, "fahrzeugwaage: %s\nHilfe: fahrzeugwaage --help\n", text.toLocal8Bit().constData());
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // The command line is read before the window system is asked for, so
    // --help and --version work without a display.
    if (const auto ergebnis = pdf_befehl(argc, argv))
        return *ergebnis;
    QStringList argumente;
    for (int i = 0; i < argc; ++i)
        argumente << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    const QCommandLineOption hilfe(QStringLiteral("help"));
    const QCommandLineOption version(QStringLiteral("version"));
    const QCommandLineOption erstbediener(QStringLiteral("erstbediener"), QString(), QStringLiteral("NAME"));
    parser.addOptions({hilfe, version, erstbediener});
    if (!parser.parse(argumente)) {
        if (!parser.unknownOptionNames().isEmpty())
            return fehler(QStringLiteral("unbekannte Option \"%1\"").arg(parser.unknownOptionNames().first()));
        return fehler(QStringLiteral("Option \"--erstbediener\" braucht einen Namen"));
    }
    if (!parser.positionalArguments().isEmpty())
        return fehler(QStringLiteral("unerwartetes Argument \"%1\"").arg(parser.positionalArguments().first()));
    if (parser.isSet(hilfe)) {
        std::fputs(kHilfe, stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("fahrzeugwaage %s\n", WAAGE_VERSION);
        return 0;
    }

    Erstbediener erst;
    QString name = QStringLiteral("Admin");
    if (parser.isSet(erstbediener))
        name = parser.value(erstbediener);
    else if (qEnvironmentVariableIsSet("WAAGE_ERSTBEDIENER"))
        name = qEnvironmentVariable("WAAGE_ERSTBEDIENER");
    erst.name = Trim_beide(u32_nach_cp1252(name.toStdU32String()));
    if (erst.name.size() < 2 || erst.name.size() > kMaxNamenLaenge)
        return fehler(QStringLiteral("der Name des ersten Bedieners muss 2 bis %1 Zeichen lang sein")
                          .arg(kMaxNamenLaenge));
    if (qEnvironmentVariableIsSet("WAAGE_ERSTPASSWORT")) {
        const std::string pw = u32_nach_cp1252(qEnvironmentVariable("WAAGE_ERSTPASSWORT").toStdU32String());
        if (Trim_beide(pw).size() < 2 || pw.size() > kMaxPasswortLaenge)
            return fehler(QStringLiteral("WAAGE_ERSTPASSWORT muss 2 bis %1 Zeichen lang sein")
                              .arg(kMaxPasswortLaenge));
        erst.passwort = pw;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("fahrzeugwaage"));
    QApplication::setApplicationDisplayName(QStringLiteral("Fahrzeugwaage"));
    QApplication::setApplicationVersion(QStringLiteral(WAAGE_VERSION));

    QtDialogs dialogs;
    SystemClock uhr;
    StandardZufall zufall;
    Umgebung umgebung;
    umgebung.dialogs = &dialogs;
    umgebung.uhr = &uhr;
    umgebung.zufall = &zufall;
    QtTicketPrinter drucker;
    umgebung.drucker = &drucker;
    umgebung.erstbediener = erst;
    umgebung.konsole = [](const QString& text) {
        std::fprintf(stdout, "%s\n", text.toLocal8Bit().constData());
        std::fflush(stdout);
    };

    // The main window's close question decides when the program ends.
    QApplication::setQuitOnLastWindowClosed(false);
    Programm programm(std::move(umgebung));
    QObject::connect(programm.Form_Haupt, &TForm_Haupt::Programmende, &app, &QApplication::quit);
    programm.Form_Haupt->show();
    programm.Form_Haupt->Timer1.start();
    return QApplication::exec();
}
