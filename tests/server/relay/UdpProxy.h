#pragma once
// A UDP forwarder on loopback between game clients and the relay, which can go
// silent for a while: the client's ENet peer then really times out, as on a
// train going into a tunnel, and its reconnection goes through the proxy again.
// One upstream socket per client address, so the relay sees each as one peer.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace relaytest
{

class UdpProxy
{
  public:
    explicit UdpProxy(uint16_t relayPort)
    {
        m_relay.sin_family = AF_INET;
        m_relay.sin_port = htons(relayPort);
        m_relay.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_listen = Bound();
        sockaddr_in a{};
        socklen_t len = sizeof a;
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { Run(); });
    }
    ~UdpProxy()
    {
        m_stop = true;
        m_thread.join();
        for (auto& [key, fd] : m_upstream)
            close(fd);
        close(m_listen);
    }
    UdpProxy(const UdpProxy&) = delete;
    UdpProxy& operator=(const UdpProxy&) = delete;

    uint16_t port() const { return m_port; }
    std::string address() const { return "127.0.0.1:" + std::to_string(m_port); }
    /// While silent, every datagram either way is dropped.
    void SetSilent(bool silent) { m_silent = silent; }

  private:
    static int Bound()
    {
        int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A proxy that cannot bind would drop everything in silence; the test fails instead.
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        {
            if (fd >= 0) close(fd);
            throw std::runtime_error("UdpProxy: cannot bind a loopback port");
        }
        return fd;
    }
    static uint64_t Key(const sockaddr_in& a) { return uint64_t(a.sin_addr.s_addr) << 16 | a.sin_port; }

    void Run()
    {
        char buffer[65536];
        while (!m_stop)
        {
            std::vector<pollfd> fds{{m_listen, POLLIN, 0}};
            std::vector<sockaddr_in> clients{{}};
            for (auto& [key, fd] : m_upstream)
            {
                fds.push_back({fd, POLLIN, 0});
                clients.push_back(m_clients[key]);
            }
            if (poll(fds.data(), fds.size(), 20) <= 0) continue;
            for (size_t i = 0; i < fds.size(); ++i)
            {
                if (!(fds[i].revents & POLLIN)) continue;
                sockaddr_in from{};
                socklen_t len = sizeof from;
                const ssize_t n =
                    recvfrom(fds[i].fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
                if (n <= 0 || m_silent) continue;
                if (i == 0)
                {
                    auto [it, fresh] = m_upstream.try_emplace(Key(from), -1);
                    if (fresh)
                    {
                        it->second = Bound();
                        m_clients[Key(from)] = from;
                    }
                    sendto(it->second, buffer, size_t(n), 0, reinterpret_cast<const sockaddr*>(&m_relay),
                           sizeof m_relay);
                }
                else
                    sendto(m_listen, buffer, size_t(n), 0, reinterpret_cast<const sockaddr*>(&clients[i]),
                           sizeof clients[i]);
            }
        }
    }

    sockaddr_in m_relay{};
    int m_listen = -1;
    uint16_t m_port = 0;
    std::map<uint64_t, int> m_upstream;
    std::map<uint64_t, sockaddr_in> m_clients;
    std::atomic<bool> m_silent{false};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace relaytest
