// Checks that what the Windows build stands on works under Wine: the C++20 runtime (threads,
// filesystem with wide names), Boost's header-only parts, the cross-built Boost.Program_options,
// the Windows calls the platform layer will make, and the drive layout the test prefix is given.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <boost/date_time/gregorian/gregorian.hpp>
#include <boost/format.hpp>
#include <boost/program_options.hpp>
#include <boost/shared_ptr.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
namespace po = boost::program_options;

namespace {

std::optional<std::string> Env(const char* name)
{
    const char* value = std::getenv(name);
    if (!value)
        return std::nullopt;
    return std::string(value);
}

std::wstring TempPath()
{
    wchar_t buffer[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
    if (length == 0 || length > MAX_PATH)
        return {};
    return std::wstring(buffer, length);
}

bool HasDrive(DWORD mask, wchar_t letter) { return (mask >> (letter - L'A')) & 1u; }

// --- Boost.Program_options: compiled here by the cross compiler, so parse for real. ---

struct ParseCase {
    const char* name;
    std::vector<std::string> args;
    bool throws;
    std::vector<std::string> roots;
    bool json;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class ProgramOptions : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ProgramOptions, ParsesLikeTheHeadlessScanner)
{
    const ParseCase& c = GetParam();
    po::options_description options("Options");
    options.add_options()("root", po::value<std::vector<std::string>>(), "folder")("json", "JSON");
    std::vector<const char*> argv{"scan"};
    for (const std::string& a : c.args)
        argv.push_back(a.c_str());
    po::variables_map vm;
    auto parse = [&] {
        po::store(po::parse_command_line(static_cast<int>(argv.size()), argv.data(), options), vm);
        po::notify(vm);
    };
    if (c.throws) {
        EXPECT_THROW(parse(), po::error);
        return;
    }
    ASSERT_NO_THROW(parse());
    std::vector<std::string> roots;
    if (vm.count("root"))
        roots = vm["root"].as<std::vector<std::string>>();
    EXPECT_EQ(roots, c.roots);
    EXPECT_EQ(vm.count("json") == 1, c.json);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramOptions,
    ::testing::Values(
        ParseCase{"none", {}, false, {}, false},
        ParseCase{"two_roots_and_json", {"--root", "D:\\", "--root=C:\\data", "--json"}, false,
                  {"D:\\", "C:\\data"}, true},
        ParseCase{"unknown_option", {"--bogus"}, true, {}, false},
        ParseCase{"missing_value", {"--root"}, true, {}, false}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

// --- Boost header-only parts the engine uses. ---

TEST(BoostHeaders, FormatDateAndSmartPointer)
{
    EXPECT_EQ((boost::wformat(L"%1% files, %2$.2f MB") % 42 % 1.5).str(), L"42 files, 1.50 MB");
    const boost::gregorian::date d(2024, 2, 28);
    EXPECT_EQ(boost::gregorian::to_iso_extended_string(d + boost::gregorian::days(2)), "2024-03-01");
    boost::shared_ptr<int> p(new int(7));
    boost::shared_ptr<int> q = p;
    EXPECT_EQ(p.use_count(), 2);
}

// --- The C++ runtime: threads on winpthreads, filesystem with wide names. ---

TEST(Runtime, ThreadsRunInParallelAndHandOver)
{
    constexpr int kThreads = 4;
    std::mutex m;
    std::condition_variable cv;
    int arrived = 0;
    bool go = false;
    std::set<DWORD> ids;
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&] {
            std::unique_lock lock(m);
            ids.insert(GetCurrentThreadId());
            ++arrived;
            cv.notify_all();
            // All threads are alive at once: each waits until the main thread has seen them all.
            cv.wait(lock, [&] { return go; });
        });
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(60), [&] { return arrived == kThreads; }));
        go = true;
        cv.notify_all();
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(ids.size(), static_cast<size_t>(kThreads));
    EXPECT_EQ(ids.count(GetCurrentThreadId()), 0u);
}

TEST(Runtime, TempPathHoldsFilesWithWideNames)
{
    const std::wstring temp = TempPath();
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(temp.back(), L'\\');
    ASSERT_TRUE(fs::is_directory(fs::path(temp)));

    const fs::path dir = fs::path(temp) / (L"smoke-" + std::to_wstring(GetCurrentProcessId()));
    fs::remove_all(dir);
    ASSERT_TRUE(fs::create_directory(dir));
    // Non-ASCII and non-BMP characters: UTF-16 names with surrogate pairs.
    const std::wstring name = L"r\u00e9sum\u00e9 \u6587\u4ef6 \U0001F600.txt";
    {
        std::ofstream out(dir / name, std::ios::binary);
        out << "twelve bytes";
    }
    std::vector<std::wstring> found;
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        found.push_back(e.path().filename().wstring());
    EXPECT_THAT(found, ::testing::ElementsAre(name));
    EXPECT_EQ(fs::file_size(dir / name), 12u);
    // The same file through the Windows call the directory walk will use.
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileExW((dir / L"*.txt").c_str(), FindExInfoBasic, &data,
                                FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(std::wstring(data.cFileName), name);
    EXPECT_EQ(data.nFileSizeLow, 12u);
    FindClose(h);
    fs::remove_all(dir);
    EXPECT_FALSE(fs::exists(dir));
}

TEST(Runtime, LinkedStatically)
{
    // Nothing of the compiler's runtime may be needed beside the .exe.
    for (const wchar_t* dll : {L"libstdc++-6.dll", L"libgcc_s_seh-1.dll", L"libwinpthread-1.dll"})
        EXPECT_EQ(GetModuleHandleW(dll), nullptr) << "loaded " << std::filesystem::path(dll).string();
}

// --- Drives: every prefix has C:; the test prefix has D: on a fixture and no Z:. ---

TEST(Drives, SystemDriveIsFixed)
{
    const DWORD mask = GetLogicalDrives();
    ASSERT_NE(mask, 0u);
    EXPECT_TRUE(HasDrive(mask, L'C'));
    EXPECT_EQ(GetDriveTypeW(L"C:\\"), static_cast<UINT>(DRIVE_FIXED));
}

TEST(Drives, FixturePrefixHasOnlyItsOwnDrives)
{
    // scripts/windows-smoke maps D: to a fixture folder holding probe.txt with this text.
    const std::optional<std::string> probe = Env("QUORVEX_SMOKE_PROBE");
    if (!probe)
        GTEST_SKIP() << "QUORVEX_SMOKE_PROBE not set: not running in the smoke prefix";
    const DWORD mask = GetLogicalDrives();
    EXPECT_TRUE(HasDrive(mask, L'D'));
    EXPECT_FALSE(HasDrive(mask, L'Z')) << "the prefix still maps / as Z:";
    EXPECT_EQ(GetDriveTypeW(L"D:\\"), static_cast<UINT>(DRIVE_FIXED));
    EXPECT_EQ(GetDriveTypeW(L"Z:\\"), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
    std::ifstream in(fs::path(L"D:\\probe.txt"), std::ios::binary);
    ASSERT_TRUE(in) << "D:\\probe.txt cannot be opened";
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, *probe);
}

}  // namespace
