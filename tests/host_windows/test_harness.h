// A small test harness: TEST functions, CHECK macros, CASE scopes for rows of a table. Each test,
// or each case of a table, prints PASS or FAIL; the run ends with "N passed, N failed".
#ifndef SV_TEST_HARNESS_H
#define SV_TEST_HARNESS_H

#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

namespace harness {

// The name pointer is kept as it is, not copied. TEST passes a string literal, which lives for the
// whole run.
struct Test {
    const char* name;
    void (*run)();
};

// Failures gather here until Report prints and clears them. The passed and failed counts grow once
// per printed label, not per test, so a table with three rows adds three.
struct State {
    std::string test;
    std::string currentCase;
    bool inCase = false;
    // RunAll sets this to zero before each test; afterwards a nonzero value means the rows have
    // already been printed.
    int casesReported = 0;
    std::vector<std::string> failures;
    int passed = 0;
    int failed = 0;
};

// The vector is built on the first call, so Registration objects can add to it during static
// initialization, whichever source file is initialized first.
inline std::vector<Test>& Registry()
{
    static std::vector<Test> tests;
    return tests;
}

inline State& Current()
{
    static State state;
    return state;
}

struct Registration {
    // Runs before main, because TEST defines a static object at namespace scope. Tests of one
    // source file are therefore registered, and later run, in the order they are written.
    Registration(const char* name, void (*run)()) { Registry().push_back({name, run}); }
};

// Keeps a failure message on one line of plain ASCII: a line feed becomes \x0a, and the UTF-8
// bytes of an accented e become \xc3\xa9.
inline std::string Escape(const std::string& text)
{
    std::string result = "\"";
    // The unsigned type matters: a negative char would be widened with its sign and print as
    // ffffffc3 instead of c3.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            result += '\\';
            result += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof(hex), "\\x%02x", c);
            result += hex;
        } else {
            result += static_cast<char>(c);
        }
    }
    return result + "\"";
}

// The order of the branches matters. A bool is also arithmetic and would print as 1, and a C
// string is also a pointer and would print as an address.
template <typename T> std::string Show(const T& value)
{
    if constexpr (std::is_same_v<T, bool>) {
        return value ? "true" : "false";
    } else if constexpr (std::is_convertible_v<const T&, std::string>) {
        return Escape(std::string(value));
    } else if constexpr (std::is_enum_v<T>) {
        return std::to_string(static_cast<long long>(value));
    } else if constexpr (std::is_arithmetic_v<T>) {
        return std::to_string(value);
    } else if constexpr (std::is_pointer_v<T>) {
        char text[32];
        std::snprintf(text, sizeof(text), "%p", static_cast<const void*>(value));
        return text;
    } else {
        return "(value)";
    }
}

// More specialized than the general template, so vectors come here. Each element goes through
// Show: the numbers 1 and 2 give [1, 2], an empty vector gives [].
template <typename T> std::string Show(const std::vector<T>& values)
{
    std::string result = "[";
    for (size_t i = 0; i < values.size(); ++i) {
        result += (i ? ", " : "") + Show(values[i]);
    }
    return result + "]";
}

// Only records the failure; the test carries on, so one label can list several. The path is cut
// after its last slash of either kind, since __FILE__ may hold both.
inline void Fail(const char* file, int line, const std::string& what)
{
    const char* base = file;
    for (const char* p = file; *p; ++p) {
        if (*p == '/' || *p == '\\') {
            base = p + 1;
        }
    }
    Current().failures.push_back(std::string(base) + ":" + std::to_string(line) + ": " + what);
}

inline void Report()
{
    State& state = Current();
    const std::string label = state.inCase ? state.test + " / " + state.currentCase : state.test;
    if (state.failures.empty()) {
        std::printf("PASS %s\n", label.c_str());
        ++state.passed;
    } else {
        std::printf("FAIL %s\n", label.c_str());
        for (const std::string& failure : state.failures) {
            std::printf("    %s\n", failure.c_str());
        }
        ++state.failed;
    }
    // Results printed so far reach a redirected file even if a later test crashes.
    std::fflush(stdout);
    state.failures.clear();
}

// One row of a table: its checks are reported under its own name.
class CaseScope {
public:
    // Earlier failures must be reported before the row's name is set, or they would be printed
    // under this row.
    explicit CaseScope(std::string name)
    {
        State& state = Current();
        if (!state.failures.empty()) {
            Report(); // failures of the test body before this row
        }
        state.currentCase = std::move(name);
        state.inCase = true;
    }
    // Also runs when REQUIRE returns out of a row, so that row is still reported. Report needs
    // inCase still true to build the "test / row" label.
    ~CaseScope()
    {
        Report();
        State& state = Current();
        state.inCase = false;
        ++state.casesReported;
    }
    // A copy would report the same row a second time when destroyed.
    CaseScope(const CaseScope&) = delete;
    CaseScope& operator=(const CaseScope&) = delete;
};

inline int RunAll()
{
    State& state = Current();
    for (const Test& test : Registry()) {
        state.test = test.name;
        state.casesReported = 0;
        state.failures.clear();
        test.run();
        // A test without rows gets one line. A test with rows gets another only for failures left
        // after its last row: two passing rows, then a failed check, count as 2 passed, 1 failed.
        if (state.casesReported == 0 || !state.failures.empty()) {
            Report();
        }
    }
    std::printf("%d passed, %d failed\n", state.passed, state.failed);
    std::fflush(stdout);
    return state.failed == 0 ? 0 : 1;
}

} // namespace harness

// The braces written after the macro become the body of the last line's function. The declaration
// comes first so that the registration can take its address.
#define TEST(name)                                                                                                     \
    static void name();                                                                                                \
    static const harness::Registration name##_registration(#name, name);                                               \
    static void name()

#define HARNESS_CONCAT_(a, b) a##b
// The extra step expands __LINE__ before ## pastes it, giving a name like harness_case_42.
#define HARNESS_CONCAT(a, b) HARNESS_CONCAT_(a, b)
// The row lasts until the enclosing block ends, so in a loop body each pass is its own row.
#define CASE(name) const harness::CaseScope HARNESS_CONCAT(harness_case_, __LINE__)(name)

#define CHECK(condition)                                                                                               \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            harness::Fail(__FILE__, __LINE__, "CHECK(" #condition ")");                                                \
        }                                                                                                              \
    } while (0)

// Each argument is evaluated once and held by reference, so the message shows the very values that
// were compared.
#define CHECK_EQ(actual, expected)                                                                                     \
    do {                                                                                                               \
        const auto& harness_actual = (actual);                                                                         \
        const auto& harness_expected = (expected);                                                                     \
        if (!(harness_actual == harness_expected)) {                                                                   \
            harness::Fail(__FILE__, __LINE__,                                                                          \
                          std::string(#actual " == " #expected ": got ") + harness::Show(harness_actual)               \
                              + ", expected " + harness::Show(harness_expected));                                      \
        }                                                                                                              \
    } while (0)

// Stops the current test (or row) when the condition does not hold: what follows depends on it.
#define REQUIRE(condition)                                                                                             \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            harness::Fail(__FILE__, __LINE__, "REQUIRE(" #condition ")");                                              \
            return;                                                                                                    \
        }                                                                                                              \
    } while (0)

#endif
