// start_check PROGRAM EXIT_CODE [OUTPUT]: starts PROGRAM from the bin folder with no arguments,
// waits for it and checks that it ended with exactly EXIT_CODE (a signed or unsigned 32-bit
// number: -1 is 4294967295) and wrote exactly OUTPUT (none when not given; line ends as \n) on
// its standard output and error together. Exit code 0 when both hold; 1, with what was seen, when
// not: a crash (an exception's code), a start that never happened, a program still running after
// the wait (a box waiting for an answer) or another message all fail. The start tests use it: a
// wrapper that only looked at the low byte under Wine, or a test expected to fail, would let a
// crash pass.
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "guitest.h"

namespace {

// The wait for the program: well inside the start tests' time limit.
const DWORD kWaitMs = 45000;

bool ParseCode(const char* text, DWORD* code)
{
    char* end = nullptr;
    errno = 0;
    long long value = strtoll(text, &end, 0);
    if (errno || end == text || *end || value < -2147483648LL || value > 4294967295LL)
        return false;
    *code = DWORD(value);
    return true;
}

std::string ReadAll(HANDLE file)
{
    std::string text;
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        text.append(buffer, got);
    std::string plain;
    for (char c : text)
        if (c != '\r')
            plain += c;
    return plain;
}

}  // namespace

int main(int argc, char** argv)
{
    DWORD expected = 0;
    if (argc < 3 || argc > 4 || !ParseCode(argv[2], &expected)) {
        fprintf(stderr, "usage: start_check PROGRAM EXIT_CODE [OUTPUT]\n");
        return 2;
    }
    const std::string program = argv[1], output = argc > 3 ? argv[3] : "";
    // What the program writes goes into a file of its own, deleted when this program ends.
    char folder[MAX_PATH], name[MAX_PATH];
    if (!GetTempPathA(MAX_PATH, folder) || !GetTempFileNameA(folder, "out", 0, name)) {
        fprintf(stderr, "start_check: no file for the output of %s (error %lu)\n", program.c_str(),
                GetLastError());
        return 1;
    }
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE file = CreateFileA(name, GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                              CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        fprintf(stderr, "start_check: cannot create %s (error %lu)\n", name, GetLastError());
        return 1;
    }
    HANDLE input = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, 0, nullptr);
    guitest::StartOptions options;
    options.input = input;
    options.output = options.error = file;
    const std::string path = guitest::BinDir() + program;
    PROCESS_INFORMATION pi;
    if (!guitest::StartProcess(path, "\"" + path + "\"", &pi, options)) {
        fprintf(stderr, "start_check: %s did not start (error %lu)\n", program.c_str(),
                GetLastError());
        return 1;
    }
    CloseHandle(input);
    CloseHandle(pi.hThread);
    guitest::ExitCode code = guitest::WaitForExit(pi.hProcess, kWaitMs);
    if (!code.Failure().empty()) {
        CloseHandle(pi.hProcess);
        fprintf(stderr, "start_check: %s\n", code.Failure().c_str());
        return 1;
    }
    CloseHandle(pi.hProcess);
    const std::string said = ReadAll(file);
    CloseHandle(file);
    printf("%s ended with exit code %ld (0x%08lX)\n", program.c_str(), long(LONG(code)), DWORD(code));
    if (!said.empty())
        printf("%s wrote:\n%s\n", program.c_str(), said.c_str());
    bool ok = true;
    if (code != expected) {
        printf("start_check: expected exit code %ld (0x%08lX)\n", long(LONG(expected)), expected);
        ok = false;
    }
    if (said != output) {
        printf("start_check: expected %s%s\n", output.empty() ? "no output" : "the output: ",
               output.c_str());
        ok = false;
    }
    return ok ? 0 : 1;
}
