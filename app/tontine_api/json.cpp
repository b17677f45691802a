#include "json.h"

#include "failures.h"

#include <simdjson.h>

// The parser's results are read with value_unsafe() once their kind is known, which GCC cannot see.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <bit>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace dom = simdjson::dom;

// The parsed form of one whole text; values point into it.
struct JsonDocument {
    // The parser copies texts in here as well, so neither the input nor the parser has to outlive
    // the values.
    dom::document parsed;
};

// The parser's element and array position behind the opaque bytes of a Json.
struct JsonAccess {
    // The bit casts need equal sizes. A change of layout in the parser then stops the build here;
    // the iterator is checked too because it is stored in the same Element type.
    static_assert(sizeof(dom::element) == sizeof(Json::Element));
    static_assert(sizeof(dom::array::iterator) == sizeof(Json::Element));

    static dom::element element(const Json& value) noexcept { return std::bit_cast<dom::element>(value.element); }
    static Json::Element opaque(dom::element element) noexcept { return std::bit_cast<Json::Element>(element); }
    // Copies the document pointer along with the element, which is what keeps a part valid after
    // the value it came from is gone.
    static Json make(const Json& from, dom::element element) noexcept { return Json(from.document, opaque(element)); }

    static dom::array::iterator position(const Json::Iterator& at) noexcept
    {
        return std::bit_cast<dom::array::iterator>(at.position);
    }
    static Json::Iterator iterator(const Json* list, dom::array::iterator at) noexcept
    {
        Json::Iterator made;
        made.list = list;
        made.position = std::bit_cast<Json::Element>(at);
        return made;
    }
};

namespace {

// Real answers nest a few levels; reading, writing and comparing values recurse once per level, so
// text nested thousands deep would exhaust the stack. It is refused as it is read.
constexpr std::size_t maximumDepth = 512;

// Each thread keeps one parser for the answers of everyday size: its working memory is then already
// in place for the next one, where a fresh parser's costs more than the parse itself on some
// machines. A larger text gets a parser of its own, freed after it, so that one company's list does
// not hold tens of megabytes for the rest of the run.
constexpr std::size_t keptParserLimit = 8 * 1024 * 1024;

// Being per thread, it needs no lock. Results are written into each JsonDocument, not into the
// parser, so the next parse leaves earlier values intact.
dom::parser& keptParser()
{
    thread_local dom::parser parser;
    return parser;
}

dom::element_type typeOf(const Json& value, const std::shared_ptr<const JsonDocument>& document) noexcept
{
    // The document has to be checked first: without one, the element's bytes refer to nothing.
    return document ? JsonAccess::element(value).type() : dom::element_type::NULL_VALUE;
}

// The list or object behind a value known to be one.
dom::array listOf(const Json& value) noexcept
{
    dom::array list;
    // get() returns an error code, so a true condition means that the value was no list.
    if (JsonAccess::element(value).get_array().get(list))
        return dom::array();
    return list;
}

dom::object objectOf(const Json& value) noexcept
{
    dom::object object;
    if (JsonAccess::element(value).get_object().get(object))
        return dom::object();
    return object;
}

// The text with ".0" after every integer outside the 64-bit ranges, or nothing when it holds none.
std::optional<std::string> withLongIntegersAsReals(std::string_view text)
{
    std::string widened;
    // Everything before `copied` is already in `widened`. In "[18446744073709551616]" the number
    // is one past the unsigned range, so the text up to its last digit is copied, ".0" is added,
    // and the closing bracket follows at the end.
    std::size_t copied = 0;
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        if (c == '"') {
            // Digits inside a text must stay as they are. The character after a backslash is
            // skipped, so an escaped quote does not end the text early.
            for (++at; at < text.size() && text[at] != '"'; ++at)
                if (text[at] == '\\')
                    ++at;
            ++at;
            continue;
        }
        if (c != '-' && (c < '0' || c > '9')) {
            ++at;
            continue;
        }
        std::size_t end = at;
        bool whole = true;
        // strchr() also matches the terminating NUL of its list, hence the separate test for that
        // character.
        while (end < text.size() && std::strchr("0123456789.eE+-", text[end]) != nullptr && text[end] != '\0') {
            // Stays true for digits with at most a leading minus. 1.5 and 1e30 are reals already
            // and need no widening.
            whole = whole && (std::isdigit(static_cast<unsigned char>(text[end])) || (end == at && text[end] == '-'));
            ++end;
        }
        const std::string_view number = text.substr(at, end - at);
        bool fits = true;
        // Anything shorter fits: 18 digits, with or without a minus, are below the signed limit
        // 9223372036854775807, which has 19.
        if (whole && number.size() >= 19) {
            if (number.front() == '-') {
                std::int64_t value;
                fits = std::from_chars(number.begin(), number.end(), value).ec != std::errc::result_out_of_range;
            } else {
                std::uint64_t value;
                fits = std::from_chars(number.begin(), number.end(), value).ec != std::errc::result_out_of_range;
            }
        }
        if (!fits) {
            widened.append(text.substr(copied, end - copied));
            widened.append(".0");
            copied = end;
        }
        at = end;
    }
    // A widened number ends past position 0, so zero means that nothing was changed.
    if (copied == 0)
        return std::nullopt;
    widened.append(text.substr(copied));
    return widened;
}

