#pragma once

#include <QtGlobal>

// The extensions manager's scan rules (class-level members only).
class ExtensionService
{
public:
    ExtensionService() = delete;

    // The extensions module's position in AppModuleService::appModules.
    static constexpr qint64 moduleIndex = 10;

    // Turns the walker's per-folder shares into the scan's percentage
    // reports: the shares add up (in float), and each report is the whole
    // number reached so far divided by five. One per scan.
    class PercentTotal
    {
    public:
        float add(float share);

    private:
        float m_total = 0.0f;
    };
};
