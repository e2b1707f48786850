#pragma once
// A printer that records the pages it is given and answers the dialog as told.
#include "platform/printer.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class FakeDrucker : public TicketPrinter {
public:
    bool abbrechen = false;              // the operator cancels the dialog
    std::optional<std::string> fehler;   // the job fails with this message
    std::function<void()> beim_dialog;   // runs while the dialog is open
    int dialoge = 0;
    std::vector<Wiegeschein_Seite> seiten;
    QImage logo;

    bool dialog(QWidget*) override
    {
        ++dialoge;
        if (beim_dialog)
            beim_dialog();
        return !abbrechen;
    }
    void drucken(const Wiegeschein_Seite& seite, const QImage& bild) override
    {
        if (fehler)
            throw DruckFehler(*fehler);
        seiten.push_back(seite);
        logo = bild;
    }
};
