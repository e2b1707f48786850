/*
 * Compares the fonts of named controls in the program's windows with tables written out in the
 * tests. Each test hands schriften_pruefen a window, one font for that call and a list pairing
 * control names with the font expected of them. The fixture starts the program before each test,
 * and nobody logs in, so the fonts are those the windows have right after the start. A font that
 * several controls of a window share is a local constant of its test, so changing the constant
 * changes the expectation for each control that uses it.
 */
#include "fixture.h"
#include "layout.h"

#include "gui/Unit_Listen.h"
#include "gui/Unit_WSchein.h"
#include "gui/Unit_Hoflist.h"

namespace {

class Schriften : public Fenstertest {
protected:
    // googletest builds a new fixture object for each test, so each one gets its own folder and
    // its own Programm; a font changed in one test cannot leak into the next.
    void SetUp() override { starten(); }
};

TEST_F(Schriften, MainWindowControlsHaveTheFontsOfTheLayoutTable)
{
    // These constants hold for this window only. The archive test has its own gross and mittel and
    // assigns them differently: Label_Kunde is 24 here but 19 there, while Label_Halter is 19 in
    // both.
    const Schrift gross{"Arial", 24}, mittel{"Arial", 19}, zeile{"Arial", 21};
    const Schrift fett16{"Arial", 16, true};
    // The weighing lines use two sizes here: 19 for Label_EW, Label_ZW and the net pair, 13 for
    // the two _Dat_Gew labels. The archive window has controls of the same names, all at 19, so a
    // size must not be carried over from one table to the other.
    const Schrift ew{"Courier New", 19, true}, ew_zeile{"Courier New", 13, true};
    schriften_pruefen(&haupt(), {"Arial", 11},
                      {
                          {"Label_GewichtA", {"Arial", 48, true}},
                          {"Label_GewichtB", {"Arial", 48, true}},
                          {"Label_Null_A", fett16},
                          {"Label_Still_A", fett16},
                          {"Label_Null_B", fett16},
                          {"Label_Still_B", fett16},
                          {"Label_ComFehlerA", {"Arial", 19, true}},
                          {"Label_ComFehlerB", {"Arial", 19, true}},
                          {"Label_AktWP", zeile},
                          {"Label_Bediener", {"Arial", 24, true}},
                          {"Label_BedName", {"Arial", 24, true}},
                          {"Button_Anmelden", gross},
                          {"Button_Erstw", fett16},
                          {"Button_Zweitw", fett16},
                          {"Label_Unterprogramm", mittel},
                          {"Label_Kennzeichen", gross},
                          {"Edit_Kennzeichen", gross},
                          {"ComboBox_KennZ", fett16},
                          {"Label_imWerk", {"Arial", 21, true}},
                          {"Label_Halter", mittel},
                          {"Edit_Halter", gross},
                          {"Label_Kunde", gross},
                          {"Edit_Kunde", gross},
                          {"Label_Material", gross},
                          {"Edit_Material", gross},
                          {"Label_Zusatz", mittel},
                          {"Edit_Zusatz", mittel},
                          {"Edit_Auftrag", mittel},
                          {"Label_Auftrag", {"Arial", 11, true}},
                          {"Label_IstGew", {"Arial", 37, true}},
                          {"Button_wiegen", {"Arial", 19, true}},
                          {"Label_nurWaageA", {"Arial", 16}},
                          {"Label_EW", ew},
                          {"Label_EW_Dat_Gew", ew_zeile},
                          {"Label_ZW", ew},
                          {"Label_ZW_Dat_Gew", ew_zeile},
                          {"Label_Netto", ew},
                          {"Label_NettoGew", ew},
                          {"Label_WKdrucken", zeile},
                          {"Label_WKdru_2", zeile},
                          {"Button_Ja", {"Arial", 11, true}},
                          {"Button_nein", {"Arial", 13, true}},
                      });
}

TEST_F(Schriften, LoginWindowControlsHaveTheFontsOfTheLayoutTable)
{
    // Labels and edits go in pairs, 19 for the label and 16 for its edit. Only Label_anmelden and
    // Label_erlaubt fall outside these two fonts.
    const Schrift label{"Arial", 19}, edit{"Arial", 16, true};
    // The font for the call is size 16 here, not 11 as for the main, list and archive windows. It
    // differs from edit only in the third value, so the edits still need their own entries.
    schriften_pruefen(&bediener(), {"Arial", 16},
                      {
                          {"Label_anmelden", {"Arial", 27, true}},
                          {"Label_Name", label},
                          {"Edit_Name", edit},
                          {"Label_Passw", label},
                          {"Edit_Passw", edit},
                          {"Label_PasswWied", label},
                          {"Edit_PasswWied", edit},
                          {"Label_PWungleich", label},
                          {"Label_nName", label},
                          {"Edit_nName", edit},
                          {"Label_nPassw", label},
                          {"Edit_nPassw", edit},
                          {"Label_nPasswWied", label},
                          {"Edit_nPasswWied", edit},
                          {"Label_nPWungleich", label},
                          {"Label_erlaubt", {"Arial", 19, true}},
                      });
}

TEST_F(Schriften, YardListWindowControlsHaveTheFontsOfTheLayoutTable)
{
    // One constant serves the call and both controls, which keeps the header line and the list in
    // step: in one fixed-width font at one size, a character position is equally wide in both.
    const Schrift courier{"Courier New", 16, true};
    schriften_pruefen(programm->Form_Hoflist, courier,
                      {{"Edit_HofKopfzeile", courier}, {"ListBox_Hofliste", courier}});
}

TEST_F(Schriften, ListWindowControlsHaveTheFontsOfTheLayoutTable)
{
    const Schrift fett13{"Arial", 13, true};
    // The three windows share one table, so a font changed in just one of them fails here.
    // Spelling out QWidget* as the element type lets pointers to different form classes stand in
    // one list.
    for (QWidget* fenster : std::initializer_list<QWidget*>{programm->Form_Halter, programm->Form_Kunden,
                                                            programm->Form_Materialien}) {
        // The control names are the same in all three windows; without the trace a failure would
        // not tell which window it belongs to.
        SCOPED_TRACE(fenster->objectName().toStdString());
        schriften_pruefen(fenster, {"Arial", 11},
                          {{"ListBox_alle", {"Courier New", 19, true}},
                           {"Edit_Zeile", fett13},
                           {"SpeedButton_Speich", fett13},
                           {"SpeedButton_loesch", fett13}});
    }
}

TEST_F(Schriften, ArchiveWindowControlsHaveTheFontsOfTheLayoutTable)
{
    // Here captions and values differ in the third value: a caption such as Label_Halter takes
    // mittel, its value Label_Halter_V takes mittel_fett. Only the Kennzeichen pair has size 24.
    const Schrift gross{"Arial", 24}, gross_fett{"Arial", 24, true};
    const Schrift mittel{"Arial", 19}, mittel_fett{"Arial", 19, true};
    const Schrift courier{"Courier New", 19, true};
    schriften_pruefen(programm->Form_WSchein, {"Arial", 11},
                      {
                          {"Label_VorhWScheine", {"Arial", 11, true}},
                          {"Button_aktuall", {"Arial", 11, true}},
                          {"ListBox_WScheineNamen", {"Courier New", 13, true}},
                          {"Label_Kennzeichen", gross},
                          {"Label_KennZ_V", gross_fett},
                          {"Label_Halter", mittel},
                          {"Label_Halter_V", mittel_fett},
                          {"Label_Kunde", mittel},
                          {"Label_Kunde_V", mittel_fett},
                          {"Label_Material", mittel},
                          {"Label_Material_V", mittel_fett},
                          {"Label_Zusatz", mittel},
                          {"Label_Zusatz_V", mittel_fett},
                          {"Label_EW", courier},
                          {"Label_EW_Dat_Gew", courier},
                          {"Label_ZW", courier},
                          {"Label_ZW_Dat_Gew", courier},
                          {"Label_Netto", courier},
                          {"Label_NettoGew", courier},
                      });
}

} // namespace
