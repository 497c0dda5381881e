#include "platform/FileSystem.h"
#include "platform/Paths.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The UTF-8 bytes of a u8 literal, as the file system holds them.
std::string disk_name(const char8_t* text)
{
    return reinterpret_cast<const char*>(text);
}

// A fresh folder per test; `root` is its GBK path (ASCII), `disk` the same for test-side checks.
class FileSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_disk = fs::temp_directory_path() / ("quli-fs-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(m_disk);
        fs::create_directories(m_disk);
        m_root = m_disk.string() + "/";
    }
    void TearDown() override { fs::remove_all(m_disk); }

    // Makes a file under the folder by its raw file-system name, bypassing the layer.
    void make_raw(const std::string& native_name, const std::string& bytes = "x")
    {
        const std::string path = m_disk.string() + "/" + native_name;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0) << path;
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
    }

    fs::path m_disk;
    std::string m_root;
};

} // namespace

TEST(FileSystemNames, GbkPathsBecomeUtf8AndComeBack)
{
    // "程序 文件夹/大厅 目录/笑.bmp": Chinese characters and spaces.
    const std::string gbk = "程序 文件夹/大厅 目录/笑.bmp";
    EXPECT_EQ(platform::native_name(gbk), disk_name(u8"程序 文件夹/大厅 目录/笑.bmp"));
    EXPECT_EQ(platform::gbk_name(disk_name(u8"程序 文件夹/大厅 目录/笑.bmp")), gbk);
    // '\' is a separator; the 0x5C trail byte of 禱 (B6 5C) is not.
    EXPECT_EQ(platform::native_name("a\\禱\\b.wav"), disk_name(u8"a/禱/b.wav"));
    EXPECT_EQ(platform::native_name("<%d %s>"), "<%d %s>");
    EXPECT_EQ(platform::native_name(""), "");
}

TEST(FileSystemNames, WhatNoPathOfOursCanNameIsRefused)
{
    // GBK paths that are not GBK: a lone lead byte, 0x80, a trail below 0x40, a NUL inside.
    for (const std::string& bad : { std::string("a\x81"), std::string("a\x80.bmp"), std::string("\xB6\x30"),
                                    std::string("a\0b", 3) }) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(platform::native_name(bad), std::nullopt);
        errno = 0;
        EXPECT_EQ(platform::open_file(bad, "rb"), nullptr);
        EXPECT_EQ(errno, EINVAL);
        EXPECT_EQ(platform::read_file(bad, 100).outcome, platform::FileBytes::Outcome::failed);
        EXPECT_EQ(platform::entry_kind(bad), platform::EntryKind::missing);
        EXPECT_FALSE(platform::create_folders(bad));
        EXPECT_FALSE(platform::replace_file(bad, "x"));
    }
    // File-system names a GBK path cannot name again: not UTF-8, a character GBK lacks, a '\'.
    for (const std::string& bad :
         { std::string("\xFF\xFE.bmp"), disk_name(u8"\U0001F600.bmp"), std::string("a\\b") }) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(platform::gbk_name(bad), std::nullopt);
    }
}

TEST(FileSystemNames, FolderTexts)
{
    EXPECT_EQ(platform::join_path("a", "b"), "a/b");
    EXPECT_EQ(platform::join_path("a/", "b"), "a/b");
    EXPECT_EQ(platform::join_path("", "b"), "b");
    EXPECT_EQ(platform::join_path("禱", "b"), "禱/b"); // the trail byte 0x5C is no separator
    EXPECT_EQ(platform::parent_folder("/x/程序 文件夹/quli"), "/x/程序 文件夹/");
    EXPECT_EQ(platform::parent_folder("res\\sound\\1.wav"), "res\\sound\\");
    EXPECT_EQ(platform::parent_folder("禱"), "");
    EXPECT_EQ(platform::with_trailing_slash("/a"), "/a/");
    EXPECT_EQ(platform::with_trailing_slash("/a/"), "/a/");
    EXPECT_EQ(platform::with_trailing_slash("禱"), "禱/");
    EXPECT_EQ(platform::with_trailing_slash(""), "");
}

TEST_F(FileSystemTest, ChineseFolderWithSpacesRoundTrips)
{
    const std::string folder = m_root + "程序 文件夹/大厅 目录/";
    ASSERT_TRUE(platform::create_folders(folder));
    EXPECT_TRUE(platform::is_folder(folder));
    // On disk the names are UTF-8.
    EXPECT_TRUE(fs::is_directory(m_disk / disk_name(u8"程序 文件夹") / disk_name(u8"大厅 目录")));

    const std::string file = folder + "笑 1.bmp";
    ASSERT_TRUE(platform::replace_file(file, "picture"));
    EXPECT_TRUE(platform::is_file(file));
    EXPECT_EQ(platform::entry_status(file)->size, 7u);
    const platform::FileBytes read = platform::read_file(file, 100);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.bytes, "picture");

    const std::vector<platform::FolderEntry> listed = platform::list_folder(folder);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].name, "笑 1.bmp");
    EXPECT_EQ(listed[0].kind, platform::EntryKind::file);

    {
        platform::FileHandle log = platform::open_file(folder + "Game.log", "ab");
        ASSERT_NE(log, nullptr);
        std::fputs("line\n", log.get());
    }
    EXPECT_EQ(platform::read_file(folder + "Game.log", 100).bytes, "line\n");
    ASSERT_TRUE(platform::rename_entry(folder + "Game.log", folder + "旧 Game.log"));
    EXPECT_FALSE(platform::name_taken(folder + "Game.log"));
    EXPECT_TRUE(platform::remove_entry(folder + "旧 Game.log"));
    EXPECT_TRUE(platform::remove_entry(folder + "旧 Game.log")); // gone is gone
    EXPECT_EQ(platform::list_folder(folder).size(), 1u);
}

