#pragma once
#include <QPixmap>
#include <QSize>
#include <QString>

// Our own logo bitmap: a weighbridge sign with a word under it.
QPixmap Logo_erzeugen(QSize groesse, const QString& wort);
