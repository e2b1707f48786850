/*
 * Shows the program's questions and notices as message boxes; frage blocks for its answer, while
 * the _ohne_warten pair returns at once.
 */
#pragma once
#include "platform/dialogs.h"

class QWidget;

class QtDialogs : public Dialogs {
public:
    bool frage(const QString& text) override;
    void bestaetigung(const QString& text) override;
    void hinweis(const QString& text) override;
    void hinweis_mit_titel(const QString& titel, const QString& text) override;
    void fehler(const QString& text) override;
    void hinweis_ohne_warten(const QString& text) override;
    void fehler_ohne_warten(const QString& text) override;
};
