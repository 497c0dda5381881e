/*
 * Checks how a machine id is derived: from the Ethernet addresses when there are some, otherwise
 * from an id kept in an ini file. Hand-made adapter lists drive the derivation without touching
 * the real hardware, and a fake system folder covers the reading of the list itself. The cases
 * share an ini path inside a temporary folder that is named after the process and the test.
 */
#include "client/core/MachineId.h"

#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

using client::AdapterList;
using client::NetworkAdapter;

namespace {

class MachineId : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path() /
                ("quli-mid-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        // Just the path is set here; neither the folder nor the file exists until a test or the
        // code under test creates it.
        m_ini = m_dir / "system" / "Kelf.ini";
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::filesystem::path m_dir;
    std::filesystem::path m_ini;
};

NetworkAdapter ether(std::uint8_t last)
{
    return { NetworkAdapter::kEthernet, { 0x00, 0x1A, 0x2B, 0x3C, 0x4D, last } };
}

} // namespace

TEST_F(MachineId, OneOrTwoAdaptersGiveTheirDigitsThenZeros)
{
    // The adapter of type 24 is skipped although it comes first. One address gives 12 digits and
    // 19 zeros, two give 24 digits and 7 zeros, so the id is 31 characters long either way.
    AdapterList one { true, { { 24, { 1, 2, 3, 4, 5, 6 } }, ether(0x5E) } };
    EXPECT_EQ(client::GetMachineId(one, m_ini), "001a2b3c4d5e" + std::string(19, '0'));
    AdapterList two { true, { ether(0x01), ether(0xFF) } };
    EXPECT_EQ(client::GetMachineId(two, m_ini), "001a2b3c4d01001a2b3c4dff" + std::string(7, '0'));
    // Ids made from adapters are not written to the ini file.
    EXPECT_FALSE(std::filesystem::exists(m_ini));
}

TEST_F(MachineId, MoreAdaptersThanTheBufferHoldsAreLeftOut)
{
    AdapterList many { true, {} };
    for (int i = 0; i < 30; ++i)
        many.adapters.push_back(ether(static_cast<std::uint8_t>(i)));
    std::array<std::uint8_t, 128> buffer {};
    // 128 / 6 leaves room for 21 whole addresses. The last one, number 20 counted from 0, ends at
    // byte 20 * 6 + 5 = 125, and the two bytes after it stay untouched.
    EXPECT_EQ(client::ReadEthernetMacs(buffer, many), 21);
    EXPECT_EQ(buffer[125], 20);
    EXPECT_EQ(buffer[126], 0);
    // A list that could not be read gives -1, which callers can tell apart from a count of
    // addresses.
    EXPECT_EQ(client::ReadEthernetMacs(buffer, AdapterList {}), -1);
}

TEST_F(MachineId, WithoutAdaptersAnIdIsGeneratedStoredAndReused)
{
    AdapterList none { true, { { 24, { 1, 2, 3, 4, 5, 6 } } } };
    std::string first = client::GetMachineId(none, m_ini);
    // A generated id has 30 hex digits, one fewer than an id built from addresses.
    EXPECT_EQ(first.size(), 30u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(platform::profile_string(m_ini, "SYSTEM", "UniqueID", "", 64), first);
    EXPECT_EQ(client::GetMachineId(none, m_ini), first);
    // A failed adapter list falls back to the same stored id as a list without Ethernet adapters.
    EXPECT_EQ(client::GetMachineId(AdapterList {}, m_ini), first);
}

TEST_F(MachineId, StoredIdIsTrimmedAndCut)
{
    std::filesystem::create_directories(m_ini.parent_path());
    ASSERT_TRUE(platform::write_profile_string(m_ini, "SYSTEM", "UniqueID", std::string(40, 'a')));
    EXPECT_EQ(client::GetMachineId(AdapterList { true, {} }, m_ini), std::string(31, 'a'));
    ASSERT_TRUE(platform::write_profile_string(m_ini, "SYSTEM", "ExePath", "/opt/lobby/lobby"));
    EXPECT_EQ(client::GetLobbyExePath(m_ini), "/opt/lobby/lobby");
    EXPECT_EQ(client::GetLobbyExePath(m_dir / "none.ini"), "");
}

TEST_F(MachineId, AdaptersAreReadFromTheSystemList)
{
    auto root = m_dir / "net";
    auto add = [&](const char* name, const char* index, const char* type, const char* address) {
        std::filesystem::create_directories(root / name);
        std::ofstream(root / name / "ifindex") << index << "\n";
        std::ofstream(root / name / "type") << type << "\n";
        std::ofstream(root / name / "address") << address << "\n";
    };
    add("lo", "1", "772", "00:00:00:00:00:00");
    // eth1 is created before eth0, yet eth0 with the lower index must come first in the buffer;
    // its address is in capitals to show that both letter cases are read.
    add("eth1", "3", "1", "aa:bb:cc:dd:ee:02");
    add("eth0", "2", "1", "AA:BB:CC:DD:EE:01");
    auto list = client::ListNetworkAdapters(root);
    ASSERT_TRUE(list.ok);
    std::array<std::uint8_t, 128> buffer {};
    ASSERT_EQ(client::ReadEthernetMacs(buffer, list), 2);
    EXPECT_EQ(buffer[5], 0x01);
    EXPECT_EQ(buffer[11], 0x02);
    EXPECT_FALSE(client::ListNetworkAdapters(m_dir / "absent").ok);
}
