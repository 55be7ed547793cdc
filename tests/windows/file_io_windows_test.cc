// Reading, writing, lengths and closes in the Windows file layer, each
// fault of them through failing versions of the calls, and the calls
// scrtool makes: reads at an offset, outputs replaced through a temporary
// file, spool files and the system's words for a failure.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>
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

// The fixture's input is handed a pipe that the layer did not open itself, so these calls must
// work from the bare handle kept as an integer in descriptor.
TEST_F(file_layer, reads_a_pipe_to_the_end_its_writer_makes) {
    HANDLE read_end;
    HANDLE write_end;
    ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
    input.descriptor = reinterpret_cast<std::intptr_t>(read_end);
    DWORD put;
    WriteFile(write_end, "AB\r\n", 4, &put, nullptr);
    // Four bytes are already waiting, yet the length must come back as unknown and not as 4, since
    // the writer may still add more.
    EXPECT_EQ(platform::query_length(input), platform::LENGTH_UNKNOWN);
    // This process holds the pipe's one write end. Were it still open, read_all would wait for
    // more bytes and never come back.
    CloseHandle(write_end);
    EXPECT_EQ(read_all(input), "AB\r\n");
    EXPECT_FALSE(platform::is_regular_file(input));
}

// The length is that of the whole file, 10, and not the 7 bytes left after the first read of 3.
// Asking for it must not move the position either: read_all goes on from the fourth byte.
TEST_F(file_layer, finds_the_length_of_a_disk_file_where_it_stands) {
    write_file(folder / "in.txt", "0123456789");
    ASSERT_TRUE(platform::open_for_reading((folder / "in.txt").c_str(), input));
    unsigned char first[3];
    ASSERT_EQ(platform::read_load(input, first, sizeof first), 3);
    EXPECT_EQ(platform::query_length(input), 10);
    EXPECT_EQ(read_all(input), "3456789");
    EXPECT_TRUE(platform::is_regular_file(input));
    EXPECT_FALSE(platform::is_terminal(input));
}

// Starts each test with an input and an output already open. The faulty calls are a member, so
// they are in place before SetUp runs, while the tests set their faults afterwards; the opening
// itself therefore meets none of them.
class faulty_file : public file_layer {
  protected:
    testing::faulty_calls calls;

    void SetUp() override {
        write_file(folder / "in.txt", "input bytes");
        ASSERT_TRUE(platform::open_for_reading((folder / "in.txt").c_str(), input));
        ASSERT_TRUE(platform::create_for_writing((folder / "OUT.SCR").c_str(), input, output));
    }
};

TEST_F(faulty_file, goes_on_after_a_write_that_takes_part) {
    testing::faults().most_per_write = 3;
    EXPECT_TRUE(write_text(output, "ten bytes!"));
    // Ten bytes at no more than three a call take 3 + 3 + 3 + 1, so four writes. One write would
    // mean the limit was not met, and a layer that dropped the rest would show in the file's bytes
    // below.
    EXPECT_EQ(testing::faults().output_writes, 4);
    platform::close_file(output);
    EXPECT_EQ(read_file(folder / "OUT.SCR"), "ten bytes!");
}

TEST_F(faulty_file, reports_a_write_that_fails_or_makes_no_progress) {
    testing::faults().write_error = ERROR_DISK_FULL;
    EXPECT_FALSE(write_text(output, "lost"));
    // The text is kept for comparison with the second failure, as its wording depends on the
    // system and its language.
    const std::string full_disk = platform::error_text();
    EXPECT_NE(full_disk, "");
    // The error is taken away so that the next write succeeds but takes 0 bytes. Windows gives no
    // reason for that, so the layer has to supply one; merely trying again would loop without end.
    testing::faults().write_error = 0;
    testing::faults().most_per_write = 0;
    EXPECT_FALSE(write_text(output, "lost"));
    EXPECT_EQ(platform::error_text(), full_disk) << "no progress is a full disk";
}

