/*
 * Builds a dialog of selectable text lines and an OK button, all in the constructor from the
 * program identity and the legal data passed in. The texts are fixed from then on; nothing is read
 * again while it is open.
 */
#include "gui/Unit_Info.h"

#include "gui/gui_text.h"
#include "station/station_text.h"
#include "station/eichung.h"
#include "station/station.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TForm_Info::TForm_Info(QWidget* eltern, const Programmkennung& kennung, const Eichdaten& eichung) : QDialog(eltern)
{
    setObjectName(QStringLiteral("TForm_Info"));
    setWindowTitle(QStringLiteral("Info"));
    auto* spalte = new QVBoxLayout(this);
    // Appends one label below the last. Plain text keeps a "<" in a value from being taken as
    // markup, and the object name lets the label be found.
    const auto zeile = [&](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setTextFormat(Qt::PlainText);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        l->setWordWrap(true);
        spalte->addWidget(l);
    };
    zeile("Label_Programm", QStringLiteral("Fahrzeugwaage"));
    zeile("Label_Version", QStringLiteral("Version ") + QString::fromStdString(kennung.version));
    // The hash in two halves of 32 characters: it must be read off, not guessed.
    const QString hash = QString::fromStdString(kennung.sha256);
    zeile("Label_Pruefsumme", QStringLiteral("SHA-256:\n") + hash.left(32) + QLatin1Char('\n') + hash.mid(32));
    QStringList dateien;
    for (const std::string& d : kennung.dateien)
        dateien << QString::fromStdString(d);
    zeile("Label_Dateien", QStringLiteral("\u00fcber: ") + dateien.join(QStringLiteral(", ")));
    QString eich;
    // A scale without legal data gives an empty text and gets no line.
    for (const auto& [waage, w] : {std::pair{'A', &eichung.a}, std::pair{'B', &eichung.b}}) {
        const std::string t = Eichangabe(*w);
        if (!t.empty())
            eich += QStringLiteral("Waage \"%1\": ").arg(QLatin1Char(waage)) + aus_cp1252(t) + QLatin1Char('\n');
    }
    // Zero stands for no date, and the line is then left out.
    if (eichung.gueltig_bis != 0)
        eich += QStringLiteral("Eichung g\u00fcltig bis ") + aus_cp1252(Tag_text(eichung.gueltig_bis));
    // Trimming drops the line break left at the end when there is no date; with nothing to tell,
    // the label is not made.
    if (!eich.isEmpty())
        zeile("Label_Eichdaten", eich.trimmed());
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("Button_OK"));
    connect(ok, &QPushButton::clicked, this, &QDialog::close);
    spalte->addWidget(ok, 0, Qt::AlignRight);
    setMinimumWidth(320);
}
