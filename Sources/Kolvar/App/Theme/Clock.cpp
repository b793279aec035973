/*
 * A process-wide clock, made on first use and never deleted. Its timer re-reads the system time,
 * and every setNow signals ticked.
 */
#include "Theme/Clock.h"

#include <QCoreApplication>
#include <QDateTime>

namespace kolvar::app {

Clock& Clock::shared()
{
    static Clock* clock = new Clock;
    return *clock;
}

Clock::Clock()
{
    // Read at once, so now() is right before the first timeout.
    now_ = QDateTime::currentMSecsSinceEpoch() / 1000.0;
    timer_.setInterval(interval);
    connect(&timer_, &QTimer::timeout, this, &Clock::tick);
    timer_.start();
}

void Clock::tick()
{
    setNow(QDateTime::currentMSecsSinceEpoch() / 1000.0);
}

void Clock::setNow(double now)
{
    now_ = now;
    emit ticked();
}

}  // namespace kolvar::app
