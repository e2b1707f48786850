#pragma once
// The ticket printer: the print dialog and the drawing of one ticket page.
// The program prints through this interface, so tests record the page with a
// fake and no test opens a dialog.
#include "tickets/ticket_page.h"

#include <QImage>
#include <stdexcept>

class QWidget;

// A failure of the printer layer: no printer, a job that cannot start or end.
class DruckFehler : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TicketPrinter {
public:
    virtual ~TicketPrinter() = default;
    // The print dialog (printer choice and copies); false when cancelled.
    virtual bool dialog(QWidget* eltern) = 0;
    // Prints the page as one job on the printer chosen in the dialog, the
    // logo stretched into the page's logo rectangle. Throws DruckFehler.
    virtual void drucken(const Wiegeschein_Seite& seite, const QImage& logo) = 0;
};
