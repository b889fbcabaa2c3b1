/*
 * Prints both byte strings through ToHex; an empty response shows no digits.
 */
#include "Exchange.h"

std::ostream& operator<<(std::ostream& stream, const Exchange& exchange)
{
    return stream << "> " << ToHex(exchange.command) << " < " << ToHex(exchange.response);
}