// Callers tell a fault from the end of the input by the result alone: -1 for a failed read, 0 for
// the end. A broken pipe is an error to ReadFile but must come out as 0, or a complete piped input
// would be reported as a failure.
TEST_F(faulty_file, reports_a_read_that_fails) {
    testing::faults().read_error = ERROR_IO_DEVICE;
    unsigned char buffer[16];
    EXPECT_EQ(platform::read_load(input, buffer, sizeof buffer), -1);
    // A pipe's writer gone, or its server's letting go, is its end.
    for (DWORD end : {ERROR_BROKEN_PIPE, ERROR_PIPE_NOT_CONNECTED}) {
        testing::faults().read_error = end;
        EXPECT_EQ(platform::read_load(input, buffer, sizeof buffer), 0) << end;
    }
}

// A failed close is reported once, by the first false, but the file still counts as closed. Were
// the handle kept, a second close would try it again and the output would stay held.
TEST_F(faulty_file, releases_a_file_whose_close_fails) {
    testing::faults().fail_close_output = true;
    EXPECT_FALSE(platform::close_file(output));
    EXPECT_FALSE(platform::is_open(output));
    EXPECT_TRUE(platform::close_file(output)) << "a closed file closes at once";
    EXPECT_TRUE(testing::nothing_holds(folder / "OUT.SCR"));
}

TEST(platform_values, end_message_lines_in_cr_lf) {
    EXPECT_EQ(platform::message_line_end(), "\r\n");
}

// The size of 1000 is a multiple of 8 but not of 16, 64 or 4096, so the allocator must not demand
// a size that fits the alignment. Memory from here goes back through release_aligned, which must
// accept null as free does.
TEST(platform_values, allocate_at_the_alignment_asked_for) {
    for (std::size_t alignment : {8, 16, 64, 4096}) {
        void* bytes = platform::allocate_aligned(1000, alignment);
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(bytes) % alignment, 0u) << alignment;
        platform::release_aligned(bytes);
    }
    platform::release_aligned(nullptr);
}

// --- The calls scrtool makes ---

TEST_F(file_layer, reads_at_an_offset_without_moving) {
    write_file(folder / "in.bin", "0123456789");
    ASSERT_TRUE(platform::open_for_reading((folder / "in.bin").c_str(), input));
    unsigned char buffer[8];
    ASSERT_EQ(platform::read_load(input, buffer, 2), 2);
    // Eight bytes are asked for, but only four lie between offset 6 and the end at 10, so the
    // count is short. An offset past the end, as 20 below, reads 0 bytes and is no error.
    EXPECT_EQ(platform::read_at(input, 6, buffer, 8), 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "6789");
    EXPECT_EQ(platform::read_at(input, 20, buffer, 8), 0);
    // The position is still 2, where read_load left it. ReadFile given an offset moves the
    // position of a synchronous handle, so a layer that uses it so has to put the position back.
    EXPECT_EQ(read_all(input), "23456789");
    ASSERT_TRUE(platform::seek_to(input, 7));
    EXPECT_EQ(read_all(input), "789");
}

// Gives up whatever replacement a test leaves in out before the base class cleans up, also when an
// ASSERT ends the test early. abandon_replacement must therefore accept one that was never begun,
// was committed or was already abandoned.
class replacing : public file_layer {
  protected:
    platform::replacement out;

    void TearDown() override {
        platform::abandon_replacement(out);
        file_layer::TearDown();
    }
};

TEST_F(replacing, replaces_an_output_only_when_committed) {
    write_file(folder / "OUT.SCR", "old");
    ASSERT_EQ(platform::begin_replacement((folder / "OUT.SCR").c_str(),
                                          platform::identity_of(input), out),
              platform::replacement_result::ok);
    EXPECT_FALSE(out.temporary.empty());
    EXPECT_TRUE(write_text(out.output, "new"));
    // The new bytes are in the temporary file until the commit, so a reader of the target still
    // finds the old ones whole.
    EXPECT_EQ(read_file(folder / "OUT.SCR"), "old");
    ASSERT_TRUE(platform::commit_replacement(out));
    EXPECT_EQ(read_file(folder / "OUT.SCR"), "new");
    EXPECT_EQ(testing::names_in(folder.path()), std::vector<std::string>{"OUT.SCR"});

    // The same out serves again after a commit, this time for a target that does not exist yet.
    // The commit must manage without a file to replace, which ReplaceFileW, for one, does not.
    ASSERT_EQ(platform::begin_replacement((folder / "NEW.SCR").c_str(),
                                          platform::identity_of(input), out),
              platform::replacement_result::ok);
    EXPECT_TRUE(write_text(out.output, "made"));
    ASSERT_TRUE(platform::commit_replacement(out));
    EXPECT_EQ(read_file(folder / "NEW.SCR"), "made");
}

