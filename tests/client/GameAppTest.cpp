/*
 * Drives the game client's application object through its start-up, hand-over line, table
 * snapshot, lobby messages and shutdown without a server, a visible lobby or a user. A subclass of
 * the application swaps the connection, status thread, skins, message boxes, waits and program
 * launches for recorders, and each test sets their results first and then reads what was recorded.
 * Lobby traffic goes through a real local endpoint whose handle is written into the hand-over
 * line. Keys, ini files and logs live in a folder made per test. Most table tests hand over the
 * line first and then store a snapshot, because a snapshot is checked against the user, chair and
 * onlooker flag that the line named.
 */
#include "TestApp.h"
#include "UrlCatcher.h"
#include "client/CGameApp.h"
#include "client/CGameConnect.h"
#include "client/CGameMsgDlg.h"
#include "client/LobbyDataReceiver.h"
#include "client/core/LobbyData.h"
#include "net/NkbLog.h"
#include "platform/DailyLog.h"
#include "platform/IniFile.h"
#include "platform/LobbyLink.h"
#include "tests/client/TableFixture.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QUrl>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

using namespace client;
using platform::LobbyRecord;

namespace {

// Must stay equal to the Lobby= entry that SetUp writes as hex into keys.ini; the start-up test
// compares it with LobbyKey() after a successful InitInstance.
const platform::CipherKey kLobbyKey { 0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87,
                                      0x98, 0xA9, 0xBA, 0xCB, 0xDC, 0xED, 0xFE, 0x0F };

// The process id keeps parallel runs apart, and the test name keeps tests of one run apart. It can
// only be called while a test is running, since current_test_info() is null otherwise.
std::filesystem::path unique_dir(const char* what)
{
    auto dir = std::filesystem::temp_directory_path() /
               ("quli-app-" + std::to_string(::getpid()) + "-" + what + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A process id can come round again, so leftovers of an earlier run are removed before the
    // folder is made; a stale ini or log file would change what the tests read.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// Stands in for the server connection. The result fields are the script: a test sets them before
// InitInstance, and the overrides return them without opening a socket.
struct FakeConnect : CGameConnect
{
    FakeConnect() : CGameConnect(nullptr, 0, 0, 0) {}
    int connect_result { 1 };
    int version_result { 1 };
    int proxy_failed { 0 };
    // User and chair of each leave message, in sending order.
    std::vector<std::pair<int, int>> leaves;
    std::string proxy_ini;
    int disconnects { 0 };
    int ReadProxySettings(const std::string& path) override
    {
        proxy_ini = path;
        return 1;
    }
    int InitCipher() override { return 1; }
    void SetNotifyThread(std::uint32_t) override {}
    int Connect(const std::string&, const std::string&, int, int& failed) override
    {
        // Written on success as well as on failure, so proxy_failed has a meaning only when
        // connect_result is 0: 1 then blames the proxy, 0 the game server.
        failed = proxy_failed;
        return connect_result;
    }
    int CheckVersion(std::string& text, int& major, int& minor) override
    {
        // The text and the required version 3.1 are filled in only on refusal; on success the
        // caller's variables stay untouched.
        if (!version_result) {
            text = "version";
            major = 3;
            minor = 1;
        }
        return version_result;
    }
    std::string GetProxyHost() const override { return "proxy.example"; }
    int SendLeaveGame(int user, int chair) override
    {
        leaves.emplace_back(user, chair);
        return 1;
    }
    // Counts calls instead of closing anything, so tests can check how often the application
    // disconnects and not merely that it does.
    int Disconnect() override { return ++disconnects; }
};

struct FakeStatus : IStatusThread
{
    // Message, text, whether a text was passed, and lparam. The flag is needed because a null text
    // is stored as an empty string and would otherwise look the same as a real empty one.
    std::vector<std::tuple<std::uint32_t, std::string, bool, std::int32_t>> posts;
    std::uint32_t thread_id() const override { return 77; }
    bool post(std::uint32_t message, std::unique_ptr<std::string> text, std::int32_t lparam) override
    {
        posts.emplace_back(message, text ? *text : std::string(), text != nullptr, lparam);
        return true;
    }
    void stop() override {}
};

// Records loading and unloading in one list, so their order shows; the remaining methods return
// fixed neutral values, and ReadColor hands back the caller's fallback.
struct Skins : ISkinManager
{
    // Borrowed from TestApp, which declares the list before this object and therefore destroys it
    // afterwards.
    std::vector<std::string>* calls;
    explicit Skins(std::vector<std::string>* c) : calls(c) {}
    int LoadSkin() override
    {
        calls->push_back("load");
        return 1;
    }
    void UnloadSkin() override { calls->push_back("unload"); }
    void EnumSkins() override {}
    void SetSkinPath(const std::string&) override {}
    int HasSkin() const override { return 0; }
    int IsCurrentSkin(const std::string&) const override { return 0; }
    int FindCurrentSkinIndex() const override { return -1; }
    int ShowSkinMenu(int, int, QWidget*) override { return 0; }
    std::string GetSkinPath() const override { return {}; }
    std::string GetSkinDir() const override { return {}; }
    std::string GetJpgResourcePath(const std::string&) const override { return {}; }
    std::string GetBitmapResourcePath(const std::string&) const override { return {}; }
    std::string GetSkinName(const std::string&) const override { return {}; }
    QIcon GetSkinIconPath(const std::string&) const override { return {}; }
    std::uint32_t ReadColor(const std::string&, const std::string&, std::uint32_t fallback) const override
    {
        return fallback;
    }
    int GetDlgBarBKLeftWidth() const override { return 0; }
    int GetAdvertLeft() const override { return 3; }
    int GetAdvertTop() const override { return 3; }
    int GetButtonWidth() const override { return 0; }
    int GetButtonHeight() const override { return 0; }
    int GetSplitterVerWidth() const override { return 8; }
    int GetSplitterHorHeight() const override { return 6; }
    void GetFrameColors(SkinFrameColors&) const override {}
    void set_pending_skin_path(const std::string&) override {}
    std::string pending_skin_path() const override { return {}; }
    std::string skin_path_at(int) const override { return {}; }
};

// The application under test with its outside effects replaced. Test code changes the public
// fields between calls, and the overrides read them at the moment of the call, so one instance can
// go through several failing starts and then a good one.
class TestApp : public CGameApp
{
public:
    TestApp() : CGameApp("Quli", 21296, 2, 0) {}
    std::vector<std::string> boxes;
    // What each message box returns. No is the default, so a test that forgets to choose an answer
    // does not start a lobby program.
    BoxAnswer answer { BoxAnswer::No };
    std::vector<std::pair<std::string, std::vector<std::string>>> launches;
    std::vector<int> waits;
    bool status_thread { true };
    // Borrowed pointer to the thread last created; the application owns the object. Use it only
    // while the application still holds that thread, not after ExitInstance.
    FakeStatus* status { nullptr };
    FakeConnect connection;
    bool with_connection { true };
    std::vector<std::string> skin_calls;
    Skins skins { &skin_calls };
    std::filesystem::path program, data;

    using CGameApp::SetStandalone;
    BoxAnswer ShowPlainMessageBox(const std::string& text, BoxKind) override
    {
        boxes.push_back(text);
        return answer;
    }
    // Notes the requested pause and returns at once, so the waits of 2000 and 3000 ms after failed
    // starts cost the tests no time.
    void WaitBlocking(int ms) override { waits.push_back(ms); }
    std::unique_ptr<IStatusThread> CreateCommThread() override
    {
        // A null thread is how a test makes thread creation fail; status then keeps its former
        // value.
        if (!status_thread)
            return nullptr;
        auto thread = std::make_unique<FakeStatus>();
        status = thread.get();
        return thread;
    }
    bool launch_result { true };
    bool LaunchProgram(const std::string& path, const std::vector<std::string>& args) override
    {
        launches.emplace_back(path, args);
        return launch_result;
    }
    std::string OwnExecutablePath() const override { return "/opt/quli/quli"; }
    // With with_connection off, the application sees no connection object at all, which differs
    // from a connection whose Connect fails.
    CGameConnect* GetConnect() override { return with_connection ? &connection : nullptr; }
    ISkinManager* GetSkinManager() override { return &skins; }
    std::string ProgramFolder() const override { return std::filesystem::path(program).string(); }
    std::string DataFolder() const override { return std::filesystem::path(data).string(); }
};

// Builds one 320-byte player record with little-endian numbers. The portrait number is user % 7,
// so user 12 gets 5 and user 11 gets 4, which is why the portrait test saves its picture as
// 4_0.bmp. Only user 12 has bit 12 set in the word at offset 4.
std::vector<std::uint8_t> record_bytes(int user, int chair, int look_on, const char* name,
                                       const char* nick = "")
{
    std::vector<std::uint8_t> b(320);
    client_test::put_le32(b, 0, user);
    client_test::put_le32(b, 144, chair);
    client_test::put_le32(b, 148, look_on);
    client_test::put_le32(b, 72, user % 7);
    client_test::put_le32(b, 160, 1);
    client_test::put_le32(b, 4, user == 12 ? (1 << 12) : 0);
    // Copied without a terminator: the zero-filled buffer supplies it. A name must therefore stay
    // below 32 bytes, or it would run on into the nickname at offset 52.
    std::copy(name, name + std::strlen(name), b.begin() + 20);
    std::copy(nick, nick + std::strlen(nick), b.begin() + 52);
    return b;
}

// Chairs 0..3 with users 10..13 (chair 2 empty), onlooker 20 at chair 1.
std::vector<std::uint8_t> snapshot_bytes(int own_chair_of_11 = 1, int chair2_field = 2)
{
    // Sized for four seats and one onlooker; the same two counts are written at offsets 452 and
    // 456 and must change together with it.
    std::vector<std::uint8_t> b(TableSnapshot::payload_size(4, 1));
    client_test::put_le32(b, 16, 1 << 14);
    std::strcpy(reinterpret_cast<char*>(&b[84]), "ads.example");
    std::strcpy(reinterpret_cast<char*>(&b[20]), "east");
    client_test::put_le32(b, 452, 4);
    client_test::put_le32(b, 456, 1);
    // Records follow a 620-byte head, seats first and onlookers behind them. Index 4 begins at 620
    // + 4 * 320 = 1900 and ends at 2220, so the payload must be at least that long.
    auto place = [&](int index, const std::vector<std::uint8_t>& r) {
        std::copy(r.begin(), r.end(), b.begin() + 620 + 320 * index);
    };
    // Users 10, 11 and 12 sit at chairs 0, 1 and 3. User 11 is the own player in the hand-over
    // lines, so own_chair_of_11 lets a test contradict the chair given there.
    place(0, record_bytes(10, 0, 0, "ten"));
    place(1, record_bytes(11, own_chair_of_11, 0, "eleven", "el"));
    // An empty seat has user 0 but still names its own chair; passing another chair2_field gives a
    // record whose chair does not match its place.
    auto empty = std::vector<std::uint8_t>(320);
    client_test::put_le32(empty, 144, chair2_field);
    place(2, empty);
    place(3, record_bytes(12, 3, 0, "twelve"));
    place(4, record_bytes(20, 1, 1, "looker"));
    return b;
}

// Gives each test a fresh application, a private folder and environment variables that point into
// it, so no settings or keys of the machine are read from those places.
class GameApp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        client_test::app();
        m_dir = unique_dir("app");
        ::setenv("XDG_RUNTIME_DIR", m_dir.c_str(), 1);
        ::setenv("QULI_SYSTEM_DIR", (m_dir / "system").c_str(), 1);
        auto keys = m_dir / "keys.ini";
        std::ofstream(keys) << "[KEYS]\r\nGame=000102030405060708090a0b0c0d0e0f\r\n"
                            << "Lobby=102132435465768798a9bacbdcedfe0f\r\n";
        ::chmod(keys.c_str(), 0600);
        ::setenv("QULI_KEYS", keys.c_str(), 1);
        // Constructed after the environment is set, so the variables are in place whenever the
        // application first looks at them.
        m_app = std::make_unique<TestApp>();
        m_app->program = m_dir / "program";
        m_app->data = m_dir / "data";
        std::filesystem::create_directories(m_app->program);
        std::filesystem::create_directories(m_app->data);
    }
    void TearDown() override
    {
        // The application goes first, while its folder and environment still exist; removing the
        // folder earlier would pull files from under it.
        m_app.reset();
        ::unsetenv("QULI_KEYS");
        ::unsetenv("QULI_SYSTEM_DIR");
        ::unsetenv("XDG_RUNTIME_DIR");
        std::filesystem::remove_all(m_dir);
    }

    // A lobby endpoint that records what arrives.
    struct Lobby
    {
        std::mutex mutex;
        std::condition_variable arrived;
        std::vector<LobbyRecord> records;
        // Declared last so that it is destroyed first: its callback uses the mutex, the condition
        // and the list, which must outlive it.
        std::unique_ptr<platform::LobbyEndpoint> endpoint;
        Lobby()
        {
            endpoint = platform::LobbyEndpoint::open(0, [this](const LobbyRecord& r) {
                // The lock guards the list because records can arrive while the test thread is
                // reading or waiting in wait().
                std::lock_guard lock(mutex);
                records.push_back(r);
                arrived.notify_all();
                return 1u;
            });
        }
        // Returns a copy of everything received so far. After five seconds it returns even if
        // fewer than count records came, so callers must check the size before they index.
        std::vector<LobbyRecord> wait(std::size_t count)
        {
            std::unique_lock lock(mutex);
            arrived.wait_for(lock, std::chrono::seconds(5), [&] { return records.size() >= count; });
            return records;
        }
    };

    // Takes the line as the lobby would pass it and requires that it parses. A failing ASSERT
    // leaves only this helper; the calling test is marked failed but runs on.
    void hand_over(const std::string& line)
    {
        m_app->SetCommandLine(line);
        ASSERT_TRUE(m_app->ParseCommandLine());
    }

    std::filesystem::path m_dir;
    std::unique_ptr<TestApp> m_app;
};

} // namespace

