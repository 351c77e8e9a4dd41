// Drops into off-screen pages: what a dropped data object becomes (files, Unicode and ANSI text, links, HTML
// fragments by markers or by header offsets, bad offsets), and how drop effects and CEF operations answer
// each other.
#include "dropdataobject.h"
#include "oledroptarget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// UTF-16 to UTF-8, so results can be compared with byte literals. The first call only measures;
// because the length is passed explicitly, no terminator is counted and n is the exact size.
std::string narrow(const std::wstring& w)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), (int)w.size(), nullptr, 0, nullptr, nullptr);
    std::string s(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.c_str(), (int)w.size(), &s[0], n, nullptr, nullptr);
    return s;
}

// Plays the page's side of a drag: logs each call with the operations it was allowed, keeps the
// last mouse event and the drag data, and replies with whatever the test put into answer.
struct Recorder : DragEventsDelegate
{
    DragOperationsMask onDragEnter(CefRefPtr<CefDragData> d, CefMouseEvent e, DragOperationsMask allowed) override
    {
        data = d;
        calls.push_back("enter " + std::to_string(allowed));
        last = e;
        return answer;
    }
    DragOperationsMask onDragOver(CefMouseEvent e, DragOperationsMask allowed) override
    {
        calls.push_back("over " + std::to_string(allowed));
        last = e;
        return answer;
    }
    void onDragLeave() override { calls.push_back("leave"); }
    DragOperationsMask onDrop(CefMouseEvent e, DragOperationsMask allowed) override
    {
        calls.push_back("drop " + std::to_string(allowed));
        last = e;
        return answer;
    }
    // Until a test sets it, every drag is refused.
    DragOperationsMask answer = DRAG_OPERATION_NONE;
    CefRefPtr<CefDragData> data;
    CefMouseEvent last;
    std::vector<std::string> calls;
};
} // namespace