TEST_F(replacing, leaves_no_trace_when_abandoned) {
    write_file(folder / "OUT.SCR", "old");
    ASSERT_EQ(platform::begin_replacement((folder / "OUT.SCR").c_str(),
                                          platform::identity_of(input), out),
              platform::replacement_result::ok);
    EXPECT_TRUE(write_text(out.output, "half"));
    platform::abandon_replacement(out);
    EXPECT_EQ(read_file(folder / "OUT.SCR"), "old");
    EXPECT_EQ(testing::names_in(folder.path()), std::vector<std::string>{"OUT.SCR"});
}

TEST_F(replacing, refuses_the_input_and_a_folder_and_writes_nul_directly) {
    write_file(folder / "in.scr", "input");
    ASSERT_TRUE(platform::open_for_reading((folder / "in.scr").c_str(), input));
    // The name differs in case from the one opened, so comparing the two strings would miss that
    // they are one file.
    EXPECT_EQ(
        platform::begin_replacement((folder / "IN.SCR").c_str(), platform::identity_of(input), out),
        platform::replacement_result::is_input);
    CreateDirectoryW(wide(folder / "DIR.SCR").c_str(), nullptr);
    EXPECT_EQ(platform::begin_replacement((folder / "DIR.SCR").c_str(),
                                          platform::identity_of(input), out),
              platform::replacement_result::failed);
    EXPECT_NE(platform::error_text(), "");
    // A begin that was refused leaves out fit for another. An empty temporary marks an output
    // written directly, and its commit has nothing to rename but must still succeed.
    ASSERT_EQ(platform::begin_replacement("NUL", platform::identity_of(input), out),
              platform::replacement_result::ok);
    EXPECT_TRUE(out.temporary.empty());
    EXPECT_TRUE(write_text(out.output, "gone"));
    EXPECT_TRUE(platform::commit_replacement(out));
    EXPECT_EQ(read_file(folder / "in.scr"), "input");
}

// The input is known for the file it was once it is closed, by any name
// that reaches it.
TEST_F(replacing, refuses_an_input_that_is_closed_by_any_of_its_names) {
    write_file(folder / "in.scr", "input");
    ASSERT_TRUE(CreateHardLinkW(wide(folder / "LINK.SCR").c_str(), wide(folder / "in.scr").c_str(),
                                nullptr));
    ASSERT_TRUE(platform::open_for_reading((folder / "in.scr").c_str(), input));
    // Taken while the input is open and used after it is closed, so an identity must hold values
    // of its own and not lean on the handle.
    const platform::file_identity kept = platform::identity_of(input);
    ASSERT_TRUE(platform::close_file(input));
    // IN.SCR reaches the file because case does not count, LINK.SCR because it is a second hard
    // link. With the input closed, no sharing conflict can be behind the refusal.
    for (const char* name : {"IN.SCR", "LINK.SCR"}) {
        EXPECT_EQ(platform::begin_replacement((folder / name).c_str(), kept, out),
                  platform::replacement_result::is_input)
            << name;
    }
    EXPECT_EQ(read_file(folder / "in.scr"), "input");
}

// What a name is, asked before it is replaced, is asked through the table
// of calls: here the name opened with no access is NUL, a device, and the
// output is written as it is, with no temporary file.
const std::wstring* looked_at = nullptr;

