/*
 * Keeps a running sum of shares: 12.7 reports 12 / 5 = 2.4.
 */
#include "engines/uninstaller/ExtensionService.h"

#include <cmath>

float ExtensionService::PercentTotal::add(float share)
{
    m_total += share;
    return std::trunc(m_total) / 5.0f;
}
