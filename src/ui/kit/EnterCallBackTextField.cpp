#include "ui/kit/EnterCallBackTextField.h"

#include <cstdio>

EnterCallBackTextField::EnterCallBackTextField(QWidget *parent) : ClickableTextField(parent) {}

void EnterCallBackTextField::mouseDown()
{
    std::fputs("mouse down\n", stdout);
    std::fflush(stdout);
    if (callBack)
        callBack(path);
}
