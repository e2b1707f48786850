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
    // The same boxes without waiting for their OK: the caller runs on while
    // the box stands (the live poll keeps its once-a-second send cycle).
    virtual void hinweis_ohne_warten(const QString& text) { hinweis(text); }
    virtual void fehler_ohne_warten(const QString& text) { fehler(text); }
};

// Hands every notice and error box on as one that does not wait. A question
// needs its answer before the caller can go on, so it still waits.
class DialogsOhneWarten : public Dialogs {
public:
    explicit DialogsOhneWarten(Dialogs& d) : d_(d) {}
    bool frage(const QString& text) override { return d_.frage(text); }
    void bestaetigung(const QString& text) override { d_.hinweis_ohne_warten(text); }
    void hinweis(const QString& text) override { d_.hinweis_ohne_warten(text); }
    void hinweis_mit_titel(const QString&, const QString& text) override { d_.hinweis_ohne_warten(text); }
    void fehler(const QString& text) override { d_.fehler_ohne_warten(text); }

private:
    Dialogs& d_;
};