// Stands in for the create_file entry and turns one open into an open of NUL. An entry of the
// table is a plain function pointer and can carry no state, so the name to catch comes through
// looked_at, which must be set before this is installed. The call is passed to the host's own
// table, as going through the swapped one would lead back here.
HANDLE WINAPI open_as_device(LPCWSTR name, DWORD access, DWORD sharing,
                             LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                             HANDLE template_file) {
    // An access of 0 asks about a file without reading or writing it, so opens for the data itself
    // pass through unchanged. The comparison is of the characters, not the pointers, and is exact:
    // the layer must pass the name as wide() gives it.
    if (access == 0 && *looked_at == name) name = L"NUL";
    return platform::host_windows_calls().create_file(name, access, sharing, security, disposition,
                                                      flags, template_file);
}

TEST_F(replacing, asks_what_a_name_is_through_the_table_of_calls) {
    const std::string target = folder / "DEV.SCR";
    write_file(target, "old");
    const std::wstring wide_target = wide(target);
    looked_at = &wide_target;
    // Declared after wide_target, so it is destroyed first and the string outlives the swapped
    // calls that look at it.
    testing::swapped_calls calls;
    calls->create_file = open_as_device;
    ASSERT_EQ(platform::begin_replacement(target.c_str(), platform::identity_of(input), out),
              platform::replacement_result::ok);
    EXPECT_TRUE(out.temporary.empty());
    EXPECT_TRUE(platform::commit_replacement(out));
    EXPECT_EQ(testing::names_in(folder.path()), std::vector<std::string>{"DEV.SCR"});
}

