#pragma once
// The archive of ticket files: the list, one ticket shown, its reprint.
#include "gui/gui_text.h"
#include "tickets/storno.h"
#include "tickets/ticket_file.h"
#include "ui_Unit_WSchein.h"

#include <QAbstractListModel>
#include <array>
#include <functional>
#include <QDialog>
#include <QWidget>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class Programm;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// The list box's entries: kept as the folder listing gives them and turned
// into text only for the rows the list box shows, so 100,000 tickets fill it
// at once.
class Wiegescheinliste : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    // Replaces every entry in one step; the selection goes. `storniert`
    // holds the voided ones (name as listed, without ".txt") with their
    // reason; `ausblenden` leaves them out of the list.
    void setzen(Wiegescheinnamen eintraege, std::unordered_map<std::string, QString> storniert = {},
                bool ausblenden = false);
    QString eintrag(int zeile) const;
    // The reason of a voided entry, empty when it counts.
    QString stornogrund(int zeile) const;
    int rowCount(const QModelIndex& eltern = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int rolle) const override;

private:
    std::string_view roh(int zeile) const;
    Wiegescheinnamen eintraege_;
    std::unordered_map<std::string, QString> storniert_;
    // The shown rows' entries when voided ones are hidden; empty: all of them.
    std::vector<std::uint32_t> zeilen_;
    bool ausblenden_ = false;
};

// The supervisor's dialog of a void: the reason and, for a replacement, the
// details as corrected (haulier/holder, customer, material, extra text).
// Customer and material are chosen from their master lists (`auswahl`, in
// the order of Registerwerte) or typed freely.
class TForm_Storno : public QDialog {
    Q_OBJECT
public:
    TForm_Storno(QWidget* eltern, const QString& schein, const std::optional<std::array<QString, 4>>& details,
                 const std::array<QStringList, 4>& auswahl = {});
    QLineEdit* Edit_Grund = nullptr;
    // The text of each detail; for customer and material the combo box's edit.
    std::array<QLineEdit*, 4> Edit_Details{};
    // Customer and material; null for the others.
    std::array<QComboBox*, 4> ComboBox_Details{};
    QPushButton* Button_OK = nullptr;
};

class TForm_WSchein : public QWidget {
    Q_OBJECT
public:
    explicit TForm_WSchein(Programm& programm);

    Ui::TForm_WSchein ui;
    Wiegescheinliste Eintraege;
    // Beside "drucken": why the chosen ticket is not printed.
    Statuslabel* Label_nichtDruckbar = nullptr;
    // The camera's picture of the chosen ticket, beside it; the window widens for it.
    QLabel* Image_Bild = nullptr;
    void Bild_zeigen(const std::filesystem::path& schein);
    int breite_ohne_bild_ = 0;

    // Voids the chosen ticket; with right 1 only.
    QPushButton* Button_stornieren = nullptr;
    // Voids it and writes a replacement with corrected details.
    QPushButton* Button_ersetzen = nullptr;
    // Leaves voided tickets out of the list.
    QCheckBox* CheckBox_Stornierte = nullptr;
    // Under the ticket: void and reason, or the ticket it replaces.
    Statuslabel* Label_Storno = nullptr;
    // Compares the chosen ticket with the terminal's alibi memory (Unit_Eichpruefung).
    QPushButton* Button_Eichpruefung = nullptr;
    class TForm_Eichpruefung* Form_Eichpruefung = nullptr;
    void Button_EichpruefungClick();

    void Button_aktuallClick();
    void ListBox_WScheineNamenClick();
    void Button_druckenClick();
    void Button_stornierenClick();
    void Button_ersetzenClick();
    // Whether the chosen ticket may be voided (replaced: `details` present)
    // at all, asked before the dialog; a refusal is told.
    bool Storno_moeglich(const std::string& schein, const std::optional<std::array<QString, 4>>& details);
    // The step after the dialog: the question, then the void. `details`
    // present: a replacement. False when the operator said no or it was refused.
    bool Stornieren(const QString& grund, const std::optional<std::array<QString, 4>>& details = std::nullopt);
    // The chosen ticket's file name with ".txt" as Windows-1252; empty without one.
    std::string gewaehlter_schein() const;
    // Shows the void or replacement dialog; whether the operator confirmed it.
    bool Storno_dialog_bestaetigt(TForm_Storno& dialog);
    // When set, answers the void dialog in place of the operator (tests).
    std::function<void(TForm_Storno&)> dialog_geoeffnet;

protected:
    void changeEvent(QEvent* ereignis) override;
    bool eventFilter(QObject* objekt, QEvent* ereignis) override;

private:
    void Stornoknoepfe_setzen();
    Programm& p_;
    Stornoliste stornos_;
    // The file of the printable ticket last shown: what "drucken" prints.
    std::filesystem::path gezeigter_schein_;
    std::vector<std::string> gezeigte_warnungen_;
    // A mouse press that changed the row has read the ticket already; the
    // click that follows it must not read it again.
    bool gelesen_beim_druecken_ = false;
    // Deactivated by a modal box or dialog, not by another window.
    bool unter_dialog_ = false;
};
