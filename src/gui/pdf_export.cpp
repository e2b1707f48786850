#include "gui/pdf_export.h"

#include "base/cp1252.h"
#include "gui/logo.h"
#include "platform/printer_qt.h"
#include "tickets/ticket_file.h"

#include <QFile>
#include <QGuiApplication>
#include <QPageSize>
#include <QPrinter>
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
        throw std::runtime_error("Datei \"" + ticket.string() + "\" ist kein Wiegeschein: sie hat weniger als "
                                 + std::to_string(kZeileErstwaegung) + " Zeilen.");

    const QImage logo = Waagenlogo().toImage();
    const Wiegeschein_Seite seite = Wiegeschein_Seite_bilden(
        schein.druckdaten(), bediener,
        Druckzeit_Text(zeit.date().day(), zeit.date().month(), zeit.date().year(), zeit.time().hour(),
                       zeit.time().minute(), zeit.time().second()),
        logo.width(), logo.height());

    // Written beside the target and renamed over it, so a failure leaves no half file.
    fs::path teil = ziel;
    teil += ".teil-" + std::to_string(::getpid());
    const int fd = ::open(teil.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0)
        throw DateiFehler(ziel, "kann nicht geschrieben werden", errno);
    ::close(fd);
    const auto aufraeumen = [&teil] {
        std::error_code ec;
        fs::remove(teil, ec);
    };
    try {
        QPrinter drucker(QPrinter::HighResolution);
        drucker.setOutputFormat(QPrinter::PdfFormat);
        drucker.setOutputFileName(QFile::decodeName(teil.c_str()));
        drucker.setPageSize(QPageSize(QPageSize::A4));
        drucker.setCreator(QStringLiteral("fahrzeugwaage"));
        drucker.setDocName(QFile::decodeName(ticket.filename().c_str()));
        Drucker_einrichten(drucker);
        Wiegeschein_ausgeben(drucker, seite, logo);
    } catch (const DruckFehler&) {
        aufraeumen();
        throw DateiFehler(ziel, "kann nicht geschrieben werden", EIO);
    }
    std::error_code ec;
    fs::rename(teil, ziel, ec);
    if (ec) {
        aufraeumen();
        throw DateiFehler(ziel, "kann nicht geschrieben werden", ec.value());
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
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fahrzeugwaage: %s\n", e.what());
        return 1;
    }
    return 0;
}
