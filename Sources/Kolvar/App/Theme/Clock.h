#pragma once

#include <QObject>
#include <QTimer>

namespace kolvar::app {

// The one clock that relative times ("synced 5 minutes ago") are measured
// from, so that the sidebar, the tray panel and the pair screen always say
// the same. It reads the time every 20 seconds and tells its readers, who
// then word their times again from now(). Main thread only.
class Clock : public QObject {
    Q_OBJECT
public:
    static Clock& shared();

    // The time of the last tick, in Unix seconds.
    double now() const { return now_; }
    // Sets the time and tells the readers: a tick at once with the system's
    // time, or, for tests, the time given.
    void tick();
    void setNow(double now);

    static constexpr int interval = 20'000;

signals:
    void ticked();

private:
    Clock();

    QTimer timer_;
    double now_ = 0;
};

}  // namespace kolvar::app
