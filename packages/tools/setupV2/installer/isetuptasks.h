// The installer's two worker tasks as the setup core drives them.
#pragma once

#include "iarchiveoutput.h"

#include <string>

class ISetupListener;

class ISetupCheckTask
{
public:
    virtual ~ISetupCheckTask() = default;
    virtual void launch(bool async) = 0; // true: a thread of its own; false: inline on the caller's thread
    virtual void stop() = 0;             // sets the stop flag and joins without time limit
    virtual void setListener(ISetupListener* listener) = 0;
};

class ISetupDecompressTask
{
public:
    virtual ~ISetupDecompressTask() = default;
    virtual void launch(bool async) = 0;
    virtual void stop() = 0;
    virtual void setListener(ISetupListener* listener) = 0;
    virtual void forceQuit() = 0;
};
