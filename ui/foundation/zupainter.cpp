#include "zupainter.h"

ZuPainter::ZuPainter(ZuBackingStore* surface) : ZuTreeObject(nullptr), m_surface(surface) {}

ZuPainter::~ZuPainter() = default;
