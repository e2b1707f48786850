#include "platform/qt_dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>

namespace {

QWidget* elternfenster()
{
    return QApplication::activeWindow();
}

// A box that answers nothing and comes before any window is shown (during
// start-up) waits for the message loop, so it stands over the main window.
void anzeigen(const std::function<void()>& box)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) {
            box();
            return;
        }
    QTimer::singleShot(0, qApp, box);
}

void box_zeigen(QMessageBox::Icon symbol, const QString& titel, const QString& text)
{
    anzeigen([symbol, titel, text] {
        QMessageBox box(symbol, titel, text, QMessageBox::NoButton, elternfenster());
        box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.exec();
    });
}

} // namespace

bool QtDialogs::frage(const QString& text)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Bestätigung"), text, QMessageBox::NoButton,
                    elternfenster());
    QPushButton* ja = box.addButton(QStringLiteral("&Ja"), QMessageBox::YesRole);
    QPushButton* nein = box.addButton(QStringLiteral("&Nein"), QMessageBox::NoRole);
    box.setDefaultButton(ja);
    box.setEscapeButton(nein);
    box.exec();
    return box.clickedButton() == ja;
}

void QtDialogs::bestaetigung(const QString& text)
{
    box_zeigen(QMessageBox::Question, QStringLiteral("Bestätigung"), text);
}

void QtDialogs::hinweis(const QString& text)
{
    box_zeigen(QMessageBox::NoIcon, QStringLiteral("Hinweis"), text);
}

void QtDialogs::hinweis_mit_titel(const QString& titel, const QString& text)
{
    box_zeigen(QMessageBox::NoIcon, titel, text);
}

void QtDialogs::fehler(const QString& text)
{
    box_zeigen(QMessageBox::Critical, QStringLiteral("Fehler"), text);
}
