/*
 * Checks the PDF export from outside: tickets are turned into a PDF, in memory or on disk, and
 * poppler's command line tools then read back its text, word positions, page data and image list.
 * Most checks start from the same ticket lines and the same fixed print time, so the expected
 * texts and places can be written down as constants. The refusal tests damage or shorten those
 * lines, or name a target that cannot be written, and then look at the exception and at what is
 * left in the directory. The tools pdftotext, pdfinfo and pdfimages must be on the path.
 */
#include "files/text_file.h"
#include "platform/printer_qt.h"
#include "gui/pdf_export.h"
#include "tickets/ticket_file.h"
#include "../temp_dir.h"

#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <fstream>
#include <map>

namespace {

namespace fs = std::filesystem;

// The bytes are Windows-1252 (\xFC is ü), while poppler answers in UTF-8, so finding "Müller" in
// the output also proves the conversion. The net weight is not among the lines: 980 - 460 gives
// the 520 kg looked for below.
const Zeilen kSchein = {"AB-CD 123", "Spedition M\xFCller", "Bau AG", "Kies", "Fahrt von A nach B",
                        "14.12.2026 13:05       980 kg (A)", "14.12.2026 13:41       460 kg (B)"};
const QDateTime kZeit(QDate(2026, 12, 14), QTime(13, 42, 7));

// Uses EXPECT, because ASSERT cannot stand in a function that returns a value. After a failed run
// the caller therefore goes on with whatever output there was, and its own checks fail as well.
QString ausfuehren(const QString& programm, const QStringList& argumente)
{
    QProcess p;
    p.start(programm, argumente);
    EXPECT_TRUE(p.waitForFinished(30000)) << programm.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << programm.toStdString() << ": " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

struct Wort {
    double x, y; // top left in points
};

// The first place of every word on the page, from poppler's text boxes.
std::multimap<QString, Wort> woerter(const fs::path& pdf)
{
    const QString html = ausfuehren(QStringLiteral("pdftotext"),
                                    {QStringLiteral("-bbox"), QString::fromStdString(pdf.string()), QStringLiteral("-")});
    // Captures 1 and 2 are the left and top edge, capture 3 is the text; the right and bottom edge
    // are matched but not kept.
    static const QRegularExpression wort(
        QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>)re"));
    // A multimap, since the same word can stand in several places: 14.12.2026 is in the print time
    // and in both weighings.
    std::multimap<QString, Wort> r;
    for (auto it = wort.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        r.insert({m.captured(3), {m.captured(1).toDouble(), m.captured(2).toDouble()}});
    }
    return r;
}

// Origin of the device: the top left of the printable area, in points.
QPointF ursprung()
{
    // paintRectPoints gives whole points, so the comparison with the printer's page rectangle
    // holds only while its margins come out at whole points too.
    return Wiegeschein_Seitenlayout().paintRectPoints().topLeft();
}

// The PDF page puts its origin where a printer set up for PDF has it, so the
// PDF and the print of a ticket match.
TEST(PdfExport, PageLayoutIsThatOfThePrint)
{
    QPrinter drucker(QPrinter::HighResolution);
    drucker.setOutputFormat(QPrinter::PdfFormat);
    drucker.setPageSize(QPageSize(QPageSize::A4));
    Drucker_einrichten(drucker);
    EXPECT_EQ(drucker.pageRect(QPrinter::Point).topLeft(), ursprung());
    EXPECT_EQ(Wiegeschein_Seitenlayout().pageSize().id(), QPageSize::A4);
}

// Another program gets the same page as bytes: no file, no print system.
TEST(PdfExport, TicketOfTheModelIntoMemory)
{
    TempDir dir;
    const QByteArray pdf = Wiegeschein_pdf(Wiegeschein_aus_Zeilen("x.txt", kSchein), "Meier", kZeit);
    ASSERT_TRUE(pdf.startsWith("%PDF-"));
    {
        // The inner block closes the stream, so all bytes are on disk before pdftotext opens the
        // file.
        std::ofstream f(dir / "mem.pdf", std::ios::binary);
        f.write(pdf.constData(), pdf.size());
    }
    const QString text = ausfuehren(QStringLiteral("pdftotext"),
                                    {QString::fromStdString((dir / "mem.pdf").string()), QStringLiteral("-")});
    for (const char* t : {"Gedruckt am: 14.12.2026 13:42:07", "(Meier)", "520 kg E", "Spedition Müller"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t << "\n" << text.toStdString();
    // Here a ticket of two lines ends in std::invalid_argument, but the export from a file reports
    // the same lines as std::runtime_error. Neither type derives from the other, so one handler
    // for either does not catch both.
    EXPECT_THROW(Wiegeschein_pdf(Wiegeschein_aus_Zeilen({"AB 1", "H"}), "?", kZeit), std::invalid_argument);
}

TEST(PdfExport, OnePageWithEveryTextWhereThePageTablePutsIt)
{
    TempDir dir;
    zeilen_schreiben(dir / "schein.txt", kSchein);
    Wiegeschein_als_pdf(dir / "schein.txt", dir / "schein.pdf", "M\xFCller", kZeit);
    ASSERT_TRUE(fs::exists(dir / "schein.pdf"));
    EXPECT_EQ(datei_lesen(dir / "schein.pdf").substr(0, 5), "%PDF-");
    // The only name ending in .pdf may be the target itself; a second one would be a leftover of
    // the writing.
    for (const auto& e : fs::directory_iterator(dir.pfad()))
        EXPECT_TRUE(e.path().extension() != ".pdf" || e.path().filename() == "schein.pdf") << e.path();

    const QString info = ausfuehren(QStringLiteral("pdfinfo"), {QString::fromStdString((dir / "schein.pdf").string())});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("(A4)"))) << info.toStdString();

    const QPointF o = ursprung();
    const auto w = woerter(dir / "schein.pdf");
    // The net weight is printed with three leading blanks of 70 dots each. Poppler's word begins
    // at the first digit, so 520 is expected at 2950 + 210 = 3160.
    const struct {
        const char* wort;
        int x, y; // dots at 600 dpi
    } faelle[] = {
        {"Fahrzeugwaage", 1450, 700}, {"Wiegeschein", 1800, 1000}, {"Gedruckt", 1300, 1250},
        {"14.12.2026", 1550, 1900},   {"Kennzeichen:", 700, 1470}, {"AB-CD", 1450, 1470},
        {"Spedition/Halter:", 2500, 1470}, {"Spedition", 3550, 1470}, {"Kunde:", 700, 1600},
        {"Material:", 2500, 1600},    {"Kies", 3550, 1600},        {"Erstwägung:", 700, 1900},
        {"Zweitwägung:", 700, 2050},  {"Netto:", 700, 2200},       {"520", 2950 + 3 * 70, 2200},
        {"Fahrt", 1500, 2400},        {"Messwerte", 800, 2700},    {"Die", 850, 2850},
        {"(Müller)", 2800, 3450},
    };
    for (const auto& f : faelle) {
        const QString gesucht = QString::fromUtf8(f.wort);
        // Dots at 600 dpi become points at 72 per inch, counted from the printable area's corner:
        // x 1450 is 174 points and y 700 is 84 points right of and below it.
        const double x = o.x() + f.x * 72.0 / 600;
        const double y = o.y() + f.y * 72.0 / 600;
        // A word that starts with the text at the place; "Zweitwägung:" nearly
        // touches the weighing beside it, so poppler takes them as one word.
        bool gefunden = false;
        // The prefix alone is not enough: "Spedition" also begins "Spedition/Halter:", and only
        // the place tells them apart. The tolerance of 1.5 points is 12.5 dots.
        for (const auto& [text, wo] : w)
            gefunden = gefunden
                       || (text.startsWith(gesucht) && std::abs(wo.x - x) < 1.5 && std::abs(wo.y - y) < 1.5);
        EXPECT_TRUE(gefunden) << f.wort << " expected at " << x << "," << y;
    }

    // The logo is stored losslessly at its own size.
    const QString bilder =
        ausfuehren(QStringLiteral("pdfimages"), {QStringLiteral("-list"), QString::fromStdString((dir / "schein.pdf").string())});
    const QStringList zeilen = bilder.split('\n', Qt::SkipEmptyParts);
    // pdfimages prints two heading lines and then one row per image, so three lines mean exactly
    // one image.
    ASSERT_EQ(zeilen.size(), 3) << bilder.toStdString();
    const QStringList spalten = zeilen[2].split(' ', Qt::SkipEmptyParts);
    // Columns count from 0: 3 is the width, 4 the height, 8 the encoding. value() gives an empty
    // string for a missing column, so a short row fails the check instead of crashing.
    EXPECT_EQ(spalten.value(3), "129");
    EXPECT_EQ(spalten.value(4), "63");
    EXPECT_EQ(spalten.value(8), "image") << "not jpeg";
}

// A ticket whose weighing lines the exports refuse is no PDF either: it would
// carry a net weight made up from the readable digits. The message says which line.
TEST(PdfExport, ATicketTheExportsRefuseIsNotWritten)
{
    // The damaged lines have a letter between digits, blanks between digits, NUL bytes before the
    // number, or nothing but NUL bytes. The explicit length 33 (16 + 3 + 4 + 10) is needed because
    // a plain C string would end at the first NUL. The expected messages are UTF-8, unlike the
    // ticket lines.
    const struct {
        std::size_t zeile; // from 1
        std::string text;
        const char* grund;
    } faelle[] = {
        {7, "14.12.2026 13:41     12A40 kg (B)", "Zeile 7 ist keine W\xC3\xA4gezeile"},
        {6, "14.12.2026 13:05     9 8 0 kg (A)", "Zeile 6 ist keine W\xC3\xA4gezeile"},
        {6, std::string("14.12.2026 13:05   \0\0\0\0980 kg (A)", 33), "Zeile 6 ist keine W\xC3\xA4gezeile"},
        {7, std::string(16, '\0'), "Zeile 7 ist keine W\xC3\xA4gezeile"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.grund);
        // A new directory for each case, so that the count at the end sees only this case's files.
        TempDir dir;
        Zeilen zeilen = kSchein;
        zeilen[f.zeile - 1] = f.text;
        zeilen_schreiben(dir / "schein.txt", zeilen);
        try {
            Wiegeschein_als_pdf(dir / "schein.txt", dir / "a.pdf", "?", kZeit);
            ADD_FAILURE() << "written";
        } catch (const std::runtime_error& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find("ist kein Wiegeschein: "), std::string::npos) << text;
            EXPECT_NE(text.find(f.grund), std::string::npos) << text;
        }
        EXPECT_FALSE(fs::exists(dir / "a.pdf"));
        // The one entry left is schein.txt, the source.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.pfad()), fs::directory_iterator()), 1) << "no part file";
    }
}

// Four ways to fail in one directory: missing source, too few lines, missing target folder, and a
// folder that already has the target's name. The listing at the end covers them all.
TEST(PdfExport, FailuresLeaveNoFileBehind)
{
    TempDir dir;
    EXPECT_THROW(Wiegeschein_als_pdf(dir / "fehlt.txt", dir / "a.pdf", "?", kZeit), DateiFehler);
    zeilen_schreiben(dir / "kurz.txt", {"AB 1", "H"});
    EXPECT_THROW(Wiegeschein_als_pdf(dir / "kurz.txt", dir / "a.pdf", "?", kZeit), std::runtime_error);
    zeilen_schreiben(dir / "schein.txt", kSchein);
    try {
        Wiegeschein_als_pdf(dir / "schein.txt", dir / "fehlt/a.pdf", "?", kZeit);
        ADD_FAILURE() << "no error";
    } catch (const DateiFehler& e) {
        // The message has to name the target, not the readable source, or the operator would look
        // in the wrong place.
        EXPECT_NE(std::string(e.what()).find("fehlt/a.pdf"), std::string::npos) << e.what();
    }
    fs::create_directory(dir / "ordner.pdf");
    EXPECT_THROW(Wiegeschein_als_pdf(dir / "schein.txt", dir / "ordner.pdf", "?", kZeit), DateiFehler);
    std::vector<std::string> namen;
    for (const auto& e : fs::directory_iterator(dir.pfad()))
        namen.push_back(e.path().filename().string());
    // directory_iterator promises no order, so the names are sorted before they are compared.
    std::sort(namen.begin(), namen.end());
    EXPECT_EQ(namen, (std::vector<std::string>{"kurz.txt", "ordner.pdf", "schein.txt"}));
}

} // namespace
