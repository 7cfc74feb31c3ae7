/*
 * Runs RescaleCommand on the arguments and the standard streams, after the call to
 * RemoveOnInterrupt, and returns its status after the closing wait.
 */
#include "Console.h"
#include "RescaleCommand.h"
#include "TemporaryFile.h"

#include <iostream>

int main(int argc, char* argv[]) {
    const quorvel::cli::ConsoleText console;
    quorvel::TemporaryFile::RemoveOnInterrupt();
    const int status =
        quorvel::cli::RescaleCommand(quorvel::cli::Utf8Arguments(argc, argv), std::cout, std::cerr);
    quorvel::cli::WaitBeforeClosingWhenStartedFromExplorer();
    return status;
}