// A read-only target is not replaced, whether it was read-only from the
// start or became so while the output was written: the layer looks itself,
// as some systems that run Windows programs rename over one.
TEST_F(replacing, refuses_a_read_only_target_before_writing_and_before_the_rename) {
    const std::string target = folder / "RO.SCR";
    write_file(target, "old");
    ASSERT_TRUE(SetFileAttributesW(wide(target).c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(platform::begin_replacement(target.c_str(), platform::identity_of(input), out),
              platform::replacement_result::failed);
    // The reason must still be the last error when begin returns, whatever the layer did in
    // between, since callers read it from there.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    ASSERT_TRUE(SetFileAttributesW(wide(target).c_str(), FILE_ATTRIBUTE_NORMAL));
    ASSERT_EQ(platform::begin_replacement(target.c_str(), platform::identity_of(input), out),
              platform::replacement_result::ok);
    EXPECT_TRUE(write_text(out.output, "new"));
    // The target was writable when begin looked at it, so this refusal can come from the commit
    // alone.
    ASSERT_TRUE(SetFileAttributesW(wide(target).c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(platform::commit_replacement(out));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(read_file(target), "old");
    // A commit refused before it touched the target removes its temporary file, unlike a rewrite
    // in place that fails midway, as in the next test.
    EXPECT_EQ(testing::names_in(folder.path()), std::vector<std::string>{"RO.SCR"});
    EXPECT_NE(GetFileAttributesW(wide(target).c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    // DeleteFileW refuses a read-only file, so the attribute is taken off to let the test's folder
    // be cleared.
    SetFileAttributesW(wide(target).c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A target with another hard link is rewritten in place, so that both
// names see the new bytes. A copy that fails once it has begun keeps the
// finished temporary file, which may be the only whole copy.
TEST_F(replacing, rewrites_a_target_with_other_links_in_place) {
    const std::string target = folder / "H1.SCR";
    write_file(target, "old");
    ASSERT_TRUE(CreateHardLinkW(wide(folder / "H2.SCR").c_str(), wide(target).c_str(), nullptr));
    ASSERT_EQ(platform::begin_replacement(target.c_str(), platform::identity_of(input), out),
              platform::replacement_result::ok);
    EXPECT_TRUE(write_text(out.output, "new"));
    ASSERT_TRUE(platform::commit_replacement(out));
    EXPECT_TRUE(out.target_written);
    // Renaming a temporary file over H1.SCR would have left H2.SCR with the old file and its old
    // bytes; reading through the other name shows that the file itself was rewritten.
    EXPECT_EQ(read_file(folder / "H2.SCR"), "new");
    EXPECT_EQ(testing::names_in(folder.path()), (std::vector<std::string>{"H1.SCR", "H2.SCR"}));

    // Each turn breaks the copy at a different call, first the write, then the truncation. The
    // fault is set after write_text, so the temporary file is complete and what fails is the
    // commit's copy into the target.
    for (bool failing_truncate : {false, true}) {
        SCOPED_TRACE(failing_truncate);
        testing::faulty_calls faulty;
        ASSERT_EQ(platform::begin_replacement(target.c_str(), platform::identity_of(input), out),
                  platform::replacement_result::ok);
        EXPECT_TRUE(write_text(out.output, "newer"));
        (failing_truncate ? testing::faults().truncate_error : testing::faults().write_error) =
            ERROR_DISK_FULL;
        EXPECT_FALSE(platform::commit_replacement(out));
        EXPECT_TRUE(out.temporary_kept);
        EXPECT_FALSE(out.target_written);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
        // The three names are H1.SCR, H2.SCR and the temporary file that was kept.
        ASSERT_EQ(testing::names_in(folder.path()).size(), 3u);
        EXPECT_EQ(read_file(out.temporary), "newer");
        // The kept file is the test's to remove. Its name is needed for the deletion, so out is
        // reset last, which also gives the next turn a fresh start.
        platform::forget_kept_temporary();
        DeleteFileW(wide(out.temporary).c_str());
        out = platform::replacement{};
    }
}

// A name in the device namespace, such as a named pipe's, is no file to
// replace: it is written as it is.
TEST_F(replacing, writes_a_named_pipe_directly) {
    // The process id keeps runs at the same time from meeting on one pipe name.
    const std::string name = "\\\\.\\pipe\\txtcel-test-" + std::to_string(GetCurrentProcessId());
    // The server reads and the client writes, both in this one thread: the 4096-byte buffer takes
    // the five bytes without a waiting reader. There is a single instance, so a begin that opened
    // the name once to look and again to write would find it used up.
    HANDLE server = CreateNamedPipeW(wide(name).c_str(), PIPE_ACCESS_INBOUND,
                                     PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    ASSERT_EQ(platform::begin_replacement(name.c_str(), platform::identity_of(input), out),
              platform::replacement_result::ok);
    EXPECT_TRUE(out.temporary.empty());
    EXPECT_TRUE(write_text(out.output, "piped"));
    EXPECT_TRUE(platform::commit_replacement(out));
    char received[16];
    DWORD got = 0;
    EXPECT_NE(ReadFile(server, received, sizeof received, &got, nullptr), FALSE);
    CloseHandle(server);
    // ReadFile adds no terminating zero, so the string is built from the count.
    EXPECT_EQ(std::string(received, got), "piped");
}

TEST_F(file_layer, spools_to_a_file_that_goes_when_closed) {
    platform::file spool;
    ASSERT_TRUE(platform::create_spool(spool));
    EXPECT_TRUE(platform::is_regular_file(spool));
    EXPECT_TRUE(write_text(spool, "spooled"));
    unsigned char buffer[16];
    EXPECT_EQ(platform::read_at(spool, 0, buffer, sizeof buffer), 7);
    wchar_t name[MAX_PATH + 1];
    // The name is asked for while the file is open, as there is no handle to ask afterwards. The
    // check of the length waits until after the close, so that a failure there does not leave the
    // spool open.
    DWORD length =
        GetFinalPathNameByHandleW(testing::handle_of(spool), name, MAX_PATH + 1, VOLUME_NAME_DOS);
    EXPECT_TRUE(platform::close_file(spool));
    ASSERT_GT(length, 0u);
    EXPECT_EQ(GetFileAttributesW(name), INVALID_FILE_ATTRIBUTES);
}

// The system's messages usually end in a full stop and a line break. Both must be cut off, so that
// a caller can put the words inside a line of its own.
TEST_F(file_layer, says_why_a_call_failed_in_the_systems_words) {
    EXPECT_FALSE(platform::open_for_reading((folder / "missing").c_str(), input));
    std::string words = platform::error_text();
    EXPECT_NE(words, "");
    EXPECT_EQ(words.find_first_of("\r\n"), std::string::npos);
    EXPECT_NE(words.back(), '.');
}

}  // namespace
}  // namespace txtcel