TEST_F(GameApp, TooFewFieldsAskToStartTheLobby)
{
    std::filesystem::create_directories(m_dir / "system");
    platform::write_profile_string(m_dir / "system" / "Kelf.ini", "SYSTEM", "ExePath", "/opt/lobby/lobby");
    // Three fields are too few for a hand-over. With the default answer No nothing is launched;
    // with Yes the ExePath program is launched without arguments, yet parsing still fails because
    // this process has no table to join.
    m_app->SetCommandLine("1|h|2");
    EXPECT_FALSE(m_app->ParseCommandLine());
    ASSERT_EQ(m_app->boxes.size(), 1u);
    EXPECT_EQ(m_app->boxes[0], "该程序必须从游戏大厅中启动,是否启动游戏大厅？");
    EXPECT_TRUE(m_app->launches.empty());
    m_app->answer = BoxAnswer::Yes;
    EXPECT_FALSE(m_app->ParseCommandLine());
    ASSERT_EQ(m_app->launches.size(), 1u);
    EXPECT_EQ(m_app->launches[0].first, "/opt/lobby/lobby");
    EXPECT_TRUE(m_app->launches[0].second.empty());
    // Standalone mode accepts the very same short line.
    m_app->SetStandalone(1);
    EXPECT_TRUE(m_app->ParseCommandLine());
}