// The parser sizes a document for the worst text of its length: a tape word for each byte, strings
// five thirds of it, reserved whole (and on Windows committed whole, against the machine's commit
// limit). A large document moves into buffers of the size it fills, about the size of its text.
constexpr std::size_t fittedFrom = 256 * 1024;

void fitToContent(dom::document& parsed) noexcept
{
    constexpr std::uint64_t payload = simdjson::internal::JSON_VALUE_MASK;
    // The first word, the root, holds the count of words written (the tape past them is not).
    const std::size_t words = std::size_t(parsed.tape[0] & payload);
    const std::size_t reserved = parsed.capacity();
    if (char(parsed.tape[0] >> 56) != 'r' || words > reserved + 3)
        return;
    // Strings are written one after the other as the tape is: the last one's end is the end.
    std::size_t stringBytes = 0;
    for (std::size_t at = 1; at < words;) {
        const std::uint64_t word = parsed.tape[at];
        const char type = char(word >> 56);
        if (type == '"') {
            const std::size_t offset = std::size_t(word & payload);
            std::uint32_t length;
            std::memcpy(&length, parsed.string_buf.get() + offset, sizeof length);
            stringBytes = offset + sizeof length + length + 1;
        }
        at += type == 'l' || type == 'u' || type == 'd' ? 2 : 1;
    }
    // Never more than the parser reserves for strings: anything else would be a tape misread.
    if (stringBytes > 5 * reserved / 3 + simdjson::SIMDJSON_PADDING)
        return;
    std::unique_ptr<std::uint64_t[]> tape(new (std::nothrow) std::uint64_t[words]);
    std::unique_ptr<std::uint8_t[]> strings(new (std::nothrow) std::uint8_t[stringBytes + simdjson::SIMDJSON_PADDING]);
    if (!tape || !strings)
        return; // the larger buffers stay
    std::memcpy(tape.get(), parsed.tape.get(), words * sizeof(std::uint64_t));
    std::memcpy(strings.get(), parsed.string_buf.get(), stringBytes);
    std::memset(strings.get() + stringBytes, 0, simdjson::SIMDJSON_PADDING);
    parsed.tape = std::move(tape);
    parsed.string_buf = std::move(strings);
}

}

Json::Json() noexcept = default;

Json::Json(std::shared_ptr<const JsonDocument> document, Element element) noexcept
    : document(std::move(document)), element(element)
{
}

// Giving the size as the capacity says that nothing past the end may be read, so the parser works
// on a padded copy.
Json Json::parse(std::string_view text)
{
    return parse(text, text.size());
}

Json Json::parse(std::string_view text, std::size_t capacity)
{
    // A NUL is never valid JSON (inside a text it must be escaped): the whole text is refused.
    if (std::memchr(text.data(), '\0', text.size()) != nullptr)
        throw FormatFailure("unreadable JSON: a NUL byte");
    auto document = std::make_shared<JsonDocument>();
    std::optional<dom::parser> own;
    dom::parser& parser = text.size() <= keptParserLimit ? keptParser() : own.emplace();
    const std::size_t room = std::max<std::size_t>(text.size(), 64);
    if (parser.capacity() < room || parser.max_depth() != maximumDepth) {
        if (const auto error = parser.allocate(room, maximumDepth))
            throw FormatFailure(std::string("cannot read JSON: ") + simdjson::error_message(error));
    }
    const bool readInPlace = capacity >= text.size() + simdjson::SIMDJSON_PADDING;
    dom::element root;
    auto error = parser.parse_into_document(document->parsed, text.data(), text.size(), !readInPlace).get(root);
    if (error == simdjson::NUMBER_ERROR) {
        // The parser takes no integer beyond 64 bits; such an integer is a real, as it is to every
        // other JSON reader that keeps 64-bit integers.
        if (const std::optional<std::string> widened = withLongIntegersAsReals(text))
            error = parser.parse_into_document(document->parsed, widened->data(), widened->size(), true).get(root);
    }
    if (error)
        throw FormatFailure(std::string("unreadable JSON: ") + simdjson::error_message(error));
    if (text.size() >= fittedFrom)
        fitToContent(document->parsed);
    return Json(std::move(document), JsonAccess::opaque(root));
}

