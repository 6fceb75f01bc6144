#include "ui/maintenance/panes/MaintenanceBatteryViewController.h"

