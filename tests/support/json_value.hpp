#pragma once
// A small, strict JSON reader for tests that check the documents the tool writes: it refuses
// anything RFC 8259 does not allow (trailing commas, lone surrogates, control characters in
// strings, text after the value, invalid UTF-8), and gives the value as a tree to look into.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gvf::testing {

class JsonValue {
public:
    enum class Kind { null, boolean, number, string, array, object };

    // The value `text` holds, or nothing (with the reason in `error`) when it is not valid JSON.
    static std::optional<JsonValue> parse(std::string_view text, std::string* error = nullptr);

    Kind kind() const { return m_kind; }
    bool is_null() const { return m_kind == Kind::null; }

    // Each accessor fails the test (and gives an empty value) when the value is of another kind
    // or the key or index is missing.
    const JsonValue& operator[](const std::string& key) const;
    const JsonValue& operator[](std::size_t index) const;
    bool has(const std::string& key) const;
    std::size_t size() const;  // of an array or object
    std::vector<std::string> keys() const;
    const std::string& text() const;  // of a string (UTF-8)
    double number() const;
    long long integer() const;
    bool boolean() const;
    std::vector<std::string> texts() const;  // an array of strings

private:
    friend class JsonReader;
    Kind m_kind = Kind::null;
    bool m_boolean = false;
    double m_number = 0;
    std::string m_text;
    std::vector<JsonValue> m_items;
    std::vector<std::pair<std::string, JsonValue>> m_members;  // in document order
};

// The value `text` holds; a text that is not valid JSON fails the test (showing why and the
// text) and gives null.
JsonValue parsed_json(std::string_view text);

}  // namespace gvf::testing
