#include "platform/Gbk.h"

#include <gtest/gtest.h>
#include <iconv.h>

namespace {

std::string utf8(const char8_t* s) { return std::string(reinterpret_cast<const char*>(s)); }

// An independent GBK encoding of a UTF-8 text, straight from iconv.
std::string iconv_gbk(const std::string& in)
{
    iconv_t cd = iconv_open("GBK", "UTF-8");
    std::string out(in.size() * 2 + 4, '\0');
    char* src = const_cast<char*>(in.data());
    std::size_t src_left = in.size();
    char* dst = out.data();
    std::size_t dst_left = out.size();
    iconv(cd, &src, &src_left, &dst, &dst_left);
    iconv_close(cd);
    out.resize(out.size() - dst_left);
    return out;
}

} // namespace

TEST(ExecutionCharset, NarrowLiteralsAreGbk)
{
    EXPECT_EQ(std::string("无法连接游戏服务器，请稍后再试。"), iconv_gbk(utf8(u8"无法连接游戏服务器，请稍后再试。")));
    EXPECT_EQ(std::string("中"), std::string("\xD6\xD0"));
}

TEST(Gbk, RoundTrips)
{
    const std::string cases[] = { "", "abc", "东倉表|x", "资源:%s未能正确的载入,请重新下载游戏!", "财神" };
    for (const auto& s : cases) {
        EXPECT_EQ(gbk::from_utf8(gbk::to_utf8(s)), s);
    }
    EXPECT_EQ(gbk::to_utf8("中"), utf8(u8"中"));
    EXPECT_EQ(gbk::from_utf8(utf8(u8"中")), "中");
}

TEST(Gbk, BadInputIsReplacedNotDropped)
{
    EXPECT_EQ(gbk::to_utf8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(gbk::to_utf8("a\xD6"), "a\xEF\xBF\xBD"); // lone lead byte at the end
    EXPECT_EQ(gbk::from_utf8("a\xF0\x9F\x98\x80" "b"), "a?b"); // an emoji has no GBK form
    EXPECT_EQ(gbk::to_code_points("a中"), (std::u32string { U'a', U'中' }));
}

TEST(Gbk, DelimiterSearchSkipsTrailBytes)
{
    // Trail bytes run from 0x40 to 0xFE, so a character can end in '|' (0x7C) or '\' (0x5C).
    const std::string pipe_trail = "\x81\x7C";  // a GBK pair whose trail byte is '|'
    const std::string slash_trail = "\x81\x5C"; // and one whose trail byte is '\'
    struct Case {
        std::string text;
        char delim;
        std::size_t from;
        std::size_t expected;
    } cases[] = {
        { "a|b", '|', 0, 1 },
        { pipe_trail + "|", '|', 0, 2 },
        { pipe_trail, '|', 0, std::string::npos },
        { slash_trail + "\\", '\\', 0, 2 },
        { "x" + slash_trail + "x\\", '\\', 2, 4 },
        { "a|b|c", '|', 2, 3 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(gbk::find_byte(c.text, c.delim, c.from), c.expected) << c.text;

    auto fields = gbk::split("a|" + pipe_trail + "|c", '|');
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[1], pipe_trail);
    EXPECT_EQ(gbk::split("", '|').size(), 1u);
    EXPECT_EQ(gbk::split("||", '|').size(), 3u);
}

TEST(Gbk, CutsNeverSplitACharacter)
{
    struct Case {
        std::string text;
        std::size_t max;
        std::string expected;
    } cases[] = {
        { "中文", 3, "中" }, { "中文", 4, "中文" }, { "a中", 2, "a" }, { "abc", 0, "" }, { "ab", 9, "ab" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(gbk::cut(c.text, c.max), c.expected);

    char buffer[4];
    EXPECT_EQ(gbk::copy_to(buffer, sizeof buffer, "a中文"), 3u);
    EXPECT_STREQ(buffer, "a中");
    EXPECT_EQ(gbk::to_lower("AB中Z"), "ab中z");
    EXPECT_EQ(gbk::to_lower("\x81" "A"), "\x81" "A"); // 'A' here is a trail byte
}
