#pragma once

#include "core/DispatchQueue.h"

#include <QString>

#include <mutex>
#include <vector>

// What a scan's callbacks reported, in the order they ran; added to from any thread.
struct CallbackLog {
    struct Event {
        char what; // 'p' progress, '%' share, 's' singleDone, 'd' done
        qint64 a = 0;
        qint64 b = 0;
        QString path;
        float share = 0;
        bool onMain = false;
    };
    std::mutex mutex;
    std::vector<Event> events;

    void add(Event e)
    {
        e.onMain = DispatchQueue::isMainThread();
        std::lock_guard lock(mutex);
        events.push_back(std::move(e));
    }
    std::vector<Event> of(char what)
    {
        std::lock_guard lock(mutex);
        std::vector<Event> out;
        for (const Event &e : events)
            if (e.what == what)
                out.push_back(e);
        return out;
    }
    float shares()
    {
        float sum = 0;
        for (const Event &e : of('%'))
            sum += e.share;
        return sum;
    }
};
