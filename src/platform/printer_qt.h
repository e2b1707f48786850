#pragma once
// Printing with Qt: QPrintDialog, QPrinter at 600 dpi, QPainter.
#include "platform/printer.h"

#include <memory>

class QPainter;
class QPrinter;

// 600 dots per inch, portrait, origin at the printable area.
void Drucker_einrichten(QPrinter& drucker);
// Draws the page; positions are device units (dots).
void Wiegeschein_malen(QPainter& maler, const Wiegeschein_Seite& seite, const QImage& logo);
// One job of one page on a set-up printer. Throws DruckFehler.
void Wiegeschein_ausgeben(QPrinter& drucker, const Wiegeschein_Seite& seite, const QImage& logo);

class QtTicketPrinter : public TicketPrinter {
public:
    QtTicketPrinter();
    ~QtTicketPrinter() override;
    bool dialog(QWidget* eltern) override;
    void drucken(const Wiegeschein_Seite& seite, const QImage& logo) override;

private:
    // Kept from one print to the next, so the dialog offers the last choice.
    std::unique_ptr<QPrinter> drucker_;
};
