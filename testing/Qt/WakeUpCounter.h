#pragma once
// Counts what wakes a program's user-interface thread up while it lives:
// the timer events of every object but the application and the paints (and
// paint requests) of every widget. A program at rest, the cursor resting
// where it is, counts none. The application's own timers are Qt's: its
// tooltip wake-up fires once some 700 ms after the last mouse move.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace kvxtest {

class CWakeUpCounter : public QObject {
public:
    CWakeUpCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~CWakeUpCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    CWakeUpCounter(const CWakeUpCounter&) = delete;
    CWakeUpCounter& operator=(const CWakeUpCounter&) = delete;

    int timers = 0;
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Timer && watched != QCoreApplication::instance()) ++timers;
        if (event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest) ++paints;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace kvxtest
