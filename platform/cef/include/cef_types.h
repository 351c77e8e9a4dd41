// Plain types and constants shared by the stand-in's interfaces.
#pragma once

#include "include/cef_string.h"

#include <windows.h>

#include <cstdint>
#include <vector>

typedef uint32_t cef_color_t; // ARGB

struct CefRect
{
    int x = 0, y = 0, width = 0, height = 0;
    CefRect() = default;
    CefRect(int x_, int y_, int w_, int h_) : x(x_), y(y_), width(w_), height(h_) {}
    void Set(int x_, int y_, int w_, int h_) { x = x_, y = y_, width = w_, height = h_; }
    bool operator==(const CefRect& o) const
    {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};
typedef std::vector<CefRect> RectList;

struct CefPoint
{
    int x = 0, y = 0;
    CefPoint() = default;
    CefPoint(int x_, int y_) : x(x_), y(y_) {}
};

struct CefSize
{
    int width = 0, height = 0;
};

struct CefScreenInfo
{
    float device_scale_factor = 1.0f;
    int depth = 24;
    int depth_per_component = 8;
    bool is_monochrome = false;
    CefRect rect;
    CefRect available_rect;
};

struct CefCursorInfo
{
    CefPoint hotspot;
    float image_scale_factor = 1.0f;
    void* buffer = nullptr;
    CefSize size;
};

struct CefMainArgs
{
    HINSTANCE instance = nullptr;
    CefMainArgs() = default;
    explicit CefMainArgs(HINSTANCE h) : instance(h) {}
};

enum cef_state_t
{
    STATE_DEFAULT = 0,
    STATE_ENABLED,
    STATE_DISABLED,
};

enum cef_log_severity_t
{
    LOGSEVERITY_DEFAULT = 0,
    LOGSEVERITY_VERBOSE,
    LOGSEVERITY_INFO,
    LOGSEVERITY_WARNING,
    LOGSEVERITY_ERROR, // 4
    LOGSEVERITY_DISABLE = 99,
};

struct CefSettings
{
    int single_process = 0;
    int no_sandbox = 0;
    CefString browser_subprocess_path;
    int multi_threaded_message_loop = 0;
    int windowless_rendering_enabled = 0;
    int command_line_args_disabled = 0;
    CefString cache_path;
    int persist_session_cookies = 0;
    CefString user_agent;
    CefString locale;
    CefString log_file;
    cef_log_severity_t log_severity = LOGSEVERITY_DEFAULT;
    int remote_debugging_port = 0;
    int uncaught_exception_stack_size = 0;
    cef_color_t background_color = 0;
};

struct CefBrowserSettings
{
    int windowless_frame_rate = 0;
    cef_state_t javascript = STATE_DEFAULT;
    cef_state_t javascript_access_clipboard = STATE_DEFAULT;
    cef_state_t javascript_dom_paste = STATE_DEFAULT;
    cef_state_t file_access_from_file_urls = STATE_DEFAULT;
    cef_state_t universal_access_from_file_urls = STATE_DEFAULT;
    cef_state_t local_storage = STATE_DEFAULT;
    cef_state_t databases = STATE_DEFAULT;
    cef_state_t application_cache = STATE_DEFAULT;
    cef_state_t webgl = STATE_DEFAULT;
    cef_color_t background_color = 0;
};

// Where a browser lives: a child window of `parent_window`, or windowless (painted through the render handler).
struct CefWindowInfo
{
    DWORD ex_style = 0;
    CefString window_name;
    DWORD style = 0;
    int x = 0, y = 0, width = 0, height = 0;
    HWND parent_window = nullptr;
    HMENU menu = nullptr;
    int windowless_rendering_enabled = 0;
    int transparent_painting_enabled = 0;
    HWND window = nullptr;

