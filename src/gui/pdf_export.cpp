#include "gui/pdf_export.h"

#include "base/cp1252.h"
#include "platform/printer_qt.h"
#include "tickets/ticket_file.h"

#include <QGuiApplication>
#include <new>
#include <cerrno>
#include <fcntl.h>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kAufruf = "Aufruf: fahrzeugwaage --pdf TICKETDATEI ZIELDATEI [--bediener NAME]";

int aufruffehler(const std::string& text)
{
    std::fprintf(stderr, "fahrzeugwaage: %s\n%s\n", text.c_str(), kAufruf);
    return 2;
}

} // namespace

void Wiegeschein_als_pdf(const fs::path& ticket, const fs::path& ziel, const std::string& bediener,
                         const QDateTime& zeit)
{
    const Wiegeschein schein = Wiegeschein_lesen(ticket);
    if (schein.zeilen.size() < kZeileErstwaegung)
        throw std::runtime_error("Datei \"" + pfad_anzeige(ticket) + "\" ist kein Wiegeschein: sie hat weniger als "
                                 + std::to_string(kZeileErstwaegung) + " Zeilen.");
    QByteArray pdf;
    try {
        pdf = Wiegeschein_pdf(schein, bediener, zeit);
    } catch (const DruckFehler&) {
        throw DateiFehler(ziel, "kann nicht geschrieben werden", EIO);
    }

    // Written beside the target and renamed over it, so a failure leaves no half file.
    fs::path teil = ziel;
    teil += ".teil-" + std::to_string(::getpid());
    const int fd = ::open(teil.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0)
        throw DateiFehler(ziel, "kann nicht geschrieben werden", errno);
    const auto abbrechen = [&](int nr) {
        ::close(fd);
        ::unlink(teil.c_str());
        throw DateiFehler(ziel, "kann nicht geschrieben werden", nr);
    };
    for (qsizetype fertig = 0; fertig < pdf.size();) {
        const ssize_t n = ::write(fd, pdf.constData() + fertig, static_cast<std::size_t>(pdf.size() - fertig));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            abbrechen(n < 0 ? errno : ENOSPC);
        fertig += n;
    }
    if (::fsync(fd) != 0)
        abbrechen(errno);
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

std::optional<int> pdf_befehl(int argc, char** argv)
{
    bool gefragt = false;
    for (int i = 1; i < argc; ++i)
        gefragt = gefragt || std::strcmp(argv[i], "--pdf") == 0;
    if (!gefragt)
        return std::nullopt;

    std::vector<std::string> dateien;
    std::optional<std::string> bediener;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--pdf") {
            if (!dateien.empty())
                return aufruffehler("\"--pdf\" darf nur einmal stehen");
            for (int k = 0; k < 2; ++k, ++i) {
                if (i + 1 >= argc || std::strncmp(argv[i + 1], "--", 2) == 0)
                    return aufruffehler("\"--pdf\" braucht eine Ticketdatei und eine Zieldatei");
                dateien.push_back(argv[i + 1]);
            }
        } else if (a == "--bediener") {
            if (i + 1 >= argc)
                return aufruffehler("Option \"--bediener\" braucht einen Namen");
            bediener = argv[++i];
        } else if (a.rfind("--", 0) == 0) {
            return aufruffehler("unbekannte Option \"" + a.substr(2) + "\" bei --pdf");
        } else {
            return aufruffehler("unerwartetes Argument \"" + a + "\"");
        }
    }

    // No display: the page is drawn offscreen. Qt's own notes about the
    // session are no business of this command's caller.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType art, const QMessageLogContext&, const QString& text) {
        if (art == QtCriticalMsg || art == QtFatalMsg)
            std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    });
    QGuiApplication app(argc, argv);
    const std::string name =
        bediener ? u32_nach_cp1252(QString::fromLocal8Bit(bediener->c_str()).toStdU32String()) : std::string("?");
    try {
        Wiegeschein_als_pdf(fs::path(dateien[0]), fs::path(dateien[1]), name, QDateTime::currentDateTime());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "fahrzeugwaage: Zu wenig Arbeitsspeicher f\xC3\xBCr die PDF-Datei.\n");
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fahrzeugwaage: %s\n", e.what());
        return 1;
    }
    return 0;
}