// The text of the daily logs in a folder.
std::string daily_log_text(const std::filesystem::path& folder)
{
    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".log") {
            std::ifstream in(entry.path());
            text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    return text;
}

// What the process writes to its standard error while `run` runs.
std::string standard_error_of(const std::function<void()>& run)
{
    // Pushes out text buffered earlier, so that it reaches the real standard error and not the
    // captured text.
    std::fflush(stderr);
    FILE* file = std::tmpfile();
    const int saved = ::dup(2);
    ::dup2(::fileno(file), 2);
    run();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    // The duplicated descriptor shares its file position with the stream, so after writing it
    // stands at the end and must go back to the start before reading.
    std::rewind(file);
    std::string text;
    // Kept as int so that the byte 0xFF is not mistaken for EOF.
    for (int c; (c = std::fgetc(file)) != EOF;)
        text += static_cast<char>(c);
    std::fclose(file);
    return text;
}

TEST_F(GameApp, AStartWithoutAHandOverSaysWhoStartsTheProgramAndAYesWithoutALobbySaysWhatIsMissing)
{
    const std::string kelf = (m_dir / "system" / "Kelf.ini").string();
    m_app->answer = BoxAnswer::Yes;
    m_app->SetCommandLine("");
    std::string said = standard_error_of([&] { EXPECT_FALSE(m_app->ParseCommandLine()); });
    EXPECT_NE(said.find("no hand-over line: the game lobby starts this program"), std::string::npos) << said;
    EXPECT_NE(said.find("run scripts/play"), std::string::npos) << said;
    // No Kelf.ini: 是 starts nothing and says which file and key should name the lobby.
    EXPECT_NE(said.find("no lobby program configured: ExePath of [SYSTEM] in " + kelf + " names none"),
              std::string::npos)
        << said;
    // The start question comes first, then the explanation. The second attempt below adds another
    // such pair, which is why its explanation is boxes[3].
    ASSERT_EQ(m_app->boxes.size(), 2u);
    EXPECT_EQ(m_app->boxes[1],
              "没有配置游戏大厅：" + kelf + " 的 [SYSTEM] 节中没有 ExePath（大厅程序的路径）。");
    EXPECT_TRUE(m_app->launches.empty());

    // A lobby program that does not start is named with the key that names it.
    std::filesystem::create_directories(m_dir / "system");
    platform::write_profile_string(kelf, "SYSTEM", "ExePath", "/opt/lobby/lobby");
    m_app->launch_result = false;
    said = standard_error_of([&] { EXPECT_FALSE(m_app->ParseCommandLine()); });
    EXPECT_NE(
        said.find("the lobby program /opt/lobby/lobby (ExePath of [SYSTEM] in " + kelf + ") did not start"),
        std::string::npos)
        << said;
    ASSERT_EQ(m_app->boxes.size(), 4u);
    EXPECT_EQ(m_app->boxes[3], "无法启动游戏大厅：/opt/lobby/lobby（" + kelf + " 的 [SYSTEM] 节 ExePath）。");
}

