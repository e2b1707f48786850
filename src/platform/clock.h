#pragma once
// The clock behind the weighing stamp; tests fix it.
#include <QDateTime>

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime jetzt() const = 0;
};

class SystemClock : public Clock {
public:
    QDateTime jetzt() const override { return QDateTime::currentDateTime(); }
};