TEST_F(FileSystemTest, AWalkLeavesOutNamesNoPathCanOpenAndGoesOn)
{
    make_raw("\xFF\xFE.bmp");                // not UTF-8
    make_raw(disk_name(u8"\U0001F600.bmp")); // a character GBK lacks
    make_raw("back\\slash.bmp");             // would read back as a folder and a file
    make_raw(disk_name(u8"表情.bmp"));
    make_raw("b.bmp");
    fs::create_directory(m_disk / "sub");
    fs::create_directory_symlink(m_disk / "sub", m_disk / "link");
    fs::create_symlink(m_disk / "nowhere", m_disk / "dangling");

    const std::vector<platform::FolderEntry> listed = platform::list_folder(m_root);
    std::vector<std::string> names;
    for (const auto& entry : listed)
        names.push_back(entry.name);
    // Byte order of the GBK names: ASCII first, then 表 (B1 ED).
    EXPECT_EQ(names, (std::vector<std::string> { "b.bmp", "dangling", "link", "sub", "表情.bmp" }));
    EXPECT_EQ(listed[1].kind, platform::EntryKind::other);  // a link to nothing
    EXPECT_EQ(listed[2].kind, platform::EntryKind::folder); // links are followed
    EXPECT_EQ(listed[3].kind, platform::EntryKind::folder);
    EXPECT_TRUE(platform::name_taken(m_root + "dangling"));
    EXPECT_EQ(platform::entry_kind(m_root + "dangling"), platform::EntryKind::missing);

    EXPECT_TRUE(platform::list_folder(m_root + "no such folder").empty());
    EXPECT_TRUE(platform::list_folder(m_root + "b.bmp").empty());
}

TEST_F(FileSystemTest, ReadingTellsMissingFromUnreadable)
{
    make_raw("small", "12345");
    using Outcome = platform::FileBytes::Outcome;
    EXPECT_EQ(platform::read_file(m_root + "small", 5).outcome, Outcome::read);
    EXPECT_EQ(platform::read_file(m_root + "small", 4).outcome, Outcome::failed); // over the limit
    EXPECT_TRUE(platform::read_file(m_root + "small", 4).bytes.empty());
    EXPECT_EQ(platform::read_file(m_root + "none", 5).outcome, Outcome::missing);
    EXPECT_EQ(platform::read_file(m_root + "small/below", 5).outcome, Outcome::missing);
    EXPECT_EQ(platform::read_file(m_root, 5).outcome, Outcome::failed); // a folder
}

TEST_F(FileSystemTest, ReplacingKeepsTheModeAndLeavesNoTemporaryFile)
{
    const std::string file = m_root + "设置 Quli.ini";
    ASSERT_TRUE(platform::replace_file(file, "a", 0600));
    EXPECT_EQ(platform::entry_status(file)->mode, 0600u);
    ::chmod((m_disk / disk_name(u8"设置 Quli.ini")).c_str(), 0640);
    ASSERT_TRUE(platform::replace_file(file, "b"));
    EXPECT_EQ(platform::entry_status(file)->mode, 0640u);
    EXPECT_EQ(platform::read_file(file, 10).bytes, "b");
    EXPECT_EQ(platform::list_folder(m_root).size(), 1u);
    EXPECT_FALSE(platform::replace_file(m_root + "no folder/x.ini", "c"));
}

TEST_F(FileSystemTest, CaseBlindLookupWalksChineseFolders)
{
    fs::create_directories(m_disk / disk_name(u8"程序 文件夹") / "Sound" / "1-Female-High");
    make_raw(disk_name(u8"程序 文件夹/Sound/1-Female-High/4.WAV"));
    const std::string program = m_root + "程序 文件夹/";
    EXPECT_EQ(platform::find_ignoring_case(program + "sound\\1-female-high\\4.wav"),
              program + "Sound/1-Female-High/4.WAV");
    EXPECT_EQ(platform::find_below(program, "SOUND/1-female-high/4.wav"),
              program + "Sound/1-Female-High/4.WAV");
    EXPECT_EQ(platform::find_ignoring_case(program + "sound/2-male/4.wav"), std::nullopt);
    EXPECT_EQ(platform::find_ignoring_case(program + "Sound"), program + "Sound"); // exists as it stands
}
