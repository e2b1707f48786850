#pragma once
// Creates the seven windows in a fresh folder with scripted boxes, a fixed
// clock and a seeded generator, and drives them by control name.
#include "gui/Programm.h"
#include "gui/Unit_Haupt.h"
#include "gui/gui_text.h"
#include "base/random.h"
#include "files/text_file.h"
#include "gui/Unit_Bediener.h"
#include "operators/password_hash.h"
#include "operators/scrambler.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "scale/serial_line.h"
#include "../scale/fake_serial_line.h"
#include "../temp_dir.h"
#include "fake_printer.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <deque>
#include <gtest/gtest.h>
#include <memory>

struct Box {
    QString art; // "frage", "bestaetigung", "hinweis", "fehler"
    QString text;
    bool wartet = true; // false: shown without waiting for its OK
};

class FakeDialogs : public Dialogs {
public:
    std::vector<Box> boxen;
    std::deque<bool> antworten; // answers to the next questions; Ja when empty

    bool frage(const QString& text) override
    {
        boxen.push_back({"frage", text});
        if (antworten.empty())
            return true;
        const bool a = antworten.front();
        antworten.pop_front();
        return a;
    }
    void bestaetigung(const QString& text) override { boxen.push_back({"bestaetigung", text}); }
    void hinweis(const QString& text) override { boxen.push_back({"hinweis", text}); }
    std::vector<QString> hinweistitel; // titles given to notices of their own
    void hinweis_mit_titel(const QString& titel, const QString& text) override
    {
        hinweistitel.push_back(titel);
        hinweis(text);
    }
    void fehler(const QString& text) override { boxen.push_back({"fehler", text}); }
    void hinweis_ohne_warten(const QString& text) override { boxen.push_back({"hinweis", text, false}); }
    void fehler_ohne_warten(const QString& text) override { boxen.push_back({"fehler", text, false}); }
};

class FesteUhr : public Clock {
public:
    QDateTime zeit{QDate(2026, 12, 14), QTime(13, 5, 42)};
    QDateTime jetzt() const override { return zeit; }
};

// Draws from a script first, then from the seeded generator.
class SkriptZufall : public Zufall {
public:
    std::deque<double> skript;
    StandardZufall rest;
    double ziehen() override
    {
        if (skript.empty())
            return rest.ziehen();
        const double d = skript.front();
        skript.pop_front();
        return d;
    }
};

using FakeLeitung = FakeSerialLine;

inline const char* const kErstPasswort = "Start-123";

class Fenstertest : public ::testing::Test {
protected:
    TempDir dir;
    FakeDialogs dialogs;
    FesteUhr uhr;
    SkriptZufall zufall;
    FakeLeitung leitung;
    SerialLine* echte_leitung = nullptr; // instead of the fake, for end-to-end runs
    std::string schnittstelle; // set before starten() for live operation
    FakeDrucker drucker;
    std::unique_ptr<Programm> programm;
    // The I/O module and camera the program gets; empty: the real ones.
    EinAus_Bauer einaus_bauen;
    Kamera_Bauer kamera_bauen;

    void starten()
    {
        Umgebung u;
        u.basis = dir.pfad();
        u.dialogs = &dialogs;
        u.uhr = &uhr;
        u.zufall = &zufall;
        u.leitung = echte_leitung ? echte_leitung : &leitung;
        u.schnittstelle = schnittstelle;
        u.drucker = &drucker;
        u.erstbediener = {"Admin", std::string(kErstPasswort)};
        u.einaus_bauen = einaus_bauen;
        u.kamera_bauen = kamera_bauen;
        programm = std::make_unique<Programm>(std::move(u));
    }

    TForm_Haupt& haupt() { return *programm->Form_Haupt; }
    TForm_Bediener& bediener() { return *programm->Form_Bediener; }

    struct Satz {
        std::string name, passwort, rechte;
    };
    // Writes a sealed password file with these operators.
    void passwortdatei(const std::vector<Satz>& saetze)
    {
        StandardZufall z;
        Zeilen zeilen;
        for (const auto& s : saetze) {
            zeilen.push_back(Zeile_kodieren(s.name, z));
            zeilen.push_back(Zeile_kodieren(Passwort_hashen(s.passwort), z));
            zeilen.push_back(Zeile_kodieren(s.rechte, z));
        }
        zeilen_schreiben(dir / "Daten/Passworte.BDX", zeilen);
        Datei_versiegeln(dir / "Daten/Passworte.BDX");
    }
    // Logs in through both windows as a person does.
    void anmelden(const QString& name, const QString& passwort)
    {
        klick("Button_Anmelden");
        in<QLineEdit>(&bediener(), "Edit_Name")->setText(name);
        klick(&bediener(), "Button_PrName");
        in<QLineEdit>(&bediener(), "Edit_Passw")->setText(passwort);
        klick(&bediener(), "Button_PrPassw");
        klick(&bediener(), "Button_anmeld");
    }
    void anmelden() { anmelden(QStringLiteral("Admin"), QString::fromLatin1(kErstPasswort)); }
    void tippen(const char* name, const QString& text) { c<QLineEdit>(name)->setText(text); }

    template <class T = QWidget>
    T* in(QWidget* fenster, const char* name)
    {
        T* w = fenster->findChild<T*>(QString::fromLatin1(name));
        if (!w)
            ADD_FAILURE() << "no control " << name;
        return w;
    }
    template <class T = QWidget>
    T* c(const char* name)
    {
        return in<T>(&haupt(), name);
    }
    bool zu_sehen(const char* name) { return sichtbar(c(name)); }
    QString text(const char* name)
    {
        QWidget* w = c(name);
        if (auto* l = qobject_cast<QLabel*>(w))
            return l->text();
        if (auto* e = qobject_cast<QLineEdit*>(w))
            return e->text();
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            return b->text();
        if (auto* cb = qobject_cast<QComboBox*>(w))
            return cb->currentText();
        return {};
    }
    // Clicks a button as a person can: only when it is visible and enabled.
    void klick(QWidget* fenster, const char* name)
    {
        auto* b = in<QAbstractButton>(fenster, name);
        ASSERT_TRUE(sichtbar(b)) << name << " is hidden";
        ASSERT_TRUE(b->isEnabled()) << name << " is disabled";
        b->click();
    }
    void klick(const char* name) { klick(&haupt(), name); }
    std::string datei(const char* rel) { return datei_lesen(dir / rel); }
    std::vector<QString> boxtexte(const QString& art)
    {
        std::vector<QString> r;
        for (const auto& b : dialogs.boxen)
            if (b.art == art)
                r.push_back(b.text);
        return r;
    }
};