TEST_F(GameApp, ConstructionDefaultsAndLowResolutionRule)
{
    EXPECT_EQ(m_app->GetTableNO(), -1);
    EXPECT_EQ(m_app->GetChairNO(), -1);
    EXPECT_EQ(m_app->GetSeatCount(), 0);
    EXPECT_EQ(GetGameApp(), m_app.get());
    // The limit is inclusive: a width of 800 still counts as low resolution, 801 does not.
    EXPECT_EQ(CGameApp::LowResolutionFor(800), 1);
    EXPECT_EQ(CGameApp::LowResolutionFor(801), 0);
}

TEST_F(GameApp, SnapshotIsStoredAndLookedUp)
{
    // The whole line is wrapped in quotes, as Relaunch also passes it, and must parse like a bare
    // one. User 11 at chair 1, not looking on, agrees with the default snapshot.
    hand_over("\"5|10.0.0.1|2|3|4|11|6|1|0|0|T|0\"");
    ASSERT_TRUE(m_app->StoreTableInfo(snapshot_bytes()));
    EXPECT_EQ(m_app->GetSeatCount(), 4);
    EXPECT_EQ(m_app->GetSeatUserID(3), 12);
    EXPECT_EQ(m_app->GetSeatUserID(8), 0); // outside the seat table
    EXPECT_EQ(m_app->GetSeatUserID(-1), 0);
    EXPECT_EQ(m_app->GetSeatDisplayName(1), "eleven[el]");
    EXPECT_EQ(m_app->GetSeatDisplayName(0), "ten");
    EXPECT_EQ(m_app->GetPlayerDisplayName(20), "looker");
    // An unknown user gives neutral values instead of an error: an empty name, chair -1 and
    // portrait 0.
    EXPECT_EQ(m_app->GetPlayerName(99), "");
    EXPECT_EQ(m_app->GetPlayerChair(99), -1);
    EXPECT_EQ(m_app->GetPlayerPortrait(99), 0);
    EXPECT_EQ(m_app->GetPlayerPortrait(12), 5);
    EXPECT_EQ(m_app->GetPlayerChair(20), 1);
    EXPECT_EQ(m_app->IsLookOnUser(20), 1);
    EXPECT_EQ(m_app->IsLookOnUser(12), 0);
    EXPECT_EQ(m_app->IsPlayerFlagBit12(12), 1);
    EXPECT_EQ(m_app->IsPlayerFlagBit12(10), 0);
    EXPECT_EQ(m_app->GetPlayerColourFlag1(10), 1);
    EXPECT_EQ(m_app->IsExitBlocked(), 1);
    EXPECT_EQ(m_app->GetPositionName1(), "east");
    // The host comes from the snapshot and the 5 from the first field of the hand-over line.
    EXPECT_EQ(m_app->GetAdvertURL(), "http://ads.example/advert/window/5/qd.htm");
    // An override made only of blanks counts as absent, so the built address stays; a real one is
    // used with its surrounding blanks trimmed.
    platform::write_profile_string(m_app->GetIniPath(), "ADVERT", "WWW3", "   ");
    EXPECT_EQ(m_app->GetAdvertURL(), "http://ads.example/advert/window/5/qd.htm");
    platform::write_profile_string(m_app->GetIniPath(), "ADVERT", "WWW3", " http://a.example/x ");
    EXPECT_EQ(m_app->GetAdvertURL(), "http://a.example/x");
}

