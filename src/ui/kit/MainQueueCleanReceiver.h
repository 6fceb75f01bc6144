#pragma once

#include "core/DispatchQueue.h"
#include "engines/clean/CleanServiceProtocol.h"

#include <QPointer>

// Hands a clean's reports to a result screen on the main queue, while the
// screen lives (the clean engine holds its receiver weakly, the screen
// holds this). The screen takes them there as they come: `finishClean` once
// with the whole outcome, `advanceClean` with each share of the work.
template <class Screen>
class MainQueueCleanReceiver final : public CleanServiceProtocol
{
public:
    explicit MainQueueCleanReceiver(Screen *screen) : m_screen(screen) {}
    void allFinish(const CleanOutcome &outcome) override
    {
        DispatchQueue::main()->async([screen = m_screen, outcome] {
            if (screen)
                screen->finishClean(outcome);
        });
    }
    void progress(qint64, const QString &) override {}
    void percent(float percent) override
    {
        DispatchQueue::main()->async([screen = m_screen, percent] {
            if (screen)
                screen->advanceClean(percent);
        });
    }

private:
    QPointer<Screen> m_screen;
};
