#pragma once
// Modal boxes. The program asks through this interface, so tests answer with a
// scripted fake and no test blocks on a box.
#include <QString>

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Confirmation box "Bestätigung" with "&Ja" and "&Nein"; true for Ja.
    virtual bool frage(const QString& text) = 0;
    // Confirmation box with the single button OK.
    virtual void bestaetigung(const QString& text) = 0;
    // Plain message box.
    virtual void hinweis(const QString& text) = 0;
    // Plain message box with a title of its own.
    virtual void hinweis_mit_titel(const QString& titel, const QString& text)
    {
        (void)titel;
        hinweis(text);
    }
    // The standard error box of a failed file operation.
    virtual void fehler(const QString& text) = 0;
};
