/*
 * Settles whether this start may proceed: change into the working folder, let runs that only read
 * pass without a lock, otherwise take the instance lock. The folder change must come first because
 * the lock is taken on ".". Each refusal goes through melden, which tells the user and hands the
 * reason back as the return value.
 */
#include "gui/single_start.h"

#include "base/folder_argument.h"

#include <QApplication>
#include <QMessageBox>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The character after the compared length decides: "--pdf" and "--pdf=a.txt" match, "--pdfs" does
// not. It is read only once the first n characters have matched, so it lies within the argument.
bool nur_lesend(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        for (const char* o : {"--pdf", "--export", "--tagessummen", "--help", "--version"}) {
            const std::size_t n = std::strlen(o);
            if (std::strncmp(argv[i], o, n) == 0 && (argv[i][n] == '\0' || argv[i][n] == '='))
                return true;
        }
    return false;
}

// Judged from the environment, because creating a QApplication without a reachable display ends
// the process. On the offscreen and minimal platforms a modal box would wait for a click nobody
// can give.
bool anzeige_da()
{
    const QByteArray plattform = qgetenv("QT_QPA_PLATFORM");
    if (plattform.startsWith("offscreen") || plattform.startsWith("minimal"))
        return false;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

Startabbruch melden(Startabbruch grund, const QString& text, int argc, char** argv)
{
    // The box text may hold line breaks; simplified() folds them into spaces, so stderr gets a
    // single line.
    std::fprintf(stderr, "fahrzeugwaage: %s\n", text.simplified().toLocal8Bit().constData());
    if (anzeige_da()) {
        // Lives just for the box and is destroyed with this block, since only one application
        // object may exist at a time.
        QApplication app(argc, argv);
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Fahrzeugwaage"), text, QMessageBox::Ok);
        box.exec();
    }
    return grund;
}

QString grund(const std::error_code& ec)
{
    switch (ec.value()) {
    case EACCES:
    case EPERM: return QStringLiteral("Zugriff verweigert");
    case ENOENT: return QStringLiteral("ein Teil des Pfades fehlt");
    case ENOTDIR:
    case EEXIST: return QStringLiteral("ein Teil des Pfades ist kein Ordner");
    case EROFS: return QStringLiteral("Datenträger ist schreibgeschützt");
    case ENOSPC: return QStringLiteral("kein Speicherplatz mehr");
    default: return QStringLiteral("Fehler %1").arg(ec.value());
    }
}

QString anzeige(const fs::path& p)
{
    return QString::fromStdString(p.string());
}

} // namespace

std::optional<Startabbruch> Start_im_Arbeitsordner(const QString& arbeitsordner, Instanzsperre& sperre, int argc, char** argv)
{
    if (!arbeitsordner.isEmpty()) {
        const fs::path ordner = Ordner_aus_Argument(arbeitsordner.toStdString());
        std::error_code ec;
        fs::create_directories(ordner, ec);
        if (!ec)
            fs::current_path(ordner, ec);
        // Covers both steps: a failed creation skips the change of folder and keeps its error in
        // ec.
        if (ec)
            return melden(Startabbruch::Ordner_unbrauchbar,
                          QStringLiteral("Der Arbeitsordner \"%1\" kann nicht angelegt oder geöffnet werden: %2.")
                              .arg(anzeige(ordner), grund(ec)),
                          argc, argv);
    }
    if (nur_lesend(argc, argv))
        return std::nullopt;
    std::error_code ec;
    // Serves the message alone, which names the full path where the lock uses ".".
    const fs::path hier = fs::current_path(ec);
    switch (sperre.sperren(".")) {
    case Instanzsperre::Ergebnis::gesperrt:
        return std::nullopt;
    case Instanzsperre::Ergebnis::belegt:
        return melden(Startabbruch::Laeuft_schon,
                      QStringLiteral("Die Fahrzeugwaage läuft in diesem Arbeitsordner schon:\n%1\n\n"
                                     "Zwei Programme auf denselben Daten können Wägungen verlieren. "
                                     "Bitte das laufende Programm benutzen.")
                          .arg(anzeige(hier)),
                      argc, argv);
    case Instanzsperre::Ergebnis::fehler:
        // Without the lock the weighbridge still has to work: warn and go on.
        std::fprintf(stderr, "fahrzeugwaage: Der Arbeitsordner kann nicht gesperrt werden (%s); "
                             "bitte darauf achten, dass das Programm hier nur einmal läuft.\n",
                     std::strerror(sperre.fehlernummer()));
        return std::nullopt;
    }
    return std::nullopt;
}
