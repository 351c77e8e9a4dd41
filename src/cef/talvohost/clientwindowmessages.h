// The window messages a client may have passed on to the container of an off-screen page: size, mouse,
// keyboard, character and focus messages. Their parameters are plain values. Every other message is refused,
// because a message whose parameter is a pointer (WM_SETTEXT, WM_WINDOWPOSCHANGED, ...) would make the window
// read a number from the wire as an address, and others (WM_CLOSE, WM_DESTROY) would tear the window down.
#pragma once

#include <cstdint>

bool isClientInputMessage(uint32_t message);
