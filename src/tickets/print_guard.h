#pragma once
// The error boundary of the print handlers: a printer failure ends the
// handler with the standard error box, as a file failure does.
#include "app/gui_text.h"
#include "platform/printer.h"

template <class F>
void druckgrenze(Dialogs& dialogs, F&& handler)
{
    fehlergrenze(dialogs, [&dialogs, &handler] {
        try {
            handler();
        } catch (const DruckFehler& e) {
            dialogs.fehler(QString::fromUtf8(e.what()));
        }
    });
}
