/*
 * Runs the server's bytes one at a time through a state machine that gathers display text and
 * complete negotiation commands. The block is new for each call, while the state and the pending
 * verb carry over to the next one.
 */
#include "device/sessions/telnet/TelnetStreamSplitter.h"

using namespace telnet;

namespace {

constexpr unsigned char kCarriageReturn = 13;
constexpr unsigned char kLineFeed = 10;

} // namespace

TelnetStreamSplitter::Block TelnetStreamSplitter::split(std::string_view received)
{
    Block block;
    for (const char character : received) {
        const auto byte = static_cast<unsigned char>(character);
        switch (state_) {
        case State::Text:
            // Line feeds are dropped whatever came before, so a CR LF pair cut between two blocks
            // still gives one "\r\n".
            if (byte == kIac)
                state_ = State::AfterIac;
            else if (byte == kCarriageReturn)
                block.displayText += "\r\n";
            else if (byte != kLineFeed)
                block.displayText += character;
            break;
        case State::AfterIac:
            if (byte == kIac) {
                block.displayText += character;
                state_ = State::Text;
            } else if (isNegotiationVerb(byte)) {
                // Kept in a member because the option byte may come only with the next block.
                verb_ = byte;
                state_ = State::AfterVerb;
            } else if (byte == kSubnegotiationBegin) {
                state_ = State::Subnegotiation;
            } else {
                state_ = State::Text; // a two-byte command: nothing to show, nothing to answer
            }
            break;
        case State::AfterVerb:
            // The byte is taken as the option whatever its value; even 255 does not begin a new
            // command here.
            block.commands.push_back({static_cast<char>(kIac), static_cast<char>(verb_), character});
            state_ = State::Text;
            break;
        case State::Subnegotiation:
            if (byte == kIac)
                state_ = State::SubnegotiationAfterIac;
            break;
        case State::SubnegotiationAfterIac:
            // Only SE ends the subnegotiation; after a doubled IAC, skipping goes on.
            state_ = byte == kSubnegotiationEnd ? State::Text : State::Subnegotiation;
            break;
        }
    }
    return block;
}
