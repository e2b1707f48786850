/*
 * Turns a stored ticket into a PDF in three stages: read and check the ticket, collect the marks
 * its copy carries, then draw the page in memory and put it on disk. The target is touched only by
 * the final rename, after the bytes were written, synced and closed under a temporary name, so an
 * earlier failure leaves an existing target as it was.
 */
#include "gui/pdf_export.h"

#include "platform/printer_qt.h"
#include "tickets/auftragsbuchungen.h"
#include "tickets/ticket_file.h"
#include "tickets/storno.h"
#include "base/cp1252.h"
#include "base/data_paths.h"

#include <cerrno>
#include <fcntl.h>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;


void Wiegeschein_als_pdf(const fs::path& ticket, const fs::path& ziel, const std::string& bediener,
                         const QDateTime& zeit, const std::function<void(const std::string&)>& warnung,
                         const Mindestlasten& mindestlast)
{
    const Wiegeschein schein = Wiegeschein_lesen(ticket);
    if (schein.zeilen.size() < kZeileErstwaegung)
        throw std::runtime_error("Datei \"" + pfad_anzeige(ticket) + "\" ist kein Wiegeschein: sie hat weniger als "
                                 + std::to_string(kZeileErstwaegung) + " Zeilen.");
    // A weighing line the exports refuse would print a made-up net weight.
    if (!schein.gueltig())
        throw std::runtime_error("Datei \"" + pfad_anzeige(ticket) + "\" ist kein Wiegeschein: " + schein.fehler + ".");
    // A copy; a ticket in the "Wiegescheine" folder of a station also tells
    // its void from the station's void file.
    Seitenvermerke vermerke;
    vermerke.duplikat = true;
    // Made absolute first, so a bare file name given from inside the folder still yields that
    // folder's name to compare.
    const fs::path ordner = fs::absolute(ticket).lexically_normal().parent_path();
    if (ordner.filename() == pfad::Wiegescheine) {
        const Stornoliste stornos = Stornos_lesen(ordner.parent_path());
        if (warnung)
            for (const std::string& w : stornos.warnungen())
                warnung(w);
        const std::u8string name = ticket.filename().u8string();
        // Replaces the plain copy marks set above as a whole; Auftrag_vermerken adds to this
        // result and so has to come second.
        vermerke = Kopievermerke(stornos, utf8_nach_cp1252(std::string(name.begin(), name.end())));
        Auftrag_vermerken(vermerke, Auftragsbuchungen::lesen(ordner.parent_path()),
                          utf8_nach_cp1252(std::string(name.begin(), name.end())));
    }
    QByteArray pdf;
    try {
        pdf = Wiegeschein_pdf(schein, bediener, zeit, vermerke, mindestlast);
    } catch (const DruckFehler&) {
        // A drawing failure reaches the caller as the same exception type as a write failure, with
        // EIO because no errno belongs to it.
        throw DateiFehler(ziel, "kann nicht geschrieben werden", EIO);
    }

    // Written beside the target and renamed over it, so a failure leaves no half file.
    fs::path teil = ziel;
    teil += ".teil-" + std::to_string(::getpid());
    const int fd = ::open(teil.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0)
        throw DateiFehler(ziel, "kann nicht geschrieben werden", errno);
    // The error number comes in as an argument because close and unlink may overwrite errno.
    const auto abbrechen = [&](int nr) {
        ::close(fd);
        ::unlink(teil.c_str());
        throw DateiFehler(ziel, "kann nicht geschrieben werden", nr);
    };
    for (qsizetype fertig = 0; fertig < pdf.size();) {
        const ssize_t n = ::write(fd, pdf.constData() + fertig, static_cast<std::size_t>(pdf.size() - fertig));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes makes no progress; it is reported as a full disk instead of
        // looping forever.
        if (n <= 0)
            abbrechen(n < 0 ? errno : ENOSPC);
        fertig += n;
    }
    // Synced before the rename, or a crash could leave the target's name on incomplete content.
    if (::fsync(fd) != 0)
        abbrechen(errno);
    // Not handled through abbrechen, which would close the descriptor a second time.
    if (::close(fd) != 0) {
        const int nr = errno;
        ::unlink(teil.c_str());
        throw DateiFehler(ziel, "kann nicht geschrieben werden", nr);
    }
    if (::rename(teil.c_str(), ziel.c_str()) != 0) {
        const int nr = errno;
        ::unlink(teil.c_str());
        throw DateiFehler(ziel, "kann nicht geschrieben werden", nr);
    }
}
