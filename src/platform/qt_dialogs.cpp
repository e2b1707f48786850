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

// A box that returns at once and deletes itself when closed. A notice that
// already stands is not stacked again, and a line that repeats a fault every
// second fills the screen with a few boxes at most.
void box_ohne_warten(QMessageBox::Icon symbol, const QString& titel, const QString& text)
{
    constexpr int kHoechstens = 5;
    int offen = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* b = qobject_cast<QMessageBox*>(w);
        if (!b || !b->isVisible() || !b->property("ohne_warten").toBool())
            continue;
        if (b->text() == text)
            return;
        ++offen;
    }
    if (offen >= kHoechstens)
        return;
    auto* box = new QMessageBox(symbol, titel, text, QMessageBox::NoButton, elternfenster());
    QPushButton* ok = box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box->setDefaultButton(ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setProperty("ohne_warten", true);
    box->setWindowModality(Qt::NonModal);
    box->show();
    // The box stands over the plate field: what the operator types next goes
    // to it (Return or Space closes it), not unseen into the main window.
    box->raise();
    box->activateWindow();
    ok->setFocus(Qt::ActiveWindowFocusReason);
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

void QtDialogs::hinweis_ohne_warten(const QString& text)
{
    box_ohne_warten(QMessageBox::NoIcon, QStringLiteral("Hinweis"), text);
}

void QtDialogs::fehler_ohne_warten(const QString& text)
{
    box_ohne_warten(QMessageBox::Critical, QStringLiteral("Fehler"), text);
}
