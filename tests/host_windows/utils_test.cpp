// The start-up utilities: UTF-16 to UTF-8 conversion and the command-line arguments as the
// program receives them, read in child processes started with exact command lines.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "test_harness.h"
#include "test_support.h"
#include "utils.h"

namespace {

// Plays two parts, chosen by main. With SV_PRINT_ARGUMENTS set it writes the arguments it received
// to the file named there and exits; otherwise it makes a fresh folder and runs the tests. The
// argument test starts this same executable in the first part with an exact command line, then
// reads the file back. Arguments travel as hex, so a line break inside one cannot be taken for the
// end of its line. The folder must be set before the tests run, because the child's output path is
// built from it.
std::wstring folder;

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    // The unsigned type keeps bytes from 0x80 up positive for the shift: 0xC3 gives the digits 12
    // and 3, written "c3".
    for (unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

std::string FromHex(const std::string& text)
{
    std::string bytes;
    // Takes whole pairs only, so an odd last digit is ignored. An empty line gives an empty
    // string, which is how an empty argument survives the trip.
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

// Child mode: writes each argument read by ReadCommandLineArguments, hex-encoded, one per line,
// after a first line with their count.
int PrintArguments(const std::wstring& path)
{
    const std::vector<std::string> arguments = ReadCommandLineArguments();
    std::string text = std::to_string(arguments.size()) + "\n";
    for (const std::string& argument : arguments) {
        text += Hex(argument) + "\n";
    }
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (file == nullptr) {
        return 2;
    }
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    return 0;
}

// Starts this program with that command line after its own name, and gives what the child read.
bool ArgumentsOfChild(const std::wstring& tail, std::vector<std::string>& arguments)
{
    // One path serves every row, so the earlier file is deleted first; otherwise a child that
    // wrote nothing would seem to repeat the previous row's arguments.
    const std::wstring output = folder + L"\\arguments.txt";
    ::DeleteFileW(output.c_str());
    const support::ScopedEnvironment mode(L"SV_PRINT_ARGUMENTS", output);

    wchar_t program[MAX_PATH];
    ::GetModuleFileNameW(nullptr, program, MAX_PATH);
    // CreateProcessW may write into the command line, so it needs a buffer of its own. The quotes
    // keep a program path with spaces together as argument zero.
    std::wstring commandLine = L"\"" + std::wstring(program) + L"\"" + tail;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!support::StartProcess(program, commandLine.data(), FALSE, 0, nullptr, &startup, &process)) {
        return false;
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 1;
    ::GetExitCodeProcess(process.hProcess, &exitCode);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    if (exitCode != 0) {
        return false;
    }
    const std::vector<std::string> lines = support::SplitLines(support::ReadText(output));
    if (lines.empty()) {
        return false;
    }
    const size_t count = std::stoul(lines[0]);
    arguments.clear();
    for (size_t i = 1; i < lines.size(); ++i) {
        arguments.push_back(FromHex(lines[i]));
    }
    // The count comes from the child's own vector, so a file cut short or with extra lines is
    // refused.
    return arguments.size() == count;
}

} // namespace

TEST(to_utf8_converts_valid_text_and_refuses_the_rest)
{
    struct Row {
        const char* name;
        std::wstring input;
        std::string expected;
    };
    // One unpaired surrogate empties the whole result. The limit is 32767 UTF-16 units, not bytes:
    // 32766 letters and one accented letter fill it, giving 32768 bytes, and the second accented
    // letter is dropped.
    const Row rows[] = {
        {"empty", L"", ""},
        {"ascii", L"savo_vodariz --verbose", "savo_vodariz --verbose"},
        {"latin letters", L"\u00e9t\u00e9 \u00e0 Lom\u00e9", "\xC3\xA9t\xC3\xA9 \xC3\xA0 Lom\xC3\xA9"},
        {"three-byte forms", L"5000 \u20ac \u2713", "5000 \xE2\x82\xAC \xE2\x9C\x93"},
        {"surrogate pair", L"a\U0001F600b",
         "a\xF0\x9F\x98\x80"
         "b"},
        {"unpaired high surrogate", std::wstring(L"a") + wchar_t(0xD800) + L"b", ""},
        {"unpaired low surrogate", std::wstring(1, wchar_t(0xDC00)), ""},
        {"pair in the wrong order", std::wstring{wchar_t(0xDC00), wchar_t(0xD800)}, ""},
        {"high surrogate at the end", std::wstring(L"fin") + wchar_t(0xDBFF), ""},
        {"longest text", std::wstring(32767, L'a'), std::string(32767, 'a')},
        {"longer than the limit", std::wstring(40000, L'a'), std::string(32767, 'a')},
        {"limit counted in units", std::wstring(32766, L'a') + L"\u00e9\u00e9", std::string(32766, 'a') + "\xC3\xA9"},
    };
    for (const Row& row : rows) {
        CASE(row.name);
        const std::string result = ToUtf8(row.input.c_str());
        CHECK_EQ(result.size(), row.expected.size());
        CHECK(result == row.expected);
        CHECK_EQ(std::string(result.c_str()).size(), result.size()); // no NUL of its own inside
    }
    {
        CASE("null");
        CHECK_EQ(ToUtf8(nullptr), std::string());
    }
}

TEST(command_line_arguments_reach_the_program_in_utf8)
{
    struct Row {
        const char* name;
        std::wstring tail;
        std::vector<std::string> expected;
    };
    // An argument that cannot be converted becomes an empty string instead of disappearing, so
    // those after it keep their positions.
    const Row rows[] = {
        {"none", L"", {}},
        {"plain words", L" alpha beta gamma", {"alpha", "beta", "gamma"}},
        {"quoted and empty", L" \"deux mots\" \"\" fin", {"deux mots", "", "fin"}},
        {"accents", L" \u00e9t\u00e9 Lom\u00e9 \u20ac", {"\xC3\xA9t\xC3\xA9", "Lom\xC3\xA9", "\xE2\x82\xAC"}},
        {"unpaired surrogate keeps its place",
         std::wstring(L" avant x") + wchar_t(0xD800) + L"y apr\u00e8s",
         {"avant", "", "apr\xC3\xA8s"}},
        {"escaped quote", L" \"dit \\\"oui\\\"\"", {"dit \"oui\""}},
    };
    for (const Row& row : rows) {
        CASE(row.name);
        std::vector<std::string> arguments;
        CHECK(ArgumentsOfChild(row.tail, arguments));
        CHECK_EQ(arguments, row.expected);
    }
}

int main()
{
    support::PrepareTestProcess();
    wchar_t output[MAX_PATH];
    const DWORD length = ::GetEnvironmentVariableW(L"SV_PRINT_ARGUMENTS", output, MAX_PATH);
    // The call returns 0 for an unset variable and the needed size when the buffer is too small,
    // so only a length between the two means a complete path.
    if (length > 0 && length < MAX_PATH) {
        return PrintArguments(output);
    }
    folder = support::FreshFolder(L"utils");
    return harness::RunAll();
}
