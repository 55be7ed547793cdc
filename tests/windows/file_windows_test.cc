// Opening files in the Windows file layer, on real files in a temporary
// folder: wide names, the input's sharing, the output's same-file refusal,
// truncation, device names and lock, and the standard handles kept apart;
// failing versions of the calls where Windows cannot be made to fail.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "file_layer_fixture.h"
#include "platform/scrtool_file.h"
#include "windows_faults.h"
#include "windows_files.h"

namespace txtcel {
namespace {

namespace platform = txtcel::platform;
using testing::file_layer;
using testing::read_all;
using testing::read_file;
using testing::temp_folder;
using testing::wide;
using testing::write_file;
using testing::write_text;

TEST_F(file_layer, opens_names_outside_ascii_by_their_utf16) {
    // Made by the wide call itself, so that a name read through a code page
    // would name another file.
    const std::wstring names[] = {L"\u00F1and\u00FA.txt", L"\u65E5\u672C\u8A9E.txt",
                                  L"smile \U0001F600.txt"};
    for (const std::wstring& name : names) {
        std::string narrow = platform::narrow_name(name);
        write_file(folder / narrow, "bytes of " + narrow);
        ASSERT_TRUE(platform::open_for_reading((folder / narrow).c_str(), input)) << narrow;
        EXPECT_EQ(read_all(input), "bytes of " + narrow);
        platform::close_file(input);
        ASSERT_TRUE(platform::create_for_writing((folder / narrow).c_str(), input, output));
        EXPECT_TRUE(write_text(output, "new"));
        EXPECT_TRUE(platform::close_file(output));
        EXPECT_EQ(read_file(folder / narrow), "new");
    }
}

TEST_F(file_layer, refuses_a_folder_or_a_missing_file_as_input) {
    CreateDirectoryW(wide(folder / "docs").c_str(), nullptr);
    for (const char* name : {"docs", "missing.txt", "nowhere\\x.txt"}) {
        EXPECT_FALSE(platform::open_for_reading((folder / name).c_str(), input)) << name;
        EXPECT_FALSE(platform::is_open(input));
        EXPECT_NE(platform::error_text(), "");
    }
}

// The input is shared for writing and deleting: another program may change
// or remove it while it is read, as on POSIX.
TEST_F(file_layer, shares_the_input_for_writing_and_deleting) {
    write_file(folder / "in.txt", "text");
    ASSERT_TRUE(platform::open_for_reading((folder / "in.txt").c_str(), input));
    HANDLE writer = CreateFileW(wide(folder / "in.txt").c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(writer, INVALID_HANDLE_VALUE);
    CloseHandle(writer);
    EXPECT_TRUE(DeleteFileW(wide(folder / "in.txt").c_str()));
    EXPECT_EQ(read_all(input), "text");
}

TEST_F(file_layer, creates_a_missing_output_and_truncates_an_existing_one) {
    ASSERT_TRUE(platform::create_for_writing((folder / "NEW.SCR").c_str(), input, output));
    EXPECT_TRUE(write_text(output, "made"));
    EXPECT_TRUE(platform::close_file(output));
    EXPECT_EQ(read_file(folder / "NEW.SCR"), "made");

    write_file(folder / "OLD.SCR", std::string(5000, 'o'));
    ASSERT_TRUE(platform::create_for_writing((folder / "OLD.SCR").c_str(), input, output));
    EXPECT_EQ(read_file(folder / "OLD.SCR"), "");
    EXPECT_TRUE(write_text(output, "AB"));
    EXPECT_TRUE(platform::close_file(output));
    EXPECT_EQ(read_file(folder / "OLD.SCR"), "AB");
}

// An output that reaches the input file is refused before it is truncated:
// the same name in another case, or a hard link. Nothing is left open.
TEST_F(file_layer, refuses_an_output_that_is_the_input_itself) {
    CreateDirectoryW(wide(folder / "docs").c_str(), nullptr);
    write_file(folder / "docs\\menu.scr", "precious");
    ASSERT_TRUE(CreateHardLinkW(wide(folder / "HARD.SCR").c_str(),
                                wide(folder / "docs\\menu.scr").c_str(), nullptr));
    ASSERT_TRUE(platform::open_for_reading((folder / "docs\\menu.scr").c_str(), input));
    for (const char* name : {"DOCS\\MENU.SCR", "docs\\menu.scr", "HARD.SCR"}) {
        EXPECT_FALSE(platform::create_for_writing((folder / name).c_str(), input, output)) << name;
        EXPECT_FALSE(platform::is_open(output));
    }
    platform::close_file(input);
    EXPECT_EQ(read_file(folder / "docs\\menu.scr"), "precious");
    EXPECT_TRUE(testing::nothing_holds(folder / "docs\\menu.scr"));
}

TEST_F(file_layer, reports_an_output_it_cannot_create) {
    CreateDirectoryW(wide(folder / "X.SCR").c_str(), nullptr);
    // A folder, a missing folder and a drive that is not there.
    for (const std::string& name :
         {folder / "X.SCR", folder / "NODIR\\A.SCR", std::string("A:\\NODRIVE.SCR")}) {
        EXPECT_FALSE(platform::create_for_writing(name.c_str(), input, output)) << name;
        EXPECT_FALSE(platform::is_open(output));
        EXPECT_NE(platform::error_text(), "");
    }
}

// Windows refuses to cut a file short while a view of it is mapped: the
// output is opened, then refused, and keeps its bytes.
TEST_F(file_layer, reports_an_output_it_cannot_truncate) {
    write_file(folder / "MAPPED.SCR", "mapped bytes");
    HANDLE file = CreateFileW(wide(folder / "MAPPED.SCR").c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(platform::create_for_writing((folder / "MAPPED.SCR").c_str(), input, output));
    EXPECT_FALSE(platform::is_open(output));
    UnmapViewOfFile(view);
    CloseHandle(mapping);
    CloseHandle(file);
    EXPECT_EQ(read_file(folder / "MAPPED.SCR"), "mapped bytes");
    EXPECT_TRUE(testing::nothing_holds(folder / "MAPPED.SCR"));
}

// The names of every create_file call, which opens nothing.
std::vector<std::wstring> created_names;

HANDLE WINAPI open_nothing(LPCWSTR name, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD,
                           HANDLE) {
    created_names.push_back(name);
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
}

// A device name as the output is refused by its name alone: no device is
// opened, whatever the folder. NUL is the one that is written as it is.
TEST_F(file_layer, refuses_a_device_name_as_the_output_without_opening_it) {
    testing::swapped_calls calls;
    calls->create_file = open_nothing;
    created_names.clear();
    for (const char* name :
         {"CON.SCR", "sub\\PRN.SCR", "AUX.SCR", "COM1.SCR", "C:LPT9.SCR", "COM3 .SCR"}) {
        EXPECT_FALSE(platform::create_for_writing(name, input, output)) << name;
    }
    EXPECT_TRUE(created_names.empty());
    EXPECT_FALSE(platform::create_for_writing("NUL.SCR", input, output));
    EXPECT_EQ(created_names, std::vector<std::wstring>{L"NUL.SCR"});
}

TEST_F(file_layer, writes_nul_as_it_is_and_never_takes_it_for_the_input) {
    ASSERT_TRUE(platform::open_for_reading("NUL", input));
    ASSERT_TRUE(platform::create_for_writing("NUL.SCR", input, output));
    EXPECT_TRUE(write_text(output, "gone"));
    EXPECT_EQ(platform::query_length(input), platform::LENGTH_UNKNOWN);
    EXPECT_EQ(read_all(input), "");
    EXPECT_TRUE(platform::close_file(output));
    EXPECT_EQ(testing::names_in(folder.path()), std::vector<std::string>{});
}

// A second writer of one output waits while the first holds it, and only
// then truncates it: it asks for the lock as a wait, has it only after the
// holder lets it go, and finds the file whole when it arrives at the lock.
TEST_F(file_layer, waits_while_another_holds_the_output) {
    write_file(folder / "A.SCR", "held");
    HANDLE holder = CreateFileW(wide(folder / "A.SCR").c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    OVERLAPPED whole = {};
    ASSERT_TRUE(LockFileEx(holder, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole));
    testing::faulty_calls calls;
    HANDLE at_lock = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> released{false};
    std::atomic<bool> locked_before_release{false};
    DWORD asked = 0;
    testing::faults().on_lock = [&](DWORD flags, bool returned) {
        if (!returned) {
            asked = flags;
            SetEvent(at_lock);
        } else if (!released) {
            locked_before_release = true;
        }
    };
    bool created = false;
    HANDLE finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread waiting([&] {
        created = platform::create_for_writing((folder / "A.SCR").c_str(), input, output);
        SetEvent(finished);
    });
    // The writer arrives at the lock, or ends without asking for it.
    const HANDLE events[] = {at_lock, finished};
    EXPECT_EQ(WaitForMultipleObjects(2, events, FALSE, INFINITE), WAIT_OBJECT_0)
        << "the writer asked for no lock";
    LARGE_INTEGER size;
    GetFileSizeEx(holder, &size);
    EXPECT_EQ(size.QuadPart, 4) << "the file was cut short before the writer had the lock";
    released = true;
    UnlockFileEx(holder, 0, MAXDWORD, MAXDWORD, &whole);
    waiting.join();
    CloseHandle(holder);
    CloseHandle(at_lock);
    CloseHandle(finished);
    EXPECT_EQ(asked, static_cast<DWORD>(LOCKFILE_EXCLUSIVE_LOCK)) << "a lock that does not wait";
    EXPECT_FALSE(locked_before_release) << "the writer did not wait for the lock";
    EXPECT_TRUE(created);
    EXPECT_EQ(read_file(folder / "A.SCR"), "");
}

// A file system that cannot lock is written without the lock; any other
// failure to lock refuses the output, which keeps its bytes.
TEST_F(file_layer, goes_on_without_a_lock_only_where_none_can_be_had) {
    testing::faulty_calls calls;
    struct lock_case {
        DWORD error;
        bool created;
    } const cases[] = {{ERROR_NOT_SUPPORTED, true},
                       {ERROR_INVALID_FUNCTION, true},
                       {ERROR_IO_DEVICE, false},
                       {ERROR_LOCK_VIOLATION, false}};
    for (const lock_case& c : cases) {
        SCOPED_TRACE(c.error);
        write_file(folder / "A.SCR", "old contents");
        testing::faults().lock_error = c.error;
        EXPECT_EQ(platform::create_for_writing((folder / "A.SCR").c_str(), input, output),
                  c.created);
        platform::close_file(output);
        EXPECT_EQ(read_file(folder / "A.SCR"), c.created ? "" : "old contents");
    }
}

// A standard handle closed without its slot being cleared would take the
// program's messages into whatever file gets its value next.
TEST_F(file_layer, keeps_files_off_the_standard_handles) {
    HANDLE saved = GetStdHandle(STD_ERROR_HANDLE);
    HANDLE stale = CreateFileW(wide(folder / "first").c_str(), GENERIC_WRITE, 0, nullptr,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    CloseHandle(stale);
    SetStdHandle(STD_ERROR_HANDLE, stale);
    bool created = platform::create_for_writing((folder / "OUT.SCR").c_str(), input, output);
    bool reused = testing::handle_of(output) == stale;
    platform::write_standard_error("message");
    HANDLE left = GetStdHandle(STD_ERROR_HANDLE);
    SetStdHandle(STD_ERROR_HANDLE, saved);
    ASSERT_TRUE(created);
    if (!reused) GTEST_SKIP() << "the system gave the new file another value";
    EXPECT_EQ(left, nullptr);
    platform::close_file(output);
    EXPECT_EQ(read_file(folder / "OUT.SCR"), "");
}

TEST_F(file_layer, prepares_the_process_by_emptying_a_stale_standard_handle) {
    HANDLE saved = GetStdHandle(STD_ERROR_HANDLE);
    HANDLE stale = CreateFileW(wide(folder / "first").c_str(), GENERIC_WRITE, 0, nullptr,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    CloseHandle(stale);
    SetStdHandle(STD_ERROR_HANDLE, stale);
    platform::prepare_process();
    HANDLE left = GetStdHandle(STD_ERROR_HANDLE);
    SetStdHandle(STD_ERROR_HANDLE, saved);
    EXPECT_EQ(left, nullptr);
}

TEST_F(file_layer, leaves_a_standard_handle_open_when_asked_to_close_it) {
    HANDLE saved = GetStdHandle(STD_ERROR_HANDLE);
    HANDLE standard = CreateFileW(wide(folder / "errors").c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                  nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    SetStdHandle(STD_ERROR_HANDLE, standard);
    platform::file f;
    f.descriptor = reinterpret_cast<std::intptr_t>(standard);
    EXPECT_TRUE(platform::close_file(f));
    platform::write_standard_error("still here");
    SetStdHandle(STD_ERROR_HANDLE, saved);
    EXPECT_TRUE(CloseHandle(standard));
    EXPECT_EQ(read_file(folder / "errors"), "still here");
}

}  // namespace
}  // namespace txtcel
