// The "machine code" of the statistics requests: a text made from a network adapter's address.
#pragma once

#include <string>

// Two decimal digits (the adapter's LANA number or index, modulo 100) followed by the adapter's address
// in upper-case hex ("%02X" per byte): 14 characters for a usual network card, e.g. "0002FC00000001".
// NetBIOS adapter status is asked first; only when NetBIOS cannot list the adapters is the IP helper's
// adapter list used. Both libraries are loaded at run time and freed after the call. Empty when no adapter
// answers.
std::string getMacAddress();
