#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

struct JsonDocument;

// A JSON value read from a server's answer or from the offline copy: a read-only handle into the
// parsed form of the whole text, which keeps key order and tells integers from reals. The parsed
// form is about the size of the text and is held once: every value taken from it shares it, and it
// lives as long as any of them. A handle is cheap to copy.
//
// Reading never fails on the kind alone: a member of what is not an object, or an element of what
// is not a list, is null. Only `get` of a scalar of another kind is a TypeFailure.
class Json {
public:
    // null
    Json() noexcept;

    // Reads a whole JSON text; invalid UTF-8 or JSON (a NUL byte included), nesting deeper than
    // 512 levels, or a real out of range (1e400) is a FormatFailure. An integer too large for 64
    // bits is read as a real.
    static Json parse(std::string_view text);
    // The same, reading in place when `capacity` bytes from text.data() may be read: the reader
    // looks up to 64 bytes past the end of the text. Otherwise the text is copied first.
    static Json parse(std::string_view text, std::size_t capacity);
    // An empty list.
    static Json emptyList();

    bool is_null() const noexcept;
    bool is_boolean() const noexcept;
    bool is_number() const noexcept;
    // A whole number written without a fraction or an exponent, signed or not.
    bool is_number_integer() const noexcept;
    // A whole number too large for a signed 64-bit integer.
    bool is_number_unsigned() const noexcept;
    bool is_number_float() const noexcept;
    bool is_string() const noexcept;
    bool is_array() const noexcept;
    bool is_object() const noexcept;
    bool is_structured() const noexcept { return is_array() || is_object(); }

    // The scalar as T: bool, a text (std::string, std::string_view into the parsed form), or a
    // number type (numbers convert among themselves as C++ converts them). Another kind fails.
    template <typename T> T get() const;

    // The number of elements of a list or members of an object; 0 for anything else.
    std::size_t size() const noexcept;
    bool empty() const noexcept { return size() == 0; }

    // The member under `key` (the first, when a key is repeated); nothing when absent or when this
    // is not an object.
    std::optional<Json> find(std::string_view key) const noexcept;
    bool contains(std::string_view key) const noexcept { return find(key).has_value(); }
    // The member under `key`, or null.
    Json operator[](std::string_view key) const noexcept;
    Json operator[](const char* key) const noexcept { return (*this)[std::string_view(key)]; }
    // A list is not indexed with []: `at` walks it, `elements` gives random access. (Without these,
    // list[0] would read a member under a null key.)
    Json operator[](std::size_t) const = delete;
    Json operator[](int) const = delete;
    // The member under `key`; a TypeFailure when absent or when this is not an object.
    Json at(std::string_view key) const;
    // The element at `index` of a list, walking the list from its start (for many lookups, take
    // `elements()` once); a TypeFailure when there is none.
    Json at(std::size_t index) const;

    // The elements of a list, in order, for random access (the parsed form itself is walked from a
    // list's start); empty for anything else.
    std::vector<Json> elements() const;

    class Iterator;
    // The elements of a list in order; nothing for anything else.
    Iterator begin() const noexcept;
    Iterator end() const noexcept;

    struct Member;
    // The members of an object in order; empty for anything else.
    std::vector<Member> items() const;

    // Compact JSON text; reals keep their decimal point.
    std::string dump() const;

    // The same value: numbers equal by value whatever their kind (7 equals 7.0), other values of the
    // same kind and content, members in the same order.
    bool operator==(const Json& other) const noexcept;

private:
    // The parsed form's element, kept opaque so that the parser's header stays out of every screen.
    using Element = std::array<std::byte, 16>;
    Json(std::shared_ptr<const JsonDocument> document, Element element) noexcept;

    bool getBool() const;
    std::int64_t getInteger() const;
    std::uint64_t getUnsigned() const;
    double getReal() const;
    std::string_view getString() const;

    std::shared_ptr<const JsonDocument> document;
    Element element{};

    friend struct JsonAccess;
};

struct Json::Member {
    std::string_view key;
    Json value;
};

class Json::Iterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = Json;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Json;

    Json operator*() const noexcept;
    Iterator& operator++() noexcept;
    bool operator==(const Iterator& other) const noexcept { return position == other.position; }

private:
    friend class Json;
    friend struct JsonAccess;
    // The list walked, and where in its parsed form the walk is.
    const Json* list = nullptr;
    Element position{};
};

template <typename T> T Json::get() const
{
    if constexpr (std::is_same_v<T, bool>)
        return getBool();
    else if constexpr (std::is_same_v<T, std::string>)
        return std::string(getString());
    else if constexpr (std::is_same_v<T, std::string_view>)
        return getString();
    else if constexpr (std::is_floating_point_v<T>)
        return T(getReal());
    else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T>)
        return is_number_unsigned() ? T(getUnsigned()) : is_number_integer() ? T(getInteger()) : T(getReal());
    else if constexpr (std::is_integral_v<T>)
        return is_number_unsigned() ? T(getUnsigned()) : is_number_integer() ? T(getInteger()) : T(getReal());
    else
        static_assert(sizeof(T) == 0, "Json::get: no such kind");
}
