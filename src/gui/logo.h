#pragma once
#include <QPixmap>
#include <QSize>
#include <QString>

// Our own logo bitmap: a weighbridge sign with a word under it.
QPixmap Logo_erzeugen(QSize groesse, const QString& wort);

// The main window's logo, which every printed ticket carries.
inline QPixmap Waagenlogo()
{
    return Logo_erzeugen(QSize(129, 63), QStringLiteral("WAAGE"));
}
