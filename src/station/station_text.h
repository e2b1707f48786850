#pragma once
// Texts between the station's Windows-1252 rules and Qt's strings, and the
// error boundary every handler runs behind. QtCore only.
#include "platform/dialogs.h"

#include <QString>
#include <exception>
#include <new>
#include <string>

// Windows-1252 bytes <-> QString; a character Windows-1252 cannot hold becomes "?".
QString aus_cp1252(const std::string& text);
std::string nach_cp1252(const QString& text);

// Why weighing data is not stored, in a few German words naming the value.
enum class Waegedatenfehler;
QString Waegedaten_Mangeltext(Waegedatenfehler fehler, const std::string& daten);

// A notice for a text that the Windows-1252 files cannot hold, naming the
// first such character and where it stands ("im Kennzeichen"); empty when
// the text can be stored as it is. Such a text would be stored with "?" and
// merge with other texts.
QString nicht_speicherbar(const QString& text, const QString& wo);

// The error boundary: any failure (file layer, hashing, memory, ...) ends the
// running handler with the standard error box, and the program runs on.
template <class F>
void fehlergrenze(Dialogs& dialogs, F&& handler)
{
    try {
        handler();
    } catch (const std::bad_alloc&) {
        dialogs.fehler(QStringLiteral("Nicht genügend Arbeitsspeicher frei."));
    } catch (const std::exception& e) {
        dialogs.fehler(QString::fromUtf8(e.what()));
    }
}
