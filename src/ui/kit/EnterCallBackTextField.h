#pragma once

#include "ui/kit/PointingHand.h"

#include <QUrl>

#include <functional>
#include <optional>

// A text link: a click logs "mouse down" and hands the stored URL (or
// nothing) to the owner's callback. Shows the pointing hand on hover.
class EnterCallBackTextField : public ClickableTextField
{
    Q_OBJECT
public:
    explicit EnterCallBackTextField(QWidget *parent = nullptr);

    std::function<void(const std::optional<QUrl> &url)> callBack;
    std::optional<QUrl> path;

protected:
    void mouseDown() override;
};
