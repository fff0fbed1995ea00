#pragma once

#include <array>
#include <deque>
#include <string>

// Telnet option negotiation as the terminal answers it: every request is answered at once and
// nothing about an option is remembered.
namespace telnet {

inline constexpr unsigned char kIac = 255;
inline constexpr unsigned char kDont = 254;
inline constexpr unsigned char kDo = 253;
inline constexpr unsigned char kWont = 252;
inline constexpr unsigned char kWill = 251;
inline constexpr unsigned char kSubnegotiationBegin = 250;
inline constexpr unsigned char kSubnegotiationEnd = 240;

inline constexpr unsigned char kOptionEcho = 1;
inline constexpr unsigned char kOptionSuppressGoAhead = 3;

// A row of the answer table: the verb sent back for each verb received about `option`.
struct OptionAnswers {
    int option; // kAnyOtherOption for the row that covers every option not listed
    unsigned char onWill;
    unsigned char onWont;
    unsigned char onDo;
    unsigned char onDont;
};

inline constexpr int kAnyOtherOption = -1;

// The terminal takes the server's echo and its suppressed go-ahead and offers both in turn;
// every other option is refused, so the server never expects a subnegotiation.
inline constexpr std::array<OptionAnswers, 3> kOptionTable{{
    {kOptionEcho, kDo, kDont, kWill, kWont},
    {kOptionSuppressGoAhead, kDo, kDont, kWill, kWont},
    {kAnyOtherOption, kDont, kDont, kWont, kWont},
}};

// True for WILL, WONT, DO and DONT: the verbs that take one option byte.
bool isNegotiationVerb(unsigned char byte);

// The three bytes that answer IAC `verb` `option`.
std::string answerNegotiation(unsigned char verb, unsigned char option);

// The negotiation commands of one received block, three bytes each (IAC, verb, option), in the
// order they came.
using CommandQueue = std::deque<std::string>;

// The answers to every queued command, in queue order, as one text to send.
std::string answerAll(const CommandQueue& commands);

} // namespace telnet
