// The client utility library's JSON reader and writer: one document whose root is an object; members are read
// and written by name. Texts are UTF-8.
#pragma once

#include <memory>
#include <string>

class ZUJsonRW
{
public:
    // The type of a value given to set and setarray; the stand-in writes strings only.
    enum ValueType
    {
        TypeString = 0
    };

    ZUJsonRW();
    ~ZUJsonRW();
    ZUJsonRW(const ZUJsonRW&) = delete;
    ZUJsonRW& operator=(const ZUJsonRW&) = delete;

    // Parses `text` (or, with isFile, the file it names) as the document. Malformed text or a root that is
    // not an object gives false and an empty document.
    bool load(const std::string& text, bool isFile);
    // The string member `key` of the root, or "" when it is absent or not a string.
    std::string get(const std::string& key) const;
    // The number of elements of the array member `key`, or 0 when it is absent or not an array.
    int getarraycount(const std::string& key) const;
    // Element `index` of the array member `key` when it is a string.
    bool getarray(const std::string& key, int index, std::string& value) const;
    // Sets the member `key` of the root to the string `value` (type 0); other types are refused.
    bool set(const std::string& key, int type, const std::string& value);
    // Sets element `index` of the array member `key` (created when absent; elements before `index` that do
    // not exist become null) to the string `value`, or with a sub-key to an object {subKey: value}.
    bool setarray(const std::string& key, int type, const std::string& value, int index,
                  const std::string& subKey);
    // Writes the document as compact JSON.
    bool save(std::string& text) const;

    struct Value; // the parsed document (defined in the source)

private:
    std::unique_ptr<Value> m_root;
};
