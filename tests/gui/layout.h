#pragma once
// Checks a window's controls against the layout tables.
#include <QFont>
#include <QWidget>
#include <gtest/gtest.h>
#include <map>
#include <string>

struct Schrift {
    const char* familie;
    int pixel;
    bool fett = false;
};

// Compares the font family, pixel size and weight of every control of the
// window (every named child widget) with the table; a control the table does
// not name must have the window's default font `standard`. Style sheets cut
// font inheritance, so the font is read as the control will draw with it.
inline void schriften_pruefen(QWidget* fenster, const Schrift& standard,
                              const std::map<std::string, Schrift>& tabelle)
{
    fenster->ensurePolished();
    std::size_t benannt = 0;
    for (QWidget* w : fenster->findChildren<QWidget*>()) {
        const std::string name = w->objectName().toStdString();
        if (name.empty() || name.rfind("qt_", 0) == 0)
            continue;
        const auto it = tabelle.find(name);
        const Schrift& soll = it == tabelle.end() ? standard : it->second;
        if (it != tabelle.end())
            ++benannt;
        w->ensurePolished();
        const QFont f = w->font();
        EXPECT_EQ(f.family().toStdString(), soll.familie) << name;
        EXPECT_EQ(f.pixelSize(), soll.pixel) << name;
        EXPECT_EQ(f.bold(), soll.fett) << name;
    }
    EXPECT_EQ(benannt, tabelle.size()) << "the table names a control the window does not have";
}
