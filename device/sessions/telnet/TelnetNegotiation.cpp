/*
 * Looks up the reply to a Telnet negotiation command in a fixed table and joins the replies to a
 * queue of them; no state is kept between calls.
 */
#include "device/sessions/telnet/TelnetNegotiation.h"

namespace telnet {

namespace {

static_assert(kOptionTable.back().option == kAnyOtherOption, "the last row answers every option not listed");

const OptionAnswers& rowFor(unsigned char option)
{
    // Options are 0 to 255, so none matches the last row's -1; an unlisted one falls through to
    // it.
    for (const OptionAnswers& row : kOptionTable) {
        if (row.option == option)
            return row;
    }
    return kOptionTable.back();
}

unsigned char answerVerb(const OptionAnswers& row, unsigned char verb)
{
    switch (verb) {
    case kWill: return row.onWill;
    case kWont: return row.onWont;
    case kDo: return row.onDo;
    default: return row.onDont;
    }
}

} // namespace

bool isNegotiationVerb(unsigned char byte)
{
    return byte >= kWill && byte <= kDont;
}

std::string answerNegotiation(unsigned char verb, unsigned char option)
{
    // The braces make a string of exactly three characters, even for option 0. WILL ECHO (255,
    // 251, 1) is answered with DO ECHO (255, 253, 1).
    return {static_cast<char>(kIac), static_cast<char>(answerVerb(rowFor(option), verb)), static_cast<char>(option)};
}

std::string answerAll(const CommandQueue& commands)
{
    std::string reply;
    for (const std::string& command : commands)
        reply += answerNegotiation(static_cast<unsigned char>(command[1]), static_cast<unsigned char>(command[2]));
    return reply;
}

} // namespace telnet