TEST(OleDropTarget, HtmlFragmentsAreCutByMarkersOrByOffsetsInsideTheText)
{
    const std::string marked = "Version:0.9\r\nStartHTML:0000000105\r\nSourceURL:http://h/p.html\r\n"
                               "<html><body><!--StartFragment--><b>bold</b> \xE2\x82\xAC<!--EndFragment--></body></html>";
    // The offsets count bytes from the start of the whole text. The three header lines take 13 +
    // 26 + 24 = 63 bytes and "<p>" ends at 66, where the fragment starts. The end offset 75 is
    // exclusive, so 9 bytes are cut: "fragment" and the "<" after it.
    std::string header = "Version:0.9\r\nStartFragment:0000000066\r\nEndFragment:0000000075\r\n";
    std::string offsets = header + "<p>fragment</p>";
    // Guards the hand-counted offsets: a change to the header would shift the text and fail here
    // first.
    ASSERT_EQ(offsets.substr(66, 9), "fragment<");
    // Offsets that are missing, negative, reversed or past the end of the text give an empty
    // fragment rather than a partial one. The base URL runs up to the line feed, which is why it
    // keeps the carriage return, and without a line feed it is empty.
    struct Case
    {
        const char* name;
        std::string text;
        std::string fragment, base;
    } cases[] = {
        {"markers", marked, "<b>bold</b> \xE2\x82\xAC", "http://h/p.html\r"},
        {"offsets", offsets, "fragment<", ""},
        {"end past the text", "StartFragment:10\nEndFragment:99999\nshort", "", ""},
        {"end before start", "StartFragment:30\nEndFragment:10\n" + std::string(40, 'x'), "", ""},
        {"negative", "StartFragment:-5\nEndFragment:3\nabc", "", ""},
        {"one offset missing", "StartFragment:3\nabcdef", "", ""},
        {"start marker without end marker", "<html><!--StartFragment-->abc</html>", "abc", ""},
        {"end marker before start marker", "<html><!--EndFragment--><!--StartFragment-->abc", "", ""},
        {"SourceURL without line feed", "SourceURL:http://x", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CFHtml html = CFHtmlExtract(c.text);
        EXPECT_EQ(html.fragment, c.fragment);
        EXPECT_EQ(html.baseUrl, c.base);
    }
}

TEST(OleDropTarget, DataObjectsBecomeDragData)
{
    // The test holds the one reference a new data object starts with and releases it after the
    // conversion. "plain" shows that a name without a directory is passed through too.
    DropDataObject* files = DropDataObject::files({L"C:\\dir\\a file.txt", L"C:\\b.png", L"plain"});
    CefRefPtr<CefDragData> d = OleDropTarget::DataObjectToDragData(files);
    std::vector<CefString> names;
    d->GetFileNames(names);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0].ToWString(), L"C:\\dir\\a file.txt");
    EXPECT_EQ(names[2].ToWString(), L"plain");
    files->Release();

    DropDataObject* text = DropDataObject::unicodeText(L"\u4E2D\u6587 text");
    d = OleDropTarget::DataObjectToDragData(text);
    EXPECT_EQ(d->GetFragmentText().ToWString(), L"\u4E2D\u6587 text");
    text->Release();

    // Text without a terminator inside its memory is read within the memory's size.
    DropDataObject* unterminated = new DropDataObject;
    // Three UTF-16 units in 6 bytes with no terminating zero. The length is given because the
    // embedded zeros would otherwise end the string, and only the first three characters are
    // compared, since the memory block may be larger than what was asked for.
    unterminated->add(CF_UNICODETEXT, std::string("a\0b\0c\0", 6));
    d = OleDropTarget::DataObjectToDragData(unterminated);
    EXPECT_EQ(d->GetFragmentText().ToWString().substr(0, 3), L"abc");
    unterminated->Release();

    // A line feed separates the address from the title; without one the whole text serves as both.
    for (auto [value, url, title] : {std::tuple{L"http://x/y\nThe title", L"http://x/y", L"The title"},
                                     std::tuple{L"http://x/only", L"http://x/only", L"http://x/only"}})
    {
        DropDataObject* link = DropDataObject::link(value);
        d = OleDropTarget::DataObjectToDragData(link);
        EXPECT_EQ(d->GetLinkURL().ToWString(), url);
        EXPECT_EQ(d->GetLinkTitle().ToWString(), title);
        link->Release();
    }

    DropDataObject* html = DropDataObject::html("<p>\xE2\x82\xAC</p>", "http://h/page");
    d = OleDropTarget::DataObjectToDragData(html);
    EXPECT_EQ(narrow(d->GetFragmentHtml().ToWString()), "<p>\xE2\x82\xAC</p>");
    EXPECT_EQ(narrow(d->GetFragmentBaseURL().ToWString()), "http://h/page\r");
    html->Release();

    // Other media and unknown formats are passed over; a later format overwrites an earlier one.
    DropDataObject* mixed = new DropDataObject;
    // This would be readable text, but it is offered as a stream, so its "x" must not turn up.
    mixed->add(CF_UNICODETEXT, std::string("x\0\0\0", 4), TYMED_ISTREAM);
    mixed->add(CF_BITMAP, std::string("zz"));
    // ANSI and Unicode text fill the same fragment text, so "1" is set first and then replaced by
    // "2".
    mixed->add(CF_TEXT, std::string("1\0", 2));
    mixed->add(CF_UNICODETEXT, std::string("2\0\0\0", 4));
    d = OleDropTarget::DataObjectToDragData(mixed);
    EXPECT_EQ(d->GetFragmentText().ToWString(), L"2");
    mixed->Release();

    // No data object still gives a drag data object, an empty one, not null.
    d = OleDropTarget::DataObjectToDragData(nullptr);
    EXPECT_TRUE(d->GetFragmentText().empty());
}

