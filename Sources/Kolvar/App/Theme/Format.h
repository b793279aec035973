#pragma once

#include <QDateTime>
#include <QObject>
#include <QQmlEngine>
#include <QString>

namespace kolvar::app {

// Text for relative times and run durations, through ICU in the user's
// locale. Stateless; any thread.
class Format : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    // "just now" when `date` is less than 45 seconds before `now` (or after
    // it); otherwise ICU's long relative phrase in the largest whole unit,
    // with named forms where the language has them ("yesterday", "last week").
    // Times are seconds since the Unix epoch; `locale` is an ICU locale id.
    static QString ago(double date, double now, const QString& locale);
    // "under a second" below one second; otherwise hours, minutes and seconds
    // in short unit words, zero units left out, rounded to whole seconds.
    static QString duration(double seconds, const QString& locale);

    // The same, for QML, measured from the current time in the user's locale.
    Q_INVOKABLE static QString ago(const QDateTime& date);
    Q_INVOKABLE static QString duration(double seconds);

    // The user's locale as an ICU locale id.
    static QString userLocale();
};

}  // namespace kolvar::app
