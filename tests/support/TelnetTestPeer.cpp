#include "tests/support/TelnetTestPeer.h"

using namespace std::chrono_literals;

TelnetTestPeer::TelnetTestPeer(std::string greeting) : listener_(platform::TcpListener::onLoopback())
{
    if (listener_)
        thread_ = std::thread([this, greeting = std::move(greeting)] { serve(greeting); });
}

TelnetTestPeer::~TelnetTestPeer()
{
    close();
    join();
}

std::uint16_t TelnetTestPeer::port() const
{
    return listener_ ? listener_->port() : 0;
}

void TelnetTestPeer::serve(std::string greeting)
{
    std::shared_ptr<platform::TcpConnection> connection = listener_->accept(5s);
    if (!connection)
        return;
    {
        std::lock_guard lock(mutex_);
        connection_ = connection;
        received_.clear();
        sawClose_ = false;
    }
    if (!greeting.empty())
        connection->send(greeting);
    char buffer[4096];
    for (;;) {
        const long count = connection->receive(buffer, sizeof buffer);
        std::lock_guard lock(mutex_);
        if (count <= 0) {
            sawClose_ = true;
            return;
        }
        received_.append(buffer, static_cast<std::size_t>(count));
    }
}

void TelnetTestPeer::join()
{
    if (thread_.joinable())
        thread_.join();
}

std::string TelnetTestPeer::received() const
{
    std::lock_guard lock(mutex_);
    return received_;
}

bool TelnetTestPeer::connected() const
{
    std::lock_guard lock(mutex_);
    return connection_ != nullptr;
}

bool TelnetTestPeer::sawClose() const
{
    std::lock_guard lock(mutex_);
    return sawClose_;
}

bool TelnetTestPeer::send(const std::string& bytes)
{
    std::shared_ptr<platform::TcpConnection> connection;
    {
        std::lock_guard lock(mutex_);
        connection = connection_;
    }
    return connection && connection->send(bytes);
}

void TelnetTestPeer::close()
{
    std::lock_guard lock(mutex_);
    if (connection_)
        connection_->shutdown();
}

void TelnetTestPeer::serveAgain(std::string greeting)
{
    close();
    join();
    {
        std::lock_guard lock(mutex_);
        connection_.reset();
    }
    thread_ = std::thread([this, greeting = std::move(greeting)] { serve(greeting); });
}
