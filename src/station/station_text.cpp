/*
 * Turns Windows-1252 bytes into Qt strings and back, and words the German notices for faulty
 * weighing data and for characters the files cannot hold. An empty notice means there is nothing
 * to report.
 */
#include "station/station_text.h"

#include "base/cp1252.h"
#include "scale/terminal_protocol.h"

QString aus_cp1252(const std::string& text)
{
    return QString::fromStdU32String(cp1252_nach_u32(text));
}

std::string nach_cp1252(const QString& text)
{
    return u32_nach_cp1252(text.toStdU32String());
}

QString Waegedaten_Mangeltext(Waegedatenfehler fehler, const std::string& daten)
{
    // The first ten bytes are the weight, the rest is the number: "     -20.0" followed by "4711"
    // gives "-20.0" and "4711". The size test below is needed because substr(10) throws on data
    // shorter than ten bytes.
    const QString gewicht = aus_cp1252(daten.substr(0, 10)).trimmed();
    const QString nummer = aus_cp1252(daten.size() > 10 ? daten.substr(10) : std::string()).trimmed();
    switch (fehler) {
    case Waegedatenfehler::keiner:
        break;
    case Waegedatenfehler::Gewicht_negativ:
        return QStringLiteral("Das Gewicht %1 ist negativ.").arg(gewicht);
    case Waegedatenfehler::Gewicht_keine_Zahl:
        return QStringLiteral("Das Gewicht \"%1\" ist keine Zahl in kg.").arg(gewicht);
    case Waegedatenfehler::Nummer_fehlt:
        return QStringLiteral("Die Wägenummer fehlt (Gewicht %1).").arg(gewicht);
    case Waegedatenfehler::Nummer_ungueltig:
        return QStringLiteral("Die Wägenummer \"%1\" ist keine Zahl (Gewicht %2).").arg(nummer, gewicht);
    }
    return {};
}

QString nicht_speicherbar(const QString& text, const QString& wo)
{
    const std::u32string u = text.toStdU32String();
    const std::size_t i = fremdes_zeichen(u);
    if (i == std::u32string::npos)
        return {};
    const char32_t z = u[i];
    // The code point is padded to four hex digits, so 0x141 prints as "0141".
    return QStringLiteral("Das Zeichen \"%1\" (U+%2) %3 kann in den Dateien nicht gespeichert werden; "
                          "bitte ersetzen.\nEs wurde nichts gespeichert.")
        .arg(QString::fromUcs4(&z, 1), QStringLiteral("%1").arg(static_cast<unsigned>(z), 4, 16, QChar(u'0')).toUpper(),
             wo);
}