Json Json::emptyList()
{
    // A constant, parsed once and shared like any other answer.
    static const Json empty = parse("[]");
    return empty;
}

bool Json::is_null() const noexcept
{
    return typeOf(*this, document) == dom::element_type::NULL_VALUE;
}

bool Json::is_boolean() const noexcept
{
    return typeOf(*this, document) == dom::element_type::BOOL;
}

bool Json::is_number() const noexcept
{
    const dom::element_type type = typeOf(*this, document);
    return type == dom::element_type::INT64 || type == dom::element_type::UINT64 || type == dom::element_type::DOUBLE;
}

bool Json::is_number_integer() const noexcept
{
    const dom::element_type type = typeOf(*this, document);
    return type == dom::element_type::INT64 || type == dom::element_type::UINT64;
}

// simdjson uses the unsigned kind only for integers above the signed range: 5 is signed, and
// 9223372036854775808 is unsigned.
bool Json::is_number_unsigned() const noexcept
{
    return typeOf(*this, document) == dom::element_type::UINT64;
}

bool Json::is_number_float() const noexcept
{
    return typeOf(*this, document) == dom::element_type::DOUBLE;
}

bool Json::is_string() const noexcept
{
    return typeOf(*this, document) == dom::element_type::STRING;
}

bool Json::is_array() const noexcept
{
    return typeOf(*this, document) == dom::element_type::ARRAY;
}

bool Json::is_object() const noexcept
{
    return typeOf(*this, document) == dom::element_type::OBJECT;
}

bool Json::getBool() const
{
    if (!is_boolean())
        throw TypeFailure("a JSON value is not true or false");
    return JsonAccess::element(*this).get_bool().value_unsafe();
}

std::int64_t Json::getInteger() const
{
    if (typeOf(*this, document) != dom::element_type::INT64)
        throw TypeFailure("a JSON value is not a signed integer");
    return JsonAccess::element(*this).get_int64().value_unsafe();
}

// Throws for 5 as well, since that is stored as signed. Callers that accept any integer must ask
// for the kind and choose between this and getInteger().
std::uint64_t Json::getUnsigned() const
{
    if (!is_number_unsigned())
        throw TypeFailure("a JSON value is not an unsigned integer");
    return JsonAccess::element(*this).get_uint64().value_unsafe();
}

// Accepts all three number kinds. Integers beyond 2^53 may be rounded: 9007199254740993 comes out
// as 9007199254740992.
double Json::getReal() const
{
    switch (typeOf(*this, document)) {
    case dom::element_type::INT64: return double(JsonAccess::element(*this).get_int64().value_unsafe());
    case dom::element_type::UINT64: return double(JsonAccess::element(*this).get_uint64().value_unsafe());
    case dom::element_type::DOUBLE: return JsonAccess::element(*this).get_double().value_unsafe();
    default: throw TypeFailure("a JSON value is not a number");
    }
}

// The view points into the document, so it is valid only while some Json of that document exists.
std::string_view Json::getString() const
{
    if (!is_string())
        throw TypeFailure("a JSON value is not a text");
    return JsonAccess::element(*this).get_string().value_unsafe();
}

// Counts elements or members. Everything else gives 0, including a text, whatever its length.
std::size_t Json::size() const noexcept
{
    switch (typeOf(*this, document)) {
    case dom::element_type::ARRAY: {
        const dom::array list = listOf(*this);
        const std::size_t counted = list.size();
        // The parsed form counts up to 0xFFFFFF elements; past that it must walk the list.
        if (counted < 0xFFFFFF)
            return counted;
        return std::size_t(std::distance(list.begin(), list.end()));
    }
    case dom::element_type::OBJECT: {
        const dom::object object = objectOf(*this);
        const std::size_t counted = object.size();
        if (counted < 0xFFFFFF)
            return counted;
        std::size_t walked = 0;
        for (auto member = object.begin(); member != object.end(); ++member)
            ++walked;
        return walked;
    }
    default: return 0;
    }
}

// Gives nothing both for a missing key and for a value that is no object; a key that holds null is
// found. The members are searched in order, so a repeated key yields its first value.
std::optional<Json> Json::find(std::string_view key) const noexcept
{
    if (!is_object())
        return std::nullopt;
    dom::element found;
    if (objectOf(*this).at_key(key).get(found))
        return std::nullopt;
    return JsonAccess::make(*this, found);
}

// A missing key reads as null, so lookups can be chained through absent objects without a check at
// each step. Use find() where absent and null must be told apart.
Json Json::operator[](std::string_view key) const noexcept
{
    return find(key).value_or(Json());
}

// A value that is no object fails with the same message as a missing key.
Json Json::at(std::string_view key) const
{
    std::optional<Json> found = find(key);
    if (!found)
        throw TypeFailure("missing key \"" + std::string(key) + "\"");
    return std::move(*found);
}

