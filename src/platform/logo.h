#pragma once
// Our own logo bitmap, drawn at run time. It lives below the windows so a
// program without windows (the PDF of a ticket) prints the same page.
#include <QPixmap>
#include <QSize>
#include <QString>

// A weighbridge sign with a word under it. Needs a QGuiApplication.
QPixmap Logo_erzeugen(QSize groesse, const QString& wort);

// The main window's logo, which every printed ticket carries.
inline QPixmap Waagenlogo()
{
    return Logo_erzeugen(QSize(129, 63), QStringLiteral("WAAGE"));
}
