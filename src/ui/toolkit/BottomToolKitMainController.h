#pragma once

#include "ui/clean/BottomCleanMainViewController.h"

#include <QMap>

// The main window's toolkit page: the cleaning page's grid over the
// registry's toolkit module. A press opens the tool's window, or shows the
// one that button opened before as it was left, and records a usage event.
// A button's tag is its feature's identifier, which runs on from the
// cleaning module's.
class BottomToolKitMainController : public BottomCleanMainViewController
{
    Q_OBJECT
public:
    // The toolkit module's place in the registry.
    static constexpr int kToolKitIndex = 2;

    // The toolkit feature's index of a button tag: the tag less the number
    // of cleaning features.
    int getFeatureTag(int tag) const;

protected:
    // `windowNames`: the layout's scene table; none for the edition
    // table's "pro" one.
    BottomToolKitMainController(QList<Outlets> outlets, const QMap<int, QString> *windowNames,
                                QWidget *parent = nullptr);

    // The buttons in grid order; the NTFS drive tool's fourth when `ntfs`.
    static QList<Outlets> toolOutlets(bool ntfs);

    int featurePosition(int tag) const override { return getFeatureTag(tag); }
    QObject *featureWindow(int tag, const ModuleInfoRef &module, const FeatureInfo &feature) override;

private:
    const QMap<int, QString> *m_windowNames;
};

// The "regular" layout: seven tools (no NTFS drive tool).
class BottomRegularToolKitMainController : public BottomToolKitMainController
{
    Q_OBJECT
public:
    explicit BottomRegularToolKitMainController(QWidget *parent = nullptr);

    // Button tag -> the toolkit storyboard's window scene.
    static const QMap<int, QString> &toolKitRegularWindowNameDict();
};

// The "pro" layout: eight tools.
class BottomProToolKitMainController : public BottomToolKitMainController
{
    Q_OBJECT
public:
    explicit BottomProToolKitMainController(QWidget *parent = nullptr);
};
