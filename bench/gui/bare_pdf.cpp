// The yardstick for `fahrzeugwaage --pdf`: the least a Qt program does to
// write one page of text as a PDF (offscreen platform, QPdfWriter, one font).
// Usage: bare_pdf ZIELDATEI
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QPdfWriter pdf(QString::fromLocal8Bit(argv[1]));
    pdf.setResolution(600);
    QPainter maler(&pdf);
    QFont schrift(QStringLiteral("Courier New"));
    schrift.setPointSize(12);
    maler.setFont(schrift);
    for (int i = 0; i < 20; ++i)
        maler.drawText(QPoint(700, 700 + 150 * i), QStringLiteral("Zeile %1 einer Seite Text").arg(i + 1));
    return maler.end() ? 0 : 1;
}
