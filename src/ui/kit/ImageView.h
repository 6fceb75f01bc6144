#pragma once

#include <QIcon>
#include <QWidget>

// Shows one image scaled into its bounds, keeping its proportions.
class ImageView : public QWidget
{
    Q_OBJECT
public:
    explicit ImageView(QWidget *parent = nullptr);

    QIcon image() const { return m_image; }
    void setImage(const QIcon &image);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QIcon m_image;
};
