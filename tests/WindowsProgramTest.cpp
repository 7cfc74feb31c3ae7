// The real quorvel-check.exe started as Windows starts it: a command line in
// UTF-16, output to a pipe. (Its console is tested from Linux, where Wine
// draws the console on a pseudo-terminal: TerminalTest.cpp.)
#include "InputFiles.h"
#include "MidiBytes.h"
#include "TempDirectory.h"
#include "Utf8Text.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace quorvel {
namespace {

using testing::MidiFile;
using testing::WithEnd;

// Standard output is a text stream, and Windows ends its lines so.
const std::string kLineEnd = "\r\n";

struct ProgramRun {
    DWORD status = 0;
    std::string out; // the bytes as written
};

// Runs the program with the arguments, each quoted, and collects its
// standard output.
ProgramRun RunProgram(const std::vector<std::string>& arguments) {
    std::wstring commandLine = L"\"" + PathFromUtf8(QUORVEL_CHECK_PROGRAM).native() + L"\"";
    for (const std::string& argument : arguments) {
        commandLine += L" \"" + PathFromUtf8(argument).native() + L"\"";
    }
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    ProgramRun run;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
        ADD_FAILURE() << "no pipe";
        return run;
    }
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process)) {
        ADD_FAILURE() << "the program did not start";
        CloseHandle(readEnd);
        CloseHandle(writeEnd);
        return run;
    }
    CloseHandle(writeEnd);
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        run.out.append(buffer, got);
    }
    CloseHandle(readEnd);
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &run.status);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return run;
}

class WindowsProgramTest : public ::testing::Test {
protected:
    WindowsProgramTest() {
        // Division 96, delta times 0, 24, 48 and 96.
        dir.WriteFile(song, MidiFile(96, {WithEnd({0x00, 0x90, 0x3C, 0x64, 0x18, 0x3C, 0x00, 0x30,
                                                   0x3C, 0x40, 0x60, 0x80, 0x3C, 0x00})}));
    }
    testing::TempDirectory dir;
    const std::filesystem::path song = dir.path() / PathFromUtf8("日本語の曲.mid");
};

TEST_F(WindowsProgramTest, AJapaneseNameGivenOnTheCommandLineIsChecked) {
    const ProgramRun run = RunProgram({Utf8FromPath(song)});
    EXPECT_EQ(run.status, 0U);
    EXPECT_EQ(run.out, Utf8FromPath(song) + "  分解能－96  最適分解能－96÷24＝4" + kLineEnd);
}

TEST_F(WindowsProgramTest, AJapaneseNameFoundInItsFolderIsChecked) {
    const ProgramRun run = RunProgram({Utf8FromPath(dir.path())});
    EXPECT_EQ(run.status, 0U);
    EXPECT_EQ(run.out, Utf8FromPath(song) + "  分解能－96  最適分解能－96÷24＝4" + kLineEnd);
}

TEST_F(WindowsProgramTest, SlashQuestionMarkAsksForTheHelp) {
    const ProgramRun run = RunProgram({"/?"});
    EXPECT_EQ(run.status, 0U);
    EXPECT_EQ(run.out.rfind("usage: quorvel-check", 0), 0U) << run.out;
}

TEST_F(WindowsProgramTest, ABareDriveMeansItsCurrentFolder) {
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const std::string drive = Utf8FromPath(dir.path().root_name());
    const std::vector<cli::InputFile> files = cli::ExpandInputs({drive}, false);
    const bool found = files.size() == 1 && !files[0].unlisted &&
                       std::filesystem::equivalent(PathFromUtf8(files[0].path), song);
    std::filesystem::current_path(before);
    EXPECT_TRUE(found) << (files.empty() ? std::string() : files[0].path);
    // Named as the drive was given, not through the folder "." it means.
    ASSERT_EQ(files.size(), 1U);
    EXPECT_EQ(files[0].path, drive + Utf8FromPath(song.filename()));
}

// Runs inside Wine, which has no file shares to reach a UNC path through.
bool UnderWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// A path reaches the file it names, in any of the forms Windows gives it:
// not split into a folder and a name and joined again, which would turn a
// drive-relative C:x.mid into C:\x.mid.
TEST_F(WindowsProgramTest, APathIsUsedAsGivenInEachOfItsForms) {
    const std::string absolute = Utf8FromPath(song);
    const std::string drive = Utf8FromPath(song.root_name());
    struct Form {
        const char* name;
        std::string path;
    };
    std::vector<Form> forms{
        {"drive-relative", drive + Utf8FromPath(song.filename())},
        {"long-path prefix", "\\\\?\\" + absolute},
    };
    if (!UnderWine()) {
        forms.push_back({"UNC", "\\\\localhost\\" + drive.substr(0, 1) + "$\\" +
                                    Utf8FromPath(song.relative_path())});
    }
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    for (const Form& form : forms) {
        const ProgramRun run = RunProgram({form.path});
        EXPECT_EQ(run.status, 0U) << form.name;
        EXPECT_EQ(run.out, form.path + "  分解能－96  最適分解能－96÷24＝4" + kLineEnd)
            << form.name;
    }
    std::filesystem::current_path(before);
}

} // namespace
} // namespace quorvel
