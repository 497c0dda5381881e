/*
 * Checks the Nkb_ helpers by their return codes and by the values they leave behind. The tests
 * share no fixture and can run in any order. Where a helper answers through an out parameter, the
 * test often fills it with a marker first, so that writing, appending and leaving alone can be
 * told apart.
 */
#include "net/NkbUtil.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <filesystem>
#include <sys/socket.h>
#include <unistd.h>

using namespace net;

TEST(NkbUtil, SplitPathParts)
{
    // The flags are bits that add up: 4 picks the name without its extension and 8 the extension
    // with its dot, so 12 gives "quli.exe". Only the last dot splits, hence ".gz" for data.tar.gz.
    // The folder part keeps its final separator, of either kind, and is empty for a bare name.
    struct Case
    {
        const char* path;
        int flags;
        const char* expected;
    } cases[] = {
        { "C:\\games\\quli\\quli.exe", 3, "C:\\games\\quli\\" },
        { "C:\\games\\quli\\quli.exe", 12, "quli.exe" },
        { "C:\\games\\quli\\quli.exe", 4, "quli" },
        { "/opt/quli/bin/quli", 3, "/opt/quli/bin/" },
        { "/opt/quli/data.tar.gz", 8, ".gz" },
        { "name", 2, "" },
        { "name", 4, "name" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Nkb_SplitPath(c.path, c.flags), c.expected) << c.path << " " << c.flags;
}

TEST(NkbUtil, ExeDirAndPathExists)
{
    std::string dir;
    ASSERT_EQ(Nkb_GetExeDir(dir), 1);
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    // The second argument picks the kind asked for, 1 a folder and 0 a file; a path of the other
    // kind counts as absent.
    EXPECT_EQ(Nkb_PathExists(dir, 1), 1);
    EXPECT_EQ(Nkb_PathExists(dir, 0), 0);
    std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    EXPECT_EQ(Nkb_PathExists(exe, 0), 1);
    EXPECT_EQ(Nkb_PathExists(exe, 1), 0);
    EXPECT_EQ(Nkb_PathExists(dir + "no-such-file", 0), 0);
}

TEST(NkbUtil, CopyStringAlwaysTerminates)
{
    char out[8];
    std::memset(out, 'x', sizeof out);
    Nkb_CopyString(out, "abc", 8);
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(out[7], 0);
    std::memset(out, 'x', sizeof out);
    // The size counts the terminator, so eleven characters are cut to seven. A size of -1 sets no
    // limit, and the buffer must then hold the whole text.
    Nkb_CopyString(out, "abcdefghijk", 8);
    EXPECT_STREQ(out, "abcdefg");
    Nkb_CopyString(out, "whole", -1);
    EXPECT_STREQ(out, "whole");
    Nkb_CopyString(nullptr, "a", 3);
    Nkb_CopyString(out, nullptr, 3);
    EXPECT_STREQ(out, "whole");
}

TEST(NkbUtil, HexAndRandomIds)
{
    std::string text = "x";
    const std::uint8_t bytes[] = { 0x00, 0xab, 0x0f };
    Nkb_BytesToHex(bytes, 3, text);
    EXPECT_EQ(text, "x00ab0f");

    // An id is made only into an empty string; one that holds text is kept and the call returns 0.
    std::string kept = "keep";
    EXPECT_EQ(Nkb_MakeRandomId(kept), 0);
    EXPECT_EQ(kept, "keep");
    std::string a, b;
    ASSERT_EQ(Nkb_MakeRandomId(a), 1);
    ASSERT_EQ(Nkb_MakeRandomId(b), 1);
    EXPECT_EQ(a.size(), 30u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(a, b);
}

TEST(NkbUtil, AddressesKeysAndIds)
{
    sockaddr_in address {};
    ASSERT_EQ(Nkb_ResolveAddress("", 21296, address), 1);
    EXPECT_EQ(address.sin_addr.s_addr, htonl(INADDR_ANY));
    EXPECT_EQ(ntohs(address.sin_port), 21296);
    ASSERT_EQ(Nkb_ResolveAddress("127.0.0.1", 80, address), 1);
    EXPECT_EQ(address.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    ASSERT_EQ(Nkb_ResolveAddress("localhost", 80, address), 1);
    EXPECT_EQ(Nkb_ResolveAddress("no-such-host.invalid", 80, address), 0);

    EXPECT_EQ(Nkb_MakeHostPortKey("", 0), ":0");
    EXPECT_EQ(Nkb_MakeHostPortKey("game.example", 21296), "game.example:21296");
    // The host part of the key is cut at 31 characters; the port is still added in full.
    EXPECT_EQ(Nkb_MakeHostPortKey(std::string(40, 'h'), 1), std::string(31, 'h') + ":1");

    // The counter belongs to the process and other tests may have moved it, so only the step of
    // one is checked, not a fixed number.
    std::int32_t first = Nkb_NextConnectionId();
    EXPECT_GT(first, 0);
    EXPECT_EQ(Nkb_NextConnectionId(), first + 1);
}

TEST(NkbUtil, ConnectTimeOfAnUnconnectedSocket)
{
    EXPECT_EQ(Nkb_GetConnectTime(-1), -1);
    EXPECT_EQ(Nkb_GetConnectTime(0), -1);
    int s = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    EXPECT_EQ(Nkb_GetConnectTime(s), -1);
    EXPECT_EQ(Nkb_IsSocketConnected(s), 0);
    close(s);

    // A socket pair is connected from the start, so no listener is needed.
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_EQ(Nkb_IsSocketConnected(pair[0]), 1);
    close(pair[0]);
    close(pair[1]);
}

TEST(NkbUtil, SmallArithmetic)
{
    EXPECT_EQ(Nkb_PowerOfTwo(0), 1u);
    EXPECT_EQ(Nkb_PowerOfTwo(-3), 1u);
    EXPECT_EQ(Nkb_PowerOfTwo(10), 1024u);
    std::uint32_t words[3] = { 1, 2, 3 };
    EXPECT_EQ(Nkb_ZeroDwords(words, 2), 0);
    EXPECT_EQ(words[0] + words[1], 0u);
    EXPECT_EQ(words[2], 3u);
    // Starts at 99 so that the zero below proves the call wrote it.
    std::uint32_t flags = 99;
    EXPECT_EQ(Nkb_GetOSVersion(flags), 1);
    EXPECT_EQ(flags, 0u);
}
