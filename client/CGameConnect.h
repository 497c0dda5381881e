#pragma once
// CGameConnect: the client's connection to the game server, a message socket with the
// framework's requests on top. It connects directly or through the lobby's proxy settings, sends
// the greeting, checks the program version and offers one operation per framework request; each
// builds its body (most begin with the request head of the own user, room, table and chair),
// sends it with SendRequest and turns the reply into a result and a text for the user.
//
// Threads: every operation runs on the GUI thread. A request that waits for its reply, and the
// connect sequence, block it through the GUI thread's blocking wait (only the status dialog keeps
// running meanwhile); server notifications do not pass here but go from the socket thread to the
// notification thread (the status relay). SendRequest never reconnects: the game layer's
// subclass overrides it to add retries.
//
// Ownership: the proxy connector owns the tunnel's socket until it hands the handle over to the
// message socket, exactly once; from then on only the message socket closes it.

#include "client/core/GameRequests.h"
#include "net/CNkbSocket.h"
#include "net/CProxyConnectSocket.h"
#include "platform/KeyFile.h"

#include <cstdint>
#include <memory>
#include <string>

namespace client {

class CGameApp;

class CGameConnect : public net::CNkbSocket
{
public:
    static constexpr int kConnectTimeoutSeconds = 10;
    static constexpr std::size_t kSettingRoom = 32; // proxy and host texts: at most 31 bytes

    // Proxy settings as the lobby's ini gives them (all zero until read).
    struct ProxySettings
    {
        int use { 0 };
        int port { 0 };
        int kind { 0 }; // 0 none, 1 SOCKS4, 2 SOCKS4A, 3 SOCKS5, 4 HTTP CONNECT
        std::string host;
        std::string user;
        std::string password; // never logged
    };

    CGameConnect(const std::uint8_t* key, int key_bits, std::uint32_t cipher_flags,
                 std::uint32_t compression_flags);
    ~CGameConnect() override;

    // The game key of the key file as the cipher (AES-128); 0 when the application has none.
    virtual int InitCipher();
    // Closes the proxy connector's socket (if it still has one), then stops the message socket.
    virtual int Disconnect();
    // Stops any earlier connection, then connects (through the proxy when the settings say so)
    // and sends the greeting. proxy_failed becomes 1 when the tunnel could not be built.
    virtual int Connect(const std::string& local_name, const std::string& host, int port, int& proxy_failed);
    virtual std::string GetProxyHost() const;
    // The target that receives the socket's notifications (the status relay).
    virtual void SetNotifyThread(std::uint32_t thread);
    // Reads section PROXY of the lobby's ini (only read).
    virtual int ReadProxySettings(const std::string& ini_path);
    // Sends request `request_id` with `size` body bytes. With `wait`, waits for the reply up to
    // the request's time-out: size, reply_code and reply_data (null for an empty reply) then
    // describe it and `text` becomes the code's text when it has one. Without `wait` there is no
    // reply: size 0, code 0, no data, the text unchanged. Failures: 1031 with its text when not
    // connected, 1030 with its text on a time-out, the send-failure text (code unchanged) when
    // the request could not be sent.
    virtual int SendRequest(std::string& text, int request_id, std::uint32_t& size, const void* body,
                            int& reply_code, std::unique_ptr<std::uint8_t[]>& reply_data, int wait);
    virtual int GetRequestTimeout(int request_id);
    // The text of a reply code; any code without one leaves `text` as it is.
    virtual void GetReplyErrorText(std::string& text, int reply_code);
    virtual CGameApp* GetGameApp();
    // 1 when the server answers that a game runs at the table.
    virtual int QueryGameRunning();
    // Asks for the table's game data; 1 when they came and were stored in the table data block.
    virtual int RequestGameData();
    virtual int CheckVersion(std::string& text, int& required_major, int& required_minor);
    virtual int EnterGame(std::string& text);
    virtual int SendStartGame(std::string& text);
    virtual int SendLeaveGame(int user_id, int chair);
    virtual int SendChat(const std::string& text);
    virtual int SendCallPlayer(int target_user_id);
    virtual int Send201180(int value);
    // 0 (and the body zero) when the own user has no player record.
    virtual int FillEnterGame(EnterGameBody& body);
    // Copies game data into the application's table data block; 0 (nothing copied) without a
    // block or when the data do not fit it.
    virtual int StoreGameData(const std::uint8_t* data, std::uint32_t size);

    const ProxySettings& proxy_settings() const { return m_proxy; }
    const std::string& host() const { return m_host; }
    int port() const { return m_port; }

protected:
    // The own request head.
    RequestHead OwnHead();
    // A request without a reply.
    int SendOnly(int request_id, const void* body, std::uint32_t size);
    // Copies into the table data block, refusing data that do not fit.
    int CopyIntoTableData(const std::uint8_t* data, std::uint32_t size);

private:
    int connect_direct(const std::string& host, int port);
    int connect_via_proxy(const std::string& host, int port);

    int m_port { 0 };
    std::string m_local_name;
    std::string m_host;
    ProxySettings m_proxy;
    std::uint32_t m_notify_thread { 0 };
    platform::CipherKey m_game_key {};
    std::unique_ptr<net::CProxyConnectSocket> m_connector { std::make_unique<net::CProxyConnectSocket>() };
};

} // namespace client