TEST_F(GameApp, SnapshotsWithWrongChairsOrOwnRecordAreRefused)
{
    hand_over("5|h|2|3|4|11|6|1|0");
    EXPECT_FALSE(m_app->StoreTableInfo(snapshot_bytes(1, 3))); // seat 2 names chair 3
    EXPECT_FALSE(m_app->StoreTableInfo(snapshot_bytes(2, 2))); // own chair differs
    // Shorter than the 620-byte head, so there is not even a first record to read.
    EXPECT_FALSE(m_app->StoreTableInfo(std::vector<std::uint8_t>(100)));
    hand_over("5|h|2|3|4|11|6|1|1"); // says onlooker, the record says seated
    EXPECT_FALSE(m_app->StoreTableInfo(snapshot_bytes()));
    // The matching line is handed over again to show that the refusals above leave nothing behind
    // that blocks a good snapshot.
    hand_over("5|h|2|3|4|11|6|1|0");
    EXPECT_TRUE(m_app->StoreTableInfo(snapshot_bytes()));
}

TEST_F(GameApp, OnlookersFillFreeSlotsUntilAllAreTaken)
{
    hand_over("5|h|2|3|4|11|6|1|0");
    ASSERT_TRUE(m_app->StoreTableInfo(snapshot_bytes()));
    PlayerInfo looker;
    // The snapshot already brought onlooker 20, so 63 more make 64 and fill the slots. Users 1000
    // to 1062 fit; user 5000 is refused and cannot be found afterwards.
    for (int i = 0; i < 63; ++i) {
        looker.set_user_id(1000 + i);
        EXPECT_TRUE(m_app->StoreLooker(looker));
    }
    looker.set_user_id(5000);
    EXPECT_FALSE(m_app->StoreLooker(looker));
    EXPECT_EQ(m_app->FindPlayer(5000), nullptr);
    EXPECT_NE(m_app->FindPlayer(1062), nullptr);
}

// The daily log is written in the program folder; when the data folder is another (the program
// folder could not be written), the log goes there and its first entry names both.
TEST_F(GameApp, TheDailyLogLivesInTheProgramFolderOrSaysWhereItWent)
{
    // The log object is shared by the whole process, so its folder is put back at the end;
    // otherwise later tests would log into a folder that TearDown has deleted.
    const std::filesystem::path previous = platform::DailyLog::instance().folder();
    const auto log_text = daily_log_text;
    m_app->data = m_app->program;
    m_app->OpenDailyLog();
    // Appending an empty path adds the trailing separator that folder() includes.
    EXPECT_EQ(platform::DailyLog::instance().folder(), (m_app->program / "").string());
    net::Nkb_Log("abc");
    EXPECT_NE(log_text(m_app->program).find("abc"), std::string::npos);
    EXPECT_EQ(log_text(m_app->program).find("不能写入"), std::string::npos);

    m_app->data = m_dir / "data";
    m_app->OpenDailyLog();
    EXPECT_EQ(platform::DailyLog::instance().folder(), (m_app->data / "").string());
    const std::string moved = log_text(m_app->data);
    EXPECT_NE(moved.find("不能写入"), std::string::npos) << moved;
    EXPECT_NE(moved.find(m_app->program.string()), std::string::npos) << moved;
    EXPECT_NE(moved.find(m_app->data.string()), std::string::npos) << moved;
    platform::DailyLog::instance().set_folder(previous);
}

