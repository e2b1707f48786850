/*
 * Hashes files into one SHA-256, each file's content followed by its bare name, and picks the list
 * for the running program. The order counts: the same files listed differently give another hash.
 */
#include "gui/programmkennung.h"

#include "platform/geraete_laden.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

Programmkennung Programmkennung_bilden(const QString& version, const QStringList& dateien)
{
    Programmkennung k;
    k.version = version.toStdString();
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const QString& d : dateien) {
        QFile f(d);
        if (!f.open(QIODevice::ReadOnly) || !h.addData(&f)) {
            // The files read so far stay listed; the unreadable one is not among them.
            k.sha256 = "nicht lesbar: " + d.toStdString();
            return k;
        }
        // The file's name goes in too: a renamed module is another program.
        h.addData(QFileInfo(d).fileName().toUtf8());
        k.dateien.push_back(QFileInfo(d).fileName().toStdString());
    }
    k.sha256 = h.result().toHex().toStdString();
    return k;
}

Programmkennung Programmkennung_dieses_Programms()
{
    QStringList dateien{QCoreApplication::applicationFilePath()};
    for (const QString& ort : Geraetemodul_Orte())
        if (QFileInfo::exists(ort)) {
            dateien << ort;
            // The first place that exists decides, so a second copy further down the list does not
            // change the hash.
            break;
        }
    return Programmkennung_bilden(QCoreApplication::applicationVersion(), dateien);
}