TEST(OleDropTarget, EffectsAndOperationsAnswerEachOther)
{
    Recorder r;
    // A popup window without a border has its client area start at its own corner, (100, 50). The
    // screen point (130, 70) used below therefore becomes (30, 20) in the page.
    HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 100, 50, 200, 100, nullptr, nullptr, nullptr, nullptr);
    OleDropTarget* target = new OleDropTarget(&r, window);
    IDropTarget* asTarget = nullptr;
    ASSERT_EQ(target->QueryInterface(IID_IDropTarget, (void**)&asTarget), S_OK);
    // The query added a reference; falling back to 1 shows that the target starts with one, held
    // by the test.
    EXPECT_EQ(asTarget->Release(), 1u);
    IUnknown* other = nullptr;
    EXPECT_EQ(target->QueryInterface(IID_IDataObject, (void**)&other), E_NOINTERFACE);

    DropDataObject* text = DropDataObject::unicodeText(L"t");
    // Nothing answered yet: the drag is refused.
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    EXPECT_EQ(target->DragEnter(text, MK_LBUTTON, POINTL{130, 70}, &effect), S_OK);
    EXPECT_EQ(effect, (DWORD)DROPEFFECT_NONE);
    // The effect goes in as what the source offers and comes out as what the page chose. The two
    // sides number moves differently: copy is 1 in both, but move is 2 as a drop effect and 16 as
    // an operation, hence 1 + 16 = 17.
    EXPECT_EQ(r.calls.back(), "enter 17");
    EXPECT_EQ(r.data->GetFragmentText().ToWString(), L"t");
    EXPECT_EQ(r.last.x, 30);
    EXPECT_EQ(r.last.y, 20);
    EXPECT_TRUE(r.last.modifiers & EVENTFLAG_LEFT_MOUSE_BUTTON);

    // Each row runs an offer through to the page and the page's answer back. The scroll bit has no
    // operation and drops out of the mask, leaving 17, and an answer of only generic and private
    // has no drop effect, so it becomes none.
    struct Case
    {
        DWORD offered;
        int expectedMask;
        DragOperationsMask answer;
        DWORD effect;
    } cases[] = {{DROPEFFECT_COPY, 1, DRAG_OPERATION_COPY, DROPEFFECT_COPY},
                 {DROPEFFECT_MOVE, 16, DRAG_OPERATION_MOVE, DROPEFFECT_MOVE},
                 {DROPEFFECT_LINK, 2, DRAG_OPERATION_LINK, DROPEFFECT_LINK},
                 {DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_SCROLL, 17, DRAG_OPERATION_MOVE, DROPEFFECT_MOVE},
                 {DROPEFFECT_COPY, 1, (DragOperationsMask)(DRAG_OPERATION_GENERIC | DRAG_OPERATION_PRIVATE),
                  DROPEFFECT_NONE}};
    for (const Case& c : cases)
    {
        r.answer = c.answer;
        effect = c.offered;
        EXPECT_EQ(target->DragOver(0, POINTL{100, 50}, &effect), S_OK);
        EXPECT_EQ(r.calls.back(), "over " + std::to_string(c.expectedMask));
        EXPECT_EQ(effect, c.effect);
        // DragOver has overwritten the effect with its answer, so the offer must be set again
        // before the drop.
        effect = c.offered;
        EXPECT_EQ(target->Drop(text, 0, POINTL{100, 50}, &effect), S_OK);
        EXPECT_EQ(r.calls.back(), "drop " + std::to_string(c.expectedMask));
        EXPECT_EQ(effect, c.effect);
    }
    EXPECT_EQ(target->DragLeave(), S_OK);
    EXPECT_EQ(r.calls.back(), "leave");

    // From here on the target must not reach the recorder, even though references to the target
    // may outlive the page. The calls answer E_UNEXPECTED and the log does not grow.
    target->clearDelegate();
    size_t before = r.calls.size();
    EXPECT_EQ(target->DragOver(0, POINTL{0, 0}, &effect), E_UNEXPECTED);
    EXPECT_EQ(target->DragLeave(), E_UNEXPECTED);
    EXPECT_EQ(target->Drop(text, 0, POINTL{0, 0}, &effect), E_UNEXPECTED);
    EXPECT_EQ(r.calls.size(), before);
    text->Release();
    // Zero shows that the drags and drops above left no reference on the target.
    EXPECT_EQ(target->Release(), 0u);
    DestroyWindow(window);
}
