// The record handed to every registered handler, and the handler's type.
#pragma once

#include "include/cef_values.h"

struct MsgHandlerArgs
{
    void* target = nullptr;         // the object the call is about; null in every call of this host
    CefRefPtr<CefListValue> args;   // the argument list, null when the call has none
    CefRefPtr<CefListValue> result; // filled by the handler

    ~MsgHandlerArgs()
    {
        result = nullptr;
        args = nullptr;
    }
};

// handler(args, context): `context` is 0 for a direct call and the calling worker for a queued one.
typedef void (*MsgHandlerFunc)(MsgHandlerArgs* args, void* context);
