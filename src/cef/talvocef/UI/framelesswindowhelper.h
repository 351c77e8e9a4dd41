// A window whose page decides where its caption and resize borders are. The helper keeps the window's bounds
// (client-area position and size), a minimum tracking size, a border width, caption rectangles and a few style
// flags; once attached to a window with subclassing it answers non-client hit-tests from them, removes the
// system frame, keeps a maximised window on the monitor's work area and enforces the minimum size.
//
//   subclass procedure ─► processMessage ─► one hook per message group (virtual; not handled by default)
//                          └─ not handled ─► the window's previous procedure
//
// Without a window it only stores: setBounds moves nothing, setStyle changes nothing. UI thread only.
#pragma once

#include <windows.h>

#include <vector>

class FramelessWindowHelper
{
public:
    enum StyleFlag
    {
        kFrameless = 1,  // no system frame; hit-tests from borders and caption areas
        kResizable = 2,  // borders size the window; WS_MAXIMIZEBOX
        kTaskbar = 4,    // a taskbar button; without it WS_EX_TOOLWINDOW, and minimising also hides
        kTopmost = 16,   // always on top
        kKeepIconic = 32 // a change of kTaskbar leaves a minimised window as it is; cleared when shown
    };
    static HWND noWindow() { return reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)); }

    FramelessWindowHelper();
    // Attaches to the window and subclasses it at once.
    explicit FramelessWindowHelper(HWND window);
    virtual ~FramelessWindowHelper();
    FramelessWindowHelper(const FramelessWindowHelper&) = delete;
    FramelessWindowHelper& operator=(const FramelessWindowHelper&) = delete;

    void attach(HWND window, bool subclass);
    virtual HWND getHwnd() const;
    // Dispatches a message of the attached window to the hooks; true when handled (`result` is then returned).
    virtual bool processMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

    int getX() const;
    int getY() const;
    int getWidth() const;
    int getHeight() const;
    RECT bounds() const;
    // Stores new client-area bounds; with a window, moves it so that its client area gets them.
    void setBounds(const RECT& bounds);
    void move(int x, int y);
    void setMinSize(int width, int height);
    SIZE minSize() const;
    void setBorderWidth(int width);
    int borderWidth() const;
    void setCaptionAreas(const RECT* areas, size_t count);
    const std::vector<RECT>& captionAreas() const;
    int getStyle() const;
    void setStyle(int flags);
    void minimize();
    void maximize();
    void restore();
    void bringToFront();
    static void forceForeground(HWND window);

    // The hit-test code of a screen point (packed as WM_NCHITTEST's lParam), from the borders and captions.
    LRESULT hitTest(LPARAM screenPoint) const;

protected:
    bool hasWindow() const;

    // Hooks by message group; each returns true when it handled the message.
    virtual bool onCommand(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    virtual bool onMouse(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    virtual bool onKey(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    virtual bool onPaint(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    virtual bool onFocus(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    virtual bool onMoveSize(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    virtual bool onClose(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    virtual bool onDestroy(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    virtual bool onHitTest(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    virtual bool onCopyData(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    virtual bool onMinMaxInfo(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    virtual bool onSysCommand(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

private:
    struct State;
    static LRESULT CALLBACK subclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool onCalcSize(WPARAM wParam, LPARAM lParam, LRESULT& result);

    State* m_state;
};

// The desktop window manager's functions, bound at run time; S_FALSE when the library or function is missing.
namespace dwm
{
HRESULT extendFrameIntoClientArea(HWND window, int left, int right, int top, int bottom);
// True only when the query succeeds and reports composition on.
bool compositionEnabled();
} // namespace dwm