    void SetAsChild(HWND parent, RECT rect)
    {
        style = WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_TABSTOP | WS_VISIBLE;
        parent_window = parent;
        x = rect.left;
        y = rect.top;
        width = rect.right - rect.left;
        height = rect.bottom - rect.top;
    }
    void SetAsPopup(HWND parent, const CefString& name)
    {
        style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_VISIBLE;
        parent_window = parent;
        x = y = width = height = CW_USEDEFAULT;
        window_name = name;
    }
    void SetAsWindowless(HWND parent, bool transparent)
    {
        windowless_rendering_enabled = 1;
        parent_window = parent;
        transparent_painting_enabled = transparent ? 1 : 0;
    }
};

enum CefProcessId
{
    PID_BROWSER,
    PID_RENDERER,
};

enum cef_paint_element_type_t
{
    PET_VIEW = 0,
    PET_POPUP,
};
typedef cef_paint_element_type_t PaintElementType;

// Network error codes as the load handler reports them.
enum cef_errorcode_t
{
    ERR_NONE = 0,
    ERR_FAILED = -2,
    ERR_ABORTED = -3,
    ERR_INVALID_ARGUMENT = -4,
    ERR_FILE_NOT_FOUND = -6,
    ERR_TIMED_OUT = -7,
    ERR_CONNECTION_REFUSED = -102,
    ERR_NAME_NOT_RESOLVED = -105,
    ERR_INVALID_URL = -300,
    ERR_DISALLOWED_URL_SCHEME = -301,
    ERR_UNKNOWN_URL_SCHEME = -302,
    ERR_TOO_MANY_REDIRECTS = -310,
    ERR_UNSAFE_REDIRECT = -311,
};
typedef cef_errorcode_t ErrorCode;

enum cef_context_menu_type_flags_t
{
    CM_TYPEFLAG_NONE = 0,
    CM_TYPEFLAG_PAGE = 1 << 0,
    CM_TYPEFLAG_FRAME = 1 << 1,
    CM_TYPEFLAG_LINK = 1 << 2,
    CM_TYPEFLAG_MEDIA = 1 << 3,
    CM_TYPEFLAG_SELECTION = 1 << 4,
    CM_TYPEFLAG_EDITABLE = 1 << 5,
};
typedef int TypeFlags;

enum cef_event_flags_t
{
    EVENTFLAG_NONE = 0,
    EVENTFLAG_CAPS_LOCK_ON = 1 << 0,
    EVENTFLAG_SHIFT_DOWN = 1 << 1,
    EVENTFLAG_CONTROL_DOWN = 1 << 2,
    EVENTFLAG_ALT_DOWN = 1 << 3,
    EVENTFLAG_LEFT_MOUSE_BUTTON = 1 << 4,
    EVENTFLAG_MIDDLE_MOUSE_BUTTON = 1 << 5,
    EVENTFLAG_RIGHT_MOUSE_BUTTON = 1 << 6,
    EVENTFLAG_COMMAND_DOWN = 1 << 7,
    EVENTFLAG_NUM_LOCK_ON = 1 << 8,
    EVENTFLAG_IS_KEY_PAD = 1 << 9,
    EVENTFLAG_IS_LEFT = 1 << 10,
    EVENTFLAG_IS_RIGHT = 1 << 11,
};
typedef int EventFlags;

enum cef_drag_operations_mask_t
{
    DRAG_OPERATION_NONE = 0,
    DRAG_OPERATION_COPY = 1,
    DRAG_OPERATION_LINK = 2,
    DRAG_OPERATION_GENERIC = 4,
    DRAG_OPERATION_PRIVATE = 8,
    DRAG_OPERATION_MOVE = 16,
    DRAG_OPERATION_DELETE = 32,
    DRAG_OPERATION_EVERY = 0x7fffffff,
};
typedef cef_drag_operations_mask_t DragOperation;
typedef cef_drag_operations_mask_t DragOperationsMask;

enum cef_cursor_type_t
{
    CT_POINTER = 0,
    CT_CROSS,
    CT_HAND,
    CT_IBEAM,
    CT_WAIT,
    CT_HELP,
};
typedef cef_cursor_type_t CursorType;
typedef HCURSOR CefCursorHandle;

enum cef_urlrequest_status_t
{
    UR_UNKNOWN = 0,
    UR_SUCCESS,
    UR_IO_PENDING,
    UR_CANCELED,
    UR_FAILED,
};
typedef cef_urlrequest_status_t URLRequestStatus;

// How a renderer process ended without the browser process closing it.
enum cef_termination_status_t
{
    TS_ABNORMAL_TERMINATION, // a non-zero exit code
    TS_PROCESS_WAS_KILLED,   // ended from outside
    TS_PROCESS_CRASHED,      // an exception ended it
};
typedef cef_termination_status_t TerminationStatus;

enum cef_response_filter_status_t
{
    RESPONSE_FILTER_NEED_MORE_DATA,
    RESPONSE_FILTER_DONE,
    RESPONSE_FILTER_ERROR,
};

enum cef_window_open_disposition_t
{
    WOD_UNKNOWN,
    WOD_CURRENT_TAB,
    WOD_SINGLETON_TAB,
    WOD_NEW_FOREGROUND_TAB,
    WOD_NEW_BACKGROUND_TAB,
    WOD_NEW_POPUP,
    WOD_NEW_WINDOW,
};
typedef cef_window_open_disposition_t WindowOpenDisposition;

enum cef_navigation_type_t
{
    NAVIGATION_LINK_CLICKED = 0,
    NAVIGATION_FORM_SUBMITTED,
    NAVIGATION_BACK_FORWARD,
    NAVIGATION_RELOAD,
    NAVIGATION_FORM_RESUBMITTED,
    NAVIGATION_OTHER,
};
typedef cef_navigation_type_t NavigationType;

enum cef_json_parser_options_t
{
    JSON_PARSER_RFC = 0,
    JSON_PARSER_ALLOW_TRAILING_COMMAS = 1 << 0,
};
enum cef_json_writer_options_t
{
    JSON_WRITER_DEFAULT = 0,
    JSON_WRITER_OMIT_BINARY_VALUES = 1 << 0,
    JSON_WRITER_OMIT_DOUBLE_TYPE_PRESERVATION = 1 << 1,
    JSON_WRITER_PRETTY_PRINT = 1 << 2,
};

class CefSandboxInfo;
