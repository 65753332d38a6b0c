// A game message of a type, for tests that play the other machine of a network match.
#pragma once

#include "net_protocol.h"

inline Message message(message_type type, uint16_t match = 0, uint8_t outcome = 0)
{
    Message m;
    m.type = type;
    m.match = match;
    m.outcome = outcome;
    return m;
}
