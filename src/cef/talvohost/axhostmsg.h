// The host-client message set: little-endian byte strings carried in the link frame after the client id.
//
//   body = [u32 message id][fields...]
//   u32 / i32      4 bytes
//   text           [u32 byte count][bytes]
//   wide text      [u32 byte count = 2 x chars][UTF-16LE]        (an odd count reads count/2 chars)
//   rectangles     [u32 byte count = 16 x n][n x (i32 left, top, right, bottom)]   (right, bottom exclusive)
//
// All reading goes through MsgReader, which checks every count against the bytes left before using it, so no
// field is ever trusted as a length or allocates more than the message holds. A read that fails leaves the
// fields not yet read at their initial values (0, empty).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AxRect
{
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const AxRect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

class MsgWriter
{
public:
    explicit MsgWriter(std::string& out) : m_out(out) {}
    void writeU32(uint32_t value);
    void writeI32(int32_t value) { writeU32((uint32_t)value); }
    void writeString(const std::string& text);
    void writeWString(const std::wstring& text);
    void writeRectList(const std::vector<AxRect>& rects);

    // The same by field type, so a message lists its fields once (writeFields).
    void write(uint32_t value) { writeU32(value); }
    void write(int32_t value) { writeI32(value); }
    void write(const std::string& text) { writeString(text); }
    void write(const std::wstring& text) { writeWString(text); }
    void write(const std::vector<AxRect>& rects) { writeRectList(rects); }

private:
    std::string& m_out;
};

class MsgReader
{
public:
    MsgReader(const char* data, int32_t length)
        : m_pos(data), m_left(data && length > 0 ? (uint32_t)length : 0)
    {
    }
    bool readBytes(void* destination, uint32_t n);
    bool readU32(uint32_t& value);
    bool readI32(int32_t& value);
    bool readString(std::string& text);
    bool readWString(std::wstring& text);
    bool readRectList(std::vector<AxRect>& rects);
    uint32_t left() const { return m_left; }

    // The same by field type (readFields).
    bool read(uint32_t& value) { return readU32(value); }
    bool read(int32_t& value) { return readI32(value); }
    bool read(std::string& text) { return readString(text); }
    bool read(std::wstring& text) { return readWString(text); }
    bool read(std::vector<AxRect>& rects) { return readRectList(rects); }

private:
    /// A counted field's bytes: its u32 count, then that many bytes, checked against what is left.
    bool readCounted(const char** bytes, uint32_t* count);

    const char* m_pos;
    uint32_t m_left;
};

// Base of every message: its id, writing (id, then fields) and reading (the fields after the id).
class AxhostMsg
{
public:
    virtual uint32_t uri() const = 0;
    virtual bool marshal(std::string& out) const = 0;
    virtual bool unmarshal(const char* data, int32_t length) = 0;

protected:
    ~AxhostMsg() = default;
};

// ---- client to host -------------------------------------------------------------------------------------

struct KAxhostShowMsg : AxhostMsg
{
    static constexpr uint32_t kUri = 101;
    uint32_t visible = 0;
    uint32_t uri() const override { return kUri; }
    bool marshal(std::string& out) const override;
    bool unmarshal(const char* data, int32_t length) override;
};

struct KAxhostNewTaskMsg : AxhostMsg
{
    static constexpr uint32_t kUri = 102;
    uint32_t parentWnd = 0;
    uint32_t bulletinType = 0;
    uint32_t webType = 0;
    std::wstring url;
    std::wstring param; // "x|y|width|height[|transparent]"
    std::wstring extra; // read and kept, not used by the host
    uint32_t uri() const override { return kUri; }
    bool marshal(std::string& out) const override;
    bool unmarshal(const char* data, int32_t length) override;
};

struct KNavigateNewUrlMsg : KAxhostNewTaskMsg
{
    static constexpr uint32_t kUri = 117;
    uint32_t uri() const override { return kUri; }
};

// Both directions: from the client the text starts with 2 bytes the host skips; to the client it does not.
struct KAxhostJsonCmdMsg : AxhostMsg
{
    static constexpr uint32_t kUri = 113;
    std::string text;
    uint32_t uri() const override { return kUri; }
    bool marshal(std::string& out) const override;
    bool unmarshal(const char* data, int32_t length) override;
};

struct KAxhostPaintAckMsg : AxhostMsg
{
    static constexpr uint32_t kUri = 125;
    uint32_t value = 0;
    uint32_t uri() const override { return kUri; }
    bool marshal(std::string& out) const override;
    bool unmarshal(const char* data, int32_t length) override;
};

struct KAxhostReloadMsg : KAxhostPaintAckMsg
{
    static constexpr uint32_t kUri = 126;
    uint32_t uri() const override { return kUri; }
};

struct KAxhostWindowMsg : AxhostMsg
{
    static constexpr uint32_t kUri = 515;
    uint32_t field1 = 0;
    uint32_t message = 0;
    uint32_t wParam = 0;
    uint32_t lParam = 0;
    uint32_t field5 = 0, field6 = 0, field7 = 0;
    uint32_t uri() const override { return kUri; }
    bool marshal(std::string& out) const override;
    bool unmarshal(const char* data, int32_t length) override;
};

// ---- host to client -------------------------------------------------------------------------------------

struct KAxhostAckMsg : KAxhostPaintAckMsg
{
    static constexpr uint32_t kUri = 2;
    uint32_t uri() const override { return kUri; }
};

struct KAxhostPaintMsg : AxhostMsg
{
    static constexpr uint32_t kUri = 513;
    uint32_t paintType = 0; // 0 view, 1 popup
    std::string text;       // always empty
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<AxRect> rects;
    uint32_t bufferSize = 0;
    uint32_t mappingHandle = 0; // the section's handle value in the host process
    uint32_t processId = 0;
    uint32_t uri() const override { return kUri; }
    bool marshal(std::string& out) const override;
    bool unmarshal(const char* data, int32_t length) override;
};

struct KAxhostCursorMsg : KAxhostPaintAckMsg
{
    static constexpr uint32_t kUri = 514;
    uint32_t uri() const override { return kUri; }
};

struct KAxhostHwndMsg : KAxhostPaintAckMsg
{
    static constexpr uint32_t kUri = 516;
    uint32_t uri() const override { return kUri; }
};

struct KAxhostLoadStatusMsg : AxhostMsg
{
    static constexpr uint32_t kUri = 517;
    int32_t loadStatus = 0; // 0 started, 1 ended, 2 failed
    int32_t statusCode = 0;
    std::wstring url;
    uint32_t uri() const override { return kUri; }
    bool marshal(std::string& out) const override;
    bool unmarshal(const char* data, int32_t length) override;
};

struct KAxhostTooltipMsg : AxhostMsg
{
    static constexpr uint32_t kUri = 518;
    std::wstring text;
    uint32_t uri() const override { return kUri; }
    bool marshal(std::string& out) const override;
    bool unmarshal(const char* data, int32_t length) override;
};
