#ifndef ZUKEYEVENTS_H
#define ZUKEYEVENTS_H

#include "zuevent.h"

#include <cstdint>

// Modifier masks of the key events' modifier word.
constexpr int32_t ZuShiftModifier = 0x2000000;
constexpr int32_t ZuControlModifier = 0x4000000;
constexpr int32_t ZuAltModifier = 0x8000000;

// Whether the key of the modifier mask (Shift, Ctrl, Alt) is down now, by the calling thread's key state;
// false for any other mask.
bool zuIsModifierDown(int32_t mask);

// A key message: the virtual key (wParam), the key data (lParam) and the modifier keys read when the event is
// made (as bits and as a word of ZuShiftModifier, ZuControlModifier and ZuAltModifier).
class ZuKeyEvent : public ZuSceneEvent
{
    ZU_DECLARE_CLASS(ZuKeyEvent)

public:
    ZuKeyEvent();

    int32_t virtualKey() const { return m_virtualKey; }
    void setVirtualKey(int32_t key) { m_virtualKey = key; }
    int32_t keyData() const { return m_keyData; }
    void setKeyData(int32_t data) { m_keyData = data; }
    bool isShiftDown() const { return m_shift; }
    bool isControlDown() const { return m_control; }
    bool isAltDown() const { return m_alt; }
    int32_t modifiers() const { return m_modifiers; }

    ZuGraphicsItem* targetItem(ZuGraphicsScene* scene) override;
    bool acceptsItem(ZuGraphicsItem* item) override;

private:
    int32_t m_virtualKey = 0;
    int32_t m_keyData = 0;
    bool m_shift : 1;
    bool m_control : 1;
    bool m_alt : 1;
    int32_t m_modifiers = 0;
};

class ZuKeyDownEvent : public ZuKeyEvent
{
    ZU_DECLARE_CLASS(ZuKeyDownEvent)

public:
    ZuKeyDownEvent() = default;
};

class ZuKeyUpEvent : public ZuKeyEvent
{
    ZU_DECLARE_CLASS(ZuKeyUpEvent)

public:
    ZuKeyUpEvent() = default;
};

// A character message: the character (wParam) and the key data (lParam).
class ZuCharEvent : public ZuSceneEvent
{
    ZU_DECLARE_CLASS(ZuCharEvent)

public:
    ZuCharEvent() = default;

    int32_t character() const { return m_character; }
    void setCharacter(int32_t character) { m_character = character; }
    int32_t keyData() const { return m_keyData; }
    void setKeyData(int32_t data) { m_keyData = data; }

    ZuGraphicsItem* targetItem(ZuGraphicsScene* scene) override;
    bool acceptsItem(ZuGraphicsItem* item) override;

private:
    int32_t m_character = 0;
    int32_t m_keyData = 0;
};

#endif // ZUKEYEVENTS_H
