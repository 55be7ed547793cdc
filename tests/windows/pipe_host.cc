// Serves two named pipes to a program it starts, for the end-to-end test of
// a pipe as txtcel's input:
//
//     txtcel_pipe_host IN IN_FILE OUT OUT_FILE PROGRAM [ARGUMENT...]
//
// The first client of the pipe IN is given the bytes of IN_FILE; what the
// first client of the pipe OUT writes is kept in OUT_FILE. PROGRAM runs with
// this program's standard handles, and its exit status is this program's.
// A pipe it never opens is let go when it ends.
#include <windows.h>

#include <cstdio>
#include <string>
#include <thread>

namespace {

HANDLE make_pipe(const std::wstring& name, DWORD direction) {
    return CreateNamedPipeW((L"\\\\.\\pipe\\" + name).c_str(), direction,
                            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 65536, 65536, 0,
                            nullptr);
}

// Waits for the client. One that came first, or came and went, counts: the
// call then fails, saying so.
void wait_for_client(HANDLE pipe) { static_cast<void>(ConnectNamedPipe(pipe, nullptr)); }

void serve_input(HANDLE pipe, const std::wstring& from) {
    wait_for_client(pipe);
    HANDLE file = CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    char chunk[4096];
    DWORD got;
    while (file != INVALID_HANDLE_VALUE &&
           ReadFile(file, chunk, sizeof chunk, &got, nullptr) != FALSE && got > 0) {
        DWORD put;
        if (WriteFile(pipe, chunk, got, &put, nullptr) == FALSE) break;
    }
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    FlushFileBuffers(pipe);
    DisconnectNamedPipe(pipe);
}

void collect_output(HANDLE pipe, const std::wstring& to) {
    wait_for_client(pipe);
    HANDLE file = CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    char chunk[4096];
    DWORD got;
    while (ReadFile(pipe, chunk, sizeof chunk, &got, nullptr) != FALSE && got > 0) {
        DWORD put;
        if (file != INVALID_HANDLE_VALUE) WriteFile(file, chunk, got, &put, nullptr);
    }
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    DisconnectNamedPipe(pipe);
}

// A client that goes at once, so that a server still waiting is let go.
void release(const std::wstring& name) {
    HANDLE client = CreateFileW((L"\\\\.\\pipe\\" + name).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    if (client != INVALID_HANDLE_VALUE) CloseHandle(client);
}

// One argument as the C runtime reads it back from a command line.
std::wstring quoted(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, L'\\');
    return out + L"\"";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 6) {
        std::fputs("usage: txtcel_pipe_host IN IN_FILE OUT OUT_FILE PROGRAM [ARGUMENT...]\n",
                   stderr);
        return 2;
    }
    const std::wstring in = argv[1];
    const std::wstring out = argv[3];
    HANDLE in_pipe = make_pipe(in, PIPE_ACCESS_OUTBOUND);
    HANDLE out_pipe = make_pipe(out, PIPE_ACCESS_INBOUND);
    if (in_pipe == INVALID_HANDLE_VALUE || out_pipe == INVALID_HANDLE_VALUE) {
        std::fputs("txtcel_pipe_host: cannot make the pipes\n", stderr);
        return 2;
    }
    std::thread input(serve_input, in_pipe, std::wstring(argv[2]));
    std::thread output(collect_output, out_pipe, std::wstring(argv[4]));

    std::wstring command_line;
    for (int i = 5; i < argc; ++i) command_line += (i > 5 ? L" " : L"") + quoted(argv[i]);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    DWORD status = 2;
    if (CreateProcessW(argv[5], command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &process) != FALSE) {
        WaitForSingleObject(process.hProcess, INFINITE);
        GetExitCodeProcess(process.hProcess, &status);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    } else {
        std::fputs("txtcel_pipe_host: cannot start the program\n", stderr);
    }
    release(in);
    release(out);
    input.join();
    output.join();
    CloseHandle(in_pipe);
    CloseHandle(out_pipe);
    return static_cast<int>(status);
}