TEST_F(GameApp, RegisterAndReportGoToTheLobbyWindow)
{
    Lobby lobby;
    ASSERT_TRUE(lobby.endpoint);
    // The fourth field is the lobby's handle, which is how the application finds this endpoint.
    hand_over("7|h|2|" + std::to_string(lobby.endpoint->handle()) + "|4|11|6|1|0");
    // Started before RegisterMainWnd, because that call informs both the lobby and the status
    // thread, and the posts are read below.
    m_app->StartCommThread();
    m_app->RegisterMainWnd(4321);
    m_app->SetGameRanAtDisconnect(1);
    m_app->ReportToHall(4321);
    auto records = lobby.wait(2);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].message, kHallRegister);
    EXPECT_EQ(records[0].wparam, 4321u);
    // The seventh field of the hand-over line comes back to the lobby here.
    EXPECT_EQ(records[0].lparam, 6u);
    EXPECT_EQ(records[1].message, platform::kWmCopyData);
    EXPECT_EQ(records[1].wparam, 5u);
    ASSERT_EQ(records[1].bytes.size(), 188u);
    // Numbers in the report are little-endian, so the low byte 0xE1 comes first. Further on, 11 is
    // the user and 7 the first field of the line.
    EXPECT_EQ(records[1].bytes[0], 0xE1); // 4321 = 0x10E1
    EXPECT_EQ(records[1].bytes[4], 11);
    EXPECT_EQ(records[1].bytes[24], 1);
    EXPECT_EQ(records[1].bytes[28], 7);
    ASSERT_TRUE(m_app->status);
    EXPECT_EQ(std::get<0>(m_app->status->posts.at(0)), kStatusMainWindow);
    EXPECT_EQ(std::get<3>(m_app->status->posts.at(0)), 0); // no frame target yet

    // A vanished lobby receives nothing and nothing blocks.
    lobby.endpoint->close();
    EXPECT_FALSE(m_app->IsHallAlive());
    m_app->ReportToHall(4321);
    m_app->SetStandalone(1);
    EXPECT_FALSE(m_app->PostToHall(kHallPlayerClicked, 3));
}

TEST_F(GameApp, StartUpFailuresShowTheirTextsAndReportWithoutAFrame)
{
    // One application and one lobby pass through four starts, each failing one step later than the
    // last until the fourth succeeds, so the box, wait and record lists grow from stage to stage.
    Lobby lobby;
    const std::string line = "7|h|2|" + std::to_string(lobby.endpoint->handle()) + "|4|11|6|1|0";
    m_app->SetCommandLine(line);
    m_app->status_thread = false;
    EXPECT_FALSE(m_app->InitInstance());
    ASSERT_EQ(m_app->boxes.size(), 1u);
    EXPECT_EQ(m_app->boxes[0], "通讯线程创建失败。");
    // The skin is loaded before the thread is created, so even this earliest failure has already
    // loaded it.
    EXPECT_EQ(m_app->skin_calls, std::vector<std::string> { "load" });

    m_app->status_thread = true;
    m_app->connection.connect_result = 0;
    m_app->connection.proxy_failed = 1;
    EXPECT_FALSE(m_app->InitInstance());
    // Exactly one pause: the failed thread creation showed a box and did not wait.
    EXPECT_EQ(m_app->waits, std::vector<int> { 2000 });
    // Copied, since the next InitInstance may replace the thread object that owns the list.
    auto posts = m_app->status->posts;
    ASSERT_GE(posts.size(), 2u);
    EXPECT_EQ(std::get<1>(posts[0]), "正在连接游戏服务器......");
    EXPECT_EQ(std::get<1>(posts[1]), "无法连接代理服务器【proxy.example】，请检查设置是否正确。");
    // One record in total, so the thread failure sent no report to the lobby; the refused
    // connection did.
    auto records = lobby.wait(1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].wparam, 2u);
    EXPECT_EQ(records[0].bytes[0], 0); // no frame
    EXPECT_EQ(m_app->connection.proxy_ini, m_app->GetHallIniPath());

    m_app->connection.connect_result = 1;
    m_app->connection.version_result = 0;
    EXPECT_FALSE(m_app->InitInstance());
    EXPECT_EQ(m_app->waits.back(), 3000);
    EXPECT_EQ(m_app->GetRequiredVersionMajor(), 3);
    records = lobby.wait(2);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].bytes[16], 3);
    EXPECT_EQ(records[1].bytes[32], 1);

    m_app->connection.version_result = 1;
    EXPECT_TRUE(m_app->InitInstance());
    EXPECT_EQ(m_app->LobbyKey(), kLobbyKey);
    // The failed starts may already have disconnected, so only the difference made by ExitInstance
    // is checked.
    const int disconnects = m_app->connection.disconnects;
    m_app->ExitInstance();
    EXPECT_EQ(m_app->skin_calls.back(), "unload");
    EXPECT_EQ(m_app->CommThread(), nullptr);
    // The connection's socket stops before the log closes.
    EXPECT_EQ(m_app->connection.disconnects, disconnects + 1);
}

TEST_F(GameApp, AServerThatCannotBeReachedIsNamedOnStandardErrorAndInTheDailyLog)
{
    const std::filesystem::path previous = platform::DailyLog::instance().folder();
    m_app->data = m_app->program;
    // Lobby handle 0 leaves this start without a lobby endpoint of the test; the twelfth field,
    // 4321, is the server port expected in the messages.
    m_app->SetCommandLine("7|h|2|0|4|11|6|1|0|1|title|4321");
    m_app->connection.connect_result = 0;
    for (const int proxy_failed : { 0, 1 }) {
        m_app->connection.proxy_failed = proxy_failed;
        const std::string said = standard_error_of([&] { EXPECT_FALSE(m_app->InitInstance()); });
        const std::string why = proxy_failed
                                    ? "no connection to the proxy proxy.example for the game server h:4321"
                                    : "no connection to the game server h:4321";
        // Compared whole, so any extra line on standard error fails the test too.
        EXPECT_EQ(said, "quli: " + why + "\n");
        // Both rounds may append to the same log, but neither message contains the other, so the
        // second search cannot be satisfied by the first entry.
        EXPECT_NE(daily_log_text(m_app->program).find(why), std::string::npos) << why;
        m_app->ExitInstance();
    }
    platform::DailyLog::instance().set_folder(previous);
}

