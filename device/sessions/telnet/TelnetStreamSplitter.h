#pragma once

#include "device/sessions/telnet/TelnetNegotiation.h"

#include <string>
#include <string_view>

// Splits what a Telnet server sends into the text to show and the negotiation commands to answer.
//
// Text: a carriage return becomes carriage return plus line feed, a line feed is dropped, every
// other byte stays the character of the same code; IAC IAC is one character 255.
// Commands: IAC WILL/WONT/DO/DONT and an option byte are queued as three bytes, the option taken
// as it came. A subnegotiation (IAC SB ... IAC SE) is skipped whole: the terminal refuses every
// option that would use one. IAC and a byte below 250 (the two-byte commands) is skipped.
//
// The server's stream is cut into blocks anywhere, so a command cut by the end of a block is
// finished with the next block: its bytes never show as text.
class TelnetStreamSplitter {
public:
    struct Block {
        std::string displayText;
        telnet::CommandQueue commands;
    };

    Block split(std::string_view received);

private:
    enum class State {
        Text,
        AfterIac,               // IAC seen
        AfterVerb,              // IAC and a negotiation verb seen; the option byte comes next
        Subnegotiation,         // inside IAC SB ...
        SubnegotiationAfterIac, // an IAC inside a subnegotiation: SE ends it, IAC is data
    };

    State state_ = State::Text;
    unsigned char verb_ = 0;
};
