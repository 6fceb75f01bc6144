#include "ui/maintenance/panes/MaintenanceDNSViewController.h"

void MaintenanceDNSViewController::flushDNSAction(QObject *)
{
}

