// The yardstick for the window's start (bench/e2e/fenster_zeit.sh): the least
// a Qt Widgets program does to show a main window with a few controls.
// Usage: bare_fenster
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QVBoxLayout>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow fenster;
    auto* mitte = new QWidget;
    auto* spalte = new QVBoxLayout(mitte);
    spalte->addWidget(new QLabel(QStringLiteral("0 kg")));
    spalte->addWidget(new QPushButton(QStringLiteral("wiegen")));
    fenster.setCentralWidget(mitte);
    fenster.resize(791, 563); // the size of fahrzeugwaage's main window
    fenster.show();
    return QApplication::exec();
}
