/*
 * Registers the keyboard event classes and samples Shift, Control and Alt while a key event is
 * constructed, keeping each as a flag and as a bit of m_modifiers.
 */
#include "zukeyevents.h"

#include <windows.h>

ZU_IMPLEMENT_CLASS(ZuKeyEvent, ZuSceneEvent, 0)
ZU_IMPLEMENT_CLASS(ZuKeyDownEvent, ZuKeyEvent, 0)
ZU_IMPLEMENT_CLASS(ZuKeyUpEvent, ZuKeyEvent, 0)
ZU_IMPLEMENT_CLASS(ZuCharEvent, ZuSceneEvent, 0)

ZU_REGISTER_CLASS(ZuKeyEvent)
ZU_REGISTER_CLASS(ZuKeyDownEvent)
ZU_REGISTER_CLASS(ZuKeyUpEvent)
ZU_REGISTER_CLASS(ZuCharEvent)

namespace
{

bool isKeyDown(int virtualKey)
{
    // The high bit means the key is down; a key that is merely toggled reads 0x0001, which the
    // mask drops.
    return (static_cast<uint16_t>(GetKeyState(virtualKey)) & 0xFF00) != 0;
}

} // namespace

bool zuIsModifierDown(int32_t mask)
{
    // Takes one modifier at a time; a combination gives false.
    switch (mask)
    {
    case ZuShiftModifier:
        return isKeyDown(VK_SHIFT);
    case ZuControlModifier:
        return isKeyDown(VK_CONTROL);
    case ZuAltModifier:
        return isKeyDown(VK_MENU);
    default:
        return false;
    }
}

ZuKeyEvent::ZuKeyEvent() : m_shift(false), m_control(false), m_alt(false)
{
    m_shift = isKeyDown(VK_SHIFT);
    m_control = zuIsModifierDown(ZuControlModifier);
    m_alt = zuIsModifierDown(ZuAltModifier);
    if (m_shift)
        m_modifiers |= ZuShiftModifier;
    if (m_control)
        m_modifiers |= ZuControlModifier;
    if (m_alt)
        m_modifiers |= ZuAltModifier;
}
