// The yardstick for `fahrzeugwaage --pdf`: the least a Qt program does to
// write one page of text as a PDF (offscreen platform, QPdfWriter, one font).
// With --qprinter the same page goes through QPrinter's PDF output instead,
// the way that loads the print system, for comparison.
// Usage: bare_pdf [--qprinter] ZIELDATEI
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <cstring>
#include <memory>

int main(int argc, char** argv)
{
    const bool drucker = argc == 3 && std::strcmp(argv[1], "--qprinter") == 0;
    if (argc != 2 && !drucker)
        return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString ziel = QString::fromLocal8Bit(argv[argc - 1]);
    std::unique_ptr<QPagedPaintDevice> geraet;
    if (drucker) {
        auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(ziel);
        p->setResolution(600);
        geraet = std::move(p);
    } else {
        auto p = std::make_unique<QPdfWriter>(ziel);
        p->setResolution(600);
        geraet = std::move(p);
    }
    QPainter maler(geraet.get());
    QFont schrift(QStringLiteral("Courier New"));
    schrift.setPointSize(12);
    maler.setFont(schrift);
    for (int i = 0; i < 20; ++i)
        maler.drawText(QPoint(700, 700 + 150 * i), QStringLiteral("Zeile %1 einer Seite Text").arg(i + 1));
    return maler.end() ? 0 : 1;
}