TEST_F(GameApp, AMissingKeyFileEndsStartUp)
{
    ::setenv("QULI_KEYS", (m_dir / "absent.ini").c_str(), 1);
    m_app->SetCommandLine("7|h|2|3|4|11|6|1|0");
    EXPECT_FALSE(m_app->InitInstance());
    ASSERT_EQ(m_app->boxes.size(), 1u);
    // The message must not carry the key entry's Lobby= text.
    EXPECT_EQ(m_app->boxes[0].find("Lobby="), std::string::npos);
}

TEST_F(GameApp, RelaunchAndRunSelfStartTheOwnProgramWithAnArgumentVector)
{
    hand_over("7|srv|2|3|4|11|6|1|1|0|标题|5000");
    m_app->Relaunch();
    ASSERT_EQ(m_app->launches.size(), 1u);
    EXPECT_EQ(m_app->launches[0].first, "/opt/quli/quli");
    // The line travels as one quoted argument. An onlooker relaunches as a player: the ninth field
    // goes from 1 to 0 and the tenth from 0 to 1, while the rest, including the non-ASCII title,
    // is unchanged.
    EXPECT_EQ(m_app->launches[0].second, std::vector<std::string> { "\"7|srv|2|3|4|11|6|1|0|1|标题|5000\"" });
    EXPECT_EQ(m_app->IsLookOn(), 0);
    EXPECT_EQ(m_app->HasTableData(), 1);
    // Blanks and semicolons stay inside a single argument instead of being split. The 13 + 2000
    // characters are cut to 1023.
    EXPECT_TRUE(m_app->RunSelf("a b; rm -rf /" + std::string(2000, 'x')));
    ASSERT_EQ(m_app->launches.size(), 2u);
    ASSERT_EQ(m_app->launches[1].second.size(), 1u);
    EXPECT_EQ(m_app->launches[1].second[0].size(), 1023u);
}

TEST_F(GameApp, OnlyWebAddressesAreOpened)
{
    // Receives the addresses that Qt would otherwise pass to the desktop's browser. The handlers
    // must be unset before this local object goes out of scope, as Qt would keep calling it.
    client_test::UrlCatcher catcher;
    QDesktopServices::setUrlHandler("http", &catcher, "open");
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    EXPECT_TRUE(m_app->OpenURL("http://example.com/rules/Quli.html"));
    // The scheme is compared without regard to case; the refused list covers other schemes, a
    // missing host, an empty text and a relative path.
    EXPECT_TRUE(m_app->OpenURL("HTTPS://example.com/"));
    for (const char* refused : { "file:///etc/passwd", "javascript:alert(1)", "/bin/sh", "ftp://example.com/",
                                 "http:///nohost", "", "rules/Quli.html" })
        EXPECT_FALSE(m_app->OpenURL(refused)) << refused;
    QDesktopServices::unsetUrlHandler("http");
    QDesktopServices::unsetUrlHandler("https");
    EXPECT_EQ(catcher.opened.size(), 2u);
    platform::write_profile_string(m_app->GetIniPath(), "WEB", "Site", "https://quli.example");
    EXPECT_EQ(m_app->GetRulesURL(), "https://quli.example/rules/Quli.html");
    EXPECT_EQ(m_app->GetSkinsPageURL(), "https://quli.example/skin/Quli/");
}

TEST_F(GameApp, StatusTextsNeedTheStatusThread)
{
    // Without a thread the plain call is dropped and the timed one returns false. Neither is
    // queued for later, as the count of exactly three posts shows.
    m_app->ShowStatus("x", 1);
    EXPECT_FALSE(m_app->ShowStatusTimed("x", 3));
    ASSERT_TRUE(m_app->StartCommThread());
    m_app->ShowStatus("hello", 1);
    m_app->ShowStatus(nullptr, 0);
    EXPECT_TRUE(m_app->ShowStatusTimed("bye", 3));
    auto& posts = m_app->status->posts;
    ASSERT_EQ(posts.size(), 3u);
    EXPECT_EQ(posts[0], std::make_tuple(kStatusShowText, std::string("hello"), true, 0));
    // A null text is still posted, with the flag false.
    EXPECT_EQ(posts[1], std::make_tuple(kStatusShowText, std::string(), false, 0));
    EXPECT_EQ(posts[2], std::make_tuple(kStatusShowText, std::string("bye"), true, 3));
}

