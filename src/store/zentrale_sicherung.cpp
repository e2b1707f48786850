/*
 * Copies the SQLite store into one file that appears under its final name only once it is
 * complete. SQLite writes the copy to a temporary name beside the target, the file is synced, and
 * a rename then publishes it. A failed copy, sync or rename removes the temporary file and throws,
 * and the target is checked for existence both before and after the copy.
 */
#include "store/zentrale_sicherung.h"

#include "files/fehlergrund.h"
#include "files/text_file.h"
#include "store/zentrale_db.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

std::filesystem::path Zentrale_sichern(const Zentrale_Ort& ort, const fs::path& ziel)
{
    if (ort.postgres)
        throw ZentraleFehler("Eine PostgreSQL-Zentrale sichert pg_dump (pg_dump -Fc, siehe Einrichtungsanleitung); "
                             "--sicherung kopiert die SQLite-Datei.");
    if (!datei_existiert(ort.sqlite_datei))
        throw ZentraleFehler("Die Zentrale \"" + pfad_anzeige(ort.sqlite_datei) + "\" gibt es nicht.");
    std::error_code ec;
    const fs::path datei = fs::is_directory(ziel, ec)
                               ? ziel / ("Zentrale_" +
                                         QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HHmmss")).toStdString() +
                                         ".sqlite")
                               : ziel;
    // symlink_status does not follow links, so a dangling link with this name also counts as
    // taken.
    if (fs::exists(fs::symlink_status(datei, ec)))
        throw ZentraleFehler("Die Datei \"" + pfad_anzeige(datei) + "\" gibt es schon.");
    // Staying in the target's folder keeps the later rename inside one file system.
    // "Zentrale.sqlite" becomes ".Zentrale.sqlite.teil". A leftover of an earlier run must go
    // first, because VACUUM INTO refuses a non-empty target.
    const fs::path teil = datei.parent_path() / ("." + datei.filename().string() + ".teil");
    fs::remove(teil, ec);
    {
        const QString name = QStringLiteral("sicherung");
        Zentrale_Verbindung verbindung(ort, name);
        QSqlQuery q(verbindung.db());
        // The file name is bound, never spliced into the statement.
        q.prepare(QStringLiteral("VACUUM INTO ?"));
        q.addBindValue(QString::fromStdString(teil.string()));
        if (!q.exec()) {
            fs::remove(teil, ec);
            throw ZentraleFehler(("Die Kopie der Zentrale nach \"" + QString::fromStdString(pfad_anzeige(teil)) +
                                  "\" misslang: " + Zentrale_fehlertext(q.lastError().text(), ort))
                                     .toStdString());
        }
    }
    const int fd = ::open(teil.c_str(), O_RDONLY | O_CLOEXEC);
    const bool gesichert = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    // rename would replace an existing file silently, so the target is looked up again after the
    // copy.
    if (!gesichert || fs::exists(fs::symlink_status(datei, ec)) || ::rename(teil.c_str(), datei.c_str()) != 0) {
        // Kept before the removal can change errno.
        const int nr = errno;
        fs::remove(teil, ec);
        throw ZentraleFehler("Die Kopie der Zentrale \"" + pfad_anzeige(datei) + "\" kann nicht abgeschlossen werden: " +
                             Fehlergrund(nr) + ".");
    }
    // Syncing the folder makes the rename itself durable. A failure here is ignored, as the copy
    // is already in place.
    const int ordner = ::open(datei.parent_path().empty() ? "." : datei.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
    if (ordner >= 0) {
        ::fsync(ordner);
        ::close(ordner);
    }
    return datei;
}
