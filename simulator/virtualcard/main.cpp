// quillarine-virtual-card: a virtual smart card in a slot of the vpcd reader driver, for
// tests and demonstrations of the client (see --help).
#include "CardFactory.h"
#include "ProgramOptions.h"
#include "VirtualCard.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fstream>
#include <iostream>
#include <stdexcept>

namespace {

// Blocks the stop signals in every thread, so that only the wait below receives them.
sigset_t BlockStopSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    return signals;
}

// Returns on SIGINT or SIGTERM, or, when there is a limit, also once that time has passed.
void WaitForStop(const sigset_t& signals, const std::optional<std::chrono::seconds>& limit)
{
    if (!limit) {
        int signal = 0;
        sigwait(&signals, &signal);
        return;
    }
    timespec timeout{static_cast<std::time_t>(limit->count()), 0};
    // Only an interrupted wait is repeated: a stop signal returns its positive number and a
    // timeout fails with EAGAIN, so both end the loop.
    while (sigtimedwait(&signals, nullptr, &timeout) < 0 && errno == EINTR) {
    }
}

} // namespace

int main(int argc, char* argv[])
{
    ProgramOptions options;
    try {
        options = ProgramOptions::Parse(argc, argv);
    } catch (const std::invalid_argument& error) {
        std::cerr << "quillarine-virtual-card: " << error.what() << "\n"
                  << "Try quillarine-virtual-card --help.\n";
        // 2 stands for bad arguments; 1 is returned below when the card cannot be made or the log
        // cannot be opened.
        return 2;
    }
    if (options.help) {
        std::cout << ProgramOptions::HelpText();
        return 0;
    }

    std::unique_ptr<CardModel> model;
    try {
        model = MakeCard(options);
    } catch (const std::exception& error) {
        std::cerr << "quillarine-virtual-card: " << error.what() << "\n";
        return 1;
    }

    // A thread inherits the signal mask of its creator, so this has to come before Insert starts
    // the card's thread. A stop signal that arrives before the wait stays pending until then.
    const sigset_t stopSignals = BlockStopSignals();
    // Read before the move below, which leaves model empty.
    const Bytes atr = model->Atr();
    VirtualCard card(std::move(model));
    std::ofstream log;
    if (!options.logFile.empty()) {
        log.open(options.logFile, std::ios::app);
        if (!log) {
            std::cerr << "quillarine-virtual-card: cannot write " << options.logFile << "\n";
            return 1;
        }
        // Set before Insert, because the card's thread reads the listener without a lock.
        // std::endl flushes, so each exchange is in the file as soon as it has happened.
        card.OnExchange([&log](const Exchange& exchange) { log << exchange << std::endl; });
    }

    const std::string reader = VpcdSlot::ReaderName(options.slot);
    card.Insert(options.slot);
    std::cout << "Card " << ToHex(atr, "") << " inserted into \"" << reader << "\"" << std::endl;
    WaitForStop(stopSignals, options.removeAfter);
    // Ends the card's thread while log still exists: log is declared after card and is therefore
    // destroyed first.
    card.Remove();
    std::cout << "Card removed from \"" << reader << "\"" << std::endl;
    return 0;
}
