#pragma once
// A column's value as the office's readers take it, alike on both engines.
#include <QDateTime>
#include <QVariant>
#include <string>

// NULL reads as an empty text.
namespace spalte {

inline std::string text(const QVariant& v)
{
    return v.isNull() ? std::string() : v.toString().toStdString();
}

// "yyyy-mm-dd hh:mm:ss": times come back as QDateTime (PostgreSQL) or as the
// text SQLite holds.
inline std::string zeit(const QVariant& v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
    std::string s = v.toString().toStdString();
    if (s.size() > 10 && s[10] == 'T')
        s[10] = ' ';
    return s.substr(0, 19);
}

} // namespace spalte
