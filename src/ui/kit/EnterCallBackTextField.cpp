/*
 * Logs a press and passes the stored path to the callback if one is set.
 */
#include "ui/kit/EnterCallBackTextField.h"

#include "core/DebugLog.h"

EnterCallBackTextField::EnterCallBackTextField(QWidget *parent) : ClickableTextField(parent) {}

void EnterCallBackTextField::mouseDown()
{
    DebugLog::line(QStringLiteral("mouse down"));
    if (callBack)
        callBack(path);
}
