#pragma once

#include "core/FeatureInfo.h"

#include <QObject>

#include <optional>

// What a screen may ask of its cleaning feature window. The window stores
// the three members as plain fields; the check-mark rules use featureInfo.
class CleanWindowControllerProtocol
{
public:
    virtual ~CleanWindowControllerProtocol() = default;

    virtual QObject *windowController() const = 0;
    virtual void setWindowController(QObject *controller) = 0;
    virtual std::optional<FeatureInfo> featureInfo() const = 0;
    virtual void setFeatureInfo(std::optional<FeatureInfo> feature) = 0;
    virtual ModuleInfoRef modelInfo() const = 0;
    virtual void setModelInfo(ModuleInfoRef module) = 0;
};

// The same for a toolkit feature window, which also keeps its first responder.
class ToolKitWindowProtocol
{
public:
    virtual ~ToolKitWindowProtocol() = default;

    virtual QObject *windowController() const = 0;
    virtual void setWindowController(QObject *controller) = 0;
    virtual std::optional<FeatureInfo> featureInfo() const = 0;
    virtual void setFeatureInfo(std::optional<FeatureInfo> feature) = 0;
    virtual ModuleInfoRef modelInfo() const = 0;
    virtual void setModelInfo(ModuleInfoRef module) = 0;
    virtual QObject *firstResponse() const = 0;
    virtual void setFirstResponse(QObject *responder) = 0;
};