TEST_F(GameApp, PortraitsFallBackToTheIconAndSoundFoldersSortByDigit)
{
    hand_over("5|h|2|3|4|11|6|1|0");
    ASSERT_TRUE(m_app->StoreTableInfo(snapshot_bytes()));
    auto kelf = m_dir / "system" / "Kelf.ini";
    std::filesystem::create_directories(kelf.parent_path());
    auto lobby_dir = m_dir / "lobby";
    platform::write_profile_string(kelf, "SYSTEM", "ExePath", (lobby_dir / "lobby").string());
    // The program name is cut off ExePath and the trailing separator kept, so file names can be
    // appended directly.
    EXPECT_EQ(m_app->GetHallDir(), lobby_dir.string() + "/");
    std::filesystem::create_directories(m_app->GetPortraitDir());
    QImage picture(32, 32, QImage::Format_RGB32);
    // The fill is the key colour that loading turns transparent; the single red pixel marks the
    // picture so it can be recognised afterwards.
    picture.fill(QColor(0, 128, 128));
    picture.setPixel(5, 5, qRgb(255, 0, 0));
    ASSERT_TRUE(picture.save(QString::fromStdString(m_app->GetPortraitDir() + "4_0.bmp"), "BMP")); // user 11
    m_app->LoadPortrait();
    ASSERT_EQ(m_app->LargePortraits().size(), 4);
    ASSERT_EQ(m_app->SmallPortraits().size(), 4);
    QImage own = m_app->LargePortraits()[1].toImage();
    EXPECT_EQ(own.pixelColor(5, 5), QColor(255, 0, 0));
    EXPECT_EQ(own.pixelColor(0, 0).alpha(), 0); // the key colour is masked out
    EXPECT_EQ(m_app->SmallPortraits()[1].size(), QSize(16, 16));
    // User 10 has portrait number 3, for which no file exists, so chair 0 shows the fallback icon.
    EXPECT_NE(m_app->LargePortraits()[0].toImage(), own);

    // The next snapshot replaces the images: still one per chair, with the new picture.
    picture.setPixel(5, 5, qRgb(0, 0, 255));
    ASSERT_TRUE(picture.save(QString::fromStdString(m_app->GetPortraitDir() + "4_0.bmp"), "BMP"));
    ASSERT_TRUE(m_app->StoreTableInfo(snapshot_bytes()));
    m_app->LoadPortrait();
    ASSERT_EQ(m_app->LargePortraits().size(), 4);
    ASSERT_EQ(m_app->SmallPortraits().size(), 4);
    EXPECT_EQ(m_app->LargePortraits()[1].toImage().pixelColor(5, 5), QColor(0, 0, 255));

    // The leading digit picks the list: 0 the first, 1 the second. 2other belongs to neither, and
    // 0file is left out because it is not a folder. 0boy is created after 0man but listed before
    // it, so the names are sorted.
    for (const char* name : { "0man", "1woman", "2other", "0boy" })
        std::filesystem::create_directories(m_app->program / "Sound" / name);
    std::ofstream(m_app->program / "Sound" / "0file");
    QStringList first, second;
    m_app->ListSoundFolders(first, second);
    EXPECT_EQ(first, QStringList({ "0boy", "0man" }));
    EXPECT_EQ(second, QStringList({ "1woman" }));
}

namespace {

// Stands in for the main window. Its window handle 99 and message handle 98 differ on purpose, so
// a test can tell which of them was passed on.
struct FakeFrame : IGameFrame
{
    std::vector<std::string> chat;
    int timer { 0 };
    int ended { 0 };
    std::vector<std::uint32_t> posted;
    std::int32_t window_handle() const override { return 99; }
    std::uint32_t message_handle() const override { return 98; }
    bool show_chat_text(const std::string& text) override
    {
        chat.push_back(text);
        return true;
    }
    // Any nonzero id means that a game is running; IsGameRunning returns this value itself.
    int game_timer_id() const override { return timer; }
    void end_game() override { ++ended; }
    void post_message(std::uint32_t message, std::uintptr_t, std::intptr_t) override
    {
        posted.push_back(message);
    }
};

} // namespace

TEST_F(GameApp, FrameOperationsGoThroughTheMainFrame)
{
    hand_over("5|h|2|3|4|11|6|1|0|0|第6桌");
    EXPECT_EQ(m_app->IsGameRunning(), 0);
    m_app->ShowChatText("<c=255>hi"); // no frame: nothing
    FakeFrame frame;
    m_app->SetMainFrame(&frame);
    frame.timer = 4;
    EXPECT_EQ(m_app->IsGameRunning(), 4);
    m_app->ShowChatText("<c=255>hi");
    EXPECT_EQ(frame.chat, std::vector<std::string> { "<c=255>hi" });
    // One call does three things: it sends the leave message for the own user and chair from the
    // hand-over line, ends the frame's game and disconnects.
    m_app->LeaveGame();
    EXPECT_EQ(m_app->connection.leaves, (std::vector<std::pair<int, int>> { { 11, 1 } }));
    EXPECT_EQ(frame.ended, 1);
    EXPECT_EQ(m_app->connection.disconnects, 1);
    // The status thread learns the frame's message target, the lobby its window.
    m_app->StartCommThread();
    m_app->RegisterMainWnd(frame.window_handle());
    ASSERT_TRUE(m_app->status);
    EXPECT_EQ(std::get<0>(m_app->status->posts.at(0)), kStatusMainWindow);
    EXPECT_EQ(std::get<3>(m_app->status->posts.at(0)), 98);

    int seconds = 1;
    // Nobody presses a button, so the box ends when the one-second countdown reaches 0 and returns
    // IDOK; the remaining time is written back through the pointer.
    EXPECT_EQ(m_app->GameMessageBox("msg", "", "", &seconds, 0), IDOK);
    EXPECT_EQ(seconds, 0);
    // The frame is a local object that dies before TearDown destroys the application, so the
    // borrowed pointer is cleared first.
    m_app->SetMainFrame(nullptr);
}
