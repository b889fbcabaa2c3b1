/*
 * Runs the service from the command line until SIGINT or SIGTERM arrives, then stops it in order.
 * Exceptions from parsing or starting are printed and give exit code 1.
 */
#include "DemoControls.h"
#include "ServiceOptions.h"

#include <csignal>
#include <iostream>
#include <memory>
#include <pthread.h>
#include <vector>

int main(int argc, char** argv)
{
    try {
        const std::vector<std::string_view> arguments(argv + 1, argv + argc);
        const ServiceOptions options = ParseServiceOptions(arguments);
        if (options.help) {
            std::cout << ServiceOptionsHelp();
            return 0;
        }

        // Blocked before the server's thread starts, so only sigwait below receives them.
        sigset_t stopSignals;
        sigemptyset(&stopSignals);
        sigaddset(&stopSignals, SIGINT);
        sigaddset(&stopSignals, SIGTERM);
        // Threads inherit the mask of the thread that creates them, hence the block before Start.
        pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

        DemoService service(options.config);
        // Declared after service, so it is destroyed first, and filled before Start, as the
        // service takes mounts only until then.
        std::unique_ptr<DemoControls> controls;
        if (options.cardControls)
            controls = std::make_unique<DemoControls>(service, options.config.pkiDir);
        service.Start();
        std::cout << "Serving on " << service.Url() << std::endl;
        int signal = 0;
        sigwait(&stopSignals, &signal);
        service.Stop();
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "quillarine-demo-service: " << error.what() << "\n";
        return 1;
    }
}
