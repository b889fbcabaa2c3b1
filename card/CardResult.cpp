#include "CardResult.h"

CardResult ResultOf(LONG code)
{
    switch (code) {
    case SCARD_S_SUCCESS:
        return {};
    // The Windows errors of a PC/SC service that has gone away (ERROR_FILE_NOT_FOUND,
    // ERROR_BROKEN_PIPE), and pcsc-lite's own for a daemon that does not answer.
    case 2:
    case 109:
    case SCARD_E_NO_SERVICE:
    case SCARD_E_SERVICE_STOPPED:
        return {CardOutcome::NoDaemon, code};
    case SCARD_E_NO_READERS_AVAILABLE:
    case SCARD_E_UNKNOWN_READER:
    case SCARD_E_READER_UNAVAILABLE:
        return {CardOutcome::NoReader, code};
    case SCARD_W_REMOVED_CARD:
    case SCARD_E_NO_SMARTCARD:
        return {CardOutcome::CardGone, code};
    default:
        return {CardOutcome::Failed, code};
    }
}