// The parser walks the list from its start to reach an index, so a loop over indexes takes
// quadratic time; iterate or use elements() instead.
Json Json::at(std::size_t index) const
{
    dom::element found;
    if (!is_array() || listOf(*this).at(index).get(found))
        throw TypeFailure("no element " + std::to_string(index) + " in a list");
    return JsonAccess::make(*this, found);
}

// Each element holds the document itself, so the vector may outlive this value, unlike an
// Iterator, which points back to it.
std::vector<Json> Json::elements() const
{
    std::vector<Json> all;
    if (!is_array())
        return all;
    all.reserve(size());
    const dom::array list = listOf(*this);
    for (const dom::element element : list)
        all.push_back(JsonAccess::make(*this, element));
    return all;
}

Json::Iterator Json::begin() const noexcept
{
    if (!is_array())
        return Iterator();
    // The iterator stores the address of this Json, which must therefore stay in place until the
    // loop ends.
    return JsonAccess::iterator(this, listOf(*this).begin());
}

Json::Iterator Json::end() const noexcept
{
    if (!is_array())
        return Iterator();
    return JsonAccess::iterator(this, listOf(*this).end());
}

Json Json::Iterator::operator*() const noexcept
{
    return JsonAccess::make(*list, *JsonAccess::position(*this));
}

Json::Iterator& Json::Iterator::operator++() noexcept
{
    dom::array::iterator at = JsonAccess::position(*this);
    ++at;
    position = std::bit_cast<Element>(at);
    return *this;
}

// Members come in the order of the text, and repeated keys are all listed, although find() sees
// only the first.
std::vector<Json::Member> Json::items() const
{
    std::vector<Member> members;
    if (!is_object())
        return members;
    const dom::object object = objectOf(*this);
    for (const dom::key_value_pair member : object)
        members.push_back(Member{member.key, JsonAccess::make(*this, member.value)});
    return members;
}

// Writes compact text from the parsed form, so the spacing of the input is lost and a widened
// integer appears as a real.
std::string Json::dump() const
{
    if (!document)
        return "null";
    return simdjson::to_string(JsonAccess::element(*this));
}

// Numbers compare by value across kinds, so 1 equals 1.0. If either is a real, both are compared
// as reals, with the rounding of getReal(). A signed and an unsigned integer are never equal,
// since the unsigned kind starts above the signed range.
bool Json::operator==(const Json& other) const noexcept
{
    const dom::element_type type = typeOf(*this, document);
    if (is_number() && other.is_number()) {
        if (is_number_float() || other.is_number_float())
            return getReal() == other.getReal();
        if (is_number_unsigned() || other.is_number_unsigned())
            return is_number_unsigned() && other.is_number_unsigned() && getUnsigned() == other.getUnsigned();
        return getInteger() == other.getInteger();
    }
    // A Json without a document equals a parsed null, because typeOf() gives both the same kind.
    if (type != typeOf(other, other.document))
        return false;
    const dom::element mine = document ? JsonAccess::element(*this) : dom::element();
    const dom::element theirs = other.document ? JsonAccess::element(other) : dom::element();
    switch (type) {
    case dom::element_type::NULL_VALUE: return true;
    case dom::element_type::BOOL: return mine.get_bool().value_unsafe() == theirs.get_bool().value_unsafe();
    case dom::element_type::INT64: return mine.get_int64().value_unsafe() == theirs.get_int64().value_unsafe();
    case dom::element_type::UINT64: return mine.get_uint64().value_unsafe() == theirs.get_uint64().value_unsafe();
    case dom::element_type::DOUBLE: return mine.get_double().value_unsafe() == theirs.get_double().value_unsafe();
    case dom::element_type::STRING: return mine.get_string().value_unsafe() == theirs.get_string().value_unsafe();
    case dom::element_type::ARRAY: {
        // Equal sizes are settled first, so `b` cannot run past its end in the loop. Nested values
        // come back into this operator, at most as deep as maximumDepth allows.
        if (size() != other.size())
            return false;
        Iterator a = begin();
        Iterator b = other.begin();
        for (; a != end(); ++a, ++b)
            if (!(*a == *b))
                return false;
        return true;
    }
    case dom::element_type::OBJECT: {
        // Members are compared pairwise in their order, so {"a":1,"b":2} and {"b":2,"a":1} are
        // different.
        const std::vector<Member> left = items();
        const std::vector<Member> right = other.items();
        if (left.size() != right.size())
            return false;
        for (std::size_t index = 0; index < left.size(); ++index)
            if (left[index].key != right[index].key || !(left[index].value == right[index].value))
                return false;
        return true;
    }
    }
    return false;
}
